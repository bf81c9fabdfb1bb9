// ctest-labels: e2e
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sim/runner/CScenarioRunner.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Parses a script with ReadOrderScript and hands back whatever orders it left, also after a
// refusal, so a test can check that a bad script yields none. The error string is set on both
// outcomes, to empty on success and to the reason on failure, so a string used for several calls
// does not keep an older message. A caller that does not want the reason may leave the pointer
// out.
std::vector<CRunnerOrder> Read(const std::string& text, std::string* error = nullptr)
{
    std::vector<CRunnerOrder> orders;
    std::string why;
    const bool read = ReadOrderScript(text, orders, why);
    if (error != nullptr)
        *error = read ? "" : why;
    return orders;
}

// The runner program with arguments, its output and error text in files of
// the folder; the exit status (-1 when it ended by a signal).
struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the real program in a child process and returns only when it has ended. The two text files
// keep the same names for each run in a folder, so they hold the latest run alone; the result
// carries copies, which stay good when the next run overwrites the files. The program is looked
// for under the build folder, so it must be built before these tests run.
RunResult RunRunner(const TempFolder& folder, const std::vector<std::string>& args)
{
    const std::string program = std::string(KV_BINARY_DIR) + "/tools/runscenario/runscenario";
    const std::string outPath = folder / "stdout.txt";
    const std::string errPath = folder / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // O_TRUNC matters because several tests call this more than once with one folder: without
        // it, a short output would be followed by the tail of a longer earlier one.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Descriptors 1 and 2 now point at the files and stay so across execv, so the runner
        // writes there without knowing it.
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The first entry is the program's own name, as a C program expects. execv takes pointers
        // to non-const char, hence the casts; the strings belong to the caller's vector and to
        // program, which outlive the call.
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the list by this null pointer, as it gets no count.
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, since on success it does not return. _exit ends the child
        // at once, without the test program's exit handlers or a second flush of its buffered
        // output, and 127 is the shell's usual status for a command that could not be run.
        _exit(127);
    }
    int status = 0;
    // Waiting comes before reading: only when the child has ended are both files complete. It also
    // clears the ended child from the process table.
    waitpid(pid, &status, 0);
    RunResult result;
    // WEXITSTATUS means something only after a normal exit. An exit with 2 gives 2; an end by a
    // signal gives -1, which no exit status, 0 to 255, can equal.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = TempFolder::Read(outPath);
    result.err = TempFolder::Read(errPath);
    return result;
}

// The lines of the runner's output that tell the mission's state and the
// orders given, without the figures of the machine's speed.
std::string MissionLines(const std::string& out)
{
    // Cuts at the first "load seconds" and drops all that follows. If the words are absent, find
    // gives npos and substr returns the whole text.
    const size_t figures = out.find("load seconds");
    return out.substr(0, figures);
}

} // namespace

