// The real sim started as the program's entry starts it, but with the
// surroundings of a run: devices, settings, clock and a user tree of its own.
#include "sim/runner/CRunnerSession.h"

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PPath.h"
#include "sim/boat/CSubControl.h"
#include "systems/SWeapon.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

void SetEnv(const char* name, const std::string& value)
{
    // The last argument makes the new value replace one inherited from the shell, so the run's
    // settings win.
    setenv(name, value.c_str(), 1);
}

// The devices asked for, and a user tree inside the run's folder: the run
// neither touches the player's own settings and saves nor, on the null
// device, needs a display.
void PrepareEnvironment(const fs::path& results, ERunnerDevice device)
{
    if (device == ERunnerDevice::Null) {
        SetEnv("KV_RENDER", "null");
        SetEnv("SDL_VIDEODRIVER", "dummy");
    } else {
        SetEnv("KV_RENDER", "gl");
        // Removes a dummy driver left by the shell or by an earlier preparation on the null device
        // in this process, so SDL chooses a real one.
        unsetenv("SDL_VIDEODRIVER");
    }
    SetEnv("KV_AUDIO", "null");
    SetEnv("SDL_AUDIODRIVER", "dummy");
    SetEnv("ALSOFT_DRIVERS", "null");
    SetEnv("KV_NO_VIEWER", "1");
    // These variables must be set before anything looks up its user folders. Data and state come
    // from the same functions callers use, so both sides agree on where the files lie.
    SetEnv("XDG_DATA_HOME", RunnerDataFolder(results).string());
    SetEnv("XDG_STATE_HOME", RunnerStateFolder(results).string());
    SetEnv("XDG_CONFIG_HOME", (results / "config").string());
    SetEnv("XDG_CACHE_HOME", (results / "cache").string());
}

bool EndsWithNoCase(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test comes first, because a text shorter than the tail would put the start of the
    // comparison before the text. For "a.gam" and ".gam" it compares from index 1.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

} // namespace

fs::path RunnerDataFolder(const fs::path& results)
{
    return results / "data";
}

fs::path RunnerStateFolder(const fs::path& results)
{
    return results / "state";
}

// An existing file is taken as given and made absolute. Otherwise a name with a slash fails, and a
// bare name is looked for in the home's Scenarios folder: "Convoy" becomes Convoy.SDF there, while
// "Convoy.gam" keeps its ending. In that last case out is written even when the result is false.
bool ResolveRunnerScenario(const std::string& given, const fs::path& home, fs::path& out)
{
    // With an error code passed in, a path that cannot be examined counts as not a file instead of
    // throwing.
    std::error_code ec;
    if (fs::is_regular_file(given, ec)) {
        out = fs::absolute(given, ec);
        return !ec;
    }
    if (given.find('/') != std::string::npos)
        return false;
    std::string name = given;
    if (name.find('.') == std::string::npos)
        name += ".SDF";
    out = home / "Scenarios" / name;
    return fs::is_regular_file(out, ec);
}

// Goes by the ending alone, in either case; the file is not opened and need not exist.
bool IsSavedGamePath(const fs::path& path)
{
    return EndsWithNoCase(path.string(), ".gam");
}

// The caller owns the returned object. PrepareRunnerProgram hands it to g_pConfig and deletes it
// at the next preparation.
PConfig* MakeRunnerConfig(ERunnerDevice device, int32_t width, int32_t height)
{
    auto* config = new PConfig(g_sProductKey);
    std::snprintf(config->m_sInstallation, sizeof(config->m_sInstallation), "Full");
    std::snprintf(config->m_sLanguage, sizeof(config->m_sLanguage), "English");
    std::snprintf(config->m_sDDrawDevice, sizeof(config->m_sDDrawDevice), "%s",
        device == ERunnerDevice::Null ? "null" : "OpenGL");
    config->m_nDDrawWidth = width;
    config->m_nDDrawHeight = height;
    config->m_nDDrawDepth = 32;
    // The size asked for is the only mode listed, and the count below must match the entries
    // filled in.
    config->m_aModes[0] = { width, height, 32 };
    config->m_nModeCnt = 1;
    config->m_nDSoundChan2D = 8;
    config->m_nDSoundChan3D = 8;
    config->m_nDSoundMaster = 200;
    config->m_nDSoundEffects = 200;
    config->m_nDSoundMusic = 200;
    config->m_nDSoundVoice = 200;
    config->m_nDSoundMovies = 200;
    // The detail the configuration program's defaults switch on, so that a
    // run on OpenGL draws what a player's first start draws.
    if (device == ERunnerDevice::OpenGL) {
        for (bool* on : { &config->m_bLODFog, &config->m_bLODMipMapFilter, &config->m_bLODRangeFog,
                 &config->m_bLODTableFog, &config->m_bLODEnviroMap, &config->m_bLODCubicMap,
                 &config->m_bLODBumpMap, &config->m_bLODNormalMap, &config->m_bLODSpecular })
            *on = true;
    }
    return config;
}

