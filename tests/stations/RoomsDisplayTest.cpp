// ctest-labels: display
// ctest-resource-lock: game-data
// The radio room, hydrophones, radar, help screen, ship's log and a tutorial
// page on the real device at 1024 x 768 over the bundled convoy mission,
// kept as pictures: the rooms with the convoy's traffic and contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CRadioMsg.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CSlidingPanel.h"
#include "stations/CCaptQuarters.h"
#include "stations/CHelp.h"
#include "stations/CLogScreen.h"
#include "stations/CRadar.h"
#include "stations/CRadio.h"
#include "stations/CSonar.h"
#include "stations/Stations.h"
#include "support/BundledMission.h"
#include "support/DisplayDevice.h"
#include "support/TempFolder.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IOverlay.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

namespace {

// Builds by hand the globals the station screens read, opens one station at a time, draws a frame
// of it into a BGRA buffer, keeps that buffer as a picture and checks it by counting pixels of a
// given colour inside a fixed rectangle. The fixture owns the world, the device and the open
// station, and its teardown takes them apart with the station first and the device near the end.
// The tests put the world into the wanted state by setting flags, positions and reports directly,
// then open the station and draw. The pixel rectangles hold for a frame of W by H and have to
// change with it.
constexpr int32_t W = 1024;
constexpr int32_t H = 768;

// googletest runs TearDown even when SetUp skips or fails part way, so the pointers below start as
// null and TearDown has to cope with any of them still unset.
class RoomsPictures : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        // The radio log is global and outlives a test. It is emptied here and again in TearDown,
        // so that one test's messages do not appear in another's rows.
        g_radioLog.Clear();
        m_world = kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        m_boat = m_world->GetPlayerUnit();
        ASSERT_NE(nullptr, m_boat);
        // The engine in use while the mission loaded is remembered before the display device is
        // opened, and TearDown puts it back once the device is closed.
        m_pModelEngine = g_pEngine;
        kvtest::OpenDisplayDevice(W, H, m_engine);
        // A skip or fatal assertion inside OpenDisplayDevice returns from that helper alone, so
        // SetUp has to look for it here before it uses m_engine.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        // The standard font is a number handed out by the engine that loaded it. The old one is
        // kept and restored in TearDown, as this one means nothing once the device is gone.
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
        RegisterStations();
        CStation::ResetStatics();
        CRadar::ResetStatics();
        g_pSoundCtl = &m_sound;
        // The radar joins the boat's sensor list before the boat control is constructed from that
        // boat, so the control finds the set already there.
        FitRadar();
        g_pSubControl = new CSubControl(m_boat, nullptr);
        g_pSubControl->m_nTimeCompression = 1;
        m_savedText = g_pathText;
        g_pathText.Set(KV_GAME_DIR "/Text/English", nullptr);
    }
    void TearDown() override
    {
        // The station goes first, while the compositor, sound control, boat control and world it
        // may use still exist.
        CloseStation();
        CStation::ResetStatics();
        CRadar::ResetStatics();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        if (g_pCmpsitr != nullptr) {
            delete g_pCmpsitr;
            g_pCmpsitr = nullptr;
        }
        g_pTopHandler = nullptr;
        // The world is released after the boat control, which was built on a unit of that world.
        if (m_world != nullptr)
            kvtest::ReleaseMission(m_world);
        if (m_engine != nullptr) {
            g_nStdFont = m_savedFont;
            kvtest::CloseDisplayDevice(m_engine);
        }
        g_pEngine = m_pModelEngine;
        g_pClock = nullptr;
        g_pathText = m_savedText;
        g_radioLog.Clear();
        PClock::SetStepped(false);
    }
    // The Type VIIC of the mission carries no radar: it gets a copy of an
    // escort's set, so the scope has something to show.
    void FitRadar()
    {
        // The break below leaves the inner loop alone; the test of m_radar in this condition ends
        // the outer one, so the first radar found is the one copied.
        for (int i = 0; i < m_world->GetUnitCount() && m_radar == nullptr; ++i)
            for (SSystem* s = m_world->GetUnit(i)->m_pSensors; s != nullptr; s = s->GetNext())
                if (auto* sensor = dynamic_cast<SSensor*>(s); sensor != nullptr && sensor->IsRadar()) {
                    m_radar = new SSensor(*sensor, m_boat);
                    // The copy starts from the escort's set in whatever state that is, so its
                    // condition is set to full here.
                    m_radar->SetCondition(1.0f);
                    // The boat control takes the air-search kind for its set.
                    m_radar->m_uType = SENSOR_TYPE_RADAR;
                    break;
                }
        ASSERT_NE(nullptr, m_radar);
        // The walk keeps the address of the link and not of the node, so the same store appends to
        // a filled list and starts an empty one. The set then hangs in the boat's list, and the
        // fixture does not delete it.
        SSystem** tail = &m_boat->m_pSensors;
        while (*tail != nullptr)
            tail = &(*tail)->m_pNext;
        *tail = m_radar;
    }
    // Closes the station opened before, so at most one exists. The reference returned is good
    // until the next Open or CloseStation. Create is checked with EXPECT because a fatal assertion
    // needs a function returning void.
    template <typename Station> Station& Open()
    {
        CloseStation();
        auto* station = new Station(nullptr, nullptr, &m_camera);
        // Set before Create, so the station is already without sliding panels while it builds
        // itself.
        station->m_bNoSlidingPanels = true;
        m_station = station;
        EXPECT_TRUE(station->Create(nullptr));
        return *station;
    }
    // May be called repeatedly: with no station open it returns at once, which is why Open, the
    // tests and TearDown can all call it. Messages still waiting are dispatched after the
    // deletion, not left for the next station's first frame.
    void CloseStation()
    {
        if (m_station == nullptr)
            return;
        m_station->Close();
        delete m_station;
        m_station = nullptr;
        IHandler::DispatchMessages();
    }
    // Runs one turn of the loop by hand: messages, update, then drawing with the background before
    // the foreground, so that the picture shows the state the update left.
    void Frame(std::vector<uint8_t>& bgra)
    {
        IHandler::DispatchMessages();
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoUpdate();
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        // The pixels are read while the frame is still open, before EndFrame finishes it.
        ASSERT_TRUE(kvtest::ReadFrame(m_engine, W, H, bgra));
        m_engine->EndFrame();
    }
    // Left and top are inside the area, right and bottom outside, so an empty area counts 0.
    // Pixels are four bytes in rows of W: (504, 100) starts at byte (100 * 1024 + 504) * 4 =
    // 411616. Nothing is clipped, so the area must lie within the frame.
    static int Count(const std::vector<uint8_t>& bgra, const URect& area, bool (*match)(const uint8_t*))
    {
        int n = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                n += match(bgra.data() + (static_cast<size_t>(y) * W + x) * 4);
        return n;
    }
    // The bytes run blue, green, red, so p[2] is red and p[0] is blue in these colour tests.
    static bool Ink(const uint8_t* p) { return p[2] < 90 && p[1] < 80 && p[0] < 70; }
    static bool Amber(const uint8_t* p) { return p[2] > 190 && p[1] > 120 && p[1] < 190 && p[0] < 90; }
    static bool Trace(const uint8_t* p) { return p[1] > 150 && p[2] < 60 && p[0] < 60; }
    // The convoy's ships with screws turning, in the boat's plot.
    std::vector<SContact*> ConvoyContacts()
    {
        std::vector<SContact*> out;
        SPlot* plot = m_boat->GetPlot();
        for (int i = 0; i < m_world->GetUnitCount(); ++i) {
            SUnit* u = m_world->GetUnit(i);
            auto* plant = dynamic_cast<SPropulsion*>(u->GetPropulsion());
            // Units without a propulsion plant or a physics object are left out. The radar test
            // reads the position of each contact's unit without checking for null and relies on
            // this.
            if (u == m_boat || plant == nullptr || u->GetPhysicsObject() == nullptr)
                continue;
            plant->SetThrottle(0.6f);
            SContact* c = plot->FindContactForUnit(u);
            // A ship already in the plot keeps her contact; one is added just where the lookup
            // finds none, so no ship is plotted twice.
            out.push_back(c != nullptr ? c : plot->AddContact(u));
        }
        return out;
    }
    // Depth counts downward in metres while y points up, hence the minus sign. The surfaced flag
    // is changed along with the height so the two agree: a depth of 0.5 sets it, 1.0 clears it.
    void PlaceAt(float depth)
    {
        SObject* body = m_boat->GetPhysicsObject();
        RVector3 p = body->GetLocalPosition();
        p.y = -depth;
        body->SetLocalPosition(p);
        if (depth < 1.0f)
            body->m_uFlags |= OBJ_FLAG_SURFACED;
        else
            body->m_uFlags &= ~OBJ_FLAG_SURFACED;
    }

    PClock m_clock;
    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    // Members are constructed in the order they are declared, so m_state has to stand above this
    // line: its path is read here.
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    SSensor* m_radar = nullptr;
    BEngine* m_pModelEngine = nullptr;
    BD3DEngine* m_engine = nullptr;
    int32_t m_savedFont = -1;
    CSoundCtl m_sound;
    RCamera m_camera;
    CStation* m_station = nullptr;
    PPath m_savedText;
};

