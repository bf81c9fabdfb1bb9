/*
 * Keeps the view state that look-out stations share. Arrow-key releases and mouse-look both write
 * the station's yaw and pitch rates; while m_bMouseLook is on, UpdateMouseLook has to run each
 * frame to refresh them, and leaving the mode goes through EndMouseLook. The helpers that take a
 * CStation or plain numbers are static, so stations of another class can use them too. The rest
 * reduces view angles to strip fractions and moves view blocks to and from a saved game.
 */
#include "stations/CLookout.h"

#include "sim/station/CSlidingView.h"

#include <cmath>
#include <cstdio>

#include "engine/PMouse.h"
#include "engine/UStateStream.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float HEADING_RATE_LIMIT = 100.0f;
constexpr float PITCH_RATE_LIMIT = 20.0f;
// The bridge's and the UZO's tilt strips: the view's whole travel up to
// -85 degrees spans half the strip.
constexpr float TILT_RANGE = 1.48353f;
// Counted in bytes: three floats of four bytes each.
constexpr int32_t VIEW_BLOCK_FLOATS = 12;

enum : uint32_t {
    KEY_UP = 200,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_DOWN = 208,
};

float Clamp(float value, float low, float high)
{
    return std::fmin(std::fmax(value, low), high);
}

} // namespace

CLookout::CLookout(
    const char* dsfName, RScene* scene, RViewport* viewport, RCamera* camera, bool upDownMovesEye)
    : CStation(dsfName, scene, viewport, camera)
    , m_bUpDownMovesEye(upDownMovesEye)
{
}

void CLookout::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_UP:
    case KEY_DOWN:
        if (m_bUpDownMovesEye) {
            m_fHeightRate = 0.0f;
            m_fDistanceRate = 0.0f;
        }
        m_fPitchRate = 0.0f;
        return;
    case KEY_LEFT:
    case KEY_RIGHT:
        m_fYawRate = 0.0f;
        return;
    default:
        CStation::DoKeyUp(key, shift, ctrl);
    }
}

void CLookout::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (button != 1) {
        CStation::DoMouseDown(pt, button, shift, ctrl);
        return;
    }
    m_bMouseLook = !m_bMouseLook;
    // Switching on sets no rates yet; they come with the next UpdateMouseLook. Switching off has
    // to zero them, or the view would go on turning at the last polled rate.
    if (m_bMouseLook)
        ICmpsitr::ShowCursor(false);
    else
        EndMouseLook(*this);
}

bool CLookout::EscapeMouseLook()
{
    // False leaves the key to the caller, so Esc keeps its other meaning while mouse-look is off.
    if (!m_bMouseLook)
        return false;
    m_bMouseLook = false;
    EndMouseLook(*this);
    return true;
}

void CLookout::UpdateMouseLook()
{
    if (m_bMouseLook)
        ApplyMouseLook(*this);
}

void CLookout::MouseLookRates(int32_t dx, int32_t dy, float* headingRate, float* pitchRate)
{
    const float mx = static_cast<float>(dx);
    const float sign = mx > 0.0f ? 1.0f : (mx < 0.0f ? -1.0f : 0.0f);
    // The power is taken of |dx| because a negative base with a fractional exponent gives NaN; the
    // sign is put back afterwards. A dx of -16 gives 4^1.5 = 8, times 0.05, so -0.4.
    const float heading = sign * std::pow(std::fabs(mx) / 4.0f, 1.5f) * 0.05f;
    if (headingRate != nullptr)
        *headingRate = Clamp(heading, -HEADING_RATE_LIMIT, HEADING_RATE_LIMIT);
    if (pitchRate != nullptr)
        *pitchRate = Clamp(static_cast<float>(dy) * 0.025f, -PITCH_RATE_LIMIT, PITCH_RATE_LIMIT);
}

void CLookout::ApplyMouseLook(CStation& station)
{
    if (g_pMouse == nullptr)
        return;
    UPoint delta { 0, 0 };
    g_pMouse->GetDelta(&delta);
    MouseLookRates(delta.x, delta.y, &station.m_fYawRate, &station.m_fPitchRate);
    // Recentring leaves the pointer room to move in either direction before the next poll.
    if (g_pEngine != nullptr)
        g_pMouse->SetPosition(UPoint { g_pEngine->m_nWidth / 2, g_pEngine->m_nHeight / 2 });
}

