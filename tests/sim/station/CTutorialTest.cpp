// ctest-resource-lock: game-data
// The tutorial pop-up on the staged layouts at both screen widths: which
// tags place its box and highlight, the wrap width of the page's text, and
// the mission's speed while a page shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/UStringList.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CSlidingPanel.h"
#include "support/BundledMission.h"
#include "support/UiScene.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

namespace {

// Builds a page from literals in the order given. The order matters, because a tag affects the
// text lines that follow it.
UStringList Lines(std::initializer_list<const char*> lines)
{
    UStringList out;
    for (const char* l : lines)
        out.Add(l);
    return out;
}

URect Bounds(IOverlay* o)
{
    URect r;
    o->GetBounds(r);
    return r;
}

// The parameter is the screen width; each test picks the tags and numbers that belong to it
// through Wide().
class TutorialPage : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        // Gives screens of 1024 by 768 and 640 by 480.
        m_ui = std::make_unique<kvtest::UiScene>(GetParam(), GetParam() * 3 / 4);
        // Raised so that the 16 set in the speed test lies within the boat's limit.
        m_boat.SetMaxTimeCompression(2048);
        // The boat control is a member here, so TearDown only clears the pointer and must not
        // delete it.
        g_pSubControl = &m_boat;
        ASSERT_TRUE(m_page.Create(nullptr));
    }
    void TearDown() override
    {
        // The page closes while the boat control and the screen it was created on still exist.
        m_page.Close();
        g_pSubControl = nullptr;
        m_ui.reset();
    }
    // Chooses between the two sets of tags: a screen of 1024 uses those marked 800.
    bool Wide() const { return GetParam() > 640; }

    // Declared first, so the staged files are in place before the screen and the page exist and
    // remain until both are gone.
    kvtest::StagedHome m_home;
    std::unique_ptr<kvtest::UiScene> m_ui;
    CSubControl m_boat { nullptr, nullptr };
    CTutorial m_page;
};

TEST_P(TutorialPage, TheTagsOfTheScreensWidthPlaceTheBox)
{
    // Both tags stand on the page, so the one for the other width must be ignored. The four
    // numbers are left, top, width and height.
    m_page.ShowPageLines(Lines({ "<TEXT800 >40,420,560,120", "<TEXT640 >20,300,440,120", "Hello there" }));
    const int32_t x = Wide() ? 40 : 20, y = Wide() ? 420 : 300, w = Wide() ? 560 : 440, h = 120;
    const URect back = Bounds(m_page.m_pBackground);
    EXPECT_EQ(x, back.left);
    EXPECT_EQ(y, back.top);
    EXPECT_EQ(w, back.right - back.left);
    EXPECT_EQ(h, back.bottom - back.top);
    URect box;
    m_page.m_pTextBox->GetBounds(box);
    // The text starts 4 pixels inside the box and is 18 narrower than it.
    EXPECT_EQ(x + 4, box.left);
    EXPECT_EQ(y + 4, box.top);
    EXPECT_EQ(w - 18, box.right - box.left);
    URect button;
    m_page.m_pContinue->GetBounds(button);
    // Centres a button 32 pixels wide near the foot of the box. On the wide screen left is 40 +
    // 280 - 16 = 304 and top is 420 + 120 - 36 = 504.
    EXPECT_EQ(x + w / 2 - 16, button.left);
    EXPECT_EQ(y + h - 36, button.top);
    // Tag lines take effect but never become text, so one item is left of the three lines.
    ASSERT_EQ(1, m_page.m_pTextBox->GetItemCount());
    EXPECT_STREQ("Hello there", m_page.m_pTextBox->GetItemText(0, 0));
    EXPECT_TRUE(m_page.m_bVisible);
    EXPECT_TRUE(m_page.m_pBackground->IsVisible());
    EXPECT_FALSE(m_page.m_pHighlight->IsVisible());
}

