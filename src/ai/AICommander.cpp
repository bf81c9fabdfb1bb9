/*
 * Runs a commander's orders. Update works through the standing orders, then checks the orders of
 * the current step, which run side by side, and lets BeginStep start the next step once none is
 * pending. A started order travels through ExecuteOrder, OnMessage and DispatchOrder to its
 * handler, and many handlers are empty hooks for derived commanders. Progress is kept in the flags
 * of each order, so handlers and Update work together through them. The rest keeps the rules of
 * engagement, the target, doctrine suggestions and routes, and saves and loads this state in one
 * fixed order.
 */
#include "ai/AICommander.h"

#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPathEngine.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Without a world the time stands at 0, so no positive time limit runs out.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

void FreeOrder(AIOrder* o)
{
    if (!o)
        return;
    o->DeleteTree();
    delete o;
}

} // namespace

AICommander::AICommander()
    : m_tacSit(this)
{
    // A commander's own commander is never saved with it.
    m_uOptions &= ~2u;
}

// The situation is bound to the new commander instead of being copied. The target, the saved
// target id and the timer are not taken over here either.
AICommander::AICommander(const AICommander& other)
    : AIObject(other)
    , m_tacSit(this)
{
    m_uCmdrFlags = other.m_uCmdrFlags;
    m_uComposition = other.m_uComposition;
    m_pSideCommander = other.m_pSideCommander;
    m_nActionState = other.m_nActionState;
    m_nSubActionState = other.m_nSubActionState;
    m_uAlertState = other.m_uAlertState;
    for (int i = 0; i < 4; ++i)
        m_profile.m_aLevels[i] = other.m_profile.m_aLevels[i];
    m_orders.CopyFrom(other.m_orders);
}

AICommander::~AICommander() = default;

SUnit* AICommander::GetUnit() const
{
    return m_pUnitAI ? m_pUnitAI->GetUnit() : nullptr;
}

// True means that a step is current in one of the two lists, not that there is a target. When the
// contact has no unit the saved id is given, which may be 0.
bool AICommander::GetTargetID(int& id)
{
    // Looked at, not stepped: reading the lists' current steps would run them.
    if (m_orders.m_interrupt.m_pCurrent == nullptr && m_orders.m_main.m_pCurrent == nullptr)
        return false;
    SUnit* unit = m_pTarget != nullptr ? m_pTarget->GetUnit() : nullptr;
    id = unit != nullptr ? unit->GetID() : m_nSavedTargetId;
    return true;
}

void AICommander::SetGroup(SUnitGroup* group)
{
    m_pGroup = group;
}

// Only the flags are changed: the order stays in its list, and a cancelled order keeps that mark.
// BeginStep passes over orders that are done.
void AICommander::MarkDone(AIOrder* o)
{
    o->m_uFlags = (o->m_uFlags & ~(ORDER_STARTED | ORDER_ADVANCING | ORDER_FINISH | ORDER_HELD)) | ORDER_DONE;
}

// ---------------------------------------------------------------- messages

void AICommander::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_INDEPENDENT:
        SetFlag8(param != 0);
        break;
    case AIMSG_STANDING_ATTACK:
        OnAttack((AIOrder*)param);
        break;
    case AIMSG_DETACH_RELEASED:
        OnDetachReleased((int32_t)param);
        break;
    case AIEVT_CANCEL_INTERRUPTS:
        // List 2 is the interrupt list and list 1 the main one, so the main orders are left as
        // they are.
        m_orders.Clear(2, false);
        break;
    case AIEVT_DISPATCH_ORDER:
        DispatchOrder((AIOrder*)param);
        break;
    case AIEVT_UNIT_DESTROYED:
        m_pTarget = nullptr;
        break;
    default:
        AIObject::OnMessage(sender, id, param);
        break;
    }
}

// ---------------------------------------------------------------- order engine

void AICommander::Update(float)
{
    // Standing orders first: the done ones go.
    for (AIOrder* o = m_orders.m_pStanding; o;) {
        // The next order is read beforehand, because RemoveStanding takes this one out of the
        // chain.
        AIOrder* next = o->m_pSibling;
        // An order marked done while it is processed below is removed in the next update, not in
        // this one.
        if (o->m_uFlags & ORDER_DONE)
            m_orders.RemoveStanding(o);
        else
            ProcessStandingOrder(o);
        o = next;
    }

    AIOrder* step = m_orders.CurrentStep();
    // The first step is only started here; checking its orders begins with the next update.
    if (!step && !(m_orders.m_main.m_uFlags & AIOrderList::LIST_ENDED)) {
        if (AIOrder* first = m_orders.NextStep()) {
            BeginStep(first);
            return;
        }
    }
    bool pending = false;
    for (AIOrder* o = step; o; o = o->m_pSibling) {
        // A held order is not counted as pending, so it does not keep the step from ending.
        if (o->m_eOrder == 0 || (o->m_uFlags & ORDER_HELD))
            continue;
        // CheckOrder answers true when an event handler has taken over. The chain may have been
        // replaced by then, so the loop must not go on with it.
        if ((o->m_uFlags & ORDER_STARTED) && CheckOrder(o))
            return;
        // CheckOrder may have set this flag a moment ago because a time limit ran out. An order
        // without planned legs is then done in the same pass, while a way point with legs goes on
        // to its next one.
        if ((o->m_uFlags & ORDER_ADVANCING) && !AdvanceOrder(o))
            MarkDone(o);
        if (o->m_uFlags & (ORDER_FINISH | ORDER_CANCELLED))
            MarkDone(o);
        if (!(o->m_uFlags & ORDER_DONE))
            pending = true;
    }
    // This is also reached with no current step at all. NextStep may return null at the end of the
    // lists, which BeginStep accepts.
    if (!pending)
        BeginStep(m_orders.NextStep());
}

