/*
 * Keeps a screen rectangle's place, visibility and priority, tells the compositor what to redraw
 * when they change, and passes mouse events on. An event reaches either a control or a handler, as
 * EventControl decides. The compositor and the owner both hold pointers to the overlay, and its
 * destructor takes it out of both. Global objects are checked before use, so an overlay also works
 * with no compositor.
 */
#include "ui/IOverlay.h"

#include "engine/PClock.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IHandler.h"

// OVERLAY_VISIBLE is not set by either constructor: an overlay stays hidden until Show(true).
IOverlay::IOverlay(const UPoint& pt, int32_t width, int32_t height, int32_t priority, IControl* owner)
    : m_nPriority(priority)
    , m_pOwner(owner)
    , m_nFlags(OVERLAY_CLICKABLE)
{
    m_rBounds.Set(pt.x, pt.y, pt.x + width, pt.y + height);
}

IOverlay::IOverlay(const URect& rect, int32_t priority, IControl* owner, bool clickable)
    : m_nPriority(priority)
    , m_rBounds(rect)
    , m_pOwner(owner)
    , m_nFlags(clickable ? OVERLAY_CLICKABLE : 0)
{
}

IOverlay::~IOverlay()
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->RemoveOverlay(this);
    if (m_pOwner != nullptr)
        m_pOwner->RemoveOverlay(this);
}

void IOverlay::Draw(const URect& clip)
{
    (void)clip;
}

void IOverlay::SetLocation(const UPoint& pt)
{
    MoveTo(pt);
}

void IOverlay::Offset(const UPoint& delta)
{
    MoveTo(UPoint { m_rBounds.left + delta.x, m_rBounds.top + delta.y });
}

void IOverlay::SetHilite(bool hilited)
{
    (void)hilited;
}

void IOverlay::MoveTo(const UPoint& pt)
{
    if (pt.x == m_rBounds.left && pt.y == m_rBounds.top)
        return;
    URect moved = m_rBounds;
    moved.Offset(pt.x - m_rBounds.left, pt.y - m_rBounds.top);
    // The compositor is given the old and the new rectangle while m_rBounds still holds the old
    // one. Moving 10, 10, 30, 20 to (15, 10) passes 15, 10, 35, 20 as the new one. A hidden
    // overlay just takes its new place.
    if (IsVisible() && g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateMove(this, m_rBounds, moved);
    m_rBounds = moved;
}

void IOverlay::Resize(int32_t width, int32_t height)
{
    URect resized;
    resized.Set(m_rBounds.left, m_rBounds.top, m_rBounds.left + width, m_rBounds.top + height);
    if (IsVisible() && g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateResize(this, m_rBounds, resized);
    m_rBounds = resized;
}

void IOverlay::NoteClick()
{
    if (m_pOwner == nullptr)
        return;
    const uint32_t now = g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
    // Unsigned subtraction stays right when the clock wraps: a press at 0xFFFFFF00 and one at 0x20
    // are 288 ms apart, still a double click.
    const bool within = now - m_nLastPress < DOUBLE_CLICK_TIME;
    // After a long pause, presses at 1000, 1200 and 1400 ms give a single click, a double click
    // and a repeat click; one at 2000 clears both flags. The flags belong to the owner, but the
    // time of the last press is kept for each overlay.
    if (within && m_pOwner->m_bDoubleClick) {
        m_pOwner->m_bRepeatClick = true;
    } else {
        m_pOwner->m_bDoubleClick = within;
        m_pOwner->m_bRepeatClick = false;
    }
    m_nLastPress = now;
}

// Returns the control with a null handler, or null with a handler. That handler is null too when
// there is no top handler, so callers must test it.
IControl* IOverlay::EventControl(IHandler** handler) const
{
    *handler = nullptr;
    if (m_pOwner != nullptr && m_pOwner->IsShown())
        return m_pOwner;
    if (g_pCmpsitr != nullptr)
        *handler = g_pCmpsitr->GetLayerHandler(m_nLayer);
    if (*handler == nullptr)
        *handler = m_pHandler;
    if (*handler == nullptr)
        *handler = g_pTopHandler;
    return nullptr;
}

bool IOverlay::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // The click is noted before it is passed on, so the control's button method finds the double
    // and repeat flags already set for this press.
    NoteClick();
    IHandler* handler = nullptr;
    if (IControl* control = EventControl(&handler)) {
        // Button 1 is the right one and 2 the middle one; any other number counts as left.
        if (button == 1)
            control->DoRButtonDown(this, pt, shift, ctrl);
        else if (button == 2)
            control->DoMButtonDown(this, pt, shift, ctrl);
        else
            control->DoLButtonDown(this, pt, shift, ctrl);
        return true;
    }
    if (handler != nullptr)
        handler->DoOverlayDown(this, pt, button, shift, ctrl);
    // A handler may have been told of the press, but the result is true only when a control took
    // it.
    return false;
}

bool IOverlay::DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    IHandler* handler = nullptr;
    if (IControl* control = EventControl(&handler)) {
        if (button == 1)
            control->DoRButtonUp(this, pt, shift, ctrl);
        else if (button == 2)
            control->DoMButtonUp(this, pt, shift, ctrl);
        else
            control->DoLButtonUp(this, pt, shift, ctrl);
        return true;
    }
    if (handler != nullptr)
        handler->DoOverlayUp(this, pt, button, shift, ctrl);
    return false;
}

