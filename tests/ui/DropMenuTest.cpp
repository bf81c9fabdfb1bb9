/*
 * Checks a drop-down menu control by opening dialogs from layout text and working them with a
 * simulated pointer and clock. Drop gives the shared section, and Made opens it and fetches the
 * control, so a test adds just the keys it is about. Presses, moves and releases then change the
 * menu, and Take drains the dialog's reports so that the next step starts from an empty list. The
 * points clicked follow from the fixed location, title height and row height in that section.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/UStringList.h"
#include "support/ControlDialog.h"
#include "ui/IDropMenu.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"

namespace {

using Reports = std::vector<std::string>;

using kvtest::RectText;

// A title 20 high and rows 16 high (half their pictures), 120 wide, at
// (100, 100): the rows start at 120.
std::string Drop(const std::string& extra)
{
    return "[CONTROL]\nType=DROPMENU\nImage=Parts\nID=6\nLocation=100,100\nWidth=120\nButtonUV=0,0,64,40\n"
           "ItemUV=0,40,64,72\nItemHiUV=0,0,8,32\nItemDisUV=8,0,16,32\nTopUV=0,0,64,8\nBottomUV=0,56,64,64\n"
           "ItemTextColor=10,10,10\nItemTextHiColor=250,250,0\nAction=Dropped\n"
        + extra;
}

const char* const c_sFive = "Entry1=North\nEntry2=South\nEntry3=East\nEntry4=West\nEntry5=Calm\n";

class DropMenus : public kvtest::ControlDialogTest
{
protected:
    // The ID 6 comes from the section in Drop. Each call opens the layout anew, so a test goes on
    // with the pointer it gets back.
    IDropMenu* Made(const std::string& extra)
    {
        Open(Drop(extra));
        return Control<IDropMenu>(6);
    }
    void ClickAt(int32_t x, int32_t y)
    {
        // Each click comes 500 later than the one before, the first at 2500. The scroll test
        // counts on from the same m_nNow, so the clock never runs backwards.
        m_nNow += 500;
        m_ui.SetTime(m_nNow);
        Click(x, y);
    }
    uint32_t m_nNow = 2000;
};

TEST_F(DropMenus, TheSectionBuildsTitleAndRows)
{
    // Enable keys are read while present: Enable3 counts after Enable1 and 2.
    IDropMenu* drop
        = Made(std::string(c_sFive) + "Action1=Go north\nEnable1=TRUE\nEnable2=TRUE\nEnable3=FALSE\n");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetEntryCount(), 5);
    EXPECT_EQ(RectText(drop->GetTitleRect()), "100,100,220,120");
    EXPECT_EQ(RectText(drop->GetRowRect(0)), "100,120,220,136");
    EXPECT_EQ(RectText(drop->GetRowRect(4)), "100,184,220,200");
    EXPECT_EQ(drop->GetState(), 0);
    EXPECT_STREQ(drop->GetTitleText()->GetText(), "North");
    EXPECT_TRUE(drop->GetTitleImage()->IsVisible());
    EXPECT_FALSE(drop->GetRowImage(0)->IsVisible());
    // Layout keys count from 1 and entries from 0: Enable3 is entry 2, and Action1 is string 0.
    EXPECT_EQ(drop->GetEntryState(2), DROP_ENTRY_FILE_DISABLED);
    EXPECT_STREQ(drop->GetActions().GetString(0), "Go north");
    // Row texts are clipped short of the arrow region.
    EXPECT_EQ(drop->GetRowText(0)->m_nMaxWidth, 120 - 28);
    // Without Width the image's width, or the widest entry when wider.
    Open("[CONTROL]\nType=DROPMENU\nImage=Parts\nID=6\nButtonUV=0,0,64,40\nEntry1=A rather long entry text\n"
         "Entry2=B\n");
    drop = Control<IDropMenu>(6);
    // The longer text has 24 glyphs of 8 pixels, 192 in all, which is more than the 64 of the
    // button picture.
    EXPECT_EQ(drop->GetTitleRect().Width(), 24 * 8);
    Open("[CONTROL]\nType=DROPMENU\nImage=Parts\nID=6\nButtonUV=0,0,64,40\nEntry1=Short\n");
    EXPECT_EQ(Control<IDropMenu>(6)->GetTitleRect().Width(), 64);
}

TEST_F(DropMenus, PressingOpensAndAReleaseOnARowChooses)
{
    IDropMenu* drop = Made(c_sFive);
    // The title spans y 100 to 120, so 110 is on it. The press alone opens the list, before any
    // release.
    Press(150, 110);
    EXPECT_TRUE(drop->IsOpen());
    EXPECT_TRUE(drop->GetRowImage(4)->IsVisible());
    EXPECT_EQ(g_pCmpsitr->GetCapturedControl(), drop);
    m_pDialog->Take();
    // Over the third row: its look is the highlighted one.
    MoveTo(150, 160);
    // The pointer is 40 below the first row's top at 120, and 40 / 16 gives row 2.
    EXPECT_EQ(drop->GetHoverRow(), 2);
    EXPECT_EQ(drop->GetRowText(2)->m_cColor.GetValue(), UColor(250, 250, 0, 255).GetValue());
    EXPECT_EQ(drop->GetRowText(1)->m_cColor.GetValue(), UColor(10, 10, 10, 255).GetValue());
    Release(150, 160);
    Frame();
    EXPECT_FALSE(drop->IsOpen());
    EXPECT_EQ(g_pCmpsitr->GetCapturedControl(), nullptr);
    EXPECT_EQ(drop->GetValue(), 2);
    EXPECT_STREQ(drop->GetTitleText()->GetText(), "East");
    // The new state is reported before the actuation and the action. The 2 is the row counted from
    // 0.
    EXPECT_EQ(m_pDialog->Take(), (Reports { "state 6 2", "actuate 6", "action Dropped" }));
}

TEST_F(DropMenus, TheFirstReleaseOnTheTitleKeepsTheListOpen)
{
    IDropMenu* drop = Made(c_sFive);
    // The press opens the list and its own release on the title leaves it standing; the next full
    // click there closes it.
    ClickAt(150, 110);
    EXPECT_TRUE(drop->IsOpen());
    ClickAt(150, 110);
    EXPECT_FALSE(drop->IsOpen());
    // A release away from the rows closes without a choice.
    ClickAt(150, 110);
    m_pDialog->Take();
    ClickAt(600, 500);
    EXPECT_FALSE(drop->IsOpen());
    EXPECT_TRUE(m_pDialog->Take().empty());
}

TEST_F(DropMenus, ADisabledEntryIsShownButNotReported)
{
    IDropMenu* drop = Made(std::string(c_sFive) + "Enable1=TRUE\nEnable2=FALSE\n");
    ClickAt(150, 110);
    m_pDialog->Take();
    // y 140 is 20 into the rows, so on row 1, South. Choosing it moves the state although the
    // entry is disabled, but neither an actuation nor an action follows.
    ClickAt(150, 140);
    EXPECT_EQ(drop->GetState(), 1);
    EXPECT_EQ(m_pDialog->Take(), (Reports { "state 6 1" }));
    EXPECT_FALSE(drop->AllDisabled());
    // Enabling the control enables what the file disabled.
    drop->Enable(false);
    EXPECT_TRUE(drop->AllDisabled());
    drop->Enable(true);
    EXPECT_EQ(drop->GetEntryState(1), DROP_ENTRY_ENABLED);
}

TEST_F(DropMenus, EntriesFromCodeAndTheirLimits)
{
    struct Case
    {
        std::vector<std::string> entries;
        int32_t count;
        const char* first;
    };
    // An empty list leaves a count of 0 but a placeholder text in slot 0; 40 entries are cut to
    // 32.
    const Case cases[] = {
        { {}, 0, "n/a" },
        { { "One", "Two" }, 2, "One" },
        { std::vector<std::string>(40, "Many"), 32, "Many" },
    };
    for (const Case& c : cases) {
        IDropMenu* drop = Made(c_sFive);
        UStringList list;
        for (const std::string& e : c.entries)
            list.Add(e.c_str());
        drop->SetEntries(list);
        EXPECT_EQ(drop->GetEntryCount(), c.count);
        EXPECT_STREQ(drop->m_aEntries[0], c.first);
        EXPECT_EQ(drop->GetState(), 0);
    }
    // A layout of more entries keeps the first 32.
    std::string many;
    for (int n = 1; n <= 34; ++n)
        many += "Entry" + std::to_string(n) + "=E" + std::to_string(n) + "\n";
    EXPECT_EQ(Made(many)->GetEntryCount(), 32);
    EXPECT_STREQ(Made(many)->m_aEntries[31], "E32");
    IDropMenu* drop = Made(c_sFive);
    drop->SetSelection(40);
    // Selections out of range are clamped to the ends: 40 becomes 4, the last of five, and -3
    // becomes 0.
    EXPECT_EQ(drop->GetState(), 4);
    drop->SetSelection(-3);
    EXPECT_EQ(drop->GetState(), 0);
    EXPECT_STREQ(drop->GetEntryText(-1), "North");
    EXPECT_STREQ(drop->GetEntryText(3), "West");
    EXPECT_EQ(drop->GetEntryText(5), nullptr);
    // Entry texts keep 63 characters.
    UStringList longOne;
    longOne.Add(std::string(80, 'x').c_str());
    drop->SetEntries(longOne);
    EXPECT_EQ(std::string(drop->m_aEntries[0]).size(), 63u);
}

TEST_F(DropMenus, WithoutEntriesTheControlStartsDisabled)
{
    IDropMenu* drop = Made("");
    EXPECT_EQ(drop->GetEntryCount(), 0);
    EXPECT_FALSE(drop->IsEnabled());
    EXPECT_EQ(drop->GetEntryText(-1), nullptr);
    // Without an image nothing is made.
    Open("[CONTROL]\nType=DROPMENU\nID=9\nEntry1=A\n");
    EXPECT_EQ(m_pDialog->FindControl(9), nullptr);
}

TEST_F(DropMenus, AWindowOfRowsScrollsWhileThePointerRestsAtItsEnds)
{
    std::string entries = "ScrollNumVis=5\nScrollDelay=200\n";
    for (int n = 1; n <= 12; ++n)
        entries += "Entry" + std::to_string(n) + "=Bearing " + std::to_string(n * 30) + "\n";
    IDropMenu* drop = Made(entries);
    ClickAt(150, 110);
    ASSERT_TRUE(drop->IsOpen());
    EXPECT_FALSE(drop->GetScrollUp()->IsVisible());
    EXPECT_TRUE(drop->GetScrollDown()->IsVisible());
    // Only five slots exist on the screen.
    EXPECT_EQ(RectText(drop->GetRowRect(5)), "0,0,0,0");
    MoveTo(150, 190);
    // The pointer rests in the fifth slot, y 184 to 200. Twelve entries in five slots can scroll
    // by 12 - 5 = 7 at most. Ten steps of 250, each longer than the delay of 200, are more than
    // that needs, so the offset must also stop at the end.
    for (int step = 0; step < 10; ++step) {
        m_nNow += 250;
        m_ui.SetTime(m_nNow);
        Frame();
    }
    EXPECT_EQ(drop->GetScrollOffset(), 7);
    EXPECT_STREQ(drop->GetRowText(4)->GetText(), "Bearing 360");
    EXPECT_TRUE(drop->GetScrollUp()->IsVisible());
    EXPECT_FALSE(drop->GetScrollDown()->IsVisible());
    // Choosing the last slot chooses the twelfth entry.
    Release(150, 190);
    EXPECT_EQ(drop->GetValue(), 11);
    EXPECT_STREQ(drop->GetTitleText()->GetText(), "Bearing 360");
}

TEST_F(DropMenus, AMenuUpOpensAboveItsTitle)
{
    IDropMenu* drop = Made(std::string(c_sFive) + "MenuUp=TRUE\n");
    // Five rows of 16 and the bottom piece's half height (4) above the title.
    EXPECT_EQ(RectText(drop->GetRowRect(0)), "100,16,220,32");
    // The last row ends at 96, which leaves the 4 of the bottom piece before the title at 100.
    EXPECT_EQ(RectText(drop->GetRowRect(4)), "100,80,220,96");
    drop = Made(std::string(c_sFive) + "OffsetPop=0,-50\n");
    // The offset counts from the title's top, 100 - 50 = 50, not from the 120 where rows start by
    // default.
    EXPECT_EQ(drop->GetRowRect(0).top, 50);
    drop = Made(std::string(c_sFive) + "LocationPop=300,300\n");
    EXPECT_EQ(RectText(drop->GetRowRect(1)), "300,316,420,332");
}

} // namespace
