#pragma once

#include "net/CNetQueuedMessage.h"
#include "net/CNetThread.h"
#include "port/NetLink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Send flags and priorities.
enum : uint32_t {
    DPNSEND_GUARANTEED = 0x8,
    DPNSEND_NOLOOPBACK = 0x20,
    DPNSEND_PRIORITY_LOW = 0x40,
    DPNSEND_PRIORITY_HIGH = 0x80,
    DPNSEND_SYNC = 0x80000000,
    DPNENUM_PLAYERS = 0x1,
};

// What the transport asks of the session that owns it, on its own thread.
class CNetPeerOwner
{
public:
    virtual ~CNetPeerOwner() = default;
    virtual void AttachPlayerData(CNetPlayerContext* context) = 0;
    virtual void DetachPlayerData(CNetPlayerContext* context) = 0;
};

// Connection figures of one player.
struct DPN_CONNECTION_INFO
{
    uint32_t dwSize = 92;
    uint32_t dwRoundTripLatencyMS = 0;
    uint32_t dwThroughputBPS = 0;
    uint32_t dwPeakThroughputBPS = 0;
};

class CNetConnectionInfo
{
public:
    virtual ~CNetConnectionInfo() = default;
    DPN_CONNECTION_INFO m_Info;
};

// The peer transport: a worker thread services the network device, and
// every system message the session subscribed to and every payload become a
// record in a queue the game thread drains. Each peer reports through its own
// link, so several can live in one process.
class CDPlayPeer : public CNetThread, private port::NetLinkListener
{
public:
    CDPlayPeer();
    ~CDPlayPeer() override;

    // Starts the worker and waits for it at most 5000 ms.
    bool Start(CNetPeerOwner* owner);
    bool Host(const char* sessionName, const char* playerName, const uint8_t* application, uint32_t port);
    bool Connect(const char* hostName, const char* playerName, const uint8_t* application, uint32_t port);
    HRESULT SetPeerInfo(const char* playerName);
    HRESULT SendTo(
        const void* data, uint32_t size, uint32_t flags, DPNID to, uint32_t timeoutMs, int priority);
    // The flags a send hands the transport for a priority (0 low, 1 normal, 2 high).
    static uint32_t SendFlagsFor(uint32_t flags, int priority);

    void SetMessageMask(uint32_t mask) { m_MessageMask.store(mask & 0x7FFFF); }
    uint32_t GetMessageMask() const { return m_MessageMask.load(); }
    bool IsMessageEnabled(uint32_t messageId) const;
    // The mask bit of a system message, -1 for one outside the table.
    static int MaskBitOf(uint32_t messageId);

    // On the host: members' payloads to everyone wait for Relay while the
    // gate is set (the session passes on only what it accepted).
    void SetRelayGate(bool gated);
    HRESULT Relay(const CNetMsgReceive& record);
    // Connections that have not joined this host (yet).
    size_t GetUnjoinedCount() const { return m_pLink ? m_pLink->GetUnjoinedCount() : 0; }

    HRESULT GetPlayerContext(DPNID player, CNetPlayerContext** context);
    HRESULT GetConnectionInfo(DPNID player, CNetConnectionInfo* info);
    HRESULT EnumPlayers(std::vector<DPNID>* players, uint32_t flags);

    // Hands every player's data back to the owner and lets the contexts go
    // (the owner calls it as it ends, after stopping the thread).
    void ReleasePlayers();

    size_t QueueSize() const { return m_nQueued.load(); }
    CNetQueuedMessage* PopMessage();
    void FlushQueue();
    DPNID GetLocalPlayerId() const { return m_dpnidLocal.load(); }
    bool IsConnected() const { return m_bConnected.load(); }
    // Payload bytes handed to the network so far (for the traffic figures).
    uint64_t GetBytesSent() const { return m_nBytesSent.load(); }
    uint64_t GetMessagesSent() const { return m_nMessagesSent.load(); }
    // Messages sent at a priority (0 low, 1 normal, 2 high).
    uint64_t GetMessagesSentAt(int priority) const
    {
        return priority >= 0 && priority <= 2 ? m_anSentAt[priority].load() : 0;
    }

    uint32_t Run() override;

    // Queues a record (a system message whose mask bit is set, or any
    // payload); false when it was dropped.
    bool Enqueue(CNetQueuedMessage* message);

private:
    void OnNetLinkEvent(const port::NetLinkEvent& event) override;

    std::unique_ptr<port::NetLink> m_pLink;
    CNetPeerOwner* m_pOwner = nullptr;
    std::atomic<DPNID> m_dpnidLocal { 0 };
    std::atomic<bool> m_bConnected { false };
    std::deque<CNetQueuedMessage*> m_Queue;
    std::mutex m_csQueue;
    std::atomic<size_t> m_nQueued { 0 };
    std::atomic<uint64_t> m_nBytesSent { 0 };
    std::atomic<uint64_t> m_nMessagesSent { 0 };
    std::atomic<uint64_t> m_anSentAt[3] = {};
    std::atomic<uint32_t> m_MessageMask { 0 };
    std::mutex m_csPlayers;
    std::map<DPNID, CNetPlayerContext*> m_Players;
    char m_szPeerName[260] = {};
};
