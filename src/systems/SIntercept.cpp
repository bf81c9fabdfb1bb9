#include "systems/SIntercept.h"

#include "engine/RVector3.h"
#include "systems/SSensorRadar.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double c_dPi = 3.141592653589793;
const double c_dTwoPi = 2.0 * c_dPi;
const float c_fInfinite = std::numeric_limits<float>::infinity();

// Into [-pi, pi].
double WrapHalfTurn(double a)
{
    if (a > c_dPi)
        a -= c_dTwoPi;
    else if (a < -c_dPi)
        a += c_dTwoPi;
    return a;
}

// Into [0, 2pi) by one turn either way, as the aiming sums need it.
float WrapTurn(double a)
{
    if (a >= c_dTwoPi)
        a -= c_dTwoPi;
    else if (a < 0.0)
        a += c_dTwoPi;
    return (float)a;
}

// Length of the horizontal part of a vector.
double FlatLength(const RVector3& v)
{
    return std::sqrt((double)v.x * v.x + (double)v.z * v.z);
}

// The world's metres per degree of longitude and latitude (a sphere's when
// there is no world).
void MetresPerDegree(double* lon, double* lat)
{
    *lon = g_pWorld ? g_pWorld->m_dMetresPerDegLon : 112399.20382843481;
    *lat = g_pWorld ? g_pWorld->m_dMetresPerDegLat : 112399.20382843481;
}

// The ground under a point, 0 over the sea.
double GroundAt(double lon, double lat)
{
    if (!g_pEnviroMgr)
        return 0.0;
    RVector3 normal;
    return std::max(0.0, (double)g_pEnviroMgr->GetElevation(lon, lat, &normal));
}

// Where a unit's body is, in the local frame.
bool UnitLocal(SUnit* unit, RVector3* at, RVector3* velocity)
{
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    if (!body)
        return false;
    body->GetGeoPosition(true).GetLocal(*at);
    *velocity = body->m_vVelocity;
    return true;
}

} // namespace

void DeleteHitList(SHitEntry* head)
{
    while (head) {
        SHitEntry* next = head->m_pNext;
        delete head;
        head = next;
    }
}

// ---- Straight runs ----------------------------------------------------------------------

bool SolveLeadAngle(float* lead, float a, float b, float course, float bearing, float* ratio)
{
    if (a != 0.0f) {
        const double theta = WrapHalfTurn(c_dPi - ((double)course - (double)bearing));
        // A target moving along the line of sight (straight at the pursuer
        // or straight away) leaves no triangle: the sines below would be 0
        // over 0 (or the rounding of sin(pi) would refuse a chase that is
        // plain). The pursuer then runs straight at it and closes at a plus
        // the target's speed towards it.
        if (std::fabs(std::sin(theta)) < 1e-9) {
            const double closing = (double)a + (double)b * std::cos(theta);
            if (closing > 0.0) {
                *lead = 0.0f;
                if (ratio)
                    *ratio = (float)((double)a / closing);
                return true;
            }
        }
        const double s = (double)b * std::sin(theta) / (double)a;
        if (std::fabs(s) < 0.99) {
            const double l = std::asin(s);
            if (std::fabs(l + theta) < c_dPi) {
                *lead = (float)l;
                if (ratio)
                    *ratio = (float)(std::sin(theta) / std::sin((l > 0.0 ? c_dPi : -c_dPi) - l - theta));
                return true;
            }
        }
    }
    *lead = course - bearing;
    if (ratio)
        *ratio = c_fInfinite;
    return false;
}

bool SolveInterceptPoint(const RVector3& relPos, const RVector3& targetVel, float distance, float targetSpeed,
    float pursuerSpeed, RVector3& point)
{
    if (pursuerSpeed == 0.0f)
        return false;
    if (targetSpeed == 0.0f) {
        point = relPos;
        return true;
    }
    // A target on top of the pursuer is met where it stands.
    if (distance == 0.0f) {
        point = relPos;
        return true;
    }
    double c = -relPos.Dot(targetVel) / ((double)distance * targetSpeed);
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    const bool faster = pursuerSpeed > targetSpeed;
    if (c < -0.999 && faster) {
        point = relPos * (pursuerSpeed / (pursuerSpeed - targetSpeed));
        return true;
    }
    // A target coming straight on is met on the line between the two, where
    // the closing runs add up to the distance, whichever is faster.
    if (c > 0.999) {
        point = relPos * (pursuerSpeed / (pursuerSpeed + targetSpeed));
        return true;
    }
    if (!(c > 0.0 || faster))
        return false;
    const double s = std::sqrt(1.0 - c * c) * targetSpeed / pursuerSpeed;
    if (!(s < 0.999))
        return false;
    const double l = std::asin(s);
    const double angle = std::acos(c);
    const double run = (double)distance * s / std::sin(c_dPi - (angle + l));
    point = relPos + targetVel * (float)(run / targetSpeed);
    return true;
}

