// ctest-labels: net
#include <gtest/gtest.h>

#include "net/CNetThread.h"
#include "net/NetTestSupport.h"
#include "net/NetText.h"

#include <atomic>

namespace {

// A body that counts its passes through the gate until told to stop.
class CountingThread : public CNetThread
{
public:
    uint32_t Run() override
    {
        // Stop acts only once this flag is up, so a body has to raise it itself before it enters
        // its loop.
        m_bRunning = true;
        while (!StopRequested(1)) {
            // A suspended body is held here, before the count goes up, so m_nPasses stands still
            // for as long as the gate is closed.
            WaitWhileSuspended();
            ++m_nPasses;
        }
        m_bRunning = false;
        return 7;
    }
    // Atomic because the test thread reads it while the body is still counting.
    std::atomic<int> m_nPasses { 0 };
};

// A body that never reports ready.
class SilentThread : public CNetThread
{
public:
    uint32_t Run() override
    {
        while (!StopRequested(1)) { }
        return 0;
    }
};

} // namespace

TEST(CNetThread, PriorityIsAcceptedOnlyWithinFifteenEitherWay)
{
    CountingThread thread;
    ASSERT_TRUE(thread.Create(nullptr, 0, false));
    ASSERT_TRUE(thread.SetPriority(-15));
    // A refused value sets m_dwLastError and leaves the earlier priority in force, so -15 still
    // reads back below.
    EXPECT_FALSE(thread.SetPriority(16));
    EXPECT_NE(thread.m_dwLastError, 0u);
    EXPECT_EQ(thread.GetPriority(), -15);
    EXPECT_FALSE(thread.SetPriority(-16));
    EXPECT_TRUE(thread.SetPriority(15));
    EXPECT_EQ(thread.GetPriority(), 15);
    // Without this wait, Stop could come before the body has raised its flag and would then do
    // nothing.
    ASSERT_TRUE(WaitFor([&] { return thread.IsRunning(); }));
    thread.Stop(true);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(CNetThread, StopWithoutTheRunningFlagDoesNothingEvenWhenWaiting)
{
    SilentThread thread;
    ASSERT_TRUE(thread.Create(nullptr, 0, false));
    thread.Stop(true); // returns at once: the body never said it runs
    EXPECT_FALSE(thread.m_StopEvent.m_bSignalled);
    // The test raises the flag in the body's place; only now does Stop signal the event.
    thread.m_bRunning = true;
    thread.Stop(true);
    EXPECT_TRUE(thread.m_StopEvent.m_bSignalled);
}

TEST(CNetThread, SuspendCountsAreKeptAndTheGateHoldsTheBody)
{
    CountingThread thread;
    ASSERT_TRUE(thread.Create(nullptr, 0, true));
    // Suspend and Resume return the count as it was before the call: 1 from the suspended start,
    // then 2. The first Resume leaves 1, so the body is still held; the second returns 1, leaves 0
    // and lets it go.
    EXPECT_EQ(thread.Suspend(), 1); // started suspended
    EXPECT_EQ(thread.m_nPasses.load(), 0);
    EXPECT_EQ(thread.Resume(), 2);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Resume(), 1);
    ASSERT_TRUE(WaitFor([&] { return thread.m_nPasses.load() > 0; }));
    thread.Stop(true);
}

TEST(CNetHandle, AttachKeepsTheHandleItHoldsAndDetachHandsItOut)
{
    CNetHandle handle;
    auto* first = new CNetKernelObject;
    auto* second = new CNetKernelObject;
    EXPECT_TRUE(handle.Attach(first));
    EXPECT_FALSE(handle.Attach(second));
    EXPECT_EQ(handle.GetHandle(), first);
    NetHandle out = nullptr;
    EXPECT_TRUE(handle.Detach(&out));
    EXPECT_EQ(out, first);
    // An empty handle refuses, and also overwrites the caller's variable with null.
    EXPECT_FALSE(handle.Detach(&out));
    EXPECT_EQ(out, nullptr);
    // The handle gave up first and never took second, so the test has to delete both.
    delete first;
    delete second;
}

TEST(CNetEvent, ManualResetStaysSignalledAndAutoResetClearsOnWait)
{
    // The second argument selects manual reset and the third the starting state, so this one
    // starts clear and the next one signalled.
    CNetEvent manual(nullptr, 1, 0, nullptr);
    CNetEvent automatic(nullptr, 0, 1, nullptr);
    EXPECT_TRUE(manual.m_bManualReset);
    EXPECT_FALSE(manual.Wait(0));
    EXPECT_TRUE(manual.Set());
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Reset());
    EXPECT_FALSE(manual.m_bSignalled);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(NetText, ConversionsCutToTheCountAndAlwaysTerminate)
{
    char16_t wide[8];
    // The filler makes a missing terminator show up in the comparison.
    for (char16_t& c : wide)
        c = u'#';
    // The count includes the terminator: 5 leaves room for four letters and the zero.
    AnsiToWide(wide, "Kapitaen", 5);
    EXPECT_EQ(std::u16string(wide), u"Kapi");
    char narrow[8] = "xxxxxxx";
    // A count of -1 converts the whole text; the euro sign has no narrow form here and becomes a
    // question mark.
    WideToAnsi(narrow, u"U-99\u20ac", -1);
    EXPECT_STREQ(narrow, "U-99?");
    AnsiToWide(nullptr, "x", 4); // nothing happens
    WideToAnsi(narrow, nullptr, 4);
    EXPECT_STREQ(narrow, "U-99?");
}
