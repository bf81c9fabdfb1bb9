// The session's life: the transport, hosting and joining, the players and
// their units, the queue of what arrived, the log lines for the screens,
// latency and the time-compression vote.

#include "net/CNetSession.h"

#include "engine/PLog.h"
#include "sim/app/SimDebugLines.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cstdio>
#include <cstring>
#include <memory>

const uint8_t g_aSimApplicationId[16]
    = { 0x4B, 0x56, 0x32, 0x53, 0x49, 0x4D, 0x1C, 0x43, 0x94, 0x3B, 0x0E, 0x15, 0x10, 0x19, 0x43, 0x01 };

namespace {

CNetSession* NewSession()
{
    return new CNetSession;
}

// Not null at any time, because SetCreator swaps a null for NewSession; Create therefore calls it
// unchecked.
CNetSession::Creator s_pfnCreator = NewSession;

constexpr uint32_t c_nHostMask = 0x44F2;
constexpr uint32_t c_nJoinMask = 0x4CCF2;
constexpr uint32_t c_nProbeIntervalMs = 30000;

std::string Cut(const std::string& text, size_t n)
{
    return text.size() > n ? text.substr(0, n) : text;
}

} // namespace

// Both ticks start at the present time, so the first latency probe comes a full interval after
// construction, not at once.
CNetSession::CNetSession()
{
    m_nLocalSide = -1;
    m_nLastClockSyncTick = m_nLastProbeTick = Now();
}

// The transport stops before its queue and players are let go. The retired data is freed last, so
// that anything the earlier steps put on that list goes as well.
CNetSession::~CNetSession()
{
    Stop();
    m_Peer.FlushQueue();
    m_Peer.ReleasePlayers();
    FreeRetiredData();
}

// The list is swapped out under the lock and deleted outside it, so a network thread retiring more
// data waits just for the swap.
void CNetSession::FreeRetiredData()
{
    std::vector<CNetPlayerData*> retired;
    {
        std::lock_guard<std::mutex> lock(m_RetiredLock);
        retired.swap(m_Retired);
    }
    for (CNetPlayerData* data : retired)
        delete data;
}

SWorld* CNetSession::GetWorld() const
{
    return m_pWorld != nullptr ? m_pWorld : g_pWorld;
}

// Must come before Host or Join: both pass on the application id stored here, and Host the session
// name as well.
bool CNetSession::Start(const void* applicationId, const char* sessionName)
{
    static const uint8_t zero[16] = {};
    if (applicationId == nullptr || std::memcmp(applicationId, zero, sizeof zero) == 0
        || sessionName == nullptr || sessionName[0] == '\0')
        return false;
    std::memcpy(m_guidApplication, applicationId, sizeof m_guidApplication);
    m_sSessionName = Cut(sessionName, NET_TEXT_MAX);
    std::snprintf(m_sName, sizeof m_sName, "%s", m_sSessionName.c_str());
    m_bStarted = m_Peer.Start(this);
    if (!m_bStarted)
        LogPrintf("Network: the transport did not start\n");
    return m_bStarted;
}

// The host flag is set only once the transport has opened the session, so a failure leaves the
// role as it was; the names and port are stored by then.
bool CNetSession::Host(const char* playerName, const char* extra, uint32_t port)
{
    if (playerName == nullptr || playerName[0] == '\0')
        return false;
    m_sPlayerName = Cut(playerName, NET_NAME_MAX);
    m_sExtraName = Cut(extra != nullptr ? extra : "", NET_TEXT_MAX);
    m_dwPort = port;
    m_Peer.SetMessageMask(c_nHostMask);
    if (!m_Peer.Host(m_sSessionName.c_str(), m_sPlayerName.c_str(), m_guidApplication, m_dwPort))
        return false;
    SetHost(true);
    SetStarted();
    return true;
}

