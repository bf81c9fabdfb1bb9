// ctest-resource-lock: game-data
// The charts station's map over a hand-built world: the player's boat in
// its own command group with a second boat, a convoy of two merchants
// seen by the boat's plot, an aircraft, on the bundled chart of the Bay of
// Biscay.
#include "charts/CMapDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AITacBase.h"
#include "charts/CChartOvly.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CWayPtOvly.h"
#include "engine/UObjectStore.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "support/MapProfile.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

namespace {

// The other units are placed at small offsets from this point. At 46 N a tenth of a degree of
// longitude is about 7.7 km.
constexpr double BOAT_LON = -8.0;
constexpr double BOAT_LAT = 46.0;

// Counts what reaches the top of the handler stack.
class TopHandler : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override { got.push_back({ id, param }); }
    int Count(int32_t id) const
    {
        return (int)std::count_if(got.begin(), got.end(), [id](const auto& m) { return m.first == id; });
    }
    std::vector<std::pair<int32_t, intptr_t>> got;
};

// SetUp builds the world but no map. A test first adds the contacts, notes or sightings it needs
// and then calls Open(); whatever changes after that reaches the icons only through another
// Refresh() or a direct call on the map.
class MapDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        // The terrain tables are static, so they are reset before this environment is made and
        // again after it is deleted; otherwise one test's terrain could reach the next.
        SEnviroMgr::ResetTerrainTables();
        PPath maps;
        maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
        m_env = new SEnviroMgr(maps);
        g_pEnviroMgr = m_env;
        CMapOverlay::ResetProjection();
        CWayPtOvly::ResetStyle();
        CWayPtOvly::c_spIcons = kvtest::MakeImage(22, 11, PIXFMT_A8R8G8B8);
        CWayPtOvly::LoadIcons();
        CMapDisplay::ResetStatics();
        g_realism.Reset();
        // With target data off, the icons have to go by what the plot knows and not by the true
        // state of the world.
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        ResetSideInfo();
        g_pWorld = &m_world;
        m_top.Push(false);

        m_boat = Unit(0x800000, 2, BOAT_LON, BOAT_LAT);
        m_boat->SetHumanControlled(true);
        // See() adds its contacts to this plot, so the boat must have it before any test body
        // runs.
        m_boat->AddSystem(new SPlot(m_boat));
        m_boat->SetOwnPlot(true);
        // The second boat is created inside the list and stored in m_mate on the way, 0.05 degrees
        // east of the first.
        m_own = Group(5, "pack", 2, { m_boat, m_mate = Unit(0x800000, 2, BOAT_LON + 0.05, BOAT_LAT) });
        m_own->SetCommander(&m_commander);
        m_own->SetCommandUnit(m_boat);
        m_world.SetLocalCommandGroup(m_own);
        m_merchants[0] = Unit(0x40E000, 1, BOAT_LON + 0.1, BOAT_LAT + 0.05);
        m_merchants[1] = Unit(0x40E000, 1, BOAT_LON + 0.12, BOAT_LAT + 0.05);
        m_convoy = Group(2, "convoy", 1, { m_merchants[0], m_merchants[1] });
        // The aircraft belongs to no group, so it can appear on the map only in its own right.
        m_aircraft = Unit(0xC01000, 1, BOAT_LON - 0.05, BOAT_LAT + 0.02);
        g_pSubControl = new CSubControl(m_boat, nullptr);
    }
    void TearDown() override
    {
        // The map goes first, while the units, contacts and groups its icons refer to still exist.
        delete m_map;
        delete g_pSubControl;
        g_pSubControl = nullptr;
        // The commander is a member of this fixture, not an object made for the group. It is
        // detached before the group is deleted, so the group's end cannot touch it.
        m_own->SetCommander(nullptr);
        m_world.DeleteUnitsAndGroups();
        // The handler is a member too and must leave the stack before the fixture is destroyed.
        m_top.Unlink();
        g_pWorld = nullptr;
        CWayPtOvly::ResetStyle();
        CMapOverlay::ResetProjection();
        g_pEnviroMgr = nullptr;
        delete m_env;
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = m_savedStore;
        g_realism.Reset();
        CKV2MapIcon::ResetStatics();
    }

    SUnit* Unit(uint32_t type, int32_t side, double lon, double lat)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, m_nextId++, "unit", side);
        u->m_uType = type;
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        m_world.AddUnit(u);
        return u;
    }
    // Puts the group where its first unit is, not at the middle of its units: the convoy gets
    // longitude -7.9 although its second ship lies at -7.88. The list must not be empty, because
    // front() is read without a check.
    SUnitGroup* Group(int32_t kind, const char* name, int32_t side, std::vector<SUnit*> units)
    {
        SUnitGroup* g = new SUnitGroup(kind, name, m_nextGroup++, side, false);
        m_world.AddGroup(g);
        for (SUnit* u : units)
            g->AddUnit(u, false);
        const SGeoPosition& p = units.front()->GetPhysicsObject()->GetGeoPosition(false);
        g->SetPosition(p, true);
        return g;
    }
    // Makes a contact without running any sensor: knowledge flags and confidence are set by hand,
    // and the estimate is the unit's true position. The boat's plot must exist.
    SContact* See(SUnit* unit, uint32_t flags)
    {
        SContact* c = m_boat->GetPlot()->AddContact(unit);
        c->m_uFlags = flags;
        c->m_fPositionConfidence = 0.9f;
        c->m_estimate = unit->GetPhysicsObject()->GetGeoPosition(false);
        return c;
    }
    // Opens the map centred on the boat, at the given zoom. Recentring is switched off so the view
    // stays where it was set, and the final Refresh() creates the icons that the tests look up. An
    // earlier map is not deleted here; the caller has to do that.
    void Open(int32_t zoom)
    {
        m_map = new CMapDisplay(m_layout, "MAP", UPoint { 0, 0 }, 100);
        m_map->SetView(BOAT_LON, BOAT_LAT, zoom, 0);
        m_map->SetOwnUnit(m_boat);
        m_map->SetUnit(m_boat);
        m_map->SetRecentre(false);
        m_map->Refresh();
    }
    // False for a hidden icon and for a missing one alike. Where the difference matters, the tests
    // compare the pointer with nullptr instead.
    bool Shown(CKV2MapIcon* icon) const { return icon != nullptr && icon->IsVisible(); }

    // Declared first, so the scene is built before the other members and destroyed after them.
    kvtest::UiScene m_scene { 1024, 768 };
    TopHandler m_top;
    TestWorld m_world;
    UObjectStore m_store;
    UObjectStore* m_savedStore = nullptr;
    SEnviroMgr* m_env = nullptr;
    kvtest::MapProfile m_layout { { { "MAP/Map", "Chart" }, { "MAP/Width", "1024" },
        { "MAP/Height", "712" } } };
    AICommander m_commander;
    CMapDisplay* m_map = nullptr;
    SUnit* m_boat = nullptr;
    SUnit* m_mate = nullptr;
    SUnit* m_merchants[2] = {};
    SUnit* m_aircraft = nullptr;
    SUnitGroup* m_own = nullptr;
    SUnitGroup* m_convoy = nullptr;
    int32_t m_nextId = 1;
    int32_t m_nextGroup = 1;
};

// With all of this known, a hidden icon in a test cannot be put down to missing knowledge about
// the contact.
constexpr uint32_t SEEN_WELL = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_RANGE | CONTACT_BEARING
    | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;

TEST_F(MapDisplayTest, BelowLevelSevenOnlyTheOwnGroupShowsUnitByUnit)
{
    SContact* seen = See(m_merchants[0], SEEN_WELL);
    // The own group's boats are in the plot as every friend in sight is.
    See(m_mate, SEEN_WELL);
    struct Case
    {
        int32_t zoom;
        bool contactShown;
        bool convoyShown;
    } cases[] = { { 6, false, true }, { 7, true, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        // Each round needs a map opened at its own zoom. The pointer is null in the first round,
        // which delete accepts.
        delete m_map;
        m_map = nullptr;
        Open(c.zoom);
        EXPECT_TRUE(Shown(m_map->GetOwnIcon()));
        EXPECT_TRUE(Shown(m_map->FindUnitIcon(m_mate)));
        // The own group never shows as a group.
        EXPECT_FALSE(Shown(m_map->FindGroupIcon(m_own)));
        // The two levels are exact opposites: at 6 the convoy's group icon stands in for the ship,
        // at 7 the ship's contact icon takes over.
        EXPECT_EQ(Shown(m_map->FindContactIcon(seen)), c.contactShown);
        // A convoy whose contact is tracked shows as its group far out only.
        ASSERT_NE(m_map->FindGroupIcon(m_convoy), nullptr);
        EXPECT_EQ(Shown(m_map->FindGroupIcon(m_convoy)), c.convoyShown);
        // Tracking does not depend on the zoom; at level 7 the group icon is merely hidden while
        // its position is still followed.
        EXPECT_TRUE(m_map->FindGroupIcon(m_convoy)->m_bPositionTracked);
    }
}

TEST_F(MapDisplayTest, WithoutLimitedVisibilityEveryGroupShowsMovingOnesAsOneIcon)
{
    // The merchants are not in the plot here, so their icons can come only from this setting.
    g_realism.SetFlag(CRealismSettings::LIMITED_VISIBILITY, false);
    Open(8);
    ASSERT_TRUE(m_map->IsShowAll());
    // A stationary convoy: its ships one by one, its group icon hidden.
    EXPECT_TRUE(Shown(m_map->FindUnitIcon(m_merchants[0])));
    EXPECT_TRUE(Shown(m_map->FindUnitIcon(m_merchants[1])));
    EXPECT_FALSE(Shown(m_map->FindGroupIcon(m_convoy)));
    // Under way together: one icon for the convoy, its ships' icons gone.
    m_convoy->SetFlags(GROUP_FLAG_GROUP_MOVEMENT);
    m_map->Refresh();
    // The ships' icons are removed altogether, whereas the group icon above was only hidden while
    // the convoy stood still.
    EXPECT_EQ(m_map->FindUnitIcon(m_merchants[0]), nullptr);
    EXPECT_EQ(m_map->FindUnitIcon(m_merchants[1]), nullptr);
    EXPECT_TRUE(Shown(m_map->FindGroupIcon(m_convoy)));
}

TEST_F(MapDisplayTest, APressPicksShipsAsTargetsButNotAircraftAndCtrlMeasures)
{
    SContact* ship = See(m_merchants[0], SEEN_WELL);
    SContact* plane = See(m_aircraft, SEEN_WELL);
    Open(8);
    CKV2MapIcon* shipIcon = m_map->FindContactIcon(ship);
    CKV2MapIcon* planeIcon = m_map->FindContactIcon(plane);
    ASSERT_NE(shipIcon, nullptr);
    ASSERT_NE(planeIcon, nullptr);

    // Ctrl measures from the ship and picks nothing.
    m_map->DoLButtonDown(shipIcon, shipIcon->GetScreenPosition(), false, true);
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_MEASURE);
    EXPECT_EQ(m_map->GetSelectedIcon(), nullptr);
    m_map->DoLButtonUp(shipIcon, shipIcon->GetScreenPosition(), false, false);
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_SELECT);

    // The aircraft is tried before the ship, while nothing is selected yet. Were it the other way
    // round, a target left over from the ship would blur the result.
    m_map->DoLButtonDown(planeIcon, planeIcon->GetScreenPosition(), false, false);
    m_map->DoLButtonUp(planeIcon, planeIcon->GetScreenPosition(), false, false);
    EXPECT_EQ(m_map->GetSelectedIcon(), nullptr);
    EXPECT_EQ(g_pSubControl->GetTdcTarget(), nullptr);

    m_map->DoLButtonDown(shipIcon, shipIcon->GetScreenPosition(), false, false);
    m_map->DoLButtonUp(shipIcon, shipIcon->GetScreenPosition(), false, false);
    EXPECT_EQ(m_map->GetSelectedContact(), ship);
    EXPECT_TRUE(shipIcon->IsMarked());
    // One press does three things: it selects the contact, makes it the target and turns automatic
    // tracking on.
    EXPECT_EQ(g_pSubControl->GetTdcTarget(), ship);
    EXPECT_TRUE(g_pSubControl->IsAutoTrack());
}

