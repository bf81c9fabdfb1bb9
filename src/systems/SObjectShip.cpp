/*
 * Moves a ship's hull by two routes that share the flood mass, ballast mass and contact flag. On
 * the first, the compartments' weight and buoyancy, drag, thrust and rudder add up to forces,
 * which are divided by the loaded mass and integrated. On the second, StepKinematic sets speed,
 * heave and turn directly, while UpdateKinematic eases the hull towards the attitude its flooding
 * asks for. Steering works through the manoeuvre system's orders on both. ComputeInertia has to
 * run first, because it sizes drag, thrust and control torque to the mass and top speed.
 */
#include "systems/SObjectShip.h"

#include "engine/UStateStream.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// A null unit gives no compartments, so callers need no check of their own. The next link is read
// after f returns, so f must not unlink or delete the compartment it is given.
template <typename F> void ForEachCompartment(SUnit* unit, F f)
{
    for (SSystem* s = unit ? unit->GetFirstCompartment() : nullptr; s; s = s->GetNext())
        f(static_cast<SCompartment*>(s));
}

constexpr float c_fPi = 3.1415927f;

// An angle error brought into -pi..pi.
float WrapError(float e)
{
    // fmod leaves the error between minus and plus one full circle, so one correction is enough:
    // 3.5 rad becomes 3.5 - 6.283 = -2.783, the shorter way round.
    e = std::fmod(e, 2.0f * c_fPi);
    if (e > c_fPi)
        e -= 2.0f * c_fPi;
    else if (e < -c_fPi)
        e += 2.0f * c_fPi;
    return e;
}

} // namespace

// ---- Steering --------------------------------------------------------------------

SManeuver* SObjectShip::Controls() const
{
    return m_pUnit ? static_cast<SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
}

// Judged by the motion along the hull's axis, not by the thrust; a hull at rest counts as going
// ahead.
bool SObjectShip::IsGoingAstern() const
{
    RVector3 f;
    const_cast<SObjectShip*>(this)->GetForwardVector(f, false);
    return f.Dot(m_vVelocity) < 0.0f;
}

bool SObjectShip::IsFullySimulated() const
{
    return m_pUnit && m_pUnit->IsBothControlFlags();
}

// The share of full rate R that turns the present rate w into the one that closes error e in T
// seconds: (e / T - w) / R. With e = 0.2, w = 0.02, T = 8.4 and R = 0.05 that is 0.032 / 0.42 =
// 0.076. An order against the error becomes 0, so the helm is centred rather than put over the
// other way. Without OBJ_FLAG_FULL_RATE the order stops at 0.7.
float SObjectShip::ControlOrder(float e, float w, float T, float R) const
{
    // Without a rate there is nothing to divide by, so half deflection towards the error is given.
    if (!(R > 0.0f))
        return e > 0.0f ? 0.5f : -0.5f;
    float order = (e - T * w) / (T * R);
    if (!std::isfinite(order) || order * e <= 0.0f)
        return 0.0f;
    const float limit = (m_uFlags & OBJ_FLAG_FULL_RATE) ? 1.0f : 0.7f;
    return std::clamp(order, -limit, limit);
}

void SObjectShip::MoveControlToward(int control, float order)
{
    SManeuver* man = Controls();
    if (!man)
        return;
    const float now = man->GetControlOrder(control);
    // The control travels at most 0.05 a second, so going from centred to 0.7 takes 14 seconds of
    // steps.
    const float most = 0.05f * GetLastStep();
    man->SetControlOrder(control, now + std::clamp(order - now, -most, most));
}

