// ctest-resource-lock: game-data
// The charts station from the staged layouts over a hand-built world: the
// player's boat in the Bay of Biscay with its plot, the boat and sound
// controls, on the null device with a stepped clock.
#include "charts/CCharts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "charts/CChartWindow.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CMapNoteRecord.h"
#include "charts/CWayPtOvly.h"
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "scene/RCamera.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "ui/IEdCntr.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"

namespace {

constexpr double BOAT_LON = -7.5;
constexpr double BOAT_LAT = 46.5;

// Builds the globals the station works with, and opens and closes the station on request, so that
// a test can also check what survives a reopening.
class ChartsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        PClock::Step(100.0);
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        // These two are created once and not deleted in TearDown, so the tests of one program
        // share them.
        if (g_pPtrMgr == nullptr)
            g_pPtrMgr = new TPtrMgr(4096);
        if (g_pObjectRegistry == nullptr)
            g_pObjectRegistry = new UObjectRegistry;
        // The test works with an object store of its own; the previous one is put back at the end.
        m_savedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        // The terrain tables outlive a single manager, so they are cleared before one is created
        // and again after it is deleted.
        SEnviroMgr::ResetTerrainTables();
        PPath maps;
        maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
        m_env = new SEnviroMgr(maps);
        g_pEnviroMgr = m_env;
        g_pWorld = &m_world;
        m_pPlayer = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-482");
        m_pPlayer->m_uType = 0x800000;
        m_pPlayer->SetHumanControlled(true);
        m_world.AddUnit(m_pPlayer);
        m_pPlayer->AddSystem(new SPlot(m_pPlayer));
        // Goes with the plot added just above, which the boat must have before the station is
        // opened.
        m_pPlayer->SetOwnPlot(true);
        m_pPlayer->GetPhysicsObject()->SetGeoPosition(SGeoPosition(BOAT_LON, BOAT_LAT, 0.0));
        g_pSoundCtl = new CSoundCtl;
        g_pSubControl = new CSubControl(m_pPlayer, nullptr);
        // The view and the window positions are kept in statics from one opening to the next.
        // Without this reset a test would start from the view its predecessor left behind.
        CStation::ResetStatics();
        CCharts::ResetStatics();
        g_realism.Reset();
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
    }
    void TearDown() override
    {
        // The station goes first because it works with the boat, the controls and the object store
        // that are taken down below. Units are deleted while the global world pointer is still
        // valid.
        Close();
        CCharts::ResetStatics();
        CStation::ResetStatics();
        CKV2MapIcon::FreeIconTable();
        CWayPtOvly::ReleaseIcons();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        m_world.DeleteUnitsAndGroups();
        g_pWorld = nullptr;
        g_pEnviroMgr = nullptr;
        delete m_env;
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = m_savedStore;
        g_realism.Reset();
        g_pathHome = PPath(PPath::EmptyTag {});
        PClock::SetStepped(false);
    }
    CCharts& Open()
    {
        m_pCharts = new CCharts(nullptr, nullptr, &m_camera);
        // Set between construction and Create, so that it already holds while the panels are being
        // made.
        m_pCharts->m_bNoSlidingPanels = true;
        // A fatal assertion cannot be used here, as it needs a function that returns nothing.
        EXPECT_TRUE(m_pCharts->Create(nullptr));
        return *m_pCharts;
    }
    void Close()
    {
        // Lets TearDown call this even when a test has closed the station or never opened it.
        if (m_pCharts == nullptr)
            return;
        m_pCharts->Close();
        delete m_pCharts;
        m_pCharts = nullptr;
        // Delivers what is still queued, so that no message from this station waits for the next
        // one.
        IHandler::DispatchMessages();
    }

    kvtest::UiScene m_ui { 1024, 768 };
    TestWorld m_world;
    UObjectStore m_store;
    UObjectStore* m_savedStore = nullptr;
    SEnviroMgr* m_env = nullptr;
    SUnit* m_pPlayer = nullptr;
    RCamera m_camera;
    CCharts* m_pCharts = nullptr;
};

TEST_F(ChartsTest, TheFirstOpeningCentresOnTheBoatAtLevelThreeAndReopeningKeepsTheView)
{
    CCharts& charts = Open();
    ASSERT_NE(charts.GetMap(), nullptr);
    ASSERT_NE(charts.GetChartWindow(), nullptr);
    ASSERT_NE(charts.GetInfoPanel(), nullptr);
    EXPECT_EQ(charts.GetMap()->m_nZoom, 3);
    EXPECT_NEAR(charts.GetMap()->m_dCentreLon, BOAT_LON, 1.0);
    EXPECT_NEAR(charts.GetMap()->m_dCentreLat, BOAT_LAT, 1.0);
    EXPECT_EQ(charts.GetMap()->GetOwnUnit(), m_pPlayer);
    EXPECT_FALSE(charts.GetMap()->IsRecentring());

    // Level 9 differs from the opening level 3, so finding it again proves that the view was kept
    // and not set anew.
    charts.SetZoomLevel(9);
    charts.GetMap()->CentreOn(-6.0, 47.0);
    // The centre is read back, not taken as the -6 and 47 asked for, so the comparison holds even
    // if the map adjusts the request. After reopening it must match to a millionth of a degree.
    const double lon = charts.GetMap()->m_dCentreLon, lat = charts.GetMap()->m_dCentreLat;
    Close();
    CCharts& again = Open();
    EXPECT_EQ(again.GetMap()->m_nZoom, 9);
    EXPECT_NEAR(again.GetMap()->m_dCentreLon, lon, 1e-6);
    EXPECT_NEAR(again.GetMap()->m_dCentreLat, lat, 1e-6);
}

