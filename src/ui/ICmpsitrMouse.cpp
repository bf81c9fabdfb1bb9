/*
 * Routes mouse events to overlays and runs the one cursor overlay that all cursors share.
 * MoveCursor stores the new pointer position and tells the top handler; an event that comes down
 * to the compositor goes straight to a captured overlay, or else through the layers from top to
 * bottom until one takes it or a modal layer ends the walk. Events that nothing took go on to
 * IHandler. The pointer, hot spot, cursor and hover state are static, so they do not depend on one
 * compositor object. CreateCursor has to come before the calls that change the cursor's look,
 * which do nothing without its overlay.
 */
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/IOverlay.h"

#include <cstdio>
#include <cstdlib>

// Only the pointer is kept, so a selected set must stay alive until another one is selected.
ICmpsitr::CursorSet* ICmpsitr::c_pCursorSet = nullptr;
IImgOvly* ICmpsitr::c_pCursorOverlay = nullptr;
bool ICmpsitr::c_bCursorEnabled = false;
// The hot spot is the point inside the image that sits on the pointer; the overlay is placed at
// the pointer minus this value.
int32_t ICmpsitr::c_nHotX = 0;
int32_t ICmpsitr::c_nHotY = 0;
// The pointer position in screen pixels, as clamped by MoveCursor.
int32_t ICmpsitr::c_nPointerX = 0;
int32_t ICmpsitr::c_nPointerY = 0;
ICmpsitr::Cursor ICmpsitr::c_DefaultCursor;
TPtr<BImage> ICmpsitr::c_spDefaultImage;
// The overlay last told that the pointer is inside it, kept so that it can be told when the
// pointer leaves.
IOverlay* ICmpsitr::c_pMouseOver = nullptr;
// Hover belongs either to an overlay without an owner or to a control as a whole; TrackHover sets
// one of these two pointers and clears the other.
IOverlay* ICmpsitr::c_pHoverOverlay = nullptr;
IControl* ICmpsitr::c_pHoverControl = nullptr;

// ---- capture

void ICmpsitr::CaptureMouse(IOverlay* overlay)
{
    // An overlay capture and a control capture exclude each other, so setting one always ends the
    // other.
    m_pCapturedOverlay = overlay;
    m_pCapturedControl = nullptr;
}

void ICmpsitr::CaptureControl(IControl* control)
{
    m_pCapturedControl = control;
    m_pCapturedOverlay = nullptr;
}

void ICmpsitr::ReleaseCapture()
{
    m_pCapturedOverlay = nullptr;
    m_pCapturedControl = nullptr;
}

