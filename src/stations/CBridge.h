#pragma once

#include <cstdint>

#include "stations/CLookout.h"

class IDialStrip;
class IOverlay;
class PFile;

// The bridge watch (module 8): the player on the conning tower of the
// surfaced boat looks round the world, with or without binoculars, and is
// sent below to the navigation station as soon as the boat dives. The view
// and the binoculars outlive the station and go into saved games.
class CBridge : public CLookout
{
public:
    CBridge(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CBridge() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    // Binoculars up (10 degrees, detail scale 0.125, the mask shown) or
    // down (60 degrees, 1.0).
    void SetBinoculars(bool up);

    // The module table's maker of the station.
    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // The saved game's bridge block (13 bytes).
    static int32_t SaveState(PFile* file);
    static int32_t LoadState(PFile* file);
    static void ResetStatics();

    // Rates in radians a second of the keys and buttons.
    static constexpr float TRAIN_RATE = 0.7853982f;
    static constexpr float TILT_RATE = 0.1745329f;
    // Looking up is limited to 85 degrees; down the base's 90 hold.
    static constexpr float PITCH_UP_LIMIT = -1.4835300f;
    // Where the eye is without a bridge view point in the boat's model.
    static constexpr float EYE_HEIGHT = 5.0f;

    IDialStrip* m_pTrueDial = nullptr;
    IDialStrip* m_pTiltDial = nullptr;
    IOverlay* m_pBinocMap = nullptr;
    float m_fSavedNear = 1.0f;
    // The boat dived and the player was sent below.
    bool m_bSentBelow = false;

    static float c_fHeading;
    static float c_fElevation;
    static float c_fDistance;
    static bool c_bBinoculars;
};