// Starts the orders of one step together. Returning true says only that there was a step; some
// kinds end the loop early and leave the orders after them unstarted.
bool AICommander::BeginStep(AIOrder* first)
{
    if (!first)
        return false;
    for (AIOrder* o = first; o; o = o->m_pSibling) {
        // Calling this twice for the same step starts only what has not been started, finished,
        // held or cancelled.
        if (o->m_uFlags & (ORDER_STARTED | ORDER_DONE | ORDER_HELD | ORDER_CANCELLED))
            continue;
        o->m_uFlags
            = (o->m_uFlags & ~(ORDER_ADVANCING | ORDER_FINISH | ORDER_DONE | ORDER_HELD)) | ORDER_STARTED;
        switch (o->m_eOrder) {
        case AI_ORDER_DOCTRINE_ACTION:
            // The siblings are not started in this call. QueueDoctrineOrders, the helper for this
            // kind of order, walks the sibling chain by itself.
            AddDoctrineOrders(o);
            return true;
        case AI_ORDER_WAYPT:
        case AI_ORDER_LOOP_PATROL:
        case AI_ORDER_WAIT_DETACH:
        case 206:
        case 213:
        case 214:
        case AI_ORDER_LAND:
        case 217:
        case 218:
        case 230:
        case 231:
        case 232:
        case AI_ORDER_STRIKE:
        case AI_ORDER_PICKET_LINE:
            // Orders that last: their handlers say when they are done.
            ExecuteOrder(o);
            // With the flag left on, the test after the switch would mark the order done in the
            // same call that started it.
            o->m_uFlags &= ~ORDER_AUTO_COMPLETE;
            break;
        case AI_ORDER_FORMATION:
        case AI_ORDER_SPEED:
        case AI_ORDER_COURSE:
        case AI_ORDER_COMM:
        case AI_ORDER_SENSOR:
        case AI_ORDER_ALTITUDE:
        case AI_ORDER_DEPTH:
        case AI_ORDER_PATROL:
        case AI_ORDER_PROFILE:
        case AI_ORDER_DETACH:
        case AI_ORDER_ATTACH:
        case 203:
        case 204:
        case 208:
        case 237:
        case 238:
        case AI_ORDER_ATTACK:
        case AI_ORDER_1005:
        case AI_ORDER_1007:
        case AI_ORDER_1008:
        case AI_ORDER_ROE:
            // These orders are done at once only when they carry the auto-complete flag; otherwise
            // they stay pending until something finishes them.
            ExecuteOrder(o);
            break;
        case AI_ORDER_LOITER:
            // A loiter puts its own circuit in place of every order the
            // commander had, this one and those after it included: nothing
            // of the old chain may be touched once it has run.
            ExecuteOrder(o);
            return true;
        case AI_ORDER_FORM_POS:
            // Done as soon as given; the orders after it wait for the next
            // update.
            ExecuteOrder(o);
            MarkDone(o);
            return true;
        case 209:
        case 210:
        case 216:
        case 227:
            // A failed condition ends this order and the siblings after it. Those before it have
            // already been started and run on.
            if (ConditionFails(o)) {
                for (AIOrder* p = o; p; p = p->m_pSibling)
                    MarkDone(p);
                return true;
            }
            break;
        case 211: {
            // Wait until a time of day (seconds after midnight).
            const float timeOfDay = g_pEnviroMgr ? g_pEnviroMgr->m_fTimeOfDay : 0.0f;
            // At 22:00 (79200) a wait until 06:00 (21600) gives -57600, and adding a day makes it
            // 28800 seconds, or eight hours.
            float wait = (float)(int32_t)o->m_nValue1 - timeOfDay;
            if (wait < 0.0f)
                wait += 86400.0f;
            // From here on value 1 is the world time at which the wait ends, which is what
            // CheckOrder compares with.
            o->SetFloat1(Now() + wait);
            break;
        }
        case 212:
            // Repeat every period: value 2 keeps the period.
            o->m_nValue2 = o->m_nValue1;
            // Float 2 reads the bits just copied, so the period is a float. Started at time 100
            // with a period of 30, the order is first due at 130.
            o->SetFloat1(Now() + o->GetFloat2());
            break;
        default:
            break;
        }
        // When each order of the step is done this way, the next update finds nothing pending and
        // moves on.
        if (o->m_uFlags & ORDER_AUTO_COMPLETE)
            MarkDone(o);
    }
    return true;
}

// Looks at time limits, waits and repeats of a started order. True is returned only when
// HandleShadowEvent has handled the end of a wait; the caller must then leave the step alone.
bool AICommander::CheckOrder(AIOrder* o)
{
    const float now = Now();
    bool expired = false;
    if ((o->m_uFlags & ORDER_TIME_LIMITED) && now > o->m_fTimeLimit) {
        // The limit is used up here, so that it runs out only once.
        o->m_fTimeLimit = 0.0f;
        o->m_uFlags &= ~ORDER_TIME_LIMITED;
        expired = true;
    }
    if (o->m_eOrder == 211 && now >= o->GetFloat1()) {
        // The wait ends the whole step it belongs to, not just itself, so the running list has to
        // be found first: the interrupt list while an interrupt runs, the main list otherwise.
        AIOrder* step = (m_orders.m_uState & AIOrderSet::SET_INTERRUPT_RUNNING)
            ? m_orders.m_interrupt.m_pCurrent
            : m_orders.m_main.m_pCurrent;
        for (AIOrder* p = step; p; p = p->m_pSibling)
            MarkDone(p);
        if (HandleShadowEvent(AIEVT_TIME_OF_DAY))
            return true;
    } else if (o->m_eOrder == 212 && now >= o->GetFloat1()) {
        // The next time is counted from now, not from the time that was due. With a period of 30
        // due at 130 but noticed at 132, the next one comes at 162.
        o->SetFloat1(now + o->GetFloat2());
        OnRepeat();
    }
    // A waiting or repeating order given a time limit ends with it too.
    if (expired && o->m_eOrder != AI_ORDER_LAND && !(o->m_uFlags & ORDER_DONE))
        o->m_uFlags
            = (o->m_uFlags & ~(ORDER_STARTED | ORDER_FINISH | ORDER_DONE | ORDER_HELD)) | ORDER_ADVANCING;
    return false;
}

