#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "engine/URect.h"

class UProfile;

// Coordinates and numbers read from layout files are kept within this
// magnitude, far beyond any screen, so that sums and differences of them
// (widths, offsets, centres) stay inside 32 bits whatever a file says.
constexpr int32_t LAYOUT_VALUE_MAX = 1 << 28;
constexpr float LAYOUT_FLOAT_MAX = 1.0e7f;

int32_t ClampLayoutValue(int64_t value);
// Not a number gives 0.
float ClampLayoutFloat(float value);
int32_t ClampLayoutPixel(double value);

// The profile getters with the value kept in range (same results otherwise).
bool GetLayoutInt(UProfile& profile, const char* section, const char* key, int* out, int def);
bool GetLayoutFloat(UProfile& profile, const char* section, const char* key, float* out, float def);
bool GetLayoutFloatPair(
    UProfile& profile, const char* section, const char* key, float* a, float* b, float scale);
bool GetLayoutRect(UProfile& profile, const char* section, const char* key, URect* out, float scale);
bool GetLayoutPoint(UProfile& profile, const char* section, const char* key, UPoint* out);
