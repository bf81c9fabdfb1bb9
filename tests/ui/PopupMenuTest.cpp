/*
 * Lays out a three-item menu and the popup button that owns it, then checks them together through
 * simulated mouse input. Popup() builds the layout text, Open() turns it into controls, and the
 * tests reach the button by its id 5 and the menu through IMenu::Find(3). A click opens the menu,
 * and choosing a row closes it and sets the button's state, caption and check mark.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UStringList.h"
#include "support/ControlDialog.h"
#include "ui/IMenu.h"
#include "ui/IPopupMenu.h"
#include "ui/ITxtOvly.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

// Rows 10 high under an inset of 2; the button is 100,100 to 200,120.
std::string Popup(const std::string& more)
{
    // MenuID=3 is what ties the button to the [MENU] section with ID=3. The extra lines go at the
    // end, so they fall into the [CONTROL] section.
    return "[MENU]\nID=3\nItemCnt=3\nItem1=Surface\nItem2=Periscope\nItem3=Deep\nInset=2\nCheckable=TRUE\n"
           "Mutex=TRUE\n[CONTROL]\nType=POPUPMENU\nImage=Parts\nBounds=100,100,200,120\nID=5\nText=Depth\n"
           "MenuID=3\nAction=Pick\n"
        + more;
}

class PopupMenus : public kvtest::ControlDialogTest
{
protected:
    std::string Caption(IPopupMenu* button) { return button->GetTextOverlay()->GetText(); }
    // A press on a row of the open menu.
    void ChooseRow(IMenu* menu, int row)
    {
        URect b;
        menu->GetBounds(b);
        // Aims at the middle of the row. With the menu's top at 120, row 1 is pressed at 120 + 2 +
        // 10 + 5 = 137.
        Press(b.left + 5, b.top + 2 + row * 10 + 5);
        Release(b.left + 5, b.top + 2 + row * 10 + 5);
    }
};

TEST_F(PopupMenus, AClickOpensTheMenuUnderTheButtonAndAChoiceBecomesTheCaption)
{
    ReportingDialog& dialog = Open(Popup(""));
    IPopupMenu* button = Control<IPopupMenu>(5);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Caption(button), "Depth");
    Press(150, 110);
    Release(150, 110);
    IMenu* menu = IMenu::Find(3);
    ASSERT_TRUE(menu->IsOpen());
    URect b;
    menu->GetBounds(b);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, 120);
    dialog.Take();
    ChooseRow(menu, 1);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_EQ(Caption(button), "Periscope");
    EXPECT_STREQ(button->GetText(), "Periscope");
    EXPECT_EQ(menu->GetCheckedItem(), 1);
    // The action is reported by a frame, not by the release itself, so one must run before the
    // reports are taken.
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "state 5 1"), reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), "action Pick"), reports.end());
    // The check mark moves with the next choice.
    Click(150, 110);
    ChooseRow(menu, 2);
    EXPECT_EQ(menu->GetCheckedItem(), 2);
    EXPECT_EQ(Caption(button), "Deep");
}

TEST_F(PopupMenus, MenuUpOpensTheMenuAboveTheButton)
{
    Open(Popup("MenuUp=TRUE\n"));
    IPopupMenu* button = Control<IPopupMenu>(5);
    Click(150, 110);
    IMenu* menu = IMenu::Find(3);
    ASSERT_TRUE(menu->IsOpen());
    URect b;
    menu->GetBounds(b);
    EXPECT_EQ(b.bottom, 100);
    EXPECT_EQ(button->GetMenuPoint().y, b.top);
}

TEST_F(PopupMenus, StaticTextKeepsTheLayoutsCaption)
{
    // InitFromMenu would replace the caption with a menu item, but StaticText overrides it. The
    // state still follows the choice.
    Open(Popup("StaticText=TRUE\nInitFromMenu=TRUE\n"));
    IPopupMenu* button = Control<IPopupMenu>(5);
    EXPECT_EQ(Caption(button), "Depth");
    Click(150, 110);
    ChooseRow(IMenu::Find(3), 2);
    EXPECT_EQ(button->GetState(), 2);
    EXPECT_EQ(Caption(button), "Depth");
}

TEST_F(PopupMenus, AttachingTakesTheItemAtTheStateOrTheFirst)
{
    // Default counts from 1, so 3 gives state 2, the item "Deep".
    Open(Popup("InitFromMenu=TRUE\nDefault=3\n"));
    IPopupMenu* button = Control<IPopupMenu>(5);
    EXPECT_EQ(Caption(button), "Deep");
    // Written straight into the field so that AttachMenu() itself meets a state beyond the three
    // items and falls back to item 0.
    button->m_nState = 7;
    button->AttachMenu();
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_EQ(Caption(button), "Surface");
    EXPECT_EQ(IMenu::Find(3)->GetCheckedItem(), 0);
    // A menu with no items gives an empty caption.
    IMenu::Find(3)->SetItems(UStringList());
    button->AttachMenu();
    EXPECT_EQ(Caption(button), "");
}

TEST_F(PopupMenus, WithoutItsMenuTheButtonDoesNothing)
{
    // Points the button at menu 4, which does not exist, while menu 3 stays in the layout. Both
    // calls of Popup("") give equal text, so the position found in one fits the other.
    ReportingDialog& dialog = Open(Popup("").replace(Popup("").find("MenuID=3"), 8, "MenuID=4"));
    IPopupMenu* button = Control<IPopupMenu>(5);
    dialog.Take();
    Click(150, 110);
    EXPECT_FALSE(IMenu::Find(3)->IsOpen());
    EXPECT_EQ(Caption(button), "Depth");
    button->SetState(2, false);
    EXPECT_EQ(Caption(button), "Depth");
}

TEST_F(PopupMenus, TheButtonTakesItsMenuWithIt)
{
    Open(Popup(""));
    delete Control<IPopupMenu>(5);
    EXPECT_EQ(IMenu::Find(3), nullptr);
}

} // namespace
