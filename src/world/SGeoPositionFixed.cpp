/*
 * Converts angles between degrees and clamped 32-bit integers and moves positions and unit vectors
 * through big-endian files with them. SaveFixedPosition and LoadFixedPosition mirror each other
 * field by field, so a change to one needs the same change in the other. The returned byte counts
 * are constants and say nothing about whether the file call succeeded.
 */
#include "world/SGeoPositionFixed.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SGeoPosition.h"

#include <cmath>

int32_t DegreesToFixedAngle(double degrees)
{
    const double units = degrees * FIXED_ANGLE_UNITS_PER_DEGREE;
    // Written as a negation so that NaN also ends here, since casting NaN or an out-of-range
    // double to an integer is undefined. 180 degrees gives 1073741824; the clamps are reached near
    // 360.
    if (!(units > -2147483648.0))
        return INT32_MIN;
    if (!(units < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(units);
}

double FixedAngleToDegrees(int32_t units)
{
    return static_cast<double>(units) / FIXED_ANGLE_UNITS_PER_DEGREE;
}

int ReadFixedAngle(PFile& file, double& degrees)
{
    int32_t units = 0;
    ReadBigEndian(&file, &units);
    degrees = FixedAngleToDegrees(units);
    return 4;
}

int SaveFixedPosition(const SGeoPosition& position, PFile& file)
{
    WriteBigEndian32(&file, DegreesToFixedAngle(position.GetLatitude()));
    WriteBigEndian32(&file, DegreesToFixedAngle(position.GetLongitude()));
    WriteStateDouble(&file, position.GetHeight());
    return 16;
}

int LoadFixedPosition(SGeoPosition& position, PFile& file)
{
    double latitude = 0.0;
    double longitude = 0.0;
    double height = 0.0;
    ReadFixedAngle(file, latitude);
    ReadFixedAngle(file, longitude);
    ReadStateDouble(&file, &height);
    // Fixed angles are always finite; the height is taken as it is only when
    // it is a number.
    if (!std::isfinite(height)) {
        LogPrintf("LoadFixedPosition: the height is not a number; 0 is taken\n");
        height = 0.0;
    }
    // Set takes longitude first, although the file holds latitude first.
    position.Set(longitude, latitude, height);
    position.UpdateLocal();
    return 16;
}

int WriteUnitVector(PFile& file, const RVector3& v)
{
    const float parts[3] = { v.x, v.y, v.z };
    for (float part : parts) {
        // Clamping keeps the product within int16_t: 0.5 gives 16383.5, stored as 16383, and 1.2
        // is stored as 32767.
        const float scaled = std::isfinite(part) ? std::fmax(-1.0f, std::fmin(1.0f, part)) * 32767.0f : 0.0f;
        const int16_t value = static_cast<int16_t>(scaled);
        WriteBigEndian16(&file, &value);
    }
    return 6;
}
