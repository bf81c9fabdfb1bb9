// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "support/RenderTestSupport.h"
#include "support/UiDisplay.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IDialogState.h"
#include "ui/IDropMenu.h"
#include "ui/IEdCntr.h"
#include "ui/IImgOvly.h"
#include "ui/IListBox.h"
#include "ui/IMenu.h"
#include "ui/IRect.h"
#include "ui/ISlider.h"

namespace {

// The parts sheet, 64 x 64 in four squares: grey track, orange thumb, green
// button, blue item.
constexpr uint32_t GREY = 0x808080, ORANGE = 0xE08000, GREEN = 0x00A000, BLUE = 0x2040C0;

uint32_t PartColour(int x, int y)
{
    if (y < 32)
        return x < 32 ? GREY : ORANGE;
    return x < 32 ? GREEN : BLUE;
}

const char* const c_sLayout = R"([DIALOG]
Color=30,40,50
[TEXT]
Location=40,20
Font=StdFont
Text=Controls: slider, list, edit box, button bar, drop menu, menu
Color=255,255,255
[CONTROL]
Type=SLIDER
Image=Parts
Background=0,0,32,32
Thumb=32,0,64,32
Bounds=40,60,340,84
ThumbWidth=16
ThumbHeight=24
Min=0
Max=100
Default=31
ID=1
[CONTROL]
Type=LISTBOX
Bounds=40,120,340,240
ID=3
Font=StdFont
Image=Parts
Scroll=0,0,32,32
Thumb=32,0,64,32
ScrollBounds=324,120,340,240
UpUp=0,32,32,64
DownUp=0,32,32,64
SelectStyle=Fill
SelectColor=0,0,128
TextColor=255,255,255
TextSelectColor=255,255,0
BackgroundColor=20,20,20
OutlineColor=200,200,200
Col1Width=120
Col2Width=160
[CONTROL]
Type=EDITBOX
Location=40,280
Dimensions=300,24
Font=StdFont
Text=Kaleun's log: convoy in sight
Color=255,255,255
BGColor=0,0,64
BevelBounds=38,278,342,306
ColorLeftLeft=255,255,255
ColorTopTop=255,255,255
ColorRightRight=0,0,0
ColorBottomBottom=0,0,0
ID=4
[CONTROL]
Type=BUTTONBAR
Image=Bar
ButtonCnt=4
Location=40,340
Width=48
Height=32
Up=0,0,32,32
Down=32,0,64,32
ID=7
[CONTROL]
Type=DROPMENU
Image=Parts
ID=6
Location=420,60
Width=220
Font=StdFont
ButtonUV=0,32,32,64
ItemUV=32,32,64,64
ItemHiUV=32,0,64,32
TopUV=0,0,32,8
BottomUV=0,24,32,32
ButtonTextColor=255,255,255
ItemTextColor=255,255,255
Entry1=Ahead full
Entry2=Ahead standard
Entry3=Ahead slow
Entry4=All stop
[MENU]
ID=9
ItemCnt=4
Font=StdFont
Item1=Periscope
Item2=Sonar
Item3=Depth
Item4=Radio
Submenu3=10
Inset=4
BackgroundColor=60,60,60,255
HiliteColor=160,0,0
Checkable=TRUE
[SUBMENU]
ID=10
ItemCnt=2
Item1=Surface
Item2=Dive
)";

class ControlsOnTheScreen : public kvtest::UiDisplayTest
{
protected:
    void SetUp() override
    {
        kvtest::UiDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_home.Write("DSF/800/Controls.dsf", c_sLayout);
        m_home.Write("Art/Parts.tga", OpaquePicture(64, 64, PartColour));
        // The button bar's pictures: each button's Up (green) and Down
        // (blue) in a row of their own.
        m_home.Write("Art/Bar.tga", OpaquePicture(64, 128, [](int x, int) { return x < 32 ? GREEN : BLUE; }));
    }
};

} // namespace

// One screen with a slider, a list with its scroll bar, an edit box, a
// button bar, an open drop menu and an open menu, drawn by the compositor in
// the real device; the picture is kept in the build folder
// (display/ControlsOnTheScreen.png).
TEST_F(ControlsOnTheScreen, ShowsEachControlInItsPlace)
{
    ASSERT_GE(g_nStdFont, 0) << "the font tool did not stage StdFont";
    IDialog dialog("Controls.dsf");
    ASSERT_TRUE(dialog.Create(nullptr));
    IListBox* list = dynamic_cast<IListBox*>(dialog.FindControl(3));
    ASSERT_NE(list, nullptr);
    UStringList rows;
    for (const char* row : { "U-47\tPrien", "U-99\tKretschmer", "U-100\tSchepke", "U-48\tSchultze",
             "U-37\tHartmann", "U-38\tLiebe", "U-46\tEndrass", "U-101\tFrauenheim", "U-123\tHardegen" })
        rows.Add(row);
    list->AddTabbedRows(rows);
    list->SetState(2, false);
    IEdCntr* box = dynamic_cast<IEdCntr*>(dialog.FindControl(4));
    ASSERT_NE(box, nullptr);
    box->SetFocus(true);
    IDropMenu* drop = dynamic_cast<IDropMenu*>(dialog.FindControl(6));
    ASSERT_NE(drop, nullptr);
    g_pCmpsitr->DoMouseDown(UPoint { 450, 65 }, 0, false, false);
    ASSERT_TRUE(drop->IsOpen());
    g_pCmpsitr->DoMouseMove(UPoint { 450, 90 }, false, false);
    IMenu* menu = dialog.FindMenu(9);
    ASSERT_NE(menu, nullptr);
    menu->SetItemCheck(1, true);
    menu->Open(UPoint { 440, 330 });
    ASSERT_TRUE(menu->IsOpen());

    m_engine->BeginFrame(nullptr);
    g_pCmpsitr->DrawBackground();
    g_pCmpsitr->DrawForeground();
    Capture("ControlsOnTheScreen.png");
    m_engine->EndFrame();

    // Slider: the thumb at 30 of 0..100 over a travel of 284 pixels.
    EXPECT_EQ(Pixel(40 + 85 + 8, 72), ORANGE);
    EXPECT_EQ(Pixel(60, 72), GREY);
    // List: the selection bar on the third row, beside its scroll bar.
    const URect& bar = list->GetSelectionOverlay()->Bounds();
    EXPECT_EQ(Pixel(bar.right - 3, (bar.top + bar.bottom) / 2), 0x000080u);
    EXPECT_TRUE(list->GetScrollBar()->IsShown());
    EXPECT_EQ(Pixel(332, 124), GREEN);
    // Edit box background, its text lighting pixels on it.
    EXPECT_EQ(Pixel(330, 286), 0x000040u);
    int lit = 0;
    for (int32_t x = 42; x < 200; ++x)
        lit += Pixel(x, 292) != 0x000040u ? 1 : 0;
    EXPECT_GT(lit, 10);
    // Button bar: four green buttons side by side.
    for (int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(Pixel(40 + 48 * n + 24, 356), GREEN) << n;
    // The drop menu's rows hang under its title.
    const URect& row = drop->GetRowRect(3);
    EXPECT_EQ(Pixel(row.right - 4, (row.top + row.bottom) / 2), BLUE);
    // The menu's background, grey, with its highlight bar hidden.
    URect menuBounds;
    menu->GetBounds(menuBounds);
    EXPECT_EQ(Pixel(menuBounds.right - 2, menuBounds.bottom - 2), 0x3C3C3Cu);

    menu->Close();
    g_pCmpsitr->DoMouseUp(UPoint { 900, 900 }, 0, false, false);
    dialog.Close();
}
