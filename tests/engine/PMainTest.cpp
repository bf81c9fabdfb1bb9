/*
 * Runs PMain, the program's whole start-up, inside the test process and checks its result, its
 * log, what it shows on standard error and what it leaves behind. CreateGame below is the factory
 * that PMain calls; it acts as g_eFactory tells it, and it and the StartGame it makes note their
 * steps in g_aCalls, so comparing one list proves the order of calls. The fixture fills two key
 * stores with settings. A test calls Install to write them to disk, picks a factory behaviour and
 * then calls Start.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "port/InstanceLock.h"
#include "port/KeyStore.h"
#include "port/PortPath.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace {

const char kKey[] = "SOFTWARE\\Vantrell\\KelvaneII";

// What the game factory of this test program does.
enum class Factory { Null, Runs, DisplayFails, DisplayThrows, Throws, OutOfMemory };
// SetUp does not put this back, so a test must set it before calling Start.
Factory g_eFactory = Factory::Null;
// Entry 0 is the factory's own line with the command line in it, so the tests compare from begin()
// + 1 on. That is valid only when the factory was called at all.
std::vector<std::string> g_aCalls;

class StartGame : public PGame
{
public:
    // Nothing in these tests deletes the game, so this entry shows that the start-up did.
    ~StartGame() override { g_aCalls.push_back("deleted"); }
    bool InitDisplay() override
    {
        g_aCalls.push_back("display");
        // A plain int, which comes back as the result of PMain: Start() gives 42.
        if (g_eFactory == Factory::DisplayThrows)
            throw 42;
        // With DisplayFails the || stops before CreateMainWindow, so no window is made. A window
        // that really cannot be made takes the same way out.
        if (g_eFactory == Factory::DisplayFails || !port::CreateMainWindow(g_sExeName, 320, 240, false))
            return false;
        g_pEngine = new BEngine;
        g_pEngine->m_nWidth = 320;
        g_pEngine->m_nHeight = 240;
        return true;
    }
    bool DoInitialize() override
    {
        g_aCalls.push_back("initialize");
        return true;
    }
    void DoTerminate() override { g_aCalls.push_back("terminate"); }
    void Idle() override
    {
        // The count goes up before it is tested, so passes 1 and 2 do nothing and pass 3 posts the
        // message. Testing for equality keeps it to one message even if more passes follow.
        if (++m_nPasses == 3) {
            g_aCalls.push_back("quit");
            // 5 differs from the 0 that Start() must return, so a loop exit value that leaked into
            // the result would show.
            port::PostQuitMessage(5);
        }
        // Passes go on after the third only while the quit message has not ended the loop; beyond
        // a million of them HandleClose is called instead.
        if (m_nPasses > 1000000)
            HandleClose();
    }
    int m_nPasses = 0;
};

} // namespace

PGame* CreateGame(const char* commandLine)
{
    // Noted before the switch, so a factory that throws or returns null still leaves its entry.
    g_aCalls.push_back(std::string("factory ") + commandLine);
    switch (g_eFactory) {
    case Factory::Null:
        return nullptr;
    case Factory::Throws:
        throw 7;
    case Factory::OutOfMemory:
        // Thrown directly instead of using up memory. Unlike the int above, it ends the process
        // and gives no result.
        throw std::bad_alloc();
    // Runs, DisplayFails and DisplayThrows all need a game; they part later, in InitDisplay.
    default:
        return new StartGame;
    }
}

namespace {

// The start-up of a program: this test program stands for it, with settings,
// state and lock folders of its own.
class StartUp : public testing::Test
{
protected:
    void SetUp() override
    {
        // A start moves the process to the home folder, so the present one is kept for TearDown to
        // restore.
        port::GetCurrentFolder(m_sCwd);
        port::SetMachineKeyFile(m_temp / "Common/machine.keys");
        // XDG_RUNTIME_DIR names this folder. The lock cannot be taken when its parents are
        // missing, so it is made ahead of the start.
        port::MakeFolders(m_temp / "run");
        ResetLogAndHome();
        g_pTopHandler = nullptr;
        g_pGame = nullptr;
        g_aCalls.clear();

        // The stores stay in memory until Install saves them. Zeros are enough for the numbers to
        // pass the settings check; the tests make it fail by leaving out a whole store.
        m_machine.SetText(kKey, "Installation", "Full");
        m_machine.SetText(kKey, "Language", "English");
        m_machine.SetText(kKey, "DDrawDevice", "Primary Display Driver");
        m_machine.SetText(kKey, "Mode1", "640x480x32");
        for (const char* name : { "DSoundDevice", "DSoundChan2D", "DSoundChan3D" })
            m_machine.SetNumber(kKey, name, 0);
        for (const char* name : { "DDrawWidth", "DDrawHeight", "DDrawDepth", "DSoundMaster", "DSoundEffects",
                 "DSoundMusic", "DSoundVoice", "DSoundMovies", "LODFog", "LODMipMapFilter", "LODRangeFog",
                 "LODTableFog", "LODEnviroMap", "LODCubicMap", "LODBumpMap", "LODNormalMap", "LODSpecular",
                 "LODBias", "LODLocalSmoke", "UIHotText" })
            m_user.SetNumber(kKey, name, 0);
    }
    void TearDown() override
    {
        // A start that stopped early leaves the configuration to the end of
        // the process, as a program does.
        delete g_pConfig;
        // SetUp does not clear this pointer, and a test that stops before the settings expects to
        // find it null.
        g_pConfig = nullptr;
        port::SetMachineKeyFile("");
        port::SetCurrentFolder(m_sCwd);
        ResetLogAndHome();
        g_pTopHandler = nullptr;
    }

    // Leaving out the machine store gives a program that is not installed, leaving out the user
    // store one that is not configured. A failed ASSERT_EQ leaves this function but not the test
    // that called it.
    void Install(bool machine = true, bool user = true)
    {
        if (machine) {
            ASSERT_EQ(port::KeyStoreStatus::Ok, m_machine.Save(m_temp / "Common/machine.keys"));
        }
        if (user) {
            ASSERT_EQ(port::KeyStoreStatus::Ok, m_user.Save(m_temp / "config/kelvane/user.keys"));
        }
    }

    // Catches standard error around this one call and keeps it in m_sShown. The log is closed
    // afterwards so that its text can be read from disk.
    int Start()
    {
        char program[] = "program";
        // The quotes and the space are part of the argument, to show that they reach the factory
        // unchanged.
        char option[] = "-p\"Hans Weber\"";
        char* argv[] = { program, option, nullptr };
        testing::internal::CaptureStderr();
        const int result = PMain(2, argv);
        m_sShown = testing::internal::GetCapturedStderr();
        CloseLog();
        return result;
    }

    // The lines logged once the home folder (this program's folder) is known.
    std::string Log() const
    {
        char path[FULL_PATH_LENGTH];
        GetLogFilePath(path, sizeof(path));
        return TempFolder::Read(path);
    }
    // The lines logged before.
    std::string EarlyLog() const { return TempFolder::Read(m_temp / "state/kelvane/OrvexLog.txt"); }

    // Must be declared before the environment settings, which take their paths from it as they are
    // built. Destruction runs the other way, so those settings end before the folder object does.
    TempFolder m_temp;
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_temp / "config").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_temp / "state").c_str() };
    ScopedEnv m_run { "XDG_RUNTIME_DIR", (m_temp / "run").c_str() };
    // SDL's dummy video driver and the null backend of OpenAL Soft let window and sound code run
    // on a machine with neither display nor sound device.
    ScopedEnv m_video { "SDL_VIDEODRIVER", "dummy" };
    ScopedEnv m_audio { "ALSOFT_DRIVERS", "null" };
    ScopedEnv m_viewer { "KV_NO_VIEWER", "1" };
    port::KeyStore m_machine;
    port::KeyStore m_user;
    std::string m_sCwd;
    std::string m_sShown;
};

} // namespace

TEST_F(StartUp, ARunGoesThroughStartLoopEndAndDeletion)
{
    Install();
    g_eFactory = Factory::Runs;
    EXPECT_EQ(Start(), 0) << "the loop's exit value is not the result";
    // Has to stop the test on an empty list, as the lines below read entry 0 and use begin() + 1.
    ASSERT_FALSE(g_aCalls.empty());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the entry begins with this text.
    EXPECT_EQ(g_aCalls[0].rfind("factory \"", 0), 0u) << g_aCalls[0];
    EXPECT_NE(g_aCalls[0].find("\" -p\"Hans Weber\""), std::string::npos)
        << "the command line goes to the factory";
    EXPECT_EQ(std::vector<std::string>(g_aCalls.begin() + 1, g_aCalls.end()),
        (std::vector<std::string> { "display", "initialize", "quit", "terminate", "deleted" }));
    EXPECT_EQ(g_pGame, nullptr);
    EXPECT_EQ(g_pConfig, nullptr) << "deleted by the tear-down";
    EXPECT_EQ(port::GetMainWindow(), nullptr);
    EXPECT_TRUE(m_sShown.empty()) << m_sShown;

    // The home folder is this program's folder, and it became the current one.
    std::string exe, cwd;
    ASSERT_TRUE(port::GetExecutablePath(exe));
    // Cutting after the last slash keeps the slash: /a/b/prog gives /a/b/. The current folder
    // comes without one, so it is added there.
    EXPECT_EQ(exe.substr(0, exe.rfind('/') + 1), g_pathHome.GetText());
    ASSERT_TRUE(port::GetCurrentFolder(cwd));
    EXPECT_EQ(cwd + "/", g_pathHome.GetText());
    EXPECT_NE(Log().find("Loading configuration:\r\n"), std::string::npos) << Log();

    // The lock was given back: the same program can start again.
    port::InstanceLock lock;
    EXPECT_EQ(
        lock.Acquire((std::string("KelvaneII_") + g_sExeName).c_str()), port::InstanceLock::Result::Acquired);
}

TEST_F(StartUp, FailedStartIsTerminatedDeletedAndShown)
{
    Install();
    g_eFactory = Factory::DisplayFails;
    EXPECT_EQ(Start(), 0);
    // A failed display skips DoInitialize but not DoTerminate, so a game's DoTerminate must cope
    // with an initialization that never ran.
    EXPECT_EQ(std::vector<std::string>(g_aCalls.begin() + 1, g_aCalls.end()),
        (std::vector<std::string> { "display", "terminate", "deleted" }));
    const std::string log = Log();
    // The two messages are matched as one text, so nothing may be logged between them.
    EXPECT_NE(log.find("PGame::Initialize() - Display initialization failed\r\nInitialization failed."),
        std::string::npos)
        << log;
    EXPECT_EQ(m_sShown,
        "KelvaneII: Initialization failure. There may be problems with display, sound or input device "
        "drivers.\n");
}

TEST_F(StartUp, ThrownNumbersEndTheStartWithThatResult)
{
    Install();
    struct Case
    {
        Factory factory;
        int result;
        std::vector<std::string> calls; // after the factory's
    };
    const Case cases[] = {
        // The application made is still terminated and deleted.
        { Factory::DisplayThrows, 42, { "display", "terminate", "deleted" } },
        { Factory::Throws, 7, {} },
    };
    for (const Case& c : cases) {
        g_aCalls.clear();
        // SetUp runs once for the test, not once for each case, so the logging flags are put back
        // by hand, as g_pConfig is at the end of the round.
        g_bLogEnabled = true;
        g_bLogCreated = false;
        g_eFactory = c.factory;
        EXPECT_EQ(Start(), c.result);
        EXPECT_EQ(std::vector<std::string>(g_aCalls.begin() + 1, g_aCalls.end()), c.calls);
        EXPECT_NE(Log().find("Error exception: " + std::to_string(c.result) + "\r\n"), std::string::npos)
            << Log();
        EXPECT_TRUE(m_sShown.empty()) << m_sShown;
        delete g_pConfig;
        g_pConfig = nullptr;
    }
}

TEST_F(StartUp, NoApplicationMeansNothingRunsAndMinusOne)
{
    Install();
    g_eFactory = Factory::Null;
    EXPECT_EQ(Start(), -1);
    ASSERT_EQ(g_aCalls.size(), 1u) << "neither started nor terminated nor deleted";
    EXPECT_NE(g_pConfig, nullptr) << "never deleted";
    // A factory that returns null is not logged as a failed initialization.
    EXPECT_EQ(Log().find("Initialization failed."), std::string::npos);
}

TEST_F(StartUp, SettingsDecideWhetherTheProgramMayStart)
{
    struct Case
    {
        bool machine;
        bool user;
        const char* shown;
    };
    const Case cases[] = {
        // Not installed: the player is told.
        { false, true, "KelvaneII: KelvaneII not properly installed.\n" },
        // Installed but not configured: the configuration program is
        // started; it has no folder beside this program, which is said.
        { true, false, "The settings are incomplete, and the configuration program " },
    };
    g_eFactory = Factory::Runs;
    for (const Case& c : cases) {
        ::unlink((m_temp / "Common/machine.keys").c_str());
        ::unlink((m_temp / "config/kelvane/user.keys").c_str());
        // Install only writes, so the files of the round before are removed first. In the first
        // round there is nothing to remove and the failure of unlink is ignored.
        Install(c.machine, c.user);
        g_aCalls.clear();
        EXPECT_EQ(Start(), -1);
        // The settings are checked before the factory is called.
        EXPECT_TRUE(g_aCalls.empty()) << "no application is made";
        EXPECT_EQ(m_sShown.rfind(c.shown, 0), 0u) << m_sShown;
        // Local to the round: it lets go of the lock at the closing brace, so the next Start can
        // take it.
        port::InstanceLock lock;
        EXPECT_EQ(lock.Acquire((std::string("KelvaneII_") + g_sExeName).c_str()),
            port::InstanceLock::Result::Acquired)
            << "the lock is given back";
        delete g_pConfig;
        g_pConfig = nullptr;
        g_bLogEnabled = true;
    }
}

TEST_F(StartUp, SecondCopyIsRefusedWithTheLockName)
{
    Install();
    g_eFactory = Factory::Runs;
    // This program's name, as the start-up works it out.
    std::string exe;
    ASSERT_TRUE(port::GetExecutablePath(exe));
    // The name is needed before Start runs, so it is built from the executable's path. The tests
    // that look at the lock afterwards use g_sExeName.
    const std::string lockName = "KelvaneII_" + exe.substr(exe.rfind('/') + 1);
    // Stands for the other copy. This works because a lock held by one object also refuses another
    // object in the same process.
    port::InstanceLock first;
    ASSERT_EQ(first.Acquire(lockName.c_str()), port::InstanceLock::Result::Acquired);

    EXPECT_EQ(Start(), -1);
    EXPECT_TRUE(g_aCalls.empty());
    EXPECT_EQ(g_pConfig, nullptr) << "stopped before the settings";
    // Log lines end in CR LF, lines on standard error in LF alone.
    EXPECT_EQ(EarlyLog(), "Another instance of this app was running: " + lockName + "\r\n");
    // The log has no folder yet that a player would look in: standard error
    // says it too.
    EXPECT_EQ(m_sShown, "Another instance of this app was running: " + lockName + "\n");
}

// A lock folder that cannot be made ends the start with the reason said, in
// the log and on stderr.
TEST_F(StartUp, AMissingLockFolderIsReported)
{
    Install();
    g_eFactory = Factory::Runs;
    // The parents of run do not exist either, so making it fails with the system's text for a
    // missing path, which the message repeats.
    const std::string runtime = m_temp / "no/such/run";
    ScopedEnv run("XDG_RUNTIME_DIR", runtime.c_str());
    EXPECT_EQ(Start(), -1);
    EXPECT_TRUE(g_aCalls.empty());
    const std::string said = "Cannot take the single-instance lock KelvaneII_" + std::string(g_sExeName)
        + ": cannot make the lock folder " + runtime + ": No such file or directory\n";
    EXPECT_EQ(m_sShown, said);
    // The final LF is cut off before the search, since the log has CR LF at that place.
    EXPECT_NE(EarlyLog().find(said.substr(0, said.size() - 1)), std::string::npos) << EarlyLog();
}

// Running out of memory anywhere in the game ends it through the fatal-error
// path: said on stderr, logged, and the error file written.
TEST_F(StartUp, OutOfMemoryEndsThroughTheFatalPathWithAMessage)
{
    Install();
    g_eFactory = Factory::OutOfMemory;
    char program[] = "program";
    char* argv[] = { program, nullptr };
    // PMain runs in a child process here, so its exit does not end the tests, while the error file
    // it writes stays on disk for the check below. The text is looked for in the child's standard
    // error.
    EXPECT_EXIT(PMain(1, argv), testing::ExitedWithCode(255), "Out of memory: KelvaneII:");
    char path[FULL_PATH_LENGTH];
    GetErrorFilePath(path, sizeof(path));
    EXPECT_NE(TempFolder::Read(path).find("Out of memory (std::bad_alloc)"), std::string::npos);
}
