// The sim's screen as a station's benchmark draws on it: the object tables,
// the game's window with its OpenGL device, the standard font, a stepped
// clock, the sim's data as home and the interface, taken down again in the
// reverse order when the run ends.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "scene/RMaterialLibrary.h"
#include "ui/ICmpsitr.h"

namespace kvtest {

// The tables every object of a benchmark's world registers with, made once
// for the whole program.
inline void UseBenchTables()
{
    struct Tables
    {
        Tables()
        {
            g_bLogEnabled = false;
            g_pPtrMgr = &ptrs;
            g_pObjectRegistry = &registry;
            g_pObjectStore = &store;
        }
        TPtrMgr ptrs { 4096 };
        UObjectRegistry registry;
        UObjectStore store;
    };
    static Tables tables;
}

class BenchDesk
{
public:
    // Skips the run, with the reason, when there is no display or no
    // OpenGL context.
    BenchDesk(benchmark::State& state, const char* title, int32_t width, int32_t height)
    {
        UseBenchTables();
        if (!port::CreateMainWindow(title, width, height, false)) {
            state.SkipWithError("no display");
            return;
        }
        m_pEngine = new BD3DEngine(width, height, 32, true, false);
        if (!m_pEngine->m_bReady) {
            delete m_pEngine;
            m_pEngine = nullptr;
            port::DestroyMainWindow();
            state.SkipWithError("no OpenGL context");
            return;
        }
        g_pEngine = m_pEngine;
        RegisterSceneRecords();
        m_pEngine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_nSavedFont = g_nStdFont;
        g_nStdFont = m_pEngine->LoadFont("StdFont");
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        m_savedHome = g_pathHome;
        g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr);
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
    }
    ~BenchDesk()
    {
        if (m_pEngine == nullptr)
            return;
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pathHome = m_savedHome;
        g_pClock = nullptr;
        PClock::SetStepped(false);
        g_nStdFont = m_nSavedFont;
        RMaterialLibrary::ReleaseDefaultMaterial();
        g_pEngine = nullptr;
        delete m_pEngine;
        port::DestroyMainWindow();
    }
    BenchDesk(const BenchDesk&) = delete;
    BenchDesk& operator=(const BenchDesk&) = delete;

    bool Ready() const { return m_pEngine != nullptr; }
    BD3DEngine* Engine() const { return m_pEngine; }

private:
    BD3DEngine* m_pEngine = nullptr;
    PClock m_clock;
    PPath m_savedHome { g_pathHome };
    int32_t m_nSavedFont = 0;
};

} // namespace kvtest
