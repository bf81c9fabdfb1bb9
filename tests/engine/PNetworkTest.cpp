/*
 * Pins down what a plain PNetwork answers with no session running, and how IsNetworkStarted judges
 * the object behind g_pNetwork. Calls on the bare object must be harmless and must not mark it as
 * started. The engine's check needs both a pointer that is set and an object that is started.
 */
#include <gtest/gtest.h>

#include "engine/PNetwork.h"

TEST(Network, BareSessionAnswersItsDefaults)
{
    PNetwork net;
    EXPECT_FALSE(net.m_bStarted);
    EXPECT_TRUE(net.m_bFlag1);
    EXPECT_FALSE(net.m_bFlag2);
    EXPECT_FALSE(net.m_bFlag3);
    EXPECT_EQ(net.m_nLastSentCompression, -1);
    EXPECT_EQ(net.m_bHighResTimer, 1);
    EXPECT_GT(net.m_nCounterFrequency, 0);
    EXPECT_STREQ(net.GetName(), "");

    char line[256] = "x";
    EXPECT_FALSE(net.Start(nullptr, "KelvaneII"));
    EXPECT_FALSE(net.Host("Hans", "", 2302));
    EXPECT_FALSE(net.Join("Hans", "", "127.0.0.1", 2302));
    EXPECT_FALSE(net.Stop());
    EXPECT_FALSE(net.Resume());
    EXPECT_FALSE(net.IsUnitManned("U-99"));
    EXPECT_FALSE(net.IsUnitAssigned("U-99"));
    EXPECT_EQ(net.GetLocalPlayerId(), 0u);
    EXPECT_EQ(net.GetUnitOwner("U-99"), 0u);
    EXPECT_EQ(net.GetFrameTime(), 0.0f);
    EXPECT_EQ(net.Spare12(), 0);
    EXPECT_FALSE(net.HandleEvent(nullptr, nullptr, 1003016, 0));
    EXPECT_FALSE(net.Spare14(1, 2, 3));
    EXPECT_FALSE(net.PopLogLine(line));
    EXPECT_FALSE(net.AddUnit(nullptr));
    EXPECT_FALSE(net.RemoveUnit(nullptr));
    // Answers true where its neighbours answer false, so the defaults cannot be made all alike.
    EXPECT_TRUE(net.KeepAlive());
    EXPECT_FALSE(net.Spare22());
    EXPECT_FALSE(net.Spare23(1, 2, 3, 4));
    EXPECT_FALSE(net.Spare24(1, 2));
    EXPECT_FALSE(net.Spare25());
    EXPECT_EQ(net.GetScenario(), nullptr);
    EXPECT_EQ(net.Spare28(), 0);
    EXPECT_EQ(net.Spare30(1), 0);
    EXPECT_FALSE(net.IsHost());
    // These calls give nothing back to compare; what counts is that they return and that
    // m_bStarted stays false.
    net.Spare11();
    net.PumpQueue();
    net.ProbeLatency();
    net.Update();
    net.SetHost(true);
    net.Spare29(1, 2);
    net.Spare31(1);
    // Nothing above starts a session.
    EXPECT_FALSE(net.m_bStarted);
}

TEST(Network, EngineCallsTheSessionOnlyOnceItIsStarted)
{
    // A session left behind by another test would hide the null case, so the test stops here.
    ASSERT_EQ(g_pNetwork, nullptr);
    EXPECT_FALSE(IsNetworkStarted());
    PNetwork net;
    g_pNetwork = &net;
    EXPECT_FALSE(IsNetworkStarted());
    net.SetStarted();
    EXPECT_TRUE(IsNetworkStarted());
    net.SetValue(2);
    EXPECT_EQ(net.m_nLocalSide, 2);
    // The pointer refers to a local object and must be cleared before that goes out of scope.
    g_pNetwork = nullptr;
}
