/*
 * Turns buffered key events into key and character events routed through IHandler, and makes the
 * auto-repeat. Initialize needs g_pDirectInput and sets up the device and the repeat times. After
 * that Poll passes the clock's time to PollAt, which takes a snapshot of the key state, fetches
 * the events and hands each to DeliverKeyDown or DeliverKeyUp, or considers a repeat when none
 * came. The modifier flags change as events are delivered and are then copied to g_pMouse.
 */
#include "engine/PKeyboard.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "ui/IHandler.h"

port::InputSystem* g_pDirectInput = nullptr;
PKeyboard* g_pKeyboard = nullptr;

bool g_bShift = false;
bool g_bControl = false;
bool g_bCapsLock = false;
bool g_bNumLock = false;
bool g_bScrollLock = false;

namespace {

constexpr uint32_t KEY_LCONTROL = 0x1D;
constexpr uint32_t KEY_RCONTROL = 0x9D;
constexpr uint32_t KEY_LSHIFT = 0x2A;
constexpr uint32_t KEY_RSHIFT = 0x36;
constexpr uint32_t KEY_CAPSLOCK = 0x3A;
constexpr uint32_t KEY_NUMLOCK = 0x45;
constexpr uint32_t KEY_SCROLLLOCK = 0x46;

bool IsControlKey(uint32_t key)
{
    return key == KEY_LCONTROL || key == KEY_RCONTROL;
}

bool IsShiftKey(uint32_t key)
{
    return key == KEY_LSHIFT || key == KEY_RSHIFT;
}

// The keypad's characters when num lock is on and the layout gives none.
int KeypadCharacter(uint32_t key)
{
    switch (key) {
    case 0x47:
        return '7';
    case 0x48:
        return '8';
    case 0x49:
        return '9';
    case 0x4B:
        return '4';
    case 0x4C:
        return '5';
    case 0x4D:
        return '6';
    case 0x4F:
        return '1';
    case 0x50:
        return '2';
    case 0x51:
        return '3';
    case 0x52:
        return '0';
    case 0x53:
        return '.';
    // The keypad's slash is an extended key: 0x35 with 0x80 added.
    case 0xB5:
        return '/';
    default:
        return 0;
    }
}

} // namespace

PKeyboard::PKeyboard()
{
    port::InputGetKeyboardLayout(&m_layout);
    for (uint8_t& key : m_aKeyState)
        key = 0;
}

PKeyboard::~PKeyboard()
{
    if (m_pDevice) {
        port::InputUnacquire(m_pDevice);
        port::InputReleaseDevice(m_pDevice);
        m_pDevice = nullptr;
    }
}

// A failure after the device is made returns false but keeps m_pDevice; the destructor releases
// it.
bool PKeyboard::Initialize()
{
    m_pDevice = port::InputCreateDevice(g_pDirectInput, port::InputDeviceKind::Keyboard);
    if (!m_pDevice)
        return false;
    if (port::InputSetCooperation(m_pDevice, false, true) != port::kInputOk)
        return false;
    if (port::InputSetBufferSize(m_pDevice, BUFFER_SIZE) != port::kInputOk)
        return false;
    if (Acquire() != port::kInputOk)
        return false;

    int delay = 0;
    int speed = 0;
    bool known = port::InputGetKeyboardRepeat(&delay, &speed);
    // The desktop's delay counts quarter seconds from zero: 0 gives 250 ms, 1 gives 500 ms.
    m_nRepeatDelay = known ? uint32_t(delay + 1) * 250 : 500;
    if (!known)
        m_nRepeatInterval = 68;
    else if (speed > 1)
        m_nRepeatInterval = 1024 / uint32_t(speed);
    else
        m_nRepeatInterval = 512;
    return true;
}

int32_t PKeyboard::Acquire()
{
    int32_t result = port::InputAcquire(m_pDevice);
    LogDirectInputError(result);
    return result;
}

void PKeyboard::Poll()
{
    if (!g_pClock)
        return;
    PollAt(g_pClock->GetElapsed());
}

void PKeyboard::PollAt(uint32_t now)
{
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (now - m_nLastPoll < POLL_INTERVAL)
        return;
    // Set before delivery because DeliverKeyDown takes it as the time of the press.
    m_nLastPoll = now;

    // Read before the events are delivered, since TranslateKey uses this snapshot; the characters
    // of one poll all see the same key state.
    port::InputGetKeyState(m_aKeyState);

    port::InputKeyEvent events[POLL_EVENT_MAX];
    uint32_t count = 0;
    bool deliver = true;
    if (m_pDevice) {
        count = POLL_EVENT_MAX;
        int32_t result = port::InputGetKeyEvents(m_pDevice, events, &count);
        // A lost device is acquired again and read once more. If that fails the poll ends here,
        // with the lock states and the mouse's flags left as they were.
        if (result == port::kInputLost) {
            if (Acquire() != port::kInputOk)
                return;
            // count carries the array's capacity in and the number of events out, so it must be
            // set again before the second read.
            count = POLL_EVENT_MAX;
            result = port::InputGetKeyEvents(m_pDevice, events, &count);
        }
        // After a buffer overflow the events that did arrive are still delivered. Other errors
        // skip delivery and repeat, but the lock states below are still refreshed.
        if (result != port::kInputOk && result != port::kInputBufferOverflow) {
            count = 0;
            deliver = false;
        }
    }

    if (deliver) {
        for (uint32_t i = 0; i < count; ++i) {
            if (events[i].down)
                DeliverKeyDown(events[i].scanCode);
            else
                DeliverKeyUp(events[i].scanCode);
        }

        // A repeat needs a poll without events. The first waits for the delay, later ones for the
        // interval, and both are checked only when a poll runs: at 25 ms between polls, a 33 ms
        // interval repeats every 50 ms.
        if (count == 0 && m_nHeldKey != 0) {
            bool due = m_nRepeatCount == 0 ? now - m_nPressTime > m_nRepeatDelay
                                           : now - m_nLastRepeat > m_nRepeatInterval;
            if (due) {
                m_nLastRepeat = now;
                DeliverRepeat();
            }
        }

        if (g_pMouse) {
            g_pMouse->m_bShift = m_bShift;
            g_pMouse->m_bControl = m_bControl;
        }
    }

    // The low bit of a lock key's state is its toggle, not whether the key is down.
    m_bCapsLock = m_aKeyState[KEY_CAPSLOCK] & 0x01;
    m_bNumLock = m_aKeyState[KEY_NUMLOCK] & 0x01;
    m_bScrollLock = m_aKeyState[KEY_SCROLLLOCK] & 0x01;
}

