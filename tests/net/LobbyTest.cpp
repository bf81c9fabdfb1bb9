// ctest-labels: net
// ctest-resource-lock: game-data
// The lobbies over loopback sessions: a host and two peers in one process
// join, chat, get the bundled multiplayer scenario, ask for boats and start;
// what a peer must take only from the host is refused from anyone else.
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "net/CDDXPage.h"
#include "net/CMultiHost.h"
#include "net/CMultiPeer.h"
#include "net/CNetSession.h"
#include "net/FieldStream.h"
#include "net/NetTestSupport.h"
#include "sim/realism/CRealismSettings.h"
#include "support/ScratchFolder.h"
#include "ui/IHandler.h"

#include <cstring>
#include <gtest/gtest.h>

#include "engine/PGame.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lobbies reach their session through the engine's one network object:
// each call is made with that lobby's session in place.
struct Machine
{
    // Declared before lobby, so that on destruction the lobby goes first and never outlives the
    // session it was used with.
    CNetSession session;
    std::unique_ptr<CMultiNew> lobby;

    // Swaps the global pointer for this machine's session around f and puts the earlier value back
    // afterwards, so calls may be nested. An ASSERT inside f returns from f alone: the pointer is
    // still restored and the test body runs on.
    template <typename F> void With(F f)
    {
        PNetwork* saved = g_pNetwork;
        g_pNetwork = &session;
        f();
        g_pNetwork = saved;
    }
    // Needs a lobby: a machine that has not joined yet, or whose lobby was dropped, must be
    // skipped by the caller, as Until does.
    void Idle()
    {
        With([this] { lobby->Idle(); });
    }
};

// Holds three machines that share one process, and with it the clock, the home path, the realism
// flags and the handler's queue. SetUp starts the host alone; a test brings in peers with Join and
// then lets messages flow by waiting in Until.
class Lobbies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        m_savedHome = g_pathHome;
        // The home path comes before LoadWeatherMap, because the lobby finds its weather table and
        // scenarios under it.
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        m_host.lobby.reset(new CMultiHost("ZID", nullptr, nullptr, nullptr));
        ASSERT_TRUE(m_host.lobby->LoadWeatherMap());
        ASSERT_TRUE(m_host.session.Start(g_aSimApplicationId, "KelvaneII"));
        // The port is kept because Join must name the same one to reach this host.
        m_port = FreeUdpPort();
        ASSERT_TRUE(m_host.session.Host("Kretschmer", "", m_port));
    }
    void TearDown() override
    {
        // Peers stop before the host, so no peer is left behind to take over the session. A test
        // may have stopped a session or dropped a lobby already; both calls are simply repeated
        // here.
        for (Machine* m : { &m_peer2, &m_peer1, &m_host }) {
            m->session.Stop();
            m->lobby.reset();
        }
        // The sessions die with the fixture, so the global must not keep pointing at one of them.
        g_pNetwork = nullptr;
        g_pathHome = m_savedHome;
        // A start sets the program's realism; the next test starts clean.
        g_realism.Reset();
        PClock::SetStepped(false);
    }

    // Starts the connection without waiting for the lobby to learn of it; callers follow with an
    // Until on the player count. A failed ASSERT here leaves Join, not the test that called it.
    void Join(Machine& m, const char* name)
    {
        m.lobby.reset(new CMultiPeer("ZID", nullptr, nullptr, nullptr));
        ASSERT_TRUE(m.lobby->LoadWeatherMap());
        ASSERT_TRUE(m.session.Start(g_aSimApplicationId, "KelvaneII"));
        ASSERT_TRUE(m.session.Join(name, "", "127.0.0.1", m_port));
    }

    // Runs every lobby's pass until the condition holds.
    bool Until(const std::function<bool()>& done)
    {
        // Every try gives all the lobbies one pass before testing the condition, so a request, its
        // answer and the reaction to it can travel over successive tries. Nothing is handled in a
        // lobby between two calls of Until.
        return WaitFor([&] {
            // A machine without a lobby is passed over: that is a peer that has not joined yet, or
            // the host after it has left.
            for (Machine* m : { &m_host, &m_peer1, &m_peer2 })
                if (m->lobby)
                    m->Idle();
            return done();
        });
    }

    // Plays the host's choice of a scenario. EnumScenarioUnits has to run between setting the name
    // and sending, since it fills the unit list, hour and weather from the scenario's file, and
    // SendSettings passes on what is then in the settings.
    void Offer(const char* scenario)
    {
        m_host.With([&] {
            auto* host = static_cast<CMultiHost*>(m_host.lobby.get());
            host->GetSettings().m_sScenario = scenario;
            ASSERT_TRUE(host->EnumScenarioUnits());
            host->SendSettings(0);
        });
    }

    // Sends a request as a player's click would: the message type, then the unit's name. It goes
    // to 0, which reaches the whole session, and not to a host's id, so the helper still works
    // after another member has become host.
    void Ask(Machine& m, const char* unit)
    {
        m.With([&] {
            FieldStream msg;
            msg.WriteU16(LOBBY_MSG_UNIT_REQUEST);
            msg.WriteText(unit);
            m.lobby->SendLobby(msg, 0);
        });
    }

    // Tells a free boat from an unknown one: 0 means nobody has it, 0xFFFFFFFF means this lobby
    // has no such unit. A wait for 0 therefore cannot succeed on a list that is still empty.
    static DPNID Owner(Machine& m, const char* unit)
    {
        const auto it = m.lobby->GetUnits().find(unit);
        return it != m.lobby->GetUnits().end() ? it->second.m_dpnidOwner : 0xFFFFFFFF;
    }

    Machine m_host, m_peer1, m_peer2;
    uint16_t m_port = 0;
    PPath m_savedHome { PPath::EmptyTag {} };
};

