// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/PGame.h"
#include "engine/PPath.h"
#include "port/MovieDecoder.h"
#include "support/RenderTestSupport.h"
#include "support/UiDisplay.h"
#include "ui/IClickMenu.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialButton.h"
#include "ui/IDialog.h"
#include "ui/IDigitReadout.h"
#include "ui/IHotRect.h"
#include "ui/IKnob.h"
#include "ui/IMenu.h"
#include "ui/IMovie.h"
#include "ui/IMultiImage.h"
#include "ui/IOverlay.h"
#include "ui/IPopupMenu.h"
#include "ui/ISpinner.h"
#include "ui/ITextButton.h"
#include "ui/ITrackball.h"

namespace {

// The parts sheet, 64 x 64 in four squares.
constexpr uint32_t GREY = 0x808080, ORANGE = 0xE08000, GREEN = 0x00A000, BLUE = 0x2040C0;
constexpr uint32_t BACKGROUND = 0x1E2832;

uint32_t PartColour(int x, int y)
{
    if (y < 32)
        return x < 32 ? GREY : ORANGE;
    return x < 32 ? GREEN : BLUE;
}

// The digit sheet: a dark face on the left, the strip of 0..9 and 0 on the
// right in cells of 10 pixels, each numeral its own colour.
uint32_t DigitColour(int d)
{
    return static_cast<uint32_t>(d % 10 * 25) << 16 | static_cast<uint32_t>(200 - d % 10 * 15) << 8
        | static_cast<uint32_t>(255 - d % 10 * 25);
}

uint32_t DigitSheet(int x, int y)
{
    return x < 16 ? 0x202020u : DigitColour(y / 10);
}

const char* const c_sLayout = R"([DIALOG]
Color=30,40,50
[MENU]
ID=9
ItemCnt=3
Font=StdFont
Item1=Surface
Item2=Periscope
Item3=Deep
Inset=4
BackgroundColor=60,60,60,255
HiliteColor=160,0,0
Checkable=TRUE
[CONTROL]
Type=TEXTBUTTON
Image=Parts
Bounds=40,60,200,90
UVUp=0,32,32,64
Font=StdFont
Text=Fire one
Justify=center
TextColorUp=255,255,255
ID=1
[CONTROL]
Type=VARWIDTHBUTTON
Image=Parts
Bounds=40,110,300,140
UVUp=32,0,48,32
LeftUVUp=0,0,8,32
RightUVUp=56,32,64,64
Font=StdFont
Text=Periscope
TextLocation=20,8
ID=2
[CONTROL]
Type=SPINNER
Image=Parts
Bounds=40,160,120,190
UVUp=32,32,64,64
Font=StdFont
Text=1943
TextLocation=8,8
SpinType=YEAR
UpImageBounds=125,160,141,174
UpImageUV=32,0,64,32
DnImageBounds=125,176,141,190
DnImageUV=0,32,32,64
ID=3
[CONTROL]
Type=DIGITREADOUT
Background=Digits
BackgroundUV=0,0,16,110
DigitUV=16,0,32,110
Bounds=40,210,130,250
Width=24
Height=30
OffsetX=5
OffsetY=5
DigitCnt=3
Scale=1
State=123
ID=4
[CONTROL]
Type=DIGITBOX
Background=Digits
BackgroundUV=0,0,16,110
DigitUV=16,0,32,110
Bounds=150,210,210,250
Width=24
Height=30
OffsetX=5
OffsetY=5
DigitCnt=2
Scale=1
State=7
UpUp=16,0,32,10
UpBounds=215,210,231,228
DownUp=16,20,32,30
DownBounds=215,232,231,250
ID=5
[CONTROL]
Type=HOTRECT
Bounds=40,280,200,330
Slide=Horizontal
ID=6
[CONTROL]
Type=CLICKMENU
Location=420,60
Font=StdFont
Leading=4
ItemColor=200,200,200
ItemHiColor=255,255,0
Item1=Periscope
Action1=Scope
Item2=Sonar
Action2=Sonar
Item3=Radio
Action3=Radio
ID=7
[CONTROL]
Type=TEXTCYCLE
Location=680,60
Font=StdFont
Item1=Ahead full
Item2=All stop
Color=0,255,255
ID=8
[CONTROL]
Type=DialButton
Background=Parts
BackgroundUV=0,0,32,32
Bounds=420,200,500,280
Center=460,240
Rotate=TRUE
Deg1=-45,45
Deg2=45,135
Image1=Parts
Image1UV=32,0,64,32
Bounds1=455,205,465,275
ID=10
[CONTROL]
Type=KNOB
Image=Parts
ImageUV=32,32,64,64
Bounds=540,200,600,260
ID=11
[CONTROL]
Type=MULTI
Image=Parts
Count=3
UV1=0,0,32,32
UV2=32,0,64,32
UV3=0,32,32,64
Bounds=620,200,660,240
Default=3
ID=12
[CONTROL]
Type=POPUPMENU
Image=Parts
UVUp=0,0,32,32
Bounds=420,320,560,344
Font=StdFont
Text=Depth
TextLocation=8,6
MenuID=9
ID=13
[CONTROL]
Type=TRACKBALL
Bounds=240,280,380,400
DistanceMin=10
DistanceMax=100
ID=14
)";

