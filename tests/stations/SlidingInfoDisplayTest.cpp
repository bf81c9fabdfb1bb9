// ctest-labels: display
// ctest-resource-lock: game-data
// The unit information panel on the real device, from the staged game's
// layouts, units databases, unit files and models: the class it opens on,
// the merchant entry, the turning, zoom and the view it keeps between
// openings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "scene/RMaterialLibrary.h"
#include "sim/game/CUnitDB.h"
#include "sim/station/CStation.h"
#include "stations/CSlidingInfo.h"
#include "stations/Stations.h"
#include "support/DisplayDevice.h"
#include "support/SimScreen.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"

namespace {

class SlidingInfoPanel : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        m_width = GetParam();
        m_height = m_width == 1024 ? 768 : 600;
        m_screen.Open(m_width, m_height, true);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine = m_screen.Engine();
        RegisterStations();
        CStation::ResetStatics();
        CSlidingInfo::ResetStatics();
        CUnitDB::ClearCache();
    }
    void TearDown() override
    {
        if (m_engine == nullptr)
            return;
        Close();
        CStation::ResetStatics();
        CSlidingInfo::ResetStatics();
        m_screen.Close();
        m_engine = nullptr;
    }

    CSlidingInfo& Open()
    {
        Close();
        m_panel = std::make_unique<CSlidingInfo>();
        EXPECT_TRUE(m_panel->Create(nullptr));
        m_panel->Show(true);
        return *m_panel;
    }
    void Close()
    {
        if (m_panel == nullptr)
            return;
        m_panel->Close();
        m_panel.reset();
    }
    // A press (down) or release of a button as the pointer gives it.
    void Hold(int32_t id, bool down)
    {
        IControl* control = m_panel->FindControl(id);
        ASSERT_NE(control, nullptr) << id;
        const uint32_t held = BUTTON_CAPTURED | BUTTON_PRESSED;
        control->m_nFlags = down ? (control->m_nFlags | held) : (control->m_nFlags & ~held);
        m_panel->DoControlChange(id);
    }
    void Run(int32_t milliseconds)
    {
        for (int32_t t = 0; t < milliseconds; t += 10) {
            PClock::Step(0.01);
            m_panel->DoUpdate();
        }
    }
    static std::string Text(const ITxtOvly* overlay) { return overlay != nullptr ? overlay->GetText() : ""; }
    // The share of the picture's pixels that are not the sky's or the fog's.
    double ModelShare(const std::string& picture)
    {
        std::vector<uint8_t> frame;
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        EXPECT_TRUE(kvtest::ReadFrame(m_engine, m_width, m_height, frame));
        m_engine->EndFrame();
        kvtest::KeepPicture(picture + std::to_string(m_width) + ".png", m_width, m_height, frame);
        URect box;
        m_panel->m_pTargetOvly->GetBounds(box);
        // The panel's overlays lie on its own layer, placed from its corner.
        UPoint corner { box.left, box.top };
        m_panel->ClientToScreen(corner);
        box.Offset(corner.x - box.left, corner.y - box.top);
        int32_t model = 0, all = 0;
        for (int32_t y = box.top + 2; y < box.bottom - 2; ++y)
            for (int32_t x = box.left + 2; x < box.right - 2; ++x) {
                const uint8_t* p = &frame[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
                const int b = p[0], g = p[1], r = p[2];
                // The sky above is blue over red, the fog below grey-blue.
                const bool sky = b > r + 40 || (std::abs(r - 144) < 24 && std::abs(g - 160) < 24 && b > r);
                model += sky ? 0 : 1;
                ++all;
            }
        return all > 0 ? double(model) / all : 0.0;
    }

    int32_t m_width = 1024;
    int32_t m_height = 768;
    kvtest::SimScreen m_screen;
    BD3DEngine* m_engine = nullptr;
    std::unique_ptr<CSlidingInfo> m_panel;
};

TEST_P(SlidingInfoPanel, ItFirstOpensOnTheThirdSubmarineClassTurnedBroadsideWithItsFigures)
{
    if (m_engine == nullptr)
        return;
    CSlidingInfo& panel = Open();
    EXPECT_EQ(panel.m_nNation, 0);
    EXPECT_STREQ(CSlidingInfo::TypeCode(panel.m_nNation, panel.m_nType), "SS");
    ASSERT_EQ(panel.m_nClass, 2);
    EXPECT_STREQ(panel.m_ClassNames.GetString(2), "IXC");
    EXPECT_STREQ(panel.ModelName(), "TypeIXC");
    EXPECT_EQ(panel.m_nZoom, 2);
    EXPECT_EQ(panel.m_nHeading, 90);
    EXPECT_EQ(Text(panel.m_pRotation), "Heading 90");
    // The boat is some 77 m long and makes 18 knots.
    EXPECT_EQ(Text(panel.m_pTextLength).rfind("Length ", 0), 0u) << Text(panel.m_pTextLength);
    const int length = std::atoi(Text(panel.m_pTextLength).c_str() + 7);
    EXPECT_GT(length, 55);
    EXPECT_LT(length, 90);
    EXPECT_EQ(Text(panel.m_pTextSpeed), "Speed 18 kn");
    EXPECT_EQ(Text(panel.m_pTextDisp).rfind("Displacement ", 0), 0u);
    EXPECT_TRUE(panel.m_pTextMast->IsVisible());
    EXPECT_GT(panel.m_nRenderCount, 0);
    const double share = ModelShare("SlidingInfoBoat");
    EXPECT_GT(share, 0.015) << "the boat in the picture";
    EXPECT_LT(share, 0.5);
}

