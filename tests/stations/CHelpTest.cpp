// ctest-resource-lock: game-data
// The help screen over the bundled convoy mission: the key list from the
// language's KeyCmd.txt and the time compression it stops and gives back.
#include <gtest/gtest.h>

#include <string>

#include "engine/PPath.h"
#include "sim/app/CKV2Sim.h"
#include "stations/CHelp.h"
#include "support/RoomStations.h"
#include "ui/IListBox.h"

namespace {

// Opens the help station and reads its list box, with g_pathText choosing the folder the key list
// comes from. That path is shared, so the fixture points it at the English texts before each test
// and puts the old one back afterwards, which lets a test redirect it before Open. Time
// compression is set on the boat before opening and read again after CloseStation, because the
// station changes it at both moments.
class HelpScreen : public kvtest::RoomStationTest
{
protected:
    void SetUp() override
    {
        RoomStationTest::SetUp();
        m_savedText = g_pathText;
        const std::string text = std::string(KV_GAME_DIR) + "/Text/English";
        g_pathText.Set(text.c_str(), nullptr);
    }
    void TearDown() override
    {
        RoomStationTest::TearDown();
        g_pathText = m_savedText;
    }
    CHelp& Help() { return *static_cast<CHelp*>(m_station); }
    PPath m_savedText;
};

TEST_F(HelpScreen, TheKeysAreListedInTwoColumnsAndTheMissionStandsStill)
{
    Boat().SetTimeCompression(8, true);
    Open<CHelp>();
    IListBox* list = Help().m_pKeyCmd;
    ASSERT_NE(nullptr, list);
    ASSERT_GT(list->GetItemCount(), 30);
    // Starts false and is set only at a "Print Screen" row, so a list without that key fails just
    // as a wrong command does.
    bool radio = false;
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
        if (std::string(list->GetItemText(i, 0)) == "Print Screen")
            radio = std::string(list->GetItemText(i, 1)) == "Radio room";
    EXPECT_TRUE(radio) << "a key in the first column, its command in the second";
    EXPECT_EQ(0, Boat().GetTimeCompression());
    EXPECT_EQ(STATION_VIEW_ORBIT, Help().m_nViewMode);
    CloseStation();
    EXPECT_EQ(8, Boat().GetTimeCompression()) << "8x again on leaving";
    EXPECT_FALSE(Boat().IsPauseDialogShown());

    // Opened while paused, leaving shows the pause dialog again.
    Boat().SetTimeCompression(0, true);
    Open<CHelp>();
    CloseStation();
    EXPECT_EQ(0, Boat().GetTimeCompression());
    EXPECT_TRUE(Boat().IsPauseDialogShown());
    Boat().ShowPauseDialog(false);
}

TEST_F(HelpScreen, LongLinesAreCutAndAMissingFileLeavesTheListEmpty)
{
    TempFolder text;
    // The key and its tab take 3 of the 127 characters kept from a line, so 127 - 3 = 124 of the
    // 200 x remain. The second line has three fields for two columns.
    text.Write("KeyCmd.txt", "F1\t" + std::string(200, 'x') + "\nA\tB\tC\n");
    g_pathText.Set(text.Path().c_str(), nullptr);
    Open<CHelp>();
    IListBox* list = Help().m_pKeyCmd;
    ASSERT_EQ(2, list->GetItemCount());
    EXPECT_EQ(124u, std::string(list->GetItemText(0, 1)).size()) << "127 characters of the line";
    EXPECT_STREQ("A", list->GetItemText(1, 0));
    EXPECT_STREQ("B\tC", list->GetItemText(1, 1)) << "the last column keeps the rest";
    CloseStation();

    TempFolder none;
    g_pathText.Set(none.Path().c_str(), nullptr);
    // Opening again reads the folder set just before, so the two rows of the first opening must
    // not show up here.
    Open<CHelp>();
    EXPECT_EQ(0, Help().m_pKeyCmd->GetItemCount());
}

} // namespace
