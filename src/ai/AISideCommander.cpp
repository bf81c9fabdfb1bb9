/*
 * Runs one side's command: it loads the doctrine and the side's bases, updates the bases on a
 * timer, passes decisions to the decision object and hands contact reports to groups. OnMessage is
 * the way in for reports, relays and unit changes. A new contact report takes a slot in a fixed
 * table and goes to the nearest free group of a suitable class, while a repeat goes to the group
 * already investigating it. The base count bounds the loops over the bases in use, so loading must
 * set it before messages or updates reach them. Save and Load must keep the same field order.
 */
#include "ai/AISideCommander.h"

#include "ai/AIMessages.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdio>

namespace {

// The sensor posture a side starts with: passive sonar on.
constexpr uint32_t POSTURE_PASSIVE_ON = 8;
constexpr float FIRST_BASE_UPDATE = 30.0f;
constexpr float BASE_UPDATE_PERIOD = 60.0f;
// The group states of a group free to follow a report up: forming,
// returning or on patrol.
constexpr int32_t GROUP_STATE_FIRST_FREE = 1;
constexpr int32_t GROUP_STATE_LAST_FREE = 4;
constexpr int32_t GROUP_STATE_INVESTIGATING = 8;
constexpr double REPORT_SEARCH_START = 600000.0;

// Decides by class code which group commanders may be sent a report of the given kind. Kinds
// without a branch here suit no commander.
bool TakesReport(uint32_t classCode, uint32_t kind)
{
    if (kind == AIMSG_REPORT_UNDER_FIRE)
        return classCode == AICLASS_DES_RON || classCode == AICLASS_DES_DIV;
    if (kind == AIMSG_REPORT_4122)
        return classCode == AICLASS_CRUISER_DIV || classCode == AICLASS_BATTLE_GROUP
            || classCode == AICLASS_TASK_GROUP || classCode == AICLASS_TASK_FORCE
            || classCode == AICLASS_PATROL_GROUP;
    return false;
}

// The kinds that are acted on; others are stored in the table but sent to nobody. A kind added
// here also needs a branch in TakesReport, or a new report of it finds no group.
bool FollowsReports(uint32_t kind)
{
    return kind == AIMSG_REPORT_UNDER_FIRE || kind == AIMSG_REPORT_4122;
}

} // namespace

AISideCommander::AISideCommander()
{
    // The first base update waits 30, and Update then rearms the timer with 60 each time.
    m_updateTimer.Set(FIRST_BASE_UPDATE);
}

AISideCommander::~AISideCommander()
{
    // Walks the whole array, not just the first m_nBaseCount entries, so slots beyond the count
    // are cleared too.
    for (AITacBase& base : m_aBases)
        base.ClearSightings();
    m_decisions.Clear();
}

bool AISideCommander::LoadDoctrine(UProfile* profile, const char* section, int32_t side, bool flag)
{
    (void)flag;
    m_nSide = side;
    // Set ahead of the early returns, so a side without a profile or doctrine gets this posture
    // bit as well.
    m_decisions.m_uPosture |= POSTURE_PASSIVE_ON;
    if (!profile || !section)
        return true;
    char doctrine[64];
    // A missing doctrine name is not an error: the method succeeds, but returns before the bases
    // are read.
    if (!profile->GetString(section, "Doctrine", doctrine, "", (int)sizeof doctrine) || !doctrine[0])
        return true;
    bool parse = false;
    profile->GetBool(section, "Parse", &parse, false);
    // Doctrine files that do not load are the one cause of a false result; the bases are then not
    // read.
    if (!m_decisions.LoadDoctrineFiles(doctrine, parse))
        return false;
    m_nBaseCount = 0;
    for (int n = 1; n <= BASE_MAX; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "BASE%d", n);
        // Base numbers must run without a gap. If BASE1 and BASE2 load and BASE3 does not, the
        // count stays at 2 and BASE4 is not tried.
        if (!m_aBases[n - 1].Load(profile, name, this, side))
            break;
        m_nBaseCount = n;
    }
    return true;
}

bool AISideCommander::Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult* result)
{
    return m_decisions.Decide(request, rules, result);
}

uint32_t AISideCommander::GetPosture()
{
    return m_decisions.m_uPosture;
}

