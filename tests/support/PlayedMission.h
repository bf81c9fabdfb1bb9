// The bundled convoy mission as the player meets it: the sim program's own
// application object in this process, started the way the program starts
// (its settings, the staged install tree as its home, the mission Sim.ini
// names), drawing on an OpenGL window of the test display, driven frame by
// frame on a stepped clock, with the player's keys and mouse going through
// the port's event queue as the desktop sends them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "stations/CPeriscope.h"
#include "support/DisplayDevice.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

namespace kvtest {

class PlayedMission
{
public:
    static constexpr double FRAME_SECONDS = 0.04;

    // From SetUp: the test is skipped without a display; callers return when
    // IsSkipped() || HasFatalFailure(). The mission comes up as it does for
    // the player: paused, behind its first tutorial page, at the periscope.
    void Start(int32_t width, int32_t height)
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        m_nWidth = width;
        m_nHeight = height;
        ResetLog();
        PClock::SetStepped(true);
        PClock::Step(1.0);
        g_pTopHandler = nullptr;
        ASSERT_TRUE(g_pathHome.Set((std::string(KV_GAME_DIR) + "/Sim").c_str(), nullptr));
        std::snprintf(g_sExeName, EXE_NAME_LENGTH, "Sim");
        std::snprintf(g_sCommandLine, COMMAND_LINE_LENGTH, "\"%s/Sim/Sim\"", KV_GAME_DIR);
        g_pConfig = new PConfig(g_sProductKey);
        g_pConfig->m_nDDrawWidth = width;
        g_pConfig->m_nDDrawHeight = height;
        g_pConfig->m_nDDrawDepth = 32;
        g_pConfig->m_bLODFog = g_pConfig->m_bLODRangeFog = g_pConfig->m_bLODTableFog = true;
        g_pConfig->m_bLODMipMapFilter = g_pConfig->m_bLODEnviroMap = true;
        m_pSim = new CKV2Sim;
        g_pGame = m_pSim;
        ASSERT_TRUE(m_pSim->Initialize() && m_pSim->m_bMissionLoaded) << "the mission does not load";
        ASSERT_NE(nullptr, g_pEngine);
        ASSERT_TRUE(g_pEngine->m_bReady) << "no OpenGL 2.1 context on this display";
        ASSERT_NE(nullptr, g_pSubControl);
        Frames(3);
    }

    // From TearDown; nothing when Start did not get as far as the program.
    void Stop()
    {
        if (m_pSim == nullptr)
            return;
        m_pSim->Terminate();
        delete m_pSim;
        m_pSim = nullptr;
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        g_pFocusControl = nullptr;
        g_pathHome = PPath(PPath::EmptyTag {});
        g_sCommandLine[0] = '\0';
        ResetSimModules();
        g_realism.Reset();
        PClock::SetStepped(false);
        ResetLog();
    }

    // One pass of the program's main loop per frame, the clock stepped by a
    // frame's time first. The tests' windows share one display, and another
    // window may take the focus (and the input with it): this one takes it
    // back, as the player's click on it would.
    void Frames(int32_t count, double seconds = FRAME_SECONDS)
    {
        for (int32_t i = 0; i < count && m_pSim != nullptr; ++i) {
            PClock::Step(seconds);
            port::InputFeedFocus(true);
            if (!m_pSim->IsActive()) {
                port::WindowMessage activate;
                activate.kind = port::WindowMessageKind::Activate;
                WndProc(activate);
            }
            PGame::DoFrame();
            if (m_pSim->IsActive())
                PGame::PollInput();
            m_pSim->Idle();
            port::WindowMessage message;
            while (port::PeekWindowMessage(message))
                WndProc(message);
        }
    }

    // A key pressed and let go as the player types it (by its SDL name:
    // "F3", "Page Up", "Return"), then a few frames for it to take effect.
    void Key(const char* name, int32_t framesAfter = 4)
    {
        port::InputPushSdlKey(name, true);
        Frames(2);
        port::InputPushSdlKey(name, false);
        Frames(framesAfter);
    }
    // A key held down for a number of frames.
    void Hold(const char* name, int32_t frames)
    {
        port::InputPushSdlKey(name, true);
        Frames(frames);
        port::InputPushSdlKey(name, false);
        Frames(2);
    }
    void Click(int32_t x, int32_t y, int32_t button = 0, int32_t framesAfter = 4)
    {
        port::InputPushSdlMouseMotion(x, y, 1, 1);
        Frames(1);
        port::InputPushSdlMouseButton(button, true, x, y);
        Frames(2);
        port::InputPushSdlMouseButton(button, false, x, y);
        Frames(framesAfter);
    }
    void Wheel(int32_t x, int32_t y, int32_t amount, int32_t framesAfter = 4)
    {
        port::InputPushSdlMouseMotion(x, y, 1, 1);
        Frames(1);
        port::InputFeedMouseWheel(amount);
        Frames(framesAfter);
    }
    // The mission running, as a player starts it: the tutorial's page read
    // and passed with its Continue button, the pause ended.
    void PressOn()
    {
        ReadTutorial();
        if (g_pSubControl->IsPauseDialogShown() || g_pSubControl->GetTimeCompression() == 0) {
            g_pSubControl->SetTimeCompression(1, true);
            g_pSubControl->ShowPauseDialog(false);
        }
        Frames(2);
    }
    // The tutorial's page, when one shows, passed with its Continue button.
    void ReadTutorial()
    {
        for (int32_t page = 0; page < 4; ++page) {
            auto* tutorial = dynamic_cast<CTutorial*>(CStation::GetTutorial());
            IControl* next = tutorial != nullptr && tutorial->m_bPageShown ? tutorial->m_pContinue : nullptr;
            if (next == nullptr)
                return;
            URect at;
            next->GetBounds(at);
            Click((at.left + at.right) / 2, (at.top + at.bottom) / 2);
        }
    }

