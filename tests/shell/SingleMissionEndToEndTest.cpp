// ctest-labels: e2e display
// ctest-resource-lock: desktop-input
// (The desktop input goes to whichever window has the focus on the one
// shared display: the tests that give it take turns.)
// A single mission from the front end and back, as a player plays it: the
// main menu, a new mission, the convoy mission's briefing, the sim started
// with it by the front end's own hand-over, the mission ended by its time
// limit, the sim's hand-back, the debriefing with the results, and Continue
// to the scenario menu. The front end runs here with input fed to its input
// layer; the staged sim runs as a program on the display, where its keys and
// clicks come from xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "engine/PGame.h"
#include "engine/PMouse.h"
#include "port/Spawn.h"
#include "shell/CClipBriefing.h"
#include "shell/CReturnFromSim.h"
#include "shell/EEditorDD.h"
#include "sim/game/CResults.h"
#include "support/ShellApp.h"
#include "support/StagedGameData.h"
#include "support/TempFolder.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"

namespace fs = std::filesystem;

namespace {

// The mission ends this many mission seconds after it starts.
constexpr int kTimeOut = 20;

class SingleMissionEndToEnd : public kvtest::ShellAppTest
{
protected:
    SingleMissionEndToEnd() { m_bRealDisplay = true; }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        const fs::path game = m_game.Path();
        for (const char* program : { "Sim/Sim", "Configure/Configure" }) {
            fs::create_directories((game / program).parent_path());
            fs::copy_file(fs::path(KV_GAME_DIR) / program, game / program);
        }
        kvtest::CopyStagedGameData(game.string());
        fs::copy(fs::path(KV_GAME_DIR) / "Shell", game / "Shell", fs::copy_options::recursive);
        // The charts and bases; the machine settings are written below.
        fs::copy(fs::path(KV_GAME_DIR) / "Common", game / "Common", fs::copy_options::recursive);
        fs::remove(game / "Common/machine.keys");
        // The front end the sim hands back to notes how it was started.
        fs::remove(game / "Shell/Shell");
        m_game.Write("Shell/Shell",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/handback.tmp\"\n"
            "mv \"$(dirname \"$0\")/handback.tmp\" \"$(dirname \"$0\")/handback.txt\"\n");
        chmod((game / "Shell/Shell").c_str(), 0755);

        // The convoy mission of this tree ends after a short time.
        std::string mission = TempFolder::Read((game / "Shell/Scenarios/ConvoyBiscay.SDF").string());
        const size_t at = mission.find("[SCENARIO]");
        ASSERT_NE(at, std::string::npos);
        mission.insert(at + 10, "\r\nTimeOut = " + std::to_string(kTimeOut));
        m_game.Write("Shell/Scenarios/ConvoyBiscay.SDF", mission);
        m_sGame = game.string();

        // The installation's settings for the sim, on an 800 x 600 screen.
        const std::string configure = (game / "Configure/Configure").string() + " --defaults >/dev/null 2>&1";
        ASSERT_EQ(std::system(configure.c_str()), 0);
        const std::string keys = ConfigFile("user.keys");
        std::string text = TempFolder::Read(keys);
        ASSERT_FALSE(text.empty()) << keys;
        SetKey(text, "DDrawWidth", "800");
        SetKey(text, "DDrawHeight", "600");
        std::ofstream(keys, std::ios::binary | std::ios::trunc) << text;
    }

