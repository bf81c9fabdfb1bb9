#include "port/NetLink.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace port {

namespace {

constexpr uint32_t HOST_PLAYER_ID = 1;
constexpr uint8_t CHANNEL_RELIABLE = 0;
constexpr uint8_t CHANNEL_UNRELIABLE = 1;
constexpr size_t CHANNEL_COUNT = 2;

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
    const uint8_t* Rest() const { return m_p; }
    size_t Left() const { return m_nLeft; }

private:
    const uint8_t* m_p;
    size_t m_nLeft;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    const size_t n = name.size() < NETLINK_NAME_MAX ? name.size() : NETLINK_NAME_MAX;
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
}

std::string CutName(const char* name)
{
    std::string s = name != nullptr ? name : "";
    if (s.size() > NETLINK_NAME_MAX)
        s.resize(NETLINK_NAME_MAX);
    return s;
}

} // namespace

bool ParseNetFrame(const uint8_t* data, size_t size, NetFrame* frame)
{
    if (data == nullptr || frame == nullptr || size == 0 || size > NETLINK_FRAME_MAX)
        return false;
    FrameReader in(data, size);
    NetFrame f;
    uint8_t kind = 0;
    in.U8(&kind);
    f.kind = static_cast<NetFrameKind>(kind);
    bool ok;
    switch (f.kind) {
    case NetFrameKind::Join:
        ok = in.U32(&f.version) && in.Bytes(f.application, sizeof f.application) && in.Name(&f.name);
        break;
    case NetFrameKind::Welcome:
        ok = in.U32(&f.id) && in.U32(&f.hostId) && f.id != 0 && f.hostId != 0;
        break;
    case NetFrameKind::Refuse:
        ok = in.U32(&f.reason);
        break;
    case NetFrameKind::PlayerCreate:
        ok = in.U32(&f.id) && in.U32(&f.flags) && in.Name(&f.name) && f.id != 0;
        break;
    case NetFrameKind::PlayerDestroy:
        ok = in.U32(&f.id) && in.U32(&f.reason) && f.id != 0;
        break;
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

struct NetLink::Impl
{
    enum class State { Idle, Connecting, Joined, Refused, Ended };

    struct Player
    {
        std::string name;
        uint32_t flags = 0;
        ENetPeer* peer = nullptr; // the host's connection to a member
    };

    NetLinkListener* listener = nullptr;
    mutable std::mutex lock;
    ENetHost* host = nullptr;
    ENetPeer* server = nullptr; // a member's connection to its host
    bool hosting = false;
    State state = State::Idle;
    uint32_t localId = 0;
    uint32_t hostId = 0;
    uint32_t nextId = HOST_PLAYER_ID + 1;
    uint8_t application[16] = {};
    std::string name;
    std::map<uint32_t, Player> players;
    // Reports gathered under the lock, handed to the listener after it.
    std::vector<NetLinkEvent> pending;

    static uint32_t IdOf(const ENetPeer* peer)
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
    }

    void SendFrame(ENetPeer* peer, const NetFrame& frame, bool reliable)
    {
        const std::vector<uint8_t> bytes = FormatNetFrame(frame);
        ENetPacket* packet
            = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr)
            return;
        if (enet_peer_send(peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) != 0)
            enet_packet_destroy(packet);
    }

    void Report(NetLinkEventKind kind, uint32_t player, uint32_t flags, const std::string& who,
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
    }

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

    // What the host makes of a frame from one of its connections.
    void HostReceive(ENetPeer* peer, const NetFrame& f)
    {
        const uint32_t sender = IdOf(peer);
        if (sender == 0) {
            if (f.kind != NetFrameKind::Join)
                return;
            NetFrame answer;
            answer.kind = NetFrameKind::Refuse;
            if (f.version != NETLINK_PROTOCOL_VERSION)
                answer.reason = NETLINK_REFUSE_VERSION;
            else if (std::memcmp(f.application, application, sizeof application) != 0)
                answer.reason = NETLINK_REFUSE_APPLICATION;
            else if (players.size() >= NETLINK_PLAYERS_MAX)
                answer.reason = NETLINK_REFUSE_FULL;
            if (answer.reason != 0) {
                SendFrame(peer, answer, true);
                enet_peer_disconnect_later(peer, answer.reason);
                return;
            }
            const uint32_t id = nextId++;
            peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
            Player joined;
            joined.name = f.name;
            joined.peer = peer;
            NetFrame welcome;
            welcome.kind = NetFrameKind::Welcome;
            welcome.id = id;
            welcome.hostId = localId;
            SendFrame(peer, welcome, true);
            players[id] = joined;
            // The newcomer hears of everyone, itself included; the others of it.
            for (const auto& [pid, p] : players) {
                NetFrame create;
                create.kind = NetFrameKind::PlayerCreate;
                create.id = pid;
                create.flags = pid == localId ? NETLINK_PLAYER_HOST : 0;
                create.name = p.name;
                SendFrame(peer, create, true);
                if (p.peer != nullptr && pid != id) {
                    NetFrame told;
                    told.kind = NetFrameKind::PlayerCreate;
                    told.id = id;
                    told.name = joined.name;
                    SendFrame(p.peer, told, true);
                }
            }
            Report(NetLinkEventKind::PlayerJoined, id, 0, joined.name);
            return;
        }
        if (f.kind != NetFrameKind::Data)
            return;
        const auto from = players.find(sender);
        if (from == players.end())
            return;
        NetFrame relay;
        relay.kind = NetFrameKind::Relay;
        relay.id = sender;
        relay.payload = f.payload;
        relay.payloadSize = f.payloadSize;
        const bool reliable = true;
        if (f.id == 0 || f.id == localId)
            Report(NetLinkEventKind::Received, sender, 0, from->second.name, f.payload, f.payloadSize);
        for (const auto& [pid, p] : players) {
            if (p.peer == nullptr)
                continue;
            const bool addressed = f.id == 0 ? (pid != sender || f.loopback) : pid == f.id;
            if (addressed && (pid != sender || f.loopback))
                SendFrame(p.peer, relay, reliable);
        }
    }

    void MemberReceive(const NetFrame& f)
    {
        switch (f.kind) {
        case NetFrameKind::Welcome:
            if (state == State::Connecting) {
                localId = f.id;
                hostId = f.hostId;
                state = State::Joined;
            }
            break;
        case NetFrameKind::Refuse:
            if (state == State::Connecting)
                state = State::Refused;
            break;
        case NetFrameKind::PlayerCreate: {
            if (state != State::Joined || players.count(f.id) != 0 || players.size() >= NETLINK_PLAYERS_MAX)
                break;
            Player p;
            p.name = f.name;
            p.flags
                = (f.id == localId ? NETLINK_PLAYER_LOCAL : 0) | (f.id == hostId ? NETLINK_PLAYER_HOST : 0);
            players[f.id] = p;
            Report(NetLinkEventKind::PlayerJoined, f.id, p.flags, p.name);
            break;
        }
        case NetFrameKind::PlayerDestroy: {
            const auto it = players.find(f.id);
            if (it == players.end())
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
            Report(NetLinkEventKind::Received, f.id, 0, it != players.end() ? it->second.name : std::string(),
                f.payload, f.payloadSize);
            break;
        }
        default:
            break;
        }
    }

    void HandleEnet(const ENetEvent& ev)
    {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (hosting) {
                ev.peer->data = nullptr;
            } else if (ev.peer == server) {
                NetFrame join;
                join.kind = NetFrameKind::Join;
                join.version = NETLINK_PROTOCOL_VERSION;
                std::memcpy(join.application, application, sizeof application);
                join.name = name;
                SendFrame(server, join, true);
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            NetFrame f;
            if (ParseNetFrame(ev.packet->data, ev.packet->dataLength, &f)) {
                if (hosting)
                    HostReceive(ev.peer, f);
                else if (ev.peer == server)
                    MemberReceive(f);
            }
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (hosting) {
                const uint32_t id = IdOf(ev.peer);
                ev.peer->data = nullptr;
                const auto it = players.find(id);
                if (id == 0 || it == players.end())
                    break;
                const std::string who = it->second.name;
                players.erase(it);
                for (const auto& [pid, p] : players) {
                    if (p.peer == nullptr)
                        continue;
                    NetFrame gone;
                    gone.kind = NetFrameKind::PlayerDestroy;
                    gone.id = id;
                    SendFrame(p.peer, gone, true);
                }
                Report(NetLinkEventKind::PlayerLeft, id, 0, who);
            } else if (ev.peer == server) {
                server = nullptr;
                if (state == State::Joined) {
                    state = State::Ended;
                    Report(NetLinkEventKind::SessionEnded, hostId, 0, std::string());
                } else if (state == State::Connecting) {
                    state = State::Refused;
                }
            }
            break;
        default:
            break;
        }
    }

    void CloseLocked()
    {
        if (host == nullptr)
            return;
        for (size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_disconnect_now(peer, 0);
        }
        enet_host_flush(host);
        enet_host_destroy(host);
        host = nullptr;
        server = nullptr;
        players.clear();
        hosting = false;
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
        if (m_pImpl->host != nullptr)
            return false;
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        m_pImpl->host = enet_host_create(&address, NETLINK_PLAYERS_MAX, CHANNEL_COUNT, 0, 0);
        if (m_pImpl->host == nullptr)
            return false;
        if (boundPort != nullptr)
            *boundPort = m_pImpl->host->address.port;
        m_pImpl->hosting = true;
        m_pImpl->state = Impl::State::Joined;
        m_pImpl->localId = m_pImpl->hostId = HOST_PLAYER_ID;
        std::memcpy(m_pImpl->application, application, sizeof m_pImpl->application);
        m_pImpl->name = CutName(playerName);
        Impl::Player self;
        self.name = m_pImpl->name;
        self.flags = NETLINK_PLAYER_LOCAL | NETLINK_PLAYER_HOST;
        m_pImpl->players[HOST_PLAYER_ID] = self;
        m_pImpl->Report(NetLinkEventKind::PlayerJoined, HOST_PLAYER_ID, self.flags, self.name);
    }
    m_pImpl->Flush();
    return true;
}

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
        m_pImpl->host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
        if (m_pImpl->host == nullptr)
            return false;
        std::memcpy(m_pImpl->application, application, sizeof m_pImpl->application);
        m_pImpl->name = CutName(playerName);
        m_pImpl->state = Impl::State::Connecting;
        m_pImpl->server = enet_host_connect(m_pImpl->host, &address, CHANNEL_COUNT, 0);
        if (m_pImpl->server == nullptr) {
            m_pImpl->CloseLocked();
            return false;
        }
        enet_host_flush(m_pImpl->host);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (selfService)
            Service();
        {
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
    if (data == nullptr || size == 0 || size > NETLINK_FRAME_MAX - 8)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        Impl& d = *m_pImpl;
        if (d.host == nullptr || d.state != Impl::State::Joined)
            return -1;
        const bool toSelf = to == d.localId;
        if (to != 0 && !toSelf && d.players.count(to) == 0)
            return -1;
        if (d.hosting) {
            NetFrame relay;
            relay.kind = NetFrameKind::Relay;
            relay.id = d.localId;
            relay.payload = bytes;
            relay.payloadSize = size;
            for (const auto& [pid, p] : d.players)
                if (p.peer != nullptr && (to == 0 || pid == to))
                    d.SendFrame(p.peer, relay, reliable);
        } else if (!toSelf) {
            NetFrame frame;
            frame.kind = NetFrameKind::Data;
            frame.id = to;
            frame.payload = bytes;
            frame.payloadSize = size;
            d.SendFrame(d.server, frame, reliable);
        }
        if (loopback && (to == 0 || toSelf))
            d.Report(NetLinkEventKind::Received, d.localId, 0, d.name, bytes, size);
        // The servicing thread puts what waits on the wire at its next pass
        // (within a millisecond); one datagram then carries many messages.
    }
    m_pImpl->Flush();
    return 0;
}

void NetLink::Service()
{
    {
        std::lock_guard<std::mutex> guard(m_pImpl->lock);
        if (m_pImpl->host == nullptr)
            return;
        ENetEvent ev;
        // Bounded, so a flood of packets cannot hold the lock for ever.
        for (int i = 0; i < 256 && m_pImpl->host != nullptr && enet_host_service(m_pImpl->host, &ev, 0) > 0;
             ++i)
            m_pImpl->HandleEnet(ev);
    }
    m_pImpl->Flush();
}

void NetLink::Close()
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    m_pImpl->CloseLocked();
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
    return m_pImpl->hosting;
}

std::vector<uint32_t> NetLink::GetPlayerIds() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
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
    if (peer == nullptr)
        return false;
    *ms = peer->roundTripTime;
    return true;
}

} // namespace port