void SObjectShip::SteerHeading()
{
    if (!(m_uFlags & OBJ_FLAG_HOLD_HEADING) || !m_pUnit)
        return;
    const float e = WrapError(m_fHeldHeading - GetHeading(false));
    SManeuver* man = Controls();
    const float R = man ? man->GetControlRate(0) : m_pUnit->m_fMaxYawRate;
    float order = 0.0f;
    if (e != 0.0f) {
        // Below 0.004 rad (about 0.23 degrees) the hull is turned straight onto its heading, and
        // the order stays 0 so that the rudder eases back to centre. A fully simulated hull with a
        // surface factor keeps using the helm down to zero error.
        if ((m_fSurfaceFactor != 0.0f && IsFullySimulated()) || std::fabs(e) >= 0.004f) {
            // The time the helm allows grows with the turn already on, so
            // that the ship meets its heading without swinging past it.
            const float w = m_vAngularVelocity.y;
            // At least 0.4 s, and never less than two update intervals, so that a rarely updated
            // hull does not turn past its heading between two looks.
            const float k = 2.0f * std::max(0.2f, GetUpdateInterval());
            const float L = R > 0.0f ? 20.0f * std::fabs(w) / R + k : k;
            order = ControlOrder(e, w, L, R);
        } else {
            Rotate(RVector3(0.0f, e, 0.0f));
            if (!IsFullySimulated())
                SetAngularVelocity(RVector3(m_vAngularVelocity.x, 0.0f, m_vAngularVelocity.z));
        }
    }
    // Without a manoeuvre system there is no rudder to move, so the order is applied at once as a
    // yaw rate.
    if (!man) {
        SetAngularVelocity(
            RVector3(m_vAngularVelocity.x, m_pUnit->m_fMaxYawRate * order, m_vAngularVelocity.z));
        return;
    }
    // A hull going astern answers its rudder the other way; StepKinematic negates the turn for the
    // same reason, and the two reversals together still bring it to the held heading.
    if (IsGoingAstern())
        order = -order;
    if (std::fabs(order) <= 0.01f)
        order = 0.0f;
    MoveControlToward(0, order);
}

float SObjectShip::UpdateKinematic(bool bForce)
{
    const float dt = SObject::UpdateKinematic(bForce);
    if (!(dt > 0.0f) || !m_pUnit)
        return dt;
    // The hull takes its list and trim slowly: a third of the difference a
    // second, the heading kept.
    float pitch = 0.0f, roll = 0.0f;
    GetFloodingAttitude(&pitch, &roll);
    const float p = GetPitch(false), r = GetRoll(false);
    // Capped at 1 so that a step longer than three seconds lands on the target attitude and does
    // not overshoot it. A step of 0.5 s covers a sixth: a roll of 0 heading for 0.3 becomes 0.05.
    const float f = std::min(1.0f, dt / 3.0f);
    const float np = p + (pitch - p) * f, nr = r + (roll - r) * f;
    if (np != p || nr != r)
        SetOrientation(RVector3(np, GetHeading(false), nr));
    return dt;
}

SObjectShip::SObjectShip(SUnit* unit, const char* name)
    : SObject(unit, name)
{
}

// UpdateBuoyancy works out the wave means and flood mass afresh, but it takes the ballast mass as
// given, so a copy has to carry that over.
SObjectShip::SObjectShip(const SObjectShip& source)
    : SObject(source)
    , m_vMeanWaveNormal(source.m_vMeanWaveNormal)
    , m_fMeanWaveHeight(source.m_fMeanWaveHeight)
    , m_fFloodMass(source.m_fFloodMass)
    , m_fBallastMass(source.m_fBallastMass)
{
}

SObject* SObjectShip::Clone()
{
    return new SObjectShip(*this);
}

