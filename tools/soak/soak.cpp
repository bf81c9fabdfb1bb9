// soak: plays the real sim as a player would, mission after mission, and
// fails on any crash, sanitizer report, fatal error or hang.
#include "SoakSupervisor.h"
#include "SoakWorker.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns the command line into either one worker mission or a whole soak and hands it on. main
// looks at the first argument: --worker sends the rest through ParseWorkerArgs to RunSoakWorker in
// this process, and anything else goes through ParseSoakOptions to RunSoak. Both parsers use the
// same small text readers, which judge one value and return false on a bad one, leaving the
// wording of the error to the parser. The limits of the numbers stand in both parsers, so a limit
// changed in one has to be matched in the other.
bool SplitList(const std::string& text, std::vector<std::string>& out)
{
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.push_back(item);
    return !out.empty();
}

// Fills out only when the whole text is one finite number from min to max, both included. On
// failure out keeps its old value, so a caller can pass a field that already holds a default.
bool ParseNumber(const char* text, double min, double max, double& out)
{
    // An empty text has to be caught here: strtod would convert nothing and leave end at the
    // terminator, which the test below takes for success.
    if (text == nullptr || *text == '\0')
        return false;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Text left after the number fails, so 10s is refused. strtod also reads inf and nan, and nan
    // would slip through both comparisons without isfinite.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value) || value < min || value > max)
        return false;
    out = value;
    return true;
}

// Reads through a double, so 1e3 gives 1000 and 2.0 gives 2, while 2.5 is refused. The largest
// limit used here, 4294967295, is far below 2^53, so the cast loses nothing.
bool ParseWhole(const char* text, double min, double max, int64_t& out)
{
    double value = 0.0;
    if (!ParseNumber(text, min, max, value) || value != std::floor(value))
        return false;
    out = (int64_t)value;
    return true;
}

bool ParseSize(const char* text, int32_t& width, int32_t& height)
{
    int w = 0, h = 0;
    char tail = 0;
    // The extra %c catches trailing text: 800x600 fills two fields and passes, 800x600p fills
    // three and fails, 800x fills one and fails.
    if (text == nullptr || std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 640 || h < 480 || w > 4096
        || h > 4096)
        return false;
    width = w;
    height = h;
    return true;
}

// Compares with SoakMissionName, so the accepted words follow those names. A new ESoakMission
// value must be added to this list before a worker accepts it.
bool ParseMission(const char* text, ESoakMission& out)
{
    for (ESoakMission m : { ESoakMission::Convoy, ESoakMission::Career, ESoakMission::Random,
             ESoakMission::SavedFirst, ESoakMission::SavedLoad })
        if (text != nullptr && std::strcmp(text, SoakMissionName(m)) == 0) {
            out = m;
            return true;
        }
    return false;
}

// The empty string passes because it stands for no fault, the default in CSoakWorkerArgs.
bool IsFault(const std::string& fault)
{
    return fault.empty() || fault == "crash" || fault == "hang" || fault == "fatal";
}

