#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class SObjectTest : public kvtest::WorldFixture
{
};

std::vector<uint8_t> StoreBytes(const kvtest::ScratchFolder& folder, SObjectBase& o)
{
    PFile f(folder.Path(), "block.bin");
    if (f.Exists())
        f.Delete();
    f.Create();
    f.Open(FILE_PERM_READWRITE);
    o.Store(&f);
    f.Close();
    return folder.ReadBytes("block.bin");
}

} // namespace

TEST_F(SObjectTest, VelocitySnapsAndRestIsLevel)
{
    SObjectBase o;
    o.SetVelocity(RVector3(0.00005f, 3.0f, -0.00009f));
    EXPECT_EQ(o.GetVelocity(false), RVector3(0, 3, 0));
    EXPECT_FLOAT_EQ(o.GetSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(o.GetGroundSpeed(), 0.0f);
    EXPECT_TRUE(o.IsManeuvering());
    o.SetVelocity(RVector3());
    EXPECT_FALSE(o.IsManeuvering()); // speed 0: no division, level
    o.SetAcceleration(RVector3(0, 0, 0.5f));
    EXPECT_TRUE(o.IsManeuvering());
}

TEST_F(SObjectTest, UpdateIntegratesOncePerIntervalAndOnlyFreeBodies)
{
    SObjectBase o;
    EXPECT_EQ(o.Update(true), 0.0f); // not a free body
    o.SetFlags(OBJ_FLAG_FREE);
    m_world->SetNow(1.0);
    EXPECT_GT(o.Update(false), 0.0f);
    EXPECT_EQ(o.Update(false), 0.0f);
    EXPECT_LT(o.GetVelocity(false).y, 0.0f); // gravity
}

TEST_F(SObjectTest, UpdateIntervalsFollowSpeedAttentionAndManoeuvre)
{
    struct Case
    {
        float speed;
        uint32_t flags;
        float maxStep;
        bool climbing;
        float interval;
    };
    const Case cases[] = {
        { 2.0f, OBJ_FLAG_CLOSE_ATTENTION, 10.0f, false, 0.25f },
        { 100.0f, OBJ_FLAG_CLOSE_ATTENTION, 10.0f, false, 0.025f }, // never below the step
        { 0.0f, 0, 10.0f, false, 5.0f },
        { 5.0f, 0, 0.2f, true, 0.1f },
    };
    for (const Case& c : cases) {
        SObjectBase o;
        o.SetFlags(c.flags);
        o.SetMaxStep(c.maxStep);
        o.SetVelocity(RVector3(0, c.climbing ? 1.0f : 0.0f, c.speed));
        o.ComputeUpdateIntervals();
        EXPECT_FLOAT_EQ(o.GetUpdateInterval(), c.interval) << c.speed;
    }
    SObjectBase o;
    o.SetMaxStep(0.1f);
    EXPECT_TRUE(o.IsUpToDate(0.2f));
    o.SetVelocity(RVector3(0, 1, 1));
    EXPECT_FALSE(o.IsUpToDate(0.2f));
}

// A kinematic unit's body at rest is stepped every 10 s (its 100 s base is
// capped); placing a body where it already is moves nothing.
TEST_F(SObjectTest, RestingKinematicBodiesAreSteppedRarelyAndStayPut)
{
    SUnit* u = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
    SObject* b = u->GetPhysicsObject();
    b->ClearFlags(OBJ_FLAG_CLOSE_ATTENTION);
    b->SetMaxStep(100.0f);
    b->ComputeUpdateIntervals();
    EXPECT_FLOAT_EQ(b->GetUpdateInterval(), 10.0f);

    const SGeoPosition here(0.001, 0.002, 0.0);
    b->SetGeoPosition(here);
    b->ClearFlags(OBJ_FLAG_MOVED | OBJ_FLAG_RENDER_MOVED);
    b->SetGeoPosition(here);
    EXPECT_EQ(b->GetFlags() & (OBJ_FLAG_MOVED | OBJ_FLAG_RENDER_MOVED), 0u);
    // With no render object the render step only notes that it caught up.
    b->SetRenderMoved(true);
    b->UpdateRenderObject(0.1f);
    EXPECT_EQ(b->GetFlags() & OBJ_FLAG_RENDER_MOVED, 0u);
    delete u;
}

namespace {

class TopHandlerLog : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t, intptr_t) override
    {
        if (id == (int32_t)EVENT_COMPRESSION_TOO_HIGH)
            senders.push_back(source);
    }
    std::vector<intptr_t> senders;
};

} // namespace