void SObjectShip::ComputeInertia()
{
    SObject::ComputeInertia();
    float total = 0.0f;
    ForEachCompartment(m_pUnit, [&total](SCompartment* c) { total += c->GetFloorArea(); });
    if (total > 0.0f) {
        const float mass = m_fMass;
        ForEachCompartment(m_pUnit, [total, mass](SCompartment* c) {
            // Mass is shared out by floor area, so the shares add up to the whole hull. With no
            // floor area at all the compartments keep the shares they have.
            const float share = c->GetFloorArea() / total;
            c->SetShares(share * mass, share);
        });
    }
    // Full thrust balances the quadratic drag at top speed.
    const float thrust = m_fMass * 0.5556f;
    const float v = m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f;
    if (v > 0.0f) {
        // Inverts the drag law (|v| + 2) * v. At a top speed of 15 m/s the divisor is 17 * 15 =
        // 255, so a hull of 1,000,000 kg gets 555,600 / 255, about 2179. A unit without a top
        // speed keeps its old drag.
        m_fForwardDrag = thrust / ((std::fabs(v) + 2.0f) * v);
        m_fLateralDrag = 100.0f * m_fForwardDrag;
    }
    if (m_pUnit) {
        if (SPropulsion* p = static_cast<SPropulsion*>(m_pUnit->GetPropulsion()))
            p->SetMaxThrust(thrust);
        if (SManeuver* man = static_cast<SManeuver*>(m_pUnit->GetManeuver())) {
            const RVector3& inv = m_vInverseInertia;
            // Torque scales are nominal rate times inertia, halved for pitch and roll. An axis
            // with inverse inertia 0 cannot be turned, and gets no torque instead of a division by
            // zero.
            const float sy = inv.y > 0.0f ? 1.0f / inv.y : 0.0f;
            const float sx = inv.x > 0.0f ? 1.0f / (2.0f * inv.x) : 0.0f;
            const float sz = inv.z > 0.0f ? 1.0f / (2.0f * inv.z) : 0.0f;
            man->SetControlScale(man->GetControlRate(0) * sy, 0);
            man->SetControlScale(man->GetControlRate(1) * sx, 1);
            man->SetControlScale(man->GetControlRate(2) * sz, 2);
        }
    }
    InitUpdateRates();
}

// True only with a unit present; CheckSinking and the flooding checks use m_pUnit on the strength
// of this test.
bool SObjectShip::IsLocalAfterFirstMinute() const
{
    return m_pUnit && !m_pUnit->IsRemote() && g_pWorld && g_pWorld->GetTime() > 60.0f;
}

void SObjectShip::CheckSinking()
{
    if ((m_uFlags & OBJ_FLAG_SUNK) || !IsLocalAfterFirstMinute())
        return;
    const float load = m_fFloodMass + m_fBallastMass;
    // A submarine bears a load up to its own mass, other hulls half of theirs: a ship of 1000 t
    // goes down once water and ballast pass 500 t. The event is posted again at later checks until
    // OBJ_FLAG_SUNK is set.
    const float limit = m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE ? m_fMass : 0.5f * m_fMass;
    if (load > limit)
        m_pUnit->PostEvent1003007();
}

void SObjectShip::UpdateBuoyancy()
{
    if (!m_pUnit || (m_pUnit->GetControlFlags() & UNIT_CTRL_FALLBACK_MODEL))
        return;
    m_vMeanWaveNormal = RVector3();
    m_fMeanWaveHeight = 0.0f;
    m_fFloodMass = 0.0f;
    int n = 0;
    ForEachCompartment(m_pUnit, [this, &n](SCompartment* c) {
        m_vMeanWaveNormal += c->GetWaveNormal();
        m_fMeanWaveHeight += c->GetWaveHeight();
        m_fFloodMass += c->GetWater() * 1000.0f;
        ++n;
    });
    if (n > 0) {
        const float w = m_fFloodMass, b = m_fBallastMass;
        if (w > 0.0f && b > 0.0f) {
            // The ballast rides in the compartments that hold least water.
            float positive = 0.0f, negative = 0.0f;
            ForEachCompartment(m_pUnit, [&](SCompartment* c) {
                // x is the part of the ballast that would bring this compartment up to the mean
                // load; over all compartments x adds up to 1. Those already above the mean get
                // nothing, and the others are scaled down to make up for it. With 0, 20 and 100 t
                // of water and 60 t of ballast the mean is 60 t, x is 1, 0.667 and -0.667, and the
                // shares are 0.6, 0.4 and 0.
                const float x = ((w + b) / (float)n - 1000.0f * c->GetWater()) / b;
                (x < 0.0f ? negative : positive) += std::fabs(x);
            });
            ForEachCompartment(m_pUnit, [&](SCompartment* c) {
                const float x = ((w + b) / (float)n - 1000.0f * c->GetWater()) / b;
                c->SetHullShare(x < 0.0f || !(positive > 0.0f) ? 0.0f : x - (x / positive) * negative);
            });
        } else {
            ForEachCompartment(m_pUnit, [n](SCompartment* c) { c->SetHullShare(1.0f / (float)n); });
        }
        // A section's weight and buoyancy act along the vertical through it:
        // its lever is its place along and across the hull. Taken at its own
        // height, the net heave force would turn a tilted hull about the
        // centre of mass (the section's height is not the centre of buoyancy).
        ForEachCompartment(m_pUnit, [this](SCompartment* c) {
            RVector3 at = c->GetSubObject()->GetLocalPosition();
            at.y = 0.0f;
            AddForceAtPoint(RVector3(0.0f, c->GetVerticalForce(), 0.0f), at);
        });
        m_vMeanWaveNormal *= 1.0f / (float)n;
        m_fMeanWaveHeight /= (float)n;
    }
    // The ground carries what buoyancy does not, so a hull touching it is not pressed further
    // down.
    if ((m_uFlags & OBJ_FLAG_GROUND_CONTACT) && m_vForce.y < 0.0f)
        m_vForce.y = 0.0f;
    CheckSinking();
}

