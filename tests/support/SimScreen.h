// The sim's screen as a display test draws on it: the game's window with its
// OpenGL device, the object tables and store, the standard font, a clock, the sim's
// data as home and the interface, taken down again in the reverse order.
// The benchmarks' BenchDesk does the same for a benchmark run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "render/BD3DEngine.h"
#include "scene/RMaterialLibrary.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"

namespace kvtest {

class SimScreen
{
public:
    // From SetUp. The test is skipped without a display and fails without
    // an OpenGL context: callers return when IsSkipped() || HasFatalFailure().
    // A stepped clock moves only when the test steps it.
    void Open(int32_t width, int32_t height, bool steppedClock)
    {
        OpenDisplayDevice(width, height, m_pEngine);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        m_pRender = std::make_unique<RenderScope>();
        if (steppedClock) {
            PClock::SetStepped(true);
            PClock::Step(100.0);
        }
        g_pClock = &m_clock;
        m_pEngine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_nSavedFont = g_nStdFont;
        g_nStdFont = m_pEngine->LoadFont("StdFont");
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        m_pSavedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
    }
    // From TearDown; nothing when Open got no device.
    void Close()
    {
        if (m_pEngine == nullptr)
            return;
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pFocusControl = nullptr;
        g_pObjectStore = m_pSavedStore;
        g_pathHome = m_savedHome;
        g_nStdFont = m_nSavedFont;
        g_pClock = nullptr;
        PClock::SetStepped(false);
        RMaterialLibrary::ReleaseDefaultMaterial();
        m_pRender.reset();
        CloseDisplayDevice(m_pEngine);
    }

    bool IsOpen() const { return m_pEngine != nullptr; }
    BD3DEngine* Engine() const { return m_pEngine; }

private:
    BD3DEngine* m_pEngine = nullptr;
    std::unique_ptr<RenderScope> m_pRender;
    PClock m_clock;
    UObjectStore m_store;
    UObjectStore* m_pSavedStore = nullptr;
    PPath m_savedHome { PPath::EmptyTag {} };
    int32_t m_nSavedFont = 0;
};

} // namespace kvtest