// The script also varies its layout: a comment line, an empty line, a CRLF ending, leading spaces,
// a tab between words, a comment after an order, two orders at the same time 90, and a last line
// without a line end. None of these may add, drop or change an order, so thirteen lines of text
// give eleven orders.
TEST(OrderScript, EveryOrderWithItsValue)
{
    std::string error;
    const std::vector<CRunnerOrder> orders = Read("# a patrol\n"
                                                  "0 compression 32\n"
                                                  "10 course 270.5\r\n"
                                                  "\n"
                                                  "  12.5\tdepth 40   # periscope depth\n"
                                                  "20 telegraph 5\n"
                                                  "25 rudder -7.5\n"
                                                  "30 target nearest\n"
                                                  "31 fire 3\n"
                                                  "40 crashdive\n"
                                                  "90 surface\n"
                                                  "90 save Patrol001\n"
                                                  "600 end",
        &error);
    EXPECT_EQ(error, "");
    struct Expected
    {
        double time;
        ERunnerOrder order;
        double value;
        const char* name;
    };
    // One row for each order in script order. An order that takes no number has the value 0, and
    // only save fills the name.
    const Expected expected[] = {
        { 0, ERunnerOrder::Compression, 32, "" },
        { 10, ERunnerOrder::Course, 270.5, "" },
        { 12.5, ERunnerOrder::Depth, 40, "" },
        { 20, ERunnerOrder::Telegraph, 5, "" },
        { 25, ERunnerOrder::Rudder, -7.5, "" },
        { 30, ERunnerOrder::TargetNearest, 0, "" },
        { 31, ERunnerOrder::Fire, 3, "" },
        { 40, ERunnerOrder::CrashDive, 0, "" },
        { 90, ERunnerOrder::Surface, 0, "" },
        { 90, ERunnerOrder::Save, 0, "Patrol001" },
        { 600, ERunnerOrder::End, 0, "" },
    };
    // A fatal check, because the loop below indexes the expected rows by the number of orders
    // read.
    ASSERT_EQ(orders.size(), std::size(expected));
    for (size_t i = 0; i < orders.size(); ++i) {
        // Exact comparison of doubles works here because figures such as 12.5, 270.5 and -7.5 have
        // exact binary forms. A figure like 0.1 would need more care.
        EXPECT_EQ(orders[i].time, expected[i].time) << i;
        EXPECT_EQ(orders[i].order, expected[i].order) << i;
        EXPECT_EQ(orders[i].value, expected[i].value) << i;
        EXPECT_EQ(orders[i].name, expected[i].name) << i;
    }
    // The name is the wording of the script, so this order has two words.
    EXPECT_STREQ(OrderName(ERunnerOrder::TargetNearest), "target nearest");
}

// Each message is looked for as a part of the error, so a short entry such as "not '10'" checks
// only that the offending word is quoted.
TEST(OrderScript, BadLinesAreRefusedWithTheirLineAndReason)
{
    const struct
    {
        // A std::string, not a char pointer, because the last case has a NUL inside. Its length of
        // 8 is given by hand; without it the text would end at "5 end" and the case would test a
        // good script.
        std::string script;
        const char* message;
    } cases[] = {
        { "0 compression 1\nten course 90\n", "line 2: the time 'ten' is not a number" },
        { "-1 end\n", "line 1: the time '-1'" },
        { "nan end\n", "line 1: the time 'nan'" },
        { "1e400 end\n", "line 1: the time '1e400'" },
        { "5\n", "line 1: an order is missing after the time" },
        { "5 steer 90\n", "line 1: unknown order 'steer'" },
        { "5 Course 90\n", "line 1: unknown order 'Course'" },
        { "5 course\n", "line 1: 'course' needs a heading in degrees, 0 to 360" },
        { "5 course 361\n", "line 1: 'course' needs a heading in degrees, 0 to 360, not '361'" },
        { "5 course 90deg\n", "not '90deg'" },
        { "5 depth -10\n", "line 1: 'depth' needs a depth in metres" },
        { "5 telegraph 4.5\n", "line 1: 'telegraph' needs a telegraph setting 0 to 9, not '4.5'" },
        { "5 telegraph 10\n", "not '10'" },
        { "5 rudder -41\n",
            "line 1: 'rudder' needs a rudder angle in degrees, -40 (left) to 40 (right), not '-41'" },
        { "5 rudder 45\n", "not '45'" },
        { "5 fire 0\n", "line 1: 'fire' needs a tube number 1 to 16, not '0'" },
        { "5 compression 3\n", "line 1: 'compression' needs 0 or a power of two up to 2048, not '3'" },
        { "5 compression 4096\n", "not '4096'" },
        { "5 target farthest\n", "line 1: 'target' needs \"nearest\", not 'farthest'" },
        { "5 target\n", "line 1: 'target' needs \"nearest\"" },
        { "5 save ../Games/x\n", "line 1: 'save' needs a plain file name" },
        { "5 save .hidden\n", "line 1: 'save' needs a plain file name" },
        { "5 save A\\B\n", "line 1: 'save' needs a plain file name" },
        { "5 save ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\n", "line 1: 'save' needs a plain file name" },
        { "5 crashdive now\n", "line 1: 'now' follows a complete 'crashdive' order" },
        { "5 course 90 180\n", "line 1: '180' follows a complete 'course' order" },
        { "10 course 90\n# later\n5 course 180\n", "line 3: the time 5 comes before the order above it" },
        { "5 end\n" + std::string(300, ' ') + "\n", "line 2: longer than 255 characters" },
        { std::string("5 end\0x\n", 8), "line 1: holds a NUL character" },
    };
    for (const auto& c : cases) {
        std::string error;
        const std::vector<CRunnerOrder> orders = Read(c.script, &error);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " gave: " << error;
        EXPECT_TRUE(orders.empty()) << c.script;
    }

    std::string error;
    // One byte over the limit, made of line ends alone, so nothing but the size can be the reason.
    // The message has no line number, as it concerns the whole script.
    Read(std::string(RUNNER_SCRIPT_MAX_BYTES + 1, '\n'), &error);
    EXPECT_EQ(error, "the script is larger than 1 MiB");
    std::string many;
    // The loop includes 10000, so it writes 10001 orders, one too many. At 6 bytes each they come
    // to 60006 bytes, well under 1 MiB, so the size check does not answer first.
    for (int i = 0; i <= 10000; ++i)
        many += "1 end\n";
    Read(many, &error);
    EXPECT_EQ(error, "line 10001: more than 10000 orders");
}