void SObjectShip::ApplyForces(float dt)
{
    // Has to come before the drag, which on the surface works on the velocity less the mean wave
    // normal found here.
    UpdateBuoyancy();
    RVector3 v = m_vVelocity;
    if (!IsSubmerged())
        v -= m_vMeanWaveNormal;
    UpdateWorldOrientation();
    // A remote unit gets side drag alone: no thrust and no control torque are figured for it here.
    if (IsUnitRemote()) {
        ApplySideDrag(dt, v, m_vAngularVelocity);
        return;
    }
    // No gravity here: the compartments' vertical forces carry the weight.
    ApplyDrag(dt, v, m_vAngularVelocity);
    ApplyThrust();
    ApplyManeuverForces();
}

void SObjectShip::ComputeAcceleration()
{
    // Water and ballast slow the hull's response in turning as well as in a straight line. The
    // inverse inertia belongs to the bare hull, so it is scaled by bare over loaded mass: 1000 t
    // carrying 250 t turns at 0.8 of the rate.
    const float total = m_fMass + m_fFloodMass + m_fBallastMass;
    const float k = total > 0.0f ? 1.0f / total : 0.0f;
    SetAcceleration(m_vForce * k);
    RVector3 a = m_vTorque;
    MultiplyVector(a, m_vInverseInertia);
    SetAngularAcceleration(a * (m_fMass * k));
}

void SObjectShip::IntegrateVelocity(float dt)
{
    SObject::IntegrateVelocity(dt);
    // Comes after the base step, so that the push apart corrects the velocity just integrated.
    SeparateVessels(dt);
}

void SObjectShip::CheckCollision(SObjectBase* other)
{
    SObject::CheckCollision(other);
    // The flag raised by OnCollision lasts until a check ends with no contact left.
    if (!m_pContact)
        m_uFlags &= ~OBJ_FLAG_VESSEL_CONTACT;
}

namespace {

bool IsVesselUnit(const SUnit* u)
{
    return u && (u->GetCategory() == UNIT_CAT_SHIP || u->GetCategory() == UNIT_CAT_SUBMARINE);
}

} // namespace

void SObjectShip::OnCollision(SCollisionData* data)
{
    SObjectBase* other = data ? data->pOther : nullptr;
    // Shells, torpedoes, aircraft and the like are not hulls.
    if (!other || (other->GetObjectType() & 7u))
        return;
    m_uFlags |= OBJ_FLAG_VESSEL_CONTACT;
    SUnit* otherUnit = other->GetUnit();
    if (IsVesselUnit(m_pUnit) && IsVesselUnit(otherUnit)) {
        // A hull that passes over the other does not touch it.
        SObject* o = static_cast<SObject*>(other);
        const float y = GetLocalPosition().y, oy = o->GetLocalPosition().y;
        // Bounds[1] is a hull's lowest point. With this hull at -20 and the other at 0 with its
        // keel at -5, the gap is 15; if that exceeds a third of this hull's m_fMinSubmergedDepth,
        // the contact flag is dropped. The second test is the same with the roles exchanged.
        if (oy + o->GetBounds()[1] - y > 0.33f * m_fMinSubmergedDepth
            || y + m_aBounds[1] - oy > 0.33f * o->m_fMinSubmergedDepth)
            m_uFlags &= ~OBJ_FLAG_VESSEL_CONTACT;
    }
    if (m_uFlags & OBJ_FLAG_VESSEL_CONTACT)
        ReportCollision(data);
    // Damage is dealt only while no contact is recorded, so hulls that stay together do not take
    // it anew at each check. Even a light touch counts as 5.
    if (!m_pContact && m_pUnit) {
        data->fDamage = std::max(data->fDamage, 5.0f);
        m_pUnit->ApplyCollisionDamage(data);
    }
}

