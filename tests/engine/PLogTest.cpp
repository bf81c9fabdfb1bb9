#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/PortPath.h"
#include "render/BEngine.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace {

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
    ~MarkerEngine() override { std::ofstream(m_sPath) << "deleted"; }

private:
    std::string m_sPath;
};

// A render engine whose destructor itself fails a check.
class FailingEngine : public BEngine
{
public:
    ~FailingEngine() override { FatalError(-1, "engine teardown", 1, "x", "y"); }
};

constexpr int kAssertLine = __LINE__ + 4;
void FailCheck()
{
    int* p = nullptr;
    KV_ASSERT(p != nullptr);
}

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
    m_temp.Write("kelvane/OrvexLog.txt", "the last run's log\r\n");
    LogPrintf("first %s\n", "line");
    EXPECT_EQ("first line\r\n", LogText());
    EXPECT_TRUE(g_bLogCreated);

    CloseLog();
    EXPECT_FALSE(g_bLogEnabled);
    g_bLogEnabled = true;
    LogPrintf("after closing\n");
    EXPECT_EQ("first line\r\nafter closing\r\n", LogText());

    // The next process starts over.
    ResetLog();
    LogPrintf("next run\n");
    EXPECT_EQ("next run\r\n", LogText());
}

TEST_F(LogTest, LineEndsBecomeCrLfAndPiecesContinueTheLine)
{
    LogPrintf("piece ");
    LogPrintf("continues\n");
    LogPrintf("already\r\n");
    LogPrintf("no end");
    EXPECT_EQ("piece continues\r\nalready\r\r\nno end", LogText());
}

TEST_F(LogTest, LongTextIsCutAt510CharactersKeepingTheLineEnd)
{
    std::string longText(600, 'a');
    LogPrintf("%s\n", longText.c_str());
    EXPECT_EQ(std::string(509, 'a') + "\r\n", LogText());
    ResetLog();
    LogPrintf("%s", longText.c_str());
    EXPECT_EQ(std::string(510, 'a'), LogText());
}

TEST_F(LogTest, EachProgramKeepsItsOwnLogUnderTheStateFolder)
{
    TempFolder game;
    game.Write("Sim/Sim", "");
    std::string cwd;
    ASSERT_TRUE(port::GetCurrentFolder(cwd));
    PPath::InitHome(("\"" + (game / "Sim/Sim") + "\"").c_str());
    port::SetCurrentFolder(cwd);
    LogPrintf("sim\n");
    EXPECT_EQ("sim\r\n", TempFolder::Read(m_temp / "kelvane/Sim/OrvexLog.txt"));
    char path[FULL_PATH_LENGTH];
    GetErrorFilePath(path, sizeof(path));
    EXPECT_EQ(m_temp / "kelvane/ORVEX.ERR", path);
}

TEST_F(LogTest, ResourceMessageBoxShowsKnownStringsOnly)
{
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
    EXPECT_EXIT(FatalError(-1, "p1 == 0", 42, "src/engine/PFile.cpp", "Fri Feb 22 09:53:00 2002"),
        testing::ExitedWithCode(255), "");
    EXPECT_EQ("Fri Feb 22 09:53:00 2002: Error: -1/ffffffff [p1 == 0]\r\n"
              "DirectX code: \"Unknown\"\r\n"
              "File: src/engine/PFile.cpp Line: 42\r\n",
        LogText());
    EXPECT_EQ("Fri Feb 22 09:53:00 2002\n"
              "Error -1 [p1 == 0]\n"
              "DirectX code: \"Unknown\"\n"
              "src/engine/PFile.cpp\n"
              "Line 42\n",
        ErrorText());
}

TEST_F(LogDeathTest, FailedChecksNameTheConditionSourceAndLine)
{
    EXPECT_EXIT(FailCheck(), testing::ExitedWithCode(255), "");
    std::string expectedFile = "tests/engine/PLogTest.cpp";
    EXPECT_EQ(std::string(__TIMESTAMP__) + "\nError -1 [p != nullptr]\nDirectX code: \"Unknown\"\n"
            + expectedFile + "\nLine " + std::to_string(kAssertLine) + "\n",
        ErrorText());

    EXPECT_EXIT(FailCheckWithoutCode(), testing::ExitedWithCode(255), "");
    EXPECT_NE(std::string::npos, LogText().find(": Error: 0/0 [count == 0]\r\n"));

    EXPECT_EXIT(KV_FATALF("bad count %d of %s", 7, "units"), testing::ExitedWithCode(255), "");
    EXPECT_NE(std::string::npos, ErrorText().find("Error -1 [bad count 7 of units]\n"));
}

TEST_F(LogDeathTest, TheLogSwitchOffStillWritesTheErrorFile)
{
    g_bLogEnabled = false;
    EXPECT_EXIT(FatalError(5, "text", 1, "file", "stamp"), testing::ExitedWithCode(255), "");
    EXPECT_FALSE(port::PathExists((m_temp / "kelvane/OrvexLog.txt").c_str()));
    EXPECT_EQ("stamp\nError 5 [text]\nDirectX code: \"Unknown\"\nfile\nLine 1\n", ErrorText());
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
    EXPECT_NE(std::string::npos, ErrorText().find("[first]"));

    // No place for the error file: the process still ends with -1.
    TempFolder other;
    std::string blocker = other.Write("file", "");
    ScopedEnv state("XDG_STATE_HOME", blocker.c_str());
    EXPECT_EXIT(FatalError(-1, "nowhere", 1, "f", "t"), testing::ExitedWithCode(255), "");
}
