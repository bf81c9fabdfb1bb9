#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/UStringList.h"
#include "support/ControlDialog.h"
#include "ui/IMenu.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

using Reports = std::vector<std::string>;

using kvtest::RectText;

// Glyphs are 8 x 10: "Periscope" is 72 wide. Item 3 opens submenu 20, whose
// item 2 opens submenu 21.
const char* const c_sMenus = R"([MENU]
ID=3
ItemCnt=4
Item1=Periscope,11
Item2=Sonar
Item3=Depth
Item4=Radio,44
Submenu3=20
Inset=2
HiliteColor=0,0,255
TextColor=200,200,200
TextSelectColor=255,255,0
DisableColor=90,90,90
[SUBMENU]
ID=20
ItemCnt=2
Item1=Surface
Item2=Dive
Submenu2=21
Checkable=TRUE
Mutex=TRUE
[SUBMENU]
ID=21
ItemCnt=3
Item1=Periscope depth
Item2=Fifty
Item3=Deep
)";

// A control that writes down the states a menu gives it.
class MenuOwner : public IControl
{
public:
    MenuOwner()
        : IControl(77)
    {
    }
    void DoStateChange(int32_t state) override { m_aStates.push_back(state); }
    void DoMenuClose(int32_t menu) override { m_aClosed.push_back(menu); }
    std::vector<int32_t> m_aStates;
    std::vector<int32_t> m_aClosed;
};

class Menus : public kvtest::ControlDialogTest
{
protected:
    IMenu* OpenMenu(int32_t id, int32_t x, int32_t y)
    {
        m_ui.SetTime(m_nNow);
        IMenu* menu = m_pDialog->FindMenu(id);
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr)
            menu->Open(UPoint { x, y });
        return menu;
    }
    // The pointer over row n of an open menu.
    void Over(IMenu* menu, int32_t row)
    {
        URect b;
        menu->GetBounds(b);
        MoveTo(b.left + menu->GetItemArea().left + 3, b.top + menu->GetItemArea().top + row * 10 + 5);
    }
    // The pointer comes to rest over row n at the clock's own time: a pause
    // the test then waits is the pause the menu measures, however long the
    // steps before took in real time.
    void RestOver(IMenu* menu, int32_t row)
    {
        m_nNow = g_pClock->GetElapsed();
        Over(menu, row);
    }
    // Time passes by ms and a frame runs.
    void Wait(uint32_t ms)
    {
        m_nNow += ms;
        m_ui.SetTime(m_nNow);
        Frame();
    }
    uint32_t m_nNow = 1000;
};

TEST_F(Menus, AMenuSectionReadsItsItemsAndSubmenus)
{
    Open(c_sMenus);
    IMenu* menu = m_pDialog->FindMenu(3);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetOwnerHandler(), m_pDialog.get());
    ASSERT_EQ(menu->GetItemCount(), 4);
    EXPECT_STREQ(menu->GetItem(0)->text, "Periscope");
    EXPECT_EQ(menu->GetItem(0)->value, 11);
    EXPECT_EQ(menu->GetItem(1)->value, -1);
    IMenu* depth = menu->GetItem(2)->submenu;
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetId(), 20);
    EXPECT_EQ(depth->GetParentMenu(), menu);
    EXPECT_EQ(depth->GetData().flags, MENU_CHECKABLE | MENU_MUTEX);
    ASSERT_NE(depth->GetItem(1)->submenu, nullptr);
    EXPECT_EQ(depth->GetItem(1)->submenu->GetId(), 21);
    EXPECT_EQ(IMenu::Find(21), depth->GetItem(1)->submenu);
    EXPECT_FALSE(menu->IsOpen());
    // Closing the dialog deletes its menus with their submenus.
    m_pDialog->Close();
    EXPECT_EQ(IMenu::Find(3), nullptr);
    EXPECT_EQ(IMenu::Find(21), nullptr);
    m_pDialog.reset();
}

