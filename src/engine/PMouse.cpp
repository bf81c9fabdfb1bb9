/*
 * Turns the mouse device's buffered events into cursor moves for the compositor and button and
 * wheel calls for the top handler. Initialize creates the device and has Sync acquire it and read
 * a starting position. After that Poll gathers motion and hands it to ProcessEvent in batches, cut
 * at each button event so that a click is reported where the cursor stood at that moment. The
 * cursor position is shared state: ProcessEvent, Sync and SetPosition write it, and the wheel
 * report and GetPosition read it.
 */
#include "engine/PMouse.h"

#include <algorithm>

#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"

PMouse* g_pMouse = nullptr;

PMouse::PMouse() = default;

PMouse::~PMouse()
{
    // Null when Initialize never ran or could not create the device. After a later failure in
    // Initialize the device is still held, and it is given back here.
    if (m_pDevice) {
        port::InputUnacquire(m_pDevice);
        port::InputReleaseDevice(m_pDevice);
        m_pDevice = nullptr;
    }
}

bool PMouse::Initialize()
{
    m_pDevice = port::InputCreateDevice(g_pDirectInput, port::InputDeviceKind::Mouse);
    if (!m_pDevice)
        return false;
    if (port::InputSetCooperation(m_pDevice, true, true) != port::kInputOk)
        return false;
    if (port::InputSetBufferSize(m_pDevice, BUFFER_SIZE) != port::kInputOk)
        return false;
    if (Sync() != port::kInputOk)
        return false;
    UFileProfile config(g_pathHome, "Config.ini");
    if (config.Open()) {
        // The current value doubles as the default, so a missing key changes nothing. The clamp
        // bounds what the file says: 9 becomes 4 and 0 becomes 1.
        int accel = m_nAccel;
        config.GetInt("MOUSE", "Accel", &accel, m_nAccel);
        m_nAccel = std::clamp(accel, 1, 4);
        config.Close();
    }
    return true;
}

// Takes the device and restarts the cursor from its present state, at start-up and again when Poll
// finds the input lost. The speed is chosen here too, so a change of screen width counts only from
// the next Sync.
int32_t PMouse::Sync()
{
    int32_t result = port::InputAcquire(m_pDevice);
    LogDirectInputError(result);
    if (result != port::kInputOk)
        return result;
    port::InputMouseState state;
    if (port::InputGetMouseState(m_pDevice, &state) != port::kInputOk)
        return port::kInputNotReady;
    // The desktop's own pointer speed is not ours to read; like the Windows
    // versions without that setting, wide screens move twice as fast.
    m_nSpeed = g_pEngine && g_pEngine->m_nWidth > 640 ? 2 : 1;
    m_nSystemCursorX = state.x;
    m_nSystemCursorY = state.y;
    m_nCursorX = state.x;
    m_nCursorY = state.y;
    m_bButton[0] = state.buttons[0];
    m_bButton[1] = state.buttons[1];
    return port::kInputOk;
}

void PMouse::Poll()
{
    m_nLastDX = 0;
    m_nLastDY = 0;
    if (m_pDevice)
        port::InputAcquire(m_pDevice);

    port::InputMouseEvent events[BUFFER_SIZE];
    uint32_t count = 0;
    if (m_pDevice && m_bPolling) {
        count = BUFFER_SIZE;
        int32_t result = port::InputGetMouseEvents(m_pDevice, events, &count);
        if (result == port::kInputLost) {
            LogPrintf("PMouse: Input lost, reacquiring!\n");
            if (Sync() != port::kInputOk)
                return;
            // The count goes in as the room in the array and comes back as the number of events,
            // so it must be set again before the second fetch.
            count = BUFFER_SIZE;
            result = port::InputGetMouseEvents(m_pDevice, events, &count);
        }
        // Any other failure leaves this poll without events and without a
        // wheel reading: the last one stands.
        if (result != port::kInputOk && result != port::kInputBufferOverflow)
            return;
    }

    int32_t dx = 0;
    int32_t dy = 0;
    int32_t wheel = 0;
    bool moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        const port::InputMouseEvent& e = events[i];
        // Set for each event, so ProcessEvent sees the pointer position that belongs to the event
        // it is handling.
        m_bHaveAbsolute = true;
        m_nAbsoluteX = e.x;
        m_nAbsoluteY = e.y;
        // Motion gathered so far goes out together with the button: moves of 3 and 2 followed by a
        // press give one call with dx 5. The sums then restart, so that motion is not counted
        // twice.
        if (e.button >= 0 && e.button <= 2) {
            ProcessEvent(dx, dy, e.button, e.down);
            dx = dy = 0;
            moved = false;
            continue;
        }
        if (e.button >= 0)
            continue;
        dx += e.dx;
        dy += e.dy;
        wheel += e.wheel;
        // Remembers motion that cancels out: +3 and -3 sum to 0, yet the last batch must still
        // reach ProcessEvent.
        moved = moved || e.dx != 0 || e.dy != 0;
    }
    if (moved || dx != 0 || dy != 0)
        ProcessEvent(dx, dy, -1, false);
    // Outside a poll there is no pointer position to follow, so a direct ProcessEvent call moves
    // by dx and dy instead.
    m_bHaveAbsolute = false;

    m_nLastWheel = wheel * m_nWheelFactor;
    m_nTotalWheel += m_nLastWheel;
    if (m_nLastWheel != 0 && g_pTopHandler) {
        UPoint point { m_nCursorX, m_nCursorY };
        g_pTopHandler->DoMouseWheel(point, m_nLastWheel, m_bShift, m_bControl);
    }
    // In a window the game cursor follows the desktop pointer (ProcessEvent),
    // so a poll never moves the pointer under the user's hand.
}