// Both failures return before the configuration and clock are touched, so those stay as they were,
// though the environment and program name have already changed.
bool PrepareRunnerProgram(const CRunnerStart& start, std::string& error)
{
    PrepareEnvironment(start.results, start.device);
    std::snprintf(g_sExeName, sizeof(g_sExeName), "Sim");
    const std::string program = (start.home / "Sim").string();
    const int written = std::snprintf(
        g_sCommandLine, sizeof(g_sCommandLine), "\"%s\" %s", program.c_str(), start.arguments.c_str());
    // snprintf returns the length the whole text needs without its terminator, so a result equal
    // to the buffer size already means a cut: 256 bytes hold at most 255 characters.
    if (written < 0 || written >= static_cast<int>(sizeof(g_sCommandLine))) {
        error = "the command line is longer than the program takes";
        return false;
    }
    if (!g_pathHome.Set(start.home.string().c_str(), nullptr)) {
        error = start.home.string() + " cannot be the sim's home folder";
        return false;
    }
    // A program prepared again (its user tree first, then its mission) takes
    // the new settings in place of the last.
    delete g_pConfig;
    // The previous configuration is gone by now, so no pointer to it may be kept across a second
    // preparation.
    g_pConfig = MakeRunnerConfig(start.device, start.width, start.height);
    PClock::SetStepped(start.steppedClock);
    if (start.steppedClock)
        PClock::SetSteppedSeed(start.seed);
    return true;
}

void EndRunnerProgram()
{
    // Only the clock is put back; the environment and g_pConfig stay as the last preparation left
    // them.
    PClock::SetStepped(false);
}

// One line per unit in slot order, or an empty text without a world. The fixed number of decimals
// sets how fine a difference shows: five places of latitude are about one metre.
std::string RunnerMissionState()
{
    std::ostringstream text;
    if (g_pWorld == nullptr)
        return text.str();
    for (int32_t i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = g_pWorld->GetUnit(i);
        if (unit == nullptr)
            continue;
        char line[256];
        SObject* body = unit->GetPhysicsObject();
        if (body != nullptr) {
            SGeoPosition position;
            body->GetGeoPosition(position, true);
            double heading = body->GetHeading(false) * RADIANS_TO_DEGREES;
            // Brings the heading into 0 up to 360: -90 becomes 270, and 360 becomes 0.
            heading = std::fmod(heading + 360.0, 360.0);
            std::snprintf(line, sizeof(line),
                "unit %d %s lon %.5f lat %.5f height %.2f heading %.2f integrity %.3f\n",
                static_cast<int>(unit->GetID()), unit->GetName(), position.GetLongitude(),
                position.GetLatitude(), position.GetHeight(), heading, unit->GetIntegrity());
        } else {
            // A unit without a physics object has no position to report, but still gets a line, so
            // it does not vanish from the text.
            std::snprintf(line, sizeof(line), "unit %d %s integrity %.3f\n", static_cast<int>(unit->GetID()),
                unit->GetName(), unit->GetIntegrity());
        }
        text << line;
    }
    return text.str();
}

CRunnerShots RunnerBoatShots()
{
    CRunnerShots shots;
    if (g_pSubControl == nullptr)
        return shots;
    // Tubes of one set share their weapon: each weapon counts once.
    std::vector<const SWeapon*> counted;
    for (int32_t tube = 0; tube < g_pSubControl->GetTubeCount(); ++tube) {
        const SWeapon* weapon = g_pSubControl->GetTubeWeapon(tube);
        // If two tubes share a weapon that has fired 3 shots, adding both would give 6; the second
        // is skipped and the sum stays 3.
        if (weapon == nullptr || std::find(counted.begin(), counted.end(), weapon) != counted.end())
            continue;
        counted.push_back(weapon);
        shots.torpedoesFired += weapon->m_uShotsFired;
        shots.torpedoHits += weapon->m_uHitCount;
    }
    return shots;
}

// The 32-bit FNV-1a hash: each byte is mixed in by XOR, then multiplied, with unsigned overflow
// wrapping as intended. It tells texts apart, but different texts can share a value.
uint32_t RunnerDigest(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and
        // change the upper bits too, so the digest would depend on the platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

long RunnerPeakRssKb()
{
    // Starts at zero, so a failed call yields 0. The figure is the peak of the whole process so
    // far, not of one mission, and Linux gives it in kilobytes.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
