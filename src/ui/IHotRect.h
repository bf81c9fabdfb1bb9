#pragma once

#include <cstdint>

#include "ui/ICmpsitr.h"
#include "ui/IControl.h"

class IDialog;
class IOverlay;
class UNumberedProfile;

// Hot rectangle flags.
constexpr uint32_t HOTRECT_HAS_CURSOR = 0x0020;
constexpr uint32_t HOTRECT_PRESSED = 0x0040;
constexpr uint32_t HOTRECT_INSIDE = 0x0080;
constexpr uint32_t HOTRECT_SLIDE_HORIZONTAL = 0x0100;
constexpr uint32_t HOTRECT_SLIDE_VERTICAL = 0x0200;
constexpr uint32_t HOTRECT_RIGHT_MOUSE = 0x0400;
constexpr uint32_t HOTRECT_RIGHT_PRESS = 0x0800;

// An invisible clickable rectangle over a picture. It reports presses and
// releases, may change the cursor while the pointer is over it, and in slide
// mode turns the pointer's place inside it into an amount from -1 to 1
// (right or up positive) while the button is held, so that a lever or a
// wheel drawn under it can be pushed.
class IHotRect : public IControl
{
public:
    IHotRect(UProfile& profile, const char* section, bool show);
    ~IHotRect() override;
    // The dialog's creator of HOTRECT sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void Move(const UPoint& offset) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;
    void ShowOverlays(bool shown) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;

    IOverlay* GetHitOverlay() const { return m_pHit; }
    bool IsSliding() const { return (m_nFlags & (HOTRECT_SLIDE_HORIZONTAL | HOTRECT_SLIDE_VERTICAL)) != 0; }

    IOverlay* m_pHit = nullptr;
    // The push in slide mode, read by the owner on each change report.
    float m_fSlide = 0.0f;
    ICmpsitr::Cursor m_Cursor;
    ICmpsitr::Cursor m_SlideCursor;
    ICmpsitr::Cursor m_SavedCursor;

private:
    void Press(IOverlay* overlay, const UPoint& pt, bool right);
    void Release();
    void UpdateSlide(const UPoint& pt);
    const ICmpsitr::Cursor& CursorAt(const UPoint& pt) const;
};
