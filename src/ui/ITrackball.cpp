/*
 * Turns mouse drags and the wheel over a rectangle into a yaw, an elevation or pitch, and a
 * distance that the owner can read. The button handlers just set and clear drag flags, capture the
 * mouse and hold the pointer; DoUpdate then applies the mouse movement to the values while a flag
 * is set. Turning and zooming can be held together, and TRACKBALL_ZOOMING decides which of them
 * gets the movement. Changes are reported through NotifyChange, and the end of the last held drag
 * through Actuate.
 */
#include "ui/ITrackball.h"

#include <algorithm>
#include <cmath>

#include "engine/PMouse.h"
#include "engine/UNumberedProfile.h"
#include "ui/IDialog.h"
#include "ui/ILayoutValues.h"
#include "ui/IOverlay.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;
// A quarter of a degree per pixel dragged.
constexpr float TURN_PER_PIXEL = PI / 180.0f * 0.25f;

// The upper bound is applied last, so it wins if the two are reversed.
float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

ITrackball::ITrackball(UProfile& profile, const char* section)
    : IControl(profile, section)
{
    URect bounds = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    int priority = 1;
    GetLayoutInt(profile, section, "Priority", &priority, 1);
    if (m_HoverCursor.Read(profile, section, 0))
        m_nFlags |= TRACKBALL_HOVER_CURSOR;
    // The turning and the zooming cursor are the same numbered keys.
    m_RotateCursor.m_spImage = m_HoverCursor.m_spImage;
    // The hover picture was copied in first, so a section without cursor keys of its own for
    // dragging still shows the hover cursor while turning and zooming.
    if (m_RotateCursor.Read(profile, section, 2) || m_RotateCursor.m_spImage)
        m_nFlags |= TRACKBALL_ROTATE_CURSOR | TRACKBALL_ZOOM_CURSOR;
    m_ZoomCursor = m_RotateCursor;
    float degrees = 0.0f;
    GetLayoutFloat(profile, section, "Yaw", &degrees, 0.0f);
    // Layout angles are in degrees and the fields in radians: 90 becomes about 1.571.
    m_fYaw = degrees * PI / 180.0f;
    GetLayoutFloat(profile, section, "Distance", &m_fDistance, 0.0f);
    // The presence of "ElevationMin" selects elevation; "PitchMin" is looked at only without it.
    // Both modes share m_fMin, m_fMax and m_fElevation, in layout units for elevation and in
    // radians for pitch. With neither key, vertical dragging does not tilt.
    if (GetLayoutFloat(profile, section, "ElevationMin", &m_fMin, 0.0f)) {
        m_nFlags |= TRACKBALL_ELEVATION;
        GetLayoutFloat(profile, section, "Elevation", &m_fElevation, 0.0f);
        GetLayoutFloat(profile, section, "ElevationMax", &m_fMax, 100.0f);
    } else if (GetLayoutFloat(profile, section, "PitchMin", &degrees, 0.0f)) {
        m_nFlags |= TRACKBALL_PITCH;
        m_fMin = degrees * PI / 180.0f;
        GetLayoutFloat(profile, section, "Pitch", &degrees, 0.0f);
        m_fElevation = degrees * PI / 180.0f;
        GetLayoutFloat(profile, section, "PitchMax", &degrees, 0.0f);
        m_fMax = degrees * PI / 180.0f;
    }
    GetLayoutFloat(profile, section, "DistanceMin", &m_fDistanceMin, 0.0f);
    GetLayoutFloat(profile, section, "DistanceMax", &m_fDistanceMax, 0.0f);
    // Read after both limits because the default step is a sixteenth of their range: 100 to 900
    // gives 50.
    GetLayoutFloat(
        profile, section, "WheelDelta", &m_fWheelStep, (m_fDistanceMax - m_fDistanceMin) * 0.0625f);
    bool leftZoom = false;
    profile.GetBool(section, "LeftButtonZoom", &leftZoom, false);
    if (leftZoom)
        m_nFlags |= TRACKBALL_LEFT_ZOOM;
    // The mouse handlers compare the overlay they are given with this one to tell whether an event
    // concerns the trackball.
    m_pArea = new IOverlay(bounds, priority, this, true);
    AddOverlay(m_pArea);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pArea);
    m_pArea->Show(true);
}