// The count passed in includes the program name. The fourth argument is the game folder used when
// the command line names none: "/game" stays in the first call and gives way to "/other" in the
// second.
TEST(RunnerArguments, ValuesAndDefaults)
{
    CRunnerArgs args;
    std::string error;
    bool help = false;
    // Only the two required words, so the checks after it pin the default of each option. A change
    // of a default must be made here too.
    const char* const plain[] = { "runscenario", "ConvoyBiscay", "out" };
    ASSERT_TRUE(ParseRunnerArgs(3, plain, "/game", args, error, help)) << error;
    EXPECT_FALSE(help);
    EXPECT_EQ(args.game, "/game");
    EXPECT_EQ(args.scenario, "ConvoyBiscay");
    EXPECT_EQ(args.results, "out");
    EXPECT_EQ(args.orders, "");
    EXPECT_EQ(args.realism, 0u);
    EXPECT_EQ(args.seed, 1943u);
    EXPECT_EQ(args.compression, 1);
    EXPECT_EQ(args.limit, 600.0);
    EXPECT_EQ(args.pausedFrames, 0);

    // The numbers for realism, seed, compression and paused are the highest accepted; the refusal
    // test below tries values above them. args is used again from the first call, and each value
    // checked here differs from its default, so a skipped option would show. The count 17 in the
    // call is written by hand and must follow the array.
    const char* const full[] = { "runscenario", "--game", "/other", "--realism", "65535", "--seed",
        "4294967295", "--compression", "2048", "--limit", "90.5", "--orders", "patrol.txt", "--paused",
        "100000", "Save/Game.gam", "results" };
    ASSERT_TRUE(ParseRunnerArgs(17, full, "/game", args, error, help)) << error;
    EXPECT_EQ(args.pausedFrames, 100000);
    EXPECT_EQ(args.game, "/other");
    EXPECT_EQ(args.realism, 0xFFFFu);
    EXPECT_EQ(args.seed, 0xFFFFFFFFu);
    EXPECT_EQ(args.compression, 2048);
    EXPECT_EQ(args.limit, 90.5);
    EXPECT_EQ(args.orders, "patrol.txt");
    EXPECT_EQ(args.scenario, "Save/Game.gam");

    // Asking for help succeeds without a scenario or results folder, so a caller has to look at
    // the help flag before using the arguments.
    const char* const asking[] = { "runscenario", "--help" };
    ASSERT_TRUE(ParseRunnerArgs(2, asking, "/game", args, error, help));
    EXPECT_TRUE(help);
}

