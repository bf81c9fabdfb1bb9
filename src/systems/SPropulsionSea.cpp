/*
 * Turns the power of a sea unit's engines into thrust, speed estimates and turning screws. Sea
 * state and hull condition cut the speed on the surface, and ComputeThrust and ThrottleToSpeed
 * drop both factors when the body is submerged. ApplyThrottle runs the base plant and then moves
 * the screw rates a step, and AnimateScrews later turns the model's screws at those rates. The
 * small plants at the end differ in type number and fuel kind, and each wraps the state block in
 * one more size.
 */
#include "systems/SPropulsionSea.h"

#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "scene/RObject.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float c_fTwoPi = 6.28318531f;

} // namespace

SPropulsionSea::SPropulsionSea()
{
    m_uType = 1;
    m_fStressRate = 1.0f / 180000.0f;
}

SPropulsionSea::SPropulsionSea(uint32_t type, SUnit* unit, int16_t engines)
    : SPropulsion(type, unit, engines)
{
    m_fStressRate = 1.0f / 180000.0f;
}

SPropulsionSea::SPropulsionSea(const SPropulsionSea& source, SUnit* unit)
    : SPropulsion(source, unit)
{
    // The screw rates are copied along with the clones, so the copy's screws go on at the same
    // revolutions instead of spinning up from rest.
    for (int i = 0; i < 2; ++i) {
        m_aScrewSpeed[i] = source.m_aScrewSpeed[i];
        if (source.m_apScrew[i])
            m_apScrew[i] = CloneNodeSubObject(source.m_apScrew[i]);
    }
}

SPropulsionSea::~SPropulsionSea()
{
    for (SObject*& screw : m_apScrew) {
        ReleaseSubObject(screw);
        screw = nullptr;
    }
}

void SPropulsionSea::AttachToNode(RObject*)
{
    for (SObject*& screw : m_apScrew) {
        ReleaseSubObject(screw);
        screw = nullptr;
    }
    RObject* model = ModelOf(m_pUnit);
    if (!model)
        return;
    for (int i = 0; i < 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "SCREW_%d", i + 1);
        if (RObject* node = TransformHolding(model->FindObject(name)))
            m_apScrew[i] = MakeNodeSubObject(node);
    }
}

bool SPropulsionSea::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool result = SPropulsion::LoadDefinition(unitProfile, section, systemProfile);
    if (!m_pUnit || !unitProfile)
        return result;
    // A missing, negative or non-finite SubSpeed counts as 0. The factor 0.5556 is 2000 / 3600, a
    // nautical mile being taken as 2000 length units, so 9 knots become about 5 units a second.
    float subKnots = 0.0f;
    unitProfile->GetFloat("PROPULSION", "SubSpeed", &subKnots, 0.0f);
    if (!std::isfinite(subKnots) || subKnots < 0.0f)
        subKnots = 0.0f;
    // The unit keeps its submerged top speed and range beside the surface ones.
    m_pUnit->m_fCurMaxSpeed = subKnots * 0.5556f;
    // Without a SubRange key the submerged range falls back to the unit's m_fMaxRange, but only
    // when a submerged speed was given; otherwise it is 0.
    float subMiles = 0.0f;
    unitProfile->GetFloat(
        "PROPULSION", "SubRange", &subMiles, subKnots != 0.0f ? m_pUnit->m_fMaxRange / 2000.0f : 0.0f);
    if (!std::isfinite(subMiles) || subMiles < 0.0f)
        subMiles = 0.0f;
    m_pUnit->m_fCurMaxRange = subMiles * 2000.0f;
    return result;
}

bool SPropulsionSea::IsSubmerged() const
{
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    return body && body->IsSubmerged();
}

// Sea states are clamped to 0..10 and the first two cost nothing. State 6 gives s = 4 and (8 - 4)
// * 0.4 / 8 + 0.6 = 0.8; without a body the state is 0 and the factor 1.
float SPropulsionSea::GetSeaStateFactor() const
{
    if (IsSubmerged())
        return 1.0f;
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    const int state = body ? std::clamp((int)body->m_nSeaState, 0, 10) : 0;
    const float s = (float)std::max(0, state - 2);
    return (8.0f - s) * 0.4f / 8.0f + 0.6f;
}

