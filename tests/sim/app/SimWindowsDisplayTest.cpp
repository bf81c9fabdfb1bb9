// ctest-labels: display
// ctest-resource-lock: game-data
// The sim's small windows in screen coordinates, from the staged game's
// layouts at both screen sizes: the pause every mission starts behind, with
// its title and the button that presses on inside its brass-edged box, and
// the box that says why a mission could not be loaded.
#include <gtest/gtest.h>

#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UTokenTable.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"

namespace {

class SimWindows : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(SimWindows, whatTheyWriteIsInsideTheirBoxes)
{
    const int32_t W = GetParam();
    const int32_t H = W == 1024 ? 768 : 600;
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
    UTokenTable strings(256);
    PPath text;
    ASSERT_TRUE(text.Set(KV_GAME_DIR "/Text/English", nullptr));
    ASSERT_TRUE(strings.Load(text, "Sim.stb"));
    IDialog::c_pDictionary = &strings;
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    {
        // The error box writes its message where the program puts it.
        IDialog error("MError.DSF");
        ASSERT_TRUE(error.Create(nullptr));
        error.SetOverlayText(66, "The mission could not be loaded.");
        std::vector<uint8_t> frame;
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(W == 1024 ? "SimError1024.png" : "SimError800.png", W, H, frame);
        engine->EndFrame();
        URect box;
        error.GetBounds(box);
        int written = 0;
        for (int y = box.top + 6; y < box.bottom - 6; ++y)
            for (int x = box.left + 6; x < box.right - 6; ++x) {
                const uint8_t* p = &frame[(size_t(y) * size_t(W) + size_t(x)) * 4];
                written += p[2] > 180 && p[1] > 170 && p[0] > 150;
            }
        EXPECT_GT(written, 20) << "the message is written in the box";
        error.Close();
    }
    {
        IDialog pause("Pause.DSF");
        ASSERT_TRUE(pause.Create(nullptr));
        std::vector<uint8_t> frame;
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(W == 1024 ? "SimPause1024.png" : "SimPause800.png", W, H, frame);
        engine->EndFrame();
        URect box;
        pause.GetBounds(box);
        auto light = [&](int x, int y) {
            const uint8_t* p = &frame[(size_t(y) * size_t(W) + size_t(x)) * 4];
            return p[2] > 180 && p[1] > 170 && p[0] > 150;
        };
        // The engraved title in the upper half of the box, the button's
        // plate or caption in the lower half: light pixels in both.
        int title = 0, button = 0;
        const int mid = (box.top + box.bottom) / 2;
        for (int y = box.top + 6; y < box.bottom - 6; ++y)
            for (int x = box.left + 6; x < box.right - 6; ++x)
                (y < mid ? title : button) += light(x, y);
        EXPECT_GT(title, 20) << "the title is written in the box";
        EXPECT_GT(button, 20) << "the button is in the box";
        pause.Close();
    }
    IDialog::c_pDictionary = nullptr;
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    g_pTopHandler = nullptr;
    g_pFocusControl = nullptr;
    g_pathHome = savedHome;
    g_nStdFont = savedFont;
    g_pClock = nullptr;
    kvtest::CloseDisplayDevice(engine);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, SimWindows, ::testing::Values(1024, 800));

} // namespace