bool PMouse::IsWindowed() const
{
    return g_pEngine && !g_pEngine->m_bFullScreen;
}

// Does nothing in a window or without an engine. The inner max keeps the upper bound from falling
// below 0, which std::clamp does not allow.
void PMouse::Clamp(int32_t* x, int32_t* y) const
{
    if (!g_pEngine || !g_pEngine->m_bFullScreen)
        return;
    *x = std::clamp(*x, 0, std::max(g_pEngine->m_nWidth, 0));
    *y = std::clamp(*y, 0, std::max(g_pEngine->m_nHeight, 0));
}

void PMouse::ProcessEvent(int32_t dx, int32_t dy, int32_t button, bool pressed)
{
    // With speed 2 and Accel 3 a movement of 5 counts as 30. The totals grow even while the cursor
    // is held.
    dx *= m_nSpeed * m_nAccel;
    dy *= m_nSpeed * m_nAccel;
    m_nTotalX += dx;
    m_nTotalY += dy;
    m_nLastDX = dx;
    m_nLastDY = dy;

    if (!m_bCursorHeld) {
        int32_t x;
        int32_t y;
        if (IsWindowed() && m_bHaveAbsolute) {
            x = m_nAbsoluteX;
            y = m_nAbsoluteY;
        } else {
            x = m_nCursorX + dx;
            y = m_nCursorY + dy;
            Clamp(&x, &y);
        }
        if (x != m_nCursorX || y != m_nCursorY) {
            m_nCursorX = x;
            m_nCursorY = y;
            ICmpsitr::MoveCursor(UPoint { x, y }, m_bShift, m_bControl);
        }
    }

    if (button < 0 || button > 2)
        return;
    // While the cursor is held, buttons are reported at 0,0.
    UPoint point { 0, 0 };
    if (!m_bCursorHeld)
        point = UPoint { m_nCursorX, m_nCursorY };
    if (g_pTopHandler) {
        if (pressed)
            g_pTopHandler->DoMouseDown(point, button, m_bShift, m_bControl);
        else
            g_pTopHandler->DoMouseUp(point, button, m_bShift, m_bControl);
    }
    // Stored after the handler call, so a handler that reads m_bButton still finds the state
    // before this event.
    m_bButton[button] = pressed;
}

void PMouse::GetPosition(UPoint* point) const
{
    if (point)
        *point = UPoint { m_nCursorX, m_nCursorY };
}

void PMouse::GetDelta(UPoint* point) const
{
    if (point)
        *point = UPoint { m_nLastDX, m_nLastDY };
}

void PMouse::SetPosition(const UPoint& point)
{
    int32_t x = point.x;
    int32_t y = point.y;
    Clamp(&x, &y);
    if (x == m_nCursorX && y == m_nCursorY)
        return;
    m_nCursorX = x;
    m_nCursorY = y;
    // In a window the game cursor follows the desktop pointer, so the pointer
    // goes along once; otherwise its next movement would take the cursor back.
    if (IsWindowed())
        port::InputWarpPointer(x, y);
    ICmpsitr::MoveCursor(UPoint { x, y }, false, false);
}
