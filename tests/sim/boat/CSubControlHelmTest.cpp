// ctest-resource-lock: game-data
// The boat answers her helm as the player gives it by key, in the game's own
// missions and at the clock rates he plays at: she gathers way on the
// telegraph, settles into a steady turn on a small rudder, and holds her
// course again once the rudder is amidships. At raised time compression the
// boat is stepped in the world's reduced physics; she must handle the same.
#include <gtest/gtest.h>

#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "systems/SManeuver.h"
#include "systems/SSystem.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <string>

namespace {

// The keyboard's scan codes of the helm keys.
constexpr uint32_t KEY_HALF_AHEAD = 0x04; // 3
constexpr uint32_t KEY_RUDDER_LEFT = 0x1A; // [
constexpr uint32_t KEY_AMIDSHIPS = 0x28; // '

constexpr float c_fDeg = 0.017453293f;

// The stations' own handling of the helm keys.
struct HelmKeys : CStation
{
    using CStation::BoatKeyOrder;
};

struct Mission
{
    const char* folder; // under the staged game
    const char* name;
};

class Helm : public ::testing::TestWithParam<std::tuple<Mission, int>>
{
protected:
    void SetUp() override
    {
        ResetLog();
        g_nGameState = 0;
        g_realism.Reset();
        ResetLossCause();
        ResetSideInfo();
        CSubControl::ResetStatics();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        const Mission mission = std::get<0>(GetParam());
        m_pWorld = new CKV2World;
        const std::string folder = std::string(KV_GAME_DIR) + "/" + mission.folder;
        ASSERT_TRUE(m_pWorld->LoadScenario(folder.c_str(), mission.name, -1));
        m_pBoat = m_pWorld->GetPlayerUnit();
        ASSERT_NE(nullptr, m_pBoat);
        m_pBody = m_pBoat->GetPhysicsObject();
        ASSERT_NE(nullptr, m_pBody);
        g_pSoundCtl = &m_sound;
        m_pControl = new CSubControl(m_pBoat, nullptr);
        g_pSubControl = m_pControl;
    }
    void TearDown() override
    {
        delete m_pControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        kvtest::ReleaseMission(m_pWorld);
        g_pWorld = nullptr;
        g_nGameState = 0;
        g_realism.Reset();
        ResetLossCause();
    }
    void Run(int seconds)
    {
        const int compression = std::get<1>(GetParam());
        for (int second = 0; second < seconds; ++second) {
            kvtest::RunWorld(*m_pWorld, 1.0f, compression);
            m_pControl->Update();
        }
    }
    float Heading() { return m_pBody->GetHeading(false); }
    float TurnRate() const { return m_pBody->m_vAngularVelocity.y; }
    // The turn the helm's order asks for: the rudder's share of hard over
    // times the boat's rate of turn; with real sailing, less below 0.7 of
    // her top speed, in proportion to her speed.
    float OrderedTurn() const
    {
        const auto* man = static_cast<const SManeuver*>(m_pBoat->GetManeuver());
        float share = 1.0f;
        const float slow = 0.7f * m_pBoat->m_fMaxSpeed;
        if (m_pWorld->IsFeatureEnabled(m_pBoat, WORLD_FEATURE_REAL_SAILING) && m_pBody->GetSpeed() < slow)
            share = m_pBody->GetSpeed() / slow;
        return man->GetControlRate(0) * man->GetControlOrder(0) * share;
    }
    static float Turned(float from, float to)
    {
        float d = std::fmod(to - from, 2.0f * 3.14159265f);
        if (d > 3.14159265f)
            d -= 2.0f * 3.14159265f;
        else if (d < -3.14159265f)
            d += 2.0f * 3.14159265f;
        return d;
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_stateEnv { "XDG_STATE_HOME", m_state.Path().c_str() };
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_state.Path().c_str() };
    ScopedEnv m_dataEnv { "XDG_DATA_HOME", m_state.Path().c_str() };
    CKV2World* m_pWorld = nullptr;
    SUnit* m_pBoat = nullptr;
    SObject* m_pBody = nullptr;
    CSubControl* m_pControl = nullptr;
    CSoundCtl m_sound;
};

} // namespace

// Half ahead, five degrees of left rudder, then amidships: she makes way and
// keeps it through the turn, turns at the rate the rudder asks for and no
// faster, and stops turning once the rudder is amidships.
TEST_P(Helm, SheMakesWayTurnsSteadilyAndHoldsHerCourseAmidships)
{
    const float start = Heading();
    ASSERT_TRUE(HelmKeys::BoatKeyOrder(KEY_HALF_AHEAD, false));
    Run(240);
    const float ahead = m_pBody->GetSpeed();
    EXPECT_GT(ahead, 2.0f) << "half ahead for four minutes";
    EXPECT_NEAR(0.0f, Turned(start, Heading()), 0.2f * c_fDeg) << "no rudder, no turn";

    ASSERT_TRUE(HelmKeys::BoatKeyOrder(KEY_RUDDER_LEFT, false));
    const float ordered = OrderedTurn();
    ASSERT_LT(ordered, 0.0f) << "five degrees left";
    Run(60);
    const float settled = TurnRate();
    EXPECT_NEAR(OrderedTurn(), settled, 0.1f * std::fabs(ordered)) << "the turn the rudder asks for";
    Run(10);
    EXPECT_NEAR(settled, TurnRate(), 0.02f * std::fabs(ordered)) << "a steady turn";
    EXPECT_GT(m_pBody->GetSpeed(), 0.8f * ahead) << "she keeps her way in the turn";

    ASSERT_TRUE(HelmKeys::BoatKeyOrder(KEY_AMIDSHIPS, false));
    Run(20);
    EXPECT_LT(std::fabs(TurnRate()), 0.1f * std::fabs(ordered)) << "the swing dies away";
    const float steadied = Heading();
    Run(60);
    EXPECT_NEAR(0.0f, Turned(steadied, Heading()), 1.0f * c_fDeg) << "she holds her course";
    EXPECT_GT(m_pBody->GetSpeed(), 0.9f * ahead) << "and makes her way again";
}

// Each mission starts her at her periscope depth, as its orders say: with
// the scope run up she looks over the sea, stopped and with way on, without
// the player having to find that depth first.
TEST_P(Helm, WhereTheMissionStartsHerTheRaisedScopeClearsTheWater)
{
    m_pControl->RaisePeriscope();
    Run(20);
    ASSERT_FLOAT_EQ(m_pControl->m_fPeriMax, m_pControl->GetPeriscopeHeight()) << "the head run up";
    EXPECT_TRUE(m_pControl->IsAtPeriscopeDepth()) << "keel at " << m_pControl->GetDepth() << " m";
    EXPECT_TRUE(m_pControl->IsPeriscopeAbove())
        << "keel at " << m_pControl->GetDepth() << " m, head at "
        << m_pControl->m_fPeriBase + m_pControl->GetPeriscopeHeight() << " m above it";
    ASSERT_TRUE(HelmKeys::BoatKeyOrder(KEY_HALF_AHEAD, false));
    Run(120);
    EXPECT_TRUE(m_pControl->IsPeriscopeAbove()) << "with way on, keel at " << m_pControl->GetDepth() << " m";
}

INSTANTIATE_TEST_SUITE_P(MissionsAndClocks, Helm,
    ::testing::Combine(::testing::Values(Mission { "Sim/Scenarios", "ConvoyBiscay" },
                           Mission { "Shell/Scenarios", "LoneTanker" }),
        ::testing::Values(1, 8)),
    [](const ::testing::TestParamInfo<Helm::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "At" + std::to_string(std::get<1>(info.param))
            + "x";
    });
