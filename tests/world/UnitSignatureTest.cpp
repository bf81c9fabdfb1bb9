#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PNetwork.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensor.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float c_fPi = 3.14159265f;

class UnitSignatureTest : public kvtest::WorldFixture
{
protected:
    // A unit of the category whose body weighs t short tons.
    SUnit* Unit(uint32_t category, float tons, uint32_t type = 0)
    {
        SUnit* u = MakeTestUnit(category, ++m_nextId);
        u->m_uType = type ? type : category;
        u->GetPhysicsObject()->SetMass(tons * 907.2f);
        m_units.push_back(u);
        return u;
    }
    void TearDown() override
    {
        for (SUnit* u : m_units)
            delete u;
        WorldFixture::TearDown();
    }
    // The direction from an observer to the unit that sees it theta degrees
    // off the bow (0: dead ahead, 180: dead astern).
    static RVector3 FromAspect(SUnit* u, float thetaDeg)
    {
        RVector3 f;
        RVector3 s;
        u->GetPhysicsObject()->GetForwardVector(f, true);
        u->GetPhysicsObject()->GetSideVector(s, true);
        const float a = (180.0f - thetaDeg) * c_fPi / 180.0f;
        return f * std::cos(a) + s * std::sin(a);
    }
    int32_t m_nextId = 0;
    std::vector<SUnit*> m_units;
};

} // namespace

TEST_F(UnitSignatureTest, NoiseSizeFigureAndCapacityFollowTheTonnage)
{
    struct Case
    {
        uint32_t category, type;
        float tons;
        float noise, figure, capacity;
        int sizeClass;
    };
    const Case cases[] = {
        { UNIT_CAT_SHIP, 0, 99.9f, 90, 2, 99.9f / 20.0f, 2 },
        { UNIT_CAT_SHIP, 0, 100.0f, 91, 3, 5.0f, 2 },
        { UNIT_CAT_SHIP, 0, 500.0f, 101, 10, 25.0f, 2 },
        { UNIT_CAT_SHIP, 0, 5000.0f, 116, 20, 5000.0f / 30.0f + 9.0f, 3 },
        { UNIT_CAT_SHIP, 0, 12000.0f, 122, 24, 316.0f, 3 },
        // A merchant, tanker or replenishment ship keeps its size class but
        // half its capacity.
        { UNIT_CAT_SHIP, UNIT_TYPE_MERCHANT, 12000.0f, 122, 24, 158.0f, 3 },
        { UNIT_CAT_SHIP, UNIT_TYPE_TANKER, 30000.0f, 128, 28, (30000.0f / 60.0f + 116.0f) * 0.5f, 4 },
        { UNIT_CAT_SHIP, 0, 90000.0f, 135, 33, 90000.0f / 60.0f + 116.0f, 4 },
        { UNIT_CAT_SHIP, 0, 1000000.0f, 138, 33, 1000000.0f / 60.0f + 116.0f, 4 },
        // Land units have a fixed capacity.
        { UNIT_CAT_VEHICLE, 0, 40.0f, 90, 2, 10.0f, 3 },
    };
    for (const Case& k : cases) {
        SUnit* u = Unit(k.category, k.tons, k.type);
        u->ComputeNoiseLevel();
        u->ComputeSizeFigure();
        u->ComputeSizeAndCapacity();
        EXPECT_EQ(u->m_fNoiseLevel, k.noise) << k.tons;
        EXPECT_EQ(u->m_fSizeFigure, k.figure) << k.tons;
        EXPECT_NEAR(u->m_fDamageCapacity, k.capacity, 0.01f) << k.tons;
        EXPECT_EQ(u->m_nSizeClass, k.sizeClass) << k.tons;
    }
}

// A submarine is small to the eye and weak: size class 1 and half the
// capacity of its submerged displacement, while its exposure base comes from
// the full capacity.
TEST_F(UnitSignatureTest, ASubmarineIsSizeOneWithHalfItsCapacity)
{
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 770.0f);
    boat->ComputeSizeAndCapacity();
    const float full = 770.0f / 30.0f + 9.0f;
    EXPECT_EQ(boat->m_nSizeClass, 1);
    EXPECT_NEAR(boat->m_fDamageCapacity, full * 0.5f, 1e-3f);
    EXPECT_NEAR(boat->GetExposure(), full * 3.0f, 1e-3f);

    SUnit* plane = Unit(UNIT_CAT_AIRCRAFT, 6.0f);
    plane->ComputeSizeAndCapacity();
    EXPECT_NEAR(plane->m_fDamageCapacity, 6.0f * 907.2f / 12000.0f, 1e-4f);
    EXPECT_EQ(plane->GetExposure(), 500.0f);
}

