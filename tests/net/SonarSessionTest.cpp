// ctest-labels: net
#include "net/SessionPair.h"

#include "systems/SSensorSonar.h"

namespace {

// A unit that keeps who pinged it.
class ListeningUnit : public SUnit
{
public:
    ListeningUnit(uint32_t category, int32_t id)
        : SUnit(category, id, "listener", "listener")
    {
        SetPhysicsObject(new SObject(this, "listener"));
        GetPhysicsObject()->SetGroundElevation(-5000.0f);
        m_nCrewComplement = m_nCrew = 10;
    }
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override
    {
        if (id == 1003020)
            m_pPinger = sender;
        SUnit::HandleEvent(sender, id, data);
    }
    void* m_pPinger = nullptr;
};

} // namespace

// Who hears an escort's ping on a machine that does not host: only the
// units simulated there, and only when the pinging escort is simulated
// elsewhere and is not of the player's side. The host hears as a mission
// without a session does.
TEST_F(SessionPair, AnActivePingInASessionReachesTheListenersTheMachineSimulates)
{
    struct Listener
    {
        uint32_t category;
        int side;
        float height;
        bool remote;
        bool human;
    };
    const Listener listeners[] = {
        { UNIT_CAT_SUBMARINE, 2, -30.0f, false, true }, // the member's own boat
        { UNIT_CAT_SUBMARINE, 2, -30.0f, true, false }, // another player's boat
        { UNIT_CAT_SHIP, 1, 0.0f, false, false }, // the escort's own side, on the surface
    };
    const struct
    {
        const char* what;
        CNetSession* session;
        bool escortRemote;
        bool hears[3];
    } cases[] = {
        { "member, escort simulated elsewhere", &m_member, true, { true, false, true } },
        { "member, escort simulated here", &m_member, false, { false, false, false } },
        { "host", &m_host, false, { true, true, false } },
    };
    double now = 100.0;
    for (const auto& c : cases) {
        TestWorld world;
        g_pNetwork = c.session;
        SUnit* escort = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
        if (c.escortRemote)
            escort->SetControlFlags(UNIT_CTRL_REMOTE);
        world.AddUnit(escort);
        std::vector<ListeningUnit*> units;
        int id = 10;
        for (const Listener& l : listeners) {
            auto* u = new ListeningUnit(l.category, id++);
            u->SetSide(l.side);
            if (l.remote)
                u->SetControlFlags(UNIT_CTRL_REMOTE);
            u->SetHumanControlled(l.human);
            u->GetPhysicsObject()->SetLocalPosition(RVector3(3000.0f, l.height, 0.0f));
            u->GetPhysicsObject()->UpdateWorldPosition();
            world.AddUnit(u);
            units.push_back(u);
        }
        auto* sonar = new SSensorSonar(escort);
        escort->AddSystem(sonar);
        sonar->Configure(1, 6000.0f, 4000.0f, 0.0f);
        world.SetNow(now);
        sonar->Update(1.0f);
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(units[i]->m_pPinger == escort, c.hears[i]) << c.what << ", listener " << i;
        g_pNetwork = nullptr;
        now += 20.0;
    }
    g_pWorld = m_hostWorld.get();
}
