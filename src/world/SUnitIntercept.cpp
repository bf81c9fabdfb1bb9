// Intercept solutions: what a unit's pilots and helmsmen steer for when they
// attack a contact or keep station on a moving point. They only compute.

#include "world/SUnit.h"

#include "systems/SIntercept.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const float c_fTwoPi = 6.283185f;
const float c_fPi = 3.1415927f;
// Given as the time when there is no arrival to count down to.
const float c_fInf = std::numeric_limits<float>::infinity();

// One full turn added or taken away, once.
float WrapCourse(float c)
{
    // 7.0 becomes about 0.717 and -0.5 about 5.783. A value more than one turn out would stay
    // outside the range.
    if (c > c_fTwoPi)
        c -= c_fTwoPi;
    else if (c < 0.0f)
        c += c_fTwoPi;
    return c;
}

// A target almost dead astern is reported with a negative time.
float ReverseIfAstern(float time, float course, float heading)
{
    // The difference is folded to at most half a turn, so that courses on either side of north
    // compare rightly. Within 0.1 radian of dead astern the sign flips.
    float d = std::fabs(course - heading);
    if (d > c_fPi)
        d = c_fTwoPi - d;
    return (c_fPi - d < 0.1f) ? -time : time;
}

// Time to fall from height h under gravity alone.
float FallTime(float h)
{
    // Gravity is a negative number here, hence the signs: with -9.81 a height of 100 gives about
    // 4.5 seconds.
    return -std::sqrt(2.0f * g_fGravity * -h) / g_fGravity;
}

// What the pursuit reads of a contact: bearing and range from the body,
// course, speed and (for some) height, with the smallest knowledge level.
struct ContactView
{
    float fBearing = 0.0f;
    float fRange = 0.0f;
    float fCourse = 0.0f;
    float fSpeed = 0.0f;
    float fHeight = 0.0f;
    int nLevel = 0;
};

ContactView ReadContact(SContact* c, SObject* body, bool bHeight)
{
    ContactView v;
    const SGeoPosition& from = body->GetGeoPosition(false);
    int level = c->GetRangeAndBearing(&v.fRange, nullptr, &v.fBearing, nullptr, from);
    level = std::min(level, c->GetCourse(&v.fCourse, nullptr));
    level = std::min(level, c->GetSpeed(&v.fSpeed, nullptr));
    if (bHeight)
        level = std::min(level, c->GetHeight(&v.fHeight, nullptr));
    // The solvers return 0 for no solution, so a solution built on level 0 knowledge must come
    // back as something else.
    v.nLevel = level == 0 ? -1 : level;
    return v;
}

// Mean speed of a run of r metres flown at v with the last d metres covered
// by a weapon at w.
float MeanSpeed(float r, float d, float v, float w)
{
    if (!(v > 0.0f))
        return 0.0f;
    // Total distance over total time: 1000 metres with the last 200 at 50 and the rest at 100 take
    // 8 + 4 seconds, a mean of 83.3.
    return r / ((r - d) / v + d / w);
}

} // namespace

// Solves for a weapon let fall from the body's present height: the time is the flight to the
// meeting point less the fall. Without a contact, a body or any height it returns 0 and leaves the
// outputs unwritten, so the result must be checked first.
int SUnit::SolveIntercept(SContact* c, float* course, float* time)
{
    SObject* body = m_pPhysicsObject;
    if (!c || !body)
        return 0;
    const float h = body->GetWorldPosition().y;
    if (h <= 0.0f)
        return 0;
    const ContactView t = ReadContact(c, body, false);
    const float a = body->GetSpeed();
    float lead = 0.0f, ratio = 0.0f;
    if (!SolveLeadAngle(&lead, a, t.fSpeed, t.fCourse, t.fBearing, &ratio)) {
        *course = t.fCourse;
        *time = c_fInf;
        return 0;
    }
    *course = WrapCourse(t.fBearing + lead);
    *time = ReverseIfAstern(ratio * t.fRange / a, *course, body->GetHeading(false)) - FallTime(h);
    return t.nLevel;
}

