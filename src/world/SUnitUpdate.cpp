// The unit's operations that the world and the groups call at their own
// rates: per-step motion and removal, the kinematic catch-up of far bodies,
// the physics fidelity, collision tests, the system and weapon passes, the AI
// and the condition of hull, crew and air.

#include "world/SUnit.h"

#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RObject.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "systems/SLaunchData.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitChains.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const float c_fPi = 3.14159265f;
const float c_fTwoPi = 6.28318531f;
// Closest a unit goes to the poles before it is turned round, and how far
// south it may sail (the charts end there).
const double c_dPoleLatitude = 89.99;
const double c_dSouthLimit = -59.999;
// Ordered speed (m/s) below which a held heading or a rudder does not turn
// the kinematic body.
const float c_fTurnSpeed = 0.25f;
// A submarine below its hold without way or blown ballast stays where it is:
// two knots.
const float c_fRiseSpeed = 1.1112f;
// A render object the view left out of its last frame.
const uint32_t RENDER_FLAG_CULLED = 0x80;

// Without a world the time reads 0, so callers need no check of their own.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Takes off at most one turn and leaves negative angles alone, so it suits a heading within one
// turn plus half a turn: 4.0 + 3.14 = 7.14 becomes 0.86.
float WrapTurn(float a)
{
    return a > c_fTwoPi ? a - c_fTwoPi : a;
}

bool IsVessel(uint32_t category)
{
    return category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE;
}

} // namespace

// ---- Step -------------------------------------------------------------------

