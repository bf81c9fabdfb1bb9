#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Player ids as the transport hands them out; 0 addresses every player.
using DPNID = uint32_t;

// The transport's system messages.
enum : uint32_t {
    DPN_MSGID_OFFSET = 0xFFFF0000,
    DPN_MSGID_ADD_PLAYER_TO_GROUP = DPN_MSGID_OFFSET | 0x0001,
    DPN_MSGID_APPLICATION_DESC = DPN_MSGID_OFFSET | 0x0002,
    DPN_MSGID_ASYNC_OP_COMPLETE = DPN_MSGID_OFFSET | 0x0003,
    DPN_MSGID_CLIENT_INFO = DPN_MSGID_OFFSET | 0x0004,
    DPN_MSGID_CONNECT_COMPLETE = DPN_MSGID_OFFSET | 0x0005,
    DPN_MSGID_CREATE_GROUP = DPN_MSGID_OFFSET | 0x0006,
    DPN_MSGID_CREATE_PLAYER = DPN_MSGID_OFFSET | 0x0007,
    DPN_MSGID_DESTROY_GROUP = DPN_MSGID_OFFSET | 0x0008,
    DPN_MSGID_DESTROY_PLAYER = DPN_MSGID_OFFSET | 0x0009,
    DPN_MSGID_ENUM_HOSTS_QUERY = DPN_MSGID_OFFSET | 0x000a,
    DPN_MSGID_ENUM_HOSTS_RESPONSE = DPN_MSGID_OFFSET | 0x000b,
    DPN_MSGID_GROUP_INFO = DPN_MSGID_OFFSET | 0x000c,
    DPN_MSGID_HOST_MIGRATE = DPN_MSGID_OFFSET | 0x000d,
    DPN_MSGID_INDICATE_CONNECT = DPN_MSGID_OFFSET | 0x000e,
    DPN_MSGID_INDICATED_CONNECT_ABORTED = DPN_MSGID_OFFSET | 0x000f,
    DPN_MSGID_PEER_INFO = DPN_MSGID_OFFSET | 0x0010,
    DPN_MSGID_RECEIVE = DPN_MSGID_OFFSET | 0x0011,
    DPN_MSGID_REMOVE_PLAYER_FROM_GROUP = DPN_MSGID_OFFSET | 0x0012,
    DPN_MSGID_RETURN_BUFFER = DPN_MSGID_OFFSET | 0x0013,
    DPN_MSGID_SEND_COMPLETE = DPN_MSGID_OFFSET | 0x0014,
    DPN_MSGID_SERVER_INFO = DPN_MSGID_OFFSET | 0x0015,
    DPN_MSGID_TERMINATE_SESSION = DPN_MSGID_OFFSET | 0x0016,
};

// Player flags of a context.
enum : uint32_t {
    DPNPLAYER_LOCAL = 0x2,
    DPNPLAYER_HOST = 0x4,
};

// Result codes of the transport's calls.
using HRESULT = int32_t;
enum : HRESULT {
    S_OK = 0,
    E_FAIL = static_cast<HRESULT>(0x80004005),
    E_INVALIDARG = static_cast<HRESULT>(0x80070057),
    E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000e),
    DPNERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80158100),
    DPNERR_INVALIDPLAYER = static_cast<HRESULT>(0x80158390),
    DPNERR_CONNECTING = static_cast<HRESULT>(0x80158150),
    DPNERR_NOCONNECTION = static_cast<HRESULT>(0x80158360),
};
inline bool NetFailed(HRESULT hr)
{
    return hr < 0;
}

// Reference-counted per-player record the transport keeps for every player.
// It deletes itself when the last reference goes.
class CNetPlayerContext
{
public:
    virtual ~CNetPlayerContext() = default;
    void AddRef() { ++m_nRefCount; }
    void Release()
    {
        if (--m_nRefCount <= 0)
            delete this;
    }

    std::atomic<int32_t> m_nRefCount { 0 };
    DPNID m_dpnid = 0;
    uint32_t m_dwFlags = 0;
    char m_szName[33] = {};
    // The session's per-player data (CNetPlayerData), null until attached;
    // set and cleared on the network thread, read on the game thread.
    std::atomic<void*> m_pSessionData { nullptr };
};

class CNetGroupContext
{
public:
    virtual ~CNetGroupContext() = default;
    void AddRef() { ++m_nRefCount; }
    void Release()
    {
        if (--m_nRefCount <= 0)
            delete this;
    }

    std::atomic<int32_t> m_nRefCount { 0 };
    DPNID m_dpnid = 0;
    char m_szName[33] = {};
    uint32_t m_dwReserved = 0;
};

// One queued message; the consumer deletes it after handling it.
class CNetQueuedMessage
{
public:
    explicit CNetQueuedMessage(uint32_t id)
        : m_dwMessageId(id)
    {
    }
    virtual ~CNetQueuedMessage() = default;
    uint32_t m_dwMessageId;
};

// Messages that carry no fields of their own (application description,
// host enumeration, connect indications, returned buffers).
using CNetMsgPlain = CNetQueuedMessage;

struct CNetMsgGroupMember : CNetQueuedMessage
{
    using CNetQueuedMessage::CNetQueuedMessage; // add to group, remove from group
    DPNID m_dpnidGroup = 0;
    DPNID m_dpnidPlayer = 0;
    std::string m_sPlayerName;
};

struct CNetMsgAsyncResult : CNetQueuedMessage
{
    using CNetQueuedMessage::CNetQueuedMessage; // async op complete, connect complete, send complete
    uint32_t m_hAsyncOp = 0;
    HRESULT m_hResultCode = S_OK;
    uint32_t m_dwSendTime = 0;
};

struct CNetMsgGroup : CNetQueuedMessage
{
    using CNetQueuedMessage::CNetQueuedMessage; // create, destroy group, group info
    DPNID m_dpnidGroup = 0;
    uint32_t m_dwReason = 0;
    std::string m_sGroupName;
};

struct CNetMsgPlayer : CNetQueuedMessage
{
    using CNetQueuedMessage::CNetQueuedMessage; // create, destroy player, peer info, host migrate
    DPNID m_dpnidPlayer = 0;
    uint32_t m_dwReason = 0;
    std::string m_sPlayerName;
};

struct CNetMsgReceive : CNetQueuedMessage
{
    CNetMsgReceive()
        : CNetQueuedMessage(DPN_MSGID_RECEIVE)
    {
    }
    DPNID m_dpnidSender = 0;
    std::vector<uint8_t> m_Data;
    std::string m_sSenderName;
    // On a gated host: the payload goes on to the others (and back to its
    // sender when it asked for that) only once the session accepted it.
    bool m_bRelayPending = false;
    bool m_bRelayLoopback = false;
};

struct CNetMsgTerminate : CNetQueuedMessage
{
    CNetMsgTerminate()
        : CNetQueuedMessage(DPN_MSGID_TERMINATE_SESSION)
    {
    }
    HRESULT m_hResultCode = S_OK;
};
