/*
 * Keeps the screen's 2D overlays in a doubly linked chain of layers, running from the first layer
 * at the bottom to the last at the top, and draws them in two passes around the 3D views. New
 * layers go between those two ends, and AddOverlay uses whichever layer is current, so a caller
 * picks the layer first. Overlays carry their own list links and are only unlinked here, never
 * deleted. Code that unlinks them also drops the capture and hover pointers to them, which the
 * mouse routing would otherwise follow. All invalidation ends in MarkDirty, which raises a single
 * flag.
 */
#include "ui/ICmpsitr.h"

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IOverlay.h"
#include "ui/IWindow.h"

ICmpsitr* g_pCmpsitr = nullptr;

namespace {

// A null owner, or a handler that is not a window, yields 0, so its layer counts as neither modal
// nor floating.
uint32_t OwnerFlags(const IHandler* owner)
{
    const IWindow* window = dynamic_cast<const IWindow*>(owner);
    return window != nullptr ? window->GetFlags() : 0;
}

URect ScreenRect()
{
    URect screen;
    screen.Set(0, 0, g_pEngine != nullptr ? g_pEngine->m_nWidth : 0,
        g_pEngine != nullptr ? g_pEngine->m_nHeight : 0);
    return screen;
}

} // namespace

// The window is asked on each call, so a change of its modal flag counts at once, unlike the
// floating flag, which NewLayer copies.
bool ICmpsitr::Layer::IsModal() const
{
    return (OwnerFlags(owner) & WINDOW_MODAL) != 0;
}

ICmpsitr::ICmpsitr()
{
    m_nKind = 4;
    c_pMouseOver = nullptr;
    c_pHoverOverlay = nullptr;
    c_pHoverControl = nullptr;
    // As the first to draw a number, the bottom layer gets id 0, which is LAYER_FIRST; the last
    // layer has its id set by hand and uses up no number.
    m_pFirstLayer = NewLayer(nullptr);
    if (m_pFirstLayer == nullptr)
        FatalError(-1, "(m_pFirstLayer==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pLastLayer = new Layer;
    if (m_pLastLayer == nullptr)
        FatalError(-1, "(m_pLastLayer==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pLastLayer->id = LAYER_LAST;
    m_pFirstLayer->next = m_pLastLayer;
    m_pLastLayer->prev = m_pFirstLayer;
    m_pCurrentLayer = m_pFirstLayer;
}

ICmpsitr::~ICmpsitr()
{
    for (Layer* layer = m_pFirstLayer; layer != nullptr;) {
        Layer* next = layer->next;
        for (IOverlay* overlay = layer->first; overlay != nullptr;) {
            // The next overlay is read before the links are cleared, since clearing them would end
            // the walk.
            IOverlay* following = overlay->m_pNextInLayer;
            overlay->m_pNextInLayer = nullptr;
            overlay->m_pPrevInLayer = nullptr;
            overlay = following;
        }
        delete layer;
        layer = next;
    }
    m_pFirstLayer = m_pLastLayer = m_pCurrentLayer = nullptr;
    if (c_pCursorOverlay != nullptr && c_pCursorOverlay == m_pCursorOverlay)
        c_pCursorOverlay->m_nLayer = 0;
    c_pMouseOver = nullptr;
    c_pHoverOverlay = nullptr;
    c_pHoverControl = nullptr;
}

// ---- layers

ICmpsitr::Layer* ICmpsitr::NewLayer(IHandler* owner)
{
    Layer* layer = new Layer;
    layer->id = m_nNextLayerId++;
    layer->owner = owner;
    if (owner != nullptr) {
        URect bounds;
        owner->GetBounds(bounds);
        // The offset is a snapshot of the owner's position. When the window moves, OffsetLayer has
        // to follow, because mouse points are converted with this offset while Draw asks the owner
        // for its bounds.
        layer->offsetX = bounds.left;
        layer->offsetY = bounds.top;
        layer->floating = (OwnerFlags(owner) & WINDOW_FLOATING) != 0;
    }
    return layer;
}

// Leaves m_pFirstLayer and m_pLastLayer as they are, so callers must turn those two layers away
// first.
void ICmpsitr::TakeOut(Layer* layer)
{
    if (layer->prev != nullptr)
        layer->prev->next = layer->next;
    if (layer->next != nullptr)
        layer->next->prev = layer->prev;
    layer->prev = layer->next = nullptr;
}

// A floating layer goes directly under the last layer, any other under the floating ones at the
// top. With first, A, F, last and F floating, a plain layer B steps down past F and lands between
// A and F.
void ICmpsitr::InsertLayer(Layer* layer)
{
    Layer* below = m_pLastLayer->prev;
    if (!layer->floating) {
        while (below != nullptr && below->floating)
            below = below->prev;
    }
    if (below == nullptr)
        below = m_pFirstLayer;
    layer->prev = below;
    layer->next = below->next;
    if (below->next != nullptr)
        below->next->prev = layer;
    below->next = layer;
}

int32_t ICmpsitr::AddLayer(IHandler* owner)
{
    Layer* layer = NewLayer(owner);
    if (layer == nullptr)
        FatalError(-1, "(pLayer==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    InsertLayer(layer);
    m_pCurrentLayer = layer;
    return layer->id;
}

void ICmpsitr::DeleteLayer(int32_t id)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr || layer == m_pFirstLayer || layer == m_pLastLayer)
        return;
    if (m_pCurrentLayer == layer)
        m_pCurrentLayer = m_pFirstLayer;
    TakeOut(layer);
    for (IOverlay* overlay = layer->first; overlay != nullptr;) {
        IOverlay* next = overlay->m_pNextInLayer;
        // The overlays outlive the layer, so a capture must not stay behind: CapturedLayer would
        // look up the deleted id and reach FatalError.
        if (m_pCapturedOverlay == overlay)
            m_pCapturedOverlay = nullptr;
        if (c_pMouseOver == overlay)
            c_pMouseOver = nullptr;
        if (c_pHoverOverlay == overlay)
            c_pHoverOverlay = nullptr;
        overlay->m_pNextInLayer = nullptr;
        overlay->m_pPrevInLayer = nullptr;
        overlay = next;
    }
    delete layer;
}

void ICmpsitr::SetCurrentLayer(int32_t id)
{
    if (Layer* layer = FindLayer(id))
        m_pCurrentLayer = layer;
}

// While a modal layer is on top, a layer that is not modal is refused and the current layer stays
// as it was. The first and last layers keep their places but can still become current.
void ICmpsitr::BringLayerToFront(int32_t id)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr)
        return;
    const Layer* top = m_pLastLayer->prev;
    if (!layer->IsModal() && top != nullptr && top->IsModal())
        return;
    if (layer != m_pFirstLayer && layer != m_pLastLayer) {
        TakeOut(layer);
        InsertLayer(layer);
        InvalidateLayer(id);
    }
    m_pCurrentLayer = layer;
}

