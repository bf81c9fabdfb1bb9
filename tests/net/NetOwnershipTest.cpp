// ctest-labels: net
#include "net/SessionPair.h"

#include <functional>

namespace {

// A player who takes part but is neither the host nor the member here.
constexpr DPNID OTHER_MEMBER = 77;
constexpr int32_t MEMBER_BOAT = 5; // U-47, the member's, simulated by the member
constexpr int32_t HOST_BOAT = 6; // U-99, the host's, simulated by the host
constexpr int32_t CONVOY_SHIP = 7; // no player's: the host simulates it
constexpr uint32_t MEMBER_SIDE = 1;

using Writer = std::function<void(FieldStream&, uint32_t unit)>;

FieldStream Message(uint32_t id, uint32_t unit, const Writer& write)
{
    FieldStream m;
    m.WriteU32(id);
    write(m, unit);
    return m;
}

void Position(FieldStream& m)
{
    m.WriteF64(46.0);
    m.WriteF64(-10.0);
    m.WriteF64(0.0);
}

// One valid message of every game id, naming the unit given.
const struct
{
    uint32_t id;
    Writer write;
} c_aMessages[] = {
    { NETMSG_COLLISION,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(CONVOY_SHIP), m.WriteU32(CONVOY_SHIP);
            m.WriteU32(0), m.WriteU32(0), m.WriteU32(0), m.WriteU16(3);
        } },
    { NETMSG_STRUCTURE_COLLISION,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(1), m.WriteU16(0), m.WriteU16(2);
            m.WriteU32(0), m.WriteU32(0), m.WriteU32(0);
        } },
    { NETMSG_DAMAGE_REPORT,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(HOST_BOAT);
            m.WriteF32(0), m.WriteF32(0), m.WriteF32(0);
            m.WriteU32(6), m.WriteU32(0), m.WriteU16(0), m.WriteU16(0), m.WriteU32(0);
        } },
    { NETMSG_DAMAGE_NOTICE,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(HOST_BOAT);
            m.WriteF32(0), m.WriteF32(0), m.WriteF32(0);
            m.WriteU32(6), m.WriteU32(0), m.WriteU16(0), m.WriteU16(0), m.WriteU32(0);
        } },
    { NETMSG_DETONATION,
        [](FieldStream& m, uint32_t u) { m.WriteU32(u), Position(m), m.WriteU32(0), m.WriteU32(0); } },
    { NETMSG_HIT,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(1), m.WriteU16(0), m.WriteU32(0), m.WriteU32(0), Position(m);
        } },
    { NETMSG_STARSHELL, [](FieldStream& m, uint32_t u) { m.WriteU32(u), Position(m), m.WriteU32(0); } },
    { NETMSG_DESTROYED,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(u), m.WriteU8(1), m.WriteU8(0), m.WriteU8(0);
            m.WriteF32(0.5f), m.WriteF32(0.5f); // both compartments
        } },
    { NETMSG_GROUND_CONTACT, [](FieldStream& m, uint32_t u) { m.WriteU32(u), m.WriteF32(2.0f); } },
    { NETMSG_SUNK, [](FieldStream& m, uint32_t u) { m.WriteU32(u); } },
    { NETMSG_CRUSHED, [](FieldStream& m, uint32_t u) { m.WriteU32(u); } },
    { NETMSG_WEAPON_LAUNCHED,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(1), m.WriteU32(2), Position(m);
            m.WriteF32(0), m.WriteF32(0), m.WriteF32(0);
            m.WriteU8(0), m.WriteU32(0), m.WriteU32(0), m.WriteU32(0);
        } },
    { NETMSG_RADIO_MESSAGE,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(CONVOY_SHIP), m.WriteU32(CONVOY_SHIP);
            m.WriteU32(0), m.WriteU32(0), m.WriteU32(0), m.WriteU32(0), Position(m);
        } },
    { NETMSG_WEAPON_AIM,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU16(1), m.WriteF32(0.1f), m.WriteF32(0.2f);
        } },
    { NETMSG_UNIT_STATE,
        [](FieldStream& m, uint32_t u) {
            m.WriteU32(u), m.WriteU32(0), m.WriteF64(-10.0), m.WriteF64(46.001), m.WriteF64(0.0);
        } },
    { NETMSG_FULL_STATE, [](FieldStream& m, uint32_t u) { m.WriteU32(u), m.WriteU32(5), m.WriteF32(0.5f); } },
    { NETMSG_COMPRESSION_REQUEST, [](FieldStream& m, uint32_t u) { m.WriteU32(u), m.WriteU32(8); } },
};