// Needs a captured overlay; callers test m_pCapturedOverlay first and skip the call for layer 0.
ICmpsitr::Layer* ICmpsitr::CapturedLayer() const
{
    Layer* layer = FindLayer(m_pCapturedOverlay->m_nLayer);
    if (layer == nullptr)
        FatalError(-1, "pLayer == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return layer;
}

// ---- layer walks

IOverlay* ICmpsitr::Layer::Candidate(const UPoint& pt, IControl* control, bool needVisible) const
{
    // The list runs from the highest priority down, the reverse of the drawing order, so the
    // overlay painted on top is found first.
    for (IOverlay* overlay = first; overlay != nullptr; overlay = overlay->m_pNextInLayer) {
        // The cursor lies under the pointer all the time and would otherwise catch each event
        // itself.
        if (overlay == static_cast<IOverlay*>(c_pCursorOverlay))
            continue;
        if (control != nullptr && overlay->m_pOwner != control)
            continue;
        if ((needVisible && !overlay->IsVisible()) || !overlay->IsClickable())
            continue;
        if (overlay->HitTest(pt))
            return overlay;
    }
    return nullptr;
}

bool ICmpsitr::Layer::MouseDown(const UPoint& screen, int32_t button, bool shift, bool ctrl)
{
    if (!visible)
        return false;
    const UPoint pt = ToLayer(screen);
    busy = true;
    IOverlay* hit = Candidate(pt, nullptr, true);
    if (hit != nullptr) {
        // Focus moves before the press is delivered, so the control already has it when its
        // overlay handles the press. A press on an overlay without an owner takes the focus away
        // from whichever control had it.
        if (hit->m_pOwner != nullptr)
            hit->m_pOwner->SetFocus(true);
        else if (g_pFocusControl != nullptr)
            g_pFocusControl->SetFocus(false);
        hit->DoMouseDown(pt, button, shift, ctrl);
    }
    busy = false;
    // What counts is that an overlay was hit, not what its handler returned, so an overlay that
    // ignores the press still shields the layers below.
    return hit != nullptr;
}

bool ICmpsitr::Layer::MouseUp(const UPoint& screen, int32_t button, bool shift, bool ctrl)
{
    if (!visible)
        return false;
    const UPoint pt = ToLayer(screen);
    busy = true;
    IOverlay* hit = Candidate(pt, nullptr, true);
    if (hit != nullptr)
        hit->DoMouseUp(pt, button, shift, ctrl);
    busy = false;
    return hit != nullptr;
}

bool ICmpsitr::Layer::MouseWheel(const UPoint& screen, int32_t amount, bool shift, bool ctrl)
{
    if (!visible)
        return false;
    busy = true;
    IOverlay* hit = Candidate(ToLayer(screen), nullptr, true);
    // The hit test uses the layer point, but wheel handlers get the screen point, unlike the press
    // and release handlers.
    if (hit != nullptr)
        hit->DoMouseWheel(screen, amount, shift, ctrl);
    busy = false;
    return hit != nullptr;
}

// Works in two passes. The first offers the press to the control's overlays under the pointer
// until one accepts it; the second runs if none did and gives it to the control's overlays
// wherever the pointer is, so the control also learns of presses outside itself. The result is
// false only if this layer holds none of the control's overlays, and the caller then tries the
// next layer down.
bool ICmpsitr::Layer::CapturedMouseDown(
    IControl* control, const UPoint& screen, int32_t button, bool shift, bool ctrl)
{
    const UPoint pt = ToLayer(screen);
    busy = true;
    bool result = false;
    for (IOverlay* overlay = first; overlay != nullptr && !result; overlay = overlay->m_pNextInLayer) {
        if (overlay->m_pOwner != control || overlay == static_cast<IOverlay*>(c_pCursorOverlay))
            continue;
        if (overlay->IsVisible() && overlay->IsClickable() && overlay->HitTest(pt))
            result = overlay->DoMouseDown(pt, button, shift, ctrl);
    }
    if (!result) {
        for (IOverlay* overlay = first; overlay != nullptr; overlay = overlay->m_pNextInLayer) {
            if (overlay->m_pOwner != control)
                continue;
            overlay->DoMouseDown(pt, button, shift, ctrl);
            result = true;
            // The handler may have ended the capture; the remaining overlays then have no claim to
            // the press.
            if (g_pCmpsitr == nullptr || g_pCmpsitr->m_pCapturedControl != control)
                break;
        }
    }
    busy = false;
    return result;
}

// The same two passes as CapturedMouseDown, so a control that captured the mouse gets the release
// even when the pointer has left it.
bool ICmpsitr::Layer::CapturedMouseUp(
    IControl* control, const UPoint& screen, int32_t button, bool shift, bool ctrl)
{
    const UPoint pt = ToLayer(screen);
    busy = true;
    bool result = false;
    for (IOverlay* overlay = first; overlay != nullptr && !result; overlay = overlay->m_pNextInLayer) {
        if (overlay->m_pOwner != control || overlay == static_cast<IOverlay*>(c_pCursorOverlay))
            continue;
        if (overlay->IsVisible() && overlay->IsClickable() && overlay->HitTest(pt))
            result = overlay->DoMouseUp(pt, button, shift, ctrl);
    }
    if (!result) {
        for (IOverlay* overlay = first; overlay != nullptr; overlay = overlay->m_pNextInLayer) {
            if (overlay->m_pOwner != control)
                continue;
            overlay->DoMouseUp(pt, button, shift, ctrl);
            result = true;
            if (g_pCmpsitr == nullptr || g_pCmpsitr->m_pCapturedControl != control)
                break;
        }
    }
    busy = false;
    return result;
}

// Two passes as for the buttons, with the screen point handed on in both.
bool ICmpsitr::Layer::CapturedMouseWheel(
    IControl* control, const UPoint& screen, int32_t amount, bool shift, bool ctrl)
{
    const UPoint pt = ToLayer(screen);
    busy = true;
    bool result = false;
    for (IOverlay* overlay = first; overlay != nullptr && !result; overlay = overlay->m_pNextInLayer) {
        if (overlay->m_pOwner != control || overlay == static_cast<IOverlay*>(c_pCursorOverlay))
            continue;
        if (overlay->IsClickable() && overlay->HitTest(pt))
            result = overlay->DoMouseWheel(screen, amount, shift, ctrl);
    }
    if (!result) {
        for (IOverlay* overlay = first; overlay != nullptr; overlay = overlay->m_pNextInLayer) {
            if (overlay->m_pOwner != control)
                continue;
            overlay->DoMouseWheel(screen, amount, shift, ctrl);
            result = true;
        }
    }
    busy = false;
    return result;
}

// Unlike the button versions this has no second pass: if the pointer is off the control, the
// result is false and DoMouseMove tells the old overlay that the pointer left. Hover is not
// tracked here, so it stays unchanged while a control holds the capture.
bool ICmpsitr::Layer::CapturedMouseMove(IControl* control, const UPoint& screen, bool shift, bool ctrl)
{
    const UPoint pt = ToLayer(screen);
    busy = true;
    IOverlay* hit = Candidate(pt, control, true);
    if (hit != nullptr) {
        if (c_pMouseOver != nullptr && c_pMouseOver != hit)
            c_pMouseOver->DoMouseOver(pt, false, shift, ctrl);
        c_pMouseOver = hit;
        hit->DoMouseOver(pt, true, shift, ctrl);
    }
    busy = false;
    return hit != nullptr;
}

bool ICmpsitr::Layer::MouseMove(const UPoint& screen, bool shift, bool ctrl)
{
    if (!visible)
        return false;
    const UPoint pt = ToLayer(screen);
    busy = true;
    IOverlay* hit = Candidate(pt, nullptr, true);
    if (hit != nullptr) {
        // The old overlay hears of the leaving before the new one hears of the entering. An
        // overlay that stays under the pointer is told again on each move.
        if (c_pMouseOver != nullptr && c_pMouseOver != hit)
            c_pMouseOver->DoMouseOver(pt, false, shift, ctrl);
        c_pMouseOver = hit;
        hit->DoMouseOver(pt, true, shift, ctrl);
    }
    // Called for a miss as well, so that an overlay's hover can end.
    TrackHover(hit);
    busy = false;
    return hit != nullptr;
}

void ICmpsitr::TrackHover(IOverlay* h)
{
    // Nothing new under the pointer; with nothing under it this also leaves
    // a hovered control alone (only another element ends its hover).
    if (h == c_pHoverOverlay)
        return;
    // Getting here means an overlay was hovered, as two null pointers already returned above. The
    // pointers are cleared before the notice goes out, so a handler that asks for the hover state
    // finds it ended.
    if (h == nullptr) {
        if (c_pHoverControl != nullptr) {
            IControl* control = c_pHoverControl;
            c_pHoverControl = nullptr;
            c_pHoverOverlay = nullptr;
            control->DoHover(false);
        } else if (c_pHoverOverlay != nullptr) {
            IOverlay* overlay = c_pHoverOverlay;
            c_pHoverOverlay = nullptr;
            overlay->NotifyHover(false);
        }
        return;
    }
    // Hover is kept per control: moving between two overlays of the same control neither ends nor
    // restarts it.
    if (IControl* control = h->m_pOwner) {
        if (c_pHoverControl == control)
            return;
        if (c_pHoverControl == nullptr) {
            if (c_pHoverOverlay != nullptr) {
                IOverlay* overlay = c_pHoverOverlay;
                c_pHoverOverlay = nullptr;
                overlay->NotifyHover(false);
            }
        } else {
            c_pHoverControl->DoHover(false);
        }
        c_pHoverControl = control;
        control->DoHover(true);
        return;
    }
    // An overlay without an owner takes over the hover itself, so a hovered control has to be told
    // first.
    if (c_pHoverControl != nullptr) {
        IControl* control = c_pHoverControl;
        c_pHoverControl = nullptr;
        control->DoHover(false);
    }
    if (c_pHoverOverlay != nullptr)
        c_pHoverOverlay->NotifyHover(false);
    c_pHoverOverlay = h;
    h->NotifyHover(true);
}

// ---- the mouse slots

void ICmpsitr::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (m_pCapturedOverlay != nullptr) {
        // Layer 0 has its origin at the screen corner and needs no conversion. For a layer at
        // (200, 100) the point (230, 140) becomes (30, 40).
        const UPoint p = m_pCapturedOverlay->m_nLayer != 0 ? CapturedLayer()->ToLayer(pt) : pt;
        m_pCapturedOverlay->DoMouseDown(p, button, shift, ctrl);
        return;
    }
    bool taken = false;
    // Goes from the top layer down, the opposite of the drawing order.
    for (Layer* layer = m_pLastLayer; layer != nullptr && !taken; layer = layer->prev) {
        taken = m_pCapturedControl != nullptr
            ? layer->CapturedMouseDown(m_pCapturedControl, pt, button, shift, ctrl)
            : layer->MouseDown(pt, button, shift, ctrl);
        // Tested after the layer had its chance, and whether or not it took the press: nothing
        // below a modal layer gets mouse events, not even the overlays of a captured control.
        if (layer->IsModal())
            break;
    }
    if (taken)
        return;
    // A press that hit no overlay takes the focus away before it is passed on.
    if (g_pFocusControl != nullptr)
        g_pFocusControl->SetFocus(false);
    IHandler::DoMouseDown(pt, button, shift, ctrl);
}

