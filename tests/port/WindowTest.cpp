// ctest-labels: display
#include <gtest/gtest.h>

#include <cstdlib>

#include "port/Window.h"
#include "support/TempFolder.h"

namespace {

// Runs on the display when there is one, else on SDL's dummy driver.
class MainWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Any one of the three variables being set leaves m_pDriver null, so a driver chosen from
        // outside is kept.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr
            && std::getenv("WAYLAND_DISPLAY") == nullptr)
            m_pDriver = new ScopedEnv("SDL_VIDEODRIVER", "dummy");
        port::WindowMessage drop;
        // Messages left by an earlier test would break the checks for an empty queue and for
        // Activate coming first.
        while (port::PeekWindowMessage(drop)) { }
    }
    void TearDown() override
    {
        // The window goes while the driver override still holds; deleting a null m_pDriver does
        // nothing.
        port::DestroyMainWindow();
        delete m_pDriver;
    }
    ScopedEnv* m_pDriver = nullptr;
};

} // namespace

TEST_F(MainWindow, QuitMessagesCarryTheirValueWithAndWithoutAWindow)
{
    port::WindowMessage message;
    EXPECT_FALSE(port::PeekWindowMessage(message));
    port::PostQuitMessage(5);
    ASSERT_TRUE(port::PeekWindowMessage(message));
    EXPECT_EQ(message.kind, port::WindowMessageKind::Quit);
    EXPECT_EQ(message.exitCode, 5);
    EXPECT_FALSE(port::PeekWindowMessage(message));

    ASSERT_TRUE(port::CreateMainWindow("Sim", 320, 240, false));
    // Clears what creating the window queued, such as its Activate, before the quit is posted.
    while (port::PeekWindowMessage(message)) { }
    port::PostQuitMessage(9);
    bool quit = false;
    // Other messages may precede the Quit. Testing quit before peeking keeps the next message from
    // overwriting the exit code, and the limit of 100 rounds turns a lost Quit into a failure
    // instead of a hang.
    for (int i = 0; i < 100 && !quit; ++i)
        while (!quit && port::PeekWindowMessage(message))
            quit = message.kind == port::WindowMessageKind::Quit;
    ASSERT_TRUE(quit);
    EXPECT_EQ(message.exitCode, 9);
}

TEST_F(MainWindow, NewWindowIsTitledAndActive)
{
    ASSERT_TRUE(port::CreateMainWindow("Sim", 320, 240, false));
    EXPECT_NE(port::GetMainWindow(), nullptr);
    EXPECT_STREQ(port::GetMainWindowTitle(), "Sim");
    // A second call keeps the one window.
    void* window = port::GetMainWindow();
    EXPECT_TRUE(port::CreateMainWindow("Other", 320, 240, false));
    EXPECT_EQ(port::GetMainWindow(), window);

    port::WindowMessage message;
    ASSERT_TRUE(port::PeekWindowMessage(message));
    EXPECT_EQ(message.kind, port::WindowMessageKind::Activate);

    port::DestroyMainWindow();
    EXPECT_EQ(port::GetMainWindow(), nullptr);
    // EXPECT_STREQ tells null from "", so without a window the title must be an empty string.
    EXPECT_STREQ(port::GetMainWindowTitle(), "");
}
