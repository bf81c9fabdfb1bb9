/*
 * Checks how a blow is turned into a damage report and how a report is turned into crew losses.
 * The fixture builds a striking body and the contact between it and a unit, AssessHit fills in the
 * report from these and from the projectile, and the tables compare the result. The outcome
 * depends on the kind of blow, the ammunition, the armour, the distance of the burst and the
 * depth. Some tests wear a unit down or draw random numbers, so there the order of rows or the
 * seed matters.
 */
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SDamageReport.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float c_fDegree = 0.0174532925f;

class HitAssessmentTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        // The base must go first, because it provides the world that the ship is added to.
        WorldFixture::SetUp();
        m_ship = MakeTestUnit(UNIT_CAT_SHIP, 1, "ship", 1);
        m_world->AddUnit(m_ship);
    }
    // The body that carried the blow: its type, its radius, and how it moved.
    SObject* Striker(uint32_t type, float radius, const RVector3& velocity, float height = 0.0f)
    {
        SObject* b = new SObject(nullptr, "striker");
        b->m_eType = type;
        b->SetRadius(radius);
        b->SetVelocity(velocity);
        b->SetLocalPosition(RVector3(0.0f, height, 0.0f));
        // The fixture owns the bodies, so the plain pointers handed out stay valid until the test
        // ends.
        m_bodies.emplace_back(b);
        return b;
    }
    // A shell or bomb coming down at the given angle below the horizon.
    static RVector3 Falling(float degrees, float speed = 300.0f)
    {
        // Forward is z and down is negative y. At 20 degrees and 300 m/s this gives y about -102.6
        // and z about 281.9.
        return RVector3(0.0f, -std::sin(degrees * c_fDegree) * speed, std::cos(degrees * c_fDegree) * speed);
    }
    // The striker is the reporter of the contact and the unit is the other side. So offCentre
    // becomes the point on the striker, which gives the distance of a burst, and onHull the point
    // on the unit.
    SDamageReport Strike(SUnit* unit, SObject* striker, SProjectile* p, const RVector3& offCentre,
        const RVector3& onHull = RVector3(0.0f, 0.0f, 0.0f))
    {
        SCollisionData data;
        data.pReporter = striker;
        data.pOther = unit->GetPhysicsObject();
        data.vReporterPoint = offCentre;
        data.vOtherPoint = onHull;
        SDamageReport r;
        unit->AssessHit(&r, DAMAGE_PROJECTILE, &data, p);
        return r;
    }
    SUnit* m_ship = nullptr;
    std::vector<std::unique_ptr<SObject>> m_bodies;
};

// The distance flown is not stored as such: speed times time of flight gives it back, so 8000 m
// become 10 s at 800 m/s. The 7 returns in the low half of the report's ammunition key.
SProjectile Shell(uint32_t type, float damage, int32_t penetration, float reach, float flown)
{
    SProjectile p(type, 7);
    p.m_fDamagePoints = damage;
    p.m_nPenetration = penetration;
    p.m_aRange[0] = reach;
    p.m_aRange[1] = reach * 0.5f;
    p.m_fSpeed = 800.0f;
    p.m_fTimeOfFlight = flown / 800.0f;
    return p;
}

} // namespace

TEST_F(HitAssessmentTest, ShellsAreWeighedByRangeFallAndArmour)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        float flown, fall;
        int32_t side, deck;
        float offCentre;
        float damage;
        uint16_t whole, penetration;
    };
    // The shell has 100 points and penetration 2. Falling at 20 degrees it meets the side, and 2
    // against 3 fails; at 40 degrees it meets the deck, where 2 beats 1. A metre out of a radius
    // of 2 leaves an eighth, 12.5, and outside the radius nothing is left. Whole damage is rounded
    // to the nearest, with halves going up, so 12.5 is reported as 13.
    const Case cases[] = {
        { "high explosive, far, flat against side 3", 3, 8000, 20, 3, 1, 0, 12.5f, 13, 0 },
        { "high explosive, far, steep against deck 1", 3, 8000, 40, 3, 1, 0, 50.0f, 50, 2 },
        { "armour piercing, near, flat against side 3", 4, 3000, 20, 3, 1, 0, 33.33f, 33, 0 },
        { "armour piercing, middle distance, fails", 4, 5000, 20, 3, 1, 0, 37.5f, 38, 0 },
        { "high explosive, near, fails", 3, 1000, 20, 3, 1, 0, 16.67f, 17, 0 },
        { "burst a metre beside the hull", 3, 1000, 20, 4, 4, 1.0f, 12.5f, 13, 2 },
        { "burst beyond its radius", 3, 1000, 20, 4, 4, 3.0f, 0.0f, 0, 2 },
    };
    for (const Case& k : cases) {
        m_ship->m_nArmorSide = k.side;
        m_ship->m_nArmorDeck = k.deck;
        SProjectile p = Shell(k.type, 100.0f, 2, 10000.0f, k.flown);
        const SDamageReport r
            = Strike(m_ship, Striker(OBJ_TYPE_SHELL, 2.0f, Falling(k.fall)), &p, RVector3(k.offCentre, 0, 0));
        EXPECT_NEAR(r.fDamage, k.damage, 0.01f) << k.what;
        EXPECT_EQ(r.uDamage, k.whole) << k.what;
        EXPECT_EQ(r.uPenetration, k.penetration) << k.what;
        EXPECT_EQ(r.nAmmoType, (int32_t)k.type) << k.what;
        // Type 3, for example, gives 3 * 65536 + 7 = 196615.
        EXPECT_EQ(r.nAmmoKey, (int32_t)((k.type << 16) + 7)) << k.what;
    }
}

