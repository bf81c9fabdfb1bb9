#pragma once

#include <cstdint>
#include <vector>

#include "engine/TPtrMgr.h"
#include "stations/CLookout.h"

class IDialStrip;
class IOverlay;
class PFile;
class RNode;

// The surface attack station (module 7): the player stands behind the
// target bearing transmitter on the bridge, turns it with keys, buttons or
// the mouse and looks through its binoculars in a magnified view of their
// own with a reticle. The UZO's model stands in front of the eye and turns
// with the view; a target marked here is the torpedo director's target.
class CUZO : public CLookout
{
public:
    CUZO(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CUZO() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;
    void UpdateView() override;

    // One segment of the binocular reticle, in screen pixels.
    struct ReticleLine
    {
        int32_t x0, y0, x1, y1;
    };
    // The reticle in the binocular rectangle: the horizontal scale with its
    // 17 ticks, then the vertical one with its 7.
    static void BuildReticle(const URect& binocular, std::vector<ReticleLine>* lines);

    // The module table's maker of the station.
    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // The saved game's UZO block (12 bytes).
    static int32_t SaveState(PFile* file);
    static int32_t LoadState(PFile* file);
    static void ResetStatics();

    enum : int32_t {
        MODE_NORMAL = 0,
        MODE_BINOCULAR = 1,
        MODE_MODEL = 2,
    };

    static constexpr float TRAIN_RATE = 0.2094395f;
    static constexpr float TILT_RATE = 0.08726646f;
    static constexpr float PITCH_LIMIT = 0.0873f;
    // The binoculars' place on the pivot and their tilt.
    static constexpr float BINOC_HEIGHT = 0.165f;
    static constexpr float BINOC_BACK = -0.32f;
    static constexpr float BINOC_TILT = 0.4014f;

    IDialStrip* m_pTrueDial = nullptr;
    IDialStrip* m_pTiltDial = nullptr;
    TPtr<RNode> m_spNodeUZO;
    RObject* m_pObjUZO = nullptr;
    RObject* m_pObjBinoc = nullptr;
    // The boat's own UZO, hidden while the station's model stands there.
    RObject* m_pBoatUZO = nullptr;
    IOverlay* m_pViewLockedText = nullptr;
    URect m_rBinocular = { 0, 0, 0, 0 };
    bool m_bHasBinocular = false;
    // The view passes' list the station adds its two passes to.
    class CViewList* m_pViewList = nullptr;
    RViewport* m_pBinocViewport = nullptr;
    RCamera* m_pBinocCamera = nullptr;
    int32_t m_nBinocPass = -1;
    RScene* m_pModelScene = nullptr;
    int32_t m_nModelPass = -1;
    int32_t m_nMode = MODE_NORMAL;
    bool m_bSentBelow = false;
    RVector3 m_vPivot;
    float m_fSavedNear = 1.0f;

    static float c_fHeading;
    static float c_fElevation;
    static float c_fDistance;

private:
    void PlaceModel();
    void DrawBinocular();
    void OnViewPass(int32_t pass);
    // The application's list of view passes, null without the application.
    static class CViewList* AppViewList();
};