// The message is allocated here and handed on to g_radioLog by the callers. A sent report takes
// kind 1 and goes in with the sent argument true; received ones keep the default 0.
CRadioMsg* Logged(const char* text, const char* name, int h, int m, int kind = 0)
{
    auto* msg = new CRadioMsg(text, name);
    msg->m_nHours = h;
    msg->m_nMinutes = m;
    msg->m_nKind = kind;
    return msg;
}

TEST_F(RoomsPictures, RadioRoomWithTheConvoysTraffic)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    g_radioLog.AddToList(Logged("BdU: operate against convoy", "PatrolOrder", 9, 15), false);
    g_radioLog.AddToList(Logged("Convoy sighted", "ConvoySighted", 10, 2), false);
    g_radioLog.AddToList(Logged("Escort leader sunk", "EscortSunk", 11, 40), false);
    g_radioLog.AddToList(Logged("Contact report", "", 10, 5, 1), true);
    Open<CRadio>();
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("RadioReceived_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, URect { 504, 100, 976, 160 }, Ink), 150) << "the rows of the signal log";
    EXPECT_GT(Count(frame, URect { 504, 352, 976, 440 }, Ink), 300) << "the order's text on the form";

    // The radio's keys do not answer while the boat is submerged, so she is brought up before
    // control 20 turns to the sent page.
    PlaceAt(0.0f);
    m_station->DoControlActuate(20);
    Frame(frame);
    kvtest::KeepPicture("RadioSent_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, URect { 500, 326, 800, 356 }, Amber), 50) << "the report board's heading";
}

TEST_F(RoomsPictures, HydrophonesHearingTheConvoy)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The boat's first frame settles the plot it keeps: under water with
    // the scope housed, its own, which the hydrophones then fill.
    g_pSubControl->Update();
    for (SContact* c : ConvoyContacts())
        c->m_uFlags |= CONTACT_SONAR;
    g_pSubControl->SetSonar(true);
    CSonar& sonar = Open<CSonar>();
    sonar.SetBearing(0.7f);
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("Sonar_1024.png", W, H, frame);
    EXPECT_GE(sonar.GetHeard().size(), 3u);
    EXPECT_GT(Count(frame, URect { 600, 186, 984, 260 }, Ink), 200) << "the contacts heard";
    EXPECT_GT(Count(frame, URect { 60, 110, 540, 590 }, Amber), 300) << "the listening needle";
}

