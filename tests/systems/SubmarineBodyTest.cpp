#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SCompartment.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropulsion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class SubmarineBodyTest : public kvtest::WorldFixture
{
protected:
    SUnit* Boat()
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, ++m_next);
        u->m_uType = UNIT_CAT_SUBMARINE;
        // The plain body the unit came with gives way to the vessel body.
        delete u->GetPhysicsObject();
        u->SetPhysicsObject(new SObjectSubmarine(u, "hull"));
        m_body = static_cast<SObjectSubmarine*>(u->GetPhysicsObject());
        m_body->SetGroundElevation(-5000.0f);
        m_body->SetMass(8.0e5f);
        m_body->SetBoundingBox(-3, -4, -33, 3, 4, 33);
        m_body->m_fLateralDrag = 4.0e4f;
        m_body->m_fMinSubmergedDepth = 5.0f;
        u->m_fMaxSpeed = 8.0f;
        m_world->AddUnit(u);
        return u;
    }
    void At(float height) { m_body->SetLocalPosition(RVector3(0.0f, height, 0.0f)); }
    // The fraction neutral at a height, and the drag term of a vertical rate.
    float Neutral(float h) const { return 0.5f + 0.0001f * h; }
    float Term(float r) const
    {
        return (std::fabs(r) + 2.0f) * r * m_body->m_fLateralDrag / (9.8f * m_body->GetMass());
    }
    kvtest::ScratchFolder m_folder;
    SObjectSubmarine* m_body = nullptr;
    int32_t m_next = 0;
};

} // namespace

TEST_F(SubmarineBodyTest, DepthOrdersKeepOffTheSurfacingThreshold)
{
    Boat();
    const struct
    {
        float order;
        float clamped;
    } cases[] = {
        { -5.2f, -5.5f },
        { -4.8f, -4.5f },
        { -5.0f, -4.5f },
        { 3.0f, 0.0f },
        { 0.0f, 0.0f },
        { -60.0f, -60.0f },
    };
    for (const auto& k : cases)
        EXPECT_FLOAT_EQ(m_body->ClampDepthOrder(k.order), k.clamped) << k.order;
}

// A depth order chooses the ballast mode from the distance to go; each mode
// fills the tanks to its fraction.
TEST_F(SubmarineBodyTest, DepthOrdersChooseBallastModes)
{
    Boat();
    const struct
    {
        float height;
        float order;
        bool full;
        uint32_t mode;
        float rate;
    } cases[] = {
        { 0.0f, -50.0f, true, BALLAST_SINK_FAST, -1.5f },
        { 0.0f, -50.0f, false, BALLAST_SINK_SLOW, -0.5f },
        { -30.0f, -31.0f, false, BALLAST_HOVER, 0.0f },
        { -30.0f, -20.0f, false, BALLAST_RISE_SLOW, 0.5f },
        { -30.0f, -2.0f, true, BALLAST_RISE_FAST, 1.5f },
    };
    for (const auto& k : cases) {
        At(k.height);
        m_body->SetBallastState(BALLAST_SURFACED, 0.0f);
        m_body->SetCompressedAir(1.0f);
        m_body->SetDepthHold(k.order, k.full);
        EXPECT_EQ(m_body->GetFlags() & BALLAST_MODE_MASK, k.mode) << k.order;
        EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_HOLD_DEPTH);
        EXPECT_NEAR(m_body->GetBallastFactor(), Neutral(k.height) - Term(k.rate), 1e-5f) << k.order;
    }
    // Running at 3 knots a slow dive is the planes' work: neutral ballast.
    At(-20.0f);
    m_body->SetBallastState(BALLAST_HOVER, 0.0f);
    m_body->SetVelocity(RVector3(0.0f, 0.0f, 3.0f * 0.5556f));
    EXPECT_NEAR(m_body->GetModeFraction(BALLAST_SINK_SLOW), Neutral(-20.0f), 1e-6f);
    // Surfacing empties the tanks.
    EXPECT_EQ(m_body->GetModeFraction(BALLAST_SURFACED), 0.0f);
}

