#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "net/CDPlayPeer.h"
#include "net/CMultiSettings.h"
#include "net/FieldStream.h"
#include "net/SNetUnitState.h"

class SUnit;
class SWorld;

// What the session keeps per player, attached to the transport's context.
class CNetPlayerData
{
public:
    virtual ~CNetPlayerData() = default;
    SUnit* m_pUnit = nullptr;
    uint32_t m_dwReserved = 0;
};

// The game messages of a mission: the number of the engine event or handler
// message each carries.
enum : uint32_t {
    NETMSG_COLLISION = 1001002,
    NETMSG_STRUCTURE_COLLISION = 1001003,
    NETMSG_DAMAGE_REPORT = 1001004,
    NETMSG_DETONATION = 1001005,
    NETMSG_HIT = 1001006,
    NETMSG_STARSHELL = 1001007,
    NETMSG_DESTROYED = 1003003,
    NETMSG_GROUND_CONTACT = 1003004,
    NETMSG_SUNK = 1003007,
    NETMSG_DAMAGE_NOTICE = 1003008,
    NETMSG_CRUSHED = 1003009,
    NETMSG_WEAPON_LAUNCHED = 1003011,
    NETMSG_RADIO_MESSAGE = 1003023,
    NETMSG_WEAPON_AIM = 1003024,
    NETMSG_UNIT_STATE = 1003025,
    NETMSG_FULL_STATE = 1003026,
    NETMSG_COMPRESSION_REQUEST = 1004008,
    NETMSG_COMPRESSION_SET = 1004009,
    NETMSG_RESULTS = 1004014,
    NETMSG_NEXT_MISSION = 1004015,
    NETMSG_HOST_EXIT = 1004016,
    NETMSG_MAP_NOTE = 1004017,
    NETMSG_LAYER_DEPTH = 1004018,
    NETMSG_WORLD_TIME = 1004019,
    NETMSG_CHAT = 1007000,
};

// Texts that arrive are cut to this many characters before any copy; names
// to NET_NAME_MAX.
constexpr size_t NET_TEXT_MAX = 255;
constexpr size_t NET_NAME_MAX = 32;
// Characters of a map note that reach the chart.
constexpr size_t NET_NOTE_TEXT_MAX = 30;
// Records the session applies in one frame at most: a flood waits for the
// next frames instead of freezing this one.
constexpr size_t NET_PUMP_MAX = 256;

// The sim's multiplayer session: the engine's network object over the peer
// transport. It keeps the players and the assignment of scenario units to
// them, replicates engine events and unit state, applies what the others
// send (after checking it: nothing a peer sends ends the program), arbitrates
// time compression on the host and queues text lines for the screens.
class CNetSession : public PNetwork, public CNetPeerOwner
{
public:
    CNetSession();
    ~CNetSession() override;

    // ---- the engine's operations
    bool Start(const void* applicationId, const char* sessionName) override;
    bool Host(const char* playerName, const char* extra, uint32_t port) override;
    bool Join(const char* playerName, const char* extra, const char* host, uint32_t port) override;
    bool Stop() override;
    bool Resume() override;
    bool IsUnitManned(const char* unitName) override;
    bool IsUnitAssigned(const char* unitName) override;
    uint32_t GetLocalPlayerId() override;
    uint32_t GetUnitOwner(const char* unitName) override;
    float GetFrameTime() override { return GetFrameSeconds(); }
    bool HandleEvent(void* sender, SUnit* unit, int32_t eventId, intptr_t datum) override;
    void PumpQueue() override;
    bool PopLogLine(char* line) override;
    bool AddUnit(SUnit* unit) override { return OnUnitAdded(unit); }
    bool RemoveUnit(SUnit* unit) override { return OnUnitRemoved(unit); }
    void ProbeLatency() override;
    void Update() override;
    const char* GetScenario() override { return m_sScenario.c_str(); }
    void SetHost(bool host) override { m_bIsHost = host; }
    bool IsHost() override { return m_bIsHost; }

