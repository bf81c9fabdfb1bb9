// ctest-labels: e2e display net
// ctest-resource-lock: game-data
// Two sims of one install in processes of their own, each with its own user
// tree and its own desktop, play a small wolfpack patrol over loopback as
// two players do: the host opens the lobby, the member connects from its
// list of hosts, each sends a chat line the other reads, both take boats and
// sail; the member rings up full ahead and the host sees the member's boat
// move. The host switches torpedo failures off among the patrol's
// conditions, so that a torpedo's own chance of failing to go off has no
// say in the course of the game; the member fires two torpedoes at the
// steamer across its bow; both see her hit twice and sunk. Then one of them
// leaves and the other goes on with the mission: the host after the member
// left, or the member as the new host after the host left. Every step
// keeps a picture of both screens as
// display/wolfpack-<case>-<side>-<step>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/PGame.h"
#include "net/CMultiHostList.h"
#include "net/CMultiNew.h"
#include "net/CNetSession.h"
#include "net/NetTestSupport.h"
#include "port/KeyStore.h"
#include "sim/game/CKV2World.h"
#include "sim/msglog/CMsgLog.h"
#include "support/OwnXvfb.h"
#include "support/SimByHand.h"
#include "systems/SSystem.h"
#include "ui/IListBox.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace fs = std::filesystem;

namespace {

// Controls of the lobby pages the players use.
enum : int32_t {
    HOST_START_HOST = 205,
    HOST_NEXT = 215,
    HOST_PARAMS_DONE = 225,
    HOST_PARAMETERS = 231,
    HOST_TORPEDO_FAILURES = 283,
    HOST_UNIT_SELECTION = 232,
    HOST_START_GAME = 221,
    HOST_UNITS = 224,
    PEER_CONNECT = 306,
    PEER_UNITS = 317,
    PEER_HOSTS = 327,
};

enum class Leaver { Member, Host };

// The steamer across the member's bow in the patrol of tests/net/data.
const char* const c_szSteamer = "Empire Tamar";

struct PackCase
{
    const char* name;
    Leaver leaver;
};

class Wolfpack : public kvtest::SimByHand, public testing::WithParamInterface<PackCase>
{
protected:
    void TearDown() override
    {
        for (pid_t pid : m_aChildren) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        kvtest::SimByHand::TearDown();
    }

    // ---- the parent

    // The install's sim folder with the patrol of the test's data as its
    // only multiplayer scenario: the rest of the install is linked in.
    void MakeHome()
    {
        const fs::path game = KV_GAME_DIR;
        const fs::path home = m_user / "game";
        const auto linkAllBut = [](const fs::path& from, const fs::path& to, const char* but) {
            fs::create_directories(to);
            for (const auto& entry : fs::directory_iterator(from))
                if (entry.path().filename() != but)
                    fs::create_symlink(entry.path(), to / entry.path().filename());
        };
        linkAllBut(game, home, "Sim");
        linkAllBut(game / "Sim", home / "Sim", "Scenarios");
        linkAllBut(game / "Sim" / "Scenarios", home / "Sim" / "Scenarios", "Multiplayer");
        fs::create_directories(home / "Sim" / "Scenarios" / "Multiplayer");
        fs::copy_file(KV_SOURCE_DIR "/tests/net/data/WolfpackShot.sdf",
            home / "Sim" / "Scenarios" / "Multiplayer" / "WolfpackShot.sdf");
        m_sHome = (home / "Sim").string();
    }