void ICmpsitr::RestackLayer(int32_t id)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr || layer == m_pFirstLayer || layer == m_pLastLayer)
        return;
    TakeOut(layer);
    InsertLayer(layer);
    InvalidateLayer(id);
}

// The back is the place just above the first layer, which stays at the bottom. If the layer was
// current, the first layer takes over, so the next AddOverlay goes there.
void ICmpsitr::SendLayerToBack(int32_t id)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr || layer == m_pFirstLayer || layer == m_pLastLayer)
        return;
    TakeOut(layer);
    layer->prev = m_pFirstLayer;
    layer->next = m_pFirstLayer->next;
    m_pFirstLayer->next->prev = layer;
    m_pFirstLayer->next = layer;
    if (m_pCurrentLayer == layer)
        m_pCurrentLayer = m_pFirstLayer;
}

void ICmpsitr::ShowLayer(int32_t id, bool shown)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr)
        return;
    layer->visible = shown;
    for (IOverlay* overlay = layer->first; overlay != nullptr; overlay = overlay->m_pNextInLayer)
        overlay->Show(shown);
}

void ICmpsitr::OffsetLayer(int32_t id, int32_t dx, int32_t dy)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr || layer == m_pFirstLayer || layer == m_pLastLayer)
        return;
    layer->offsetX += dx;
    layer->offsetY += dy;
}

void ICmpsitr::InvalidateLayer(int32_t id)
{
    Layer* layer = FindLayer(id);
    if (layer == nullptr)
        return;
    URect area = { 0, 0, 0, 0 };
    // Tells an empty start from a real rectangle; a union with the zero rectangle could stretch
    // the area to the layer's origin.
    bool any = false;
    for (IOverlay* overlay = layer->first; overlay != nullptr; overlay = overlay->m_pNextInLayer) {
        if (any)
            area.Union(overlay->m_rBounds, &area);
        else
            area = overlay->m_rBounds;
        any = true;
    }
    area.Offset(layer->offsetX, layer->offsetY);
    InvalidateRect(area);
}