// The slow update looks ahead along the velocity only when the body is low
// for the requested compression (within 10 m per unit of it); then ground
// that comes near asks for close attention, and ground ahead of the player's
// hull asks for a lower compression.
TEST_F(SObjectTest, TheSlowUpdateLooksAheadWhenLowForTheCompression)
{
    SEnviroMgr env;
    g_pEnviroMgr = &env;
    TopHandlerLog log;
    IHandler* saved = g_pTopHandler;
    g_pTopHandler = &log;
    struct Case
    {
        float ground;
        int compression;
        bool player;
        bool attention;
        bool warned;
    };
    const Case cases[] = {
        { -100.0f, 8, false, false, false }, // 100 m above ground, 80 m reach: no look-ahead
        { -100.0f, 32, false, true, false }, // 320 m reach: the sea floor 100 m down is near
        { -300.0f, 32, false, false, false }, // looked ahead, nothing within 160 m
        { 5.0f, 32, true, true, true }, // land ahead of the player's hull
        { 5.0f, 32, false, true, false }, // ... of anyone else's: no warning
        { 5.0f, 8, true, true, false }, // at 8x the hull is not warned about
    };
    for (const Case& c : cases) {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1);
        m_world->AddUnit(u);
        if (c.player)
            u->SetHumanControlled(true);
        SObject* b = u->GetPhysicsObject();
        b->SetBoundingBox(-5, -3, -40, 5, 8, 40);
        b->SetVelocity(RVector3(0, 0, 10));
        b->ClearFlags(OBJ_FLAG_CLOSE_ATTENTION);
        // No tiles are loaded: the ground is the table's first class everywhere.
        SEnviroMgr::s_aElevations[0] = c.ground;
        m_world->m_nReqCompression = c.compression;
        log.senders.clear();
        b->UpdateGroundInfo();
        EXPECT_EQ(b->GetGroundElevation(), c.ground);
        EXPECT_EQ((b->GetFlags() & OBJ_FLAG_CLOSE_ATTENTION) != 0, c.attention)
            << c.ground << " " << c.compression;
        EXPECT_EQ(!log.senders.empty(), c.warned) << c.ground << " " << c.compression;
        if (!log.senders.empty()) {
            EXPECT_EQ(log.senders[0], (intptr_t)b);
        }
        m_world->DestroyUnit(u);
    }
    g_pTopHandler = saved;
    g_pEnviroMgr = nullptr;
    SEnviroMgr::ResetTerrainTables();
}

TEST_F(SObjectTest, RigidBodyDefaultsBoxAndNames)
{
    SObject b(nullptr, "a name that is far longer than thirty-one chars");
    EXPECT_EQ(b.GetFlags(), 0x2001u);
    EXPECT_EQ(b.GetRadius(), 1.0f);
    EXPECT_EQ(b.m_vInverseInertia, RVector3(1, 1, 1));
    EXPECT_EQ(std::string(b.GetName()).size(), 31u);
    b.SetBoundingBox(-2, -1, -10, 2, 3, 40);
    EXPECT_FLOAT_EQ(b.m_fRadiusSq, 1613.0f);
    b.SetOrientation(RVector3(0, 4.0f, 0));
    EXPECT_NEAR(b.m_vAngles.y, 4.0f - 6.2831855f, 1e-6f);
    b.ClearFlags(OBJ_FLAG_MOVED | OBJ_FLAG_RENDER_MOVED);
    b.SetOrientation(b.m_vAngles);
    EXPECT_EQ(b.GetFlags() & OBJ_FLAG_MOVED, 0u);
}

