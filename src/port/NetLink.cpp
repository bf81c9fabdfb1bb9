/*
 * Runs a multiplayer session over ENet in a star: each member holds one connection to the host,
 * which passes the members' data on. Received bytes go through ParseNetFrame to HostReceive or
 * MemberReceive, which change the player table and queue events. Service has to be called again
 * and again, since it drives both ENet and the deadlines in Tick. One mutex guards the shared
 * state; events gather under it and reach the listener through Flush after it is released. When
 * the host vanishes, the remaining player with the lowest id takes over.
 */
#include "port/NetLink.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace port {

namespace {

// The id of a session's first host; a member that takes over later keeps its own. Zero is left
// free, because it means "everyone" as a destination and "not joined" on a connection.
constexpr uint32_t HOST_PLAYER_ID = 1;
constexpr uint8_t CHANNEL_RELIABLE = 0;
constexpr uint8_t CHANNEL_UNRELIABLE = 1;
constexpr size_t CHANNEL_COUNT = 2;
// ENet places: the joined players' and, apart from them, those of
// connections that have not joined yet.
constexpr size_t PEER_PLACES = NETLINK_PLAYERS_MAX + NETLINK_UNJOINED_MAX;
// A member that is reaching a new host asks again this often.
constexpr uint32_t REJOIN_REPEAT_MS = 250;
// Sends made while a member moves to its new host wait, at most this many.
constexpr size_t MIGRATION_BACKLOG_MAX = 4096;
// How long a connection may stay silent before it counts as lost.
constexpr uint32_t PEER_TIMEOUT_MIN_MS = 5000;
// Between the two limits ENet gives up on a peer once its retries of unacknowledged reliable data
// run out; at the upper limit it gives up in any case.
constexpr uint32_t PEER_TIMEOUT_MAX_MS = 10000;

// Cut to 32 bits, the clock wraps about every 49.7 days. Times are therefore compared by their
// difference: from 0xFFFFFFF0 to 0x10 the unsigned result is 0x20, the correct 32 ms.
uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// 127.0.0.1 as ENet keeps it.
const uint32_t LOOPBACK_ADDRESS = htonl(0x7F000001);

bool IsLoopback(uint32_t address)
{
    // ENet keeps the address in network order: the first byte is the first octet.
    return (address & 0xFF) == 127;
}

// ENet is set up once per process, whichever link or thread comes first, and torn down at exit. A
// failed start is remembered and not tried again.
bool EnsureEnet()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = enet_initialize() == 0;
        if (ready)
            std::atexit(enet_deinitialize);
    });
    return ready;
}

// A cursor over one received frame. Each read checks the bytes left before it touches them, and a
// failed read moves nothing, so reads can be chained with && and stop at the first field that is
// cut short. It owns no memory: the data must outlive it.
class FrameReader
{
public:
    FrameReader(const uint8_t* data, size_t size)
        : m_p(data)
        , m_nLeft(size)
    {
    }
    bool U8(uint8_t* v)
    {
        if (m_nLeft < 1)
            return false;
        *v = *m_p++;
        --m_nLeft;
        return true;
    }
    // The low byte comes first: 0x34 0x12 reads as 0x1234, whatever the machine's own byte order.
    bool U16(uint16_t* v)
    {
        if (m_nLeft < 2)
            return false;
        *v = static_cast<uint16_t>(m_p[0] | (m_p[1] << 8));
        m_p += 2;
        m_nLeft -= 2;
        return true;
    }
    // Each byte is widened to 32 bits before it is shifted; as a plain int, a top byte of 0x80 or
    // more would run into the sign bit.
    bool U32(uint32_t* v)
    {
        if (m_nLeft < 4)
            return false;
        *v = (uint32_t)m_p[0] | ((uint32_t)m_p[1] << 8) | ((uint32_t)m_p[2] << 16) | ((uint32_t)m_p[3] << 24);
        m_p += 4;
        m_nLeft -= 4;
        return true;
    }
    bool Bytes(uint8_t* out, size_t n)
    {
        if (m_nLeft < n)
            return false;
        std::memcpy(out, m_p, n);
        m_p += n;
        m_nLeft -= n;
        return true;
    }
    // A name: at most NETLINK_NAME_MAX characters and its zero, which must be there.
    bool Name(std::string* out)
    {
        // The search ends with the bytes left, so a name without its zero fails here instead of
        // being read past the frame.
        const void* end = std::memchr(m_p, 0, m_nLeft);
        if (end == nullptr)
            return false;
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - m_p);
        if (n > NETLINK_NAME_MAX)
            return false;
        out->assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n + 1;
        m_nLeft -= n + 1;
        return true;
    }
    // Points into the caller's buffer; nothing is copied.
    const uint8_t* Rest() const { return m_p; }
    size_t Left() const { return m_nLeft; }

private:
    const uint8_t* m_p;
    size_t m_nLeft;
};

// Lowest byte first, as FrameReader::U32 expects: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Cuts the name to the length FrameReader::Name accepts, so a long one is shortened rather than
// making the receiver refuse the whole frame.
void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    const size_t n = name.size() < NETLINK_NAME_MAX ? name.size() : NETLINK_NAME_MAX;
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
}

// Null becomes an empty name. The cut counts bytes, the same limit the frames use.
std::string CutName(const char* name)
{
    std::string s = name != nullptr ? name : "";
    if (s.size() > NETLINK_NAME_MAX)
        s.resize(NETLINK_NAME_MAX);
    return s;
}

} // namespace

