// ctest-labels: e2e display
// ctest-resource-lock: desktop-input
// (The desktop input goes to whichever window has the focus on the one
// shared display: the tests that give it take turns.)
// The front end as a player first meets it: the staged program started on
// the display, the intro and both splashes skipped with Esc, the main menu,
// each options screen opened and left again, and Quit through the credits.
// Keys and clicks come from xdotool, so they reach the program through its
// window system like a player's; the program's log says which screen opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The centre of a layout's control by its ID: its Location and the size of
// its up picture.
bool ControlCentre(const std::string& layout, int id, int& x, int& y)
{
    std::istringstream in(TempFolder::Read(layout));
    std::string line;
    int lx = 0, ly = 0, w = 0, h = 0;
    bool inControl = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("[", 0) == 0) {
            inControl = line == "[CONTROL]";
            lx = ly = w = h = 0;
            continue;
        }
        if (!inControl)
            continue;
        int a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(line.c_str(), "Location=%d,%d", &a, &b) == 2) {
            lx = a;
            ly = b;
        } else if (std::sscanf(line.c_str(), "UVUp=%d,%d,%d,%d", &a, &b, &c, &d) == 4) {
            w = c - a;
            h = d - b;
        } else if (std::sscanf(line.c_str(), "ID=%d", &a) == 1 && a == id) {
            x = lx + w / 2;
            y = ly + h / 2;
            return w > 0 && h > 0;
        }
    }
    return false;
}

class ShellInputWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        // The player's settings: the installation's defaults on an 800 x 600 screen.
        const std::string configure
            = std::string(KV_GAME_DIR) + "/Configure/Configure --defaults >/dev/null 2>&1";
        ASSERT_EQ(std::system(configure.c_str()), 0);
        const std::string keys = m_user / "config/kelvane/user.keys";
        std::string text = TempFolder::Read(keys);
        ASSERT_FALSE(text.empty()) << keys;
        SetKey(text, "DDrawWidth", "800");
        SetKey(text, "DDrawHeight", "600");
        std::ofstream(keys, std::ios::binary | std::ios::trunc) << text;
    }

    void TearDown() override
    {
        if (m_nPid > 0) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
    }

    static void SetKey(std::string& text, const std::string& key, const std::string& value)
    {
        const std::string name = "\"" + key + "\"=dword:";
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end - at, name + value);
    }

    void StartShell()
    {
        const std::string program = std::string(KV_GAME_DIR) + "/Shell/Shell";
        m_nPid = fork();
        ASSERT_GE(m_nPid, 0);
        if (m_nPid == 0) {
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The front end's log, wherever in the state folder it went.
    std::string Log() const
    {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(m_user / "state", ec))
            if (entry.is_regular_file()
                && Lower(entry.path().filename().string()).find("log") != std::string::npos)
                return TempFolder::Read(entry.path().string());
        return "";
    }

    // The layouts the program opened, in order, in lower case.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> out;
        const std::string log = Lower(Log());
        const std::string mark = "idialog::idialog( ";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            const size_t end = log.find(' ', start);
            out.push_back(log.substr(start, end - start));
        }
        return out;
    }

    size_t Count(const std::string& layout) const
    {
        const std::vector<std::string> opened = Opened();
        return std::count(opened.begin(), opened.end(), Lower(layout));
    }

    static bool WaitFor(const std::function<bool()>& done, int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static int Xdotool(const std::string& args)
    {
        return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
    }

    std::string Window() const
    {
        std::string id;
        const std::string command
            = "xdotool search --onlyvisible --pid " + std::to_string(m_nPid) + " 2>/dev/null";
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[64];
            if (std::fgets(line, sizeof line, out) != nullptr)
                id = line;
            pclose(out);
        }
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        return id;
    }

    // Raised and focused first each time: another test's window may lie over it.
    void Key(const std::string& key)
    {
        const std::string w = Window();
        Xdotool("windowraise " + w + " windowfocus " + w + " sleep 0.3 key " + key);
    }
    void Click(int x, int y)
    {
        const std::string w = Window();
        Xdotool("windowraise " + w + " windowfocus " + w + " sleep 0.3 mousemove --window " + w + " "
            + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1");
    }

    // Clicks a control of the screen shown until the next screen opens.
    void Press(const char* screen, int id, const char* next)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(ControlCentre(std::string(KV_GAME_DIR) + "/Shell/DSF/800/" + screen, id, x, y))
            << screen << " " << id;
        const size_t before = Count(next);
        // Clicked again only when the screen has had time to answer, so that
        // a second click never lands on the next screen.
        bool opened = false;
        for (int i = 0; i < 10 && !opened; ++i) {
            Click(x, y);
            opened = WaitFor([&] { return Count(next) > before; }, 3);
        }
        ASSERT_TRUE(opened) << screen << " -> " << next << "\n" << Log();
    }

    TempFolder m_user;
    ScopedEnv m_data { "XDG_DATA_HOME", (m_user / "data").c_str() };
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_user / "config").c_str() };
    ScopedEnv m_cache { "XDG_CACHE_HOME", (m_user / "cache").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_user / "state").c_str() };
    ScopedEnv m_audio { "ALSOFT_DRIVERS", "null" };
    pid_t m_nPid = 0;
};

} // namespace

TEST_F(ShellInputWalk, IntroSplashesMenuOptionsAndCredits)
{
    StartShell();
    ASSERT_TRUE(WaitFor([&] { return Count("IntroMovie.DSF") > 0 && !Window().empty(); }, 60)) << Log();

    // Esc skips the intro and each splash; whichever the program has moved
    // past by itself, the main menu comes after all three.
    ASSERT_TRUE(WaitFor(
        [&] {
            Key("Escape");
            return Count("Kv2.DSF") > 0;
        },
        60))
        << Log();
    std::vector<std::string> opened = Opened();
    const std::vector<std::string> start = { "intromovie.dsf", "qssplash.dsf", "splashscrn.dsf", "kv2.dsf" };
    auto at = opened.begin();
    for (const std::string& screen : start) {
        at = std::find(at, opened.end(), screen);
        ASSERT_NE(at, opened.end()) << screen << " missing or out of order\n" << Log();
    }

    Press("Kv2.DSF", 104, "Configuration.DSF");
    // Realism leaves by Back, graphics and sound by Cancel.
    Press("Configuration.DSF", 100, "Realism.DSF");
    Press("Realism.DSF", 9514, "Configuration.DSF");
    Press("Configuration.DSF", 101, "Graphics.DSF");
    Press("Graphics.DSF", 9513, "Configuration.DSF");
    Press("Configuration.DSF", 102, "Sound.DSF");
    Press("Sound.DSF", 9513, "Configuration.DSF");
    Press("Configuration.DSF", 103, "Kv2.DSF");
    Press("Kv2.DSF", 105, "Credits.DSF");

    // Esc ends the credits and with them the program.
    int status = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            Key("Escape");
            return waitpid(m_nPid, &status, WNOHANG) == m_nPid;
        },
        60))
        << Log();
    m_nPid = 0;
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << Log();
}
