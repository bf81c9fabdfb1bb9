/*
 * Shares one lazily opened SDL device between the public calls, through a state object made on
 * first use. Asking for the capabilities opens the device, while reading uses only one that is
 * already open, so the capabilities must be fetched before the first read. A fake set by the
 * caller stands in for the device in the count, capability and read calls, which then leave SDL
 * alone. Shutdown closes the device, and the next capability call opens it again.
 */
#include "port/Input.h"

#include <SDL.h>

#include <algorithm>

// The first joystick through SDL, read the way the engine's joystick code
// expects the desktop's joystick interface to report it: unsigned raw axes,
// a button mask and the hat as an angle.

namespace port {

namespace {

struct JoystickState
{
    bool sdlStarted = false;
    bool sdlFailed = false;
    SDL_Joystick* joystick = nullptr;
    bool fake = false;
    InputJoystickCaps fakeCaps {};
    InputJoystickState fakeState {};
};

JoystickState& Joy()
{
    static JoystickState state;
    return state;
}

bool StartSdl()
{
    JoystickState& joy = Joy();
    if (joy.sdlStarted)
        return true;
    if (joy.sdlFailed)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        // A failed start is remembered and not cleared here, so later calls give up at once
        // instead of starting SDL again.
        joy.sdlFailed = true;
        return false;
    }
    joy.sdlStarted = true;
    return true;
}

SDL_Joystick* OpenFirst()
{
    JoystickState& joy = Joy();
    if (joy.joystick)
        return joy.joystick;
    if (!StartSdl() || SDL_NumJoysticks() < 1)
        return nullptr;
    joy.joystick = SDL_JoystickOpen(0);
    return joy.joystick;
}

// Angles are hundredths of a degree, clockwise from up: right is 90 degrees and gives 9000. A
// centred hat and any other combination fall to the default.
uint32_t PovFromHat(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kInputJoystickPovCentred;
    }
}

} // namespace

uint32_t InputJoystickCount()
{
    if (Joy().fake)
        return 1;
    if (!StartSdl())
        return 0;
    int n = SDL_NumJoysticks();
    return n > 0 ? uint32_t(n) : 0;
}

bool InputJoystickGetCaps(InputJoystickCaps* caps)
{
    if (!caps)
        return false;
    JoystickState& joy = Joy();
    if (joy.fake) {
        *caps = joy.fakeCaps;
        return true;
    }
    SDL_Joystick* stick = OpenFirst();
    if (!stick)
        return false;
    *caps = InputJoystickCaps {};
    caps->axisCount = std::min(SDL_JoystickNumAxes(stick), kInputJoystickAxisMax);
    // SDL reports an error as a negative count.
    if (caps->axisCount < 0)
        caps->axisCount = 0;
    for (int i = 0; i < kInputJoystickAxisMax; ++i) {
        caps->axisMin[i] = 0;
        // This range matches the shift applied to the axes in InputJoystickRead.
        caps->axisMax[i] = 65535;
    }
    int buttons = SDL_JoystickNumButtons(stick);
    // The button mask has 32 bits, so further buttons are left out.
    caps->buttonCount = buttons > 0 ? uint32_t(std::min(buttons, 32)) : 0;
    caps->hasPov = SDL_JoystickNumHats(stick) > 0;
    return true;
}

bool InputJoystickRead(InputJoystickState* state)
{
    if (!state)
        return false;
    JoystickState& joy = Joy();
    if (joy.fake) {
        *state = joy.fakeState;
        return true;
    }
    SDL_Joystick* stick = joy.joystick;
    if (!stick || !SDL_JoystickGetAttached(stick))
        return false;
    SDL_JoystickUpdate();
    *state = InputJoystickState {};
    int axes = std::min(SDL_JoystickNumAxes(stick), kInputJoystickAxisMax);
    // SDL axes run from -32768 to 32767; the shift makes that 0 to 65535, with the centre 0 at
    // 32768.
    for (int i = 0; i < axes; ++i)
        state->axes[i] = uint32_t(int32_t(SDL_JoystickGetAxis(stick, i)) + 32768);
    int buttons = std::min(SDL_JoystickNumButtons(stick), 32);
    for (int i = 0; i < buttons; ++i)
        if (SDL_JoystickGetButton(stick, i))
            state->buttons |= 1u << i;
    state->pov = SDL_JoystickNumHats(stick) > 0 ? PovFromHat(SDL_JoystickGetHat(stick, 0))
                                                : kInputJoystickPovCentred;
    return true;
}

void InputJoystickSetFake(const InputJoystickCaps* caps, const InputJoystickState* state)
{
    JoystickState& joy = Joy();
    // Null caps switch the fake off, whatever state holds.
    joy.fake = caps != nullptr;
    joy.fakeCaps = caps ? *caps : InputJoystickCaps {};
    joy.fakeState = state ? *state : InputJoystickState {};
}

void InputJoystickShutdown()
{
    JoystickState& joy = Joy();
    if (joy.joystick) {
        // The device must be closed while its subsystem is still running.
        SDL_JoystickClose(joy.joystick);
        joy.joystick = nullptr;
    }
    if (joy.sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        joy.sdlStarted = false;
    }
}

} // namespace port
