// ctest-labels: display
// ctest-resource-lock: game-data
// The torpedo director, its side panel and both pages of the torpedo room
// on the real device at 1024 x 768 over the bundled mission's Type VIIC
// (and the director and the tube page over a Type IXC of six tubes), kept
// as pictures; and the director worked by hand through the port's
// event queue: the automatic solution on a steamer of the convoy, a tube
// fired with the mouse, and the torpedo's run-timer hand turning back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PKeyboard.h"
#include "engine/PMouse.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/CSlidingTDC.h"
#include "stations/CTdcShared.h"
#include "stations/CTorpedo.h"
#include "stations/CTorpedoLoad.h"
#include "stations/Stations.h"
#include "support/BundledMission.h"
#include "support/DisplayDevice.h"
#include "support/TempFolder.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

namespace {

constexpr int32_t W = 1024;
constexpr int32_t H = 768;

class TorpedoStationsPictures : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        m_world = m_pBoatFile != nullptr ? kvtest::LoadConvoyMissionWithBoat(m_pBoatFile, m_scenario.Path())
                                         : kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        m_boat = m_world->GetPlayerUnit();
        ASSERT_NE(nullptr, m_boat);
        m_pModelEngine = g_pEngine;
        kvtest::OpenDisplayDevice(W, H, m_engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
        RegisterStations();
        CStation::ResetStatics();
        CTdcShared::ResetStatics();
        CTorpedo::ResetStatics();
        CTorpedoLoad::ResetStatics();
        g_pSoundCtl = &m_sound;
        g_pSubControl = new CSubControl(m_boat, nullptr);
        g_pSubControl->SetupTubes();
        g_pSubControl->SetupGuns();
        g_pSubControl->m_nTimeCompression = 1;
        port::InputReset();
        g_pDirectInput = port::InputCreateSystem();
        ICmpsitr::EnableCursor(true);
        m_mouse = new PMouse;
        ASSERT_TRUE(m_mouse->Initialize());
        g_pMouse = m_mouse;
    }
    void TearDown() override
    {
        CloseStation();
        CStation::ResetStatics();
        if (m_mouse != nullptr) {
            g_pMouse = nullptr;
            delete m_mouse;
            port::InputReleaseSystem(g_pDirectInput);
            g_pDirectInput = nullptr;
            ICmpsitr::EnableCursor(false);
            port::InputReset();
        }
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        if (g_pCmpsitr != nullptr) {
            ICmpsitr::RemoveCursor(true);
            delete g_pCmpsitr;
            g_pCmpsitr = nullptr;
        }
        g_pTopHandler = nullptr;
        // The world goes while the device is open: a torpedo fired in the
        // test made its body on it.
        if (m_world != nullptr)
            kvtest::ReleaseMission(m_world);
        if (m_engine != nullptr) {
            g_nStdFont = m_savedFont;
            kvtest::CloseDisplayDevice(m_engine);
        }
        g_pEngine = m_pModelEngine;
        g_pClock = nullptr;
        PClock::SetStepped(false);
    }

    template <typename Station> Station& Open()
    {
        CloseStation();
        auto* station = new Station(typename Station::View(), nullptr, nullptr, &m_camera);
        m_station = station;
        EXPECT_TRUE(station->Create(nullptr));
        return *station;
    }
    void CloseStation()
    {
        if (m_station == nullptr)
            return;
        m_station->Close();
        delete m_station;
        m_station = nullptr;
        IHandler::DispatchMessages();
    }
    // One frame as the sim runs it: messages, the handlers' update, then the
    // interface drawn and read back.
    void Frame(std::vector<uint8_t>& bgra)
    {
        IHandler::DispatchMessages();
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoUpdate();
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(m_engine, W, H, bgra));
        m_engine->EndFrame();
    }
    static int Count(const std::vector<uint8_t>& bgra, const URect& area, bool (*match)(const uint8_t*))
    {
        int n = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                n += match(bgra.data() + (static_cast<size_t>(y) * W + x) * 4);
        return n;
    }
    static bool Brass(const uint8_t* p) { return p[2] > 140 && p[1] > 100 && p[0] < 120 && p[2] > p[0] + 40; }
    static bool Engraved(const uint8_t* p) { return p[2] > 200 && p[1] > 190 && p[0] > 160; }
    // A click of the left button at a point of the window, through SDL's
    // queue and the window's pump, then read by the mouse as the main loop
    // does.
    void Click(int32_t x, int32_t y)
    {
        // Tests share one display, and another test's new window takes the
        // focus from this one: a press fed before the mouse is polled with
        // the focus back is dropped, so the queue is read off and the mouse
        // taken back first (and what the pointer did meanwhile cannot move
        // the place set below).
        Pump();
        m_mouse->SetPosition(UPoint { x, y });
        port::InputPushSdlMouseMotion(x, y, 0, 0);
        port::InputPushSdlMouseButton(0, true, x, y);
        Pump();
        port::InputPushSdlMouseButton(0, false, x, y);
        Pump();
    }
    void Pump()
    {
        port::WindowMessage message;
        while (port::PeekWindowMessage(message)) { }
        port::InputFeedFocus(true);
        m_mouse->Poll();
    }
    SUnit* NearestSteamer() const
    {
        SUnit* best = nullptr;
        for (int i = 0; i < m_world->GetUnitCount(); ++i) {
            SUnit* unit = m_world->GetUnit(i);
            if (unit->GetType() == UNIT_TYPE_MERCHANT && unit->GetPhysicsObject() != nullptr) {
                best = unit;
                break;
            }
        }
        return best;
    }

    // The player's boat: the mission's, or the unit file named here (set in
    // a fixture's constructor) in her place.
    const char* m_pBoatFile = nullptr;
    TempFolder m_scenario;
    PClock m_clock;
    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    BEngine* m_pModelEngine = nullptr;
    BD3DEngine* m_engine = nullptr;
    int32_t m_savedFont = -1;
    CSoundCtl m_sound;
    RCamera m_camera;
    PMouse* m_mouse = nullptr;
    CStation* m_station = nullptr;
};