TEST_F(UnitSignatureTest, AspectExposureByKindAngleAndSpeed)
{
    SUnit* plane = Unit(UNIT_CAT_AIRCRAFT, 6.0f);
    plane->ComputeExposure();
    SUnit* ship = Unit(UNIT_CAT_SHIP, 2000.0f);
    ship->m_fMaxSpeed = 10.0f;
    ship->ComputeSizeAndCapacity();
    SUnit* missile = Unit(UNIT_CAT_ORDNANCE, 1.0f, UNIT_TYPE_MISSILE);
    missile->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 300.0f, 0.0f));
    missile->GetPhysicsObject()->SetVelocity(RVector3(0.0f, 0.0f, 600.0f));
    struct Case
    {
        SUnit* unit;
        float theta, speed, expected;
    };
    const float base = ship->GetExposure();
    const Case cases[] = {
        { plane, 120.0f, 0.0f, 0.66f * 500.0f },
        { plane, 120.1f, 0.0f, 500.0f },
        { plane, 10.0f, 0.0f, 0.25f * 500.0f },
        // Dead astern at 600 m/s and 300 m: speed band 1 of the missile table.
        { missile, 180.0f, -1.0f, 900.0f },
        { missile, 20.0f, -1.0f, 7.0f },
        // A surface ship on the beam at rest, then at 3/4 of its top speed.
        { ship, 90.0f, 0.0f, base },
        { ship, 90.0f, 7.5f, 1.6f * base },
        { ship, 150.0f, 10.0f, 0.66f * 2.0f * base },
    };
    for (const Case& k : cases) {
        if (k.speed >= 0.0f)
            k.unit->GetPhysicsObject()->SetVelocity(RVector3(0.0f, 0.0f, k.speed));
        EXPECT_NEAR(k.unit->GetAspectExposure(FromAspect(k.unit, k.theta)), k.expected, 1e-2f) << k.theta;
    }
}

// A submarine shows above water only near the surface: 6 with its diesels
// running, 2 with a periscope or snorkel up, else nothing; deeper than its
// surface depth it shows nothing and sees no horizon, diesels or not.
TEST_F(UnitSignatureTest, ASubmarineShowsAndSeesOnlyNearTheSurface)
{
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 770.0f);
    boat->ComputeSizeAndCapacity();
    SPropSeaDieselElec* plant = new SPropSeaDieselElec(boat, 2);
    boat->AddSystem(plant);
    SObject* body = boat->GetPhysicsObject();
    const float periscopeHorizon = std::sqrt(2.0f * 6440000.0f * 2.0f + 4.0f);
    struct Case
    {
        float height;
        int diesel;
        bool lookouts;
        float exposure, horizon;
    };
    const Case cases[] = {
        { -40.0f, 1, true, 0.0f, 0.0f },
        { -20.0f, 1, true, 6.0f, periscopeHorizon },
        { -20.0f, 0, true, 2.0f, periscopeHorizon },
        { -20.0f, 0, false, 0.0f, 0.0f },
    };
    for (const Case& k : cases) {
        body->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        plant->m_aEngineMode[0] = (uint32_t)k.diesel;
        if (k.lookouts)
            boat->SetControlFlags(UNIT_CTRL_LOOKOUTS_UP);
        else
            boat->ClearControlFlags(UNIT_CTRL_LOOKOUTS_UP);
        EXPECT_EQ(boat->GetAspectExposure(RVector3(1.0f, 0.0f, 0.0f)), k.exposure) << k.height;
        EXPECT_NEAR(boat->GetHorizonRange(), k.horizon, 0.01f) << k.height;
    }
    EXPECT_NEAR(periscopeHorizon, 5075.43f, 0.01f);
}

