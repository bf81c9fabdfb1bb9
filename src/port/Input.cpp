/*
 * Turns SDL events into keyboard and mouse input that is read by polling. InputHandleSdlEvent
 * translates an event into plain numbers for the InputFeed functions, which update one shared
 * InputState and queue events in the acquired devices; TakeEvents later drains those queues for
 * the caller. A device is created, given a buffer size and acquired, in that order, and a
 * foreground-only device must be acquired again after the focus was lost. Key state, layout and
 * key translation need no device at all. The pointer and layout code asks SDL only while its video
 * part is running, so the feed functions also work without a window.
 */
#include "port/Input.h"

#include <SDL.h>

#include "port/Window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

// Emulated input devices. SDL delivers keyboard and mouse events to the
// focused window; we keep them in per-device rings the way the engine's
// buffered devices expect, so the engine polls at its own pace and sees the
// same acquire, lost-input and overflow behaviour it was written against.

namespace port {

// Only a handle: InputCreateDevice checks it for null, and the data that devices share lives in
// InputState. Devices are not tied to it and have to be released on their own.
struct InputSystem
{
    int unused = 0;
};

struct InputDevice
{
    InputDeviceKind kind = InputDeviceKind::Keyboard;
    bool exclusive = false;
    bool foregroundOnly = true;
    // Most events the ring may hold. While it is 0, its initial value, Push drops every event and
    // sets overflow.
    uint32_t bufferSize = 0;
    bool acquired = false;
    // Set when the focus took the acquisition away, so that reads return kInputLost instead of
    // kInputNotAcquired. InputAcquire and InputUnacquire clear it.
    bool lost = false;
    bool overflow = false;
    // Remembers that acquiring this device hid the pointer. It is kept apart from exclusive, which
    // InputSetCooperation may change while the device is acquired, so that the release undoes just
    // what the acquire did.
    bool hidesPointer = false;
    std::deque<InputKeyEvent> keys;
    std::deque<InputMouseEvent> mouse;
};

namespace {

// What the input looks like now, whether or not a device is acquired. Nothing here takes a lock,
// so feeding and reading must not run on two threads at once.
struct InputState
{
    bool focused = true;
    uint8_t keyState[256] = {};
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // False until a motion, a button, a warp or a query of SDL has supplied a position; until then
    // mouseX and mouseY are just 0.
    bool haveMousePosition = false;
    bool buttons[4] = {};
    // Negative means the repeat settings cannot be read; InputGetKeyboardRepeat then returns
    // false.
    int repeatDelay = -1;
    int repeatSpeed = 0;
    // The list does not own the devices. InputReleaseDevice takes a device out before freeing it,
    // because the feed functions walk this list.
    std::vector<InputDevice*> devices;
};

InputState& State()
{
    // Built on the first call, so it is ready even if another static object's constructor calls in
    // here.
    static InputState state;
    return state;
}

constexpr uint32_t kCapsLock = 0x3A;
constexpr uint32_t kNumLock = 0x45;
constexpr uint32_t kScrollLock = 0x46;

// SDL's scancodes (USB usage ids) and the set-1 scan codes of the same keys.
struct ScanCodeMap
{
    SDL_Scancode sdl;
    uint8_t code;
};

// Extended keys carry 0x80 on top of the base code: Enter is 0x1C and keypad Enter 0x9C. Three
// codes appear twice (0x2B, 0xB7 and 0xD2), and the order of those rows matters, since a search by
// code stops at the first one.
const ScanCodeMap kScanCodes[] = {
    { SDL_SCANCODE_ESCAPE, 0x01 },
    { SDL_SCANCODE_1, 0x02 },
    { SDL_SCANCODE_2, 0x03 },
    { SDL_SCANCODE_3, 0x04 },
    { SDL_SCANCODE_4, 0x05 },
    { SDL_SCANCODE_5, 0x06 },
    { SDL_SCANCODE_6, 0x07 },
    { SDL_SCANCODE_7, 0x08 },
    { SDL_SCANCODE_8, 0x09 },
    { SDL_SCANCODE_9, 0x0A },
    { SDL_SCANCODE_0, 0x0B },
    { SDL_SCANCODE_MINUS, 0x0C },
    { SDL_SCANCODE_EQUALS, 0x0D },
    { SDL_SCANCODE_BACKSPACE, 0x0E },
    { SDL_SCANCODE_TAB, 0x0F },
    { SDL_SCANCODE_Q, 0x10 },
    { SDL_SCANCODE_W, 0x11 },
    { SDL_SCANCODE_E, 0x12 },
    { SDL_SCANCODE_R, 0x13 },
    { SDL_SCANCODE_T, 0x14 },
    { SDL_SCANCODE_Y, 0x15 },
    { SDL_SCANCODE_U, 0x16 },
    { SDL_SCANCODE_I, 0x17 },
    { SDL_SCANCODE_O, 0x18 },
    { SDL_SCANCODE_P, 0x19 },
    { SDL_SCANCODE_LEFTBRACKET, 0x1A },
    { SDL_SCANCODE_RIGHTBRACKET, 0x1B },
    { SDL_SCANCODE_RETURN, 0x1C },
    { SDL_SCANCODE_LCTRL, 0x1D },
    { SDL_SCANCODE_A, 0x1E },
    { SDL_SCANCODE_S, 0x1F },
    { SDL_SCANCODE_D, 0x20 },
    { SDL_SCANCODE_F, 0x21 },
    { SDL_SCANCODE_G, 0x22 },
    { SDL_SCANCODE_H, 0x23 },
    { SDL_SCANCODE_J, 0x24 },
    { SDL_SCANCODE_K, 0x25 },
    { SDL_SCANCODE_L, 0x26 },
    { SDL_SCANCODE_SEMICOLON, 0x27 },
    { SDL_SCANCODE_APOSTROPHE, 0x28 },
    { SDL_SCANCODE_GRAVE, 0x29 },
    { SDL_SCANCODE_LSHIFT, 0x2A },
    { SDL_SCANCODE_BACKSLASH, 0x2B },
    { SDL_SCANCODE_NONUSHASH, 0x2B },
    { SDL_SCANCODE_Z, 0x2C },
    { SDL_SCANCODE_X, 0x2D },
    { SDL_SCANCODE_C, 0x2E },
    { SDL_SCANCODE_V, 0x2F },
    { SDL_SCANCODE_B, 0x30 },
    { SDL_SCANCODE_N, 0x31 },
    { SDL_SCANCODE_M, 0x32 },
    { SDL_SCANCODE_COMMA, 0x33 },
    { SDL_SCANCODE_PERIOD, 0x34 },
    { SDL_SCANCODE_SLASH, 0x35 },
    { SDL_SCANCODE_RSHIFT, 0x36 },
    { SDL_SCANCODE_KP_MULTIPLY, 0x37 },
    { SDL_SCANCODE_LALT, 0x38 },
    { SDL_SCANCODE_SPACE, 0x39 },
    { SDL_SCANCODE_CAPSLOCK, 0x3A },
    { SDL_SCANCODE_F1, 0x3B },
    { SDL_SCANCODE_F2, 0x3C },
    { SDL_SCANCODE_F3, 0x3D },
    { SDL_SCANCODE_F4, 0x3E },
    { SDL_SCANCODE_F5, 0x3F },
    { SDL_SCANCODE_F6, 0x40 },
    { SDL_SCANCODE_F7, 0x41 },
    { SDL_SCANCODE_F8, 0x42 },
    { SDL_SCANCODE_F9, 0x43 },
    { SDL_SCANCODE_F10, 0x44 },
    { SDL_SCANCODE_NUMLOCKCLEAR, 0x45 },
    { SDL_SCANCODE_SCROLLLOCK, 0x46 },
    { SDL_SCANCODE_KP_7, 0x47 },
    { SDL_SCANCODE_KP_8, 0x48 },
    { SDL_SCANCODE_KP_9, 0x49 },
    { SDL_SCANCODE_KP_MINUS, 0x4A },
    { SDL_SCANCODE_KP_4, 0x4B },
    { SDL_SCANCODE_KP_5, 0x4C },
    { SDL_SCANCODE_KP_6, 0x4D },
    { SDL_SCANCODE_KP_PLUS, 0x4E },
    { SDL_SCANCODE_KP_1, 0x4F },
    { SDL_SCANCODE_KP_2, 0x50 },
    { SDL_SCANCODE_KP_3, 0x51 },
    { SDL_SCANCODE_KP_0, 0x52 },
    { SDL_SCANCODE_KP_PERIOD, 0x53 },
    { SDL_SCANCODE_NONUSBACKSLASH, 0x56 },
    { SDL_SCANCODE_F11, 0x57 },
    { SDL_SCANCODE_F12, 0x58 },
    { SDL_SCANCODE_F13, 0x64 },
    { SDL_SCANCODE_F14, 0x65 },
    { SDL_SCANCODE_F15, 0x66 },
    { SDL_SCANCODE_INTERNATIONAL2, 0x70 },
    { SDL_SCANCODE_INTERNATIONAL1, 0x73 },
    { SDL_SCANCODE_INTERNATIONAL4, 0x79 },
    { SDL_SCANCODE_INTERNATIONAL5, 0x7B },
    { SDL_SCANCODE_INTERNATIONAL3, 0x7D },
    { SDL_SCANCODE_KP_EQUALS, 0x8D },
    { SDL_SCANCODE_KP_ENTER, 0x9C },
    { SDL_SCANCODE_RCTRL, 0x9D },
    { SDL_SCANCODE_KP_COMMA, 0xB3 },
    { SDL_SCANCODE_KP_DIVIDE, 0xB5 },
    { SDL_SCANCODE_PRINTSCREEN, 0xB7 },
    { SDL_SCANCODE_SYSREQ, 0xB7 },
    { SDL_SCANCODE_RALT, 0xB8 },
    { SDL_SCANCODE_PAUSE, 0xC5 },
    { SDL_SCANCODE_HOME, 0xC7 },
    { SDL_SCANCODE_UP, 0xC8 },
    { SDL_SCANCODE_PAGEUP, 0xC9 },
    { SDL_SCANCODE_LEFT, 0xCB },
    { SDL_SCANCODE_RIGHT, 0xCD },
    { SDL_SCANCODE_END, 0xCF },
    { SDL_SCANCODE_DOWN, 0xD0 },
    { SDL_SCANCODE_PAGEDOWN, 0xD1 },
    { SDL_SCANCODE_INSERT, 0xD2 },
    { SDL_SCANCODE_HELP, 0xD2 }, // where Apple keyboards have Help, others have Insert
    { SDL_SCANCODE_DELETE, 0xD3 },
    { SDL_SCANCODE_LGUI, 0xDB },
    { SDL_SCANCODE_RGUI, 0xDC },
    { SDL_SCANCODE_APPLICATION, 0xDD },
};

uint32_t ScanCodeFromSdl(int sdl)
{
    for (const ScanCodeMap& m : kScanCodes)
        if (int(m.sdl) == sdl)
            return m.code;
    // 0 stands for no key; InputFeedKey drops it, so keys outside the table produce no event.
    return 0;
}

// For a code with two rows the first wins: 0x2B gives SDL_SCANCODE_BACKSLASH, not
// SDL_SCANCODE_NONUSHASH.
int SdlFromScanCode(uint32_t code)
{
    for (const ScanCodeMap& m : kScanCodes)
        if (m.code == code)
            return int(m.sdl);
    return SDL_SCANCODE_UNKNOWN;
}

bool VideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void ShowPointer(bool show)
{
    if (!VideoRunning())
        return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    if (show) {
        // Relative mode is ended whatever the window's state is now, as the window may have left
        // full screen since the pointer was hidden.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        return;
    }
    // In full screen the pointer would stop at the screen's edge; relative
    // mode keeps the motion coming, as the game's cursor is clamped anyway.
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        window = SDL_GetMouseFocus();
    // SDL's desktop full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so this test matches
    // both kinds of full screen. In an ordinary window the pointer is only hidden.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
        SDL_SetRelativeMouseMode(SDL_TRUE);
}

// Queues an event for one device. When the ring is full the new event is dropped and the older
// ones stay; TakeEvents reports the loss on the next read.
template <typename Event> void Push(InputDevice* device, std::deque<Event>& ring, const Event& event)
{
    if (ring.size() >= device->bufferSize) {
        device->overflow = true;
        return;
    }
    ring.push_back(event);
}

// A foreground-only device counts only while the window has the focus; other devices need just the
// right kind and an acquisition.
bool Receives(const InputDevice* device, InputDeviceKind kind)
{
    return device->kind == kind && device->acquired && (State().focused || !device->foregroundOnly);
}

// Takes the acquisition from each foreground-only device and releases all keys and buttons in the
// shared state. No key-up events are queued for them, so a caller that tracks held keys from
// events has to clear them itself when it sees kInputLost.
void LoseFocus()
{
    InputState& state = State();
    state.focused = false;
    for (InputDevice* device : state.devices) {
        if (!device->foregroundOnly || !device->acquired)
            continue;
        device->acquired = false;
        device->lost = true;
        // Input from before the loss must not turn up after the device is acquired again.
        device->keys.clear();
        device->mouse.clear();
        if (device->hidesPointer) {
            device->hidesPointer = false;
            ShowPointer(true);
        }
    }
    // Keys held when the focus went are released as far as we know.
    for (uint8_t& key : state.keyState)
        key &= 0x01;
    std::fill(std::begin(state.buttons), std::end(state.buttons), false);
}

// Moves the oldest events to the caller and leaves the rest for the next call: with 10 queued and
// *count at 4, four are taken and six remain. A null out still removes them.
template <typename Event>
int32_t TakeEvents(InputDevice* device, std::deque<Event>& ring, Event* out, uint32_t* count)
{
    if (!device || !count)
        return kInputInvalidParam;
    // The count is zeroed on failure too, so a caller that looks only at the count finds no
    // events.
    if (!device->acquired) {
        *count = 0;
        return device->lost ? kInputLost : kInputNotAcquired;
    }
    uint32_t n = std::min<uint32_t>(*count, uint32_t(ring.size()));
    for (uint32_t i = 0; i < n; ++i) {
        if (out)
            out[i] = ring.front();
        ring.pop_front();
    }
    *count = n;
    // The overflow is reported once, along with the events that did fit, so this result does not
    // mean that out is empty.
    if (device->overflow) {
        device->overflow = false;
        return kInputBufferOverflow;
    }
    return kInputOk;
}

// Latin-1 letters change case by 0x20, except the multiplication and
// division signs and the letters without a capital (sharp s and y with
// diaeresis, which are small letters all the same).
bool IsLower(uint8_t c)
{
    // Covers 0xDF to 0xFF without the division sign 0xF7. It includes 0xDF and 0xFF, so callers
    // must exclude those two before subtracting 0x20.
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7);
}

bool IsUpper(uint8_t c)
{
    // 0xD7 is the multiplication sign. Each letter accepted here has its small form 0x20 higher,
    // for example 0xC4 and 0xE4.
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

} // namespace

InputSystem* InputCreateSystem()
{
    return new InputSystem;
}

void InputReleaseSystem(InputSystem* system)
{
    delete system;
}

InputDevice* InputCreateDevice(InputSystem* system, InputDeviceKind kind)
{
    if (!system)
        return nullptr;
    InputDevice* device = new InputDevice;
    device->kind = kind;
    device->bufferSize = 0;
    State().devices.push_back(device);
    return device;
}

void InputReleaseDevice(InputDevice* device)
{
    if (!device)
        return;
    // Must come first, so that a pointer hidden by this device is shown again while the device
    // still exists.
    InputUnacquire(device);
    auto& devices = State().devices;
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
    delete device;
}

// On a device that is already acquired, a change of exclusive affects the pointer only at the next
// acquire, while foregroundOnly counts at once.
int32_t InputSetCooperation(InputDevice* device, bool exclusive, bool foregroundOnly)
{
    if (!device)
        return kInputInvalidParam;
    device->exclusive = exclusive;
    device->foregroundOnly = foregroundOnly;
    return kInputOk;
}

int32_t InputSetBufferSize(InputDevice* device, uint32_t events)
{
    if (!device)
        return kInputInvalidParam;
    uint32_t max = device->kind == InputDeviceKind::Keyboard ? kInputKeyboardBufferMax : kInputMouseBufferMax;
    if (events > max)
        return kInputInvalidParam;
    // Events already queued are not trimmed when the size shrinks; Push just refuses new ones
    // until the ring has drained below the new size.
    device->bufferSize = events;
    return kInputOk;
}

int32_t InputAcquire(InputDevice* device)
{
    if (!device)
        return kInputInvalidParam;
    // Acquiring twice does nothing, so events that are waiting and a pending overflow survive a
    // repeated call.
    if (device->acquired)
        return kInputOk;
    // The lost flag is left alone here, so reads go on returning kInputLost until an acquire
    // succeeds.
    if (device->foregroundOnly && !State().focused)
        return kInputAccessDenied;
    device->acquired = true;
    device->lost = false;
    device->overflow = false;
    device->keys.clear();
    device->mouse.clear();
    if (device->kind == InputDeviceKind::Mouse && device->exclusive) {
        device->hidesPointer = true;
        ShowPointer(false);
    }
    return kInputOk;
}

int32_t InputUnacquire(InputDevice* device)
{
    if (!device)
        return kInputInvalidParam;
    // Queued events stay in the ring but cannot be read any more, and the next acquire clears
    // them.
    device->acquired = false;
    device->lost = false;
    if (device->hidesPointer) {
        device->hidesPointer = false;
        ShowPointer(true);
    }
    return kInputOk;
}

int32_t InputGetKeyEvents(InputDevice* device, InputKeyEvent* out, uint32_t* count)
{
    if (!device || device->kind != InputDeviceKind::Keyboard)
        return kInputInvalidParam;
    return TakeEvents(device, device->keys, out, count);
}

int32_t InputGetMouseEvents(InputDevice* device, InputMouseEvent* out, uint32_t* count)
{
    if (!device || device->kind != InputDeviceKind::Mouse)
        return kInputInvalidParam;
    return TakeEvents(device, device->mouse, out, count);
}

int32_t InputGetMouseState(InputDevice* device, InputMouseState* out)
{
    if (!device || !out || device->kind != InputDeviceKind::Mouse)
        return kInputInvalidParam;
    if (!device->acquired)
        return device->lost ? kInputLost : kInputNotAcquired;
    InputState& state = State();
    // Before any event has told the position, SDL is asked for it. If no window is under the
    // pointer the flag stays false, and the next call tries again.
    if (!state.haveMousePosition && VideoRunning() && SDL_GetMouseFocus()) {
        SDL_GetMouseState(&state.mouseX, &state.mouseY);
        WindowToFrame(&state.mouseX, &state.mouseY);
        state.haveMousePosition = true;
    }
    out->x = state.mouseX;
    out->y = state.mouseY;
    std::copy(std::begin(state.buttons), std::end(state.buttons), out->buttons);
    return kInputOk;
}

void InputWarpPointer(int32_t x, int32_t y)
{
    InputState& state = State();
    // Stored before FrameToWindow changes x and y in place, because the shared state holds frame
    // coordinates. Without video the stored position is still updated.
    state.mouseX = x;
    state.mouseY = y;
    state.haveMousePosition = true;
    if (!VideoRunning())
        return;
    SDL_Window* window = SDL_GetMouseFocus();
    if (!window)
        window = SDL_GetKeyboardFocus();
    if (window) {
        FrameToWindow(&x, &y);
        SDL_WarpMouseInWindow(window, x, y);
    }
}

void InputGetKeyState(uint8_t state[256])
{
    // The caller's array must have room for all 256 bytes; the array size in a parameter is not
    // enforced by the language.
    std::memcpy(state, State().keyState, 256);
}

void InputGetKeyboardLayout(InputKeyboardLayout* out)
{
    // The index is the scan code: '1' sits at 0x02, 'q' at 0x10, 'a' at 0x1E and 'z' at 0x2C. A
    // zero byte marks a key without a character, such as control at 0x1D. The literals are split
    // after the hex escapes because an escape would otherwise swallow following characters that
    // are hex digits.
    static const char kNormal[] = "\0\x1b"
                                  "1234567890-=\x08\x09"
                                  "qwertyuiop[]\x0d\0"
                                  "asdfghjkl;'`\0\\"
                                  "zxcvbnm,./\0*\0 ";
    static const char kShifted[] = "\0\x1b"
                                   "!@#$%^&*()_+\x08\x09"
                                   "QWERTYUIOP{}\x0d\0"
                                   "ASDFGHJKL:\"~\0|"
                                   "ZXCVBNM<>?\0*\0 ";
    std::memset(out, 0, sizeof(*out));
    // Subtracting 1 leaves out the terminating zero. A character added to or missing from a row
    // would shift all later keys, and this stops the build.
    static_assert(sizeof(kNormal) - 1 == 0x3A, "layout rows cover 0x00..0x39");
    static_assert(sizeof(kShifted) - 1 == 0x3A, "layout rows cover 0x00..0x39");
    for (int i = 0; i < 0x3A; ++i) {
        out->normal[i] = uint8_t(kNormal[i]);
        out->shifted[i] = uint8_t(kShifted[i]);
    }
    out->normal[0x4A] = out->shifted[0x4A] = '-';
    out->normal[0x4E] = out->shifted[0x4E] = '+';
    out->normal[0x56] = '\\';
    out->shifted[0x56] = '|';

    // The desktop's layout decides which letter a key carries (Y and Z swap
    // on German keyboards, A and Q on French ones, umlauts have keys of their own).
    if (!VideoRunning())
        return;
    // Starts from the US table and replaces only keys that carry a small Latin-1 letter on the
    // desktop. On a German keyboard code 0x15 yields 'z' (0x7A), so normal becomes 'z' and shifted
    // 'Z' (0x5A). Keys with digits or punctuation keep their US characters.
    for (uint32_t code = 1; code < 0x80; ++code) {
        int sdl = SdlFromScanCode(code);
        if (sdl == SDL_SCANCODE_UNKNOWN)
            continue;
        SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(sdl));
        if (key <= 0 || key > 0xFF || !IsLower(uint8_t(key)))
            continue;
        out->normal[code] = uint8_t(key);
        // 0xDF and 0xFF have no capital in Latin-1, so subtracting 0x20 would give an unrelated
        // character; they stay the same with shift.
        out->shifted[code]
            = uint8_t(key) == 0xDF || uint8_t(key) == 0xFF ? uint8_t(key) : uint8_t(key - 0x20);
    }
}