TEST_F(Lobbies, PeersGetTheOfferedScenarioAndTheFirstOfTwoRequestsForOneBoatWins)
{
    Join(m_peer1, "Prien");
    Join(m_peer2, "Schepke");
    // The host counts itself, so two peers make three.
    ASSERT_TRUE(Until([&] { return m_host.lobby->GetPlayers().size() == 3; }));
    Offer("WolfpackBiscay");
    ASSERT_TRUE(Until(
        [&] { return m_peer1.lobby->GetUnits().size() == 6 && m_peer2.lobby->GetUnits().size() == 6; }));
    // Refers into the peer's own list, so it is read before the next Until lets that lobby handle
    // messages again.
    const CMultiUnit& boat = m_peer1.lobby->GetUnits().at("U-413");
    EXPECT_TRUE(boat.m_bPlayable);
    EXPECT_EQ(boat.m_sSideName, "U-Boats");
    // The section is the number in the scenario's unit heading, here [UNIT8], and not the unit's
    // place among the six that were taken.
    EXPECT_EQ(boat.m_nSection, 8);
    EXPECT_FALSE(m_peer1.lobby->GetUnits().at("HMS Saxifrage").m_bPlayable);
    EXPECT_EQ(m_peer1.lobby->GetUnits().count("Empire Tamar"), 0u) << "not MultiSelect";
    EXPECT_EQ(m_peer1.lobby->GetSettings().m_sScenario, "WolfpackBiscay");
    // Offer set nothing but the scenario's name, so the hour and the weather were read from its
    // file.
    EXPECT_EQ(m_peer1.lobby->GetSettings().m_nTimeOfDay, 700);
    EXPECT_EQ(m_peer1.lobby->GetSettings().m_sWeatherName, "Atlantic Swell");

    const DPNID id1 = m_peer1.session.GetLocalPlayerId();
    const DPNID id2 = m_peer2.session.GetLocalPlayerId();
    Ask(m_peer1, "U-413");
    // Waiting for both peers settles the first request before the second is made; otherwise either
    // could win.
    ASSERT_TRUE(Until([&] { return Owner(m_peer1, "U-413") == id1 && Owner(m_peer2, "U-413") == id1; }));
    Ask(m_peer2, "U-413");
    Ask(m_peer2, "HMS Saxifrage");
    // The third request marks the end of the other two. A refusal brings no answer to wait for,
    // but once U-631 is granted, the requests sent before it by the same peer have been handled.
    Ask(m_peer2, "U-631");
    ASSERT_TRUE(Until([&] { return Owner(m_peer2, "U-631") == id2; }));
    EXPECT_EQ(Owner(m_host, "U-413"), id1) << "the second request got no answer";
    EXPECT_EQ(Owner(m_host, "HMS Saxifrage"), 0u) << "an AI-only unit is nobody's";
    EXPECT_TRUE(m_peer1.lobby->HasUnit());
    EXPECT_TRUE(m_peer2.lobby->HasUnit());
    EXPECT_EQ(static_cast<CMultiHost*>(m_host.lobby.get())->GetAssignedUnits(), 2);

    // The host has no boat yet: three players, two boats.
    m_host.With([&] { m_host.lobby->StartGame(); });
    EXPECT_EQ(m_host.lobby->GetLastMessage(), "Not all players have selected units.");

    // A peer who leaves frees its boat, and the count follows.
    m_peer2.session.Stop();
    // Peer 2 keeps its lobby and is still idled; the wait is for the host to notice that the
    // player is gone.
    ASSERT_TRUE(Until([&] { return m_host.lobby->GetPlayers().size() == 2; }));
    EXPECT_EQ(Owner(m_host, "U-631"), 0u);
    EXPECT_EQ(static_cast<CMultiHost*>(m_host.lobby.get())->GetAssignedUnits(), 1);
}