void SUnit::Step()
{
    SObject* body = m_pPhysicsObject;
    if (!body)
        return;
    const float now = Now();
    // A unit marked for removal goes on being stepped below until its body is grounded, more than
    // 10 m down or remote, and none of its weapons still has projectiles in flight.
    if (m_uControlFlags & UNIT_CTRL_REMOVE) {
        const bool ready = body->IsGrounded() || body->GetLocalPosition().y < -10.0f || IsRemote();
        bool inFlight = false;
        ForEachInChain<SWeapon>(
            m_pWeapons, [&inFlight](SWeapon* w) { inFlight |= w->HasProjectilesInFlight(); });
        if (ready && !inFlight) {
            SWorldEvent e;
            e.m_nKind = WORLD_EVENT_UNIT_LEAVES;
            e.m_pSubject = this;
            if (g_pWorld)
                g_pWorld->PostEvent(e);
            // Clearing the mark here keeps the leaving event from being posted again on the next
            // step.
            m_uControlFlags &= ~UNIT_CTRL_REMOVE;
            // It leaves from the ground under it (the elevation is a height:
            // negative at sea, so the sea floor).
            const RVector3& p = body->GetLocalPosition();
            body->SetLocalPosition(RVector3(p.x, body->GetGroundElevation(), p.z));
            body->SetFlags(OBJ_FLAG_GROUNDED);
            return;
        }
    }
    // The position before the move is kept so that the longitude jump over this one step can be
    // measured for the pole test.
    SGeoPosition start;
    body->GetGeoPosition(start, false);
    const bool full = (m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_FULL;
    // A body that is no longer up to date gets the kinematic catch-up; otherwise it takes its
    // regular physics update, and only on that path are the screws and particle children brought
    // along.
    if (!body->IsUpToDate((float)(now - body->GetLastUpdate()))) {
        if (!body->IsGrounded())
            UpdateBody();
    } else {
        if (!body->IsGrounded()) {
            body->Update(false);
            SPropulsion* p = static_cast<SPropulsion*>(m_pPropulsion);
            if (full && p && (p->GetFlags() & SYSTEM_FLAG_OPERATIONAL))
                p->AnimateScrews();
        }
        // Particle children follow at the rate of the physics mode.
        const float threshold = full ? 0.01f : 0.5f;
        const bool kinematic = (m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_KINEMATIC;
        for (SObjectBase* c = body->GetFirstParticle(); c; c = c->GetSibling()) {
            if (now - c->GetLastUpdate() < threshold)
                continue;
            // A held emitter only has its time stamped, so the span it was held does not pile up
            // as one long step when it is released.
            if (kinematic && GetScene() && GetScene()->IsEmitterHeld(c))
                c->SetLastUpdate(now);
            else
                c->Update(false);
        }
    }
    // Polar limits: over a pole, or south of the charts, the unit turns back north.
    const double lat = start.GetLatitude();
    const float north = body->m_vVelocity.z;
    // Crossing a pole flips the longitude by about half a turn, say from 10 to -170, a difference
    // of 180. Crossing the date line from 179.9 to -179.9 gives 359.8 and does not count.
    const double dLon = std::fabs(body->GetGeoPosition(false).GetLongitude() - start.GetLongitude());
    const bool pole = ((lat > c_dPoleLatitude && north > 0.0f) || (lat < -c_dPoleLatitude && north < 0.0f))
        && dLon > 179.0 && dLon < 181.0;
    if (pole || (lat < c_dSouthLimit && north < 0.0f)) {
        // The held heading must turn with the body, or the hold would steer it straight back over
        // the limit. The full-rate choice of the old hold is passed on.
        body->SetHeadingHold(
            WrapTurn(body->m_fHeldHeading + c_fPi), (body->GetFlags() & OBJ_FLAG_FULL_RATE) != 0);
        // Only the yaw is changed in this copy, so pitch and roll survive the turn.
        RVector3 angles = body->GetOrientation(false);
        angles.y = WrapTurn(angles.y + c_fPi);
        body->SetOrientation(angles);
        RVector3 v = body->m_vVelocity;
        v.z = -v.z;
        body->SetVelocity(v);
        body->Translate(RVector3(0.0f, 0.0f, -1.0f));
    }
}

// ---- Kinematic catch-up -----------------------------------------------------

void SUnit::UpdateBody()
{
    // Moves the body in one step over all the time since its last update, from throttle, heading
    // and depth orders instead of forces. The order matters: attitude and velocity first, then
    // ground contact, position, height and ballast, and the time stamp near the end, because the
    // step length is measured from the old stamp.
    SObject* body = m_pPhysicsObject;
    if (!body)
        return;
    const float now = Now();
    const float g = body->GetGroundElevation();
    // The lowest point of the hull relative to its origin. Taking it from the ground elevation
    // gives the height at which the hull touches: ground at -200 and a bottom at -8 give a floor
    // of -192.
    const float minY = body->GetBounds()[1];
    const bool vessel = IsVessel(m_uCategory);
    // A ship that is not sunk has ceiling and floor both at 0 and so is pinned to the surface; a
    // submarine or a sunk ship may go down to the bottom.
    const float ceiling = vessel ? 0.0f : std::numeric_limits<float>::infinity();
    float floor;
    if (m_uCategory == UNIT_CAT_SUBMARINE || (body->GetFlags() & OBJ_FLAG_SUNK))
        floor = g - minY;
    else if (m_uCategory == UNIT_CAT_SHIP)
        floor = 0.0f;
    else
        floor = std::max(g - minY, 0.0f);
    // The floor is applied last and wins over the ceiling where the water is too shallow: with a
    // floor of 5 and a ceiling of 0 the result is 5.
    auto limit = [&](float h) { return std::max(std::min(h, ceiling), floor); };
    RVector3 angles;
    if (vessel)
        body->GetFloodingAttitude(&angles.x, &angles.z);
    angles.y = body->GetHeading(false);

    const RVector3 zero;
    // Remote, destroyed or unsteered units are not moved along. They are stamped, stopped and
    // given their attitude, and vessels still settle to their floating height.
    if (IsRemote() || m_fIntegrity == 0.0f || (body->GetFlags() & OBJ_FLAG_STEERING_OFF)) {
        body->SetLastUpdate(now);
        body->SetOrientation(angles);
        body->SetVelocity(zero);
        body->SetAngularVelocity(zero);
        if (vessel) {
            const float oldHeight = body->GetLocalPosition().y;
            const bool wasSubmerged = body->IsSubmerged();
            const float h = limit(body->GetFloatingHeight());
            // A hull touching the ground may rise from it but is not pushed further down.
            if (!(h <= oldHeight && (body->GetFlags() & OBJ_FLAG_GROUND_CONTACT)) && h != oldHeight)
                body->SetHeight(h);
            // The height and submerged state from before the change are passed in, so that a
            // crossing made in this step can be told.
            if (m_uCategory == UNIT_CAT_SUBMARINE)
                body->CheckDepthTransitions(oldHeight, wasSubmerged);
        }
        return;
    }
    const float dt = (float)(now - body->GetLastUpdate());
    body->m_fLastStep = dt;
    // Ground data is refreshed at its own slower interval, not with each catch-up.
    if (now - body->m_dLastSlowUpdate >= body->GetSlowInterval()) {
        body->UpdateGroundInfo();
        body->m_dLastSlowUpdate = now;
    }
    RVector3 v;
    RVector3 w;
    // A sunk body or one in ground contact keeps the zero velocities set above and so gets no way
    // or turn here.
    if (!(body->GetFlags() & (OBJ_FLAG_SUNK | OBJ_FLAG_GROUND_CONTACT))) {
        float speed = 0.0f;
        // Speed follows the throttle at once, with no acceleration. Ordnance without propulsion
        // runs at the speed in its launch data, and anything else without propulsion stands still.
        if (SPropulsion* p = static_cast<SPropulsion*>(m_pPropulsion))
            speed = p->ThrottleToSpeed(p->GetThrottle());
        else if (m_uCategory == UNIT_CAT_ORDNANCE && m_pLaunchData)
            speed = m_pLaunchData->m_fRunSpeed;
        RVector3 f;
        body->GetForwardVector(f, false);
        v = f * speed;
        // Motion here is level; height is settled separately by the depth hold or the floating
        // height.
        v.y = 0.0f;
        // A held heading is taken up in one jump, not at a turning rate. The velocity was already
        // built from the old direction, so the new one steers the next step.
        if (body->GetFlags() & OBJ_FLAG_HOLD_HEADING) {
            if (std::fabs(speed) > c_fTurnSpeed)
                angles.y = body->m_fHeldHeading;
        } else if (SManeuver* m = static_cast<SManeuver*>(m_pManeuver)) {
            // The yaw rate is the control's rate times its order, reversed when going astern: 0.02
            // times 0.5 gives 0.01 rad/s ahead and -0.01 astern.
            float yaw = m->GetControlRate(0) * m->GetControlOrder(0);
            if (speed < 0.0f)
                yaw = -yaw;
            if (std::fabs(speed) > c_fTurnSpeed)
                w.y = yaw;
        }
    }
    body->SetOrientation(angles);
    body->SetVelocity(v);
    body->SetAngularVelocity(w);
    if (m_uCategory != UNIT_CAT_EMPLACEMENT && m_uCategory != UNIT_CAT_PERSONNEL
        && m_uCategory != UNIT_CAT_VEHICLE) {
        // The contact test works on the velocities just stored in the body and may change them, so
        // both are read back before the move. Emplacements, personnel and vehicles go without it.
        body->ResolveGroundContact(dt);
        v = body->m_vVelocity;
        w = body->m_vAngularVelocity;
    }
    const float h0 = body->GetLocalPosition().y;
    const bool wasSubmerged = body->IsSubmerged();
    const bool holdDepth = (body->GetFlags() & OBJ_FLAG_HOLD_DEPTH) != 0;
    if (!IsZeroVector(v)) {
        // The held depth replaces the height before the limits are applied, so even an order
        // deeper than the sea floor leaves the hull on the bottom.
        RVector3 p = body->GetWorldPosition() + v * dt;
        if (holdDepth)
            p.y = body->m_fHeldDepth;
        p.y = limit(p.y);
        body->SetLocalPosition(p);
    }
    if (!IsZeroVector(w))
        body->Rotate(w * dt);
    // Position was set directly, so forces, torques and accelerations left from an earlier physics
    // step are cleared and cannot act on the body later.
    body->m_vForce = zero;
    body->m_vTorque = zero;
    body->SetAcceleration(zero);
    body->SetAngularAcceleration(zero);
    body->SetPitchHold(0.0f, false);
    body->SetRollHold(0.0f, false);
    const float y = body->GetLocalPosition().y;
    if (holdDepth) {
        float target = body->m_fHeldDepth;
        // A body that moved was already put at its held depth above, so this matters for a boat
        // lying still: without blown ballast or way it keeps its present height instead of rising.
        if (m_uCategory == UNIT_CAT_SUBMARINE && y < target && body->GetBallastState() <= 0
            && body->GetSpeed() < c_fRiseSpeed)
            target = y;
        target = limit(target);
        // A sunk body does not rise and a grounded one does not go deeper. A wreck at -300 with a
        // target of -50 stays at -300.
        const bool stays = ((body->GetFlags() & OBJ_FLAG_SUNK) && y < target)
            || ((body->GetFlags() & OBJ_FLAG_GROUND_CONTACT) && y > target);
        if (!stays)
            body->SetHeight(target);
    } else if (vessel) {
        const float h = limit(body->GetFloatingHeight());
        // Without a depth hold a vessel goes to its floating height, except that ground contact
        // stops it from sinking further.
        if (!(h <= y && (body->GetFlags() & OBJ_FLAG_GROUND_CONTACT)))
            body->SetHeight(h);
    }
    if (m_uCategory == UNIT_CAT_SUBMARINE) {
        // Ballast follows the held depth value itself, not the hold flag: a value of 0 clears it,
        // any other sets it in proportion to the mass.
        if (body->m_fHeldDepth == 0.0f)
            body->SetBallastState(0, 0.0f);
        else
            body->SetBallastState(0xC0, body->GetMass() * body->GetBallastFactor());
        body->CheckDepthTransitions(h0, wasSubmerged);
    }
    body->SetLastUpdate(now);
    // Launch data ages by the same step as the body. The early return above skips this, so stopped
    // ordnance gains no run time here.
    if (m_uCategory == UNIT_CAT_ORDNANCE && m_pLaunchData) {
        m_pLaunchData->m_fRunTime += dt;
        m_pLaunchData->Update(dt);
    }
}

// ---- Holds ------------------------------------------------------------------

namespace {

// A hold changes from the present: a stale body is brought up first, and
// the body's update intervals follow the new hold.
template <typename F> void ChangeHold(SUnit* unit, F change)
{
    SObject* body = unit->GetPhysicsObject();
    if (!body)
        return;
    // The catch-up must come before the change, because it runs on the old orders and resets the
    // pitch and roll holds, which would wipe out a new pitch hold. A grounded body is not moved,
    // but its hold still changes.
    if (!body->IsUpToDate((float)(Now() - body->GetLastUpdate())) && !body->IsGrounded())
        unit->UpdateBody();
    change(body);
    body->ComputeUpdateIntervals();
}

} // namespace

void SUnit::SetHeadingHold(float heading, bool bFullRate)
{
    ChangeHold(this, [&](SObject* b) { b->SetHeadingHold(heading, bFullRate); });
}

// Drops the depth hold first, so that pitch and depth do not both govern the vertical motion.
void SUnit::SetPitchHold(float pitch, bool bFullRate)
{
    ChangeHold(this, [&](SObject* b) {
        b->ClearDepthHold();
        b->SetPitchHold(pitch, bFullRate);
    });
}

void SUnit::SetDepthHold(float height, bool bFullRate)
{
    ChangeHold(this, [&](SObject* b) { b->SetDepthHold(height, bFullRate); });
}

// The clearing calls go straight to the body, without the catch-up and the new intervals that
// setting a hold brings.
void SUnit::ClearHeadingHold()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->ClearHeadingHold();
}

void SUnit::ClearDepthHold()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->ClearDepthHold();
}