// True keeps the order pending, false lets Update mark it done. With three legs the first two
// calls each finish a leg and execute the order again for the next one; the third finds none left
// and returns false.
bool AICommander::AdvanceOrder(AIOrder* o)
{
    if (o->m_eOrder != AI_ORDER_WAYPT || !o->m_pChild)
        return false;
    // A planned route: one leg done, on to the next.
    if (AIOrder* leg = o->FirstPendingChild())
        leg->m_uFlags |= ORDER_DONE;
    if (o->FirstPendingChild()) {
        ExecuteOrder(o);
        return true;
    }
    return false;
}

bool AICommander::ProcessStandingOrder(AIOrder* o)
{
    // A limit that has passed is set to 0, the value for no limit. The order itself is not marked
    // done here.
    if (o->m_eOrder == 214 && o->m_fTimeLimit > 0.0f && o->m_fTimeLimit <= Now())
        o->m_fTimeLimit = 0.0f;
    return true;
}

bool AICommander::ExecuteOrder(AIOrder* order)
{
    // The order takes the way through OnMessage, so a derived commander that overrides OnMessage
    // sees it before it is dispatched.
    OnMessage((intptr_t)this, AIEVT_DISPATCH_ORDER, (intptr_t)order);
    return true;
}

// The copy belongs to the list it is added to, and the caller keeps its own order. InsertOrders
// relies on this, since it frees an order as soon as it has been executed.
AIOrder* AICommander::CopyForStep(const AIOrder* order)
{
    AIOrder* copy = CopyOrder(order);
    if (copy == NULL)
        FatalError(-1, "(p==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return copy;
}

// The answer is true for null, for unknown kinds and for handlers that refuse, so a caller cannot
// learn from it whether the order was carried out.
bool AICommander::DispatchOrder(AIOrder* o)
{
    if (!o)
        return true;
    switch (o->m_eOrder) {
    case AI_ORDER_WAYPT:
        OnWayPt(o);
        break;
    case AI_ORDER_LOOP_PATROL:
        OnLoopPatrol(o);
        break;
    case AI_ORDER_FORMATION:
        OnFormation(o);
        break;
    case AI_ORDER_FORM_POS:
        OnFormPos(o);
        break;
    case AI_ORDER_SPEED:
        OnSpeed(o);
        break;
    case AI_ORDER_COURSE:
        OnCourse(o);
        break;
    case AI_ORDER_COMM:
        OnKind8(o);
        break;
    case AI_ORDER_SENSOR:
        OnEMCON(o);
        break;
    case AI_ORDER_ALTITUDE:
    case AI_ORDER_DEPTH:
        OnAltitudeDepth(o);
        break;
    case AI_ORDER_PATROL:
        OnPatrol(o);
        break;
    case AI_ORDER_PROFILE:
        OnProfile(o);
        break;
    case AI_ORDER_DETACH:
        OnDetach(o);
        break;
    case AI_ORDER_ATTACH:
        OnAttach(o);
        break;
    case AI_ORDER_WAIT_DETACH:
        OnWaitDetach(o);
        break;
    case 203:
        OnKind203(o);
        break;
    case 204:
        OnKind204(o);
        break;
    case 206:
        OnKind206(o);
        break;
    case 208:
        OnKind208(o);
        break;
    case 213:
        OnKind213(o);
        break;
    case 214:
        OnKind214(o);
        break;
    case AI_ORDER_LAND:
        OnLand(o);
        break;
    case 230:
        OnKind230(o);
        break;
    case 232:
        OnKind232(o);
        break;
    case AI_ORDER_STRIKE:
        OnKind236(o);
        break;
    case 237:
        OnKind237();
        break;
    case 238:
        OnKind238(o);
        break;
    case AI_ORDER_ATTACK:
        OnAttack(o);
        break;
    case AI_ORDER_1005:
    case AI_ORDER_1008: {
        // Kept as a standing order; its children go with the copy.
        AIOrder* copy = CopyForStep(o);
        // The children change owner. The source's pointer is cleared so that freeing the source
        // does not take them along.
        copy->m_pChild = o->m_pChild;
        o->m_pChild = nullptr;
        m_orders.AddStanding(copy);
        break;
    }
    case AI_ORDER_1007: {
        // Handled like the standing kinds above, but kept among the settings.
        AIOrder* copy = CopyForStep(o);
        copy->m_pChild = o->m_pChild;
        o->m_pChild = nullptr;
        m_orders.AddSetting(copy);
        break;
    }
    case AI_ORDER_ROE:
        OnROE(o);
        break;
    case AI_ORDER_PICKET_LINE:
        OnPicketLine(o);
        break;
    case AI_ORDER_LOITER:
        OnLoiter(o);
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------- handlers made here

bool AICommander::OnLoopPatrol(AIOrder* o)
{
    // Value 1 is the index of the step to return to and value 2 the loops left, with -1 for no
    // end. A 2 gives two jumps, counting down to 1 and 0; the third arrival finishes the order and
    // the list goes on.
    if ((int32_t)o->m_nValue2 != -1) {
        if ((int32_t)o->m_nValue2 <= 0) {
            // No loops left: the list goes on past the loop.
            o->m_uFlags |= ORDER_FINISH;
            return false;
        }
        o->m_nValue2 = (int32_t)o->m_nValue2 - 1;
    }
    if (m_orders.m_main.JumpTo((int32_t)o->m_nValue1, true)) {
        AIOrder* step = m_orders.m_main.m_pCurrent;
        // A jump that lands on a loop order is not started from here. Starting it would call this
        // handler again, and a loop pointing at itself would never return.
        if (step && step->m_eOrder != AI_ORDER_LOOP_PATROL)
            BeginStep(step);
    }
    return false;
}

bool AICommander::OnProfile(AIOrder* o)
{
    // Each value packs two levels of 16 bits, the lower one first: value 1 of 0x00030002 gives
    // levels 2 and 3.
    const uint32_t a = (uint32_t)o->m_nValue1, b = (uint32_t)o->m_nValue2;
    const int32_t levels[4]
        = { (int32_t)(a & 0xFFFFu), (int32_t)(a >> 16), (int32_t)(b & 0xFFFFu), (int32_t)(b >> 16) };
    for (int i = 0; i < 4; ++i) {
        // Load accepts the same range of 1 to 7, so a wider range has to be changed in both
        // places.
        if (levels[i] < 1 || levels[i] > 7)
            return false;
        m_profile.m_aLevels[i] = levels[i];
    }
    return true;
}

bool AICommander::OnROE(AIOrder* o)
{
    return SetROE(o, true);
}

bool AICommander::OnAttack(AIOrder* o)
{
    if (!o)
        return false;
    // As a standing order the attack outlives the step that gave it.
    m_orders.AddStanding(CopyForStep(o));
    return true;
}

bool AICommander::OnWaitDetach(AIOrder* o)
{
    // This copy among the settings is what OnDetachReleased looks up by value 1. The original
    // stays in the step and holds the list back until then.
    m_orders.AddSetting(CopyForStep(o));
    return true;
}

bool AICommander::OnDetachReleased(int32_t id)
{
    // The first wait setting with this id decides. If it is already done, a repeated message
    // returns true and changes nothing more.
    for (AIOrder* s = m_orders.m_pSetting; s; s = s->m_pSibling) {
        if (s->m_eOrder != AI_ORDER_WAIT_DETACH || (int32_t)s->m_nValue1 != id)
            continue;
        if (!(s->m_uFlags & ORDER_DONE)) {
            MarkDone(s);
            SetFlag8(true);
            // The order in the current step is ended as well; otherwise Update would go on finding
            // it pending.
            if (AIOrder* waiting = m_orders.FindInCurrentStep(AI_ORDER_WAIT_DETACH))
                MarkDone(waiting);
        }
        return true;
    }
    return false;
}

bool AICommander::OnKind236(AIOrder* o)
{
    const intptr_t strike = o->m_nValue1;
    // The strike is taken out of the order before it is used, so executing the same order again
    // cannot hand it over twice.
    o->m_nValue1 = 0;
    if (!strike)
        return false;
    ExecuteStrike(strike);
    return true;
}

// Looks for the rules of engagement among the settings and adds a default set when there is none.
// Later calls then find that same order, so changes made through the returned pointer last.
AIOrderROE* AICommander::GetROEOrder()
{
    for (AIOrder* s = m_orders.m_pSetting; s; s = s->m_pSibling)
        if (s->m_eOrder == ORDER_KIND_ROE)
            if (AIOrderROE* roe = dynamic_cast<AIOrderROE*>(s))
                return roe;
    AIOrderROE* roe = new (std::nothrow) AIOrderROE();
    if (roe == NULL)
        FatalError(-1, "(pROE==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_orders.AddSetting(roe);
    return roe;
}

// Merges the given rules into this commander's own. A 0 in the given order leaves the present
// value alone, and a field that is 0 on both sides gets its default.
bool AICommander::SetROE(AIOrder* order, bool notify)
{
    if (!order)
        return false;
    AIOrderROE* mine = GetROEOrder();
    if (!mine)
        return false;
    const AIOrderROE unset;
    // An order of another class counts as one that sets nothing of its own, so the merge runs with
    // default-made rules.
    const AIOrderROE* in = dynamic_cast<const AIOrderROE*>(order);
    if (!in)
        in = &unset;
    auto take = [](uint32_t& to, uint32_t from) {
        if (from != 0 && from != to)
            to = from;
    };
    take(mine->m_uTargetClass, in->m_uTargetClass);
    take(mine->m_uEngagement, in->m_uEngagement);
    take(mine->m_uObjective, in->m_uObjective);
    take(mine->m_uInitiative, in->m_uInitiative);
    if (in->m_uSpeedMode != 0 && in->m_uSpeedMode != mine->m_uSpeedMode) {
        // The hook is called before the new mode is stored and is given both, so a handler that
        // reads the rules themselves still finds the old mode there.
        if (notify)
            OnSpeedModeChanged(mine->m_uSpeedMode, in->m_uSpeedMode);
        mine->m_uSpeedMode = in->m_uSpeedMode;
    }
    auto fill = [](uint32_t& v, uint32_t def) {
        if (v == 0)
            v = def;
    };
    fill(mine->m_uTargetClass, 1);
    fill(mine->m_uEngagement, 1);
    fill(mine->m_uObjective, 1);
    fill(mine->m_uSpeedMode, 1);
    fill(mine->m_uInitiative, 2);
    return true;
}

uint32_t AICommander::SetROEInitiative(uint32_t value)
{
    // With flag 4 set the value is not written. The return value is what is in force afterwards,
    // or 0 when there are no rules yet, since FindSetting does not create them.
    if (!(m_uFlags & 4u))
        GetROEOrder()->m_uInitiative = value;
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    return roe ? roe->m_uInitiative : 0;
}

bool AICommander::UpdateAlertState(uint32_t conditions)
{
    const uint32_t old = m_uAlertState;
    const bool attacked = (conditions & ALERT_COND_ATTACKED) != 0;
    const bool contact = (conditions & ALERT_COND_CONTACT) != 0;
    if (m_uAlertState == ALERT_CALM) {
        if (!attacked && !contact)
            return false;
        // Resolved at once with the same conditions.
        m_uAlertState = ALERT_CHANGING;
    }
    // Being attacked outranks a contact, so both together give the engaged state. With neither,
    // the state falls straight back to calm, even from engaged.
    m_uAlertState = attacked ? ALERT_ENGAGED : contact ? ALERT_ALERT : ALERT_CALM;
    return m_uAlertState != old;
}

// Only an independent commander can rejoin; for others the answer is false and nothing changes.
bool AICommander::Rejoin()
{
    if (!(m_uFlags & 8u))
        return false;
    SetFlag8(false);
    return true;
}

// ---------------------------------------------------------------- targets

bool AICommander::SetTarget(SContact* contact)
{
    // The contact is only pointed to and is not deleted with the commander. Before a contact goes
    // away, ForgetTarget has to be told of it.
    m_pTarget = contact;
    return true;
}

bool AICommander::SetTarget2(SContact* contact, intptr_t, intptr_t)
{
    m_pTarget = contact;
    return true;
}

bool AICommander::SetTarget3(SContact* contact)
{
    // This goes through the virtual SetTarget, so an override in a derived commander applies here
    // too.
    return SetTarget(contact);
}

bool AICommander::SetTarget4(SContact* contact, intptr_t a)
{
    return SetTarget2(contact, a, 0);
}

SContact* AICommander::GetTarget()
{
    return m_pTarget;
}

void AICommander::ForgetTarget(SContact* contact)
{
    if (m_pTarget == contact)
        m_pTarget = nullptr;
}

// Finds the target again in the given plot by the id of its unit, after a load or when another
// plot is to be used.
void AICommander::RebindTarget(SPlot* plot)
{
    if (!plot)
        return;
    int32_t id = 0;
    if (m_pTarget) {
        // A contact without a unit has no id to look up, so the present pointer is kept.
        if (!m_pTarget->GetUnit())
            return;
        m_pTarget->GetUnitId(&id);
    } else {
        // The target of a loaded game is known by its unit's id.
        id = m_nSavedTargetId;
        if (id <= 0)
            return;
    }
    // The target becomes null when the plot has no contact for that unit.
    m_pTarget = plot->FindContactByUnitId(id, 0);
    m_nSavedTargetId = 0;
}

// ---------------------------------------------------------------- queries

bool AICommander::GetCurrentWaypoint(RVector3* out)
{
    // Only the main list is read, and its current pointer directly, so asking does not move the
    // list on. A way point among the interrupts is not reported.
    for (AIOrder* o = m_orders.m_main.m_pCurrent; o; o = o->m_pSibling)
        if (o->m_eOrder == AI_ORDER_WAYPT) {
            // Longitude goes to x and latitude to z. A caller that only wants to know whether
            // there is a way point may pass null.
            if (out)
                *out = RVector3(o->GetFloat1(), 0.0f, o->GetFloat2());
            return true;
        }
    return false;
}

void AICommander::GetROEInfo(int32_t* words)
{
    if (!words)
        return;
    // The array needs at least 16 words, because word 15 is written below. Words 5, 6 and 12 to 14
    // are left as the caller had them.
    for (int i = 0; i < 5; ++i)
        words[i] = 0;
    words[15] = 5;
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    // Default rules are read from a local object, so this query, unlike GetROEOrder, adds nothing
    // to the settings.
    const AIOrderROE none;
    if (!roe)
        roe = &none;
    words[7] = (int32_t)roe->m_uTargetClass;
    words[8] = (int32_t)roe->m_uEngagement;
    words[9] = (int32_t)roe->m_uObjective;
    words[10] = (int32_t)roe->m_uSpeedMode;
    words[11] = (int32_t)roe->m_uInitiative;
}

bool AICommander::AskDecision(AIDecisionRequest* request, AIDecisionResult* result)
{
    // A trigger of 0 means there is nothing to decide, and the side commander is not asked.
    if (!request || request->uTrigger == 0)
        return false;
    AICommander* side = GetSideCommander();
    if (!side)
        return false;
    // The side commander decides, but under the rules of engagement of the commander that asks.
    return side->Decide(request, GetROEOrder(), result);
}

bool AICommander::ActOnSuggestion(
    const AIDecisionResult* list, const AIContactSnapshot* params, int32_t value)
{
    if (!list || !list->pChain)
        return false;
    // The new suggestion replaces the interrupts still waiting. An empty suggestion has already
    // returned above and leaves them running.
    m_orders.Clear(2, false);
    const bool trace = (m_uOptions & 1u) != 0;
    const char* name = GetName();
    if (trace)
        LogPrintf("%s ActOnSuggestion\n", name ? name : "");
    const int32_t duration = list->pResponse ? list->pResponse->m_nDuration : 0;
    for (const AIDoctrineAction* a = list->pChain; a; a = a->m_pNext) {
        // The record lives only for this pass of the loop, so whoever handles the message must
        // copy what it wants to keep. Without a snapshot its target stays zeroed.
        AIDoctrineActionRecord record = {};
        if (params)
            record.target = *params;
        record.nActionKind = (int32_t)a->m_uKind;
        record.uActors = a->m_uActors;
        record.nParam1 = a->m_nParam1;
        record.nParam2 = a->m_nParam2;
        record.nDuration = duration;
        if (trace)
            LogPrintf("  (%8X act) (%8X mod) (%8x val) (%2d id)\n", (unsigned)a->m_uKind,
                (unsigned)a->m_nParam1, (unsigned)a->m_nParam2, params ? (int)params->nTargetId : -1);
        OnMessage((intptr_t)this, AIMSG_DOCTRINE_ACTION, (intptr_t)&record);
    }
    m_orders.m_nSuggestion = value;
    return true;
}

AICommander* AICommander::GetSideCommander()
{
    return m_pSideCommander;
}

// ---------------------------------------------------------------- hooks

// What the derived commanders fill in; the base does nothing and answers no.
void AICommander::HandleGroupEvent(uint32_t, intptr_t, intptr_t) { }
void AICommander::MarkPlayerBases() { }
const char* AICommander::GetName()
{
    return nullptr;
}
void AICommander::RankContacts() { }
bool AICommander::SetTargetById(int32_t)
{
    return false;
}
bool AICommander::SetTargetById2(int32_t, intptr_t, intptr_t)
{
    return false;
}
bool AICommander::SetTargetById3(int32_t)
{
    return false;
}
intptr_t AICommander::PlanAttack(intptr_t, intptr_t, intptr_t)
{
    return 0;
}
intptr_t AICommander::ExecuteStrike(intptr_t)
{
    return 0;
}
bool AICommander::Decide(AIDecisionRequest*, const AIOrderROE*, AIDecisionResult*)
{
    return false;
}
bool AICommander::OnWayPt(AIOrder*)
{
    return false;
}
bool AICommander::OnFormation(AIOrder*)
{
    return false;
}
bool AICommander::OnFormPos(AIOrder*)
{
    return false;
}
bool AICommander::AddDoctrineOrders(AIOrder*)
{
    return false;
}

bool AICommander::QueueDoctrineOrders(AIOrder* first, uint32_t composition)
{
    // New orders join this pending interrupt step when there is one; without it the first order
    // made opens a step.
    AIOrder* target = m_orders.m_interrupt.PendingStepAt(1);
    for (AIOrder* o = first; o; o = o->m_pSibling) {
        if (o->m_eOrder != AI_ORDER_DOCTRINE_ACTION)
            continue;
        bool newTree = false;
        AIOrder* made = ResolveDoctrineAction(o, composition, &newTree);
        if (!made)
            continue;
        // Suppose no step is pending, and of three actions only the last asks for a new tree. The
        // first opens a step, the second joins it as a sibling, and the third opens another step.
        if (target && !newTree) {
            m_orders.AddSibling(target, made);
            continue;
        }
        m_orders.Add(2, made);
        // Later orders of the chain now join this newest step.
        target = made;
    }
    return true;
}

bool AICommander::OnPatrol(AIOrder*)
{
    return false;
}
bool AICommander::OnCourse(AIOrder*)
{
    return false;
}
bool AICommander::OnKind230(AIOrder*)
{
    return false;
}
bool AICommander::OnKind203(AIOrder*)
{
    return false;
}
bool AICommander::OnKind213(AIOrder*)
{
    return false;
}
bool AICommander::OnKind214(AIOrder*)
{
    return false;
}
bool AICommander::OnKind204(AIOrder*)
{
    return false;
}
bool AICommander::OnSpeed(AIOrder*)
{
    return false;
}
bool AICommander::OnAltitudeDepth(AIOrder*)
{
    return false;
}
bool AICommander::OnKind8(AIOrder*)
{
    return false;
}
bool AICommander::OnKind208(AIOrder*)
{
    return false;
}
bool AICommander::OnEMCON(AIOrder*)
{
    return false;
}
bool AICommander::OnLand(AIOrder*)
{
    return false;
}
bool AICommander::OnPicketLine(AIOrder*)
{
    return false;
}
bool AICommander::OnLoiter(AIOrder*)
{
    return false;
}
void AICommander::HandleStepEvent(uint32_t, intptr_t) { }
bool AICommander::HandleShadowEvent(uint32_t)
{
    return false;
}
bool AICommander::ConditionFails(AIOrder*)
{
    return false;
}
void AICommander::OnRepeat() { }
bool AICommander::OnKind206(AIOrder*)
{
    return false;
}
bool AICommander::OnKind232(AIOrder*)
{
    return false;
}
bool AICommander::OnDetach(AIOrder*)
{
    return false;
}
bool AICommander::OnAttach(AIOrder*)
{
    return false;
}
bool AICommander::OnKind237()
{
    return false;
}
void AICommander::OnSpeedModeChanged(uint32_t, uint32_t) { }
bool AICommander::OnKind238(AIOrder*)
{
    return false;
}
SPlot* AICommander::GetOwnPlot()
{
    return nullptr;
}
uint32_t AICommander::GetPosture()
{
    return 0;
}

// ---------------------------------------------------------------- routes

void AICommander::AppendWaypointStep(float longitude, float latitude)
{
    AIOrder* o = NewWaypointOrder(longitude, latitude, 500.0f);
    // The second mark lets AIBasicTacUnit::OnWayPt steer for the point directly, without planning
    // legs.
    o->m_uFlags |= ORDER_WAYPOINT_MARK1 | ORDER_WAYPOINT_MARK2;
    m_orders.Add(1, o);
}

bool AICommander::SetWaypointOrders(int count, bool loop, const float* points)
{
    // A loop returns to step 0 without end; a start of -1 means that no loop order is added.
    return SetWaypointOrdersEx(count, loop ? 0 : -1, points, -1);
}

bool AICommander::SetWaypointOrdersEx(int count, int loopStart, const float* points, int loopCount)
{
    // The old route goes before the arguments are tested, so a call without points clears the main
    // list and returns false.
    m_orders.Clear(1, true);
    if (count <= 0 || !points)
        return false;
    // Points come in threes: longitude, an unused value, latitude. Point 1 is read from elements 3
    // and 5.
    for (int i = 0; i < count; ++i)
        AppendWaypointStep(points[3 * i], points[3 * i + 2]);
    if (loopStart >= 0) {
        AIOrder* loop = new (std::nothrow) AIOrder();
        if (loop == NULL)
            FatalError(-1, "(p==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        loop->m_eOrder = AI_ORDER_LOOP_PATROL;
        // The list was emptied above, so point i is also step i and the start can serve directly
        // as a step index.
        loop->m_nValue1 = loopStart;
        loop->m_nValue2 = loopCount < 1 ? -1 : loopCount;
        m_orders.Add(1, loop);
    }
    // A commander with a route of its own no longer follows its group.
    SetFlag8(true);
    return true;
}

namespace {

// The route of one commander's main list: each step's first waypoint, by
// its planned legs when it has them; loopStart from a loop met on the way.
template <class Visit> void WalkRoute(const AIOrderList& list, bool firstOnly, int* loopStart, Visit visit)
{
    for (const AIOrder* step = list.m_pHead; step; step = step->m_pNext)
        for (const AIOrder* o = step; o; o = o->m_pSibling) {
            if (o->m_eOrder == AI_ORDER_LOOP_PATROL) {
                if (loopStart)
                    *loopStart = (int32_t)o->m_nValue1;
                continue;
            }
            if (o->m_eOrder != AI_ORDER_WAYPT)
                continue;
            if (o->m_pChild && !firstOnly) {
                for (const AIOrder* c = o->m_pChild; c; c = c->m_pSibling)
                    visit(c->GetFloat1(), c->GetFloat2());
            } else {
                visit(o->GetFloat1(), o->GetFloat2());
            }
            // One way point for each step is enough; further siblings are not visited.
            break;
        }
}

bool HasWaypoints(const AIOrderList& list)
{
    int n = 0;
    WalkRoute(list, true, nullptr, [&n](float, float) { ++n; });
    return n > 0;
}

// The commander up the chain whose main list holds the route.
AICommander* RouteHolder(AICommander* from)
{
    for (AICommander* c = from; c;) {
        if (HasWaypoints(c->GetOrders().m_main))
            return c;
        // An independent commander does not follow its group's route, so the search ends here
        // instead of climbing further.
        if (c->GetFlags() & 8u)
            return nullptr;
        c = dynamic_cast<AICommander*>(c->GetCommander());
    }
    return nullptr;
}

} // namespace

// Returns the route in the layout SetWaypointOrdersEx reads, and the caller frees it with
// delete[]. Without a route, or without memory, the result is null with a count of 0 and a loop
// start of -1.
float* AICommander::GetWaypointArray(int* count, int* loopStart)
{
    if (count)
        *count = 0;
    if (loopStart)
        *loopStart = -1;
    AICommander* holder = RouteHolder(this);
    if (!holder)
        return nullptr;
    int n = 0, loop = -1;
    // The first walk only counts, the second fills. Both must visit the same points, or the second
    // would write past the end of the array.
    WalkRoute(holder->m_orders.m_main, false, &loop, [&n](float, float) { ++n; });
    float* points = new (std::nothrow) float[3 * (size_t)n];
    if (!points)
        return nullptr;
    int i = 0;
    WalkRoute(holder->m_orders.m_main, false, nullptr, [&](float lon, float lat) {
        points[3 * i] = lon;
        points[3 * i + 1] = 0.0f;
        points[3 * i + 2] = lat;
        ++i;
    });
    if (count)
        *count = n;
    if (loopStart)
        *loopStart = loop;
    return points;
}

// With two way points, the first planned into three legs, this gives 2 for firstOnly and 4
// otherwise.
int AICommander::CountWaypoints(bool firstOnly)
{
    AICommander* holder = RouteHolder(this);
    int n = 0;
    if (holder)
        WalkRoute(holder->m_orders.m_main, firstOnly, nullptr, [&n](float, float) { ++n; });
    return n;
}

namespace {

AIOrder* NewLeg(float longitude, float latitude, intptr_t value3)
{
    AIOrder* leg = new (std::nothrow) AIOrder();
    if (leg == NULL)
        FatalError(-1, "(p==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    leg->m_eOrder = AI_ORDER_ROUTE_LEG;
    leg->SetFloat1(longitude);
    leg->SetFloat2(latitude);
    leg->m_nValue3 = value3;
    return leg;
}

} // namespace

// Appends the legs as children without looking for earlier ones. The caller has to test that
// first, as AIBasicTacUnit::OnWayPt does, or the route would be there twice.
bool AICommander::PlanRoute(AIOrder* order)
{
    if (!order)
        return false;
    constexpr int MAX_LEGS = 10;
    float points[3 * MAX_LEGS];
    // The planner gets the room for points in this variable and leaves the number found in it, so
    // the loop below is bounded by MAX_LEGS too.
    int count = MAX_LEGS;
    SUnit* unit = GetUnit();
    bool routed = false;
    if (g_pPathEngine && unit && unit->GetPhysicsObject()) {
        const SGeoPosition& from = unit->GetPhysicsObject()->GetGeoPosition(false);
        // The destination is passed first and the starting position after it.
        routed = g_pPathEngine->FindPath(&count, points, order->GetFloat1(), order->GetFloat2(),
                     (float)from.GetLongitude(), (float)from.GetLatitude())
            && count > 0;
    }
    if (!routed) {
        // Without a planner or a route the one leg is the waypoint itself.
        order->AppendChild(NewLeg(order->GetFloat1(), order->GetFloat2(), order->m_nValue3));
        return true;
    }
    for (int i = 0; i < count && i < MAX_LEGS; ++i)
        order->AppendChild(NewLeg(points[3 * i], points[3 * i + 2], order->m_nValue3));
    return true;
}

// Takes the chain as new orders for this commander. It works on copies throughout, so the chain
// still belongs to the caller.
bool AICommander::InsertOrders(AIOrder* chain)
{
    // A way point anywhere in the chain means a new route, so the main list is emptied first.
    // Doing this in the loop below would also throw away steps just added from the same chain.
    for (AIOrder* o = chain; o; o = o->m_pSibling)
        if (o->m_eOrder == AI_ORDER_WAYPT) {
            m_orders.Clear(1, true);
            break;
        }
    for (AIOrder* o = chain; o; o = o->m_pSibling) {
        switch (o->m_eOrder) {
        case AI_ORDER_ATTACK:
        case AI_ORDER_1005:
        case AI_ORDER_FORMATION:
        case AI_ORDER_SPEED:
        case AI_ORDER_COURSE:
        case AI_ORDER_SENSOR:
        case AI_ORDER_ALTITUDE:
        case AI_ORDER_DEPTH:
        case AI_ORDER_FORM2_POS:
        case AI_ORDER_ROE:
        case AI_ORDER_UNIT_INFO:
        case AI_ORDER_LOITER: {
            // Carried out at once; handlers that keep an order keep a copy
            // of their own.
            AIOrder* now = CopyOrder(o);
            if (now == NULL)
                FatalError(-1, "(pNew==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            // The copy is addressed to this commander itself, whatever actors the given order
            // names.
            now->m_uActors = ACTOR_SELF;
            ExecuteOrder(now);
            FreeOrder(now);
            break;
        }
        default: {
            // Each of these orders becomes a step of its own, so siblings of the given chain run
            // one after another and not side by side.
            AIOrder* step = CopyOrder(o);
            if (step == NULL)
                FatalError(-1, "(pNew==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            m_orders.Add(1, step);
            break;
        }
        }
    }
    return true;
}

// Turns a patrol into four way points on a circle and an endless loop, chained as five steps. The
// patrol is only read; the caller frees it and takes over the new chain.
AIOrder* AICommander::ExpandPatrol(AIOrder* order)
{
    if (!order)
        return nullptr;
    // The patrol is the last step of the list at this point, and its first way point will take its
    // place. In a list of three steps that is index 2.
    const int loopIndex = std::max(0, m_orders.m_main.CountSteps() - 1);
    const float radius = order->GetFloat3();
    // A random start between 0 and 359 degrees turns the whole square. A start of 30 puts the
    // corners at 30, 120, 210 and 300 degrees.
    const float angle = (float)(GetRandom() % 360);
    AIOrder* first = nullptr;
    for (int k = 0; k < 4; ++k) {
        SGeoPosition p(order->GetFloat1(), order->GetFloat2(), 0.0);
        RVector3 dir;
        MakeHeadingVector(dir, (angle + 90.0f * (float)k) * 3.141593f / 180.0f);
        p.AddLocal(dir.x * radius, 0.0f, dir.z * radius);
        AIOrder* wp = NewWaypointOrder((float)p.GetLongitude(), (float)p.GetLatitude(), 500.0f);
        if (!first)
            first = wp;
        else
            first->AppendNext(wp);
    }
    AIOrder* loop = new (std::nothrow) AIOrder();
    if (loop == NULL)
        FatalError(-1, "(p==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    loop->m_eOrder = AI_ORDER_LOOP_PATROL;
    loop->m_nValue1 = loopIndex;
    loop->m_nValue2 = -1;
    // The loop's times are the patrol's times 60, so a 5 becomes 300.
    if (order->m_fStartTime > 0.0f)
        loop->m_fStartTime = order->m_fStartTime * 60.0f;
    if (order->m_fTimeLimit > 0.0f)
        loop->m_fTimeLimit = order->m_fTimeLimit * 60.0f;
    first->AppendNext(loop);
    return first;
}

bool AICommander::LoadOrders(UProfile* profile, const char* section, bool flag)
{
    if (m_pSideCommander) {
        // Emission control of the side's posture: one step for the radars
        // and sonars.
        const uint32_t posture = m_pSideCommander->GetPosture();
        AIOrder* step = nullptr;
        // A set posture bit gives mode 4 and a clear one mode 5. Posture 5, for example, puts
        // sensors 64 and 66 in mode 4 and 65 and 67 in mode 5.
        for (int k = 0; k < 4; ++k) {
            const int32_t mode = (posture & (1u << k)) ? 4 : 5;
            AIOrder* o = NewSensorOrder(64 + k, mode);
            if (!step)
                step = o;
            else
                step->AppendSibling(o);
        }
        m_orders.Add(1, step);
    }
    if (flag) {
        // i counts steps and j the orders within a step. A missing j is passed over, but a step
        // without any order ends the reading.
        for (int i = 1; i <= 32; ++i) {
            AIOrder* step = nullptr;
            bool any = false;
            for (int j = 1; j <= 32; ++j) {
                AIOrder* o = ParseOrder(profile, section, i, j);
                if (!o)
                    continue;
                any = true;
                if (o->m_eOrder == AI_ORDER_PATROL) {
                    // The patrol stands in the list while it is expanded, so
                    // that its loop returns to the first of its waypoints.
                    m_orders.Add(1, o);
                    AIOrder* expansion = ExpandPatrol(o);
                    AIOrder** link = &m_orders.m_main.m_pHead;
                    // The link that leads to the patrol is needed, not the order before it, so
                    // that a patrol at the head of the list is replaced in the same way. Add has
                    // just put it in, so the walk finds it.
                    while (*link != o)
                        link = &(*link)->m_pNext;
                    // The rest of the list is hung behind the new chain and cut off from the
                    // patrol before the patrol is freed.
                    expansion->AppendNext(o->m_pNext);
                    o->m_pNext = nullptr;
                    *link = expansion;
                    FreeOrder(o);
                    // Orders that follow the patrol within the same i open a new step behind its
                    // loop.
                    step = nullptr;
                    continue;
                }
                if (!step) {
                    step = o;
                    m_orders.Add(1, o);
                } else {
                    step->AppendSibling(o);
                }
            }
            if (!any)
                break;
        }
    }
    // The default rules of engagement exist from the start, even when the profile sets none.
    GetROEOrder();
    return true;
}

// ---------------------------------------------------------------- state block

int AICommander::Save(PFile* file)
{
    // Load reads the fields back in exactly this order, so a field added here needs its
    // counterpart at the same place there.
    int n = AIObject::Save(file);
    n += WriteBigEndian32(file, m_uCmdrFlags);
    n += WriteBigEndian32(file, m_nActionState);
    n += WriteBigEndian32(file, m_nSubActionState);
    n += WriteBigEndian32(file, m_uAlertState);
    // The time left is stored and not a point in time, and Load restarts the timer from it.
    const float remaining = m_timer.Remaining();
    n += WriteBigEndian32(file, &remaining);
    for (int32_t level : m_profile.m_aLevels)
        n += WriteBigEndian32(file, level);
    // A contact pointer means nothing in a file, so the id of its unit is written. A target not
    // yet found again after an earlier load keeps its saved id this way.
    int32_t target = m_nSavedTargetId;
    if (m_pTarget)
        m_pTarget->GetUnitId(&target);
    n += WriteBigEndian32(file, target);
    n += m_orders.Save(file);
    n += m_tacSit.Save(file);
    return n;
}

int AICommander::Load(PFile* file)
{
    int n = AIObject::Load(file);
    // A block that names a commander this one does not have is refused.
    if (StateReadFailed(file))
        return -1;
    n += ReadBigEndian(file, &m_uCmdrFlags);
    n += ReadBigEndian(file, &m_nActionState);
    n += ReadBigEndian(file, &m_nSubActionState);
    n += ReadBigEndian(file, &m_uAlertState);
    float remaining = 0.0f;
    n += ReadBigEndian(file, &remaining);
    // A remaining time that is infinite or not a number would spoil the timer, so the whole block
    // is refused.
    if (!std::isfinite(remaining)) {
        STATE_READ_FAULT(file, "commander timer");
        return -1;
    }
    m_timer.Restore(remaining);
    for (int32_t& level : m_profile.m_aLevels) {
        int32_t v = 0;
        n += ReadBigEndian(file, &v);
        // A level outside the range is read, so the position in the file stays right, but the
        // present level is kept.
        if (v >= 1 && v <= 7)
            level = v;
    }
    // Only the id is known at this point. The contact itself is found later in a plot, by
    // RebindTarget or by a derived Load.
    m_pTarget = nullptr;
    n += ReadBigEndian(file, &m_nSavedTargetId);
    const int orders = m_orders.Load(file);
    // A negative count means failure. It is passed on as -1 and must not enter the sum of bytes
    // read.
    if (orders < 0)
        return -1;
    const int situation = m_tacSit.Load(file);
    if (situation < 0)
        return -1;
    return n + orders + situation;
}
