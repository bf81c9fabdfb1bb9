/*
 * Draws a raised or sunken frame around a rectangle, and provides an overlay that leaves its
 * drawing to someone else. ReadBevel fetches the bounds and colours from a layout profile, the
 * constructor copies the colours, and Draw turns them into eight lines. SetHilite alters those
 * stored colours in place, so its effect shows at the next Draw. The second overlay passes its
 * priority to a handler or, failing that, to its owner.
 */
#include "ui/IBevel.h"
#include "ui/ILayoutValues.h"

#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IControl.h"
#include "ui/IHandler.h"

namespace {

// Entry i names the key read into colour i, so the order must match the BEVEL_ constants that
// index the colours in Draw and SetHilite.
const char* const c_aColorKeys[BEVEL_COLOR_COUNT]
    = { "ColorLeftLeft", "ColorLeftRight", "ColorTopTop", "ColorTopBottom", "ColorRightLeft",
          "ColorRightRight", "ColorBottomTop", "ColorBottomBottom", "ColorDx", "ColorDy" };

} // namespace

IBevel::IBevel(const URect& rect, const UColor colors[BEVEL_COLOR_COUNT], int32_t priority, IControl* owner,
    bool clickable)
    : IOverlay(rect, priority, owner, clickable)
{
    for (int i = 0; i < BEVEL_COLOR_COUNT; ++i)
        m_aColors[i] = colors[i];
}

// Returns false without touching the colours when the section gives no bounds.
bool IBevel::ReadBevel(UProfile& profile, const char* section, UColor colors[BEVEL_COLOR_COUNT], URect& out)
{
    if (!GetLayoutRect(profile, section, "BevelBounds", &out, 1.0f))
        return false;
    for (int i = 0; i < BEVEL_COLOR_COUNT; ++i) {
        // A fresh zero for each key, so that no colour carries over from the key before.
        UColor c(0u);
        profile.GetColor(section, c_aColorKeys[i], &c);
        colors[i] = c;
    }
    return true;
}

void IBevel::Draw(const URect& clip)
{
    (void)clip;
    if (g_pEngine == nullptr)
        return;
    const int32_t L = m_rBounds.left, T = m_rBounds.top, R = m_rBounds.right, B = m_rBounds.bottom;
    struct Line
    {
        int colour;
        int32_t x0, y0, x1, y1;
    };
    // Two nested frames, one pixel apart. With L 10, T 20 and R 110, the outer top line runs from
    // (10, 21) to (111, 21) and the inner one from (11, 22) to (110, 22).
    const Line lines[8] = {
        { BEVEL_TOP_TOP, L, T + 1, R + 1, T + 1 },
        { BEVEL_RIGHT_RIGHT, R + 1, T, R + 1, B },
        { BEVEL_BOTTOM_BOTTOM, R + 1, B, L, B },
        { BEVEL_LEFT_LEFT, L + 1, B - 1, L + 1, T + 1 },
        { BEVEL_TOP_BOTTOM, L + 1, T + 2, R, T + 2 },
        { BEVEL_RIGHT_LEFT, R, T + 2, R, B - 1 },
        { BEVEL_BOTTOM_TOP, R, B - 1, L + 2, B - 1 },
        { BEVEL_LEFT_RIGHT, L + 2, B - 1, L + 2, T + 2 },
    };
    g_pEngine->SetAlphaBlendEnable(false);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    for (const Line& line : lines) {
        g_pEngine->SetColor(&m_aColors[line.colour]);
        g_pEngine->AddVertex(line.x0, line.y0, 0.0f, 0.0f);
        g_pEngine->AddVertex(line.x1, line.y1, 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
}

// Shifts the stored colours, so calls must alternate: two calls with true in a row add the step
// twice, and one with false takes back only one. The left and top edges use BEVEL_DX, the right
// and bottom edges BEVEL_DY.
void IBevel::SetHilite(bool hilited)
{
    static const int lighter[4] = { BEVEL_LEFT_LEFT, BEVEL_LEFT_RIGHT, BEVEL_TOP_TOP, BEVEL_TOP_BOTTOM };
    static const int darker[4]
        = { BEVEL_RIGHT_RIGHT, BEVEL_RIGHT_LEFT, BEVEL_BOTTOM_BOTTOM, BEVEL_BOTTOM_TOP };
    for (int i = 0; i < 4; ++i) {
        if (hilited) {
            m_aColors[lighter[i]].Add(m_aColors[BEVEL_DX]);
            m_aColors[darker[i]].Add(m_aColors[BEVEL_DY]);
        } else {
            m_aColors[lighter[i]].Subtract(m_aColors[BEVEL_DX]);
            m_aColors[darker[i]].Subtract(m_aColors[BEVEL_DY]);
        }
    }
}

IPrimOvly::IPrimOvly(const URect& rect, int32_t priority, IHandler* handler, IControl* owner)
    : IOverlay(rect, priority, owner, true)
{
    m_pHandler = handler;
    // The base constructor is told the overlay is clickable; the flag is taken away again here,
    // leaving it visible only.
    m_nFlags = (m_nFlags | OVERLAY_VISIBLE) & ~OVERLAY_CLICKABLE;
}

// The handler comes first and the owner is asked only when there is none. With neither, nothing is
// drawn.
void IPrimOvly::Draw(const URect& clip)
{
    (void)clip;
    if (m_pHandler != nullptr)
        m_pHandler->DoDrawPrim(m_nPriority);
    else if (m_pOwner != nullptr)
        m_pOwner->DoDrawPrim(m_nPriority);
}