TEST_F(RoomsPictures, RadarScopeWithConvoyEchoes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The boat is surfaced before the radar is switched on, and the two assertions below make sure
    // the set really runs before the scope is opened.
    PlaceAt(0.0f);
    g_pSubControl->SetRadar(true);
    g_pSubControl->SetRadarManual(true);
    ASSERT_TRUE(g_pSubControl->HasRadar());
    ASSERT_TRUE(g_pSubControl->IsRadarOn());
    CRadar& radar = Open<CRadar>();
    // The control's state is set first and its action is then called explicitly, so that the
    // handler finds the new state.
    m_station->FindControl(11)->SetState(1, false);
    m_station->DoControlActuate(11);
    // Every ship of the convoy answers the set this moment; the antenna
    // looks at the nearest.
    const float now = m_world->GetTime();
    SContact* nearest = nullptr;
    float best = 1e9f;
    const RVector3& own = m_boat->GetPhysicsObject()->GetLocalPosition();
    for (SContact* c : ConvoyContacts()) {
        // A report is looked up by the ship seen, the unit that sees her and the kind of sensor,
        // so the kind has to be the one FitRadar gave the set.
        SContactReport* r
            = m_boat->GetPlot()->GetReport(c->GetUnit()->GetID(), m_boat->GetID(), m_radar->GetType());
        ASSERT_NE(nullptr, r);
        r->m_fStrength = 1.0f;
        r->m_fLastDetection = now;
        // The contact's radar flag has to match the kind of set that made the detection.
        c->m_uFlags |= m_radar->GetType() == SENSOR_TYPE_RADAR_SURFACE ? CONTACT_RADAR_22 : CONTACT_RADAR_23;
        c->m_fLastRadar = now;
        const RVector3& p = c->GetUnit()->GetPhysicsObject()->GetLocalPosition();
        // Range is taken over the ground, leaving out height, and from where the boat lay before
        // she is moved below.
        const float d = std::hypot(p.x - own.x, p.z - own.z);
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    ASSERT_NE(nullptr, nearest);
    // The boat 3 km from her, the ship 40 degrees on the starboard bow, the
    // antenna on her.
    const float rel = 40.0f * 3.14159265f / 180.0f;
    const float heading = g_pSubControl->GetHeading();
    const RVector3& p = nearest->GetUnit()->GetPhysicsObject()->GetLocalPosition();
    SObject* body = m_boat->GetPhysicsObject();
    RVector3 at = body->GetLocalPosition();
    // The ship is to bear heading + rel from the boat, so the boat is set back from her along that
    // line. With heading 0 she lies about 1928 m less in x and 2298 m less in z, which is 3000 m
    // in all.
    at.x = p.x - 3000.0f * std::sin(heading + rel);
    at.z = p.z - 3000.0f * std::cos(heading + rel);
    body->SetLocalPosition(at);
    radar.m_pFocusAdj->SetState(400, false);
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("Radar_1024.png", W, H, frame);
    EXPECT_NEAR(3000.0f, radar.GetNearestRange(), 200.0f);
    // The test never trains the antenna itself: the station has to bring control 14 to the 40
    // degrees used to place the boat.
    EXPECT_EQ(40, m_station->FindControl(14)->GetState());
    EXPECT_GT(Count(frame, URect { 150, 300, 450, 640 }, Trace), 200) << "the trace with its echo";
}

TEST_F(RoomsPictures, HelpAndShipsLog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    Open<CHelp>();
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("Help_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, URect { 56, 84, 624, 400 }, Ink), 1500) << "the key list";
    CloseStation();

    CMsgLog log;
    for (const char* line : { "06:00 Patrol grid BE 6250", "06:12 Course 190, half ahead",
             "07:40 Smoke on the horizon, bearing 170", "08:05 Convoy reported by BdU",
             "> Weather fair, sea 2, visibility good", "09:15 Periscope depth" })
        log.m_lines.Add(line);
    // The global points at a log on this test's stack. The station reading it is closed and the
    // pointer cleared before the log goes out of scope.
    g_pMsgLog = &log;
    Open<CLogScreen>();
    Frame(frame);
    kvtest::KeepPicture("ShipsLog_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, URect { 100, 112, 600, 196 }, Ink), 300) << "the log's lines";
    CloseStation();
    g_pMsgLog = nullptr;
}

TEST_F(RoomsPictures, TutorialPageWithHighlight)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    Open<CRadio>();
    CStation::ShowTutorial("TutConvoy2");
    auto* tutorial = dynamic_cast<CTutorial*>(CStation::GetTutorial());
    ASSERT_NE(nullptr, tutorial);
    UStringList lines;
    // The first two lines are directives giving left, top, width and height. The highlight runs
    // from x 596 to 596 + 180 = 776, and the strip counted below is the top six rows of it. The
    // text box spans 40 to 600 across and 440 to 580 down, and the ink is counted within it.
    for (const char* l : { "<TEXT800 >40,440,560,140", "<HILITE800 >596,6,180,44",
             "The Sent button shows the reports the boat has sent.",
             "Surface before you press a report button." })
        lines.Add(l);
    tutorial->ShowPageLines(lines);
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("TutorialPage_1024.png", W, H, frame);
    EXPECT_TRUE(tutorial->m_pHighlight->IsVisible());
    EXPECT_GT(Count(frame, URect { 596, 6, 776, 12 }, Amber), 200) << "the highlight's top edge";
    EXPECT_GT(Count(frame, URect { 44, 444, 580, 520 }, Ink), 200) << "the page's text";
    // The tutorial is closed while the station beneath it is still open; TearDown closes that one
    // afterwards.
    CStation::CloseTutorial();
}

TEST_F(RoomsPictures, QuartersWithTheCalendarAndADaysPopup)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(nullptr, g_pEnviroMgr);
    // The date is written as year, month, day in one number, here 10 May 1943. It is set before
    // the room is opened, so the calendar shows that month.
    g_pEnviroMgr->m_dateCurrent.Set(19430510, 1200);
    CCaptQuarters& room = Open<CCaptQuarters>();
    std::vector<uint8_t> frame;
    Frame(frame);
    kvtest::KeepPicture("Quarters_1024.png", W, H, frame);
    room.OpenCalendar();
    // The cell is worked out from the sheet's own corner. 1 May 1943 was a Saturday, column 6
    // counting from Sunday as 0, so the 27th is cell 6 + 27 - 1 = 32: row 4, column 4. The pointer
    // lands at left + 14 + 185 + 20 and top + 46 + 196 + 20, where 185 is 4 * 325 / 7 in whole
    // numbers.
    URect calendar;
    room.m_pImgCalendar->GetBounds(calendar);
    // Over 27 May, bottom right of the month.
    room.CalendarHover(UPoint { calendar.left + 14 + 4 * 325 / 7 + 20, calendar.top + 46 + 4 * 49 + 20 });
    ASSERT_TRUE(room.m_pInfo->m_bVisible);
    Frame(frame);
    kvtest::KeepPicture("QuartersCalendar_1024.png", W, H, frame);
    EXPECT_GT(Count(frame, calendar, Ink), 400) << "the days of the month";
    URect popup;
    room.m_pInfo->GetBounds(popup);
    EXPECT_GT(Count(frame, popup, Ink), 200) << "the day's lines";
}

} // namespace