TEST_F(HitAssessmentTest, BombsDepthChargesAndAntiaircraftShellsBurstByDistance)
{
    SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 2, "boat", 2);
    m_world->AddUnit(boat);
    struct Case
    {
        const char* what;
        SUnit* target;
        uint32_t bodyType, type;
        float damage, offCentre, boatHeight;
        int32_t penetration, deck;
        float expected;
        uint16_t whole, word;
    };
    // Halfway out of the radius of 2 an eighth of the damage is left: 100 becomes 12.5. The first
    // bomb ends at 6.25 because its 25 is quartered as well. Penetration equal to the deck is
    // enough, as 2 against 2 shows. Types 12 and 13 both fail the deck but keep a quarter and a
    // half. The missile keeps its full 80 in spite of the distance and the deck.
    const Case cases[] = {
        { "bomb half its radius out", m_ship, OBJ_TYPE_BOMB, 11, 200, 1.0f, 0, 2, 1, 6.25f, 6, 0 },
        { "bomb at its centre beats the deck", m_ship, OBJ_TYPE_BOMB, 11, 200, 0.0f, 0, 2, 2, 200.0f, 200,
            2 },
        { "bomb at its centre fails the deck", m_ship, OBJ_TYPE_BOMB, 12, 200, 0.0f, 0, 2, 3, 50.0f, 50, 0 },
        { "heavy bomb fails the deck", m_ship, OBJ_TYPE_BOMB, 13, 200, 0.0f, 0, 2, 3, 100.0f, 100, 0 },
        { "depth charge on a surfaced boat", boat, OBJ_TYPE_DEPTH_CHARGE, 9, 100, 0.0f, 0, 1, 1, 50.0f, 50,
            1 },
        { "depth charge on a submerged boat", boat, OBJ_TYPE_DEPTH_CHARGE, 9, 100, 0.0f, -50, 1, 1, 100.0f,
            100, 1 },
        { "depth charge far out", boat, OBJ_TYPE_DEPTH_CHARGE, 10, 100, 1.0f, -50, 1, 1, 12.5f, 13, 1 },
        { "antiaircraft shell near", m_ship, OBJ_TYPE_SHELL, 2, 100, 1.0f, 0, 1, 4, 12.5f, 13, 1 },
        { "missile body strikes", m_ship, OBJ_TYPE_MISSILE, 8, 80, 1.0f, 0, 1, 4, 80.0f, 80, 1 },
    };
    for (const Case& k : cases) {
        k.target->m_nArmorDeck = k.deck;
        // Surfaced or submerged is told by the height of the boat's body: at 0 the depth charge
        // does half its damage, at -50 all of it.
        boat->GetPhysicsObject()->SetLocalPosition(RVector3(0, k.boatHeight, 0));
        SProjectile p(k.type, 0);
        p.m_fDamagePoints = k.damage;
        p.m_nPenetration = k.penetration;
        const SDamageReport r
            = Strike(k.target, Striker(k.bodyType, 2.0f, Falling(60)), &p, RVector3(0, k.offCentre, 0));
        EXPECT_NEAR(r.fDamage, k.expected, 0.01f) << k.what;
        EXPECT_EQ(r.uDamage, k.whole) << k.what;
        EXPECT_EQ(r.uPenetration, k.word) << k.what;
    }
}