TEST_F(SObjectTest, ChildrenStopSteppingAndCopiesStartEmpty)
{
    SObject parent(nullptr, "hull");
    SObject* child = new SObject(nullptr, "turret");
    parent.AddChild(child);
    EXPECT_EQ(child->GetFlags() & OBJ_FLAG_FREE, 0u);
    EXPECT_EQ(child->Update(true), 0.0f);
    parent.SetLocalPosition(RVector3(100, 0, 0));
    child->SetLocalPosition(RVector3(0, 0, 10));
    parent.SetOrientation(RVector3(0, 1.5707964f, 0));
    const RVector3& w = child->GetWorldPosition();
    EXPECT_NEAR(w.x, 110.0f, 1e-3f);
    EXPECT_NEAR(w.z, 0.0f, 1e-3f);
    SObject* copy = parent.Clone();
    EXPECT_EQ(copy->GetFirstChild(), nullptr);
    EXPECT_EQ(copy->GetRenderObject(), nullptr);
    delete copy;

    SObject* second = new SObject(nullptr, "gun");
    SObject stray(nullptr, "x");
    second->m_pSibling = &stray;
    EXPECT_FATAL(parent.AddChild(second), "pChild->m_pSibling != 0");
    second->m_pSibling = nullptr;
    delete second;
}

// A move that nobody has read yet (the position only marked stale) is part
// of where the object is: saving it, placing it again where it was before,
// and moving the world's origin under it all start from the moved position.
TEST_F(SObjectTest, MovesNotYetReadAreKeptBySavingPlacingAndOriginMoves)
{
    kvtest::ScratchFolder folder;
    SObjectBase o;
    o.Translate(RVector3(10, 0, 0));
    const std::vector<uint8_t> bytes = StoreBytes(folder, o);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t> { 0x41, 0x20, 0, 0 }));
    EXPECT_EQ(o.GetLocalPosition().x, 10.0f);

    const SGeoPosition start(0.0, 0.0, 0.0);
    SObjectBase shell;
    shell.SetGeoPosition(start);
    shell.SetLocalPosition(RVector3(500, 0, 0));
    shell.SetGeoPosition(start);
    EXPECT_EQ(shell.GetLocalPosition(), RVector3());

    SUnit* u = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    m_world->AddUnit(u);
    SObject* b = u->GetPhysicsObject();
    b->SetGeoPosition(start);
    b->Translate(RVector3(100, 0, 0));
    m_world->SetOrigin(0.006, 0.0);
    m_world->UpdateOrigin();
    EXPECT_NEAR(b->GetLongitude(false), 100.0 / 112399.20382843481, 1e-7);
    EXPECT_NEAR(b->GetLocalPosition().x, 100.0 - 0.006 * 112399.20382843481, 0.01);
}

// Repositioning a body drags the smoke its emitters have already let go by
// the same displacement; the emitters themselves ride on the body.
TEST_F(SObjectTest, DraggingABodyShiftsWhatItsEmittersLetGo)
{
    static RVector3 s_shift;
    static int s_calls = 0;
    s_calls = 0;
    SObject::SetParticleShifter([](SObjectBase*, const RVector3& d) {
        s_shift = d;
        ++s_calls;
    });
    SObject body(nullptr, "hull");
    body.SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
    SObjectBase* emitter = new SObjectBase();
    emitter->m_eType = OBJ_TYPE_PARTICLE;
    body.AddParticleObject(emitter);
    emitter->SetLocalPosition(RVector3(0, 2, -30));
    const SGeoPosition there(0.001, 0.0, 0.0);
    body.SetGeoPositionDragging(there);
    EXPECT_EQ(s_calls, 1);
    EXPECT_NEAR(s_shift.x, (float)there.GetX(), 1e-3f);
    EXPECT_EQ(emitter->GetLocalPosition(), RVector3(0, 2, -30));
    body.SetGeoPositionDragging(there);
    EXPECT_EQ(s_calls, 1); // already there: nothing moves
    SObject::SetParticleShifter(nullptr);
}

TEST_F(SObjectTest, InertiaGuardsFlatBoxesAndZeroMass)
{
    SObject b;
    b.SetBoundingBox(-1, 0, -2, 1, 0, 2); // flat in y
    b.SetMass(0.0f);
    b.ComputeInertia();
    EXPECT_TRUE(std::isfinite(b.m_vInverseInertia.x));
    EXPECT_EQ(b.m_vInverseInertia.y, 0.0f);
    b.SetMass(12.0f);
    b.SetBoundingBox(-1, -1, -1, 1, 1, 1);
    b.ComputeInertia();
    EXPECT_FLOAT_EQ(b.m_vInverseInertia.x, 3.0f / (2.0f * 12.0f));
}

