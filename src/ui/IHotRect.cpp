/*
 * An invisible control that turns mouse presses over a rectangle into change and actuate
 * notifications, with an optional cursor of its own and an optional slide value telling how far
 * from the middle the pointer pushes. One overlay, m_pHit, supplies the area and the mouse events,
 * and the bits in m_nFlags carry the state from one event to the next. A press captures the mouse
 * and computes the slide, moves update it, and the release notifies, actuates and resets it. The
 * cursor found on entry is saved and put back on leaving or destruction.
 */
#include "ui/IHotRect.h"

#include <cstring>

#include "engine/UNumberedProfile.h"
#include "engine/UProfile.h"
#include "ui/IDialog.h"
#include "ui/ILayoutValues.h"
#include "ui/IOverlay.h"

namespace {

// Tells whether the cursor now in use is still the one this control applied: same image object,
// same part of the image and same hot spot.
bool SameCursor(const ICmpsitr::Cursor& a, const ICmpsitr::Cursor& b)
{
    return a.m_spImage.Get() == b.m_spImage.Get() && a.uv.left == b.uv.left && a.uv.top == b.uv.top
        && a.uv.right == b.uv.right && a.uv.bottom == b.uv.bottom && a.hotX == b.hotX && a.hotY == b.hotY;
}

// The push of one axis: the pointer's distance from the middle, nothing
// within a twentieth of the length either side, full at the ends.
float SlideAmount(int32_t offset, int32_t length)
{
    // For a length of 100, half is 50, dead is 5 and range is 45: offset 52 gives 0, offset 95
    // gives (45 - 5) / 45 = 0.89, and offsets 0 and 100 give -1 and 1. Offsets outside the length
    // are not clamped.
    const int32_t half = length / 2;
    const int32_t dead = length / 20;
    const int32_t range = half - dead;
    // A rectangle under two pixels long has no room to push.
    if (range <= 0)
        return 0.0f;
    const int32_t p = offset - half;
    if (p > dead)
        return static_cast<float>(p - dead) / static_cast<float>(range);
    if (p < -dead)
        return static_cast<float>(p + dead) / static_cast<float>(range);
    return 0.0f;
}

} // namespace

IHotRect::IHotRect(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    URect bounds = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    int priority = 1;
    GetLayoutInt(profile, section, "Priority", &priority, 1);
    bool right = false;
    profile.GetBool(section, "RightMouse", &right, false);
    if (right)
        m_nFlags |= HOTRECT_RIGHT_MOUSE;
    if (m_Cursor.Read(profile, section, 0))
        m_nFlags |= HOTRECT_HAS_CURSOR;
    char slide[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Slide", slide, "", sizeof(slide))) {
        // The length test keeps the loop within the text and rules out longer words. Setting bit
        // 0x20 turns 'H' (0x48) into 'h' (0x68), so case does not matter; any other value makes
        // the slide vertical.
        bool horizontal = std::strlen(slide) == 10;
        for (int i = 0; horizontal && i < 10; ++i)
            horizontal = (slide[i] | 0x20) == "horizontal"[i];
        m_nFlags |= horizontal ? HOTRECT_SLIDE_HORIZONTAL : HOTRECT_SLIDE_VERTICAL;
        if (m_nFlags & HOTRECT_HAS_CURSOR) {
            // The second cursor shares the first one's image.
            m_SlideCursor = m_Cursor;
            m_SlideCursor.Read(profile, section, 2);
        }
    }
    // The overlay is given both to the compositor and to this control's overlay list. m_pHit is a
    // further pointer to it, used to recognise its events.
    m_pHit = new IOverlay(bounds, priority, this, true);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pHit);
    AddOverlay(m_pHit);
    if (show)
        Show(true);
}

IHotRect::~IHotRect()
{
    if ((m_nFlags & HOTRECT_HAS_CURSOR) && m_SavedCursor.m_spImage) {
        ICmpsitr::Cursor now;
        ICmpsitr::SaveCursor(now);
        // The saved cursor is restored only while one of this control's own cursors is in use, so
        // a cursor set by someone else in the meantime stays.
        if (SameCursor(now, m_Cursor) || (IsSliding() && SameCursor(now, m_SlideCursor)))
            ICmpsitr::ApplyCursor(m_SavedCursor);
    }
    // The capture has to go before the overlay does, or the compositor would hold on to a deleted
    // one. The null test is needed because with no capture and no overlay the two pointers would
    // be equal.
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() == m_pHit && m_pHit != nullptr)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_pHit = nullptr;
}

void IHotRect::Move(const UPoint& offset)
{
    if (m_pHit != nullptr)
        m_pHit->Offset(offset);
}

void IHotRect::MoveTo(const UPoint& pt)
{
    if (m_pHit != nullptr)
        m_pHit->SetLocation(pt);
}

void IHotRect::Resize(int32_t width, int32_t height)
{
    if (m_pHit != nullptr)
        m_pHit->SetSize(width, height);
}