// The messages whose source is the host alone, whatever unit they concern.
const struct
{
    uint32_t id;
    Writer write;
} c_aHostMessages[] = {
    { NETMSG_COMPRESSION_SET, [](FieldStream& m, uint32_t) { m.WriteU32(4); } },
    { NETMSG_RESULTS, [](FieldStream&, uint32_t) {} },
    { NETMSG_NEXT_MISSION, [](FieldStream&, uint32_t) {} },
    { NETMSG_LAYER_DEPTH, [](FieldStream& m, uint32_t) { m.WriteF32(60.0f); } },
    { NETMSG_WORLD_TIME, [](FieldStream& m, uint32_t) { m.WriteF64(100.0); } },
};

bool IsOwnershipRefusal(const std::string& line)
{
    return line.find("not the unit's driver") != std::string::npos
        || line.find("not from the host") != std::string::npos
        || line.find("not the sender's side") != std::string::npos;
}

} // namespace

class NetOwnership : public SessionPair
{
protected:
    void SetUp() override
    {
        SessionPair::SetUp();
        const std::map<DPNID, std::string> players
            = { { m_hostId, "Kretschmer" }, { m_memberId, "Prien" }, { OTHER_MEMBER, "Schepke" } };
        std::map<std::string, CMultiUnit> units;
        units["U-47"].m_dpnidOwner = m_memberId;
        units["U-47"].m_nPlayerSide = MEMBER_SIDE;
        units["U-99"].m_dpnidOwner = m_hostId;
        units["U-99"].m_nPlayerSide = 2;
        m_players = players;
        m_units = units;
        m_memberBoat[0] = AddBoth(UNIT_CAT_SUBMARINE, MEMBER_BOAT, "U-47", true, &m_memberBoat[1]);
        m_hostBoat[0] = AddBoth(UNIT_CAT_SUBMARINE, HOST_BOAT, "U-99", false, &m_hostBoat[1]);
        m_convoyShip[0] = AddBoth(UNIT_CAT_SHIP, CONVOY_SHIP, "Empire Brigade", false, &m_convoyShip[1]);
        Restore();
    }

    // Every case starts from the same session: the players all there (an
    // accepted sinking takes its player off the list) and each unit
    // simulated where it was (an accepted wreck passes to the host).
    void Restore()
    {
        m_host.SetGameSetup(CMultiSettings(), m_players, m_units);
        m_member.SetGameSetup(CMultiSettings(), m_players, m_units);
        for (SUnit* remote : { m_memberBoat[0], m_hostBoat[1], m_convoyShip[1] })
            if (!remote->IsRemote())
                remote->SetControlFlags(UNIT_CTRL_REMOTE);
    }

    // Whether the receiver refused the message for its source (an answer
    // for any other reason, or none, counts as accepted here).
    bool RefusedForSource(CNetSession& receiver, const FieldStream& message, DPNID sender)
    {
        Restore();
        // A refusal of a short message first, so that a refusal of the case
        // itself shows as a change of the last line.
        FieldStream marker;
        marker.WriteU32(NETMSG_SUNK);
        FieldStream markerIn(marker.Data(), marker.Size());
        receiver.DispatchGameMessage(markerIn, sender);
        FieldStream in(message.Data(), message.Size());
        receiver.DispatchGameMessage(in, sender);
        return IsOwnershipRefusal(receiver.GetLastRefusal());
    }

    std::map<DPNID, std::string> m_players;
    std::map<std::string, CMultiUnit> m_units;
    SUnit* m_memberBoat[2] = {}; // on the host, on the member
    SUnit* m_hostBoat[2] = {};
    SUnit* m_convoyShip[2] = {};
};