    // ---- what the sim's screens call
    bool IsActive() const { return m_bStarted; }
    // The player's name once hosting or joining gave one; before, the
    // engine's name text.
    const char* GetPlayerName() const { return m_sPlayerName.empty() ? m_sName : m_sPlayerName.c_str(); }
    virtual int32_t GetTeam() { return m_nLocalSide; }
    // The values the next mission's command line is made from: the host's
    // address, the port, 0 and the second text of the host or join.
    virtual void GetRelaunchValues(
        char* session, size_t sessionSize, int32_t* first, int32_t* second, char* extra, size_t extraSize);
    // True once the host has gone.
    virtual bool IsGameOver() { return m_bSessionEnded; }
    // Sends are handed to the network at once; nothing waits here.
    virtual void FlushOutgoing() { }
    // The next line for the screens (PopLogLine with the buffer's size).
    virtual bool PopText(char* out, size_t size);
    // A chat line to every player (all) or to the own side's.
    virtual void SendChat(const char* text, bool all, int32_t team);

    // ---- the session's own
    float GetFrameSeconds();
    bool OnUnitAdded(SUnit* unit);
    bool OnUnitRemoved(SUnit* unit);
    bool SetGameSetup(const CMultiSettings& settings, const std::map<DPNID, std::string>& players,
        const std::map<std::string, CMultiUnit>& units);
    bool Send(const FieldStream& message, DPNID to, bool guaranteed, bool synchronous, bool loopback,
        uint32_t timeoutMs, int priority);
    CNetPlayerContext* GetPlayerContext(DPNID player);
    void RemovePlayer(DPNID player);
    bool AllPlayersRequested();
    void ClearCompressionRequests();
    void AttachPlayerData(CNetPlayerContext* context) override;
    void DetachPlayerData(CNetPlayerContext* context) override;
    // Whether the sender is the session's host (the host's own id on the host).
    bool IsFromHost(DPNID sender);
    // Applies one received game message; false when it was ignored or refused.
    bool DispatchGameMessage(FieldStream& in, DPNID sender);

    // ---- replication
    void Snapshot(SUnit* unit);
    void SendFullState(SUnit* unit);
    SNetUnitState* FindState(const SUnit* unit);
    SNetUnitState* CreateState(SUnit* unit);
    // A unit this machine takes over: a fresh record, a snapshot, and it is local.
    void TakeOver(SUnit* unit);

    // The world the session replicates (the engine's world unless set).
    void SetWorld(SWorld* world) { m_pWorld = world; }
    SWorld* GetWorld() const;
    CDPlayPeer& GetPeer() { return m_Peer; }
    const CMultiSettings& GetSettings() const { return m_Settings; }
    const std::map<DPNID, std::string>& GetPlayers() const { return m_Players; }
    uint32_t GetSendTimeout() const { return m_nSendTimeoutMs; }
    double GetClockDrift() const { return m_dClockDrift; }
    // The log line of the last message refused.
    const std::string& GetLastRefusal() const { return m_sLastRefusal; }
    int32_t GetRequestedCompression(const SUnit* unit) const;
    void SetRequestedCompression(const SUnit* unit, int32_t level);
    // The compression vote for a request of the unit (host only).
    void VoteCompression(SUnit* unit, int32_t level);

    // Makes the session the application starts; tests put a double in here.
    typedef CNetSession* (*Creator)();
    static void SetCreator(Creator creator);
    static CNetSession* Create();

protected:
    // Delivery to the screens: a message waiting for the next frame, and one
    // handed over at once. Tests watch these.
    virtual void PostTopMessage(int32_t id, intptr_t param);
    virtual void SendTopMessage(int32_t id, intptr_t param);
    // A refused message: one log line naming the sender and the id.
    void Refuse(DPNID sender, uint32_t id, const char* why);
    void AddLogLine(const std::string& line);
    uint32_t Now() { return static_cast<uint32_t>(m_Clock.GetElapsed()); }

private:
    void FreeRetiredData();
    void OnPlayerLeft(const CNetMsgPlayer& record);
    void OnHostChanged(const CNetMsgPlayer& record);
    bool SendEvent(FieldStream& message, int priority);
    SUnit* FindUnit(uint32_t id) const;
    SUnit* GetOwnUnit() const;
    bool IsOwnBoatSubmerged() const;
    // Whether the sender simulates the unit, so that its word on the unit
    // (state, damage it did, its end) holds here.
    bool MayDriveUnit(const SUnit* unit, DPNID sender);
    // Whether the sender commands a boat of that side.
    bool MaySpeakForSide(uint32_t side, DPNID sender) const;
    // After a player left: a vote that waited only for that player ends.
    void RevisitVote();
    // This machine takes over what the old host simulated.
    void TakeOverAsHost();
    void RemovePlayerOfUnit(const SUnit* unit, DPNID sender);