void SUnit::ClearPitchHold()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->ClearPitchHold();
}

// Depth is positive downwards and becomes a negative height. Only a submarine at or above the
// ordered depth obeys: for an order of 100, one at -60 goes down and one at -150 ignores it.
void SUnit::OrderDive(float depth)
{
    if (m_uCategory == UNIT_CAT_SUBMARINE && m_pPhysicsObject
        && m_pPhysicsObject->GetLocalPosition().y >= -depth)
        SetDepthHold(-depth, true);
}

// The counterpart for going up: the boat must be submerged and at or below the ordered depth. For
// an order of 50, one at -120 rises and one at -30 ignores it.
void SUnit::OrderRise(float depth)
{
    if (m_uCategory == UNIT_CAT_SUBMARINE && m_pPhysicsObject && m_pPhysicsObject->IsSubmerged()
        && m_pPhysicsObject->GetLocalPosition().y <= -depth)
        SetDepthHold(-depth, true);
}

// ---- Physics modes ------------------------------------------------------------

namespace {

// Changes the fidelity only when no lock is held and the mode is new, replacing just the mode
// bits. In the other cases the update intervals are still worked out afresh.
void SetMode(SUnit* unit, uint32_t mode)
{
    if (unit->m_nFullPhysicsLocks == 0 && (unit->m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) != mode) {
        unit->m_uControlFlags = (unit->m_uControlFlags & ~UNIT_CTRL_PHYSICS_MASK) | mode;
        unit->SetCloseAttention(mode == UNIT_CTRL_PHYSICS_FULL);
    } else if (unit->GetPhysicsObject()) {
        unit->GetPhysicsObject()->ComputeUpdateIntervals();
    }
}

} // namespace

