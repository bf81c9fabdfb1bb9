/*
 * Turns contact news into situations and carries out the group's own answers to contacts.
 * Captains' reports and the tactical picture are reduced to a small snapshot and passed to
 * RaiseSituation with a trigger. Another path works on the picture itself: contacts get weights
 * from the rules of engagement, and surfaced submarines are shared out among the ships. Contact
 * watches are standing orders, created once and then checked on each pass until marked done. For
 * unexpected fire the doctrine chain is only read for its settings, and the orders go straight to
 * the captains.
 */
#include "ai/AITacBasicVesselGroup.h"

#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "scene/REnviroMgr.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Target classes of the rules of engagement.
enum : uint32_t {
    TARGET_CAPITAL = 1,
    TARGET_SCREEN = 2,
    TARGET_TRANSPORTS = 3,
    TARGET_MERCHANTMEN = 4,
    TARGET_SUBMARINES = 5,
    TARGET_SHORE = 6,
    TARGET_AIRCRAFT = 7,
};

// Tactical contact kinds the ranking weighs.
enum : int32_t {
    KIND_CAPITAL = 2,
    KIND_SCREEN = 3,
    KIND_TRANSPORT = 5,
    KIND_SUBMARINE = 6,
    KIND_AIRCRAFT = 7,
    KIND_SHORE = 18,
};

// The class a tactical situation gives submarine records.
constexpr int32_t CLASS_SUBMARINE = 16;

// The data of a situation raised about a captain's contact report: the flag
// (enemy or hostile) and the contact's unit id and kind.
AIContactSnapshot SnapshotOf(const AICaptainContactReport* record)
{
    AIContactSnapshot s = {};
    if (record) {
        s.bValid = record->byFlag;
        s.nTargetId = record->nUnitId;
        s.nKind = record->nKind;
    }
    return s;
}

// Whether the plot still holds the contact last found for the unit (a
// contact made since at the same address for another unit does not count).
bool PlotHolds(const SPlot* plot, const SContact* contact, int32_t unitId)
{
    // The stored pointer may be stale, so it is only compared with the live list; it is read
    // through only once the list has shown that the contact exists.
    for (SContact* c = plot->GetFirstContact(); c; c = c->GetNext())
        if (c == contact) {
            int32_t id = 0;
            c->GetUnitId(&id);
            return id == unitId;
        }
    return false;
}

} // namespace

// ---------------------------------------------------------------- contact reports

void AITacBasicVesselGroup::ReportContact(const AICaptainContactReport* record)
{
    if (RelayedUnlessIndependent((intptr_t)this, AIMSG_CONTACT_REPORT, (intptr_t)record))
        return;
    if (!m_pSideCommander)
        return;
    // A null record counts as an unflagged one and raises the unknown trigger. While seeking, the
    // flag makes no difference to the trigger, and in any other state the report ends here without
    // a situation.
    uint32_t trigger = 0;
    if (m_nActionState == ON_PATROL)
        trigger = record && record->byFlag ? TRIGGER_INIT_CONTACT_ENEMY : TRIGGER_INIT_CONTACT_UNKNOWN;
    else if (m_nActionState == SEEK_BY_COMM)
        trigger = TRIGGER_INIT_CONTACT_SEEKING;
    else
        return;
    const AIContactSnapshot data = SnapshotOf(record);
    RaiseSituation(trigger, &data);
}

// Unlike ReportContact this looks at no action state: with a side commander, a resolved enemy is
// raised whatever the group is doing.
void AITacBasicVesselGroup::ReportResolvedEnemy(const AICaptainContactReport* record)
{
    if (RelayedUnlessIndependent((intptr_t)this, AIMSG_RESOLVED_ENEMY, (intptr_t)record))
        return;
    if (!m_pSideCommander)
        return;
    const AIContactSnapshot data = SnapshotOf(record);
    RaiseSituation(TRIGGER_CON_RESOLVES_ENEMY, &data);
}

