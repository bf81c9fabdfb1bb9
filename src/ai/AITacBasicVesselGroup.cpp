/*
 * Commands a group of ships by turning orders and messages into instructions for the formation
 * guide, the members and the subgroups, and by passing reports up to the commander above. Messages
 * enter through OnMessage, which unpacks the parameter and calls the matching handler; the orders
 * of a step enter through BeginStep, and ExecuteOrder hands them to this group or to chosen
 * subgroups. Movement and speed split on CMDR_IN_FORMATION: in formation the ships' own AIs get
 * messages, otherwise the group moves as one point with a course and a speed. The handlers share
 * the order lists, the station data and m_nActionState, so a change to one of these shows up in
 * the others.
 */
#include "ai/AITacBasicVesselGroup.h"

#include "ai/AITacBattleGroup.h"
#include "ai/AITacCruiserDiv.h"
#include "ai/AITacDesDiv.h"
#include "ai/AITacDesRon.h"
#include "ai/AITacMerchantDiv.h"
#include "ai/AITacMerchantGroup.h"
#include "ai/AITacPatrolGroup.h"
#include "ai/AITacSubPack.h"
#include "ai/AITacTaskForce.h"
#include "ai/AITacTaskGroup.h"

#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "systems/SPropulsion.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// World time, or 0 when there is no world. A time limit built on it then counts from zero.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

// ---------------------------------------------------------------- messages