void SObjectShip::StepKinematic(float dt)
{
    const RVector3 old = m_vVelocity;
    RVector3 fwd;
    GetForwardVector(fwd, false);
    const bool remote = IsUnitRemote();
    float s = 0.0f;
    if (remote) {
        // A remote hull keeps the size of its ground speed; its velocity only decides between
        // ahead and astern.
        s = (fwd.Dot(m_vVelocity) < 0.0f ? -1.0f : 1.0f) * m_fGroundSpeed;
    } else if (!(m_uFlags & OBJ_FLAG_SUNK)) {
        const bool accel = !IsZeroVector(m_vAcceleration);
        s = fwd.Dot(m_vVelocity + m_vAcceleration * dt);
        if ((accel && IsZeroVector(m_vAngularVelocity)) || (std::fabs(s) < 1.0f && m_fThrust == 0.0f))
            s = GetEquilibriumSpeed(s, dt);
    }
    RVector3 v = fwd * s;
    v.y = 0.0f;
    if (!(m_uFlags & OBJ_FLAG_GROUNDED)) {
        // Settles towards its floating height, sinking no faster than 1 m/s.
        const RVector3 at = GetLocalPosition();
        // More than a lookup: the call also samples the waves, renews the flood mass and may post
        // the sinking event.
        const float target = GetEquilibriumHeight();
        v.y = std::max(-1.0f, (target - at.y) / 20.0f);
        // At a twentieth of the gap per second this means within 2 cm, where the hull is set on
        // its height instead of creeping towards it for ever.
        if (std::fabs(v.y) < 0.001f) {
            SetLocalPosition(RVector3(at.x, target, at.z));
            v.y = 0.0f;
        }
    }
    SetVelocity(v);
    // Taken before SeparateVessels, so the push apart is not part of the mean.
    m_vMeanVelocity = (old + m_vVelocity) * 0.5f;
    SeparateVessels(dt);
    if (remote || !m_pUnit)
        return;
    const SManeuver* man = Controls();
    const bool realSailing = g_pWorld && g_pWorld->IsFeatureEnabled(m_pUnit, 0x8000);
    if ((realSailing && std::fabs(s) <= 0.25f) || !man || (m_uFlags & OBJ_FLAG_STEERING_OFF)) {
        SetAngularVelocity(RVector3());
    } else {
        RVector3 w(man->GetControlRate(1) * man->GetControlOrder(1),
            man->GetControlRate(0) * man->GetControlOrder(0),
            man->GetControlRate(2) * man->GetControlOrder(2));
        // Slow ships answer the helm less.
        const float slow = 0.7f * m_pUnit->m_fMaxSpeed;
        // With a top speed of 20 the limit is 14, and at 7 the yaw rate is halved. A top speed of
        // 0 never gets here, so nothing is divided by zero.
        if (realSailing && std::fabs(s) < slow)
            w.y *= std::fabs(s) / slow;
        if (s < 0.0f)
            w = -w;
        SetAngularVelocity(w);
    }
    ResolveGroundContact(dt);
}