    // Starts one side in a process of its own; its exit status tells
    // whether everything it checked held.
    pid_t Fork(const char* side, void (Wolfpack::*play)())
    {
        const pid_t pid = fork();
        if (pid == 0) {
            Enter(side);
            if (!HasFatalFailure())
                (this->*play)();
            std::fflush(stdout);
            const int status = HasFailure() ? 1 : 0;
            // The side's desktop goes with it; nothing else of the test's
            // process is the child's to tear down.
            m_desktop.Stop();
            _exit(status);
        }
        m_aChildren.push_back(pid);
        return pid;
    }
    // Waits for a side to end within the limit; its exit status, or -1.
    int Wait(pid_t pid, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_aChildren.erase(std::find(m_aChildren.begin(), m_aChildren.end(), pid));
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // ---- a side

    // The side's own user tree and runtime folder, its desktop, and its
    // player's name and list of hosts as the lobby keeps them.
    void Enter(const char* side)
    {
        m_sSide = side;
        const fs::path root = m_user / side;
        for (const char* var : { "config", "data", "state", "cache", "run" })
            fs::create_directories(root / var);
        chmod((root / "run").c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        port::KeyStore store;
        const char* product = "SOFTWARE\\Vantrell\\KelvaneII";
        store.CreateKey(product);
        store.SetText(product, "MPName", m_sSide == "host" ? "Kretschmer" : "Prien");
        store.SetText(product, "MPHostName", "Biscay");
        CMultiHostEntry entry;
        entry.m_sName = "Biscay";
        entry.m_sAddress = "127.0.0.1";
        entry.m_nPort = m_nPort;
        WriteHostEntry(store, entry);
        fs::create_directories(fs::path(port::UserKeyFile()).parent_path());
        ASSERT_EQ(store.Save(port::UserKeyFile()), port::KeyStoreStatus::Ok);
        ASSERT_TRUE(m_desktop.Start(1024, 768)) << m_desktop.Failure();
    }
    void Launch(const char* option)
    {
        const std::string line
            = "\"" + m_sHome + "/Sim\" " + option + "127.0.0.1," + std::to_string(m_nPort) + ",0,Biscay";
        StartSim(1024, 768, line.c_str());
    }
    CMultiNew* Lobby() { return dynamic_cast<CMultiNew*>(Station()); }
    CNetSession* Session() { return dynamic_cast<CNetSession*>(g_pNetwork); }

    // Main-loop passes until the condition holds, within the limit.
    bool Until(const std::function<bool()>& done, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool OnPage(int32_t page)
    {
        return Until(
            [&] { return Lobby() != nullptr && Lobby()->GetPageId() == page && Lobby()->GetPage(); });
    }
    void Shot(const char* step)
    {
        Picture((std::string("wolfpack-") + GetParam().name + "-" + m_sSide + "-" + step + ".png").c_str());
    }

    // The player types a chat line (typing with no box in hand starts one)
    // and sends it with its button.
    void Say(const std::string& text)
    {
        for (char c : text) {
            const char name[2] = { static_cast<char>(std::toupper(static_cast<unsigned char>(c))), '\0' };
            Key(c == ' ' ? "Space" : name);
        }
        auto* edit = dynamic_cast<IEdCntr*>(Lobby()->FindControl(LOBBY_CTRL_CHAT_EDIT));
        ASSERT_NE(edit, nullptr);
        ASSERT_STRCASEEQ(edit->GetText() != nullptr ? edit->GetText() : "", text.c_str()) << "typed";
        ClickControl(Lobby(), LOBBY_CTRL_CHAT_SEND);
    }
    bool Heard(const std::string& text)
    {
        const bool heard = Until([&] { return Lobby()->GetLastChatLine().find(text) != std::string::npos; });
        if (!heard)
            Shot(("not-heard-" + text.substr(0, text.find(' '))).c_str());
        EXPECT_TRUE(heard) << m_sSide << " last heard \"" << Lobby()->GetLastChatLine() << "\"";
        return heard;
    }

    // A click on a row of a list of the page on show.
    void ClickRow(int32_t listId, int32_t row)
    {
        auto* list = dynamic_cast<IListBox*>(Lobby()->GetPage()->FindControl(listId));
        ASSERT_NE(list, nullptr);
        ASSERT_LT(row - list->GetTopRow(), list->GetVisibleRows());
        IOverlay* cell = list->GetRowOverlay(0, row - list->GetTopRow());
        ASSERT_NE(cell, nullptr);
        UPoint middle { (cell->m_rBounds.left + cell->m_rBounds.right) / 2,
            (cell->m_rBounds.top + cell->m_rBounds.bottom) / 2 };
        Lobby()->GetPage()->ClientToScreen(middle);
        Click(middle.x, middle.y);
    }
    // The player takes the first free boat of the list, with a double
    // click on its row; the name of the boat taken.
    std::string TakeBoat(int32_t listId)
    {
        auto* list = dynamic_cast<IListBox*>(Lobby()->GetPage()->FindControl(listId));
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return "";
        for (int32_t row = 0; row < list->GetItemCount() && row < list->GetVisibleRows(); ++row) {
            const char* cell = list->GetItemText(row, 1);
            const auto it = Lobby()->GetUnits().find(cell != nullptr ? cell : "");
            if (it == Lobby()->GetUnits().end() || !it->second.m_bPlayable || it->second.m_dpnidOwner != 0)
                continue;
            const std::string name = it->first;
            ClickRow(listId, row);
            if (!Lobby()->HasUnit())
                ClickRow(listId, row);
            EXPECT_TRUE(Until([&] { return Lobby()->HasUnit(); })) << "no boat taken: " << name;
            return name;
        }
        ADD_FAILURE() << "no free boat in the list";
        return "";
    }
    int OwnedBoats()
    {
        int n = 0;
        for (const auto& unit : Lobby()->GetUnits())
            n += unit.second.m_dpnidOwner != 0;
        return n;
    }

    // The mission is on: the pause and the first page read away.
    void Sailed()
    {
        ASSERT_TRUE(Until([&] { return Sim().m_bMissionLoaded && g_pSubControl != nullptr; }, 60))
            << "the mission did not start";
        Frames(5);
        LiftPauseAndPage();
        Frames(5);
        EXPECT_FALSE(g_pSubControl->IsPauseDialogShown());
        // Each machine commands the boat its player took in the lobby.
        EXPECT_EQ(m_sBoat, g_pSubControl->GetUnit()->GetName());
        // Each plays by the host's settings: a torpedo of this boat that
        // runs into a ship goes off.
        EXPECT_FALSE(g_pWorld->IsFeatureEnabled(g_pSubControl->GetUnit(), WORLD_FEATURE_DUD_TORPEDOES))
            << m_sSide << ": torpedoes may fail to go off";
        // The clock starts once every captain has lifted the pause.
        EXPECT_TRUE(Until([&] { return g_pSubControl->GetTimeCompression() > 0; }, 20))
            << m_sSide << ": the clock never started";
    }
    // The mission clock runs on for a stretch.
    void MissionGoesOn()
    {
        const float start = Sim().GetCurrentMissionTime();
        EXPECT_TRUE(Until([&] { return Sim().GetCurrentMissionTime() > start + 5.0f; }))
            << "the mission stood still";
    }
    // Where a unit is, in metres east and north.
    static std::pair<double, double> Metres(SUnit* unit)
    {
        SGeoPosition at;
        unit->GetGeoPosition(at, true);
        return { SGeoPosition::LongitudeToX(at.GetLongitude()), SGeoPosition::LatitudeToZ(at.GetLatitude()) };
    }
    // Passes until the unit is that far from where it was.
    bool Moves(SUnit* unit, double metres, int seconds)
    {
        const auto from = Metres(unit);
        return Until(
            [&] {
                const auto at = Metres(unit);
                return std::hypot(at.first - from.first, at.second - from.second) > metres;
            },
            seconds);
    }
    // The player quits. A multiplayer sim hands back to the front end as it
    // ends; the side's folder has none, so the hand-back is pointed there
    // and starts nothing.
    void Quit()
    {
        PPath nowhere;
        ASSERT_TRUE(nowhere.Set((m_user / m_sSide).c_str(), nullptr));
        Sim().SetLaunch(nowhere, "NoFrontEnd", "");
        Sim().Terminate();
    }
    // The ship's log of this machine, for a step that failed.
    static std::string Log()
    {
        std::string text;
        if (g_pMsgLog != nullptr)
            for (int32_t i = 0; i < g_pMsgLog->GetLines().GetCount(); ++i)
                text += std::string("\n  ") + g_pMsgLog->GetLines().GetString(i);
        return text;
    }
    // The steamer as this machine sees her: hit, then gone down.
    static SUnit* Steamer() { return g_pWorld != nullptr ? g_pWorld->FindUnitByName(c_szSteamer) : nullptr; }
    // The ship's log tells the hit on every machine; the damage is the
    // business of the machine that simulates her.
    static int Hits()
    {
        int n = 0;
        if (g_pMsgLog != nullptr)
            for (int32_t i = 0; i < g_pMsgLog->GetLines().GetCount(); ++i)
                n += std::string(g_pMsgLog->GetLines().GetString(i)).find("hit by a torpedo")
                    != std::string::npos;
        return n;
    }
    static bool Sunk(SUnit* ship)
    {
        return ship->GetPhysicsObject() != nullptr
            && (ship->GetPhysicsObject()->GetFlags() & OBJ_FLAG_SUNK) != 0;
    }
    // Both screens at the hit and at her end; each side tells the other it
    // saw her sink and goes on once the other did too.
    void SeeSteamerSunk(const char* other)
    {
        SUnit* ship = Steamer();
        ASSERT_NE(ship, nullptr) << c_szSteamer;
        const bool hit = Until([&] { return Hits() > 0; }, 90);
        if (!hit)
            Shot("6-not-hit");
        ASSERT_TRUE(hit) << m_sSide << ": the steamer was never hit; the log:" << Log();
        Shot("6-hit");
        // The second torpedo comes in on the heels of the first, on the
        // same track; neither may fail to go off.
        EXPECT_TRUE(Until([&] { return Hits() == 2; }, 20)) << "the log:" << Log();
        // Flooding takes minutes of the clock: both captains ask for the
        // clock to run faster, step by step, each step granted once both
        // asked for it.
        for (int32_t level = 2; level <= 16; level *= 2) {
            Key("=");
            EXPECT_TRUE(Until([&] { return g_pSubControl->GetTimeCompression() == level; }, 20))
                << m_sSide << ": the clock stays at " << g_pSubControl->GetTimeCompression() << "x, not "
                << level << "x";
        }
        ASSERT_TRUE(Until([&] { return Sunk(ship); }, 90))
            << m_sSide << ": the steamer never sank, damage " << ship->m_fDamage << ", compression "
            << g_pSubControl->GetTimeCompression() << "; the log:" << Log();
        Shot("7-sunk");
        Flag((m_sSide + "-saw-sunk").c_str());
        ASSERT_TRUE(Flagged((std::string(other) + "-saw-sunk").c_str(), 90))
            << "the " << other << " never saw the steamer sink";
    }
    void Flag(const char* what) { std::ofstream(m_user / what) << "1"; }
    bool Flagged(const char* what, int seconds = 60)
    {
        return Until([&] { return fs::exists(m_user / what); }, seconds);
    }

public:
    void PlayHost()
    {
        Launch("-h");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(OnPage(0));
        Shot("1-lobby");
        ClickControl(Lobby()->GetPage(), HOST_START_HOST);
        ASSERT_TRUE(OnPage(1)) << Lobby()->GetLastMessage();
        Flag("hosting");
        ClickControl(Lobby()->GetPage(), HOST_NEXT);
        ASSERT_TRUE(OnPage(2));
        ASSERT_TRUE(Heard("Prien")) << "the member's line never came";
        EXPECT_TRUE(Heard("good hunting"));
        Say("welcome aboard");
        Shot("2-chat");
        // Torpedo failures off among the patrol's conditions; Done hands
        // them to the member.
        ClickControl(Lobby()->GetPage(), HOST_PARAMETERS);
        ASSERT_TRUE(OnPage(3));
        ClickControl(Lobby()->GetPage(), HOST_TORPEDO_FAILURES);
        ASSERT_TRUE(Until([&] {
            return Lobby()->GetPage()->FindControl(HOST_TORPEDO_FAILURES)->GetState() == 0;
        })) << "torpedo failures stay on";
        Shot("2-settings");
        ClickControl(Lobby()->GetPage(), HOST_PARAMS_DONE);
        ASSERT_TRUE(OnPage(2));
        EXPECT_EQ(Lobby()->GetSettings().m_abRealism[2], 0) << "torpedo failures stay on";
        ClickControl(Lobby()->GetPage(), HOST_UNIT_SELECTION);
        ASSERT_TRUE(OnPage(4));
        m_sBoat = TakeBoat(HOST_UNITS);
        ASSERT_TRUE(Until([&] { return OwnedBoats() == 2; })) << "the member took no boat";
        std::string member;
        DPNID memberId = 0;
        for (const auto& unit : Lobby()->GetUnits())
            if (unit.second.m_dpnidOwner != 0 && unit.second.m_dpnidOwner != Session()->GetLocalPlayerId()) {
                member = unit.first;
                memberId = unit.second.m_dpnidOwner;
            }
        ASSERT_FALSE(member.empty());
        Shot("3-boats");
        ClickControl(Lobby()->GetPage(), HOST_START_GAME);
        Sailed();
        ASSERT_FALSE(HasFatalFailure());
        Shot("4-sailed");

        // The member's boat, simulated on the member's machine, moves here.
        SUnit* boat = g_pWorld != nullptr ? g_pWorld->FindUnitByName(member.c_str()) : nullptr;
        ASSERT_NE(boat, nullptr) << member;
        Key("F3");
        EXPECT_TRUE(Moves(boat, 20.0, 60)) << "the member's boat never moved on the host";
        Shot("5-member-moved");
        Flag("seen");
        SeeSteamerSunk("member");
        ASSERT_FALSE(HasFatalFailure());

        if (GetParam().leaver == Leaver::Member) {
            ASSERT_TRUE(Until([&] { return Session()->GetPlayers().count(memberId) == 0; }, 60))
                << "the member never left";
            MissionGoesOn();
            EXPECT_NE(g_pSubControl, nullptr);
            Shot("8-member-left");
        }
        Quit();
    }

    void PlayMember()
    {
        Launch("-m");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(OnPage(0));
        Shot("1-lobby");
        ASSERT_TRUE(Flagged("hosting")) << "the host never opened its session";
        ClickRow(PEER_HOSTS, 0);
        ClickControl(Lobby()->GetPage(), PEER_CONNECT);
        ASSERT_TRUE(OnPage(1)) << Lobby()->GetLastMessage();
        Say("good hunting");
        ASSERT_TRUE(Heard("welcome aboard")) << "the host's line never came";
        Shot("2-chat");
        ASSERT_TRUE(OnPage(2)) << "the host never offered the boats";
        // The host takes the first boat; the member one of the others.
        ASSERT_TRUE(Until([&] { return OwnedBoats() == 1; }));
        m_sBoat = TakeBoat(PEER_UNITS);
        Shot("3-boats");
        Sailed();
        ASSERT_FALSE(HasFatalFailure());
        Shot("4-sailed");
        // Ahead full on the telegraph.
        Key("5");
        EXPECT_EQ(g_pSubControl->GetTelegraph(), 5);
        EXPECT_TRUE(Moves(g_pSubControl->GetUnit(), 20.0, 60))
            << "the boat never got under way: telegraph " << g_pSubControl->GetTelegraph() << ", speed "
            << g_pSubControl->GetUnit()->GetPhysicsObject()->GetSpeed() << " m/s";
        ASSERT_TRUE(Flagged("seen", 90)) << "the host never saw this boat move";
        Shot("5-moving");
        // All stop, and two loaded bow tubes fired straight ahead at the
        // steamer crossing the bow of the eastern boat.
        Key("`");
        EXPECT_EQ(g_pSubControl->GetTelegraph(), 0);
        ASSERT_EQ(m_sBoat, "U-202") << "the steamer lies across the bow of the other boat";
        for (int shot = 0; shot < 2; ++shot) {
            if (shot > 0)
                Key("T");
            const int32_t tube = g_pSubControl->GetSelectedTube();
            Key("Return");
            EXPECT_NE(g_pSubControl->GetTubeState(tube), CSubControl::TUBE_LOADED)
                << "no torpedo left tube " << tube + 1 << "; the log:" << Log();
        }
        SeeSteamerSunk("host");
        ASSERT_FALSE(HasFatalFailure());

        if (GetParam().leaver == Leaver::Host) {
            ASSERT_TRUE(Until([&] { return Session()->IsHost(); }, 60)) << "the member never took over";
            // The convoy and the boat of the host who left are simulated here now.
            EXPECT_TRUE(Until([&] {
                for (int32_t i = 0; i < g_pWorld->GetUnitCount(); ++i)
                    if (g_pWorld->GetUnit(i)->IsRemote())
                        return false;
                return true;
            })) << "a unit is still steered from the machine that left";
            MissionGoesOn();
            EXPECT_NE(g_pSubControl, nullptr);
            Shot("8-host-left");
        }
        Quit();
    }

protected:
    kvtest::OwnXvfb m_desktop;
    std::string m_sSide;
    std::string m_sBoat;
    uint16_t m_nPort = 0;
    std::vector<pid_t> m_aChildren;
};

} // namespace

TEST_P(Wolfpack, TwoSimsSailTogetherAndOneGoesOnWhenTheOtherLeaves)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    m_nPort = FreeUdpPort();
    ASSERT_NE(m_nPort, 0);
    MakeHome();
    const pid_t host = Fork("host", &Wolfpack::PlayHost);
    const pid_t member = Fork("member", &Wolfpack::PlayMember);
    const bool hostFirst = GetParam().leaver == Leaver::Host;
    const pid_t first = hostFirst ? host : member;
    const pid_t second = hostFirst ? member : host;
    EXPECT_EQ(Wait(first, std::chrono::seconds(180)), 0) << (hostFirst ? "the host" : "the member");
    EXPECT_EQ(Wait(second, std::chrono::seconds(60)), 0) << (hostFirst ? "the member" : "the host");
}

INSTANTIATE_TEST_SUITE_P(Leaving, Wolfpack,
    testing::Values(PackCase { "member-leaves", Leaver::Member }, PackCase { "host-leaves", Leaver::Host }),
    [](const testing::TestParamInfo<PackCase>& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });
