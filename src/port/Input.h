#pragma once

#include <cstdint>

// Keyboard, mouse and joystick as the engine's input devices see them.
//
// The window's event pump hands every SDL event to InputHandleSdlEvent; the
// keyboard and mouse events end up in the emulated device buffers (a ring of
// 256 key events and one of 64 mouse events) of devices that are acquired,
// and only while the window has the input focus. Nothing here posts window
// messages: the engine polls the buffers.
//
// Key codes are the keyboard's set-1 scan codes, with 0x80 added for the
// extended keys, whatever SDL calls them.
namespace port {

// Results of the device calls. The numbers are those the engine's log texts
// are keyed by.
constexpr int32_t kInputOk = 0;
constexpr int32_t kInputBufferOverflow = 1; // events were lost; the rest is delivered
constexpr int32_t kInputAccessDenied = int32_t(0x80070005u); // acquire while the window is in the background
constexpr int32_t kInputNotAcquired = int32_t(0x8007000Cu); // the device is not acquired
constexpr int32_t kInputNotReady = int32_t(0x80070015u); // the device's state cannot be read
constexpr int32_t kInputLost = int32_t(0x8007001Eu); // focus went away: acquire again
constexpr int32_t kInputInvalidParam = int32_t(0x80070057u); // null device or bad argument

constexpr uint32_t kInputKeyboardBufferMax = 256;
constexpr uint32_t kInputMouseBufferMax = 64;

struct InputSystem;
struct InputDevice;

enum class InputDeviceKind { Keyboard, Mouse };

struct InputKeyEvent
{
    uint32_t scanCode;
    bool down;
};

// One mouse event: a movement (dx, dy), a wheel turn (wheel, in steps of 120
// per notch, positive away from the user) or a button (button 0 left,
// 1 right, 2 middle, 3 the first extra button; -1 for no button). x and y are
// the pointer's position in the window's client area when the event happened.
struct InputMouseEvent
{
    int32_t dx;
    int32_t dy;
    int32_t wheel;
    int32_t button;
    bool down;
    int32_t x;
    int32_t y;
};

struct InputMouseState
{
    int32_t x; // pointer position in the window's client area
    int32_t y;
    bool buttons[4];
};

// The interface that makes devices. One per program.
InputSystem* InputCreateSystem();
void InputReleaseSystem(InputSystem* system);

InputDevice* InputCreateDevice(InputSystem* system, InputDeviceKind kind);
// Unacquires and frees the device; its buffered events are dropped.
void InputReleaseDevice(InputDevice* device);
// An exclusive mouse hides the system pointer while it is acquired (and takes
// relative motion in a full-screen window); foreground-only devices lose
// their acquisition when the window loses the focus.
int32_t InputSetCooperation(InputDevice* device, bool exclusive, bool foregroundOnly);
// Size of the event ring, at most kInputKeyboardBufferMax or kInputMouseBufferMax.
int32_t InputSetBufferSize(InputDevice* device, uint32_t events);
int32_t InputAcquire(InputDevice* device);
int32_t InputUnacquire(InputDevice* device);
// *count in: room in out; out: events taken. out may be null to drop them.
int32_t InputGetKeyEvents(InputDevice* device, InputKeyEvent* out, uint32_t* count);
int32_t InputGetMouseEvents(InputDevice* device, InputMouseEvent* out, uint32_t* count);
int32_t InputGetMouseState(InputDevice* device, InputMouseState* out);
// Puts the desktop pointer at (x, y) of the window's client area, once. The
// motion this makes arrives like any other.
void InputWarpPointer(int32_t x, int32_t y);

// The system keyboard state by scan code: bit 0x80 held; bit 0x01 the toggle
// state of caps lock (0x3A), num lock (0x45) and scroll lock (0x46).
void InputGetKeyState(uint8_t state[256]);

// A keyboard layout: the character of each non-extended scan code without and
// with shift (0 for none), in Latin-1.
struct InputKeyboardLayout
{
    uint8_t normal[128];
    uint8_t shifted[128];
};
// The layout in use now: US keys, with the letters the desktop's layout puts
// on them when a window system is running.
void InputGetKeyboardLayout(InputKeyboardLayout* out);
// The one character a key gives with the modifier and lock states of a key
// state array (shift, caps lock, control), as the desktop would type it;
// 0 when it gives none.
uint8_t InputTranslateKey(const InputKeyboardLayout& layout, uint32_t scanCode, const uint8_t keyState[256]);
// The desktop's key repeat settings in the classic scale (delay 0..3 quarter
// seconds less one, speed 0..31); false when they cannot be read.
bool InputGetKeyboardRepeat(int* delaySetting, int* speedSetting);

// Called by the window's event pump with a pointer to each SDL_Event, before
// the pump acts on it itself (focus changes must be known before the devices
// are acquired again on activation).
void InputHandleSdlEvent(const void* sdlEvent);

// Puts input events into SDL's queue as the desktop would send them, so that
// tests drive the program through its own event pump as a user does: a key
// by its SDL name, a button (0 left, 1 right, 2 middle) or a pointer move to
// a point of the window. False when SDL does not take the event.
bool InputPushSdlKey(const char* sdlKeyName, bool down);
bool InputPushSdlMouseButton(int32_t button, bool down, int32_t x, int32_t y);
bool InputPushSdlMouseMotion(int32_t x, int32_t y, int32_t dx, int32_t dy);

// The same input as plain numbers (used by InputHandleSdlEvent and tests).
void InputFeedFocus(bool focused);
void InputFeedKey(uint32_t scanCode, bool down);
void InputFeedMouseMotion(int32_t dx, int32_t dy, int32_t x, int32_t y);
void InputFeedMouseButton(int32_t button, bool down, int32_t x, int32_t y);
void InputFeedMouseWheel(int32_t amount);
void InputSetLockStates(bool capsLock, bool numLock, bool scrollLock);
// Sets the desktop's key repeat settings that InputGetKeyboardRepeat reports
// (tests); a negative delay makes them unreadable again.
void InputSetKeyboardRepeat(int delaySetting, int speedSetting);
// Back to the start state: focus on, no keys held, no devices' events.
void InputReset();

// SDL's mouse numbers as the devices report them: the wheel's notches
// (positive away from the user, flipped when the desktop says so) in steps
// of 120; the buttons 1 left, 2 middle, 3 right, 4 first extra as 0, 2, 1, 3
// (-1 for the others).
int32_t InputWheelFromSdl(int32_t notches, bool flipped);
int32_t InputButtonFromSdl(int sdlButton);

// The scan code of the key SDL names so ("Backspace", "Keypad 7", "Left
// Shift"); 0 when SDL has no such key or it has no scan code here.
uint32_t InputScanCodeFromSdlName(const char* sdlKeyName);

// The first joystick. Axes are raw values 0..65535 (X, Y, Z, R, U, V), the
// point-of-view hat in hundredths of a degree clockwise from forward, or
// 0xFFFF when centred.
constexpr int kInputJoystickAxisMax = 6;
constexpr uint32_t kInputJoystickPovCentred = 0xFFFF;

struct InputJoystickCaps
{
    int32_t axisCount;
    uint32_t axisMin[kInputJoystickAxisMax];
    uint32_t axisMax[kInputJoystickAxisMax];
    uint32_t buttonCount;
    bool hasPov;
};

struct InputJoystickState
{
    uint32_t axes[kInputJoystickAxisMax];
    uint32_t buttons; // bit n: button n is down
    uint32_t pov;
};

uint32_t InputJoystickCount();
bool InputJoystickGetCaps(InputJoystickCaps* caps);
bool InputJoystickRead(InputJoystickState* state);
// A joystick that tests describe instead of the system's: caps null removes it.
void InputJoystickSetFake(const InputJoystickCaps* caps, const InputJoystickState* state);
// Releases the system joystick (program end).
void InputJoystickShutdown();

} // namespace port
