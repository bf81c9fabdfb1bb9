#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UPoint.h"
#include "render/BImage.h"
#include "ui/IControl.h"
#include "ui/IOverlay.h"

class IRotImage;
class UProfile;

// The circular mouse area of a dial: the square round its centre, and of
// that only the points inside the radius.
class CDialSense : public IOverlay
{
public:
    CDialSense(const UPoint& centre, float radius, int32_t priority, IControl* owner);
    ~CDialSense() override;

    bool HitTest(const UPoint& pt) override;
    // The centre goes with the bounds (a window's layer takes its overlays
    // to the window's own coordinates).
    void Offset(const UPoint& delta) override;

    UPoint m_ptCentre;
    float m_fRadius2 = 0.0f;
};

// A rotary selector turned with the mouse: a knob or needle that rotates
// about the centre of its bounds, an optional target marker, angle limits,
// one snap detent or a fixed step, and a state in whole degrees (0 straight
// up from the dial's zero direction, growing clockwise).
class CDialSelect : public IControl
{
public:
    CDialSelect(UProfile& profile, const char* section, bool shown);
    ~CDialSelect() override;

    void DoStateChange(int32_t state) override;
    // The target marker stays hidden until the first state is shown.
    void ShowOverlays(bool shown) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;

    // The state a cursor point selects.
    int32_t AngleFromPoint(const UPoint& pt) const;

    // Degrees of the layout to radians, in the dial's own single precision.
    static float DegreesToRadians(float degrees);
    // Radians back to whole degrees (toward zero), within -180..180.
    static int32_t RadiansToState(float radians);

    bool IsBuilt() const { return m_pKnob != nullptr; }
    IRotImage* GetKnob() const { return m_pKnob; }
    IRotImage* GetTarget() const { return m_pTarget; }
    CDialSense* GetSense() const { return m_pSense; }

    TPtr<BImage> m_spImage;
    IRotImage* m_pKnob = nullptr;
    IRotImage* m_pTarget = nullptr;
    CDialSense* m_pSense = nullptr;
    UPoint m_ptCentre = { 0, 0 };
    float m_fRotation = 0.0f;
    float m_fUpperLimit = 0.0f;
    float m_fLowerLimit = 0.0f;
    bool m_bUpperLimit = false;
    bool m_bLowerLimit = false;
    float m_fSnapAngle = 0.0f;
    float m_fSnapRange = 0.0f;
    bool m_bSnap = false;
    float m_fResolution = 0.0f;
    bool m_bRelative = false;
    bool m_bTrack = false;
    bool m_bPressed = false;
    bool m_bTargetShown = false;
};
