#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "engine/URect.h"

class IControl;
class IHandler;

// Overlay flag bits of the base; derived overlays use higher bits.
constexpr uint32_t OVERLAY_VISIBLE = 0x0001;
constexpr uint32_t OVERLAY_CLICKABLE = 0x0002;

// Presses on one overlay closer together than this are a double click (ms).
constexpr uint32_t DOUBLE_CLICK_TIME = 300;

// One drawable, hit-testable rectangle of the screen, in the coordinates of
// its compositor layer. The base draws nothing: a plain overlay is an
// invisible mouse area. Events go to the owner control when it is shown,
// else to the window that made the overlay's layer, else to the overlay's
// handler, else to the top handler.
class IOverlay
{
public:
    IOverlay(const UPoint& pt, int32_t width, int32_t height, int32_t priority, IControl* owner);
    IOverlay(const URect& rect, int32_t priority, IControl* owner, bool clickable);
    virtual ~IOverlay(); // 0

    IOverlay(const IOverlay&) = delete;
    IOverlay& operator=(const IOverlay&) = delete;

    virtual void Draw(const URect& clip); // 1
    virtual void SetLocation(const UPoint& pt); // 2
    virtual void Offset(const UPoint& delta); // 3
    virtual void SetHilite(bool hilited); // 4
    virtual void MoveTo(const UPoint& pt); // 5
    virtual void Resize(int32_t width, int32_t height); // 6
    virtual void NoteClick(); // 7
    virtual bool DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl); // 8
    virtual bool DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl); // 9
    virtual bool DoMouseOver(const UPoint& pt, bool inside, bool shift, bool ctrl); // 10
    virtual bool HitTest(const UPoint& pt); // 11

    void Show(bool shown);
    void SetPriority(int32_t priority);
    void SetSize(int32_t width, int32_t height) { Resize(width, height); }
    void SetBounds(const URect& rect);
    void Refresh(bool flag);
    void GetBounds(URect& out) const { out = m_rBounds; }
    void SetClickable(bool clickable);
    bool DoMouseWheel(const UPoint& pt, int32_t amount, bool shift, bool ctrl);
    void NotifyHover(bool entering);
    void DrawClipped(const URect& rect);

    bool IsVisible() const { return (m_nFlags & OVERLAY_VISIBLE) != 0; }
    bool IsClickable() const { return (m_nFlags & OVERLAY_CLICKABLE) != 0; }
    void SetFlag(uint32_t flag, bool on)
    {
        if (on)
            m_nFlags |= flag;
        else
            m_nFlags &= ~flag;
    }
    int32_t GetId() const { return m_nId; }
    void SetId(int32_t id) { m_nId = id; }
    int32_t GetPriority() const { return m_nPriority; }
    const URect& Bounds() const { return m_rBounds; }

    IOverlay* m_pNextInLayer = nullptr;
    IOverlay* m_pPrevInLayer = nullptr;
    int32_t m_nId = 0;
    int32_t m_nPriority = 0;
    URect m_rBounds;
    IControl* m_pOwner = nullptr;
    IOverlay* m_pNextOfOwner = nullptr;
    IHandler* m_pHandler = nullptr;
    uint32_t m_nFlags = 0;
    int32_t m_nLayer = 0;
    uint32_t m_nLastPress = 0;

private:
    // Where the overlay's events go: the owner control when it is shown
    // (result), else a handler (out).
    IControl* EventControl(IHandler** handler) const;
};
