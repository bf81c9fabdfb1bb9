#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "systems/SCompartment.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"
#include "world/SWorldEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An AI that writes down what its unit tells it.
class RecordingAI : public AIObject
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t) override { ids.push_back(id); }
    std::vector<uint32_t> ids;
};

// A compartment that burns at a fixed rate during the fire pass.
class BurningCompartment : public SCompartment
{
public:
    explicit BurningCompartment(SUnit* unit, float perPass)
        : SCompartment(unit)
        , m_fPerPass(perPass)
    {
    }
    void UpdateFireDamage(float) override { m_pUnit->AddFireDamage(m_fPerPass); }
    float m_fPerPass;
};

class UnitDamageTest : public kvtest::WorldFixture
{
protected:
    SUnit* Unit(uint32_t category, int32_t id, float capacity = 100.0f)
    {
        SUnit* u = MakeTestUnit(category, id);
        u->m_fDamageCapacity = capacity;
        u->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        m_world->AddUnit(u);
        return u;
    }
    static SDamageReport Report(float d, SUnit* source = nullptr, int ammo = 0, uint16_t penetration = 1)
    {
        SDamageReport r;
        r.pSource = source;
        r.fDamage = d;
        r.uDamage = (uint16_t)d;
        r.nAmmoType = ammo;
        r.uPenetration = penetration;
        return r;
    }
    // The world events queued so far, by kind.
    std::vector<uint32_t> Events() const
    {
        std::vector<uint32_t> kinds;
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            kinds.push_back(e->m_nKind);
        return kinds;
    }
    static bool Has(const std::vector<uint32_t>& v, uint32_t kind)
    {
        for (uint32_t k : v)
            if (k == kind)
                return true;
        return false;
    }
};

} // namespace

TEST_F(UnitDamageTest, KillingMoreCrewThanAboardLeavesNone)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    struct Case
    {
        int crew, killed, left;
    };
    const Case cases[] = { { 10, 3, 7 }, { 10, 10, 0 }, { 10, 25, 0 }, { 10, -4, 10 }, { 0, 1, 0 } };
    for (const Case& k : cases) {
        // The high half of the word is not the crew's and stays.
        u->m_nCrew = (int32_t)(0x00050000u | (uint32_t)k.crew);
        u->KillCrew(k.killed);
        EXPECT_EQ(u->GetCrew(), k.left) << k.crew << " " << k.killed;
        EXPECT_EQ((uint32_t)u->m_nCrew >> 16, 5u);
    }
}

TEST_F(UnitDamageTest, DamageAddsUpToTheCapacityAndNoFurther)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    u->AddDamage2(30.0f);
    u->AddDamage(50.0f);
    u->AddDamage(50.0f);
    EXPECT_EQ(u->m_fDamage, 70.0f);
    u->AddDamage2(-50.0f);
    EXPECT_EQ(u->m_fDamage2, 0.0f);
    u->AddDamage2(80.0f);
    EXPECT_EQ(u->m_fDamage2, 30.0f);
    // A report of no damage is ignored, and a remote unit is never damaged here.
    const float before = u->m_fDamage;
    const SDamageReport none = Report(0.0f);
    u->ApplyDamage(DAMAGE_COLLISION, &none);
    u->SetControlFlags(UNIT_CTRL_REMOTE);
    const SDamageReport big = Report(90.0f);
    u->ApplyDamage(DAMAGE_COLLISION, &big);
    EXPECT_EQ(u->m_fDamage, before);
}

// Vessels that meet vertically: the one run over loses its lookout, the one
// that ran over takes it aft in rudder and screws, and a slow closing (below
// 0.25 m/s) does at most 3.5 damage.
TEST_F(UnitDamageTest, ASlowVerticalCollisionDoesAtMostThreeAndAHalf)
{
    struct Case
    {
        float boatHeight, boatRise;
        float damage;
    };
    const Case cases[] = {
        { -20.0f, 0.0f, 3.5f },
        { -20.0f, -1.0f, 3.5f },
        { -20.0f, 1.0f, 50.0f },
        // Side by side on the surface: no vertical meeting, the full blow.
        { 0.0f, 0.0f, 50.0f },
    };
    int32_t id = 1;
    for (const Case& k : cases) {
        SUnit* boat = Unit(UNIT_CAT_SUBMARINE, id++, 1000.0f);
        SUnit* ship = Unit(UNIT_CAT_SHIP, id++, 1000.0f);
        boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, k.boatHeight, 0.0f));
        boat->GetPhysicsObject()->SetVelocity(RVector3(0.0f, k.boatRise, 0.0f));
        const SDamageReport r = Report(50.0f, ship);
        boat->ApplyDamage(DAMAGE_COLLISION, &r);
        EXPECT_EQ(boat->m_fDamage, k.damage) << k.boatHeight << " " << k.boatRise;
        EXPECT_EQ(boat->m_pKiller, ship);
    }
}

