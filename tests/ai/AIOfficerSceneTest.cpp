// An escort's gun crew and depth-charge crew at work in a stepped world: the
// gun director officer engages a submarine on the surface with the Buckley's
// 3"/50 and its shells, and checks fire once it dives; the rack gunner then drops a pattern over it from the
// Buckley's racks as the bundled files make them.
#include "support/BundledMission.h"
#include "support/BundledWeapons.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIDepthChargeGunner.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIUnit.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SProjectile.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Buckley's stern racks as its unit file and the racks' own files
// make them: a rack each side of the stern, one Mk 9 charge on the rail and
// twelve more in the rack's store.
WWIISWeaponDepthCharge* BundledRack(SUnit* escort, float x)
{
    PPath units, systems;
    units.ToSubFolder("Units");
    systems.ToSubFolder("Systems");
    UFileProfile unitFile(units, "BuckleyDE.UDF");
    UFileProfile systemFile(systems, "DCRackUS.DDF");
    EXPECT_TRUE(unitFile.Open());
    EXPECT_TRUE(systemFile.Open());
    WWIISWeaponDepthCharge* rack = new WWIISWeaponDepthCharge(escort);
    rack->m_nNumGuns = 1;
    rack->AttachToNode(nullptr);
    rack->GetSubObject()->SetLocalPosition(RVector3(x, 4.2f, -44.0f));
    rack->LoadDefinition(&unitFile, "WEAPON5", &systemFile);
    WWIISAmmoStore* store = new WWIISAmmoStore();
    store->SetOwner(escort, nullptr);
    store->ReadWeaponMagazines(&unitFile, "WEAPON5", &systemFile, rack);
    escort->AddSystem(store);
    rack->SetAmmoStore(store);
    rack->UpdateMount();
    escort->AddSystem(rack);
    return rack;
}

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
        m_turret = kvtest::BundledGun(m_escort);
        m_turret->m_fElevationError = m_turret->m_fTraversalError = m_turret->m_fFuseError = 0.0f;
        m_director->AddWeapon(m_turret);
        m_racks = new WWIISDirectorDepthCharge(41, m_escort, 4);
        m_escort->AddSystem(m_racks);
        for (float x : { -1.6f, 1.6f })
            m_racks->AddWeapon(BundledRack(m_escort, x));
        m_racks->Start();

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

    SUnit* m_escort = nullptr;
    SUnit* m_boat = nullptr;
    SPlot* m_plot = nullptr;
    SContact* m_contact = nullptr;
    SWeaponDirector* m_director = nullptr;
    WWIISWeaponTurret* m_turret = nullptr;
    kvtest::StagedHome m_home;
    WWIISDirectorDepthCharge* m_racks = nullptr;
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
    // The racks have a charge each on the rail: one row of the pattern is
    // ready, and the gunner lets it go at once, set for the boat's depth.
    EXPECT_EQ(1, m_racks->CountChargesReady());
    Run(2);
    EXPECT_FLOAT_EQ(4.0f, m_racks->m_fSalvoInterval);
    const float setting = m_racks->GetDepth();
    EXPECT_TRUE(setting == 16.67f || setting == 32.0f || setting == 49.0f || setting == 66.0f) << setting;
    for (SWeapon* rack : m_racks->m_aWeapons) {
        EXPECT_EQ(1, rack->m_uShotsFired);
        EXPECT_FLOAT_EQ(setting, static_cast<WWIISWeaponDepthCharge*>(rack)->m_fDepthSetting);
    }
    EXPECT_EQ(0, m_ai->m_nPatternsDone);
    Run(25);
    EXPECT_EQ(1, m_ai->m_nPatternsDone);
    // One pattern: no rack let a second charge go, and each has its charge
    // on the way down, set as ordered.
    for (SWeapon* rack : m_racks->m_aWeapons) {
        EXPECT_EQ(1, rack->m_uShotsFired);
        ASSERT_TRUE(rack->HasProjectilesInFlight());
        const WWIISDepthCharge* charge = dynamic_cast<const WWIISDepthCharge*>(rack->GetLastProjectile());
        ASSERT_NE(nullptr, charge);
        EXPECT_FLOAT_EQ(setting, charge->GetFuseDepth());
    }
}