// The attacker flies at its own speed and the weapon covers the last runDistance at weaponSpeed.
// The lead angle needs one mean speed, which depends on the length of the run, so the two are
// solved in turn until they agree.
int SUnit::SolveInterceptWithDelay(
    SContact* c, float runDistance, float weaponSpeed, float* course, float* time)
{
    SObject* body = m_pPhysicsObject;
    if (!c || !body)
        return 0;
    const float v = body->GetSpeed();
    const float h = body->GetWorldPosition().y;
    const ContactView t = ReadContact(c, body, false);
    const float D = runDistance, w = weaponSpeed;
    // A weapon that does not run never gets there.
    if (!(w > 0.0f)) {
        *course = t.fCourse;
        *time = c_fInf;
        return 0;
    }
    const float R = t.fRange;
    float a = R > D ? MeanSpeed(R, D, v, w) : w;
    float err = 1.0f, r0 = R, lead = 0.0f, ratio = 0.0f;
    // The error is in square metres, so the passes end once the run changes by less than about 0.3
    // metres, or after five.
    for (int pass = 0; pass < 5 && err > 0.1f; ++pass) {
        if (!SolveLeadAngle(&lead, a, t.fSpeed, t.fCourse, t.fBearing, &ratio)) {
            *course = t.fCourse;
            *time = c_fInf;
            return 0;
        }
        const float r = ratio * R;
        // The whole run lies within the weapon's reach, so its speed alone counts and no further
        // pass is needed.
        if (r <= D) {
            a = w;
            r0 = r;
            break;
        }
        a = MeanSpeed(r, D, v, w);
        err = (r0 - r) * (r0 - r);
        r0 = r;
    }
    *course = WrapCourse(t.fBearing + lead);
    // Taking off the weapon's run leaves the time to release, not to the hit. It turns negative
    // when the release point is already behind.
    float tt = ReverseIfAstern(r0 / a, *course, body->GetHeading(false)) - D / w;
    if (h > 0.0f)
        tt -= FallTime(h);
    *time = tt;
    return t.nLevel;
}

// Solves course and pitch together for a target at another height. The pitch fixes the speed over
// the sea, that speed fixes the run, and the run changes the pitch, so the values are refined in
// passes. The target's height is held as read.
int SUnit::SolveInterceptWithPitch(SContact* c, float speed, float* course, float* pitch, float* time)
{
    SObject* body = m_pPhysicsObject;
    if (!c || !body)
        return 0;
    const ContactView t = ReadContact(c, body, true);
    const float dh = t.fHeight - body->GetWorldPosition().y;
    // Shallow climbs and dives by the slope, steep ones by the angle.
    auto pitchFor = [dh](float x) {
        // Climbing is negative. A target 100 higher at 2000 gives -0.05 by the slope; one 1000
        // higher gives -0.46 by the angle. A run of zero goes to atan2, which needs no division.
        const float q = x != 0.0f ? -dh / x : 0.0f;
        if (x == 0.0f || std::fabs(q) > 0.1f)
            return -(float)std::atan2((double)dh, (double)x);
        return q;
    };
    const float R = t.fRange;
    float p = pitchFor(R);
    float a = std::cos(p) * speed;
    float err = 1.0f, r0 = R, lead = 0.0f, ratio = 0.0f;
    for (int pass = 0; pass < 5 && err > 0.1f; ++pass) {
        if (!SolveLeadAngle(&lead, a, t.fSpeed, t.fCourse, t.fBearing, &ratio)) {
            *course = t.fCourse;
            *time = c_fInf;
            return 0;
        }
        const float r = ratio * R;
        // Pitch and speed must both follow the new run, as the same height over a shorter run is
        // steeper.
        p = pitchFor(r);
        a = std::cos(p) * speed;
        err = (r0 - r) * (r0 - r);
        r0 = r;
    }
    *course = WrapCourse(t.fBearing + lead);
    *pitch = p;
    *time = ReverseIfAstern(r0 / a, *course, body->GetHeading(false));
    return t.nLevel;
}

