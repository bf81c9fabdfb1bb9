/*
 * Gives a submarine's steering system separately damaged parts and a compressor that refills the
 * boat's compressed air. A hit wears down one random part and repairs raise the damaged ones; both
 * then set the overall condition to the average of the parts, which the base class uses to limit
 * the rudder and jam the diving planes. The compressor stops when its part falls to 0.2 and runs
 * again once repaired above that.
 */
#include "engine/PClock.h"
#include "engine/UStateStream.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

SManSubmarine::SManSubmarine()
{
    m_uType = 17;
    m_nNumControls = 3;
    SetDefaultRates(1.0f, 0.5f, 2.0f);
    m_uFlags |= SYSTEM_FLAG_COMPRESSOR;
}

SManSubmarine::SManSubmarine(SUnit* unit)
    : SManeuver(17, unit)
{
    m_nNumControls = 3;
    SetDefaultRates(1.0f, 0.5f, 2.0f);
    m_uFlags |= SYSTEM_FLAG_COMPRESSOR;
}

SManSubmarine::SManSubmarine(const SManSubmarine& source, SUnit* unit)
    : SManeuver(source, unit)
{
    for (int i = 0; i < PART_COUNT; ++i)
        m_aPartCondition[i] = source.m_aPartCondition[i];
}

bool SManSubmarine::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool result = SManeuver::LoadDefinition(unitProfile, section, systemProfile);
    // Has to follow the base call, so that a FullTurn entry overrides the yaw rate just read from
    // YawRate.
    ReadFullTurn(unitProfile);
    return result;
}

void SManSubmarine::ApplyHit(int area, int, int)
{
    if (g_pWorld && m_pUnit && g_pWorld->GetPlayerScale(m_pUnit) == 0.0f)
        return;
    if (area != 0 && area != 7)
        return;
    // A draw of 20000 gives 20000 / 32768 * 4 = 2.44, so part 2; the minimum keeps the index
    // inside the array.
    const int part = std::min(PART_COUNT - 1, (int)((float)GetRandom() / 32768.0f * 4.0f));
    m_aPartCondition[part] = std::max(0.0f, m_aPartCondition[part] - Severity());
    if (part == PART_COMPRESSOR && m_aPartCondition[part] <= 0.2f)
        m_uFlags &= ~SYSTEM_FLAG_COMPRESSOR;
    UpdateCondition();
}

void SManSubmarine::UpdateCondition()
{
    float sum = 0.0f;
    for (float c : m_aPartCondition)
        sum += c;
    SetCondition(sum / (float)PART_COUNT);
}

void SManSubmarine::Repair(float dt)
{
    if (!m_pUnit || !(m_fCondition < 1.0f) || m_uCrewNeeded == 0)
        return;
    const float gain = m_fRepairRate * GetRepairCrew() / (float)m_uCrewNeeded * dt;
    // A part at zero is beyond repair, so a compressor worn down to zero cannot come back here.
    // The other damaged parts each get the full gain, not a share of it.
    for (float& c : m_aPartCondition)
        if (c > 0.0f && c < 1.0f)
            c = std::min(1.0f, c + gain);
    if (m_aPartCondition[PART_COMPRESSOR] > 0.2f)
        m_uFlags |= SYSTEM_FLAG_COMPRESSOR;
    UpdateCondition();
}

void SManSubmarine::Step(float dt)
{
    SObjectSubmarine* boat = m_pUnit ? dynamic_cast<SObjectSubmarine*>(m_pUnit->GetPhysicsObject()) : nullptr;
    // SetControlOrder runs a step of zero time, which must leave the air alone.
    if (dt > 0.0f && boat && (m_uFlags & SYSTEM_FLAG_COMPRESSOR) && boat->GetCompressedAir() < 1.0f) {
        const bool surfaced = (boat->GetFlags() & OBJ_FLAG_SURFACED) != 0;
        // Height is negative below the surface: with a minimum submerged depth of 10, snorkelling
        // counts down to y = -11.5.
        const bool snorkelling
            = boat->GetLocalPosition().y >= -1.5f - boat->m_fMinSubmergedDepth && m_pUnit->IsSnorkeling();
        // Empty flasks are full again after two hours.
        if (surfaced || snorkelling)
            boat->SetCompressedAir(boat->GetCompressedAir() + dt * 0.0001389f);
    }
    SManeuver::Step(dt);
}

int SManSubmarine::Store(PFile* file)
{
    int n = SManeuver::Store(file);
    for (float c : m_aPartCondition) {
        // Adding 0.5 rounds to the nearest step: 0.5 is saved as 128, reads back as 0.50196 and is
        // saved as 128 again.
        const float v = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
        n += WriteStateByte(file, (uint8_t)(v * 255.0f + 0.5f));
    }
    return WriteStateSize(file, n);
}

int SManSubmarine::Load(PFile* file)
{
    int n = SManeuver::Load(file);
    for (float& c : m_aPartCondition) {
        uint8_t b = 0;
        n += ReadStateByte(file, &b);
        c = b / 255.0f;
    }
    return STATE_READ_SIZE(file, n);
}
