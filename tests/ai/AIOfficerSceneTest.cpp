// An escort's gun crew and depth-charge crew at work in a stepped world: the
// gun director officer engages a submarine on the surface and checks fire
// once it dives; the rack gunner then drops a pattern over it.
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIDepthChargeGunner.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIUnit.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A shell that its gun keeps in flight for a moment.
class SceneShell : public SProjectile
{
public:
    SceneShell()
        : SProjectile(4, 1, "AP")
    {
        m_aRange[0] = 8000.0f;
        m_aRange[1] = 4000.0f;
        m_fSpeed = 800.0f;
    }
    SProjectile* Clone() override { return new SceneShell(*this); }
    void OnLaunch() override
    {
        if (m_pWeapon)
            m_pWeapon->Launch(this);
        Finish();
    }
};

// Depth-charge racks as far as the gunner needs them.
class SceneRacks : public SWeaponDirector, public AIDepthChargeDirector
{
public:
    explicit SceneRacks(SUnit* unit)
        : SWeaponDirector(41, unit, 4)
    {
    }
    int32_t CountChargesReady() override { return m_nCharges; }
    bool CanDrop(int32_t count) override { return count <= m_nCharges; }
    void SetDepthSetting(float depth, float) override { m_fDepth = depth; }
    void DropCharges(int32_t count, float interval) override
    {
        m_nCharges -= count;
        m_drops.push_back(count);
        m_fInterval = interval;
    }
    int32_t m_nCharges = 10;
    float m_fDepth = 0.0f;
    float m_fInterval = 0.0f;
    std::vector<int32_t> m_drops;
};

// The escort's AI as the vessel AI keeps it: the batteries step with it, and
// it hears the gunners' reports.
class EscortAI : public AIUnit
{
public:
    void Update(float dt) override
    {
        AIUnit::Update(dt);
        m_guns.Update(dt);
        m_charges.Update(dt);
    }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_RESUME_STATION)
            ++m_nPatternsDone;
        AIUnit::OnMessage(sender, id, param);
    }
    AIDirectorBattery m_guns;
    AIDirectorBattery m_charges;
    int m_nPatternsDone = 0;
};

class OfficerSceneTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->m_nFlags |= 0x10;
        m_world->SetNow(10.0);
        m_escort = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
        m_escort->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        m_escort->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        m_world->AddUnit(m_escort);
        m_plot = new SPlot(m_escort);
        m_escort->AddSystem(m_plot);
        m_escort->SetControlFlags(UNIT_CTRL_OWN_PLOT);

        m_director = new SWeaponDirector(43, m_escort, 1);
        m_escort->AddSystem(m_director);
        m_turret = new SWeapon2(31, m_escort);
        m_turret->m_nNumGuns = 2;
        m_turret->m_fFiringRate = 0.5f;
        m_turret->AttachToNode(nullptr);
        m_turret->AddAmmoInfo(&m_shell, 40);
        for (SGunStateCell& g : m_turret->m_aGunStateCells) {
            g.m_nRounds = 20;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = &m_shell;
            g.m_uAmmoId = m_shell.GetKey();
        }
        m_turret->m_nReadyGuns = 2;
        m_escort->AddSystem(m_turret);
        m_director->AddWeapon(m_turret);
        m_racks = new SceneRacks(m_escort);
        m_escort->AddSystem(m_racks);

        m_ai = new EscortAI();
        m_ai->m_pUnit = m_escort;
        m_escort->SetAIObject(m_ai);
        m_gunOfficer = new AIDirectorOfficer();
        Crew(m_gunOfficer, m_director, m_ai->m_guns);
        m_gunOfficer->m_uOfficerFlags |= OFFICER_SURFACE_BATTERY | OFFICER_MAIN_BATTERY;
        m_gunner = new AIDepthChargeGunner();
        Crew(m_gunner, m_racks, m_ai->m_charges);

        m_boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 2, "U-boat", 2);
        m_world->AddUnit(m_boat);
        PlaceBoat(2500.0, 0.0);
        m_contact = m_plot->AddContact(m_boat);
    }
    void Crew(AIDirectorOfficer* officer, SWeaponDirector* director, AIDirectorBattery& battery)
    {
        officer->SetUnit(m_escort);
        officer->SetDirector(director);
        officer->SetOwner(m_ai);
        officer->m_pBattery = &battery;
        officer->UpdateRanges();
        officer->SetCloseRange(-1.0f);
        battery.SetUnit(m_escort);
        battery.Add(officer);
    }
    void PlaceBoat(double north, double height)
    {
        SGeoPosition at(0.0, 0.0, height);
        at.Offset(0.0, north);
        m_boat->GetPhysicsObject()->SetGeoPosition(at);
    }
    // One second of the world: systems, weapons, crews, bodies; the
    // lookouts keep the contact on the boat.
    void Run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            const double now = m_world->GetTime() + 1.0;
            m_world->SetNow(now);
            m_contact->m_estimate = m_boat->GetPhysicsObject()->GetGeoPosition(true);
            for (SUnit* u : { m_escort, m_boat }) {
                u->UpdateSystems(1.0f);
                u->UpdateWeapons(1.0f);
                u->UpdateAI(1.0f);
                u->Step();
            }
        }
    }

    SceneShell m_shell;
    SUnit* m_escort = nullptr;
    SUnit* m_boat = nullptr;
    SPlot* m_plot = nullptr;
    SContact* m_contact = nullptr;
    SWeaponDirector* m_director = nullptr;
    SWeapon2* m_turret = nullptr;
    SceneRacks* m_racks = nullptr;
    EscortAI* m_ai = nullptr;
    AIDirectorOfficer* m_gunOfficer = nullptr;
    AIDepthChargeGunner* m_gunner = nullptr;
};

} // namespace

TEST_F(OfficerSceneTest, TheGunsEngageASurfacedBoatAndTheRacksAttackItSubmerged)
{
    // The captain frees the main battery against the boat on the surface.
    ASSERT_TRUE(m_ai->m_guns.Engage(m_contact, BATTERY_SCOPE_ALL, OFFICER_WEAPONS_FREE, 0.0f));
    Run(30);
    const int surfaceShots = m_turret->m_uShotsFired;
    EXPECT_GT(surfaceShots, 2);
    EXPECT_GT(m_ai->m_guns.GetShots(), 0);

    // Submerged, the boat is no gun target: once the salvo under way is
    // out, the guns are silent.
    PlaceBoat(300.0, -40.0);
    Run(10);
    const int afterDive = m_turret->m_uShotsFired;
    Run(30);
    EXPECT_EQ(afterDive, m_turret->m_uShotsFired);

    // Over the boat the navigator starts the drop: four charges 4 s apart
    // at its depth.
    ASSERT_TRUE(m_ai->m_charges.Engage(m_contact, BATTERY_SCOPE_FIRST, OFFICER_WEAPONS_FREE, 0.0f));
    float height = 0.0f, magnitude = 0.0f;
    m_contact->GetHeight(&height, &magnitude);
    ASSERT_TRUE(m_gunner->PlanDrop(0.0f, 4, 4.0f, height));
    Run(2);
    ASSERT_EQ(1u, m_racks->m_drops.size());
    EXPECT_EQ(4, m_racks->m_drops[0]);
    EXPECT_FLOAT_EQ(4.0f, m_racks->m_fInterval);
    const float setting = m_racks->m_fDepth;
    EXPECT_TRUE(setting == 15.0f || setting == 32.0f || setting == 49.0f || setting == 66.0f) << setting;
    EXPECT_EQ(0, m_ai->m_nPatternsDone);
    Run(25);
    EXPECT_EQ(1, m_ai->m_nPatternsDone);
    EXPECT_EQ(6, m_racks->m_nCharges);
}