// The worker's command line, as the supervisor writes it.
bool ParseWorkerArgs(int argc, char** argv, CSoakWorkerArgs& args, std::string& error)
{
    // argv[1] is --worker itself, so the mission kind is argv[2] and the options begin at 3.
    if (argc < 3 || !ParseMission(argv[2], args.mission)) {
        error = "--worker needs a mission kind";
        return false;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        int64_t whole = 0;
        double number = 0.0;
        bool good = true;
        // A known name with a bad value sets good to false and falls through the rest of the
        // chain. The last branch tests good to tell that case from a name that matched nothing, so
        // good has to start out true.
        if (arg == "--seed" && (good = ParseWhole(value, 0, 4294967295.0, whole)))
            args.seed = (uint32_t)whole;
        else if (arg == "--device"
            && (good = std::strcmp(value, "null") == 0 || std::strcmp(value, "gl") == 0))
            args.device = value;
        else if (arg == "--size")
            good = ParseSize(value, args.width, args.height);
        else if (arg == "--clock"
            && (good = std::strcmp(value, "stepped") == 0 || std::strcmp(value, "real") == 0))
            args.steppedClock = std::strcmp(value, "stepped") == 0;
        else if (arg == "--mission-time" && (good = ParseNumber(value, 1.0, 1.0e7, number)))
            args.missionSeconds = number;
        else if (arg == "--minutes" && (good = ParseNumber(value, 0.05, 1.0e5, number)))
            args.realSeconds = number * 60.0;
        else if (arg == "--compression" && (good = ParseWhole(value, 1, 2048, whole)))
            args.compression = (int32_t)whole;
        else if (arg == "--game")
            args.game = value;
        else if (arg == "--run")
            args.run = value;
        else if (arg == "--load")
            args.load = value;
        else if (arg == "--report-fd" && (good = ParseWhole(value, 0, 1024, whole)))
            args.reportFd = (int)whole;
        else if (arg == "--fault" && (good = IsFault(value)))
            args.fault = value;
        else if (good) {
            error = "unknown worker option '" + arg + "'";
            return false;
        }
        if (!good) {
            error = arg + " cannot be '" + value + "'";
            return false;
        }
    }
    // Both are empty by default, so an option left out and one given an empty value are refused
    // alike.
    if (args.game.empty() || args.run.empty()) {
        error = "--worker needs --game and --run";
        return false;
    }
    return true;
}

} // namespace

// The figures in this text are written by hand and have to follow the code: the 45 mission minutes
// of --short, for one, are the 2700 seconds set in ParseSoakOptions.
const char* SoakUsage()
{
    return "usage: soak [options]\n"
           "Plays the real sim as a player does (every station by its key, the periscope, torpedoes\n"
           "at the nearest target until hits come, the deck gun, dives, time compression, the charts,\n"
           "a save, the mission's end and its results), each mission in a worker process, and fails\n"
           "on any crash, sanitizer report, fatal error, or hang.\n"
           "  --missions LIST      of convoy, career, random, saved (a game saved and loaded again);\n"
           "                       default all four\n"
           "  --seeds LIST         random seeds, e.g. 1,2,3 (default 1,2)\n"
           "  --devices LIST       of null, gl (OpenGL on $DISPLAY, e.g. Xvfb); default null\n"
           "  --size WxH           the screen (default 800x600)\n"
           "  --clock KIND         stepped (1/30 s a frame, default) or real\n"
           "  --mission-time S     mission seconds each mission is played for at most (default 10800)\n"
           "  --minutes M          real minutes each mission is played for at most (default 10)\n"
           "  --total-minutes M    real minutes after which no further mission starts (default: none)\n"
           "  --compression N      the time compression run at while no enemy is near (default 256)\n"
           "  --jobs N             missions played at once (default 1)\n"
           "  --hang-seconds S     seconds without a frame that make a hang (default 10)\n"
           "  --out DIR            the folder of the runs (default soak-runs)\n"
           "  --game DIR           the install tree (default: the build's game)\n"
           "  --short              the short form CI runs: every kind, seed 1, 45 mission minutes,\n"
           "                       at most 3 real minutes each, two at once\n"
           "  --fault KIND         make every worker crash, hang or stop on a fatal error (the soak's\n"
           "                       check of itself)\n"
           "Each run's folder keeps the worker's output, standard error, the program's user tree with its\n"
           "log, and on a hang the debugger's stacks; summary.txt holds a line per mission.\n"
           "The exit status is 0 when every mission was clean.\n";
}

