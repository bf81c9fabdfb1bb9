#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "sim/station/CStation.h"

class CViewList;
class IControl;
class IDialBigStrip;
class IDialStrip;
class IOverlay;
class ITxtOvly;
class RNode;

// The deck gun station (module 5): the player stands behind the boat's
// deck gun, trains it with the arrows or the buttons, sets the range by hand
// or lets it follow the marked target, and fires with Space. The main view
// shows the gun from the gunner's place; a narrow sight shows the world
// through the gun's telescope with its crosshair. Diving sends the player
// below to the navigation station.
class CDeckGun : public CStation
{
public:
    CDeckGun(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CDeckGun() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;
    void UpdateView() override;

    // One segment of the sight's crosshair, in screen pixels.
    struct CrossLine
    {
        int32_t x0, y0, x1, y1;
    };
    // The crosshair in the sight's rectangle: the horizontal and vertical
    // lines through the centre, then the ticks at half and full width.
    static void BuildCrosshair(const URect& sight, CrossLine lines[6]);
    // The hand-set range after one frame: moved by the rate (a quarter of
    // it with Shift) and held to 0..10,000 m.
    static float StepRange(float range, float rate, bool shift, float dt);

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
    static void ResetStatics();

    enum : int32_t {
        DRAW_OTHER = 0,
        DRAW_SIGHT = 1,
        DRAW_MAIN = 2,
    };
    static constexpr float MAX_RANGE = 10000.0f;
    static constexpr float RANGE_RATE = 250.0f;
    static constexpr float TRAIN_RATE = 0.3490659f;
    static constexpr float RECOIL_TIME = 0.25f;

    IDialBigStrip* m_pRangeDial = nullptr;
    IOverlay* m_pReloadText = nullptr;
    ITxtOvly* m_pAmmoText = nullptr;
    IControl* m_pAutoMan = nullptr;
    IControl* m_pRangeSlide = nullptr;
    IDialStrip* m_pTrueDial = nullptr;
    TPtr<RNode> m_spGunModel;
    RObject* m_pGun = nullptr;
    RObject* m_pMount = nullptr;
    RObject* m_pCradle = nullptr;
    RObject* m_pBarrel = nullptr;
    RVector3 m_vBarrelRest;
    // The boat's own gun, hidden while the station's stands in its place.
    RObject* m_pBoatGun = nullptr;

    CViewList* m_pViewList = nullptr;
    URect m_rSight = { 0, 0, 0, 0 };
    bool m_bHasSight = false;
    RViewport* m_pSightViewport = nullptr;
    RCamera* m_pSightCamera = nullptr;
    RScene* m_pOwnScene = nullptr;
    int32_t m_nSightPass = -1;
    int32_t m_nMainPass = -1;
    int32_t m_nDrawMode = DRAW_OTHER;

    float m_fRecoilEnd = 0.0f;
    float m_fRealStep = 0.0f;
    float m_fViewTime = 0.0f;
    float m_fRange = 0.0f;
    float m_fRangeRate = 0.0f;
    float m_fSavedNear = 1.0f;
    // The designated target's slant range this frame, 0 for none.
    float m_fTargetRange = 0.0f;

    static float c_fHeading;
    static float c_fElevation;
    static float c_fDistance;

private:
    void OnViewPass(int32_t pass);
    void DrawSight();
    void UpdateTargetData();
    void SetLight();
    static CViewList* AppViewList();
};
