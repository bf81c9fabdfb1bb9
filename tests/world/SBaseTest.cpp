/*
 * Exercises a land base against small hand-built model trees: building damage, the geographic
 * rectangle, the stored block, the chain of bases, and shells and units meeting buildings or
 * docks. The objects borrow nodes that the test owns, and a base with a model drops its pointer
 * before the test deletes that model. Buildings are numbered from 1 up and docks from -1 down, and
 * the same signed index comes back in hits and collision records. The harbour fixture puts its
 * base at the local origin, so positions in its cases compare directly with the box limits.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/ProfileTestSupport.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "systems/SLaunchData.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "ui/IHandler.h"
#include "world/SBase.h"
#include "world/SUnitGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using ::testing::HasSubstr;

namespace {

// A model node with a box of the given sides, centred on its origin.
RObject* Box(const char* name, float x, float y, float z, std::vector<std::unique_ptr<RNode>>& nodes)
{
    // The vector keeps the node alive while the object holds a plain pointer to it. The object
    // itself is returned raw, for the caller to delete or attach to a parent.
    RObject* o = new RObject(0);
    o->SetName(name);
    nodes.push_back(std::make_unique<RNode>(0));
    RBoundingBox& b = nodes.back()->m_boundingBox;
    // Only x and z straddle the origin; y starts at 0. A box of 10, 7 and 100 spans x -5 to 5, y 0
    // to 7 and z -50 to 50.
    b.m_rXMin = -x / 2, b.m_rXMax = x / 2, b.m_rYMin = 0, b.m_rYMax = y, b.m_rZMin = -z / 2,
    b.m_rZMax = z / 2;
    o->m_pNode = nodes.back().get();
    return o;
}

class LandBase : public kvtest::WorldFixture
{
};

} // namespace

TEST_F(LandBase, BuildingsTakeDamageByTheirSize)
{
    std::vector<std::unique_ptr<RNode>> nodes;
    RObject* model = Box("base", 400, 30, 400, nodes);
    RObject* buildings = Box("buildings", 300, 20, 300, nodes);
    model->AddChild(buildings);
    // Box volumes 7000, 14000 and 3500 cubic metres.
    buildings->AddChild(Box("b1", 10, 7, 100, nodes));
    buildings->AddChild(Box("b2", 20, 7, 100, nodes));
    buildings->AddChild(Box("b3", 5, 7, 100, nodes));
    SBase base;
    base.m_pModel = model;

    base.ApplyBuildingDamage(2, 1.5f);
    EXPECT_EQ(3, base.m_nBuildingCnt);
    EXPECT_FLOAT_EQ(1.0f, base.m_pBuildingCapacity[1]);
    EXPECT_FLOAT_EQ(2.0f, base.m_pBuildingCapacity[2]);
    EXPECT_FLOAT_EQ(0.5f, base.m_pBuildingCapacity[3]);
    EXPECT_FLOAT_EQ(3.5f, base.m_fTotalCapacity);
    EXPECT_FLOAT_EQ(0.25f, base.GetBuildingCondition(2));
    // A second 1.5 would bring the damage to 3, past the capacity of 2, so it is cut to 2 and the
    // condition stops at 0 instead of going negative.
    base.ApplyBuildingDamage(2, 1.5f);
    EXPECT_FLOAT_EQ(0.0f, base.GetBuildingCondition(2)); // damage held at its capacity
    EXPECT_FLOAT_EQ(2.0f, base.m_pBuildingDamage[2]);
    base.ApplyBuildingDamage(-1, 5.0f); // a dock takes no damage
    base.ApplyBuildingDamage(4, 5.0f);
    for (int i : { 0, -1, 4 })
        EXPECT_FLOAT_EQ(1.0f, base.GetBuildingCondition(i)) << i;
    // The base is destroyed at the end of the scope, after the model is gone, so it must not still
    // point at it.
    base.m_pModel = nullptr;
    delete model;
}

TEST_F(LandBase, TheRectangleFollowsTheModelAndTheHeading)
{
    std::vector<std::unique_ptr<RNode>> nodes;
    RObject* model = Box("base", 200, 30, 1000, nodes);
    SBase base;
    base.m_pModel = model;
    // The model is assigned before the position because the rectangle takes its size from the
    // model's box: 200 by 1000 gives half sides of 100 m and 500 m.
    base.SetPosition(-4.5f, 48.38f, 0.0f);
    ASSERT_NE(nullptr, base.m_pGeoBounds);
    EXPECT_TRUE(base.ContainsPosition(-4.5, 48.38));
    EXPECT_TRUE(base.ContainsPosition(-4.5, 48.384)); // 450 m north, inside the 500 m half length
    EXPECT_FALSE(base.ContainsPosition(-4.5, 48.386));
    // Turned a quarter: the long side lies east and west.
    base.m_fHeading = 1.5707964f;
    // The heading is written straight into the field, so the rectangle has to be rebuilt by hand.
    // North and south now reach only 100 m, which leaves the point 0.004 degrees north outside.
    base.UpdateGeoBounds();
    EXPECT_FALSE(base.ContainsPosition(-4.5, 48.384));
    EXPECT_TRUE(base.ContainsPosition(-4.497, 48.38)); // 340 m east
    base.m_pModel = nullptr;
    delete model;
}

TEST_F(LandBase, TheStoredFormRoundTripsAndAWrongSizeIsRefused)
{
    SBase base;
    std::strcpy(base.m_szName, "Lorient");
    std::strcpy(base.m_szModel, "UBoatPens");
    base.m_nID = 77;
    base.m_geoPos.Set(-3.37, 47.73, 0.0);
    base.m_fHeading = 0.5f;
    base.m_nAlignment = 2, base.m_nType = 3, base.m_nSize = 2;
    kvtest::ScratchFolder folder;
    {
        PFile f(folder.Path(), "base.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        EXPECT_EQ(BASE_BLOCK_SIZE, base.Store(&f));
    }
    std::vector<uint8_t> bytes = folder.ReadBytes("base.bin");
    ASSERT_EQ((size_t)BASE_BLOCK_SIZE, bytes.size());
    EXPECT_EQ(168, bytes[167]);

    SBase back;
    {
        PFile f(folder.Path(), "base.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        EXPECT_EQ(BASE_BLOCK_SIZE, back.Load(&f));
    }
    EXPECT_STREQ("Lorient", back.m_szName);
    EXPECT_STREQ("UBoatPens", back.m_szModel);
    EXPECT_EQ(77u, back.m_nID);
    EXPECT_NEAR(-3.37, back.m_geoPos.GetLongitude(), 1e-9);
    EXPECT_EQ(0.5f, back.m_fHeading);
    EXPECT_EQ(2u, back.m_nAlignment);
    EXPECT_EQ(3u, back.m_nType);
    EXPECT_EQ(2u, back.m_nSize);

    // One byte differs from the block that has just loaded, so nothing else can cause the refusal.
    // Load answers -1, logs a line and leaves the id at 0 instead of 77.
    bytes[167] = 169;
    folder.Write("bad.bin", bytes);
    SBase refused;
    kvprofile::LogCapture log;
    PFile f(folder.Path(), "bad.bin");
    f.Open(FILE_PERM_READ);
    UStateReadScope scope(&f);
    EXPECT_EQ(-1, refused.Load(&f));
    EXPECT_EQ(0u, refused.m_nID);
    EXPECT_THAT(log.Text(), HasSubstr("SBase: saved base refused"));
}

TEST(SphereAndBox, DistancePenetrationAndPush)
{
    const RVector3 u(1, 0, 0), v(0, 1, 0), w(0, 0, 1);
    const float extents[6] = { -5, 5, -2, 2, -20, 20 };
    RVector3 pen, push;
    float d2 = -1.0f;
    // 3 m beyond the +x face with a radius of 4: touching, pushed back 3 m.
    EXPECT_TRUE(
        TestSphereBox(RVector3(8, 0, 0), RVector3(0, 0, 0), u, v, w, extents, 4.0f, &pen, &push, &d2));
    // The nearest box point is (5, 0, 0), so the squared distance is (8 - 5)^2 = 9. The
    // penetration point is the sphere's surface on the side of the box, 8 - 4 = 4, which lies 1 m
    // inside the face.
    EXPECT_FLOAT_EQ(9.0f, d2);
    EXPECT_FLOAT_EQ(-3.0f, push.x);
    EXPECT_FLOAT_EQ(4.0f, pen.x);
    // Out of reach: the distance is still written.
    EXPECT_FALSE(
        TestSphereBox(RVector3(0, 0, 30), RVector3(0, 0, 0), u, v, w, extents, 4.0f, &pen, &push, &d2));
    EXPECT_FLOAT_EQ(100.0f, d2);
    // Inside: distance 0, no push.
    EXPECT_TRUE(
        TestSphereBox(RVector3(1, 0, -3), RVector3(0, 0, 0), u, v, w, extents, 1.0f, &pen, &push, &d2));
    EXPECT_EQ(0.0f, d2);
    EXPECT_EQ(0.0f, push.x);
}

TEST(BaseChain, AppendAndRemove)
{
    SBase a, b, c;
    a.AppendBase(&b);
    a.AppendBase(&c);
    EXPECT_EQ(&b, a.GetNext());
    EXPECT_EQ(&c, b.GetNext());
    a.RemoveBase(&b);
    EXPECT_EQ(&c, a.GetNext());
    EXPECT_EQ(nullptr, b.GetNext());
    SBase stranger;
    a.RemoveBase(&stranger); // not in the chain: nothing happens
    EXPECT_EQ(&c, a.GetNext());
}

namespace {

// A data node with a box, as a base model marks its docks.
RNode* DockNode(const char* name, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    RNode* n = new RNode(NODE_DATA);
    n->SetName(name);
    RBoundingBox& b = n->m_boundingBox;
    b.m_rXMin = xmin, b.m_rXMax = xmax, b.m_rYMin = ymin, b.m_rYMax = ymax, b.m_rZMin = zmin,
    b.m_rZMax = zmax;
    return n;
}

// A harbour at the world's origin: two sheds 200 m apart, and two quays
// marked as docks, one running east from the origin 155 m north of it, one
// 300 m south.
class Harbour : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        kvtest::WorldFixture::SetUp();
        // Box first points the model at a node in m_nodes. Further down it is moved over to
        // m_root, because the dock nodes hang in that tree.
        m_model = Box("base", 800, 30, 800, m_nodes);
        m_model->m_fRadius = 600.0f;
        RObject* buildings = Box("buildings", 300, 20, 300, m_nodes);
        m_model->AddChild(buildings);
        RObject* west = Box("b1", 10, 7, 100, m_nodes);
        RObject* east = Box("b2", 20, 7, 100, m_nodes);
        buildings->AddChild(west);
        buildings->AddChild(east);
        m_model->RelinkTransforms();
        // The sheds now cover x -105 to -95 and x 90 to 110, both from z -50 to 50. The shot cases
        // depend on these limits.
        west->SetPosition(RVector3(-100, 0, 0));
        east->SetPosition(RVector3(100, 0, 0));
        m_root = std::make_unique<RNode>(NODE_TRANSFORM);
        RNode* docks = new RNode(NODE_DATA);
        docks->SetName("bv_dock");
        m_root->AddChild(docks);
        docks->AddChild(DockNode("bv1", 0, 50, -5, 3, 150, 160));
        docks->AddChild(DockNode("bv2", -20, 20, -5, 3, -310, -290));
        m_model->m_pNode = m_root.get();
        m_base.m_nID = 41;
        m_base.m_pModel = m_model;
        m_base.m_pObject = new SObjectBase();
        m_base.m_geoPos.SetLocal(0, 0, 0);
    }
    void TearDown() override
    {
        // m_base and m_root are members and outlive this method, so both links are cut before the
        // model goes; otherwise the base would keep a pointer to a freed model.
        m_base.m_pModel = nullptr;
        m_model->m_pNode = nullptr;
        delete m_model;
        kvtest::WorldFixture::TearDown();
    }

    std::vector<std::unique_ptr<RNode>> m_nodes;
    std::unique_ptr<RNode> m_root;
    RObject* m_model = nullptr;
    SBase m_base;
};

} // namespace

// CheckHit tests the path of the last step, from position - velocity * lastStep to position, and
// not just the end point. In the first case that runs from z -40 - 500 * 0.1 = -90 to -40 and
// crosses the wall at -50. On a hit it gives the base id and the signed index, and moves the shell
// back to the point of entry.
TEST_F(Harbour, AShotThatCrossesABuildingOrADockHitsIt)
{
    struct Case
    {
        const char* what;
        RVector3 position, velocity;
        float lastStep;
        bool hit;
        int16_t index;
        RVector3 point;
    };
    // From above, the shot starts at y 12 and meets the roof at 7. The north quay shot starts at x
    // -20 and enters at 0. The short one runs from z -110 to -60, 10 m before the wall. With no
    // step taken the shell lies inside the shed but has no path, so it misses.
    const Case cases[] = {
        { "into the east shed's south wall", { 100, 3, -40 }, { 0, 0, 500 }, 0.1f, true, 2, { 100, 3, -50 } },
        { "into the west shed from above", { -100, 2, 10 }, { 0, -100, 0 }, 0.1f, true, 1, { -100, 7, 10 } },
        { "into the north quay's west end", { 30, 0, 155 }, { 500, 0, 0 }, 0.1f, true, -1, { 0, 0, 155 } },
        { "into the south quay", { 0, 0, -300 }, { 0, 0, -500 }, 0.1f, true, -2, { 0, 0, -290 } },
        { "short of the shed", { 100, 3, -60 }, { 0, 0, 500 }, 0.1f, false, 0, {} },
        { "between the sheds", { 0, 3, -40 }, { 0, 0, 500 }, 0.1f, false, 0, {} },
        { "no step taken yet", { 100, 3, -40 }, { 0, 0, 500 }, 0.0f, false, 0, {} },
        { "beyond the model's reach", { 5000, 3, 0 }, { -500, 0, 0 }, 0.1f, false, 0, {} },
    };
    for (const Case& c : cases) {
        SObjectBase shell(10.0f, 0.2f);
        shell.SetLocalPosition(c.position);
        shell.m_vVelocity = c.velocity;
        shell.m_fLastStep = c.lastStep;
        uint32_t baseId = 0;
        int16_t index = 0;
        EXPECT_EQ(c.hit, m_base.CheckHit(&shell, &baseId, &index)) << c.what;
        if (!c.hit)
            continue;
        EXPECT_EQ(41u, baseId) << c.what;
        EXPECT_EQ(c.index, index) << c.what;
        const RVector3& at = shell.GetLocalPosition();
        EXPECT_NEAR(c.point.x, at.x, 1e-3) << c.what;
        EXPECT_NEAR(c.point.y, at.y, 1e-3) << c.what;
        EXPECT_NEAR(c.point.z, at.z, 1e-3) << c.what;
    }
}

TEST_F(Harbour, TheHeadingTurnsTheDocksWithTheBase)
{
    // A quarter turn takes the north quay round to the east or the west:
    // the shot that hit it before passes over empty water.
    m_base.m_fHeading = 1.5707964f;
    SObjectBase shell(10.0f, 0.2f);
    shell.SetLocalPosition(RVector3(30, 0, 155));
    shell.m_vVelocity = RVector3(500, 0, 0);
    shell.m_fLastStep = 0.1f;
    uint32_t baseId = 0;
    int16_t index = 0;
    EXPECT_FALSE(m_base.CheckHit(&shell, &baseId, &index));
    // Along the turned quay, whichever side it lies on, a shot down the
    // x axis at 155 m meets it.
    for (float side : { 1.0f, -1.0f }) {
        SObjectBase s(10.0f, 0.2f);
        // Turned to the east, the quay covers x 150 to 160 and z -50 to 0, and this shot runs from
        // z -80 to -30 and enters at -50. The west side is the same with the signs reversed, so
        // one of the two shots must hit.
        s.SetLocalPosition(RVector3(side * 155, 0, side * -30));
        s.m_vVelocity = RVector3(0, 0, side * 500);
        s.m_fLastStep = 0.1f;
        if (m_base.CheckHit(&s, &baseId, &index)) {
            EXPECT_EQ(-1, index);
            return;
        }
    }
    ADD_FAILURE() << "the turned quay was not found on either side";
}

namespace {

// A unit that keeps the records of the hits and base collisions it hears.
class RecordingUnit : public SUnit
{
public:
    using SUnit::SUnit;
    // The event id decides the type behind the data pointer. The record is copied, so a test can
    // read it after the sender's call is over. These two events are not passed on to SUnit.
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override
    {
        if (id == EVENT_HIT)
            hits.push_back(*(const SHitRecord*)data);
        else if (id == EVENT_BASE_COLLISION)
            collisions.push_back(*(const SStructureCollisionRecord*)data);
        else
            SUnit::HandleEvent(sender, id, data);
    }
    std::vector<SHitRecord> hits;
    std::vector<SStructureCollisionRecord> collisions;
};

class CompressionLog : public IHandler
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

TEST_F(Harbour, ATorpedoThatRunsIntoAQuayIsFinishedAndHitsTheBase)
{
    RecordingUnit torpedo(UNIT_CAT_ORDNANCE, 9, "torpedo", "torpedo");
    torpedo.SetPhysicsObject(new SObject(&torpedo, "torpedo"));
    SObject* body = torpedo.GetPhysicsObject();
    body->SetRadius(3.5f);
    SWeapon tube(31, nullptr);
    // The links from the unit to its launch data, weapon, list in flight and projectile are built
    // by hand, because the damage of 3 and the finished flag belong to the projectile while the
    // base is given only the unit.
    SProjectile eel(6, 1);
    eel.m_pOrdnanceUnit = &torpedo;
    eel.m_fDamagePoints = 3.0f;
    tube.m_aInFlight.push_back(&eel);
    torpedo.m_pLaunchData = new SLaunchData();
    torpedo.m_pLaunchData->m_pWeapon = &tube;

    // Two metres short of the quay's south face: its sphere reaches in.
    body->SetLocalPosition(RVector3(25, -2, 148));
    // The nearest quay point is (25, -2, 150), 2 m away and within the radius of 3.5.
    m_base.CheckDockCollision(&torpedo);
    ASSERT_EQ(1u, torpedo.hits.size());
    EXPECT_EQ(41, torpedo.hits[0].nBaseId);
    EXPECT_EQ(-1, torpedo.hits[0].nBuilding);
    EXPECT_FLOAT_EQ(3.0f, torpedo.hits[0].fDamage);
    EXPECT_TRUE(eel.m_uFlags & PROJ_FLAG_FINISHED);

    // Out of reach of every quay: nothing more.
    body->SetLocalPosition(RVector3(25, -2, 100));
    m_base.CheckDockCollision(&torpedo);
    EXPECT_EQ(1u, torpedo.hits.size());

    // A launch record with flag 0x2 is not tested at all.
    torpedo.m_pLaunchData->m_uFlags |= 0x2;
    body->SetLocalPosition(RVector3(25, -2, 148));
    m_base.CheckDockCollision(&torpedo);
    EXPECT_EQ(1u, torpedo.hits.size());
    // eel is declared after tube and so destroyed first; emptying the list keeps the weapon from
    // holding a pointer to it.
    tube.m_aInFlight.clear();
}

TEST_F(Harbour, OnlyThePlayersGroupRunsIntoTheQuays)
{
    SUnitGroup* group = new SUnitGroup(0, "convoy", 3, 1, false);
    RecordingUnit* ship = new RecordingUnit(UNIT_CAT_SHIP, 5, "ship", "ship");
    TestHull* hull = new TestHull(ship, "ship");
    ship->SetPhysicsObject(hull);
    ship->SetSide(1);
    hull->SetFlags(OBJ_FLAG_ORIENTED);
    hull->SetMass(5e6f);
    hull->SetRadius(40.0f);
    // Three minima, then three maxima, unlike the pairs for each axis that TestSphereBox takes.
    // The hull is 12 m wide and 80 m long.
    const float bounds[6] = { -6, -5, -40, 6, 10, 40 };
    std::memcpy(hull->m_aBounds, bounds, sizeof bounds);
    hull->ComputeInertia();
    group->AddUnit(ship, true);
    // Heading north at 5 m/s, its bow just touching the south face of the
    // north quay.
    hull->SetLocalPosition(RVector3(25, 0, 110.05f));
    hull->SetVelocity(RVector3(0, 0, 5));
    hull->m_fSpeed = 5.0f;

    m_base.CheckDockCollision(ship);
    EXPECT_EQ(nullptr, hull->GetContact()) << "a group outside the player's tree is not tested";

    // Only this group flag is changed between the two calls, so it alone decides whether the ship
    // is tested.
    group->SetFlags(0x100);
    m_base.CheckDockCollision(ship);
    EXPECT_EQ(m_base.m_pObject, hull->GetContact());
    // Five thousand tonnes making 5 m/s stopped dead: the hull is
    // damaged, and the record names the base and the quay.
    ASSERT_EQ(1u, ship->collisions.size());
    EXPECT_EQ(41, ship->collisions[0].nBaseId);
    EXPECT_EQ(-1, ship->collisions[0].nDock);
    EXPECT_LT(hull->GetVelocity(false).z, 5.0f);
    // Already in contact: a second touch reports no second collision.
    hull->SetLocalPosition(RVector3(25, 0, 110.05f));
    m_base.CheckDockCollision(ship);
    EXPECT_EQ(1u, ship->collisions.size());

    // Backed well off the quay the contact is let go.
    hull->SetLocalPosition(RVector3(25, 0, 40));
    hull->SetVelocity(RVector3(0, 0, 0));
    m_base.CheckDockCollision(ship);
    EXPECT_EQ(nullptr, hull->GetContact());
    group->RemoveUnit(ship);
    delete ship;
    delete group;
}

TEST_F(Harbour, AFastUnitNearTheBaseAsksForLessCompressionAboveEight)
{
    CompressionLog log;
    IHandler* saved = g_pTopHandler;
    g_pTopHandler = &log;
    RecordingUnit torpedo(UNIT_CAT_ORDNANCE, 9, "torpedo", "torpedo");
    torpedo.SetPhysicsObject(new SObject(&torpedo, "torpedo"));
    SObject* body = torpedo.GetPhysicsObject();
    body->SetLocalPosition(RVector3(0, -2, -100));
    // 100 m/s: more than 2 m a step at any compression.
    body->SetVelocity(RVector3(0, 0, 100));
    body->m_fSpeed = 100.0f;
    for (int compression : { 8, 16 }) {
        log.senders.clear();
        m_world->SetTimeCompression(compression);
        // Both rounds expect the flag, so it is cleared first; otherwise the second could pass on
        // what the first left behind.
        body->ClearFlags(OBJ_FLAG_CLOSE_ATTENTION);
        m_base.CheckDockCollision(&torpedo);
        EXPECT_EQ(compression > 8 ? 1u : 0u, log.senders.size()) << compression;
        if (!log.senders.empty()) {
            EXPECT_EQ((intptr_t)&m_base, log.senders[0]);
        }
        EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_CLOSE_ATTENTION) << compression;
    }
    // log is about to go out of scope, so the global must be put back. An ASSERT in the loop would
    // return early and skip this line.
    g_pTopHandler = saved;
}
