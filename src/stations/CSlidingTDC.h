#pragma once

#include <cstdint>

#include "sim/station/CSlidingPanel.h"
#include "stations/CTdcShared.h"
#include "stations/CTorpedoTimers.h"

class IControl;
class IDialStrip;
class IImgOvly;
class IRotImage;
class SUnit;

// The torpedo-data side panel (key W): a compact copy of the torpedo
// director over any station, with the ready lights, the solution, the
// torpedo speed and the run timers, the automatic switch, tube selection,
// fire and the manual inputs. It shares the inputs with the station and
// keeps it in step with the partner messages (CTdcShared).
class CSlidingTDC : public CSlidingPanel
{
public:
    CSlidingTDC();
    ~CSlidingTDC() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void Show(bool shown) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    enum : int32_t {
        ID_AUTO = 212,
        ID_SOLUTION = 213,
        ID_FIRE = 214,
        ID_READY_LIGHT = 215, // .. 220
        ID_TUBE_SELECT = 221,
        ID_TARGET_HEADING = 222,
        ID_TARGET_BEARING = 223,
        ID_TIMER = 224,
        ID_ANGLE_OFFSET = 225,
        ID_RANGE = 226,
        ID_SPEED = 227,
        ID_TORPEDO_SPEED = 228,
    };
    // Dial degrees per degree of angle offset.
    static constexpr float OFFSET_DIAL_STEP = 5.0f;

    SUnit* m_pUnit = nullptr;
    IControl* m_pAuto = nullptr;
    IDialStrip* m_pSolution = nullptr;
    IImgOvly* m_pReadyLights[6] = {};
    IControl* m_pTubeSelect = nullptr;
    IControl* m_pTargetHeading = nullptr;
    IControl* m_pTargetBearing = nullptr;
    IRotImage* m_pTimer = nullptr;
    IControl* m_pAngleOffset = nullptr;
    IControl* m_pRange = nullptr;
    IControl* m_pSpeed = nullptr;
    IRotImage* m_pTorpedoSpeed = nullptr;
    CTdcShared::LightUVs m_LightUVs;
    CTorpedoTimers m_Timers;

private:
    void FindMembers();
    void HideMissingLights();
    void RefreshManualDials();
    void FollowContact();
    void PassManualDials();
    void OnAutoButton();
    void OnManualDial(int32_t controlId);
    void OnAngleOffset();
};

// The panel of kind 1 for the panel makers.
CSlidingPanel* CreateSlidingTDC(int32_t kind);
