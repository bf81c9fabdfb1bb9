#pragma once

#include <cstdint>
#include <vector>

#include "stations/CLookout.h"

class IDialStrip;
class IOverlay;
class PFile;

// The attack periscope (module 1): the world through the periscope head
// with the drawn reticle, trained by keys, buttons or the mouse, at 1x or
// 4x, raised and lowered by its lever, locked on the target and marking
// what it is aimed at while the head is above water. Its training outlives
// the station and goes into saved games.
class CPeriscope : public CLookout
{
public:
    CPeriscope(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CPeriscope() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoDrawPrim(int32_t value) override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;

    // The module table's maker of the periscope.
    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // 1x or 4x: the read-out, the button, the field of view and the detail
    // distance scale.
    void SetMagnification(bool magnified);
    // Control 24: the view lock turned over while there is a target, off
    // without one.
    void ToggleViewLock();

    // One segment of the reticle, in screen pixels.
    struct ReticleLine
    {
        int32_t x0, y0, x1, y1;
    };
    // The reticle of a viewport at 1x or 4x: the vertical and horizontal
    // lines, then each tick's mark across the horizontal line and across
    // the vertical one.
    static void BuildReticle(const URect& viewport, bool magnified, std::vector<ReticleLine>* lines);
    // The tilt strip's value of a pitch on a strip of that scale.
    static float TiltStripValue(float pitch, float scale);

    // The saved game's periscope block (13 bytes).
    static int32_t SaveState(PFile* file);
    static int32_t LoadState(PFile* file);
    // The view the next periscope opens with, as at program start.
    static void ResetStatics();

    // Rates in radians a second of the keys and buttons, 1x then 4x.
    static constexpr float TRAIN_RATE = 0.7853982f;
    static constexpr float TRAIN_RATE_4X = 0.2094395f;
    static constexpr float TILT_RATE = 0.1745329f;
    static constexpr float TILT_RATE_4X = 0.0436332f;
    static constexpr float PITCH_UP_LIMIT = -1.2217306f;
    static constexpr float PITCH_DOWN_LIMIT = 0.2617994f;

    IDialStrip* m_pAngleDial = nullptr;
    IDialStrip* m_pPitchDial = nullptr;
    float m_rPitchScale = 0.7619f;
    IDialStrip* m_pTrueDial = nullptr;
    // The relative and true bearing strips of the 4x scale (optional),
    // shown in place of the 1x ones while the view is magnified.
    IDialStrip* m_pAngleDial4x = nullptr;
    IDialStrip* m_pTrueDial4x = nullptr;
    IOverlay* m_pDepthSet = nullptr;
    IControl* m_pDepthCtl = nullptr;
    IOverlay* m_pViewLockedText = nullptr;
    // The depth gauge of the layout, 0 to 18 m, owned here.
    IOverlay* m_pDepthGauge = nullptr;
    float m_fSavedNear = 1.0f;
    float m_fSavedFar = 10000.0f;

    static float c_fHeading;
    static float c_fPitch;
    static float c_fElevation;
    static float c_fDistance;
    static bool c_bMagnified;

private:
    void DrawReticle();
    void UpdateStrips();
    // The bearing strips of the present magnification shown, the others
    // hidden; the true bearing only with the heading strips.
    void ShowBearingStrips(bool headingStrips);
    void UpdateDepthMarks();
    float TrainRate() const { return c_bMagnified ? TRAIN_RATE_4X : TRAIN_RATE; }
    float TiltRate() const { return c_bMagnified ? TILT_RATE_4X : TILT_RATE; }
};
