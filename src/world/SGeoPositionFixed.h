#pragma once

#include <cstdint>

class PFile;
class RVector3;
class SGeoPosition;

// The older, shorter forms of positions the front end's scenario files use:
// angles as signed 32-bit fixed numbers (2^30 units are 180 degrees) and
// unit vectors as three 16-bit numbers, all big-endian.
constexpr double FIXED_ANGLE_UNITS_PER_DEGREE = 1073741824.0 / 180.0;

// Degrees times the units per degree, truncated.
int32_t DegreesToFixedAngle(double degrees);
double FixedAngleToDegrees(int32_t units);
// Reads one fixed angle into degrees; returns 4.
int ReadFixedAngle(PFile& file, double& degrees);
// 16 bytes: latitude and longitude as fixed angles, then the height as a
// big-endian double. The reader takes them in the same order, refuses a
// height that is not a number and puts the position's local frame in step.
int SaveFixedPosition(const SGeoPosition& position, PFile& file);
int LoadFixedPosition(SGeoPosition& position, PFile& file);
// 6 bytes: x, y and z times 32767, truncated, as 16-bit numbers.
int WriteUnitVector(PFile& file, const RVector3& v);