void ICmpsitr::DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (m_pCapturedOverlay != nullptr) {
        const UPoint p = m_pCapturedOverlay->m_nLayer != 0 ? CapturedLayer()->ToLayer(pt) : pt;
        m_pCapturedOverlay->DoMouseUp(p, button, shift, ctrl);
        return;
    }
    bool taken = false;
    for (Layer* layer = m_pLastLayer; layer != nullptr && !taken; layer = layer->prev) {
        taken = m_pCapturedControl != nullptr
            ? layer->CapturedMouseUp(m_pCapturedControl, pt, button, shift, ctrl)
            : layer->MouseUp(pt, button, shift, ctrl);
        if (layer->IsModal())
            break;
    }
    if (!taken)
        IHandler::DoMouseUp(pt, button, shift, ctrl);
}

void ICmpsitr::DoMouseWheel(const UPoint& pt, int32_t delta, bool shift, bool ctrl)
{
    if (m_pCapturedOverlay != nullptr) {
        // No conversion here, because wheel handlers expect the screen point.
        m_pCapturedOverlay->DoMouseWheel(pt, delta, shift, ctrl);
        return;
    }
    bool taken = false;
    for (Layer* layer = m_pLastLayer; layer != nullptr && !taken; layer = layer->prev) {
        taken = m_pCapturedControl != nullptr
            ? layer->CapturedMouseWheel(m_pCapturedControl, pt, delta, shift, ctrl)
            : layer->MouseWheel(pt, delta, shift, ctrl);
        if (layer->IsModal())
            break;
    }
    if (!taken)
        IHandler::DoMouseWheel(pt, delta, shift, ctrl);
}

