// runscenario: plays a scenario or saved game headless and prints how the
// mission ended and how fast it ran.
#include "sim/runner/CScenarioRunner.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    CRunnerArgs args;
    std::string error;
    bool help = false;
    if (!ParseRunnerArgs(argc, argv, KV_GAME_DIR, args, error, help)) {
        std::fprintf(stderr, "runscenario: %s\n%s", error.c_str(), RunnerUsage());
        return RUNNER_BAD_ARGUMENT;
    }
    if (help) {
        std::fputs(RunnerUsage(), stdout);
        return RUNNER_OK;
    }
    return RunScenario(args, stdout, stderr);
}