TEST_F(SObjectTest, QuadraticDragNeverReversesTheMotion)
{
    EXPECT_FLOAT_EQ(QuadraticDrag(-3.0f), -15.0f);
    struct Case
    {
        float mass;
        float drag;
    };
    const Case cases[] = { { 1000.0f, -0.0402f }, { 1.0f, -0.0402f }, { 0.01f, -0.001f } };
    for (const Case& c : cases) {
        SObject b;
        b.SetMass(c.mass);
        EXPECT_NEAR(b.AxisDrag(0.01f, 2.0f, 0.1f), c.drag, 1e-6f) << c.mass;
    }
}

TEST_F(SObjectTest, SteeringDemandsAreClampedAndTakeTheShortWay)
{
    SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1);
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    u->m_fMaxYawRate = 0.1f;
    SManeuver* rudder = new SManSeaRudder(u);
    rudder->m_aControlRate[0] = 0.1f;
    u->AddSystem(rudder);
    SObject* b = u->GetPhysicsObject();
    b->m_fUpdateInterval = 0.05f;
    struct Case
    {
        float held;
        bool full;
        float order;
    };
    const Case cases[] = { { 0.3f, false, 0.7f }, { 0.3f, true, 1.0f }, { 3.0f * 1.5707964f, false, -0.7f } };
    for (const Case& c : cases) {
        b->SetHeadingHold(c.held, c.full);
        b->SteerHeading();
        EXPECT_FLOAT_EQ(rudder->GetControlOrder(0), c.order) << c.held;
    }
    // Going astern reverses the rudder.
    b->SetVelocity(RVector3(0, 0, -3));
    b->SetHeadingHold(0.3f, false);
    b->SteerHeading();
    EXPECT_FLOAT_EQ(rudder->GetControlOrder(0), -0.7f);
    // A VTOL body's orders are not reversed astern.
    b->SetFlags(OBJ_FLAG_NO_ASTERN_REVERSAL);
    b->SteerHeading();
    EXPECT_FLOAT_EQ(rudder->GetControlOrder(0), 0.7f);
    b->ClearFlags(OBJ_FLAG_NO_ASTERN_REVERSAL);
    // A surface that reports no rate still gives a bounded order.
    rudder->m_aControlRate[1] = 0.0f;
    b->SetPitchHold(0.2f, false);
    b->SteerPitch();
    EXPECT_TRUE(std::isfinite(rudder->GetControlOrder(1)));
    delete u;
}

// Kinematic tracking: no damping and no 0.2 s floor in the demand; a unit
// less than a second of turning off its heading is put onto it at once;
// without a rudder the body turns at the unit's rate times the demand.
TEST_F(SObjectTest, KinematicTrackingSnapsSmallErrorsAndTurnsByTheDemand)
{
    struct Case
    {
        bool rudder;
        float error;
        float order;
        float turn;
        bool snapped;
    };
    const Case cases[] = {
        { true, 0.3f, 0.6f, 0.0f, false }, // 0.3 / (2 x 0.5 x 0.5)
        { true, 1.0f, 0.7f, 0.0f, false }, // clamped
        { true, 0.04f, 0.0f, 0.0f, true }, // within a second of turning
        { false, 0.3f, 0.0f, 0.05f * 0.7f, false }, // 0.3 / (2 x 0.5 x 0.05) clamped
        { false, -0.3f, 0.0f, -0.05f * 0.7f, false },
    };
    for (const Case& c : cases) {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1);
        u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
        u->m_fMaxYawRate = 0.05f;
        SManeuver* rudder = nullptr;
        if (c.rudder) {
            rudder = new SManSeaRudder(u);
            rudder->m_aControlRate[0] = 0.5f;
            u->AddSystem(rudder);
        }
        SObject* b = u->GetPhysicsObject();
        b->SetOrientation(RVector3(0, 1.0f, 0));
        b->m_fUpdateInterval = 0.5f;
        b->SetVelocity(RVector3(0, 0, 5));
        b->SetHeadingHold(1.0f + c.error, false);
        b->TrackHeading();
        if (rudder) {
            EXPECT_NEAR(rudder->GetControlOrder(0), c.order, 1e-6f) << c.error;
        }
        EXPECT_NEAR(b->GetAngularVelocity(false).y, c.turn, 1e-6f) << c.error;
        EXPECT_EQ(std::fabs(b->GetHeading(false) - (1.0f + c.error)) < 1e-4f, c.snapped) << c.error;
        delete u;
    }
}

