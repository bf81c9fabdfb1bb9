// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PClock.h"
#include "engine/PUserTree.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "support/TempFolder.h"
#include "support/UiDisplay.h"
#include "ui/IButton.h"
#include "ui/IButtonBar.h"
#include "ui/ICmpsitr.h"
#include "ui/ITxtOvly.h"
#include "world/SEnviroMgr.h"

namespace {

// The log strip from the staged game's layout and art, on the 800 x 600
// display, with a stepped clock.
class LogStrip : public kvtest::UiDisplayTest
{
protected:
    void SetUp() override
    {
        UiDisplayTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here. TearDown runs even then, which is why it tests m_log for null.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        PClock::SetStepped(true);
        // Has to exist before the log, whose lines carry the time of day from it. The date set
        // next is 15 October 1943, 14:20.
        g_pEnviroMgr = new SEnviroMgr();
        g_pEnviroMgr->m_dateCurrent.Set(19431015, 1420);
        m_log = new CMsgLog;
        ASSERT_TRUE(m_log->Create(nullptr));
    }
    void TearDown() override
    {
        if (m_log) {
            m_log->Close();
            delete m_log;
        }
        // Goes after the log, in the reverse order of SetUp. The canned texts are global as well
        // and are reset for the next test.
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
        ResetCannedTexts();
        UiDisplayTest::TearDown();
    }
    // Advances the stepped clock and runs exactly one update, so two steps of 100 ms are two
    // frames and not the same as one of 200 ms.
    void Step(int ms)
    {
        PClock::Step(ms / 1000.0);
        m_log->DoUpdate();
    }
    // The time stamp of a line added now.
    static std::string Stamp()
    {
        int h = 0, m = 0, s = 0;
        g_pEnviroMgr->GetTimeOfDay(h, m, s);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d  ", h, m);
        return text;
    }
    int32_t LineY(int i) const { return m_log->GetLineOverlay(i)->Bounds().top; }

    CMsgLog* m_log = nullptr;
};

} // namespace

// A line slides up by 17 pixels in 200 ms, and the next one waits until 3.2 s after the start of
// the one before. Half-way the offset is 8.5, which shows as 8. The steps of 100, 100 and 2990 ms
// end at 3190, just short of the change, and 20 more pass it.
TEST_F(LogStrip, LinesAddedTogetherAreRevealedOneByOne)
{
    const int32_t base = m_log->GetLineBase().y;
    EXPECT_EQ(m_log->GetSlideOffset(), 17); // 20 only on a display 800 high
    Step(10); // the date line of the first frame
    // Long enough for the date line to finish, so that the two new lines start from a strip at
    // rest.
    Step(4000);
    m_log->AddLine("Diesels started.", false);
    m_log->AddLine("Ahead full.", false);
    const int32_t first = m_log->GetLines().GetCount() - 2;
    EXPECT_STREQ(m_log->GetLineOverlay(0)->GetText(), m_log->GetLines().GetString(first));
    EXPECT_EQ(LineY(0), base + 17);
    Step(100);
    EXPECT_EQ(LineY(0), base + 8); // half-way up after 100 of 200 ms
    Step(100);
    EXPECT_EQ(LineY(0), base);
    Step(2990);
    EXPECT_STREQ(m_log->GetLineOverlay(0)->GetText(), m_log->GetLines().GetString(first));
    Step(20); // 3.2 s: the second line comes up
    EXPECT_STREQ(m_log->GetLineOverlay(0)->GetText(), m_log->GetLines().GetString(first + 1));
    EXPECT_EQ(LineY(0), base + 17);
    // More than the 3.2 s of a line, and no further line is waiting, so the animation has ended.
    Step(3300);
    EXPECT_FALSE(m_log->IsAnimating());
    std::string line = m_log->GetLines().GetString(first + 1);
    EXPECT_EQ(line, Stamp() + "Ahead full.");
}