// Control frames are read into a local and copied out only when they are complete, but a Data or
// Relay frame is copied out even when false is returned, so callers must go by the result. The
// payload is a pointer into data and is good only as long as that buffer lives.
bool ParseNetFrame(const uint8_t* data, size_t size, NetFrame* frame)
{
    if (data == nullptr || frame == nullptr || size == 0 || size > NETLINK_FRAME_MAX)
        return false;
    FrameReader in(data, size);
    NetFrame f;
    uint8_t kind = 0;
    // Cannot fail, since an empty frame was turned away above.
    in.U8(&kind);
    f.kind = static_cast<NetFrameKind>(kind);
    bool ok;
    switch (f.kind) {
    case NetFrameKind::Join:
        ok = in.U32(&f.version) && in.Bytes(f.application, sizeof f.application) && in.Name(&f.name);
        break;
    case NetFrameKind::Welcome:
        // An id of zero is refused because a connection carrying it would count as not joined.
        ok = in.U32(&f.id) && in.U32(&f.hostId) && f.id != 0 && f.hostId != 0;
        break;
    case NetFrameKind::Refuse:
        ok = in.U32(&f.reason);
        break;
    case NetFrameKind::PlayerCreate:
        ok = in.U32(&f.id) && in.U32(&f.flags) && in.Name(&f.name) && in.U32(&f.address) && in.U16(&f.port)
            && f.id != 0;
        break;
    case NetFrameKind::Rejoin:
        ok = in.U32(&f.version) && in.Bytes(f.application, sizeof f.application) && in.U32(&f.id)
            && in.Name(&f.name) && f.id != 0;
        break;
    case NetFrameKind::PlayerDestroy:
        ok = in.U32(&f.id) && in.U32(&f.reason) && f.id != 0;
        break;
    // Six bytes come before the payload: the kind, four of the destination id and the loopback
    // flag. A message of 10 bytes thus travels as 16. A flag other than 0 or 1, or an empty
    // payload, is refused.
    case NetFrameKind::Data: {
        uint8_t loop = 0;
        ok = in.U32(&f.id) && in.U8(&loop) && loop <= 1;
        f.loopback = loop == 1;
        f.payload = in.Rest();
        f.payloadSize = in.Left();
        ok = ok && f.payloadSize > 0;
        *frame = f;
        return ok;
    }
    case NetFrameKind::Relay:
        ok = in.U32(&f.id) && f.id != 0;
        f.payload = in.Rest();
        f.payloadSize = in.Left();
        ok = ok && f.payloadSize > 0;
        *frame = f;
        return ok;
    default:
        return false;
    }
    // Control frames carry nothing after their fields.
    ok = ok && in.Left() == 0;
    if (ok)
        *frame = f;
    return ok;
}

// The inverse of ParseNetFrame: the order of the fields here is the wire format, so both switches
// have to change together. Nothing is checked on this side; a zero id or an empty payload is
// written as it stands and refused by the receiver.
std::vector<uint8_t> FormatNetFrame(const NetFrame& f)
{
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(f.kind));
    switch (f.kind) {
    case NetFrameKind::Join:
        PutU32(out, f.version);
        out.insert(out.end(), f.application, f.application + sizeof f.application);
        PutName(out, f.name);
        break;
    case NetFrameKind::Welcome:
        PutU32(out, f.id);
        PutU32(out, f.hostId);
        break;
    case NetFrameKind::Refuse:
        PutU32(out, f.reason);
        break;
    case NetFrameKind::PlayerCreate:
        PutU32(out, f.id);
        PutU32(out, f.flags);
        PutName(out, f.name);
        PutU32(out, f.address);
        PutU16(out, f.port);
        break;
    case NetFrameKind::Rejoin:
        PutU32(out, f.version);
        out.insert(out.end(), f.application, f.application + sizeof f.application);
        PutU32(out, f.id);
        PutName(out, f.name);
        break;
    case NetFrameKind::PlayerDestroy:
        PutU32(out, f.id);
        PutU32(out, f.reason);
        break;
    case NetFrameKind::Data:
        PutU32(out, f.id);
        out.push_back(f.loopback ? 1 : 0);
        out.insert(out.end(), f.payload, f.payload + f.payloadSize);
        break;
    case NetFrameKind::Relay:
        PutU32(out, f.id);
        out.insert(out.end(), f.payload, f.payload + f.payloadSize);
        break;
    }
    return out;
}

// The link's whole state. Except for Flush, which takes the mutex itself, the methods that touch
// this state expect the caller to hold it. The mutex is not recursive, so Flush must not be called
// while it is held.
struct NetLink::Impl
{
    // A host is Joined from the start. A member goes from Connecting to Joined, or to Refused;
    // losing its host takes it to Migrating, and from there back to Joined or to Ended. A member
    // that becomes the host itself stays Joined.
    enum class State { Idle, Connecting, Joined, Migrating, Refused, Ended };

    // One entry of the player table, kept by host and members alike. The connection and the rate
    // fields matter only on the host, where a null peer means the host itself or a member that has
    // yet to rejoin.
    struct Player
    {
        std::string name;
        uint32_t flags = 0;
        ENetPeer* peer = nullptr; // the host's connection to a member
        uint32_t address = 0; // where the member can be reached (its socket as the host saw it)
        uint16_t port = 0;
        // The host's rate limit of the member's data frames.
        double tokens = NETLINK_RATE_BURST;
        uint32_t refillMs = 0;
        uint32_t lastDropMs = 0;
        // When the present run of refused frames began; WithinRate measures the length of a flood
        // from here.
        uint32_t floodSinceMs = 0;
        bool flooding = false;
        // What a new host sent the member before it rejoined: it follows
        // the rejoin, in order.
        std::vector<std::pair<std::vector<uint8_t>, bool>> backlog;
    };

    // A connection that has not joined (yet).
    struct Unjoined
    {
        uint32_t sinceMs = 0;
        uint32_t address = 0;
    };

    NetLinkListener* listener = nullptr;
    mutable std::mutex lock;
    ENetHost* host = nullptr;
    ENetPeer* server = nullptr; // a member's connection to its host
    bool hosting = false;
    bool gated = false;
    State state = State::Idle;
    uint32_t localId = 0;
    uint32_t hostId = 0;
    // Ids are handed out in rising order, so the id order of the players map is also the order of
    // joining, which the choice of a new host builds on.
    uint32_t nextId = HOST_PLAYER_ID + 1;
    uint8_t application[16] = {};
    std::string name;
    std::map<uint32_t, Player> players;
    // An entry leaves when its connection joins, is refused, is dropped or disconnects.
    std::map<ENetPeer*, Unjoined> unjoined;
    // Migration: the old host's address (a member), the successor, the
    // deadlines, and what a member sent meanwhile.
    uint32_t serverAddress = 0;
    uint32_t successor = 0;
    uint32_t oldHost = 0;
    uint32_t migrationDeadlineMs = 0;
    uint32_t lastRejoinMs = 0;
    uint32_t rejoinDeadlineMs = 0;
    bool awaitingRejoins = false;
    // Data frames already encoded, each with its reliable flag; FinishMigration sends them to the
    // new host.
    std::vector<std::pair<std::vector<uint8_t>, bool>> backlog;
    // Reports gathered under the lock, handed to the listener after it.
    std::vector<NetLinkEvent> pending;
    // The clock the timers read; the fuzz target moves it on.
    uint32_t clockOffsetMs = 0;
    // A link the fuzz target feeds: nothing of it reaches the wire, and the
    // addresses in the frames it is fed are never contacted.
    bool feedOnly = false;

