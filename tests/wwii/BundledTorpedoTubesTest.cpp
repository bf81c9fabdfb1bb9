// ctest-resource-lock: game-data
// The Type VIIC of the bundled convoy mission with its torpedo tubes as the
// game builds them: the bow tubes load through the boat's loading queue one
// after another, and its torpedo data computer solves for a steamer.
#include <gtest/gtest.h>

#include "engine/PLog.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <cmath>
#include <string>

namespace {

class BundledTubes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world = kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        for (int i = 0; i < m_world->GetUnitCount() && !m_boat; ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == "Type VIIC")
                m_boat = m_world->GetUnit(i);
        ASSERT_NE(nullptr, m_boat);
        for (SSystem* s = m_boat->m_pWeapons; s; s = s->GetNext())
            if (WWIISWeaponTorpedo* w = dynamic_cast<WWIISWeaponTorpedo*>(s))
                if (w->GetSubObject() && std::string(w->GetSubObject()->GetName()) == "TubesBow")
                    m_bow = w;
        ASSERT_NE(nullptr, m_bow);
    }
    void TearDown() override
    {
        if (m_world)
            kvtest::ReleaseMission(m_world);
    }
    SUnit* Named(const char* cls)
    {
        for (int i = 0; i < m_world->GetUnitCount(); ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == cls)
                return m_world->GetUnit(i);
        return nullptr;
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    WWIISWeaponTorpedo* m_bow = nullptr;
};

} // namespace

// The boat puts to sea with its four bow tubes loaded with G7e torpedoes.
// Two fired tubes reload from the store one after the other, each in the
// time the tube file's load rate and the crew give; the store gives up a
// torpedo for each.
TEST_F(BundledTubes, TheBowTubesReloadThroughTheQueueOneAfterAnother)
{
    ASSERT_EQ(4, m_bow->GetNumGuns());
    EXPECT_EQ(4, m_bow->GetReadyGuns());
    WWIISAmmoStore* store = dynamic_cast<WWIISAmmoStore*>(m_bow->GetAmmoStore());
    ASSERT_NE(nullptr, store);
    SProjectile* g7e = m_bow->m_aGunStateCells[0].m_pLoaded;
    ASSERT_NE(nullptr, g7e);
    EXPECT_STREQ("G7e", g7e->GetName());
    ASSERT_NE(nullptr, m_bow->GetTubeOrdnance(0));
    // 5,000 m at 30 knots, turning 90 degrees at most.
    EXPECT_NEAR(5000.0f, m_bow->GetRangeAtSpeed(15.0f), 1.0f);
    EXPECT_NEAR(1.5708f, m_bow->GetMaxGyroAngle(0), 1e-3f);

    // Two tubes emptied (as their torpedoes left), then reloaded.
    for (int tube : { 2, 3 }) {
        SGunStateCell& g = m_bow->m_aGunStateCells[(size_t)tube];
        g.m_fLoad = 0.0f;
        g.m_nRounds = 0;
        --m_bow->m_nReadyGuns;
    }
    SAmmoStoreCell* cell = store->FindCell((int32_t)g7e->GetKey(), true);
    ASSERT_NE(nullptr, cell);
    // The racks hold two more.
    cell->m_nCount += 2;
    const int32_t stowed = cell->m_nCount;
    ASSERT_EQ(0, m_bow->LoadGun(3, g7e->GetKey(), false));
    ASSERT_EQ(0, m_bow->LoadGun(2, g7e->GetKey(), false));
    EXPECT_EQ(stowed - 2, cell->m_nCount);
    EXPECT_EQ(2, store->GetLoadQueue().Count());

    const float T = 1.0f / ((m_bow->m_fCrewRating + 1.0f) * 0.5f * 0.0015f);
    EXPECT_NEAR(T, m_bow->GetTimeToLoad(3), 0.5f);
    EXPECT_NEAR(2.0f * T, m_bow->GetTimeToLoad(2), 0.5f);
    float now = 0.0f;
    while (m_bow->m_aGunStateCells[3].m_fLoad < 1.0f && now < 3.0f * T) {
        m_bow->UpdateReload(1.0f);
        now += 1.0f;
    }
    EXPECT_NEAR(T, now, 2.0f);
    EXPECT_EQ(0.0f, m_bow->m_aGunStateCells[2].m_fLoad);
    EXPECT_EQ(3, m_bow->GetReadyGuns());
    while (m_bow->m_aGunStateCells[2].m_fLoad < 1.0f && now < 3.0f * T) {
        m_bow->UpdateReload(1.0f);
        now += 1.0f;
    }
    EXPECT_NEAR(2.0f * T, now, 3.0f);
    EXPECT_EQ(4, m_bow->GetReadyGuns());
    EXPECT_EQ(g7e, m_bow->m_aGunStateCells[2].m_pLoaded);
    EXPECT_TRUE(store->GetLoadQueue().IsEmpty());
}

// The boat's torpedo data computer serves its tube sets; told where a
// steamer is and how it steams, it finds a gyro angle for the bow tubes.
TEST_F(BundledTubes, TheDataComputerSolvesForACrossingSteamer)
{
    WWIISDirectorTorpedo* computer = nullptr;
    for (SSystem* s = m_boat->m_pDirectors; s && !computer; s = s->GetNext())
        computer = dynamic_cast<WWIISDirectorTorpedo*>(s);
    ASSERT_NE(nullptr, computer);
    ASSERT_FALSE(computer->m_aWeapons.empty());
    EXPECT_EQ(m_bow, computer->GetTubes(0));
    SObject* boat = m_boat->GetPhysicsObject();
    // The steamer 1,500 m off the bow, 30 degrees to starboard, crossing
    // to starboard at 4 m/s; the G7e runs at 30 knots only.
    const float heading = boat->GetHeading(false);
    computer->SetSpeed(15.0f);
    EXPECT_NEAR(16.668f, computer->GetTorpedoSpeed(), 1e-3f);
    computer->SetTargetSolution(heading + 0.52f, 1500.0f, 0.0f, heading + 1.57f, 4.0f);
    float gyro = 0.0f;
    ASSERT_TRUE(computer->ComputeGyroAngle(&gyro));
    // The bow tubes are fixed: the torpedo turns further than the bearing,
    // to meet the steamer ahead of where it is now.
    EXPECT_GT(gyro, 0.52f);
    EXPECT_LT(gyro, 1.5708f);
}