TEST_F(Menus, OpeningSizesThePlacesAndTakesTheMouse)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 100, 100);
    EXPECT_EQ(m_pDialog->Take(), (Reports { "menu open 3" }));
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_EQ(g_pTopHandler, menu);
    // 2 x inset + "Periscope" + " >" for the submenu; 4 rows and the insets.
    URect b;
    menu->GetBounds(b);
    EXPECT_EQ(RectText(b), "100,100,192,144");
    EXPECT_EQ(RectText(menu->GetItemArea()), "2,2,90,42");
    EXPECT_STREQ(menu->GetRowText(3)->GetText(), "Radio");
    EXPECT_NE(g_pCmpsitr->GetCapturedOverlay(), nullptr);
    menu->Close();
    EXPECT_EQ(g_pTopHandler, m_pDialog.get());
    EXPECT_EQ(g_pCmpsitr->GetCapturedOverlay(), nullptr);

    // Near the right edge the menu ends at the screen's edge; at the foot
    // it moves up.
    menu->Open(UPoint { 790, 590 });
    menu->GetBounds(b);
    EXPECT_EQ(RectText(b), "708,556,800,600");
}

TEST_F(Menus, TheRowUnderThePointerIsChosenByAPress)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 100, 100);
    m_pDialog->Take();
    Over(menu, 1);
    EXPECT_EQ(menu->GetHilitedItem(), 1);
    EXPECT_TRUE(menu->GetHiliteBar()->IsVisible());
    EXPECT_EQ(menu->GetHiliteBar()->Bounds().top, 12);
    EXPECT_EQ(menu->GetRowText(1)->m_cColor.GetValue(), UColor(255, 255, 0, 255).GetValue());
    EXPECT_EQ(menu->GetRowText(0)->m_cColor.GetValue(), UColor(200, 200, 200, 255).GetValue());
    // Off the rows nothing is highlighted.
    MoveTo(300, 300);
    EXPECT_EQ(menu->GetHilitedItem(), -1);
    Over(menu, 3);
    g_pTopHandler->DoMouseDown(ICmpsitr::GetCursorPos(), 0, false, false);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(m_pDialog->Take(), (Reports { "menu select 3 3" }));
    // Opened by a press, chosen by the release over a row.
    menu->Open(UPoint { 100, 100 });
    Over(menu, 0);
    g_pTopHandler->DoMouseUp(ICmpsitr::GetCursorPos(), 0, false, false);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(m_pDialog->Take(), (Reports { "menu open 3", "menu select 3 0" }));
}

TEST_F(Menus, ADisabledItemCannotBeHighlightedOrChosen)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 100, 100);
    menu->EnableItem(1, true);
    EXPECT_EQ(menu->GetRowText(1)->m_cColor.GetValue(), UColor(90, 90, 90, 255).GetValue());
    Over(menu, 1);
    EXPECT_EQ(menu->GetHilitedItem(), -1);
    m_pDialog->Take();
    g_pTopHandler->DoMouseUp(ICmpsitr::GetCursorPos(), 0, false, false);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_TRUE(m_pDialog->Take().empty());
}

TEST_F(Menus, APressOutsideEveryMenuClosesTheChain)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 100, 100);
    Over(menu, 2);
    Wait(300);
    IMenu* depth = menu->GetItem(2)->submenu;
    ASSERT_TRUE(depth->IsOpen());
    m_pDialog->Take();
    Press(600, 500);
    EXPECT_FALSE(depth->IsOpen());
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(g_pTopHandler, m_pDialog.get());
    EXPECT_EQ(m_pDialog->Take(), (Reports { "menu close 20" }));
}

// A key pressed with a menu and its submenu open closes them both, as a
// press beside them does, and goes on to the dialog beneath: the key a
// player uses to leave a screen is never lost to a menu left open on it.
TEST_F(Menus, AKeyClosesTheOpenMenusAndReachesTheDialogBeneath)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 100, 100);
    Over(menu, 2);
    Wait(300);
    IMenu* depth = menu->GetItem(2)->submenu;
    MoveTo(600, 500);
    ASSERT_TRUE(depth->IsOpen());
    m_pDialog->Take();
    constexpr uint32_t keyF2 = 60;
    IHandler::RouteKeyDown(keyF2, false, false);
    EXPECT_FALSE(depth->IsOpen());
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(g_pTopHandler, m_pDialog.get());
    EXPECT_EQ(m_pDialog->Take(), (Reports { "menu close 20" }));
    EXPECT_EQ(m_pDialog->m_anPressedKeys[0], (int32_t)keyF2) << "the key stopped at the menu";
    IHandler::RouteKeyUp(keyF2, false, false);
    EXPECT_EQ(m_pDialog->m_anPressedKeys[0], 0);
}