// Every message about a unit is accepted from the machine that simulates the
// unit only: the member for its own boat, the host for its boat and the
// convoy; any other player's word on them is refused.
TEST_F(NetOwnership, EveryGameMessageIsTakenOnlyFromItsSource)
{
    for (const auto& m : c_aMessages) {
        SCOPED_TRACE(testing::Message() << "message " << m.id);
        // At the host: the member's boat is the member's to speak for.
        const FieldStream aboutMemberBoat = Message(m.id, MEMBER_BOAT, m.write);
        EXPECT_FALSE(RefusedForSource(m_host, aboutMemberBoat, m_memberId)) << m_host.GetLastRefusal();
        EXPECT_TRUE(RefusedForSource(m_host, aboutMemberBoat, OTHER_MEMBER));
        // At the host: nobody else speaks for the host's own units.
        for (int32_t unit : { HOST_BOAT, CONVOY_SHIP }) {
            const FieldStream aboutHostUnit = Message(m.id, static_cast<uint32_t>(unit), m.write);
            EXPECT_TRUE(RefusedForSource(m_host, aboutHostUnit, m_memberId)) << "unit " << unit;
            EXPECT_TRUE(RefusedForSource(m_host, aboutHostUnit, OTHER_MEMBER)) << "unit " << unit;
        }
        if (m.id == NETMSG_COMPRESSION_REQUEST)
            continue; // read by the host only
        // At the member: the host speaks for its boat and the convoy; the
        // member's own boat is nobody else's, not even the host's.
        for (int32_t unit : { HOST_BOAT, CONVOY_SHIP }) {
            const FieldStream aboutHostUnit = Message(m.id, static_cast<uint32_t>(unit), m.write);
            EXPECT_FALSE(RefusedForSource(m_member, aboutHostUnit, m_hostId))
                << "unit " << unit << ": " << m_member.GetLastRefusal();
            EXPECT_TRUE(RefusedForSource(m_member, aboutHostUnit, OTHER_MEMBER)) << "unit " << unit;
        }
        EXPECT_TRUE(RefusedForSource(m_member, aboutMemberBoat, m_hostId));
    }
    for (const auto& m : c_aHostMessages) {
        SCOPED_TRACE(testing::Message() << "message " << m.id);
        const FieldStream message = Message(m.id, 0, m.write);
        EXPECT_FALSE(RefusedForSource(m_member, message, m_hostId)) << m_member.GetLastRefusal();
        EXPECT_TRUE(RefusedForSource(m_member, message, OTHER_MEMBER));
        EXPECT_TRUE(RefusedForSource(m_host, message, m_memberId));
    }
}

// Chat lines and map notes come from any player, but one addressed to a
// side only from a player who commands a boat of that side.
TEST_F(NetOwnership, LinesToASideComeOnlyFromThatSidesPlayers)
{
    auto chat = [](uint32_t side) {
        FieldStream m;
        m.WriteU32(NETMSG_CHAT);
        m.WriteU32(side);
        m.WriteText("Convoy in AN 15");
        return m;
    };
    auto note = [](uint32_t side) {
        FieldStream m;
        m.WriteU32(NETMSG_MAP_NOTE);
        m.WriteF64(46.0);
        m.WriteF64(-10.0);
        m.WriteU32(side);
        m.WriteText("Convoy");
        return m;
    };
    const struct
    {
        const char* what;
        FieldStream message;
        DPNID sender;
        bool refused;
    } cases[] = {
        { "chat to all from anyone", chat(0), OTHER_MEMBER, false },
        { "chat to the member's side from the member", chat(MEMBER_SIDE), m_memberId, false },
        { "chat to the member's side from a player without a boat", chat(MEMBER_SIDE), OTHER_MEMBER, true },
        { "chat to the host's side from the member", chat(2), m_memberId, true },
        { "note to the member's side from the member", note(MEMBER_SIDE), m_memberId, false },
        { "note to the host's side from the member", note(2), m_memberId, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusedForSource(m_host, c.message, c.sender), c.refused) << c.what;
}

// The attack that sank the host's boat from a member's machine: the forged
// sunk message changes nothing at the host, and the wreck's fires of a
// rightful destroyed message do show.
TEST_F(NetOwnership, AForgedSinkingLeavesTheHostsBoatAfloat)
{
    FieldStream sunk;
    sunk.WriteU32(NETMSG_SUNK);
    sunk.WriteU32(HOST_BOAT);
    m_member.GetPeer().SendTo(sunk.Data(), sunk.Size(), DPNSEND_GUARANTEED | DPNSEND_NOLOOPBACK, 0, 0, 2);
    ASSERT_TRUE(WaitFor([&] {
        m_host.PumpQueue();
        return m_host.GetLastRefusal().find("message 1003007 from player") != std::string::npos;
    }));
    EXPECT_NE(m_host.GetLastRefusal().find("not the unit's driver"), std::string::npos);
    EXPECT_GT(m_hostBoat[0]->m_fIntegrity, 0.0f);
    EXPECT_TRUE(m_host.GetPlayers().count(m_hostId) != 0);
}