// Blowing tanks costs air in proportion to the depth over the test depth;
// a blow the air cannot pay goes part of the way and exhausts the flasks.
TEST_F(SubmarineBodyTest, CompressedAirCostGrowsWithDepth)
{
    Boat();
    const float u = 3.5f * 1.5f * m_body->m_fLateralDrag / (9.8f * m_body->GetMass());
    const struct
    {
        float height;
        float cost;
    } cases[] = {
        { -100.0f, 0.01f * 0.5f / u },
        { -200.0f, 2.0f * 0.01f * 0.5f / u },
        { -2.0f, 0.0f },
    };
    for (const auto& k : cases) {
        At(k.height);
        m_body->SetBallastState(BALLAST_HOVER, 0.3f * m_body->GetMass());
        m_body->SetCompressedAir(1.0f);
        m_body->SetBallastFraction(0.29f, BALLAST_RISE_FAST);
        EXPECT_NEAR(1.0f - m_body->GetCompressedAir(), k.cost, 1e-4f) << k.height;
        EXPECT_NEAR(m_body->GetBallastFactor(), 0.29f, 1e-6f);
    }
    // Not enough air: a part of the blow, and then none at all.
    At(-200.0f);
    m_body->SetBallastState(BALLAST_HOVER, 0.3f * m_body->GetMass());
    const float full = 2.0f * 0.01f * 0.5f / u;
    m_body->SetCompressedAir(full * 0.5f);
    m_body->SetBallastFraction(0.29f, BALLAST_RISE_FAST);
    EXPECT_NEAR(m_body->GetBallastFactor(), 0.295f, 1e-5f);
    EXPECT_FLOAT_EQ(m_body->GetCompressedAir(), -0.01f);
    m_body->SetBallastFraction(0.2f, BALLAST_RISE_FAST);
    EXPECT_NEAR(m_body->GetBallastFactor(), 0.295f, 1e-5f);
    // Flooding the tanks costs nothing.
    m_body->SetBallastFraction(0.4f, BALLAST_SINK_FAST);
    EXPECT_FLOAT_EQ(m_body->GetBallastFactor(), 0.4f);
}

TEST_F(SubmarineBodyTest, TheBoatSurfacesAndDives)
{
    Boat();
    EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_SURFACED);
    At(-20.0f);
    m_body->m_fHeldDepth = -40.0f;
    m_body->CheckDepthTransitions(0.0f, false);
    EXPECT_FALSE(m_body->GetFlags() & OBJ_FLAG_SURFACED);
    At(-3.0f);
    m_body->m_fHeldDepth = 0.0f;
    m_body->SetFlags(OBJ_FLAG_HOLD_DEPTH);
    m_body->CheckDepthTransitions(-20.0f, true);
    EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_SURFACED);
    // Surfaced with a held depth of 0, the hold lets go and the tanks empty.
    EXPECT_FALSE(m_body->GetFlags() & OBJ_FLAG_HOLD_DEPTH);
    EXPECT_EQ(m_body->GetBallastFactor(), 0.0f);
    // A boat awash while diving.
    m_body->m_fHeldDepth = -30.0f;
    EXPECT_TRUE(m_body->IsDivingAwash());
    At(-1.0f);
    EXPECT_FALSE(m_body->IsDivingAwash());
}

// Far below its crush depth the boat is lost; pitched past 65 degrees it
// floods.
TEST_F(SubmarineBodyTest, CrushDepthAndCapsizing)
{
    SUnit* u = Boat();
    for (int i = 0; i < 6; ++i)
        u->AddSystem(new SCompartment(u));
    m_world->SetNow(120.0);
    m_body->m_fCrushDepth = 200.0f;
    At(-211.0f);
    m_body->CheckDepthTransitions(-209.0f, true);
    EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_SUNK);

    SUnit* v = Boat();
    for (int i = 0; i < 6; ++i)
        v->AddSystem(new SCompartment(v));
    const struct
    {
        float pitch;
        bool floods;
    } cases[] = { { 60.0f, false }, { 70.0f, true } };
    for (const auto& k : cases) {
        At(-50.0f);
        m_body->SetOrientation(RVector3(k.pitch * 0.0174533f, 0.0f, 0.0f));
        m_body->IntegratePosition(0.0f);
        EXPECT_EQ(static_cast<SCompartment*>(v->GetFirstCompartment())->GetLeak() == 1.0f, k.floods)
            << k.pitch;
    }
}