// Control is decided first and looks only at the unshifted character, so shift and caps lock have
// no effect with it. Otherwise shift picks the table and caps lock then swaps the case of letters.
// The bound of 0x80 also keeps the index inside the 128-entry tables.
uint8_t InputTranslateKey(const InputKeyboardLayout& layout, uint32_t scanCode, const uint8_t keyState[256])
{
    // Extended keys (cursor block, keypad Enter and divide) type nothing.
    if (scanCode == 0 || scanCode >= 0x80)
        return 0;
    bool shift = (keyState[0x2A] & 0x80) || (keyState[0x36] & 0x80);
    bool control = (keyState[0x1D] & 0x80) || (keyState[0x9D] & 0x80);
    bool caps = keyState[kCapsLock] & 0x01;

    uint8_t normal = layout.normal[scanCode];
    if (control) {
        // Control with a letter or a bracket types the control character.
        if (normal >= 'a' && normal <= 'z')
            return uint8_t(normal & 0x1F);
        switch (normal) {
        case '[':
            return 0x1B;
        case ']':
            return 0x1D;
        case '\\':
            return 0x1C;
        case 0x0D:
            return 0x0A;
        case 0x08:
            return 0x7F;
        case ' ':
        case 0x1B:
            return normal;
        default:
            return 0;
        }
    }
    uint8_t c = shift ? layout.shifted[scanCode] : normal;
    // Caps lock reverses the case instead of forcing capitals, so shift and caps lock together
    // type a small letter. Digits and punctuation pass unchanged.
    if (caps) {
        if (IsLower(c) && c != 0xDF && c != 0xFF)
            c = uint8_t(c - 0x20);
        else if (IsUpper(c))
            c = uint8_t(c + 0x20);
    }
    return c;
}