TEST_P(TutorialPage, WithoutItsTagsThePageKeepsTheLayoutAndWrapsAtAHundredPixels)
{
    const URect before = Bounds(m_page.m_pBackground);
    // Only the other width's tag, and a malformed one of this width.
    const char* other = Wide() ? "<TEXT640 >20,300,440,120" : "<TEXT800 >40,420,560,120";
    // Tags with fewer than four numbers are ignored as a whole; none of their values reaches the
    // box.
    const char* malformed = Wide() ? "<TEXT800 >40,420,560" : "<TEXT640 >1,2";
    // 8-pixel glyphs: 100 pixels hold 12 characters.
    m_page.ShowPageLines(Lines({ other, malformed, "aaaa bbbb cccc dddd eeee ffff" }));
    const URect after = Bounds(m_page.m_pBackground);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
    EXPECT_EQ(before.right, after.right);
    UStringList expected;
    // Wraps the same text by the same routine at 100 pixels. Two words of four letters take 9
    // characters and a third would need 14, so the six words make three lines.
    expected.AddWrapped("aaaa bbbb cccc dddd eeee ffff", 100, m_page.m_pTextBox->m_nFont, 0, true);
    // A text that fitted on one line would prove nothing about the wrap width.
    EXPECT_GT(expected.GetCount(), 1);
    EXPECT_EQ(expected.GetCount(), m_page.m_pTextBox->GetItemCount());
}

TEST_P(TutorialPage, TheSecondTextTagWinsAndTextBeforeItKeepsTheFirstWidth)
{
    const char* first = Wide() ? "<TEXT800 >10,10,136,100" : "<TEXT640 >10,10,136,100";
    const char* second = Wide() ? "<TEXT800 >50,60,436,200" : "<TEXT640 >50,60,436,200";
    const char* text = "one two three four five six seven eight nine ten";
    // Tags act as they are read: the first text is wrapped for a box 136 wide, the second for one
    // 436 wide, and the box ends up where the last tag put it.
    m_page.ShowPageLines(Lines({ first, text, second, text }));
    const URect back = Bounds(m_page.m_pBackground);
    EXPECT_EQ(50, back.left);
    EXPECT_EQ(60, back.top);
    EXPECT_EQ(436, back.right - back.left);
    UStringList narrow, wide;
    // Text is wrapped 36 pixels narrower than its box, so at 100 and at 400 here. With 8-pixel
    // glyphs that makes five lines and one line, six in all.
    narrow.AddWrapped(text, 136 - 36, m_page.m_pTextBox->m_nFont, 0, true);
    wide.AddWrapped(text, 436 - 36, m_page.m_pTextBox->m_nFont, 0, true);
    // The sum below only tells the two widths apart if they give different numbers of lines.
    ASSERT_GT(narrow.GetCount(), wide.GetCount());
    EXPECT_EQ(narrow.GetCount() + wide.GetCount(), m_page.m_pTextBox->GetItemCount());
}

TEST_P(TutorialPage, AHighlightShowsOnlyOnThePageThatPlacesIt)
{
    const char* hilite = Wide() ? "<HILITE800 >700,100,200,50" : "<HILITE640 >400,100,200,50";
    m_page.ShowPageLines(Lines({ hilite, "Look here" }));
    ASSERT_TRUE(m_page.m_pHighlight->IsVisible());
    const URect r = Bounds(m_page.m_pHighlight);
    EXPECT_EQ(Wide() ? 700 : 400, r.left);
    EXPECT_EQ(50, r.bottom - r.top);
    // A page without a highlight tag has to hide the frame itself, since the page object is the
    // same as before.
    m_page.ShowPageLines(Lines({ "Next step" }));
    EXPECT_FALSE(m_page.m_pHighlight->IsVisible()) << "not left over from the page before";
}