void AITacBasicVesselGroup::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_FOLLOW_WAYPOINT:
        RequestMove(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_WAYPOINT_REACHED: {
        // A null result means there is nothing to announce, so the case ends without a message.
        AIOrder* waypoint = AdvanceReachedWaypoint(id, param);
        if (!waypoint)
            break;
        // Bit 0x2000 on the waypoint keeps the announcement back. Otherwise bit 4 of the group's
        // flags decides whether it goes out as an order to a player unit or to an ordinary one.
        if (!(waypoint->m_uFlags & 0x2000u))
            SWorld::SendToTopHandler(this,
                (GetFlags() & 4u) ? AIMSG_ORDER_TO_PLAYER_UNIT : AIMSG_ORDER_TO_UNIT, (intptr_t)waypoint);
        break;
    }
    case AIMSG_NAV_HOLD_MODE:
        RelayToMembersAI((intptr_t)this, id, param);
        break;
    case AIMSG_THROTTLE:
        // Throttles and speeds travel as whole numbers multiplied by SCALE. The cast to int32_t
        // comes before the division so that a negative value, such as an astern throttle, keeps
        // its sign.
        SetGroupSpeed((float)(int32_t)param / SCALE);
        break;
    case AIMSG_SPEED:
        // An exact speed passes down the group tree as a throttle does: the
        // ships of a convoy's columns are the columns' members, not the
        // convoy's, and would otherwise keep the throttle they started on.
        SetGroupSpeedLimit((float)(int32_t)param / SCALE);
        break;
    case AIMSG_ZIGZAG:
        if (param)
            StartZigZag(ZIGZAG_ANGLE, ZIGZAG_DELAY, ZIGZAG_LEG);
        else
            StopZigZag();
        break;
    case AIEVT_SCATTER:
        ScatterMerchantDivisions();
        break;
    case AIEVT_SCATTER_LEG:
        ScatterLeg(reinterpret_cast<const AIScatterLeg*>(param));
        break;
    case AIMSG_ASW_REQUEST:
        // RelayedUnlessIndependent comes first in this and the similar cases: when it returns true
        // the message has been dealt with and the local handler must not run as well.
        if (!RelayedUnlessIndependent(sender, id, param))
            AswRequest(reinterpret_cast<const int32_t*>(param));
        break;
    case AIMSG_INVESTIGATE_REPORT:
        InvestigateReport(reinterpret_cast<const AIContactReport*>(param));
        break;
    case AIMSG_ENGAGE_RANGE_RELAY:
        RelayEngagementRanges(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_ENGAGE_PARAMS:
        RelayEngagementParameters(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_ASW_PLAN:
        StartAswPlan((int32_t)param);
        break;
    case AIMSG_BREAK_OFF:
        BreakOff(sender);
        break;
    case AIMSG_CONTACT_REPORT:
        ReportContact(reinterpret_cast<const AICaptainContactReport*>(param));
        break;
    case AIMSG_RESOLVED_ENEMY:
        ReportResolvedEnemy(reinterpret_cast<const AICaptainContactReport*>(param));
        break;
    case AIMSG_RESOLVED_VALUE: {
        // A resolved enemy known only by its unit id.
        AICaptainContactReport record = {};
        record.nUnitId = (int32_t)param;
        ReportResolvedEnemy(&record);
        break;
    }
    case AIMSG_STEP_205:
    case AIMSG_STOP_FIRING:
    case AIMSG_STEP_206:
        // A member did what an order of the current step asked: that order
        // is done, or, when the step holds none, the report goes up (the
        // range report raises its group event first; a shadowing report may
        // raise a situation instead).
        HandleStepEvent(id, param);
        break;
    case AIMSG_STEP_4103:
    case AIMSG_STEP_4104:
    case AIMSG_OFFICER_REPORT:
    case AIMSG_RESUME_STATION:
        // All four messages raise the group event and go up to the commander. The step handler
        // that follows acts on AIMSG_RESUME_STATION alone; the other three reach its default case.
        HandleGroupEvent(id, 0, param);
        PassToCommander(id, param);
        HandleStepEvent(id, param);
        break;
    case AIMSG_DOCTRINE_ACTION:
        AddInterruptRecord(reinterpret_cast<const AIDoctrineActionRecord*>(param));
        break;
    case AIMSG_BATTERY_ORDER2:
        OnKind204(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_INVESTIGATE_UNIT:
        OnKind214(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_ATTACK_WITH_GUIDE:
        AttackWithGuide(reinterpret_cast<const int32_t*>(param));
        break;
    case AIMSG_PATROL_BETWEEN:
        PatrolBetween(reinterpret_cast<const AIPicketSegment*>(param));
        break;
    case AIMSG_ORDER_EVENT:
    case AIEVT_EMCON_1005014:
    case AIEVT_EMCON_1005015:
    case AIEVT_GROUP_1005016:
        RelayToGroupTree(sender, id, param);
        break;
    case AIMSG_LAND_AHEAD:
        // Kind 203 makes RelayGuideHeading give up when the guide's navigator has bit 1 of its
        // mode set.
        if (!RelayedUnlessIndependent(sender, id, param))
            RelayGuideHeading(203);
        break;
    case AIMSG_IGNORED_4125:
        break;
    case AIEVT_HELD_ORDER:
        HoldOrderFromAbove(reinterpret_cast<const int32_t*>(param));
        break;
    case AIEVT_MEMBER_LEFT: {
        // This test stands before the relay check, so the loss of the last living ship is raised
        // even when the message itself is then relayed. An empty member list also counts as nobody
        // alive. A group without a commander skips the test.
        if (m_pCmdr && m_pGroup) {
            bool anyAlive = false;
            for (SUnit* u = m_pGroup->GetFirstMember(); u && !anyAlive; u = u->GetGroupSibling())
                anyAlive = Alive(u);
            if (!anyAlive)
                HandleGroupEvent(AIMSG_GROUP_EVENT_4071, 0, 0);
        }
        if (RelayedUnlessIndependent(sender, id, param))
            break;
        ReplaceGuide(reinterpret_cast<SUnit*>(param));
        break;
    }
    case AIEVT_UNEXPECTED_FIRE:
    case AIEVT_UNEXPECTED_FIRE2: {
        if (RelayedUnlessIndependent(sender, id, param))
            break;
        RelayToGroupTree((intptr_t)this, AIMSG_ORDER_EVENT, 2);
        // A neutral group fired upon takes sides against the attacker.
        const int32_t* report = reinterpret_cast<const int32_t*>(param);
        // Word 2 of the report names the side to provoke. A null report skips just this step, and
        // UnexpectedFire still runs with it.
        if (report && m_pGroup && m_pGroup->GetFriendlyAlignment() == 0)
            SWorld::ProvokeSide(report[2], m_pGroup->GetSide());
        UnexpectedFire(sender, id, param);
        break;
    }
    case AIEVT_GROUP_1005021:
        if (!RelayedUnlessIndependent(sender, id, param))
            RelayToGroupTree((intptr_t)this, AIMSG_ORDER_EVENT, 4);
        break;
    case AIEVT_AGROUND:
        // The relay check is the first operand, so it runs whatever the action state is. The stop
        // order then goes to living members only in state 15.
        if (RelayedUnlessIndependent(sender, id, param) || m_nActionState != 15 || !m_pGroup)
            break;
        for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
            if (Alive(u))
                TellCaptain(u, AIMSG_STOP, 0);
        break;
    default:
        AIGroupCmdr::OnMessage(sender, id, param);
        break;
    }
}

// Plants a held order in this group and hands the same record down with its third word raised by
// one. The record {1, 0, 0} from OnWayPt becomes an order of kind 1 with values 0 and 0 here, and
// the subgroups receive {1, 0, 1}. An independent group ends the chain: it neither holds the order
// nor passes it on.
void AITacBasicVesselGroup::HoldOrderFromAbove(const int32_t* record)
{
    if (Independent() || !record || !m_pGroup)
        return;
    AIOrder* order = NewPlainOrder((uint32_t)record[0], record[1], record[2]);
    if (!order)
        return;
    // The low four state bits are cleared before ORDER_HELD is set, so the order carries no
    // earlier state. BeginStep then passes over it.
    order->m_uFlags = (order->m_uFlags & ~0xFu) | ORDER_HELD;
    // The held order joins the current step as a sibling, so it belongs to the work under way.
    // With no current step it becomes an entry of its own.
    if (AIOrder* step = m_orders.CurrentStep())
        m_orders.AddSibling(step, order);
    else
        m_orders.Add(1, order);
    // The record lives in this stack frame, so a receiver has to copy whatever it wants to keep,
    // as this method does by building its own order.
    const int32_t next[3] = { record[0], record[1], record[2] + 1 };
    SendToSubgroups(AIEVT_HELD_ORDER, (intptr_t)next);
}

// ---------------------------------------------------------------- relays

bool AITacBasicVesselGroup::HasGroup()
{
    return m_pGroup != nullptr;
}

// Gives the target to the captains of this group's direct members; subgroups are not visited. The
// result is true whenever there is a group, even if no captain was found to take the target.
bool AITacBasicVesselGroup::SetTarget(SContact* contact)
{
    if (!m_pGroup)
        return false;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        if (!u->GetAIObject())
            continue;
        // A ship without a captain of its own answers to the group itself.
        AICommander* captain = dynamic_cast<AICommander*>(u->GetCommander());
        // Without the test against this, a ship that answers to the group would call this same
        // method again without end.
        if (captain && captain != this)
            captain->SetTarget(contact);
    }
    return true;
}

// ---------------------------------------------------------------- steps and orders

bool AITacBasicVesselGroup::BeginStep(AIOrder* first)
{
    // A step is a chain of siblings. Those already started, held or cancelled are passed over, so
    // starting the same step again does not execute them twice.
    for (AIOrder* o = first; o; o = o->m_pSibling) {
        if (o->m_uFlags & (ORDER_STARTED | ORDER_HELD | ORDER_CANCELLED))
            continue;
        switch (o->m_eOrder) {
        case 203:
        case 213:
        case 205:
        case 206:
        case 220:
        case 221:
            // These kinds are carried out here and then marked as started, before the base class
            // goes over the same chain. The order still has its earlier flags while ExecuteOrder
            // runs.
            ExecuteOrder(o);
            o->m_uFlags = (o->m_uFlags & ~0x1Eu) | ORDER_STARTED;
            break;
        case 207: {
            if (!m_pGroup)
                break;
            SUnit* guide = GetFormationGuide(true);
            // The captain reads the target's unit id from word 1 of the record.
            const int32_t record[2] = { (int32_t)o->m_eOrder, (int32_t)o->m_nValue1 };
            // One ship gets the engagement: the first living member that is not the guide. With a
            // guide A, a sunk B and living C and D, C is told and the loop ends. The order is not
            // marked as started here.
            for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
                if (u != guide && Alive(u)) {
                    TellCaptain(u, AIMSG_ENGAGE_ORDER, (intptr_t)record);
                    break;
                }
            break;
        }
        default:
            break;
        }
    }
    return AIGroupCmdr::BeginStep(first);
}

// Reads the actor mask to decide who carries out the order. The top bit means this group itself;
// otherwise ACTORS_GROUPS must be set, and the odd and even bits or the low 16 bits select among
// the direct subgroups. The result is true even if no subgroup matched, so it does not prove that
// the order was received.
bool AITacBasicVesselGroup::ExecuteOrder(AIOrder* order)
{
    if (!order)
        return false;
    const uint32_t mask = order->m_uActors;
    // The signed cast turns a test of bit 31 into a test for a negative number. The order then
    // goes through this group's own OnMessage, in the same form a subgroup would receive it.
    if ((int32_t)mask < 0) {
        OnMessage((intptr_t)this, AIEVT_DISPATCH_ORDER, (intptr_t)order);
        return true;
    }
    if (!(mask & ACTORS_GROUPS) || !m_pGroup)
        return true;
    const uint32_t type = mask & 0xFFFFu;
    int index = 0;
    // The index counts subgroups without a commander too, so their neighbours keep their parity.
    // With subgroups 0, 1 and 2 where 1 has no commander, an odd mask reaches nobody and an even
    // mask reaches 0 and 2.
    for (SUnitGroup* g = m_pGroup->GetFirstChild(); g; g = g->GetNextSibling(), ++index) {
        const AIObject* cmdr = g->GetCommander();
        if (!cmdr)
            continue;
        const uint32_t code = cmdr->GetClassCode();
        bool receives = false;
        // Parity outranks type: when the odd or even bit is set the low 16 bits are ignored, and
        // odd wins if both are set. Type 0 takes any subgroup with a commander, while a type not
        // listed here takes none.
        if (mask & ACTORS_ODD)
            receives = (index & 1) != 0;
        else if (mask & ACTORS_EVEN)
            receives = (index & 1) == 0;
        else if (type == 0)
            receives = true;
        else if (type == 1)
            receives = code == VGROUP_DESRON || code == VGROUP_DESDIV;
        else if (type == 2)
            receives = code == VGROUP_CRUISER_DIV;
        else if (type == 3)
            receives = code == VGROUP_MERCHANT_GROUP || code == VGROUP_MERCHANT_DIV;
        else if (type == 4)
            receives = code == VGROUP_TASK_GROUP || code == VGROUP_TASK_FORCE;
        else if (type == 7)
            receives = code == VGROUP_SUB_PACK || code == VGROUP_SUB_SINGLE;
        if (receives)
            g->HandleEvent(this, AIEVT_DISPATCH_ORDER, (intptr_t)order);
    }
    return true;
}

// Takes the kinds that a surface group handles in its own way and leaves the rest to the base
// class. Kind 205 goes to the guide alone and fails without one. The other kinds caught here
// return true whatever their handler achieved.
bool AITacBasicVesselGroup::DispatchOrder(AIOrder* order)
{
    if (!order)
        return false;
    if (order->m_eOrder == 205) {
        AIObject* guide = GuideAI();
        if (!guide)
            return false;
        guide->OnMessage((intptr_t)this, AIMSG_ENGAGE_RANGE, (intptr_t)order);
        return true;
    }
    if (order->m_eOrder == 220) {
        RelayEngagementRanges(order);
        return true;
    }
    if (order->m_eOrder == 221) {
        RelayEngagementParameters(order);
        return true;
    }
    if (order->m_eOrder == ORDER_KIND_PROSECUTE) {
        ProsecuteSubmarine(order);
        return true;
    }
    if (order->m_eOrder == ORDER_KIND_MAJOR_ATTACK) {
        MajorAttack(order);
        return true;
    }
    if (order->m_eOrder == ORDER_KIND_INITIATE_ASW) {
        InitiateAsw(order);
        return true;
    }
    return AIGroupCmdr::DispatchOrder(order);
}

bool AITacBasicVesselGroup::AddDoctrineOrders(AIOrder* order)
{
    return QueueDoctrineOrders(order, m_uComposition);
}

// True means the order's condition does not hold. Kind 216 fails when no division can be chosen
// for the hunt, while kinds 209 and 210 are put to the guide's captain. A missing group, order,
// guide or separate captain counts as not failing, so such an order is not blocked here.
bool AITacBasicVesselGroup::ConditionFails(AIOrder* order)
{
    if (!order || !m_pGroup)
        return false;
    // An anti-submarine division must be free to hunt.
    if (order->m_eOrder == 216)
        return ChooseAswDivision(1, -1) == nullptr;
    if (order->m_eOrder != 209 && order->m_eOrder != 210)
        return false;
    SUnit* guide = nullptr;
    if (!GetGuide(&guide, nullptr) || !guide)
        return false;
    AICommander* captain = dynamic_cast<AICommander*>(guide->GetCommander());
    return captain && captain != this && captain->ConditionFails(order);
}

void AITacBasicVesselGroup::HandleStepEvent(uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_STEP_205:
        HandleGroupEvent(id, 0, param);
        if (!MarkStepOrderDone(205, -1))
            PassToCommander(id, param);
        break;
    case AIMSG_STOP_FIRING:
        // When the shadowing logic takes the event, no order is marked done and nothing goes up to
        // the commander. The same holds for AIMSG_STEP_206.
        if (HandleShadowEvent(id))
            break;
        if (!MarkStepOrderDone(204, 2))
            PassToCommander(id, param);
        break;
    case AIMSG_STEP_206:
        if (HandleShadowEvent(id))
            break;
        if (!MarkStepOrderDone(206, -1))
            PassToCommander(id, param);
        break;
    case AIMSG_RESUME_STATION:
        // Stations are sent again in action state 10 alone; in other states the message has no
        // effect here.
        if (m_nActionState == 10)
            ResendStations();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- movement

bool AITacBasicVesselGroup::RequestMove(AIOrder* order)
{
    // The independence test applies to moves that arrive as messages. OnWayPt itself does not make
    // it, so a direct call still moves an independent group.
    if (Independent())
        return false;
    return OnWayPt(order);
}

// Sends the group towards a waypoint. In formation the guide receives the leg to steer; otherwise
// the group's point is turned towards it and its reference is armed there. Bit 0x4000 makes the
// order its own leg, with no route planned. Subgroups get their held order only after the leg has
// been found.
bool AITacBasicVesselGroup::OnWayPt(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    const bool direct = (order->m_uFlags & 0x4000u) != 0;
    if (m_uCmdrFlags & CMDR_IN_FORMATION) {
        if (m_stations.m_uFlags & 1u)
            Resynchronise(m_pGroup);
        SUnit* guide = nullptr;
        if (!GetGuide(&guide, nullptr) || !guide)
            return false;
        // The hold mode is reset from the top where there is a commander. Without one the group
        // runs its own handler, which relays the message to its members' AIs.
        if (m_pCmdr)
            m_pCmdr->OnMessage((intptr_t)this, AIMSG_NAV_HOLD_MODE, 0);
        else
            OnMessage((intptr_t)this, AIMSG_NAV_HOLD_MODE, 0);
        // Only states 0 and 1 give way to 4, so a group busy with something else keeps its state
        // while it moves.
        if (m_nActionState == 0 || m_nActionState == 1)
            m_nActionState = 4;
        m_uFlags |= 8u;
        // A waypoint that already has children keeps the route planned earlier. It is marked as
        // started instead, so taking it up again does not build a second set of legs.
        if (!order->m_pChild && !direct) {
            if (m_uOptions & 1u)
                LogPrintf("%s is going to calculate a path\n", guide->GetName());
            PlanRoute(order);
        } else {
            order->m_uFlags = (order->m_uFlags & ~0x1Eu) | ORDER_STARTED;
        }
        AIOrder* leg = direct ? order : order->FirstPendingChild();
        if (!leg)
            return false;
        guide->SendToAI(this, AIMSG_FOLLOW_WAYPOINT, (intptr_t)leg);
    } else {
        const SGeoPosition start = m_pGroup->GetPosition();
        if (!order->m_pChild && !direct)
            PlanRoute(order);
        AIOrder* leg = direct ? order : order->FirstPendingChild();
        if (!leg)
            return false;
        SGeoPosition point;
        point.Set(leg->GetFloat1(), leg->GetFloat2(), 0.0);
        // The course runs from the group's present position to the leg's point, which may be an
        // intermediate point of the route and not the waypoint itself.
        m_pGroup->SetCourse(BearingTo(start, point));
        m_stations.m_pTrackedGroup = m_pGroup;
        m_stations.ArmReference(point);
    }
    const int32_t record[3] = { 1, 0, 0 };
    SendToSubgroups(AIEVT_HELD_ORDER, (intptr_t)record);
    return true;
}

bool AITacBasicVesselGroup::OnCourse(AIOrder* order)
{
    return order && SendToGuideAI(AIMSG_HEADING, Scaled(order->GetFloat1()));
}

bool AITacBasicVesselGroup::OnKind203(AIOrder* order)
{
    return MoveGuideOffContact(order);
}

bool AITacBasicVesselGroup::OnKind213(AIOrder* order)
{
    // Accepts the order without acting on it; only a null order is refused.
    return order != nullptr;
}

bool AITacBasicVesselGroup::OnKind204(AIOrder* order)
{
    return SendToWholeGroup(AIMSG_BATTERY_ORDER2, (intptr_t)order);
}

bool AITacBasicVesselGroup::OnAltitudeDepth(AIOrder* order)
{
    return SendToWholeGroup(AIMSG_DEPTH_ALTITUDE, (intptr_t)order);
}

bool AITacBasicVesselGroup::OnKind8(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    // Full report, tight report, radio silence: only the radio's reporting
    // mode changes.
    static const int32_t reportFlags[] = { 0x20, 0x40, 0x80 };
    const int32_t mode = (int32_t)order->m_nValue1;
    // The range check guards the table index: mode 1 reads entry 0 and mode 3 reads entry 2. The
    // record names no emitter family, so it goes out with the reporting flag alone.
    if (mode < 1 || mode > 3)
        return false;
    AIEmconRecord record = { reportFlags[mode - 1], NO_EMITTER_FAMILY, 0, 0, 0 };
    SendToSubgroups(AIEVT_EMCON_1005014, (intptr_t)&record);
    SendToUnitAIs(AIEVT_EMCON_1005014, (intptr_t)&record);
    return true;
}

bool AITacBasicVesselGroup::OnEMCON(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    // Active switches the named emitters on, passive off; intermittent
    // keeps them off and on by turns.
    static const int32_t emitterFlags[] = { 0x2, 0x4, 0x1 };
    const int32_t mode = (int32_t)order->m_nValue1;
    // The modes carry on from the three reporting modes, so 4 is subtracted: mode 5 reads entry 1,
    // which is 0x4, passive. The cycle times are filled in for all three modes, not just the
    // intermittent one.
    if (mode < 4 || mode > 6)
        return false;
    AIEmconRecord record = { emitterFlags[mode - 4], (int32_t)order->m_nValue2, EMCON_CYCLE, 0, EMCON_CYCLE };
    SendToSubgroups(AIEVT_EMCON_1005014, (intptr_t)&record);
    SendToUnitAIs(AIEVT_EMCON_1005014, (intptr_t)&record);
    return true;
}

bool AITacBasicVesselGroup::OnKind206(AIOrder* order)
{
    AIObject* guide = m_pGroup && order ? GuideAI() : nullptr;
    if (!guide)
        return false;
    const float arc = SHADOW_ARC;
    int32_t record[3] = { (int32_t)order->m_nValue1, (int32_t)order->m_nValue2, 0 };
    // The record is made of integers, so the arc's bits are copied unchanged and the receiver must
    // read word 2 as a float. A plain cast would lose the fraction, turning 0.5 into 0.
    std::memcpy(&record[2], &arc, sizeof arc);
    guide->OnMessage((intptr_t)this, AIMSG_KEEP_STATION, (intptr_t)record);
    return true;
}

void AITacBasicVesselGroup::OnRepeat()
{
    SUnit* guide = nullptr;
    if (m_pGroup && GetGuide(&guide, nullptr) && guide)
        TellCaptain(guide, AIMSG_GUIDE_NOTICE, 0);
}

bool AITacBasicVesselGroup::SendTerrainValue()
{
    SUnit* guide = nullptr;
    if (!m_pGroup || !GetGuide(&guide, nullptr) || !guide)
        return false;
    SObject* body = guide->GetPhysicsObject();
    float value = 0.0f;
    if (body && g_pEnviroMgr) {
        const SGeoPosition& at = body->GetGeoPosition(true);
        value = (float)g_pEnviroMgr->GetTerrainClass(at.GetLongitude(), at.GetLatitude());
    }
    guide->SendToAI(this, AIMSG_HEADING, Scaled(value));
    return true;
}

// Lets the guide's AI choose a course for the given kind of manoeuvre and sends it back to that AI
// as a scaled group heading. If no course can be chosen, nothing is sent and the guide keeps what
// it has.
bool AITacBasicVesselGroup::RelayGuideHeading(int32_t kind)
{
    SUnit* guide = nullptr;
    if (!m_pGroup || !GetGuide(&guide, nullptr) || !guide)
        return false;
    AIUnit* ai = dynamic_cast<AIUnit*>(guide->GetAIObject());
    if (!ai)
        return false;
    if (kind == 203) {
        AINavigatorStatus status;
        ai->GetNavigatorStatus(&status);
        if (status.uMode & 1u)
            return false;
    }
    float course = 0.0f, second = 0.0f;
    if (!ai->ChooseManeuverCourse(kind, nullptr, &course, &second))
        return false;
    ai->OnMessage((intptr_t)this, AIMSG_GROUP_HEADING, Scaled(course));
    return true;
}

void AITacBasicVesselGroup::OnEngaged()
{
    RelayGuideHeading(205);
    m_tacSit.StartLowAmmoTimer();
}

bool AITacBasicVesselGroup::SyncGroupMotion(bool takeOver)
{
    PlaceOnStations();
    if (takeOver)
        TakeGuideMotion();
    return true;
}

bool AITacBasicVesselGroup::SendAll4021(float value)
{
    return SendCourseToAll(value);
}

bool AITacBasicVesselGroup::RequestUnitStatus(SUnit* unit)
{
    // With no unit there is nothing to ask, and that counts as success. The query is a local
    // object, valid only until OnMessage returns, and it takes the same path as an
    // AIMSG_INVESTIGATE_UNIT from outside.
    if (!unit)
        return true;
    AIOrder query;
    query.m_eOrder = 214;
    query.m_nValue1 = unit->GetID();
    OnMessage((intptr_t)this, AIMSG_INVESTIGATE_UNIT, (intptr_t)&query);
    return true;
}

// ---------------------------------------------------------------- speeds

bool AITacBasicVesselGroup::OnSpeed(AIOrder* order)
{
    // The low end of the group's speed range is stored as its top speed, so that no ship is asked
    // for more than it can do. Outside formation it also caps an exact speed: 20 ordered with a
    // low end of 15 gives 15. In formation the ordered figure is passed on as it stands.
    if (!order || !m_pGroup)
        return false;
    float lowest = 0.0f, highest = 0.0f;
    GetSpeedRange(&lowest, &highest, nullptr);
    m_fGroupTopSpeed = lowest;
    const int32_t mode = (int32_t)order->m_nValue1;
    if (m_uCmdrFlags & CMDR_IN_FORMATION) {
        SUnit* guide = nullptr;
        if (!GetGuide(&guide, nullptr) || !guide)
            return false;
        if (mode == 1)
            SetGroupSpeed(SPropulsion::TelegraphToThrottle((int)order->m_nValue2));
        else if (mode == 2)
            SetGroupSpeedLimit(order->GetFloat2());
        else if (mode == 3 || mode == 4)
            SetGroupSpeed(SPropulsion::TelegraphToThrottle(2));
        return true;
    }
    float speed = 0.0f;
    if (mode == 1)
        speed = TelegraphSpeed((int32_t)order->m_nValue2, lowest);
    else if (mode == 2)
        speed = std::fmin(order->GetFloat2(), lowest);
    else if (mode == 3 || mode == 4)
        speed = TelegraphSpeed(2, lowest);
    m_pGroup->SetSpeed(speed);
    return true;
}

// Takes two values because the two ways of moving need different ones: value goes out as a scaled
// message in formation, pointSpeed is set directly on the group otherwise. A subgroup of this
// class unpacks the message and calls this method again, which carries the speed down the tree.
bool AITacBasicVesselGroup::SendSpeed(uint32_t id, float value, float pointSpeed)
{
    if (!m_pGroup)
        return false;
    if (!(m_uCmdrFlags & CMDR_IN_FORMATION)) {
        m_pGroup->SetSpeed(pointSpeed);
        return true;
    }
    const intptr_t scaled = value == 0.0f ? 0 : Scaled(value);
    SendToUnitAIs(id, scaled);
    SendToSubgroups(id, scaled);
    return true;
}

bool AITacBasicVesselGroup::SetGroupSpeed(float throttle)
{
    // Outside formation the throttle plays no part, and the point moves at the fixed
    // POINT_GROUP_SPEED.
    return SendSpeed(AIMSG_THROTTLE, throttle, POINT_GROUP_SPEED);
}

bool AITacBasicVesselGroup::SetGroupSpeedLimit(float speed)
{
    return SendSpeed(AIMSG_SPEED, speed, speed);
}

// ---------------------------------------------------------------- guide, patrols and interrupts

bool AITacBasicVesselGroup::ReplaceGuide(SUnit* unit)
{
    // The old guide must be read before the hand-over, since afterwards the formation may already
    // name the new one.
    SUnit* oldGuide = GetFormationGuide(true);
    SUnit* newGuide = HandOverGuide(unit);
    if (!newGuide || newGuide == unit || !unit)
        return false;
    // Navigation is taken over only when the departing ship was the guide. The loss of another
    // ship therefore returns false, which here means that nothing was transferred.
    AIUnit* from = dynamic_cast<AIUnit*>(oldGuide == unit ? unit->GetAIObject() : nullptr);
    AIUnit* to = dynamic_cast<AIUnit*>(newGuide->GetAIObject());
    if (!from || !to)
        return false;
    return to->TakeOverNavigation(from);
}

bool AITacBasicVesselGroup::ResumeOrders()
{
    if (!m_pGroup)
        return false;
    AdoptMembers();
    SetFormation(m_stations.m_nFormationKind, m_stations.m_fSpacing, m_stations.m_nFormationId, 0);
    // The formation is set again before the base class resumes its orders. If that succeeds the
    // group carries on; otherwise a patrol ahead of the first member is queued. The result stays
    // false then, so false does not mean the group is left without orders.
    if (AIGroupCmdr::ResumeOrders())
        return true;
    SUnit* first = m_pGroup->GetFirstMember();
    SObject* body = first ? first->GetPhysicsObject() : nullptr;
    if (body) {
        // This is a copy, so moving it ahead leaves the ship where it is. The forward vector
        // scaled by PATROL_AHEAD gives the offset: a forward of (0, 0, 1) shifts the point by
        // PATROL_AHEAD along z alone.
        SGeoPosition ahead = body->GetGeoPosition(true);
        RVector3 forward;
        body->GetForwardVector(forward);
        ahead.AddLocal(forward.x * PATROL_AHEAD, 0.0f, forward.z * PATROL_AHEAD);
        for (int i = 0; i < 2; ++i)
            m_orders.Add(
                1, NewWaypointOrder((float)ahead.GetLongitude(), (float)ahead.GetLatitude(), ARRIVAL_RADIUS));
        if (AIOrder* loop = NewPlainOrder(AI_ORDER_LOOP_PATROL, 0, -1))
            m_orders.Add(1, loop);
    }
    m_uFlags |= 8u;
    return false;
}

bool AITacBasicVesselGroup::PatrolBetween(const AIPicketSegment* segment)
{
    if (!m_pGroup || !segment)
        return false;
    m_uFlags |= 8u;
    // The patrol replaces the main and interrupt orders. Clearing has to come first, or the new
    // waypoints would go too.
    m_orders.m_main.Clear(true);
    m_orders.m_interrupt.Clear(true);
    m_orders.Add(1, NewWaypointOrder(segment->fStartLongitude, segment->fStartLatitude, ARRIVAL_RADIUS));
    m_orders.Add(1, NewWaypointOrder(segment->fEndLongitude, segment->fEndLatitude, ARRIVAL_RADIUS));
    AIOrder* pLoop = NewPlainOrder(AI_ORDER_LOOP_PATROL, 0, -1);
    if (pLoop == NULL)
        FatalError(-1, "(pLoop==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The duration is in hours and the clock in seconds: 1.5 hours ends the loop 5400 seconds from
    // now.
    pLoop->m_fTimeLimit = Now() + segment->fDuration * 3600.0f;
    m_orders.Add(1, pLoop);
    return true;
}

void AITacBasicVesselGroup::BreakOff(intptr_t sender)
{
    // A group that breaks off an attack goes back on patrol.
    BreakOffInto(sender, 4);
}

bool AITacBasicVesselGroup::AddInterruptRecord(const AIDoctrineActionRecord* record)
{
    return QueueInterruptRecord(record);
}

// ---------------------------------------------------------------- copies

const AITacBasicVesselGroup& AITacBasicVesselGroup::Master(const AITacBasicVesselGroup* master)
{
    if (master == NULL)
        FatalError(-1, "!pMaster", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return *master;
}

AIObject* AITacBasicVesselGroup::CopyCommander()
{
    return CloneCommander(this);
}

// Copies a group commander as its own concrete class, chosen by class code because the cast proves
// only the shared base. Codes 31 and 32 share one class, as do 35 and 36. The result is null for a
// source of another kind, an unlisted code or a failed allocation, so callers must check it. A new
// group class needs its own case here. Nothing here keeps the pointer, so the caller has to.
AIObject* AITacBasicVesselGroup::CloneCommander(const AIObject* source)
{
    const AITacBasicVesselGroup* master = dynamic_cast<const AITacBasicVesselGroup*>(source);
    if (!master)
        return nullptr;
    switch (master->GetClassCode()) {
    case 26:
        return new (std::nothrow) AITacDesRon(master);
    case 27:
        return new (std::nothrow) AITacDesDiv(master);
    case 28:
        return new (std::nothrow) AITacCruiserDiv(master);
    case 29:
        return new (std::nothrow) AITacBattleGroup(master);
    case 30:
        return new (std::nothrow) AITacTaskGroup(master);
    case 31:
    case 32:
        return new (std::nothrow) AITacSubPack(master);
    case 33:
        return new (std::nothrow) AITacMerchantGroup(master);
    case 34:
        return new (std::nothrow) AITacMerchantDiv(master);
    case 35:
    case 36:
        return new (std::nothrow) AITacTaskForce(master);
    case 37:
        return new (std::nothrow) AITacPatrolGroup(master);
    default:
        return nullptr;
    }
}
