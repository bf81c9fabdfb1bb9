/*
 * Limits the numbers that layouts supply. Each getter lets the profile write its result first,
 * then clamps it in place and passes on whether the key was found.
 */
#include "ui/ILayoutValues.h"

#include "engine/UProfile.h"

// The 64-bit parameter lets a caller pass a sum that overflows 32 bits: 300000000 comes back as
// 268435456, which is 1 << 28.
int32_t ClampLayoutValue(int64_t value)
{
    if (value < -LAYOUT_VALUE_MAX)
        return -LAYOUT_VALUE_MAX;
    if (value > LAYOUT_VALUE_MAX)
        return LAYOUT_VALUE_MAX;
    return static_cast<int32_t>(value);
}

float ClampLayoutFloat(float value)
{
    // Only NaN differs from itself, and it would pass both comparisons below.
    if (!(value == value))
        return 0.0f;
    if (value < -LAYOUT_FLOAT_MAX)
        return -LAYOUT_FLOAT_MAX;
    if (value > LAYOUT_FLOAT_MAX)
        return LAYOUT_FLOAT_MAX;
    return value;
}

int32_t ClampLayoutPixel(double value)
{
    // NaN and the range are dealt with before the cast, which is undefined for values int32_t
    // cannot hold. The cast drops the fraction, so 12.7 gives 12.
    if (!(value == value))
        return 0;
    if (value < -LAYOUT_VALUE_MAX)
        return -LAYOUT_VALUE_MAX;
    if (value > LAYOUT_VALUE_MAX)
        return LAYOUT_VALUE_MAX;
    return static_cast<int32_t>(value);
}

bool GetLayoutInt(UProfile& profile, const char* section, const char* key, int* out, int def)
{
    const bool found = profile.GetInt(section, key, out, def);
    // The default is clamped too, not only a value that was found.
    if (out != nullptr)
        *out = ClampLayoutValue(*out);
    return found;
}

bool GetLayoutFloat(UProfile& profile, const char* section, const char* key, float* out, float def)
{
    const bool found = profile.GetFloat(section, key, out, def);
    if (out != nullptr)
        *out = ClampLayoutFloat(*out);
    return found;
}

bool GetLayoutFloatPair(
    UProfile& profile, const char* section, const char* key, float* a, float* b, float scale)
{
    const bool found = profile.GetFloatPair(section, key, a, b, scale);
    if (a != nullptr)
        *a = ClampLayoutFloat(*a);
    if (b != nullptr)
        *b = ClampLayoutFloat(*b);
    return found;
}

bool GetLayoutRect(UProfile& profile, const char* section, const char* key, URect* out, float scale)
{
    const bool found = profile.GetRect(section, key, out, scale);
    // When the key is missing, the caller's rectangle is left as it stands after the call.
    if (found && out != nullptr)
        out->Set(ClampLayoutValue(out->left), ClampLayoutValue(out->top), ClampLayoutValue(out->right),
            ClampLayoutValue(out->bottom));
    return found;
}

bool GetLayoutPoint(UProfile& profile, const char* section, const char* key, UPoint* out)
{
    const bool found = profile.GetPoint(section, key, out);
    if (found && out != nullptr) {
        out->x = ClampLayoutValue(out->x);
        out->y = ClampLayoutValue(out->y);
    }
    return found;
}
