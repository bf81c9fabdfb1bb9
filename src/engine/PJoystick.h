#pragma once

#include <cstdint>

// The desktop's first joystick. Its constructor reads the capabilities,
// takes one reading as the stick's centre and disables polling again:
// nothing enables it afterwards, so beyond that first poll it sends no events.
class PJoystick
{
public:
    // One axis: its raw range and how a raw value becomes -128..127.
    struct Axis
    {
        int32_t m_nIndex; // 0..5: X, Y, Z, R, U, V
        int32_t m_nValue; // last reported value
        int32_t m_nCenter; // centre offset
        int32_t m_nScale;
        int32_t m_nMin; // raw range
        int32_t m_nMax;
        int32_t m_nRange; // maximum less minimum
        int32_t m_nDeadLow; // values in dead-zone low..high report 0
        int32_t m_nDeadHigh;
    };

    static constexpr int AXIS_MAX = 6;

    // Hat directions.
    static constexpr int32_t HAT_CENTERED = 0;
    static constexpr int32_t HAT_FORWARD = 1;
    static constexpr int32_t HAT_RIGHT = 2;
    static constexpr int32_t HAT_BACK = 3;
    static constexpr int32_t HAT_LEFT = 4;

    PJoystick();
    ~PJoystick();

    PJoystick(const PJoystick&) = delete;
    PJoystick& operator=(const PJoystick&) = delete;

    void Poll();
    void UpdateAxis(Axis& axis, uint32_t raw);
    // The hat direction of a point-of-view reading in hundredths of a degree.
    static int32_t HatDirection(uint32_t pov);

    bool m_bEnabled = false;
    int32_t m_nAxisCnt = 0;
    Axis m_aAxes[AXIS_MAX] = {};
    uint32_t m_nButtons = 0;
    int32_t m_nHat = HAT_CENTERED;
    bool m_bHasHat = false;
};

extern PJoystick* g_pJoystick;
