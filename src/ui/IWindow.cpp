/*
 * Places a window on the compositor, either as the whole screen or as a smaller rectangle with a
 * layer of its own, and keeps rectangle and layer moving together. ReadWindowSection turns a
 * profile into the arguments of Init, which sets the bounds, flags, layer and background. A press
 * on the overlay with the drag id starts a drag; WINDOW_DRAGGING then routes moves and the release
 * to DragTo and EndDrag instead of the handler. Without an engine the screen counts as 0 by 0.
 */
#include "ui/IWindow.h"
#include "ui/ILayoutValues.h"

#include <cstring>

#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

int32_t ScreenWidth()
{
    return g_pEngine != nullptr ? g_pEngine->m_nWidth : 0;
}

int32_t ScreenHeight()
{
    return g_pEngine != nullptr ? g_pEngine->m_nHeight : 0;
}

} // namespace

IWindow::IWindow()
{
    m_nKind = 2;
    m_rBounds.Set(0, 0, ScreenWidth(), ScreenHeight());
}

IWindow::IWindow(
    const URect& bounds, uint32_t flags, const UColor& color, BImage* image, int32_t dragId, bool ownLayer)
{
    m_nKind = 2;
    Init(bounds, flags, color, image, dragId, ownLayer);
}

IWindow::~IWindow()
{
    // Layer 0 means the window has no layer of its own, so there is none to delete.
    if (m_nLayer != 0 && g_pCmpsitr != nullptr)
        g_pCmpsitr->DeleteLayer(m_nLayer);
    m_nLayer = 0;
    delete m_pBackground;
    m_pBackground = nullptr;
}

void IWindow::Init(
    const URect& bounds, uint32_t flags, const UColor& color, BImage* image, int32_t dragId, bool ownLayer)
{
    // The fields are set before AddLayer, so the window handed to the compositor already has its
    // bounds and flags.
    if (ownLayer) {
        m_rBounds = bounds;
        m_nFlags = flags;
        m_nDragId = dragId;
        if (g_pCmpsitr != nullptr)
            m_nLayer = g_pCmpsitr->AddLayer(this);
    } else {
        // A whole-screen window ignores the given bounds, flags and drag id, so Init leaves it
        // neither modal nor draggable.
        m_nLayer = 0;
        m_nFlags = 0;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->SetCurrentLayer(LAYER_FIRST);
        m_rBounds.Set(0, 0, ScreenWidth(), ScreenHeight());
    }
    // The argument is tested and not m_nFlags, which the whole-screen case has just cleared.
    if (flags & WINDOW_NO_BACKGROUND)
        return;
    delete m_pBackground;
    m_pBackground = nullptr;
    // The background is placed in the window's own coordinates, from 0, 0. An image keeps its own
    // size, not the window's; without an image only a window with its own layer gets a coloured
    // rectangle.
    if (image != nullptr) {
        URect area;
        area.Set(0, 0, image->m_nWidth, image->m_nHeight);
        m_pBackground = new IImageElement(area, color, image, -127);
    } else if (m_nLayer != 0) {
        URect area;
        area.Set(0, 0, m_rBounds.Width(), m_rBounds.Height());
        m_pBackground = new IRect(area, color, 1, false, nullptr);
    }
    if (m_pBackground != nullptr && g_pCmpsitr != nullptr) {
        g_pCmpsitr->AddOverlay(m_pBackground);
        m_pBackground->Show(true);
    }
}

void IWindow::ReadWindowSection(UProfile& profile)
{
    URect bounds = { 0, 0, 0, 0 };
    const bool hasBounds = GetLayoutRect(profile, "WINDOW", "Bounds", &bounds, 1.0f);
    // Being smaller in one direction is enough: on a screen of 800 by 600, bounds of 800 by 300
    // get a layer, while 800 by 600 or no bounds at all give a whole-screen window.
    const bool ownLayer = hasBounds && (bounds.Width() < ScreenWidth() || bounds.Height() < ScreenHeight());
    uint32_t flags = 0;
    int32_t dragId = -1;
    // These keys are read only here because Init drops such flags for a whole-screen window. The
    // mere presence of DragID makes the window draggable.
    if (ownLayer) {
        int id = -1;
        if (GetLayoutInt(profile, "WINDOW", "DragID", &id, -1)) {
            dragId = id;
            flags |= WINDOW_DRAG;
        }
        bool on = false;
        if (profile.GetBool("WINDOW", "OverlaysAreGlobal", &on, false) && on)
            flags |= WINDOW_GLOBAL_OVERLAYS;
        if (profile.GetBool("WINDOW", "Modal", &on, false) && on)
            flags |= WINDOW_MODAL;
        if (profile.GetBool("WINDOW", "Floating", &on, false) && on)
            flags |= WINDOW_FLOATING;
    }
    BImage* image = nullptr;
    char name[PROFILE_VALUE_LENGTH];
    if (profile.GetString("WINDOW", "Background", name, "", sizeof(name))) {
        if (strcasecmp(name, "NONE") == 0)
            flags |= WINDOW_NO_BACKGROUND;
        else if (g_pEngine != nullptr)
            image = g_pEngine->LoadImage(nullptr, name, IMAGE_USE_OFFSCREEN, 0, 0, 0);
    }
    UColor color(128, 128, 128, 255);
    profile.GetColor("WINDOW", "Color", &color);
    Init(bounds, flags, color, image, dragId, ownLayer);
}

