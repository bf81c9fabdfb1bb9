// The list of what a launched projectile will pass, worked out once when it
// is launched, so that in flight it tests only what its list names.

#include "systems/SPathList.h"

#include "engine/RVector3.h"
#include "world/SBase.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

const double c_dPi = 3.141592653589793;
const double c_dTwoPi = 2.0 * c_dPi;

// The least distance the angle allowances are worked over, so that a unit
// right at the muzzle does not make every angle pass.
const float c_fNearest = 1.0f;

float WrapTurn(double a)
{
    a = std::fmod(a, c_dTwoPi);
    if (a < 0.0)
        a += c_dTwoPi;
    return (float)a;
}

double FlatLength(const RVector3& v)
{
    return std::sqrt((double)v.x * v.x + (double)v.z * v.z);
}

// How far one heading lies off another, 0..pi.
float HeadingOff(float a, float b)
{
    float d = std::fabs(a - b);
    if (d > (float)c_dPi)
        d = (float)c_dTwoPi - d;
    return d;
}

SHitEntry* NewEntry(SUnit* unit, SObjectBase* object, float time)
{
    SHitEntry* e = new SHitEntry;
    e->m_pUnit = unit;
    e->m_pObject = object;
    e->m_fTime = time;
    return e;
}

// Whether a ballistic shot on (heading, elevation) passes a body of radius R
// whose centre lies at r from the muzzle, moving on course at speed: its time
// in *time. The body's breadth widens the heading allowance; its length along
// the line of fire widens the elevation allowance to the elevations that
// reach its near and far edges.
bool BallisticPasses(const RVector3& r, float course, float targetSpeed, float R, float heading,
    float elevation, float speed, float tolerance, float* time, float* nearTime)
{
    const float X = std::max((float)FlatLength(r), c_fNearest);
    const float bearing = GetVectorHeading(r);
    // The lead of a shell on a ship is small: a unit well off the line of fire
    // needs no solution to be left out.
    const float lead = speed > 0.0f ? std::asin(std::min(1.0f, targetSpeed / speed)) : (float)c_dPi;
    const float breadth = std::atan2(R, X);
    if (HeadingOff(bearing, heading) - breadth - lead > tolerance)
        return false;
    float h = 0.0f, e = 0.0f, t = 0.0f;
    if (!SolveBallisticIntercept(X, r.y, bearing, course, targetSpeed, speed, &h, &e, &t))
        return false;
    if (HeadingOff(h, heading) - breadth > tolerance)
        return false;
    float lo = e, hi = e;
    *nearTime = t;
    if (R > 0.0f) {
        float h2, e2, t2;
        if (SolveBallisticIntercept(
                std::max(X - R, c_fNearest), r.y, bearing, course, targetSpeed, speed, &h2, &e2, &t2)) {
            lo = std::min(lo, e2);
            hi = std::max(hi, e2);
            *nearTime = std::min(t, t2);
        }
        if (SolveBallisticIntercept(X + R, r.y, bearing, course, targetSpeed, speed, &h2, &e2, &t2)) {
            lo = std::min(lo, e2);
            hi = std::max(hi, e2);
        }
        // The body's height seen from the muzzle.
        const float rise = std::atan2(R, X);
        lo -= rise;
        hi += rise;
    }
    if (elevation < lo - tolerance || elevation > hi + tolerance)
        return false;
    *time = t;
    return true;
}

// The same for a straight run at constant speed.
bool StraightPasses(const RVector3& r, const RVector3& velocity, float R, float heading, float elevation,
    float speed, float tolerance, float* time)
{
    const float distance = (float)r.Length();
    const float targetSpeed = (float)velocity.Length();
    float h = 0.0f, p = 0.0f, t = 0.0f;
    if (!SolveInterceptCourse(r, velocity, distance, targetSpeed, speed, &h, &p, &t) || !std::isfinite(t))
        return false;
    const float allowance = std::atan2(R, std::max(distance, c_fNearest));
    if (HeadingOff(h, heading) - allowance > tolerance)
        return false;
    if (std::fabs(p - elevation) - allowance > tolerance)
        return false;
    *time = t;
    return true;
}

} // namespace

SHitEntry* ListUnitsOnPath(float tolerance, const SGeoPosition& launch, float heading, float elevation,
    float speed, bool ballistic, SUnit* launcher, float timeLimit)
{
    if (!g_pWorld || !std::isfinite(heading) || !std::isfinite(elevation) || !std::isfinite(speed))
        return ballistic ? NewEntry(nullptr, nullptr, 0.0f) : nullptr;
    heading = WrapTurn(heading);
    RVector3 from;
    launch.GetLocal(from);
    float descent = timeLimit;
    if (ballistic)
        descent = std::min(TraceTrajectory(from, heading, elevation, speed), timeLimit);
    // A target sitting where the shell comes down is reached just before
    // the descent entry.
    const float reach = ballistic ? descent + 0.5f : timeLimit;
    SHitEntry* head = nullptr;
    for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
        SUnit* unit = g_pWorld->GetUnit(i);
        if (!unit || unit == launcher || unit->GetCategory() == UNIT_CAT_ORDNANCE)
            continue;
        SObject* body = unit->GetPhysicsObject();
        if (!body)
            continue;
        RVector3 at;
        body->GetGeoPosition(true).GetLocal(at);
        const RVector3 r = at - from;
        const RVector3& velocity = body->m_vVelocity;
        const float R = body->GetRadius();
        // A long body is reached at its near end before its centre.
        float t = 0.0f, first = 0.0f;
        const bool passes = ballistic
            ? BallisticPasses(r, GetVectorHeading(velocity), (float)FlatLength(velocity), R, heading,
                elevation, speed, tolerance, &t, &first)
            : StraightPasses(r, velocity, R, heading, elevation, speed, tolerance, &t);
        if (!passes || !((ballistic ? first : t) <= reach))
            continue;
        if (ballistic && t > descent)
            t = std::max(0.0f, descent - 0.001f);
        head = InsertSortedByKey(head, NewEntry(unit, nullptr, t));
    }
    if (!ballistic)
        return head;
    for (SBase* base = g_pWorld->GetFirstBase(); base; base = base->GetNext()) {
        SObjectBase* body = base->m_pObject;
        const float R = body ? body->GetRadius() : 0.0f;
        if (!(R > 0.0f))
            continue;
        RVector3 at;
        body->GetGeoPosition(true).GetLocal(at);
        const RVector3 r = at - from;
        const float X = (float)FlatLength(r);
        if (X <= R) {
            // The shot starts inside the base: it is aimed at it.
            head = InsertSortedByKey(head, NewEntry(nullptr, body, 0.0f));
            continue;
        }
        float t = 0.0f, first = 0.0f;
        if (!BallisticPasses(r, 0.0f, 0.0f, R, heading, elevation, speed, tolerance, &t, &first)
            || !(first <= reach))
            continue;
        head
            = InsertSortedByKey(head, NewEntry(nullptr, body, std::min(t, std::max(0.0f, descent - 0.001f))));
    }
    return InsertSortedByKey(head, NewEntry(nullptr, nullptr, descent));
}
