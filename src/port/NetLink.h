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
// There is no host migration: a member whose host leaves is told the session
// ended. Nothing above src/port sees ENet.
namespace port {

// The relay protocol's version: a join with another version is refused.
constexpr uint32_t NETLINK_PROTOCOL_VERSION = 1;
// Player names travel with at most this many characters.
constexpr size_t NETLINK_NAME_MAX = 32;
// The most players one session takes, host included.
constexpr size_t NETLINK_PLAYERS_MAX = 32;
// A frame larger than this is refused on receipt.
constexpr size_t NETLINK_FRAME_MAX = 64 * 1024;

// The frames of the relay protocol; the first byte names the kind.
enum class NetFrameKind : uint8_t {
    Join = 1, // member -> host: version, application id, name
    Welcome = 2, // host -> member: the member's id, the host's id
    Refuse = 3, // host -> member: reason
    PlayerCreate = 4, // host -> members: id, flags, name
    PlayerDestroy = 5, // host -> members: id, reason
    Data = 6, // member -> host: addressee (0 = all), loopback, payload
    Relay = 7, // host -> member: sender's id, payload
};

// Reasons a join is refused.
constexpr uint32_t NETLINK_REFUSE_VERSION = 1;
constexpr uint32_t NETLINK_REFUSE_APPLICATION = 2;
constexpr uint32_t NETLINK_REFUSE_FULL = 3;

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
    const uint8_t* payload = nullptr; // into the frame's bytes
    size_t payloadSize = 0;
};

// Reads one frame; false for anything malformed (short, unknown kind, name
// without its end or too long, a data frame without payload).
bool ParseNetFrame(const uint8_t* data, size_t size, NetFrame* frame);
// The bytes of a frame.
std::vector<uint8_t> FormatNetFrame(const NetFrame& frame);

enum class NetLinkEventKind { PlayerJoined, PlayerLeft, Received, SessionEnded };

struct NetLinkEvent
{
    NetLinkEventKind kind = NetLinkEventKind::Received;
    uint32_t player = 0;
    uint32_t flags = 0; // NETLINK_PLAYER_*
    uint32_t reason = 0;
    std::string name;
    std::vector<uint8_t> payload;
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
    // Takes what arrived and reports it; never blocks.
    void Service();
    void Close();

    uint32_t GetLocalId() const;
    bool IsHost() const;
    std::vector<uint32_t> GetPlayerIds() const;
    // Round-trip time to the player in ms; false for the local player and
    // unknown ids.
    bool GetRoundTrip(uint32_t player, uint32_t* ms) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace port