class InstrumentsOnTheScreen : public kvtest::UiDisplayTest
{
protected:
    void SetUp() override
    {
        kvtest::UiDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_savedMovies = g_pathMovies;
        std::filesystem::create_directories(m_home.File("Movies"));
        m_home.Write("Art/Parts.tga", OpaquePicture(64, 64, PartColour));
        m_home.Write("Art/Digits.tga", OpaquePicture(32, 110, DigitSheet));
        g_pathMovies = m_home.Path();
        g_pathMovies.ToSubFolder("Movies");
    }
    void TearDown() override
    {
        g_pathMovies = m_savedMovies;
        kvtest::UiDisplayTest::TearDown();
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
            if (d > tolerance || d < -tolerance)
                return false;
        }
        return true;
    }
    // Pixels of the colour inside the rectangle.
    int Count(const URect& r, uint32_t colour, int tolerance) const
    {
        int n = 0;
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, W); ++x)
                n += Near(Pixel(x, y), colour, tolerance) ? 1 : 0;
        return n;
    }

    PPath m_savedMovies { PPath::EmptyTag {} };
};

} // namespace

// One screen holding a text button, a variable-width button, a spinner, a
// digit readout and box, a hot rectangle, a click menu, a text cycle, a
// turning dial, a knob, a multi-image switch, a pop-up menu button with its
// menu open and a trackball area, drawn by the compositor in the real
// device; the picture is kept in the build folder
// (display/InstrumentsOnTheScreen.png).
TEST_F(InstrumentsOnTheScreen, ShowsEachControlInItsPlace)
{
    ASSERT_GE(g_nStdFont, 0) << "the font tool did not stage StdFont";
    m_home.Write("DSF/800/Instruments.dsf", c_sLayout);
    IDialog dialog("Instruments.dsf");
    ASSERT_TRUE(dialog.Create(nullptr));
    for (int32_t id : { 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14 })
        ASSERT_NE(dialog.FindControl(id), nullptr) << id;
    dynamic_cast<IClickMenu*>(dialog.FindControl(7))->Hilite(1);
    dialog.FindControl(10)->SetState(1, false);
    g_pCmpsitr->DoMouseDown(UPoint { 430, 330 }, 0, false, false);
    IMenu* menu = dialog.FindMenu(9);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsOpen());

    m_engine->BeginFrame(nullptr);
    g_pCmpsitr->DrawBackground();
    g_pCmpsitr->DrawForeground();
    Capture("InstrumentsOnTheScreen.png");
    m_engine->EndFrame();

    // Text button: green with its white caption in the middle.
    EXPECT_EQ(Pixel(44, 64), GREEN);
    EXPECT_GT(Count(URect { 60, 60, 180, 90 }, 0xFFFFFF, 40), 10);
    // Variable-width button: the grey left cap and the blue right cap.
    EXPECT_EQ(Pixel(43, 125), GREY);
    EXPECT_EQ(Pixel(297, 125), BLUE);
    // Spinner: its arrows, and its year written on it.
    EXPECT_EQ(Pixel(133, 167), ORANGE);
    EXPECT_EQ(Pixel(133, 183), GREEN);
    EXPECT_GT(Count(URect { 44, 164, 116, 186 }, 0xFFFFFF, 40), 10);
    // Digit readout 123 and digit box 07, each numeral its colour.
    const int32_t readout[3] = { 1, 2, 3 };
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(Pixel(45 + 24 * i + 12, 230), DigitColour(readout[i]), 24)) << i;
    EXPECT_TRUE(Near(Pixel(155 + 12, 230), DigitColour(0), 24));
    EXPECT_TRUE(Near(Pixel(155 + 36, 230), DigitColour(7), 24));
    // The hot rectangle and the trackball area draw nothing.
    EXPECT_EQ(Pixel(120, 305), BACKGROUND);
    EXPECT_EQ(Pixel(300, 340), BACKGROUND);
    // Click menu: the highlighted second item in yellow, the others grey.
    EXPECT_GT(Count(URect { 420, 60, 520, 120 }, 0xFFFF00, 40), 10);
    EXPECT_GT(Count(URect { 420, 60, 520, 120 }, 0xC8C8C8, 40), 10);
    // Text cycle in cyan.
    EXPECT_GT(Count(URect { 600, 55, 760, 85 }, 0x00FFFF, 40), 10);
    // Dial: the orange needle turned to 90 degrees over its grey face.
    EXPECT_EQ(Pixel(490, 240), ORANGE);
    EXPECT_EQ(Pixel(460, 212), GREY);
    // Knob and switch.
    EXPECT_EQ(Pixel(570, 230), BLUE);
    EXPECT_EQ(Pixel(640, 220), GREEN);
    // The pop-up menu open under its button.
    URect menuBounds;
    menu->GetBounds(menuBounds);
    EXPECT_EQ(menuBounds.top, 344);
    EXPECT_EQ(Pixel(menuBounds.right - 2, menuBounds.bottom - 2), 0x3C3C3Cu);

    menu->Close();
    g_pCmpsitr->DoMouseUp(UPoint { 900, 900 }, 0, false, false);
    dialog.Close();
}