void ICmpsitr::DoMouseMove(const UPoint& pt, bool shift, bool ctrl)
{
    if (m_pCapturedOverlay != nullptr) {
        // The handler may release the capture, which clears m_pCapturedOverlay, so a local copy is
        // used afterwards.
        IOverlay* overlay = m_pCapturedOverlay;
        const UPoint p = overlay->m_nLayer != 0 ? CapturedLayer()->ToLayer(pt) : pt;
        // A captured overlay hears of moves outside its area too, with inside false, so it can
        // react when the pointer leaves and comes back during a drag.
        const bool inside = overlay->HitTest(p);
        overlay->DoMouseOver(p, inside, shift, ctrl);
        c_pMouseOver = inside ? overlay : nullptr;
        return;
    }
    bool taken = false;
    for (Layer* layer = m_pLastLayer; layer != nullptr && !taken; layer = layer->prev) {
        taken = m_pCapturedControl != nullptr ? layer->CapturedMouseMove(m_pCapturedControl, pt, shift, ctrl)
                                              : layer->MouseMove(pt, shift, ctrl);
        if (layer->IsModal())
            break;
    }
    if (taken)
        return;
    if (c_pMouseOver != nullptr) {
        IOverlay* overlay = c_pMouseOver;
        // Cleared before the call, so the leaving is reported once and a handler does not find the
        // old overlay still recorded.
        c_pMouseOver = nullptr;
        overlay->DoMouseOver(pt, false, shift, ctrl);
    }
    IHandler::DoMouseMove(pt, shift, ctrl);
}

