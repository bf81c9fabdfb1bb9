// Scenes drawn on the real device, for the display tests of the 3D view: the
// main window and the OpenGL engine at Width x Height, and an object store
// with the scene's record kinds. Derived fixtures that set more call this
// SetUp first and return when it skipped or failed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/UObjectStore.h"
#include "render/BD3DEngine.h"
#include "render/BDeviceLinks.h"
#include "scene/RMaterialLibrary.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"

namespace kvtest {

template <int32_t Width, int32_t Height> class SceneDisplayTest : public ::testing::Test
{
protected:
    static constexpr int32_t W = Width;
    static constexpr int32_t H = Height;

    void SetUp() override
    {
        OpenDisplayDevice(W, H, m_engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
    }
    void TearDown() override
    {
        RMaterialLibrary::ReleaseDefaultMaterial();
        g_pObjectStore = nullptr;
        CloseDisplayDevice(m_engine);
    }

    // A colour read from a frame; its sum stands for its brightness.
    struct Pixel
    {
        int r, g, b;
        int Sum() const { return r + g + b; }
    };
    // The mean colour of a band of rows of a frame (every fourth pixel).
    static Pixel Mean(const std::vector<uint8_t>& bgra, int y0, int y1)
    {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W; x += 4) {
                const uint8_t* p = bgra.data() + (static_cast<size_t>(y) * W + x) * 4;
                b += p[0];
                g += p[1];
                r += p[2];
                ++n;
            }
        return Pixel { static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n) };
    }
    // The frame drawn so far, as BGRA rows; false when it could not be read.
    bool ReadFrame(std::vector<uint8_t>& bgra) { return kvtest::ReadFrame(m_engine, W, H, bgra); }
    // Kept as display/<name> in the build folder.
    void KeepPicture(const std::string& name, const std::vector<uint8_t>& bgra)
    {
        kvtest::KeepPicture(name, W, H, bgra);
    }

    RenderScope m_render;
    UObjectStore m_store;
    BD3DEngine* m_engine = nullptr;
};

} // namespace kvtest
