// ctest-labels: e2e
// ctest-resource-lock: game-data
// The soak (tools/soak) as CI runs it: a program of its own that plays the
// real sim in worker processes and judges what they leave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct SoakResult
{
    int status = -1;
    std::string out;
    std::string err;
};

SoakResult RunSoak(const TempFolder& folder, std::vector<std::string> args)
{
    const std::string program = std::string(KV_BINARY_DIR) + "/tools/soak/soak";
    const std::string outPath = folder / "soak-stdout.txt";
    const std::string errPath = folder / "soak-stderr.txt";
    args.insert(args.begin(), program);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    SoakResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = TempFolder::Read(outPath);
    result.err = TempFolder::Read(errPath);
    return result;
}

// A worker that crashes, stops on a fatal error or draws no more frames is
// found out, named in the mission's line, and fails the soak; a hang leaves
// the worker's stacks beside the run.
TEST(Soak, EveryKindOfFaultInAWorkerFailsTheSoakWithItsName)
{
    struct Case
    {
        const char* fault;
        const char* line;
        const char* kept;
    };
    const Case cases[] = {
        { "crash", "play: crash: Orvex main EXCEPTION_ACCESS_VIOLATION", "play.err" },
        { "fatal", "play: fatal error: Error -1 [a fault the soak asked for]", "play-ORVEX.ERR" },
        { "hang", "play: hang: no frame for the hang time", "play-stacks.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempFolder folder;
        const std::string runs = folder / "runs";
        const SoakResult r = RunSoak(folder,
            { "--missions", "convoy", "--seeds", "1", "--minutes", "1", "--hang-seconds", "3", "--fault",
                c.fault, "--out", runs });
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("01-convoy-s1-null"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("1 with faults"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::is_regular_file(fs::path(runs) / "01-convoy-s1-null" / c.kept)) << c.kept;
        EXPECT_NE(TempFolder::Read(runs + "/summary.txt").find(c.line), std::string::npos);
    }
}

// A game saved mid-mission with a torpedo running and loaded again as the
// front end's Saved Mission starts it: the first half fires and saves, the
// second loads the save, fires, hits and plays on to the results, and the
// soak is clean. (Units made after a load once took the ids of loaded ones,
// and the sim crashed after the next hit.)
TEST(Soak, AGameSavedWithATorpedoRunningIsLoadedAndPlayedToItsResults)
{
    TempFolder folder;
    const std::string runs = folder / "runs";
    const SoakResult r = RunSoak(folder,
        { "--missions", "saved", "--seeds", "1", "--mission-time", "2700", "--minutes", "3", "--out", runs });
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("saves 1 loads 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("results 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 with faults"), std::string::npos) << r.out;
    const std::string first = TempFolder::Read(runs + "/01-saved-s1-null/first.out");
    EXPECT_NE(first.find("fired 1 torpedoes"), std::string::npos) << first;
    EXPECT_NE(first.find("saved as"), std::string::npos) << first;
    const std::string load = TempFolder::Read(runs + "/01-saved-s1-null/load.out");
    EXPECT_NE(load.find(" -lf -s\""), std::string::npos) << load;
    // The torpedoes fired after the load hit (a hit once ended the sim).
    EXPECT_NE(load.find(" hits\n"), std::string::npos) << load;
    EXPECT_NE(load.find("step end"), std::string::npos) << load;
}

// A random patrol whose submarines start out of sight and draw across the
// boat's bows: the player turns for them between courses on the charts,
// chases on the surface when they draw away from her submerged, and closes
// to where a torpedo finds so small a target. (She once sailed the course
// the charts took and fired from 9 km at the mission's end.)
TEST(Soak, ARandomPatrolsPlayerClosesOnTheEnemyAndHits)
{
    TempFolder folder;
    const std::string runs = folder / "runs";
    const SoakResult r = RunSoak(folder,
        { "--missions", "random", "--seeds", "3", "--mission-time", "7200", "--minutes", "3", "--out",
            runs });
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("0 with faults"), std::string::npos) << r.out;
    const std::string play = TempFolder::Read(runs + "/01-random-s3-null/play.out");
    EXPECT_NE(play.find("random patrol AmSubs"), std::string::npos) << play;
    EXPECT_NE(play.find("steered for the enemy"), std::string::npos) << play;
    EXPECT_NE(play.find(" hits\n"), std::string::npos) << play;
}

// A command line the soak cannot follow plays nothing and says why.
TEST(Soak, ABadCommandLineIsRefusedWithTheOptionNamed)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { { "--missions", "convoy,bogus" }, "--missions cannot be 'convoy,bogus'" },
        { { "--devices", "vulkan" }, "--devices cannot be 'vulkan'" },
        { { "--seeds", "1,x" }, "--seeds cannot be '1,x'" },
        { { "--size", "320x200" }, "--size cannot be '320x200'" },
        { { "--jobs" }, "--jobs needs a value" },
        { { "--fault", "meteor" }, "--fault cannot be 'meteor'" },
        { { "--fly" }, "unknown option '--fly'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempFolder folder;
        std::vector<std::string> args = { "--out", folder / "runs" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SoakResult r = RunSoak(folder, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder / "runs"));
    }
}

} // namespace