bool InputGetKeyboardRepeat(int* delaySetting, int* speedSetting)
{
    const InputState& state = State();
    // The caller's values are left untouched on failure. Either pointer may be null.
    if (state.repeatDelay < 0)
        return false;
    if (delaySetting)
        *delaySetting = state.repeatDelay;
    if (speedSetting)
        *speedSetting = state.repeatSpeed;
    return true;
}

void InputSetKeyboardRepeat(int delaySetting, int speedSetting)
{
    State().repeatDelay = delaySetting;
    State().repeatSpeed = speedSetting;
}

void InputFeedFocus(bool focused)
{
    // Gaining the focus does not give lost devices back; the caller has to call InputAcquire for
    // each.
    if (focused)
        State().focused = true;
    else
        LoseFocus();
}

void InputFeedKey(uint32_t scanCode, bool down)
{
    if (scanCode == 0 || scanCode > 0xFF)
        return;
    InputState& state = State();
    if (!state.focused)
        return;
    uint8_t& key = state.keyState[scanCode];
    if (down) {
        // The toggle flips only when the key goes from up to down, so a second down without a
        // release leaves it alone. This must be tested before the held bit is set below.
        if ((scanCode == kCapsLock || scanCode == kNumLock || scanCode == kScrollLock) && !(key & 0x80))
            key ^= 0x01;
        key |= 0x80;
    } else {
        key &= 0x7F;
    }
    for (InputDevice* device : state.devices)
        if (Receives(device, InputDeviceKind::Keyboard))
            Push(device, device->keys, InputKeyEvent { scanCode, down });
}