bool SolveInterceptCourse(const RVector3& relPos, const RVector3& targetVel, float distance,
    float targetSpeed, float pursuerSpeed, float* heading, float* pitch, float* time)
{
    RVector3 point;
    if (!SolveInterceptPoint(relPos, targetVel, distance, targetSpeed, pursuerSpeed, point)) {
        *time = c_fInfinite;
        *heading = GetVectorHeading(targetVel);
        *pitch = GetVectorPitch(targetVel);
        return false;
    }
    *time = (float)(point.Length() / pursuerSpeed);
    *heading = GetVectorHeading(point);
    *pitch = GetVectorPitch(point);
    return true;
}

bool GetClosingTime(float* time, float pursuerSpeed, float targetSpeed, float targetCourse, float distance,
    float pursuerCourse)
{
    RVector3 own, other;
    MakeHeadingVector(own, pursuerCourse);
    MakeHeadingVector(other, targetCourse);
    const RVector3 closing = own * pursuerSpeed - other * targetSpeed;
    const double rate = closing.Length();
    if (rate == 0.0) {
        *time = c_fInfinite;
        return false;
    }
    *time = (float)(distance / rate);
    return true;
}

// ---- Ballistic shots --------------------------------------------------------------------

bool SolveBallisticIntercept(float distance, float heightDiff, float bearing, float targetCourse,
    float targetSpeed, float muzzleSpeed, float* train, float* elevation, float* time)
{
    const double g = g_fGravity;
    const double v = muzzleSpeed;
    const double h = heightDiff;
    // A gun with no muzzle speed reaches nothing; without this guard every
    // figure below would be a division by zero.
    if (!(v > 0.0) || !std::isfinite(v)) {
        *train = WrapTurn(bearing);
        *elevation = (float)(c_dPi / 4.0);
        *time = c_fInfinite;
        return false;
    }
    bool ok = true;
    double X = distance;
    double theta = std::atan2(h, X);
    float closing = (float)(X / (v * std::cos(theta)));
    double G = g * X * X / (v * v);
    double err = 1.0;
    float lead = 0.0f;
    int n = 0;
    // Newton's method on the height the shell has at the target's distance,
    // the distance following the target along its course each round.
    while (n < 10 && err > 0.01) {
        ++n;
        const double c2 = std::cos(theta) * std::cos(theta);
        const double f = X * std::tan(theta) + G / (2.0 * c2) - h;
        const double df = (G * std::tan(theta) + X) / c2;
        err = f * f;
        const double next = df == 0.0 ? theta + 0.001 : theta - f / df;
        const float u = (float)(v * std::cos(next));
        if (ok && !SolveLeadAngle(&lead, u, targetSpeed, targetCourse, bearing, nullptr))
            ok = false;
        if ((n < 10 && err > 0.01) || n == 1) {
            if (ok
                && !GetClosingTime(
                    &closing, u, targetSpeed, targetCourse, distance, WrapTurn((double)bearing + lead)))
                ok = false;
            X = (double)closing * u;
            G = g * X * X / (v * v);
        }
        theta = next;
    }
    if (n == 10 && err > 0.01)
        ok = false;
    *elevation = (float)theta;
    *train = WrapTurn((double)bearing + lead);
    if (!ok) {
        *elevation = (float)(c_dPi / 4.0);
    } else if (theta > c_dPi / 2.0) {
        *elevation = (float)(c_dPi - theta);
        *train = WrapTurn((double)*train + c_dPi);
    } else if (theta < -c_dPi / 2.0) {
        *elevation = (float)(-c_dPi - theta);
        *train = WrapTurn((double)*train + c_dPi);
    }
    *time = closing;
    return ok;
}

