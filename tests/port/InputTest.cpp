/*
 * Checks how SDL input becomes the numbers the rest of the program works with, and how the
 * emulated input devices behave. The first tests are plain translations: key names to scan codes,
 * wheel notches to deltas, and button numbers. The fixture tests feed keys and focus changes in by
 * hand, without a window, and read them back as buffered events or as a table of key states.
 * Feeding takes no device argument and works on state shared by the whole process, so the fixture
 * resets it around each test. Events are kept only from the moment a device is acquired.
 */
#include <gtest/gtest.h>

#include "engine/UProfile.h"
#include "port/Input.h"

namespace {

// Every key name the data files use, the key SDL calls it, and its code.
struct NamedKey
{
    // The spelling that UProfile::LookUpKeyName has to recognise.
    const char* name;
    const char* sdlName;
    // Keys that exist twice differ in the bit 0x80: LCtl is 0x1D and RCtl 0x9D, Return is 0x1C and
    // #Enter 0x9C.
    uint32_t code;
};

// The mapping is not one to one, so a code does not lead back to a single name: Alt and Cmd are
// both Left Alt, and Ins and Help share 0xD2 although SDL has a key for each. Pause stands for
// F15, while SDL's Pause key arrives as Break.
const NamedKey kNamedKeys[] = {
    { "Bksp", "Backspace", 0x0E },
    { "Tab", "Tab", 0x0F },
    { "[", "[", 0x1A },
    { "]", "]", 0x1B },
    { "Return", "Return", 0x1C },
    { "LShift", "Left Shift", 0x2A },
    { "RShift", "Right Shift", 0x36 },
    { "Alt", "Left Alt", 0x38 },
    { "Cmd", "Left Alt", 0x38 },
    { "LCtl", "Left Ctrl", 0x1D },
    { "RCtl", "Right Ctrl", 0x9D },
    { "Opt", "Left GUI", 0xDB },
    { "Pause", "F15", 0x66 },
    { "Caps", "CapsLock", 0x3A },
    { "Esc", "Escape", 0x01 },
    { "Space", "Space", 0x39 },
    { "PgUp", "PageUp", 0xC9 },
    { "PgDn", "PageDown", 0xD1 },
    { "End", "End", 0xCF },
    { "Home", "Home", 0xC7 },
    { "LArrow", "Left", 0xCB },
    { "UArrow", "Up", 0xC8 },
    { "RArrow", "Right", 0xCD },
    { "DArrow", "Down", 0xD0 },
    { "PrtSc", "F13", 0x64 },
    { "Ins", "Insert", 0xD2 },
    { "Del", "Delete", 0xD3 },
    { "Help", "Help", 0xD2 },
    { "-", "-", 0x0C },
    { "~", "`", 0x29 },
    { "=", "=", 0x0D },
    { "\\", "\\", 0x2B },
    { ";", ";", 0x27 },
    { "'", "'", 0x28 },
    { ",", ",", 0x33 },
    { ".", ".", 0x34 },
    { "/", "/", 0x35 },
    { "0", "0", 0x0B },
    { "1", "1", 0x02 },
    { "2", "2", 0x03 },
    { "3", "3", 0x04 },
    { "4", "4", 0x05 },
    { "5", "5", 0x06 },
    { "6", "6", 0x07 },
    { "7", "7", 0x08 },
    { "8", "8", 0x09 },
    { "9", "9", 0x0A },
    { "A", "A", 0x1E },
    { "B", "B", 0x30 },
    { "C", "C", 0x2E },
    { "D", "D", 0x20 },
    { "E", "E", 0x12 },
    { "F", "F", 0x21 },
    { "G", "G", 0x22 },
    { "H", "H", 0x23 },
    { "I", "I", 0x17 },
    { "J", "J", 0x24 },
    { "K", "K", 0x25 },
    { "L", "L", 0x26 },
    { "M", "M", 0x32 },
    { "N", "N", 0x31 },
    { "O", "O", 0x18 },
    { "P", "P", 0x19 },
    { "Q", "Q", 0x10 },
    { "R", "R", 0x13 },
    { "S", "S", 0x1F },
    { "T", "T", 0x14 },
    { "U", "U", 0x16 },
    { "V", "V", 0x2F },
    { "W", "W", 0x11 },
    { "X", "X", 0x2D },
    { "Y", "Y", 0x15 },
    { "Z", "Z", 0x2C },
    { "#0", "Keypad 0", 0x52 },
    { "#1", "Keypad 1", 0x4F },
    { "#2", "Keypad 2", 0x50 },
    { "#3", "Keypad 3", 0x51 },
    { "#4", "Keypad 4", 0x4B },
    { "#5", "Keypad 5", 0x4C },
    { "#6", "Keypad 6", 0x4D },
    { "#7", "Keypad 7", 0x47 },
    { "#8", "Keypad 8", 0x48 },
    { "#9", "Keypad 9", 0x49 },
    { "#*", "Keypad *", 0x37 },
    { "#+", "Keypad +", 0x4E },
    { "#-", "Keypad -", 0x4A },
    { "#.", "Keypad .", 0x53 },
    { "#/", "Keypad /", 0xB5 },
    { "#Enter", "Keypad Enter", 0x9C },
    { "F1", "F1", 0x3B },
    { "F2", "F2", 0x3C },
    { "F3", "F3", 0x3D },
    { "F4", "F4", 0x3E },
    { "F5", "F5", 0x3F },
    { "F6", "F6", 0x40 },
    { "F7", "F7", 0x41 },
    { "F8", "F8", 0x42 },
    { "F9", "F9", 0x43 },
    { "F10", "F10", 0x44 },
    { "F11", "F11", 0x57 },
    { "F12", "F12", 0x58 },
    { "F13", "F13", 0x64 },
    { "F14", "F14", 0x65 },
    { "F15", "F15", 0x66 },
    { "Num", "Numlock", 0x45 },
    { "SysRq", "PrintScreen", 0xB7 },
    { "Scroll", "ScrollLock", 0x46 },
    { "Break", "Pause", 0xC5 },
};

} // namespace

