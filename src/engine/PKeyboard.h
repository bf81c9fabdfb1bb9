#pragma once

#include <cstdint>

#include "port/Input.h"

class PMouse;

// The keyboard: buffered key events polled at most every 25 ms, turned into
// key-down, key-up, key-repeat and character events for the focused control
// or the handler stack. The engine makes its own auto-repeat from the
// desktop's settings. Key codes are set-1 scan codes (0x80 added for the
// extended keys) everywhere.
class PKeyboard
{
public:
    static constexpr uint32_t POLL_INTERVAL = 25; // ms between polls
    static constexpr uint32_t POLL_EVENT_MAX = 10; // events fetched per poll
    static constexpr uint32_t BUFFER_SIZE = 256; // events the device buffers
    static constexpr uint32_t FLUSH_EVENT_MAX = 64; // events dropped by Flush

    PKeyboard();
    ~PKeyboard();

    PKeyboard(const PKeyboard&) = delete;
    PKeyboard& operator=(const PKeyboard&) = delete;

    bool Initialize();
    void Poll();
    // Poll at a clock time given by the caller (Poll passes the clock's time;
    // tests drive time through it).
    void PollAt(uint32_t now);
    void Flush();
    int32_t Acquire();
    int TranslateKey(uint32_t scanCode);

    port::InputDevice* m_pDevice = nullptr;
    port::InputKeyboardLayout m_layout;
    uint8_t m_aKeyState[256];
    bool m_bShift = false;
    bool m_bControl = false;
    bool m_bCapsLock = false;
    bool m_bNumLock = false;
    bool m_bScrollLock = false;
    uint32_t m_nHeldKey = 0;
    uint32_t m_nRepeatDelay = 0;
    uint32_t m_nRepeatInterval = 0;
    uint32_t m_nLastPoll = 0;
    uint32_t m_nPressTime = 0;
    uint32_t m_nLastRepeat = 0;
    uint32_t m_nRepeatCount = 0;

private:
    void DeliverKeyDown(uint32_t scanCode);
    void DeliverKeyUp(uint32_t scanCode);
    void DeliverRepeat();
    void DeliverChar(uint32_t scanCode);
};

// Acquires or unacquires the device of the keyboard or mouse object when it
// has one; the results are ignored. The window's activation calls it.
void AcquireInputDevice(PKeyboard* keyboard, bool acquire);
void AcquireInputDevice(PMouse* mouse, bool acquire);

// Writes the text of an input result code to the log (nothing for 0).
void LogDirectInputError(int32_t result);

// The input interface the devices are made through (made and released by the
// application frame).
extern port::InputSystem* g_pDirectInput;
extern PKeyboard* g_pKeyboard;

// The keyboard's modifier and lock states, copied once per main-loop pass.
extern bool g_bShift;
extern bool g_bControl;
extern bool g_bCapsLock;
extern bool g_bNumLock;
extern bool g_bScrollLock;