void AISideCommander::MarkPlayerBases()
{
    SUnitGroup* local = g_pWorld ? g_pWorld->GetLocalCommandGroup() : nullptr;
    if (!local)
        return;
    // Only adds the flag to bases on the local group's side; it does not remove it from others.
    for (int i = 0; i < m_nBaseCount; ++i)
        if (m_aBases[i].m_nSide == local->GetSide())
            m_aBases[i].m_uBaseFlags |= BASE_PLAYER_SIDE;
}

void AISideCommander::SetBaseUnit(int32_t number, SUnit* unit)
{
    // Numbers start at 1 as in the BASE sections, so base 1 is array entry 0. Numbers outside the
    // loaded bases are ignored.
    if (number < 1 || number > m_nBaseCount)
        return;
    m_aBases[number - 1].SetOwnUnit(unit);
}

AIContactReport* AISideCommander::FindReport(uint32_t kind, int32_t groupId)
{
    for (AIContactReport& r : m_aReports) {
        // Kind 0 marks a free slot, so a search for kind 0 finds nothing.
        if (r.uKind == 0 || r.uKind != kind)
            continue;
        // A group id of 0 or less matches any group, and the first report of the kind is returned.
        if (groupId > 0 && r.nGroupId != groupId)
            continue;
        return &r;
    }
    return nullptr;
}

bool AISideCommander::AddReport(const AIContactReport* report)
{
    // A report of the same kind and group counts as already stored; the old entry keeps its data
    // and time.
    if (FindReport(report->uKind, report->nGroupId))
        return true;
    for (AIContactReport& r : m_aReports) {
        if (r.uKind != 0)
            continue;
        // The copy comes first because it would otherwise overwrite the time, which is the world
        // time of arrival and not the sender's value.
        r = *report;
        r.fTime = g_pWorld ? g_pWorld->GetTime() : 0.0f;
        return true;
    }
    // All slots are taken; AssignReport then drops the new report without sending it to a group.
    return false;
}

void AISideCommander::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_SEARCH_REPORT:
        LogPrintf("Admiral received a search plane enemy notification!\n");
        return;
    case AIMSG_GROUP_RELAY:
        if (sender && param)
            RelayToGroup(sender, param);
        return;
    case AIMSG_SIDE_CONTACT_REPORT:
        AssignReport(reinterpret_cast<const AIContactReport*>(param));
        return;
    case AIEVT_UNIT_REMOVED:
        // The parameter is a unit id in this message but a unit pointer in the AI replacement
        // below.
        for (int i = 0; i < m_nBaseCount; ++i)
            m_aBases[i].ForgetUnit((int32_t)param);
        return;
    case AIEVT_AI_REPLACED:
        for (int i = 0; i < m_nBaseCount; ++i)
            m_aBases[i].TakeUnit(reinterpret_cast<SUnit*>(param));
        return;
    default:
        AICommander::OnMessage(sender, id, param);
        return;
    }
}

// Passes a unit commander's report on to the commanders of the other units
// of its group (the group its own commander leads) that are not submerged.
void AISideCommander::RelayToGroup(intptr_t sender, intptr_t param)
{
    AIObject* from = reinterpret_cast<AIObject*>(sender);
    // The group comes from the sender's commander, not from the sender. If that is no AICommander
    // or leads no group, nothing is relayed.
    AICommander* leader = from ? dynamic_cast<AICommander*>(from->m_pCmdr) : nullptr;
    SUnitGroup* group = leader ? leader->GetGroup() : nullptr;
    if (!group)
        return;
    // The two cursors hold the place in the walk between the calls, so both calls must get the
    // same pair.
    SUnit* unitCursor = nullptr;
    SUnitGroup* groupCursor = nullptr;
    for (SUnit* u = group->GetFirstUnit(unitCursor, groupCursor); u;
         u = group->GetNextUnit(unitCursor, groupCursor)) {
        SObject* body = u->GetPhysicsObject();
        // A unit without a physics object is not treated as submerged and still gets the report.
        if (body && body->IsSubmerged())
            continue;
        AIObject* to = u->GetCommander();
        if (!to || to == from)
            continue;
        if ((to->GetFlags() & 4) && g_pTopHandler)
            g_pTopHandler->DoMessage(sender, (int32_t)AIMSG_GROUP_RELAY, param, 0);
        else
            to->OnMessage(sender, AIMSG_GROUP_RELAY, param);
    }
}

