#pragma once

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "ui/IHandler.h"

class IControl;
class IImgOvly;
class IOverlay;
class UProfile;

// Ids of the compositor's fixed layers.
constexpr int32_t LAYER_FIRST = 0;
constexpr int32_t LAYER_LAST = 32767;

// The compositor: owner of every 2D element of the screen and the bottom
// handler of the stack. It keeps the overlays in layers, draws them every
// frame around the 3D views, routes mouse events that no handler above took
// to the overlay under the pointer, and owns the mouse cursor. Every frame is
// drawn in full, so invalidation only raises a flag that the frame clears.
class ICmpsitr : public IHandler
{
public:
    // One layer: overlays ordered from the highest priority (first) to the
    // lowest, with the screen position of its origin.
    struct Layer
    {
        int32_t id = 0;
        IHandler* owner = nullptr;
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        bool visible = true;
        bool floating = false;
        IOverlay* first = nullptr;
        IOverlay* last = nullptr;
        Layer* prev = nullptr;
        Layer* next = nullptr;
        bool busy = false;

        void Draw(int32_t minPriority, int32_t maxPriority);
        bool MouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl);
        bool MouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl);
        bool MouseMove(const UPoint& pt, bool shift, bool ctrl);
        bool MouseWheel(const UPoint& pt, int32_t amount, bool shift, bool ctrl);
        bool CapturedMouseDown(IControl* control, const UPoint& pt, int32_t button, bool shift, bool ctrl);
        bool CapturedMouseUp(IControl* control, const UPoint& pt, int32_t button, bool shift, bool ctrl);
        bool CapturedMouseMove(IControl* control, const UPoint& pt, bool shift, bool ctrl);
        bool CapturedMouseWheel(IControl* control, const UPoint& pt, int32_t amount, bool shift, bool ctrl);
        bool IsModal() const;
        UPoint ToLayer(const UPoint& pt) const { return UPoint { pt.x - offsetX, pt.y - offsetY }; }
        // The first visible, clickable overlay hit at the layer point (the
        // cursor excepted); with a control, only that control's overlays.
        IOverlay* Candidate(const UPoint& pt, IControl* control, bool needVisible) const;
    };

    // A cursor: image, source rectangle in pixels, hot spot, colour, turned.
    struct Cursor
    {
        TPtr<BImage> m_spImage;
        URect uv = { 0, 0, 0, 0 };
        int32_t hotX = 0;
        int32_t hotY = 0;
        UColor color = UColor(0xFFFFFFFFu);
        bool rotate90 = false;

        // Fills the record from a layout section: keys "UV", "HotPt",
        // "Color", "Rot90" (numbered "UV%d", "HotPt%d", "Color%d",
        // "Rot90_%d" for n >= 1), and "Image" when present. True when an
        // image loaded.
        bool Read(UProfile& profile, const char* section, int32_t n);
    };

    // The cursors of one dialog, sharing one image.
    struct CursorSet
    {
        TPtr<BImage> image;
        Cursor* cursors = nullptr;
        int32_t count = 0;
    };

    ICmpsitr();
    ~ICmpsitr() override;

    // Starts the layers afresh: every layer goes, a new first layer (with the
    // next layer number) and the last layer are made, and the captured, the
    // hovered and the cursor's control are forgotten.
    void Reset();

    void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMouseMove(const UPoint& pt, bool shift, bool ctrl) override;
    void DoMouseWheel(const UPoint& pt, int32_t delta, bool shift, bool ctrl) override;

    // Layers.
    int32_t AddLayer(IHandler* owner);
    void DeleteLayer(int32_t id);
    void SetCurrentLayer(int32_t id);
    int32_t GetCurrentLayer() const { return m_pCurrentLayer != nullptr ? m_pCurrentLayer->id : 0; }
    void BringLayerToFront(int32_t id);
    void RestackLayer(int32_t id);
    void SendLayerToBack(int32_t id);
    void ShowLayer(int32_t id, bool shown);
    void OffsetLayer(int32_t id, int32_t dx, int32_t dy);
    void InvalidateLayer(int32_t id);
    Layer* FindLayer(int32_t id) const;
    IHandler* GetLayerHandler(int32_t id) const;
    // Gives layer 0 (which has no owner window) a handler for its events.
    void SetLayerHandler(int32_t id, IHandler* handler);
    Layer* GetFirstLayer() const { return m_pFirstLayer; }
    Layer* GetLastLayer() const { return m_pLastLayer; }

    // Overlays.
    void AddOverlay(IOverlay* overlay);
    void RemoveOverlay(IOverlay* overlay);
    IOverlay* FindOverlay(int32_t id) const;
    static void ForgetControl(IControl* control);

    // Invalidation: every request only marks a redraw.
    void InvalidateAll();
    void InvalidateRect(const URect& rect);
    void InvalidateOverlay(IOverlay* overlay);
    void InvalidateOverlayRect(IOverlay* overlay, const URect& rect);
    void InvalidateMove(IOverlay* overlay, const URect& oldRect, const URect& newRect);
    void InvalidateResize(IOverlay* overlay, const URect& oldRect, const URect& newRect);
    void MarkDirty(const URect& rect);
    void ClearDirty();
    bool IsRedrawPending() const { return m_bRedrawPending; }

    // Drawing: the first layer up to priority 0 under the 3D views, the rest
    // and the cursor over them.
    void DrawBackground();
    void DrawForeground();

    // Mouse capture.
    void CaptureMouse(IOverlay* overlay);
    void CaptureControl(IControl* control);
    void ReleaseCapture();
    IOverlay* GetCapturedOverlay() const { return m_pCapturedOverlay; }
    IControl* GetCapturedControl() const { return m_pCapturedControl; }

    // The cursor.
    static void CreateCursor(BImage* image, int32_t hotX, int32_t hotY, const URect* uv);
    static void RemoveCursor(bool deleteOverlay);
    static void ShowCursor(bool shown);
    // Moves the pointer: clamped to the screen and, when it changed, stored,
    // reported to the top handler as a mouse move and the cursor placed.
    // Nothing happens while the cursor is not enabled.
    static void MoveCursor(const UPoint& pt, bool shift, bool ctrl);
    static void SetCursor(
        BImage* image, int32_t hotX, int32_t hotY, const URect* uv, const UColor* color, bool rotate90);
    static void ApplyCursor(const Cursor& cursor);
    static void SaveCursor(Cursor& out);
    static void SelectCursorSet(CursorSet* set);
    static void SelectCursor(int32_t index);
    static void GetCursorSize(int32_t* width, int32_t* height);
    static void EnableCursor(bool enabled) { c_bCursorEnabled = enabled; }
    static bool IsCursorEnabled() { return c_bCursorEnabled; }
    static UPoint GetCursorPos() { return UPoint { c_nPointerX, c_nPointerY }; }
    static CursorSet* GetCursorSet() { return c_pCursorSet; }
    static IImgOvly* GetCursorOverlay() { return c_pCursorOverlay; }
    static IOverlay* GetMouseOverOverlay() { return c_pMouseOver; }
    static IOverlay* GetHoverOverlay() { return c_pHoverOverlay; }
    static IControl* GetHoverControl() { return c_pHoverControl; }

    Layer* m_pFirstLayer = nullptr;
    Layer* m_pLastLayer = nullptr;
    Layer* m_pCurrentLayer = nullptr;
    int32_t m_nNextLayerId = 0;
    IImgOvly* m_pCursorOverlay = nullptr;
    IOverlay* m_pCapturedOverlay = nullptr;
    IControl* m_pCapturedControl = nullptr;
    bool m_bRedrawPending = false;
    // Set by the render engine while it delivers its end-of-frame message;
    // invalidation meanwhile is logged as a warning.
    bool m_bLocked = false;

private:
    Layer* NewLayer(IHandler* owner);
    void InsertLayer(Layer* layer);
    static void TakeOut(Layer* layer);
    void WarnIfLocked() const;
    Layer* CapturedLayer() const;
    // Hover tracking after a layer's walk found h (or none).
    static void TrackHover(IOverlay* h);

    static CursorSet* c_pCursorSet;
    static IImgOvly* c_pCursorOverlay;
    static bool c_bCursorEnabled;
    static int32_t c_nHotX;
    static int32_t c_nHotY;
    static int32_t c_nPointerX;
    static int32_t c_nPointerY;
    static Cursor c_DefaultCursor;
    static TPtr<BImage> c_spDefaultImage;
    static IOverlay* c_pMouseOver;
    static IOverlay* c_pHoverOverlay;
    static IControl* c_pHoverControl;
};

extern ICmpsitr* g_pCmpsitr;