TEST_F(Lobbies, ChatCarriesTheSendersNameAndANewPeerIsToldTheOwnersSoFar)
{
    Join(m_peer1, "Prien");
    ASSERT_TRUE(Until([&] { return m_host.lobby->GetPlayers().size() == 2; }));
    Offer("WolfpackBiscay");
    ASSERT_TRUE(Until([&] { return m_peer1.lobby->GetUnits().size() == 6; }));
    Ask(m_peer1, "U-103");
    const DPNID id1 = m_peer1.session.GetLocalPlayerId();
    // Waits on the host's list, because that is the one a latecomer is told about.
    ASSERT_TRUE(Until([&] { return Owner(m_host, "U-103") == id1; }));

    // The host sets the hour and the weather of the patrol.
    m_host.With([&] {
        auto* host = static_cast<CMultiHost*>(m_host.lobby.get());
        host->GetSettings().m_nTimeOfDay = 1945;
        host->GetSettings().m_nWeather = 1;
        host->GetSettings().m_sWeatherName = "Calm";
        host->SendSettings(0);
    });
    ASSERT_TRUE(Until([&] { return m_peer1.lobby->GetSettings().m_nTimeOfDay == 1945; }));

    // The latecomer learns the settings and the owners without asking, and
    // keeps the host's hour and weather over the scenario's own.
    Join(m_peer2, "Schepke");
    // An owner can be found only in a unit list, so this wait also covers the arrival of the
    // settings that the list is built from.
    ASSERT_TRUE(Until([&] { return Owner(m_peer2, "U-103") == id1; }));
    // U-103 has an owner, but HasUnit asks about the lobby's own player.
    EXPECT_FALSE(m_peer2.lobby->HasUnit());
    EXPECT_EQ(m_peer2.lobby->GetSettings().m_sScenario, "WolfpackBiscay");
    EXPECT_EQ(m_peer2.lobby->GetSettings().m_nTimeOfDay, 1945);
    EXPECT_EQ(m_peer2.lobby->GetSettings().m_sWeatherName, "Calm");
    EXPECT_EQ(m_peer2.lobby->GetUnits().size(), 6u);

    // Chat reaches the others under the sender's name.
    m_peer2.With([&] {
        // The text is written without a name; the lines expected below have it in front. The
        // umlaut shows that text beyond ASCII arrives unchanged.
        FieldStream chat;
        chat.WriteU16(LOBBY_MSG_CHAT);
        chat.WriteText("Fühlungshalter");
        m_peer2.lobby->SendLobby(chat, 0);
    });
    ASSERT_TRUE(Until([&] {
        return m_host.lobby->GetLastChatLine() == "Schepke - Fühlungshalter"
            && m_peer1.lobby->GetLastChatLine() == "Schepke - Fühlungshalter";
    }));

    // The host's start hands the game to each peer's session and asks its
    // application to load the mission.
    IHandler::DispatchMessages();
    // The queue was emptied first because the whole process shares it and its messages are counted
    // below. The start is sent by hand: StartGame would refuse with three players and one boat.
    // The host itself thus queues no mission load.
    m_host.With([&] {
        FieldStream start;
        start.WriteU16(LOBBY_MSG_START);
        m_host.lobby->SendLobby(start, 0);
    });
    // Peer 2 has taken no boat and is started all the same.
    ASSERT_TRUE(Until([&] { return std::string(m_peer2.session.GetScenario()) == "WolfpackBiscay"; }));
    ASSERT_TRUE(Until([&] { return std::string(m_peer1.session.GetScenario()) == "WolfpackBiscay"; }));
    EXPECT_EQ(m_peer1.session.GetTeam(), 2) << "the side of the boat taken";
    EXPECT_EQ(m_peer1.session.GetUnitOwner("U-103"), id1);
    EXPECT_EQ(IHandler::GetMessageCount(), 2) << "one mission load on each peer";

    // A host that keeps saying start, more often than a frame has room for
    // messages, starts each peer once.
    m_host.With([&] {
        for (int i = 0; i < 2 * HANDLER_MSG_CNT; ++i) {
            FieldStream start;
            start.WriteU16(LOBBY_MSG_START);
            m_host.lobby->SendLobby(start, 0);
        }
        // Sent last, so when this line shows on both peers, the repeated starts before it have
        // been handled.
        FieldStream chat;
        chat.WriteU16(LOBBY_MSG_CHAT);
        chat.WriteText("Auslaufen");
        m_host.lobby->SendLobby(chat, 0);
    });
    ASSERT_TRUE(Until([&] {
        return m_peer1.lobby->GetLastChatLine().find("Auslaufen") != std::string::npos
            && m_peer2.lobby->GetLastChatLine().find("Auslaufen") != std::string::npos;
    }));
    // Nothing was dispatched since the first start, so its two loads are still waiting; a higher
    // count would mean a peer had started again.
    EXPECT_EQ(IHandler::GetMessageCount(), 2);
    IHandler::DispatchMessages();
}

