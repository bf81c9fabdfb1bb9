// ctest-labels: display
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/PPath.h"
#include "render/BD3DEngine.h"
#include "sim/app/CKV2Sim.h"
#include "support/DisplayDevice.h"

namespace {

uint32_t PixelAt(const std::vector<uint8_t>& bgra, int32_t width, int32_t x, int32_t y)
{
    const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
    return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

} // namespace

// The load screen at 40 %, at both display sizes, from the staged game's
// art and fonts; the pictures are kept as display/SimLoadScreen<W>.png.
TEST(SimLoadScreen, ShowsItsPictureTheTextAndTheBarAtForty)
{
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 800, 600 }, { 1024, 768 } }) {
        BD3DEngine* engine = nullptr;
        kvtest::OpenDisplayDevice(width, height, engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(g_pathHome.Set((std::filesystem::path(KV_GAME_DIR) / "Sim").c_str(), nullptr));
        ASSERT_TRUE(engine->m_Fonts.Set((std::filesystem::path(KV_GAME_DIR) / "Fonts").c_str(), nullptr));
        {
            CKV2Sim sim;
            sim.CreatePtrMgr();
            sim.m_nScreenWidth = width;
            sim.m_nScreenHeight = height;
            std::strcpy(sim.m_sLoadText, "Loading mission, stand by...");
            sim.DrawLoadScreen();

            engine->BeginFrame(nullptr);
            sim.PaintLoadFrame(40);
            std::vector<uint8_t> frame;
            ASSERT_TRUE(kvtest::ReadFrame(engine, width, height, frame));
            kvtest::KeepPicture("SimLoadScreen" + std::to_string(width) + ".png", width, height, frame);
            engine->EndFrame();

            // The bar runs along the bottom to 40 % of the width, red over the
            // dark ground; beyond it the ground shows.
            const uint32_t inBar = PixelAt(frame, width, width * 40 / 100 - 4, height - 10);
            const uint32_t pastBar = PixelAt(frame, width, width * 40 / 100 + 4, height - 10);
            EXPECT_GT((inBar >> 16) & 0xFF, 70u) << std::hex << inBar;
            EXPECT_LT((inBar >> 8) & 0xFF, 30u) << std::hex << inBar;
            EXPECT_LT((pastBar >> 16) & 0xFF, 40u) << std::hex << pastBar;
            // The text is white, centred at nine tenths of the height.
            int lit = 0;
            for (int32_t y = height * 9 / 10; y < height * 9 / 10 + 14; ++y)
                for (int32_t x = width / 4; x < width * 3 / 4; ++x)
                    lit += PixelAt(frame, width, x, y) == 0xFFFFFFu;
            EXPECT_GT(lit, 50) << width;
            // The picture's brass frame is there.
            const uint32_t brass = PixelAt(frame, width, width / 16 + 4, height / 3);
            EXPECT_GT((brass >> 16) & 0xFF, 120u) << std::hex << brass;
            // The sim's end takes the engine and the window with it.
            sim.Terminate();
        }
        g_pathHome = PPath(PPath::EmptyTag {});
        g_pGame = nullptr;
    }
}
