#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "sim/station/CStation.h"

class CViewList;
class IDialStrip;
class IOverlay;
class ITxtOvly;
class RNode;

// The anti-aircraft gun station (module 6): the player mans one of the
// boat's anti-aircraft guns, trains and elevates it with the keys, buttons
// or the mouse, steps from gun to gun with "," and ".", and fires while
// Space or the left button is held. The view is the gunner's eye on the gun
// model; the 37 mm gun has a telescope of its own with a crosshair. The
// mounts' blind arcs hold the gun at low elevation; raised high it trains
// freely. Diving sends the player below.
class CMachineGun : public CStation
{
public:
    CMachineGun(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CMachineGun() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;
    void UpdateView() override;
    void OnSimEvent(const SWorldEvent* event) override;

    static constexpr int32_t TYPES = 4;
    static constexpr int32_t MAX_BARRELS = 4;
    static constexpr float HIGH_ELEVATION = -0.33f;

    // One gun type's model with its parts.
    struct GunRecord
    {
        TPtr<RNode> spGunModel;
        RObject* pGun = nullptr;
        int32_t nType = 0;
        RObject* pTrain = nullptr;
        RObject* pCradle = nullptr;
        RObject* pSightArm = nullptr;
        RObject* apBarrels[MAX_BARRELS] = {};
        RVector3 avRest[MAX_BARRELS];
        float afRecoilEnd[MAX_BARRELS] = {};
        int32_t nBarrels = 1;
        RVector3 vEye { -0.078f, 0.13f, -0.5f };
        RVector3 vSight { -0.078f, 0.13f, -0.5f };
        // The part the eye rides on: the sight arm where there is one.
        RObject* Elevating() const { return pSightArm != nullptr ? pSightArm : pCradle; }
    };

    // The model of a gun type, its barrel count and whether it has a
    // telescope of its own; null for a type out of range.
    static const char* ModelName(int32_t type);
    static int32_t BarrelCount(int32_t type);
    // The firing sound of a gun type at a rate of fire (rounds a second).
    static int32_t FiringSound(int32_t type, float rate);
    // Whether a step of the gun's laying is taken: the pitch moves when it
    // is raised, already high, or free to train; the heading moves when the
    // gun is high or the new heading is clear of the blind arcs.
    static bool PitchMoves(float rate, float newPitch, bool headingFree);
    static bool HeadingMoves(float pitch, bool newHeadingFree);

    void SelectGun(int32_t index);
    void StartFiring();
    void StopFiring();
    GunRecord* Current();

    IOverlay* m_pTrackOvly = nullptr;
    IOverlay* m_pReloadText = nullptr;
    ITxtOvly* m_pAmmoText = nullptr;
    IDialStrip* m_pTrueDial = nullptr;
    IDialStrip* m_pTiltDial = nullptr;
    IOverlay* m_pTargetCircle = nullptr;
    GunRecord m_aGuns[TYPES];
    bool m_abLoaded[TYPES] = {};
    int32_t m_nCurrent = -1;
    int32_t m_nCurrentType = -1;
    int32_t m_nSoundPlay = -1;
    bool m_bMouseLook = false;
    bool m_bZoom = false;
    bool m_bFiring = false;

    CViewList* m_pViewList = nullptr;
    URect m_rSight = { 0, 0, 0, 0 };
    bool m_bHasSight = false;
    RViewport* m_pSightViewport = nullptr;
    RCamera* m_pSightCamera = nullptr;
    RScene* m_pOwnScene = nullptr;
    int32_t m_nSightPass = -1;
    int32_t m_nMainPass = -1;
    int32_t m_nDrawMode = 0;
    float m_fSavedNear = 1.0f;
    float m_fViewTime = 0.0f;

    // The time one shot's recoil takes.
    static float c_fShotRecoil;
    static void ResetStatics() { c_fShotRecoil = 0.125f; }

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

private:
    void LoadGun(int32_t type, const RVector3& eye, const RVector3& sight);
    void DetachCurrent();
    void OnViewPass(int32_t pass);
    void DrawSight();
    static CViewList* AppViewList();
};