ITrackball::~ITrackball()
{
    // Destroyed in the middle of a drag, the control must let go of the pointer, which would
    // otherwise stay held. The capture is released only if it is still this trackball's own.
    if (m_nFlags & (TRACKBALL_ZOOM_DRAG | TRACKBALL_ROTATE_DRAG)) {
        Freeze(false);
        if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() == m_pArea)
            g_pCmpsitr->ReleaseCapture();
    }
    DeleteOverlays();
    m_pArea = nullptr;
}

void ITrackball::Move(const UPoint& offset)
{
    if (m_pArea != nullptr)
        m_pArea->Offset(offset);
}

void ITrackball::MoveTo(const UPoint& pt)
{
    if (m_pArea != nullptr)
        m_pArea->SetLocation(pt);
}

void ITrackball::Resize(int32_t width, int32_t height)
{
    if (m_pArea != nullptr)
        m_pArea->SetSize(width, height);
}

void ITrackball::Freeze(bool frozen)
{
    // The pointer stays where it is while its movement still comes in.
    if (g_pMouse != nullptr)
        g_pMouse->m_bCursorHeld = frozen;
}

// Without the flag or a loaded picture the present cursor simply stays.
void ITrackball::ShowCursor(const ICmpsitr::Cursor& cursor, uint32_t flag)
{
    if ((m_nFlags & flag) && cursor.m_spImage)
        ICmpsitr::ApplyCursor(cursor);
}

bool ITrackball::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (overlay == nullptr || overlay != m_pArea)
        return false;
    const bool dragging = (m_nFlags & (TRACKBALL_ZOOM_DRAG | TRACKBALL_ROTATE_DRAG)) != 0;
    if (!dragging && (m_nFlags & TRACKBALL_HOVER_CURSOR)) {
        // The cursor changes only when the pointer crosses the edge, so the saved one is the
        // cursor from outside and not the hover cursor itself.
        if (inside && !m_bInside) {
            ICmpsitr::SaveCursor(m_SavedCursor);
            ShowCursor(m_HoverCursor, TRACKBALL_HOVER_CURSOR);
        } else if (!inside && m_bInside && m_SavedCursor.m_spImage) {
            ICmpsitr::ApplyCursor(m_SavedCursor);
        }
    }
    // Kept up to date during a drag as well, although the cursor is then left alone.
    m_bInside = inside;
    return true;
}

void ITrackball::StartDrag(
    IOverlay* overlay, uint32_t bits, const ICmpsitr::Cursor& cursor, uint32_t cursorFlag)
{
    // The bits are added to those already set, so a second button pressed during a drag joins it,
    // and its cursor replaces the first one.
    m_nFlags |= bits;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    ShowCursor(cursor, cursorFlag);
    Freeze(true);
    NotifyChange();
}

// The callers clear their drag flag first and come here only when no other drag is left, so the
// capture and the held pointer last until the last button is up.
void ITrackball::EndDrag()
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    Actuate();
    Freeze(false);
    ShowCursor(m_HoverCursor, TRACKBALL_HOVER_CURSOR);
}

void ITrackball::DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (overlay == nullptr || overlay != m_pArea)
        return;
    // The button pressed last takes over the movement. A zoom under way keeps its drag flag and
    // goes on once the right button is released.
    m_nFlags &= ~TRACKBALL_ZOOMING;
    StartDrag(overlay, TRACKBALL_ROTATE_DRAG, m_RotateCursor, TRACKBALL_ROTATE_CURSOR);
}

void ITrackball::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    // The left button then shares the middle button's handling and its drag flag, so releasing
    // either of them ends the zoom.
    if (m_nFlags & TRACKBALL_LEFT_ZOOM)
        DoMButtonDown(overlay, pt, shift, ctrl);
}

