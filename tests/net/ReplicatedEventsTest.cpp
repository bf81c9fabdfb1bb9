// ctest-labels: net
// The replicated events and state between two sessions on one machine: a
// damage report from a unit simulated elsewhere, the priorities of the
// launch messages, and the throttle a remote copy takes from the speed it
// is sent.
#include "net/SessionPair.h"

#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "world/SDamageReport.h"

namespace {

// A unit that counts the events it hears, and who sent the last one.
class HearingUnit : public SUnit
{
public:
    HearingUnit(uint32_t category, int32_t id, const char* name)
        : SUnit(category, id, name, name)
    {
        SetPhysicsObject(new SObject(this, name));
        GetPhysicsObject()->SetGroundElevation(-5000.0f);
        GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 46.0, 0.0));
        m_uType = category;
        m_fMaxYawRate = 0.1f;
        m_nCrewComplement = m_nCrew = 10;
    }
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override
    {
        ++heard[id];
        lastSender = sender;
        SUnit::HandleEvent(sender, id, data);
    }
    int Heard(uint32_t id) const
    {
        auto it = heard.find(id);
        return it == heard.end() ? 0 : it->second;
    }
    std::map<uint32_t, int> heard;
    void* lastSender = nullptr;
};

class ReplicatedEvents : public SessionPair
{
protected:
    // The unit in both worlds, simulated by the host unless the member does.
    std::pair<HearingUnit*, HearingUnit*> Both(
        uint32_t category, int32_t id, const char* name, bool member = false)
    {
        HearingUnit* made[2] = {};
        TestWorld* worlds[2] = { m_hostWorld.get(), m_memberWorld.get() };
        CNetSession* sessions[2] = { &m_host, &m_member };
        for (int i = 0; i < 2; ++i) {
            auto* u = new HearingUnit(category, id, name);
            if ((i == 1) != member)
                u->SetControlFlags(UNIT_CTRL_REMOTE);
            worlds[i]->AddUnit(u);
            sessions[i]->OnUnitAdded(u);
            made[i] = u;
        }
        return { made[0], made[1] };
    }
    // The ids of what the host sent, as the member received it.
    std::vector<uint32_t> SentIds()
    {
        std::vector<uint32_t> ids;
        for (const std::vector<uint8_t>& m : DrainHostBatch())
            if (m.size() >= 4)
                ids.push_back(U32At(m, 0));
        return ids;
    }
};

TEST_F(ReplicatedEvents, ADamageReportFromAUnitSimulatedElsewhereIsNeitherSentNorDelivered)
{
    // The escort is the member's to simulate; the merchant the host's.
    auto [escortHere, escortThere] = Both(UNIT_CAT_SHIP, 1, "HMS Vanoc", true);
    auto [merchantHere, merchantThere] = Both(UNIT_CAT_SHIP, 2, "Empire Gold");
    SDamageReport report;
    report.pSource = escortHere;
    report.nAmmoType = 3;
    report.fDamage = 0.2f;
    EXPECT_FALSE(m_host.HandleEvent(
        escortHere, merchantHere, NETMSG_DAMAGE_REPORT, reinterpret_cast<intptr_t>(&report)));
    EXPECT_EQ(0, merchantHere->Heard(NETMSG_DAMAGE_REPORT)) << "not delivered here";
    const std::vector<uint32_t> none = SentIds();
    EXPECT_EQ(none.end(), std::find(none.begin(), none.end(), NETMSG_DAMAGE_REPORT)) << "not sent";

    // From the host's own merchant to the member's escort: delivered here
    // once, and there to the escort from the merchant.
    report.pSource = merchantHere;
    EXPECT_TRUE(m_host.HandleEvent(
        merchantHere, escortHere, NETMSG_DAMAGE_REPORT, reinterpret_cast<intptr_t>(&report)));
    EXPECT_EQ(1, escortHere->Heard(NETMSG_DAMAGE_REPORT));
    // However long the link takes on a busy machine; then a while more for
    // a second copy that must not come.
    auto* escort = escortThere;
    WaitFor([&] {
        m_member.PumpQueue();
        return escort->Heard(NETMSG_DAMAGE_REPORT) > 0;
    });
    Settle(m_member);
    EXPECT_EQ(1, escortThere->Heard(NETMSG_DAMAGE_REPORT));
    EXPECT_EQ(merchantThere, escortThere->lastSender);
    EXPECT_EQ(0, merchantThere->Heard(NETMSG_DAMAGE_REPORT));
}

