#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "ui/IOverlay.h"

class UProfile;

// Edge colours of a bevel, in this order, then the two highlight steps.
enum EBevelColor : int32_t {
    BEVEL_LEFT_LEFT = 0,
    BEVEL_LEFT_RIGHT,
    BEVEL_TOP_TOP,
    BEVEL_TOP_BOTTOM,
    BEVEL_RIGHT_LEFT,
    BEVEL_RIGHT_RIGHT,
    BEVEL_BOTTOM_TOP,
    BEVEL_BOTTOM_BOTTOM,
    BEVEL_DX,
    BEVEL_DY,
    BEVEL_COLOR_COUNT
};

// A double frame of eight edge colours.
class IBevel : public IOverlay
{
public:
    IBevel(const URect& rect, const UColor colors[BEVEL_COLOR_COUNT], int32_t priority, IControl* owner,
        bool clickable);

    void Draw(const URect& clip) override;
    void SetHilite(bool hilited) override;

    // "BevelBounds" and, when present, the ten colours; false without it.
    static bool ReadBevel(
        UProfile& profile, const char* section, UColor colors[BEVEL_COLOR_COUNT], URect& out);

    UColor m_aColors[BEVEL_COLOR_COUNT];
};

// An invisible slot in the drawing order at which a handler or a control
// draws its own primitives.
class IPrimOvly : public IOverlay
{
public:
    IPrimOvly(const URect& rect, int32_t priority, IHandler* handler, IControl* owner);

    void Draw(const URect& clip) override;
};