void SObjectShip::SeparateVessels(float dt)
{
    if (!(m_uFlags & OBJ_FLAG_VESSEL_CONTACT) || !m_pContact || !m_pContact->GetUnit())
        return;
    // One call moves both hulls of the contact. A hull under human control, without thrust, or
    // already drawing away at more than 5 m/s is left alone.
    SObject* pair[2] = { this, static_cast<SObject*>(m_pContact) };
    for (int i = 0; i < 2; ++i) {
        SObject* b = pair[i];
        SObject* other = pair[1 - i];
        SUnit* u = b->GetUnit();
        if (!u || u->IsHumanControlled() || !IsVesselUnit(u) || b->GetThrust() == 0.0f)
            continue;
        const RVector3 v = b->m_vVelocity;
        RVector3 towards = other->GetLocalPosition() - b->GetLocalPosition();
        const float len = towards.Length();
        if (!(len > 0.0f))
            continue;
        towards *= 1.0f / len;
        if (v.Dot(towards) < -5.0f)
            continue;
        RVector3 f;
        b->GetForwardVector(f, false);
        // Back away along the hull's own axis from the other, and lose the
        // acceleration along it.
        const float s = towards.Dot(f) >= 0.0f ? -1.0f : 1.0f;
        // With the other hull ahead, an acceleration of 0.3 and a step of 0.1 s, the change is
        // (-0.5 - 0.3) * 0.1 = -0.08 m/s along the axis. The vertical part is dropped so that the
        // push does not lift or sink a trimmed hull.
        RVector3 add = (f * (s * 0.5f) - f * f.Dot(b->GetAcceleration())) * dt;
        add.y = 0.0f;
        b->SetVelocity(v + add);
    }
}

void SObjectShip::IntegratePosition(float dt)
{
    SObject::IntegratePosition(dt);
    if (m_pUnit && (m_pUnit->GetControlFlags() & UNIT_CTRL_FALLBACK_MODEL)) {
        const RVector3& p = GetLocalPosition();
        SetLocalPosition(RVector3(p.x, 0.0f, p.z));
        SetOrientation(RVector3(0.0f, GetHeading(false), 0.0f));
        return;
    }
    // Past 20 degrees of pitch or 50 of roll the hull is lost and all its compartments are
    // flooded.
    if (!(m_uFlags & OBJ_FLAG_SUNK) && IsLocalAfterFirstMinute()
        && (std::fabs(GetPitch(false)) > 0.349f || std::fabs(GetRoll(false)) > 0.873f))
        m_pUnit->FloodAllCompartments();
}

float SObjectShip::GetEquilibriumHeight()
{
    if (!m_pUnit || (m_pUnit->GetControlFlags() & UNIT_CTRL_FALLBACK_MODEL))
        return 0.0f;
    float area = 0.0f;
    m_fFloodMass = 0.0f;
    m_fMeanWaveHeight = 0.0f;
    int n = 0;
    ForEachCompartment(m_pUnit, [&](SCompartment* c) {
        c->SampleWave();
        m_fMeanWaveHeight += c->GetWaveHeight();
        m_fFloodMass += c->GetWater() * 1000.0f;
        area += c->GetFloorArea();
        ++n;
    });
    if (n > 0)
        m_fMeanWaveHeight /= (float)n;
    CheckSinking();
    // The hull sinks until the extra water displaced weighs as much as the load: 300 t over 600 m²
    // of floor area puts it 0.5 m down.
    const float load = m_fFloodMass + m_fBallastMass;
    // Settled on the bottom.
    if (load > 0.5f * m_fMass)
        return GetGroundElevation();
    // Without compartments the hull rides at the surface.
    float h = area > 0.0f ? -load * 0.001f / area : 0.0f;
    RVector3 f;
    GetForwardVector(f, false);
    // Keeps the raised end of the keel from leaving the water. With the keel at -6, the bow 60
    // ahead and f.y = 0.15, the bow rises 9, so the hull is lowered to 6 - 9 = -3. The second case
    // does the same for the stern.
    const float keel = m_aBounds[1];
    if (f.y > 0.0f && f.y * m_aBounds[5] + h > -keel)
        h = -keel - f.y * m_aBounds[5];
    else if (f.y < 0.0f && f.y * m_aBounds[2] + h > -keel)
        h = -keel - f.y * m_aBounds[2];
    return h;
}