TEST_F(Lobbies, WhatOnlyTheHostMaySayIsRefusedFromAnyoneElseOrWhenItIsBad)
{
    Join(m_peer1, "Prien");
    Join(m_peer2, "Schepke");
    ASSERT_TRUE(Until([&] { return m_host.lobby->GetPlayers().size() == 3; }));
    Offer("WolfpackBiscay");
    ASSERT_TRUE(Until([&] { return m_peer1.lobby->GetUnits().size() == 6; }));

    // Sets the scenario and the hour and leaves the rest at the defaults of a fresh
    // CMultiSettings.
    auto settings = [](const char* scenario, int32_t time) {
        FieldStream m;
        m.WriteU16(LOBBY_MSG_SETTINGS);
        CMultiSettings s;
        s.m_sScenario = scenario;
        s.m_nTimeOfDay = time;
        WriteSettings(m, s);
        return m;
    };
    auto assigned = [](const char* unit, DPNID owner) {
        FieldStream m;
        m.WriteU16(LOBBY_MSG_UNIT_ASSIGNED);
        m.WriteText(unit);
        m.WriteU32(owner);
        return m;
    };
    FieldStream start;
    start.WriteU16(LOBBY_MSG_START);
    // A full owner takes four bytes, as in assigned above; this message ends after one.
    FieldStream shortAssigned;
    shortAssigned.WriteU16(LOBBY_MSG_UNIT_ASSIGNED);
    shortAssigned.WriteText("U-413");
    shortAssigned.WriteU8(1);
    FieldStream oneByte;
    // The message type is two bytes wide, so this one ends halfway through it.
    oneByte.WriteU8(LOBBY_MSG_START);
    const DPNID id1 = m_peer1.session.GetLocalPlayerId();
    // The rows from peer 2 are well formed and must fail for their sender; those from the host
    // must fail for their content. The path leads back to the very file that was offered, so it is
    // refused for being a path and not for being missing. 2500 would be 25 o'clock. The text in
    // what is also the chat marker, so it must differ from row to row.
    const struct
    {
        const char* what;
        bool fromHost;
        FieldStream message;
    } cases[] = {
        { "settings from a peer", false, settings("WolfpackBiscay", 1200) },
        { "a path for the scenario", true, settings("../Multiplayer/WolfpackBiscay", 1200) },
        { "a scenario that is not there", true, settings("Nowhere", 1200) },
        { "a time of day that is none", true, settings("WolfpackBiscay", 2500) },
        { "an owner from a peer", false, assigned("U-413", id1) },
        { "a short owner", true, shortAssigned },
        { "the start from a peer", false, start },
        { "a message too short for its type", true, oneByte },
    };
    for (const auto& c : cases) {
        Machine& from = c.fromHost ? m_host : m_peer2;
        // Addressed to peer 1 alone, whose lobby is the one examined.
        from.With([&] { from.lobby->SendLobby(c.message, m_peer1.session.GetLocalPlayerId()); });
        // A chat line sent after it on the same ordered channel shows that
        // the message has been handled.
        FieldStream chat;
        chat.WriteU16(LOBBY_MSG_CHAT);
        chat.WriteText(c.what);
        from.With([&] { from.lobby->SendLobby(chat, m_peer1.session.GetLocalPlayerId()); });
        const std::string marker = std::string(c.fromHost ? "Kretschmer" : "Schepke") + " - " + c.what;
        ASSERT_TRUE(Until([&] { return m_peer1.lobby->GetLastChatLine() == marker; })) << c.what;
        // The offered scenario's hour is 700 while the settings rows carry 1200 or 2500, so an
        // accepted message would show here even where the scenario's name is the same.
        EXPECT_EQ(m_peer1.lobby->GetSettings().m_nTimeOfDay, 700) << c.what;
        EXPECT_EQ(m_peer1.lobby->GetSettings().m_sScenario, "WolfpackBiscay") << c.what;
        // Expecting 0 also proves that the unit list is still there, since a lost one would give
        // 0xFFFFFFFF.
        EXPECT_EQ(Owner(m_peer1, "U-413"), 0u) << c.what;
        EXPECT_FALSE(m_peer1.lobby->HasUnit()) << c.what;
    }
    // The peer still takes the host's word.
    m_host.With([&] { m_host.lobby->SendLobby(settings("WolfpackBiscay", 1200), 0); });
    // These are the same settings that peer 2 sent in the first row, so the sender made the
    // difference.
    ASSERT_TRUE(Until([&] { return m_peer1.lobby->GetSettings().m_nTimeOfDay == 1200; }));
}

