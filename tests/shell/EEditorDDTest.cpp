#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "shell/EEditorDD.h"
#include "support/TempFolder.h"

namespace {

constexpr uint32_t KEY_ESCAPE = 0x01;
constexpr uint32_t KEY_A = 0x1E;
constexpr int32_t EXIT_AFTER_KEY = 9;

// The front end, with a way out for a key that does not end it.
class FrontEnd : public EEditorDD
{
public:
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override
    {
        m_aKeysUp.push_back(key);
        EEditorDD::DoKeyUp(key, shift, ctrl);
    }
    void Idle() override
    {
        // A key that did not end the loop: leave with a value of our own.
        if (!m_aKeysUp.empty() && IsRunning() && !m_bQuitPosted) {
            m_bQuitPosted = true;
            port::PostQuitMessage(EXIT_AFTER_KEY);
        }
        if (++m_nPasses > 1000000)
            HandleClose();
    }
    std::vector<uint32_t> m_aKeysUp;
    bool m_bQuitPosted = false;
    int m_nPasses = 0;
};

class FrontEndLoop : public testing::Test
{
protected:
    void SetUp() override
    {
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
        g_pathHome = PPath(PPath::EmptyTag {});
        g_pTopHandler = nullptr;
        // The settings the sound manager reads; PGame::Terminate deletes them.
        g_pConfig = new PConfig("KelvaneII");
    }
    void TearDown() override
    {
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }

    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    // A window of its own that no other window takes the focus from.
    ScopedEnv m_video { "SDL_VIDEODRIVER", "dummy" };
    // No GL on the dummy display: the null device is asked for.
    ScopedEnv m_render { "KV_RENDER", "null" };
    ScopedEnv m_audio { "ALSOFT_DRIVERS", "null" };
};

} // namespace

TEST_F(FrontEndLoop, EscapeEndsTheLoopOtherKeysDoNot)
{
    struct Case
    {
        uint32_t key;
        int result;
        bool running; // after the loop
    };
    const Case cases[] = {
        // Esc asks to quit; the front end agrees, so the loop ends after the pass.
        { KEY_ESCAPE, 0, false },
        { KEY_A, EXIT_AFTER_KEY, true },
    };
    for (const Case& c : cases) {
        if (g_pConfig == nullptr)
            g_pConfig = new PConfig("KelvaneII");
        FrontEnd* game = new FrontEnd;
        g_pGame = game;
        ASSERT_TRUE(game->Initialize()) << "key " << c.key;
        EXPECT_EQ(g_pTopHandler, game);
        // The window's activation first, then a key pressed and let go.
        port::WindowMessage message;
        while (port::PeekWindowMessage(message))
            WndProc(message);
        EXPECT_TRUE(game->IsActive());
        port::InputFeedFocus(true);
        port::InputFeedKey(c.key, true);
        port::InputFeedKey(c.key, false);

        EXPECT_EQ(game->Run(), c.result) << "key " << c.key;
        EXPECT_EQ(game->m_aKeysUp, std::vector<uint32_t> { c.key });
        EXPECT_EQ(game->IsRunning(), c.running) << "key " << c.key;
        game->Terminate();
        EXPECT_EQ(port::GetMainWindow(), nullptr);
        delete game;
    }
}