// Solves for charges that sink to the target, with the given speed in place of the body's own. The
// target is first moved on by the sinking time, and the lead angle is then solved for that later
// position.
int SUnit::SolveInterceptAtSpeed(SContact* c, float sinkRate, float speed, float* course, float* time)
{
    SObject* body = m_pPhysicsObject;
    if (!c || !body)
        return 0;
    const ContactView t = ReadContact(c, body, true);
    if (sinkRate <= 0.0f)
        sinkRate = 3.0f;
    // Bearing 0 points along z, so sine gives x and cosine gives z. A target at height -90 with a
    // sink rate of 3 is moved on by 30 seconds of its own motion.
    RVector3 p(t.fRange * std::sin(t.fBearing), 0.0f, t.fRange * std::cos(t.fBearing));
    const RVector3 tv(t.fSpeed * std::sin(t.fCourse), 0.0f, t.fSpeed * std::cos(t.fCourse));
    // Where the target will be when the charges reach its depth, seen from
    // the stern that drops them.
    p += tv * (-t.fHeight / sinkRate);
    RVector3 fwd;
    body->GetForwardVector(fwd, false);
    p -= fwd * body->GetBounds()[2];
    const float b = GetVectorHeading(p);
    const float r = p.Length();
    float lead = 0.0f, ratio = 0.0f;
    if (!SolveLeadAngle(&lead, speed, t.fSpeed, t.fCourse, b, &ratio)) {
        *course = t.fCourse;
        *time = c_fInf;
        return 0;
    }
    *course = WrapCourse(b + lead);
    *time = ReverseIfAstern(ratio * r / speed, *course, body->GetHeading(false));
    return t.nLevel;
}

