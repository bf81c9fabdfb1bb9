// The real device of the display tests: the main window and the OpenGL
// engine opened and closed, the frame read back, and pictures of it kept in
// the build folder (display/<name>) for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "render/BImageWriters.h"
#include "support/PngFile.h"

namespace kvtest {

// Opens the main window and the OpenGL engine at width x height as
// g_pEngine. The test is skipped without a display and fails without an
// OpenGL context: callers return when IsSkipped() || HasFatalFailure().
inline void OpenDisplayDevice(int32_t width, int32_t height, BD3DEngine*& engine)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(port::CreateMainWindow("Sim", width, height, false));
    engine = new BD3DEngine(width, height, 32, true, false);
    g_pEngine = engine;
    ASSERT_TRUE(engine->m_bReady) << "no OpenGL 2.1 context on this display";
}

inline void CloseDisplayDevice(BD3DEngine*& engine)
{
    delete engine;
    engine = nullptr;
    g_pEngine = nullptr;
    port::DestroyMainWindow();
}

// The frame buffer as BGRA rows of width * 4 bytes (all zero when the
// device cannot make the image to read it into: then false).
inline bool ReadFrame(BD3DEngine* engine, int32_t width, int32_t height, std::vector<uint8_t>& bgra)
{
    bgra.assign(static_cast<size_t>(width) * height * 4, 0);
    BImage* shot = engine->CreateImage(width, height, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 0, 1);
    if (shot == nullptr)
        return false;
    engine->GetFrameBuffer(shot, nullptr, nullptr);
    ReadImageBGRA(shot, bgra.data(), width * 4);
    delete shot;
    return true;
}

inline void KeepPicture(
    const std::string& name, int32_t width, int32_t height, const std::vector<uint8_t>& bgra)
{
    const std::filesystem::path dir = std::filesystem::path(KV_BINARY_DIR) / "display";
    std::filesystem::create_directories(dir);
    WritePng((dir / name).string(), width, height, bgra.data(), width * 4);
}

} // namespace kvtest
