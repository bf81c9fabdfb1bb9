#include "ai/AIGroupCmdr.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cstdlib>
#include <cstring>
#include <new>

void AIGroupCmdr::PassToCommander(uint32_t id, intptr_t param)
{
    if (m_pCmdr)
        m_pCmdr->OnMessage((intptr_t)this, id, param);
}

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
    for (AIOrder* o = m_orders.CurrentStep(); o; o = o->m_pSibling) {
        if (o->m_eOrder != kind || (value2 != -1 && o->m_nValue2 != value2))
            continue;
        o->m_uFlags
            = (o->m_uFlags & ~(ORDER_STARTED | ORDER_ADVANCING | ORDER_FINISH | ORDER_HELD)) | ORDER_DONE;
        return true;
    }
    return false;
}

bool AIGroupCmdr::QueueDoctrineOrders(AIOrder* first)
{
    AIOrder* target = m_orders.m_interrupt.PendingStepAt(1);
    for (AIOrder* o = first; o; o = o->m_pSibling) {
        if (o->m_eOrder != AI_ORDER_DOCTRINE_ACTION)
            continue;
        bool newTree = false;
        AIOrder* made = ResolveDoctrineAction(o, m_uComposition, &newTree);
        if (!made)
            continue;
        if (target && !newTree) {
            m_orders.AddSibling(target, made);
            continue;
        }
        m_orders.Add(2, made);
        target = made;
    }
    return true;
}

bool AIGroupCmdr::QueueInterruptRecord(const AIDoctrineActionRecord* record)
{
    if (!record || !m_pGroup)
        return false;
    void* copy = std::malloc(sizeof *record);
    AIOrder* order = copy ? new (std::nothrow) AIOrder() : nullptr;
    if (!order) {
        std::free(copy);
        return false;
    }
    std::memcpy(copy, record, sizeof *record);
    order->m_eOrder = AI_ORDER_DOCTRINE_ACTION;
    order->m_nValue1 = (intptr_t)copy;
    order->m_nValue2 = 0;
    order->m_uFlags |= ORDER_OWNS_VALUE1;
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
