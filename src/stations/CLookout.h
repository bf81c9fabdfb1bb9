#pragma once

#include <cstdint>

#include "sim/station/CStation.h"

class IControl;
class PFile;

// What the look-out stations (periscope, bridge, UZO) share: the arrow keys'
// release and mouse-look with its rates, the reductions of a view angle to a
// dial strip's 0..1, the view panel's strip switches, and the view blocks
// they keep in saved games. The other stations with a view of their own use
// the rates and reductions alone.
class CLookout : public CStation
{
public:
    // upDownMovesEye: the up and down keys raise and lower the eye and move
    // it in and out as well as tilting it (periscope and bridge), so their
    // release stops all three; otherwise only the tilt.
    CLookout(const char* dsfName, RScene* scene, RViewport* viewport, RCamera* camera, bool upDownMovesEye);

    // Releasing an arrow key stops what it turned.
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    // The right button switches mouse-look on and off.
    void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;

    bool m_bMouseLook = false;

    // The rates of mouse-look from a poll's movement: heading from dx
    // (sign(dx) (|dx| / 4)^1.5 x 0.05, at most 100 either way), pitch from dy
    // (dy x 0.025, at most 20 either way).
    static void MouseLookRates(int32_t dx, int32_t dy, float* headingRate, float* pitchRate);
    // Polls the mouse, sets the station's rates from its movement and puts
    // the pointer back in the screen's centre.
    static void ApplyMouseLook(CStation& station);
    // Mouse-look switched off: both rates 0 and the cursor shown again.
    static void EndMouseLook(CStation& station);

    // An angle as a fraction of a turn reduced into 0..1 by its floor (the
    // relative bearing strips).
    static float FloorFraction(float radians);
    // The same after the whole turns are taken off first (the true bearing
    // strips).
    static float TurnFraction(float radians);
    // The tilt strips of the bridge and the UZO: a level view in the strip's
    // quarter, -85 degrees at its top.
    static float TiltFraction(float pitch);

    // A held button of the layout: both its pressed flags are set.
    static bool IsHeld(const IControl* control);

    // The view panel's switches of the heading and pitch strips, which every
    // look-out station shows its strips by when it opens.
    static bool HeadingStripsShown();
    static bool PitchStripsShown();

    // A station's view block of a saved game: the heading, elevation and
    // distance as big-endian floats, then, when flag is given, one byte.
    // The reader refuses a short block or a value that is not finite (the
    // stream is marked failed and nothing is stored); the elevation and
    // distance are clamped to the station's limits and a non-zero flag byte
    // reads as 1. Both answer the bytes they wrote or read.
    struct ViewBlock
    {
        float heading = 0.0f;
        float elevation = 0.0f;
        float distance = 0.0f;
        uint8_t flag = 0;
    };
    static int32_t WriteViewBlock(PFile* file, const ViewBlock& block, bool withFlag);
    static int32_t ReadViewBlock(PFile* file, ViewBlock* block, bool withFlag, const char* station);

    // The limits a saved elevation and distance are kept within: those of
    // the station base.
    static constexpr float ELEVATION_MIN = 10.0f;
    static constexpr float ELEVATION_MAX = 60.0f;
    static constexpr float DISTANCE_MIN = 50.0f;
    static constexpr float DISTANCE_MAX = 200.0f;

protected:
    // Esc while mouse-look is on ends it; true when it did (the key is
    // then used up).
    bool EscapeMouseLook();
    // Each frame: the rates from the mouse while mouse-look is on.
    void UpdateMouseLook();

private:
    bool m_bUpDownMovesEye;
};
