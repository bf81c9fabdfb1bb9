#include "systems/SIntercept.h"

#include "engine/RVector3.h"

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