// Each key a data file can name arrives from SDL with the code the name stands for.
TEST(InputScanCodes, EveryNamedKeyArrivesWithItsCode)
{
    // Fails when a row is added or dropped, so the table cannot shrink unnoticed.
    EXPECT_EQ(sizeof(kNamedKeys) / sizeof(kNamedKeys[0]), 108u);
    for (const NamedKey& key : kNamedKeys) {
        SCOPED_TRACE(key.name);
        // Both ways to a code are checked against the same row: the name from a data file and the
        // name from SDL must meet at one number, or a binding would wait for a key that never
        // comes.
        EXPECT_EQ(UProfile::LookUpKeyName(key.name), int(key.code));
        EXPECT_EQ(port::InputScanCodeFromSdlName(key.sdlName), key.code) << key.sdlName;
    }
    // Keys that only some keyboards have.
    EXPECT_EQ(port::InputScanCodeFromSdlName("Right Alt"), 0xB8u);
    EXPECT_EQ(port::InputScanCodeFromSdlName("Right GUI"), 0xDCu);
    EXPECT_EQ(port::InputScanCodeFromSdlName("Application"), 0xDDu);
    EXPECT_EQ(port::InputScanCodeFromSdlName("SysReq"), 0xB7u);
    // Unknown names and null give 0, which no row of the table uses, so 0 can stand for no key.
    EXPECT_EQ(port::InputScanCodeFromSdlName("no such key"), 0u);
    EXPECT_EQ(port::InputScanCodeFromSdlName(nullptr), 0u);
}

TEST(InputMouseNumbers, WheelNotchesAndButtonsAreTranslated)
{
    // One notch is 120 units, and the second argument reverses the sign. The count is limited to
    // 1000 notches, since 0x7FFFFFFF times 120 would not fit in 32 bits: 1000 times 120 gives
    // 120000.
    EXPECT_EQ(port::InputWheelFromSdl(1, false), 120);
    EXPECT_EQ(port::InputWheelFromSdl(-2, false), -240);
    EXPECT_EQ(port::InputWheelFromSdl(1, true), -120);
    EXPECT_EQ(port::InputWheelFromSdl(0x7FFFFFFF, false), 120000);
    // SDL counts left, middle, right as 1, 2, 3, while the result has right before middle, hence 2
    // to 2 and 3 to 1. A button beyond the fourth gives -1.
    EXPECT_EQ(port::InputButtonFromSdl(1), 0);
    EXPECT_EQ(port::InputButtonFromSdl(2), 2);
    EXPECT_EQ(port::InputButtonFromSdl(3), 1);
    EXPECT_EQ(port::InputButtonFromSdl(4), 3);
    EXPECT_EQ(port::InputButtonFromSdl(5), -1);
}

// Gives each test a keyboard with a buffer of 256 events that is not yet acquired; the tests
// acquire it themselves, since that step is part of what they check.
class InputDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        port::InputReset();
        m_system = port::InputCreateSystem();
        m_keyboard = port::InputCreateDevice(m_system, port::InputDeviceKind::Keyboard);
        ASSERT_EQ(port::InputSetCooperation(m_keyboard, false, true), port::kInputOk);
        ASSERT_EQ(port::InputSetBufferSize(m_keyboard, 256), port::kInputOk);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of creation: the device goes before the system it was
        // made from.
        port::InputReleaseDevice(m_keyboard);
        port::InputReleaseSystem(m_system);
        port::InputReset();
    }
    port::InputSystem* m_system = nullptr;
    port::InputDevice* m_keyboard = nullptr;
};

