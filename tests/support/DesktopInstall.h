// The game installed on the display the test runs on, as the installation
// does it: a copy of the staged Configure run with --defaults from a scratch
// install tree of the test's own, which writes the machine settings there
// and the player's under $XDG_CONFIG_HOME; then both read back as the
// programs read them at start-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>

#include "engine/PConfig.h"
#include "engine/URect.h"
#include "port/KeyStore.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "support/DisplayDevice.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IWindow.h"

namespace kvtest {

// A desktop a player has, and what the game makes of it.
struct DesktopCase
{
    const char* name;
    int32_t width, height; // the desktop
    int32_t modeWidth, modeHeight; // the settings' mode; 0: as Configure installs it
    const char* table; // the modes Configure writes for this desktop
    int32_t chosenWidth; // the mode it picks (4:3)
    int32_t frameWidth, frameHeight; // the size the screens are drawn at
    port::FrameRect shown; // where the window shows them
};

// The desktops of the display tests: the four sizes, each as Configure
// installs the game there, and with settings that name a mode without
// screens of its own: the desktop's (as an older installation wrote it), or
// one smaller than any screen.
inline const DesktopCase kDesktopCases[] = {
    { "800x600", 800, 600, 0, 0, "800x600x32", 800, 800, 600, { 0, 0, 800, 600 } },
    { "800x600-mode640", 800, 600, 640, 480, "800x600x32", 800, 800, 600, { 0, 0, 640, 480 } },
    { "1024x768", 1024, 768, 0, 0, "800x600x32 1024x768x32", 1024, 1024, 768, { 0, 0, 1024, 768 } },
    { "1280x1024", 1280, 1024, 0, 0, "800x600x32 1024x768x32", 1024, 1024, 768, { 0, 0, 1024, 768 } },
    { "1280x1024-own", 1280, 1024, 1280, 1024, "800x600x32 1024x768x32", 1024, 1024, 768,
        { 0, 32, 1280, 960 } },
    { "1920x1080", 1920, 1080, 0, 0, "800x600x32 1024x768x32", 1024, 1024, 768, { 0, 0, 1024, 768 } },
    { "1920x1080-own", 1920, 1080, 1920, 1080, "800x600x32 1024x768x32", 1024, 1024, 768,
        { 240, 0, 1440, 1080 } },
};

inline void PrintTo(const DesktopCase& desktop, std::ostream* out)
{
    *out << desktop.name;
}

// The test's name for a case.
inline std::string DesktopCaseName(const ::testing::TestParamInfo<DesktopCase>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// Where a control of a window is on the screen: its bounds are in the
// coordinates of the window's compositor layer.
inline URect ScreenBounds(IWindow* window, IControl* control)
{
    URect r;
    control->GetBounds(r);
    if (const ICmpsitr::Layer* layer = g_pCmpsitr->FindLayer(window->GetLayer()))
        r.Offset(layer->offsetX, layer->offsetY);
    return r;
}

// The window point over the middle of a frame rectangle, from the case's
// own figures.
inline void WindowPointOver(const DesktopCase& d, const URect& r, int32_t* x, int32_t* y)
{
    const double cx = (r.left + r.right) / 2.0 + 0.5, cy = (r.top + r.bottom) / 2.0 + 0.5;
    *x = d.shown.x + static_cast<int32_t>(cx * d.shown.width / d.frameWidth);
    *y = d.shown.y + static_cast<int32_t>(cy * d.shown.height / d.frameHeight);
}

// The table as Configure wrote it: "800x600x32 1024x768x32".
inline std::string ModeTableText(const PConfig& config)
{
    std::string text;
    for (int32_t i = 0; i < config.m_nModeCnt; ++i) {
        const PConfig::Mode& m = config.m_aModes[i];
        text += (i > 0 ? " " : "") + std::to_string(m.m_nWidth) + "x" + std::to_string(m.m_nHeight) + "x"
            + std::to_string(m.m_nDepth);
    }
    return text;
}

// Runs Configure --defaults from root/game/Configure and loads what it wrote
// into config. Fails the test when Configure or the load fails.
inline void InstallOnThisDesktop(const TempFolder& root, PConfig& config)
{
    namespace fs = std::filesystem;
    const fs::path program = fs::path(root.Path()) / "game/Configure/Configure";
    fs::create_directories(program.parent_path());
    fs::copy_file(
        fs::path(KV_GAME_DIR) / "Configure/Configure", program, fs::copy_options::overwrite_existing);
    const std::string command = "'" + program.string() + "' --defaults >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    port::SetMachineKeyFile((fs::path(root.Path()) / "game/Common/machine.keys").string());
    const int loaded = config.Load();
    port::SetMachineKeyFile("");
    ASSERT_EQ(loaded, CONFIG_SUCCESS);
}

inline uint32_t RgbAt(const std::vector<uint8_t>& bgra, int32_t width, int32_t x, int32_t y)
{
    const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// Checks that the window shows the frame inside `shown` and black bars
// around it: the window's pixels along the bars are black, and the frame's
// pixels come back at their places in the window (to the blur of scaling:
// the mean difference over a grid of points is small).
inline void ExpectFrameShownIn(const std::vector<uint8_t>& frame, int32_t frameW, int32_t frameH,
    const std::vector<uint8_t>& window, int32_t windowW, int32_t windowH, const port::FrameRect& shown,
    const std::string& what)
{
    int32_t litInBars = 0;
    for (int32_t y = 0; y < windowH; y += 7)
        for (int32_t x = 0; x < windowW; x += 7) {
            const bool inside
                = x >= shown.x && x < shown.x + shown.width && y >= shown.y && y < shown.y + shown.height;
            if (!inside)
                litInBars += RgbAt(window, windowW, x, y) != 0;
        }
    EXPECT_EQ(litInBars, 0) << what << ": the bars are black";
    int64_t difference = 0;
    int32_t count = 0;
    for (int32_t fy = 8; fy < frameH - 8; fy += 13)
        for (int32_t fx = 8; fx < frameW - 8; fx += 13) {
            int32_t wx = fx, wy = fy;
            port::FrameToArea(shown, frameW, frameH, &wx, &wy);
            const uint32_t a = RgbAt(frame, frameW, fx, fy), b = RgbAt(window, windowW, wx, wy);
            for (int shift : { 0, 8, 16 })
                difference += std::abs(
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            ++count;
        }
    EXPECT_LT(difference / (3 * count), 12) << what << ": the frame is what the window shows";
}

// Draws one frame with draw() (none: the frame the program drew last, which
// the device keeps: off screen when it scales, in the back buffer that the
// software rasteriser's swap copies from otherwise), keeps the picture of
// the frame and that of the window as display/desktop/<name>-frame.png and
// <name>-window.png, and checks that the window, of the case's size, shows
// the frame where the case says.
inline void CaptureShown(const DesktopCase& d, const std::string& name, const std::function<void()>& draw,
    std::vector<uint8_t>* frameOut = nullptr)
{
    namespace fs = std::filesystem;
    auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
    ASSERT_NE(engine, nullptr);
    fs::create_directories(fs::path(KV_BINARY_DIR) / "display" / "desktop");
    const std::string path = std::string("desktop/") + name;
    std::vector<uint8_t> frame, window;
    int32_t w = 0, h = 0;
    if (draw)
        engine->BeginFrame(nullptr);
    if (draw)
        draw();
    const bool read = ReadFrame(engine, d.frameWidth, d.frameHeight, frame)
        && engine->Device().ReadWindow(window, &w, &h);
    if (draw)
        engine->EndFrame();
    ASSERT_TRUE(read) << name;
    KeepPicture(path + "-frame.png", d.frameWidth, d.frameHeight, frame);
    KeepPicture(path + "-window.png", w, h, window);
    EXPECT_TRUE(fs::exists(fs::path(KV_BINARY_DIR) / "display" / (path + "-window.png"))) << name;
    EXPECT_EQ(w, d.shown.width + 2 * d.shown.x) << name;
    EXPECT_EQ(h, d.shown.height + 2 * d.shown.y) << name;
    ExpectFrameShownIn(frame, d.frameWidth, d.frameHeight, window, w, h, d.shown, name);
    if (frameOut != nullptr)
        *frameOut = frame;
}

} // namespace kvtest