void IWindow::DoDestroyInterface()
{
    delete m_pBackground;
    // The pointer is cleared because the destructor deletes it too.
    m_pBackground = nullptr;
    DeleteControls();
}

bool IWindow::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // A modal window keeps key events from IHandler, and reports a key press as handled.
    if (IsModal())
        return true;
    return IHandler::DoKeyDown(key, shift, ctrl);
}

void IWindow::DoKeyRepeat(uint32_t key, bool shift, bool ctrl)
{
    if (!IsModal())
        IHandler::DoKeyRepeat(key, shift, ctrl);
}

void IWindow::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (!IsModal())
        IHandler::DoKeyUp(key, shift, ctrl);
}

void IWindow::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if ((m_nFlags & WINDOW_DRAG) && overlay != nullptr && overlay->m_nId == m_nDragId) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->CaptureMouse(overlay);
        // Points arrive relative to the window, which itself moves during the drag, so the drag is
        // measured on the screen. With the left edge at 100, x = 10 is stored as 110.
        BeginDrag(UPoint { pt.x + m_rBounds.left, pt.y + m_rBounds.top });
        return;
    }
    IHandler::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void IWindow::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // While dragging, a release over whichever overlay ends the drag, not just over the one that
    // began it.
    if ((m_nFlags & WINDOW_DRAGGING) && overlay != nullptr) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->ReleaseCapture();
        EndDrag(UPoint { pt.x + m_rBounds.left, pt.y + m_rBounds.top });
        return;
    }
    IHandler::DoOverlayUp(overlay, pt, button, shift, ctrl);
}

bool IWindow::DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    if ((m_nFlags & WINDOW_DRAGGING) && overlay != nullptr) {
        DragTo(UPoint { pt.x + m_rBounds.left, pt.y + m_rBounds.top });
        return true;
    }
    return IHandler::DoOverlayMove(overlay, pt, inside, shift, ctrl);
}

void IWindow::Show(bool shown)
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ShowLayer(m_nLayer, shown);
    // The tooltip is hidden both when the window appears and when it goes.
    if (pToolTipText != nullptr)
        pToolTipText->Show(false);
    if (pToolTipBG != nullptr)
        pToolTipBG->Show(false);
    m_bVisible = shown;
}

void IWindow::ClientToScreen(UPoint& pt)
{
    pt.x += m_rBounds.left;
    pt.y += m_rBounds.top;
}

void IWindow::ScreenToClient(UPoint& pt)
{
    pt.x -= m_rBounds.left;
    pt.y -= m_rBounds.top;
}

void IWindow::SelectLayer()
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->SetCurrentLayer(m_nLayer);
}

void IWindow::GetBounds(URect& out)
{
    out = m_rBounds;
}

void IWindow::MoveTo(const UPoint& pt)
{
    if (m_nLayer == 0)
        return;
    // The layer moves by a distance, so this is worked out before the bounds change.
    const int32_t dx = pt.x - m_rBounds.left, dy = pt.y - m_rBounds.top;
    m_rBounds.Offset(dx, dy);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->OffsetLayer(m_nLayer, dx, dy);
}

void IWindow::SetSize(int32_t width, int32_t height)
{
    // The top left corner stays; the layer and the background are not resized.
    m_rBounds.right = m_rBounds.left + width;
    m_rBounds.bottom = m_rBounds.top + height;
}

bool IWindow::Contains(const UPoint& pt) const
{
    return m_rBounds.Contains(pt);
}

void IWindow::BringToFront()
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->BringLayerToFront(m_nLayer);
}

void IWindow::Restack()
{
    if (m_nLayer != 0 && g_pCmpsitr != nullptr)
        g_pCmpsitr->RestackLayer(m_nLayer);
}

void IWindow::SendToBack()
{
    if (m_nLayer != 0 && g_pCmpsitr != nullptr)
        g_pCmpsitr->SendLayerToBack(m_nLayer);
}

void IWindow::BeginDrag(const UPoint& pt)
{
    m_ptDrag = pt;
    m_nFlags |= WINDOW_DRAGGING;
}

void IWindow::DragTo(const UPoint& pt)
{
    int32_t dx = pt.x - m_ptDrag.x, dy = pt.y - m_ptDrag.y;
    if (dx == 0 && dy == 0)
        return;
    // The step is cut so that the window stops at the screen's edge: with a width of 800 and the
    // right edge at 780, a step of 50 becomes 20. The right and bottom tests come last and win if
    // the window is larger than the screen.
    if (m_rBounds.left + dx < 0)
        dx = -m_rBounds.left;
    if (m_rBounds.top + dy < 0)
        dy = -m_rBounds.top;
    if (m_rBounds.right + dx > ScreenWidth())
        dx = ScreenWidth() - m_rBounds.right;
    if (m_rBounds.bottom + dy > ScreenHeight())
        dy = ScreenHeight() - m_rBounds.bottom;
    m_rBounds.Offset(dx, dy);
    if (m_nLayer != 0 && g_pCmpsitr != nullptr)
        g_pCmpsitr->OffsetLayer(m_nLayer, dx, dy);
    // The mouse's real point is kept even when the step was cut, so the window starts back as soon
    // as the mouse turns.
    m_ptDrag = pt;
}

void IWindow::EndDrag(const UPoint& pt)
{
    // The last stretch is applied before the flag goes, so the window ends where the button was
    // released.
    DragTo(pt);
    m_nFlags &= ~WINDOW_DRAGGING;
}