TEST_P(SlidingInfoPanel, TheMerchantEntryGathersEveryNationsMerchantsUnderItsFourTypes)
{
    if (m_engine == nullptr)
        return;
    // A type index beyond the merchant list falls back to its first.
    CSlidingInfo::c_view.type = 5;
    CSlidingInfo& panel = Open();
    panel.SelectNation(CSlidingInfo::MERCHANT_NATION);
    EXPECT_EQ(panel.m_nType, 0);
    EXPECT_STREQ(CSlidingInfo::TypeCategory(panel.m_nNation, panel.m_nType), "M");
    EXPECT_TRUE(panel.FindControl(228)->IsShown());
    EXPECT_FALSE(panel.FindControl(211)->IsShown());
    // The tramps of more than one nation, each class once.
    ASSERT_GT(panel.m_ClassNames.GetCount(), 1);
    bool other = false;
    for (int i = 0; i < panel.m_ClassNames.GetCount(); ++i) {
        other = other || panel.m_aClassNation[i] != panel.m_aClassNation[0];
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(panel.m_ClassNames.GetString(i), panel.m_ClassNames.GetString(j));
    }
    EXPECT_TRUE(other);
    EXPECT_STREQ(panel.ModelName(), "TrampSteamer");
    // Tankers: the second merchant type with classes.
    panel.SelectType(2);
    EXPECT_STREQ(panel.ModelName(), "T2Tanker");
    EXPECT_GT(ModelShare("SlidingInfoTanker"), 0.015);
    // Back to a navy: its types again, the merchant selector put away.
    panel.SelectNation(1);
    EXPECT_FALSE(panel.FindControl(228)->IsShown());
    EXPECT_TRUE(panel.FindControl(211)->IsShown());
}

INSTANTIATE_TEST_SUITE_P(BothSizes, SlidingInfoPanel, ::testing::Values(1024, 800));

class SlidingInfoControls : public SlidingInfoPanel
{
};

TEST_P(SlidingInfoControls, HoldingTurnForASecondTurnsFiveDegreesEvery150Milliseconds)
{
    if (m_engine == nullptr)
        return;
    CSlidingInfo& panel = Open();
    const int32_t renders = panel.m_nRenderCount;
    Hold(216, true);
    Run(1000);
    Hold(216, false);
    EXPECT_EQ(panel.m_nHeading, 125);
    EXPECT_EQ(Text(panel.m_pRotation), "Heading 125");
    EXPECT_GT(panel.m_nRenderCount, renders);
    Run(500);
    EXPECT_EQ(panel.m_nHeading, 125) << "released";
    // Left past north comes round to the top of the circle.
    panel.SetHeading(2);
    Hold(215, true);
    Run(10);
    Hold(215, false);
    EXPECT_EQ(panel.m_nHeading, 357);
    // The camera and the sideways shift stop at their ends.
    Hold(226, true);
    Hold(218, true);
    Run(4000);
    Hold(226, false);
    Hold(218, false);
    EXPECT_FLOAT_EQ(panel.m_fHeight, 1.0f);
    EXPECT_FLOAT_EQ(panel.m_fShift, 1.0f);
    EXPECT_NEAR(panel.m_aCamera[1], panel.m_fModelHeight, 1e-3f);
}

TEST_P(SlidingInfoControls, ZoomStaysInItsFiveLevelsAndTheViewOutlivesThePanel)
{
    if (m_engine == nullptr)
        return;
    CSlidingInfo& panel = Open();
    const float factors[] = { 0.5f, 0.75f, 1.0f, 1.5f, 2.0f };
    for (int i = 0; i < 4; ++i)
        panel.DoControlActuate(213);
    EXPECT_EQ(panel.m_nZoom, 4);
    EXPECT_NEAR(panel.m_aCamera[2], -panel.m_fWidth * factors[4], 1e-3f);
    for (int i = 0; i < 6; ++i)
        panel.DoControlActuate(214);
    EXPECT_EQ(panel.m_nZoom, 0);
    EXPECT_NEAR(panel.m_aCamera[2], -panel.m_fWidth * factors[0], 1e-3f);
    panel.SetHeading(200);
    panel.SelectNation(1);
    const int32_t type = panel.m_nType;
    // A class the database cannot resolve leaves the model shown.
    const std::string model = panel.ModelName();
    panel.m_ClassNames.Add("Nonesuch");
    panel.m_aClassNation[panel.m_ClassNames.GetCount() - 1] = 1;
    panel.SelectClass(panel.m_ClassNames.GetCount() - 1);
    EXPECT_EQ(model, panel.ModelName());

    CSlidingInfo& again = Open();
    EXPECT_EQ(again.m_nNation, 1);
    EXPECT_EQ(again.m_nType, type);
    EXPECT_EQ(again.m_nZoom, 0);
    EXPECT_EQ(again.m_nHeading, 200);
    EXPECT_EQ(again.m_nClass, 0) << "the first opening's class is used once";
}

INSTANTIATE_TEST_SUITE_P(AtTheLargeScreen, SlidingInfoControls, ::testing::Values(1024));

} // namespace
