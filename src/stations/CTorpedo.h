#pragma once

#include <cstdint>

#include "render/BImage.h"
#include "sim/station/CStation.h"
#include "stations/CTdcShared.h"
#include "stations/CTorpedoTimers.h"

class IControl;
class IDialStrip;
class IImgOvly;
class IRotImage;

// The torpedo data computer: the player reads and sets the fire-control
// solution for the current tube, selects the tube, switches the director
// between automatic and manual, fires, and watches a run timer for each
// torpedo in the water. Every order goes to the boat control; the manual
// inputs are the program's one set, shared with the sliding torpedo-data
// panel, and each tells the other of a change (CTdcShared).
class CTorpedo : public CStation
{
public:
    // The view the station keeps between visits.
    struct View
    {
        float fYaw = -1.5707964f;
        float fHeight = 15.0f;
        float fDistance = 120.0f;
    };

    CTorpedo(const View& view, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CTorpedo() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    // The view the next visit starts with.
    static const View& GetSavedView() { return c_View; }
    static void ResetStatics() { c_View = View(); }

    // The layout's elements.
    enum : int32_t {
        ID_AUTO = 1,
        ID_SOLUTION = 2,
        ID_FIRE = 3,
        ID_READY_LIGHT = 4, // .. 9
        ID_TUBE_PANEL = 10, // .. 15, hidden with the light of a missing tube
        ID_TUBE_SELECT = 16,
        ID_TARGET_HEADING = 17,
        ID_TARGET_BEARING = 18,
        ID_SUB_HEADING = 19,
        ID_ANGLE_OFFSET = 20,
        ID_RANGE = 21,
        ID_SPEED = 22,
        ID_TORPEDO_SPEED = 23,
        ID_GYRO_AFT = 24,
        ID_GYRO_FWD = 25,
        ID_TIMER = 26,
        ID_TUBE_PICTURE = 111,
    };
    // Dial degrees per degree of angle offset.
    static constexpr float OFFSET_DIAL_STEP = 7.5f;

    IControl* m_pAuto = nullptr;
    IDialStrip* m_pSolution = nullptr;
    IImgOvly* m_pReadyLights[6] = {};
    IControl* m_pTubeSelect = nullptr;
    IControl* m_pTargetHeading = nullptr;
    IControl* m_pTargetBearing = nullptr;
    IRotImage* m_pSubHeading = nullptr;
    IControl* m_pAngleOffset = nullptr;
    IControl* m_pRange = nullptr;
    IControl* m_pSpeed = nullptr;
    IRotImage* m_pTorpedoSpeed = nullptr;
    IRotImage* m_pGyroAft = nullptr;
    IRotImage* m_pGyroFwd = nullptr;
    IRotImage* m_pTimer = nullptr;
    CTdcShared::LightUVs m_LightUVs;
    CTorpedoTimers m_Timers;
    TPtr<BImage> m_spImage;
    TPtr<BImage> m_spTubePicture;
    float m_fTimeBase = 0.0f;

private:
    void FindMembers();
    // The four manual dials: enabled only in manual; then set from the
    // shared inputs.
    void RefreshManualDials();
    void FollowContact();
    void PassManualDials();
    void OnAutoButton();
    void OnManualDial(int32_t controlId);
    void OnAngleOffset();

    static View c_View;
};

// The module's maker for the module table.
CSimModule* CreateTorpedoStation(int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