// A null host becomes an empty address, not a failure here; the transport decides what to do with
// it. The address is kept for GetRelaunchValues.
bool CNetSession::Join(const char* playerName, const char* extra, const char* host, uint32_t port)
{
    if (playerName == nullptr || playerName[0] == '\0')
        return false;
    m_sPlayerName = Cut(playerName, NET_NAME_MAX);
    m_sExtraName = Cut(extra != nullptr ? extra : "", NET_TEXT_MAX);
    m_sHostAddress = Cut(host != nullptr ? host : "", NET_TEXT_MAX);
    m_dwPort = port;
    m_Peer.SetMessageMask(c_nJoinMask);
    if (!m_Peer.Connect(m_sHostAddress.c_str(), m_sPlayerName.c_str(), m_guidApplication, m_dwPort))
        return false;
    SetStarted();
    return true;
}

// May be called repeatedly, as the destructor does after an explicit stop: a transport that is not
// running is left alone and the result is still true.
bool CNetSession::Stop()
{
    if (m_Peer.IsRunning())
        m_Peer.Stop(true);
    return true;
}

bool CNetSession::Resume()
{
    m_Peer.Resume();
    return true;
}

// Manned needs a nonzero owner, while IsUnitAssigned just needs an entry: a unit listed with owner
// 0 is assigned but not manned.
bool CNetSession::IsUnitManned(const char* unitName)
{
    if (unitName == nullptr)
        return false;
    const auto it = m_UnitAssignments.find(unitName);
    return it != m_UnitAssignments.end() && it->second.m_dpnidOwner != 0;
}

bool CNetSession::IsUnitAssigned(const char* unitName)
{
    return unitName != nullptr && m_UnitAssignments.count(unitName) != 0;
}

uint32_t CNetSession::GetLocalPlayerId()
{
    return m_Peer.GetLocalPlayerId();
}

uint32_t CNetSession::GetUnitOwner(const char* unitName)
{
    if (unitName == nullptr)
        return 0;
    const auto it = m_UnitAssignments.find(unitName);
    return it != m_UnitAssignments.end() ? it->second.m_dpnidOwner : 0;
}

// The session buffer receives the host address given to Join, not the session name. Null outputs
// are skipped, text is cut to its buffer, and second is set to 0.
void CNetSession::GetRelaunchValues(
    char* session, size_t sessionSize, int32_t* first, int32_t* second, char* extra, size_t extraSize)
{
    if (session != nullptr && sessionSize > 0)
        std::snprintf(session, sessionSize, "%s", m_sHostAddress.c_str());
    if (extra != nullptr && extraSize > 0)
        std::snprintf(extra, extraSize, "%s", m_sExtraName.c_str());
    if (first != nullptr)
        *first = static_cast<int32_t>(m_dwPort);
    if (second != nullptr)
        *second = 0;
}

// Each call restarts the measurement, so a second caller in the same frame would shorten the time
// the first one sees. The unsigned subtraction survives a wrap of the tick: from 0xFFFFFFF0 to
// 0x10 is 32 ms, giving 0.032.
float CNetSession::GetFrameSeconds()
{
    const uint32_t now = Now();
    const float seconds = static_cast<float>(now - m_nLastCallTick) / 1000.0f;
    m_nLastCallTick = now;
    return seconds;
}

// Loopback works by omission: the transport is told to leave the sender out unless the caller asks
// for its own copy. An empty message is refused before it reaches the transport.
bool CNetSession::Send(const FieldStream& message, DPNID to, bool guaranteed, bool synchronous, bool loopback,
    uint32_t timeoutMs, int priority)
{
    if (message.Size() == 0)
        return false;
    uint32_t flags = 0;
    if (guaranteed)
        flags |= DPNSEND_GUARANTEED;
    if (synchronous)
        flags |= DPNSEND_SYNC;
    if (!loopback)
        flags |= DPNSEND_NOLOOPBACK;
    return !NetFailed(m_Peer.SendTo(message.Data(), message.Size(), flags, to, timeoutMs, priority));
}

// A non-null result carries a reference that the caller must give back with Release once it has
// finished reading the context.
CNetPlayerContext* CNetSession::GetPlayerContext(DPNID player)
{
    CNetPlayerContext* context = nullptr;
    if (NetFailed(m_Peer.GetPlayerContext(player, &context)))
        return nullptr;
    return context;
}