TEST_F(InputDeviceTest, AnUnacquiredDeviceBuffersNothing)
{
    // The count goes in as the room in the array and comes back as the number of events delivered,
    // so it has to be set again before each call.
    uint32_t count = 4;
    port::InputKeyEvent events[4];
    port::InputFeedKey(0x1E, true);
    EXPECT_EQ(port::InputGetKeyEvents(m_keyboard, events, &count), port::kInputNotAcquired);
    EXPECT_EQ(count, 0u);
    // Acquiring does not bring back the key fed before it; that event is gone for good.
    ASSERT_EQ(port::InputAcquire(m_keyboard), port::kInputOk);
    count = 4;
    EXPECT_EQ(port::InputGetKeyEvents(m_keyboard, events, &count), port::kInputOk);
    EXPECT_EQ(count, 0u);
}

// The ring holds 256 key events; one more is lost and the next fetch says so.
TEST_F(InputDeviceTest, TheKeyboardRingOverflowsAfter256Events)
{
    ASSERT_EQ(port::InputAcquire(m_keyboard), port::kInputOk);
    // Codes alternate between 0x10 and 0x11, with two presses followed by two releases. Event 255
    // is therefore a 0x11, and the lost one, number 256, would be a 0x10.
    for (int i = 0; i < 257; ++i)
        port::InputFeedKey(0x10 + (i % 2), i % 4 < 2);
    // Larger than the ring, so the 256 events returned show the limit of the ring and not of the
    // array.
    port::InputKeyEvent events[300];
    uint32_t count = 300;
    EXPECT_EQ(port::InputGetKeyEvents(m_keyboard, events, &count), port::kInputBufferOverflow);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(events[0].scanCode, 0x10u);
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(events[255].scanCode, 0x11u);
    // The overflow is reported once. The fetch that reported it also emptied the ring.
    count = 300;
    EXPECT_EQ(port::InputGetKeyEvents(m_keyboard, events, &count), port::kInputOk);
    EXPECT_EQ(count, 0u);
}

// Losing the focus loses the device until it is acquired in the foreground.
TEST_F(InputDeviceTest, FocusDecidesAcquisition)
{
    ASSERT_EQ(port::InputAcquire(m_keyboard), port::kInputOk);
    port::InputFeedKey(0x1E, true);
    port::InputFeedFocus(false);
    uint8_t keys[256];
    port::InputGetKeyState(keys);
    EXPECT_EQ(keys[0x1E], 0) << "keys held when the focus goes count as released";
    uint32_t count = 4;
    port::InputKeyEvent events[4];
    EXPECT_EQ(port::InputGetKeyEvents(m_keyboard, events, &count), port::kInputLost);
    // Acquiring is refused while the focus is away, so a caller has to try again after it returns.
    EXPECT_EQ(port::InputAcquire(m_keyboard), port::kInputAccessDenied);
    port::InputFeedFocus(true);
    EXPECT_EQ(port::InputAcquire(m_keyboard), port::kInputOk);
    // The press buffered before the focus went is not delivered after the device is acquired
    // again.
    count = 4;
    EXPECT_EQ(port::InputGetKeyEvents(m_keyboard, events, &count), port::kInputOk);
    EXPECT_EQ(count, 0u);
}

TEST_F(InputDeviceTest, LockKeysToggleTheirState)
{
    uint8_t keys[256];
    port::InputFeedKey(0x3A, true);
    port::InputGetKeyState(keys);
    // Bit 0x80 says the key is down and bit 0x01 is the lock state. Releasing Caps leaves 0x01;
    // Num pressed twice is switched on and off again and ends at 0.
    EXPECT_EQ(keys[0x3A], 0x81);
    port::InputFeedKey(0x3A, false);
    port::InputFeedKey(0x45, true);
    port::InputFeedKey(0x45, false);
    port::InputFeedKey(0x45, true);
    port::InputFeedKey(0x45, false);
    port::InputGetKeyState(keys);
    EXPECT_EQ(keys[0x3A], 0x01);
    EXPECT_EQ(keys[0x45], 0x00);
}

TEST_F(InputDeviceTest, BufferSizesAreBounded)
{
    // The largest buffer is 256 events for a keyboard and 64 for a mouse. A larger size is
    // refused, not cut down.
    EXPECT_EQ(port::InputSetBufferSize(m_keyboard, 257), port::kInputInvalidParam);
    port::InputDevice* mouse = port::InputCreateDevice(m_system, port::InputDeviceKind::Mouse);
    EXPECT_EQ(port::InputSetBufferSize(mouse, 65), port::kInputInvalidParam);
    EXPECT_EQ(port::InputSetBufferSize(mouse, 64), port::kInputOk);
    port::InputReleaseDevice(mouse);
}