TEST_F(LogStrip, HoldingScrollUpStopsTheRevealUntilTheNextLine)
{
    Step(10); // the date line of the first frame
    Step(4000);
    for (int i = 0; i < 5; ++i)
        m_log->AddLine(("line " + std::to_string(i)).c_str(), false);
    m_log->m_pScrollUp->SetPressed(true);
    // The same control message serves for press and release; the log has to tell them apart by the
    // state of the button set just before.
    m_log->DoControlChange(108);
    EXPECT_FALSE(m_log->IsAnimating());
    // Taken after the press, as the line in view depends on how far the reveal had come. The first
    // update moves up one line, holding for 260 ms more moves up another, and the index stops at
    // 0.
    const int32_t shown = m_log->GetFirstShown();
    Step(10);
    EXPECT_EQ(m_log->GetFirstShown(), shown > 0 ? shown - 1 : 0);
    Step(260);
    EXPECT_EQ(m_log->GetFirstShown(), shown > 1 ? shown - 2 : 0);
    m_log->m_pScrollUp->SetPressed(false);
    m_log->DoControlChange(108);
    m_log->AddLine("new", false);
    EXPECT_EQ(m_log->GetFirstShown(), m_log->GetLines().GetCount() - 1);
}

// Levels such as 3 and 4096 read "0x", the same as level 0, while 1, 256 and 2048 are shown as
// they are.
TEST_F(LogStrip, CompressionTextsAndCannedLines)
{
    struct Case
    {
        int32_t level;
        const char* text;
    } cases[] = { { 0, "0x" }, { 1, "1x" }, { 3, "0x" }, { 256, "256x" }, { 2048, "2048x" }, { 4096, "0x" } };
    for (const Case& c : cases) {
        m_log->DoMessage(0, 3321, c.level, 0);
        EXPECT_STREQ(m_log->m_pTimeCompText->GetText(), c.text) << c.level;
    }

    // Texts 89 and 91 take a depth and nothing.
    EXPECT_TRUE(FormatMatchesArguments(CannedText(89), "d"));
    EXPECT_TRUE(FormatMatchesArguments(CannedText(91), ""));
    // The two depths fall on different sides of a limit: 15 is reported with its number by text
    // 89, 9 by text 91, which has none.
    m_log->LogDepthOrder(15);
    m_log->LogDepthOrder(9);
    const UStringList& lines = m_log->GetLines();
    char expect[64];
    // Built from the same canned text that the log uses, so the check does not depend on the
    // wording in the layout.
    FormatCanned(expect, sizeof expect, 89, 15);
    EXPECT_EQ(std::string(lines.GetString(lines.GetCount() - 2)), Stamp() + expect);
    EXPECT_EQ(std::string(lines.GetString(lines.GetCount() - 1)), Stamp() + CannedText(91));

    // Every text of the layout takes the arguments its number is given.
    for (int32_t n = 0; n < 233; ++n)
        EXPECT_TRUE(FormatMatchesArguments(CannedText(n), CannedArguments(n))) << n << ": " << CannedText(n);
}