float TraceTrajectory(const RVector3& launchPos, float heading, float elevation, float speed)
{
    const double halfG = 0.5 * g_fGravity;
    const double y0 = launchPos.y;
    const double w = (double)speed * std::sin((double)elevation);
    const double u = (double)speed * std::cos((double)elevation);
    double perLon, perLat;
    MetresPerDegree(&perLon, &perLat);
    double lon = g_pWorld ? SGeoPosition::XToLongitude(launchPos.x) : launchPos.x / perLon;
    double lat = g_pWorld ? SGeoPosition::ZToLatitude(launchPos.z) : launchPos.z / perLat;
    const double ground0 = GroundAt(lon, lat);
    if (!(ground0 - 0.25 < y0))
        return 0.0f;
    // Where the shot stays over one spot (a vertical shot, a gun without
    // muzzle speed, a shot whose steps would not fit any flight) it comes
    // down on the ground it left: the root of the parabola.
    auto fallTime = [&]() -> float {
        const double drop = y0 - (ground0 - 0.25);
        const double disc = w * w - 4.0 * halfG * drop;
        if (!(halfG < 0.0) || !(disc >= 0.0))
            return c_fInfinite;
        return (float)((-w - std::sqrt(disc)) / (2.0 * halfG));
    };
    if (!(u > 1e-3) || !std::isfinite(u) || !std::isfinite(w))
        return fallTime();
    double dt = 1000.0 / u;
    double dLon = 1000.0 * std::sin((double)heading) / perLon;
    double dLat = 1000.0 * std::cos((double)heading) / perLat;
    double t = 0.0;
    auto height = [&](double at) { return (at * halfG + w) * at + y0; };
    // One kilometre a step. A flight longer than this many steps (some 4000
    // km) is not a shot any gun fires; it ends on the ground it left.
    const int c_nMaxSteps = 4096;
    int steps = 0;
    for (;;) {
        t += dt;
        lon += dLon;
        lat += dLat;
        if (height(t) <= GroundAt(lon, lat) - 0.25)
            break;
        if (++steps >= c_nMaxSteps)
            return fallTime();
    }
    // Closing in on the crossing: back one step, quarter the step, on again.
    while (dt > 0.01) {
        t -= dt;
        lon -= dLon;
        lat -= dLat;
        dt *= 0.25;
        dLon *= 0.25;
        dLat *= 0.25;
        for (int i = 0; i < 8; ++i) {
            t += dt;
            lon += dLon;
            lat += dLat;
            if (height(t) <= GroundAt(lon, lat) - 0.25)
                break;
        }
    }
    return (float)t;
}

// ---- Hit lists --------------------------------------------------------------------------

SHitEntry* InsertSortedByKey(SHitEntry* head, SHitEntry* entry)
{
    if (!head || entry->m_fTime < head->m_fTime) {
        entry->m_pNext = head;
        return entry;
    }
    SHitEntry* p = head;
    while (p->m_pNext && p->m_pNext->m_fTime <= entry->m_fTime)
        p = p->m_pNext;
    entry->m_pNext = p->m_pNext;
    p->m_pNext = entry;
    return head;
}

namespace {

// How far a solution's heading lies off the shot's, less an allowance.
float HeadingMiss(float solved, float heading, float allowance)
{
    float miss = std::fabs(solved - heading);
    if (miss > (float)c_dPi)
        miss = (float)c_dTwoPi - miss;
    miss -= allowance;
    return miss > 0.0f ? miss : 0.0f;
}

float ElevationMiss(float solved, float elevation, float allowance)
{
    return std::max(std::fabs(solved - elevation) - allowance, (float)(-c_dPi / 2.0));
}

SHitEntry* NewEntry(SUnit* unit, SObjectBase* object, float time)
{
    SHitEntry* e = new SHitEntry;
    e->m_pUnit = unit;
    e->m_pObject = object;
    e->m_fTime = time;
    return e;
}

} // namespace

SHitEntry* BuildHitList(float tolerance, const RVector3& launchPos, float heading, float elevation,
    float speed, SUnit* shooter, float timeLimit)
{
    heading = WrapTurn(std::fmod((double)heading, c_dTwoPi));
    const float T = std::min(TraceTrajectory(launchPos, heading, elevation, speed), timeLimit);
    SHitEntry* head = nullptr;
    for (int i = 0; g_pWorld && i < g_pWorld->GetUnitCount(); ++i) {
        SUnit* unit = g_pWorld->GetUnit(i);
        if (!unit || unit == shooter || unit->GetCategory() == UNIT_CAT_ORDNANCE)
            continue;
        RVector3 at, velocity;
        if (!UnitLocal(unit, &at, &velocity))
            continue;
        const RVector3 r = at - launchPos;
        const float X = (float)FlatLength(r);
        float h, e, t;
        if (!SolveBallisticIntercept(X, r.y, GetVectorHeading(r), GetVectorHeading(velocity),
                (float)FlatLength(velocity), speed, &h, &e, &t)
            || !(t <= T + 0.5f))
            continue;
        if (t > T)
            t = T - 0.001f;
        if (HeadingMiss(h, heading, 200.0f / X) < tolerance
            && ElevationMiss(e, elevation, 10.0f / X) < tolerance)
            head = InsertSortedByKey(head, NewEntry(unit, nullptr, t));
    }
    for (SBase* base = g_pWorld ? g_pWorld->GetFirstBase() : nullptr; base; base = base->GetNext()) {
        SObjectBase* body = base->m_pObject;
        const float R = body ? body->GetRadius() : 0.0f;
        if (!(R > 0.0f))
            continue;
        RVector3 at;
        body->GetGeoPosition(true).GetLocal(at);
        const RVector3 r = at - launchPos;
        const float X = (float)FlatLength(r);
        if (X <= R) {
            // The shot starts inside the base: it is aimed at it.
            head = InsertSortedByKey(head, NewEntry(nullptr, body, 0.0f));
            continue;
        }
        float h, e, t;
        if (!SolveBallisticIntercept(X - R, r.y, GetVectorHeading(r), 0.0f, 0.0f, speed, &h, &e, &t)
            || !(t <= T + 0.5f))
            continue;
        if (t > T)
            t = T - 0.001f;
        if (HeadingMiss(h, heading, 2.0f * R / (X - R)) < tolerance
            && ElevationMiss(e, elevation, 10.0f / X) < tolerance)
            head = InsertSortedByKey(head, NewEntry(nullptr, body, t));
    }
    return InsertSortedByKey(head, NewEntry(nullptr, nullptr, T));
}