// A diagonal move takes two places in the ring: dx 3 and dy -2 become one event with (3, 0) and
// one with (0, -2), both carrying the same final position. The position is recorded even without
// the focus, but events are not queued then.
void InputFeedMouseMotion(int32_t dx, int32_t dy, int32_t x, int32_t y)
{
    InputState& state = State();
    state.mouseX = x;
    state.mouseY = y;
    state.haveMousePosition = true;
    if (!state.focused)
        return;
    // One event per axis, as the buffered mouse reports them.
    for (InputDevice* device : state.devices) {
        if (!Receives(device, InputDeviceKind::Mouse))
            continue;
        if (dx != 0)
            Push(device, device->mouse, InputMouseEvent { dx, 0, 0, -1, false, x, y });
        if (dy != 0)
            Push(device, device->mouse, InputMouseEvent { 0, dy, 0, -1, false, x, y });
    }
}

void InputFeedMouseButton(int32_t button, bool down, int32_t x, int32_t y)
{
    InputState& state = State();
    state.mouseX = x;
    state.mouseY = y;
    state.haveMousePosition = true;
    // The range check protects the four-entry buttons array. The position above is kept even when
    // the button is refused.
    if (button < 0 || button > 3 || !state.focused)
        return;
    state.buttons[button] = down;
    for (InputDevice* device : state.devices)
        if (Receives(device, InputDeviceKind::Mouse))
            Push(device, device->mouse, InputMouseEvent { 0, 0, 0, button, down, x, y });
}