// ---- the cursor

void ICmpsitr::CreateCursor(BImage* image, int32_t hotX, int32_t hotY, const URect* uv)
{
    // There is one cursor overlay at a time; another call changes nothing until RemoveCursor has
    // deleted it.
    if (c_pCursorOverlay != nullptr || image == nullptr)
        return;
    URect source;
    if (uv != nullptr)
        source = *uv;
    else
        source.Set(0, 0, image->m_nWidth, image->m_nHeight);
    // The overlay takes the size of the source rectangle: a source from (32, 0) to (64, 32) gives
    // bounds from (0, 0) to (32, 32).
    URect bounds = source;
    bounds.MoveToOrigin();
    const UColor white(255, 255, 255, 255);
    c_pCursorOverlay = new IImgOvly(bounds, image, source, 127, true, &white, nullptr);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->m_pCursorOverlay = c_pCursorOverlay;
    c_pCursorOverlay->Show(true);
    c_nHotX = hotX;
    c_nHotY = hotY;
    // This record is what SelectCursor(-1) goes back to; SetCursor and ApplyCursor leave it alone.
    c_DefaultCursor.m_spImage = image;
    c_DefaultCursor.uv = source;
    c_DefaultCursor.hotX = hotX;
    c_DefaultCursor.hotY = hotY;
    c_DefaultCursor.color = white;
    c_DefaultCursor.rotate90 = false;
    c_bCursorEnabled = true;
    c_pCursorSet = nullptr;
    c_spDefaultImage = image;
    c_pCursorOverlay->MoveTo(UPoint { c_nPointerX - c_nHotX, c_nPointerY - c_nHotY });
}

void ICmpsitr::RemoveCursor(bool deleteOverlay)
{
    if (c_pCursorOverlay != nullptr && deleteOverlay) {
        IImgOvly* overlay = c_pCursorOverlay;
        // Both pointers are cleared before the delete, so nothing that runs from the destructor
        // can reach the dying overlay through them.
        c_pCursorOverlay = nullptr;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->m_pCursorOverlay = nullptr;
        delete overlay;
    }
    c_nHotX = 0;
    c_nHotY = 0;
    c_bCursorEnabled = false;
    // The default images go even when the overlay is kept, so SelectCursor(-1) has no default left
    // to apply.
    c_DefaultCursor.m_spImage.Release();
    c_spDefaultImage.Release();
}

void ICmpsitr::ShowCursor(bool shown)
{
    if (c_bCursorEnabled && c_pCursorOverlay != nullptr)
        c_pCursorOverlay->Show(shown);
}