void AISideCommander::AssignReport(const AIContactReport* report)
{
    if (!report)
        return;
    // Must be asked before AddReport, which stores the report and would make every new one look
    // like a repeat.
    const bool repeat = FindReport(report->uKind, report->nGroupId) != nullptr;
    if (repeat) {
        if (!FollowsReports(report->uKind))
            return;
    } else if (!AddReport(report)) {
        return;
    }
    if (!g_pWorld)
        return;
    SUnitGroup* reported = g_pWorld->FindGroup(report->nGroupId);
    if (!reported)
        return;
    const SGeoPosition where = reported->GetPosition();
    if (!FollowsReports(report->uKind))
        return;
    // Starting at 600000 rules out groups at that distance or beyond, even when no other group is
    // free.
    double best = REPORT_SEARCH_START;
    AICommander* chosen = nullptr;
    for (int i = 0; i < g_pWorld->GetGroupCount(); ++i) {
        SUnitGroup* group = g_pWorld->GetGroup(i);
        if (!group || group->GetSide() != m_nSide)
            continue;
        AICommander* commander = dynamic_cast<AICommander*>(group->GetCommander());
        if (!commander || !TakesReport(commander->GetClassCode(), report->uKind))
            continue;
        // A repeat is meant for the group already investigating this contact and does not draw in
        // another one. Setting the distance to 0 lets that group pass the range test after the
        // loop wherever it is.
        if (repeat) {
            const AIReportFollower* follower = dynamic_cast<const AIReportFollower*>(commander);
            if (commander->m_nActionState == GROUP_STATE_INVESTIGATING && follower
                && follower->GetInvestigatedGroupId() == report->nGroupId) {
                chosen = commander;
                best = 0.0;
                break;
            }
            continue;
        }
        // The nearest group in states 1 to 4 wins: with free groups at 80000 and 50000 the second
        // replaces the first. At equal distance the earlier one stays.
        const double distance = group->GetPosition().GetDistance(where);
        if (commander->m_nActionState >= GROUP_STATE_FIRST_FREE
            && commander->m_nActionState <= GROUP_STATE_LAST_FREE && distance < best) {
            chosen = commander;
            best = distance;
        }
    }
    // The range is tested once, on the nearest group. The pointer passed on is the caller's
    // report, not the stored copy.
    if (chosen && best <= REPORT_RANGE)
        chosen->OnMessage(
            reinterpret_cast<intptr_t>(this), AIMSG_INVESTIGATE_REPORT, reinterpret_cast<intptr_t>(report));
}

bool AISideCommander::RequestBaseSupport(SUnit* requester, int32_t kind, intptr_t arg)
{
    // Bases are asked in order of their number and the first to accept ends the search, so a lower
    // number comes first.
    for (int32_t i = 0; i < m_nBaseCount; ++i)
        if (m_aBases[i].HandleSupportRequest(requester, kind, arg))
            return true;
    return false;
}

void AISideCommander::Update(float dt)
{
    if (!m_updateTimer.CheckRunning())
        return;
    m_updateTimer.Set(BASE_UPDATE_PERIOD);
    for (int i = 0; i < m_nBaseCount; ++i)
        m_aBases[i].Update(dt);
}

// ---------------------------------------------------------------- state block

