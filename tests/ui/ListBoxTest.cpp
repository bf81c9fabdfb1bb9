/*
 * Builds list boxes from layout text, drives them with simulated clicks, keys and wheel turns, and
 * reads back the rows, the scroll bar, the selection bar and the reports the dialog received. A
 * list shows its rows through a fixed set of slots: slot n holds row GetTopRow() + n, so slot and
 * row numbers agree only while the list is not scrolled. Time is set by hand, because the gap
 * between two presses decides whether they are a double click.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/UFileProfile.h"
#include "engine/UStringList.h"
#include "support/ControlDialog.h"
#include "support/ExpectFatal.h"
#include "ui/IImgOvly.h"
#include "ui/IListBox.h"
#include "ui/ISlider.h"
#include "ui/ITxtOvly.h"

namespace {

using kvtest::ReportingDialog;
using Reports = std::vector<std::string>;

using kvtest::RectText;

UStringList Strings(const std::vector<std::string>& texts)
{
    UStringList list;
    for (const std::string& t : texts)
        list.Add(t.c_str());
    return list;
}

std::string Numbered(int n)
{
    return "Row " + std::to_string(n);
}

// Five row slots of 20 pixels (the text area is 101..301 x 101..201), a
// vertical scroll bar down the right side, two text columns.
const char* const c_sList = R"([CONTROL]
Type=LISTBOX
Bounds=100,100,300,202
ID=3
Image=Parts
Scroll=0,0,16,64
Thumb=16,0,32,16
ScrollBounds=284,100,300,202
UpUp=32,0,48,16
DownUp=32,16,48,32
ItemHeight=20
TextColor=200,200,200
TextSelectColor=255,255,0
SelectStyle=Fill
SelectColor=0,0,128
BackgroundColor=10,10,10
Col1Width=80
Col2Width=100
Action=Chosen
)";

class ListBoxes : public kvtest::ControlDialogTest
{
protected:
    IListBox* Filled(int rows, const std::string& extra = "")
    {
        // The extra lines join the same section, because c_sList ends inside its one [CONTROL]
        // with a line break.
        Open(std::string(c_sList) + extra);
        IListBox* list = Control<IListBox>(3);
        std::vector<std::string> texts;
        for (int i = 0; i < rows; ++i)
            texts.push_back(Numbered(i));
        list->SetColumn(Strings(texts), 0);
        // Drops the reports made by opening and filling, so that a test sees only those of its own
        // input.
        m_pDialog->Take();
        return list;
    }
    std::string Slot(IListBox* list, int32_t column, int32_t slot)
    {
        // The slot and column must exist, as GetRowOverlay gives null for others, and the column
        // must hold text for the cast to be right.
        return static_cast<ITxtOvly*>(list->GetRowOverlay(column, slot))->GetText();
    }
    // Presses in a row slot a third of a second after the last press, so
    // that two presses are never taken for a double click.
    void ClickSlot(int32_t slot)
    {
        m_nNow += 400;
        m_ui.SetTime(m_nNow);
        // Slot 0 covers y 101 to 121, so 111 is its middle; slot 4 is pressed at 191. The x of 110
        // lies in the first column, clear of the scroll bar at 284.
        Click(110, 111 + 20 * slot);
    }
    uint32_t m_nNow = 2000;
};

TEST_F(ListBoxes, TheSectionBuildsSlotsColumnsAndScrollBar)
{
    Open(c_sList);
    IListBox* list = Control<IListBox>(3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetVisibleRows(), 5);
    EXPECT_EQ(list->m_nListColumnCnt, 2);
    EXPECT_EQ(list->GetState(), 0);
    URect r;
    list->GetBounds(r);
    EXPECT_EQ(RectText(r), "100,100,300,202");
    // Slot anchors: 2 pixels right of each column's left edge.
    EXPECT_EQ(static_cast<ITxtOvly*>(list->GetRowOverlay(0, 2))->GetAnchor().x, 103);
    // Half the font's leading down from the slot's top.
    EXPECT_EQ(static_cast<ITxtOvly*>(list->GetRowOverlay(0, 2))->GetAnchor().y,
        141 + g_pEngine->GetFontLeading(0) / 2);
    // The second column starts at 101 + 80 = 181, and the 2 pixels of indent give 183.
    EXPECT_EQ(static_cast<ITxtOvly*>(list->GetRowOverlay(1, 0))->GetAnchor().x, 183);
    // Only columns 0 and 1 exist; asking for another gives null.
    EXPECT_EQ(list->GetRowOverlay(2, 0), nullptr);
    // The scroll bar is the list's child with the id shifted by 8 bits,
    // paging by the visible rows, hidden while every row fits.
    IScrollBar* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetId(), 3 * 256);
    EXPECT_EQ(bar->m_nPageMode, 5);
    EXPECT_FALSE(bar->IsShown());
    // This is the bar before any rows are set. Once the list is filled its right edge is 300, or
    // 284 beside a visible scroll bar, as a later test checks.
    EXPECT_EQ(RectText(list->GetSelectionOverlay()->Bounds()), "101,101,301,121");
}

TEST_F(ListBoxes, KeysMoveTheSelectionAndScrollItIntoView)
{
    IListBox* list = Filled(20);
    ReportingDialog& dialog = *m_pDialog;
    IScrollBar* bar = list->GetScrollBar();
    EXPECT_TRUE(bar->IsShown());
    // The largest top row is the row count less the slots: 20 - 5 = 15.
    EXPECT_EQ(bar->GetMax(), 15);
    ClickSlot(4);
    EXPECT_EQ(list->GetState(), 4);
    // Key 208 moves the choice down a row. Row 5 lies just below the last slot, so the list
    // scrolls by one, no further than needed to show it.
    Key(208);
    EXPECT_EQ(list->GetState(), 5);
    EXPECT_EQ(bar->GetValue(), 1);
    EXPECT_EQ(list->GetTopRow(), 1);
    EXPECT_EQ(Slot(list, 0, 0), "Row 1");
    EXPECT_EQ(Slot(list, 0, 4), "Row 5");
    // The selection bar follows its row to the last slot.
    EXPECT_EQ(list->GetSelectionOverlay()->Bounds().top, 181);
    // A page is the visible rows less one; the chosen row 5 is now on top.
    Key(KEY_PAGE_DOWN);
    EXPECT_EQ(list->GetTopRow(), 5);
    EXPECT_EQ(list->GetSelectionOverlay()->Bounds().top, 101);
    // Paging moves the view and leaves the choice alone: the top goes from 5 to 9, row 5 is now
    // above the view and its bar is hidden.
    Key(KEY_PAGE_DOWN);
    EXPECT_EQ(list->GetTopRow(), 9);
    EXPECT_FALSE(list->GetSelectionOverlay()->IsVisible());
    // Two more pages would reach 13 and then 17, but the top row stops at 15.
    Key(KEY_PAGE_DOWN);
    Key(KEY_PAGE_DOWN);
    EXPECT_EQ(list->GetTopRow(), 15);
    EXPECT_EQ(Slot(list, 0, 4), "Row 19");
    // Key 200 moves the choice up from row 5, not from the rows in view, and the list jumps back
    // so that row 4 is on top.
    Key(200);
    EXPECT_EQ(list->GetState(), 4);
    EXPECT_EQ(list->GetTopRow(), 4);
    Key(KEY_PAGE_UP);
    EXPECT_EQ(list->GetTopRow(), 0);
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_EQ(reports.front(), "focus 3");
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "state 3 5"), 1);
    // Row 4 was chosen twice, by the first click and by key 200. Paging sent no state reports.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "state 3 4"), 2);
}

TEST_F(ListBoxes, TheWheelAndTheArrowsScrollTheRows)
{
    IListBox* list = Filled(8);
    // Eight rows in five slots leave 3 as the largest top row. Each turn of -120 scrolls one row,
    // so the fourth has no effect.
    Wheel(150, 150, -120);
    EXPECT_EQ(list->GetTopRow(), 1);
    Wheel(150, 150, -120);
    Wheel(150, 150, -120);
    Wheel(150, 150, -120);
    EXPECT_EQ(list->GetTopRow(), 3);
    Wheel(150, 150, 120);
    EXPECT_EQ(list->GetTopRow(), 2);
    m_ui.SetTime(10000);
    // This point is in the up arrow, the top 16 pixels of the scroll bar. The arrow is still held
    // down when the frame runs, and the list scrolls from 2 to 1.
    Press(290, 108);
    Frame();
    EXPECT_EQ(list->GetTopRow(), 1);
    Release(290, 108);
}

TEST_F(ListBoxes, ResizingMakesOrDropsRowSlotsAndMovingTakesEverythingAlong)
{
    IListBox* list = Filled(20);
    IScrollBar* bar = list->GetScrollBar();
    // Sixty pixels hold three slots of 20, so slots 3 and 4 go. The scroll range grows to 20 - 3 =
    // 17 and the page follows the slot count.
    list->Resize(200, 60);
    EXPECT_EQ(list->GetVisibleRows(), 3);
    EXPECT_EQ(list->GetRowOverlay(0, 3), nullptr);
    EXPECT_EQ(bar->GetMax(), 17);
    EXPECT_EQ(bar->m_nPageMode, 3);
    URect r;
    list->GetBounds(r);
    EXPECT_EQ(RectText(r), "100,100,300,160");
    bar->GetBounds(r);
    EXPECT_EQ(RectText(r), "284,100,300,160");
    list->Resize(240, 142);
    EXPECT_EQ(list->GetVisibleRows(), 7);
    ASSERT_NE(list->GetRowOverlay(1, 6), nullptr);
    // The last column takes the 40 pixels of width: its rows, old and new,
    // are cut only at its new end.
    EXPECT_EQ(list->m_aListColumns[0].m_nWidth, 80);
    EXPECT_EQ(list->m_aListColumns[1].m_nWidth, 140);
    for (int32_t slot : { 0, 6 })
        EXPECT_EQ(static_cast<ITxtOvly*>(list->GetRowOverlay(1, slot))->m_nMaxWidth, 140) << slot;
    // A slot made by the resize is filled at once, without waiting for a scroll.
    EXPECT_EQ(Slot(list, 0, 6), "Row 6");
    bar->GetBounds(r);
    // The bar keeps its width of 16 and stays at the right edge: 100 + 240 = 340, less 16 is 324.
    EXPECT_EQ(RectText(r), "324,100,340,242");
    list->MoveTo(UPoint { 50, 60 });
    list->GetBounds(r);
    EXPECT_EQ(RectText(r), "50,60,290,202");
    bar->GetBounds(r);
    EXPECT_EQ(RectText(r), "274,60,290,202");
    // The new left edge 50, 1 pixel of margin and 2 of indent.
    EXPECT_EQ(static_cast<ITxtOvly*>(list->GetRowOverlay(0, 0))->GetAnchor().x, 53);
    // A click finds its row where the list now is.
    for (int32_t row : { 2, 1 }) {
        m_nNow += 400;
        m_ui.SetTime(m_nNow);
        // Row 2 is pressed first because row 0 is already chosen and would prove nothing. With the
        // list at y 60, slot 2 covers 101 to 121 and the press is at 107.
        Click(60, 62 + 20 * row + 5);
        EXPECT_EQ(list->GetState(), row);
    }
}

TEST_F(ListBoxes, FewRowsHideTheScrollBarAndLeaveEmptySlots)
{
    IListBox* list = Filled(3);
    EXPECT_FALSE(list->GetScrollBar()->IsShown());
    // Three rows less five slots would be negative; the range stops at 0.
    EXPECT_EQ(list->GetScrollBar()->GetMax(), 0);
    EXPECT_EQ(list->GetSelectionOverlay()->Bounds().right, 300);
    EXPECT_TRUE(list->GetSelectionOverlay()->IsVisible());
    EXPECT_EQ(Slot(list, 0, 2), "Row 2");
    EXPECT_EQ(Slot(list, 0, 3), "");
    EXPECT_EQ(Slot(list, 0, 4), "");
    // More rows show it again; the selection ends at its left edge.
    list->AddItem("Row 3", 0, -1);
    list->AddItem("Row 4", 0, -1);
    list->AddItem("Row 5", 0, -1);
    // Five rows would still fit the five slots; the sixth brings the bar back.
    EXPECT_TRUE(list->GetScrollBar()->IsShown());
    EXPECT_EQ(list->GetSelectionOverlay()->Bounds().right, 284);
}

TEST_F(ListBoxes, ClicksChooseRowsAndADoubleClickActuates)
{
    struct Case
    {
        const char* extra;
        Reports again; // a second click on the chosen row
    };
    const Case cases[] = {
        { "", {} },
        { "NotifyAlways=TRUE\n", { "state 3 1" } },
    };
    for (const Case& c : cases) {
        // Each case opens a new dialog, so the list has no focus and the first click reports it
        // again.
        IListBox* list = Filled(4, c.extra);
        ClickSlot(1);
        EXPECT_EQ(m_pDialog->Take(), (Reports { "focus 3", "state 3 1" })) << c.extra;
        // Row 1 is already chosen, so this click reports nothing unless NotifyAlways is set.
        ClickSlot(1);
        EXPECT_EQ(m_pDialog->Take(), c.again) << c.extra;
        // Two presses within the double-click time: the second actuates
        // without a state report.
        Click(110, 131);
        Frame();
        EXPECT_EQ(m_pDialog->Take(), (Reports { "actuate 3", "action Chosen" })) << c.extra;
        EXPECT_EQ(list->GetState(), 1);
        // Below the last row nothing is chosen.
        ClickSlot(4);
        // Four rows fill slots 0 to 3, so slot 4 is empty and row 1 stays chosen.
        EXPECT_EQ(list->GetState(), 1);
    }
}

TEST_F(ListBoxes, WithoutSelectStyleNeitherMouseNorKeysChoose)
{
    Open("[CONTROL]\nType=LISTBOX\nBounds=0,0,100,50\nID=4\n");
    IListBox* list = Control<IListBox>(4);
    list->SetColumn(Strings({ "a", "b", "c" }), 0);
    EXPECT_EQ(list->GetState(), 0);
    m_ui.SetTime(3000);
    Click(10, 25);
    EXPECT_EQ(list->GetState(), 0);
    // Focus is given directly so that the key reaches the list; otherwise the next check could
    // pass without testing anything.
    list->SetFocus(true);
    Key(208);
    EXPECT_EQ(list->GetState(), 0);
    EXPECT_EQ(list->GetSelectionOverlay(), nullptr);
}

TEST_F(ListBoxes, SlotsAndColumnsKeepTheirBounds)
{
    struct Case
    {
        const char* layout;
        int32_t slots, columns, width0;
    };
    const Case cases[] = {
        // Rows of 10 in a list 1000 high: only 64 slots.
        { "Bounds=0,0,200,1000\n", 64, 1, 198 },
        // No Col1Width: one column as wide as the list, less the margins.
        { "Bounds=0,0,200,100\nItemHeight=11\nMargins=FALSE\n", 8, 1, 200 },
        { "Bounds=0,0,200,100\nItemHeight=20\nCol1Width=50\nCol2Width=60\nCol3Width=70\nCol5Width=1\n", 4, 3,
            50 },
        // Seventeen columns: the first sixteen are kept.
        { "Bounds=0,0,200,100\nItemHeight=20\nCol1Width=9\nCol2Width=9\nCol3Width=9\nCol4Width=9\nCol5Width="
          "9\n"
          "Col6Width=9\nCol7Width=9\nCol8Width=9\nCol9Width=9\nCol10Width=9\nCol11Width=9\nCol12Width=9\n"
          "Col13Width=9\nCol14Width=9\nCol15Width=9\nCol16Width=9\nCol17Width=9\n",
            4, 16, 9 },
    };
    for (const Case& c : cases) {
        Open(std::string("[CONTROL]\nType=LISTBOX\nID=5\n") + c.layout);
        IListBox* list = Control<IListBox>(5);
        ASSERT_NE(list, nullptr) << c.layout;
        // Slots are whole rows in the height less 2 pixels: 98 / 20 gives 4. Margins=FALSE widens
        // the column to 200 but leaves this alone, since 98 / 11 gives 8 where 100 / 11 would give
        // 9.
        EXPECT_EQ(list->GetVisibleRows(), c.slots) << c.layout;
        // Columns are counted up to the first missing width, so Col5Width without Col4Width is
        // ignored and three remain.
        EXPECT_EQ(list->m_nListColumnCnt, c.columns) << c.layout;
        EXPECT_EQ(list->m_aListColumns[0].m_nWidth, c.width0) << c.layout;
    }
}

TEST_F(ListBoxes, TabbedRowsFillTheTextColumnsLeftToRight)
{
    Open("[CONTROL]\nType=LISTBOX\nBounds=0,0,300,100\nID=6\nCol1Width=100\nCol2Width=200\n");
    IListBox* list = Control<IListBox>(6);
    list->AddTabbedRows(Strings({ "one\ttwo\tthree", "alone" }));
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_STREQ(list->GetItemText(0, 0), "one");
    // The last text column takes the rest of the line, further tabs included.
    EXPECT_STREQ(list->GetItemText(0, 1), "two\tthree");
    EXPECT_STREQ(list->GetItemText(1, 0), "alone");
    EXPECT_STREQ(list->GetItemText(1, 1), "");
    UStringList column;
    list->GetColumnStrings(column, 1);
    // The row without a tab still has an empty entry here, which keeps the columns equally long.
    EXPECT_EQ(column.GetCount(), 2);
    // Removing a row takes it out of every column and the row data.
    list->SetRowData(Strings({ "first", "second" }));
    // The -1 stands for every column. The row data shifts along with the rows, so "second" still
    // belongs to "alone".
    EXPECT_EQ(list->RemoveRow(0, -1), 1);
    EXPECT_STREQ(list->GetItemText(0, 0), "alone");
    EXPECT_STREQ(list->GetRowData().GetString(0), "second");
    list->Clear();
    EXPECT_EQ(list->GetRowCount(), 0);
}

TEST_F(ListBoxes, ARowOfItsOwnColourKeepsItWhenChosen)
{
    IListBox* list = Filled(3);
    (*list->m_aListColumns[0].m_pTextList)[1].color = UColor(0, 255, 0, 255);
    // The green was written into the column's data, not into a slot; the checks below show the
    // slots taking their colours from there.
    ClickSlot(2);
    auto colour
        = [&](int slot) { return static_cast<ITxtOvly*>(list->GetRowOverlay(0, slot))->m_cColor.GetValue(); };
    EXPECT_EQ(colour(2), UColor(255, 255, 0, 255).GetValue());
    EXPECT_EQ(colour(1), UColor(0, 255, 0, 255).GetValue());
    EXPECT_EQ(colour(0), UColor(200, 200, 200, 255).GetValue());
    ClickSlot(1);
    // The row's own colour wins over the select colour, while row 2 falls back to the text colour.
    EXPECT_EQ(colour(1), UColor(0, 255, 0, 255).GetValue());
    EXPECT_EQ(colour(2), UColor(200, 200, 200, 255).GetValue());
    // Disabled, the rows take the disable colour (here the text colour).
    list->Enable(false);
    EXPECT_FALSE(list->GetSelectionOverlay()->IsVisible());
}

TEST_F(ListBoxes, AFolderListShowsItsFilesSortedWithTheirActions)
{
    // The files must be there before the dialog opens, because the list has its rows as soon as it
    // is built.
    std::filesystem::create_directories(m_home.File("Saves"));
    for (const char* name : { "Bravo.sdf", "alpha.SDF", "~Temp.sdf", "Notes.txt", "Charlie.one.sdf" })
        m_home.Write(std::string("Saves/") + name, "x");
    Open("[CONTROL]\nType=LISTBOX\nBounds=0,0,200,100\nID=7\nSelectStyle=FILL\n"
         "ListType=Display_Files_From_Folder\nSubDirectory=Saves\nActionSuffix=sav\n"
         "[CONTROL]\nType=LISTBOX\nBounds=0,200,200,300\nID=8\nListType=DISPLAY_FILES_FROM_FOLDER\n"
         "SubDirectory=..\n");
    IListBox* list = Control<IListBox>(7);
    // The name starting with ~ and the .txt file are left out, and .SDF counts as .sdf.
    ASSERT_EQ(list->GetRowCount(), 3);
    UStringList names;
    list->GetColumnStrings(names, 0);
    EXPECT_STREQ(names.GetString(0), "Bravo");
    // The name is cut at its first dot, so Charlie.one.sdf shows as Charlie.
    EXPECT_STREQ(names.GetString(1), "Charlie");
    // Sorting goes by character code, capitals before small letters, which puts alpha last.
    EXPECT_STREQ(names.GetString(2), "alpha");
    // The row data joins the subdirectory, the shown name and the ActionSuffix.
    EXPECT_STREQ(list->GetRowData().GetString(0), "Saves\\Bravo.sav");
    EXPECT_EQ(list->GetState(), 0);
    // A folder outside the home folder is refused: the list stays empty.
    EXPECT_EQ(Control<IListBox>(8)->GetRowCount(), 0);
}

TEST_F(ListBoxes, ALayoutWhoseRowsCannotFitMakesNoList)
{
    ReportingDialog& dialog = Open("[CONTROL]\nType=LISTBOX\nBounds=0,0,100,5\nID=9\n");
    // The dialog itself still opens; only the control is missing, so a lookup by id must expect
    // null.
    EXPECT_EQ(dialog.FindControl(9), nullptr);
}

TEST(ListBoxMisuse, ColumnOperationsOnTheWrongColumnAreFatal)
{
    // Each attempt builds its own scene, folder and list. The list has a single column, number 0,
    // and it holds images.
    auto attempt = [](int op) {
        kvtest::UiScene ui;
        kvtest::ScratchFolder home;
        home.Write("List.dsf", "[CONTROL]\nBounds=0,0,100,100\nCol1Width=50\nCol1Type=IMAGE\n");
        UFileProfile profile(home.Path(), "List.dsf");
        profile.Open();
        IListBox list(profile, "CONTROL", true);
        if (op == 0)
            list.AddItem("text", 3, -1);
        else
            list.AddItem("text", 0, -1);
    };
    // Column 3 fails the range check. Column 0 passes it and fails on its type. The strings are
    // the text of the failed conditions, so rewording a condition means changing it here too.
    EXPECT_FATAL(attempt(0), "nCol < 0 || nCol >= m_nListColumnCnt");
    EXPECT_FATAL(attempt(1), "m_aListColumns[nCol].m_eType != LIST_COL_TEXT");
}

} // namespace