    static void SetKey(std::string& text, const std::string& key, const std::string& value)
    {
        const std::string name = "\"" + key + "\"=dword:";
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end - at, name + value);
    }

    // A click of the left button where the player points.
    void Click(int32_t x, int32_t y)
    {
        // Other windows on the display may have taken the focus meanwhile.
        port::WindowMessage message;
        while (port::PeekWindowMessage(message))
            WndProc(message);
        port::InputFeedFocus(true);
        // A window that lost the focus takes input again only once its
        // devices are polled with it back (a press fed before is dropped),
        // and what the desktop's pointer did meanwhile is read off first,
        // so that it cannot move the pointer placed below.
        PGame::PollInput();
        g_pMouse->SetPosition(UPoint { x, y });
        port::InputFeedMouseButton(0, true, x, y);
        PGame::PollInput();
        Deliver();
        port::InputFeedMouseButton(0, false, x, y);
        PGame::PollInput();
        Deliver();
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

    // The process running a program file, found by its executable (other
    // tests on the same display have windows of the same title); 0 for none.
    static int FindProcess(const fs::path& program)
    {
        std::error_code ec;
        const fs::path wanted = fs::canonical(program, ec);
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code link;
            if (fs::read_symlink(entry.path() / "exe", link) == wanted)
                return std::stoi(name);
        }
        return 0;
    }

    // The sim's window, for xdotool's commands.
    std::string SimWindow() const { return "search --onlyvisible --pid " + std::to_string(m_nSimPid); }
    // Its X window id; empty without one.
    std::string SimWindowId() const
    {
        std::string id;
        if (FILE* out = popen(("xdotool " + SimWindow() + " 2>/dev/null").c_str(), "r")) {
            char line[64];
            if (std::fgets(line, sizeof line, out) != nullptr)
                id = line;
            pclose(out);
        }
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        return id;
    }

    std::string SimLog() const { return TempFolder::Read(m_user / "state/kelvane/Sim/OrvexLog.txt"); }

    TempFolder m_game;
    int m_nSimPid = 0;

public:
    ~SingleMissionEndToEnd() override
    {
        // A sim that is still running when the test gives up goes with it.
        if (m_nSimPid > 0 && FindProcess(fs::path(m_sGame) / "Sim/Sim") == m_nSimPid)
            kill(m_nSimPid, SIGKILL);
    }
};

} // namespace

