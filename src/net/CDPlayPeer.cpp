/*
 * Runs one network peer on a service thread and turns what its link reports into queued records.
 * Start creates the thread, whose Run builds the link and services it until stopped; Host and
 * Connect need that link, so Start has to succeed first. Link events arrive in OnNetLinkEvent,
 * which updates the player map and passes records through the subscription mask in Enqueue, and
 * PopMessage hands them to the reader. The map and the queue each have their own mutex, and the
 * contexts in the map are reference counted.
 */
#include "net/CDPlayPeer.h"

#include "engine/PLog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

// The mask bits of the subscribable messages, by bit.
const uint32_t c_aMaskMessages[19] = {
    DPN_MSGID_APPLICATION_DESC,
    DPN_MSGID_ADD_PLAYER_TO_GROUP,
    DPN_MSGID_ASYNC_OP_COMPLETE,
    DPN_MSGID_CONNECT_COMPLETE,
    DPN_MSGID_CREATE_GROUP,
    DPN_MSGID_CREATE_PLAYER,
    DPN_MSGID_DESTROY_PLAYER,
    DPN_MSGID_DESTROY_GROUP,
    DPN_MSGID_ENUM_HOSTS_QUERY,
    DPN_MSGID_ENUM_HOSTS_RESPONSE,
    DPN_MSGID_GROUP_INFO,
    DPN_MSGID_HOST_MIGRATE,
    DPN_MSGID_INDICATE_CONNECT,
    DPN_MSGID_INDICATED_CONNECT_ABORTED,
    DPN_MSGID_PEER_INFO,
    DPN_MSGID_REMOVE_PLAYER_FROM_GROUP,
    DPN_MSGID_RETURN_BUFFER,
    DPN_MSGID_SEND_COMPLETE,
    DPN_MSGID_TERMINATE_SESSION,
};

constexpr uint32_t c_nStartLimitMs = 5000;
constexpr uint32_t c_nConnectLimitMs = 5000;

// Cuts at 32 characters, leaving the last of the 33 bytes for the terminator.
void CopyName(char (&out)[33], const std::string& name)
{
    std::snprintf(out, sizeof out, "%.32s", name.c_str());
}

} // namespace

CDPlayPeer::CDPlayPeer() = default;

// The service loop is stopped first, because a running link could still add players and records
// while they are being freed.
CDPlayPeer::~CDPlayPeer()
{
    Stop(true);
    FlushQueue();
    ReleasePlayers();
}

// The map is swapped out under the lock and worked through outside it, so the owner's
// DetachPlayerData can call GetPlayerContext without locking m_csPlayers twice.
void CDPlayPeer::ReleasePlayers()
{
    std::map<DPNID, CNetPlayerContext*> players;
    {
        std::lock_guard<std::mutex> lock(m_csPlayers);
        players.swap(m_Players);
    }
    for (auto& entry : players) {
        if (m_pOwner != nullptr)
            m_pOwner->DetachPlayerData(entry.second);
        entry.second->Release();
    }
}

// The position in c_aMaskMessages is the bit number: DPN_MSGID_CREATE_PLAYER at index 5 is mask
// value 0x20. Reordering the array would change what existing masks mean.
int CDPlayPeer::MaskBitOf(uint32_t messageId)
{
    for (int bit = 0; bit < 19; ++bit)
        if (c_aMaskMessages[bit] == messageId)
            return bit;
    return -1;
}

bool CDPlayPeer::IsMessageEnabled(uint32_t messageId) const
{
    const int bit = MaskBitOf(messageId);
    // Testing the bit first keeps -1 out of the shift; ids without a bit count as disabled.
    return bit >= 0 && (m_MessageMask.load() & (1u << bit)) != 0;
}

