#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class CKV2Sim;
class PConfig;

// What the headless runner and the soak share to start the real sim in a
// process of their own: the program's surroundings (devices, a user tree
// inside the run's folder), the settings the installer would write, the
// command line the front end would give, and the stepped clock. Every file
// the program writes stays inside the run's folder.

// The render device a run draws with: the null device needs no display;
// OpenGL draws into a window of the desktop's display ($DISPLAY, e.g. Xvfb).
enum class ERunnerDevice { Null, OpenGL };

struct CRunnerStart
{
    // The sim's home folder (the install tree's Sim/).
    std::filesystem::path home;
    // The run's folder: the program's user tree goes inside it.
    std::filesystem::path results;
    // The command line after the program's own path, as the front end
    // writes it (-s"<scenario>" -r0, -lf -s"<saved game>", ...).
    std::string arguments;
    ERunnerDevice device = ERunnerDevice::Null;
    int32_t width = 800;
    int32_t height = 600;
    // The stepped clock moves only when the runner steps it, so a run with
    // one seed goes the same way on every machine; the real clock runs on
    // the wall's time.
    bool steppedClock = true;
    uint32_t seed = 1943;
};

// The folders of the program's user tree inside a run's folder.
std::filesystem::path RunnerDataFolder(const std::filesystem::path& results);
std::filesystem::path RunnerStateFolder(const std::filesystem::path& results);

// A scenario or saved game as a file: a path as given, else a name of the
// home folder's Scenarios folder (".SDF" added when the name has no
// extension). False when there is no such file.
bool ResolveRunnerScenario(
    const std::string& given, const std::filesystem::path& home, std::filesystem::path& out);
bool IsSavedGamePath(const std::filesystem::path& path);

// Sets the environment, the program's name, command line and home folder,
// the settings and the clock, as the program's entry does before it makes
// its application. False with a message when the home folder cannot be
// the sim's.
bool PrepareRunnerProgram(const CRunnerStart& start, std::string& error);
// Back to the clock of the machine once the program is done.
void EndRunnerProgram();

// The settings the installer and the configuration program write, for the
// run's device and screen size.
PConfig* MakeRunnerConfig(ERunnerDevice device, int32_t width, int32_t height);

// Every unit of the world, one line each, in table order: where it is, how
// it heads, and what is left of it.
std::string RunnerMissionState();
// The torpedoes the player's boat has fired in the mission so far and the
// hits they made (what its tubes count; a saved game keeps the counts).
struct CRunnerShots
{
    int32_t torpedoesFired = 0;
    int32_t torpedoHits = 0;
};
CRunnerShots RunnerBoatShots();
// FNV-1a: a short figure two runs can be compared by.
uint32_t RunnerDigest(const std::string& text);
// The peak resident memory of this process, KiB.
long RunnerPeakRssKb();