bool IOverlay::DoMouseOver(const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    IHandler* handler = nullptr;
    // Unlike a press, a move returns the receiver's own answer.
    if (IControl* control = EventControl(&handler))
        return control->DoMouseOver(this, pt, inside, shift, ctrl);
    return handler != nullptr && handler->DoOverlayMove(this, pt, inside, shift, ctrl);
}

bool IOverlay::DoMouseWheel(const UPoint& pt, int32_t amount, bool shift, bool ctrl)
{
    IHandler* handler = nullptr;
    if (IControl* control = EventControl(&handler)) {
        control->DoMouseWheel(this, pt, amount, shift, ctrl);
        return true;
    }
    if (handler != nullptr)
        handler->DoOverlayWheel(this, pt, amount, shift, ctrl);
    return false;
}

bool IOverlay::HitTest(const UPoint& pt)
{
    // Neither the visible nor the clickable flag is looked at here; a caller that cares must test
    // them itself.
    return m_rBounds.Contains(pt);
}

void IOverlay::Show(bool shown)
{
    if (IsVisible() == shown)
        return;
    SetFlag(OVERLAY_VISIBLE, shown);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateOverlay(this);
}

void IOverlay::SetPriority(int32_t priority)
{
    // The priority is held within -128 to 127 before the comparison, so asking for 200 when it is
    // already 127 redraws nothing.
    if (priority < -128)
        priority = -128;
    if (priority > 127)
        priority = 127;
    if (priority == m_nPriority)
        return;
    m_nPriority = priority;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateOverlay(this);
}

void IOverlay::SetBounds(const URect& rect)
{
    MoveTo(UPoint { rect.left, rect.top });
    Resize(rect.Width(), rect.Height());
}

void IOverlay::Refresh(bool flag)
{
    (void)flag;
    if (IsVisible() && g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateOverlayRect(this, m_rBounds);
}

void IOverlay::SetClickable(bool clickable)
{
    SetFlag(OVERLAY_CLICKABLE, clickable);
}

void IOverlay::NotifyHover(bool entering)
{
    // Hover skips both the owner control and the layer's handler.
    IHandler* handler = m_pHandler != nullptr ? m_pHandler : g_pTopHandler;
    if (handler != nullptr)
        handler->DoOverlayHover(this, entering);
}

void IOverlay::DrawClipped(const URect& rect)
{
    if (!IsVisible())
        return;
    URect common;
    // An inside-out rectangle is dropped before the intersection. Otherwise Draw gets just the
    // shared part: bounds 0, 0, 100, 100 and a rect 50, 50, 200, 200 give 50, 50, 100, 100.
    if (m_rBounds.right < m_rBounds.left || m_rBounds.bottom < m_rBounds.top)
        return;
    if (m_rBounds.Intersect(rect, &common))
        Draw(common);
}