    uint32_t Now() const { return NowMs() + clockOffsetMs; }

    // The id itself is stored in ENet's user pointer, so nothing is allocated; a null pointer
    // reads as 0, not joined.
    static uint32_t IdOf(const ENetPeer* peer)
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
    }

    // ENet copies the bytes into the packet and takes the packet over only when the send succeeds,
    // so a failed one is destroyed here. Each kind has its own channel: ENet orders packets within
    // a channel, so a reliable packet being resent does not hold up the unreliable ones.
    void SendBytes(ENetPeer* peer, const std::vector<uint8_t>& bytes, bool reliable)
    {
        ENetPacket* packet
            = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr)
            return;
        if (enet_peer_send(peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) != 0)
            enet_packet_destroy(packet);
    }

    void SendFrame(ENetPeer* peer, const NetFrame& frame, bool reliable)
    {
        SendBytes(peer, FormatNetFrame(frame), reliable);
    }

    // On the host: to a joined member, or kept for one of the old host's
    // members that has yet to rejoin (what is guaranteed must not be lost
    // in the moments a change of host takes).
    void SendToPlayer(uint32_t id, Player& p, const std::vector<uint8_t>& bytes, bool reliable)
    {
        // The host's own entry has no peer and is skipped by the id test, so callers may loop over
        // all players. For a member still on its way, unreliable data and whatever exceeds the
        // limit is let go.
        if (p.peer != nullptr)
            SendBytes(p.peer, bytes, reliable);
        else if (id != localId && awaitingRejoins && reliable && p.backlog.size() < MIGRATION_BACKLOG_MAX)
            p.backlog.emplace_back(bytes, true);
    }

    // The payload is copied because the packet it lies in is destroyed before the listener runs.
    // The returned reference holds only until the next Report, which may move the vector's
    // elements.
    NetLinkEvent& Report(NetLinkEventKind kind, uint32_t player, uint32_t flags, const std::string& who,
        const uint8_t* payload = nullptr, size_t size = 0, uint32_t reason = 0)
    {
        NetLinkEvent e;
        e.kind = kind;
        e.player = player;
        e.flags = flags;
        e.reason = reason;
        e.name = who;
        if (payload != nullptr)
            e.payload.assign(payload, payload + size);
        pending.push_back(std::move(e));
        return pending.back();
    }

    // The events are swapped out under the mutex and delivered without it, so the listener can
    // call back into the link, for example to Send, without locking itself out.
    void Flush()
    {
        std::vector<NetLinkEvent> events;
        {
            std::lock_guard<std::mutex> guard(lock);
            events.swap(pending);
        }
        if (listener != nullptr)
            for (const NetLinkEvent& e : events)
                listener->OnNetLinkEvent(e);
    }

    // ENet raises no disconnect event for a peer closed this way, so the caller has to remove the
    // player or the unjoined entry itself.
    static void Drop(ENetPeer* peer, uint32_t reason)
    {
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, reason);
    }

    // A new connection takes a place among those that have not joined; the
    // oldest of its address, or the oldest of all, goes to make room.
    void AcceptConnection(ENetPeer* peer)
    {
        // ENet reuses its peer places, so an id left by an earlier connection must not stay
        // behind.
        peer->data = nullptr;
        enet_peer_timeout(peer, 0, PEER_TIMEOUT_MIN_MS, PEER_TIMEOUT_MAX_MS);
        const uint32_t address = peer->address.host;
        auto oldest = [&](bool sameAddress) {
            auto found = unjoined.end();
            size_t n = 0;
            for (auto it = unjoined.begin(); it != unjoined.end(); ++it) {
                if (sameAddress && it->second.address != address)
                    continue;
                ++n;
                // The signed difference keeps the order right when the clock wraps: 0xFFFFFFF0
                // minus 0x10 is -32, so the first counts as older.
                if (found == unjoined.end()
                    || static_cast<int32_t>(it->second.sinceMs - found->second.sinceMs) < 0)
                    found = it;
            }
            return std::make_pair(found, n);
        };
        auto byAddress = oldest(true);
        // The limit per address comes first: an address that opens too many connections pushes out
        // its own oldest one, not somebody else's. One removal is enough, since one connection is
        // being added.
        if (byAddress.second >= NETLINK_UNJOINED_PER_ADDRESS) {
            Drop(byAddress.first->first, NETLINK_DROP_CROWDED);
            unjoined.erase(byAddress.first);
        } else if (unjoined.size() >= NETLINK_UNJOINED_MAX) {
            auto all = oldest(false);
            Drop(all.first->first, NETLINK_DROP_CROWDED);
            unjoined.erase(all.first);
        }
        unjoined[peer] = Unjoined { Now(), address };
    }

    // Answers true when the connection was turned away. The checks run from version to application
    // to room, and the first that fails gives the reason. A Rejoin is not measured against the
    // player limit, because its player already has an entry in the table.
    bool RefuseJoin(ENetPeer* peer, const NetFrame& f)
    {
        NetFrame answer;
        answer.kind = NetFrameKind::Refuse;
        if (f.version != NETLINK_PROTOCOL_VERSION)
            answer.reason = NETLINK_REFUSE_VERSION;
        else if (std::memcmp(f.application, application, sizeof application) != 0)
            answer.reason = NETLINK_REFUSE_APPLICATION;
        else if (f.kind == NetFrameKind::Join && players.size() >= NETLINK_PLAYERS_MAX)
            answer.reason = NETLINK_REFUSE_FULL;
        if (answer.reason == 0)
            return false;
        SendFrame(peer, answer, true);
        unjoined.erase(peer);
        // Closes only after the queued Refuse frame has gone out; an immediate disconnect could
        // overtake it and the member would not learn the reason.
        enet_peer_disconnect_later(peer, answer.reason);
        return true;
    }

    // Sent by the host, so localId is the host's id here. A receiver works out its own flags from
    // the ids it knows.
    NetFrame CreateFrameOf(uint32_t id, const Player& p) const
    {
        NetFrame create;
        create.kind = NetFrameKind::PlayerCreate;
        create.id = id;
        create.flags = id == localId ? NETLINK_PLAYER_HOST : 0;
        create.name = p.name;
        create.address = p.address;
        create.port = p.port;
        return create;
    }

    // A member joined (or rejoined a new host) on the connection.
    void Admit(ENetPeer* peer, uint32_t id, Player& joined)
    {
        unjoined.erase(peer);
        // From this point HostReceive takes the connection for a joined player and accepts its
        // data.
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        joined.peer = peer;
        joined.address = peer->address.host;
        joined.port = peer->address.port;
        joined.refillMs = Now();
        NetFrame welcome;
        welcome.kind = NetFrameKind::Welcome;
        welcome.id = id;
        welcome.hostId = localId;
        // Welcome has to be queued before any PlayerCreate or Relay: all travel on the reliable
        // channel in order, and a member ignores the others until Welcome has made it Joined.
        SendFrame(peer, welcome, true);
    }

    void HostJoin(ENetPeer* peer, const NetFrame& f)
    {
        if (RefuseJoin(peer, f))
            return;
        const uint32_t id = nextId++;
        Player joined;
        joined.name = f.name;
        // Admit fills in the connection and address before the entry is copied into the table, so
        // the loop below already sees the newcomer complete.
        Admit(peer, id, joined);
        players[id] = joined;
        // The newcomer hears of everyone, itself included; the others of it.
        for (const auto& [pid, p] : players) {
            // With host 1 and member 2 present, newcomer 3 is sent 1, 2 and 3, and member 2 is
            // sent 3. The host has no peer of its own and hears of the newcomer through the Report
            // below.
            SendFrame(peer, CreateFrameOf(pid, p), true);
            if (p.peer != nullptr && pid != id)
                SendFrame(p.peer, CreateFrameOf(id, players[id]), true);
        }
        Report(NetLinkEventKind::PlayerJoined, id, 0, joined.name);
    }

    // A member of the old host's session comes to this new host with its id.
    void HostRejoin(ENetPeer* peer, const NetFrame& f)
    {
        if (RefuseJoin(peer, f))
            return;
        const auto it = players.find(f.id);
        // Only a player who is still listed, is not this host and has no connection yet can come
        // back, and only while the rejoin window is open. Anyone else is dropped.
        if (it == players.end() || f.id == localId || it->second.peer != nullptr || !awaitingRejoins) {
            unjoined.erase(peer);
            Drop(peer, NETLINK_REFUSE_APPLICATION);
            return;
        }
        Admit(peer, f.id, it->second);
        // It learns the others' current addresses: a later change of host
        // needs them.
        for (const auto& [pid, p] : players)
            SendFrame(peer, CreateFrameOf(pid, p), true);
        // Members already back learn the new address now; those still missing get it with the full
        // list when they rejoin themselves.
        for (const auto& [pid, p] : players)
            if (p.peer != nullptr && pid != f.id)
                SendFrame(p.peer, CreateFrameOf(f.id, it->second), true);
        // The backlog follows Welcome and the player list, since the member ignores a Relay until
        // it is Joined again.
        for (const auto& [bytes, reliable] : it->second.backlog)
            SendBytes(peer, bytes, reliable);
        it->second.backlog.clear();
    }

    // Whether the member's data frame fits its rate; a member that stays
    // above it too long is dropped (true in *dropPeer).
    bool WithinRate(Player& p, bool* dropPeer)
    {
        // A token bucket: a frame costs one token and time gives tokens back. At a rate of 500 a
        // second, 20 ms would return 10. The cap at NETLINK_RATE_BURST keeps a long silence from
        // saving up an unlimited burst.
        const uint32_t now = Now();
        const uint32_t elapsed = now - p.refillMs;
        p.refillMs = now;
        p.tokens += elapsed * (NETLINK_RATE_PER_SECOND / 1000.0);
        if (p.tokens > NETLINK_RATE_BURST)
            p.tokens = NETLINK_RATE_BURST;
        // A flood is over only after more than a second without a refused frame, so a few accepted
        // frames in between do not restart the measurement.
        if (p.flooding && now - p.lastDropMs > 1000)
            p.flooding = false;
        if (p.tokens >= 1.0) {
            p.tokens -= 1.0;
            return true;
        }
        // Only the first refusal sets the start; later ones leave it alone, so dropPeer compares
        // the length of the whole run with NETLINK_FLOOD_DROP_MS.
        if (!p.flooding) {
            p.flooding = true;
            p.floodSinceMs = now;
        }
        p.lastDropMs = now;
        *dropPeer = now - p.floodSinceMs >= NETLINK_FLOOD_DROP_MS;
        return false;
    }

    // The frame is encoded once and the same bytes go to each receiver. With to at 0 that is
    // everyone but the sender, who is included only with loopback: a message from 2 reaches 3 but
    // not 2. SendToPlayer leaves the host out; HostReceive reports to it separately.
    void RelayLocked(uint32_t from, const uint8_t* data, size_t size, uint32_t to, bool loopback)
    {
        NetFrame relay;
        relay.kind = NetFrameKind::Relay;
        relay.id = from;
        relay.payload = data;
        relay.payloadSize = size;
        const std::vector<uint8_t> bytes = FormatNetFrame(relay);
        for (auto& [pid, p] : players) {
            const bool addressed = to == 0 ? (pid != from || loopback) : pid == to;
            if (addressed)
                SendToPlayer(pid, p, bytes, true);
        }
    }

    // What the host makes of a frame from one of its connections.
    void HostReceive(ENetPeer* peer, const NetFrame& f)
    {
        const uint32_t sender = IdOf(peer);
        if (sender == 0) {
            // A connection that has not joined may only join.
            if (f.kind == NetFrameKind::Join)
                HostJoin(peer, f);
            else if (f.kind == NetFrameKind::Rejoin)
                HostRejoin(peer, f);
            return;
        }
        // Once joined, a member has only data to send; control frames from it are ignored.
        if (f.kind != NetFrameKind::Data)
            return;
        const auto from = players.find(sender);
        if (from == players.end())
            return;
        bool dropPeer = false;
        if (!WithinRate(from->second, &dropPeer)) {
            if (dropPeer) {
                // Drop causes no disconnect event, so the player is taken out here and the others
                // are told.
                Drop(peer, NETLINK_DROP_FLOOD);
                LeaveLocked(sender, NETLINK_DROP_FLOOD);
            }
            return;
        }
        // With the gate closed, a message to everyone is only reported, marked relayPending, and
        // travels on when the listener's side calls Relay. Messages to a single player do not pass
        // through the gate.
        if (f.id == 0 && gated) {
            NetLinkEvent& e
                = Report(NetLinkEventKind::Received, sender, 0, from->second.name, f.payload, f.payloadSize);
            e.relayPending = true;
            e.relayLoopback = f.loopback;
            return;
        }
        // Three cases: destination 0 is reported here and relayed, the host's own id is only
        // reported, and another player's id is only relayed.
        if (f.id == 0 || f.id == localId)
            Report(NetLinkEventKind::Received, sender, 0, from->second.name, f.payload, f.payloadSize);
        if (f.id != localId)
            RelayLocked(sender, f.payload, f.payloadSize, f.id, f.loopback);
    }

    // On the host: a member is gone; the others hear of it.
    void LeaveLocked(uint32_t id, uint32_t reason)
    {
        const auto it = players.find(id);
        if (it == players.end() || id == localId)
            return;
        // The name is copied because the event needs it after the entry is gone. Erasing comes
        // before the loop so that the leaver is not among those notified.
        const std::string who = it->second.name;
        players.erase(it);
        NetFrame gone;
        gone.kind = NetFrameKind::PlayerDestroy;
        gone.id = id;
        gone.reason = reason;
        const std::vector<uint8_t> bytes = FormatNetFrame(gone);
        // Members that have yet to rejoin get this notice through their backlog.
        for (auto& [pid, p] : players)
            SendToPlayer(pid, p, bytes, true);
        Report(NetLinkEventKind::PlayerLeft, id, 0, who, nullptr, 0, reason);
    }

    void MemberReceive(const NetFrame& f)
    {
        switch (f.kind) {
        case NetFrameKind::Welcome:
            // Joining takes the ids the host gives. During a migration a Welcome counts only when
            // it comes from the chosen successor and confirms this member's own id.
            if (state == State::Connecting) {
                localId = f.id;
                hostId = f.hostId;
                state = State::Joined;
            } else if (state == State::Migrating && f.id == localId && f.hostId == successor) {
                FinishMigration();
            }
            break;
        case NetFrameKind::Refuse:
            if (state == State::Connecting)
                state = State::Refused;
            break;
        case NetFrameKind::PlayerCreate: {
            if (state != State::Joined)
                break;
            const auto known = players.find(f.id);
            // A known player only gets a new address and no second PlayerJoined event; the address
            // matters when that player later becomes the successor.
            if (known != players.end()) {
                // A new host tells where a player is now.
                known->second.address = f.address;
                known->second.port = f.port;
                break;
            }
            // The member holds the table to the same limit, whatever number of players the host
            // announces.
            if (players.size() >= NETLINK_PLAYERS_MAX)
                break;
            Player p;
            p.name = f.name;
            // The flags come from comparing ids, not from the frame, because "local" differs from
            // one receiver to the next.
            p.flags
                = (f.id == localId ? NETLINK_PLAYER_LOCAL : 0) | (f.id == hostId ? NETLINK_PLAYER_HOST : 0);
            p.address = f.address;
            p.port = f.port;
            players[f.id] = p;
            Report(NetLinkEventKind::PlayerJoined, f.id, p.flags, p.name);
            break;
        }
        case NetFrameKind::PlayerDestroy: {
            const auto it = players.find(f.id);
            // Neither this member nor the host can be removed by such a frame; the loss of the
            // host shows as a disconnect and starts the migration.
            if (state != State::Joined || it == players.end() || f.id == localId || f.id == hostId)
                break;
            const std::string who = it->second.name;
            players.erase(it);
            Report(NetLinkEventKind::PlayerLeft, f.id, 0, who, nullptr, 0, f.reason);
            break;
        }
        case NetFrameKind::Relay: {
            if (state != State::Joined)
                break;
            const auto it = players.find(f.id);
            // A message from a player who is not in the table is still reported, with an empty
            // name.
            Report(NetLinkEventKind::Received, f.id, 0, it != players.end() ? it->second.name : std::string(),
                f.payload, f.payloadSize);
            break;
        }
        default:
            break;
        }
    }

    // The member's host is gone: every member picks the player who joined
    // first among those left, and that one hosts from now on.
    void StartMigration()
    {
        oldHost = hostId;
        server = nullptr;
        successor = 0;
        // The map is sorted by id, so members with the same table reach the same choice without
        // exchanging a word. With host 1 gone and 2, 4 and 7 left, all pick 2: player 2 becomes
        // the host, and 4 and 7 connect to it.
        for (const auto& entry : players)
            if (entry.first != oldHost) {
                successor = entry.first;
                break;
            }
        if (successor == 0 || successor == localId) {
            BecomeHost();
            return;
        }
        const Player& next = players[successor];
        const ENetAddress address = SuccessorAddress(next);
        state = State::Migrating;
        migrationDeadlineMs = Now() + NETLINK_MIGRATION_MS;
        lastRejoinMs = Now();
        // Port 0 means that no address for the successor is known; server then stays null and the
        // session ends.
        if (address.port != 0)
            server = enet_host_connect(host, &address, CHANNEL_COUNT, 0);
        if (server == nullptr)
            EndSession();
    }

    ENetAddress SuccessorAddress(const Player& next) const
    {
        ENetAddress address;
        // A successor that reached the old host over loopback shares its
        // machine: it is found at the old host's address.
        address.host = IsLoopback(next.address) && !IsLoopback(serverAddress) ? serverAddress : next.address;
        // This is the port of the successor's only socket, as the old host saw it. It can be
        // dialled because Connect opens each member's socket with places for incoming connections.
        address.port = next.port;
        if (feedOnly)
            address.host = LOOPBACK_ADDRESS;
        return address;
    }

    void BecomeHost()
    {
        hosting = true;
        state = State::Joined;
        hostId = localId;
        const auto old = players.find(oldHost);
        const std::string oldName = old != players.end() ? old->second.name : std::string();
        if (old != players.end())
            players.erase(old);
        size_t expected = 0;
        // The members' connections led to the old host, so none exists here yet; Admit sets peer
        // as each one rejoins.
        for (auto& [pid, p] : players) {
            p.peer = nullptr;
            p.flags = pid == localId ? (NETLINK_PLAYER_LOCAL | NETLINK_PLAYER_HOST) : 0;
            if (pid != localId)
                ++expected;
        }
        // New ids start above the highest one in the table: with 2, 4 and 7 left the next newcomer
        // is 8, which keeps id order equal to joining order.
        uint32_t highest = localId;
        for (const auto& entry : players)
            if (entry.first > highest)
                highest = entry.first;
        nextId = highest + 1;
        awaitingRejoins = expected > 0;
        rejoinDeadlineMs = Now() + NETLINK_REJOIN_MS;
        // The change of host is reported before the old host's departure, so the listener knows
        // the new host by the time the old one leaves.
        Report(NetLinkEventKind::HostMigrated, localId, NETLINK_PLAYER_HOST | NETLINK_PLAYER_LOCAL, name);
        Report(NetLinkEventKind::PlayerLeft, oldHost, 0, oldName);
    }

    void FinishMigration()
    {
        state = State::Joined;
        hostId = successor;
        const auto old = players.find(oldHost);
        const std::string oldName = old != players.end() ? old->second.name : std::string();
        if (old != players.end())
            players.erase(old);
        for (auto& [pid, p] : players) {
            if (pid == successor)
                p.flags |= NETLINK_PLAYER_HOST;
            else
                p.flags &= ~NETLINK_PLAYER_HOST;
        }
        // Kept for a further migration, where a successor seen over loopback is looked for at this
        // host's address.
        serverAddress = server->address.host;
        const auto next = players.find(successor);
        Report(NetLinkEventKind::HostMigrated, successor, NETLINK_PLAYER_HOST,
            next != players.end() ? next->second.name : std::string());
        Report(NetLinkEventKind::PlayerLeft, oldHost, 0, oldName);
        // Sent only now that the new host has admitted this member; before that it would have
        // ignored data from the connection.
        for (const auto& [bytes, reliable] : backlog)
            SendBytes(server, bytes, reliable);
        backlog.clear();
    }

    void EndSession()
    {
        // The reset sends nothing and raises no event. The ENet host and the player table stay
        // until Close.
        if (server != nullptr)
            enet_peer_reset(server);
        server = nullptr;
        backlog.clear();
        state = State::Ended;
        Report(NetLinkEventKind::SessionEnded, hostId, 0, std::string());
    }

    // May be sent several times. A successor that is not hosting yet ignores it, and one that has
    // already admitted this member does too, because the connection then carries an id.
    void SendRejoin()
    {
        NetFrame rejoin;
        rejoin.kind = NetFrameKind::Rejoin;
        rejoin.version = NETLINK_PROTOCOL_VERSION;
        std::memcpy(rejoin.application, application, sizeof application);
        rejoin.id = localId;
        rejoin.name = name;
        SendFrame(server, rejoin, true);
        lastRejoinMs = Now();
    }

    // Deadlines: silent connections, the rejoin window, a member's move to
    // its new host.
    void Tick()
    {
        const uint32_t now = Now();
        for (auto it = unjoined.begin(); it != unjoined.end();) {
            if (now - it->second.sinceMs >= NETLINK_JOIN_DEADLINE_MS) {
                // Drop raises no event, so the entry is erased here; erase returns the next
                // position, which keeps the loop valid.
                Drop(it->first, NETLINK_DROP_SILENT);
                it = unjoined.erase(it);
            } else {
                ++it;
            }
        }
        // The signed difference also works across the wrap: with the deadline at 5 and the clock
        // at 0xFFFFFFFB it is -10, not due yet.
        if (hosting && awaitingRejoins && static_cast<int32_t>(now - rejoinDeadlineMs) >= 0) {
            // Cleared before the missing players are removed, so that the notices about them are
            // no longer saved up for others who are missing too.
            awaitingRejoins = false;
            std::vector<uint32_t> missing;
            for (const auto& [pid, p] : players)
                if (pid != localId && p.peer == nullptr)
                    missing.push_back(pid);
            // The ids were collected first because LeaveLocked erases from the map the loop above
            // walks through.
            for (uint32_t id : missing)
                LeaveLocked(id, 0);
        }
        if (state == State::Migrating) {
            if (static_cast<int32_t>(now - migrationDeadlineMs) >= 0) {
                EndSession();
            } else if (server != nullptr && server->state == ENET_PEER_STATE_CONNECTED
                && now - lastRejoinMs >= REJOIN_REPEAT_MS) {
                // The successor may not have seen the old host go yet.
                SendRejoin();
            }
        }
    }

    void HandleConnect(ENetPeer* peer)
    {
        // The member's own connection to its host is up. The first frame depends on the state:
        // Rejoin with the old id while migrating, otherwise Join.
        if (!hosting && peer == server) {
            enet_peer_timeout(peer, 0, PEER_TIMEOUT_MIN_MS, PEER_TIMEOUT_MAX_MS);
            if (state == State::Migrating) {
                SendRejoin();
                return;
            }
            NetFrame join;
            join.kind = NetFrameKind::Join;
            join.version = NETLINK_PROTOCOL_VERSION;
            std::memcpy(join.application, application, sizeof application);
            join.name = name;
            SendFrame(server, join, true);
            return;
        }
        // Anyone else: a place among those that have not joined. A member
        // keeps it too, since it may be the next host.
        AcceptConnection(peer);
    }

    void HandleReceive(ENetPeer* peer, const uint8_t* data, size_t size)
    {
        NetFrame f;
        // A frame that does not parse is dropped without an answer, and the connection stays.
        if (!ParseNetFrame(data, size, &f))
            return;
        if (hosting)
            HostReceive(peer, f);
        else if (peer == server)
            MemberReceive(f);
    }

    void HandleDisconnect(ENetPeer* peer)
    {
        unjoined.erase(peer);
        if (hosting) {
            // The id is read before the pointer is cleared, which is needed because ENet will
            // reuse this place.
            const uint32_t id = IdOf(peer);
            peer->data = nullptr;
            if (id != 0)
                LeaveLocked(id, 0);
            return;
        }
        if (peer != server)
            return;
        if (state == State::Joined) {
            StartMigration();
        } else if (state == State::Migrating) {
            // The successor was not ready yet: try again until the deadline.
            const ENetAddress address = SuccessorAddress(players[successor]);
            server = address.port != 0 ? enet_host_connect(host, &address, CHANNEL_COUNT, 0) : nullptr;
            if (server == nullptr)
                EndSession();
        } else if (state == State::Connecting) {
            // Connect polls the state and gives up as soon as it reads Refused.
            server = nullptr;
            state = State::Refused;
        }
    }

    void HandleEnet(const ENetEvent& ev)
    {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            HandleConnect(ev.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            HandleReceive(ev.peer, ev.packet->data, ev.packet->dataLength);
            // A received packet belongs to the receiver. It is freed only after handling, since
            // the parsed frame points into its data.
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            HandleDisconnect(ev.peer);
            break;
        default:
            break;
        }
    }

    // Returns the link to Idle so that it can be opened again; on a closed link it does nothing.
    // Events still pending are left for the caller to deliver or discard.
    void CloseLocked()
    {
        if (host == nullptr)
            return;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            // A fed link resets its peers, which sends nothing; a real one tells each peer that it
            // is leaving.
            if (feedOnly)
                enet_peer_reset(peer);
            else if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_disconnect_now(peer, 0);
        }
        if (!feedOnly)
            enet_host_flush(host);
        enet_host_destroy(host);
        feedOnly = false;
        clockOffsetMs = 0;
        host = nullptr;
        server = nullptr;
        players.clear();
        unjoined.clear();
        backlog.clear();
        hosting = false;
        gated = false;
        awaitingRejoins = false;
        state = State::Idle;
        localId = hostId = 0;
    }
};