// emplace keeps entries that already exist, so a second call adds players and units but does not
// change the names or owners stored earlier. The settings, by contrast, are replaced.
bool CNetSession::SetGameSetup(const CMultiSettings& settings, const std::map<DPNID, std::string>& players,
    const std::map<std::string, CMultiUnit>& units)
{
    m_Settings = settings;
    for (const auto& entry : players)
        m_Players.emplace(entry.first, Cut(entry.second, NET_NAME_MAX));
    const DPNID local = GetLocalPlayerId();
    for (const auto& entry : units) {
        m_UnitAssignments.emplace(entry.first, entry.second);
        // Without the test for 0, a machine that has no player id yet would match unowned units
        // and take their side.
        if (local != 0 && entry.second.m_dpnidOwner == local)
            SetLocalSide(entry.second.m_nPlayerSide);
    }
    m_sScenario = settings.m_sScenario;
    const int32_t time = settings.m_nTimeOfDay;
    // Turns hours times 100 plus minutes into seconds since midnight: 1430 gives (14 * 60 + 30) *
    // 60 = 52200.
    m_nStartTimeOfDay = ((time / 100) * 60 + time % 100) * 60;
    m_nWeather = settings.m_nWeather;
    return true;
}

// The unit assignments are untouched, so OnPlayerLeft can still find the boat by its owner id
// after this call.
void CNetSession::RemovePlayer(DPNID player)
{
    m_Players.erase(player);
}

// A context that already has data keeps it; replacing it would lose the old record and the unit
// pointer in it.
void CNetSession::AttachPlayerData(CNetPlayerContext* context)
{
    if (context != nullptr && context->m_pSessionData.load() == nullptr)
        context->m_pSessionData = new CNetPlayerData;
}

// The exchange empties the slot in one step, so a second call finds null and cannot put the same
// record on the retired list twice.
void CNetSession::DetachPlayerData(CNetPlayerContext* context)
{
    if (context == nullptr)
        return;
    // The game thread may be reading the data through a context it holds:
    // the data is freed there, at the next pump.
    auto* data = static_cast<CNetPlayerData*>(context->m_pSessionData.exchange(nullptr));
    if (data == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_RetiredLock);
    m_Retired.push_back(data);
}

// Links the unit to its owner's player data as well as to its own state. The compression vote
// finds a player's boat through that link; a player without it does not hold the vote up.
bool CNetSession::OnUnitAdded(SUnit* unit)
{
    if (unit == nullptr)
        return false;
    SNetUnitState* state = FindState(unit);
    if (state == nullptr)
        state = CreateState(unit);
    const DPNID owner = GetUnitOwner(unit->GetName());
    if (owner != 0) {
        if (CNetPlayerContext* context = GetPlayerContext(owner)) {
            if (auto* data = static_cast<CNetPlayerData*>(context->m_pSessionData.load()))
                data->m_pUnit = unit;
            context->Release();
        }
    }
    const uint32_t category = unit->GetCategory();
    if (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE) {
        Snapshot(unit);
    } else if (category == UNIT_CAT_ORDNANCE) {
        return false;
    } else if (state != nullptr) {
        state->m_fLastIntegrity = unit->m_fIntegrity;
    }
    return true;
}

// Undoes the links made by OnUnitAdded before the unit goes away, or the vote would follow a
// dangling pointer. The owner's pointer is cleared just when it still names this unit, since it
// may have moved on to another.
bool CNetSession::OnUnitRemoved(SUnit* unit)
{
    if (unit == nullptr)
        return false;
    const DPNID owner = GetUnitOwner(unit->GetName());
    if (owner != 0) {
        if (CNetPlayerContext* context = GetPlayerContext(owner)) {
            if (auto* data = static_cast<CNetPlayerData*>(context->m_pSessionData.load()))
                if (data->m_pUnit == unit)
                    data->m_pUnit = nullptr;
            context->Release();
        }
    }
    m_States.erase(unit->GetID());
    m_RequestedCompression.erase(unit->GetID());
    return true;
}