// Plans a dive in two ways. With turnMode set, the angle is only read, and the time runs to the
// start of the turn and pitch-over. Otherwise the angle is a first guess that is refined and
// written back, and the time runs to the release.
int SUnit::SolveInterceptWithTurn(
    SContact* c, bool turnMode, float altitude, float* course, float* angle, float* time)
{
    SObject* body = m_pPhysicsObject;
    if (!c || !body)
        return 0;
    const float h = body->GetWorldPosition().y;
    if (h <= 0.0f)
        return 0;
    const float v = body->GetSpeed();
    const float heading = body->GetHeading(false);
    const ContactView t = ReadContact(c, body, false);
    const float R = t.fRange;
    const float g = g_fGravity;
    float lead = 0.0f, ratio = 0.0f;

    if (turnMode) {
        // Refusal in this mode keeps the present heading, not the target's course as in the other
        // solvers.
        auto fail = [&]() {
            *course = heading;
            *time = c_fInf;
            return 0;
        };
        const float A = *angle;
        SManeuver* man = (SManeuver*)m_pManeuver;
        const float pitchRate = man ? man->GetControlRate(1) : 0.0f;
        const float turnRate = man ? man->GetControlRate(0) : 0.0f;
        const float cosA = std::cos(A), tanA = std::tan(A);
        // A body that cannot pull up or turn, stands still or dives at no
        // angle has no dive to plan.
        if (!(pitchRate > 0.0f) || !(turnRate > 0.0f) || !(v > 0.0f) || !(cosA > 0.0f) || !(tanA > 0.0f))
            return fail();
        const float p0 = body->GetPitch(false);
        // Speed over angular rate is the radius of the arc: 100 at 0.5 radians a second gives 200.
        const float rp = v / pitchRate;
        // A height, despite its name: what the arc into the dive uses up. From level to 60 degrees
        // with a radius of 200 it is 0.5 * 200 * 1.42 = 142. The next line gives the distance
        // covered.
        const float t1 = (std::cos(p0) - cosA) * rp * 1.42f;
        const float d2 = (std::sin(A) - std::sin(p0)) * rp * 2.27f;
        const float ry = v / turnRate;
        const float d3 = std::fabs(heading - t.fBearing) * ry * 1.5f;
        // Turn and pitch-over are taken to happen together, so only the longer one counts.
        const float D0 = std::max(d2, d3);
        const float vh = v * cosA;
        // Height left for the straight dive between the arc and the release altitude. Below zero,
        // the body is too low to dive at this angle.
        const float hd = h - t1 - altitude;
        if (hd < 0.0f)
            return fail();
        const float sv = v * std::sin(A);
        // Fall time of a bomb that already sinks at sv: with sv 50, altitude 100 and gravity -9.81
        // it is about 1.7 seconds.
        const float tb = (sv - std::sqrt(std::max(sv * sv - 2.0f * g * altitude, 0.0f))) / g;
        // Ground distance from the start of the manoeuvre to the impact: straight dive, then arc
        // or turn, then the bomb's own travel.
        const float D = hd / tanA + D0 + vh * tb;
        float a = R > D ? R / ((R - D) / v + D / vh) : vh;
        float err = 1.0f, r0 = R;
        for (int pass = 0; pass < 5 && err > 0.1f; ++pass) {
            if (!SolveLeadAngle(&lead, a, t.fSpeed, t.fCourse, t.fBearing, &ratio))
                return fail();
            const float r = ratio * R;
            const float diff = r0 - r;
            r0 = r;
            if (r > D) {
                a = r / ((r - D) / v + D / vh);
            } else {
                a = vh;
                // The first pass may have solved the lead with a faster mean speed, so one more
                // pass is made at the dive speed before stopping.
                if (pass > 0)
                    break;
            }
            err = diff * diff;
        }
        const float crs = WrapCourse(t.fBearing + lead);
        const float tt = r0 / a - D / vh;
        // A start point passed by up to five seconds is still accepted.
        if (tt < -5.0f)
            return fail();
        *course = crs;
        *time = std::fabs(heading - crs) > 0.1f ? c_fInf : tt;
        // A level with an infinite time means that the course is good but the heading is still
        // more than 0.1 radian off it.
        return t.nLevel;
    }

    // Dive mode: the release pitch by Newton's method on the bomb's fall.
    altitude = std::min(altitude, h);
    float theta = *angle;
    // Without a usable guess the search starts from the straight line down to the target.
    if (theta <= 0.0f)
        theta = (float)std::atan2((double)h, (double)R);
    float cs = std::cos(theta), sn = std::sin(theta);
    // Reads sn by reference, so it gives the fall for the current angle only after sn has been
    // refreshed.
    auto bombFall = [&]() {
        const float sv = sn * v;
        return (sv - std::sqrt(std::max(sv * sv - 2.0f * g * altitude, 0.0f))) / g;
    };
    float tb = bombFall();
    float err = 1.0f, r = R, goodLead = 0.0f;
    bool anyLead = false, leadFailed = false;
    for (int pass = 0; pass < 5 && err > 0.0001f; ++pass) {
        if (!SolveLeadAngle(&lead, cs * v, t.fSpeed, t.fCourse, t.fBearing, &ratio)) {
            leadFailed = true;
            break;
        }
        // The last lead that worked is kept, so a later failure still leaves a course to steer,
        // though the result is then 0.
        goodLead = lead;
        anyLead = true;
        r = ratio * R;
        tb = bombFall();
        const float q = tb * cs * v;
        const float w = g * q * q / (v * v);
        const float k = 1.0f / (cs * cs);
        const float tau = sn / cs;
        // Zero when the slope over r and gravity's drop during the fall together use up h exactly.
        // At 45 degrees with h 1000, r 900 and a 4 second fall: (1000 - 900 - 78.5) / 1000 =
        // 0.0215.
        const float F = (0.5f * k * w - tau * r + h) / h;
        const float dF = (tau * w - r) * k / h;
        // Squared, so the limit of 0.0001 accepts a miss of 1 percent of the height.
        err = F * F;
        // A flat slope cannot be divided by, so the angle is nudged and tried again.
        if (dF == 0.0f) {
            theta += 0.001f;
        } else {
            // At most 18 degrees a pass, so that a shallow slope cannot throw the angle far off.
            const float step = std::max(-0.3141592653589793f, std::min(0.3141592653589793f, F / dF));
            theta -= step;
        }
        cs = std::cos(theta);
        sn = std::sin(theta);
    }
    *course = WrapCourse(t.fBearing + (anyLead ? goodLead : 0.0f));
    *angle = theta;
    const float run = cs * v;
    *time = run != 0.0f ? r / run - tb : c_fInf;
    // Course, angle and time are written even when the search has not settled; only the 0 returned
    // tells the caller so.
    return (!leadFailed && err <= 0.0001f) ? t.nLevel : 0;
}

