#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"
#include "ui/IOverlay.h"

class UProfile;

// Dial flags.
constexpr uint32_t DIAL_VERTICAL = 0x0040;
constexpr uint32_t DIAL_UV2 = 0x0080;
constexpr uint32_t DIAL_FAR_SIDE = 0x0080;
constexpr uint32_t DIAL_WRAP = 0x0100;

// A strip cut from an image that scrolls with a value (compass card, depth
// tape), in one or two pieces.
class IDialStrip : public IOverlay
{
public:
    IDialStrip(UProfile& profile, const char* section, int32_t priority);
    ~IDialStrip() override;

    void Draw(const URect& clip) override;
    // Recomputes the pieces after the value changed.
    void UpdateStrip();

    TPtr<BImage> m_spImage;
    UColor m_cColor;
    URect m_rUV = { 0, 0, 0, 0 };
    URect m_rUV2 = { 0, 0, 0, 0 };
    URect m_rSource1 = { 0, 0, 0, 0 };
    URect m_rSource2 = { 0, 0, 0, 0 };
    URect m_rDest1 = { 0, 0, 0, 0 };
    URect m_rDest2 = { 0, 0, 0, 0 };
    int32_t m_nOffset = 0;
    float m_fValue = 0.0f;
};

// An image sliding along a line with a value.
class IDialLinear : public IOverlay
{
public:
    IDialLinear(UProfile& profile, const char* section, int32_t priority);
    ~IDialLinear() override;

    void Draw(const URect& clip) override;

    TPtr<BImage> m_spImage;
    UColor m_cColor;
    float m_afLow[2] = { 0.0f, 0.0f };
    float m_afTravel[2] = { 0.0f, 0.0f };
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_afUV[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    float m_fValue = 0.5f;
};

// A vertical tape scale with ticks and numbers and a pointer image.
class IDialBigStrip : public IOverlay
{
public:
    IDialBigStrip(UProfile& profile, const char* section, int32_t priority);
    ~IDialBigStrip() override;

    void Draw(const URect& clip) override;

    int32_t m_nFont;
    UColor m_cColor = UColor(0, 0, 0, 255);
    TPtr<BImage> m_spImage;
    URect m_rUV = { 0, 0, 0, 0 };
    int32_t m_nLow = 0;
    int32_t m_nHigh = 100;
    int32_t m_nValue = 0;
    int32_t m_nMajor = 10;
    int32_t m_nDelta = 100;
    int32_t m_nMinor = 10;
    int32_t m_nMajorLength = 5;
    int32_t m_nMinorLength = 3;
    int32_t m_nPtrDistance = 0;
};