// Each hundredth of hull condition lost costs a tenth of the speed until the cap: 0.98 gives 1 -
// 0.2 = 0.8.
float SPropulsionSea::GetHullFactor() const
{
    const float hull = m_pUnit ? m_pUnit->m_fHullCondition : 1.0f;
    return 1.0f - std::min(10.0f * (1.0f - hull), 0.5f);
}

// GetPower takes no throttle argument, so the trial value is put in m_fThrottle for the call and
// the real order restored afterwards.
float SPropulsionSea::PowerAt(float throttle)
{
    const float kept = m_fThrottle;
    m_fThrottle = throttle;
    const float p = GetPower();
    m_fThrottle = kept;
    return p;
}

void SPropulsionSea::ComputeThrust()
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    const float p = GetPower();
    // Zero has to be written to the body, or it could go on with the thrust of an earlier call.
    if (p == 0.0f) {
        body->SetThrust(0.0f);
        return;
    }
    float v = GetMaxSpeed() * p;
    if (!IsSubmerged())
        v *= GetSeaStateFactor() * GetHullFactor();
    // The single v carries the sign and fabs keeps the bracket positive, so astern power pushes
    // astern: v = 10 gives 120 times the drag factor, v = -10 gives -120 times.
    body->SetThrust(body->m_fForwardDrag * v * (std::fabs(v) + 2.0f));
}

float SPropulsionSea::ThrottleToSpeed(float throttle)
{
    const float p = PowerAt(throttle);
    if (IsSubmerged())
        return GetMaxSpeed() * p;
    return GetSeaStateFactor() * GetHullFactor() * p * GetMaxSpeed();
}

// Estimates the order from the power at a trial throttle. With a maximum of 10, a speed of 5 and
// factors of 1, t is 0.5; if PowerAt(0.5) is 0.4, the result is 0.25 / 0.4 = 0.625. A speed out of
// reach, or engines without power, gives full ahead or astern by the sign of the speed.
float SPropulsionSea::SpeedToThrottle(float speed)
{
    if (speed == 0.0f)
        return 0.0f;
    const float p1 = PowerAt(1.0f);
    const float m = GetMaxSpeed();
    const float factors = GetHullFactor() * GetSeaStateFactor();
    if (m > 0.0f && std::fabs(speed) < m * factors * p1) {
        // The throttle that makes the unit reach the speed with its engines
        // as they are.
        const float t = speed / m;
        const float p = PowerAt(t) * factors;
        if (p != 0.0f)
            return t * t / p;
    }
    return speed > 0.0f ? 1.0f : -1.0f;
}

// With dt 0 the thrust is renewed without moving the screw rates, unless IsBothControlFlags holds.
// StepScrew's step is not scaled by dt, so how often this runs sets how fast the screws spin up.
void SPropulsionSea::ApplyThrottle(float dt)
{
    SPropulsion::ApplyThrottle(dt);
    const bool full = m_pUnit && m_pUnit->IsBothControlFlags();
    if (full || dt != 0.0f)
        UpdateScrewRates();
}

bool SPropulsionSea::GetWayKnots(float& u) const
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return false;
    RVector3 forward;
    body->GetForwardVector(forward, false);
    const RVector3& v = body->GetVelocity(false);
    // Projecting the velocity on the heading leaves out sideways drift and makes sternway
    // negative; 1.8 is the inverse of the 0.5556 used in LoadDefinition.
    u = (v.x * forward.x + v.y * forward.y + v.z * forward.z) * 1.8f;
    return true;
}

// Rates are revolutions a minute. With c = 20 and u = 20, r is 5 + 15 = 20 and the target (2 +
// 7.5) * 20 = 190; with u = 0, r is 12.5 and the target about 109.
void SPropulsionSea::StepScrew(int screw, float c, float u)
{
    // Screws that fight the way on the hull turn slower than those that
    // follow it.
    float r = c * 0.25f;
    // When the hull moves against the order at least as fast as the order itself, only the quarter
    // share counts: c = -10 with u = 20 leaves r = -2.5.
    if (!(c * u < 0.0f && std::fabs(u) >= std::fabs(c)))
        r += (c + u) * 0.375f;
    const float target = (r * 0.1f + 7.5f) * r;
    float& s = m_aScrewSpeed[screw];
    // A call raises the rate by at most 2 and lowers it by at most 4; a smaller gap is closed
    // exactly, so the rate settles without swinging about the target.
    if (target > s)
        s = target - s < 2.0f ? target : s + 2.0f;
    else
        s = s - target < 4.0f ? target : s - 4.0f;
}