TEST_F(HitAssessmentTest, TorpedoesMeetTheSideArmourNearTheSurfaceAndTheProtectionBelow)
{
    struct Case
    {
        const char* what;
        float depth, proximity, offCentre, hullX;
        float expected;
        uint16_t whole;
        float firstCopy, secondCopy;
    };
    // The rows must run in this order, because the protection is worn down from row to row. Each
    // hit at 6 m takes 9.9, which is 0.33 of the full 30 and not of what is left, so the damage
    // stays at 300 - 9.9 = 290.1. Starboard hits wear the last element and port hits the middle
    // one. At 10 m and at 2 m the protection is not touched; at 2 m side armour 2 takes a quarter
    // instead, leaving 225.
    const Case cases[] = {
        { "at 6 m, starboard", -6.0f, 0.0f, 0.0f, 5.0f, 290.1f, 290, 30.0f, 20.1f },
        { "at 6 m again, starboard", -6.0f, 0.0f, 0.0f, 5.0f, 290.1f, 290, 30.0f, 10.2f },
        { "at 6 m, port", -6.0f, 0.0f, 0.0f, -5.0f, 290.1f, 290, 20.1f, 10.2f },
        { "at 10 m", -10.0f, 0.0f, 0.0f, 5.0f, 300.0f, 300, 20.1f, 10.2f },
        { "at 2 m against side armour 2", -2.0f, 0.0f, 0.0f, 5.0f, 225.0f, 225, 20.1f, 10.2f },
        { "proximity fuse a third out", -10.0f, 10.0f, 49.5f, 5.0f, 37.5f, 38, 20.1f, 10.2f },
    };
    m_ship->m_nArmorSide = 2;
    m_ship->m_fTorpedoProtection[0] = m_ship->m_fTorpedoProtection[1] = m_ship->m_fTorpedoProtection[2]
        = 30.0f;
    for (const Case& k : cases) {
        SProjectile p(6, 1);
        p.m_fDamagePoints = 300.0f;
        p.m_fProximityRadius = k.proximity;
        const SDamageReport r = Strike(m_ship, Striker(OBJ_TYPE_TORPEDO, 1.0f, RVector3(0, 0, 20), k.depth),
            &p, RVector3(0, 0, k.offCentre), RVector3(k.hullX, -3, 0));
        EXPECT_NEAR(r.fDamage, k.expected, 0.01f) << k.what;
        EXPECT_EQ(r.uDamage, k.whole) << k.what;
        EXPECT_EQ(r.uPenetration, 1) << k.what;
        EXPECT_NEAR(m_ship->m_fTorpedoProtection[1], k.firstCopy, 1e-3f) << k.what;
        EXPECT_NEAR(m_ship->m_fTorpedoProtection[2], k.secondCopy, 1e-3f) << k.what;
    }
}

TEST_F(HitAssessmentTest, CollisionsAndExplosionsCountTheirOwnDamage)
{
    SUnit* merchant = MakeTestUnit(UNIT_CAT_SHIP, 3, "merchant", 1);
    merchant->m_uType = UNIT_TYPE_MERCHANT;
    merchant->m_nArmorSide = 2;
    m_world->AddUnit(merchant);
    SCollisionData data;
    data.pReporter = m_ship->GetPhysicsObject();
    data.pOther = merchant->GetPhysicsObject();
    data.vReporterPoint = RVector3(1, 2, 3);
    data.vOtherPoint = RVector3(4, 5, 6);
    data.fDamage = 10.0f;
    struct Case
    {
        const char* what;
        SUnit* unit;
        int kind;
        float expected;
        uint16_t whole;
        RVector3 at;
    };
    // The merchant's ramming damage is raised by a sixteenth, 10 to 10.625. In a collision each
    // unit gets the point on its own side of the contact, so the reporter reads (1, 2, 3). The
    // other two kinds give the other body's point even though the ship is the reporter.
    const Case cases[] = {
        { "merchant rammed", merchant, DAMAGE_COLLISION, 10.625f, 11, RVector3(4, 5, 6) },
        { "the rammer", m_ship, DAMAGE_COLLISION, 10.0f, 10, RVector3(1, 2, 3) },
        { "explosion inside", m_ship, DAMAGE_EXPLOSION, 10.0f, 10, RVector3(4, 5, 6) },
        { "any other kind", m_ship, DAMAGE_GROUNDING, 0.0f, 0, RVector3(4, 5, 6) },
    };
    for (const Case& k : cases) {
        SDamageReport r;
        // No projectile is passed, so the damage comes from the contact itself.
        k.unit->AssessHit(&r, k.kind, &data, nullptr);
        EXPECT_NEAR(r.fDamage, k.expected, 1e-4f) << k.what;
        EXPECT_EQ(r.uDamage, k.whole) << k.what;
        EXPECT_EQ(r.uPenetration, 1) << k.what;
        EXPECT_EQ(r.vPosition, k.at) << k.what;
        EXPECT_EQ(r.pSource, nullptr) << k.what;
    }
}

