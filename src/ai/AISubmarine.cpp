/*
 * Gives the vessel AI its submarine parts: a captain, a navigator that takes depth orders, and
 * direct control of the diesels and the snorkel. Both constructors attach the captain, the copy
 * passing on the source's one, while the navigator waits for Initialize. Depth goes through the
 * navigator, but the diesel and snorkel calls act on the unit and its propulsion at once. A call
 * whose navigator or plant is missing or of another kind changes nothing.
 */
#include "ai/AISubmarine.h"

#include "ai/AIOfficerBattery.h"
#include "ai/AISubmarineNavigator.h"
#include "ai/AITacSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "world/SUnit.h"

AISubmarine::AISubmarine()
{
    AttachCaptain<AITacSubmarine>(nullptr);
    m_uClassCode = CLASS_ID;
}

AISubmarine::AISubmarine(const AISubmarine& other)
    : AIVessel(other)
{
    AttachCaptain<AITacSubmarine>(other.m_pCmdr);
    m_uClassCode = CLASS_ID;
}

AISubmarine::~AISubmarine()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AISubmarine::MakeCopy() const
{
    return new AISubmarine(*this);
}

bool AISubmarine::Initialize(SUnit* pUnit, uint32_t nFlags)
{
    if (!pUnit)
        return false;
    // Made before the base call so that the base starts with this navigator in place; one already
    // present is kept.
    if (!m_pNavigator)
        m_pNavigator = new AISubmarineNavigator();
    return AIVessel::Initialize(pUnit, nFlags);
}

AIWeaponBattery* AISubmarine::GetTorpedoBattery()
{
    return m_pTorpedoDirector;
}

bool AISubmarine::SetDepth(float depth)
{
    AISubmarineNavigator* nav = dynamic_cast<AISubmarineNavigator*>(m_pNavigator);
    if (!nav)
        return false;
    nav->SetDepth(depth);
    return true;
}

void AISubmarine::SetDiesels(bool bOn)
{
    SPropSeaDieselElec* plant
        = m_pUnit ? dynamic_cast<SPropSeaDieselElec*>(m_pUnit->GetPropulsion()) : nullptr;
    if (!plant)
        return;
    // Only engines 0 and 1 are switched: with three engines, number 2 keeps its mode.
    const int engines = plant->GetEngineCount() > 2 ? 2 : plant->GetEngineCount();
    for (int i = 0; i < engines; ++i) {
        const uint32_t mode = (uint32_t)plant->GetEngine(i);
        if (bOn && mode == ENGINE_MODE_ELECTRIC)
            plant->SetEngineMode(i, ENGINE_MODE_CHARGING);
        else if (!bOn && mode != ENGINE_MODE_ELECTRIC)
            plant->SetEngineMode(i, ENGINE_MODE_ELECTRIC);
    }
}

bool AISubmarine::RaiseSnorkel(bool bUp)
{
    SPropulsion* plant = m_pUnit ? dynamic_cast<SPropulsion*>(m_pUnit->GetPropulsion()) : nullptr;
    if (!plant || !(plant->GetFlags() & SYSTEM_FLAG_SNORKEL))
        return false;
    m_pUnit->SetSnorkel(bUp);
    return bUp ? m_pUnit->IsSnorkeling() : true;
}

int32_t AISubmarine::TestSnorkel()
{
    SPropulsion* plant = m_pUnit ? dynamic_cast<SPropulsion*>(m_pUnit->GetPropulsion()) : nullptr;
    if (!plant || !(plant->GetFlags() & SYSTEM_FLAG_SNORKEL))
        return 2;
    // Read before the trial, because raising the snorkel changes the very state to be restored and
    // returned.
    const bool wasUp = m_pUnit->IsSnorkeling();
    if (!RaiseSnorkel(true))
        return 2;
    RaiseSnorkel(wasUp);
    return wasUp ? 1 : 0;
}
