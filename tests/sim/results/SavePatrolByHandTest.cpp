// ctest-labels: display
// ctest-resource-lock: game-data
// Saving the convoy patrol as a player does, at 1024 x 768 and 800 x 600:
// the emergency panel's End patrol, the results screen's Save patrol, and
// the save slip's keys, clicked and pressed through the port's queue with
// the message log strip under the stations as in every mission.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sim/boat/CSubControl.h"
#include "sim/results/CResultsDlg.h"
#include "sim/station/CStation.h"
#include "support/SimByHand.h"
#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"
#include "ui/IEdCntr.h"
#include "ui/ITxtOvly.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CTRL_SAVE = 5;
constexpr int32_t CTRL_END_PATROL = 222;
constexpr int32_t SAVE_EDIT = 65;
constexpr int32_t SAVE_OK = 66;
constexpr int32_t SAVE_CANCEL = 67;
constexpr int32_t SAVE_PROMPT = 68;

class SavePatrol : public kvtest::SimByHandAtSize
{
protected:
    // The patrol ends from the emergency panel (E), and the results
    // screen's pause is lifted as the player lifts it.
    CResultsDlg* EndPatrol()
    {
        LiftPauseAndPage();
        Key("E");
        ClickControl(CStation::GetSlidingPanel(), CTRL_END_PATROL);
        Frames(2);
        LiftPauseAndPage();
        return dynamic_cast<CResultsDlg*>(Station());
    }
    static const char* Prompt(IDialog* slip)
    {
        auto* prompt = dynamic_cast<ITxtOvly*>(slip->FindOverlay(SAVE_PROMPT));
        return prompt != nullptr ? prompt->GetText() : "";
    }
    std::string SavedGame(const char* name) const
    {
        return m_user / ("data/kelvane/Save/Games/" + std::string(name) + ".gam");
    }
    static int SavedGames(const std::string& folder)
    {
        int n = 0;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                n += entry.path().extension() == ".gam";
        return n;
    }
};

TEST_P(SavePatrol, OneOkSavesOnceAndAnExistingNameIsAskedAboutWithItsCancel)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    CResultsDlg* results = EndPatrol();
    ASSERT_NE(results, nullptr);
    ClickControl(results, CTRL_SAVE);
    IDialog* slip = results->GetChildDialog();
    ASSERT_NE(slip, nullptr);
    auto* edit = dynamic_cast<IEdCntr*>(slip->FindControl(SAVE_EDIT));
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->GetText(), "ConvoyBiscay");

    // One press of OK: one saved game, the answer that it is saved, and OK
    // now only closes the slip.
    ClickControl(slip, SAVE_OK);
    const std::string folder = m_user / "data/kelvane/Save/Games";
    EXPECT_TRUE(fs::exists(SavedGame("ConvoyBiscay")));
    EXPECT_EQ(SavedGames(folder), 1);
    ASSERT_EQ(results->GetChildDialog(), slip);
    EXPECT_STREQ(Prompt(slip), results->GetTable().Text(57));
    EXPECT_STREQ(slip->FindControl(SAVE_OK)->GetAction(), "HappyFeeling");
    // OK stands alone under the answer, in the middle of the slip (its
    // frame 560 wide on the 1024 layout; the slip's controls are placed in
    // its own coordinates).
    IControl* ok = slip->FindControl(SAVE_OK);
    EXPECT_NEAR((ok->GetLeft() + ok->GetRight()) / 2, S(280), 1);
    EXPECT_FALSE(slip->FindControl(SAVE_CANCEL)->IsShown());
    Picture(Shot("SavePatrolSaved"));
    ClickControl(slip, SAVE_OK);
    EXPECT_EQ(results->GetChildDialog(), nullptr);
    EXPECT_TRUE(results->IsDone());

    // Back to the patrol and out again: the slip offers the next free name;
    // the player takes the saved one back with Backspace and presses Enter.
    ClickControl(results, 4);
    Frames(3);
    results = EndPatrol();
    ASSERT_NE(results, nullptr);
    ClickControl(results, CTRL_SAVE);
    slip = results->GetChildDialog();
    ASSERT_NE(slip, nullptr);
    edit = dynamic_cast<IEdCntr*>(slip->FindControl(SAVE_EDIT));
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->GetText(), "ConvoyBiscay001");
    ClickControl(slip, SAVE_EDIT);
    Key("End");
    for (int i = 0; i < 3; ++i)
        Key("Backspace");
    EXPECT_STREQ(edit->GetText(), "ConvoyBiscay");
    const auto written = fs::last_write_time(SavedGame("ConvoyBiscay"));
    Key("Return");
    EXPECT_STREQ(Prompt(slip), results->GetTable().Text(54));
    EXPECT_STREQ(slip->FindControl(SAVE_OK)->GetAction(), "ProceedOverwrite");
    EXPECT_TRUE(slip->FindControl(SAVE_CANCEL)->IsShown());
    Picture(Shot("SavePatrolExists"));

    // Cancel leaves the saved game as it was.
    ClickControl(slip, SAVE_CANCEL);
    EXPECT_EQ(results->GetChildDialog(), nullptr);
    EXPECT_FALSE(results->IsDone());
    EXPECT_EQ(fs::last_write_time(SavedGame("ConvoyBiscay")), written);
    EXPECT_EQ(SavedGames(folder), 1);

    // Asked again, OK writes over it, once.
    ClickControl(results, CTRL_SAVE);
    slip = results->GetChildDialog();
    ASSERT_NE(slip, nullptr);
    ClickControl(slip, SAVE_EDIT);
    Key("End");
    for (int i = 0; i < 3; ++i)
        Key("Backspace");
    ClickControl(slip, SAVE_OK);
    EXPECT_STREQ(Prompt(slip), results->GetTable().Text(54));
    ClickControl(slip, SAVE_OK);
    EXPECT_STREQ(Prompt(slip), results->GetTable().Text(57));
    EXPECT_FALSE(slip->FindControl(SAVE_CANCEL)->IsShown());
    EXPECT_EQ(SavedGames(folder), 1);
}

