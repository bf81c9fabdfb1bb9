#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIDirectorOfficer.h"
#include "ai/AIEmplacement.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISubmarine.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t UNIT_CAT_EMPLACEMENT_CODE = 0x1400000;

// A coast battery at the origin with a 15 km gun on its main director and,
// when asked, a secondary and an anti-aircraft director.
class EmplacementTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10;
        m_shell.m_aRange[0] = 15000.0f;
        m_shell.m_fSpeed = 800.0f;
    }

    SUnit* Battery(int32_t id, std::initializer_list<int32_t> directors)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_EMPLACEMENT_CODE, id, "battery", 1);
        u->m_uType = 0x1401000;
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        m_world->AddUnit(u);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        for (int32_t n : directors) {
            SWeaponDirector* d = new SWeaponDirector(43, u, n);
            u->AddSystem(d);
            SWeapon2* gun = new SWeapon2(31, u);
            gun->m_nNumGuns = 2;
            gun->AttachToNode(nullptr);
            gun->AddAmmoInfo(&m_shell, 10);
            SAmmoStore* store = new SAmmoStore(44, u);
            store->AddCell(&m_shell, 1, 100);
            u->AddSystem(store);
            gun->SetAmmoStore(store);
            u->AddSystem(gun);
            d->AddWeapon(gun);
        }
        return u;
    }
    // A shore-defence AI on the battery, its commander under rules of
    // engagement with the given engagement word.
    AIShoreDefense* Crew(SUnit* u, uint32_t engagement = 1)
    {
        AIShoreDefense* ai = new AIShoreDefense();
        EXPECT_TRUE(ai->Initialize(u, 0));
        u->SetAIObject(ai);
        AIOrderROE rules;
        Captain(ai)->SetROE(&rules, false);
        Captain(ai)->GetROEOrder()->m_uEngagement = engagement;
        return ai;
    }
    static AITacEmplacement* Captain(AIShoreDefense* ai)
    {
        return static_cast<AITacEmplacement*>(ai->m_pCmdr);
    }
    // An enemy that far north (negative height: submerged), in the
    // battery's plot.
    SContact* Sight(
        SUnit* battery, int32_t id, uint32_t category, uint32_t type, double range, double height = 0.0)
    {
        SUnit* u = MakeTestUnit(category, id, "seen", 2);
        u->m_uType = type;
        SGeoPosition at(0.0, 0.0, height);
        at.Offset(0.0, range);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        SContact* c = battery->GetPlot()->AddContact(u);
        c->m_estimate = at;
        c->m_fClassConfidence = 1.0f;
        c->m_uFlags |= CONTACT_RANGE;
        return c;
    }
    void RunTo(SUnit* u, double t)
    {
        for (; m_now < t - 1e-9; m_now += 0.5) {
            m_world->SetNow(m_now + 0.5);
            u->UpdateAI(0.5f);
        }
    }

    SProjectile m_shell;
    double m_now = 100.0;
};

} // namespace

TEST_F(EmplacementTest, TheCrewMansTheDirectorsTheBatteryHas)
{
    SUnit* u = Battery(1, { 1, 3 });
    AIShoreDefense* ai = Crew(u);
    EXPECT_EQ(AIShoreDefense::CLASS_CODE, ai->m_uClassCode);
    ASSERT_NE(nullptr, ai->m_pMainDirectors);
    EXPECT_EQ(nullptr, ai->m_pSecondaryDirectors);
    ASSERT_NE(nullptr, ai->m_pAADirectors);
    AIWeaponOfficer* gunner = ai->m_pMainDirectors->GetOfficer(0);
    ASSERT_NE(nullptr, gunner);
    EXPECT_EQ(ai, gunner->GetOwner());
    EXPECT_EQ(ai->m_pCmdr, gunner->m_pCmdr);
    EXPECT_TRUE(gunner->m_uOfficerFlags & OFFICER_SURFACE_BATTERY);
    // The commander knows its unit AI and unit.
    EXPECT_EQ(ai, Captain(ai)->m_pUnitAI);
    EXPECT_EQ(u, Captain(ai)->m_pUnit);
    // An update runs with the missing battery skipped.
    RunTo(u, 101.0);

    // Without a commander there is nothing to crew.
    AIEmplacement bare;
    EXPECT_FALSE(bare.Initialize(u, 0));
    // A clone is a shore-defence AI with a commander and crew of its own.
    SUnit* other = Battery(2, { 2 });
    AIObject* copy = ai->CopyForUnit(other);
    AIShoreDefense* clone = dynamic_cast<AIShoreDefense*>(copy);
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(ai->m_pCmdr, clone->m_pCmdr);
    EXPECT_EQ(nullptr, clone->m_pMainDirectors);
    EXPECT_NE(nullptr, clone->m_pSecondaryDirectors);
    EXPECT_EQ(other, Captain(clone)->m_pUnit);
    other->SetAIObject(clone);
}