void SPropulsionSea::UpdateScrewRates()
{
    float u = 0.0f;
    if (!GetWayKnots(u))
        return;
    // GetWayKnots has returned true, so m_pUnit is known to be set here.
    const float c = m_pUnit->m_fMaxSpeed * GetPower() * 1.8f;
    for (int i = 0; i < EngineSlots(); ++i)
        StepScrew(i, c, u);
}

void SPropulsionSea::AnimateScrews()
{
    const double now = g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
    for (int i = 0; i < 2; ++i) {
        SObject* screw = m_apScrew[i];
        if (!screw)
            continue;
        const float dt = (float)(now - screw->GetLastUpdate());
        // The stamp moves on even while the rate is 0, so a screw that starts again does not jump
        // by the time it stood still. At 120 revolutions a minute, 0.5 s is one full turn.
        screw->SetLastUpdate(now);
        // About the shaft; the second screw turns the other way.
        const float turn = dt * m_aScrewSpeed[i] * c_fTwoPi / 60.0f * (i == 0 ? 1.0f : -1.0f);
        screw->Rotate(RVector3(0.0f, 0.0f, turn));
    }
}

int SPropulsionSea::Store(PFile* file)
{
    return WriteStateSize(file, SPropulsion::Store(file));
}

int SPropulsionSea::Load(PFile* file)
{
    // Neither the screw objects nor their rates are in the block; the objects are made again from
    // the model after the base state is read.
    const int n = SPropulsion::Load(file);
    AttachToNode(nullptr);
    return STATE_READ_SIZE(file, n);
}

// ---- The simple plants ----------------------------------------------------------------

SPropSeaTurboElec::SPropSeaTurboElec()
{
    // The base default constructor has already set type 1; this body runs after it and replaces
    // the number.
    m_uType = 3;
}

SPropSeaTurboElec::SPropSeaTurboElec(SUnit* unit, int16_t engines)
    : SPropulsionSea(3, unit, engines)
{
}

SPropSeaTurboElec::SPropSeaTurboElec(const SPropSeaTurboElec& source, SUnit* unit)
    : SPropulsionSea(source, unit)
{
}

int SPropSeaTurboElec::Store(PFile* file)
{
    // Every class level closes its part with its own size, so Load has to go through the same
    // levels in the same order.
    return WriteStateSize(file, SPropulsionSea::Store(file));
}

int SPropSeaTurboElec::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SPropulsionSea::Load(file));
}

SPropSeaDiesel::SPropSeaDiesel()
{
    m_uType = 4;
    m_uFuelKind = FUEL_KIND_DIESEL;
}

SPropSeaDiesel::SPropSeaDiesel(SUnit* unit, int16_t engines)
    : SPropSeaDiesel(4, unit, engines)
{
}

SPropSeaDiesel::SPropSeaDiesel(uint32_t type, SUnit* unit, int16_t engines)
    : SPropulsionSea(type, unit, engines)
{
    // The base constructor takes no fuel kind, so it is set here for the plain diesel and for
    // types that pass their own number.
    m_uFuelKind = FUEL_KIND_DIESEL;
}

SPropSeaDiesel::SPropSeaDiesel(const SPropSeaDiesel& source, SUnit* unit)
    : SPropulsionSea(source, unit)
{
}

int SPropSeaDiesel::Store(PFile* file)
{
    return WriteStateSize(file, SPropulsionSea::Store(file));
}

int SPropSeaDiesel::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SPropulsionSea::Load(file));
}

SPropSeaTorpedo::SPropSeaTorpedo()
{
    m_uType = 8;
}

SPropSeaTorpedo::SPropSeaTorpedo(const SPropSeaTorpedo& source, SUnit* unit)
    : SPropulsionSea(source, unit)
{
}

int SPropSeaTorpedo::Store(PFile* file)
{
    return WriteStateSize(file, SPropulsionSea::Store(file));
}

int SPropSeaTorpedo::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SPropulsionSea::Load(file));
}