// Despite its name this sets whichever mode is passed in; bits outside the mode mask are dropped
// so they cannot disturb other control flags.
void SUnit::SetFullPhysics(uint32_t mode)
{
    SetMode(this, mode & UNIT_CTRL_PHYSICS_MASK);
}

void SUnit::SetReducedPhysics()
{
    SetMode(this, UNIT_CTRL_PHYSICS_REDUCED);
}

void SUnit::SetKinematicPhysics()
{
    SetMode(this, UNIT_CTRL_PHYSICS_KINEMATIC);
}

void SUnit::SetCloseAttention(bool bClose)
{
    // While full physics is locked, the body's attention and the weapons' rate stay as the lock
    // found them.
    if (m_nFullPhysicsLocks != 0)
        return;
    if (m_pPhysicsObject) {
        if (bClose)
            m_pPhysicsObject->SetFlags(OBJ_FLAG_CLOSE_ATTENTION);
        else
            m_pPhysicsObject->ClearFlags(OBJ_FLAG_CLOSE_ATTENTION);
        m_pPhysicsObject->ComputeUpdateIntervals();
    }
    // Weapons of this type get the every-step flag, which makes the weapon pass update them even
    // when they are not due.
    for (SSystem* s = m_pWeapons; s; s = s->GetNext())
        if (s->GetType() == 31) {
            if (bClose)
                s->SetFlags(SYSTEM_FLAG_EVERY_STEP);
            else
                s->ClearFlags(SYSTEM_FLAG_EVERY_STEP);
        }
}

