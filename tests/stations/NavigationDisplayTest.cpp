// ctest-labels: display
// ctest-resource-lock: game-data
// The control room and the two side panels on the real device at both
// screen sizes, from the staged game's layouts and art: the gauges with
// their needles turned, the depth bands, the inclinometer's bubble, the helm
// panel on the right edge and the view panel on the left.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "scene/RCamera.h"
#include "sim/station/CSlidingView.h"
#include "sim/station/CStation.h"
#include "stations/CDialSelect.h"
#include "stations/CDiveBubble.h"
#include "stations/CNavigation.h"
#include "stations/CSlidingNav.h"
#include "stations/Stations.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"

namespace {

constexpr float DEG = 3.1415927f / 180.0f;

class NavigationPictures : public ::testing::TestWithParam<int32_t>
{
};

// The pixel's colour, as (r, g, b).
struct Pixel
{
    int r, g, b;
};

Pixel At(const std::vector<uint8_t>& bgra, int32_t w, int32_t x, int32_t y)
{
    const uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return Pixel { p[2], p[1], p[0] };
}

TEST_P(NavigationPictures, TheControlRoomShowsItsGaugesAndPanels)
{
    const int32_t W = GetParam();
    const int32_t H = W == 1024 ? 768 : 600;
    const float k = W == 1024 ? 1.0f : 0.78125f;
    BD3DEngine* engine = nullptr;
    kvtest::OpenDisplayDevice(W, H, engine);
    if (IsSkipped() || HasFatalFailure())
        return;
    kvtest::RenderScope render;
    PClock clock;
    g_pClock = &clock;
    engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
    const int32_t savedFont = g_nStdFont;
    g_nStdFont = engine->LoadFont("StdFont");
    PPath savedHome = g_pathHome;
    ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
    TPtrMgr pointers(4096);
    TPtrMgr* savedPointers = g_pPtrMgr;
    g_pPtrMgr = &pointers;
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    RegisterStations();
    CStation::ResetStatics();
    {
        RCamera camera;
        auto station = std::make_unique<CNavigation>(nullptr, nullptr, &camera);
        station->m_bNoSlidingPanels = true;
        ASSERT_TRUE(station->Create(nullptr));
        CNavigation& nav = *station;
        // A boat at 120 m ordered to 150, heading 60 and ordered 75, half
        // ahead at 7 knots with some rudder and planes, bow down.
        nav.m_pCompass->GetKnob()->m_fAngle = -60.0f * DEG;
        nav.m_pCompass->SetState(75, false);
        nav.m_pDepth->GetKnob()->m_fAngle = CNavigation::DepthNeedle(120.0f);
        nav.m_pDepth->SetState(150, false);
        nav.m_pDepthUnderKeel->Show(true);
        nav.m_pDepthUnderKeel->m_fAngle = CNavigation::DepthNeedle(260.0f);
        nav.m_pSpeed->SetState(7, false);
        nav.m_pKnots->m_fAngle = CNavigation::SpeedNeedle(7.0f / 1.94f);
        nav.m_pFuel->m_fAngle = CNavigation::StoreNeedle(0.8f);
        nav.m_pCompressedAir->m_fAngle = CNavigation::StoreNeedle(0.55f);
        nav.m_pRudder->SetState(-40, false);
        nav.m_pRudder->GetKnob()->m_fAngle = -40.0f * DEG;
        nav.m_pBowPlane->m_fAngle = -3.0f * 10.0f * DEG;
        nav.m_pSternPlane->m_fAngle = 3.0f * 10.0f * DEG;
        nav.m_pCO2->m_fValue = 0.3f;
        nav.m_pBattery->m_fValue = 0.7f;
        ASSERT_NE(nav.m_pDiveBubble, nullptr);
        nav.m_pDiveBubble->SetValue(CNavigation::InclinometerValue(-12.0f * DEG));
        nav.m_pPortCharging->SetState(1, false);

        std::vector<uint8_t> frame;
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(W == 1024 ? "Navigation1024.png" : "Navigation800.png", W, H, frame);
        engine->EndFrame();
        // The brass bezel of the compass and the green band on the depth dial.
        const Pixel bezel = At(frame, W, int32_t(175 * k), int32_t((195 - 145) * k));
        EXPECT_GT(bezel.r, 90);
        EXPECT_GT(bezel.r, bezel.b + 30);
        const Pixel band = At(frame, W, int32_t((512 - 117 * 0.5f) * k), int32_t((195 + 117 * 0.866f) * k));
        EXPECT_GT(band.g, band.r) << "the green depth band at 0 m";
        // Bow down, the bubble lies in the vial's lower half.
        const int32_t vialX = int32_t(800 * k);
        int32_t bright = 0;
        for (int32_t y = int32_t(500 * k); y < int32_t(636 * k); ++y)
            bright += At(frame, W, vialX, y).r > 150;
        EXPECT_GT(bright, 4) << "the bubble";

        // The side panels over the station.
        auto helm = std::make_unique<CSlidingNav>();
        ASSERT_TRUE(helm->Create(nullptr));
        helm->Show(true);
        helm->m_pCompass->GetKnob()->m_fAngle = -60.0f * DEG;
        helm->m_pCompass->SetState(75, false);
        helm->m_pDepth->GetKnob()->m_fAngle = CNavigation::DepthNeedle(120.0f);
        helm->m_pDepth->SetState(150, false);
        helm->m_pSpeed->SetState(7, false);
        helm->m_pKnots->m_fAngle = CNavigation::SpeedNeedle(7.0f / 1.94f);
        auto view = std::make_unique<CSlidingView>();
        ASSERT_TRUE(view->Create(nullptr));
        view->Show(true);
        view->SetModule(MODULE_PERISCOPE);
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(W == 1024 ? "NavigationPanels1024.png" : "NavigationPanels800.png", W, H, frame);
        engine->EndFrame();
        URect box;
        helm->GetBounds(box);
        EXPECT_EQ(box.right, W);
        const Pixel rim = At(frame, W, box.left + 2, (box.top + box.bottom) / 2);
        EXPECT_GT(rim.r, 90) << "the helm panel's brass edge";
        view->GetBounds(box);
        EXPECT_EQ(box.left, 0);
        view->Close();
        helm->Close();
        station->Close();
    }
    CStation::ResetStatics();
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    g_pTopHandler = nullptr;
    g_pFocusControl = nullptr;
    g_pathHome = savedHome;
    g_nStdFont = savedFont;
    g_pClock = nullptr;
    // The fonts hold their pictures through the pointer table too.
    kvtest::CloseDisplayDevice(engine);
    g_pPtrMgr = savedPointers;
}

INSTANTIATE_TEST_SUITE_P(BothSizes, NavigationPictures, ::testing::Values(1024, 800));

} // namespace