    // Readers, one per message id; each takes what follows the id.
    bool ReadCollision(FieldStream& in, DPNID sender);
    bool ReadStructureCollision(FieldStream& in, DPNID sender);
    bool ReadDamageReport(FieldStream& in, DPNID sender, uint32_t id);
    bool ReadDetonation(FieldStream& in, DPNID sender);
    bool ReadHit(FieldStream& in, DPNID sender);
    bool ReadStarshell(FieldStream& in, DPNID sender);
    bool ReadDestroyed(FieldStream& in, DPNID sender);
    bool ReadGroundContact(FieldStream& in, DPNID sender);
    bool ReadSunk(FieldStream& in, DPNID sender, uint32_t id);
    bool ReadWeaponLaunched(FieldStream& in, DPNID sender);
    bool ReadRadioMessage(FieldStream& in, DPNID sender);
    bool ReadWeaponAim(FieldStream& in, DPNID sender);
    bool ReadUnitState(FieldStream& in, DPNID sender);
    bool ReadFullState(FieldStream& in, DPNID sender);
    bool ReadCompressionRequest(FieldStream& in, DPNID sender);
    bool ReadCompressionSet(FieldStream& in, DPNID sender);
    bool ReadNotice(FieldStream& in, DPNID sender, uint32_t id);
    bool ReadMapNote(FieldStream& in, DPNID sender);
    bool ReadLayerDepth(FieldStream& in, DPNID sender);
    bool ReadWorldTime(FieldStream& in, DPNID sender);
    bool ReadChat(FieldStream& in, DPNID sender);

    // Writers of the events HandleEvent replicates.
    bool SendDestroyed(SUnit* sender, SUnit* unit);
    bool SendWeaponLaunched(SUnit* unit, intptr_t datum);
    void CheckLoss(SUnit* unit);
    void SendState(SUnit* unit, SNetUnitState& state, uint32_t now);

    CDPlayPeer m_Peer;
    uint8_t m_guidApplication[16] = {};
    uint32_t m_dwPort = 0;
    std::string m_sSessionName;
    std::string m_sPlayerName;
    std::string m_sExtraName;
    std::string m_sHostAddress;
    std::string m_sScenario;
    bool m_bIsHost = false;
    bool m_bLayerDepthSent = false;
    bool m_bSessionEnded = false;
    bool m_bResultsNoticed = false;
    bool m_bNextNoticed = false;
    PClock m_Clock;
    uint32_t m_nLastCallTick = 0;
    uint32_t m_nLastUpdateTick = 0;
    uint32_t m_nLastClockSyncTick = 0;
    uint32_t m_nLastProbeTick = 0;
    uint32_t m_nSendTimeoutMs = 1000;
    double m_dClockDrift = 0.0;
    CMultiSettings m_Settings;
    std::map<DPNID, std::string> m_Players;
    std::map<std::string, CMultiUnit> m_UnitAssignments;
    std::deque<std::string> m_Log;
    std::map<int32_t, SNetUnitState> m_States;
    std::map<int32_t, int32_t> m_RequestedCompression;
    FieldStream m_Message;
    SWorld* m_pWorld = nullptr;
    std::string m_sLastRefusal;
    // Whether the message being applied may go on to the others (cleared by
    // a refusal), and whether the host holds members' messages for that.
    bool m_bRelayable = true;
    bool m_bRelayGated = false;
    // The level of the newest request the host's vote took in.
    int32_t m_nLastVoteLevel = -1;
    // Per-player data of players who left, freed on the game thread.
    std::mutex m_RetiredLock;
    std::vector<CNetPlayerData*> m_Retired;
};

// The program's application identifier: the same in every copy of the sim
// that is to play together.
extern const uint8_t g_aSimApplicationId[16];