TEST_F(ChartsTest, ZoomStopsAtTheChartsLimitsAndTheZoomMenuSetsLevels)
{
    CCharts& charts = Open();
    // Menu item n sets level n + 2: item 0 gives the lowest level, 2, and item 9 the highest, 11.
    // Item 10 would give 12 and is ignored.
    charts.DoMenuSelect(CHARTS_MENU_ZOOM, 0);
    // The station and the map each report a level, and the two have to agree.
    EXPECT_EQ(charts.GetZoomLevel(), 2);
    EXPECT_EQ(charts.GetMap()->m_nZoom, 2);
    charts.ZoomOut();
    EXPECT_EQ(charts.GetMap()->m_nZoom, 2);
    charts.DoMenuSelect(CHARTS_MENU_ZOOM, 9);
    EXPECT_EQ(charts.GetMap()->m_nZoom, 11);
    charts.ZoomIn();
    EXPECT_EQ(charts.GetMap()->m_nZoom, 11);
    // Past the last level the menu sets nothing.
    charts.DoMenuSelect(CHARTS_MENU_ZOOM, 10);
    EXPECT_EQ(charts.GetMap()->m_nZoom, 11);
    // Ctrl + Page Down steps out a level.
    EXPECT_TRUE(charts.DoKeyDown(209, false, true));
    EXPECT_EQ(charts.GetMap()->m_nZoom, 10);
    // Centring on the nearest enemy with no contacts leaves the chart.
    const double lon = charts.GetMap()->m_dCentreLon;
    charts.CentreBy(5);
    EXPECT_EQ(charts.GetMap()->m_dCentreLon, lon);
}

