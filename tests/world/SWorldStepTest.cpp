#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "port/PortTime.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "world/SWorldEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What reaches the top of the handler stack, and what the world's requested
// compression read while it was delivered.
struct CompressionHandler : IHandler
{
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        ids.push_back(id);
        params.push_back(param);
        requestedDuring.push_back(world ? world->GetRequestedCompression() : -1);
        if (world && id == (int32_t)EVENT_COMPRESSION_RISE && (SWorld*)source == world)
            world->SetTimeCompression(world->GetRequestedCompression() == 0 ? 4 : 0);
    }
    SWorld* world = nullptr;
    std::vector<int32_t> ids;
    std::vector<intptr_t> params;
    std::vector<int> requestedDuring;
};

// A world that counts its mission updates.
class CountingWorld : public TestWorld
{
public:
    void UpdateMission() override { ++missions; }
    int missions = 0;
};

// A unit whose AI takes a fifth of a second of the machine's time.
class SlowUnit : public SUnit
{
public:
    using SUnit::SUnit;
    void UpdateAI(float) override
    {
        s_offset += 200;
        port::SetTickOffsetForTests(s_offset);
    }
    static uint32_t s_offset;
};
uint32_t SlowUnit::s_offset = 0;

class WorldSteps : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        kvtest::WorldFixture::SetUp();
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_handler;
        m_handler.world = m_world;
    }
    void TearDown() override
    {
        g_pTopHandler = m_saved;
        port::SetTickOffsetForTests(0);
        SlowUnit::s_offset = 0;
        kvtest::WorldFixture::TearDown();
    }
    CompressionHandler m_handler;
    IHandler* m_saved = nullptr;
};

} // namespace

TEST_F(WorldSteps, TheStepGrowsWithTheCompression)
{
    struct Case
    {
        int compression;
        float step;
    };
    for (Case c : { Case { 1, 0.025f }, Case { 8, 0.025f }, Case { 16, 0.05f }, Case { 32, 0.1f },
             Case { 33, 0.825f }, Case { 64, 1.6f }, Case { 2048, 51.2f } }) {
        m_world->SetTimeCompression(c.compression);
        EXPECT_FLOAT_EQ(c.step, m_world->GetTimeStep()) << c.compression;
        EXPECT_FLOAT_EQ(std::max(c.step, 0.5f), m_world->GetSlowUpdateInterval());
        EXPECT_FLOAT_EQ(std::max(c.step, 0.1f), m_world->GetAIUpdateInterval());
    }
}

TEST_F(WorldSteps, PausedTheClockStandsButEventsFlow)
{
    SEnviroMgr env;
    g_pEnviroMgr = &env;
    const float timeOfDay = env.m_fTimeOfDay;
    m_world->SetTimeCompression(0);
    m_world->m_fAccumulator = 0.3f;
    m_world->AdvanceClockBy(0.5f);
    EXPECT_EQ(0.0f, m_world->m_fAccumulator);
    EXPECT_EQ(0.0, m_world->m_dClock);
    EXPECT_EQ(timeOfDay, env.m_fTimeOfDay);

    SWorldEvent e;
    e.m_nKind = 27;
    m_world->PostEvent(e);
    m_world->Update();
    EXPECT_EQ(0.0f, m_world->GetTime());
    EXPECT_FALSE(m_handler.ids.empty()); // the event was still delivered
    g_pEnviroMgr = nullptr;
}

TEST_F(WorldSteps, ClockCorrectionsFromTheHostAreFedInGently)
{
    struct Case
    {
        float correction;
        double advance;
        float left;
    };
    const Case cases[] = {
        { 1.0f, 0.15, 0.925f }, { -1.0f, 0.05, -0.975f },
        { 0.2f, 0.1, 0.2f }, // within a quarter second: never applied
        { -0.25f, 0.1, -0.25f }, { 0.3f, 0.15, 0.225f }, // more than the frame can take: half as much again
    };
    for (const Case& c : cases) {
        m_world->SetTimeCompression(1);
        m_world->m_dClock = 100.0;
        m_world->m_fAccumulator = 0.0f;
        m_world->m_fClockCorrection = c.correction;
        m_world->AdvanceClockBy(0.1f);
        EXPECT_NEAR(100.0 + c.advance, m_world->m_dClock, 1e-5) << c.correction;
        EXPECT_NEAR(c.left, m_world->m_fClockCorrection, 1e-5) << c.correction;
    }
    // A correction the frame can swallow whole is taken at once.
    m_world->SetTimeCompression(8);
    m_world->m_dClock = 0.0;
    m_world->m_fClockCorrection = 0.3f;
    m_world->AdvanceClockBy(0.1f);
    EXPECT_NEAR(1.1, m_world->m_dClock, 1e-5);
    EXPECT_EQ(0.0f, m_world->m_fClockCorrection);
}

