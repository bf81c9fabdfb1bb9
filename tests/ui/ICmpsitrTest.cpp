/*
 * Covers the handler at the bottom of the stack, which keeps redraw requests and the screen
 * cursor, along with the memory figures written to the log and the lists of a dialog's state. The
 * fixture gives each test a screen size through g_pEngine, an empty handler stack and a log in a
 * temporary folder. Cursor moves go to the handler on top, so a test that watches them pushes its
 * recorder last.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <string>
#include <vector>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialogState.h"

namespace {

struct Move
{
    int32_t x, y;
    bool shift, ctrl;
};

// Keeps each move it gets and passes none on, so the vector holds just what the compositor sent to
// the top.
class MoveRecorder : public IHandler
{
public:
    void DoMouseMove(const UPoint& pt, bool shift, bool ctrl) override
    {
        m_aMoves.push_back({ pt.x, pt.y, shift, ctrl });
    }
    std::vector<Move> m_aMoves;
};

class Compositor : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is closed and marked as not created before each test, so that LogText reads the
        // lines of that test alone.
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
        g_pathHome = PPath(PPath::EmptyTag {});
        g_pTopHandler = nullptr;
        m_engine.m_nWidth = 800;
        m_engine.m_nHeight = 600;
        g_pEngine = &m_engine;
    }
    void TearDown() override
    {
        // m_engine dies with the fixture, so the global pointer to it must be cleared here. The
        // cursor is static too and would otherwise still be enabled in the next test.
        g_pEngine = nullptr;
        g_pTopHandler = nullptr;
        ICmpsitr::EnableCursor(false);
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }
    std::string LogText() const { return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt"); }

    BEngine m_engine;
    TempFolder m_temp;
    // Built after m_temp, whose path it needs, so the order of these two members matters.
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
};

} // namespace

TEST_F(Compositor, IsTheBottomHandlerOfKindFour)
{
    ICmpsitr compositor;
    EXPECT_EQ(compositor.m_nKind, 4);
    compositor.Push(false);
    EXPECT_TRUE(compositor.DoQueryQuit());
    EXPECT_FALSE(compositor.DoKeyDown(1, false, false));
}

TEST_F(Compositor, InvalidationRaisesTheRedrawFlagThatTheFrameClears)
{
    ICmpsitr compositor;
    EXPECT_FALSE(compositor.IsRedrawPending());
    compositor.InvalidateAll();
    EXPECT_TRUE(compositor.IsRedrawPending());
    compositor.ClearDirty();
    EXPECT_FALSE(compositor.IsRedrawPending());

    // Without a render engine there is no screen to redraw.
    g_pEngine = nullptr;
    compositor.InvalidateAll();
    EXPECT_FALSE(compositor.IsRedrawPending());
}

TEST_F(Compositor, InvalidationWhileLockedIsLoggedAndStillHonoured)
{
    ICmpsitr compositor;
    compositor.m_bLocked = true;
    compositor.InvalidateAll();
    EXPECT_TRUE(compositor.IsRedrawPending());
    EXPECT_EQ(LogText(), "*** Attempt to update compositer while locked!\r\n");
}

TEST_F(Compositor, CursorMovesAreClampedToTheScreenAndReportedOnChange)
{
    ICmpsitr compositor;
    compositor.Push(false);
    MoveRecorder top;
    top.Push(false);

    // Nothing moves before the cursor exists.
    ICmpsitr::MoveCursor(UPoint { 5, 5 }, false, false);
    EXPECT_TRUE(top.m_aMoves.empty());

    ICmpsitr::EnableCursor(true);
    // The limits are the screen's size itself, not its last pixel: -5 becomes 0 and 10000 becomes
    // 600.
    ICmpsitr::MoveCursor(UPoint { -5, 10000 }, true, false);
    ASSERT_EQ(top.m_aMoves.size(), 1u);
    EXPECT_EQ(top.m_aMoves[0].x, 0);
    EXPECT_EQ(top.m_aMoves[0].y, 600);
    EXPECT_TRUE(top.m_aMoves[0].shift);
    EXPECT_EQ(ICmpsitr::GetCursorPos().y, 600);

    // The same point again sends nothing; the far corner is on the screen.
    ICmpsitr::MoveCursor(UPoint { -1, 700 }, false, false);
    EXPECT_EQ(top.m_aMoves.size(), 1u);
    ICmpsitr::MoveCursor(UPoint { 800, 0 }, false, true);
    ASSERT_EQ(top.m_aMoves.size(), 2u);
    EXPECT_EQ(top.m_aMoves[1].x, 800);
    EXPECT_EQ(top.m_aMoves[1].y, 0);
    EXPECT_TRUE(top.m_aMoves[1].ctrl);
}

TEST_F(Compositor, MemoryStatusLineFollowsItsLabel)
{
    LogMemoryStatus("PGame::PGame()");
    LogMemoryStatus(nullptr);
    const std::string log = LogText();
    EXPECT_EQ(log.rfind("PGame::PGame() ### Memory Status -- Virtual (Free: ", 0), 0u) << log;
    EXPECT_NE(log.find("k)  Physical (Free: "), std::string::npos);
    EXPECT_NE(log.find("k)\r\n### Memory Status -- Virtual (Free: "), std::string::npos) << log;
    EXPECT_GT(GetAvailablePhysicalMemory(), 0u);
}

// The figures are this machine's, whole: free and used add up to the address
// space and the memory it has, even where those pass 4 GiB.
TEST_F(Compositor, MemoryFiguresAreTheMachinesOwn)
{
    LogMemoryStatus(nullptr);
    unsigned long long virtFree = 0, virtUsed = 0, physFree = 0, physUsed = 0;
    // All four figures must parse, or the sums below would be made of zeros.
    ASSERT_EQ(4,
        std::sscanf(LogText().c_str(),
            "### Memory Status -- Virtual (Free: %lluk  Used: %lluk)  Physical (Free: %lluk  Used: %lluk)",
            &virtFree, &virtUsed, &physFree, &physUsed))
        << LogText();
    // A user address space of 47 bits is expected, counted in kilobytes, unless the process has a
    // limit of its own, which getrlimit gives in bytes.
    unsigned long long addressSpace = (1ull << 47) / 1024;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        addressSpace = limit.rlim_cur / 1024;
    EXPECT_EQ(addressSpace, virtFree + virtUsed);
    EXPECT_GT(virtUsed, 0u);
    struct sysinfo info;
    ASSERT_EQ(0, sysinfo(&info));
    // Each figure is rounded down to whole kilobytes on its own.
    const double physTotal = (double)((unsigned long long)info.totalram * info.mem_unit / 1024);
    // Rounding down twice can lose one kilobyte: 4.5 and 5.5 make 10, but 4 + 5 is 9.
    EXPECT_NEAR(physTotal, (double)(physFree + physUsed), 1.0);
}

TEST_F(Compositor, DialogStateClearEmptiesBothLists)
{
    IDialogState state;
    EXPECT_EQ(state.GetCount(), 0);
    EXPECT_FALSE(state.m_bLoaded);
    state.m_pKeys->Add("12");
    state.m_pValues->Add("3");
    EXPECT_EQ(state.GetCount(), 1);
    state.Clear();
    EXPECT_EQ(state.GetCount(), 0);
    // GetCount gave 1 for one key and one value together, so the value list is checked by itself.
    EXPECT_EQ(state.m_pValues->GetCount(), 0);
}