TEST(RunnerArguments, BadArgumentsAreRefusedWithTheirMessage)
{
    // Each row is the command line without the program name. An option takes the next word as its
    // value even when that begins with a dash: "--seed -1" is refused as a bad number, not as an
    // unknown option. The row that ends in "--orders" has no next word.
    const struct
    {
        std::vector<const char*> argv;
        const char* message;
    } cases[] = {
        { { "ConvoyBiscay" }, "a scenario and a results folder are needed" },
        { { "ConvoyBiscay", "out", "more" }, "'more' is one argument too many" },
        { { "", "out" }, "the scenario and the results folder must not be empty" },
        { { "--seed", "x", "ConvoyBiscay", "out" },
            "--seed wants a whole number from 0 to 4294967295, not 'x'" },
        { { "--seed", "-1", "ConvoyBiscay", "out" }, "not '-1'" },
        { { "--seed", "4294967296", "ConvoyBiscay", "out" }, "not '4294967296'" },
        { { "--realism", "65536", "ConvoyBiscay", "out" }, "--realism wants a whole number from 0 to 65535" },
        { { "--realism", "12abc", "ConvoyBiscay", "out" }, "not '12abc'" },
        { { "--compression", "3", "ConvoyBiscay", "out" },
            "--compression wants 0 or a power of two up to 2048" },
        { { "--compression", "4096", "ConvoyBiscay", "out" }, "not '4096'" },
        { { "--limit", "0", "ConvoyBiscay", "out" }, "--limit wants mission seconds above 0" },
        { { "--limit", "inf", "ConvoyBiscay", "out" }, "not 'inf'" },
        { { "--limit", "nan", "ConvoyBiscay", "out" }, "not 'nan'" },
        { { "ConvoyBiscay", "out", "--orders" }, "--orders needs a value" },
        { { "--paused", "100001", "ConvoyBiscay", "out" },
            "--paused wants a whole number of frames from 0 to 100000, not '100001'" },
        { { "--speed", "3", "ConvoyBiscay", "out" }, "unknown option '--speed'" },
        { { "-x", "ConvoyBiscay", "out" }, "unknown option '-x'" },
    };
    for (const auto& c : cases) {
        // The program name goes first, since the parser gets the list as main would and the rows
        // leave it out.
        std::vector<const char*> argv { "runscenario" };
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        CRunnerArgs args;
        // A marker unlike the default of 1943, so the check at the end of the loop notices both a
        // half-applied command line and one reset to the defaults.
        args.seed = 77;
        std::string error;
        bool help = false;
        EXPECT_FALSE(ParseRunnerArgs(static_cast<int>(argv.size()), argv.data(), "/game", args, error, help))
            << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.message << " gave: " << error;
        EXPECT_EQ(args.seed, 77u) << "a refused command line leaves the arguments as they were";
    }
    CRunnerArgs args;
    std::string error;
    bool help = false;
    // The same words succeed in the test above. Here the fallback folder is empty and no --game is
    // given, so the game folder is what is lacking.
    const char* const noGame[] = { "runscenario", "ConvoyBiscay", "out" };
    EXPECT_FALSE(ParseRunnerArgs(3, noGame, "", args, error, help));
    EXPECT_NE(error.find("--game is needed"), std::string::npos) << error;
}

