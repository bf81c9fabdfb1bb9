/*
 * Models flooding in one section of a hull. Hits open a leak, Update turns the leak into water
 * through Flood and then into the condition, and Repair closes the leak or, at times, lets it
 * grow. Water that does not fit passes to the unit's other compartments, and the unit's damage
 * follows the water taken in or pumped out. GetNetLoad weighs the displaced sea against that water
 * for the buoyancy. It needs the floor area from ComputeFromBounds and a capacity, so both must be
 * set before the buoyancy means anything.
 */
#include "systems/SCompartment.h"
#include "systems/SObjectShip.h"

#include "engine/PClock.h"
#include "engine/UStateStream.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

bool Worsens(const SUnit* unit)
{
    return g_pWorld && g_pWorld->IsFeatureEnabled(unit, WORLD_FEATURE_FLOODING_WORSENS);
}

} // namespace

SCompartment::SCompartment()
{
    m_uCategory = SYSTEM_CAT_HULL;
    m_uType = 50;
    m_fSampleTime = Now();
}

SCompartment::SCompartment(SUnit* unit)
    : SSystem(SYSTEM_CAT_HULL, 50, unit)
{
    m_fSampleTime = Now();
}

SCompartment::SCompartment(const SCompartment& source, SUnit* unit)
    : SSystem(source, unit)
    , m_fHullShare(source.m_fHullShare)
    , m_fDisplacementShare(source.m_fDisplacementShare)
    , m_fWaveHeight(source.m_fWaveHeight)
    , m_fSampleTime(source.m_fSampleTime)
    , m_fFloorArea(source.m_fFloorArea)
    , m_vWaveNormal(source.m_vWaveNormal)
    , m_fLeak(source.m_fLeak)
    , m_fWater(source.m_fWater)
    , m_fCapacity(source.m_fCapacity)
    , m_uSection(source.m_uSection)
{
}

// Sets the leak and its band together, so that the flags match the value. Exactly one band is set
// for a leak above 0 and none at 0: 0.03 gives LEAK_02 alone. The breach flag is not touched, so
// it outlasts a closed leak.
void SCompartment::SetLeak(float value)
{
    m_fLeak = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    m_uFlags &= ~(COMPARTMENT_FLAG_LEAKING | COMPARTMENT_FLAG_LEAK_02 | COMPARTMENT_FLAG_LEAK_04);
    if (m_fLeak > 0.04f)
        m_uFlags |= COMPARTMENT_FLAG_LEAK_04;
    else if (m_fLeak > 0.02f)
        m_uFlags |= COMPARTMENT_FLAG_LEAK_02;
    else if (m_fLeak > 0.0f)
        m_uFlags |= COMPARTMENT_FLAG_LEAKING;
}

void SCompartment::AddLeak(float amount)
{
    if (amount == 0.0f) {
        // For draws of 0 to 32767, n runs from 1 to 10. Where flooding worsens, 1 to 5 give 0.02,
        // 6 to 8 give 0.04, and 9 or 10 give 0.08; elsewhere it is 0.02 for every draw.
        const int n = (int)((float)GetRandom() / 32768.0f * 10.0f + 1.0f);
        if (!Worsens(m_pUnit) || n < 6)
            amount = 0.02f;
        else
            amount = n < 9 ? 0.04f : 0.08f;
    }
    SetLeak(m_fLeak + amount);
}

// A negative amount takes water out, down to 0. Capacity is not looked at here, so the compartment
// may end up overfull.
void SCompartment::AddWater(float amount)
{
    m_fWater = std::max(0.0f, m_fWater + amount);
}

float SCompartment::AddWaterCapped(float amount)
{
    // With capacity 50 and water 45, adding 8 fills it to 50 and returns 3. An overfull
    // compartment has no room, keeps its water and returns the whole amount.
    const float room = std::max(0.0f, m_fCapacity - m_fWater);
    if (amount < room) {
        m_fWater += amount;
        return 0.0f;
    }
    m_fWater = std::max(m_fWater, m_fCapacity);
    return amount - room;
}

float SCompartment::GetFloodRate() const
{
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (body && (m_uFlags & COMPARTMENT_FLAG_BREACHED) && body->IsSubmerged()) {
        // Depth is that of the unit's body, not of the compartment. At 10 m, f is 2 and the leak
        // lets in four times its surface rate.
        const float depth = -const_cast<SObject*>(body)->GetWorldPosition().y;
        const float f = 1.0f + 0.1f * depth;
        return m_fLeak * f * f;
    }
    return m_fLeak;
}

