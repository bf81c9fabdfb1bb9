#pragma once

#include "engine/UPoint.h"
#include "engine/URect.h"
#include "ui/IHandler.h"

// The compositor: owner of every 2D element of the screen and the bottom
// handler of the stack, where mouse events end up and become overlay events.
// Every frame is drawn in full, so invalidation only raises a flag that the
// frame clears again.
class ICmpsitr : public IHandler
{
public:
    ICmpsitr();
    ~ICmpsitr() override;

    // Forget every pending redraw.
    void ClearDirty();
    // Mark the whole screen for redrawing.
    void InvalidateAll();
    // Mark a rectangle for redrawing.
    void MarkDirty(const URect& rect);
    bool IsRedrawPending() const { return m_bRedrawPending; }

    // Moves the game cursor: the point is clamped to the screen and, when it
    // changed, stored and reported to the top handler as a mouse move.
    // Nothing happens while the cursor is not enabled.
    static void MoveCursor(const UPoint& pt, bool shift, bool ctrl);
    static void EnableCursor(bool enabled) { c_bCursorEnabled = enabled; }
    static bool IsCursorEnabled() { return c_bCursorEnabled; }
    static UPoint GetCursorPos() { return UPoint { c_nPointerX, c_nPointerY }; }

    bool m_bRedrawPending = false;
    // Set by the render engine while it delivers its end-of-frame message;
    // invalidation meanwhile is logged as a warning.
    bool m_bLocked = false;

private:
    void WarnIfLocked() const;

    static bool c_bCursorEnabled;
    static int32_t c_nPointerX;
    static int32_t c_nPointerY;
};

extern ICmpsitr* g_pCmpsitr;
