// ctest-resource-lock: game-data
// A depth-charge attack in the bundled convoy mission, stepped by the
// world's own frame loop: the Buckley's gunners lay a pattern of racks and
// K-guns over the boat held at 50 m, the charges that go off near the hull
// damage it, and the sonars within 2 km of the blasts are deafened.
#include <gtest/gtest.h>

#include "ai/AIVessel.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "systems/SDepthChargeObject.h"
#include "systems/SSensor.h"
#include "systems/SSensorSonar.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class DepthChargeAttack : public ::testing::Test
{
protected:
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
    static std::vector<WWIISWeaponDepthCharge*> ChargeWeapons(SUnit* u)
    {
        std::vector<WWIISWeaponDepthCharge*> found;
        for (SSystem* s = u->m_pWeapons; s; s = s->GetNext())
            if (WWIISWeaponDepthCharge* w = dynamic_cast<WWIISWeaponDepthCharge*>(s))
                found.push_back(w);
        return found;
    }
    static std::vector<SSensorSonar*> Sonars(SUnit* u)
    {
        std::vector<SSensorSonar*> found;
        for (SSystem* s = u->m_pSensors; s; s = s->GetNext())
            if (SSensorSonar* sonar = dynamic_cast<SSensorSonar*>(s))
                found.push_back(sonar);
        return found;
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
};

} // namespace

TEST_F(DepthChargeAttack, TheBuckleysPatternDamagesABoatAt50MetresAndDeafensTheSonarsNearIt)
{
    // A draw of chance under which the pattern falls close enough to tell.
    m_world = kvtest::LoadConvoyMission(1945);
    ASSERT_NE(nullptr, m_world);
    SUnit* escort = OfClass("Buckley DE");
    SUnit* boat = OfClass("Type VIIC");
    ASSERT_NE(nullptr, escort);
    ASSERT_NE(nullptr, boat);
    AIVessel* crew = dynamic_cast<AIVessel*>(escort->GetAIObject());
    ASSERT_NE(nullptr, crew);

    // The racks stand abreast at the stern, the K-guns four rows down each side.
    WWIISDirectorDepthCharge* racks = dynamic_cast<WWIISDirectorDepthCharge*>(escort->FindDirector(4));
    WWIISDirectorDepthCharge* throwers = dynamic_cast<WWIISDirectorDepthCharge*>(escort->FindDirector(5));
    ASSERT_NE(nullptr, racks);
    ASSERT_NE(nullptr, throwers);
    EXPECT_EQ(1, racks->GetRowCount());
    EXPECT_NE(nullptr, racks->GetPort(0));
    EXPECT_NE(nullptr, racks->GetStarboard(0));
    EXPECT_EQ(4, throwers->GetRowCount());
    EXPECT_EQ(1, racks->GetReadyRounds());
    EXPECT_EQ(4, throwers->GetReadyRounds());
    const std::vector<WWIISWeaponDepthCharge*> weapons = ChargeWeapons(escort);
    ASSERT_EQ(10u, weapons.size());

    // The navigator's attack run: a pattern from the racks with the K-guns.
    int32_t count = 0;
    crew->PlanDepthChargePattern(10, 2.0f, &count);
    ASSERT_GT(count, 0);
    ASSERT_TRUE(crew->StartDepthChargeDrop(count, 2.0f, -50.0f));

    // The boat lies stopped at 50 m under the escort's stern when the racks let go.
    SObject* hull = boat->GetPhysicsObject();
    bool placed = false;
    for (int s = 0; s < 20 && !placed; ++s) {
        kvtest::RunWorld(*m_world, 0.5f, 1);
        for (WWIISWeaponDepthCharge* w : weapons) {
            if (!w->IsRack() || !w->HasProjectilesInFlight())
                continue;
            const RVector3 at = w->GetLastProjectile()->GetBody()->GetWorldPosition();
            hull->SetVelocity(RVector3());
            hull->SetLocalPosition(RVector3(at.x, -50.0f, at.z));
            hull->SetOrientation(RVector3(0.0f, escort->GetPhysicsObject()->GetHeading(true), 0.0f));
            boat->SetThrottle(0.0f);
            boat->SetDepthHold(-50.0f, true);
            placed = true;
            break;
        }
    }
    ASSERT_TRUE(placed);
    const float damage = boat->m_fDamage + boat->m_fDamage2;
    const float start = m_world->GetTime();
    kvtest::RunWorld(*m_world, 40.0f, 1);

    // Both racks and K-guns of both sides fired, and every charge went off.
    int rackShots = 0, throwerShots = 0;
    for (WWIISWeaponDepthCharge* w : weapons) {
        (w->IsRack() ? rackShots : throwerShots) += w->m_uShotsFired;
        EXPECT_FALSE(w->HasProjectilesInFlight() && !w->GetLastProjectile()->IsFinished());
    }
    EXPECT_EQ(2, rackShots);
    EXPECT_GE(throwerShots, 2);
    EXPECT_GT(boat->m_fDamage + boat->m_fDamage2, damage);
    EXPECT_LT(boat->GetIntegrity(), 1.0f);

    // The sonars of every unit within 2 km of the pattern noted the blasts.
    const RVector3 centre = hull->GetWorldPosition();
    int deafened = 0;
    for (int i = 0; i < m_world->GetUnitCount(); ++i) {
        SUnit* u = m_world->GetUnit(i);
        const RVector3 d = u->GetPhysicsObject()->GetWorldPosition() - centre;
        const float range = std::sqrt(d.x * d.x + d.z * d.z);
        for (SSensorSonar* sonar : Sonars(u)) {
            if (range < 1500.0f) {
                EXPECT_GT(sonar->m_fDeafenedTime, start) << u->GetName();
                ++deafened;
            } else if (range > 2500.0f) {
                EXPECT_LT(sonar->m_fDeafenedTime, start) << u->GetName();
            }
        }
    }
    EXPECT_GE(deafened, 2);
}
