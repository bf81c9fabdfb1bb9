// The front end as the tests run it: the staged game's Shell folder as its
// home, the player's folders in a scratch tree of the test's own, the null
// render device on SDL's dummy display, and a command line of the test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "shell/EEditorDD.h"
#include "support/TempFolder.h"
#include "ui/IHandler.h"

namespace kvtest {

class ShellAppTest : public ::testing::Test
{
protected:
    // Starts the front end with these switches after the program's path.
    void Start(const char* switches = "", int32_t width = 800, int32_t height = 600)
    {
        // Display tests draw on the real device; the others on the null one
        // on SDL's dummy display.
        if (!m_bRealDisplay) {
            m_video.emplace("SDL_VIDEODRIVER", "dummy");
            m_render.emplace("KV_RENDER", "null");
        } else if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        const std::string game = m_sGame;
        std::snprintf(g_sCommandLine, sizeof(g_sCommandLine), "\"%s/Shell/Shell\"%s%s", game.c_str(),
            switches[0] != '\0' ? " " : "", switches);
        ASSERT_TRUE(g_pathHome.Set((game + "/Shell").c_str(), nullptr));
        // As the program's start sets them.
        g_pathMusic.Set((game + "/Music").c_str(), nullptr);
        g_pathMovies.Set((game + "/Movies").c_str(), nullptr);
        g_pConfig = new PConfig("KelvaneII");
        g_pConfig->m_nDDrawWidth = width;
        g_pConfig->m_nDDrawHeight = height;
        g_pConfig->m_nDDrawDepth = 32;
        std::snprintf(g_pConfig->m_sLanguage, sizeof(g_pConfig->m_sLanguage), "English");
        AdjustSettings(*g_pConfig);
        m_app = MakeApp();
        g_pGame = m_app;
        // The keyboard is taken only with the focus, which a neighbouring
        // test's window on the same display may hold.
        port::InputFeedFocus(true);
        ASSERT_TRUE(m_app->Initialize()) << StateFiles();
        // The window's activation.
        port::WindowMessage message;
        while (port::PeekWindowMessage(message))
            WndProc(message);
    }
    virtual EEditorDD* MakeApp() { return new EEditorDD; }
    // The settings the front end starts with, after the size asked for.
    virtual void AdjustSettings(PConfig&) { }
    // Delivers what was posted, as a frame does.
    static void Deliver()
    {
        for (int i = 0; i < 8 && IHandler::GetMessageCount() > 0; ++i)
            IHandler::DispatchMessages();
    }
    void TearDown() override
    {
        m_render.reset();
        m_video.reset();
        if (m_app != nullptr) {
            m_app->Terminate();
            delete m_app;
            m_app = nullptr;
        }
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        g_sLaunchProgram[0] = '\0';
        g_sCommandLine[0] = '\0';
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }
    // Every log the programs wrote into the state folder (for a failure).
    std::string StateFiles() const
    {
        std::string text;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_user / "state", ec))
            if (entry.is_regular_file())
                text += entry.path().string() + ":\n" + TempFolder::Read(entry.path().string());
        return text;
    }
    // A file of the player's data tree.
    std::string UserFile(const std::string& relative) const { return m_user / ("data/kelvane/" + relative); }
    std::string ConfigFile(const std::string& relative) const
    {
        return m_user / ("config/kelvane/" + relative);
    }

    // The install tree the front end runs from: the staged game, or a
    // test's own copy of it.
    std::string m_sGame = KV_GAME_DIR;
    TempFolder m_user;
    ScopedEnv m_data { "XDG_DATA_HOME", (m_user / "data").c_str() };
    ScopedEnv m_configHome { "XDG_CONFIG_HOME", (m_user / "config").c_str() };
    ScopedEnv m_cache { "XDG_CACHE_HOME", (m_user / "cache").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_user / "state").c_str() };
    std::optional<ScopedEnv> m_video;
    std::optional<ScopedEnv> m_render;
    bool m_bRealDisplay = false;
    ScopedEnv m_audio { "ALSOFT_DRIVERS", "null" };
    EEditorDD* m_app = nullptr;
};

} // namespace kvtest
