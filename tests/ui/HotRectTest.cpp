/*
 * Drives a rectangular control that turns presses into change reports and an actuation, into a
 * signed push when it slides, and into another cursor while the pointer is over it. The fixture
 * adds the right button to the pointer steps of its base. Tests move and press first, then read
 * m_nFlags, m_fSlide, the dialog's reports or the saved cursor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IHotRect.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

class HotRects : public kvtest::ControlDialogTest
{
protected:
    void RightPress(int32_t x, int32_t y)
    {
        // The pointer is put on the spot before the button event goes to the top handler; button 1
        // is the right one.
        MoveTo(x, y);
        g_pTopHandler->DoMouseDown(UPoint { x, y }, 1, false, false);
    }
    void RightRelease(int32_t x, int32_t y)
    {
        MoveTo(x, y);
        g_pTopHandler->DoMouseUp(UPoint { x, y }, 1, false, false);
    }
};

TEST_F(HotRects, APressAndReleaseReportChangeThenActuation)
{
    ReportingDialog& dialog
        = Open("[CONTROL]\nType=HOTRECT\nBounds=100,100,200,150\nID=7\nAction=Hatch\nKeyCmd=CANCEL\n");
    IHotRect* rect = Control<IHotRect>(7);
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(rect->GetHitOverlay()->IsVisible());
    Click(150, 120);
    Frame();
    // The press and the release each report a change, and the actuation comes after the second.
    EXPECT_EQ(dialog.Take(), (Reports { "focus 7", "change 7", "change 7", "actuate 7", "action Hatch" }));
    // A right click without RightMouse does nothing.
    RightPress(150, 120);
    RightRelease(150, 120);
    Frame();
    EXPECT_TRUE(dialog.Take().empty());
    // Escape works it too.
    Key(KEY_ESC);
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "action Hatch"), reports.end());
}

TEST_F(HotRects, RightMouseAcceptsTheRightButtonAndOnlyItsOwnRelease)
{
    ReportingDialog& dialog
        = Open("[CONTROL]\nType=HOTRECT\nBounds=100,100,200,150\nID=7\nRightMouse=TRUE\n");
    IHotRect* rect = Control<IHotRect>(7);
    RightPress(150, 120);
    EXPECT_TRUE(rect->m_nFlags & HOTRECT_RIGHT_PRESS);
    RightRelease(150, 120);
    EXPECT_FALSE(rect->m_nFlags & HOTRECT_PRESSED);
    EXPECT_EQ(dialog.Take(), (Reports { "focus 7", "change 7", "change 7", "actuate 7" }));
    // A left press is not ended by a right release.
    Press(150, 120);
    RightRelease(150, 120);
    EXPECT_TRUE(rect->m_nFlags & HOTRECT_PRESSED);
    Release(150, 120);
    EXPECT_FALSE(rect->m_nFlags & HOTRECT_PRESSED);
}

TEST_F(HotRects, SlidingTurnsThePointerIntoAPush)
{
    struct Case
    {
        const char* slide;
        int32_t x, y;
        float amount;
    };
    // 200 x 100 at (100, 100): a dead zone of 10 pixels across and 5 up or down.
    const Case cases[] = {
        { "horizontal", 205, 150, 0.0f },
        { "HORIZONTAL", 250, 150, 40.0f / 90.0f },
        { "Horizontal", 101, 150, -89.0f / 90.0f },
        { "Vertical", 200, 101, 44.0f / 45.0f },
        { "vertical", 200, 190, -35.0f / 45.0f },
        { "Up", 200, 152, 0.0f },
    };
    for (const Case& c : cases) {
        Open(std::string("[CONTROL]\nType=HOTRECT\nBounds=100,100,300,200\nID=3\nSlide=") + c.slide + "\n");
        IHotRect* rect = Control<IHotRect>(3);
        Press(c.x, c.y);
        EXPECT_NEAR(rect->m_fSlide, c.amount, 1e-6f) << c.slide << " " << c.x << "," << c.y;
        Release(c.x, c.y);
        EXPECT_EQ(rect->m_fSlide, 0.0f);
    }
}

TEST_F(HotRects, LeavingWhilePressedStopsThePushButKeepsThePress)
{
    ReportingDialog& dialog
        = Open("[CONTROL]\nType=HOTRECT\nBounds=100,100,300,200\nID=3\nSlide=Horizontal\n");
    IHotRect* rect = Control<IHotRect>(3);
    Press(280, 150);
    EXPECT_GT(rect->m_fSlide, 0.5f);
    MoveTo(260, 150);
    EXPECT_NEAR(rect->m_fSlide, 50.0f / 90.0f, 1e-6f);
    // x 400 is past the right edge at 300. The push drops to 0 but the press stands, so coming
    // back to 120 pushes again without a new press: (-80 + 10) / 90.
    MoveTo(400, 150);
    EXPECT_EQ(rect->m_fSlide, 0.0f);
    EXPECT_TRUE(rect->m_nFlags & HOTRECT_PRESSED);
    MoveTo(120, 150);
    EXPECT_NEAR(rect->m_fSlide, -70.0f / 90.0f, 1e-6f);
    Release(120, 150);
    // Five changes: the press at 280, the moves to 260, 400 and 120, and the release.
    EXPECT_EQ(dialog.Take(),
        (Reports { "focus 3", "change 3", "change 3", "change 3", "change 3", "change 3", "actuate 3" }));
}

TEST_F(HotRects, ARectangleTooNarrowToPushGivesNothing)
{
    // Sizes of 1 and 0 leave next to no distance between centre and edge to divide by, and the
    // push must still be a plain 0.
    const std::pair<const char*, const char*> cases[] = {
        { "Horizontal", "100,100,101,200" },
        { "Horizontal", "100,100,100,200" },
        { "Vertical", "100,100,300,101" },
    };
    for (const auto& [slide, bounds] : cases) {
        Open(std::string("[CONTROL]\nType=HOTRECT\nID=3\nSlide=") + slide + "\nBounds=" + bounds + "\n");
        IHotRect* rect = Control<IHotRect>(3);
        // The handlers are called directly, since a rectangle of no width has no inside for a
        // simulated press to hit.
        rect->DoLButtonDown(rect->GetHitOverlay(), UPoint { 100, 100 }, false, false);
        EXPECT_EQ(rect->m_fSlide, 0.0f) << bounds;
        rect->DoLButtonUp(rect->GetHitOverlay(), UPoint { 100, 100 }, false, false);
    }
}

TEST_F(HotRects, TheCursorChangesOverTheRectangleAndByHalf)
{
    Open("[CONTROL]\nType=HOTRECT\nBounds=100,100,300,200\nID=3\nSlide=Horizontal\nImage=Parts\n"
         "UV=0,0,16,16\nUV2=16,0,32,16\nHotPt2=8,8\n");
    IHotRect* rect = Control<IHotRect>(3);
    ASSERT_TRUE(rect->m_nFlags & HOTRECT_HAS_CURSOR);
    ICmpsitr::CreateCursor(kvtest::MakeImage(16, 16, PIXFMT_A8R8G8B8), 1, 1, nullptr);
    ICmpsitr::Cursor before;
    ICmpsitr::SaveCursor(before);
    MoveTo(150, 150);
    ICmpsitr::Cursor now;
    ICmpsitr::SaveCursor(now);
    EXPECT_EQ(now.uv.left, 0);
    // The centre is at x 200: 150 takes UV, and 250 takes UV2 with its own hot point.
    MoveTo(250, 150);
    ICmpsitr::SaveCursor(now);
    EXPECT_EQ(now.uv.left, 16);
    EXPECT_EQ(now.hotX, 8);
    MoveTo(500, 150);
    ICmpsitr::SaveCursor(now);
    EXPECT_EQ(now.m_spImage.Get(), before.m_spImage.Get());
    EXPECT_EQ(now.uv.left, before.uv.left);
    EXPECT_EQ(now.uv.right, before.uv.right);
    // Going with the pointer over it gives the screen its cursor back.
    MoveTo(150, 150);
    // The dialog goes while the pointer rests at x 150, so no move out of the rectangle restores
    // the cursor; going away has to do it.
    m_pDialog->Close();
    m_pDialog.reset();
    ICmpsitr::SaveCursor(now);
    EXPECT_EQ(now.m_spImage.Get(), before.m_spImage.Get());
}

} // namespace