void PKeyboard::DeliverKeyDown(uint32_t key)
{
    // The flags change before routing, so the key-down of Shift itself already reports shift as
    // on.
    if (IsControlKey(key))
        m_bControl = true;
    if (IsShiftKey(key))
        m_bShift = true;
    // The newest key pressed takes over the repeat, and its count of 0 makes it wait the full
    // delay again.
    m_nHeldKey = key;
    m_nPressTime = m_nLastPoll;
    m_nLastRepeat = m_nLastPoll;
    m_nRepeatCount = 0;
    IHandler::RouteKeyDown(key, m_bShift, m_bControl);
    // The character goes out even when the key itself was taken.
    DeliverChar(key);
}

void PKeyboard::DeliverKeyUp(uint32_t key)
{
    // Cleared before routing, so the key-up of a modifier reports it as off.
    if (IsControlKey(key))
        m_bControl = false;
    if (IsShiftKey(key))
        m_bShift = false;
    IHandler::RouteKeyUp(key, m_bShift, m_bControl);
    // Releasing any key ends the repeat.
    m_nHeldKey = 0;
}

void PKeyboard::DeliverRepeat()
{
    // Kept in a local because a handler that calls Flush during the routing clears m_nHeldKey, and
    // the character still needs the key.
    uint32_t key = m_nHeldKey;
    if (IsControlKey(key))
        m_bControl = true;
    if (IsShiftKey(key))
        m_bShift = true;
    ++m_nRepeatCount;
    IHandler::RouteKeyRepeat(key, m_bShift, m_bControl);
    DeliverChar(key);
}

void PKeyboard::DeliverChar(uint32_t key)
{
    int character = TranslateKey(key);
    if (character == 0)
        return;
    IHandler::RouteChar(character, m_bShift, m_bControl);
}

// Drops up to FLUSH_EVENT_MAX waiting events and ends the repeat; the modifier flags keep their
// values.
void PKeyboard::Flush()
{
    if (!m_pDevice)
        return;
    uint32_t count = FLUSH_EVENT_MAX;
    port::InputGetKeyEvents(m_pDevice, nullptr, &count);
    m_nHeldKey = 0;
}

int PKeyboard::TranslateKey(uint32_t scanCode)
{
    if (scanCode == 0)
        return 0;
    // The layout's answer comes first. The keypad table steps in when it gives 0 and num lock is
    // on: 0x47 then gives '7', and with num lock off no character.
    int character = port::InputTranslateKey(m_layout, scanCode, m_aKeyState);
    if (character != 0)
        return character;
    if (m_aKeyState[KEY_NUMLOCK] & 0x01)
        return KeypadCharacter(scanCode);
    return 0;
}

void AcquireInputDevice(PKeyboard* keyboard, bool acquire)
{
    if (!keyboard || !keyboard->m_pDevice)
        return;
    // Calls the port directly instead of PKeyboard::Acquire, so a failure here is not logged.
    if (acquire)
        port::InputAcquire(keyboard->m_pDevice);
    else
        port::InputUnacquire(keyboard->m_pDevice);
}

void AcquireInputDevice(PMouse* mouse, bool acquire)
{
    if (!mouse || !mouse->m_pDevice)
        return;
    if (acquire)
        port::InputAcquire(mouse->m_pDevice);
    else
        port::InputUnacquire(mouse->m_pDevice);
}

void LogDirectInputError(int32_t result)
{
    // Compared as unsigned because the error codes have the top bit set and are negative as
    // int32_t.
    switch (uint32_t(result)) {
    case 0:
        return;
    case 0x80070005u:
        LogPrintf(
            "DirectInput: Another application has a higher priority level, preventing this call from "
            "succeeding. This value is equal to the E_ACCESSDENIED standard COM return value. This error can "
            "be returned when an application has only foreground access to a device but is attempting to "
            "acquire the device while in the background.");
        return;
    case 0x8000000Au:
        LogPrintf("DirectInput: E_PENDING");
        return;
    case 0x80004001u:
        LogPrintf("DirectInput: The function called is not supported at this time.");
        return;
    case 0x8007000Eu:
        LogPrintf("DirectInput: The subsystem couldn't allocate sufficient memory to complete the call.");
        return;
    default:
        LogPrintf("DirectInput: unexpected error.");
        return;
    }
}
