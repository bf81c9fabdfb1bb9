// ctest-labels: display
// ctest-resource-lock: game-data
// The convoy patrol's tutorial pages as a player meets them at 1024 x 768
// and 800 x 600: the first over the pause the mission starts behind, the
// chart's when the chart opens, the dive's on C; each page's text shows
// whole, on the screen above the message strip, and the page and the pause
// do not cover each other.
#include <gtest/gtest.h>

#include <string>

#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/results/CResultsDlg.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "support/SimByHand.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"

namespace {

class TutorialPages : public kvtest::SimByHandAtSize
{
protected:
    CTutorial* Page() const { return dynamic_cast<CTutorial*>(CStation::GetTutorial()); }
    static URect Bounds(IOverlay* overlay)
    {
        URect r;
        overlay->GetBounds(r);
        return r;
    }
    static bool Overlap(const URect& a, const URect& b)
    {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    // The page as the player reads it: every line has a row, and no row
    // cuts its line; the slip lies on the screen above the message strip.
    void ExpectWholePage(const char* what)
    {
        CTutorial* page = Page();
        ASSERT_NE(page, nullptr) << what;
        ASSERT_TRUE(page->m_bVisible) << what;
        IListBox* box = page->m_pTextBox;
        const int32_t lines = box->GetItemCount();
        ASSERT_GT(lines, 0) << what;
        EXPECT_GE(box->GetVisibleRows(), lines) << what;
        for (int32_t i = 0; i < lines; ++i) {
            auto* row = dynamic_cast<ITxtOvly*>(box->GetRowOverlay(0, i));
            ASSERT_NE(row, nullptr) << what;
            const char* text = box->GetItemText(i, 0);
            EXPECT_LE(g_pEngine->GetTextWidth(text, box->m_nFont), row->m_nMaxWidth) << what << ": " << text;
        }
        const URect slip = Bounds(page->m_pBackground);
        const int32_t strip = m_nHeight - m_nHeight * 56 / 768;
        EXPECT_GE(slip.left, 0) << what;
        EXPECT_GE(slip.top, 0) << what;
        EXPECT_LE(slip.right, m_nWidth) << what;
        EXPECT_LE(slip.bottom, strip) << what;
        URect button;
        page->m_pContinue->GetBounds(button);
        EXPECT_LE(button.bottom, slip.bottom) << what;
        EXPECT_GE(button.top, box->GetTop() + lines * box->m_nItemHeight)
            << what << ": Continue under the text";
    }
};

TEST_P(TutorialPages, EachPageShowsWholeAndThePauseStaysClearOfIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(g_pSubControl, nullptr);
    ASSERT_TRUE(g_pSubControl->IsPauseDialogShown());
    ExpectWholePage("the convoy");
    URect pause;
    g_pSubControl->m_pPauseDlg->GetBounds(pause);
    EXPECT_FALSE(Overlap(Bounds(Page()->m_pBackground), pause));
    Picture(Shot("TutorialOverPause"));

    // The pause's Continue takes the click, and the page stays to be read.
    ClickControl(g_pSubControl->m_pPauseDlg, 1);
    EXPECT_FALSE(g_pSubControl->IsPauseDialogShown());
    EXPECT_TRUE(Page()->m_bVisible);
    ClickPlacedControl(Page()->m_pContinue);
    EXPECT_FALSE(Page()->m_bVisible);

    Key("F3");
    Frames(3);
    ExpectWholePage("the chart");
    Picture(Shot("TutorialOnTheChart"));
    ClickPlacedControl(Page()->m_pContinue);
    Key("F2");
    Key("C");
    Frames(3);
    ExpectWholePage("the dive");
}

// Esc brings up the results over the patrol: the page waiting to be read
// gives way to them and to their "Leave the mission?" question, and is
// back, still to be read, when the patrol goes on.
TEST_P(TutorialPages, ThePageGivesWayToTheResultsAndComesBackWithThePatrol)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(g_pSubControl, nullptr);
    ClickControl(g_pSubControl->m_pPauseDlg, 1);
    ASSERT_NE(Page(), nullptr);
    ASSERT_TRUE(Page()->m_bVisible);

    Key("Escape");
    Frames(2);
    auto* results = dynamic_cast<CResultsDlg*>(Station());
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(Page()->m_bVisible);
    EXPECT_FALSE(Page()->m_pBackground->IsVisible());
    Picture(Shot("TutorialUnderResults"));
    ClickControl(results, 3);
    IDialog* question = results->GetChildDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(Page()->m_bVisible);
    EXPECT_FALSE(Page()->m_pBackground->IsVisible());
    Picture(Shot("TutorialUnderLeaveQuestion"));
    ClickControl(question, 3);
    EXPECT_EQ(results->GetChildDialog(), nullptr);

    ClickControl(results, 4);
    Frames(3);
    ASSERT_NE(dynamic_cast<CResultsDlg*>(Station()), results);
    EXPECT_TRUE(Page()->m_bVisible);
    EXPECT_TRUE(Page()->m_pBackground->IsVisible());
    ExpectWholePage("the convoy, again");
    ClickPlacedControl(Page()->m_pContinue);
    EXPECT_FALSE(Page()->m_bVisible);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TutorialPages, testing::Values(1024, 800));

} // namespace