TEST_F(Menus, SubmenusOpenAfterAPauseBesideTheirRow)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 100, 100);
    IMenu* depth = menu->GetItem(2)->submenu;
    Over(menu, 2);
    Wait(200);
    EXPECT_FALSE(depth->IsOpen());
    Wait(150);
    ASSERT_TRUE(depth->IsOpen());
    URect b;
    depth->GetBounds(b);
    // At the right edge of the menu, level with the row.
    EXPECT_EQ(b.left, 192);
    EXPECT_EQ(b.top, 122);
    EXPECT_EQ(g_pTopHandler, depth);
    // Back over the parent's first row: the parent highlights it and the
    // submenu closes.
    Over(depth, 0);
    EXPECT_EQ(depth->GetHilitedItem(), 0);
    MoveTo(110, 105);
    EXPECT_EQ(menu->GetHilitedItem(), 0);
    EXPECT_FALSE(depth->IsOpen());
    EXPECT_EQ(g_pTopHandler, menu);
}

TEST_F(Menus, AChoiceInASubmenuGoesToTheOwnerAsSubmenuAndItem)
{
    Open(c_sMenus);
    IMenu* menu = m_pDialog->FindMenu(3);
    MenuOwner owner;
    menu->SetOwnerHandler(nullptr);
    menu->SetOwningControl(&owner);
    menu->Open(UPoint { 100, 100 });
    IMenu* depth = menu->GetItem(2)->submenu;
    RestOver(menu, 2);
    Wait(300);
    RestOver(depth, 1);
    Wait(300);
    IMenu* fathoms = depth->GetItem(1)->submenu;
    ASSERT_TRUE(fathoms->IsOpen());
    Over(fathoms, 2);
    g_pTopHandler->DoMouseDown(ICmpsitr::GetCursorPos(), 0, false, false);
    EXPECT_EQ(owner.m_aStates, (std::vector<int32_t> { 21 * 256 + 2 }));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(g_pTopHandler, m_pDialog.get());
    // A choice in the root itself is the item.
    menu->Open(UPoint { 100, 100 });
    Over(menu, 1);
    g_pTopHandler->DoMouseDown(ICmpsitr::GetCursorPos(), 0, false, false);
    EXPECT_EQ(owner.m_aStates.back(), 1);
    menu->SetOwningControl(nullptr);
    menu->SetOwnerHandler(m_pDialog.get());
}

TEST_F(Menus, ChecksFollowCheckableAndMutex)
{
    struct Case
    {
        const char* keys;
        std::vector<int32_t> choices;
        std::vector<uint32_t> checked; // per item after the choices
    };
    const Case cases[] = {
        { "Checkable=TRUE\nMutex=TRUE\n", { 2, 0, 0 }, { 1, 0, 0 } },
        { "Checkable=TRUE\nMutex=TRUE\n", { 1, 2 }, { 0, 0, 1 } },
        { "Checkable=TRUE\n", { 1, 2, 1 }, { 0, 0, 1 } },
        { "Checkable=TRUE\n", { 0 }, { 1, 0, 0 } },
        { "", { 0, 1 }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        Open(std::string("[MENU]\nID=5\nItemCnt=3\nItem1=A\nItem2=B\nItem3=C\n") + c.keys);
        IMenu* menu = m_pDialog->FindMenu(5);
        for (int32_t choice : c.choices)
            menu->SelectItem(choice);
        for (int32_t n = 0; n < 3; ++n)
            EXPECT_EQ(
                (menu->GetItem(n)->flags & MENU_ITEM_CHECKED) != 0, c.checked[static_cast<size_t>(n)] != 0)
                << c.keys << " item " << n;
    }
}

TEST_F(Menus, ATallMenuShowsWhatFitsAndScrollsAtItsEnds)
{
    std::string layout = "[MENU]\nID=6\nItemCnt=70\nInset=0\n";
    for (int n = 1; n <= 70; ++n)
        layout += "Item" + std::to_string(n) + "=Line " + std::to_string(n) + "\n";
    Open(layout);
    IMenu* menu = OpenMenu(6, 10, 0);
    EXPECT_EQ(menu->GetDisplayedRows(), 60);
    EXPECT_EQ(menu->GetScrollRange(), 10);
    URect b;
    menu->GetBounds(b);
    EXPECT_EQ(b.Height(), 600);
    // The last row holds the down arrow; resting on it scrolls one item per
    // eighth of a second, never past the end.
    EXPECT_STREQ(menu->GetRowText(59)->GetText(), "");
    Over(menu, 59);
    Wait(100);
    EXPECT_EQ(menu->GetFirstDisplayed(), 0);
    Wait(60);
    EXPECT_EQ(menu->GetFirstDisplayed(), 1);
    EXPECT_STREQ(menu->GetRowText(0)->GetText(), "");
    EXPECT_STREQ(menu->GetRowText(1)->GetText(), "Line 3");
    for (int i = 0; i < 20; ++i)
        Wait(200);
    EXPECT_EQ(menu->GetFirstDisplayed(), 10);
    EXPECT_STREQ(menu->GetRowText(59)->GetText(), "Line 70");
    // A row that shows an arrow is never chosen.
    m_pDialog->Take();
    menu->SelectItem(menu->GetFirstDisplayed());
    EXPECT_TRUE(m_pDialog->Take().empty());
    EXPECT_TRUE(menu->IsOpen());
}

TEST_F(Menus, ASubmenuCrossingTheRightEdgeOpensLeftOfItsParent)
{
    Open(c_sMenus);
    IMenu* menu = OpenMenu(3, 700, 100);
    URect b;
    menu->GetBounds(b);
    EXPECT_EQ(b.right, 792);
    Over(menu, 2);
    Wait(300);
    IMenu* depth = menu->GetItem(2)->submenu;
    ASSERT_TRUE(depth->IsOpen());
    URect s;
    depth->GetBounds(s);
    EXPECT_EQ(s.right, b.left);
}

TEST_F(Menus, BadSectionsMakeNoMenuOrNoSubmenu)
{
    Open("[MENU]\nID=8\n[MENU]\nID=9\nItemCnt=2\nItem1=Self\nSubmenu1=9\nItem2=Other\nSubmenu2=30\n"
         "[SUBMENU]\nID=30\nItemCnt=0\n");
    EXPECT_EQ(m_pDialog->FindMenu(8), nullptr);
    IMenu* menu = m_pDialog->FindMenu(9);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetItem(0)->submenu, nullptr);
    EXPECT_EQ(menu->GetItem(1)->submenu, nullptr);
    EXPECT_EQ(menu->GetParentMenu(), nullptr);
}