TEST_F(TorpedoStationsPictures, DirectorAndItsSidePanel)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    CTorpedo& tdc = Open<CTorpedo>();
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("TorpedoDirector_1024.png", W, H, frame);
    // The brass bezels of the eight dials and their engraved scales.
    for (const URect& dial : { URect { 60, 80, 240, 264 }, URect { 795, 326, 975, 510 } }) {
        EXPECT_GT(Count(frame, dial, Brass), 400) << dial.left;
        EXPECT_GT(Count(frame, dial, Engraved), 100) << dial.left;
    }
    (void)tdc;

    CStation::OpenSlidingPanel(SLIDING_PANEL_TDC, true);
    ASSERT_NE(nullptr, dynamic_cast<CSlidingTDC*>(CStation::GetSlidingPanel()));
    Frame(frame);
    kvtest::KeepPicture("TorpedoDataPanel_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, URect { 730, 150, 1020, 560 }, Brass), 2000) << "the panel's frame and dials";
}

TEST_F(TorpedoStationsPictures, TorpedoRoomBothPages)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("TorpedoRoomTubes_1024.png", W, H, frame);
    auto ink = [](const uint8_t* p) { return p[2] < 90 && p[1] < 80 && p[0] < 70; };
    EXPECT_GT(Count(frame, URect { 190, 120, 420, 320 }, ink), 200) << "tube states and torpedoes in ink";

    room.DoControlActuate(CTorpedoLoad::ID_PAGE2);
    ASSERT_EQ(2, room.m_nPage);
    Frame(frame);
    kvtest::KeepPicture("TorpedoRoomStores_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, URect { 30, 70, 620, 240 }, ink), 200) << "the forward room's list";
}

class SixTubePictures : public TorpedoStationsPictures
{
protected:
    SixTubePictures() { m_pBoatFile = "TypeIXC"; }
};

// A Type IXC: the director's tube plate shows four bow and two stern tubes
// with six lights above it, and the torpedo room six rows, the last two
// under the stern heading.
TEST_F(SixTubePictures, DirectorAndTorpedoRoomOfSixTubes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(6, g_pSubControl->GetTubeCount());
    CTorpedo& tdc = Open<CTorpedo>();
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("TorpedoDirectorSixTubes_1024.png", W, H, frame);
    // The plate's two stern tubes side by side, where the five-tube plate
    // has one between them.
    URect plate;
    tdc.FindOverlay(CTorpedo::ID_TUBE_PICTURE)->GetBounds(plate);
    auto light = [](const uint8_t* p) { return p[2] > 200 && p[1] > 170 && p[0] > 100 && p[0] < 175; };
    const int32_t x = plate.left + 184 * (plate.right - plate.left) / 220;
    const int32_t y = plate.top;
    const int32_t h = plate.bottom - plate.top;
    EXPECT_GT(Count(frame, URect { x - 3, y + 53 * h / 120 - 3, x + 3, y + 53 * h / 120 + 3 }, light), 10);
    EXPECT_GT(Count(frame, URect { x - 3, y + 67 * h / 120 - 3, x + 3, y + 67 * h / 120 + 3 }, light), 10);
    EXPECT_EQ(0, Count(frame, URect { x - 1, y + 60 * h / 120 - 1, x + 1, y + 60 * h / 120 + 1 }, light));
    for (int32_t i = 0; i < 6; ++i) {
        URect lamp;
        tdc.m_pReadyLights[i]->GetBounds(lamp);
        auto green = [](const uint8_t* p) { return p[1] > 100 && p[1] > p[2] + 30 && p[1] > p[0] + 30; };
        EXPECT_GT(Count(frame, lamp, green), 50) << "tube " << i + 1 << " loaded: its lamp green";
    }

    Open<CTorpedoLoad>();
    Frame(frame);
    kvtest::KeepPicture("TorpedoRoomSixTubes_1024.png", W, H, frame);
    auto ink = [](const uint8_t* p) { return p[2] < 90 && p[1] < 80 && p[0] < 70; };
    URect row;
    m_station->FindOverlay(CTorpedoLoad::ID_TUBE_TYPE + 5)->GetBounds(row);
    EXPECT_GT(Count(frame, URect { row.left, row.top, row.left + 120, row.bottom }, ink), 20)
        << "tube 6's torpedo in ink";
}