NetLink::NetLink(NetLinkListener* listener)
    : m_pImpl(new Impl)
{
    m_pImpl->listener = listener;
}

NetLink::~NetLink()
{
    Close();
}

bool NetLink::Host(uint16_t port, const uint8_t application[16], const char* playerName, uint16_t* boundPort)
{
    if (!EnsureEnet() || application == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        // A link carries one session at a time; it has to be closed before it is opened again.
        if (m_pImpl->host != nullptr)
            return false;
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        m_pImpl->host = enet_host_create(&address, PEER_PLACES, CHANNEL_COUNT, 0, 0);
        if (m_pImpl->host == nullptr)
            return false;
        // With port 0 the system picks a free one, and ENet's host record holds the port actually
        // bound.
        if (boundPort != nullptr)
            *boundPort = m_pImpl->host->address.port;
        m_pImpl->hosting = true;
        m_pImpl->state = Impl::State::Joined;
        m_pImpl->localId = m_pImpl->hostId = HOST_PLAYER_ID;
        m_pImpl->nextId = HOST_PLAYER_ID + 1;
        std::memcpy(m_pImpl->application, application, sizeof m_pImpl->application);
        m_pImpl->name = CutName(playerName);
        Impl::Player self;
        self.name = m_pImpl->name;
        self.flags = NETLINK_PLAYER_LOCAL | NETLINK_PLAYER_HOST;
        // The host sits in its own table, so newcomers are told of it in the same loop as of the
        // other players.
        m_pImpl->players[HOST_PLAYER_ID] = self;
        m_pImpl->Report(NetLinkEventKind::PlayerJoined, HOST_PLAYER_ID, self.flags, self.name);
    }
    // Called outside the block above because Flush takes the same mutex.
    m_pImpl->Flush();
    return true;
}

