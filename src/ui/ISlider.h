#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class IButton;
class IImgOvly;
class ITexImage;

// Flag of the control word while the thumb is being dragged.
constexpr uint32_t SLIDER_DRAGGING = 0x0080;
// The thumb follows a drag only inside the track grown by this (pixels).
constexpr int32_t SLIDER_HIT_MARGIN = 10;
// Scan codes a track click in page mode gives the parent control.
constexpr uint32_t KEY_PAGE_UP = 201;
constexpr uint32_t KEY_PAGE_DOWN = 209;
// How often a held arrow of a scroll bar steps (ms).
constexpr uint32_t SCROLLBAR_REPEAT_INTERVAL = 100;

// What a slider is built from: read from a layout section or filled by code.
struct SliderTemplate
{
    int32_t orientation = 0; // 0 horizontal, 1 vertical
    int32_t id = 0;
    TPtr<BImage> texture;
    int32_t priority = 2;
    int32_t state = 0;
    URect bounds = { 0, 0, 0, 0 };
    int32_t thumbWidth = 16;
    int32_t thumbHeight = 16;
    bool transparent = false;
    bool thumbTransparent = false;
    bool hasBackground = false;
    URect backgroundUV = { 0, 0, 0, 0 }; // texture pixels
    URect thumbUV = { 0, 0, 0, 0 };
    UColor color = UColor(255, 255, 255, 255);
    UColor thumbColor = UColor(255, 255, 255, 255);
};

// A slider with an arrow button at each end; the button looks are Up, Down,
// Hilite and Disable.
struct ScrollBarTemplate : SliderTemplate
{
    URect upUV[4] = {};
    URect downUV[4] = {};
    UColor buttonColors[4] = { UColor(255, 255, 255, 255), UColor(255, 255, 255, 255),
        UColor(255, 255, 255, 255), UColor(255, 255, 255, 255) };
    int32_t buttonWidth = 16;
    int32_t buttonHeight = 16;
    bool buttonTransparent = false;
};

// An integer value chosen by dragging a thumb along a track, cut from one
// image. The value is the control's state; the minimum sits at the left or
// top end.
class ISlider : public IControl
{
public:
    ISlider(UProfile& profile, const char* section, bool show);
    ISlider(const SliderTemplate& tmpl, bool show);
    ~ISlider() override;

    void Move(const UPoint& offset) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;
    void GetBounds(URect& out) override;
    int32_t GetLeft() override;
    int32_t GetTop() override;
    int32_t GetRight() override;
    int32_t GetBottom() override;
    void DoStateChange(int32_t state) override;
    void Redraw() override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl) override;

    virtual void JumpToPoint(const UPoint& pt); // 54
    virtual void PageClick(const UPoint& pt); // 55
    virtual bool IsBeforeThumb(const UPoint& pt); // 56
    virtual void SetPageMode(int32_t rows); // 57

    void SetMin(int32_t value);
    void SetMax(int32_t value);
    void SetValue(int32_t value);
    void SetInsetMin(int32_t inset);
    void SetInsetMax(int32_t inset);
    int32_t GetMin() const { return m_nMin; }
    int32_t GetMax() const { return m_nMax; }
    int32_t GetValue() const { return m_nState; }
    bool IsDragging() const { return (m_nFlags & SLIDER_DRAGGING) != 0; }
    IImgOvly* GetThumb() const { return m_pThumb; }
    ITexImage* GetBackground() const { return m_pBackground; }
    const URect& GetTrack() const { return m_rTrack; }

    // The keys of a slider section into the template; false (and a log line)
    // when the section names no image, since every piece is cut from it.
    static bool ReadTemplate(UProfile& profile, const char* section, SliderTemplate& out);

    int32_t m_nOrientation = 0;
    int32_t m_nMin = 0;
    int32_t m_nMax = 100;
    TPtr<BImage> m_spTexture;
    ITexImage* m_pBackground = nullptr;
    IImgOvly* m_pThumb = nullptr;
    URect m_rTrack = { 0, 0, 0, 0 };
    URect m_rHit = { 0, 0, 0, 0 };
    int32_t m_nTravel = 0;
    int32_t m_nDragX = 0;
    int32_t m_nDragY = 0;
    int32_t m_nInsetMin = 0;
    int32_t m_nInsetMax = 0;
    int32_t m_nPageMode = 0;

protected:
    // Whether the slider was made from a valid template (an image).
    bool m_bBuilt = false;
    void Build(const SliderTemplate& tmpl, bool show);
    // Travel from the track and the thumb size.
    void UpdateTravel();
    // The value at a position along the track (pixels from its start).
    int32_t ValueAt(int32_t position) const;
    int32_t Clamp(int32_t value) const;
    void PlaceThumb();

public:
    bool IsBuilt() const { return m_bBuilt; }
};

// A slider with an arrow button at each end that steps the value while held.
// The buttons are children with the ids id * 256 + 1 (up) and + 2 (down).
class IScrollBar : public ISlider
{
public:
    IScrollBar(UProfile& profile, const char* section, bool show);
    IScrollBar(const ScrollBarTemplate& tmpl, bool show);
    ~IScrollBar() override;

    void Move(const UPoint& offset) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;
    void GetBounds(URect& out) override;
    int32_t GetLeft() override;
    int32_t GetTop() override;
    int32_t GetRight() override;
    int32_t GetBottom() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void DoChildChange(int32_t childId) override;
    void DoUpdate() override;

    // True while either arrow button holds the mouse.
    bool IsButtonFlagged() const;
    IButton* GetUpButton() const { return m_pUpButton; }
    IButton* GetDownButton() const { return m_pDownButton; }

    // The button keys after the slider's.
    static void ReadButtons(UProfile& profile, const char* section, ScrollBarTemplate& out);

    IButton* m_pUpButton = nullptr;
    IButton* m_pDownButton = nullptr;
    int32_t m_nStep = 1;
    int32_t m_nRepeatDelta = 0;
    uint32_t m_nRepeatInterval = SCROLLBAR_REPEAT_INTERVAL;
    uint32_t m_nNextRepeat = 0;

private:
    void BuildButtons(const ScrollBarTemplate& tmpl, bool show);
};