// The host leaves while the players are still choosing boats: the member
// who joined first carries on as the host's lobby. It hands out the boats,
// its settings are the ones the others take, only the players still there
// count for the start, and its start sails everyone who stayed.
TEST_F(Lobbies, WhenTheHostLeavesTheFirstToHaveJoinedCarriesOnAsTheHostsLobby)
{
    Join(m_peer1, "Prien");
    // Peer 1 must be in before peer 2 joins, because the order of joining decides who takes over.
    ASSERT_TRUE(Until([&] { return m_host.lobby->GetPlayers().size() == 2; }));
    Join(m_peer2, "Schepke");
    ASSERT_TRUE(Until([&] {
        return m_host.lobby->GetPlayers().size() == 3 && m_peer1.lobby->GetPlayers().size() == 3
            && m_peer2.lobby->GetPlayers().size() == 3;
    }));
    Offer("WolfpackBiscay");
    ASSERT_TRUE(Until(
        [&] { return m_peer1.lobby->GetUnits().size() == 6 && m_peer2.lobby->GetUnits().size() == 6; }));
    const DPNID id0 = m_host.session.GetLocalPlayerId();
    const DPNID id1 = m_peer1.session.GetLocalPlayerId();
    const DPNID id2 = m_peer2.session.GetLocalPlayerId();
    // The old host and the first member have their boats.
    m_host.With([&] {
        // The host makes no request for itself: it enters the boat in its own list and then tells
        // the others with the message it would send for any player.
        m_host.lobby->GetUnits().at("U-413").m_dpnidOwner = id0;
        FieldStream m;
        m.WriteU16(LOBBY_MSG_UNIT_ASSIGNED);
        m.WriteText("U-413");
        m.WriteU32(id0);
        m_host.lobby->SendLobby(m, 0);
    });
    Ask(m_peer1, "U-103");
    ASSERT_TRUE(Until([&] {
        return Owner(m_peer1, "U-103") == id1 && Owner(m_peer2, "U-103") == id1
            && Owner(m_peer1, "U-413") == id0 && Owner(m_peer2, "U-413") == id0;
    }));
    // The lobby was created as a CMultiPeer, so this cast relies on CMultiPeer deriving from
    // CMultiHost.
    EXPECT_FALSE(static_cast<CMultiHost*>(m_peer1.lobby.get())->IsHostStarted());

    m_host.session.Stop();
    // Without a lobby the old host is skipped by Until.
    m_host.lobby.reset();
    // The new role, the freed boat and the shorter player list reach the two peers at different
    // moments, so all are waited for before anything is checked.
    ASSERT_TRUE(Until([&] {
        return m_peer1.session.IsHost() && Owner(m_peer1, "U-413") == 0u && Owner(m_peer2, "U-413") == 0u
            && m_peer2.lobby->GetPlayers().size() == 2;
    }));
    // The same object as before: taking over changes the lobby's role and does not replace it.
    auto* newHost = static_cast<CMultiHost*>(m_peer1.lobby.get());
    EXPECT_TRUE(newHost->IsHostStarted());
    EXPECT_FALSE(m_peer2.session.IsHost());
    EXPECT_FALSE(static_cast<CMultiHost*>(m_peer2.lobby.get())->IsHostStarted());
    EXPECT_EQ(newHost->GetAssignedUnits(), 1) << "the old host's boat no longer counts";

    // Not everyone has a boat yet: the new host cannot sail.
    m_peer1.With([&] { m_peer1.lobby->StartGame(); });
    EXPECT_EQ(m_peer1.lobby->GetLastMessage(), "Not all players have selected units.");

    // The new host answers a request, and the old host's boat is free again.
    Ask(m_peer2, "U-413");
    ASSERT_TRUE(Until([&] { return Owner(m_peer1, "U-413") == id2 && Owner(m_peer2, "U-413") == id2; }));
    EXPECT_TRUE(m_peer2.lobby->HasUnit());
    // Two players and two boats, which is what lets StartGame go through further down.
    EXPECT_EQ(newHost->GetAssignedUnits(), 2);

    // The new host sets the hour; the member takes it from the new host.
    m_peer1.With([&] {
        newHost->GetSettings().m_nTimeOfDay = 2130;
        newHost->SendSettings(0);
    });
    ASSERT_TRUE(Until([&] { return m_peer2.lobby->GetSettings().m_nTimeOfDay == 2130; }));

    // The new host sails, and the member with it.
    IHandler::DispatchMessages();
    m_peer1.With([&] { m_peer1.lobby->StartGame(); });
    // Checked without a wait, because StartGame sets up the new host's own session before it
    // returns; the member needs passes to receive the start.
    EXPECT_EQ(std::string(m_peer1.session.GetScenario()), "WolfpackBiscay");
    ASSERT_TRUE(Until([&] { return std::string(m_peer2.session.GetScenario()) == "WolfpackBiscay"; }));
    EXPECT_EQ(m_peer2.session.GetUnitOwner("U-413"), id2);
    EXPECT_EQ(m_peer2.session.GetUnitOwner("U-103"), id1);
    EXPECT_EQ(IHandler::GetMessageCount(), 2) << "one mission load on each machine";
    IHandler::DispatchMessages();
}

