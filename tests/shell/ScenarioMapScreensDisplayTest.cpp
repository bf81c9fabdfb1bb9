// ctest-labels: display
// ctest-resource-lock: game-data;desktop-input
// (It gives the trackball mouse movement, so it takes its turn with the tests
// that drive the shared display's desktop input.)
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/PMouse.h"
#include "render/BD3DEngine.h"
#include "shell/CClipArea.h"
#include "shell/CClipGen.h"
#include "shell/CClipSub.h"
#include "shell/CMapControl.h"
#include "shell/EEditorDD.h"
#include "support/DisplayDevice.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"
#include "ui/ITrackball.h"

namespace {

// The area chart, the boat and the random patrol drawn at both sizes from the
// staged game and kept as display/shell/<name>-<width>.png.
class ScenarioMapScreensDisplay : public kvtest::ShellAppTest
{
protected:
    ScenarioMapScreensDisplay() { m_bRealDisplay = true; }

    void Capture(const std::string& name, int32_t width, int32_t height)
    {
        auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
        ASSERT_NE(engine, nullptr);
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, width, height, m_frame));
        engine->EndFrame();
        std::filesystem::create_directories(std::filesystem::path(KV_BINARY_DIR) / "display" / "shell");
        kvtest::KeepPicture("shell/" + name + "-" + std::to_string(width) + ".png", width, height, m_frame);
    }
    uint32_t Pixel(int32_t width, int32_t x, int32_t y) const
    {
        const uint8_t* p = &m_frame[(static_cast<size_t>(y) * width + x) * 4];
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    int32_t Variety(int32_t width, int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        int32_t count = 0;
        const uint32_t first = Pixel(width, left, top);
        for (int32_t y = top; y < bottom; y += 2)
            for (int32_t x = left; x < right; x += 2)
                count += Pixel(width, x, y) != first;
        return count;
    }
    // How many pixels of a box differ between two frames.
    static int32_t Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t width,
        int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        int32_t count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        return count;
    }

    std::vector<uint8_t> m_frame;
};

} // namespace

TEST_F(ScenarioMapScreensDisplay, AreaBoatAndRandomPatrolAtBothSizes)
{
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 1024, 768 }, { 800, 600 } }) {
        Start("-m", width, height);
        if (IsSkipped() || HasFatalFailure())
            return;
        const float k = static_cast<float>(width) / 1024.0f;
        const auto s = [k](int32_t v) { return static_cast<int32_t>(v * k); };

        ASSERT_TRUE(m_app->SetScreenByName("ScenarioNew", nullptr));
        // Weather Station West, with the position it sends the boat to.
        dynamic_cast<CClip*>(m_app->GetScreen())->m_nSelected = 2;
        ASSERT_TRUE(m_app->SetScreenByName("ScenarioArea", nullptr));
        auto* area = dynamic_cast<CClipArea*>(m_app->GetScreen());
        ASSERT_NE(area, nullptr);
        // Close enough that the coasts, the bases and the boat stand apart.
        area->DoMessage(0, CClipArea::MSG_ZOOM_IN, 0, 0);
        area->DoUpdate();
        Capture("ScenarioArea", width, height);
        // The chart: sea and land and the icons on it.
        EXPECT_GT(Variety(width, s(44), s(154), s(616), s(712)), 1000) << width;

        ASSERT_TRUE(m_app->SetScreenByName("ScenarioSub", nullptr));
        auto* boat = dynamic_cast<CClipSub*>(m_app->GetScreen());
        ASSERT_NE(boat, nullptr);
        ASSERT_NE(boat->Boat(), nullptr);
        Capture("ScenarioSub", width, height);
        const std::vector<uint8_t> before = m_frame;
        EXPECT_GT(Variety(width, s(44), s(154), s(616), s(466)), 500) << "the boat in its picture";
        // A drag with the right button across the picture turns the boat, as
        // the mouse gives it.
        ITrackball* ball = boat->m_pTrackBall;
        ASSERT_NE(ball, nullptr);
        ball->DoRButtonDown(ball->GetArea(), UPoint { s(330), s(310) }, false, false);
        if (g_pMouse != nullptr) {
            g_pMouse->ProcessEvent(160, 0, -1, false);
            ball->DoUpdate();
        } else {
            ball->m_fYaw += 1.2f;
            ball->NotifyChange();
        }
        ball->DoRButtonUp(ball->GetArea(), UPoint { s(490), s(310) }, false, false);
        EXPECT_NE(boat->m_nBoatAngle, 90);
        Capture("ScenarioSub-Turned", width, height);
        EXPECT_GT(Changed(before, m_frame, width, s(44), s(154), s(616), s(466)), 500) << width;

        ASSERT_TRUE(m_app->SetScreenByName("ScenarioGen", nullptr));
        Capture("ScenarioGen", width, height);
        EXPECT_GT(Variety(width, s(60), s(200), s(600), s(690)), 1000) << width;
        CClipGen::ResetSettings();
        TearDown();
    }
}