TEST_F(SObjectTest, DepthHoldPlacesNearbyBodiesAndSteersFarOnes)
{
    SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, 1);
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    u->m_fMaxYawRate = 0.05f;
    SObject* b = u->GetPhysicsObject();
    b->SetVelocity(RVector3(0, 0, 4));
    b->SetLocalPosition(RVector3(0, -49.95f, 0));
    b->SetDepthHold(-50.0f, false);
    b->SteerDepth();
    EXPECT_EQ(b->GetLocalPosition().y, -50.0f);
    b->SetLocalPosition(RVector3(0, -49.7f, 0));
    b->SteerDepth();
    EXPECT_EQ(b->GetLocalPosition().y, -49.7f);
    EXPECT_TRUE(b->GetFlags() & OBJ_FLAG_HOLD_PITCH);
    EXPECT_GT(b->m_fHeldPitch, 0.0f); // nose down to go deeper
    b->SetLocalPosition(RVector3(0, -49.2f, 0));
    b->TrackDepth();
    EXPECT_EQ(b->GetLocalPosition().y, -50.0f);
    delete u;
}

TEST_F(SObjectTest, ThreeTouchingCornersStopTheBody)
{
    SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1);
    SObject* b = u->GetPhysicsObject();
    b->SetBoundingBox(-5, -3, -20, 5, 3, 20);
    b->SetLocalPosition(RVector3(0, 0, 0));
    b->SetGroundElevation(-2.0f);
    b->SetVelocity(RVector3(0, -1, 4));
    b->SetAngularVelocity(RVector3(0.1f, 0, 0));
    b->ResolveGroundContact(0.1f);
    EXPECT_EQ(b->GetVelocity(false).y, 0.0f);
    EXPECT_EQ(b->GetAngularVelocity(false), RVector3());
    b->SetVelocity(RVector3(0, 0.3f, 0.1f));
    b->ResolveGroundContact(0.1f);
    EXPECT_EQ(b->GetVelocity(false), RVector3(0, 0.3f, 0));
    delete u;
}

// A landing ship ordered astern is backing off a beach: its hull is let go
// by the ground; with the order ahead the same hull touches and is stopped,
// whatever the thrust of the moment.
TEST_F(SObjectTest, ALandingShipBackingOffIsLetGoByTheGround)
{
    for (const float order : { -0.5f, 0.5f }) {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1);
        u->m_uType = UNIT_TYPE_LANDING;
        u->m_fMaxSpeed = 8.0f;
        SPropulsion* plant = new SPropulsion(1, u, 1);
        u->AddSystem(plant);
        plant->SetThrottle(order);
        SObject* b = u->GetPhysicsObject();
        b->SetThrust(-1000.0f);
        b->SetBoundingBox(-5, -3, -20, 5, 3, 20);
        b->SetGroundElevation(-2.0f);
        b->SetVelocity(RVector3(0, -1, 4));
        b->ResolveGroundContact(0.1f);
        EXPECT_EQ(b->GetVelocity(false).y, order < 0.0f ? -1.0f : 0.0f) << order;
        m_world->DispatchEvents();
        delete u;
    }
}