// Belongs to the game thread. Retired player data is freed first, before this pump fetches any
// context. A stopped transport is still drained while records remain, so the closing messages are
// not lost.
void CNetSession::PumpQueue()
{
    FreeRetiredData();
    if (!m_Peer.IsRunning() && m_Peer.QueueSize() == 0)
        return;
    if (!m_bRelayGated && m_bStarted) {
        // From the mission on, what a member sends to everyone goes on to the
        // others only once this host accepted it.
        m_Peer.SetRelayGate(true);
        m_bRelayGated = true;
    }
    // The limit keeps a flood of messages from holding up the frame; what is left waits for the
    // next pump. Each record is owned by the unique_ptr and deleted at the end of its turn,
    // whichever case handles it.
    for (size_t n = 0; n < NET_PUMP_MAX && m_Peer.QueueSize() > 0; ++n) {
        std::unique_ptr<CNetQueuedMessage> record(m_Peer.PopMessage());
        if (!record)
            break;
        switch (record->m_dwMessageId) {
        case DPN_MSGID_DESTROY_PLAYER:
            OnPlayerLeft(*static_cast<CNetMsgPlayer*>(record.get()));
            break;
        case DPN_MSGID_HOST_MIGRATE:
            OnHostChanged(*static_cast<CNetMsgPlayer*>(record.get()));
            break;
        case DPN_MSGID_TERMINATE_SESSION: {
            // This machine's link is lost and it cannot reach the others: the
            // session is over, but the mission goes on here alone, this
            // machine simulating everything (never waiting for a vote).
            m_bSessionEnded = true;
            AddLogLine("The host has left the game.");
            // Has to precede the loop below: OnPlayerLeft takes over a departed player's boat only
            // if this machine is already the host.
            TakeOverAsHost();
            const DPNID local = GetLocalPlayerId();
            // Iterates over a copy because OnPlayerLeft erases from m_Players, which would
            // invalidate the loop's iterator.
            const std::map<DPNID, std::string> players = m_Players;
            for (const auto& entry : players) {
                if (entry.first == local)
                    continue;
                CNetMsgPlayer left(DPN_MSGID_DESTROY_PLAYER);
                left.m_dpnidPlayer = entry.first;
                left.m_sPlayerName = entry.second;
                OnPlayerLeft(left);
            }
            // Needed when no other player was listed: the loop then never reached the RevisitVote
            // inside OnPlayerLeft.
            RevisitVote();
            break;
        }
        case DPN_MSGID_RECEIVE: {
            auto* receive = static_cast<CNetMsgReceive*>(record.get());
            if (receive->m_Data.size() < 4) {
                // Too short to carry an id: not a game message.
                break;
            }
            FieldStream in(receive->m_Data.data(), receive->m_Data.size());
            // Raised anew for each message and lowered by Refuse during the dispatch, so one
            // refusal does not block the relay of later messages.
            m_bRelayable = true;
            DispatchGameMessage(in, receive->m_dpnidSender);
            // Nothing refused goes on to the others.
            if (receive->m_bRelayPending && m_bRelayable)
                m_Peer.Relay(*receive);
            break;
        }
        default:
            break;
        }
    }
}

// The player leaves the list before the vote is looked at again, so the departed no longer count
// as someone to wait for. If the world or the unit is missing, just the list, the log and the vote
// are affected.
void CNetSession::OnPlayerLeft(const CNetMsgPlayer& record)
{
    AddLogLine(Cut(record.m_sPlayerName, NET_NAME_MAX) + " has left the game.");
    RemovePlayer(record.m_dpnidPlayer);
    SWorld* world = GetWorld();
    for (auto& entry : m_UnitAssignments) {
        if (entry.second.m_dpnidOwner != record.m_dpnidPlayer)
            continue;
        SUnit* unit = world != nullptr ? world->FindUnitByName(entry.first.c_str()) : nullptr;
        if (unit != nullptr) {
            unit->SetThrottle(0.0f);
            unit->SwitchAllSystemsOff();
            unit->FloodAllCompartments();
            if (SObject* body = unit->GetPhysicsObject())
                body->StopSteering();
            // -1 withdraws the request, so a sinking boat's old vote cannot pass for one still
            // waiting in RevisitVote.
            SetRequestedCompression(unit, -1);
            // The boat has no one at its helm now: the host sinks it for everyone.
            if (m_bIsHost && unit->IsRemote())
                TakeOver(unit);
        }
        // The search ends at the first unit with this owner, so one boat per player is handled.
        break;
    }
    RevisitVote();
}

