// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "support/RenderTestSupport.h"
#include "support/UiDisplay.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"

namespace {

// A 64 x 32 button sheet: Up red, Down green, Hilite blue, Disable grey,
// and the On looks one row below in yellow, cyan, magenta and white.
uint32_t SheetColour(int x, int y)
{
    static const uint32_t off[4] = { 0xC00000, 0x00C000, 0x0000C0, 0x808080 };
    static const uint32_t on[4] = { 0xC0C000, 0x00C0C0, 0xC000C0, 0xFFFFFF };
    return (y < 16 ? off : on)[x / 16];
}

const char* const c_sLayout = R"([DIALOG]
Background=Sky
[TEXT]
Location=40,40
Font=StdFont
Text=Kelvane II: the boat is yours
Color=255,255,255
[TEXT]
Location=760,80
Font=Helvetica12
Justify=RIGHT
Text=Helvetica, right-justified
Color=255,255,0
[TEXT]
Location=400,120
Font=Times12
Justify=CENTER
Text=Times, centred, with a shadow
ShadowColor=0,0,0
ShadowOffset=2,2
[BEVEL]
Bounds=80,180,400,260
ColorLeftLeft=255,255,255
ColorLeftRight=200,200,200
ColorTopTop=255,255,255
ColorTopBottom=200,200,200
ColorRightLeft=60,60,60
ColorRightRight=0,0,0
ColorBottomTop=60,60,60
ColorBottomBottom=0,0,0
[CONTROL]
Type=BUTTON
Image=Buttons
Bounds=100,300,164,332
UVUp=0,0,16,16
UVDown=16,0,32,16
UVHilite=32,0,48,16
UVDisable=48,0,64,16
ID=1
[CONTROL]
Type=BUTTON
Image=Buttons
Bounds=200,300,264,332
UVUp=0,0,16,16
UVDown=16,0,32,16
UVHilite=32,0,48,16
UVDisable=48,0,64,16
ID=2
[CONTROL]
Type=BUTTON
Image=Buttons
Bounds=300,300,364,332
UVUp=0,0,16,16
UVDown=16,0,32,16
UVHilite=32,0,48,16
UVDisable=48,0,64,16
ID=3
[CONTROL]
Type=BUTTON
Image=Buttons
Bounds=400,300,464,332
UVUp=0,0,16,16
UVDown=16,0,32,16
UVHilite=32,0,48,16
UVDisable=48,0,64,16
Enable=FALSE
ID=4
[CONTROL]
Type=CHECK
Image=Buttons
Bounds=500,300,564,332
UVUp=0,0,16,16
UVDown=16,0,32,16
UVHilite=32,0,48,16
UVDisable=48,0,64,16
UVUpOn=0,16,16,32
UVDownOn=16,16,32,32
UVHiliteOn=32,16,48,32
UVDisableOn=48,16,64,32
Default=2
ID=5
)";

class DialogOnTheScreen : public kvtest::UiDisplayTest
{
protected:
    void SetUp() override
    {
        kvtest::UiDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_home.Write("DSF/800/Screen.dsf", c_sLayout);
        m_home.Write("Art/Sky.tga", kvtest::Targa(W, H, 32, true, [](int, int y, int b) {
            // A dark blue sea below a lighter sky.
            const int blue = y < 300 ? 160 : 90;
            return b == 0 ? blue : b == 1 ? (y < 300 ? 110 : 50) : b == 2 ? 30 : 255;
        }));
        m_home.Write("Art/Buttons.tga", OpaquePicture(64, 32, SheetColour));
    }
};

} // namespace

// A dialog with a background, texts in three generated fonts, a bevel and
// buttons in their states, drawn by the compositor; the picture is kept in
// the build folder (display/DialogOnTheScreen.png).
TEST_F(DialogOnTheScreen, ShowsItsBackgroundTextsBevelAndButtonStates)
{
    ASSERT_GE(g_nStdFont, 0) << "the font tool did not stage StdFont";
    IDialog dialog("Screen.dsf");
    ASSERT_TRUE(dialog.Create(nullptr));
    // Button 2 under the pointer, button 3 held down.
    g_pCmpsitr->DoMouseMove(UPoint { 210, 310 }, false, false);
    g_pCmpsitr->DoMouseDown(UPoint { 310, 310 }, 0, false, false);

    m_engine->BeginFrame(nullptr);
    g_pCmpsitr->DrawBackground();
    g_pCmpsitr->DrawForeground();
    Capture("DialogOnTheScreen.png");
    m_engine->EndFrame();

    const struct
    {
        int32_t x, y;
        uint32_t colour;
    } buttons[] = { { 130, 316, 0xC00000 }, { 230, 316, 0x0000C0 }, { 330, 316, 0x00C000 },
        { 430, 316, 0x808080 }, { 530, 316, 0xC0C000 } };
    for (const auto& b : buttons)
        EXPECT_EQ(Pixel(b.x, b.y), b.colour) << b.x;
    // The background shows around them, sky above and sea below.
    EXPECT_EQ(Pixel(600, 200), 0x1E6EA0u);
    EXPECT_EQ(Pixel(600, 500), 0x1E325Au);
    // The bevel's outer top line is white, its inner bottom line dark.
    EXPECT_EQ(Pixel(200, 181), 0xFFFFFFu);
    EXPECT_EQ(Pixel(200, 259), 0x3C3C3Cu);
    // Each text lit some pixels inside its bounds.
    for (IOverlay* o = dialog.m_pOverlays; o != nullptr; o = o->m_pNextOfOwner) {
        ITxtOvly* text = dynamic_cast<ITxtOvly*>(o);
        if (text == nullptr)
            continue;
        const URect& r = text->Bounds();
        int lit = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                lit += Pixel(x, y) != Pixel(x, r.bottom + 40 < H ? r.bottom + 40 : y);
        EXPECT_GT(lit, 20) << text->GetText();
    }
    g_pCmpsitr->DoMouseUp(UPoint { 900, 900 }, 0, false, false);
    dialog.Close();
}
