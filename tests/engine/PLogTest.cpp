/*
 * Checks the program log and the fatal error report through the files they leave in a temporary
 * state folder. The plain tests call LogPrintf in this process and use ResetLog to stand for the
 * start of a new run. FatalError ends the process, so those tests run it in a child through
 * EXPECT_EXIT. Changes to globals in the child do not come back, so the parent judges it by its
 * exit code and by reading the log and the error file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include <fstream>
#include <string>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/PortPath.h"
#include "render/BEngine.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace {

// A time in the build stamp's form: "Sun Dec 27 23:30:00 2026".
#define TIME_PATTERN "[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]+"

// Every test gets its own state folder and a log as at program start.
class LogTest : public testing::Test
{
protected:
    void SetUp() override { ResetLogAndHome(); }
    void TearDown() override { ResetLog(); }
    std::string LogText() const { return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt"); }
    std::string ErrorText() const { return TempFolder::Read(m_temp / "kelvane/ORVEX.ERR"); }

    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    ScopedEnv m_viewer { "KV_NO_VIEWER", "1" };
};

using LogDeathTest = LogTest;

// A render engine that leaves a mark when it is deleted.
class MarkerEngine : public BEngine
{
public:
    explicit MarkerEngine(std::string path)
        : m_sPath(std::move(path))
    {
    }
    // Leaves a file instead of setting a flag, because the deletion happens in the child process
    // and only the disk is shared with the test.
    ~MarkerEngine() override { std::ofstream(m_sPath) << "deleted"; }

private:
    std::string m_sPath;
};

// A render engine whose destructor itself fails a check.
class FailingEngine : public BEngine
{
public:
    // Calls FatalError again while the first call is still ending the process.
    ~FailingEngine() override { FatalError(-1, "engine teardown", 1, "x", "y"); }
};

// The check in FailCheck must stay exactly four lines below this one. A line added or removed in
// between makes the expected line number wrong.
constexpr int kAssertLine = __LINE__ + 4;
void FailCheck()
{
    int* p = nullptr;
    KV_ASSERT(p != nullptr);
}

// KV_ASSERT0 reports error code 0, where KV_ASSERT reports -1.
void FailCheckWithoutCode()
{
    int count = 3;
    KV_ASSERT0(count == 0);
}

} // namespace

TEST_F(LogTest, WithTheSwitchOffNothingIsWritten)
{
    g_bLogEnabled = false;
    LogPrintf("hidden %d\n", 1);
    EXPECT_FALSE(port::PathExists((m_temp / "kelvane/OrvexLog.txt").c_str()));
}

TEST_F(LogTest, FirstLineStartsAFreshFileAndALaterOpenAppends)
{
    // A log left by an earlier run, which the first line of this run must not be appended to.
    m_temp.Write("kelvane/OrvexLog.txt", "the last run's log\r\n");
    LogPrintf("first %s\n", "line");
    EXPECT_EQ("first line\r\n", LogText());
    EXPECT_TRUE(g_bLogCreated);

    CloseLog();
    EXPECT_FALSE(g_bLogEnabled);
    // CloseLog also turned the switch off, so without this the next line would be dropped.
    g_bLogEnabled = true;
    LogPrintf("after closing\n");
    EXPECT_EQ("first line\r\nafter closing\r\n", LogText());

    // The next process starts over and keeps this run's log once beside it,
    // in place of the one kept before.
    ResetLog();
    LogPrintf("next run\n");
    EXPECT_EQ("next run\r\n", LogText());
    EXPECT_EQ("first line\r\nafter closing\r\n", TempFolder::Read(m_temp / "kelvane/OrvexLog.txt.old"));
    ResetLog();
    LogPrintf("third run\n");
    // Only one older log is kept: the second run's text has replaced the first run's.
    EXPECT_EQ("next run\r\n", TempFolder::Read(m_temp / "kelvane/OrvexLog.txt.old"));
}

TEST_F(LogTest, AFullLogStartsAgainAndKeepsWhatItHeld)
{
    const std::string line(500, 'x');
    // Each line takes 502 bytes on disk with its CR LF. 8388608 / 502 is 16710, and one more line
    // makes 16711 lines or 8388922 bytes, just past the limit of 8 MB.
    const int lines = static_cast<int>((8u << 20) / (line.size() + 2)) + 1;
    for (int i = 0; i < lines; ++i)
        LogPrintf("%s\n", line.c_str());
    LogPrintf("after the limit\n");
    EXPECT_EQ(
        "The log reached its size limit: its earlier lines are in OrvexLog.txt.old\r\nafter the limit\r\n",
        LogText());
    // The line that crossed the limit still belongs to the old file. The change of file comes with
    // the next LogPrintf, so no line is lost.
    EXPECT_EQ(static_cast<size_t>(lines) * (line.size() + 2),
        TempFolder::Read(m_temp / "kelvane/OrvexLog.txt.old").size());
}

TEST_F(LogTest, LineEndsBecomeCrLfAndPiecesContinueTheLine)
{
    LogPrintf("piece ");
    LogPrintf("continues\n");
    LogPrintf("already\r\n");
    LogPrintf("no end");
    // Every line feed gets a carriage return, even one that already has it, hence the doubled one
    // after "already".
    EXPECT_EQ("piece continues\r\nalready\r\r\nno end", LogText());
}

TEST_F(LogTest, LongTextIsCutAt510CharactersKeepingTheLineEnd)
{
    std::string longText(600, 'a');
    LogPrintf("%s\n", longText.c_str());
    // 600 characters and a line feed are cut to 510 with the line feed kept as the last, which
    // leaves 509 letters. Without a line end all 510 are letters.
    EXPECT_EQ(std::string(509, 'a') + "\r\n", LogText());
    ResetLog();
    LogPrintf("%s", longText.c_str());
    EXPECT_EQ(std::string(510, 'a'), LogText());
}

TEST_F(LogTest, EachProgramKeepsItsOwnLogUnderTheStateFolder)
{
    TempFolder game;
    game.Write("Sim/Sim", "");
    // InitHome changes the current folder, so it is saved here and put back for the tests that
    // follow.
    std::string cwd;
    ASSERT_TRUE(port::GetCurrentFolder(cwd));
    PPath::InitHome(("\"" + (game / "Sim/Sim") + "\"").c_str());
    port::SetCurrentFolder(cwd);
    LogPrintf("sim\n");
    EXPECT_EQ("sim\r\n", TempFolder::Read(m_temp / "kelvane/Sim/OrvexLog.txt"));
    char path[FULL_PATH_LENGTH];
    GetErrorFilePath(path, sizeof(path));
    // The log goes into a folder named after the program, but the error file stays directly in the
    // shared one.
    EXPECT_EQ(m_temp / "kelvane/ORVEX.ERR", path);
}

TEST_F(LogTest, ResourceMessageBoxShowsKnownStringsOnly)
{
    // An unknown number gives 0 and a known one gives 1, with or without an extra argument.
    EXPECT_EQ(0, ResourceMessageBox(1));
    EXPECT_EQ(0, ResourceMessageBox(99, "x"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, ResourceMessageBox(4));
    EXPECT_EQ(1, ResourceMessageBox(2, "unused"));
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
        shown.find("KelvaneII: Initialization failure. There may be problems with display, sound or input "
                   "device drivers.\n"));
    EXPECT_NE(std::string::npos,
        shown.find("KelvaneII: Kelvane II was not properly installed. Please re-install and try again.\n"));
}

TEST_F(LogDeathTest, FatalErrorLogsWritesTheErrorFileAndExitsWithMinusOne)
{
    // The exit status keeps only the low eight bits, so -1 arrives as 255.
    EXPECT_EXIT(FatalError(-1, "p1 == 0", 42, "src/engine/PFile.cpp", "Fri Feb 22 09:53:00 2002"),
        testing::ExitedWithCode(255), "");
    // The log gives the code in decimal and hex and ends its lines with CR LF. The error file has
    // the decimal code only and plain line feeds.
    EXPECT_THAT(LogText(),
        testing::MatchesRegex("Fri Feb 22 09:53:00 2002: Error: -1/ffffffff \\[p1 == 0\\]\r\n"
                              "DirectX code: \"Unknown\"\r\n"
                              "File: src/engine/PFile.cpp Line: 42\r\n"
                              "Time: " TIME_PATTERN "\r\n"));
    EXPECT_THAT(ErrorText(),
        testing::MatchesRegex("Fri Feb 22 09:53:00 2002\n"
                              "Error -1 \\[p1 == 0\\]\n"
                              "DirectX code: \"Unknown\"\n"
                              "src/engine/PFile.cpp\n"
                              "Line 42\n"
                              "Time " TIME_PATTERN "\n"));
}

// The stamp a check passes is the build's; the report says when the error
// happened too, so two errors an hour apart tell apart.
TEST_F(LogDeathTest, TheReportSaysWhenTheErrorHappened)
{
    const std::time_t before = std::time(nullptr);
    EXPECT_EXIT(FatalError(-1, "x", 1, "f", "Fri Feb 22 09:53:00 2002"), testing::ExitedWithCode(255), "");
    const std::time_t after = std::time(nullptr);
    const std::string text = ErrorText();
    const size_t at = text.find("\nTime ");
    ASSERT_NE(std::string::npos, at) << text;
    std::tm when = {};
    // The 6 skips the line feed and "Time ", which leaves the text at the weekday.
    ASSERT_NE(nullptr, strptime(text.c_str() + at + 6, "%a %b %e %H:%M:%S %Y", &when)) << text;
    // A negative value makes mktime work out itself whether daylight saving time applies. A fixed
    // 0 could put the result an hour off.
    when.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&when);
    EXPECT_GE(stamped, before - 1);
    EXPECT_LE(stamped, after + 1);
}

TEST_F(LogDeathTest, FailedChecksNameTheConditionSourceAndLine)
{
    EXPECT_EXIT(FailCheck(), testing::ExitedWithCode(255), "");
    std::string expectedFile = "tests/engine/PLogTest.cpp";
    // The check passes the source file's __TIMESTAMP__ as its stamp. The comparison stops before
    // "Time ", because that line differs on each run.
    EXPECT_EQ(std::string(__TIMESTAMP__) + "\nError -1 [p != nullptr]\nDirectX code: \"Unknown\"\n"
            + expectedFile + "\nLine " + std::to_string(kAssertLine) + "\n",
        ErrorText().substr(0, ErrorText().find("Time ")));

    EXPECT_EXIT(FailCheckWithoutCode(), testing::ExitedWithCode(255), "");
    EXPECT_NE(std::string::npos, LogText().find(": Error: 0/0 [count == 0]\r\n"));

    // KV_FATALF formats its message first and reports it with code -1.
    EXPECT_EXIT(KV_FATALF("bad count %d of %s", 7, "units"), testing::ExitedWithCode(255), "");
    EXPECT_NE(std::string::npos, ErrorText().find("Error -1 [bad count 7 of units]\n"));
}

TEST_F(LogDeathTest, TheLogSwitchOffStillWritesTheErrorFile)
{
    // Set before the child starts, so the switch is off there as well.
    g_bLogEnabled = false;
    EXPECT_EXIT(FatalError(5, "text", 1, "file", "stamp"), testing::ExitedWithCode(255), "");
    EXPECT_FALSE(port::PathExists((m_temp / "kelvane/OrvexLog.txt").c_str()));
    EXPECT_THAT(ErrorText(),
        testing::MatchesRegex(
            "stamp\nError 5 \\[text\\]\nDirectX code: \"Unknown\"\nfile\nLine 1\nTime .*\n"));
}

TEST_F(LogDeathTest, TheRenderEngineIsDeletedOnTheWayOut)
{
    std::string marker = m_temp / "engine-deleted";
    EXPECT_EXIT(
        {
            g_pEngine = new MarkerEngine(marker);
            FatalError(-1, "x", 1, "f", "t");
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EQ("deleted", TempFolder::Read(marker));
}

TEST_F(LogDeathTest, AFailureDuringTheReportStillEnds)
{
    // The engine's own teardown fails a check: no endless recursion.
    EXPECT_EXIT(
        {
            g_pEngine = new FailingEngine;
            FatalError(-1, "first", 1, "f", "t");
        },
        testing::ExitedWithCode(255), "");
    // The report of the first error must survive the second failure raised by the engine's
    // destructor.
    EXPECT_NE(std::string::npos, ErrorText().find("[first]"));

    // No place for the error file: the process still ends with -1.
    TempFolder other;
    // A plain file where the state folder should be, so no folder or error file can be created
    // below it.
    std::string blocker = other.Write("file", "");
    ScopedEnv state("XDG_STATE_HOME", blocker.c_str());
    EXPECT_EXIT(FatalError(-1, "nowhere", 1, "f", "t"), testing::ExitedWithCode(255), "");
}