// Settles a vote that was waiting for someone who has gone. With three players, two of whom asked
// for level 2, the third leaving makes AllPlayersRequested true, and the last level voted is
// posted.
void CNetSession::RevisitVote()
{
    SWorld* world = GetWorld();
    if (!m_bIsHost || world == nullptr || m_nLastVoteLevel < 0 || !AllPlayersRequested())
        return;
    // AllPlayersRequested is also true when no player has a boat, so at least one live request is
    // required before the level is posted.
    bool anyWaiting = false;
    for (const auto& entry : m_RequestedCompression)
        anyWaiting = anyWaiting || entry.second != -1;
    if (!anyWaiting)
        return;
    world->AdvanceClock();
    PostTopMessage(NETMSG_COMPRESSION_REQUEST, m_nLastVoteLevel);
}

// The new host is recognised by name, not by id. The name is cut first because m_sPlayerName was
// cut to the same length; an uncut long name would never match.
void CNetSession::OnHostChanged(const CNetMsgPlayer& record)
{
    const std::string name = Cut(record.m_sPlayerName, NET_NAME_MAX);
    if (name == m_sPlayerName)
        TakeOverAsHost();
    AddLogLine(name + " is now the host.");
}

// Takes over the remote ships and submarines missing from the assignment list. Assigned boats stay
// with their players; OnPlayerLeft deals with those when a player goes.
void CNetSession::TakeOverAsHost()
{
    if (SWorld* world = GetWorld()) {
        for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
            SUnit* unit = world->GetUnit(i);
            if (unit == nullptr || !unit->IsRemote() || IsUnitAssigned(unit->GetName()))
                continue;
            if (unit->GetCategory() == UNIT_CAT_SHIP || unit->GetCategory() == UNIT_CAT_SUBMARINE)
                TakeOver(unit);
        }
    }
    SetHost(true);
    // The new host announces the layer depth and its clock from now on.
    m_bLayerDepthSent = false;
}

void CNetSession::AddLogLine(const std::string& line)
{
    // A flood of lines from a peer must not grow without bound.
    if (m_Log.size() >= 256)
        m_Log.pop_front();
    m_Log.push_back(Cut(line, NET_TEXT_MAX));
}

// The buffer must hold at least 256 bytes: it is cleared in full before the log is checked, so it
// is an empty string when there is no line.
bool CNetSession::PopLogLine(char* line)
{
    if (line == nullptr)
        return false;
    std::memset(line, 0, 256);
    if (m_Log.empty())
        return false;
    std::snprintf(line, 256, "%.255s", m_Log.front().c_str());
    m_Log.pop_front();
    return true;
}

// The variant for buffers of other sizes. The line has already left the log when it is copied, so
// whatever does not fit is lost.
bool CNetSession::PopText(char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    char line[256];
    if (!PopLogLine(line)) {
        out[0] = '\0';
        return false;
    }
    std::snprintf(out, size, "%s", line);
    return true;
}

// Sets the send timeout from the slowest link plus 500 ms: a largest round trip of 120 gives 620.
// Players whose query fails are passed over, and with no answer the timeout is 500.
void CNetSession::ProbeLatency()
{
    const uint32_t now = Now();
    if (now - m_nLastProbeTick < c_nProbeIntervalMs)
        return;
    std::vector<DPNID> players;
    m_Peer.EnumPlayers(&players, DPNENUM_PLAYERS);
    uint32_t largest = 0;
    for (DPNID id : players) {
        CNetConnectionInfo info;
        if (!NetFailed(m_Peer.GetConnectionInfo(id, &info)) && info.m_Info.dwRoundTripLatencyMS > largest)
            largest = info.m_Info.dwRoundTripLatencyMS;
    }
    m_nSendTimeoutMs = largest + 500;
    DebugPrintf(1, "Latency: %lu", static_cast<unsigned long>(largest));
    DebugPrintf(2, "Timeout: %lu", static_cast<unsigned long>(m_nSendTimeoutMs));
    m_nLastProbeTick = now;
}