TEST_F(UnitSignatureTest, TheHorizonByHeightAndSizeClassWithClassesBeyondTheTableClamped)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 2000.0f);
    struct Case
    {
        int sizeClass;
        float height, horizon;
    };
    const Case cases[] = {
        { 0, 0.0f, 5075.43f },
        { 1, 0.0f, 12000.0f },
        { 4, 0.0f, 22760.0f },
        // Size classes from a record or definition beyond the table.
        { 9, 0.0f, 22760.0f },
        { -3, 0.0f, 5075.43f },
        { 2, 10.0f, 16260.0f },
        // Above 10 m, the horizon on the earth's sphere, worked in double
        // precision: sqrt((R + h)^2 - R^2).
        { 2, 11.0f, 11902.946f },
        { 2, 50.0f, 25377.204f },
        { 2, 100.0f, 35888.856f },
        { 2, 110.0f, 37640.565f },
        { 2, 500.0f, 80251.168f },
    };
    for (const Case& k : cases) {
        ship->m_nSizeClass = k.sizeClass;
        ship->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        EXPECT_NEAR(ship->GetHorizonRange(), k.horizon, 0.05f) << k.sizeClass << " " << k.height;
    }
}

TEST_F(UnitSignatureTest, SonarNoiseByCategorySpeedAndPinging)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 2000.0f);
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 770.0f);
    SPropulsion* plant = new SPropulsion(1, ship, 1);
    ship->AddSystem(plant);
    struct Case
    {
        SUnit* unit;
        float knots;
        bool pinging;
        float level;
    };
    // Speeds in knots of 1.8 per m/s, as the sonar reckons them.
    const Case cases[] = {
        { ship, 0.0f, false, 0.0f },
        { ship, 9.0f, false, 1.0f },
        { ship, 12.0f, false, 1.5f },
        { ship, 15.0f, false, 2.0f },
        { ship, 24.0f, false, 3.0f },
        { ship, 31.0f, false, 4.0f },
        { ship, 12.0f, true, 2.5f },
        { boat, 4.0f, false, 0.0f },
        { boat, 6.0f, false, 1.5f },
        { boat, 17.0f, false, 2.5f },
        { boat, 4.0f, true, 2.5f },
    };
    plant->m_fThrottle = 0.5f;
    for (const Case& k : cases) {
        plant->m_fThrottle = k.knots > 0.0f ? 0.5f : 0.0f;
        k.unit->GetPhysicsObject()->SetVelocity(RVector3(0.0f, 0.0f, k.knots / 1.8f));
        if (k.pinging)
            k.unit->SetControlFlags(UNIT_CTRL_SONAR_PINGING);
        else
            k.unit->ClearControlFlags(UNIT_CTRL_SONAR_PINGING);
        EXPECT_EQ(k.unit->GetNoiseLevel(), k.level) << k.knots;
    }
}

TEST_F(UnitSignatureTest, RadarCrossSectionBandsAndRadioFactor)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 2000.0f);
    const struct
    {
        float db;
        int band;
    } cases[] = { { -10.0f, 0 }, { -9.9f, 1 }, { 0.0f, 1 }, { 5.0f, 2 }, { 10.0f, 3 }, { 10.1f, 4 } };
    for (const auto& k : cases) {
        ship->m_fRadarCrossSection = k.db;
        EXPECT_EQ(ship->GetRadarCrossSectionBand(RVector3(1, 0, 0)), k.band) << k.db;
    }
    EXPECT_EQ(ship->GetRadioTransmitFactor(), 0.0f);
    ship->SetControlFlags(UNIT_CTRL_TRANSMITTED);
    EXPECT_EQ(ship->GetRadioTransmitFactor(), 1.0f);
}