// Gives throttle, heading and height for meeting or keeping with a moving point. The outputs are
// written only when it returns true.
bool SUnit::SolveIntercept3D(
    const RVector3& targetPos, const RVector3& targetVel, float* throttle, float* heading, float* height)
{
    SObject* body = m_pPhysicsObject;
    if (!body)
        return false;
    body->GetGeoPosition(true);
    const RVector3 p0 = body->GetWorldPosition();
    const RVector3 dv = targetPos - p0;
    const float dist = dv.Length();
    RVector3 fwd;
    body->GetForwardVector(fwd, false);
    const float t = targetVel.Length();
    // The floor keeps a body at rest from dividing by zero further down.
    float s = std::max(body->GetSpeed(), 0.1f);
    RVector3 aim;
    if (!SolveInterceptPoint(dv, targetVel, dist, t, s, aim)) {
        if (s >= m_fMaxSpeed)
            return false;
        // One second try at a higher speed: 8 against a target at 10 becomes 10.1, never above the
        // unit's maximum.
        s = s < 1.01f * t ? 1.01f * t : 1.01f * s;
        s = std::min(s, m_fMaxSpeed);
        if (!SolveInterceptPoint(dv, targetVel, dist, t, s, aim))
            return false;
    }
    // A target at rest skips this block, which also divides by its speed.
    if (t != 0.0f) {
        const float k = aim.Dot(fwd);
        const float aimLength = aim.Length();
        // k is how far the aim lies ahead along the nose, negative when behind. This case also
        // needs the target to be moving roughly the body's way.
        if (k < 0.0f && targetVel.Dot(fwd) >= 0.0f) {
            // The point lies astern: fall in alongside the target, on its
            // heading and at its height.
            if (0.5f * s <= t || dist <= 100.0f)
                s = s > 0.99f * t ? 0.99f * t : 0.99f * s;
            // Puts the aim one minute ahead at speed s: 18 against a level target at 20 gives 54,
            // and 20 * 54 is 18 * 60.
            const float scale = 60.0f * s / t;
            aim.Set(targetVel.x * scale, targetPos.y - p0.y, targetVel.z * scale);
        } else if (k >= 0.0f && dist < t && k < 0.999f * aimLength) {
            // Within a second of the point: ease onto it without hard turns.
            aim = aim * 0.05f + fwd * (0.95f * aimLength);
        }
    }
    *heading = GetVectorHeading(aim);
    *height = aim.y + p0.y;
    // Square of the seconds to the aim point, so 900 means 30 seconds and 3600 a minute. The speed
    // eases to the target's in those two steps; farther out it is pushed 1 percent further from
    // it.
    const float q = (float)aim.LengthSquared() / (s * s);
    if (q < 900.0f)
        s = t;
    else if (q < 3600.0f)
        s = (s + t) / 2.0f;
    else
        s = s >= t ? 1.01f * s : 0.99f * s;
    // Comes last so that it overrides the speeds above: beside a nearly still target the body
    // stops.
    if (t < 2.0f && dist < 100.0f)
        s = 0.0f;
    SPropulsion* prop = (SPropulsion*)m_pPropulsion;
    *throttle = prop ? prop->SpeedToThrottle(s) : 0.0f;
    return true;
}
