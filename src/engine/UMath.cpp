/*
 * Pure arithmetic on doubles: three-point interpolation and angle reduction, with no state kept
 * between calls.
 */
#include "engine/UMath.h"

#include <cmath>

double QuadInterpolate(double p0, double p1, double p2, double t)
{
    const double a = p1 - p0;
    const double b = p2 - p1;
    const double c = b - a;
    return p1 + ((c * t + b + a) * t) / 2.0;
}

double WrapAngleSigned(double a)
{
    const double twoPi = 2.0 * M_PI;
    // The floor counts whole turns: 3*pi/2 gives floor(1.25) = 1, so the result is -pi/2.
    return a - std::floor(a / twoPi + 0.5) * twoPi;
}
