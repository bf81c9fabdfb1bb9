#pragma once

#include <cstdint>

#include "sim/station/CSlidingPanel.h"

class CDialSelect;
class ILineStrip;
class IRotImage;
class SUnit;

// The small helm that slides out over any station (key Q): compass, depth
// gauge with its bands, telegraph, speed needle, rudder and the depth under
// the keel, giving course, depth, speed and rudder orders to the boat.
// Layout "SLNav.dsf".
class CSlidingNav : public CSlidingPanel
{
public:
    CSlidingNav();
    ~CSlidingNav() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    // The course order of both helms, in whole degrees.
    static void OrderCourse(int32_t degrees);
    // The panel's depth dial keeps out of the dead band below its zero:
    // the near half gives 0 m, the far half the end of the dial (-60).
    static int32_t HoldDepthDial(int32_t state);

    SUnit* m_pUnit = nullptr;
    CDialSelect* m_pCompass = nullptr;
    IControl* m_pSpeed = nullptr;
    CDialSelect* m_pDepth = nullptr;
    IRotImage* m_pKnots = nullptr;
    CDialSelect* m_pRudder = nullptr;
    IRotImage* m_pDepthUnderKeel = nullptr;
    ILineStrip* m_apDepthBands[3] = { nullptr, nullptr, nullptr };
    // When the telegraph goes back to the ordered speed (clock ms); 0 for
    // none.
    uint32_t m_uSpeedResync = 0;
};

CSlidingPanel* CreateSlidingNav(int32_t kind);
