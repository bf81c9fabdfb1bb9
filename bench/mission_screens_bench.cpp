// Opening the mission screens of the front end: the briefing of a new single
// mission (the scenario list with every mission's title read from its file,
// and the chosen mission's orders wrapped into the list), and the debriefing
// with its results. Runs on the null render device with the staged game as
// its home.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "shell/EEditorDD.h"
#include "ui/IHandler.h"

namespace {

EEditorDD* StartShell()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KV_RENDER", "null", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string home = std::string(KV_BINARY_DIR) + "/benchhome";
    for (const char* var : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        setenv(var, (home + "/" + var).c_str(), 1);
    g_bLogEnabled = false;
    std::snprintf(g_sCommandLine, sizeof(g_sCommandLine), "\"%s/game/Shell/Shell\" -m", KV_BINARY_DIR);
    g_pathHome.Set((std::string(KV_BINARY_DIR) + "/game/Shell").c_str(), nullptr);
    g_pathMusic.Set((std::string(KV_BINARY_DIR) + "/game/Music").c_str(), nullptr);
    g_pConfig = new PConfig("KelvaneII");
    g_pConfig->m_nDDrawWidth = 1024;
    g_pConfig->m_nDDrawHeight = 768;
    g_pConfig->m_nDDrawDepth = 32;
    auto* app = new EEditorDD;
    g_pGame = app;
    if (!app->Initialize()) {
        app->Terminate();
        delete app;
        g_pGame = nullptr;
        return nullptr;
    }
    return app;
}

void StopShell(EEditorDD* app)
{
    app->Terminate();
    delete app;
    g_pGame = nullptr;
    g_pTopHandler = nullptr;
}

// From the scenario menu to the screen, as the player's click does it.
void OpenScreen(benchmark::State& state, const char* name)
{
    EEditorDD* app = StartShell();
    if (app == nullptr) {
        state.SkipWithError("the front end does not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        app->SetScreenByName("ScenarioMenu", nullptr);
        state.ResumeTiming();
        if (!app->SetScreenByName(name, nullptr)) {
            state.SkipWithError("the screen does not open");
            break;
        }
        app->DoUpdate();
    }
    StopShell(app);
}

void BM_OpenBriefing(benchmark::State& state)
{
    OpenScreen(state, "ScenarioNew");
}
BENCHMARK(BM_OpenBriefing)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenDebriefing(benchmark::State& state)
{
    OpenScreen(state, "ReturnFromSim");
}
BENCHMARK(BM_OpenDebriefing)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