// The owner is set before the thread exists, since events may arrive as soon as the link runs.
// Success means that Run has built the link; if that allocation fails, m_bRunning stays false and
// this returns false after the full 5 seconds.
bool CDPlayPeer::Start(CNetPeerOwner* owner)
{
    m_pOwner = owner;
    if (!Create(nullptr, 0, false))
        return false;
    const auto start = std::chrono::steady_clock::now();
    while (!m_bRunning) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(c_nStartLimitMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

uint32_t CDPlayPeer::Run()
{
    m_pLink.reset(new (std::nothrow) port::NetLink(this));
    if (!m_pLink)
        return 0;
    // Set only after the link exists, because Start takes it as the sign that the link is ready.
    m_bRunning = true;
    // The link never blocks; a millisecond's wait between services keeps the
    // added latency small without spinning a core.
    while (!StopRequested(1)) {
        WaitWhileSuspended();
        m_pLink->Service();
    }
    // The link object stays allocated after closing; from then on it is m_bConnected that makes
    // SendTo refuse.
    m_pLink->Close();
    m_bConnected = false;
    m_bRunning = false;
    return 1;
}

bool CDPlayPeer::Host(
    const char* sessionName, const char* playerName, const uint8_t* application, uint32_t port)
{
    // The range test comes before the cast to 16 bits, where 65536 would turn into 0.
    if (sessionName == nullptr || sessionName[0] == '\0' || port == 0 || port > 0xFFFF
        || application == nullptr)
        return false;
    if (!m_pLink || NetFailed(SetPeerInfo(playerName)))
        return false;
    if (!m_pLink->Host(static_cast<uint16_t>(port), application, m_szPeerName, nullptr)) {
        LogPrintf("Network: cannot host a session on port %u\n", port);
        return false;
    }
    m_dpnidLocal = m_pLink->GetLocalId();
    m_bConnected = true;
    return true;
}

bool CDPlayPeer::Connect(
    const char* hostName, const char* playerName, const uint8_t* application, uint32_t port)
{
    if (hostName == nullptr || hostName[0] == '\0' || port == 0 || port > 0xFFFF || application == nullptr)
        return false;
    if (std::strlen(hostName) > 63)
        return false;
    if (!m_pLink || NetFailed(SetPeerInfo(playerName)))
        return false;
    if (!m_pLink->Connect(hostName, static_cast<uint16_t>(port), application, m_szPeerName, c_nConnectLimitMs,
            !m_bRunning)) {
        LogPrintf("Network: cannot join the session at %s port %u\n", hostName, port);
        return false;
    }
    // The host's welcome gave the id before anyone's creation is reported.
    m_dpnidLocal = m_pLink->GetLocalId();
    m_bConnected = true;
    return true;
}

HRESULT CDPlayPeer::SetPeerInfo(const char* playerName)
{
    if (playerName == nullptr || playerName[0] == '\0')
        return E_FAIL;
    std::snprintf(m_szPeerName, sizeof m_szPeerName, "%.259s", playerName);
    return S_OK;
}

// Only 0 and 2 add a flag; 1 and other values leave the flags as given.
uint32_t CDPlayPeer::SendFlagsFor(uint32_t flags, int priority)
{
    if (priority == 0)
        flags |= DPNSEND_PRIORITY_LOW;
    else if (priority == 2)
        flags |= DPNSEND_PRIORITY_HIGH;
    return flags;
}

// Returns E_INVALIDARG for no data, DPNERR_NOCONNECTION outside a session and DPNERR_INVALIDPLAYER
// for whatever failure the link reports. The counters grow only after the link has accepted the
// message.
HRESULT CDPlayPeer::SendTo(
    const void* data, uint32_t size, uint32_t flags, DPNID to, uint32_t timeoutMs, int priority)
{
    (void)timeoutMs;
    if (data == nullptr || size == 0)
        return E_INVALIDARG;
    if (!m_pLink || !m_bConnected)
        return DPNERR_NOCONNECTION;
    flags = SendFlagsFor(flags, priority);
    // Guaranteed sends keep their order on the reliable channel, so a high
    // priority cannot overtake there; the link flushes every send at once.
    const int rc
        = m_pLink->Send(to, data, size, (flags & DPNSEND_GUARANTEED) != 0, (flags & DPNSEND_NOLOOPBACK) == 0);
    if (rc != 0)
        return DPNERR_INVALIDPLAYER;
    m_nBytesSent += size;
    ++m_nMessagesSent;
    // Clamps to three counters: -1 counts under 0, 1 under 1 and 7 under 2.
    ++m_anSentAt[priority <= 0 ? 0 : priority >= 2 ? 2 : 1];
    return S_OK;
}

// Before the link exists the request is dropped, not remembered.
void CDPlayPeer::SetRelayGate(bool gated)
{
    if (m_pLink)
        m_pLink->SetRelayGate(gated);
}

// Records with nothing to relay return S_OK, so a caller can pass any received record without
// testing it first. The pending and loopback marks were copied from the link's event in
// OnNetLinkEvent.
HRESULT CDPlayPeer::Relay(const CNetMsgReceive& record)
{
    if (!record.m_bRelayPending || record.m_Data.empty())
        return S_OK;
    if (!m_pLink
        || m_pLink->Relay(
               record.m_dpnidSender, record.m_Data.data(), record.m_Data.size(), record.m_bRelayLoopback)
            != 0)
        return DPNERR_INVALIDPLAYER;
    return S_OK;
}

// The reference is added while the lock is held, so a player leaving at the same moment cannot
// free the context in between. On S_OK the caller owns that reference and must Release it.
HRESULT CDPlayPeer::GetPlayerContext(DPNID player, CNetPlayerContext** context)
{
    if (context == nullptr)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_csPlayers);
    const auto it = m_Players.find(player);
    if (it == m_Players.end()) {
        *context = nullptr;
        return DPNERR_INVALIDPLAYER;
    }
    it->second->AddRef();
    *context = it->second;
    return S_OK;
}

HRESULT CDPlayPeer::GetConnectionInfo(DPNID player, CNetConnectionInfo* info)
{
    if (player == 0 || info == nullptr)
        return E_INVALIDARG;
    // Reset before the lookup, so a player without a round trip leaves no old values behind.
    info->m_Info = DPN_CONNECTION_INFO();
    uint32_t rtt = 0;
    if (!m_pLink || !m_pLink->GetRoundTrip(player, &rtt))
        return DPNERR_INVALIDPLAYER;
    info->m_Info.dwRoundTripLatencyMS = rtt;
    return S_OK;
}

// Gives a snapshot of the ids in ascending order; a player may leave before the caller uses one.
// Without DPNENUM_PLAYERS the result is an empty list and S_OK.
HRESULT CDPlayPeer::EnumPlayers(std::vector<DPNID>* players, uint32_t flags)
{
    if (players == nullptr)
        return E_INVALIDARG;
    players->clear();
    if ((flags & DPNENUM_PLAYERS) == 0)
        return S_OK;
    std::lock_guard<std::mutex> lock(m_csPlayers);
    for (const auto& entry : m_Players)
        players->push_back(entry.first);
    return S_OK;
}

// Takes ownership in every case: a record that is not queued is deleted here, so callers must not
// touch it after the call.
bool CDPlayPeer::Enqueue(CNetQueuedMessage* message)
{
    if (message == nullptr)
        return false;
    // Received data bypasses the mask: its id is not in c_aMaskMessages and would count as
    // disabled.
    if (message->m_dwMessageId != DPN_MSGID_RECEIVE && !IsMessageEnabled(message->m_dwMessageId)) {
        delete message;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_csQueue);
    try {
        m_Queue.push_back(message);
    } catch (const std::bad_alloc&) {
        delete message;
        return false;
    }
    ++m_nQueued;
    return true;
}

// Hands out the oldest record first, or null when the queue is empty. The caller becomes the owner
// and has to delete the record.
CNetQueuedMessage* CDPlayPeer::PopMessage()
{
    std::lock_guard<std::mutex> lock(m_csQueue);
    if (m_Queue.empty())
        return nullptr;
    CNetQueuedMessage* message = m_Queue.front();
    m_Queue.pop_front();
    --m_nQueued;
    return message;
}

void CDPlayPeer::FlushQueue()
{
    std::lock_guard<std::mutex> lock(m_csQueue);
    for (CNetQueuedMessage* message : m_Queue)
        delete message;
    m_Queue.clear();
    m_nQueued = 0;
}

// Joins, departures and host changes update the player map before their record is queued, so a
// reader who takes the record finds the map already changed. When a record cannot be allocated,
// the map change stands without one.
void CDPlayPeer::OnNetLinkEvent(const port::NetLinkEvent& event)
{
    switch (event.kind) {
    case port::NetLinkEventKind::PlayerJoined: {
        auto* context = new (std::nothrow) CNetPlayerContext;
        if (context == nullptr)
            return;
        context->m_dpnid = event.player;
        context->m_dwFlags = event.flags;
        CopyName(context->m_szName, event.name);
        // Owner data is attached before the context enters the map, so no other thread can find
        // the context there without it.
        if (m_pOwner != nullptr)
            m_pOwner->AttachPlayerData(context);
        context->m_nRefCount = 1;
        // Copied now, because after the swap below the local no longer points to this new context.
        const std::string name = context->m_szName;
        {
            std::lock_guard<std::mutex> lock(m_csPlayers);
            // The swap leaves null in the local for a new id, or the replaced context for a
            // repeated one.
            std::swap(m_Players[event.player], context);
        }
        // An id the link reported twice: the older context goes.
        if (context != nullptr) {
            if (m_pOwner != nullptr)
                m_pOwner->DetachPlayerData(context);
            context->Release();
        }
        if ((event.flags & DPNPLAYER_LOCAL) != 0)
            m_dpnidLocal = event.player;
        auto* record = new (std::nothrow) CNetMsgPlayer(DPN_MSGID_CREATE_PLAYER);
        if (record != nullptr) {
            record->m_dpnidPlayer = event.player;
            record->m_sPlayerName = name;
            Enqueue(record);
        }
        break;
    }
    case port::NetLinkEventKind::PlayerLeft: {
        // Erasing the entry hands the map's reference to this local; it is released only after the
        // record has copied the name.
        CNetPlayerContext* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_csPlayers);
            const auto it = m_Players.find(event.player);
            if (it != m_Players.end()) {
                context = it->second;
                m_Players.erase(it);
            }
        }
        auto* record = new (std::nothrow) CNetMsgPlayer(DPN_MSGID_DESTROY_PLAYER);
        if (record != nullptr) {
            record->m_dpnidPlayer = event.player;
            record->m_dwReason = event.reason;
            record->m_sPlayerName = context != nullptr ? context->m_szName : event.name.substr(0, 32);
            Enqueue(record);
        }
        if (context != nullptr) {
            if (m_pOwner != nullptr)
                m_pOwner->DetachPlayerData(context);
            context->Release();
        }
        break;
    }
    case port::NetLinkEventKind::Received: {
        auto* record = new (std::nothrow) CNetMsgReceive;
        if (record == nullptr)
            return;
        record->m_dpnidSender = event.player;
        record->m_Data = event.payload;
        record->m_bRelayPending = event.relayPending;
        record->m_bRelayLoopback = event.relayLoopback;
        CNetPlayerContext* context = nullptr;
        // An unknown sender leaves the name unset; the data is queued all the same.
        if (!NetFailed(GetPlayerContext(event.player, &context)) && context != nullptr) {
            record->m_sSenderName = context->m_szName;
            context->Release();
        }
        Enqueue(record);
        break;
    }
    case port::NetLinkEventKind::HostMigrated: {
        // The new host's context says so from now on; the old host's
        // departure follows as its own record.
        std::string name = event.name.substr(0, 32);
        {
            std::lock_guard<std::mutex> lock(m_csPlayers);
            for (auto& entry : m_Players) {
                // Clearing the flag on everyone else keeps at most one player marked as host. If
                // the new host is not in the map, the event's own name is used.
                if (entry.first == event.player) {
                    entry.second->m_dwFlags |= DPNPLAYER_HOST;
                    name = entry.second->m_szName;
                } else {
                    entry.second->m_dwFlags &= ~static_cast<uint32_t>(DPNPLAYER_HOST);
                }
            }
        }
        LogPrintf("Network: %s is the host now\n", name.c_str());
        auto* record = new (std::nothrow) CNetMsgPlayer(DPN_MSGID_HOST_MIGRATE);
        if (record != nullptr) {
            record->m_dpnidPlayer = event.player;
            record->m_sPlayerName = name;
            Enqueue(record);
        }
        break;
    }
    case port::NetLinkEventKind::SessionEnded: {
        // From here SendTo refuses with DPNERR_NOCONNECTION. The contexts stay in the map until
        // their players are reported as leaving or ReleasePlayers runs.
        m_bConnected = false;
        LogPrintf("Network: the host has left; the session has ended\n");
        auto* record = new (std::nothrow) CNetMsgTerminate;
        if (record != nullptr) {
            record->m_hResultCode = DPNERR_NOCONNECTION;
            Enqueue(record);
        }
        break;
    }
    }
}
