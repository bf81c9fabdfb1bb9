// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "render/BD3DEngine.h"
#include "shell/CKVWind.h"
#include "shell/CSCredits.h"
#include "shell/CSplash.h"
#include "shell/EEditorDD.h"
#include "shell/EIcons.h"
#include "support/DisplayDevice.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"

namespace {

// The screens of the table that this build opens, drawn at both sizes from
// the staged game and kept as display/shell/<name>-<width>.png.
class ShellDisplay : public kvtest::ShellAppTest
{
protected:
    // Set in the constructor, which gtest runs before SetUp, so the flag already holds when Start
    // is called.
    ShellDisplay() { m_bRealDisplay = true; }

    // Draws the compositor into a frame and reads it back.
    void Capture(const std::string& name, int32_t width, int32_t height)
    {
        auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
        ASSERT_NE(engine, nullptr);
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, width, height, m_frame));
        engine->EndFrame();
        // Makes missing parent folders too and accepts a folder that already exists, so repeated
        // captures can call it.
        std::filesystem::create_directories(std::filesystem::path(KV_BINARY_DIR) / "display" / "shell");
        kvtest::KeepPicture("shell/" + name + "-" + std::to_string(width) + ".png", width, height, m_frame);
    }
    uint32_t Pixel(int32_t width, int32_t x, int32_t y) const
    {
        // Four bytes a pixel, rows without padding, so width must be that of the captured frame:
        // at 800 wide, (4, 8) starts at byte (8 * 800 + 4) * 4 = 25616.
        const uint8_t* p = &m_frame[(static_cast<size_t>(y) * width + x) * 4];
        // Bytes 0x10, 0x20, 0x30 give 0x302010; the fourth byte is dropped, so pixels that differ
        // only there count as equal.
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    // How many pixels differ from the colour at the top-left corner: a
    // screen that drew its picture and texts has many.
    int32_t Variety(int32_t width, int32_t height) const
    {
        // Only every fourth pixel of every fourth row is looked at; a frame of one colour gives 0.
        int32_t count = 0;
        const uint32_t first = Pixel(width, 0, 0);
        for (int32_t y = 0; y < height; y += 4)
            for (int32_t x = 0; x < width; x += 4)
                count += Pixel(width, x, y) != first;
        return count;
    }

    // Filled through Capture, which must run before Pixel or Variety reads it.
    std::vector<uint8_t> m_frame;
};

struct Screen
{
    const char* name;
    int32_t minVariety; // per 1000 sampled pixels
};

} // namespace

TEST_F(ShellDisplay, EveryScreenAtBothSizes)
{
    const Screen screens[] = {
        { "QS", 30 },
        { "SplashScrn", 300 },
        { "Kv2", 300 },
        { "ScenarioMenu", 300 },
        { "CampaignMenu", 300 },
        { "Museum", 300 },
        { "Configuration", 300 },
        { "Multiplayer", 300 },
        { "Realism", 300 },
        { "Graphics", 300 },
        { "Sound", 300 },
        { "Credits", 20 },
    };
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 1024, 768 }, { 800, 600 } }) {
        Start("-m", width, height);
        // A skip or a fatal failure inside Start ends only Start, so the test has to stop itself
        // here.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(g_pEngine->m_nWidth, width);
        for (const Screen& screen : screens) {
            ASSERT_TRUE(m_app->SetScreenByName(screen.name, nullptr)) << screen.name;
            if (auto* credits = dynamic_cast<CSCredits*>(m_app->GetScreen()))
                for (int i = 0; i < 400; ++i)
                    credits->Scroll();
            if (auto* splash = dynamic_cast<CQSSplash*>(m_app->GetScreen())) {
                // Moving the start back makes the text time count as elapsed without a wait; the
                // DoUpdate that follows acts on it.
                splash->m_nStartTime -= CQSSplash::TEXT_TIME_MS;
                splash->DoUpdate();
            }
            Capture(screen.name, width, height);
            // The divisors must match the step in Variety: 800 x 600 gives 200 * 150 = 30000
            // samples.
            const int32_t samples = (width / 4) * (height / 4);
            // The division truncates, so a floor of 300 needs 301 per thousand: at 800 x 600 at
            // least 9030 differing samples.
            EXPECT_GT(Variety(width, height) * 1000 / samples, screen.minVariety)
                << screen.name << " " << width;
        }
        // The editor's icon strips load from the art kit.
        {
            EIcons icons;
            ASSERT_TRUE(g_spIconsTexture);
            EXPECT_EQ(g_spIconsTexture->m_nWidth, 448);
            EXPECT_TRUE(g_spIconsTextureSel);
            // The gun icon starts 32 pixels before the right edge of the 448 wide strip.
            EXPECT_EQ(g_aIconRects[EICON_GUN].left, 416);
            EIcons::Release();
        }
        // A message over a screen.
        ASSERT_TRUE(m_app->SetScreenByName("Sound", nullptr));
        // The text index counts from 0, so 2 picks the third message; the second argument is the
        // context returned with the answer.
        dynamic_cast<CKVWind*>(m_app->GetScreen())->ShowOkCancelDialog(2, 0);
        Capture("ErrDlg", width, height);
        // Ends this size's application before the next Start; gtest calls TearDown once more after
        // the body, so it must bear a repeated call.
        TearDown();
    }
}
