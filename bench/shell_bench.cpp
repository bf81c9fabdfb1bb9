// The front end's speed: the start of the application to its main menu, the
// switch to each of its screens, and the music feeder's share of the
// processor with the underruns it let happen. Runs on the null render device
// and OpenAL's silent output, with the staged game as its home.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSoundStream.h"
#include "shell/EEditorDD.h"
#include "ui/IHandler.h"

namespace {

EEditorDD* StartShell(const char* switches)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KV_RENDER", "null", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string home = std::string(KV_BINARY_DIR) + "/benchhome";
    for (const char* var : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        setenv(var, (home + "/" + var).c_str(), 1);
    g_bLogEnabled = false;
    std::snprintf(
        g_sCommandLine, sizeof(g_sCommandLine), "\"%s/game/Shell/Shell\" %s", KV_BINARY_DIR, switches);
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

// Process start to the main menu's first frame is dominated by this: the
// application, its devices and the first screen (the intro skipped as Esc
// would, by starting on the museum, a plain menu dialog as the main menu is).
void BM_StartToMainMenu(benchmark::State& state)
{
    for (auto _ : state) {
        EEditorDD* app = StartShell("-m");
        if (app == nullptr) {
            state.SkipWithError("the front end does not start");
            return;
        }
        app->DoUpdate();
        state.PauseTiming();
        StopShell(app);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(5);

// The switch to each screen the build has, from the main menu.
void BM_ScreenSwitch(benchmark::State& state)
{
    static const char* const screens[] = { "Kv2", "ScenarioMenu", "CampaignMenu", "Museum", "Configuration",
        "Multiplayer", "Realism", "Graphics", "Sound", "QS", "SplashScrn", "Credits" };
    const char* name = screens[state.range(0)];
    EEditorDD* app = StartShell("-m");
    if (app == nullptr) {
        state.SkipWithError("the front end does not start");
        return;
    }
    for (auto _ : state) {
        app->SetScreenByName(name, nullptr);
        state.PauseTiming();
        app->SetScreenByName("Kv2", nullptr);
        state.ResumeTiming();
    }
    state.SetLabel(name);
    StopShell(app);
}
BENCHMARK(BM_ScreenSwitch)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(20);

// The feeder's processor time while the theme plays for the given seconds,
// as a share of the time, and the underruns.
void BM_MusicFeeder(benchmark::State& state)
{
    EEditorDD* app = StartShell("-m");
    if (app == nullptr) {
        state.SkipWithError("the front end does not start");
        return;
    }
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        app->PlayMusic(MUSIC_THEME2);
        const std::clock_t cpu0 = std::clock();
        const auto wall0 = std::chrono::steady_clock::now();
        const auto end = wall0 + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            PGame::DoFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        PSoundStream* stream = app->GetMusicStream();
        state.counters["cpu_share_percent"] = 100.0 * cpu / wall;
        state.counters["underruns"] = stream != nullptr ? stream->GetUnderruns() : -1;
        app->StopMusic();
    }
    StopShell(app);
}
// Twenty seconds for a quick look; ten minutes, the length of a long stay
// in the menus, for the figure that counts.
BENCHMARK(BM_MusicFeeder)->Arg(20)->Arg(600)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