float SCompartment::GetTimeToStopLeak()
{
    // Leak closed per second, at the basic rate Repair uses: 0.02 per half hour for a crew value
    // of 1. With no crew an open leak never closes, hence the infinity.
    const float k = GetRepairCrew() * 0.02f / 1800.0f;
    if (!(k > 0.0f))
        return m_fLeak > 0.0f ? INFINITY : 0.0f;
    if (m_fLeak <= 0.08f)
        return m_fLeak / k;
    return (m_fLeak - 0.08f) / k + 0.08f / (2.0f * k);
}

bool SCompartment::ComputeFromBounds()
{
    if (!m_pSubObject)
        return true;
    // Bounds are the three minima, then the three maxima. A box from -2 to 6 in x has half-width 4
    // and centre 2: the sub-object moves by 2 and the box becomes -4 to 4. Once centred, a further
    // call adds a zero centre and moves nothing.
    const float* b = m_pSubObject->GetBounds();
    const float hx = (b[3] - b[0]) * 0.5f, hy = (b[4] - b[1]) * 0.5f, hz = (b[5] - b[2]) * 0.5f;
    const RVector3 centre((b[3] + b[0]) * 0.5f, (b[4] + b[1]) * 0.5f, (b[5] + b[2]) * 0.5f);
    const RVector3 place = m_pSubObject->GetLocalPosition() + centre;
    // Everything is checked before the first change, so a refusal leaves the sub-object whole. The
    // sum of squares also refuses finite sizes too large to square.
    if (!std::isfinite(hx * hx + hy * hy + hz * hz) || !std::isfinite(place.x) || !std::isfinite(place.y)
        || !std::isfinite(place.z) || !std::isfinite(hz * hx * 2.668f))
        return false;
    m_pSubObject->SetLocalPosition(place);
    m_pSubObject->SetBoundingBox(-hx, -hy, -hz, hx, hy, hz);
    m_fFloorArea = hz * hx * 2.668f;
    return true;
}

void SCompartment::Update(float)
{
    // The argument is ignored; the step is the world time since the last update, worked out before
    // the base update runs.
    const double now = Now();
    const float dt = (float)(now - m_dLastUpdate);
    SSystem::Update(dt);
    Flood(dt);
    // A leak of 0.08 costs half the condition. At 0.04 a sound compartment stands at 0.75 and a
    // breached one at 0.25; a breached one can't rise above 0.5 even when dry.
    const float start = (m_uFlags & COMPARTMENT_FLAG_BREACHED) ? 0.5f : 1.0f;
    SetCondition(std::max(0.0f, start - m_fLeak / 0.08f * 0.5f));
}

void SCompartment::Flood(float dt)
{
    if (!m_pUnit || m_pUnit->IsRemote() || !(dt > 0.0f))
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    const bool sunk = body && (body->GetFlags() & OBJ_FLAG_SUNK);
    // A wreck on its way down is left alone.
    if (!m_pUnit->IsHumanControlled() && sunk
        && ((body->GetFlags() & OBJ_FLAG_GROUNDED) || body->m_vVelocity.y <= -1.0f))
        return;
    const float capacity = m_pUnit->m_fFloodWater;
    if (!(capacity > 0.0f))
        return;
    if (m_fLeak > 0.0f) {
        // The rate is the share of the unit's flood capacity taken in per half hour. With capacity
        // 1000 and a rate of 0.04, 900 s brings 20.
        const float amount = dt / 1800.0f * GetFloodRate() * capacity;
        float overflow = AddWaterCapped(amount);
        // Water that does not fit runs on along the chain.
        for (SSystem* s = GetNext() ? GetNext() : m_pUnit->GetFirstCompartment();
             overflow > 0.0f && s && s != this;
             s = s->GetNext() ? s->GetNext() : m_pUnit->GetFirstCompartment())
            overflow = static_cast<SCompartment*>(s)->AddWaterCapped(overflow);
        // Only water that found room counts as damage. If 5 of those 20 fit nowhere, the unit
        // takes 15/1000 of its damage capacity.
        m_pUnit->AddDamage2(m_pUnit->m_fDamageCapacity * (amount - overflow) / capacity);
    } else if (m_fWater > 0.0f && !sunk) {
        // Pumping clears 2% of the unit's flood capacity per half hour, but no more than is here.
        // It gives back only half the damage that the same water caused.
        const float p = std::min(capacity * dt / 1800.0f * 0.02f, m_fWater);
        m_fWater -= p;
        m_pUnit->AddDamage2(-0.5f * m_pUnit->m_fDamageCapacity * p / capacity);
    }
}

void SCompartment::ApplyHit(int area, int, int)
{
    if (area == 2) {
        AddLeak(0.0f);
    } else if (area == 10) {
        StartFire();
        // About one draw in twenty, for draws of 0 to 32767.
        if (m_pUnit && m_pUnit->GetType() == UNIT_TYPE_MERCHANT && (float)GetRandom() < 1638.35f)
            m_pUnit->InternalExplosion();
    } else if (area == 11) {
        m_uFlags |= COMPARTMENT_FLAG_BREACHED;
        AddLeak(0.08f);
    }
}

