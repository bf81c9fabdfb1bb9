#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class IDialog;
class IImgOvly;
class IOverlay;
class IRotImage;
class UNumberedProfile;

// Positions a dial button has at most.
constexpr int32_t DIAL_POSITIONS_MAX = 18;

// A rotary selector: a click on the dial chooses the position whose sector
// (in degrees, 0 straight up, clockwise) holds the click, and the dial shows
// it by a picture of its own or by turning a needle. A hold dial springs
// back to position 0 when the button is released or the pointer leaves.
class IDialButton : public IControl
{
public:
    // One position: its picture and where it goes, and its sector.
    struct Position
    {
        TPtr<BImage> image;
        URect uv = { 0, 0, 0, 0 };
        URect bounds = { 0, 0, 0, 0 };
        int32_t first = 0;
        int32_t last = 0;
    };

    IDialButton(UProfile& profile, const char* section, bool shown);
    ~IDialButton() override;
    // The dialog's creator of DialButton sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoStateChange(int32_t state) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void DoHover(bool entering) override;

    // The position whose sector holds the point, or -1.
    int32_t AngleToPosition(const UPoint& pt) const;
    int32_t GetPositionCount() const { return m_nStates; }
    IOverlay* GetHitOverlay() const { return m_pHit; }
    IImgOvly* GetPositionImage() const { return m_pImage; }
    IRotImage* GetNeedle() const { return m_pNeedle; }
    int32_t GetHovered() const { return m_nHovered; }

    TPtr<BImage> m_spTexture;
    UPoint m_ptCenter = { 0, 0 };
    float m_fRadius2 = 0.0f;
    Position m_aImageStates[DIAL_POSITIONS_MAX];
    int32_t m_nStates = 0;
    int32_t m_nLast = -1;
    int32_t m_nFirst = 0;
    IOverlay* m_pHit = nullptr;
    IImgOvly* m_pImage = nullptr;
    IRotImage* m_pNeedle = nullptr;
    bool m_bNormalize = false;
    bool m_bHold = false;
    bool m_bHolding = false;
    bool m_bPrompts = false;
    int32_t m_nHovered = -1;

private:
    bool InsideRadius(const UPoint& pt) const;
    void SpringBack();
};