TEST(LobbyTexts, TimesOfDayPlayableClassesAndPorts)
{
    // One 0 is put before a time below 1000, with no filling up to four digits: 930 gives 0930,
    // but 45 gives 045 and 0 gives 00.
    const struct
    {
        int32_t time;
        const char* shown;
    } times[] = { { 930, "0930" }, { 0, "00" }, { 45, "045" }, { 1200, "1200" } };
    for (const auto& t : times)
        EXPECT_EQ(CDDXPage::TimeText(t.time), t.shown) << t.time;
    // The class must begin with the whole prefix in upper or lower case. The prefix alone is
    // enough, as with ZId; ZI is too short, and in XZID it comes too late.
    const struct
    {
        const char* className;
        bool playable;
    } classes[] = { { "ZIDUboat7C", true }, { "zidX", true }, { "ZId", true }, { "NS", false },
        { "ZI", false }, { "NSSUBoat7B", false }, { "XZID", false } };
    for (const auto& c : classes)
        EXPECT_EQ(CMultiNew::IsPlayableClass(c.className, "ZID"), c.playable) << c.className;
    // 0 stands for text that is no port. The whole text must be a number, so 30x0 is not read as
    // 30, and 65535 is the highest value taken.
    const struct
    {
        const char* text;
        uint32_t port;
    } ports[]
        = { { "3000", 3000 }, { "", 0 }, { "30x0", 0 }, { "-5", 0 }, { "70000", 0 }, { "65535", 65535 } };
    for (const auto& p : ports)
        EXPECT_EQ(ReadPortText(p.text), p.port) << p.text;
}

