#pragma once

#include <cstdint>

#include "sim/station/CStation.h"

class CDialSelect;
class CDiveBubble;
class IControl;
class IDialLinear;
class ILineStrip;
class IRotImage;
class SUnit;

// The control room (module 3): the boat's gauges (compass, depth, speed,
// fuel, compressed air, battery, CO2, rudder, diving planes, inclinometer,
// depth of the sea floor, diesel lamps) and the course, depth, speed,
// rudder, diesel and snorkel orders by dial and switch, with a small view
// out of the boat. Layout "NavigationDP.DSF".
class CNavigation : public CStation
{
public:
    CNavigation(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CNavigation() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;

    // The three depth bands round a depth dial: green to two thirds of the
    // boat's maximum depth, yellow to it, red beyond to 300 m, each a strip
    // between the two radii, added to the compositor and shown. Also the
    // sliding navigation panel's.
    static void BuildDepthBands(
        ILineStrip** band1, ILineStrip** band2, ILineStrip** band3, float cx, float cy, float r1, float r2);
    // The dial scales. A depth dial turns one degree a metre from its zero
    // at 0 m; its state in whole degrees.
    static int32_t DepthToDial(float depth);
    // The depth a depth dial's state orders, the depth-gauge offset taken
    // off: a little short of zero is zero, further round is the far end of
    // the dial.
    static float DialToDepth(int32_t state, float offset);
    // The rudder dial's state held to -135..135 degrees, and the rudder it
    // orders, in radians.
    static int32_t ClampRudderDial(int32_t state);
    static float DialToRudder(int32_t state);
    // The needle angles (radians) of the speed (m/s), the fuel and air
    // stores (fractions) and a depth (metres).
    static float SpeedNeedle(float speed);
    static float StoreNeedle(float fraction);
    static float DepthNeedle(float depth);
    // The inclinometer's value of a boat pitch: the bubble at the end of
    // the vial at 80 degrees.
    static float InclinometerValue(float pitch);

    SUnit* m_pUnit = nullptr;
    CDialSelect* m_pCompass = nullptr;
    IControl* m_pSpeed = nullptr;
    CDialSelect* m_pDepth = nullptr;
    IRotImage* m_pKnots = nullptr;
    IControl* m_pPortCharging = nullptr;
    IControl* m_pPortPropulsion = nullptr;
    IControl* m_pStbdCharging = nullptr;
    IControl* m_pStbdPropulsion = nullptr;
    IRotImage* m_pFuel = nullptr;
    IRotImage* m_pCompressedAir = nullptr;
    CDialSelect* m_pRudder = nullptr;
    IRotImage* m_pBowPlane = nullptr;
    IRotImage* m_pSternPlane = nullptr;
    IDialLinear* m_pCO2 = nullptr;
    IControl* m_pSnorkel = nullptr;
    IDialLinear* m_pBattery = nullptr;
    IRotImage* m_pDepthUnderKeel = nullptr;
    CDiveBubble* m_pDiveBubble = nullptr;
    ILineStrip* m_apDepthBands[3] = { nullptr, nullptr, nullptr };
    float m_afDepthGaugeCentre[2] = { 0.0f, 0.0f };
    float m_fDepthGaugeRadiusIn = 461.0f;
    float m_fDepthGaugeRadiusOut = 185.0f;
    // When the telegraph lever springs back to the ordered speed (clock
    // ms); 0 for none.
    uint32_t m_uTelegraphReset = 0;

private:
    void FindMembers();
    void ShowDiesels();
    void OrderDiesel(int32_t controlId);
};

CSimModule* CreateNavigation(int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
