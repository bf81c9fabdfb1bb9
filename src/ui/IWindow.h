#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "ui/IHandler.h"

class BImage;
class UProfile;

// Window flags.
constexpr uint32_t WINDOW_MODAL = 0x01;
constexpr uint32_t WINDOW_DRAG = 0x02;
constexpr uint32_t WINDOW_NO_BACKGROUND = 0x04;
constexpr uint32_t WINDOW_GLOBAL_OVERLAYS = 0x08;
constexpr uint32_t WINDOW_DRAGGING = 0x10;
constexpr uint32_t WINDOW_FLOATING = 0x20;

// A handler that occupies a rectangle of the screen: the whole screen on
// compositor layer 0, or a smaller area with a layer of its own whose
// overlays it shows, hides, moves and restacks as one.
class IWindow : public IHandler
{
public:
    // A whole-screen window.
    IWindow();
    IWindow(const URect& bounds, uint32_t flags, const UColor& color, BImage* image, int32_t dragId,
        bool ownLayer);
    ~IWindow() override;

    void DoDestroyInterface() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyRepeat(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    bool DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void Show(bool shown) override;
    void ClientToScreen(UPoint& pt) override;
    void ScreenToClient(UPoint& pt) override;
    void SelectLayer() override;
    void GetBounds(URect& out) override;

    void Init(const URect& bounds, uint32_t flags, const UColor& color, BImage* image, int32_t dragId,
        bool ownLayer);
    // The WINDOW section of a layout file.
    void ReadWindowSection(UProfile& profile);
    void MoveTo(const UPoint& pt);
    void SetSize(int32_t width, int32_t height);
    bool Contains(const UPoint& pt) const;
    void BringToFront();
    void Restack();
    void SendToBack();
    void BeginDrag(const UPoint& pt);
    void DragTo(const UPoint& pt);
    void EndDrag(const UPoint& pt);

    bool IsModal() const { return (m_nFlags & WINDOW_MODAL) != 0; }
    int32_t GetLayer() const { return m_nLayer; }
    uint32_t GetFlags() const { return m_nFlags; }

    IOverlay* m_pBackground = nullptr;
    uint32_t m_nFlags = 0;
    int32_t m_nLayer = 0;
    int32_t m_nDragId = -1;
    URect m_rBounds = { 0, 0, 0, 0 };
    UPoint m_ptDrag = { 0, 0 };
};
