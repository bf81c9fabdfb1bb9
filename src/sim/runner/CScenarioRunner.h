#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The headless scenario runner: plays a scenario or a saved game in the real
// sim application on the null render and audio devices, with the program
// clock stepped by 1/30 s a frame, so a run is the same on any machine and as
// fast as the machine goes. It gives the player's boat the orders of a script
// at their mission times, ends the mission at a time limit and leaves the
// results screen as a player would.

// The orders a script can give.
enum class ERunnerOrder {
    Course,
    Depth,
    Telegraph,
    Rudder,
    CrashDive,
    Surface,
    RaiseScope,
    LowerScope,
    TargetNearest,
    Fire,
    Compression,
    Save,
    End
};

// One line of an order script: at the mission time, the order with its value
// (number for course, depth, telegraph, rudder, fire and compression; the name for
// save).
struct CRunnerOrder
{
    double time = 0.0;
    ERunnerOrder order = ERunnerOrder::End;
    double value = 0.0;
    std::string name;
};

// Reads an order script: one order a line, "time order value" (time in
// mission seconds), in time order; blank lines and lines from '#' on are
// skipped. False with a message naming the line when a line is refused.
bool ReadOrderScript(const std::string& text, std::vector<CRunnerOrder>& orders, std::string& error);
// The script's word of an order ("course", "target nearest", ...).
const char* OrderName(ERunnerOrder order);

// A script larger than this is refused unread.
constexpr size_t RUNNER_SCRIPT_MAX_BYTES = 1 << 20;

// What a run is asked to do.
struct CRunnerArgs
{
    // The install tree's folder holding Sim/ (the sim's home folder).
    std::string game;
    // A scenario (.SDF) or saved game (.gam): a path, or a scenario name of
    // the home folder's Scenarios folder.
    std::string scenario;
    // Everything the run writes goes in here: the summary, the mission
    // state, and the program's own user tree (log, results, saved games).
    std::string results;
    std::string orders;
    uint32_t realism = 0;
    uint32_t seed = 1943;
    int32_t compression = 1;
    double limit = 600.0;
    // Frames the mission stands paused, as loaded, before the pause
    // dialog's button is pressed.
    int32_t pausedFrames = 0;
};

// Exit codes of the runner.
constexpr int RUNNER_OK = 0;
constexpr int RUNNER_BAD_ARGUMENT = 2;
constexpr int RUNNER_BAD_SCRIPT = 3;
constexpr int RUNNER_LOAD_FAILED = 4;
constexpr int RUNNER_RUN_FAILED = 5;

// Reads the command line (argv[0] the program); gameDefault is the install
// tree used when --game is not given. False with a message when an argument
// is refused; help is set for --help (args then untouched).
bool ParseRunnerArgs(int argc, const char* const* argv, const char* gameDefault, CRunnerArgs& args,
    std::string& error, bool& help);
const char* RunnerUsage();

// The whole run: checks the scenario, the script and the results folder,
// plays the mission and prints the summary to out. Returns an exit code;
// error messages go to err.
int RunScenario(const CRunnerArgs& args, FILE* out, FILE* err);
