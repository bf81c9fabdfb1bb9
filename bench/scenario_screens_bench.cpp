// Opening the area chart and the boat of a single mission (the chart with the
// bases file preprocessed for the mission's date; the boat's model read and
// its scene built), and one frame of the turning boat drawn into its
// picture. Runs on the null render device with the staged game as its home.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "shell/CClipSub.h"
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
    // The single missions, with Weather Station West chosen.
    app->SetScreenByName("ScenarioNew", nullptr);
    if (auto* list = dynamic_cast<CClip*>(app->GetScreen()))
        list->m_nSelected = 2;
    return app;
}

void StopShell(EEditorDD* app)
{
    app->Terminate();
    delete app;
    g_pGame = nullptr;
    g_pTopHandler = nullptr;
}

void OpenScreen(benchmark::State& state, const char* name)
{
    EEditorDD* app = StartShell();
    if (app == nullptr) {
        state.SkipWithError("the front end does not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        app->SetScreenByName("ScenarioBriefing", nullptr);
        state.ResumeTiming();
        if (!app->SetScreenByName(name, nullptr)) {
            state.SkipWithError("the screen does not open");
            break;
        }
        app->DoUpdate();
    }
    StopShell(app);
}

void BM_OpenAreaChart(benchmark::State& state)
{
    OpenScreen(state, "ScenarioArea");
}
BENCHMARK(BM_OpenAreaChart)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenBoatPreview(benchmark::State& state)
{
    OpenScreen(state, "ScenarioSub");
}
BENCHMARK(BM_OpenBoatPreview)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BoatPreviewFrame(benchmark::State& state)
{
    EEditorDD* app = StartShell();
    if (app == nullptr || !app->SetScreenByName("ScenarioSub", nullptr)) {
        state.SkipWithError("the boat screen does not open");
        if (app != nullptr)
            StopShell(app);
        return;
    }
    auto* boat = dynamic_cast<CClipSub*>(app->GetScreen());
    int32_t angle = 0;
    for (auto _ : state) {
        boat->SetBoatAngle(++angle % 360);
        boat->Draw();
    }
    StopShell(app);
}
BENCHMARK(BM_BoatPreviewFrame)->Unit(benchmark::kMicrosecond);

} // namespace
