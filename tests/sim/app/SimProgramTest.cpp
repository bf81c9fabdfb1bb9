// ctest-labels: e2e display
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/StagedGameData.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A copy of the install tree's programs in a folder of its own, with its own
// settings, state and runtime folders, so that the programs started here meet
// neither each other's locks nor the user's settings.
class InstallCopy : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* program : { "Sim/Sim", "Shell/Shell", "Configure/Configure" }) {
            fs::create_directories(fs::path(m_game / program).parent_path());
            fs::copy_file(
                fs::path(KV_GAME_DIR) / program, m_game / program, fs::copy_options::overwrite_existing);
        }
        kvtest::CopyStagedGameData(m_game.Path());
        // The front end opens its first screen from its layouts.
        fs::copy(fs::path(KV_GAME_DIR) / "Shell" / "DSF", m_game / "Shell/DSF",
            fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(m_game / "Common");
        fs::create_directories(m_game / "run");
    }
    void TearDown() override
    {
        for (pid_t pid : m_aRunning) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts a program of the copy with arguments; stderr goes to a file.
    // Without a window, the program runs as on a machine with no display.
    pid_t Start(const std::string& program, const std::vector<std::string>& args, bool window = true)
    {
        const std::string errPath = m_game / (program.substr(program.rfind('/') + 1) + ".stderr");
        pid_t pid = fork();
        if (pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0)
                dup2(err, STDERR_FILENO);
            setenv("XDG_CONFIG_HOME", (m_game / "config").c_str(), 1);
            setenv("XDG_STATE_HOME", (m_game / "state").c_str(), 1);
            setenv("XDG_DATA_HOME", (m_game / "data").c_str(), 1);
            setenv("XDG_CACHE_HOME", (m_game / "cache").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (m_game / "run").c_str(), 1);
            if (window) {
                setenv("SDL_VIDEODRIVER", "dummy", 1);
            } else {
                unsetenv("SDL_VIDEODRIVER");
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
            }
            // No GL on the dummy display: the null device is asked for.
            setenv("KV_RENDER", "null", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("KV_NO_VIEWER", "1", 1);
            const std::string path = m_game / program;
            std::vector<char*> argv { const_cast<char*>(path.c_str()) };
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        m_aRunning.push_back(pid);
        return pid;
    }

    // The exit status, or -1 when the program is still running after the
    // time allowed (it is then killed) or ended by a signal.
    int Wait(pid_t pid, int seconds = 30)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                Forget(pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    int Run(const std::string& program, const std::vector<std::string>& args)
    {
        return Wait(Start(program, args));
    }

    // Waits until a file holds a text.
    bool WaitForText(const std::string& path, const std::string& text, int seconds = 30) const
    {
        for (int i = 0; i < seconds * 100; ++i) {
            if (TempFolder::Read(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Forget(pid_t pid)
    {
        for (size_t i = 0; i < m_aRunning.size(); ++i)
            if (m_aRunning[i] == pid) {
                m_aRunning.erase(m_aRunning.begin() + static_cast<long>(i));
                return;
            }
    }

    // Writes the settings as the installation does.
    void Install() { ASSERT_EQ(Run("Configure/Configure", { "--defaults" }), 0); }

    std::string SimLog() const { return TempFolder::Read(m_game / "state/kelvane/Sim/OrvexLog.txt"); }
    // Lines logged before the home folder is known.
    std::string StartLog() const { return TempFolder::Read(m_game / "state/kelvane/OrvexLog.txt"); }

    TempFolder m_game;
    std::vector<pid_t> m_aRunning;
};

// Whether another process holds the lock file.
bool IsLocked(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
}

} // namespace

TEST_F(InstallCopy, SecondCopyOfTheSimIsRefusedWhileTheFirstRuns)
{
    Install();
    // A client waiting in the lobby: no mission to load, the loop runs.
    const pid_t first = Start("Sim/Sim", { "-p\"Hans Weber\"", "-m" });
    ASSERT_TRUE(WaitForText(m_game / "state/kelvane/Sim/OrvexLog.txt", "m_sPlayerName Hans Weber\r\n"))
        << SimLog();
    // The lock is named after the product and the executable.
    EXPECT_TRUE(IsLocked(m_game / "run/KelvaneII_Sim.lock"));

    EXPECT_EQ(Run("Sim/Sim", {}), 255);
    EXPECT_NE(
        StartLog().find("Another instance of this app was running: KelvaneII_Sim\r\n"), std::string::npos)
        << StartLog();
    // The player who started it from a terminal is told too.
    EXPECT_NE(TempFolder::Read(m_game / "Sim.stderr")
                  .find("Another instance of this app was running: KelvaneII_Sim\n"),
        std::string::npos);

    // The front end has a name of its own and is not kept out; it opens its
    // window, runs and ends normally when asked to.
    const pid_t shell = Start("Shell/Shell", {});
    const std::string shellLog = m_game / "state/kelvane/Shell/OrvexLog.txt";
    EXPECT_TRUE(WaitForText(shellLog, "PSoundMgr: sound device")) << TempFolder::Read(shellLog);
    EXPECT_TRUE(IsLocked(m_game / "run/KelvaneII_Shell.lock"));
    kill(shell, SIGTERM);
    EXPECT_EQ(Wait(shell), 0);
    EXPECT_NE(TempFolder::Read(shellLog).find("Exiting KelvaneII:Shell\r\n"), std::string::npos)
        << TempFolder::Read(shellLog);
    EXPECT_FALSE(IsLocked(m_game / "run/KelvaneII_Shell.lock"));

    // The first copy runs on and ends normally when asked to (the front end
    // it would hand back to is taken away first).
    fs::remove(m_game / "Shell/Shell");
    kill(first, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_FALSE(IsLocked(m_game / "run/KelvaneII_Sim.lock"));
}

TEST_F(InstallCopy, SimRunsItsLoopUntilItIsToldToEnd)
{
    Install();
    // A client waiting in the lobby: no mission to load, the loop runs; the
    // front end it would hand back to is not there.
    fs::remove(m_game / "Shell/Shell");
    const pid_t sim = Start("Sim/Sim", { "-p\"Hans Weber\"", "-cf", "-m" });
    ASSERT_TRUE(WaitForText(m_game / "state/kelvane/Sim/OrvexLog.txt", "m_sPlayerName Hans Weber\r\n"))
        << SimLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(sim, SIGTERM);
    EXPECT_EQ(Wait(sim), 0);
    const std::string log = SimLog();
    EXPECT_NE(log.find("m_bCampaignScenario f\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Initialization failed."), std::string::npos) << log;
    EXPECT_NE(log.find("PGame::~PGame() ### Memory Status"), std::string::npos) << log;
    EXPECT_NE(log.find("Exiting KelvaneII:Sim\r\n"), std::string::npos) << log;
}

// Settings that name a display mode the game has no screens for (a desktop's
// own, as an older installation wrote it) start the mission at its first
// station: the stations are drawn at a size they have layouts for.
TEST_F(InstallCopy, ADisplayModeWithoutScreensStillStartsTheMission)
{
    Install();
    fs::remove(m_game / "Shell/Shell");
    const std::string keys = m_game / "config/kelvane/user.keys";
    std::string text = TempFolder::Read(keys);
    for (const auto& [name, value] :
        { std::pair<std::string, std::string> { "DDrawWidth", "1920" }, { "DDrawHeight", "1080" } }) {
        const size_t at = text.find("\"" + name + "\"=dword:");
        ASSERT_NE(at, std::string::npos) << name;
        const size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end - at, "\"" + name + "\"=dword:" + value);
    }
    m_game.Write("config/kelvane/user.keys", text);

    const pid_t sim = Start("Sim/Sim", {});
    ASSERT_TRUE(WaitForText(m_game / "state/kelvane/Sim/OrvexLog.txt", "IDialog::IDialog( Pause.DSF )"))
        << SimLog();
    kill(sim, SIGTERM);
    EXPECT_EQ(Wait(sim), 0);
    const std::string log = SimLog();
    EXPECT_NE(
        log.find("The display mode 1920 x 1080 has no screens of its own: they are drawn at 1024 x 768"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("IDialog::IDialog( Periscope.DSF )"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("IDialog: no "), std::string::npos) << "every layout from the 1024 folder\n" << log;
}

// With no window to read the desktop's events from, a termination signal
// still ends either program the way closing it does.
TEST_F(InstallCopy, ProgramsWithoutAWindowEndOnTerminationSignals)
{
    Install();
    fs::remove(m_game / "Shell/Shell");
    const std::string simLog = m_game / "state/kelvane/Sim/OrvexLog.txt";
    for (int sig : { SIGTERM, SIGINT }) {
        const pid_t sim = Start("Sim/Sim", { "-p\"Hans Weber\"", "-cf", "-m" }, false);
        // This run's own log: the last run's, which says the same, has ended.
        bool started = false;
        for (int i = 0; i < 3000 && !started; ++i) {
            const std::string log = SimLog();
            started = log.find("m_sPlayerName Hans Weber\r\n") != std::string::npos
                && log.find("Exiting KelvaneII:Sim") == std::string::npos;
            if (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(started) << SimLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(sim, sig);
        EXPECT_EQ(Wait(sim, 20), 0) << "signal " << sig;
        EXPECT_NE(SimLog().find("Exiting KelvaneII:Sim\r\n"), std::string::npos) << SimLog();
    }
    // The log of the run before is kept beside the new one.
    EXPECT_NE(TempFolder::Read(simLog + ".old").find("Exiting KelvaneII:Sim\r\n"), std::string::npos);
}

TEST_F(InstallCopy, MissingInstallationIsReportedAndNothingStarts)
{
    EXPECT_EQ(Run("Sim/Sim", {}), 255);
    EXPECT_NE(
        TempFolder::Read(m_game / "Sim.stderr").find("KelvaneII not properly installed."), std::string::npos);
    EXPECT_NE(SimLog().find("Loading configuration:\r\n"), std::string::npos);
    EXPECT_EQ(SimLog().find("PGame::PGame()"), std::string::npos);
}

TEST_F(InstallCopy, IncompleteSettingsStartTheConfigurationProgramWithTheProgramPath)
{
    Install();
    fs::remove(m_game / "config/kelvane/user.keys");
    // A stand-in for the configuration program that notes how it was started.
    const std::string configure = m_game.Write("Configure/Configure",
        "#!/bin/sh\n"
        "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$(dirname \"$0\")/started.tmp\"\n"
        "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n");
    chmod(configure.c_str(), 0755);

    EXPECT_EQ(Run("Sim/Sim", { "-c" }), 255);
    ASSERT_TRUE(WaitForText(m_game / "Configure/started.txt", "]"));
    EXPECT_EQ(TempFolder::Read(m_game / "Configure/started.txt"),
        m_game / "Configure\n[" + m_game / "Sim/Sim.exe]\n");
    EXPECT_EQ(TempFolder::Read(m_game / "Sim.stderr").find("not properly installed"), std::string::npos);
}

// A saved game the Shell opens that is damaged or not a saved game at all: the
// sim says so in its own message, hands back to the front end as a mission
// that was never played, and ends with a failure status.
TEST_F(InstallCopy, ADamagedSavedGameIsRefusedWithItsMessageAndAFailureStatus)
{
    Install();
    // The front end the sim hands back to notes how it was started.
    const std::string shell = m_game.Write("Shell/Shell",
        "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"$(dirname \"$0\")/handback.tmp\"\n"
        "mv \"$(dirname \"$0\")/handback.tmp\" \"$(dirname \"$0\")/handback.txt\"\n");
    chmod(shell.c_str(), 0755);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "cut short", std::string("KOBJ", 4) + std::string(9, '\0') },
        { "not a saved game", "[SCENARIO]\r\nName=Convoy\r\n" },
    };
    const std::string simLog = m_game / "state/kelvane/Sim/OrvexLog.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_game / "Shell/handback.txt");
        // The run's own log is waited for, not the last run's.
        fs::remove(simLog);
        const std::string save = m_game.Write("data/kelvane/Save/Games/Broken.gam", c.bytes);
        const pid_t sim = Start("Sim/Sim", { "-lf", "-s\"" + save + "\"" });
        ASSERT_TRUE(WaitForText(simLog, "IDialog::IDialog( MError.DSF )")) << SimLog();
        // The player closes the message (or the program).
        kill(sim, SIGTERM);
        const int status = Wait(sim);
        const std::string log = SimLog();
        EXPECT_EQ(status, 1) << log;
        EXPECT_NE(log.find("the saved game Broken.gam cannot be loaded"), std::string::npos) << log;
        EXPECT_EQ(log.find("Initialization fail"), std::string::npos) << log;
        ASSERT_TRUE(WaitForText(m_game / "Shell/handback.txt", "]"));
        EXPECT_EQ(TempFolder::Read(m_game / "Shell/handback.txt"), "[-nf]\n[-sBroken]\n[-e]\n");
        // The damaged file is the player's: it is left as it was.
        EXPECT_EQ(TempFolder::Read(save), c.bytes);
    }
}