void CLookout::EndMouseLook(CStation& station)
{
    station.m_fYawRate = 0.0f;
    station.m_fPitchRate = 0.0f;
    ICmpsitr::ShowCursor(true);
}

float CLookout::FloorFraction(float radians)
{
    float value = radians / TWO_PI;
    // Exactly 1 stays 1. A quarter turn to the left, -0.25, becomes -0.25 + 1 = 0.75.
    if (value > 1.0f || value < 0.0f)
        value -= std::floor(value);
    return value;
}

float CLookout::TurnFraction(float radians)
{
    float value = radians / TWO_PI;
    // One whole turn gives 0 here, where FloorFraction gives 1. For -1.25 turns the truncation
    // leaves -0.25 and the floor makes it 0.75.
    value -= std::trunc(value);
    if (value > 1.0f || value < 0.0f)
        value -= std::floor(value);
    return value;
}

float CLookout::TiltFraction(float pitch)
{
    // The result is not reduced to 0..1: a pitch of 0 gives 0.25, and 1.48353 gives -0.25.
    return 0.25f - (pitch / TILT_RANGE) * 0.5f;
}

bool CLookout::IsHeld(const IControl* control)
{
    constexpr uint32_t held = BUTTON_CAPTURED | BUTTON_PRESSED;
    return control != nullptr && (control->m_nFlags & held) == held;
}

int32_t CLookout::WriteViewBlock(PFile* file, const ViewBlock& block, bool withFlag)
{
    // The field order has to match ReadViewBlock, or saved games no longer load.
    int32_t n = WriteBigEndian32(file, &block.heading);
    n += WriteBigEndian32(file, &block.elevation);
    n += WriteBigEndian32(file, &block.distance);
    if (withFlag)
        n += WriteStateByte(file, block.flag != 0 ? 1 : 0);
    return n;
}

int32_t CLookout::ReadViewBlock(PFile* file, ViewBlock* block, bool withFlag, const char* station)
{
    const uint32_t size = VIEW_BLOCK_FLOATS + (withFlag ? 1 : 0);
    char reason[96];
    if (StateReadFailed(file))
        return 0;
    // Checked before the first read, so a short block is refused without using up part of it.
    if (StateBytesLeft(file) < size) {
        std::snprintf(reason, sizeof(reason), "%s view block is short", station);
        STATE_READ_FAULT(file, reason);
        return 0;
    }
    // Read into a local so that the caller's block keeps its old values if a later check fails.
    ViewBlock read;
    int32_t n = ReadBigEndian(file, &read.heading);
    n += ReadBigEndian(file, &read.elevation);
    n += ReadBigEndian(file, &read.distance);
    if (withFlag) {
        uint8_t flag = 0;
        n += ReadStateByte(file, &flag);
        read.flag = flag != 0 ? 1 : 0;
    }
    if (StateReadFailed(file))
        return n;
    // This has to come before the clamping: fmax and fmin drop a NaN, which would turn a bad
    // elevation into a valid-looking 10.
    if (!std::isfinite(read.heading) || !std::isfinite(read.elevation) || !std::isfinite(read.distance)) {
        std::snprintf(reason, sizeof(reason), "%s view block holds a value that is not a number", station);
        STATE_READ_FAULT(file, reason);
        return n;
    }
    read.elevation = Clamp(read.elevation, ELEVATION_MIN, ELEVATION_MAX);
    read.distance = Clamp(read.distance, DISTANCE_MIN, DISTANCE_MAX);
    // A null block still reads and checks the bytes, which moves the stream past them.
    if (block != nullptr)
        *block = read;
    return n;
}

// The view panel keeps the strip switches for every look-out station.
bool CLookout::HeadingStripsShown()
{
    return CSlidingView::AreHeadingStripsShown();
}

bool CLookout::PitchStripsShown()
{
    return CSlidingView::ArePitchStripsShown();
}
