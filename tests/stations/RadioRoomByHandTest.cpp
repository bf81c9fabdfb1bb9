// ctest-labels: display
// ctest-resource-lock: game-data
// The radio room in the convoy patrol as a player uses it, at 1024 x 768
// and 800 x 600: opened by Print Screen over the traffic the boat has
// logged, a message read by a click on its row and typed whole on the
// message form, the sent page's board, and a report refused while the boat
// lies submerged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CRadioMsg.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "stations/CRadio.h"
#include "support/SimByHand.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"

namespace {

class RadioRoomByHand : public kvtest::SimByHandAtSize
{
protected:
    void SetUp() override
    {
        SimByHandAtSize::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LiftPauseAndPage();
        // The patrol's traffic so far, as the boat logged it on the surface.
        Log("BdU: operate against convoy", "PatrolOrder", 9, 15, false);
        Log("Convoy sighted", "ConvoySighted", 10, 2, false);
        Log("BdU: convoy expected to turn north", "ConvoyTurns", 10, 40, false);
        Log("Contact report", "", 10, 5, true);
    }
    static void Log(const char* text, const char* name, int h, int m, bool sent)
    {
        auto* message = new CRadioMsg(text, name);
        message->m_nHours = h;
        message->m_nMinutes = m;
        message->m_nKind = sent ? 1 : 0;
        g_radioLog.AddToList(message, sent);
    }
    static bool Amber(const uint8_t* p) { return p[2] > 190 && p[1] > 130 && p[1] < 190 && p[0] < 90; }
    static bool Steel(const uint8_t* p)
    {
        return p[0] > 80 && p[0] < 190 && std::abs(p[0] - p[1]) < 14 && std::abs(p[1] - p[2]) < 14;
    }
    // Every row of a list shows its text whole.
    static void ExpectRowsWhole(IListBox* list, const char* what)
    {
        for (int32_t i = 0; i < std::min(list->GetItemCount(), list->GetVisibleRows()); ++i) {
            auto* row = dynamic_cast<ITxtOvly*>(list->GetRowOverlay(0, i));
            ASSERT_NE(row, nullptr);
            EXPECT_LE(g_pEngine->GetTextWidth(row->GetText(), list->m_nFont), row->m_nMaxWidth)
                << what << ": " << row->GetText();
        }
    }
    // The boat surfaced (S) or dived (C) as the captain orders it, with the
    // clock run faster until she is there, then back to normal speed.
    void ChangeDepth(bool surface)
    {
        Key(surface ? "S" : "C");
        for (int i = 0; i < 5; ++i)
            Key("=");
        for (int i = 0; i < 3000 && g_pSubControl->IsSurfaced() != surface; ++i)
            Hold(20);
        Key("\\");
        ASSERT_EQ(g_pSubControl->IsSurfaced(), surface);
    }
};

TEST_P(RadioRoomByHand, TheTrafficIsReadOnTheFormAndAReportWaitsForTheSurface)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    Key("PrintScreen");
    auto* room = dynamic_cast<CRadio*>(Station());
    ASSERT_NE(room, nullptr) << "Print Screen opens the radio room";
    IListBox* log = room->m_pMessageList;
    IListBox* form = room->m_pMessageBox;
    ASSERT_EQ(log->GetItemCount(), 3);
    EXPECT_STREQ(log->GetItemText(0, 0), "09:15 BdU: operate against convoy");
    ExpectRowsWhole(log, "the signal log");

    // A click on the third row types that message on the form, whole.
    URect rows;
    log->GetBounds(rows);
    Click(rows.left + 40, rows.top + 2 * log->m_nItemHeight + log->m_nItemHeight / 2);
    ASSERT_GT(form->GetItemCount(), 0);
    std::string text;
    for (int32_t i = 0; i < form->GetItemCount(); ++i)
        text += std::string(form->GetItemText(i, 0)) + " ";
    EXPECT_NE(text.find("NORTH"), std::string::npos) << text;
    EXPECT_GE(form->GetVisibleRows(), form->GetItemCount());
    ExpectRowsWhole(form, "the message form");
    std::vector<uint8_t> frame = Picture(Shot("RadioReceivedByHand"));
    // The sets are steel, the log and the form are typed on in ink.
    EXPECT_GT(Count(frame, URect { S(40), S(90), S(440), S(460) }, Steel), S(400) * S(370) / 3);
    EXPECT_GT(Count(frame, rows, Ink), 150) << "the rows of the log";
    URect sheet;
    form->GetBounds(sheet);
    EXPECT_GT(Count(frame, sheet, Ink), 300) << "the message's text";

    // Submerged, the radio answers no key: the page stays.
    ASSERT_FALSE(g_pSubControl->IsSurfaced());
    ClickControl(room, 20);
    EXPECT_EQ(log->GetItemCount(), 3);
    EXPECT_TRUE(form->IsShown());

    // Surfaced, the sent page shows the reports and the board with its keys.
    ChangeDepth(true);
    ClickControl(room, 20);
    EXPECT_EQ(log->GetItemCount(), 1);
    EXPECT_FALSE(form->IsShown());
    for (int32_t id : { 32, 33, 36, 37, 39 })
        EXPECT_TRUE(room->FindControl(id)->IsShown()) << id;
    frame = Picture(Shot("RadioSentByHand"));
    EXPECT_GT(Count(frame, URect { S(488), S(316), S(992), S(360) }, Amber), 50) << "the board's heading";

    // A weather report goes out and joins the page.
    ClickControl(room, 33);
    Hold(200);
    EXPECT_EQ(log->GetItemCount(), 2);
    ExpectRowsWhole(log, "the sent reports");

    // Dived again, a contact report is refused: nothing waits to go out.
    ChangeDepth(false);
    ClickControl(room, 37);
    Hold(200);
    EXPECT_EQ(g_pSubControl->GetOutgoingQueue(), nullptr);
    EXPECT_EQ(log->GetItemCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, RadioRoomByHand, testing::Values(1024, 800));

} // namespace