// Runs the built program, so it covers what a calling script sees: the exit status and the text on
// stderr. The statuses tell apart a bad argument, a bad order script and a scenario that failed to
// load.
TEST(ScenarioRunner, RefusesWhatItCannotRunWithAnExitCodeAndAMessage)
{
    TempFolder folder;
    folder.Write("bad.txt", "0 compression 32\n10 steer 90\n");
    // A plain file at the path where a case below asks for its results folder.
    folder.Write("results-file", "");
    folder.Write("Empty.SDF", "not a scenario\n");
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        { { "--seed", "many", "ConvoyBiscay", folder / "r" }, RUNNER_BAD_ARGUMENT,
            "runscenario: --seed wants a whole number" },
        { { "NoSuchMission", folder / "r" }, RUNNER_BAD_ARGUMENT,
            "runscenario: no scenario or saved game 'NoSuchMission'" },
        { { "--game", folder.Path(), "ConvoyBiscay", folder / "r" }, RUNNER_BAD_ARGUMENT,
            "is not a game's folder" },
        { { "--orders", folder / "bad.txt", "ConvoyBiscay", folder / "r" }, RUNNER_BAD_SCRIPT,
            "bad.txt: line 2: unknown order 'steer'" },
        { { "--orders", folder / "missing.txt", "ConvoyBiscay", folder / "r" }, RUNNER_BAD_SCRIPT,
            "missing.txt: " },
        { { "ConvoyBiscay", folder / "results-file" }, RUNNER_BAD_ARGUMENT, "the results folder" },
        // A scenario that gives the player no boat fails its load.
        { { folder / "Empty.SDF", folder / "r" }, RUNNER_LOAD_FAILED, "Empty.SDF did not load" },
    };
    for (const auto& c : cases) {
        const RunResult result = RunRunner(folder, c.args);
        // These checks are not fatal, so one failing case does not hide the rest; the runner's own
        // error text is printed with a failure.
        EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// Two runs with the same seed, limit and script go to separate results folders, and the second
// must repeat the first in its mission lines and its state file. Anything that depends on the
// clock of the machine or on leftovers of an earlier run would show as a difference.
TEST(ScenarioRunner, PlaysTheConvoyMissionToItsLimitTheSameWayTwice)
{
    TempFolder folder;
    const std::string script = folder.Write("orders.txt",
        "# the convoy mission's first minutes\n"
        "0 compression 32\n"
        "5 course 270\n"
        "20 save RunnerPatrol\n"
        "30 crashdive\n");
    std::string firstOut;
    std::string firstState;
    for (const char* results : { "first", "second" }) {
        const RunResult result = RunRunner(folder,
            { "--seed", "7", "--limit", "120", "--compression", "8", "--orders", script, "ConvoyBiscay",
                folder / results });
        ASSERT_EQ(result.status, RUNNER_OK) << result.err << result.out;
        const std::string out = result.out;
        // Both lines are searched as one text, so they must stand together: the pause is lifted
        // first, then the compression of 8 from the command line is asked for. The script's order
        // at time 0 raises it to 32 afterwards.
        EXPECT_NE(out.find("pause: PauseContinue pressed\ncompression 8 asked, level 8\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("order 0.0 compression 32: level 32\ncompression 32 at 0.0\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("order 5.0 course 270: ordered course 270.0\n"), std::string::npos) << out;
        EXPECT_NE(out.find(" save RunnerPatrol: saved\n"), std::string::npos) << out;
        EXPECT_NE(out.find("order 30.0 crashdive: ordered\n"), std::string::npos) << out;
        EXPECT_NE(out.find("mission start seconds 0.0\n"), std::string::npos) << out;
        // Only the start of the figure is given, so an end at 120.0 matches, and so would one
        // slightly past the limit, such as 121.5.
        EXPECT_NE(out.find("mission seconds 12"), std::string::npos) << out;
        EXPECT_NE(out.find("simulated seconds per real second "), std::string::npos) << out;
        EXPECT_NE(out.find("peak RSS "), std::string::npos) << out;

        // The results folder holds the run's summary, the mission's state,
        // the saved game and the program's log.
        const fs::path dir = folder / results;
        const std::string state = TempFolder::Read(dir / "state.txt");
        EXPECT_NE(state.find("\nunit "), std::string::npos) << state;
        EXPECT_NE(TempFolder::Read(dir / "summary.txt").find("peak RSS"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir / "data/kelvane/Save/Games/RunnerPatrol.gam"));
        EXPECT_TRUE(fs::exists(dir / "state/kelvane/Sim/OrvexLog.txt"));
        // The first round stores its text and the second is compared with it. The output is cut by
        // MissionLines before both, as load time, speed and memory differ from run to run; the
        // state file is compared whole.
        if (firstOut.empty()) {
            firstOut = MissionLines(out);
            firstState = state;
        } else {
            EXPECT_EQ(MissionLines(out), firstOut);
            EXPECT_EQ(state, firstState);
        }
    }

    // The saved game goes on from the mission time it was saved at, and
    // stands paused until the player presses on, though it was saved at 32x.
    const RunResult resumed = RunRunner(folder,
        { "--paused", "90", "--limit", "40", folder / "first/data/kelvane/Save/Games/RunnerPatrol.gam",
            folder / "resumed" });
    ASSERT_EQ(resumed.status, RUNNER_OK) << resumed.err << resumed.out;
    const size_t paused = resumed.out.find("paused 90 frames: mission seconds ");
    // Fatal, because the position found is used as an offset into the output.
    ASSERT_NE(paused, std::string::npos) << resumed.out;
    double from = 0.0, to = 0.0;
    // Both conversions must succeed: from and to start at 0.0, so a line that was not read would
    // pass the comparison below as two equal times.
    ASSERT_EQ(2,
        std::sscanf(
            resumed.out.c_str() + paused, "paused 90 frames: mission seconds %lf to %lf", &from, &to));
    EXPECT_EQ(from, to) << "the clock ran while paused";
    // The save was ordered at 20 seconds, so the start figure begins with a 2. A clock that began
    // again would give 0.0, as in the runs above.
    EXPECT_NE(resumed.out.find("mission start seconds 2"), std::string::npos) << resumed.out;
    // The limit is a point on the mission clock, not a length of play: a game saved at about 20
    // with a limit of 40 plays only some 20 seconds more.
    EXPECT_NE(resumed.out.find("mission seconds 40"), std::string::npos) << resumed.out;
}

TEST(ScenarioRunner, EveryOrderOfTheScriptReachesTheBoat)
{
    TempFolder folder;
    // Tube 16 is within the range the script reader accepts, 1 to 16, but this boat does not have
    // it. Such an order is answered in the output and the run goes on to a normal exit, unlike a
    // line the reader refuses.
    const std::string script = folder.Write("orders.txt",
        "0 compression 8\n"
        "5 course 270\n"
        "10 depth 40\n"
        "12 telegraph 5\n"
        "13 rudder -5\n"
        "15 target nearest\n"
        "16 fire 1\n"
        "17 fire 16\n"
        "30 crashdive\n"
        "200 surface\n"
        "250 end\n");
    // The limit of 300 lies beyond the end order at 250, so a mission time starting with 250 shows
    // that the order ended the run and not the limit.
    const RunResult result = RunRunner(
        folder, { "--seed", "7", "--limit", "300", "--orders", script, "ConvoyBiscay", folder / "r" });
    ASSERT_EQ(result.status, RUNNER_OK) << result.err << result.out;
    // The target and first fire entries stop early, since what follows depends on the mission. The
    // last entry spans three lines and so also checks that they follow each other directly.
    const char* const expected[] = {
        "order 5.0 course 270: ordered course 270.0\n",
        "order 10.0 depth 40: ordered depth 40.0\n",
        "order 12.0 telegraph 5: telegraph at 5\n",
        "order 13.0 rudder -5: rudder at -5.0\n",
        "order 15.0 target nearest: target ",
        "order 16.0 fire 1: ",
        "order 17.0 fire 16: the boat has no tube 16\n",
        "order 30.0 crashdive: ordered\n",
        "order 200.0 surface: surfacing\n",
        "order 250.0 end: mission ends\nmission start seconds 0.0\nmission seconds 250",
    };
    for (const char* line : expected)
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    EXPECT_EQ(result.out.find("not available yet"), std::string::npos) << result.out;
}

// The convoy mission saved with a torpedo running and the other tubes
// loaded, loaded again as the front end does, and fought on: the torpedoes
// fired after the load run, steer and hit, and the mission plays on to its
// end with every unit under an id of its own.
TEST(ScenarioRunner, ASavedAttackGoesOnFiringAndHittingAfterTheLoad)
{
    TempFolder folder;
    // The approach runs at 32x and drops to 8x at 4500, before the attack. The save comes 19
    // seconds after the shot of 4601, while that torpedo is still under way, and the run ends 10
    // seconds later.
    const std::string attack = folder.Write("attack.txt",
        "0 compression 32\n"
        "0 raisescope\n"
        "1 course 270\n"
        "2 telegraph 4\n"
        "1800 telegraph 1\n"
        "1801 course 180\n"
        "4500 compression 8\n"
        "4600 target nearest\n"
        "4601 fire 1\n"
        "4620 save Running\n"
        "4630 end\n");
    // The script's order at time 0 brings the 256 given here down to 32, and its end at 4630 comes
    // before the limit.
    const RunResult saved = RunRunner(folder,
        { "--seed", "3", "--limit", "5000", "--compression", "256", "--orders", attack, "ConvoyBiscay",
            folder / "patrol" });
    ASSERT_EQ(saved.status, RUNNER_OK) << saved.err << saved.out;
    ASSERT_NE(saved.out.find("order 0.0 raisescope: raising\n"), std::string::npos) << saved.out;
    ASSERT_NE(saved.out.find("order 4601.0 fire 1: fired\n"), std::string::npos) << saved.out;
    // Fatal like the checks before it, since the second run loads this very file.
    ASSERT_NE(saved.out.find("order 4620.0 save Running: saved\n"), std::string::npos) << saved.out;

    // Times are on the mission clock, which goes on from the save at 4620, so the first order is
    // due at 4640. Tube 1 was emptied before the save; these shots use 2 and 3.
    const std::string onward = folder.Write("onward.txt",
        "4640 target nearest\n"
        "4641 fire 2\n"
        "4700 target nearest\n"
        "4701 fire 3\n"
        "5000 end\n");
    // The same player's folders, as the front end and the sim share them.
    const RunResult loaded = RunRunner(folder,
        { "--compression", "8", "--limit", "5000", "--orders", onward,
            folder / "patrol/data/kelvane/Save/Games/Running.gam", folder / "patrol" });
    ASSERT_EQ(loaded.status, RUNNER_OK) << loaded.err << loaded.out;
    EXPECT_NE(loaded.out.find("order 4641.0 fire 2: fired\n"), std::string::npos) << loaded.out;
    int fired = 0, hits = 0;
    const size_t shots = loaded.out.find("torpedoes fired ");
    ASSERT_NE(shots, std::string::npos) << loaded.out;
    ASSERT_EQ(std::sscanf(loaded.out.c_str() + shots, "torpedoes fired %d, hits %d", &fired, &hits), 2);
    // One shot before the save and two after the load: the count of 3 holds only if the tally is
    // kept in the saved game.
    EXPECT_EQ(fired, 3);
    EXPECT_GE(hits, 1);

    const std::string log = TempFolder::Read(folder / "patrol/state/kelvane/Sim/OrvexLog.txt");
    EXPECT_EQ(log.find("has no torpedo"), std::string::npos);
    // The patrol's message log came back with the game, and each shot is
    // told by the tube that was ordered and fired.
    std::string messages;
    // The folder is listed in no fixed order, so the joined text is not in time order. The lines
    // below are therefore looked for one by one.
    for (const auto& entry : fs::directory_iterator(folder / "patrol/data/kelvane/Sim/Logs"))
        messages += TempFolder::Read(entry.path());
    for (const char* line : { "  Fire tube 1!\r\n", "  Tube 1 fired.\r\n", "  Fire tube 2!\r\n",
             "  Tube 2 fired.\r\n", "  Fire tube 3!\r\n", "  Tube 3 fired.\r\n" })
        EXPECT_NE(messages.find(line), std::string::npos) << line << messages;
    std::set<int> ids;
    const std::string state = TempFolder::Read(folder / "patrol/state.txt");
    // The next search starts one character further on, or it would find the same unit again
    // without end. The line end in the pattern keeps it to lines that begin with "unit".
    for (size_t at = state.find("\nunit "); at != std::string::npos; at = state.find("\nunit ", at + 1)) {
        int id = 0;
        ASSERT_EQ(std::sscanf(state.c_str() + at, "\nunit %d", &id), 1);
        // insert reports false when the id is already in the set, which is how a second unit with
        // the same id is caught.
        EXPECT_TRUE(ids.insert(id).second) << "two units of id " << id << "\n" << state;
    }
    // Keeps the loop from passing on nothing: a state file with no unit lines would never reach
    // the check for doubles.
    EXPECT_GT(ids.size(), 10u);
}