TEST_F(MapDisplayTest, ADragFromTheBoatStartsACourseOverWaterAndARightClickFinishesIt)
{
    Open(8);
    const UPoint boat = m_map->GetOwnIcon()->GetScreenPosition();
    // Released before it moved more than 5 pixels: no course.
    m_map->DoLButtonDown(m_map->GetOwnIcon(), boat, false, false);
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_DRAG_COURSE);
    // Four pixels, just under the limit, so the release must count as a click on the boat and not
    // as a drag.
    const UPoint near = { boat.x + 4, boat.y };
    m_map->DoMouseOver(m_map->GetSurface(), near, true, false, false);
    m_map->DoLButtonUp(m_map->GetSurface(), near, false, false);
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_SELECT);
    EXPECT_EQ(m_map->CountWaypoints(), 0);

    // A real drag onto the open sea west of the boat: waypoint 1, plotting.
    m_map->DoLButtonDown(m_map->GetOwnIcon(), boat, false, false);
    // 120 pixels left and 40 down is a drag of about 126 pixels, far beyond the limit of 5.
    const UPoint west = { boat.x - 120, boat.y + 40 };
    m_map->DoMouseOver(m_map->GetSurface(), west, true, false, false);
    m_map->DoLButtonUp(m_map->GetSurface(), west, false, false);
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_COURSE);
    ASSERT_EQ(m_map->CountWaypoints(), 1);
    // The course stays open after the release, and the number for the next waypoint is already
    // set.
    EXPECT_EQ(m_map->GetNextNumber(), 2);

    // The right click hands the course over and the boat follows it.
    m_map->DoRButtonDown(m_map->GetSurface(), west, false, false);
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_SELECT);
    EXPECT_TRUE(g_pSubControl->IsNavigatorOn());
    int count = 0, loop = 0;
    // The caller owns the returned array, hence the delete[]. The count is read from the
    // commander, which proves that the route left the map and reached the group.
    float* route = m_commander.GetWaypointArray(&count, &loop);
    delete[] route;
    EXPECT_EQ(count, 1);
    EXPECT_GE(m_top.Count(MAP_MSG_MODE), 1);
}