// Sums up the records of kinds 1 to 5 and 18 in at most one report per call. A resolved enemy
// outranks a new record: with a resolved enemy first in the list and a new unknown after it both
// flags are set, and only ReportResolvedEnemy is called.
void AITacBasicVesselGroup::EvaluatePosture()
{
    bool seenNew = false;
    bool resolved = false;
    for (int kind : { 1, 18 })
        for (const AITacContact* c = m_tacSit.GetList(AITacSit::ListForKind(kind)); c; c = c->Next()) {
            if (!((c->m_nKind >= 1 && c->m_nKind <= 5) || c->m_nKind == 18))
                continue;
            const uint32_t f = c->m_uFlags;
            // This runs before the resolved test, so a new enemy record already falls under the
            // second rule itself: unless TAC_ENEMY_PENDING is set it counts as resolved at once.
            // The flag also carries over from the first list to the second.
            if ((f & TAC_NEW) && !(f & TAC_FRIENDLY))
                seenNew = true;
            // Before the first new record an enemy counts once its side is
            // resolved; from there on any enemy within resolving range.
            if (!seenNew && (f & TAC_ENEMY) && (f & TAC_FOF_RESOLVED))
                resolved = true;
            else if (seenNew && (f & TAC_ENEMY) && !(f & TAC_ENEMY_PENDING))
                resolved = true;
        }
    if (!resolved && !seenNew)
        return;
    // The report names the nearest enemy the group knows of.
    AICaptainContactReport report = {};
    float range = 0.0f;
    if (!m_tacSit.FindNearestEnemy(&report.nUnitId, &range, AITacSit::ListForKind(KIND_CAPITAL)))
        report.nUnitId = 0;
    if (resolved) {
        report.byFlag = 1;
        ReportResolvedEnemy(&report);
    } else {
        report.byFlag = 0;
        ReportContact(&report);
    }
}

// ---------------------------------------------------------------- shadowing

bool AITacBasicVesselGroup::HandleShadowEvent(uint32_t id)
{
    uint32_t trigger = 0;
    if (id == AIMSG_STEP_206 && (m_nActionState == MAN_IN || m_nActionState == SUB_HUNT))
        trigger = TRIGGER_ON_SHADOW;
    else if (id == AIEVT_TIME_OF_DAY && m_nActionState == SHADOWING)
        trigger = TRIGGER_SHADOW_TIMER;
    else
        return false;
    // The guide keeps station on the shadowed contact.
    SUnit* guide = nullptr;
    if (!m_pGroup || !GetGuide(&guide, nullptr) || !guide)
        return false;
    AIUnit* ai = dynamic_cast<AIUnit*>(guide->GetAIObject());
    const AINavigator* navigator = ai ? ai->m_pNavigator : nullptr;
    // Only a guide that keeps station on a unit with arrival reporting set in its mode counts as
    // shadowing. Its station order then supplies the contact, so the shadowed unit is not looked
    // up anywhere else.
    if (!navigator || navigator->m_StationOrder.m_nKind != STATION_ON_UNIT
        || !(navigator->GetMode() & NAV_REPORT_ARRIVAL))
        return false;
    SContact* contact = navigator->m_StationOrder.m_pGuide;
    SObject* body = guide->GetPhysicsObject();
    if (!contact || !body)
        return false;
    const SGeoPosition& from = body->GetGeoPosition(true);
    AIContactSnapshot data = {};
    bool hostile = false;
    contact->IsHostile(&hostile);
    data.bValid = hostile ? 1 : 0;
    contact->GetUnitId(&data.nTargetId);
    float err = 0.0f;
    contact->GetBearing(&data.aMotion[0], &err, from);
    contact->GetSlantRange(&data.aMotion[1], &err, from);
    return RaiseSituation(trigger, &data);
}

// ---------------------------------------------------------------- ranking