int AISideCommander::Save(PFile* file)
{
    // Writes side, decisions, timer, base count, bases and then the report table, and returns the
    // bytes counted. Load reads in exactly this order, so a change to one needs the same change in
    // the other.
    int n = WriteBigEndian32(file, m_nSide);
    n += m_decisions.Save(file);
    // An update that is due but has not run yet has no time left.
    const float remaining = m_updateTimer.IsRunning() ? m_updateTimer.Remaining() : 0.0f;
    const float left = remaining > 0.0f ? remaining : 0.0f;
    n += WriteBigEndian32(file, &left);
    n += WriteBigEndian32(file, m_nBaseCount);
    for (int i = 0; i < m_nBaseCount; ++i)
        n += m_aBases[i].Save(file);
    // Free slots are written too, so this part has a fixed size, which Load relies on when it
    // checks the bytes left.
    for (const AIContactReport& r : m_aReports) {
        n += WriteBigEndian32(file, r.uKind);
        n += WriteBigEndian32(file, r.nGroupId);
        n += WriteBigEndian32(file, &r.fTime);
        n += WriteBigEndian32(file, r.aData[0]);
        n += WriteBigEndian32(file, r.aData[1]);
        n += WriteStateDouble(file, r.position.GetLatitude());
        n += WriteStateDouble(file, r.position.GetLongitude());
        n += WriteStateDouble(file, r.position.GetHeight());
    }
    return n;
}

int AISideCommander::Load(PFile* file)
{
    // Old sightings are cleared and the count set to 0 before anything is read, so a load that
    // fails early leaves no bases in use.
    for (AITacBase& base : m_aBases)
        base.ClearSightings();
    m_nBaseCount = 0;
    int n = ReadBigEndian(file, &m_nSide);
    if (StateReadFailed(file))
        return -1;
    const int decisions = m_decisions.Load(file);
    if (decisions < 0)
        return -1;
    n += decisions;
    float left = 0.0f;
    n += ReadBigEndian(file, &left);
    int32_t count = 0;
    n += ReadBigEndian(file, &count);
    if (StateReadFailed(file))
        return -1;
    if (!std::isfinite(left)) {
        STATE_READ_FAULT(file, "side commander timer");
        return -1;
    }
    // The count is checked before it is used as an array bound, and the stream must still hold
    // that many base blocks plus the full report table. Widening to 64 bits keeps the product from
    // overflowing.
    if (count < 0 || count > BASE_MAX
        || (uint64_t)count * AITacBase::BLOCK_BYTES + REPORT_SLOTS * REPORT_BYTES > StateBytesLeft(file)) {
        STATE_READ_FAULT(file, "side commander base count");
        return -1;
    }
    // No time left means the base updates are due at once, not that they
    // never come again.
    m_updateTimer.Resume(left);
    for (int i = 0; i < count; ++i) {
        AITacBase& base = m_aBases[i];
        const int read = base.Load(file);
        // A base that fails to load undoes the earlier ones as well, so no partial set of bases
        // stays in use.
        if (read < 0) {
            for (AITacBase& b : m_aBases)
                b.ClearSightings();
            m_nBaseCount = 0;
            return -1;
        }
        // Ties the base to this commander once its block has been read, as a pointer from the
        // saved run would mean nothing now.
        base.m_pCmdr = this;
        n += read;
        // The count grows with each base that has been read, so it covers only finished entries.
        m_nBaseCount = i + 1;
    }
    for (AIContactReport& r : m_aReports) {
        r = AIContactReport();
        double latitude = 0.0, longitude = 0.0, height = 0.0;
        n += ReadBigEndian(file, &r.uKind);
        n += ReadBigEndian(file, &r.nGroupId);
        n += ReadBigEndian(file, &r.fTime);
        n += ReadBigEndian(file, &r.aData[0]);
        n += ReadBigEndian(file, &r.aData[1]);
        n += ReadStateDouble(file, &latitude);
        n += ReadStateDouble(file, &longitude);
        n += ReadStateDouble(file, &height);
        // Infinite or NaN values are refused, since they would upset later comparisons of time and
        // distance. The loop still runs on, and the outcome is judged once after it.
        if (!StateReadFailed(file)
            && (!std::isfinite(r.fTime) || !std::isfinite(latitude) || !std::isfinite(longitude)
                || !std::isfinite(height)))
            STATE_READ_FAULT(file, "side commander report");
        r.position.SetLatitude(latitude);
        r.position.SetLongitude(longitude);
        r.position.SetHeight(height);
    }
    // On failure both the bases and the whole report table are emptied, so no half-read entry can
    // be matched later by FindReport.
    if (StateReadFailed(file)) {
        for (AITacBase& b : m_aBases)
            b.ClearSightings();
        m_nBaseCount = 0;
        for (AIContactReport& r : m_aReports)
            r = AIContactReport();
        return -1;
    }
    return n;
}