void ITrackball::DoMButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (overlay == nullptr || overlay != m_pArea || !m_bZoomAllowed)
        return;
    StartDrag(overlay, TRACKBALL_ZOOM_DRAG | TRACKBALL_ZOOMING, m_ZoomCursor, TRACKBALL_ZOOM_CURSOR);
}

void ITrackball::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (m_nFlags & TRACKBALL_LEFT_ZOOM)
        DoMButtonUp(overlay, pt, shift, ctrl);
}

void ITrackball::DoMButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // A release that belongs to no zoom drag is ignored, so it cannot end a capture or actuate the
    // control.
    if (!(m_nFlags & TRACKBALL_ZOOM_DRAG))
        return;
    m_nFlags &= ~(TRACKBALL_ZOOM_DRAG | TRACKBALL_ZOOMING);
    // If turning is still held the drag goes on, with the turning cursor back.
    if (!(m_nFlags & TRACKBALL_ROTATE_DRAG))
        EndDrag();
    else
        ShowCursor(m_RotateCursor, TRACKBALL_ROTATE_CURSOR);
    NotifyChange();
}

void ITrackball::DoRButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    if (!(m_nFlags & TRACKBALL_ROTATE_DRAG))
        return;
    m_nFlags &= ~TRACKBALL_ROTATE_DRAG;
    if (!(m_nFlags & TRACKBALL_ZOOM_DRAG))
        EndDrag();
    else
        ShowCursor(m_ZoomCursor, TRACKBALL_ZOOM_CURSOR);
    NotifyChange();
}

void ITrackball::DoUpdate()
{
    UPoint delta = { 0, 0 };
    if (g_pMouse != nullptr)
        g_pMouse->GetDelta(&delta);
    const bool zoom = (m_nFlags & TRACKBALL_ZOOM_DRAG) != 0;
    const bool rotate = (m_nFlags & TRACKBALL_ROTATE_DRAG) != 0;
    // Zoom gets the movement if it is held alone or was pressed after turning; otherwise turning
    // does.
    if ((zoom && !rotate) || (zoom && rotate && (m_nFlags & TRACKBALL_ZOOMING))) {
        if (delta.y != 0) {
            // One pixel is a thousandth of the distance range: with limits 100 and 900, 25 pixels
            // change the distance by 20.
            m_fDistance = Clamp(m_fDistance + (m_fDistanceMax - m_fDistanceMin) * delta.y * 0.001f,
                m_fDistanceMin, m_fDistanceMax);
            NotifyChange();
        }
    } else if (rotate && (delta.x != 0 || delta.y != 0)) {
        const float yaw = m_fYaw + delta.x * TURN_PER_PIXEL;
        // Brings the yaw back into one full turn. Rounding down also handles negative angles: -0.1
        // gives -1 turns and so becomes about 6.18.
        m_fYaw = yaw - std::floor(yaw / TWO_PI) * TWO_PI;
        // Elevation moves by a hundredth of its range per pixel and against the sign of the
        // movement, so 5 pixels over a range of 100 take off 5. Pitch goes with the sign, a
        // quarter of a degree per pixel, so 40 pixels add 10 degrees.
        if (m_nFlags & TRACKBALL_ELEVATION)
            m_fElevation -= (m_fMax - m_fMin) * delta.y * 0.01f;
        else if (m_nFlags & TRACKBALL_PITCH)
            m_fElevation += delta.y * TURN_PER_PIXEL;
        // Without either mode no limits were read, so the value is left alone.
        if (m_nFlags & (TRACKBALL_ELEVATION | TRACKBALL_PITCH))
            m_fElevation = Clamp(m_fElevation, m_fMin, m_fMax);
        NotifyChange();
    }
}

void ITrackball::DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (overlay == nullptr || overlay != m_pArea)
        return;
    // A positive amount brings the distance down: from 120 with a step of 50 and a minimum of 100,
    // one unit stops at 100.
    m_fDistance = Clamp(m_fDistance - amount * m_fWheelStep, m_fDistanceMin, m_fDistanceMax);
    NotifyChange();
}

IControl* ITrackball::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    ITrackball* trackball = new ITrackball(profile, section);
    dialog->AddControl(trackball);
    return trackball;
}