void ICmpsitr::MoveCursor(const UPoint& pt, bool shift, bool ctrl)
{
    if (!c_bCursorEnabled)
        return;
    const int32_t width = g_pEngine != nullptr ? g_pEngine->m_nWidth : 0;
    const int32_t height = g_pEngine != nullptr ? g_pEngine->m_nHeight : 0;
    UPoint p = pt;
    // The far edge is included: on a screen 800 wide, 900 becomes 800 and -5 becomes 0. Without an
    // engine both limits are 0.
    p.x = p.x < 0 ? 0 : (p.x > width ? width : p.x);
    p.y = p.y < 0 ? 0 : (p.y > height ? height : p.y);
    if (p.x == c_nPointerX && p.y == c_nPointerY)
        return;
    // Stored before the handler is told, so GetCursorPos already gives the new position during the
    // move.
    c_nPointerX = p.x;
    c_nPointerY = p.y;
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMouseMove(p, shift, ctrl);
    // Placed after the handler has run, because the handler may select another cursor and with it
    // another hot spot.
    if (c_pCursorOverlay != nullptr)
        c_pCursorOverlay->SetLocation(UPoint { c_nPointerX - c_nHotX, c_nPointerY - c_nHotY });
}

void ICmpsitr::SetCursor(
    BImage* image, int32_t hotX, int32_t hotY, const URect* uv, const UColor* color, bool rotate90)
{
    if (!c_bCursorEnabled || c_pCursorOverlay == nullptr || image == nullptr)
        return;
    c_nHotX = hotX;
    c_nHotY = hotY;
    c_pCursorOverlay->SetImage(image);
    URect source;
    if (uv != nullptr)
        source = *uv;
    else
        source.Set(0, 0, image->m_nWidth, image->m_nHeight);
    c_pCursorOverlay->SetUV(source);
    c_pCursorOverlay->SetColor(color != nullptr ? *color : UColor(255, 255, 255, 255));
    // A source rectangle may run backwards, so the size comes from absolute values. A quarter turn
    // swaps the sides: 32 by 16 becomes 16 by 32.
    const int32_t w = std::abs(source.Width()), h = std::abs(source.Height());
    c_pCursorOverlay->Resize(rotate90 ? h : w, rotate90 ? w : h);
    c_pCursorOverlay->SetFlag(IMAGE_OVERLAY_ROT90, rotate90);
    c_pCursorOverlay->SetLocation(UPoint { c_nPointerX - c_nHotX, c_nPointerY - c_nHotY });
}

