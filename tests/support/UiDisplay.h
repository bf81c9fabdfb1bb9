// The interface drawn on the real device, for the display tests of dialogs
// and controls: the main window and the OpenGL engine at 800 x 600 with the
// staged fonts (StdFont the standard one), a clock, a scratch home with
// DSF/800 and Art, and the compositor at the bottom of the handler stack.
// A test that needs more files writes them in its own SetUp after this one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "render/BD3DEngine.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IHandler.h"

namespace kvtest {

class UiDisplayTest : public ::testing::Test
{
protected:
    static constexpr int32_t W = 800;
    static constexpr int32_t H = 600;

    // Derived fixtures call this first and return when it skipped or failed
    // (IsSkipped() || HasFatalFailure()).
    void SetUp() override
    {
        OpenDisplayDevice(W, H, m_engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        g_pClock = &m_clock;
        m_savedHome = g_pathHome;
        g_pathHome = m_home.Path();
        std::filesystem::create_directories(m_home.File("DSF/800"));
        std::filesystem::create_directories(m_home.File("Art"));
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
    }
    void TearDown() override
    {
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pFocusControl = nullptr;
        g_pClock = nullptr;
        g_nStdFont = m_savedFont;
        g_pathHome = m_savedHome;
        CloseDisplayDevice(m_engine);
    }

    // A 32-bit top-down picture, opaque, of the colours (0xRRGGBB) that
    // colour(x, y) gives.
    template <typename F> static std::vector<uint8_t> OpaquePicture(int w, int h, F colour)
    {
        return Targa(w, h, 32, true, [&](int x, int y, int b) {
            return b == 3 ? 255 : static_cast<int>(colour(x, y) >> (8 * b) & 0xFF);
        });
    }
    // Reads the frame buffer back into m_screen and keeps the picture in
    // the build folder as display/<name>.
    void Capture(const char* name)
    {
        ASSERT_TRUE(ReadFrame(m_engine, W, H, m_screen));
        KeepPicture(name, W, H, m_screen);
    }
    // The captured pixel as 0xRRGGBB.
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = m_screen.data() + (static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4;
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }

    RenderScope m_render;
    ScratchFolder m_home;
    PClock m_clock;
    BD3DEngine* m_engine = nullptr;
    int32_t m_savedFont = -1;
    PPath m_savedHome { PPath::EmptyTag {} };
    std::vector<uint8_t> m_screen;
};

} // namespace kvtest
