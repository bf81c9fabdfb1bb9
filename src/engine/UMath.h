#pragma once

// The parabola through (-1, p0), (0, p1), (1, p2), evaluated at t (three-point
// interpolation, as in Meeus' Astronomical Algorithms).
double QuadInterpolate(double p0, double p1, double p2, double t);
// An angle wrapped into [-pi, pi).
double WrapAngleSigned(double a);