TEST_F(SingleMissionEndToEnd, ConvoyMissionThereAndBack)
{
    // ---- the front end: main menu, new single mission, the convoy's briefing
    Start("-m");
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(m_app->SetScreenByName("Kv2", nullptr));
    Click(642, 201); // Single Mission
    ASSERT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("ScenarioMenu"));
    Click(642, 201); // New Mission
    auto* briefing = dynamic_cast<CClipBriefing*>(m_app->GetScreen());
    ASSERT_NE(briefing, nullptr);
    auto* list = dynamic_cast<IListBox*>(briefing->FindControl(CClip::ID_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetItemText(0, 0), "Convoy in the Bay of Biscay");
    EXPECT_EQ(list->GetState(), 0);
    auto* orders = dynamic_cast<IListBox*>(briefing->FindControl(CClip::ID_TEXT));
    ASSERT_NE(orders, nullptr);
    ASSERT_GT(orders->GetItemCount(), 3);
    EXPECT_STREQ(orders->GetItemText(0, 0), "BdU to U-650. 15 October 1943, 0900.");
    Click(642, 489); // Put to Sea
    ASSERT_STREQ(g_sLaunchProgram, "Sim");
    const std::string mission = m_sGame + "/Shell/Scenarios/ConvoyBiscay.sdf";
    EXPECT_NE(std::string(g_sLaunchArgs).find("-l -s\"" + mission + "\""), std::string::npos)
        << g_sLaunchArgs;

    // ---- the hand-over: the front end ends and the sim starts
    // As the program does when it ends with a launch pending.
    const std::string dir = g_sLaunchDir;
    const std::string path = dir + g_sLaunchProgram + ".exe";
    const std::string commandLine = "\"" + path + "\" " + g_sLaunchArgs;
    TearDown();
    ASSERT_TRUE(port::SpawnProgram(path.c_str(), commandLine.c_str(), dir.c_str()));

    // The sim loads the mission and waits behind its pause; the player
    // presses on.
    ASSERT_TRUE(WaitFor([&] { return SimLog().find("IDialog( Pause.DSF )") != std::string::npos; }, 90))
        << SimLog();
    m_nSimPid = FindProcess(fs::path(m_sGame) / "Sim/Sim");
    ASSERT_NE(m_nSimPid, 0);

    ASSERT_TRUE(WaitFor([&] { return Xdotool(SimWindow()) == 0; }, 30));
    // Keys pressed while the mission still loads are dropped when its window
    // comes up: Enter goes on until the tutorial's page and then the pause
    // have closed.
    const auto closed = [&] {
        const std::string log = SimLog();
        size_t at = log.find("IDialog( Pause.DSF )");
        int count = 0;
        while (at != std::string::npos && (at = log.find("IDialog::~IDialog()", at + 1)) != std::string::npos)
            ++count;
        return count;
    };
    // The sim drops what was pressed before it comes to the front, and other
    // tests' windows on the display may take the focus: each press follows
    // a focus given a moment before.
    const std::string window = SimWindowId();
    ASSERT_FALSE(window.empty());
    for (int i = 0; i < 120 && closed() < 2; ++i) {
        Xdotool("windowraise " + window + " windowfocus " + window + " sleep 0.3 key Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_GE(closed(), 2) << SimLog();
    const std::string results = UserFile("Sim/Results.dat");

    // The time limit ends the mission; its results are written and shown.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(results); }, kTimeOut * 6)) << SimLog();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    {
        auto written = std::make_unique<CResults>();
        PPath folder;
        ASSERT_TRUE(CResults::GetFolder(folder));
        ASSERT_TRUE(written->Read(folder, RESULTS_FILE_NAME));
        // The convoy mission's own: its ten ships and boats (the Liberator
        // takes off half an hour in) and their objectives.
        EXPECT_EQ(written->m_nUnitCnt, 10);
        EXPECT_GT(written->m_nObjectiveCnt, 0);
    }
    // Quit on the results screen: the sim ends and hands back.
    const std::string handback = m_sGame + "/Shell/handback.txt";
    ASSERT_TRUE(WaitFor(
        [&] {
            // Raised first: another test's window may lie over it.
            Xdotool("windowraise " + window + " windowfocus " + window + " sleep 0.3 mousemove --window "
                + window + " 672 548 click 1");
            return fs::exists(handback);
        },
        60))
        << SimLog();
    std::string handed = TempFolder::Read(handback);
    while (!handed.empty() && handed.back() == '\n')
        handed.pop_back();
    EXPECT_EQ(handed.rfind("-n", 0), 0u) << handed;

    // ---- back in the front end: the debriefing, then the scenario menu
    Start(handed.c_str());
    ASSERT_FALSE(HasFatalFailure());
    auto* debriefing = dynamic_cast<CReturnFromSim*>(m_app->GetScreen());
    ASSERT_NE(debriefing, nullptr);
    EXPECT_TRUE(debriefing->m_bResultsRead);
    EXPECT_GE(debriefing->m_nDebriefing, 0);
    ASSERT_NE(debriefing->m_pTextList, nullptr);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < debriefing->m_pTextList->GetItemCount(); ++i)
        lines.emplace_back(debriefing->m_pTextList->GetItemText(i, 0));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Convoy in the Bay of Biscay");
    bool tonnage = false;
    for (const std::string& line : lines)
        tonnage = tonnage || line.find("sink 10000 tons") != std::string::npos;
    EXPECT_TRUE(tonnage);
    // Continue: in its place, or moved aside after a defeat.
    IControl* next = debriefing->FindControl(CReturnFromSim::ID_CONTINUE);
    ASSERT_NE(next, nullptr);
    URect plate;
    next->GetBounds(plate);
    Click((plate.left + plate.right) / 2, (plate.top + plate.bottom) / 2);
    EXPECT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("ScenarioMenu"));
}