void AITacBasicVesselGroup::RankContacts()
{
    if (!m_pGroup)
        return;
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    int32_t primary = KIND_CAPITAL, secondary = KIND_SUBMARINE;
    switch (roe ? roe->m_uTargetClass : 0u) {
    case TARGET_CAPITAL:
        primary = KIND_CAPITAL;
        secondary = KIND_SCREEN;
        break;
    case TARGET_SCREEN:
        primary = KIND_SCREEN;
        secondary = KIND_CAPITAL;
        break;
    case TARGET_TRANSPORTS:
    case TARGET_MERCHANTMEN:
        primary = KIND_TRANSPORT;
        secondary = KIND_SCREEN;
        break;
    case TARGET_SUBMARINES:
        primary = KIND_SUBMARINE;
        secondary = KIND_CAPITAL;
        break;
    case TARGET_SHORE:
        primary = KIND_SHORE;
        secondary = KIND_CAPITAL;
        break;
    case TARGET_AIRCRAFT:
        primary = KIND_AIRCRAFT;
        secondary = KIND_CAPITAL;
        break;
    default:
        break;
    }
    const int lists[] = { AITacSit::ListForKind(1), AITacSit::ListForKind(7), AITacSit::ListForKind(18) };
    // Surfaced submarines are counted: the ships' main batteries share them
    // out.
    int counted = 0;
    for (int list : lists)
        for (AITacContact* c = m_tacSit.GetList(list); c; c = c->Next()) {
            float weight = 0.0f;
            // The class decides before the kind. With submarines as primary a surfaced one gets
            // twice RANK_PRIMARY and a submerged one RANK_PRIMARY; with any other primary these
            // are RANK_PRIMARY and 0.
            if (c->m_nClass == CLASS_SUBMARINE) {
                if (!(c->m_uFlags & TAC_SUBMERGED)) {
                    weight = RANK_PRIMARY;
                    ++counted;
                }
                if (primary == KIND_SUBMARINE)
                    weight += RANK_PRIMARY;
            } else if (c->m_nKind == primary) {
                weight = RANK_PRIMARY;
            } else if (c->m_nKind == secondary) {
                weight = RANK_SECONDARY;
            }
            c->m_fRulesWeight = weight;
        }
    // The weights are already stored by now; only the sharing out is skipped while an attack runs.
    // The test for 0 also protects the remainder taken with counted below.
    if (m_nActionState == GUN_ATK_RUNNING || m_nActionState == TORP_ATK_RUNNING || counted == 0)
        return;
    SUnit* units[MAX_RANKED_UNITS];
    int count = 0;
    CollectUnits(true, &count, MAX_RANKED_UNITS, units, true);
    for (int i = 0; i < count; ++i) {
        // Ships take the submarines in rotation: with 5 ships and 2 surfaced submarines the wanted
        // numbers are 0, 1, 0, 1, 0.
        const int wanted = i % counted;
        int n = 0;
        const AITacContact* target = nullptr;
        // The walk must visit the lists in the same order and with the same test as the count
        // above, so that the number picks an existing record. n is raised only for surfaced
        // submarines and runs on across the lists.
        for (int list : lists)
            for (const AITacContact* c = m_tacSit.GetList(list); c && !target; c = c->Next())
                if (c->m_nClass == CLASS_SUBMARINE && !(c->m_uFlags & TAC_SUBMERGED) && n++ == wanted)
                    target = c;
        if (!target)
            break;
        AIOrder track;
        track.m_eOrder = ORDER_KIND_TRACK;
        track.m_nValue1 = 2;
        track.m_nValue2 = (intptr_t)TRACK_RANGE;
        track.m_nValue3 = target->m_nUnitId;
        units[i]->SendToAI(this, AIMSG_BATTERY_ENGAGE, (intptr_t)&track);
    }
}

// ---------------------------------------------------------------- the contact watch