void InputFeedMouseWheel(int32_t amount)
{
    InputState& state = State();
    if (amount == 0 || !state.focused)
        return;
    // A wheel turn brings no position of its own, so the events carry the last one known.
    for (InputDevice* device : state.devices)
        if (Receives(device, InputDeviceKind::Mouse))
            Push(device, device->mouse,
                InputMouseEvent { 0, 0, amount, -1, false, state.mouseX, state.mouseY });
}

// Replaces only the toggle bit and keeps the held bit, so a lock key that is down right now stays
// down.
void InputSetLockStates(bool capsLock, bool numLock, bool scrollLock)
{
    uint8_t* keys = State().keyState;
    keys[kCapsLock] = uint8_t((keys[kCapsLock] & 0x80) | (capsLock ? 1 : 0));
    keys[kNumLock] = uint8_t((keys[kNumLock] & 0x80) | (numLock ? 1 : 0));
    keys[kScrollLock] = uint8_t((keys[kScrollLock] & 0x80) | (scrollLock ? 1 : 0));
}

void InputReset()
{
    InputState& state = State();
    state.focused = true;
    std::memset(state.keyState, 0, sizeof(state.keyState));
    state.mouseX = state.mouseY = 0;
    state.haveMousePosition = false;
    std::fill(std::begin(state.buttons), std::end(state.buttons), false);
    state.repeatDelay = -1;
    state.repeatSpeed = 0;
    // Devices stay listed and keep their acquisition, cooperation and buffer size; only their
    // queued events and overflow marks go.
    for (InputDevice* device : state.devices) {
        device->keys.clear();
        device->mouse.clear();
        device->overflow = false;
    }
}