// Locks are counted, so two locks need two releases. Each one also locks time compression in the
// world once, and a release without a lock is ignored to keep those calls paired. Releasing does
// not lower the mode; that waits for the next choice of mode.
void SUnit::LockFullPhysics(bool bLock)
{
    if (bLock) {
        // The mode must be raised before the count, since a mode change is refused once a lock is
        // held.
        if ((m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) != UNIT_CTRL_PHYSICS_FULL)
            SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
        ++m_nFullPhysicsLocks;
        if (g_pWorld)
            g_pWorld->LockTimeCompression(true);
    } else if (m_nFullPhysicsLocks > 0) {
        --m_nFullPhysicsLocks;
        if (g_pWorld)
            g_pWorld->LockTimeCompression(false);
    }
}

void SUnit::ChoosePhysicsMode()
{
    if (m_nFullPhysicsLocks > 0)
        return;
    // For a human's unit only the requested compression counts, not distance: up to 1 gives full
    // physics if permitted, up to 16 reduced, and 32, for example, kinematic.
    const int requested = g_pWorld ? g_pWorld->GetRequestedCompression() : 1;
    if (m_uControlFlags & UNIT_CTRL_HUMAN) {
        if ((m_uControlFlags & UNIT_CTRL_MAY_FULL_PHYSICS) && requested <= 1) {
            SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
            // Set after the mode, because the mode change works out the intervals anew and would
            // overwrite this one.
            if (m_pPhysicsObject && g_pWorld)
                m_pPhysicsObject->m_fUpdateInterval = g_pWorld->m_aPeriods[0];
        } else if (requested <= 16) {
            SetReducedPhysics();
        } else {
            SetKinematicPhysics();
        }
        return;
    }
    // Far from the camera, or without a view, a unit is stepped kinematically.
    RObject* render = m_pPhysicsObject ? m_pPhysicsObject->GetRenderObject() : nullptr;
    REnviroHooks* view = REnviroHooks::Get();
    RCamera* camera = view ? view->GetViewCamera() : nullptr;
    if (!render || !camera) {
        SetKinematicPhysics();
        return;
    }
    const float zoom = view->GetZoom();
    const RVector3& eye = camera->GetWorldPosition();
    const RVector3& p = m_pPhysicsObject->GetWorldPosition();
    // Squared and level distance: height is left out, and the limits below are squares too, 4000 m
    // and 1000 m.
    const float d2 = (p.x - eye.x) * (p.x - eye.x) + (p.z - eye.z) * (p.z - eye.z);
    float far = 16000000.0f;
    float near = 1000000.0f;
    // A zoom below 1 widens both ranges for units in view: at 0.5 they become 8000 m and 2000 m.
    // Units left out of the last frame keep the plain ranges.
    if (zoom < 1.0f && !(render->m_uFlags & RENDER_FLAG_CULLED)) {
        far = 16000000.0f / (zoom * zoom);
        near = 1000000.0f / (zoom * zoom);
    }
    SUnitScene* scene = GetScene();
    // One active emitter is enough to keep the unit out of kinematic stepping as far as the
    // horizon range, if that is the longer one.
    for (SObjectBase* c = m_pPhysicsObject->GetFirstParticle(); c && scene; c = c->GetSibling())
        if (scene->IsEmitterActive(c)) {
            const float h = GetHorizonRange();
            far = std::max(far, h * h);
            break;
        }
    // Reduced physics covers the band between the two ranges, and also near units that lack
    // permission for full physics or run under time compression.
    if (d2 > far)
        SetKinematicPhysics();
    else if (d2 <= near && (m_uControlFlags & UNIT_CTRL_MAY_FULL_PHYSICS) && requested <= 1)
        SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    else
        SetReducedPhysics();
}