// Blocks until the host has welcomed this member, the attempt fails or the time runs out. With
// selfService the loop drives the link itself; without it another thread must be calling Service,
// or the state does not change. Success means that Welcome has arrived; the list of players may
// still be on its way.
bool NetLink::Connect(const char* hostName, uint16_t port, const uint8_t application[16],
    const char* playerName, uint32_t timeoutMs, bool selfService)
{
    if (!EnsureEnet() || hostName == nullptr || hostName[0] == '\0' || port == 0 || application == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        if (m_pImpl->host != nullptr)
            return false;
        ENetAddress address;
        if (enet_address_set_host(&address, hostName) != 0)
            return false;
        address.port = port;
        // A socket of its own port that can take connections: this member
        // may become the host.
        ENetAddress local;
        local.host = ENET_HOST_ANY;
        local.port = 0;
        m_pImpl->host = enet_host_create(&local, PEER_PLACES, CHANNEL_COUNT, 0, 0);
        if (m_pImpl->host == nullptr)
            return false;
        std::memcpy(m_pImpl->application, application, sizeof m_pImpl->application);
        m_pImpl->name = CutName(playerName);
        m_pImpl->state = Impl::State::Connecting;
        m_pImpl->serverAddress = address.host;
        m_pImpl->server = enet_host_connect(m_pImpl->host, &address, CHANNEL_COUNT, 0);
        if (m_pImpl->server == nullptr) {
            m_pImpl->CloseLocked();
            return false;
        }
        // Puts the connection request on the wire now instead of at the next pass of Service.
        enet_host_flush(m_pImpl->host);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (selfService)
            Service();
        {
            // Taken anew in each round and released before the sleep, so that a servicing thread
            // gets its turn.
            std::lock_guard<std::mutex> guard(m_pImpl->lock);
            if (m_pImpl->state == Impl::State::Joined)
                break;
            if (m_pImpl->state != Impl::State::Connecting || std::chrono::steady_clock::now() >= deadline) {
                m_pImpl->CloseLocked();
                m_pImpl->pending.clear();
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_pImpl->Flush();
    return true;
}

int NetLink::Send(uint32_t to, const void* data, size_t size, bool reliable, bool loopback)
{
    // Eight bytes are reserved for the header, enough for the six of a Data frame and the five of
    // a Relay, so the encoded frame stays within NETLINK_FRAME_MAX.
    if (data == nullptr || size == 0 || size > NETLINK_FRAME_MAX - 8)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        Impl& d = *m_pImpl;
        const bool moving = d.state == Impl::State::Migrating;
        if (d.host == nullptr || (d.state != Impl::State::Joined && !moving))
            return -1;
        const bool toSelf = to == d.localId;
        if (to != 0 && !toSelf && d.players.count(to) == 0)
            return -1;
        // The host encodes a Relay in its own name, since its members accept data in no other
        // form. A member sends Data to the host, which passes it on.
        if (d.hosting) {
            NetFrame relay;
            relay.kind = NetFrameKind::Relay;
            relay.id = d.localId;
            relay.payload = bytes;
            relay.payloadSize = size;
            const std::vector<uint8_t> out = FormatNetFrame(relay);
            for (auto& [pid, p] : d.players)
                if (to == 0 || pid == to)
                    d.SendToPlayer(pid, p, out, reliable);
        } else if (!toSelf) {
            NetFrame frame;
            frame.kind = NetFrameKind::Data;
            frame.id = to;
            frame.payload = bytes;
            frame.payloadSize = size;
            if (!moving)
                d.SendFrame(d.server, frame, reliable);
            else if (d.backlog.size() < MIGRATION_BACKLOG_MAX)
                // It goes to the new host once this member has rejoined.
                d.backlog.emplace_back(FormatNetFrame(frame), reliable);
        }
        // The sender's own copy is reported on the spot and does not travel to the host and back.
        if (loopback && (to == 0 || toSelf))
            d.Report(NetLinkEventKind::Received, d.localId, 0, d.name, bytes, size);
        // The servicing thread puts what waits on the wire at its next pass
        // (within a millisecond); one datagram then carries many messages.
    }
    m_pImpl->Flush();
    // Zero says that the message was accepted, not that it has arrived.
    return 0;
}

void NetLink::SetRelayGate(bool gated)
{
    // Closing the link clears the gate, so it has to be set again for the next session.
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    m_pImpl->gated = gated;
}

// Lets a message held by the gate travel on to the other players; from and loopback are the player
// and relayLoopback of its event. It fails when that player has left in the meantime. Nothing is
// reported here, so no Flush is needed.
int NetLink::Relay(uint32_t from, const void* data, size_t size, bool loopback)
{
    if (data == nullptr || size == 0 || size > NETLINK_FRAME_MAX - 8)
        return -1;
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    Impl& d = *m_pImpl;
    if (d.host == nullptr || !d.hosting || from == d.localId || d.players.count(from) == 0)
        return -1;
    d.RelayLocked(from, static_cast<const uint8_t*>(data), size, 0, loopback);
    return 0;
}

void NetLink::Service()
{
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        if (m_pImpl->host == nullptr)
            return;
        // The zero timeout makes ENet return at once when nothing is waiting. What exceeds 256
        // events stays for the next call, and Tick still gets its turn.
        ENetEvent ev;
        // Bounded, so a flood of packets cannot hold the lock for ever.
        for (int i = 0; i < 256 && m_pImpl->host != nullptr && enet_host_service(m_pImpl->host, &ev, 0) > 0;
             ++i)
            m_pImpl->HandleEnet(ev);
        if (m_pImpl->host != nullptr)
            m_pImpl->Tick();
    }
    m_pImpl->Flush();
}

// Sets up a link whose events come from Feed instead of the network. It starts in the same state
// as Host or Connect would, but does not wait for an answer, and unlike Host it reports no
// PlayerJoined for itself.
bool NetLink::OpenForFeed(bool member, const uint8_t application[16], const char* playerName)
{
    if (!EnsureEnet() || application == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        Impl& d = *m_pImpl;
        if (d.host != nullptr)
            return false;
        ENetAddress local;
        local.host = LOOPBACK_ADDRESS;
        local.port = 0;
        d.host = enet_host_create(&local, PEER_PLACES, CHANNEL_COUNT, 0, 0);
        if (d.host == nullptr)
            return false;
        d.feedOnly = true;
        std::memcpy(d.application, application, sizeof d.application);
        d.name = CutName(playerName);
        if (member) {
            // Queued only: the fed link is never serviced, so nothing is sent.
            ENetAddress address;
            address.host = LOOPBACK_ADDRESS;
            address.port = 9;
            d.state = Impl::State::Connecting;
            d.serverAddress = address.host;
            d.server = enet_host_connect(d.host, &address, CHANNEL_COUNT, 0);
            if (d.server == nullptr) {
                d.CloseLocked();
                return false;
            }
        } else {
            d.hosting = true;
            d.state = Impl::State::Joined;
            d.localId = d.hostId = HOST_PLAYER_ID;
            Impl::Player self;
            self.name = d.name;
            self.flags = NETLINK_PLAYER_LOCAL | NETLINK_PLAYER_HOST;
            d.players[HOST_PLAYER_ID] = self;
        }
    }
    return true;
}

void NetLink::Feed(FeedKind kind, size_t connection, const uint8_t* data, size_t size, uint32_t laterMs)
{
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        Impl& d = *m_pImpl;
        if (d.host == nullptr)
            return;
        // On a host the number picks one of ENet's places and wraps round: with 8 places,
        // connection 10 is place 2. A member's events go to its server connection while it has
        // one.
        ENetPeer* peer
            = d.hosting || d.server == nullptr ? &d.host->peers[connection % d.host->peerCount] : d.server;
        switch (kind) {
        case FeedKind::Connect:
            d.HandleConnect(peer);
            break;
        case FeedKind::Receive:
            d.HandleReceive(peer, data, size);
            break;
        case FeedKind::Disconnect:
            d.HandleDisconnect(peer);
            break;
        case FeedKind::Tick:
            break;
        }
        // The clock moves after the event has been handled, so Tick sees deadlines that ran out in
        // the time that followed it.
        d.clockOffsetMs += laterMs;
        if (d.host != nullptr)
            d.Tick();
    }
    m_pImpl->Flush();
}

