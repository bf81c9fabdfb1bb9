// ctest-labels: net
#include "net/SessionPair.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr int32_t HOST_BOAT = 5;
constexpr int32_t FIRST_BOAT = 6;
constexpr int32_t SECOND_BOAT = 7;
constexpr int32_t CONVOY_SHIP = 8;

} // namespace

// Three sims on 127.0.0.1: a host and two members that joined in turn, each
// with a world of its own holding the same units.
class HostMigration : public ::testing::Test
{
protected:
    static constexpr int N = 3;

    void SetUp() override
    {
        PClock::SetStepped(true);
        ResetSideInfo();
        const char* names[N] = { "Kretschmer", "Prien", "Schepke" };
        for (int i = 0; i < N; ++i) {
            m_worlds[i].reset(new TestWorld());
            m_sessions[i].SetWorld(m_worlds[i].get());
            ASSERT_TRUE(m_sessions[i].Start(g_aSimApplicationId, "KelvaneII"));
        }
        g_pWorld = m_worlds[0].get();
        const uint16_t port = FreeUdpPort();
        ASSERT_TRUE(m_sessions[0].Host(names[0], "", port));
        for (int i = 1; i < N; ++i) {
            ASSERT_TRUE(m_sessions[i].Join(names[i], "", "127.0.0.1", port));
            // In turn, so that the first member is the first to have joined.
            ASSERT_TRUE(WaitFor([&] {
                std::vector<DPNID> ids;
                m_sessions[0].GetPeer().EnumPlayers(&ids, DPNENUM_PLAYERS);
                return ids.size() == static_cast<size_t>(i + 1);
            }));
        }
        for (int i = 0; i < N; ++i) {
            m_ids[i] = m_sessions[i].GetLocalPlayerId();
            m_players[m_ids[i]] = names[i];
        }
        // Everyone knows everyone before the mission.
        for (int i = 0; i < N; ++i)
            ASSERT_TRUE(WaitFor([&] {
                std::vector<DPNID> ids;
                m_sessions[i].GetPeer().EnumPlayers(&ids, DPNENUM_PLAYERS);
                return ids.size() == static_cast<size_t>(N);
            }));
        std::map<std::string, CMultiUnit> units;
        const char* boats[N] = { "U-99", "U-47", "U-100" };
        for (int i = 0; i < N; ++i) {
            units[boats[i]].m_dpnidOwner = m_ids[i];
            units[boats[i]].m_nPlayerSide = 1;
        }
        for (int i = 0; i < N; ++i)
            m_sessions[i].SetGameSetup(CMultiSettings(), m_players, units);
        AddAll(UNIT_CAT_SUBMARINE, HOST_BOAT, "U-99", 0);
        AddAll(UNIT_CAT_SUBMARINE, FIRST_BOAT, "U-47", 1);
        AddAll(UNIT_CAT_SUBMARINE, SECOND_BOAT, "U-100", 2);
        AddAll(UNIT_CAT_SHIP, CONVOY_SHIP, "Empire Brigade", 0);
        for (auto& session : m_sessions)
            session.PumpQueue();
    }
    void TearDown() override
    {
        for (auto& session : m_sessions)
            session.Stop();
        PClock::SetStepped(false);
    }

    // The unit in every world, simulated by the one machine given.
    void AddAll(uint32_t category, int32_t id, const char* name, int simulatedBy)
    {
        for (int i = 0; i < N; ++i) {
            SUnit* u = MakeTestUnit(category, id, name);
            u->m_uType = category;
            u->m_fMaxYawRate = 0.1f;
            u->AddSystem(new SCompartment(u));
            u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 46.0, 0.0));
            if (i != simulatedBy)
                u->SetControlFlags(UNIT_CTRL_REMOTE);
            m_worlds[i]->AddUnit(u);
            m_sessions[i].OnUnitAdded(u);
        }
    }

    SUnit* Unit(int machine, int32_t id) { return m_worlds[machine]->FindUnit(id); }

    // The session's log lines until the one wanted, within the wait (every
    // session runs its frame meanwhile: the host passes messages on there).
    bool LogsLine(int machine, const std::string& wanted)
    {
        return WaitFor([&] {
            for (int i = 0; i < N; ++i)
                if (i != machine)
                    m_sessions[i].PumpQueue();
            m_sessions[machine].PumpQueue();
            char line[256];
            while (m_sessions[machine].PopLogLine(line))
                if (wanted == line)
                    return true;
            return false;
        });
    }

    std::unique_ptr<TestWorld> m_worlds[N];
    RecordingSession m_sessions[N];
    DPNID m_ids[N] = {};
    std::map<DPNID, std::string> m_players;
};