// Probes lie half a step out and then a step apart; the answer is kept per
// sector of 22.5 degrees until the unit has moved a step, a lower height is
// asked or a clear bearing is asked farther.
TEST_F(UnitSignatureTest, TerrainMaskingProbesOncePerSectorAndKeepsTheAnswer)
{
    SEnviroMgr enviro;
    g_pEnviroMgr = &enviro;
    SUnit* ship = Unit(UNIT_CAT_SHIP, 2000.0f);
    m_world->SetNow(100.0);
    struct Case
    {
        float bearing, ground, height, range;
        float answer;
        int sector;
        float cached;
    };
    const Case cases[] = {
        // Clear: probes at 150, 450, 750, 1050 m.
        { -c_fPi / 2.0f, -5000.0f, 0.0f, 1000.0f, 1050.0f, 12, -1050.0f },
        // The same bearing again is not probed: the land that rose meanwhile is not seen.
        { 3.0f * c_fPi / 2.0f, 100.0f, 0.0f, 1000.0f, 1050.0f, 12, -1050.0f },
        // Asked farther than it was found clear: probed again, land at the first probe.
        { 3.0f * c_fPi / 2.0f, 100.0f, 0.0f, 2000.0f, 300.0f, 12, 300.0f },
        // A bearing just below a full turn belongs to sector 0.
        { 2.0f * c_fPi - 0.1f, 100.0f, 0.0f, 1000.0f, 150.0f, 0, 150.0f },
        // Land is kept whatever the range.
        { 0.0f, -5000.0f, 0.0f, 5000.0f, 150.0f, 0, 150.0f },
        // A lower height probes again.
        { 0.0f, -5000.0f, -10.0f, 1000.0f, 1050.0f, 0, -1050.0f },
    };
    for (const Case& k : cases) {
        for (float& e : SEnviroMgr::s_aElevations)
            e = k.ground;
        EXPECT_EQ(ship->GetTerrainMaskRange(k.bearing, k.range, 0.3f, k.height), k.answer) << k.bearing;
        EXPECT_EQ(ship->m_aMaskDistance[k.sector], k.cached) << k.bearing;
        EXPECT_EQ(ship->m_aMaskTime[k.sector], 100.0f);
    }
    // However far a clear bearing is asked (a range from a damaged block),
    // the walk ends half round the globe; a step of nothing is one range.
    for (float& e : SEnviroMgr::s_aElevations)
        e = -5000.0f;
    const float far = ship->GetTerrainMaskRange(c_fPi / 2.0f, 1.25e29f, 0.1f, 0.0f);
    EXPECT_GE(far, 2.02e7f);
    EXPECT_LE(far, 2.03e7f);
    EXPECT_EQ(ship->GetTerrainMaskRange(c_fPi, 1000.0f, 0.0f, 0.0f), 1500.0f);
    g_pEnviroMgr = nullptr;
    SEnviroMgr::ResetTerrainTables();
}

TEST_F(UnitSignatureTest, TheRadarForABandHereAndInANetworkGame)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 2000.0f);
    auto radar = [ship](float erp, float mhz, bool on) {
        SSensor* r = new SSensor(SENSOR_TYPE_RADAR, ship);
        r->m_fSurfaceERP = erp;
        r->m_fSurfaceFrequency = mhz;
        if (!on)
            r->ClearFlags(SYSTEM_FLAG_ON);
        ship->AddSystem(r);
        return r;
    };
    ship->AddSystem(new SSensor(SENSOR_TYPE_LOOKOUT, ship));
    SSensor* weak = radar(60.0f, 3000.0f, true);
    SSensor* strong = radar(90.0f, 200.0f, true);
    SSensor* off = radar(200.0f, 200.0f, false);
    // Margins: 60 - 69.5 and 90 - 46: the strong one wins its band.
    EXPECT_EQ(ship->FindRadarInBand(0.0f, 1e9f), strong);
    EXPECT_EQ(ship->FindRadarInBand(1000.0f, 1e9f), weak);
    EXPECT_EQ(ship->FindRadarInBand(5000.0f, 1e9f), nullptr);
    (void)off;

    PNetwork session;
    session.SetStarted();
    g_pNetwork = &session;
    ship->ChooseNetworkRadar(0.0f, 1e9f);
    EXPECT_EQ((ship->GetControlFlags() & UNIT_CTRL_NET_RADAR_MASK) >> UNIT_CTRL_NET_RADAR_SHIFT, 2u);
    // In a session the band is not looked at: the chosen radar answers.
    EXPECT_EQ(ship->FindRadarInBand(5000.0f, 1e9f), strong);
    ship->ClearControlFlags(UNIT_CTRL_NET_RADAR_MASK);
    EXPECT_EQ(ship->FindRadarInBand(0.0f, 1e9f), nullptr);
    g_pNetwork = nullptr;
}
