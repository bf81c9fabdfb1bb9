/*
 * Holds the torpedo director's manual inputs and the arithmetic between dial states in degrees and
 * the values the boat control takes. SetManualInput is the way in: it converts a state, stores it
 * in the shared inputs, passes it to the boat and then notifies the partner handler. It does
 * nothing while the director works automatically. The ready lights are drawn from the tube states
 * with rectangles that LightUVs must have read first.
 */
#include "stations/CTdcShared.h"

#include <cmath>
#include <cstdio>

#include "engine/UNumberedProfile.h"
#include "sim/boat/CSubControl.h"
#include "ui/IHandler.h"
#include "ui/IImgOvly.h"

// One set for the whole program, so every view of the director works on the same inputs.
CTdcShared::Inputs CTdcShared::c_Inputs;

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831853f;

} // namespace

// Takes a negative state as the same place counted the other way round: -90 becomes 270 degrees,
// about 4.71 radians. Range and speed therefore never come out negative for states down to -360.
float CTdcShared::DialTurn(int32_t state)
{
    return static_cast<float>(state < 0 ? state + 360 : state) * PI / 180.0f;
}

float CTdcShared::DialToRange(int32_t state)
{
    // Linear from zero: a turn of RANGE_SCALE radians gives RANGE_FULL.
    return DialTurn(state) * RANGE_FULL / RANGE_SCALE;
}

float CTdcShared::DialToSpeed(int32_t state)
{
    return DialTurn(state) * SPEED_FULL / SPEED_SCALE;
}

int32_t CTdcShared::AngleToDial(float radians)
{
    if (!std::isfinite(radians))
        return 0;
    // To the nearest degree: a value set from a dial comes back to that
    // dial's state, where truncation would creep a degree each time.
    int32_t degrees = static_cast<int32_t>(std::lround(std::fmod(radians * 180.0f / PI, 360.0f)));
    // Brings the state into -180 to 180, both ends included: 3.5 radians is 201 degrees, which
    // becomes -159.
    if (degrees > 180)
        degrees -= 360;
    else if (degrees < -180)
        degrees += 360;
    return degrees;
}

int32_t CTdcShared::StationOffset(int32_t state)
{
    // Rounds to the nearest step of 7.5 degrees, 48 to the turn. State 352 gives 47, which stands
    // for -1.
    int32_t offset = static_cast<int32_t>(std::floor(state / 7.5f + 0.5f));
    if (offset > OFFSET_LIMIT)
        offset -= 48;
    return offset;
}

int32_t CTdcShared::PanelOffset(int32_t state)
{
    // Steps of 5 degrees, 72 to the turn: state 355 gives 71, which becomes -1. The wrap must come
    // before the limit, or small negative offsets would be cut to the positive end.
    int32_t offset = static_cast<int32_t>(std::floor(state / 5.0f));
    if (offset > 36)
        offset -= 72;
    // The panel's dial reaches further round than the station's; the shared
    // input stops where the station's dial does.
    if (offset > OFFSET_LIMIT)
        offset = OFFSET_LIMIT;
    else if (offset < -OFFSET_LIMIT)
        offset = -OFFSET_LIMIT;
    return offset;
}

int32_t CTdcShared::OffsetToDial(int32_t offset, float degreesPerStep)
{
    // Adding a half and taking the floor rounds negative offsets properly too: at 5 degrees a
    // step, -1 gives -5, where a cast alone would give -4.
    return static_cast<int32_t>(std::floor(offset * degreesPerStep + 0.5f));
}

float CTdcShared::WrapTurn(float radians)
{
    // The floor also brings negative angles into the turn: -1 becomes about 5.28.
    return radians - std::floor(radians / TWO_PI) * TWO_PI;
}

// A damaged director counts as manual even if its switch is on automatic, so SetManualInput then
// accepts the dials.
bool CTdcShared::IsAutomatic()
{
    return g_pSubControl != nullptr && g_pSubControl->IsTdcAutomatic()
        && g_pSubControl->GetSystemDamage(SUB_SYS_TORPEDO_DIRECTOR) == SUB_DAMAGE_OK;
}

void CTdcShared::SendToPartner(IHandler* sender, int32_t id, intptr_t value)
{
    const intptr_t source = reinterpret_cast<intptr_t>(sender);
    // The partner is the top handler or, when the sender is itself on top, the one below it. With
    // neither, the message is dropped. The sender must not be null.
    if (g_pTopHandler != nullptr && g_pTopHandler != sender)
        g_pTopHandler->DoMessage(source, id, value, 0);
    else if (sender->GetBelow() != nullptr)
        sender->GetBelow()->DoMessage(source, id, value, 0);
}

void CTdcShared::LightUVs::Read(UNumberedProfile& profile)
{
    char key[16];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(key, sizeof(key), "Green%d", i + 1);
        profile.GetRect("UVS", key, &aGreen[i], 1.0f);
        std::snprintf(key, sizeof(key), "Red%d", i + 1);
        profile.GetRect("UVS", key, &aRed[i], 1.0f);
        std::snprintf(key, sizeof(key), "Clear%d", i + 1);
        profile.GetRect("UVS", key, &aClear[i], 1.0f);
    }
}

// The tube counts from 0 and is not checked, so it must be 0 to 5. Loading and unloading share the
// red light.
const URect& CTdcShared::LightUVs::ForState(int32_t tube, int32_t state) const
{
    switch (state) {
    case CSubControl::TUBE_LOADED:
        return aGreen[tube];
    case CSubControl::TUBE_LOADING:
    case CSubControl::TUBE_UNLOADING:
        return aRed[tube];
    default:
        return aClear[tube];
    }
}

void CTdcShared::UpdateReadyLights(IImgOvly* const lights[6], const LightUVs& uvs)
{
    if (g_pSubControl == nullptr)
        return;
    const int32_t tubes = g_pSubControl->GetTubeCount();
    // Tubes past the sixth have no light, and lights past the boat's last tube are left untouched.
    for (int32_t i = 0; i < tubes && i < 6; ++i)
        if (lights[i] != nullptr)
            lights[i]->SetUV(uvs.ForState(i, g_pSubControl->GetTubeState(i)));
}

void CTdcShared::SetManualInput(IHandler* sender, ManualDial dial, int32_t state)
{
    if (IsAutomatic())
        return;
    Inputs& inputs = GetInputs();
    CSubControl& boat = *g_pSubControl;
    switch (dial) {
    case DIAL_HEADING:
        inputs.fHeading = state * PI / 180.0f;
        boat.SetTargetHeading(inputs.fHeading);
        // The message carries no value, so the shared input and the boat are set first; a partner
        // that reads them on receipt finds the new heading. The other dials keep the same order.
        SendToPartner(sender, MSG_HEADING, 0);
        break;
    case DIAL_BEARING:
        inputs.fBearing = state * PI / 180.0f;
        boat.SetTargetBearing(inputs.fBearing);
        SendToPartner(sender, MSG_BEARING, 0);
        break;
    case DIAL_RANGE:
        inputs.fRange = DialToRange(state);
        boat.SetTargetRange(inputs.fRange);
        SendToPartner(sender, MSG_RANGE, 0);
        break;
    case DIAL_SPEED:
        inputs.fSpeed = DialToSpeed(state);
        boat.SetTargetSpeed(inputs.fSpeed);
        SendToPartner(sender, MSG_SPEED, 0);
        break;
    }
}
