/*
 * Drives PJoystick with a faked stick and checks which events reach the top handler. Set hands
 * capabilities and a state to the port layer. The PJoystick constructor then takes a first
 * reading, and later readings come from Poll or from direct UpdateAxis calls. The recorder pushed
 * in SetUp turns each event into text, and Take empties its list, so an expectation sees just the
 * events since the Take before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/PJoystick.h"
#include "port/Input.h"
#include "ui/IHandler.h"

namespace {

class JoyRecorder : public IHandler
{
public:
    void DoJoyAxis(int32_t axis, int32_t value, bool shift, bool ctrl) override
    {
        Add("axis " + std::to_string(axis) + " " + std::to_string(value) + (shift ? " shift" : "")
            + (ctrl ? " ctrl" : ""));
    }
    void DoJoyButtonDown(int32_t button) override { Add("button down " + std::to_string(button)); }
    void DoJoyButtonUp(int32_t button) override { Add("button up " + std::to_string(button)); }
    void DoJoyHat(int32_t direction) override { Add("hat " + std::to_string(direction)); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_events);
        return out;
    }

private:
    void Add(const std::string& text) { m_events.push_back(text); }
    std::vector<std::string> m_events;
};

using Events = std::vector<std::string>;

port::InputJoystickCaps Caps(int axes, bool pov)
{
    port::InputJoystickCaps caps {};
    caps.axisCount = axes;
    for (int i = 0; i < port::kInputJoystickAxisMax; ++i) {
        // With this range one reported step is 256 raw units around a middle of 128: 40000 / 256
        // is 156, which reads as 28, and 65535 reads as 127.
        caps.axisMin[i] = 0;
        caps.axisMax[i] = 65535;
    }
    caps.buttonCount = 4;
    caps.hasPov = pov;
    return caps;
}

class JoystickTest : public testing::Test
{
protected:
    void SetUp() override
    {
        port::InputReset();
        m_recorder.Push(false);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so it must leave the handler chain before it is
        // destroyed.
        m_recorder.Unlink();
        port::InputJoystickSetFake(nullptr, nullptr);
    }
    void Set(const port::InputJoystickCaps& caps, const port::InputJoystickState& state)
    {
        port::InputJoystickSetFake(&caps, &state);
    }

    JoyRecorder m_recorder;
};

} // namespace

// The stick's position at start-up is its centre; the middle of the range
// then reads 0 and the end 127.
TEST_F(JoystickTest, StartUpCalibratesTheStick)
{
    port::InputJoystickState state {};
    state.axes[0] = 32767;
    state.axes[1] = 40000;
    state.axes[2] = 65535;
    state.pov = port::kInputJoystickPovCentred;
    Set(Caps(3, true), state);
    PJoystick joystick;
    EXPECT_FALSE(joystick.m_bEnabled);
    EXPECT_EQ(joystick.m_nAxisCnt, 3);
    EXPECT_TRUE(joystick.m_bHasHat);
    // The first reading went to the top handler, highest axis first.
    EXPECT_EQ(m_recorder.Take(), (Events { "axis 2 127", "axis 1 28" }));
    EXPECT_EQ(joystick.m_aAxes[0].m_nCenter, 0);
    EXPECT_EQ(joystick.m_aAxes[1].m_nCenter, 28);

    // UpdateAxis is called directly because polling is off after construction.
    PJoystick::Axis& x = joystick.m_aAxes[0];
    joystick.UpdateAxis(x, 32767);
    EXPECT_EQ(x.m_nValue, 0);
    joystick.UpdateAxis(x, 65535);
    EXPECT_EQ(x.m_nValue, 127);
    joystick.UpdateAxis(x, 0);
    EXPECT_EQ(x.m_nValue, -128);
    // Within the dead zone (-10..10) it reads 0.
    joystick.UpdateAxis(x, 32767 + 9 * 256);
    EXPECT_EQ(x.m_nValue, 0);
    // Four updates give three events: the first repeats the start-up position, and an unchanged
    // value is not reported.
    EXPECT_EQ(m_recorder.Take(), (Events { "axis 0 127", "axis 0 -128", "axis 0 0" }));
}

// Polling stays off after start-up: nothing more is reported.
TEST_F(JoystickTest, AfterStartUpPollingSendsNothing)
{
    port::InputJoystickState state {};
    state.axes[0] = 32767;
    state.axes[1] = 32767;
    Set(Caps(2, false), state);
    PJoystick joystick;
    // Drops the start-up events so that only what Poll sends can show up below.
    m_recorder.Take();
    // Full deflection and a pressed button would both be reported if Poll were active.
    state.axes[0] = 65535;
    state.buttons = 1;
    Set(Caps(2, false), state);
    joystick.Poll();
    EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(JoystickTest, ButtonsAndHatReportTheirChanges)
{
    port::InputJoystickState state {};
    state.axes[0] = 32767;
    state.axes[1] = 32767;
    state.pov = port::kInputJoystickPovCentred;
    Set(Caps(2, true), state);
    PJoystick joystick;
    m_recorder.Take();
    // The constructor leaves polling off, so the test has to turn it on.
    joystick.m_bEnabled = true;

    // Bits 0 and 2 are set, so buttons 0 and 2 go down, and 9000 hundredths of a degree is
    // direction 2.
    state.buttons = 0x5;
    state.pov = 9000;
    Set(Caps(2, true), state);
    joystick.Poll();
    EXPECT_EQ(m_recorder.Take(), (Events { "button down 0", "button down 2", "hat 2" }));

    // From 0x5 to 0x6 bit 0 clears and bit 1 sets. Button 2 stays down and the hat stays put, so
    // neither is reported again.
    state.buttons = 0x6;
    Set(Caps(2, true), state);
    joystick.Poll();
    EXPECT_EQ(m_recorder.Take(), (Events { "button up 0", "button down 1" }));
}

TEST(JoystickHat, AnglesGiveDirections)
{
    struct Case
    {
        uint32_t pov;
        int32_t direction;
    };
    // Each direction covers 9000 units and starts 4500 off the axis. Direction 1 wraps through
    // zero, from 31500 to 35999 and from 0 to 4499, and 0xFFFF is the centred hat.
    const Case cases[] = {
        { 0xFFFF, 0 },
        { 0, 1 },
        { 4499, 1 },
        { 35999, 1 },
        { 31500, 1 },
        { 4500, 2 },
        { 9000, 2 },
        { 13499, 2 },
        { 13500, 3 },
        { 22499, 3 },
        { 22500, 4 },
        { 31499, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PJoystick::HatDirection(c.pov), c.direction) << c.pov;
}

TEST(JoystickMissing, NoJoystickLeavesNoAxes)
{
    port::InputJoystickCaps caps {};
    caps.axisCount = 0;
    port::InputJoystickState state {};
    port::InputJoystickSetFake(&caps, &state);
    PJoystick joystick;
    EXPECT_EQ(joystick.m_nAxisCnt, 0);
    // Even with polling forced on, a missing stick must leave the button state at zero.
    joystick.m_bEnabled = true;
    joystick.Poll();
    EXPECT_EQ(joystick.m_nButtons, 0u);
    port::InputJoystickSetFake(nullptr, nullptr);
}
