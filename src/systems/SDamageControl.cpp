/*
 * Splits a unit's repair crew among its listed systems and drives their repair. Systems are filed
 * through AddSystem first, then ShareEffort gives each an equal share, so a system filed later
 * needs another ShareEffort call to be counted in. Update totals the shares of the damaged systems
 * into m_fDamagedShare, and GetRepairCrew divides by that total, which passes the crew of sound
 * systems on to the damaged ones.
 */
#include "systems/SDamageControl.h"

#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>

SDamageControl::SDamageControl()
{
    m_uCategory = SYSTEM_CAT_DAMAGECTRL;
    m_uType = 53;
}

SDamageControl::SDamageControl(SUnit* unit)
    : SSystem(SYSTEM_CAT_DAMAGECTRL, 53, unit)
{
}

SDamageControl::SDamageControl(const SDamageControl& source, SUnit* unit)
    : SSystem(source, unit)
{
}

bool SDamageControl::Reset()
{
    if (m_pSubObject)
        m_pSubObject->SetMass(10.0f);
    SSystem::Reset();
    // Every quarter hour; the player's unit repairs every step.
    SetUpdateRate(1.0f / 900.0f);
    return true;
}

void SDamageControl::AddSystem(SSystem* system)
{
    if (!system || system == this
        || std::find(m_aSystems.begin(), m_aSystems.end(), system) != m_aSystems.end())
        return;
    m_aSystems.push_back(system);
}

void SDamageControl::ShareEffort()
{
    // An empty list would make the share below a division by zero.
    if (m_aSystems.empty())
        return;
    const float share = 1.0f / (float)m_aSystems.size();
    for (SSystem* s : m_aSystems)
        s->m_fDamageControlShare = share;
}

int SDamageControl::GetUnitRepairCrew() const
{
    return m_pUnit ? m_pUnit->GetCrew() / 5 : 0;
}

float SDamageControl::GetRepairCrew(const SSystem* system) const
{
    if (!system)
        return 0.0f;
    float share = system->m_fDamageControlShare;
    // With four systems each share is 0.25; if two are damaged the total is 0.5, so each of those
    // gets 0.25 / 0.5, half the crew.
    if (m_fDamagedShare > 0.0f)
        share /= m_fDamagedShare;
    const float crew = share * (float)GetUnitRepairCrew();
    return std::min(crew, (float)system->m_uCrewNeeded);
}

void SDamageControl::Update(float)
{
    if (!m_pUnit || m_pUnit->IsRemote())
        return;
    const double now = g_pWorld ? g_pWorld->GetTime() : 0.0;
    const float dt = (float)(now - m_dLastUpdate);
    SSystem::Update(dt);
    float damaged = 0.0f;
    for (SSystem* s : m_aSystems)
        if (s->GetCondition() < 1.0f)
            damaged += s->m_fDamageControlShare;
    // Stored before the repair loop, so that GetRepairCrew works with this step's damage from here
    // on.
    m_fDamagedShare = damaged;
    for (SSystem* s : m_aSystems)
        s->Repair(dt);
}

int SDamageControl::Store(PFile* file)
{
    return WriteStateSize(file, SSystem::Store(file));
}

int SDamageControl::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SSystem::Load(file));
}
