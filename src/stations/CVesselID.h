#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "render/BImage.h"
#include "sim/station/CStation.h"

// The vessel identification book (module 17): a page per ship class with
// its silhouettes and figures. Its whole content is its layout, which the
// dialog machinery builds and runs (the pages turn as the layout's page
// control is clicked); the station adds only the defaults every station
// shares.
class CVesselID : public CStation
{
public:
    CVesselID(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CVesselID() override;

    bool DoCreateInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
    // The view the next book opens with, as at program start.
    static void ResetStatics();

    TPtr<BImage> m_spArrow;

    static float c_fHeading;
    static float c_fElevation;
    static float c_fDistance;
};
