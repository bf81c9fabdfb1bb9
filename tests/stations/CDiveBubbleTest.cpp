/*
 * Checks a gauge that shows its value by copying parts of a strip image, either as a bubble that
 * moves along a vial or as a thermometer column. Each test writes a dialog section, and the dialog
 * makes the gauge through the registry of station controls. SetValue then decides which source and
 * destination rectangles GetPieces returns, and Draw sends them to the screen with texture
 * coordinates. Opening a gauge first closes the dialog of the one before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UNumberedProfile.h"
#include "sim/station/CStation.h"
#include "stations/CDiveBubble.h"
#include "stations/Stations.h"
#include "support/ControlDialog.h"

namespace {

using kvtest::RectText;
using Pieces = std::vector<std::string>;

// A dialog that makes its CUSTOM sections as the stations do.
class GaugeDialog : public kvtest::ReportingDialog
{
public:
    GaugeDialog()
        : ReportingDialog("Test.dsf")
    {
    }
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location, bool,
        int32_t id, int32_t) override
    {
        char name[PROFILE_VALUE_LENGTH];
        profile.GetString(section, "Class", name, "", sizeof(name));
        if (CStationControlCreator creator = FindStationControl(name))
            creator(this, profile, section, location, id);
    }
};

// Gauges on a 128 x 128 strip image "Strips".
class DiveBubble : public kvtest::ControlDialogTest
{
protected:
    DiveBubble()
    {
        RegisterStations();
        // The image has to be written before a dialog that names it opens. Its 128 pixel height is
        // what decides where the strips break into columns.
        m_home.Write("Art/Strips.tga", kvtest::Targa(128, 128, 32, true, [](int x, int y, int b) {
            return b == 3 ? 255 : (x + y) & 255;
        }));
    }
    ~DiveBubble() override { Close(); }
    void Close()
    {
        // Both Open and the destructor call this, so it has to accept that nothing is open.
        if (m_pGauges == nullptr)
            return;
        m_pGauges->Close();
        IHandler::DispatchMessages();
        m_pGauges.reset();
    }
    CDiveBubble* Open(const std::string& keys)
    {
        Close();
        m_home.Write(
            "DSF/800/Test.dsf", "[CONTROL]\nType=CUSTOM\nClass=DiveBubble\nID=31\nPrompt=Trim\n" + keys);
        m_pGauges = std::make_unique<GaugeDialog>();
        EXPECT_TRUE(m_pGauges->Create(nullptr));
        return dynamic_cast<CDiveBubble*>(m_pGauges->FindOverlay(31));
    }
    // Turns each piece into text, source first, so that a failed comparison prints the rectangles
    // themselves.
    static Pieces Cut(const CDiveBubble& gauge)
    {
        CDiveBubble::Piece pieces[DIVE_BUBBLE_PIECES_MAX];
        const int32_t n = gauge.GetPieces(pieces, DIVE_BUBBLE_PIECES_MAX);
        Pieces out;
        for (int32_t i = 0; i < n; ++i)
            out.push_back(RectText(pieces[i].source) + " to " + RectText(pieces[i].dest));
        return out;
    }

    std::unique_ptr<GaugeDialog> m_pGauges;
};

// The vial is 272 high and the bubble 16, which leaves 256 of travel for values from -1 to 1. At
// -0.0625 the bubble starts 0.46875 * 256 = 120 down, at y 170. The strip continues in the next
// column of the image after 128 rows, so 8 rows come from the column at x 64 and 8 from the one at
// x 80.
const char* const VIAL = "Image=Strips\nBounds=100,50,116,322\nBubbleHeight=16\n";
const char* const THERMOMETER = "Image=Strips\nBounds=10,20,26,320\nMode=thermometer\n";

TEST_F(DiveBubble, TheValueCutsTheStripsIntoPieces)
{
    struct Case
    {
        const char* keys;
        float value;
        Pieces pieces;
    };
    const Case cases[] = {
        // The bubble window crosses a column's end: two pieces that meet.
        { VIAL, -0.0625f, { "64,120,80,128 to 100,170,116,178", "80,0,96,8 to 100,178,116,186" } },
        { VIAL, 0.0f, { "80,0,96,16 to 100,178,116,194" } },
        { VIAL, -1.0f, { "64,0,80,16 to 100,50,116,66" } },
        { VIAL, 1.0f, { "96,0,112,16 to 100,306,116,322" } },
        // Beyond its range the bubble stays at the end of the vial.
        { VIAL, 7.5f, { "96,0,112,16 to 100,306,116,322" } },
        { VIAL, -3.0f, { "64,0,80,16 to 100,50,116,66" } },
        { THERMOMETER, 0.5f,
            { "64,0,80,128 to 10,20,26,148", "80,0,96,22 to 10,148,26,170", "16,22,32,128 to 10,170,26,276",
                "32,0,48,44 to 10,276,26,320" } },
        { THERMOMETER, 1.0f,
            { "0,0,16,128 to 10,20,26,148", "16,0,32,128 to 10,148,26,276", "32,0,48,44 to 10,276,26,320" } },
        { THERMOMETER, 0.0f,
            { "64,0,80,128 to 10,20,26,148", "80,0,96,128 to 10,148,26,276",
                "96,0,112,44 to 10,276,26,320" } },
        { THERMOMETER, -2.0f,
            { "64,0,80,128 to 10,20,26,148", "80,0,96,128 to 10,148,26,276",
                "96,0,112,44 to 10,276,26,320" } },
    };
    for (const Case& c : cases) {
        CDiveBubble* gauge = Open(c.keys);
        ASSERT_NE(gauge, nullptr) << c.keys;
        gauge->SetValue(c.value);
        EXPECT_EQ(Cut(*gauge), c.pieces) << c.keys << " at " << c.value;
    }
}

TEST_F(DiveBubble, PiecesAreDrawnFromTheImageInItsOwnCoordinates)
{
    CDiveBubble* gauge = Open(std::string(VIAL) + "Color=255,0,0,255\nPriority=6\n");
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetPriority(), 6);
    EXPECT_TRUE(gauge->IsVisible());
    EXPECT_EQ(m_pGauges->GetOverlayPrompt(31), std::string("Trim"));
    gauge->SetValue(-0.0625f);
    // Clears the log so that only the rectangles from the Draw call below are compared.
    m_ui.Log().clear();
    gauge->Draw(gauge->Bounds());
    // Texture coordinates are the source pixels divided by the image size of 128: 64 gives 0.5 and
    // 120 gives 0.9375. The colour is logged with alpha first.
    EXPECT_EQ(m_ui.Lines("rect"),
        (Pieces { "rect 100,170,116,178 #ffff0000 uv 0.5,0.9375,0.625,1",
            "rect 100,178,116,186 #ffff0000 uv 0.625,0,0.75,0.0625" }));
}

TEST_F(DiveBubble, WithoutBoundsOrImageNothingIsDrawn)
{
    // The three cases lack the bounds, the image name and the image itself in turn. The gauge must
    // still be created and accept a value in each of them.
    for (const char* keys :
        { "Image=Strips\n", "Bounds=100,50,116,322\n", "Image=NoSuchStrip\nBounds=1,1,17,300\n" }) {
        CDiveBubble* gauge = Open(keys);
        ASSERT_NE(gauge, nullptr) << keys;
        gauge->SetValue(0.5f);
        m_ui.Log().clear();
        gauge->Draw(gauge->Bounds());
        EXPECT_TRUE(Cut(*gauge).empty()) << keys;
        EXPECT_TRUE(m_ui.Lines("rect").empty()) << keys;
    }
    // Any mode but the thermometer is the bubble.
    EXPECT_EQ(Open("Mode=COLUMN\n")->m_nMode, DIVE_BUBBLE_MODE_BUBBLE);
    // The capital letter, against the small one in THERMOMETER, shows that the mode is matched
    // without regard to case.
    EXPECT_EQ(Open("Mode=Thermometer\n")->m_nMode, DIVE_BUBBLE_MODE_THERMOMETER);
}

} // namespace