TEST_F(LogStrip, OpenAndClosedAtBothSizes)
{
    m_log->AddLine("Diesels started.", false);
    m_log->AddLine("Ahead full.", false);
    m_log->AddLine("Steer course 270.", false);
    m_log->AddLine("Depth 15 metres.", false);
    Step(10);
    Step(300); // the first line has slid into place
    for (bool open : { false, true }) {
        m_log->Expand(open);
        EXPECT_EQ(m_log->GetLinesShown(), open ? 4 : 1);
        EXPECT_EQ(m_log->m_pCtlStationBar->IsShown(), !open);
        EXPECT_EQ(m_log->m_pCtlShrinkLog->IsShown(), open);
        URect down;
        m_log->m_pScrollDn->GetBounds(down);
        EXPECT_EQ(down.top, open ? m_log->m_ptScrollDownOpen.y : m_log->m_ptScrollDownClosed.y);
        // The frame has to be captured before EndFrame, while the picture just drawn can still be
        // read.
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        Capture(open ? "SimLogStripOpen800.png" : "SimLogStripClosed800.png");
        m_engine->EndFrame();
        // The brass rail runs along the foot of the screen, and the log's
        // line shows in engraved white in its window.
        const uint32_t rail = Pixel(40, 594);
        EXPECT_GT((rail >> 16) & 0xFF, 80u) << std::hex << rail;
        // Counts pixels whose red is above 180 within the text window. The bounds are loose on
        // purpose of the measure: they show that some text is lit, not which letters.
        int lit = 0;
        for (int32_t y = 558; y < 572; ++y)
            for (int32_t x = 195; x < 500; ++x)
                lit += ((Pixel(x, y) >> 16) & 0xFF) > 180;
        EXPECT_GT(lit, 40) << (open ? "open" : "closed");
    }
}

// The same strip at 1024 x 768, from the layout and art of that size.
TEST(LogStripLarge, OpenAndClosedAt1024)
{
    BD3DEngine* engine = nullptr;
    kvtest::OpenDisplayDevice(1024, 768, engine);
    if (IsSkipped() || HasFatalFailure())
        return;
    kvtest::RenderScope render;
    PClock clock;
    // The clock is a local object, so the global pointer is cleared before the test returns.
    g_pClock = &clock;
    PClock::SetStepped(true);
    engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
    const int32_t savedFont = g_nStdFont;
    g_nStdFont = engine->LoadFont("StdFont");
    PPath savedHome = g_pathHome;
    ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    g_pEnviroMgr = new SEnviroMgr();
    {
        // The inner block destroys the log while the environment manager and the compositor,
        // deleted below, still exist.
        CMsgLog log;
        ASSERT_TRUE(log.Create(nullptr));
        log.AddLine("Diesels started.", false);
        log.AddLine("Ahead full.", false);
        PClock::Step(0.01);
        log.DoUpdate();
        PClock::Step(0.3);
        log.DoUpdate();
        std::vector<uint8_t> frame;
        for (bool open : { false, true }) {
            log.Expand(open);
            engine->BeginFrame(nullptr);
            g_pCmpsitr->DrawBackground();
            g_pCmpsitr->DrawForeground();
            ASSERT_TRUE(kvtest::ReadFrame(engine, 1024, 768, frame));
            kvtest::KeepPicture(
                open ? "SimLogStripOpen1024.png" : "SimLogStripClosed1024.png", 1024, 768, frame);
            engine->EndFrame();
            // Packs the four bytes of a pixel so that red lands in bits 16 to 23, which lets the
            // checks use the same shift as at the smaller size. Rows follow each other without
            // padding, 1024 pixels each.
            auto pixel = [&](int x, int y) {
                const uint8_t* p = &frame[(size_t(y) * 1024 + size_t(x)) * 4];
                return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            };
            EXPECT_GT((pixel(50, 762) >> 16) & 0xFF, 80u) << std::hex << pixel(50, 762);
            int lit = 0;
            for (int32_t y = 714; y < 730; ++y)
                for (int32_t x = 250; x < 600; ++x)
                    lit += ((pixel(x, y) >> 16) & 0xFF) > 180;
            EXPECT_GT(lit, 40) << (open ? "open" : "closed");
        }
        log.Close();
    }
    delete g_pEnviroMgr;
    g_pEnviroMgr = nullptr;
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    // Pointed at the compositor that was just deleted, so it must not stay set.
    g_pTopHandler = nullptr;
    g_pFocusControl = nullptr;
    ResetCannedTexts();
    g_pathHome = savedHome;
    g_nStdFont = savedFont;
    PClock::SetStepped(false);
    g_pClock = nullptr;
    kvtest::CloseDisplayDevice(engine);
}