void SCompartment::Repair(float dt)
{
    SSystem::Repair(dt);
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!(m_fLeak > 0.0f) || !(dt > 0.0f) || (body && (body->GetFlags() & OBJ_FLAG_SUNK)))
        return;
    // The exponent makes the chance add up to 10% per half hour whatever the step length; a 900 s
    // step has about 5.1%. When the leak grows, the crew's work for that step is lost.
    if (Worsens(m_pUnit) && (float)GetRandom() < (1.0f - std::pow(0.9f, dt / 1800.0f)) * 32767.0f) {
        SetLeak(m_fLeak + 0.02f * dt / 1800.0f);
        return;
    }
    // A leak above 0.08 closes twice as fast. SetLeak stops the result at 0.
    float fought = GetRepairCrew() * 0.02f * dt / 1800.0f;
    if (m_fLeak > 0.08f)
        fought *= 2.0f;
    SetLeak(m_fLeak - fought);
}

void SCompartment::SampleWave()
{
    const bool full = m_pUnit && m_pUnit->IsBothControlFlags();
    const float now = Now();
    // Sampling waits 0.25 s for units with both control flags and 1 s for others. The second test
    // samples at once if the world clock has gone back behind the last sample.
    if (now - m_fSampleTime < (full ? 0.25f : 1.0f) && now >= m_fSampleTime)
        return;
    m_fSampleTime = now;
    if (!g_pEnviroMgr || !m_pSubObject)
        return;
    const RVector3& p = m_pSubObject->GetWorldPosition();
    m_fWaveHeight = g_pEnviroMgr->GetWaveHeightAt(p.x, p.z, &m_vWaveNormal, false);
}

float SCompartment::GetNetLoad()
{
    if (!m_pSubObject || !(m_fFloorArea > 0.0f))
        return -m_fWater * 1000.0f;
    const float worldY = m_pSubObject->GetWorldPosition().y;
    const float h = worldY - m_pSubObject->GetLocalPosition().y;
    float wave = 0.0f;
    // The wave is left at 0 when time runs faster than normal or the displacement share is 0.
    if (g_pWorld && g_pWorld->GetCurrentCompression() <= 1 && m_fDisplacementShare != 0.0f) {
        SampleWave();
        wave = m_fWaveHeight;
    }
    const float fill = m_fCapacity / m_fFloorArea;
    // Kept from going negative, as std::clamp needs its upper limit to be no lower than its lower
    // one.
    const float top = std::max(0.0f, fill * (1.5f + 0.0001f * worldY));
    // With capacity 50 and floor area 20, fill is 2.5. In a flat sea with h at 1, d is 1.5, so 30
    // is displaced; less 5 of water, that leaves 25000 before ballast.
    const float d = std::clamp(wave - h + fill, 0.0f, top);
    // The water in a submarine's tanks weighs on each compartment by its share.
    const SObjectShip* hull
        = m_pUnit ? dynamic_cast<const SObjectShip*>(m_pUnit->GetPhysicsObject()) : nullptr;
    const float ballast = hull ? hull->GetBallastMass() : 0.0f;
    return (d * m_fFloorArea - m_fWater) * 1000.0f - ballast * m_fHullShare;
}

int SCompartment::Store(PFile* file)
{
    int n = SSystem::Store(file);
    n += WriteBigEndian32(file, &m_fLeak);
    n += WriteBigEndian32(file, &m_fWater);
    n += WriteStateByte(file, (uint8_t)m_uSection);
    return WriteStateSize(file, n);
}

int SCompartment::Load(PFile* file)
{
    int n = SSystem::Load(file);
    float leak = 0.0f, water = 0.0f;
    n += ReadBigEndian(file, &leak);
    n += ReadBigEndian(file, &water);
    // One bad value clears both, leaving the compartment dry and tight.
    if (!std::isfinite(leak) || leak < 0.0f || leak > 1.0f || !std::isfinite(water) || water < 0.0f) {
        STATE_READ_FAULT(file, "compartment leak or water out of range");
        leak = water = 0.0f;
    }
    m_fLeak = leak;
    m_fWater = water;
    uint8_t section = 0;
    n += ReadStateByte(file, &section);
    if (section > 5) {
        STATE_READ_FAULT(file, "compartment section beyond the hull");
        section = 0;
    }
    m_uSection = section;
    // The floor area is not in the block, so it is worked out again from the box.
    if (!ComputeFromBounds())
        STATE_READ_FAULT(file, "compartment box beyond any hull");
    return STATE_READ_SIZE(file, n);
}
