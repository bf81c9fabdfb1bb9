#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "ui/IButton.h"

class IDialog;
class IImgOvly;
class ITxtOvly;
class UNumberedProfile;

// An image button with a caption laid over it: the caption takes a colour
// per button look and shifts while the button is pressed (or a check or
// radio button is on).
class ITextButton : public IButton
{
public:
    // A null text takes the caption from the section's "Text".
    ITextButton(UProfile& profile, const char* section, bool show, const char* text);
    ~ITextButton() override;
    // The dialog's creator of TEXTBUTTON, TEXTCHECK and TEXTRADIO sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void ShowOverlays(bool shown) override;
    void LayoutChanged() override;
    void UpdateImage() override;

    // Copies the caption (nothing without one); out holds TEXT_OVERLAY_LENGTH + 1 bytes.
    void GetText(char* out) const;
    // The caption, cut to what fits its width limit.
    void SetText(const char* text);
    ITxtOvly* GetTextOverlay() const { return m_pText; }
    UPoint GetTextPosition() const { return m_ptTextPos; }

    ITxtOvly* m_pText = nullptr;
    UPoint m_ptTextOffset = { 0, 0 };
    // The caption's place from the button's top-left corner.
    UPoint m_ptTextFromCorner = { 0, 0 };
    UPoint m_ptTextPos = { 0, 0 };
    UPoint m_ptDownOffset = { 0, 0 };
    int32_t m_anSpare[4] = { 0, 0, 0, 0 };
    int32_t m_nFont = 0;
    UColor m_aTextColors[BUTTON_STATE_COUNT];
};

// A text button of any width: its image is cut into a left cap, a middle
// stretched over the width and a right cap.
class IVarWidthButton : public ITextButton
{
public:
    IVarWidthButton(UProfile& profile, const char* section, bool show, const char* text);
    ~IVarWidthButton() override;
    // The dialog's creator of VARWIDTHBUTTON, VARWIDTHCHECK and VARWIDTHRADIO sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    int32_t GetWidth() override;
    void LayoutChanged() override;
    void UpdateImage() override;

    // Lays the caps and the middle out over the width (at least both caps).
    void SetWidth(int32_t width);
    IImgOvly* GetLeftCap() const { return m_pLeftCap; }
    IImgOvly* GetRightCap() const { return m_pRightCap; }

    float m_aLeftUV[BUTTON_STATE_COUNT][4];
    float m_aRightUV[BUTTON_STATE_COUNT][4];
    IImgOvly* m_pLeftCap = nullptr;
    IImgOvly* m_pRightCap = nullptr;
    int32_t m_nLeftWidth = 0;
    int32_t m_nRightWidth = 0;
    int32_t m_nMiddleWidth = 0;
    int32_t m_nWidth = 0;
};

// Reads the state rectangles of a button look family ("<prefix>Up",
// "<prefix>Down", ...; 8 states for check and radio buttons, else 4) in
// pixels, the missing ones taking the look they stand in for (no Up: empty).
void ReadButtonStateRects(
    UProfile& profile, const char* section, const char* prefix, int states, URect out[BUTTON_STATE_COUNT]);
// The state colours of a family the same way; missing ones are white.
void ReadButtonStateColors(
    UProfile& profile, const char* section, const char* prefix, int states, UColor out[BUTTON_STATE_COUNT]);
// Pixel rectangles of an image as texture coordinates.
void PixelsToUV(const URect& rect, const BImage* image, float out[4]);