// Groundings: nothing to the player's unit without world flag 0x2000 (no
// damage at all) or 0x4000 (no grounding damage); a submerged boat never
// goes past three quarters of its capacity by grounding alone.
TEST_F(UnitDamageTest, GroundingDamageByWorldFlagsAndDepth)
{
    SUnit* player = Unit(UNIT_CAT_SHIP, 1);
    player->SetHumanControlled(true);
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 2);
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -30.0f, 0.0f));
    boat->m_fDamage = 70.0f;
    struct Case
    {
        SUnit* unit;
        uint32_t flags;
        int kind;
        float damage;
    };
    const Case cases[] = {
        { player, 0x0000, DAMAGE_GROUNDING, 0.0f },
        { player, 0x2000, DAMAGE_GROUNDING, 0.0f },
        { player, 0x2000, DAMAGE_COLLISION, 10.0f },
        { player, 0x6000, DAMAGE_GROUNDING, 20.0f },
        { boat, 0x0000, DAMAGE_GROUNDING, 75.0f },
        { boat, 0x0000, DAMAGE_GROUNDING, 75.0f },
    };
    for (const Case& k : cases) {
        m_world->m_nFlags = (m_world->m_nFlags & ~0x6000u) | k.flags;
        const SDamageReport r = Report(10.0f);
        k.unit->ApplyDamage(k.kind, &r);
        EXPECT_EQ(k.unit->m_fDamage, k.damage) << k.flags;
    }
}

TEST_F(UnitDamageTest, RunningAgroundHurtsByGroundSpeed)
{
    struct Case
    {
        uint32_t category;
        float speed, damage;
    };
    const Case cases[] = {
        { UNIT_CAT_SHIP, 1.6668f, 0.0f },
        { UNIT_CAT_SHIP, 4.167f, 4.167f * 100.0f * 0.75f / 8.334f },
        { UNIT_CAT_SHIP, 9.0f, 75.0f },
        { UNIT_CAT_VEHICLE, 0.0f, 100.0f },
    };
    int32_t id = 1;
    for (const Case& k : cases) {
        SUnit* u = Unit(k.category, id++);
        u->GetPhysicsObject()->m_fGroundSpeed = k.speed;
        u->HandleEvent(u, EVENT_UNIT_SEA_FLOOR, 0);
        EXPECT_NEAR(u->m_fDamage, k.damage, 1e-3f) << k.speed;
        EXPECT_TRUE(u->GetPhysicsObject()->GetFlags() & OBJ_FLAG_GROUND_CONTACT);
        EXPECT_TRUE(Has(Events(), WORLD_EVENT_AGROUND));
    }
    // A landing ship beaches instead: its commander hears of it, no damage.
    SUnit* lander = Unit(UNIT_CAT_SHIP, id++);
    lander->m_uType = UNIT_TYPE_LANDING;
    RecordingAI* ai = new RecordingAI();
    RecordingAI* cmdr = new RecordingAI();
    ai->m_pCmdr = cmdr;
    lander->SetAIObject(ai);
    lander->GetPhysicsObject()->m_fGroundSpeed = 9.0f;
    lander->HandleEvent(lander, EVENT_UNIT_SEA_FLOOR, 0);
    EXPECT_EQ(lander->m_fDamage, 0.0f);
    EXPECT_EQ(cmdr->ids, std::vector<uint32_t>({ AI_MSG_BEACHED }));
    delete cmdr;
}

