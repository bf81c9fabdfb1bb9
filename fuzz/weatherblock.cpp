// A scenario's weather: the input is the scenario's file and, after a line
// "~~presets~~", the "Weather.ini" of its Scenarios folder, read as a
// mission reads them (the scenario's [WEATHER] and FRONT sections, or the
// preset its "Weather" key names, tiled around the reference position).
// Whatever they hold, the manager keeps at most its fronts with terminated
// names and cloud ids, the weather and waves it answers with are numbers,
// the fronts drift for a minute, and what it read saves to a block the
// environment's loader takes back whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "world/SEnviroMgr.h"

namespace {

bool Finite(float v)
{
    return std::isfinite(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder home("weatherblock");
    static const bool ready = [] {
        std::filesystem::create_directories(home.folder / "Scenarios");
        g_pathHome = home.path;
        return true;
    }();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("~~presets~~");
    FuzzWriteFile(home.folder / "Mission.sdf", input.substr(0, split));
    FuzzWriteFile(home.folder / "Scenarios" / "Weather.ini",
        split == std::string::npos ? std::string() : input.substr(split + 11));
    UFileProfile::ForgetCacheCopies();
    SeedRandom(1943);

    SEnviroMgr* env = new SEnviroMgr();
    g_pEnviroMgr = env;
    {
        UFileProfile scenario(home.path, "Mission.sdf");
        if (scenario.Open())
            env->ReadWeather(scenario);
    }
    FuzzCheck(env->m_nFrontCount >= 0 && env->m_nFrontCount <= ENVIRO_FRONT_MAX);
    for (int i = 0; i < env->m_nFrontCount; ++i) {
        const SWeatherFront& front = env->m_aFronts[i];
        FuzzCheck(std::memchr(front.szName, 0, sizeof front.szName) != nullptr);
        FuzzCheck(std::memchr(front.szCloudId, 0, sizeof front.szCloudId) != nullptr);
    }
    env->UpdateWaves();
    env->SetReferencePosition(-0.25f, 0.8f);
    env->UpdateWeather(60.0f);
    int seaState = 0, precipitation = 0;
    float temperature = 0.0f, windSpeed = 0.0f, direction = 0.0f, fog = 0.0f;
    env->GetWeatherAt(-14.0f, 45.5f, seaState, precipitation, temperature, windSpeed);
    env->GetWindAt(-14.0f, 45.5f, direction, windSpeed);
    env->GetSeaStateAt(-14.0f, 45.5f);
    const float seen
        = env->GetVisibilityFactor(RVector3(0.0f, 0.0f, 0.0f), RVector3(4000.0f, 0.0f, 3000.0f), fog);
    FuzzCheck(seen >= 0.0f && seen <= 1.0f && Finite(fog));
    RVector3 normal;
    FuzzCheck(Finite(env->GetWaveHeightAt(120.0f, -80.0f, &normal, false)));
    FuzzCheck(Finite(normal.x) && Finite(normal.y) && Finite(normal.z));
    FuzzCheck(Finite(env->GetWaveHeightAt(0.0f, 0.0f, nullptr, false)));

    int saved = -1;
    FuzzSaveBlock(
        home, "state.bin", [&](PFile* out) { return env->Save(*out); }, &saved);
    SEnviroMgr back;
    {
        PFile file(home.path, "state.bin");
        FuzzCheck(file.Open(FILE_PERM_READ));
        FuzzCheck(back.Load(file) == saved);
    }
    FuzzCheck(back.m_nFrontCount == env->m_nFrontCount);
    g_pEnviroMgr = nullptr;
    delete env;
    return 0;
}