void NetLink::Close()
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    m_pImpl->CloseLocked();
    // Events not yet delivered are discarded, so closing a link does not call the listener.
    m_pImpl->pending.clear();
}

uint32_t NetLink::GetLocalId() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->localId;
}

bool NetLink::IsHost() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    // Turns true for a member when it takes over from a lost host.
    return m_pImpl->hosting;
}

std::vector<uint32_t> NetLink::GetPlayerIds() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    // Ascending ids, which is the order of joining.
    std::vector<uint32_t> ids;
    for (const auto& entry : m_pImpl->players)
        ids.push_back(entry.first);
    return ids;
}

bool NetLink::GetRoundTrip(uint32_t player, uint32_t* ms) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    const Impl& d = *m_pImpl;
    const auto it = d.players.find(player);
    if (ms == nullptr || it == d.players.end() || player == d.localId)
        return false;
    // A member reaches everyone through its host, so the host's round trip
    // stands for every other player's.
    const ENetPeer* peer = d.hosting ? it->second.peer : d.server;
    // Null on the host for a member that has yet to rejoin, and on a member that has lost its
    // server.
    if (peer == nullptr)
        return false;
    *ms = peer->roundTripTime;
    return true;
}

size_t NetLink::GetUnjoinedCount() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->unjoined.size();
}

} // namespace port