// The ways a unit ends: sunk (no crew left), crashed, destroyed, crushed.
TEST_F(UnitDamageTest, DeathPaths)
{
    // Sinking: the last of the crew gone, the next condition check sinks it
    // and the rest of the capacity destroys it.
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    SCompartment* hold = new SCompartment(ship);
    ship->AddSystem(hold);
    SPropulsion* plant = new SPropulsion(1, ship, 1);
    ship->AddSystem(plant);
    plant->SetThrottle(0.8f);
    ship->KillCrew(100);
    ship->UpdateCondition(0.0f);
    EXPECT_TRUE(ship->GetPhysicsObject()->GetFlags() & OBJ_FLAG_SUNK);
    EXPECT_EQ(hold->GetLeak(), 1.0f);
    EXPECT_EQ(plant->GetThrottle(), 0.0f);
    EXPECT_FALSE(plant->GetFlags() & SYSTEM_FLAG_OPERATIONAL);
    EXPECT_EQ(ship->GetIntegrity(), 0.0f);
    std::vector<uint32_t> e = Events();
    EXPECT_TRUE(Has(e, WORLD_EVENT_SUNK));
    EXPECT_TRUE(Has(e, WORLD_EVENT_UNIT_DESTROYED));

    // A crash: 100 m below the ground, no longer free, taken out at its next step.
    SUnit* plane = Unit(UNIT_CAT_AIRCRAFT, 2);
    plane->GetPhysicsObject()->SetGroundElevation(0.0f);
    plane->GetPhysicsObject()->SetFlags(OBJ_FLAG_FREE);
    plane->HandleEvent(plane, EVENT_UNIT_CRASH, 0);
    EXPECT_FLOAT_EQ(plane->GetPhysicsObject()->GetLocalPosition().y, -100.0f);
    EXPECT_FALSE(plane->GetPhysicsObject()->GetFlags() & OBJ_FLAG_FREE);
    EXPECT_TRUE(plane->GetControlFlags() & UNIT_CTRL_REMOVE);
    EXPECT_TRUE(Has(Events(), WORLD_EVENT_CRASH));
    plane->Step();
    EXPECT_FALSE(plane->GetControlFlags() & UNIT_CTRL_REMOVE);
    EXPECT_TRUE(Has(Events(), WORLD_EVENT_UNIT_LEAVES));

    // Destroyed by another unit: the AI hears of it, the killer is noted.
    SUnit* victim = Unit(UNIT_CAT_SHIP, 3);
    SUnit* killer = Unit(UNIT_CAT_SHIP, 4);
    RecordingAI* ai = new RecordingAI();
    victim->SetAIObject(ai);
    const SDamageReport r = Report(150.0f, killer, 3);
    victim->HandleEvent(killer, EVENT_PROJECTILE_HIT, (intptr_t)&r);
    EXPECT_EQ(victim->GetIntegrity(), 0.0f);
    EXPECT_EQ(victim->m_pKiller, killer);
    EXPECT_TRUE(std::find(ai->ids.begin(), ai->ids.end(), AI_MSG_DESTROYED) != ai->ids.end());

    // Crushed below its depth: the killer is cleared.
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 5);
    boat->SetKiller(killer);
    boat->HandleEvent(boat, EVENT_UNIT_CRUSHED, 0);
    EXPECT_EQ(boat->m_pKiller, nullptr);
    EXPECT_EQ(boat->GetIntegrity(), 0.0f);
    EXPECT_TRUE(Has(Events(), WORLD_EVENT_CRUSHED));
}

TEST_F(UnitDamageTest, ATorpedoFloodsASubmarineWhateverTheDamage)
{
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 1, 1000.0f);
    SCompartment* a = new SCompartment(boat);
    SCompartment* b = new SCompartment(boat);
    boat->AddSystem(a);
    boat->AddSystem(b);
    RecordingAI* ai = new RecordingAI();
    RecordingAI* cmdr = new RecordingAI();
    ai->m_pCmdr = cmdr;
    boat->SetAIObject(ai);
    const SDamageReport r = Report(0.5f, nullptr, 6);
    boat->ApplyDamage(DAMAGE_PROJECTILE, &r);
    EXPECT_EQ(a->GetLeak(), 1.0f);
    EXPECT_EQ(b->GetLeak(), 1.0f);
    // The commander hears of every hit.
    EXPECT_EQ(cmdr->ids, std::vector<uint32_t>({ AI_MSG_HIT }));
    delete cmdr;
}