namespace {

// Every frame of the test movie is one orange, with a blue band across
// the middle.
void MovieFrame(int32_t, uint8_t* bgra, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bgra + (static_cast<size_t>(y) * width + x) * 4;
            const bool band = y >= height / 2 - 4 && y < height / 2 + 4;
            p[0] = band ? 0xC0 : 0x00;
            p[1] = band ? 0x40 : 0x80;
            p[2] = band ? 0x20 : 0xE0;
            p[3] = 255;
        }
}

} // namespace

// A movie the test makes plays in a movie control until a key ends it; the
// screen while it plays is kept in the build folder
// (display/MovieInAControl.png).
TEST_F(InstrumentsOnTheScreen, AMoviePlaysInItsControl)
{
    if (!port::WriteMovie(m_home.File("Movies/Convoy.mov").c_str(), 96, 64, 8, 20, MovieFrame))
        GTEST_SKIP() << "no movie encoder";
    m_home.Write("DSF/800/Movie.dsf",
        "[DIALOG]\nColor=30,40,50\n[CONTROL]\nType=MOVIE\nMovie=Convoy\nLocation=100,50\nLoop=TRUE\nID=3\n"
        "Action=Next\n");
    IDialog dialog("Movie.dsf");
    ASSERT_TRUE(dialog.Create(nullptr));
    IMovie* movie = dynamic_cast<IMovie*>(dialog.FindControl(3));
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->IsPlaying());
    EXPECT_EQ(movie->GetBackdrop()->Bounds().Width(), 96);
    EXPECT_EQ(movie->GetBackdrop()->Bounds().Height(), 64);
    // Longer than the movie: it loops and goes on playing.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600)) {
        movie->DoUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_FALSE(movie->HasEnded());
    Capture("MovieInAControl.png");
    // The engine shows the movie in the middle of the screen.
    EXPECT_TRUE(Near(Pixel(W / 2 - 30, H / 2 - 20), 0xE08000, 48));
    EXPECT_TRUE(Near(Pixel(W / 2, H / 2), 0x2040C0, 64));
    movie->SetFocus(true);
    IHandler::RouteKeyDown(1, false, false);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_FALSE(m_engine->IsMoviePlaying());
    IHandler::DispatchMessages();
    dialog.Close();
}