// The next mission's sim keeps the session's port in its lobby.
TEST(LobbyTexts, TheNextMissionsLobbyTakesThePortOfItsCommandLine)
{
    // The global buffer outlives this test, so all of it is copied and put back. The checks in
    // between are EXPECTs, which do not return early and skip the restoring.
    char saved[sizeof g_sCommandLine];
    std::memcpy(saved, g_sCommandLine, sizeof saved);
    // The port is the second comma-separated field after -h or -m. A missing switch, a missing
    // field, a value above 65535 or one that is no number gives the default passed in, 3000.
    const struct
    {
        const char* line;
        uint32_t port;
    } cases[] = {
        { "\"Sim\" -h\"127.0.0.1,3517,0,\"", 3517 },
        { "\"Sim\" -m\"127.0.0.2,4000,0,extra\"", 4000 },
        { "\"Sim\" -h", 3000 },
        { "\"Sim\" -h\",70000,0,\"", 3000 },
        { "\"Sim\" -h\",x,0,\"", 3000 },
        { "\"Sim\"", 3000 },
    };
    for (const auto& c : cases) {
        std::snprintf(g_sCommandLine, sizeof g_sCommandLine, "%s", c.line);
        EXPECT_EQ(CMultiNew::PortFromCommandLine(3000), c.port) << c.line;
    }
    std::memcpy(g_sCommandLine, saved, sizeof saved);
}

// A scenario and weather table of its own in a scratch home.
class ScenarioUnits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = g_pathHome;
        // An ofstream creates no folders, so they must exist before the first Write.
        std::filesystem::create_directories(m_home.File("Scenarios/Multiplayer"));
        // Number 3 is left out on purpose: Fog lies beyond the gap and must not be loaded.
        Write("Scenarios/Weather.ini",
            "[WEATHER1]\nName = Calm\n[WEATHER2]\nName = Gale\n[WEATHER4]\nName = Fog\n");
        g_pathHome = m_home.Path();
    }
    void TearDown() override { g_pathHome = m_savedHome; }
    // Replaces the file's earlier content. The temporary stream closes at the end of the
    // statement, so the text is on disk when the lobby reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_home.File(name)) << text; }

    kvtest::ScratchFolder m_home;
    PPath m_savedHome { PPath::EmptyTag {} };
};