TEST_F(SubmarineBodyTest, TheBoatsFiguresTravelWithTheBody)
{
    Boat();
    m_body->m_fCrushDepth = 250.0f;
    m_body->m_fCompressedAir = 0.4f;
    m_body->m_fBallastFraction = 0.52f;
    m_body->m_fBallastMass = 3000.0f;
    int size = 0;
    {
        PFile f(m_folder.Path(), "boat.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        size = m_body->Store(&f);
    }
    const std::vector<uint8_t> good = m_folder.ReadBytes("boat.bin");
    ASSERT_EQ((int)good.size(), size);
    struct Case
    {
        const char* what;
        size_t offsetFromEnd;
        std::vector<uint8_t> bytes;
        bool refused;
    };
    const Case cases[] = {
        { "the block as written", 0, {}, false },
        { "an air figure that is no number", 12, { 0x7F, 0xC0, 0, 0 }, true },
        { "no crush depth", 28, { 0, 0, 0, 0 }, true },
        { "a ballast fraction beyond full", 16, { 0x40, 0x40, 0, 0 }, true },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[bad.size() - k.offsetFromEnd + i] = k.bytes[i];
        m_folder.Write("load.bin", bad);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        SObjectSubmarine back(nullptr, "back");
        EXPECT_EQ(back.Load(&f), size) << k.what;
        EXPECT_EQ(scope.Failed(), k.refused) << k.what;
        if (!k.refused) {
            EXPECT_FLOAT_EQ(back.m_fCrushDepth, 250.0f);
            EXPECT_FLOAT_EQ(back.GetCompressedAir(), 0.4f);
            EXPECT_FLOAT_EQ(back.GetBallastFactor(), 0.52f);
            EXPECT_FLOAT_EQ(back.GetBallastMass(), 3000.0f);
        }
    }
}

// Tanks still filling keep a boat at rest "manoeuvring"; so does a boat
// rising slowly bow up, whose screws drive it up.
TEST_F(SubmarineBodyTest, FillingTanksAndARisingBowUpBoat)
{
    SUnit* u = Boat();
    m_body->SetBallastState(BALLAST_HOVER, 0.0f);
    EXPECT_FALSE(m_body->IsManeuvering());
    m_body->m_fBallastFraction = 0.5f;
    EXPECT_TRUE(m_body->IsManeuvering());

    SPropulsion* plant = new SPropulsion(1, u, 2);
    u->AddSystem(plant);
    plant->SetThrottle(1.0f);
    At(-40.0f);
    m_body->SetOrientation(RVector3(-0.1f, 0.0f, 0.0f));
    m_body->SetRising(true);
    m_body->SetVelocity(RVector3(0.0f, 0.1f, 0.0f));
    m_body->IntegrateVelocity(0.0f);
    EXPECT_NEAR(m_body->m_vVelocity.y, 1.0f - 0.67f, 1e-5f);
    // A damaged boat has nothing to spare.
    u->m_fDamage = 0.5f * u->m_fDamageCapacity;
    m_body->SetVelocity(RVector3(0.0f, 0.1f, 0.0f));
    m_body->IntegrateVelocity(0.0f);
    EXPECT_FLOAT_EQ(m_body->m_vVelocity.y, 0.1f);
}

// The unit learns when its boat passes periscope depth or the surface: deep
// it keeps a plot of its own, at periscope depth with the periscope up it
// shares its group's.
TEST_F(SubmarineBodyTest, CrossingPeriscopeDepthChangesThePlotTheUnitKeeps)
{
    SUnit* u = Boat();
    u->SetControlFlags(UNIT_CTRL_LOOKOUTS_UP);
    m_body->m_fHeldDepth = -40.0f;
    m_body->ClearFlags(OBJ_FLAG_SURFACED);
    At(-40.0f);
    m_body->CheckDepthTransitions(-20.0f, true);
    EXPECT_TRUE(u->GetControlFlags() & UNIT_CTRL_OWN_PLOT);
    m_body->m_fHeldDepth = -20.0f;
    At(-20.0f);
    m_body->CheckDepthTransitions(-40.0f, true);
    EXPECT_FALSE(u->GetControlFlags() & UNIT_CTRL_OWN_PLOT);
    // No crossing, no change: a plot set by other means stays.
    u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    At(-19.0f);
    m_body->CheckDepthTransitions(-20.0f, true);
    EXPECT_TRUE(u->GetControlFlags() & UNIT_CTRL_OWN_PLOT);
}