TEST_F(SObjectTest, StateBlocksHaveTheirByteLayouts)
{
    kvtest::ScratchFolder folder;
    SObjectBase base;
    std::vector<uint8_t> bytes = StoreBytes(folder, base);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t> { 0, 0, 0, 0x2C }));

    SObject body(nullptr, "boat");
    body.m_fHeldHeading = 6.0f;
    body.m_fHeldPitch = -0.1f;
    body.CreateNetRecord();
    body.SetFlags(OBJ_FLAG_HOLD_HEADING | OBJ_FLAG_STEERING_OFF);
    bytes = StoreBytes(folder, body);
    ASSERT_EQ(bytes.size(), 143u);
    EXPECT_EQ(bytes[68], 1);
    EXPECT_EQ((bytes[73] << 8) | bytes[74], 31290);
    EXPECT_EQ(bytes[75], 0xFD);
    EXPECT_EQ(bytes[76], 0xF7);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t> { 0, 0, 0, 0x8F }));

    PFile f(folder.Path(), "block.bin");
    f.Open(FILE_PERM_READ, 4096);
    SObject back;
    EXPECT_EQ(back.Load(&f), 143);
    EXPECT_NEAR(back.m_fHeldHeading, 5.99997f, 1e-4f);
    EXPECT_NEAR(back.m_fHeldPitch, -0.09990f, 1e-4f);
    EXPECT_TRUE(back.HasNetRecord());
    EXPECT_EQ(back.GetFlags(), body.GetFlags());
    EXPECT_STREQ(back.GetName(), "boat");
}

// Held angles travel as 16-bit steps of a turn; each one read back saves
// again as the same step, however often the game is saved and loaded.
TEST_F(SObjectTest, HeldAnglesSaveAgainAsTheSameSteps)
{
    kvtest::ScratchFolder folder;
    // Steps 25, 47 and -32746 read back a hair inside themselves.
    const struct
    {
        float heading, pitch, roll;
    } cases[] = { { 0.00489f, 0.00905f, -6.27925f }, { 6.0f, -0.1f, 0.02f }, { 3.14159f, 0.0f, -0.3f } };
    for (const auto& c : cases) {
        const float heading = c.heading;
        SObject body(nullptr, "boat");
        body.m_fHeldHeading = c.heading;
        body.m_fHeldPitch = c.pitch;
        body.m_fHeldRoll = c.roll;
        const std::vector<uint8_t> first = StoreBytes(folder, body);
        std::vector<uint8_t> bytes = first;
        for (int round = 0; round < 3; ++round) {
            PFile f(folder.Path(), "block.bin");
            f.Open(FILE_PERM_READ, 4096);
            SObject back;
            ASSERT_EQ(back.Load(&f), (int)first.size());
            f.Close();
            bytes = StoreBytes(folder, back);
            EXPECT_EQ(std::vector<uint8_t>(first.begin() + 73, first.begin() + 79),
                std::vector<uint8_t>(bytes.begin() + 73, bytes.begin() + 79))
                << heading << " after " << round + 1 << " loads";
        }
    }
}

// An aircraft on the water: the sea counts as ground 2 m down; a live
// aircraft reports the ground collision, a dead one only while it is still
// fast after the touch-down (over 10 m/s), not drifting in at 5 m/s.
TEST_F(SObjectTest, AnAircraftTouchingTheSeaReportsOnlyWhileItLives)
{
    struct Case
    {
        float integrity;
        float speed;
        bool reported;
    };
    for (const Case& c :
        { Case { 1.0f, 5.0f, true }, Case { 0.0f, 5.0f, false }, Case { 0.0f, 60.0f, true } }) {
        SUnit* u = MakeTestUnit(UNIT_CAT_AIRCRAFT, 1);
        u->m_fIntegrity = c.integrity;
        SObject* b = u->GetPhysicsObject();
        b->SetFlags(OBJ_FLAG_SEA_IS_GROUND);
        b->SetBoundingBox(-5, -1, -5, 5, 1, 5);
        b->SetGroundElevation(-100.0f);
        b->SetLocalPosition(RVector3(0, -1.5f, 0));
        b->SetVelocity(RVector3(0, -1, c.speed));
        m_world->SetNow(10.0);
        b->ResolveGroundContact(0.05f);
        const SWorldEvent* e = m_world->GetFirstEvent();
        EXPECT_EQ(e != nullptr, c.reported) << c.integrity << " " << c.speed;
        if (e) {
            EXPECT_EQ(e->m_nKind, (uint32_t)WORLD_EVENT_GROUND_COLLISION);
        }
        // Either way the crash ends the steering.
        EXPECT_TRUE(b->GetFlags() & OBJ_FLAG_STEERING_OFF);
        m_world->DispatchEvents();
        delete u;
    }
}