// ---- Collisions -------------------------------------------------------------

float SUnit::CheckCollision(SUnit* other)
{
    // The method returns a squared distance; this stands for "no concern" when a pair is not
    // tested at all.
    const float apart = 1000000.0f;
    if (!other || IsRemote() || other->m_uCategory == UNIT_CAT_ORDNANCE)
        return apart;
    const uint32_t kin = UNIT_CTRL_PHYSICS_KINEMATIC;
    // Two kinematic units of the same alignment are not tested against each other, unless this one
    // is ordnance. Ordnance as the other unit was already turned away above, so its hits are found
    // only from its own side.
    if ((m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) == kin
        && (other->m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) == kin && m_uCategory != UNIT_CAT_ORDNANCE
        && GetAlignment() == other->GetAlignment())
        return apart;
    SObject* a = m_pPhysicsObject;
    SObject* b = other->m_pPhysicsObject;
    if (!a || !b)
        return apart;
    const float step = g_pWorld ? g_pWorld->GetTimeStep() : 0.025f;
    // How far each body may travel before it is looked at again, using the longer of world step
    // and own interval: 15 m/s at 0.5 s adds 7.5 m to the radius.
    const float reachA = a->GetSpeed() * std::max(step, a->GetUpdateInterval());
    const float reachB = b->GetSpeed() * std::max(step, b->GetUpdateInterval());
    const float r = a->GetRadius() + b->GetRadius() + reachA + reachB;
    const RVector3 pa = a->GetWorldPosition();
    const RVector3 pb = b->GetWorldPosition();
    const float d2 = (float)(pa - pb).LengthSquared();
    bool vertApart = false;
    // The upper hull's bottom must clear the lower one's top by a quarter more than touching. With
    // a top at 10 and a bottom at -8 the limit is 1.25 * 18 = 22.5, so 30 m of height difference
    // counts as apart. Pairs with an aircraft skip this shortcut.
    if (m_uCategory != UNIT_CAT_AIRCRAFT && other->m_uCategory != UNIT_CAT_AIRCRAFT) {
        const float dy = pa.y - pb.y;
        vertApart = (dy > 0.0f && 1.25f * (b->GetBounds()[4] - a->GetBounds()[1]) < dy)
            || (dy <= 0.0f && 1.25f * (a->GetBounds()[4] - b->GetBounds()[1]) < -dy);
    }
    // A body already in contact is tested whatever the distance.
    const bool close = (!vertApart && d2 < r * r) || a->GetContact() || b->GetContact();
    if (!close)
        return d2;
    // When the pair could cover more than 2 m between updates, both bodies are switched to close
    // attention. The event about compression goes out only if the world step is longer than its
    // first period.
    if (reachA + reachB > 2.0f) {
        if (g_pWorld && g_pWorld->GetTimeStep() > g_pWorld->m_aPeriods[0])
            SWorld::SendToTopHandler(this, EVENT_COMPRESSION_TOO_HIGH, 0);
        for (SObject* o : { a, b }) {
            o->SetFlags(OBJ_FLAG_CLOSE_ATTENTION);
            o->ComputeUpdateIntervals();
        }
    }
    a->CheckCollision(b);
    return d2;
}