// -1 means no request, whether the unit never voted, withdrew or is null; callers need not tell
// these apart.
int32_t CNetSession::GetRequestedCompression(const SUnit* unit) const
{
    if (unit == nullptr)
        return -1;
    const auto it = m_RequestedCompression.find(unit->GetID());
    return it != m_RequestedCompression.end() ? it->second : -1;
}

void CNetSession::SetRequestedCompression(const SUnit* unit, int32_t level)
{
    if (unit != nullptr)
        m_RequestedCompression[unit->GetID()] = level;
}

// A player without a context or a boat cannot vote and so does not block the others. The data is
// read before Release, which may delete the context; the unit pointer is used afterwards because
// the context does not own the unit.
bool CNetSession::AllPlayersRequested()
{
    for (const auto& entry : m_Players) {
        CNetPlayerContext* context = GetPlayerContext(entry.first);
        if (context == nullptr)
            continue;
        auto* data = static_cast<CNetPlayerData*>(context->m_pSessionData.load());
        SUnit* unit = data != nullptr ? data->m_pUnit : nullptr;
        context->Release();
        if (unit != nullptr && GetRequestedCompression(unit) == -1)
            return false;
    }
    return true;
}

// Clears through the player links, so a request stored for a unit that no player's data points to
// stays in the map.
void CNetSession::ClearCompressionRequests()
{
    for (const auto& entry : m_Players) {
        CNetPlayerContext* context = GetPlayerContext(entry.first);
        if (context == nullptr)
            continue;
        auto* data = static_cast<CNetPlayerData*>(context->m_pSessionData.load());
        if (data != nullptr && data->m_pUnit != nullptr)
            SetRequestedCompression(data->m_pUnit, -1);
        context->Release();
    }
}

// Slowing down needs one vote, speeding up needs everyone's. At compression 4 a request for 2 is
// posted at once, while one for 8 waits until AllPlayersRequested holds. The level is remembered
// so that RevisitVote can finish the vote later.
void CNetSession::VoteCompression(SUnit* unit, int32_t level)
{
    SWorld* world = GetWorld();
    if (unit == nullptr || world == nullptr)
        return;
    SetRequestedCompression(unit, level);
    m_nLastVoteLevel = level;
    if (AllPlayersRequested() || level < world->GetCurrentCompression()) {
        world->AdvanceClock();
        PostTopMessage(NETMSG_COMPRESSION_REQUEST, level);
    }
}

// With no top handler or a full queue the message is dropped, and the caller is not told.
void CNetSession::PostTopMessage(int32_t id, intptr_t param)
{
    // The handlers' queue is fixed in size; a full one would end the program.
    if (g_pTopHandler != nullptr && IHandler::GetMessageCount() < HANDLER_MSG_CNT)
        g_pTopHandler->PostMessage(0, id, param);
}

// Runs the handler inside this call, so it has finished on return and the queue's limit does not
// apply.
void CNetSession::SendTopMessage(int32_t id, intptr_t param)
{
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(0, id, param, 0);
}

// Handlers call this during a dispatch to reject a message: besides the log entry, it stops
// PumpQueue from relaying the message to the other players.
void CNetSession::Refuse(DPNID sender, uint32_t id, const char* why)
{
    char line[160];
    std::snprintf(line, sizeof line, "Network: message %u from player %u refused: %s", id, sender, why);
    m_sLastRefusal = line;
    m_bRelayable = false;
    LogPrintf("%s\n", line);
}

// Affects just the sessions created afterwards; passing null brings the plain CNetSession back.
void CNetSession::SetCreator(Creator creator)
{
    s_pfnCreator = creator != nullptr ? creator : NewSession;
}

CNetSession* CNetSession::Create()
{
    return s_pfnCreator();
}