TEST_F(ReplicatedEvents, AShellLaunchGoesOutAtLowPriorityATorpedoAtHighWithItsHeadings)
{
    auto [boat, boatThere] = Both(UNIT_CAT_SUBMARINE, 3, "U-99");
    // One weapon on both copies, found there by its system number.
    SWeapon* tube = new SWeapon(40, boat);
    boat->AddSystem(tube);
    boatThere->AddSystem(new SWeapon(40, boatThere));
    const struct
    {
        int32_t type;
        int priority;
        size_t bytes;
    } cases[] = {
        { 3, 0, 4 + 4 + 4 + 4 + 24 + 12 + 1 + 4 + 4 + 4 }, // a high-explosive shell
        { 6, 2, 4 + 4 + 4 + 4 + 24 + 12 + 1 + 4 + 4 + 4 + 4 + 4 }, // a torpedo, with its two headings
    };
    for (const auto& c : cases) {
        SLaunchRecord launch;
        launch.pWeapon = tube;
        launch.nAmmoType = c.type;
        launch.dLongitude = -10.0;
        launch.dLatitude = 46.0;
        const uint64_t before[3] = { m_host.GetPeer().GetMessagesSentAt(0),
            m_host.GetPeer().GetMessagesSentAt(1), m_host.GetPeer().GetMessagesSentAt(2) };
        EXPECT_TRUE(
            m_host.HandleEvent(boat, boat, NETMSG_WEAPON_LAUNCHED, reinterpret_cast<intptr_t>(&launch)));
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(before[p] + (p == c.priority ? 1 : 0), m_host.GetPeer().GetMessagesSentAt(p))
                << "type " << c.type << " priority " << p;
        const std::vector<std::vector<uint8_t>> sent = DrainHostBatch();
        ASSERT_EQ(1u, sent.size()) << c.type;
        EXPECT_EQ(NETMSG_WEAPON_LAUNCHED, U32At(sent[0], 0));
        EXPECT_EQ(c.bytes, sent[0].size()) << c.type;
        // The boat hears its own launch after the message is written.
        EXPECT_EQ(c.type == 3 ? 1 : 2, boat->Heard(NETMSG_WEAPON_LAUNCHED));
    }
}

TEST_F(ReplicatedEvents, ARemoteCopyTakesItsThrottleFromTheSpeedItIsSentAndStopsBelowTheDeadBand)
{
    auto [ship, copy] = Both(UNIT_CAT_SHIP, 4, "Empire Tamar");
    for (HearingUnit* u : { ship, copy }) {
        u->m_fMaxSpeed = 10.0f;
        u->AddSystem(new SPropulsion(1, u, 1));
    }
    auto* copyPlant = dynamic_cast<SPropulsion*>(copy->GetPropulsion());
    ASSERT_NE(nullptr, copyPlant);
    const struct
    {
        float speed;
        float throttle;
    } cases[] = { { 3.0f, 0.3f }, { 1.5f, 0.0f }, { 1.76f, 0.176f }, { 6.0f, 0.6f }, { -1.0f, 0.0f } };
    double t = 0.0;
    for (const auto& c : cases) {
        // Each speed is new enough to be sent at once.
        t += 5.0;
        m_hostWorld->SetNow(t);
        m_memberWorld->SetNow(t);
        PClock::Step(5.0);
        SObject* body = ship->GetPhysicsObject();
        body->SetVelocity(RVector3(0.0f, 0.0f, c.speed));
        body->SetLastUpdate(t);
        m_host.Update();
        Settle(m_member);
        EXPECT_NEAR(c.throttle, copyPlant->GetThrottle(), 1e-4f) << c.speed;
    }
}

} // namespace