// Translates one SDL event and hands it on; a null pointer and other event types are ignored. The
// untyped pointer lets callers include Input.h without SDL's headers.
void InputHandleSdlEvent(const void* sdlEvent)
{
    if (!sdlEvent)
        return;
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    switch (ev.type) {
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            InputFeedFocus(true);
        else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            InputFeedFocus(false);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The engine makes its own repeat; the desktop's is ignored.
        if (ev.key.repeat)
            break;
        uint32_t code = ScanCodeFromSdl(ev.key.keysym.scancode);
        InputFeedKey(code, ev.type == SDL_KEYDOWN);
        // SDL knows the lock states better than counting presses does (they
        // may have been set before the program started).
        uint16_t mod = ev.key.keysym.mod;
        // Has to follow InputFeedKey, which flips the toggle on a lock key press. In the other
        // order that flip would undo the state SDL reports.
        InputSetLockStates(mod & KMOD_CAPS, mod & KMOD_NUM, mod & KMOD_SCROLL);
        break;
    }
    // The pointer's place reaches the game on the frame it draws, which a
    // window of another size shows scaled.
    case SDL_MOUSEMOTION: {
        int32_t x = ev.motion.x, y = ev.motion.y;
        WindowToFrame(&x, &y);
        // Only the position is converted to frame coordinates; the relative motion goes through as
        // SDL gives it.
        InputFeedMouseMotion(ev.motion.xrel, ev.motion.yrel, x, y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int32_t button = InputButtonFromSdl(ev.button.button);
        int32_t x = ev.button.x, y = ev.button.y;
        WindowToFrame(&x, &y);
        if (button >= 0)
            InputFeedMouseButton(button, ev.type == SDL_MOUSEBUTTONDOWN, x, y);
        break;
    }
    case SDL_MOUSEWHEEL:
        InputFeedMouseWheel(InputWheelFromSdl(ev.wheel.y, ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED));
        break;
    default:
        break;
    }
}