bool AITacBasicVesselGroup::OnKind232(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    SUnitGroup* top = m_pGroup->GetTopGroup();
    SPlot* plot = top ? top->GetPlot() : nullptr;
    intptr_t chief = 0;
    if (!plot || !FindStandingTimer(m_pGroup->GetID(), 1, &chief))
        return false;
    SContact* contact = plot->FindContactByUnitId((int32_t)chief, 0);
    AIOrder1504* pSO = new (std::nothrow) AIOrder1504();
    if (pSO == NULL)
        FatalError(-1, "(pSO==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const intptr_t kind = order->m_nValue1;
    pSO->m_aExtra[0] = kind == WATCH_KIND_DIVES ? WATCH_DIVES
        : kind == WATCH_KIND_SURFACES           ? WATCH_SURFACES
                                                : WATCH_FRESHENS;
    pSO->m_nValue1 = chief;
    pSO->m_nValue2 = (intptr_t)contact;
    pSO->m_fTimeLimit = Now() + (float)order->m_nValue2;
    // Holds the contact's age, not a clock time. If the contact is missing it is 0, which an age
    // of 0 or more cannot undercut, so the first pass that finds one merely stores its age.
    pSO->m_fStartTime = contact ? contact->GetAge() : 0.0f;
    m_orders.AddStanding(pSO);
    return true;
}

// Ends the watch in one of two ways: event 4066 when the contact is seen again, 4065 when it is
// lost, dives or runs out of time. The result is true on each path, so completion shows only in
// the done mark.
bool AITacBasicVesselGroup::ProcessContactWatch(AIOrder* order)
{
    SUnitGroup* top = m_pGroup ? m_pGroup->GetTopGroup() : nullptr;
    SPlot* plot = top ? top->GetPlot() : nullptr;
    if (!plot)
        return true;
    AIOrder1504* watch = dynamic_cast<AIOrder1504*>(order);
    const int32_t options = watch ? watch->m_aExtra[0] : 0;
    const int32_t id = (int32_t)order->m_nValue1;
    const float now = Now();
    const bool expired = now > order->m_fTimeLimit;
    SContact* contact = reinterpret_cast<SContact*>(order->m_nValue2);
    if (!contact || !PlotHolds(plot, contact, id))
        contact = plot->FindContactByUnitId(id, 0);
    order->m_nValue2 = (intptr_t)contact;
    bool lost = contact == nullptr;
    // Once the watch is extended this block is skipped: a later sighting no longer ends it, only
    // the new time limit or the loss of the contact.
    if (!lost && (options & WATCH_FRESHENS) && !expired && !(order->m_uFlags & WATCH_EXTENDED)) {
        if (contact->m_uFlags & CONTACT_DESTROYED) {
            // Given a few more minutes, once.
            order->m_uFlags |= WATCH_EXTENDED;
            // 5 to 14 minutes in seconds: a remainder of 3 gives 8 minutes, 480 seconds from now.
            order->m_fTimeLimit = now + (float)(GetRandom() % 10 + 5) * 60.0f;
            return true;
        }
        const float age = contact->GetAge();
        // Age grows between sightings, so a drop means a new one. With 40 stored, a reading of 43
        // is just stored; a reading of 2 on the next pass is below 43 and ends the watch.
        if (age < order->m_fStartTime) {
            // Seen again.
            MarkDone(order);
            HandleGroupEvent(AIMSG_GROUP_EVENT_4066, 0, id);
            if (SUnit* first = m_pGroup->GetFirstMember())
                plot->AddSharedReport(id, first->GetID());
            return true;
        }
        order->m_fStartTime = age;
    }
    if (!lost && (options & WATCH_DIVES)) {
        SUnit* unit = contact->GetUnit();
        SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
        const float waves = g_pEnviroMgr ? g_pEnviroMgr->UpdateWaveHeight() : 0.0f;
        // Compares the unit's real height, not the contact's, with a level 1 below the wave
        // height: with waves of 2 the unit must be below -3 to count as dived.
        if (body && body->GetGeoPosition(true).GetHeight() < -waves - 1.0) {
            // options is nonzero only when the cast succeeded, so watch cannot be null here. A
            // dive is then reported through the same path as a lost contact.
            watch->m_aExtra[0] &= ~WATCH_DIVES;
            lost = true;
        }
    }
    if (!lost && !expired)
        return true;
    MarkDone(order);
    HandleGroupEvent(AIMSG_GROUP_EVENT_4065, 0, id);
    return true;
}

// ---------------------------------------------------------------- investigating a unit

bool AITacBasicVesselGroup::OnKind214(AIOrder* order)
{
    SUnit* guide = nullptr;
    if (!m_pGroup || !order || !GetGuide(&guide, nullptr) || !guide)
        return false;
    // Only states 0 and 1 give way; a group in another state keeps it, though the messages below
    // still go out.
    if (m_nActionState == 0 || m_nActionState == 1)
        m_nActionState = INVESTIGATING;
    m_uFlags |= 8u;
    TellCaptain(guide, AIMSG_DC_ATTACK, order->m_nValue1);
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        TellCaptain(u, AIMSG_INVESTIGATE_UNIT, (intptr_t)order);
    SendToSubgroups(AIMSG_INVESTIGATE_UNIT, (intptr_t)order);
    return true;
}

// ---------------------------------------------------------------- unexpected fire

float AITacBasicVesselGroup::LightLevelAt(const SGeoPosition& at)
{
    // With no environment manager it counts as full light, the 1.0 that a doctrine value of 100
    // gives, so a lower threshold keeps the star shells back.
    if (!g_pREnviroMgr)
        return 1.0f;
    SGeoPosition p = at;
    p.UpdateLocal();
    RVector3 v;
    p.GetLocal(v);
    return g_pREnviroMgr->GetLightLevel(v, false);
}

void AITacBasicVesselGroup::UnexpectedFire(intptr_t sender, uint32_t id, intptr_t data)
{
    (void)id;
    if ((m_uFlags & 4u) || !sender || !data || !m_pGroup)
        return;
    // What the doctrine would do is read from its chain, not carried out.
    AIDecisionRequest request;
    request.uComposition = m_uComposition;
    request.uTrigger = TRIGGER_UNEXPECTED_FIRE;
    AIDecisionResult result;
    if (!AskDecision(&request, &result) || !result.pChain)
        return;
    bool illuminate = false, turn = false, chaos = false;
    float threshold = DEFAULT_ILLUMINATION_LIGHT;
    int32_t turnMinutes = 0, chaosMinutes = 0;
    for (const AIDoctrineAction* a = result.pChain; a; a = a->m_pNext) {
        // Only the low 24 bits carry the value. If an action kind occurs twice the later value
        // wins, except that an illumination value of 0 leaves the threshold alone; 35 gives 0.35.
        const int32_t value = a->m_nParam1 & 0xFFFFFF;
        if (a->m_uKind == ACTION_MERCH_ILLUM) {
            illuminate = true;
            if (value != 0)
                threshold = (float)value / 100.0f;
        } else if (a->m_uKind == ACTION_TURN_FROM_THREAT) {
            turn = true;
            turnMinutes = value;
        } else if (a->m_uKind == ACTION_FORMATION_CHAOS) {
            chaos = true;
            chaosMinutes = value;
        }
    }
    if (!illuminate && !turn && !chaos)
        return;
    const int32_t* report = reinterpret_cast<const int32_t*>(data);
    const bool torpedo = report[0] == 6 || report[0] == 7;

    // The struck ship is the one whose captain sent the report.
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    SUnit* struck = nullptr;
    SUnit* merchants[MAX_COLLECTED];
    int merchantCount = 0, escortCount = 0;
    for (int i = 0; i < count; ++i) {
        SUnit* u = units[i];
        // No match leaves struck null, for instance when the sender is a captain outside the
        // collected ships; then neither the escort call nor the star shells follow.
        if ((intptr_t)u->GetCommander() == sender)
            struck = u;
        const uint32_t type = u->GetType();
        if (type == UNIT_TYPE_DESTROYER || type == UNIT_TYPE_CORVETTE || type == UNIT_TYPE_ESCORT)
            ++escortCount;
        else if (type == UNIT_TYPE_REPLENISHMENT || type == UNIT_TYPE_MERCHANT || type == UNIT_TYPE_TANKER)
            merchants[merchantCount++] = u;
    }

    // Merchants alone: the side is asked for escorts.
    if (merchantCount > 0 && escortCount == 0 && m_pSideCommander && torpedo && struck) {
        AIContactReport call;
        call.uKind = AIMSG_REPORT_UNDER_FIRE;
        call.nGroupId = m_pGroup->GetID();
        call.nSide = m_pGroup->GetAlignment();
        call.nSpare = 0;
        call.position = m_pGroup->GetPosition();
        call.aData[0] = struck->GetID();
        call.aData[1] = (int32_t)struck->GetType();
        m_pSideCommander->OnMessage((intptr_t)this, AIMSG_SIDE_CONTACT_REPORT, (intptr_t)&call);
    }

    // Star shells from the merchants, in the dark: the struck ship and a
    // few others chosen at random.
    if (illuminate && torpedo && struck && merchantCount > 0
        && LightLevelAt(m_pGroup->GetPosition()) <= threshold) {
        // Ten random swaps mix the list in place, so that taking the first few captains below is a
        // random choice.
        for (int k = 0; k < 10; ++k) {
            const int a = GetRandom() % merchantCount;
            const int b = GetRandom() % merchantCount;
            SUnit* t = merchants[a];
            merchants[a] = merchants[b];
            merchants[b] = t;
        }
        int others = GetRandom() % 3 + 1;
        if (others > merchantCount)
            others = merchantCount;
        for (int i = 0; i < merchantCount; ++i) {
            AITacBasicVessel* captain = dynamic_cast<AITacBasicVessel*>(merchants[i]->GetCommander());
            if (!captain)
                continue;
            // The struck ship gets the plain period and delay and does not use up a place among
            // the others; theirs are lengthened by 0 to 4 and 0 to 9, which spreads them out.
            if ((intptr_t)captain == sender) {
                captain->AddIlluminationOrder(ILLUMINATION_PERIOD, ILLUMINATION_DELAY, GetRandom() % 3 + 1);
            } else if (others > 0) {
                const int32_t period = ILLUMINATION_PERIOD + GetRandom() % 5;
                const float delay = ILLUMINATION_DELAY + (float)(std::rand() % 10);
                captain->AddIlluminationOrder(period, delay, std::rand() % 3 + 1);
                --others;
            }
        }
    }

    // Turn away from the threat, or scatter.
    if (!turn && !chaos)
        return;
    float angle = 0.0f;
    if (turn && torpedo) {
        float heading = 0.0f, threat = 0.0f;
        if (struck) {
            heading = WrapPi(m_pGroup->GetCourse());
            float bearing = 0.0f;
            // The report is an array of integers, and its fourth word holds the bits of a float;
            // memcpy reads them without a cast between pointer types. A bearing that is not finite
            // is taken as 0.
            std::memcpy(&bearing, &report[3], sizeof bearing);
            threat = WrapPi(std::isfinite(bearing) ? bearing : 0.0f);
        }
        // The difference must be wrapped before its sign is read: heading 3.0 and threat -3.0
        // differ by 6.0, which wraps to about -0.28 and picks the positive angle. Without a struck
        // ship both are 0, again the positive angle.
        angle = WrapPi(heading - threat) <= 0.0f ? TURN_AWAY_ANGLE : -TURN_AWAY_ANGLE;
    }
    float duration = DEFAULT_TURN_AWAY_TIME;
    // Scatter minutes go before turn minutes, and 0 in both keeps the default: 10 and 5 give 600
    // seconds.
    if (chaosMinutes > 0)
        duration = (float)chaosMinutes * 60.0f;
    else if (turnMinutes > 0)
        duration = (float)turnMinutes * 60.0f;
    for (int i = 0; i < count; ++i)
        if (AITacBasicVessel* captain = dynamic_cast<AITacBasicVessel*>(units[i]->GetCommander()))
            captain->AddTurnAwayOrder(angle, TURN_AWAY_DELAY, duration, chaos);
}