// ---- Passing and offset runs ------------------------------------------------------------

bool WillPassWithin(const RVector3& a, const RVector3& b, const RVector3& velocityA,
    const RVector3& velocityB, float radius, float* time)
{
    if (time)
        *time = 1e7f;
    const RVector3 dv = velocityB - velocityA;
    const double closing = dv.Length();
    if (closing < 0.0001)
        return false;
    const double gap = (b - a).Length();
    if (gap <= radius)
        return true;
    const float t = (float)(gap / closing);
    if (((b + velocityB * t) - (a + velocityA * t)).Length() <= radius) {
        if (time)
            *time = t;
        return true;
    }
    return false;
}

bool SolveOffsetIntercept(float* time, float* heading, float ownSpeed, float offset, float referenceHeading,
    float targetSpeed, float targetCourse, float lookAhead)
{
    float h = referenceHeading + (float)c_dPi;
    if (h > (float)c_dTwoPi)
        h -= (float)c_dTwoPi;
    RVector3 side, run;
    MakeHeadingVector(side, h);
    MakeHeadingVector(run, targetCourse);
    const RVector3 p = side * offset + run * (targetSpeed * (lookAhead / 3.0f));
    const float toPoint = GetVectorHeading(p);
    const float length = (float)p.Length();
    *heading = toPoint;
    *time = length / ownSpeed;
    float lead = 0.0f, ratio = 0.0f;
    const bool solved = SolveLeadAngle(&lead, ownSpeed, targetSpeed, targetCourse, toPoint, &ratio);
    if (solved) {
        *heading = WrapTurn((double)toPoint + lead);
        *time = ratio * length / ownSpeed;
    }
    *time += 50.0f / ownSpeed;
    return solved;
}

// ---- The AI's picture of a contact ------------------------------------------------------

ContactSnapshot::ContactSnapshot(SContact* contact, SUnit* observer, int32_t tag)
    : m_nTag(tag)
{
    SObject* eye = observer ? observer->GetPhysicsObject() : nullptr;
    if (!contact || !eye)
        return;
    const SGeoPosition& from = eye->GetGeoPosition(true);
    uint32_t type = 0;
    if (contact->GetType(&type) > 0)
        m_nType = (int32_t)type;
    float range = 0.0f, rangeErr, bearing = 0.0f, bearingErr;
    contact->GetRangeAndBearing(&range, &rangeErr, &bearing, &bearingErr, from);
    m_dRange = range;
    m_dBearing = bearing;
    m_fRelativeBearing = WrapAngle(bearing - eye->GetHeading(false));
    float height, magnitude;
    if (contact->GetHeight(&height, &magnitude) > 0)
        m_fHeight = height;
    m_fObserverHeight = (float)from.GetHeight();
    m_fObserverSpeed = eye->GetSpeed();
    // A contact on top of the observer has no elevation to speak of.
    m_fElevation = range > 0.0f ? std::atan((m_fHeight - m_fObserverHeight) / range) : 0.0f;
    float course, speed, err;
    if (contact->GetCourse(&course, &err) > 0)
        m_fCourse = course;
    if (contact->GetSpeed(&speed, &err) > 0)
        m_fSpeed = speed;
    if (contact->m_pUnit)
        if (auto* radar = dynamic_cast<SSensorRadar*>(contact->m_pUnit->FindRadarInBand(0.0f, 1e9f)))
            m_fRadarRange = std::max(
                radar->GetChannelRange(SSensorRadar::AIR), radar->GetChannelRange(SSensorRadar::SURFACE));
}