// Works on a local copy and assigns options only at the end, so after an error or a request for
// help the caller's options are untouched. A true result with help set means there is nothing to
// run.
bool ParseSoakOptions(int argc, const char* const* argv, const char* gameDefault, CSoakOptions& options,
    std::string& error, bool& help)
{
    help = false;
    CSoakOptions o;
    o.game = gameDefault != nullptr ? gameDefault : "";
    o.out = "soak-runs";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help ends the parsing at once: later arguments go unread, but a mistake before it is
        // still reported.
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        // Options apply from left to right, so --short --jobs 4 plays four at once, while --jobs 4
        // --short goes back to two.
        if (arg == "--short") {
            o.missions = { "convoy", "career", "random", "saved" };
            o.seeds = { 1 };
            o.missionSeconds = 2700.0;
            o.minutes = 3.0;
            o.jobs = 2;
            continue;
        }
        static const char* const c_aValued[] = { "--missions", "--seeds", "--devices", "--size", "--clock",
            "--mission-time", "--minutes", "--total-minutes", "--compression", "--jobs", "--hang-seconds",
            "--out", "--game", "--fault" };
        // Checking the name before the value makes an unknown last word report as unknown, not as
        // lacking a value. A new option with a value belongs in this table as well as in the chain
        // below.
        if (std::none_of(
                std::begin(c_aValued), std::end(c_aValued), [&](const char* name) { return arg == name; })) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        int64_t whole = 0;
        double number = 0.0;
        bool good = true;
        std::vector<std::string> list;
        if (arg == "--missions") {
            good = SplitList(value, list);
            for (const std::string& m : list)
                good = good && (m == "convoy" || m == "career" || m == "random" || m == "saved");
            if (good)
                o.missions = list;
        } else if (arg == "--seeds") {
            good = SplitList(value, list);
            // The new list replaces the default seeds and those of an earlier --seeds. Clearing
            // before the check is harmless, since a bad list returns without copying o to the
            // caller.
            o.seeds.clear();
            for (const std::string& s : list) {
                good = good && ParseWhole(s.c_str(), 0, 4294967295.0, whole);
                o.seeds.push_back((uint32_t)whole);
            }
        } else if (arg == "--devices") {
            good = SplitList(value, list);
            for (const std::string& d : list)
                good = good && (d == "null" || d == "gl");
            if (good)
                o.devices = list;
        } else if (arg == "--size") {
            good = ParseSize(value, o.width, o.height);
        } else if (arg == "--clock") {
            good = std::strcmp(value, "stepped") == 0 || std::strcmp(value, "real") == 0;
            o.steppedClock = std::strcmp(value, "stepped") == 0;
        } else if (arg == "--mission-time") {
            good = ParseNumber(value, 1.0, 1.0e7, o.missionSeconds);
        } else if (arg == "--minutes") {
            good = ParseNumber(value, 0.05, 1.0e5, o.minutes);
        } else if (arg == "--total-minutes") {
            good = ParseNumber(value, 0.05, 1.0e6, o.totalMinutes);
        } else if (arg == "--compression") {
            good = ParseWhole(value, 1, 2048, whole);
            o.compression = (int32_t)whole;
        } else if (arg == "--jobs") {
            good = ParseWhole(value, 1, 64, whole);
            o.jobs = (int32_t)whole;
        } else if (arg == "--hang-seconds") {
            good = ParseNumber(value, 1.0, 3600.0, number);
            o.hangSeconds = number;
        } else if (arg == "--out") {
            o.out = value;
            good = !o.out.empty();
        } else if (arg == "--game") {
            o.game = value;
            good = !o.game.empty();
        } else if (arg == "--fault") {
            o.fault = value;
            good = IsFault(o.fault);
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!good) {
            error = arg + " cannot be '" + value + "'";
            return false;
        }
    }
    options = o;
    return true;
}

int main(int argc, char** argv)
{
    // This has to come before the option parser, which would refuse --worker as unknown. The word
    // counts only as the first argument.
    if (argc >= 2 && std::strcmp(argv[1], "--worker") == 0) {
        CSoakWorkerArgs args;
        std::string error;
        if (!ParseWorkerArgs(argc, argv, args, error)) {
            std::fprintf(stderr, "soak worker: %s\n", error.c_str());
            return SOAK_WORKER_BAD_ARGUMENT;
        }
        return RunSoakWorker(args);
    }
    CSoakOptions options;
    std::string error;
    bool help = false;
    if (!ParseSoakOptions(argc, argv, KV_GAME_DIR, options, error, help)) {
        std::fprintf(stderr, "soak: %s\n%s", error.c_str(), SoakUsage());
        return 2;
    }
    // Help that was asked for goes to stdout with status 0, while the usage after an error goes to
    // stderr with status 2.
    if (help) {
        std::fputs(SoakUsage(), stdout);
        return 0;
    }
    return RunSoak(options, argv[0], stdout);
}
