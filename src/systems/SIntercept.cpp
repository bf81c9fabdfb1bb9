#include "systems/SIntercept.h"

#include "engine/RVector3.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObjectBase.h"

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

const double c_dPi = 3.141592653589793;

} // namespace

bool SolveLeadAngle(float* lead, float a, float b, float course, float bearing, float* ratio)
{
    if (a != 0.0f) {
        double theta = c_dPi - ((double)course - (double)bearing);
        if (theta > c_dPi)
            theta -= 2.0 * c_dPi;
        else if (theta < -c_dPi)
            theta += 2.0 * c_dPi;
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
        *ratio = std::numeric_limits<float>::infinity();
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

bool SolveDirectIntercept(const RVector3& relPos, const RVector3& targetVel, float range, float targetSpeed,
    float projectileSpeed, float* bearing, float* elevation, float* time)
{
    RVector3 aim;
    if (!SolveInterceptPoint(relPos, targetVel, range, targetSpeed, projectileSpeed, aim)) {
        *time = std::numeric_limits<float>::infinity();
        return false;
    }
    double b = std::atan2((double)aim.x, (double)aim.z);
    if (b < 0.0)
        b += 2.0 * c_dPi;
    const double flat = std::sqrt((double)aim.x * aim.x + (double)aim.z * aim.z);
    *bearing = (float)b;
    *elevation = (float)std::atan2((double)aim.y, flat);
    *time = (float)(std::sqrt(flat * flat + (double)aim.y * aim.y) / projectileSpeed);
    return true;
}

namespace {

// The low elevation that carries a shot at speed v over the horizontal
// distance x to the height h; false beyond reach.
bool LowElevation(double v, double x, double h, double g, double* theta)
{
    if (x <= 0.0) {
        *theta = h >= 0.0 ? c_dPi / 2.0 : -c_dPi / 2.0;
        return true;
    }
    const double v2 = v * v;
    const double disc = v2 * v2 - g * (g * x * x + 2.0 * h * v2);
    if (disc < 0.0)
        return false;
    *theta = std::atan((v2 - std::sqrt(disc)) / (g * x));
    return true;
}

} // namespace

bool SolveBallisticIntercept(float range, float targetHeight, float bearing, float targetCourse,
    float targetSpeed, float projectileSpeed, float* aimBearing, float* elevation, float* time)
{
    *time = std::numeric_limits<float>::infinity();
    if (!(projectileSpeed > 0.0f))
        return false;
    const double g = std::fabs((double)g_fGravity);
    // Where the target is now, and where it will be after the flight time:
    // a few rounds of aiming at the point the last flight time gives.
    const double x0 = range * std::sin((double)bearing), z0 = range * std::cos((double)bearing);
    const double vx = targetSpeed * std::sin((double)targetCourse),
                 vz = targetSpeed * std::cos((double)targetCourse);
    double t = 0.0, theta = 0.0, x = range, b = bearing;
    for (int i = 0; i < 8; ++i) {
        const double px = x0 + vx * t, pz = z0 + vz * t;
        x = std::sqrt(px * px + pz * pz);
        b = std::atan2(px, pz);
        if (!LowElevation(projectileSpeed, x, targetHeight, g, &theta))
            return false;
        const double c = std::cos(theta);
        t = c > 1e-6 ? x / (projectileSpeed * c) : std::fabs(targetHeight) / projectileSpeed;
    }
    if (b < 0.0)
        b += 2.0 * c_dPi;
    *aimBearing = (float)b;
    *elevation = (float)theta;
    *time = (float)t;
    return true;
}

float TraceTrajectory(const RVector3& gunPos, float bearing, float elevation, float projectileSpeed)
{
    (void)bearing;
    const double g = std::fabs((double)g_fGravity);
    const double up = projectileSpeed * std::sin((double)elevation);
    // The sea, or the ground under the gun when that is higher.
    double floor = 0.0;
    if (g_pEnviroMgr) {
        RVector3 normal;
        const double lon = SGeoPosition::XToLongitude(gunPos.x), lat = SGeoPosition::ZToLatitude(gunPos.z);
        floor = std::max(0.0, (double)g_pEnviroMgr->GetElevation(lon, lat, &normal));
    }
    const double h = (double)gunPos.y - floor;
    if (h < 0.0)
        return 0.0f;
    return (float)((up + std::sqrt(up * up + 2.0 * g * h)) / g);
}
