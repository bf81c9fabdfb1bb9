#pragma once

#include <cstdint>

#include "engine/URect.h"

class IControl;
class IHandler;
class IImgOvly;
class UNumberedProfile;

// What the torpedo director station and the sliding torpedo-data panel
// share: the one set of manual director inputs of the program (both show
// and change the same values), the scales of their dials, the ready lights'
// colours and the rule by which each tells the other of a change.
class CTdcShared
{
public:
    // The manual inputs, program-wide; they outlive the station and the
    // panel.
    struct Inputs
    {
        float fHeading = 0.0f; // radians
        float fBearing = 0.0f; // radians
        float fRange = 1000.0f; // metres
        float fSpeed = 0.0f; // knots
        int32_t nOffset = 0; // whole degrees, -24..24
    };
    static Inputs& GetInputs() { return c_Inputs; }
    static void ResetStatics() { c_Inputs = Inputs(); }

    // The partner messages: the automatic flag and each manual input.
    enum : int32_t {
        MSG_AUTOMATIC = 3326,
        MSG_OFFSET = 3327,
        MSG_HEADING = 3328,
        MSG_BEARING = 3329,
        MSG_RANGE = 3330,
        MSG_SPEED = 3331,
    };
    static constexpr int32_t OFFSET_LIMIT = 24;

    // The full-scale angles of the dials.
    static constexpr float RANGE_SCALE = 5.6025076f; // radians per 11000 m
    static constexpr float RANGE_FULL = 11000.0f;
    static constexpr float RANGE_PER_METRE = 0.0005093189f;
    static constexpr float SPEED_SCALE = 5.654867f; // radians per 55 kn
    static constexpr float SPEED_FULL = 55.0f;
    static constexpr float SPEED_PER_KNOT = 0.10281577f;
    static constexpr float TIMER_PER_SECOND = 0.008726646f; // 720 s a turn
    // The director's speeds are in metres per second; the needles were
    // drawn for this factor.
    static constexpr float SPEED_NEEDLE_FACTOR = 1.8f;

    // A dial's state, whole degrees -180..180, as the angle it turns
    // through: negative states are the far half of the turn.
    static float DialTurn(int32_t state);
    // The manual range and speed a dial state stands for.
    static float DialToRange(int32_t state);
    static float DialToSpeed(int32_t state);
    // The dial state showing an angle in radians (to the nearest whole
    // degree, -180..180).
    static int32_t AngleToDial(float radians);
    // The angle offset of an offset dial state at so many dial degrees per
    // degree of offset, and the dial state showing an offset.
    static int32_t StationOffset(int32_t state);
    static int32_t PanelOffset(int32_t state);
    static int32_t OffsetToDial(int32_t offset, float degreesPerStep);
    // An angle reduced to [0, 2 pi).
    static float WrapTurn(float radians);

    // Whether the director works automatically: the boat's flag set and the
    // director not damaged (a damaged director always counts as manual).
    static bool IsAutomatic();

    // The manual dials both views have.
    enum ManualDial : int32_t { DIAL_HEADING, DIAL_BEARING, DIAL_RANGE, DIAL_SPEED };
    // A manual dial turned to state (whole degrees): the shared input is set
    // from it, the boat told and the partner view sent its message. Nothing
    // while the director works automatically.
    static void SetManualInput(IHandler* sender, ManualDial dial, int32_t state);

    // Hands the message to the partner view: straight to the top handler
    // when a panel lies above the sender, else down the handler stack.
    static void SendToPartner(IHandler* sender, int32_t id, intptr_t value);

    // The ready lights: three tables of six pixel rectangles into the
    // light sheet ([UVS] Green1..6, Red1..6, Clear1..6).
    struct LightUVs
    {
        // Empty until the layout names them: a key it lacks leaves that
        // light on no part of the sheet.
        URect aGreen[6] {};
        URect aRed[6] {};
        URect aClear[6] {};
        void Read(UNumberedProfile& profile);
        // The rectangle of tube i for a tube state: green loaded, red while
        // loading or unloading, clear otherwise.
        const URect& ForState(int32_t tube, int32_t state) const;
    };
    // Each tube's light follows its state.
    static void UpdateReadyLights(IImgOvly* const lights[6], const LightUVs& uvs);

private:
    static Inputs c_Inputs;
};