ICmpsitr::Layer* ICmpsitr::FindLayer(int32_t id) const
{
    for (Layer* layer = m_pFirstLayer; layer != nullptr; layer = layer->next)
        if (layer->id == id)
            return layer;
    return nullptr;
}

IHandler* ICmpsitr::GetLayerHandler(int32_t id) const
{
    const Layer* layer = FindLayer(id);
    return layer != nullptr ? layer->owner : nullptr;
}

// Only the owner changes; the offset and the floating flag keep the values NewLayer gave them.
void ICmpsitr::SetLayerHandler(int32_t id, IHandler* handler)
{
    if (Layer* layer = FindLayer(id))
        layer->owner = handler;
}

// ---- overlays

void ICmpsitr::AddOverlay(IOverlay* overlay)
{
    if (overlay == nullptr)
        return;
    if (m_pCurrentLayer == nullptr)
        m_pCurrentLayer = m_pFirstLayer;
    Layer* layer = m_pCurrentLayer;
    // Adding twice is harmless within the current layer, but only that one is searched. An overlay
    // has one pair of links, so it must be taken out of any other layer before it comes here.
    for (IOverlay* o = layer->first; o != nullptr; o = o->m_pNextInLayer)
        if (o == overlay)
            return;
    // Before the first overlay of lower or equal priority.
    IOverlay* before = layer->first;
    // Among equals the newest comes first, so it is drawn last and hit first. Adding a 5 to
    // priorities 10, 5, 0 gives 10, new 5, old 5, 0.
    while (before != nullptr && before->m_nPriority > overlay->m_nPriority)
        before = before->m_pNextInLayer;
    overlay->m_pNextInLayer = before;
    // With no successor the overlay goes to the tail; in an empty layer last is null, and the
    // overlay becomes first as well.
    overlay->m_pPrevInLayer = before != nullptr ? before->m_pPrevInLayer : layer->last;
    if (overlay->m_pPrevInLayer != nullptr)
        overlay->m_pPrevInLayer->m_pNextInLayer = overlay;
    else
        layer->first = overlay;
    if (before != nullptr)
        before->m_pPrevInLayer = overlay;
    else
        layer->last = overlay;
    // Such a window's overlays arrive in screen coordinates and are made relative to the window:
    // with the window at (200, 100), one at (230, 140) moves to (30, 40).
    if (layer->id != LAYER_FIRST && layer->owner != nullptr
        && (OwnerFlags(layer->owner) & WINDOW_GLOBAL_OVERLAYS) != 0) {
        URect bounds;
        layer->owner->GetBounds(bounds);
        overlay->Offset(UPoint { -bounds.left, -bounds.top });
    }
    overlay->m_nLayer = layer->id;
}

void ICmpsitr::RemoveOverlay(IOverlay* overlay)
{
    if (overlay == nullptr)
        return;
    if (overlay->IsVisible())
        InvalidateOverlay(overlay);
    // The capture and hover pointers go before the layer is looked up, so they are dropped even
    // when that layer no longer exists.
    if (m_pCapturedOverlay == overlay)
        ReleaseCapture();
    if (c_pMouseOver == overlay)
        c_pMouseOver = nullptr;
    if (c_pHoverOverlay == overlay)
        c_pHoverOverlay = nullptr;
    Layer* layer = FindLayer(overlay->m_nLayer);
    if (layer == nullptr)
        return;
    // The overlay keeps its layer number after removal, so a second call still finds the layer.
    // Without this check its null links would set first and last to null and empty the whole list.
    bool inLayer = false;
    for (IOverlay* o = layer->first; o != nullptr; o = o->m_pNextInLayer)
        if (o == overlay) {
            inLayer = true;
            break;
        }
    if (!inLayer)
        return;
    if (overlay->m_pPrevInLayer != nullptr)
        overlay->m_pPrevInLayer->m_pNextInLayer = overlay->m_pNextInLayer;
    else
        layer->first = overlay->m_pNextInLayer;
    if (overlay->m_pNextInLayer != nullptr)
        overlay->m_pNextInLayer->m_pPrevInLayer = overlay->m_pPrevInLayer;
    else
        layer->last = overlay->m_pPrevInLayer;
    overlay->m_pNextInLayer = nullptr;
    overlay->m_pPrevInLayer = nullptr;
}