TEST_F(MapDisplayTest, ZoomAndNoteModesComeAndGoWithTheirKeysAndMeasuringReadsOut)
{
    Open(8);
    m_map->PushMode(MAP_MODE_RECENTRE);
    EXPECT_TRUE(m_map->IsRecentring());
    m_map->PopMode();
    EXPECT_FALSE(m_map->IsRecentring());
    EXPECT_EQ(m_map->m_nMode, MAP_MODE_SELECT);

    // The zoom tool stops at the chart's limits.
    m_map->PushMode(MAP_MODE_ZOOM);
    // Starting at 8, five steps would lead to 13; the level has to stop at 11.
    for (int i = 0; i < 5; ++i)
        m_map->ZoomInAt(m_map->GetOwnIcon()->GetScreenPosition());
    EXPECT_EQ(m_map->m_nZoom, 11);
    m_map->PopMode();

    // Measuring: range under 10 km in metres, then the long unit.
    char text[64];
    m_map->FormatRange(850.0f, text);
    EXPECT_STREQ(text, "850 m");
    // 12000 m divided by 1852 is about 6.48, shown as a whole 6.
    m_map->FormatRange(12000.0f, text);
    EXPECT_STREQ(text, "6 nm");
    // 337.6 is rounded to 338. It also lies just past 337.5, where north begins if the circle is
    // split into eight parts.
    m_map->FormatBearing(337.6f, text);
    EXPECT_STREQ(text, "338 N");
    m_map->OnMeasure(true, UPoint { 100, 100 }, 12000.0f, 90.0f);
    ASSERT_NE(m_map->m_apReadouts[0], nullptr);
    EXPECT_STREQ(m_map->m_apReadouts[0]->GetText(), "6 nm");
    EXPECT_STREQ(m_map->m_apReadouts[1]->GetText(), "90 E");
    // Ending the measurement removes the readouts, so a null pointer means that nothing is being
    // measured.
    m_map->OnMeasure(false, UPoint { 100, 100 }, 0.0f, 0.0f);
    EXPECT_EQ(m_map->m_apReadouts[0], nullptr);
}

