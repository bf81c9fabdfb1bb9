#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class IDialog;
class IImgOvly;
class IOverlay;
class IRotImage;
class UNumberedProfile;

// Knob flags.
constexpr uint32_t KNOB_LEFT_RIGHT = 0x0020;
constexpr uint32_t KNOB_DRAGGING = 0x0040;
// Knobs read the mouse at most this often while dragged (ms).
constexpr uint32_t KNOB_SAMPLE_TIME = 50;
// Animation frames a knob keeps at most.
constexpr int32_t KNOB_FRAMES_MAX = 1024;

// A knob turned by dragging: while the button is held the mouse's movement
// changes the value (the state) between a minimum and a maximum, clamped or
// wrapping, shown by turning the picture or by an animation frame.
class IKnob : public IControl
{
public:
    IKnob(UProfile& profile, const char* section, bool shown);
    ~IKnob() override;
    // The dialog's creator of KNOB sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoStateChange(int32_t state) override;
    void DoUpdate() override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;

    bool IsBuilt() const { return static_cast<bool>(m_spTexture); }
    bool IsDragging() const { return (m_nFlags & KNOB_DRAGGING) != 0; }
    IImgOvly* GetImage() const { return m_pImage; }
    IRotImage* GetRotImage() const { return m_pRotImage; }
    // Forgets when the knobs last read the mouse.
    static void ResetSampleClock() { c_nLastSample = 0; }

    TPtr<BImage> m_spTexture;
    IImgOvly* m_pImage = nullptr;
    IRotImage* m_pRotImage = nullptr;
    float m_afIdleUV[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    float m_afActiveUV[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    UColor m_cColor;
    UColor m_cColor2;
    float (*m_pFrames)[4] = nullptr;
    int32_t m_nFrameCount = 0;
    int32_t m_nAnimRate = 1;
    int32_t m_nLastFrameValue = INT32_MIN;
    int32_t m_nMin = 0;
    int32_t m_nMax = 100;
    int32_t m_nStep = 1;
    bool m_bWrap = false;

private:
    IOverlay* Shown() const;
    void PixelsToUV(const URect& rect, float out[4]) const;
    static uint32_t c_nLastSample;
};