TEST_F(EmplacementTest, TheBatteryEngagesOnlySurfaceTargetsUnderOpenRules)
{
    SUnit* u = Battery(1, { 1, 2 });
    AIShoreDefense* ai = Crew(u);
    SContact* ship = Sight(u, 20, UNIT_CAT_SHIP, 0x405000, 8000.0);
    SContact* boat = Sight(u, 21, UNIT_CAT_SUBMARINE, 0x801000, 6000.0);
    SContact* dived = Sight(u, 22, UNIT_CAT_SUBMARINE, 0x801000, 7000.0, -30.0);

    struct Case
    {
        uint32_t engagement;
        SContact* target;
        bool answer;
    };
    const Case cases[] = {
        { 1, nullptr, false }, // nothing to fire at
        { 1, dived, false }, // submerged: out of the guns' reach
        { 2, ship, false }, // STEALTHY
        { 4, ship, false }, // RECON
        { 3, boat, true }, // LIMITED, a surfaced boat
        { 1, ship, true }, // UNLIMITED
    };
    for (const Case& k : cases) {
        Captain(ai)->GetROEOrder()->m_uEngagement = k.engagement;
        EXPECT_EQ(k.answer, Captain(ai)->SetTarget(k.target)) << k.engagement;
    }
    EXPECT_EQ(ship, Captain(ai)->GetTarget());
    EXPECT_EQ(ship, ai->m_pMainDirectors->GetOfficer(0)->GetTarget());
    // Without a main battery nothing fires.
    SUnit* small = Battery(2, { 2 });
    AIShoreDefense* other = Crew(small);
    EXPECT_FALSE(Captain(other)->SetTarget(Sight(small, 30, UNIT_CAT_SHIP, 0x405000, 5000.0)));
    EXPECT_FALSE(Captain(other)->SetTarget2(ship, 2, 1));
    EXPECT_FALSE(Captain(other)->SetTarget2(ship, 1, 1));
}

// Every 30 s the battery looks round; a hostile nearer than 12 km is fired
// upon.
TEST_F(EmplacementTest, TheScanFiresOnAHostileShipInsideTwelveKilometres)
{
    struct Case
    {
        double range;
        bool fired;
    };
    const Case cases[] = { { 11900.0, true }, { 12000.0, false } };
    int32_t id = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.range);
        m_now = 100.0;
        m_world->SetNow(m_now);
        SUnit* u = Battery(id, { 1 });
        AIShoreDefense* ai = Crew(u);
        Sight(u, id + 50, UNIT_CAT_SHIP, 0x405000, k.range);
        Captain(ai)->m_timer.Set(30.0f);
        RunTo(u, 129.0);
        EXPECT_EQ(nullptr, ai->m_pMainDirectors->GetOfficer(0)->GetTarget());
        RunTo(u, 131.0);
        EXPECT_EQ(k.fired, ai->m_pMainDirectors->GetOfficer(0)->GetTarget() != nullptr);
        EXPECT_NE(nullptr, Captain(ai)->GetTacSit().FindContact(id + 50, false));
        ++id;
    }
}

TEST_F(EmplacementTest, TheGroupCommanderLooksFirstAfterFiveSeconds)
{
    AIEmplacementCmdr cmdr;
    EXPECT_NEAR(5.0f, cmdr.m_timer.Remaining(), 0.01f);
    std::unique_ptr<AIObject> copy(cmdr.CopyCommander());
    AIEmplacementCmdr* c = dynamic_cast<AIEmplacementCmdr*>(copy.get());
    ASSERT_NE(nullptr, c);
    EXPECT_NEAR(5.0f, c->m_timer.Remaining(), 0.01f);
}

// Snorkel, surface or carry on, by air, battery, depth and snorkel.
TEST_F(EmplacementTest, TheRechargeDecision)
{
    struct Case
    {
        bool surfaced;
        float charge;
        bool snorkel;
        bool snorkelWorks;
        float air;
        int32_t decision;
    };
    const Case cases[] = {
        { false, 0.02f, true, true, 0.0f, 1 }, // periscope depth, flat battery: snorkel
        { false, 0.02f, false, false, 0.0f, 2 }, // no snorkel: surface
        { false, 0.02f, true, false, 0.0f, 2 }, // snorkel broken: surface
        { false, 0.50f, true, true, 0.0f, 0 }, // nothing needed
        { false, 0.50f, false, false, 0.96f, 2 }, // foul air
        { true, 0.02f, true, true, 0.0f, 0 }, // surfaced, snorkel can come up
        { true, 0.08f, true, false, 0.0f, 2 }, // surfaced, 8% is below the 10% there
        { true, 0.50f, true, false, 0.0f, 0 },
    };
    int32_t id = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(id);
        SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, id++, "boat", 2);
        m_world->AddUnit(u);
        SObject* body = u->GetPhysicsObject();
        body->m_fMinSubmergedDepth = 12.0f;
        body->SetGeoPosition(SGeoPosition(0.0, 0.0, k.surfaced ? 0.0 : -14.0));
        if (k.surfaced)
            body->SetFlags(OBJ_FLAG_SURFACED);
        SPropSeaDieselElec* plant = new SPropSeaDieselElec(u, 2);
        u->AddSystem(plant);
        if (k.snorkel)
            plant->SetFlags(SYSTEM_FLAG_SNORKEL);
        plant->m_fSnorkelCondition = k.snorkelWorks ? 1.0f : 0.0f;
        for (int bank = 0; bank < 2; ++bank) {
            SPropFuelStore* cells = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, u);
            cells->m_fLevel = 100.0f * k.charge;
            u->AddSystem(cells);
            plant->m_pBatteries[bank] = cells;
        }
        u->m_fAir = k.air;
        // The snorkel is tried by the submarine's unit AI.
        AISubmarine ai;
        ai.m_pUnit = u;
        EXPECT_EQ(k.decision, RechargeDecision(&ai));
    }
    EXPECT_EQ(0, RechargeDecision(nullptr));
}