void IHotRect::ShowOverlays(bool shown)
{
    // A hidden rectangle forgets that the pointer was inside, so the first move after it is shown
    // again counts as a new entry and applies the cursor.
    if (!shown)
        m_nFlags &= ~HOTRECT_INSIDE;
    IControl::ShowOverlays(shown);
}

const ICmpsitr::Cursor& IHotRect::CursorAt(const UPoint& pt) const
{
    if (m_pHit == nullptr)
        return m_Cursor;
    const URect& r = m_pHit->m_rBounds;
    // The second cursor belongs to the right or lower half. With left = 50 and a width of 200, x =
    // 150 still gives the first cursor and x = 151 the second.
    if (m_nFlags & HOTRECT_SLIDE_HORIZONTAL)
        return pt.x - r.left > r.Width() / 2 ? m_SlideCursor : m_Cursor;
    if (m_nFlags & HOTRECT_SLIDE_VERTICAL)
        return pt.y - r.top > r.Height() / 2 ? m_SlideCursor : m_Cursor;
    return m_Cursor;
}

void IHotRect::UpdateSlide(const UPoint& pt)
{
    if (m_pHit == nullptr)
        return;
    const URect& r = m_pHit->m_rBounds;
    if (m_nFlags & HOTRECT_SLIDE_HORIZONTAL)
        m_fSlide = SlideAmount(pt.x - r.left, r.Width());
    else if (m_nFlags & HOTRECT_SLIDE_VERTICAL)
        m_fSlide = -SlideAmount(pt.y - r.top, r.Height());
}

void IHotRect::Press(IOverlay* overlay, const UPoint& pt, bool right)
{
    m_nFlags |= HOTRECT_PRESSED;
    if (right)
        m_nFlags |= HOTRECT_RIGHT_PRESS;
    else
        m_nFlags &= ~HOTRECT_RIGHT_PRESS;
    // With the mouse captured, the release comes to this overlay even when the pointer has left
    // the rectangle.
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    // The slide is computed before the notification, so whoever reacts to it reads the value of
    // this press.
    UpdateSlide(pt);
    NotifyChange();
}

void IHotRect::Release()
{
    m_nFlags &= ~(HOTRECT_PRESSED | HOTRECT_RIGHT_PRESS);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    Actuate();
    // The slide is reset last, so it can still be read during NotifyChange and Actuate.
    m_fSlide = 0.0f;
}

void IHotRect::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    if (overlay != m_pHit || !IsEnabled())
        return;
    Press(overlay, pt, false);
}

void IHotRect::DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    if (overlay != m_pHit || !IsEnabled() || !(m_nFlags & HOTRECT_RIGHT_MOUSE))
        return;
    Press(overlay, pt, true);
}

void IHotRect::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (overlay != m_pHit || !IsEnabled() || !(m_nFlags & HOTRECT_PRESSED))
        return;
    Release();
}

void IHotRect::DoRButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    // Tests the right-press bit and not just HOTRECT_PRESSED, so letting go of the right button
    // does not end a press made with the left one.
    if (overlay != m_pHit || !IsEnabled() || !(m_nFlags & HOTRECT_RIGHT_PRESS))
        return;
    Release();
}

bool IHotRect::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    if (overlay != m_pHit || !IsEnabled())
        return false;
    const bool pressed = (m_nFlags & HOTRECT_PRESSED) != 0;
    const bool hasCursor = (m_nFlags & HOTRECT_HAS_CURSOR) != 0;
    if (inside && !(m_nFlags & HOTRECT_INSIDE)) {
        m_nFlags |= HOTRECT_INSIDE;
        if (hasCursor) {
            // Saved on entry only. Saving on later moves would store this control's own cursor,
            // and leaving could not bring the earlier one back.
            ICmpsitr::SaveCursor(m_SavedCursor);
            ICmpsitr::ApplyCursor(CursorAt(pt));
        }
        if (pressed && IsSliding())
            UpdateSlide(pt);
        if (pressed)
            NotifyChange();
    } else if (inside) {
        // Moves inside matter only to a sliding rectangle, where crossing the middle changes the
        // cursor and a held button changes the push.
        if (IsSliding()) {
            if (hasCursor)
                ICmpsitr::ApplyCursor(CursorAt(pt));
            if (pressed) {
                UpdateSlide(pt);
                NotifyChange();
            }
        }
    } else if (m_nFlags & HOTRECT_INSIDE) {
        // Leaving stops the push but keeps HOTRECT_PRESSED, so coming back with the button still
        // held resumes it in the entry branch.
        m_nFlags &= ~HOTRECT_INSIDE;
        m_fSlide = 0.0f;
        if (hasCursor && m_SavedCursor.m_spImage)
            ICmpsitr::ApplyCursor(m_SavedCursor);
        if (pressed)
            NotifyChange();
    }
    return true;
}

IControl* IHotRect::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IHotRect* rect = new IHotRect(profile, section, true);
    // The control joins the dialog, which sets its handler, before its key command is read. The
    // returned pointer is not a transfer of ownership: the dialog's DeleteControls deletes the
    // control.
    dialog->AddControl(rect);
    dialog->ReadControlKeyCmd(profile, section, rect);
    return rect;
}
