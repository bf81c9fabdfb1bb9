// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/PClock.h"
#include "engine/PGame.h"
#include "port/Input.h"
#include "port/Window.h"
#include "shell/EEditorDD.h"
#include "support/ShellApp.h"

namespace {

constexpr uint32_t KEY_ESCAPE = 0x01;
constexpr uint32_t KEY_A = 0x1E;
constexpr uint32_t KEY_F12 = 88;
constexpr uint32_t KEY_LSHIFT = 42;
constexpr uint32_t KEY_LCTRL = 29;
constexpr int32_t EXIT_AFTER_KEYS = 9;

// The front end, with a way out a quarter of a second after it started, for
// keys that do not end it.
class TimedFrontEnd : public EEditorDD
{
public:
    void Idle() override
    {
        if (g_pClock == nullptr || m_bQuitPosted)
            return;
        if (m_nStart == 0)
            m_nStart = g_pClock->GetElapsed() + 1;
        else if (g_pClock->GetElapsed() + 1 - m_nStart > 250) {
            m_bQuitPosted = true;
            port::PostQuitMessage(EXIT_AFTER_KEYS);
        }
    }
    uint32_t m_nStart = 0;
    bool m_bQuitPosted = false;
};

class FrontEndLoop : public kvtest::ShellAppTest
{
protected:
    EEditorDD* MakeApp() override { return new TimedFrontEnd; }
};

} // namespace

// Esc and F12 end the front end, when the screen leaves them to it, only with Shift and Ctrl held (Esc on the
// key's release, F12 on its press); alone they do nothing, and neither does
// another key.
TEST_F(FrontEndLoop, QuitKeysNeedShiftAndCtrl)
{
    struct Case
    {
        std::vector<uint32_t> held;
        uint32_t key;
        bool quits;
    };
    const Case cases[] = {
        { {}, KEY_ESCAPE, false },
        { { KEY_LSHIFT }, KEY_ESCAPE, false },
        { { KEY_LSHIFT, KEY_LCTRL }, KEY_ESCAPE, true },
        { {}, KEY_F12, false },
        { { KEY_LCTRL }, KEY_F12, false },
        { { KEY_LSHIFT, KEY_LCTRL }, KEY_F12, true },
        { { KEY_LSHIFT, KEY_LCTRL }, KEY_A, false },
    };
    for (const Case& c : cases) {
        // The main menu binds no key of its own.
        Start("-nA");
        port::InputFeedFocus(true);
        for (uint32_t key : c.held)
            port::InputFeedKey(key, true);
        port::InputFeedKey(c.key, true);
        port::InputFeedKey(c.key, false);
        // The loop runs until the keys asked to quit or, when they did not,
        // until a quit message a while later ends it.
        m_app->Run();
        EXPECT_EQ(m_app->IsRunning(), !c.quits) << "key " << c.key << " with " << c.held.size() << " held";
        for (uint32_t key : c.held)
            port::InputFeedKey(key, false);
        TearDown();
    }
}