TEST_F(MapDisplayTest, NotesAndDroppedContactsLeaveTheirChains)
{
    m_world.AddMapNote(-8.2, 46.1, "Rendezvous");
    SContact* ship = See(m_merchants[0], SEEN_WELL);
    Open(8);
    ASSERT_EQ(m_map->CountChain(CMapDisplay::CHAIN_NOTES), 1);
    CKV2MapIcon* note = m_map->GetChain(CMapDisplay::CHAIN_NOTES);
    EXPECT_STREQ(note->GetNote(), "Rendezvous");
    m_map->DoRButtonDown(note, note->GetScreenPosition(), false, false);
    EXPECT_EQ(m_top.Count(MAP_MSG_NOTE_MENU), 1);
    // The call names no note: it acts on the one the right click before it was made on, so that
    // click must come first.
    m_map->DeleteNoteUnderMenu();
    EXPECT_EQ(m_map->CountChain(CMapDisplay::CHAIN_NOTES), 0);
    // Starting at -1 shows that the 0 was really written by the call. The note must be gone from
    // the world too, or it would return with the next map.
    int notes = -1;
    m_world.GetMapNotes(notes);
    EXPECT_EQ(notes, 0);

    // A renewed plot without the ship takes its icon away.
    ASSERT_NE(m_map->FindContactIcon(ship), nullptr);
    SPlot empty;
    m_map->RenewContacts(&empty);
    // The contact itself still exists in the boat's plot, so the pointer remains valid for the
    // lookup; only its icon has gone.
    EXPECT_EQ(m_map->FindContactIcon(ship), nullptr);
}

TEST_F(MapDisplayTest, ASightingReportShowsUntilItsGroupBecomesAContact)
{
    AIBaseSightingReport sighting;
    // The report places the convoy at +0.2 and +0.1 degrees, while its ships are near +0.1 and
    // +0.05. The position check below therefore proves that the icon follows the report and not
    // the real ships.
    sighting.fLongitude = (float)(BOAT_LON + 0.2);
    sighting.fLatitude = (float)(BOAT_LAT + 0.1);
    sighting.nClass = 2;
    sighting.pGroup = m_convoy;
    g_pSubControl->AddSighting(&sighting);
    Open(8);
    CKV2MapIcon* report = m_map->FindReportIconById(m_convoy->GetID());
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(Shown(report));
    // The report stores single precision, so the longitude is compared with a small tolerance.
    EXPECT_NEAR(report->m_dLongitude, BOAT_LON + 0.2, 1e-4);
    // The boat sees a merchant of the convoy: the report's icon goes.
    See(m_merchants[1], SEEN_WELL);
    // Seeing one ship of the group is enough to replace the report, but the map notices it only on
    // a refresh.
    m_map->Refresh();
    EXPECT_EQ(m_map->FindReportIconById(m_convoy->GetID()), nullptr);
    EXPECT_NE(m_map->FindGroupIcon(m_convoy), nullptr);
}

} // namespace
