/*
 * Polls a joystick and sends what changed to g_pTopHandler. The constructor fills the axis table
 * and takes one reading as the stick's centre. Poll hands each raw axis reading to UpdateAxis,
 * which scales it, and compares buttons and hat with the values kept from the poll before. Those
 * values are updated even with no handler set, so a change missed then is not sent later.
 */
#include "engine/PJoystick.h"

#include <algorithm>

#include "port/Input.h"
#include "ui/IHandler.h"

PJoystick* g_pJoystick = nullptr;

namespace {

constexpr int32_t VALUE_MIN = -128;
constexpr int32_t VALUE_MAX = 127;

} // namespace

PJoystick::PJoystick()
{
    port::InputJoystickCaps caps;
    if (port::InputJoystickCount() == 0 || !port::InputJoystickGetCaps(&caps)) {
        // With no axes Poll returns at once.
        m_nAxisCnt = 0;
        return;
    }
    m_bHasHat = caps.hasPov;
    // The clamp keeps the loops over the axes inside m_aAxes.
    m_nAxisCnt = std::clamp(caps.axisCount, 0, AXIS_MAX);
    m_nButtons = 0;
    m_nHat = HAT_CENTERED;

    for (int i = 0; i < m_nAxisCnt; ++i) {
        Axis& axis = m_aAxes[i];
        axis.m_nIndex = i;
        axis.m_nValue = 0;
        axis.m_nCenter = 0;
        axis.m_nScale = 1;
        axis.m_nMin = int32_t(caps.axisMin[i]);
        axis.m_nMax = int32_t(caps.axisMax[i]);
        axis.m_nRange = axis.m_nMax - axis.m_nMin;
        // The stick's own axes get a small dead zone around the centre; the
        // throttle, rudder and the rest report every step.
        axis.m_nDeadLow = i < 2 ? -10 : 0;
        axis.m_nDeadHigh = i < 2 ? 10 : 0;
    }

    // The stick's position at start-up is its centre from now on.
    m_bEnabled = true;
    // Needs m_bEnabled set and the centres still 0, so that the values read are plain offsets from
    // mid-range. A stick resting at 20 gets centre 20 and reads 0 there afterwards.
    Poll();
    for (int i = 0; i < std::min(m_nAxisCnt, 2); ++i)
        m_aAxes[i].m_nCenter = m_aAxes[i].m_nValue;
    m_bEnabled = false;
}

PJoystick::~PJoystick()
{
    port::InputJoystickShutdown();
}

void PJoystick::Poll()
{
    if (!m_bEnabled || m_nAxisCnt < 1)
        return;
    port::InputJoystickState state;
    if (!port::InputJoystickRead(&state))
        return;

    if (m_nAxisCnt >= 2 && m_nAxisCnt <= AXIS_MAX) {
        for (int i = m_nAxisCnt - 1; i >= 0; --i)
            UpdateAxis(m_aAxes[i], state.axes[i]);
    } else {
        UpdateAxis(m_aAxes[0], state.axes[0]);
    }

    uint32_t changed = state.buttons ^ m_nButtons;
    for (int32_t button = 0; button < 32; ++button) {
        uint32_t bit = 1u << button;
        if (!(changed & bit) || !g_pTopHandler)
            continue;
        if (state.buttons & bit)
            g_pTopHandler->DoJoyButtonDown(button);
        else
            g_pTopHandler->DoJoyButtonUp(button);
    }
    m_nButtons = state.buttons;

    if (m_bHasHat) {
        int32_t hat = HatDirection(state.pov);
        if (hat != m_nHat) {
            m_nHat = hat;
            if (g_pTopHandler)
                g_pTopHandler->DoJoyHat(hat);
        }
    }
}

int32_t PJoystick::HatDirection(uint32_t pov)
{
    if (pov == port::kInputJoystickPovCentred)
        return HAT_CENTERED;
    // Forward spans the wrap at 36000: 31500 and 4499 are both forward, while 4500 is already
    // right.
    if (pov >= 31500 || pov < 4500)
        return HAT_FORWARD;
    if (pov < 13500)
        return HAT_RIGHT;
    if (pov < 22500)
        return HAT_BACK;
    return HAT_LEFT;
}

void PJoystick::UpdateAxis(Axis& axis, uint32_t raw)
{
    int32_t value = 0;
    if (axis.m_nRange != 0) {
        // Maps the raw range to 0..256. With a range of 0..65535, raw 32768 gives 128 and so value
        // 0; raw 65535 gives 256, then 128, which the clamp cuts to 127.
        uint32_t scaled = ((raw - uint32_t(axis.m_nMin)) * 256u) / uint32_t(axis.m_nRange);
        int64_t v = (int64_t(scaled) - axis.m_nCenter - 128) * axis.m_nScale;
        value = int32_t(std::clamp<int64_t>(v, VALUE_MIN, VALUE_MAX));
    }
    // Both ends belong to the dead zone: on the stick's axes 10 becomes 0 but 11 stays 11.
    if (value >= axis.m_nDeadLow && value <= axis.m_nDeadHigh)
        value = 0;
    if (value == axis.m_nValue)
        return;
    axis.m_nValue = value;
    if (!g_pTopHandler)
        return;
    uint8_t keys[256];
    port::InputGetKeyState(keys);
    bool shift = (keys[0x2A] | keys[0x36]) & 0x80;
    bool control = (keys[0x1D] | keys[0x9D]) & 0x80;
    g_pTopHandler->DoJoyAxis(axis.m_nIndex, value, shift, control);
}
