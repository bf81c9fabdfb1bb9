/*
 * Passes messages between a group commander, its superior and the units and subgroups below it,
 * and changes the order list when such a message calls for it. Upward traffic goes through
 * m_pCmdr, which may be null; downward traffic walks the child and member lists of m_pGroup. The
 * order helpers mark, advance or queue entries of m_orders, and a new entry comes from
 * NewPlainOrder, which returns null when memory runs out.
 */
#include "ai/AIGroupCmdr.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cstdlib>
#include <cstring>
#include <new>

void AIGroupCmdr::PassToCommander(uint32_t id, intptr_t param)
{
    if (m_pCmdr)
        m_pCmdr->OnMessage((intptr_t)this, id, param);
}

// False leaves the message to the caller, because this commander acts on its own or has no
// superior. The original sender is kept, where PassToCommander names this commander instead.
bool AIGroupCmdr::RelayedUnlessIndependent(intptr_t sender, uint32_t id, intptr_t param)
{
    if (Independent() || !m_pCmdr)
        return false;
    m_pCmdr->OnMessage(sender, id, param);
    return true;
}

AIObject* AIGroupCmdr::GuideAI()
{
    SUnit* guide = nullptr;
    if (!GetGuide(&guide, nullptr) || !guide)
        return nullptr;
    return guide->GetAIObject();
}

bool AIGroupCmdr::SendToGuideAI(uint32_t id, intptr_t param)
{
    AIObject* guide = m_pGroup ? GuideAI() : nullptr;
    if (!guide)
        return false;
    guide->OnMessage((intptr_t)this, id, param);
    return true;
}

void AIGroupCmdr::SendToSubgroups(uint32_t id, intptr_t param)
{
    if (!m_pGroup)
        return;
    for (SUnitGroup* g = m_pGroup->GetFirstChild(); g; g = g->GetNextSibling())
        g->HandleEvent(this, id, param);
}

void AIGroupCmdr::SendToUnitAIs(uint32_t id, intptr_t param)
{
    if (!m_pGroup)
        return;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        u->SendToAI(this, id, param);
}

bool AIGroupCmdr::SendToWholeGroup(uint32_t id, intptr_t param)
{
    if (!m_pGroup)
        return false;
    SendToSubgroups(id, param);
    SendToUnitAIs(id, param);
    return true;
}

bool AIGroupCmdr::SendCourseToAll(float course)
{
    SendToUnitAIs(AIMSG_HEADING, Scaled(course));
    m_uFlags |= 8u;
    return true;
}

bool AIGroupCmdr::MarkStepOrderDone(uint32_t kind, intptr_t value2)
{
    // A value2 of -1 matches whatever the order holds; asked for 7, an order with 5 is skipped.
    // The first match ends the search, so a second one in the same step stays as it is.
    for (AIOrder* o = m_orders.CurrentStep(); o; o = o->m_pSibling) {
        if (o->m_eOrder != kind || (value2 != -1 && o->m_nValue2 != value2))
            continue;
        o->m_uFlags
            = (o->m_uFlags & ~(ORDER_STARTED | ORDER_ADVANCING | ORDER_FINISH | ORDER_HELD)) | ORDER_DONE;
        return true;
    }
    return false;
}

bool AIGroupCmdr::QueueInterruptRecord(const AIDoctrineActionRecord* record)
{
    if (!record || !m_pGroup)
        return false;
    void* copy = std::malloc(sizeof *record);
    // The order points to this private copy and so does not depend on the caller's record. If the
    // order cannot be made, the copy is freed here; freeing null does nothing.
    AIOrder* order = copy ? NewPlainOrder(AI_ORDER_DOCTRINE_ACTION, (intptr_t)copy, 0) : nullptr;
    if (!order) {
        std::free(copy);
        return false;
    }
    std::memcpy(copy, record, sizeof *record);
    order->m_uFlags |= ORDER_OWNS_VALUE1;
    // A pending interrupt step takes the order as a sibling; with none pending, the order is added
    // by itself.
    if (AIOrder* step = m_orders.m_interrupt.PendingStepAt(0))
        m_orders.AddSibling(step, order);
    else
        m_orders.Add(2, order);
    return true;
}

void AIGroupCmdr::TakeGuideMotion()
{
    if (!m_pGroup)
        return;
    // The first guide whose navigator is under way gives the group its
    // course and speed.
    SUnit* guides[1 + MAX_COLLECTED];
    int n = 0;
    // The group's own guide comes first and so wins over those of the subgroups. Null guides may
    // enter the list and are passed over below.
    guides[n++] = GetFormationGuide(false);
    for (SUnitGroup* g = m_pGroup->GetFirstChild(); g && n < 1 + MAX_COLLECTED; g = g->GetNextSibling())
        if (AIBasicCmdr* sub = OfGroup(g))
            guides[n++] = sub->GetFormationGuide(false);
    for (int i = 0; i < n; ++i) {
        AIUnit* ai = guides[i] ? dynamic_cast<AIUnit*>(guides[i]->GetAIObject()) : nullptr;
        float speed = 0.0f, course = 0.0f;
        if (!ai || !ai->m_pNavigator || !ai->m_pNavigator->GetMoveToInfo(&speed, &course))
            continue;
        m_pGroup->SetCourse(course);
        m_pGroup->SetSpeed(speed);
        break;
    }
}

AIOrder* AIGroupCmdr::AdvanceReachedWaypoint(uint32_t id, intptr_t param)
{
    AIOrder* waypoint = m_orders.FindInCurrentStep(AI_ORDER_WAYPT);
    if (!waypoint) {
        PassToCommander(id, param);
        return nullptr;
    }
    // A held waypoint is reported upwards as well, yet it still advances.
    if (waypoint->m_uFlags & ORDER_HELD)
        PassToCommander(id, param);
    waypoint->m_uFlags
        = (waypoint->m_uFlags & ~(ORDER_STARTED | ORDER_FINISH | ORDER_DONE | ORDER_HELD)) | ORDER_ADVANCING;
    return waypoint;
}

void AIGroupCmdr::BreakOffInto(intptr_t sender, int32_t state)
{
    if (!Independent() && m_pCmdr) {
        m_pCmdr->OnMessage(sender, AIMSG_BREAK_OFF, 0);
        return;
    }
    // In other states nothing changes here. The interrupt list is emptied before the new state is
    // set.
    if (m_nActionState == 5 || m_nActionState == 7) {
        m_orders.m_interrupt.Clear(true);
        m_nActionState = state;
    }
}

bool AIGroupCmdr::Alive(const SUnit* u)
{
    return u && u->GetIntegrity() != 0.0f;
}

AIOrder* AIGroupCmdr::NewPlainOrder(uint32_t kind, intptr_t value1, intptr_t value2, intptr_t value3)
{
    AIOrder* o = new (std::nothrow) AIOrder();
    if (!o)
        return nullptr;
    o->m_eOrder = kind;
    o->m_nValue1 = value1;
    o->m_nValue2 = value2;
    o->m_nValue3 = value3;
    return o;
}