// A save onto a full disk or into a folder that cannot be written: the slip
// says the patrol was not saved and stays open with the name as typed, the
// saved game already there keeps every byte, nothing is left beside it, and
// with room again the same OK saves.
TEST_P(SavePatrol, ASaveThatCannotBeWrittenSaysSoAndKeepsTheLastSave)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::string folder = m_user / "data/kelvane/Save/Games";
    fs::create_directories(folder);
    m_user.Write("data/kelvane/Save/Games/ConvoyBiscay.gam", "the last save");
    CResultsDlg* results = EndPatrol();
    ASSERT_NE(results, nullptr);
    for (const bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "full disk");
        std::unique_ptr<kvtest::FullDisk> full;
        std::unique_ptr<kvtest::ReadOnlyFolder> locked;
        if (readOnly) {
            locked = std::make_unique<kvtest::ReadOnlyFolder>(folder);
            if (!locked->Ok())
                continue;
        } else {
            full = std::make_unique<kvtest::FullDisk>("Save/Games");
        }
        ClickControl(results, CTRL_SAVE);
        IDialog* slip = results->GetChildDialog();
        ASSERT_NE(slip, nullptr);
        auto* edit = dynamic_cast<IEdCntr*>(slip->FindControl(SAVE_EDIT));
        ASSERT_NE(edit, nullptr);
        ClickControl(slip, SAVE_EDIT);
        Key("End");
        for (int i = 0; i < 3; ++i)
            Key("Backspace");
        ClickControl(slip, SAVE_OK); // asked to write over it
        ClickControl(slip, SAVE_OK);
        EXPECT_STREQ(Prompt(slip), results->GetTable().Text(72));
        EXPECT_EQ(results->GetChildDialog(), slip);
        EXPECT_STRNE(slip->FindControl(SAVE_OK)->GetAction(), "HappyFeeling");
        Picture(Shot(readOnly ? "SavePatrolReadOnly" : "SavePatrolFullDisk"));
        EXPECT_EQ(TempFolder::Read(SavedGame("ConvoyBiscay")), "the last save");
        EXPECT_EQ(SavedGames(folder), 1);
        EXPECT_FALSE(fs::exists(SavedGame("ConvoyBiscay") + ".part"));
        ClickControl(slip, SAVE_CANCEL);
        EXPECT_FALSE(results->IsDone());
    }
    ClickControl(results, CTRL_SAVE);
    IDialog* slip = results->GetChildDialog();
    ASSERT_NE(slip, nullptr);
    ClickControl(slip, SAVE_OK);
    EXPECT_STREQ(Prompt(slip), results->GetTable().Text(57));
}

INSTANTIATE_TEST_SUITE_P(BothSizes, SavePatrol, testing::Values(1024, 800));

} // namespace