TEST_F(Menus, AnImageGivesTheRowsTheHeightOfItsMiddleBand)
{
    struct Case
    {
        const char* keys;
        int32_t itemHeight, menuHeight;
    };
    const Case cases[] = {
        // Half the band's height; the caps give half theirs together.
        { "UVTop=0,0,64,8\nUVMiddle=0,8,64,40\nUVBottom=0,40,64,48\n", 16, 3 * 16 + 8 },
        // No middle band: a row is a line of text high.
        { "UVTop=0,0,64,8\nUVBottom=0,40,64,48\n", 10, 3 * 10 + 8 },
        { "UVMiddle=0,8,64,9\n", 10, 3 * 10 },
    };
    for (const Case& c : cases) {
        Open(std::string("[MENU]\nID=5\nItemCnt=3\nItem1=A\nItem2=B\nItem3=C\nImage=Parts\n") + c.keys);
        IMenu* menu = OpenMenu(5, 50, 50);
        ASSERT_TRUE(menu->IsOpen()) << c.keys;
        EXPECT_EQ(menu->GetItemHeight(), c.itemHeight) << c.keys;
        URect b;
        menu->GetBounds(b);
        EXPECT_EQ(b.Height(), c.menuHeight) << c.keys;
        // The first row follows the pointer.
        MoveTo(0, 0);
        Over(menu, 0);
        EXPECT_EQ(menu->GetHilitedItem(), 0) << c.keys;
        menu->Close();
    }
}

TEST_F(Menus, ItemsFromCodeReplaceTheLayoutsItems)
{
    Open(c_sMenus);
    IMenu* menu = m_pDialog->FindMenu(21);
    UStringList texts;
    texts.Add("U-47");
    texts.Add("U-99");
    const std::vector<int32_t> values = { 47, 99 };
    auto block = std::make_shared<int>(5);
    const std::vector<std::shared_ptr<void>> data = { block, nullptr };
    menu->SetItems(texts, &values, &data);
    ASSERT_EQ(menu->GetItemCount(), 2);
    EXPECT_EQ(menu->GetItem(1)->value, 99);
    EXPECT_EQ(menu->GetItem(0)->data.get(), block.get());
    UStringList out;
    menu->GetItemTexts(out);
    EXPECT_STREQ(out.GetString(1), "U-99");
    EXPECT_EQ(menu->GetCheckedItem(), -1);
}

} // namespace