TEST_F(ChartsTest, EscInTheNoteEditorClosesItWithoutLeavingTheStation)
{
    CCharts& charts = Open();
    charts.OpenNoteEditor(UPoint { 400, 300 });
    ASSERT_NE(charts.GetNoteDialog(), nullptr);
    // While the editor is open the station's keys do nothing.
    EXPECT_TRUE(charts.DoKeyDown(KEY_ESC, false, false));
    EXPECT_FALSE(charts.DoKeyDown(44, false, false));
    EXPECT_EQ(charts.GetMap()->m_nMode, MAP_MODE_SELECT);
    IControl* edit = charts.GetNoteDialog()->FindControl(CHARTS_NOTE_EDIT);
    ASSERT_NE(edit, nullptr);
    // Plays the part of the edit control, which reports Esc to the station with itself as the
    // sender.
    charts.DoMessage(reinterpret_cast<intptr_t>(edit), EDIT_MSG_ESCAPE, 0, 0);
    // The messages have to be delivered before the dialog is checked.
    IHandler::DispatchMessages();
    EXPECT_EQ(charts.GetNoteDialog(), nullptr);
    // The Esc key-up that follows is swallowed.
    EXPECT_TRUE(charts.m_bEscSwallow);
    // The key is still held down when the editor closes. Its release is used up once, and the flag
    // is then clear for the next Esc.
    charts.DoKeyUp(KEY_ESC, false, false);
    EXPECT_FALSE(charts.m_bEscSwallow);

    // A note written and posted in single player lies on the chart.
    charts.OpenNoteEditor(UPoint { 400, 300 });
    ASSERT_NE(charts.GetNoteDialog(), nullptr);
    edit = charts.GetNoteDialog()->FindControl(CHARTS_NOTE_EDIT);
    static_cast<IEdCntr*>(edit)->SetText("Convoy here");
    charts.PostNote();
    EXPECT_EQ(charts.GetNoteDialog(), nullptr);
    int count = 0;
    // The note has to be in the world's list and, as checked below, on the map that draws it.
    const SMapNote* notes = m_world.GetMapNotes(count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(notes[0].text, "Convoy here");
    EXPECT_EQ(charts.GetMap()->CountChain(CMapDisplay::CHAIN_NOTES), 1);
}

TEST_F(ChartsTest, TheChartWindowReadsDepthsCyclesChartLinesAndKeepsItsPlace)
{
    struct Case
    {
        float elevation;
        const char* text;
    } cases[] = { { 12.0f, "0m" }, { 0.0f, "0m" }, { -35.7f, "35m" }, { -479.0f, "479m" },
        { -480.0f, CHART_DEPTH_DEEP }, { -4000.0f, CHART_DEPTH_DEEP } };
    // Elevations are negative below sea level, so land and the shoreline both read 0m. Fractions
    // are cut, so -35.7 reads 35m, and from 480 metres down a fixed text replaces the number.
    for (const Case& c : cases) {
        char text[16];
        CChartWindow::FormatDepth(c.elevation, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.elevation;
    }

    CCharts& charts = Open();
    CChartWindow* window = charts.GetChartWindow();
    const int32_t start = CMapDisplay::GetOverlayMode();
    // There are three modes, so three presses come back to the start whatever mode was set before,
    // and a fourth moves one on. The grid is shown in mode 1 only.
    for (int i = 0; i < 3; ++i)
        window->DoControlActuate(25);
    EXPECT_EQ(CMapDisplay::GetOverlayMode(), start);
    window->DoControlActuate(25);
    EXPECT_EQ(CMapDisplay::GetOverlayMode(), (start + 1) % 3);
    EXPECT_EQ(charts.GetMap()->m_bGridShown, CMapDisplay::GetOverlayMode() == 1);

    window->MoveTo(UPoint { 300, 200 });
    Close();
    // The new station has a new window, so the position can only come from what was kept when the
    // first one closed.
    CCharts& again = Open();
    EXPECT_EQ(again.GetChartWindow()->m_rBounds.left, 300);
    EXPECT_EQ(again.GetChartWindow()->m_rBounds.top, 200);
}

// A session that keeps the events handed to it.
class NoteSession : public PNetwork
{
public:
    bool HandleEvent(void*, SUnit*, int32_t eventId, intptr_t datum) override
    {
        // The event's datum is the address of the record's bytes. They are decoded at once, so no
        // pointer into the sender's memory is kept.
        if (eventId == CHARTS_NOTE_EVENT)
            ReadMapNoteRecord(
                reinterpret_cast<const uint8_t*>(datum), MAP_NOTE_RECORD_SIZE, &sent[count++ % 4]);
        return true;
    }
    // Holds the last four notes: the count goes on past 4 while the slot wraps round, so a fifth
    // note would overwrite the first.
    SMapNoteRecord sent[4];
    int count = 0;
};

TEST_F(ChartsTest, InMultiplayerANoteGoesOutOnlyFromTheSurfaceAndOthersNotesAreChecked)
{
    NoteSession session;
    session.m_bStarted = true;
    session.SetLocalSide(2);
    // The session is a local object, so the pointer is cleared at the end of the test, after the
    // station has been closed.
    g_pNetwork = &session;
    // Radio direction finding on: a transmission can give the boat away.
    g_realism.SetFlag(CRealismSettings::HFDF_DISABLED, false);
    CCharts& charts = Open();

    // Submerged: refused with the crew's voice, nothing sent, editor open.
    m_pPlayer->GetPhysicsObject()->ClearFlags(OBJ_FLAG_SURFACED);
    charts.OpenNoteEditor(UPoint { 400, 300 });
    // The text is entered only once. The refused post leaves it in the open editor, and the second
    // post sends it from there.
    static_cast<IEdCntr*>(charts.GetNoteDialog()->FindControl(CHARTS_NOTE_EDIT))->SetText("Here");
    charts.PostNote();
    EXPECT_EQ(session.count, 0);
    EXPECT_NE(charts.GetNoteDialog(), nullptr);
    bool voiced = false;
    // The refusal is spoken, so the queue is searched for its phrase; other phrases may be waiting
    // as well.
    for (int32_t i = 0; i < g_pSoundCtl->GetVoiceQueueCount(); ++i)
        voiced = voiced || g_pSoundCtl->GetVoiceEntry(i).m_nPhrase == 39;
    EXPECT_TRUE(voiced);

    // On the surface: the 52-byte record of the note and the side.
    m_pPlayer->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    charts.PostNote();
    ASSERT_EQ(session.count, 1);
    EXPECT_STREQ(session.sent[0].text, "Here");
    // The sender is the local side set on the session above.
    EXPECT_EQ(session.sent[0].sender, 2);
    EXPECT_EQ(charts.GetNoteDialog(), nullptr);

    // Another player's note: kept when sound, refused when not.
    uint8_t bytes[MAP_NOTE_RECORD_SIZE];
    WriteMapNoteRecord(MakeMapNoteRecord("Escorts", -7.0, 46.0, 2), bytes);
    EXPECT_TRUE(charts.ReceiveNote(bytes, sizeof(bytes)));
    // A longitude of -700 lies far outside the range of -180 to 180, so the record is refused
    // although its size is right.
    WriteMapNoteRecord(MakeMapNoteRecord("Lost", -700.0, 46.0, 2), bytes);
    EXPECT_FALSE(charts.ReceiveNote(bytes, sizeof(bytes)));
    // Only the received note that passed the check lies on the chart. The player's own went to the
    // session and is not added by posting it.
    EXPECT_EQ(charts.GetMap()->CountChain(CMapDisplay::CHAIN_NOTES), 1);
    Close();
    g_pNetwork = nullptr;
}

} // namespace