// The host leaves mid-mission: the member who joined first hosts from now
// on, both members keep their boats, the convoy passes to the new host, the
// old host's boat sinks there, and state sent after the change arrives.
TEST_F(HostMigration, TheMembersGoOnWithTheFirstToHaveJoinedAsHost)
{
    const auto left = std::chrono::steady_clock::now();
    m_sessions[0].Stop();
    ASSERT_TRUE(LogsLine(1, "Prien is now the host."));
    ASSERT_TRUE(LogsLine(2, "Prien is now the host."));
    std::printf("host migration took %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - left)
                .count()));
    ASSERT_TRUE(LogsLine(2, "Kretschmer has left the game."));
    EXPECT_TRUE(m_sessions[1].IsHost());
    EXPECT_FALSE(m_sessions[2].IsHost());
    EXPECT_FALSE(m_sessions[2].IsGameOver());
    // The units: each member still drives its own boat; the new host now
    // simulates the convoy and the old host's flooding boat.
    EXPECT_FALSE(Unit(1, FIRST_BOAT)->IsRemote());
    EXPECT_FALSE(Unit(2, SECOND_BOAT)->IsRemote());
    EXPECT_FALSE(Unit(1, CONVOY_SHIP)->IsRemote());
    EXPECT_TRUE(Unit(2, CONVOY_SHIP)->IsRemote());
    EXPECT_FALSE(Unit(1, HOST_BOAT)->IsRemote());
    EXPECT_GT(static_cast<SCompartment*>(Unit(1, HOST_BOAT)->GetFirstCompartment())->GetLeak(), 0.0f);
    EXPECT_EQ(m_sessions[1].GetPlayers().count(m_ids[0]), 0u);

    // State after the change, both ways: the second member's boat moves on
    // the new host's screen, the convoy (now the new host's) on the member's.
    Unit(2, SECOND_BOAT)->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 46.01, 0.0));
    Unit(1, CONVOY_SHIP)->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 45.99, 0.0));
    EXPECT_TRUE(WaitFor([&] {
        PClock::Step(0.1);
        Unit(2, SECOND_BOAT)->GetPhysicsObject()->SetLastUpdate(m_worlds[2]->GetTime());
        Unit(1, CONVOY_SHIP)->GetPhysicsObject()->SetLastUpdate(m_worlds[1]->GetTime());
        for (int i : { 1, 2 }) {
            m_sessions[i].Update();
            m_sessions[i].PumpQueue();
        }
        return Unit(1, SECOND_BOAT)->GetPhysicsObject()->GetGeoPosition(false).GetLatitude() > 46.005
            && Unit(2, CONVOY_SHIP)->GetPhysicsObject()->GetGeoPosition(false).GetLatitude() < 45.995;
    }));
}

// What a member says that the host refuses goes on to nobody else.
TEST_F(HostMigration, AMessageTheHostRefusesIsNotPassedOn)
{
    for (auto& session : m_sessions)
        session.PumpQueue(); // the relay gate is set from the first pass on
    FieldStream forged;
    forged.WriteU32(NETMSG_SUNK);
    forged.WriteU32(HOST_BOAT);
    FieldStream chat;
    chat.WriteU32(NETMSG_CHAT);
    chat.WriteU32(0);
    chat.WriteText("Prien - convoy sighted");
    for (const FieldStream* m : { &forged, &chat })
        m_sessions[1].GetPeer().SendTo(
            m->Data(), m->Size(), DPNSEND_GUARANTEED | DPNSEND_NOLOOPBACK, 0, 0, 2);
    ASSERT_TRUE(LogsLine(2, "Prien - convoy sighted"));
    EXPECT_NE(m_sessions[0].GetLastRefusal().find("not the unit's driver"), std::string::npos);
    // The second member never heard of the forged sinking.
    EXPECT_EQ(m_sessions[2].GetLastRefusal(), "");
    EXPECT_GT(Unit(2, HOST_BOAT)->m_fIntegrity, 0.0f);
}