// The clamp comes before the sign change as well, since negating the smallest int32_t would
// overflow. Two notches with flipped set give -240, and the result stays within 120000 either way.
int32_t InputWheelFromSdl(int32_t notches, bool flipped)
{
    // Far beyond any real turn, and no overflow in the multiplication.
    notches = std::clamp(notches, -1000, 1000);
    return (flipped ? -notches : notches) * 120;
}

int32_t InputButtonFromSdl(int sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

uint32_t InputScanCodeFromSdlName(const char* sdlKeyName)
{
    if (!sdlKeyName)
        return 0;
    SDL_Scancode sdl = SDL_GetScancodeFromName(sdlKeyName);
    if (sdl == SDL_SCANCODE_UNKNOWN)
        return 0;
    return ScanCodeFromSdl(sdl);
}

bool InputPushSdlKey(const char* sdlKeyName, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_GetScancodeFromName(sdlKeyName != nullptr ? sdlKeyName : "");
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    // InputHandleSdlEvent copies the lock states out of this field, so leaving it at 0 would
    // switch the locks off with each pushed key.
    event.key.keysym.mod = static_cast<uint16_t>(SDL_GetModState());
    // An unknown key name gives false without queuing anything. SDL_PushEvent returns 1 only when
    // the event was queued, not when a filter dropped it or an error occurred.
    return event.key.keysym.scancode != SDL_SCANCODE_UNKNOWN && SDL_PushEvent(&event) == 1;
}

// x and y are window coordinates, as InputHandleSdlEvent converts them to the frame when the event
// is pumped. The table reverses InputButtonFromSdl for the first three buttons; the extra button
// is refused.
bool InputPushSdlMouseButton(int32_t button, bool down, int32_t x, int32_t y)
{
    static const uint8_t buttons[3] = { SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE };
    if (button < 0 || button > 2)
        return false;
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = buttons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return SDL_PushEvent(&event) == 1;
}

// Nothing changes until the program pumps the event. dx and dy are taken as given and not worked
// out from the last position, so the caller has to keep them in step with x and y.
bool InputPushSdlMouseMotion(int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return SDL_PushEvent(&event) == 1;
}

} // namespace port