TEST_F(WorldSteps, FramesStepWhatTheyHoldAndCarryTheRest)
{
    CountingWorld* world = new CountingWorld();
    delete m_world;
    m_world = world;
    world->SetTimeCompression(1);
    // Real time stands still for the frame: only the accumulator counts.
    world->m_fRealTimeOrigin = 0.0f;
    world->m_fLastRealTime = (float)(port::GetTickCount() / 1000.0) + 1000.0f;

    world->m_fAccumulator = 0.06f;
    world->m_dClock = 0.06;
    world->Update();
    EXPECT_EQ(1, world->missions);
    EXPECT_NEAR(0.05, world->GetTime(), 1e-6);
    EXPECT_NEAR(0.01, world->m_fAccumulator, 1e-6);

    world->m_fAccumulator += 0.01f;
    world->m_dClock += 0.01;
    world->Update();
    EXPECT_EQ(1, world->missions); // no step, nothing else caught up
    EXPECT_NEAR(0.02, world->m_fAccumulator, 1e-6);
}

TEST_F(WorldSteps, PeriodicTasksRunOnTheirTimers)
{
    m_world->SetTimeCompression(1);
    m_world->m_fAccumulator = 0.025f;
    m_world->RunSteps();
    // The half-second, eighth-second and three-second tasks ran in the first
    // step; the others only counted it.
    for (int t = 0; t < 7; ++t)
        EXPECT_NEAR(0.025, m_world->m_aTimers[t], 1e-6) << t;
    m_world->m_fAccumulator = 0.025f * 38;
    m_world->RunSteps();
    EXPECT_NEAR(0.975, m_world->m_aTimers[4], 1e-4); // the one-second task is yet to run
    m_world->m_fAccumulator = 0.025f * 2;
    m_world->RunSteps();
    EXPECT_LT(m_world->m_aTimers[4], 0.1f); // it ran once more than a second had passed
    EXPECT_NEAR(0.025, m_world->m_aTimers[1], 1e-4); // 41 steps: the eighth-second task just ran
}

TEST_F(WorldSteps, AFrameThatRunsLongStopsAndAsksForLessCompression)
{
    SUnit* slow = new SlowUnit(UNIT_CAT_SHIP, 7, "slow", "slow");
    slow->SetPhysicsObject(new SObject(slow, "slow"));
    slow->SetSide(1);
    slow->m_nCrewComplement = slow->m_nCrew = 10;
    m_world->AddUnit(slow);

    // At compression 1 the frame stops with its AI's slow step, silently.
    m_world->SetTimeCompression(1);
    m_world->m_fAccumulator = 0.25f;
    EXPECT_NEAR(0.125f, m_world->RunSteps(), 1e-6);
    EXPECT_NEAR(0.125, m_world->m_fAccumulator, 1e-6);
    EXPECT_TRUE(m_handler.ids.empty());

    // Above 1 the game hears that the machine cannot keep up.
    m_world->SetTimeCompression(4);
    m_world->m_fAccumulator = 1.0f;
    m_world->RunSteps();
    ASSERT_EQ(1u, m_handler.ids.size());
    EXPECT_EQ((int32_t)EVENT_COMPRESSION_TOO_HIGH, m_handler.ids[0]);
    EXPECT_EQ(0, m_handler.requestedDuring[0]);
    EXPECT_EQ(4, m_world->GetRequestedCompression());
    m_world->DestroyUnit(slow);
}

TEST_F(WorldSteps, CompressionRisesAgainAndLocksHoldIt)
{
    // The user asked for 4, the machine was running 2: after two quiet
    // seconds the game may raise it again, and only the current compression
    // changes.
    m_world->SetTimeCompression(4);
    m_world->SetTimeCompression(2);
    m_world->m_nReqCompression = 4;
    m_world->m_fLastChangeTime = -5000.0f;
    m_world->m_fAccumulator = 0.0f;
    m_world->RunSteps();
    ASSERT_EQ(1u, m_handler.ids.size());
    EXPECT_EQ((int32_t)EVENT_COMPRESSION_RISE, m_handler.ids[0]);
    EXPECT_EQ(0, m_handler.requestedDuring[0]);
    EXPECT_EQ(4, m_world->m_nCurCompression);
    EXPECT_EQ(4, m_world->GetRequestedCompression());
    m_world->RunSteps();
    EXPECT_EQ(1u, m_handler.ids.size()); // not again within two seconds, and not needed

    m_world->LockTimeCompression(true);
    ASSERT_EQ(2u, m_handler.ids.size());
    EXPECT_EQ((int32_t)EVENT_SET_COMPRESSION_ONE, m_handler.ids[1]);
    EXPECT_EQ(1, m_handler.params[1]);
    m_world->SetTimeCompression(1);
    m_world->SetTimeCompression(4);
    EXPECT_EQ(1, m_world->m_nCurCompression);
    m_world->LockTimeCompression(false);
    m_world->SetTimeCompression(4);
    EXPECT_EQ(4, m_world->m_nCurCompression);
}
