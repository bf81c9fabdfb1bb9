// ctest-labels: e2e display
// The staged programs in install trees a player may really have: one the
// player cannot write (a packaged install, or another user's), one whose
// folder names hold a blank, a double quote and ".exe", and one deep down a
// very long path.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/StagedGameData.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The account a read-only install is tried with when the tests run as root
// (root may write anywhere): the usual "nobody".
constexpr uid_t kPlayer = 65534;

class InstallTree : public testing::Test
{
protected:
    void TearDown() override
    {
        for (pid_t pid : m_aRunning) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Give the tree back so that it can be removed.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(m_temp.Path(), ec))
            chmod(entry.path().c_str(), 0755);
    }

    // Copies the staged programs to <root>/{Sim,Shell,Configure}.
    void Stage(const std::string& root)
    {
        m_sRoot = root;
        for (const char* program : { "Sim/Sim", "Shell/Shell", "Configure/Configure" }) {
            fs::create_directories(fs::path(root + "/" + program).parent_path());
            fs::copy_file(
                fs::path(KV_GAME_DIR) / program, root + "/" + program, fs::copy_options::overwrite_existing);
        }
        kvtest::CopyStagedGameData(root);
        fs::create_directories(root + "/Common");
    }

    // Starts a program of the tree, as the player (asPlayer: another account
    // when this runs as root) with the player's own folders under home.
    pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& home,
        bool asPlayer = false)
    {
        const std::string errPath = home + "/" + program.substr(program.rfind('/') + 1) + ".stderr";
        const std::string path = m_sRoot + "/" + program;
        pid_t pid = fork();
        if (pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            if (err >= 0)
                dup2(err, STDERR_FILENO);
            for (const char* name :
                { "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
                const std::string folder = home + "/" + name;
                setenv(name, folder.c_str(), 1);
            }
            setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            // No GL on the dummy display: the null device is asked for.
            setenv("KV_RENDER", "null", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("KV_NO_VIEWER", "1", 1);
            if (asPlayer && geteuid() == 0 && (setgid(kPlayer) != 0 || setuid(kPlayer) != 0))
                _exit(126);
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

    int Wait(pid_t pid, int seconds = 30)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                for (size_t k = 0; k < m_aRunning.size(); ++k)
                    if (m_aRunning[k] == pid)
                        m_aRunning.erase(m_aRunning.begin() + static_cast<long>(k));
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    int Run(const std::string& program, const std::vector<std::string>& args, const std::string& home,
        bool asPlayer = false)
    {
        return Wait(Start(program, args, home, asPlayer));
    }

    static bool WaitFor(const std::string& path, const std::string& text, int seconds = 30)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            if (TempFolder::Read(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A player's home with its folders, owned by the player.
    std::string MakeHome(const std::string& name, bool asPlayer)
    {
        const std::string home = m_temp / name;
        for (const char* sub :
            { "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "run" })
            fs::create_directories(home + "/" + sub);
        if (asPlayer && geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(home))
                EXPECT_EQ(0, chown(entry.path().c_str(), kPlayer, kPlayer));
            EXPECT_EQ(0, chown(home.c_str(), kPlayer, kPlayer));
        }
        return home;
    }

    // Runs the sim with a player name until it has read its switches, then
    // asks it to end.
    void PlayOnce(const std::string& home, bool asPlayer = false)
    {
        const pid_t sim = Start("Sim/Sim", { "-p\"Hans Weber\"" }, home, asPlayer);
        const std::string log = home + "/XDG_STATE_HOME/kelvane/Sim/OrvexLog.txt";
        ASSERT_TRUE(WaitFor(log, "m_sPlayerName Hans Weber\r\n"))
            << TempFolder::Read(log) << TempFolder::Read(home + "/Sim.stderr");
        kill(sim, SIGTERM);
        EXPECT_EQ(Wait(sim), 0);
        EXPECT_NE(TempFolder::Read(log).find("Exiting KelvaneII:Sim\r\n"), std::string::npos);
    }

    TempFolder m_temp;
    std::string m_sRoot;
    std::vector<pid_t> m_aRunning;
};

} // namespace

// The installation writes the machine settings; afterwards the tree is
// read-only to the player. A new player's first start has the configuration
// program write the user settings, and the second start plays.
TEST_F(InstallTree, AReadOnlyInstallStartsForANewPlayer)
{
    chmod(m_temp.Path().c_str(), 0755);
    Stage(m_temp / "game");
    const std::string installer = MakeHome("installer", false);
    ASSERT_EQ(Run("Configure/Configure", { "--defaults" }, installer), 0);
    const std::string machine = TempFolder::Read(m_temp / "game/Common/machine.keys");
    ASSERT_FALSE(machine.empty());
    for (const auto& entry : fs::recursive_directory_iterator(m_temp / "game")) {
        const bool runnable = entry.is_directory()
            || (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        chmod(entry.path().c_str(), runnable ? 0555 : 0444);
    }
    chmod((m_temp / "game").c_str(), 0555);

    const std::string player = MakeHome("player", true);
    // No user settings yet: the sim starts the configuration program and ends.
    EXPECT_EQ(Run("Sim/Sim", {}, player, true), 255);
    const std::string userKeys = player + "/XDG_CONFIG_HOME/kelvane/user.keys";
    ASSERT_TRUE(WaitFor(userKeys, "DSoundMusic")) << TempFolder::Read(player + "/Sim.stderr");
    EXPECT_EQ(TempFolder::Read(m_temp / "game/Common/machine.keys"), machine) << "the install is untouched";

    PlayOnce(player, true);

    // What `make run` does for a new player works as well: Configure with
    // --defaults cannot write the machine settings but keeps the install's.
    const std::string second = MakeHome("second", true);
    EXPECT_EQ(Run("Configure/Configure", { "--defaults" }, second, true), 0)
        << TempFolder::Read(second + "/Configure.stderr");
    EXPECT_NE(
        TempFolder::Read(second + "/Configure.stderr").find("the install's own machine settings stay in use"),
        std::string::npos)
        << TempFolder::Read(second + "/Configure.stderr");
    PlayOnce(second, true);
}

// Folder names with a blank, a double quote and ".exe", and a path of some
// 3000 characters: the programs find their name and their home from their
// own path, read their switches, and hand their path to the configuration
// program as one argument.
TEST_F(InstallTree, UnusualInstallPathsStartWithTheRightHome)
{
    std::string deep = m_temp / "deep";
    while (deep.size() < 3000)
        deep += "/" + std::string(200, 'd');
    const std::string roots[] = { m_temp / "Kelvane \"Gold\".exe Edition/Games.EXE", deep };
    for (const std::string& root : roots) {
        SCOPED_TRACE(root.substr(0, 80));
        Stage(root);
        const std::string home = MakeHome("home" + std::to_string(root.size()), false);
        ASSERT_EQ(Run("Configure/Configure", { "--defaults" }, home), 0)
            << TempFolder::Read(home + "/Configure.stderr");
        EXPECT_FALSE(TempFolder::Read(root + "/Common/machine.keys").empty()) << "Configure found its tree";
        PlayOnce(home);

        // Without user settings the sim starts the configuration program
        // from its sibling folder, with the sim's own path as one argument.
        fs::remove(home + "/XDG_CONFIG_HOME/kelvane/user.keys");
        fs::remove(root + "/Configure/Configure");
        const std::string standIn = root + "/Configure/Configure";
        const std::string script = "#!/bin/sh\n"
                                   "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \""
            + home + "/started.tmp\"\nmv \"" + home + "/started.tmp\" \"" + home + "/started.txt\"\n";
        m_temp.Write(standIn.substr(m_temp.Path().size() + 1), script);
        chmod(standIn.c_str(), 0755);
        EXPECT_EQ(Run("Sim/Sim", { "-c" }, home), 255);
        ASSERT_TRUE(WaitFor(home + "/started.txt", "]"));
        EXPECT_EQ(TempFolder::Read(home + "/started.txt"), root + "/Configure\n[" + root + "/Sim/Sim.exe]\n");
    }
}
