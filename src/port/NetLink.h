#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The network device: a star of players over ENet (UDP). The host accepts
// joins, gives every player its id and tells everyone who came and went; a
// member's sends go to the host, which passes them on with the sender's id
// taken from the connection they arrived on, never from their bytes.
// Guaranteed sends travel on a reliable channel, the others unreliable.
//
// Host migration: every member's socket can take connections, and the host
// tells every member the address (as the host sees it) and id of each
// player as they join. When a member's connection to its host ends
// (disconnect or time-out), every member picks the same successor: the
// remaining player who joined first (the lowest id). The successor starts
// hosting on the socket it already has; the others connect to it and rejoin
// with the ids they had. Each reports the change as HostMigrated (the new
// host's id and name) followed by PlayerLeft for the old host; the successor
// reports PlayerLeft for a player who has not rejoined within
// NETLINK_REJOIN_MS. A member that cannot reach the successor within
// NETLINK_MIGRATION_MS has lost its own link: its session ends as before.
//
// Against hostile connections: a connection that has not joined has
// NETLINK_JOIN_DEADLINE_MS to send its Join before it is dropped; such
// connections have places of their own (at most NETLINK_UNJOINED_MAX, and
// NETLINK_UNJOINED_PER_ADDRESS from one address; the oldest goes to make room
// for a new one), apart from the places of joined players. Each member's data
// frames are limited to NETLINK_RATE_PER_SECOND (bursts of
// NETLINK_RATE_BURST); the excess is dropped, and a member that keeps it up
// for NETLINK_FLOOD_DROP_MS is disconnected.
//
// Nothing above src/port sees ENet.
namespace port {

// The relay protocol's version: a join with another version is refused.
constexpr uint32_t NETLINK_PROTOCOL_VERSION = 2;
// Player names travel with at most this many characters.
constexpr size_t NETLINK_NAME_MAX = 32;
// The most players one session takes, host included.
constexpr size_t NETLINK_PLAYERS_MAX = 32;
// Connections that have not joined yet, in all and from one address.
constexpr size_t NETLINK_UNJOINED_MAX = 16;
constexpr size_t NETLINK_UNJOINED_PER_ADDRESS = 4;
// How long a new connection may take to join.
constexpr uint32_t NETLINK_JOIN_DEADLINE_MS = 3000;
// A member's data frames: sustained rate, burst, and how long an excess may
// last before the member is dropped.
constexpr uint32_t NETLINK_RATE_PER_SECOND = 500;
constexpr uint32_t NETLINK_RATE_BURST = 1000;
constexpr uint32_t NETLINK_FLOOD_DROP_MS = 3000;
// How long a new host waits for the others to rejoin, and how long a member
// tries to reach the new host.
constexpr uint32_t NETLINK_REJOIN_MS = 5000;
constexpr uint32_t NETLINK_MIGRATION_MS = 10000;
// A frame larger than this is refused on receipt.
constexpr size_t NETLINK_FRAME_MAX = 64 * 1024;

// The frames of the relay protocol; the first byte names the kind.
enum class NetFrameKind : uint8_t {
    Join = 1, // member -> host: version, application id, name
    Welcome = 2, // host -> member: the member's id, the host's id
    Refuse = 3, // host -> member: reason
    PlayerCreate = 4, // host -> members: id, flags, name, address, port
    PlayerDestroy = 5, // host -> members: id, reason
    Data = 6, // member -> host: addressee (0 = all), loopback, payload
    Relay = 7, // host -> member: sender's id, payload
    Rejoin = 8, // member -> new host: version, application id, the member's id, name
};

// Reasons a join is refused.
constexpr uint32_t NETLINK_REFUSE_VERSION = 1;
constexpr uint32_t NETLINK_REFUSE_APPLICATION = 2;
constexpr uint32_t NETLINK_REFUSE_FULL = 3;
// Reasons a connection is dropped.
constexpr uint32_t NETLINK_DROP_SILENT = 4; // no join within the deadline
constexpr uint32_t NETLINK_DROP_CROWDED = 5; // made room for a newer connection
constexpr uint32_t NETLINK_DROP_FLOOD = 6; // kept sending above the rate

// Player flags as the members hear them.
constexpr uint32_t NETLINK_PLAYER_LOCAL = 0x2;
constexpr uint32_t NETLINK_PLAYER_HOST = 0x4;

// One frame as read: fields the kind does not carry stay at their defaults.
struct NetFrame
{
    NetFrameKind kind = NetFrameKind::Join;
    uint32_t version = 0;
    uint8_t application[16] = {};
    uint32_t id = 0; // the member's, the created or destroyed player's, the sender's, the addressee
    uint32_t hostId = 0;
    uint32_t flags = 0;
    uint32_t reason = 0;
    bool loopback = false;
    std::string name;
    uint32_t address = 0; // IPv4, as ENet keeps it (network order)
    uint16_t port = 0;
    const uint8_t* payload = nullptr; // into the frame's bytes
    size_t payloadSize = 0;
};

// Reads one frame; false for anything malformed (short, unknown kind, name
// without its end or too long, a data frame without payload).
bool ParseNetFrame(const uint8_t* data, size_t size, NetFrame* frame);
// The bytes of a frame.
std::vector<uint8_t> FormatNetFrame(const NetFrame& frame);

enum class NetLinkEventKind { PlayerJoined, PlayerLeft, Received, SessionEnded, HostMigrated };

struct NetLinkEvent
{
    NetLinkEventKind kind = NetLinkEventKind::Received;
    uint32_t player = 0; // for HostMigrated: the new host
    uint32_t flags = 0; // NETLINK_PLAYER_*
    uint32_t reason = 0;
    std::string name;
    std::vector<uint8_t> payload;
    // On a host whose relay is gated: a member's payload to everyone that
    // waits for Relay (the addressees are every other player, and the sender
    // too when it asked for its own copy).
    bool relayPending = false;
    bool relayLoopback = false;
};

// Who hears what the link reports: called on the thread that services the
// link (or the sender's own, for a loopback copy).
class NetLinkListener
{
public:
    virtual ~NetLinkListener() = default;
    virtual void OnNetLinkEvent(const NetLinkEvent& event) = 0;
};

class NetLink
{
public:
    // The listener is the link's own context: two links in one process each
    // report to their own.
    explicit NetLink(NetLinkListener* listener);
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    // Opens a session on the port (0: any free one; *boundPort gets the port).
    bool Host(uint16_t port, const uint8_t application[16], const char* playerName, uint16_t* boundPort);
    // Joins the session at host:port and waits for the host's answer at most
    // timeoutMs while another thread services the link (or this one, when
    // selfService is set).
    bool Connect(const char* host, uint16_t port, const uint8_t application[16], const char* playerName,
        uint32_t timeoutMs, bool selfService);
    // Sends to one player or to all (0). 0 when handed to the network.
    int Send(uint32_t to, const void* data, size_t size, bool reliable, bool loopback);
    // On the host: while the gate is set, a member's payload to everyone is
    // reported with relayPending and goes on only when Relay passes it, so
    // that what the game refuses reaches nobody else.
    void SetRelayGate(bool gated);
    int Relay(uint32_t from, const void* data, size_t size, bool loopback);
    // Takes what arrived and reports it; never blocks.
    void Service();
    void Close();

    uint32_t GetLocalId() const;
    bool IsHost() const;
    std::vector<uint32_t> GetPlayerIds() const;
    // Round-trip time to the player in ms; false for the local player and
    // unknown ids.
    bool GetRoundTrip(uint32_t player, uint32_t* ms) const;
    // Connections to this machine that have not joined (host), for the
    // figures of the lock-out tests.
    size_t GetUnjoinedCount() const;

    // For the fuzz target: opens a host, or a member waiting for its host's
    // welcome, that nothing services (so nothing reaches the wire), to be fed
    // with Feed.
    bool OpenForFeed(bool member, const uint8_t application[16], const char* playerName);
    // For the fuzz target: handles the bytes as if they had arrived on the
    // connection with that index (a member: from its host), or a connection
    // (or its end) there, and then the link's timers at the given offset.
    enum class FeedKind { Connect, Receive, Disconnect, Tick };
    void Feed(FeedKind kind, size_t connection, const uint8_t* data, size_t size, uint32_t laterMs);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace port