void ICmpsitr::ApplyCursor(const Cursor& cursor)
{
    if (!c_bCursorEnabled || c_pCursorOverlay == nullptr)
        return;
    // Unlike SetCursor, which ignores a null image, this treats a record without one as fatal.
    if (!cursor.m_spImage)
        FatalError(-1, "cursor.m_spImage == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    c_nHotX = cursor.hotX;
    c_nHotY = cursor.hotY;
    c_pCursorOverlay->SetImage(cursor.m_spImage.Get());
    c_pCursorOverlay->SetUV(cursor.uv);
    c_pCursorOverlay->SetFlag(IMAGE_OVERLAY_ROT90, cursor.rotate90);
    c_pCursorOverlay->SetColor(cursor.color);
    const int32_t w = std::abs(cursor.uv.Width()), h = std::abs(cursor.uv.Height());
    c_pCursorOverlay->Resize(cursor.rotate90 ? h : w, cursor.rotate90 ? w : h);
    c_pCursorOverlay->SetLocation(UPoint { c_nPointerX - c_nHotX, c_nPointerY - c_nHotY });
}

// Fills a record that ApplyCursor can restore later. While the cursor is disabled or has no
// overlay, the record is left as it was.
void ICmpsitr::SaveCursor(Cursor& out)
{
    if (!c_bCursorEnabled || c_pCursorOverlay == nullptr)
        return;
    out.hotX = c_nHotX;
    out.hotY = c_nHotY;
    c_pCursorOverlay->GetUVPixels(out.uv);
    out.color = c_pCursorOverlay->m_cColor;
    out.rotate90 = (c_pCursorOverlay->m_nFlags & IMAGE_OVERLAY_ROT90) != 0;
    out.m_spImage = c_pCursorOverlay->GetImage();
}

void ICmpsitr::SelectCursor(int32_t index)
{
    // -1 stands for the default cursor. Without a default image it falls through to the checks
    // below, so a set must be selected even then.
    if (index == -1 && c_spDefaultImage) {
        ApplyCursor(c_DefaultCursor);
        return;
    }
    if (c_pCursorSet == nullptr)
        FatalError(-1, "c_pCursorSet == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // An index outside the set is ignored: with count 3 only 0 to 2 are applied. Only the set's
    // shared image is tested here, so each cursor in it must also hold an image of its own for
    // ApplyCursor.
    if (index >= 0 && index < c_pCursorSet->count && c_pCursorSet->image)
        ApplyCursor(c_pCursorSet->cursors[index]);
}

void ICmpsitr::SelectCursorSet(CursorSet* set)
{
    if (c_pCursorOverlay == nullptr)
        return;
    // Going back to the default first takes the outgoing set's image off the overlay. If that
    // image is still shown afterwards, for example because there is no default, the overlay is
    // hidden.
    if (c_spDefaultImage)
        SelectCursor(-1);
    CursorSet* previous = c_pCursorSet;
    if (previous != nullptr && previous->image && c_pCursorOverlay->GetImage() == previous->image.Get())
        c_pCursorOverlay->Show(false);
    // May be null; SelectCursor then works only with -1 and a default image.
    c_pCursorSet = set;
}

void ICmpsitr::GetCursorSize(int32_t* width, int32_t* height)
{
    // The bounds come after any quarter turn, so width and height are those seen on the screen.
    const int32_t w = c_pCursorOverlay != nullptr ? c_pCursorOverlay->m_rBounds.Width() : 0;
    const int32_t h = c_pCursorOverlay != nullptr ? c_pCursorOverlay->m_rBounds.Height() : 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

// A key that is absent leaves its field unchanged, so a caller can fill the record with shared
// values first and read the differences over them. For n = 2 the keys are "UV2", "HotPt2",
// "Color2" and "Rot90_2"; "Image" has no number.
bool ICmpsitr::Cursor::Read(UProfile& profile, const char* section, int32_t n)
{
    bool loaded = false;
    char name[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Image", name, "", sizeof(name)) && g_pEngine != nullptr) {
        BImage* image = IButton::TextureOnly(g_pEngine->LoadImage(nullptr, name, INTERFACE_MASKED, 0, 0, 0));
        if (image != nullptr) {
            m_spImage = image;
            loaded = true;
        }
    }
    char key[32];
    if (n < 1)
        std::snprintf(key, sizeof(key), "UV");
    else
        std::snprintf(key, sizeof(key), "UV%d", n);
    URect rect;
    if (GetLayoutRect(profile, section, key, &rect, 1.0f))
        uv = rect;
    if (n < 1)
        std::snprintf(key, sizeof(key), "HotPt");
    else
        std::snprintf(key, sizeof(key), "HotPt%d", n);
    UPoint hot;
    if (GetLayoutPoint(profile, section, key, &hot)) {
        hotX = hot.x;
        hotY = hot.y;
    }
    if (n < 1)
        std::snprintf(key, sizeof(key), "Color");
    else
        std::snprintf(key, sizeof(key), "Color%d", n);
    UColor c;
    if (profile.GetColor(section, key, &c))
        color = c;
    if (n < 1)
        std::snprintf(key, sizeof(key), "Rot90");
    else
        std::snprintf(key, sizeof(key), "Rot90_%d", n);
    // Read into a local, so that a missing key does not reset the field to false.
    bool rotate = false;
    if (profile.GetBool(section, key, &rotate, false))
        rotate90 = rotate;
    // Reports the image alone; the other fields may have changed even when this is false.
    return loaded;
}
