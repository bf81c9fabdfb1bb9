/*
 * Sits between a unit's own AI and the commander above it. Way point orders are cut into legs and
 * handed down one at a time, questions about the unit's station go to its group's commander, and
 * messages coming up from the unit AI are acted on here or passed on. The independent mark, flag
 * 8, steers much of this: a way point order sets it, and a group's request to move is refused
 * while it stands.
 */
#include "ai/AIBasicTacUnit.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cstring>

namespace {

// A way point report the player is not told about.
constexpr uint32_t ORDER_QUIET = 0x2000;

} // namespace

void AIBasicTacUnit::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    if (id != AIMSG_ASK_STATION) {
        AITacUnit::OnMessage(sender, id, param);
        return;
    }
    // Where is my station? The group's commander knows.
    SUnitGroup* group = m_pUnit ? m_pUnit->GetGroup() : nullptr;
    if (AIObject* c = group ? group->GetCommander() : nullptr)
        c->OnMessage((intptr_t)this, AIMSG_ASK_STATION, (intptr_t)m_pUnit->GetID());
}

void AIBasicTacUnit::Update(float dt)
{
    // The order engine runs first, so the appraisal sees the orders as this update has left them.
    AICommander::Update(dt);
    m_tacSit.Appraise();
}

int AIBasicTacUnit::Save(PFile* file)
{
    return AITacUnit::Save(file);
}

int AIBasicTacUnit::Load(PFile* file)
{
    const int n = AITacUnit::Load(file);
    if (n < 0)
        return n;
    // The saved id is cleared only when the plot has the contact. Until then it stays, so that
    // RebindTarget can still find the target later.
    if (m_nSavedTargetId != 0) {
        SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
        m_pTarget = plot ? plot->FindContactByUnitId(m_nSavedTargetId, 0) : nullptr;
        if (m_pTarget)
            m_nSavedTargetId = 0;
    }
    return n;
}

void AIBasicTacUnit::GetROEInfo(int32_t* words)
{
    AICommander::GetROEInfo(words);
    AIOrder* waypoint = m_orders.FindInCurrentStep(AI_ORDER_WAYPT);
    if (!waypoint)
        if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr))
            waypoint = above->m_orders.FindInCurrentStep(AI_ORDER_WAYPT);
    // Bit 4 of word 0 says that words 1 and 2 hold a way point. They carry the raw values of the
    // order, not converted numbers.
    if (waypoint && !(waypoint->m_uFlags & ORDER_HELD)) {
        words[0] |= 0x4;
        words[1] = (int32_t)waypoint->m_nValue1;
        words[2] = (int32_t)waypoint->m_nValue2;
    }
    if (m_pUnitAI)
        m_pUnitAI->GetNavigatorState(words);
}

bool AIBasicTacUnit::RequestMove(AIOrder* order)
{
    if (GetFlags() & 8u)
        return false;
    return OnWayPt(order);
}

bool AIBasicTacUnit::OnWayPt(AIOrder* order)
{
    if (!m_pUnitAI || !order || !m_pUnit)
        return false;
    // Only states 0 and 1 change to patrol; a captain already evading, for example, keeps his
    // state.
    if (m_nActionState == 0 || m_nActionState == 1)
        m_nActionState = CAPTAIN_ON_PATROL;
    SetFlag8(true);
    const bool direct = (order->m_uFlags & ORDER_WAYPOINT_MARK2) != 0;
    // An order that has legs is not planned again, so AdvanceOrder can execute the same order once
    // more and simply get its next leg.
    if (!order->m_pChild && !direct)
        PlanRoute(order);
    AIOrder* leg = order->FirstPendingChild();
    if (!leg && direct)
        leg = order;
    if (!leg)
        return false;
    // The unit AI is given the leg and not the way point order, so the mark has to travel with the
    // leg.
    if (order->m_uFlags & ORDER_WAYPOINT_MARK1)
        leg->m_uFlags |= ORDER_WAYPOINT_MARK1;
    return m_pUnitAI->ExecuteMoveOrder(leg);
}

void AIBasicTacUnit::PassToCommander(uint32_t id, intptr_t param)
{
    if (m_pCmdr)
        m_pCmdr->OnMessage((intptr_t)this, id, param);
}

bool AIBasicTacUnit::HandleUnitMessage(uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_WAYPOINT_REACHED: {
        AIOrder* waypoint = m_orders.FindInCurrentStep(AI_ORDER_WAYPT);
        if (!(m_pUnitAI->GetFlags() & 8u) || !waypoint) {
            PassToCommander(id, param);
            return true;
        }
        // The next Update calls AdvanceOrder for the order, which starts the next leg or lets the
        // order be marked done.
        waypoint->m_uFlags = (waypoint->m_uFlags & ~0x1Du) | ORDER_ADVANCING;
        if (!(waypoint->m_uFlags & ORDER_QUIET))
            SWorld::SendToTopHandler(this,
                (GetFlags() & 4u) ? AIMSG_ORDER_TO_PLAYER_UNIT : AIMSG_ORDER_TO_UNIT, (intptr_t)waypoint);
        return true;
    }
    case AIMSG_THROTTLE:
        m_pUnitAI->OnMessage((intptr_t)this, id, param);
        return true;
    case AIMSG_HEADING:
        m_pUnitAI->OnMessage((intptr_t)this, id, param);
        SetFlag8(true);
        return true;
    default:
        return false;
    }
}
