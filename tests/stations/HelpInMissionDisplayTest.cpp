// ctest-labels: display
// ctest-resource-lock: game-data
// The help screen as the player opens it with F1 in the bundled convoy
// mission, at 1024 x 768: more keys than the sheet holds, all of them read
// by scrolling the list.
#include <gtest/gtest.h>

#include <string>

#include "sim/app/CSimModule.h"
#include "stations/CHelp.h"
#include "support/PlayedMission.h"
#include "ui/IListBox.h"
#include "ui/ISlider.h"

namespace {

class HelpInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }
    kvtest::PlayedMission m_mission;
};

int32_t RowOf(IListBox* list, const char* key)
{
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
        if (std::string(list->GetItemText(i, 0)) == key)
            return i;
    return -1;
}

bool Shown(IListBox* list, int32_t row)
{
    return row >= list->GetTopRow() && row < list->GetTopRow() + list->GetVisibleRows();
}

TEST_F(HelpInMission, EveryKeyOfTheListIsReachedByScrolling)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    m_mission.Key("F1");
    ASSERT_EQ(MODULE_HELP, m_mission.Sim().GetModID());
    auto* help = dynamic_cast<CHelp*>(m_mission.Sim().GetModule());
    ASSERT_NE(nullptr, help);
    IListBox* list = help->m_pKeyCmd;
    ASSERT_NE(nullptr, list);
    ASSERT_GT(list->GetItemCount(), list->GetVisibleRows()) << "the sheet holds the whole list";
    ASSERT_NE(nullptr, list->GetScrollBar());
    EXPECT_TRUE(list->GetScrollBar()->IsShown()) << "a long list shows its strip";
    m_mission.Picture("HelpTop1024.png");

    // The keys at the end of the file: surfacing and diving, the periscope,
    // firing, the panels, the view keys and Esc.
    const char* const late[]
        = { "S", "C", "Page Up / Page Down", "Enter", "W", "H", "V", "K", "L", "X", "Esc" };
    for (const char* key : late)
        ASSERT_GE(RowOf(list, key), 0) << key << " is not in the list at all";
    EXPECT_FALSE(Shown(list, RowOf(list, "Esc"))) << "the list's end shows without scrolling";

    // The wheel over the list takes it down a row a notch, to its end.
    URect box;
    list->GetBounds(box);
    for (int32_t notch = 0; notch < list->GetItemCount(); ++notch)
        m_mission.Wheel((box.left + box.right) / 2, (box.top + box.bottom) / 2, -120, 1);
    m_mission.Frames(2);
    m_mission.Picture("HelpEnd1024.png");
    for (const char* key : { "H", "V", "K", "L", "X", "Esc" })
        EXPECT_TRUE(Shown(list, RowOf(list, key))) << key << " is still below the sheet";
    EXPECT_EQ(list->GetItemCount(), list->GetTopRow() + list->GetVisibleRows()) << "scrolled past the end";
}

} // namespace