TEST_F(ScenarioUnits, OnlyMultiSelectUnitsOfGroupsUpTo255AreTakenAndTheFirstOfANameStays)
{
    // Three of these are taken: units 2, 3 and 4. Unit 1 lacks MultiSelect, unit 5 is in group
    // 256, unit 6 repeats the name U-1, and unit 8 comes after the missing number 7, where reading
    // stops.
    Write("Scenarios/Multiplayer/Pack.sdf",
        "[SCENARIO]\nTime = 1830\nWeather = Gale\n"
        "[SIDE1]\nName = Allies\n[SIDE2]\nName = Axis\n"
        "[GROUP1]\nSide = 1\n[GROUP2]\nSide = 2\n[GROUP255]\nSide = 2\n[GROUP256]\nSide = 2\n"
        "[UNIT1]\nName = Convoy ship\nClass = T2Tanker\nGroup = 1\n"
        "[UNIT2]\nName = Escort\nClass = FlowerCorvette\nGroup = 1\nMultiSelect = TRUE\n"
        "[UNIT3]\nName = U-1\nClass = zidBoat\nGroup = 2\nMultiSelect = TRUE\n"
        "[UNIT4]\nName = U-255\nClass = ZIDBoat\nGroup = 255\nMultiSelect = TRUE\n"
        "[UNIT5]\nName = U-256\nClass = ZIDBoat\nGroup = 256\nMultiSelect = TRUE\n"
        "[UNIT6]\nName = U-1\nClass = NSBoat\nGroup = 1\nMultiSelect = TRUE\n"
        "[UNIT8]\nName = Beyond the gap\nClass = ZIDBoat\nGroup = 2\nMultiSelect = TRUE\n");
    CMultiHost lobby("ZID", nullptr, nullptr, nullptr);
    ASSERT_TRUE(lobby.LoadWeatherMap());
    EXPECT_EQ(lobby.GetWeather().size(), 2u) << "the table stops at the first missing number";
    lobby.GetSettings().m_sScenario = "Pack";
    ASSERT_TRUE(lobby.EnumScenarioUnits());
    const auto& units = lobby.GetUnits();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units.at("Escort").m_sSideName, "Allies");
    EXPECT_FALSE(units.at("Escort").m_bPlayable);
    // The class of unit 3, not the NSBoat of unit 6, shows that the first U-1 was kept.
    EXPECT_EQ(units.at("U-1").m_sClass, "zidBoat");
    EXPECT_TRUE(units.at("U-1").m_bPlayable);
    EXPECT_EQ(units.at("U-1").m_nSection, 3);
    EXPECT_EQ(units.at("U-255").m_sSideName, "Axis");
    EXPECT_EQ(units.count("U-256"), 0u);
    EXPECT_EQ(lobby.GetSettings().m_nTimeOfDay, 1830);
    // Gale's number in the weather table, found through the name in the scenario.
    EXPECT_EQ(lobby.GetSettings().m_nWeather, 2);
    EXPECT_EQ(lobby.GetSettings().m_sWeatherName, "Gale");

    // A weather the table lacks leaves the one before.
    Write("Scenarios/Multiplayer/Pack.sdf", "[SCENARIO]\nWeather = Monsoon\n");
    // A scenario without units is still read successfully, and the list from the earlier reading
    // is cleared, not added to.
    ASSERT_TRUE(lobby.EnumScenarioUnits());
    EXPECT_EQ(lobby.GetSettings().m_sWeatherName, "Gale");
    EXPECT_TRUE(lobby.GetUnits().empty());

    lobby.GetSettings().m_sScenario = "Missing";
    EXPECT_FALSE(lobby.EnumScenarioUnits());
    EXPECT_EQ(lobby.GetLastMessage(), "Missing.sdf: NOT FOUND");
}

TEST_F(ScenarioUnits, StartingSetsTheSimsRealismBitsFromTheSwitches)
{
    CMultiHost lobby("ZID", nullptr, nullptr, nullptr);
    g_realism.Reset();
    // Switched on before the start and still expected on in the table below.
    g_realism.SetFlag(1024, true);
    uint8_t switches[11] = { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0 };
    std::copy(switches, switches + 11, lobby.GetSettings().m_abRealism);
    // The qualified name calls CMultiNew's own version, past any override in CMultiHost, so the
    // realism is tested without a session or players.
    lobby.CMultiNew::StartGame();
    // Bit 256 runs against its switch: switches[5] is 1 and the bit is expected off.
    const struct
    {
        uint32_t mask;
        bool on;
    } bits[] = { { 1, true }, { 2, false }, { 4, true }, { 8, true }, { 16, true }, { 32, false },
        { 64, true }, { 128, true }, { 256, false }, { 512, false }, { 1024, true }, { 2048, true },
        { 4096, false }, { 8192, true }, { 16384, false }, { 32768, true } };
    for (const auto& b : bits)
        EXPECT_EQ(g_realism.IsSet(b.mask), b.on) << b.mask;
    // With switch 5 off the outside view is the sim's to allow.
    lobby.GetSettings().m_abRealism[5] = 0;
    // There is no Reset before this second start, so it has to turn on a bit that the first one
    // left off.
    lobby.CMultiNew::StartGame();
    EXPECT_TRUE(g_realism.IsSet(256));
    // The flags are global, so they are cleared for the tests that follow.
    g_realism.Reset();
}

} // namespace