IOverlay* ICmpsitr::FindOverlay(int32_t id) const
{
    for (Layer* layer = m_pFirstLayer; layer != nullptr; layer = layer->next)
        for (IOverlay* overlay = layer->first; overlay != nullptr; overlay = overlay->m_pNextInLayer)
            if (overlay->m_nId == id)
                return overlay;
    return nullptr;
}

void ICmpsitr::ForgetControl(IControl* control)
{
    if (c_pHoverControl == control)
        c_pHoverControl = nullptr;
}

// ---- invalidation

void ICmpsitr::WarnIfLocked() const
{
    // This only logs; the caller still marks the redraw.
    if (m_bLocked)
        LogPrintf("*** Attempt to update compositer while locked!\n");
}

void ICmpsitr::ClearDirty()
{
    m_bRedrawPending = false;
}

void ICmpsitr::MarkDirty(const URect& rect)
{
    (void)rect; // every frame redraws the whole screen
    m_bRedrawPending = true;
}

void ICmpsitr::InvalidateAll()
{
    WarnIfLocked();
    if (g_pEngine == nullptr)
        return;
    URect screen;
    g_pEngine->GetScreenRect(&screen);
    MarkDirty(screen);
}

void ICmpsitr::InvalidateRect(const URect& rect)
{
    WarnIfLocked();
    MarkDirty(rect);
}

void ICmpsitr::InvalidateOverlay(IOverlay* overlay)
{
    WarnIfLocked();
    if (overlay != nullptr)
        MarkDirty(overlay->m_rBounds);
}

void ICmpsitr::InvalidateOverlayRect(IOverlay* overlay, const URect& rect)
{
    (void)overlay;
    WarnIfLocked();
    MarkDirty(rect);
}

void ICmpsitr::InvalidateMove(IOverlay* overlay, const URect& oldRect, const URect& newRect)
{
    (void)overlay;
    (void)oldRect;
    WarnIfLocked();
    MarkDirty(newRect);
}

void ICmpsitr::InvalidateResize(IOverlay* overlay, const URect& oldRect, const URect& newRect)
{
    (void)overlay;
    (void)oldRect;
    WarnIfLocked();
    MarkDirty(newRect);
}

// ---- drawing

void ICmpsitr::Layer::Draw(int32_t minPriority, int32_t maxPriority)
{
    if (!visible || g_pEngine == nullptr)
        return;
    URect area;
    // The viewport is the owner's rectangle, so overlays draw in window coordinates; a layer
    // without an owner uses the whole screen.
    if (owner != nullptr)
        owner->GetBounds(area);
    else
        area = ScreenRect();
    g_pEngine->SetViewport2D(area);
    busy = true;
    // The walk starts at the lowest priority, so higher ones paint over lower ones. Both limits
    // are inclusive.
    IOverlay* overlay = last;
    while (overlay != nullptr && overlay->m_nPriority < minPriority)
        overlay = overlay->m_pPrevInLayer;
    while (overlay != nullptr && overlay->m_nPriority <= maxPriority) {
        // Read before drawing, because an overlay that removes itself while it draws has its links
        // cleared.
        IOverlay* next = overlay->m_pPrevInLayer;
        if (overlay->IsVisible())
            overlay->DrawClipped(overlay->m_rBounds);
        overlay = next;
    }
    busy = false;
    g_pEngine->SetViewport2D(ScreenRect());
}

void ICmpsitr::DrawBackground()
{
    if (g_pEngine == nullptr)
        return;
    g_pEngine->Begin2D();
    g_pEngine->SetBatchFlag(false);
    // Priority 0 still belongs under the 3D views; DrawForeground starts this layer at 1, so the
    // two ranges do not overlap.
    m_pFirstLayer->Draw(-128, 0);
    g_pEngine->EndBatch();
    g_pEngine->End2D();
    g_pEngine->ClearFrameCounters();
}

void ICmpsitr::DrawForeground()
{
    if (g_pEngine == nullptr)
        return;
    g_pEngine->Begin2D();
    g_pEngine->SetBatchFlag(false);
    m_pFirstLayer->Draw(1, 127);
    for (Layer* layer = m_pFirstLayer->next; layer != nullptr; layer = layer->next)
        layer->Draw(-128, 127);
    // The cursor is drawn outside the layers, after all of them, so it lies over everything.
    // Layer::Draw has put the viewport back to the full screen by then.
    if (m_pCursorOverlay != nullptr)
        m_pCursorOverlay->DrawClipped(m_pCursorOverlay->m_rBounds);
    g_pEngine->EndBatch();
    g_pEngine->End2D();
    g_pEngine->ClearFrameCounters();
}
