/*
 * Turns depth orders into a signed height, negative below the surface, and watches until the boat
 * gets there. Messages and mode numbers all end in SetDepth, which stores the height, raises
 * NAV_DEPTH_CHANGE and passes the height to the unit if one is bound. Update compares the physics
 * height with the ordered one and, on arrival, clears the flag and reports to the owner, so an
 * order is reported once.
 */
#include "ai/AISubmarineNavigator.h"

#include "ai/AIMessages.h"
#include "ai/AIUnit.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <cmath>

AISubmarineNavigator::~AISubmarineNavigator() = default;

void AISubmarineNavigator::SetDepth(float depth)
{
    // Either sign means below the surface: 40 and -40 both become -40, so no order asks for a
    // height above 0.
    const float height = depth > 0.0f ? -depth : depth;
    m_uOfficerFlags |= NAV_DEPTH_CHANGE;
    m_fOrderedHeight = height;
    if (m_pUnit)
        m_pUnit->SetDepthHold(height, false);
}

bool AISubmarineNavigator::SetDepthMode(int32_t mode)
{
    switch (mode) {
    case 0:
        SetDepth(0.0f);
        return true;
    case 1:
        SetDepth(m_pUnit ? m_pUnit->GetPeriscopeDepth() : DEFAULT_PERISCOPE_DEPTH);
        return true;
    case 2:
        SetDepth(DEEP_DEPTH);
        return true;
    default:
        return false;
    }
}

bool AISubmarineNavigator::OnDepthOrder(const AIDepthOrderRecord* record)
{
    if (!record)
        return false;
    // Only kind 5 uses fDepth, so only here must it be finite; a NaN height would never pass the
    // arrival test in Update.
    if (record->nKind == 5) {
        if (!std::isfinite(record->fDepth))
            return false;
        SetDepth(record->fDepth);
        return true;
    }
    return SetDepthMode(record->nKind);
}

void AISubmarineNavigator::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    if (id == AIMSG_DEPTH_ALTITUDE) {
        // The depth order itself: value 1 the depth, value 2 its kind.
        if (param) {
            const AIOrder* order = reinterpret_cast<const AIOrder*>(param);
            const AIDepthOrderRecord record = { 0, order->GetFloat1(), (int32_t)order->m_nValue2 };
            OnDepthOrder(&record);
        }
        return;
    }
    AIVesselNavigator::OnMessage(sender, id, param);
}

void AISubmarineNavigator::Update(float dt)
{
    if (!m_pOwner)
        return;
    if (m_pUnit && m_pUnit->GetPhysicsObject())
        m_fCurrentHeight = m_pUnit->GetPhysicsObject()->GetLocalPosition().y;
    // With -40 ordered, -38.6 counts as reached, while -38.5 is exactly the limit and does not.
    if ((m_uOfficerFlags & NAV_DEPTH_CHANGE)
        && std::fabs(m_fCurrentHeight - m_fOrderedHeight) < DEPTH_REACHED) {
        // Cleared before the report, so a new depth the owner orders while handling it keeps its
        // flag.
        m_uOfficerFlags &= ~NAV_DEPTH_CHANGE;
        m_pOwner->OnMessage((intptr_t)this, AIMSG_NAV_REPORT, (intptr_t)(int32_t)m_fOrderedHeight);
    }
    AIVesselNavigator::Update(dt);
}

// The vessel navigator's block, then the ordered and the current height.
int AISubmarineNavigator::Save(PFile* file)
{
    int n = AIVesselNavigator::Save(file);
    n += WriteBigEndian32(file, &m_fOrderedHeight);
    n += WriteBigEndian32(file, &m_fCurrentHeight);
    return n;
}

int AISubmarineNavigator::Load(PFile* file)
{
    int n = AIVesselNavigator::Load(file);
    if (StateReadFailed(file))
        return n;
    float ordered = 0.0f, current = 0.0f;
    n += ReadBigEndian(file, &ordered);
    n += ReadBigEndian(file, &current);
    if (StateReadFailed(file))
        return n;
    // Heights are far inside the range a whole metre count holds.
    if (!std::isfinite(ordered) || !std::isfinite(current) || std::fabs(ordered) > 1.0e6f) {
        STATE_READ_FAULT(file, "submarine navigator: a height is not a number");
        return n;
    }
    // Stored only after both heights pass, so a refused load keeps the old pair.
    m_fOrderedHeight = ordered;
    m_fCurrentHeight = current;
    return n;
}