// Gives both results as sines, not angles, and leaves them at 0 for the fallback model.
void SObjectShip::ComputeListAndTrim(float* list, float* trim)
{
    *list = 0.0f;
    *trim = 0.0f;
    if (!m_pUnit || (m_pUnit->GetControlFlags() & UNIT_CTRL_FALLBACK_MODEL))
        return;
    const float* b = m_aBounds;
    float listSum = 0.0f, trimSum = 0.0f;
    int listCount = 0, trimCount = 0;
    float plusX = 0.0f, minusX = 0.0f, bow = 0.0f, stern = 0.0f;
    ForEachCompartment(m_pUnit, [&](SCompartment* c) {
        const float w = c->GetWater();
        const float a = c->GetFloorArea();
        const RVector3& p = c->GetSubObject()->GetLocalPosition();
        // Water depth in the compartment, negative because it pulls that side down; divided by the
        // distance from the centre it becomes a slope. Compartments within a quarter of the way
        // out are left out, having too short a lever.
        const float s = a > 0.0f ? -w / a : 0.0f;
        if (p.x > 0.25f * b[3] || p.x < 0.25f * b[0]) {
            if (p.x != 0.0f)
                listSum += s / p.x;
            ++listCount;
        }
        if (p.z > 0.25f * b[5] || p.z < 0.25f * b[2]) {
            if (p.z != 0.0f)
                trimSum += s / p.z;
            ++trimCount;
        }
        if (p.x > 0.25f * b[3])
            plusX += w;
        else if (p.x < 0.25f * b[0])
            minusX += w;
        if (p.z > 0.25f * b[5])
            bow += w;
        else if (p.z < 0.25f * b[2])
            stern += w;
        else
            stern += 0.5f * w;
    });
    if (listCount > 0 && trimCount > 0) {
        *list = 2.0f * listSum / (float)listCount;
        *trim = 2.0f * trimSum / (float)trimCount;
    }
    // Water heavy on one side only lays the hull over.
    const float t = m_fMass * 0.255f / 1000.0f;
    // The threshold is a water volume weighing 25.5% of the hull: 255 m³ for 1000 t. The angles
    // are 51 degrees of list and 21 of trim, just past the 50 and 20 at which GetFloodingAttitude
    // floods a surface ship.
    if (plusX > t && !(minusX > t))
        *list = std::sin(-0.8901f);
    else if (minusX > t && !(plusX > t))
        *list = std::sin(0.8901f);
    if (bow > t && !(stern > t))
        *trim = std::sin(-0.3665f);
    else if (stern > t && !(bow > t))
        *trim = std::sin(0.3665f);
}

void SObjectShip::GetFloodingAttitude(float* pitch, float* roll)
{
    float list = 0.0f, trim = 0.0f;
    // Water in the bow gives a negative trim, and pitch is positive nose down, hence the change of
    // sign below. The clamp keeps asin within its domain when steep slopes add up past 1.
    ComputeListAndTrim(&list, &trim);
    *pitch = -std::asin(std::clamp(trim, -1.0f, 1.0f));
    *roll = std::asin(std::clamp(list, -1.0f, 1.0f));
    if ((m_uFlags & OBJ_FLAG_SUNK) || !IsLocalAfterFirstMinute())
        return;
    const float pitchLimit = m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE ? 1.1345f : 0.349f;
    const float p = GetPitch(false), r = GetRoll(false);
    // A submarine may pitch to 65 degrees, other hulls to 20. Beyond the limit the present
    // attitude is handed back, so UpdateKinematic leaves the hull as it lies during that step.
    if (std::fabs(p) > pitchLimit || std::fabs(r) > 0.873f) {
        m_pUnit->FloodAllCompartments();
        *pitch = p;
        *roll = r;
    }
}

int SObjectShip::Store(PFile* file)
{
    int n = SObject::Store(file);
    // Load reads this word straight after the base block, so the order must stay the same in both.
    // Flood mass needs no place here, since it is summed again from the compartments.
    n += WriteBigEndian32(file, &m_fBallastMass);
    return n;
}

int SObjectShip::Load(PFile* file)
{
    int n = SObject::Load(file);
    float ballast = 0.0f;
    n += ReadBigEndian(file, &ballast);
    // A negative or non-finite ballast would spoil the loaded mass and the sinking test, so it is
    // reported and replaced by 0.
    if (!std::isfinite(ballast) || ballast < 0.0f) {
        STATE_READ_FAULT(file, "ballast mass is not a load");
        ballast = 0.0f;
    }
    m_fBallastMass = ballast;
    return n;
}