// Hit classes choose the nearest system of their kind that still works; a
// hit that did not get inside reaches no compartment; class 0 hits nothing.
TEST_F(UnitDamageTest, HitsFindTheNearestWorkingSystemOfTheirClass)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    SCompartment* fore = new SCompartment(ship);
    SCompartment* aft = new SCompartment(ship);
    ship->AddSystem(fore);
    ship->AddSystem(aft);
    fore->GetSubObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 30.0f));
    aft->GetSubObject()->SetLocalPosition(RVector3(0.0f, 0.0f, -30.0f));
    SDamageReport r = Report(10.0f);
    r.vPosition = RVector3(0.0f, 0.0f, 25.0f);
    EXPECT_EQ(ship->DamageSystemNear(2, DAMAGE_PROJECTILE, &r), fore);
    EXPECT_EQ(ship->FindHitSystem(0, RVector3(0.0f, 0.0f, 25.0f)), nullptr);
    // Without penetration the compartments are out of reach.
    r.uPenetration = 0;
    EXPECT_EQ(ship->DamageSystemNear(2, DAMAGE_PROJECTILE, &r), nullptr);
    // A destroyed compartment is passed over for the next nearest.
    fore->SetCondition(0.0f);
    EXPECT_EQ(ship->FindHitSystem(2, RVector3(0.0f, 0.0f, 25.0f)), aft);
    // Nothing beyond 10 km is ever chosen.
    EXPECT_EQ(ship->FindHitSystem(2, RVector3(0.0f, 0.0f, 20000.0f)), nullptr);
}

// The fire pass: burning systems add to the damage, the fire rate is the
// pass's damage per half hour relative to the capacity.
TEST_F(UnitDamageTest, TheFirePassAddsItsDamageAndRate)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1, 200.0f);
    ship->AddSystem(new BurningCompartment(ship, 1.5f));
    ship->AddSystem(new BurningCompartment(ship, 0.5f));
    SeedRandom(1);
    ship->UpdateFire(3.0f);
    EXPECT_FLOAT_EQ(ship->m_fDamage, 2.0f);
    EXPECT_FLOAT_EQ(ship->m_fFireRate, 2.0f / 200.0f * 1800.0f / 3.0f);
    EXPECT_EQ(ship->m_fFireDamagePass, 0.0f);
    EXPECT_FLOAT_EQ(ship->GetIntegrity(), 0.99f);
}

// Duds: a torpedo of the player's that was marked a dud at launch still
// strikes (the stations hear of the dud); one that rolls a dud at the strike
// does nothing at all, and for a computer's torpedo nobody hears of it.
TEST_F(UnitDamageTest, DudTorpedoes)
{
    SUnit* player = Unit(UNIT_CAT_SUBMARINE, 1);
    player->SetHumanControlled(true);
    SUnit* enemy = Unit(UNIT_CAT_SUBMARINE, 2);
    SUnit* target = Unit(UNIT_CAT_SHIP, 3, 1000.0f);
    m_world->m_nFlags |= 0x400;
    SObject torpedoBody(nullptr, "torpedo");
    torpedoBody.m_eType = OBJ_TYPE_TORPEDO;
    SCollisionData hit;
    hit.pReporter = &torpedoBody;
    hit.pOther = target->GetPhysicsObject();
    struct Case
    {
        SUnit* firer;
        uint32_t flags;
        float dudChance;
        uint32_t event;
        bool damaged;
    };
    const Case cases[] = {
        { player, 0, 1.0f, WORLD_EVENT_DUD_ROLLED, false },
        { enemy, 0, 1.0f, 0, false },
        { player, PROJ_FLAG_DUD, 0.5f, WORLD_EVENT_DUD_MARKED, true },
        { player, 0, 0.0f, 0, true },
    };
    for (const Case& k : cases) {
        target->m_fDamage = 0.0f;
        SProjectile torpedo(6, 1);
        torpedo.m_fDamagePoints = 100.0f;
        torpedo.m_uFlags = k.flags;
        torpedo.m_fDudProbability = k.dudChance;
        const size_t before = Events().size();
        k.firer->ApplyProjectileHit(&hit, &torpedo);
        const std::vector<uint32_t> e = Events();
        EXPECT_EQ(Has(std::vector<uint32_t>(e.begin() + before, e.end()), WORLD_EVENT_DUD_ROLLED),
            k.event == WORLD_EVENT_DUD_ROLLED);
        EXPECT_EQ(Has(std::vector<uint32_t>(e.begin() + before, e.end()), WORLD_EVENT_DUD_MARKED),
            k.event == WORLD_EVENT_DUD_MARKED);
        EXPECT_EQ(target->m_fDamage > 0.0f, k.damaged) << k.dudChance;
    }
}
