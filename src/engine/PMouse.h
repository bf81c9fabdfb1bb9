#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "port/Input.h"

// The mouse: buffered relative events polled once per main-loop pass. It
// keeps the game's own cursor position, which the compositor draws. In a
// window the game cursor follows the desktop pointer; in full screen it
// moves by the relative motion times the speed and stays on the screen.
class PMouse
{
public:
    static constexpr uint32_t BUFFER_SIZE = 64; // events the device buffers and a poll fetches

    PMouse();
    ~PMouse();

    PMouse(const PMouse&) = delete;
    PMouse& operator=(const PMouse&) = delete;

    bool Initialize();
    int32_t Sync();
    void Poll();
    // dx, dy: movement since the last event; button 0..2 or -1 for none.
    void ProcessEvent(int32_t dx, int32_t dy, int32_t button, bool pressed);
    void GetPosition(UPoint* point) const;
    void GetDelta(UPoint* point) const;
    void SetPosition(const UPoint& point);

    port::InputDevice* m_pDevice = nullptr;
    int32_t m_nTotalX = 0;
    int32_t m_nTotalY = 0;
    int32_t m_nTotalWheel = 0;
    int32_t m_nLastDX = 0;
    int32_t m_nLastDY = 0;
    int32_t m_nLastWheel = 0;
    int32_t m_nCursorX = 0;
    int32_t m_nCursorY = 0;
    int32_t m_nSpeed = 1;
    // [MOUSE] Accel of <home>/Config.ini (1 to 4; 1 without the file).
    int32_t m_nAccel = 1;
    int32_t m_nWheelFactor = 1;
    bool m_bPolling = true;
    bool m_bCursorHeld = false;
    bool m_bShift = false;
    bool m_bControl = false;
    bool m_bButton[3] = { false, false, false };
    int32_t m_nSystemCursorX = 0;
    int32_t m_nSystemCursorY = 0;

private:
    // The pointer's position in the window at the event being processed; the
    // game cursor follows it while the display is a window.
    bool m_bHaveAbsolute = false;
    int32_t m_nAbsoluteX = 0;
    int32_t m_nAbsoluteY = 0;

    bool IsWindowed() const;
    void Clamp(int32_t* x, int32_t* y) const;
};

extern PMouse* g_pMouse;