    // The first ship of a category (0x400000 ship, 0x800000 submarine) that
    // the watch reports as seen, with the mission running at 64x until then;
    // none within the mission's first hour. The mission then runs at 1x.
    SUnit* FirstSighted(uint32_t category)
    {
        g_pSubControl->SetTimeCompression(64, true);
        SUnit* boat = g_pSubControl->GetUnit();
        // By the mission's clock: a busy machine gets fewer world steps into
        // a frame, so a count of looks alone may end short of the hour.
        const float start = CKV2World::GetMissionTime();
        for (int32_t look = 0; look < 600 && CKV2World::GetMissionTime() - start < 3600.0f; ++look) {
            Frames(25, 0.04);
            ReadTutorial();
            for (SContact* c = boat->GetPlot()->GetFirstContact(); c != nullptr; c = c->GetNext()) {
                uint32_t kind = 0;
                c->GetCategory(&kind);
                if (c->IsVisualContact() && c->GetUnit() != nullptr && kind == category) {
                    g_pSubControl->SetTimeCompression(1, true);
                    return c->GetUnit();
                }
            }
        }
        return nullptr;
    }

    // The bearing of a unit from the boat's bow, 0..360 degrees.
    float BearingFromBow(SUnit* unit) const
    {
        const RVector3 d = unit->GetPhysicsObject()->GetLocalPosition()
            - g_pSubControl->GetUnit()->GetPhysicsObject()->GetLocalPosition();
        float b = (std::atan2(d.x, d.z) - g_pSubControl->GetHeading()) * 57.29578f;
        while (b < 0.0f)
            b += 360.0f;
        return std::fmod(b, 360.0f);
    }
    // The periscope, the station open, trained on a unit with the arrow keys
    // as the player trains it, to within a degree.
    void TrainPeriscopeOn(SUnit* unit, float within = 1.0f)
    {
        auto* scope = dynamic_cast<CPeriscope*>(m_pSim->GetModule());
        for (int32_t step = 0; scope != nullptr && step < 400; ++step) {
            float off = BearingFromBow(unit) - scope->m_fYaw * 57.29578f;
            off = std::fmod(off + 540.0f, 360.0f) - 180.0f;
            if (std::fabs(off) < within)
                return;
            Hold(off > 0.0f ? "Right" : "Left", std::fabs(off) > 10.0f ? 4 : 1);
        }
    }

    // The frame the window shows now, kept as display/<name>.
    std::vector<uint8_t> Picture(const std::string& name)
    {
        std::vector<uint8_t> frame;
        auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
        if (engine == nullptr || !ReadFrame(engine, m_nWidth, m_nHeight, frame))
            ADD_FAILURE() << "the frame cannot be read";
        else
            KeepPicture(name, m_nWidth, m_nHeight, frame);
        return frame;
    }
    // Red, green and blue of a pixel of a picture, as 0xRRGGBB.
    uint32_t Pixel(const std::vector<uint8_t>& frame, int32_t x, int32_t y) const
    {
        const uint8_t* p
            = &frame[(static_cast<size_t>(y) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(x)) * 4];
        return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }

    CKV2Sim& Sim() { return *m_pSim; }
    CSubControl& Boat() { return *g_pSubControl; }
    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }

private:
    TempFolder m_user;
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_user.Path() + "/config").c_str() };
    ScopedEnv m_data { "XDG_DATA_HOME", (m_user.Path() + "/data").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_user.Path() + "/state").c_str() };
    ScopedEnv m_cache { "XDG_CACHE_HOME", (m_user.Path() + "/cache").c_str() };
    ScopedEnv m_runtime { "XDG_RUNTIME_DIR", m_user.Path().c_str() };
    ScopedEnv m_sound { "ALSOFT_DRIVERS", "null" };
    CKV2Sim* m_pSim = nullptr;
    int32_t m_nWidth = 1024;
    int32_t m_nHeight = 768;
};

} // namespace kvtest
