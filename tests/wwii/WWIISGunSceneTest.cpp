// ctest-resource-lock: game-data
// Gunnery in the bundled convoy mission, stepped by the world's own frame
// loop: the Buckley's gun officer engages a U-boat on the surface 4 km off
// with the 3"/50 shells its files give it until hits tell on the boat.
#include <gtest/gtest.h>

#include "world/SUnitGroup.h"

#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIVessel.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "wwii/WWIISDirectorTurret.h"
#include "wwii/WWIISShell.h"
#include "wwii/WWIISWeaponTurret.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class GunScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world = kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
    }
    void TearDown() override
    {
        if (m_world)
            kvtest::ReleaseMission(m_world);
    }
    SUnit* OfClass(const char* cls) const
    {
        for (int i = 0; i < m_world->GetUnitCount(); ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == cls)
                return m_world->GetUnit(i);
        return nullptr;
    }
    static std::vector<WWIISWeaponTurret*> Mounts(SUnit* u, int32_t gunClass)
    {
        std::vector<WWIISWeaponTurret*> found;
        for (SSystem* s = u->m_pWeapons; s; s = s->GetNext())
            if (WWIISWeaponTurret* w = dynamic_cast<WWIISWeaponTurret*>(s))
                if (w->m_nGunClass == gunClass)
                    found.push_back(w);
        return found;
    }
    // Keeps a unit where it is put: stopped, or flying level on a course.
    static void Hold(SUnit* u, const RVector3& at, const RVector3& velocity)
    {
        SObject* body = u->GetPhysicsObject();
        body->SetLocalPosition(at);
        body->SetVelocity(velocity);
        if (u->GetCategory() != UNIT_CAT_AIRCRAFT) {
            u->SetThrottle(0.0f);
            u->SetDepthHold(0.0f, true);
        }
    }
    static SContact* ContactOf(SUnit* observer, SUnit* target)
    {
        SPlot* plot = observer->GetPlot();
        if (!plot)
            return nullptr;
        SContact* c = plot->FindContactForUnit(target);
        return c ? c : plot->AddContact(target);
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
};

} // namespace

TEST_F(GunScene, TheBuckleysGunOfficerHitsASurfacedBoatFourKilometresOffWithItsThreeInchShells)
{
    SUnit* escort = OfClass("Buckley DE");
    SUnit* boat = OfClass("Type VIIC");
    ASSERT_NE(nullptr, escort);
    ASSERT_NE(nullptr, boat);
    AIVessel* crew = dynamic_cast<AIVessel*>(escort->GetAIObject());
    ASSERT_NE(nullptr, crew);
    ASSERT_NE(nullptr, crew->m_pMainDirectors);

    // Three 3"/50 mounts under director 1, each with the shell of its file.
    const std::vector<WWIISWeaponTurret*> mains = Mounts(escort, GUN_CLASS_MAIN);
    ASSERT_EQ(3u, mains.size());
    for (WWIISWeaponTurret* w : mains) {
        EXPECT_NE(nullptr, dynamic_cast<WWIISDirectorTurret*>(w->GetDirector()));
        ASSERT_NE(nullptr, w->GetSelectedShell());
        EXPECT_STREQ("3\"/50 HE", w->GetSelectedShell()->GetName());
    }

    // The boat lies stopped on the surface 4 km on the escort's beam.
    SObject* own = escort->GetPhysicsObject();
    RVector3 side;
    own->GetSideVector(side, true);
    side.y = 0.0f;
    const RVector3 at = own->GetWorldPosition() + side * (4000.0f / (float)side.Length());
    const RVector3 spot(at.x, 0.0f, at.z);
    Hold(boat, spot, RVector3());
    kvtest::RunWorld(*m_world, 2.0f, 1);
    SContact* contact = ContactOf(escort, boat);
    ASSERT_NE(nullptr, contact);
    ASSERT_TRUE(crew->m_pMainDirectors->Engage(contact, BATTERY_SCOPE_ALL, OFFICER_WEAPONS_FREE, 0.0f));

    const float damage = boat->m_fDamage + boat->m_fDamage2;
    int hits = 0, shots = 0;
    for (int chunk = 0; chunk < 60 && hits == 0; ++chunk) {
        Hold(boat, RVector3(spot.x, boat->GetPhysicsObject()->GetLocalPosition().y, spot.z), RVector3());
        kvtest::RunWorld(*m_world, 5.0f, 1);
        hits = shots = 0;
        for (WWIISWeaponTurret* w : mains) {
            hits += w->m_uHitCount;
            shots += w->m_uShotsFired;
        }
    }
    EXPECT_GT(shots, 0);
    EXPECT_GT(hits, 0);
    EXPECT_GT(boat->m_fDamage + boat->m_fDamage2, damage);
}

// The U-boat on the surface fights back: the Liberator, come in over the
// convoy, runs in low at it from 2 km and the boat's 2 cm Flak on the
// platform aft of the bridge bursts at it.
TEST_F(GunScene, TheBoatsTwoCentimetreFlakBurstsAtTheAttackingLiberator)
{
    SUnit* boat = OfClass("Type VIIC");
    ASSERT_NE(nullptr, boat);
    // The Liberator enters half an hour into the mission.
    SUnit* liberator = nullptr;
    for (int chunk = 0; chunk < 40 && !liberator; ++chunk) {
        kvtest::RunWorld(*m_world, 60.0f, 64);
        // What the world's frame does before its steps: groups whose time
        // has come enter.
        for (SUnitGroup* g = m_world->GetNextDueGroup(nullptr); g; g = m_world->GetNextDueGroup(g))
            m_world->EnterDelayedGroup(g);
        liberator = OfClass("Liberator GR.V");
    }
    ASSERT_NE(nullptr, liberator);
    AIVessel* crew = dynamic_cast<AIVessel*>(boat->GetAIObject());
    ASSERT_NE(nullptr, crew);
    ASSERT_NE(nullptr, crew->m_pAADirectors);
    const std::vector<WWIISWeaponTurret*> flak = Mounts(boat, GUN_CLASS_ANTIAIRCRAFT);
    ASSERT_EQ(1u, flak.size());
    ASSERT_NE(nullptr, flak[0]->GetSelectedShell());

    const RVector3 spot = boat->GetPhysicsObject()->GetLocalPosition();
    const RVector3 surfaced(spot.x, 0.0f, spot.z);
    Hold(boat, surfaced, RVector3());
    // 2 km south of the boat at 150 m, flying north at 80 m/s.
    Hold(liberator, surfaced + RVector3(0.0f, 150.0f, -2000.0f), RVector3(0.0f, 0.0f, 80.0f));
    kvtest::RunWorld(*m_world, 1.0f, 1);
    SContact* contact = ContactOf(boat, liberator);
    ASSERT_NE(nullptr, contact);
    const int before = (int)flak[0]->m_uShotsFired;
    ASSERT_TRUE(crew->m_pAADirectors->Engage(contact, BATTERY_SCOPE_ALL, OFFICER_WEAPONS_FREE, 0.0f));

    int shots = before;
    for (int second = 0; second < 20 && shots == before; ++second) {
        Hold(boat, RVector3(surfaced.x, boat->GetPhysicsObject()->GetLocalPosition().y, surfaced.z),
            RVector3());
        kvtest::RunWorld(*m_world, 1.0f, 1);
        shots = (int)flak[0]->m_uShotsFired;
    }
    EXPECT_GT(shots, before);
}