TEST_P(TutorialPage, EveryWrappedLineShowsWholeAndABoxTooSmallGrowsOnTheScreen)
{
    const char* tag = Wide() ? "<TEXT800 >40,16,560,80" : "<TEXT640 >20,16,440,80";
    const int32_t w = Wide() ? 560 : 440;
    const char* text
        = "The convoy is 25 km to the south, steaming north towards you; three escorts screen it.";
    m_page.ShowPageLines(Lines({ tag, text, text, "Press Continue when you are ready." }));
    IListBox* box = m_page.m_pTextBox;
    const int32_t lines = box->GetItemCount();
    ASSERT_GT(lines, 2) << "more lines than the 80 pixels of the tag hold";
    // Every line was wrapped to w - 36 pixels, and its row cuts nothing of it.
    for (int32_t slot = 0; slot < box->GetVisibleRows(); ++slot) {
        auto* row = dynamic_cast<ITxtOvly*>(box->GetRowOverlay(0, slot));
        ASSERT_NE(row, nullptr);
        // A row narrower than the wrap width would cut the end off a full line.
        EXPECT_GE(row->m_nMaxWidth, w - 36) << slot;
    }
    // The box grew down until every line has its row, Continue below them.
    EXPECT_GE(box->GetVisibleRows(), lines);
    const URect back = Bounds(m_page.m_pBackground);
    EXPECT_EQ(16, back.top);
    // The 44 are 4 above the text, 4 below it and the 36 from the top of the button to the foot of
    // the box.
    EXPECT_EQ(lines * box->m_nItemHeight + 44, back.bottom - back.top);
    URect button;
    m_page.m_pContinue->GetBounds(button);
    EXPECT_EQ(back.bottom - 36, button.top);

    // Near the foot of the screen it grows up instead.
    const int32_t H = GetParam() * 3 / 4;
    // A box 80 high placed at H - 80 already touches the foot of the screen, so it has no room to
    // grow down. Its lower edge must stay at H while the top moves up.
    const std::string low = std::string(Wide() ? "<TEXT800 >40," : "<TEXT640 >20,") + std::to_string(H - 80)
        + "," + std::to_string(w) + ",80";
    m_page.ShowPageLines(Lines({ low.c_str(), text, text, "Press Continue when you are ready." }));
    const URect raised = Bounds(m_page.m_pBackground);
    EXPECT_EQ(H, raised.bottom);
    EXPECT_EQ(lines * box->m_nItemHeight + 44, raised.bottom - raised.top);
}

TEST_P(TutorialPage, APageRunsTheMissionAtNormalSpeedUntilContinue)
{
    // The speed the page has to find and give back.
    m_boat.SetTimeCompression(16, true);
    m_page.ShowPage("TutConvoy1");
    EXPECT_EQ(1, m_boat.GetTimeCompression()) << "normal speed, not paused";
    ASSERT_GT(m_page.m_pTextBox->GetItemCount(), 0);
    EXPECT_NE(std::string::npos, std::string(m_page.m_pTextBox->GetItemText(0, 0)).find("convoy"));
    // A second page before Continue keeps the speed first found.
    m_page.ShowPage("TutConvoy2");
    // 904 is the Continue button. The second page found the speed already at 1, so getting 16 back
    // shows that the first page's value was kept.
    m_page.DoControlActuate(904);
    EXPECT_EQ(16, m_boat.GetTimeCompression());
    EXPECT_FALSE(m_page.m_bVisible);

    // A paused mission stays paused; a page name with a path shows nothing.
    m_boat.SetTimeCompression(0, true);
    // The page sets normal speed only when the mission is running; a 0 must not be raised to 1.
    m_page.ShowPage("TutConvoy1");
    EXPECT_EQ(0, m_boat.GetTimeCompression());
    m_page.DoControlActuate(904);
    EXPECT_EQ(0, m_boat.GetTimeCompression());
    // Emptied first, so a count of 0 afterwards means the refused name added no text.
    m_page.m_pTextBox->Clear();
    m_page.ShowPage("../Messages/TutConvoy1");
    EXPECT_EQ(0, m_page.m_pTextBox->GetItemCount());
    m_boat.ShowPauseDialog(false);
}

// Runs every test twice. 640 is also the largest width that still counts as narrow.
INSTANTIATE_TEST_SUITE_P(BothWidths, TutorialPage, ::testing::Values(1024, 640));

} // namespace