// The player's way through the director: the steamer is the target, the
// director automatic takes her solution, a click on FIRE sends a torpedo,
// and its red run-timer hand turns back from one frame to the next.
TEST_F(TorpedoStationsPictures, AutomaticSolutionFiredByHand)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    SUnit* steamer = NearestSteamer();
    ASSERT_NE(nullptr, steamer);
    // The boat 1500 m abeam of the steamer, on the surface, her bow toward
    // the steamer's track (west), so that the solution lies well inside the
    // bow tubes' gyro angles whatever the steamer's speed.
    SObject* body = m_boat->GetPhysicsObject();
    const RVector3 at = steamer->GetPhysicsObject()->GetLocalPosition();
    body->SetLocalPosition(RVector3(at.x + 1500.0f, 0.0f, at.z));
    body->SetOrientation(RVector3(0.0f, 4.712389f, 0.0f));
    body->SetFlags(OBJ_FLAG_SURFACED);
    SContact* contact = m_boat->GetPlot() != nullptr ? m_boat->GetPlot()->AddContact(steamer) : nullptr;
    ASSERT_NE(nullptr, contact);
    contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE | CONTACT_TYPE_KNOWN;
    contact->m_fPositionConfidence = 1.0f;
    // Marked and locked, as at the periscope: the director holds her.
    g_pSubControl->SetTdcTarget(contact);
    g_pSubControl->SetAutoTrack(true);
    kvtest::RunWorld(*m_world, 2.0f, 1);

    CTorpedo& tdc = Open<CTorpedo>();
    std::vector<uint8_t> frame;
    Frame(frame);
    EXPECT_EQ(0, tdc.m_pAuto->GetState()) << "automatic";
    EXPECT_NE(0, tdc.m_pRange->GetState()) << "the range dial follows the steamer";
    // The tube that can reach her: bow or stern.
    CSubControl& boat = *g_pSubControl;
    int32_t tube = 0;
    if (!boat.IsWithinGyroLimit(tube))
        tube = boat.GetFirstAftTube();
    ASSERT_TRUE(boat.IsWithinGyroLimit(tube)) << "the steamer lies within a tube's gyro angle";
    boat.SelectTube(tube);
    IHandler::DispatchMessages();

    SWeapon* weapon = boat.GetTubeWeapon(tube);
    const uint16_t shots = weapon->m_uShotsFired;
    URect fire;
    tdc.FindControl(CTorpedo::ID_FIRE)->GetBounds(fire);
    Click((fire.left + fire.right) / 2, (fire.top + fire.bottom) / 2);
    ASSERT_EQ(shots + 1, weapon->m_uShotsFired) << "the click fired the tube";
    // The boat keeps a track of its torpedo and the station a hand for it.
    boat.RebuildTracks();
    IHandler::DispatchMessages();
    ASSERT_EQ(1, tdc.m_Timers.GetCount());

    kvtest::RunWorld(*m_world, 1.0f, 1);
    Frame(frame);
    const float first = tdc.m_Timers.GetHand(0)->m_fAngle;
    kvtest::RunWorld(*m_world, 3.0f, 1);
    Frame(frame);
    kvtest::KeepPicture("TorpedoDirectorFired_1024.png", W, H, frame);
    const float second = tdc.m_Timers.GetHand(0)->m_fAngle;
    EXPECT_GT(first, 0.0f);
    EXPECT_NEAR(3.0f * CTdcShared::TIMER_PER_SECOND, first - second, 1e-3f) << "half a degree a second, back";
}

} // namespace