void SUnit::ProcessWeaponLaunches()
{
    if (!(m_uControlFlags & UNIT_CTRL_LAUNCHED))
        return;
    // Cleared before the loop, so a launch flagged while projectiles are updated is kept for the
    // next call.
    m_uControlFlags &= ~UNIT_CTRL_LAUNCHED;
    ForEachInChain<SWeapon>(m_pWeapons, [](SWeapon* w) {
        if (w->HasProjectilesInFlight())
            w->UpdateProjectiles();
    });
}

// ---- System, weapon and AI passes ---------------------------------------------

void SUnit::UpdateSystems(float dt)
{
    const double now = Now();
    // Each system gets the time since its own last update, not the step of this pass, so one that
    // runs rarely still covers the whole span.
    auto run = [now](SSystem* s) { s->Update((float)(now - s->GetLastUpdate())); };
    auto runDue = [&](SSystem* first) {
        for (SSystem* s = first; s; s = s->GetNext())
            if (s->IsDue(now))
                run(s);
    };
    const bool player = IsHumanControlled();
    // A destroyed unit stops its machinery, radios, directors and sensors, while its compartments
    // below go on being updated.
    if (m_fIntegrity != 0.0f) {
        if (m_pDamageControl && (player || m_pDamageControl->IsDue(now)))
            run(m_pDamageControl);
        runDue(m_pPropulsion);
        runDue(m_pFuelStores);
        runDue(m_pManeuver);
        runDue(m_pRadios);
        if (m_pBridge && m_pBridge->IsDue(now))
            run(m_pBridge);
        runDue(m_pDirectors);
    }
    float least = 1.0f;
    float sum = 0.0f;
    int n = 0;
    // The condition of each compartment is counted, whether or not it was due for an update in
    // this pass.
    for (SSystem* c = m_pCompartments; c; c = c->GetNext()) {
        if (player || c->IsDue(now))
            run(c);
        least = std::min(least, c->GetCondition());
        sum += c->GetCondition();
        ++n;
    }
    // Halfway between the worst compartment and the average, so one ruined space weighs heavily:
    // 1.0, 0.8 and 0.3 give (0.3 + 0.7) / 2 = 0.5. Without compartments the hull counts as whole.
    m_fHullCondition = n ? (least + sum / (float)n) * 0.5f : 1.0f;
    if (m_fIntegrity != 0.0f) {
        // Units whose top group is isolated do not run their sensors, though their plot is still
        // updated.
        const bool isolated = m_pGroup && (m_pGroup->GetTopGroup()->GetFlags() & GROUP_FLAG_ISOLATED);
        if (!isolated)
            runDue(m_pSensors);
        if (m_pPlot && m_pPlot->IsDue(now))
            run(m_pPlot);
    }
    // Comes after the compartments, since it reads their leaks.
    UpdateCondition(dt);
    // The flags of a remote unit are left as they are and not worked out from its systems here.
    if (!IsRemote()) {
        if (HasTransmittedRecently())
            m_uControlFlags |= UNIT_CTRL_TRANSMITTED;
        else
            m_uControlFlags &= ~UNIT_CTRL_TRANSMITTED;
        if (IsActiveSonarTransmitting())
            m_uControlFlags |= UNIT_CTRL_SONAR_PINGING;
        else
            m_uControlFlags &= ~UNIT_CTRL_SONAR_PINGING;
        ChooseNetworkRadar(0.0f, 1e9f);
    }
}

void SUnit::UpdateWeapons(float dt)
{
    if (g_pWorld)
        g_pWorld->m_fGunEffectTime += dt;
    const double now = Now();
    // A weapon that is moving or firing is updated on each pass, even before it is due.
    const uint32_t busy = WEAPON_FLAG_ELEVATING | WEAPON_FLAG_TRAINING | WEAPON_FLAG_FIRING;
    ForEachInChain<SWeapon>(m_pWeapons, [&](SWeapon* w) {
        if ((w->GetFlags() & SYSTEM_FLAG_EVERY_STEP) || w->IsDue(now) || (w->GetFlags() & busy)
            || w->HasProjectilesInFlight())
            w->Update(dt);
    });
}