TEST_F(HitAssessmentTest, ACrashingAircraftBringsItsOrdnanceAboutHalfTheTime)
{
    SUnit* aircraft = MakeTestUnit(UNIT_CAT_AIRCRAFT, 4, "aircraft", 2);
    m_world->AddUnit(aircraft);
    SProjectile bomb(11, 0);
    bomb.m_fDamagePoints = 1.0f;
    SWeapon* bay = new SWeapon(34, aircraft);
    bay->m_aGunStateCells.resize(1);
    // A thousand rounds in the gun and 100 magazines of 10 in the store make 2000 rounds of one
    // point.
    bay->m_aGunStateCells[0].m_nRounds = 1000;
    bay->m_aGunStateCells[0].m_pLoaded = &bomb;
    aircraft->AddSystem(bay);
    SAmmoStore* store = new SAmmoStore(40, aircraft);
    store->m_nNumAmmoStoreCells = 1;
    store->m_aAmmoStoreCells[0].m_pAmmoProto = &bomb;
    store->m_aAmmoStoreCells[0].m_nCount = 100;
    store->m_aAmmoStoreCells[0].m_nMagazineSize = 10;
    aircraft->AddSystem(store);
    // A fixed seed keeps the draw the same from run to run.
    SeedRandom(4321);

    SCollisionData data;
    data.pReporter = aircraft->GetPhysicsObject();
    data.pOther = m_ship->GetPhysicsObject();
    data.fDamage = 10.0f;
    SDamageReport r;
    m_ship->AssessHit(&r, DAMAGE_COLLISION, &data, nullptr);
    // 2000 rounds of one point each, about half going off.
    EXPECT_NEAR(r.fDamage, 10.0f + 1000.0f, 100.0f);
    // Reported by the ship's own body, nothing is added.
    std::swap(data.pReporter, data.pOther);
    // The same report is filled again, so the 10 also shows that nothing of the first result
    // remains in it.
    m_ship->AssessHit(&r, DAMAGE_COLLISION, &data, nullptr);
    EXPECT_FLOAT_EQ(r.fDamage, 10.0f);
}

TEST_F(HitAssessmentTest, CrewLossesStopAtAThirdOfTheComplement)
{
    SUnit* aircraft = MakeTestUnit(UNIT_CAT_AIRCRAFT, 4, "aircraft", 2);
    m_world->AddUnit(aircraft);
    struct Case
    {
        const char* what;
        int32_t crew;
        int32_t ammo;
        float damage;
        uint16_t whole;
        int32_t left;
    };
    // The floor is a third of 200, cut to 66. The hit that costs 60 men of a full crew would take
    // 100 down to 40, so it stops at 66. A crew already at 60 is neither reduced nor raised to the
    // floor. The fourth row has whole damage but no float damage, which shows that the float value
    // decides.
    const Case cases[] = {
        { "a 60-point hit is cut to the floor", 100, 3, 60.0f, 60, 66 },
        { "a 60-point hit on a full crew", 200, 3, 60.0f, 60, 140 },
        { "below the floor nobody more", 60, 3, 60.0f, 60, 60 },
        { "no float damage, no losses", 200, 3, 0.0f, 200, 200 },
        { "a grazing blow", 200, 0, 2.0f, 2, 200 },
        { "a small depth charge", 200, 9, 5.0f, 5, 200 },
    };
    m_ship->m_nCrewComplement = 200;
    m_ship->m_fDamageCapacity = 100.0f;
    for (const Case& k : cases) {
        m_ship->m_nCrew = k.crew;
        SDamageReport r;
        r.nAmmoType = k.ammo;
        r.fDamage = k.damage;
        r.uDamage = k.whole;
        m_ship->ApplyCrewLosses(r);
        EXPECT_EQ(m_ship->m_nCrew, k.left) << k.what;
    }

    // Strafing costs at most one man a hit: one hit in 50 on a full crew, one
    // in 100 at three quarters or less.
    SeedRandom(99);
    struct Strafe
    {
        int32_t crew;
        int expected;
    };
    // 150 is three quarters of the complement of 200, the point at which the lower rate already
    // holds. Over 10000 hits, one in 50 gives 200 losses and one in 100 gives 100.
    for (const Strafe& s : { Strafe { 200, 200 }, Strafe { 150, 100 } }) {
        int lost = 0;
        for (int i = 0; i < 10000; ++i) {
            // The crew is reset before every hit, so the rate is measured at one fixed strength
            // and does not drift as men are lost.
            m_ship->m_nCrew = s.crew;
            SDamageReport r;
            r.pSource = aircraft;
            r.nAmmoType = 1;
            r.fDamage = 100.0f;
            m_ship->ApplyCrewLosses(r);
            EXPECT_GE(m_ship->m_nCrew, s.crew - 1);
            lost += s.crew - m_ship->m_nCrew;
        }
        // The count is random, so a third either way is allowed: 66 men for the full crew and 33
        // for the smaller one.
        EXPECT_NEAR(lost, s.expected, s.expected / 3) << s.crew;
    }
}
