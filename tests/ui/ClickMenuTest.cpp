/*
 * Builds click menus and text cycles from layout text and checks what they show, hold and report.
 * A test opens a layout, fetches the control by its ID, and in most cases drives it through the
 * pointer or keyboard. Results are read from the control itself or from the reports its dialog
 * collected. Layout keys count items from 1, while the controls' indices and states count from 0,
 * so a click on Item3 is state 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IClickMenu.h"
#include "ui/ITxtOvly.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

class ClickMenus : public kvtest::ControlDialogTest
{
};

// Items of 10 pixel glyphs at (100, 100), 12 pixels apart.
std::string Menu(int items, const std::string& more = "")
{
    // The extra keys go ahead of the items but in the same section, so they may name items that
    // are only written below them.
    std::string layout = "[CONTROL]\nType=CLICKMENU\nID=9\nLocation=100,100\nLeading=2\n"
                         "ItemColor=200,200,200\nItemHiColor=255,255,0\n"
        + more;
    for (int n = 1; n <= items; ++n)
        layout += "Item" + std::to_string(n) + "=Item " + std::to_string(n) + "\nAction" + std::to_string(n)
            + "=Do" + std::to_string(n) + "\n";
    return layout;
}

TEST_F(ClickMenus, ItemsStackDownFromTheLocationUpToSixteen)
{
    Open(Menu(20, "Leading3=10\n"));
    IClickMenu* menu = Control<IClickMenu>(9);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetItemCount(), CLICKMENU_ITEMS_MAX);
    // A row is 10 pixels of glyph plus the leading of 2, hence 100, 112, 124. Leading3 replaces
    // the gap after the third item only: 124 + 10 + 10 = 144, and then 156 again.
    const int32_t tops[] = { 100, 112, 124, 144, 156 };
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(menu->GetItem(i), nullptr);
        EXPECT_EQ(menu->GetItem(i)->GetAnchor().y, tops[i]) << i;
        EXPECT_EQ(menu->GetItem(i)->GetId(), i);
    }
    EXPECT_STREQ(menu->GetItemAction(15), "Do16");
    EXPECT_EQ(menu->GetItem(16), nullptr);
    EXPECT_EQ(menu->GetState(), -1);
}

TEST_F(ClickMenus, TheItemUnderThePointerIsHighlighted)
{
    Open(Menu(3));
    IClickMenu* menu = Control<IClickMenu>(9);
    // Item 1 covers y 112 to 122, so 115 lies inside it.
    MoveTo(110, 115);
    EXPECT_EQ(menu->GetHilited(), 1);
    EXPECT_EQ(menu->GetItem(1)->m_cColor.GetValue(), UColor(255, 255, 0, 255).GetValue());
    MoveTo(400, 400);
    EXPECT_EQ(menu->GetHilited(), -1);
    EXPECT_EQ(menu->GetItem(1)->m_cColor.GetValue(), UColor(200, 200, 200, 255).GetValue());
}

TEST_F(ClickMenus, AClickChoosesTheItemAndPostsItsAction)
{
    ReportingDialog& dialog = Open(Menu(3));
    IClickMenu* menu = Control<IClickMenu>(9);
    Click(110, 127);
    // The action is posted, so a frame runs before the reports are taken.
    Frame();
    EXPECT_EQ(menu->GetState(), 2);
    EXPECT_EQ(dialog.Take(),
        (Reports { "focus 9", "change 9", "change 9", "state 9 2", "actuate 9", "action Do3" }));
}

TEST_F(ClickMenus, SlidingOffBeforeTheReleaseChoosesNothing)
{
    ReportingDialog& dialog = Open(Menu(3));
    IClickMenu* menu = Control<IClickMenu>(9);
    Press(110, 103);
    // The button is still held here. The press, the slide off and the release make the three
    // changes expected below, with no state, actuation or action among them.
    MoveTo(300, 300);
    EXPECT_EQ(menu->GetHilited(), -1);
    Release(300, 300);
    Frame();
    EXPECT_EQ(menu->GetState(), -1);
    EXPECT_EQ(dialog.Take(), (Reports { "focus 9", "change 9", "change 9", "change 9" }));
}

TEST_F(ClickMenus, ANumberedKeyCommandGivesEnterAnItemsAction)
{
    ReportingDialog& dialog = Open(Menu(3, "KeyCmd2=OKAY\n"));
    // KeyCmd2 ties the key to the second item, so Enter needs no pointer over the menu.
    Key(KEY_ENTER);
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "action Do2"), reports.end());
}

TEST_F(ClickMenus, LongActionsKeepThirtyOneCharacters)
{
    Open("[CONTROL]\nType=CLICKMENU\nID=9\nItem1=Long\nAction1=" + std::string(40, 'a') + "\n");
    EXPECT_EQ(std::string(Control<IClickMenu>(9)->GetItemAction(0)), std::string(31, 'a'));
}

// ---- text cycles

const char* const c_sCycle = R"([CONTROL]
Type=TEXTCYCLE
ID=7
Location=200,100
Item1=Ahead
Item2=Stop
Item3=Astern
Color=255,255,255
Disabled=90,90,90
Action=Telegraph
)";

class TextCycles : public kvtest::ControlDialogTest
{
protected:
    void RightClick(int32_t x, int32_t y)
    {
        MoveTo(x, y);
        // Button 1 is the right one. The events go straight to the top handler, after the move has
        // put the pointer in place.
        g_pTopHandler->DoMouseDown(UPoint { x, y }, 1, false, false);
        g_pTopHandler->DoMouseUp(UPoint { x, y }, 1, false, false);
    }
};

TEST_F(TextCycles, LeftClicksStepOnAndRightClicksBackBothWrapping)
{
    ReportingDialog& dialog = Open(c_sCycle);
    ITextCycle* cycle = Control<ITextCycle>(7);
    // "Ahead" is five glyphs of 8 pixels, 40 wide, so centring on x 200 puts its left edge at 180.
    ASSERT_NE(cycle->GetText(), nullptr);
    // Centred on the location.
    EXPECT_EQ(cycle->GetText()->Bounds().left, 180);
    std::vector<std::string> shown;
    // Three items, so the third click wraps from state 2 to 0; the right click then wraps back
    // from 0 to 2.
    for (int i = 0; i < 3; ++i) {
        Click(200, 105);
        shown.push_back(cycle->GetText()->GetText());
    }
    EXPECT_EQ(shown, (std::vector<std::string> { "Stop", "Astern", "Ahead" }));
    RightClick(200, 105);
    EXPECT_EQ(cycle->GetState(), 2);
    EXPECT_STREQ(cycle->GetText()->GetText(), "Astern");
    // The click area follows the text.
    EXPECT_EQ(cycle->GetSelect()->Bounds().left, 176);
    EXPECT_EQ(cycle->GetSelect()->Bounds().right, 224);
    Frame();
    const Reports reports = dialog.Take();
    // Three left clicks and one right click each actuate once.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "actuate 7"), 4);
    EXPECT_NE(std::find(reports.begin(), reports.end(), "state 7 2"), reports.end());
    EXPECT_EQ(reports.back(), "action Telegraph");
}

TEST_F(TextCycles, ADisabledCycleIgnoresClicksAndShowsItsDisabledColour)
{
    Open(c_sCycle);
    ITextCycle* cycle = Control<ITextCycle>(7);
    cycle->Enable(false);
    // The colour changes within Enable, with no frame run in between.
    EXPECT_EQ(cycle->GetText()->m_cColor.GetValue(), UColor(90, 90, 90, 255).GetValue());
    Click(200, 105);
    RightClick(200, 105);
    EXPECT_EQ(cycle->GetState(), 0);
    cycle->Enable(true);
    EXPECT_EQ(cycle->GetText()->m_cColor.GetValue(), UColor(255, 255, 255, 255).GetValue());
}

TEST_F(TextCycles, WithoutLocationOrItemsNothingIsBuilt)
{
    // Control 7 has an item but no location, control 8 a location but no items; either lack leaves
    // the text null.
    Open("[CONTROL]\nType=TEXTCYCLE\nID=7\nItem1=A\n[CONTROL]\nType=TEXTCYCLE\nID=8\nLocation=5,5\n");
    for (int id : { 7, 8 }) {
        ITextCycle* cycle = Control<ITextCycle>(id);
        EXPECT_EQ(cycle->GetText(), nullptr);
        cycle->SetState(1, false);
        cycle->Enable(false);
        // With no text on screen to click, the press is handed to the control directly. The state
        // set before it must survive, even though 1 is past control 7's only item.
        cycle->DoLButtonDown(nullptr, UPoint { 5, 5 }, false, false);
        EXPECT_EQ(cycle->GetState(), 1);
    }
}

} // namespace