void SUnit::UpdateAI(float dt)
{
    if (m_pAIObject)
        m_pAIObject->Update(dt);
}

// ---- Condition ----------------------------------------------------------------

void SUnit::UpdateCondition(float dt)
{
    const float now = Now();
    // Recent damage is forgotten 300 s after the last recorded hit time, on remote units too.
    if (now - m_fRecentDamageTime > 300.0f)
        m_fRecentDamage = 0.0f;
    if (IsRemote())
        return;
    if (m_fIntegrity != 0.0f) {
        // The share of capacity left after both damage figures: capacity 200 with damage 120 and
        // 30 gives 0.25. Anything under 0.001 becomes exactly 0, the value that other code here
        // tests for a destroyed unit.
        m_fIntegrity = (m_fDamageCapacity - (m_fDamage + m_fDamage2)) / m_fDamageCapacity;
        // A figure that is no number (a capacity of 0 or without end) counts
        // as destroyed: a unit whose integrity never reached 0 would sink
        // again and again.
        if (!(m_fIntegrity >= 0.001f))
            m_fIntegrity = 0.0f;
        // The surrounding test lets this post once when integrity reaches 0. An empty but
        // undestroyed unit posts the other event on each pass.
        if (m_fIntegrity == 0.0f)
            PostEvent1003003();
        else if (GetCrew() == 0)
            PostEvent1003007();
    }
    if (!(dt > 0.0f) || m_uCategory != UNIT_CAT_SUBMARINE || !m_pPhysicsObject)
        return;
    const bool down = m_pPhysicsObject->IsSubmerged() && !IsSnorkeling();
    if (g_pWorld && g_pWorld->IsWWII()) {
        if (down) {
            // Air counts up as the share used, reaching 1 after the unit's air time submerged
            // without snorkel. Then the whole crew dies, except in a human's boat, and surfacing
            // or snorkelling resets it at once.
            m_fAir += dt / m_fAirTime;
            if (m_fAir > 1.0f) {
                m_fAir = 1.0f;
                if (!IsHumanControlled())
                    KillCrew(GetCrew());
            }
        } else {
            m_fAir = 0.0f;
        }
    }
    SPropulsion* p = static_cast<SPropulsion*>(m_pPropulsion);
    if (!p)
        return;
    if (!down) {
        m_fGas = 0.0f;
        return;
    }
    // Gas builds up only in diesel-electric boats with the battery at half charge or less.
    if (p->GetType() != PROP_TYPE_DIESEL_ELECTRIC || p->GetBatteryCharge() > 0.5f)
        return;
    bool flooding = false;
    ForEachInChain<SCompartment>(
        m_pCompartments, [&flooding](SCompartment* c) { flooding |= c->GetLeak() > 0.05f; });
    if (flooding) {
        // Sent only while the gas still stands at 0, so it marks the start and is not repeated as
        // the level grows.
        if (m_fGas == 0.0f) {
            SWorld::SendToTopHandler(this, EVENT_UNIT_CONDITION, 0);
            SendToAI(this, EVENT_UNIT_CONDITION, 0);
        }
        // At this rate the level reaches 1, where nobody survives, after about 1800 s of flooding.
        m_fGas += dt * 0.000555f;
    }
    // The level caps the crew as a share of the full complement, so men lost earlier count towards
    // it: 60 men at 0.25 leave 45, which kills 5 of 50 but none of 40.
    const int survivors = std::max(0, (int)((1.0f - m_fGas) * (float)m_nCrewComplement));
    if (survivors < GetCrew())
        KillCrew(GetCrew() - survivors);
}

void SUnit::KillCrew(int n)
{
    // More dead than aboard leaves nobody, never a wrapped count.
    const int left = std::max(0, GetCrew() - std::max(0, n));
    // The crew count sits in the low 16 bits and the upper half is carried over unchanged. A
    // negative number of dead counts as none, so the crew cannot grow here.
    m_nCrew = (int32_t)(((uint32_t)m_nCrew & 0xFFFF0000u) | (uint32_t)left);
}
