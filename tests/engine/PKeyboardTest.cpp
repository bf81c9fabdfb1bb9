/*
 * Feeds scan codes into the port layer and checks what PKeyboard passes to the top handler as
 * text. The fixture creates the global input system first, because PKeyboard::Initialize needs it.
 * PollAt supplies the clock time itself, so repeat timing is exact and does not depend on the
 * machine. The tests outside the fixture cover the repeat settings, the translation of keys to
 * characters and the log text of DirectInput results, and they set up and reset the shared port
 * state themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "engine/PPath.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "ui/IHandler.h"

namespace {

// Writes down every keyboard event the top handler gets.
class KeyRecorder : public IHandler
{
public:
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override
    {
        Add("down", int(key), shift, ctrl);
        return true;
    }
    void DoKeyRepeat(uint32_t key, bool shift, bool ctrl) override { Add("repeat", int(key), shift, ctrl); }
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override { Add("up", int(key), shift, ctrl); }
    void DoChar(int32_t ch, bool shift, bool ctrl) override { Add("char", ch, shift, ctrl); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_events);
        return out;
    }

private:
    // Codes are written as at least two hex digits, so control-C appears as "char 03". The longest
    // possible text is far below the 64 bytes.
    void Add(const char* what, int code, bool shift, bool ctrl)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %02X%s%s", what, unsigned(code), shift ? " shift" : "",
            ctrl ? " ctrl" : "");
        m_events.push_back(text);
    }
    std::vector<std::string> m_events;
};

class KeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture's members are already built here, so the log is reset with the state folder
        // pointing at the temporary one.
        ResetLogAndHome();
        port::InputReset();
        // The classic desktop settings: delay 1 (500 ms), speed 31 (33 ms).
        port::InputSetKeyboardRepeat(1, 31);
        g_pDirectInput = port::InputCreateSystem();
        m_keyboard = new PKeyboard;
        ASSERT_TRUE(m_keyboard->Initialize());
        m_recorder.Push(false);
    }
    void TearDown() override
    {
        // Taken down in reverse: the recorder leaves the handler chain, then the keyboard goes
        // while the input system it was opened on still exists.
        m_recorder.Unlink();
        delete m_keyboard;
        port::InputReleaseSystem(g_pDirectInput);
        g_pDirectInput = nullptr;
        port::InputReset();
        CloseLog();
    }

    void Key(uint32_t code, bool down) { port::InputFeedKey(code, down); }
    // Polls at clock time t and returns what the top handler got.
    std::vector<std::string> PollAt(uint32_t t)
    {
        m_keyboard->PollAt(t);
        return m_recorder.Take();
    }
    std::string LogText() const
    {
        // Closing the log puts its text on disk but also turns logging off, so the switch is set
        // again for the rest of the test.
        CloseLog();
        g_bLogEnabled = true;
        return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt");
    }

    // Must stay declared before m_state, whose initialiser uses its path.
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    PKeyboard* m_keyboard = nullptr;
    KeyRecorder m_recorder;
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(KeyboardTest, ShiftAndALetterGiveTheShiftedCharacter)
{
    Key(0x2A, true);
    Key(0x1E, true);
    // Shift already counts for its own key down, and 0x41 is the capital A.
    EXPECT_EQ(PollAt(1000), (Events { "down 2A shift", "down 1E shift", "char 41 shift" }));
    EXPECT_TRUE(m_keyboard->m_bShift);

    // The key up of shift already comes without shift.
    Key(0x1E, false);
    Key(0x2A, false);
    EXPECT_EQ(PollAt(1025), (Events { "up 1E shift", "up 2A" }));
    EXPECT_FALSE(m_keyboard->m_bShift);
}

TEST_F(KeyboardTest, ControlKeysSetControlForTheEventsAfterThem)
{
    Key(0x9D, true);
    Key(0x2E, true);
    // Control with C types the control character 3 instead of the letter.
    EXPECT_EQ(PollAt(1000), (Events { "down 9D ctrl", "down 2E ctrl", "char 03 ctrl" }));
    Key(0x2E, false);
    Key(0x9D, false);
    EXPECT_EQ(PollAt(1025), (Events { "up 2E ctrl", "up 9D" }));
}

// With delay setting 1 and speed 31: the first repeat comes after more than
// 500 ms, then one after more than 33 ms, on the 25 ms poll boundaries;
// each repeat types its character again.
TEST_F(KeyboardTest, AHeldKeyRepeatsAfterTheDelayAtTheInterval)
{
    // Delay setting 1 means (1 + 1) * 250 = 500 ms.
    EXPECT_EQ(m_keyboard->m_nRepeatDelay, 500u);
    EXPECT_EQ(m_keyboard->m_nRepeatInterval, 33u);
    Key(0x1E, true);
    EXPECT_EQ(PollAt(1000), (Events { "down 1E", "char 61" }));
    std::vector<uint32_t> repeats;
    for (uint32_t t = 1025; t <= 1700; t += 25) {
        Events got = PollAt(t);
        if (got.empty())
            continue;
        EXPECT_EQ(got, (Events { "repeat 1E", "char 61" })) << t;
        repeats.push_back(t);
    }
    // At 1500 exactly 500 ms have passed, which is not yet more than the delay, so the first
    // repeat falls at 1525. At 1550 only 25 ms have passed since then, so the next one waits until
    // 1575, and so on every 50 ms.
    EXPECT_EQ(repeats, (std::vector<uint32_t> { 1525, 1575, 1625, 1675 }));
    EXPECT_EQ(m_keyboard->m_nRepeatCount, 4u);

    Key(0x1E, false);
    // 50 ms after the last repeat another one would be due, but the release arrives in the same
    // poll and ends it.
    EXPECT_EQ(PollAt(1725), (Events { "up 1E" }));
    EXPECT_TRUE(PollAt(2500).empty());
}

TEST_F(KeyboardTest, PollsComeAtMostEvery25Milliseconds)
{
    EXPECT_TRUE(PollAt(1000).empty());
    Key(0x10, true);
    // Only 24 ms after the last poll nothing is read. The key stays buffered and is delivered at
    // 1025.
    EXPECT_TRUE(PollAt(1024).empty());
    EXPECT_EQ(PollAt(1025), (Events { "down 10", "char 71" }));
}

TEST_F(KeyboardTest, ANewKeyTakesOverTheRepeatAndAnyReleaseEndsIt)
{
    Key(0x1E, true);
    PollAt(1000);
    Key(0x30, true);
    PollAt(1025);
    // The latest key pressed becomes the held key, although A is still down.
    EXPECT_EQ(m_keyboard->m_nHeldKey, 0x30u);
    // B repeats, timed from its own press.
    EXPECT_TRUE(PollAt(1525).empty());
    EXPECT_EQ(PollAt(1550), (Events { "repeat 30", "char 62" }));

    // Releasing A (not the held key) ends the repeat all the same.
    Key(0x1E, false);
    EXPECT_EQ(PollAt(1575), (Events { "up 1E" }));
    EXPECT_EQ(m_keyboard->m_nHeldKey, 0u);
    // B is still down here, but the held key is cleared and nothing starts its repeat again.
    EXPECT_TRUE(PollAt(3000).empty());
}

TEST_F(KeyboardTest, NumLockMakesTheKeypadTypeDigits)
{
    port::InputSetLockStates(false, true, false);
    Key(0x4F, true);
    Key(0xB5, true);
    // 0x4F is keypad 1 and 0xB5 is the keypad's divide key, giving '1' (0x31) and '/' (0x2F).
    EXPECT_EQ(PollAt(1000), (Events { "down 4F", "char 31", "down B5", "char 2F" }));
    EXPECT_TRUE(m_keyboard->m_bNumLock);

    port::InputSetLockStates(false, false, false);
    Key(0x4F, false);
    Key(0x4F, true);
    // The lock state in force at the poll decides: with num lock now off, the same key goes down
    // without typing a character.
    EXPECT_EQ(PollAt(1025), (Events { "up 4F", "down 4F" }));
    EXPECT_FALSE(m_keyboard->m_bNumLock);
}

TEST_F(KeyboardTest, ABurstIsDeliveredTenEventsAPoll)
{
    // 25 events: 12 presses and releases of Q, then one press of W.
    for (int i = 0; i < 12; ++i) {
        Key(0x10, true);
        Key(0x10, false);
    }
    Key(0x11, true);
    // Counts only downs and ups, since each press also produces a char event that is not part of
    // the limit of ten. The rfind at position 0 is a prefix test.
    auto keyEvents = [](const Events& events) {
        int n = 0;
        for (const std::string& e : events)
            if (e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0)
                ++n;
        return n;
    };
    EXPECT_EQ(keyEvents(PollAt(1000)), 10);
    EXPECT_EQ(keyEvents(PollAt(1025)), 10);
    // What one poll leaves behind stays buffered for the next: 10 + 10 + 5 makes the 25 events.
    EXPECT_EQ(keyEvents(PollAt(1050)), 5);
    EXPECT_EQ(keyEvents(PollAt(1075)), 0);
}

TEST_F(KeyboardTest, FlushDropsBufferedKeysAndTheHeldKey)
{
    Key(0x1E, true);
    PollAt(1000);
    // This press and release are still waiting in the buffer when Flush is called, so they must
    // never be delivered.
    Key(0x30, true);
    Key(0x30, false);
    m_keyboard->Flush();
    EXPECT_EQ(m_keyboard->m_nHeldKey, 0u);
    EXPECT_TRUE(PollAt(1025).empty());
    // A was never released, so a repeat would be due by now if Flush had kept the held key.
    EXPECT_TRUE(PollAt(2000).empty());
}

// Losing the focus loses the device; while the window is in the background
// it cannot be acquired again, and keys typed then never arrive.
TEST_F(KeyboardTest, LostFocusIsAnsweredByAcquiringAgain)
{
    port::InputFeedFocus(false);
    Key(0x1E, true);
    EXPECT_TRUE(PollAt(1000).empty());
    EXPECT_NE(
        LogText().find("DirectInput: Another application has a higher priority level"), std::string::npos);

    port::InputFeedFocus(true);
    // This poll gets the device back. The A pressed in the background does not turn up afterwards.
    EXPECT_TRUE(PollAt(1025).empty());
    Key(0x30, true);
    EXPECT_EQ(PollAt(1050), (Events { "down 30", "char 62" }));
}

TEST_F(KeyboardTest, InitializeFailsWhileTheWindowIsInTheBackground)
{
    port::InputFeedFocus(false);
    // A second keyboard is needed, because the fixture's own was initialized while the window had
    // the focus.
    PKeyboard keyboard;
    EXPECT_FALSE(keyboard.Initialize());
}

TEST_F(KeyboardTest, ModifiersAndLocksReachTheMouseAndTheLockFlags)
{
    PMouse mouse;
    g_pMouse = &mouse;
    // The arguments are caps lock, num lock and scroll lock, in that order.
    port::InputSetLockStates(true, false, true);
    Key(0x36, true);
    Key(0x1D, true);
    // The returned events do not matter here; the poll is run for the flags it sets on the mouse
    // and the keyboard.
    PollAt(1000);
    EXPECT_TRUE(mouse.m_bShift);
    EXPECT_TRUE(mouse.m_bControl);
    EXPECT_TRUE(m_keyboard->m_bCapsLock);
    EXPECT_FALSE(m_keyboard->m_bNumLock);
    EXPECT_TRUE(m_keyboard->m_bScrollLock);
    // The mouse is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    g_pMouse = nullptr;
}

// The desktop's repeat settings become the delay and interval.
TEST(KeyboardRepeat, SettingsBecomeDelayAndInterval)
{
    struct Case
    {
        int delay;
        int speed;
        uint32_t expectedDelay;
        uint32_t expectedInterval;
    };
    // The delay is (setting + 1) * 250 ms. Speeds 0 to 2 all give 512 ms here, and 31 gives 33 ms.
    // In the last row the unreadable delay also replaces the interval: speed 0 then gives 68
    // instead of 512.
    const Case cases[] = {
        { 0, 31, 250, 33 }, { 3, 2, 1000, 512 }, { 1, 1, 500, 512 }, { 2, 0, 750, 512 },
        { -1, 0, 500, 68 }, // unreadable
    };
    port::InputReset();
    g_pDirectInput = port::InputCreateSystem();
    for (const Case& c : cases) {
        // The setting has to be in place before Initialize, which turns it into the delay and
        // interval.
        port::InputSetKeyboardRepeat(c.delay, c.speed);
        PKeyboard keyboard;
        ASSERT_TRUE(keyboard.Initialize());
        EXPECT_EQ(keyboard.m_nRepeatDelay, c.expectedDelay) << c.delay;
        EXPECT_EQ(keyboard.m_nRepeatInterval, c.expectedInterval) << c.speed;
    }
    port::InputReleaseSystem(g_pDirectInput);
    g_pDirectInput = nullptr;
    port::InputReset();
}

TEST(KeyboardTranslate, KeysTypeTheirCharacters)
{
    port::InputReset();
    PKeyboard keyboard;
    struct Case
    {
        std::vector<uint32_t> held;
        bool caps;
        uint32_t key;
        int expected;
    };
    // Shift and caps lock cancel each other for letters, but caps lock does not undo shift on the
    // digit row. Control with a letter gives its control character, and control with a digit gives
    // nothing.
    const Case cases[] = {
        { {}, false, 0x00, 0 }, { {}, false, 0x1E, 'a' }, { { 0x2A }, false, 0x1E, 'A' },
        { {}, true, 0x1E, 'A' }, { { 0x36 }, true, 0x1E, 'a' }, { { 0x2A }, true, 0x02, '!' },
        { {}, false, 0x0C, '-' }, { { 0x2A }, false, 0x28, '"' }, { {}, false, 0x1C, 0x0D },
        { {}, false, 0x0E, 0x08 }, { {}, false, 0x39, ' ' }, { {}, false, 0x37, '*' },
        { { 0x1D }, false, 0x1E, 0x01 }, { { 0x1D }, false, 0x02, 0 },
        { {}, false, 0xC8, 0 }, // cursor up types nothing
        { {}, false, 0x4F, 0 }, // keypad 1 without num lock
        { {}, false, 0x3B, 0 }, // F1
    };
    for (const Case& c : cases) {
        // Clears the keys held for the case before, which would otherwise still count as down.
        port::InputReset();
        port::InputSetLockStates(c.caps, false, false);
        for (uint32_t k : c.held)
            port::InputFeedKey(k, true);
        // No poll runs in this test, so the key state is copied into the keyboard by hand before
        // translating.
        port::InputGetKeyState(keyboard.m_aKeyState);
        EXPECT_EQ(keyboard.TranslateKey(c.key), c.expected) << std::hex << c.key;
    }
    port::InputReset();
}

TEST(DirectInputLog, EachResultHasItsText)
{
    TempFolder temp;
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    ResetLogAndHome();
    struct Case
    {
        uint32_t result;
        const char* text;
    };
    // Zero is success and logs nothing. Codes without a text of their own, such as 1, fall back to
    // the unexpected error line.
    const Case cases[] = {
        { 0, "" },
        { 0x80070005u,
            "DirectInput: Another application has a higher priority level, preventing this call from "
            "succeeding. "
            "This value is equal to the E_ACCESSDENIED standard COM return value. This error can be returned "
            "when "
            "an application has only foreground access to a device but is attempting to acquire the device "
            "while "
            "in the background." },
        { 0x8000000Au, "DirectInput: E_PENDING" },
        { 0x80004001u, "DirectInput: The function called is not supported at this time." },
        { 0x8007000Eu,
            "DirectInput: The subsystem couldn't allocate sufficient memory to complete the call." },
        { 1, "DirectInput: unexpected error." },
        { 0x8007001Eu, "DirectInput: unexpected error." },
    };
    std::string expected;
    for (const Case& c : cases) {
        LogDirectInputError(int32_t(c.result));
        expected += c.text;
        // The bar separates the entries, so the empty text of result 0 is checked too, and a stray
        // line end after any message would break the match.
        expected += "|";
        LogPrintf("|");
    }
    CloseLog();
    std::string log = TempFolder::Read(temp / "kelvane/OrvexLog.txt");
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}
