// ctest-resource-lock: game-data
// The charts station over the bundled convoy mission with the Type VIIC and
// her tubes: a torpedo's icon leaves the chart with its track, and once the
// player has left the boat the chart follows the boat's command lock.
#include <gtest/gtest.h>

#include "charts/CCharts.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CMapNoteRecord.h"
#include "charts/CWayPtOvly.h"
#include "engine/PNetwork.h"
#include "engine/TPtrMgr.h"
#include "sim/realism/CRealismSettings.h"
#include "support/TorpedoStations.h"
#include "ui/IEdCntr.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SWorldEvent.h"

namespace {

constexpr uint32_t SEEN_WELL = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_RANGE | CONTACT_BEARING
    | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;

// A session that only counts the map notes handed to it.
class NoteCounter : public PNetwork
{
public:
    bool HandleEvent(void*, SUnit*, int32_t eventId, intptr_t) override
    {
        notes += eventId == CHARTS_NOTE_EVENT;
        return true;
    }
    int notes = 0;
};

class ChartsInTheMission : public kvtest::TorpedoStationTest
{
protected:
    void SetUp() override
    {
        // The models' pointer table, before the screens bring their own.
        m_pModelPtrs = g_pPtrMgr;
        kvtest::TorpedoStationTest::SetUp();
        CCharts::ResetStatics();
        g_realism.Reset();
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        m_savedTop = g_pTopHandler;
    }
    void TearDown() override
    {
        g_pTopHandler = m_savedTop;
        CloseStation();
        CCharts::ResetStatics();
        CKV2MapIcon::FreeIconTable();
        CWayPtOvly::ReleaseIcons();
        g_realism.Reset();
        kvtest::TorpedoStationTest::TearDown();
    }
    // The charts open, on top of the handlers: the boat's messages reach them.
    CCharts& OpenCharts()
    {
        CloseStation();
        auto* charts = new CCharts(nullptr, nullptr, &m_camera);
        charts->m_bNoSlidingPanels = true;
        m_station = charts;
        EXPECT_TRUE(charts->Create(nullptr));
        g_pTopHandler = charts;
        return *charts;
    }
    CMapDisplay& Map() { return *static_cast<CCharts*>(m_station)->GetMap(); }
    // The boat's plot holds one of the convoy's merchants, well seen.
    SContact* SeeTheConvoy()
    {
        SUnit* tamar = m_world->FindUnit(1);
        SContact* c = m_boat->GetPlot()->AddContact(tamar);
        c->m_uFlags = SEEN_WELL;
        c->m_fPositionConfidence = 0.9f;
        c->m_estimate = tamar->GetPhysicsObject()->GetGeoPosition(false);
        return c;
    }
    void Press(CKV2MapIcon* icon)
    {
        Map().DoLButtonDown(icon, icon->GetScreenPosition(), false, false);
        Map().DoLButtonUp(icon, icon->GetScreenPosition(), false, false);
    }

    IHandler* m_savedTop = nullptr;
    TPtrMgr* m_pModelPtrs = nullptr;
};

TEST_F(ChartsInTheMission, ATorpedosIconLeavesTheChartWhenItsTrackEnds)
{
    CCharts& charts = OpenCharts();
    // The torpedo's model is the world's: made on the models' engine and
    // pointer table, it goes with the world.
    BEngine* screens = g_pEngine;
    TPtrMgr* screenPtrs = g_pPtrMgr;
    g_pEngine = m_pModelEngine;
    g_pPtrMgr = m_pModelPtrs;
    Boat().SelectTube(0);
    Boat().FireTorpedo();
    kvtest::RunWorld(*m_world, 0.1f, 1);
    Boat().Update();
    g_pEngine = screens;
    g_pPtrMgr = screenPtrs;
    ASSERT_EQ(1, Boat().GetTrackCount());
    SUnit* torpedo = Boat().GetTrack(0).pTorpedo;
    ASSERT_NE(nullptr, torpedo);
    charts.DoUpdate();
    ASSERT_NE(nullptr, Map().FindUnitIcon(torpedo)) << "the torpedo runs on the chart";

    // Her run over, the torpedo leaves the world: the boat ends her track
    // and the chart takes her icon away.
    SWorldEvent leaves;
    leaves.m_nKind = WORLD_EVENT_UNIT_LEAVES;
    leaves.m_pSubject = torpedo;
    Boat().OnWorldEvent(&leaves);
    EXPECT_EQ(0, Boat().GetTrackCount());
    EXPECT_EQ(nullptr, Map().FindUnitIcon(torpedo));
}

TEST_F(ChartsInTheMission, OnceThePlayerHasLeftTheBoatTheChartOnlyWatches)
{
    // Before: a press on the merchant makes her the target.
    SContact* merchant = SeeTheConvoy();
    OpenCharts();
    Map().SetZoom(8);
    Map().Refresh();
    CKV2MapIcon* icon = Map().FindContactIcon(merchant);
    ASSERT_NE(nullptr, icon);
    Press(icon);
    EXPECT_EQ(merchant, Boat().GetTdcTarget());

    // The player leaves the boat (the results screen's command): the boat's
    // part in the mission is over.
    Boat().SetTdcTarget(nullptr);
    Boat().Suspend(true);
    ASSERT_TRUE(Boat().IsSuspended());
    g_realism.SetFlag(CRealismSettings::LIMITED_VISIBILITY, true);
    CCharts& charts = OpenCharts();
    EXPECT_EQ(1, Map().m_bShowAll) << "everything shows, though visibility is limited";
    Map().SetZoom(8);
    Map().Refresh();
    icon = Map().FindContactIcon(merchant);
    if (icon == nullptr)
        icon = Map().FindUnitIcon(merchant->GetUnit());
    ASSERT_NE(nullptr, icon);
    Press(icon);
    EXPECT_EQ(nullptr, Boat().GetTdcTarget()) << "no target is picked";
    EXPECT_EQ(nullptr, Map().GetSelectedIcon());

    // A course of the chart stays as it stands: plotting does not clear it
    // and going back to selecting reads no course from the boat.
    ASSERT_NE(nullptr, Map().AddWaypoint(-14.2, 45.9, 1));
    Map().SetMode(MAP_MODE_COURSE);
    EXPECT_EQ(1, Map().CountWaypoints());
    Map().SetMode(MAP_MODE_SELECT);
    EXPECT_EQ(1, Map().CountWaypoints());

    // In a multiplayer session a note stays on this chart: the boat sends
    // nothing.
    NoteCounter session;
    session.m_bStarted = true;
    g_pNetwork = &session;
    charts.OpenNoteEditor(UPoint { 400, 300 });
    ASSERT_NE(nullptr, charts.GetNoteDialog());
    static_cast<IEdCntr*>(charts.GetNoteDialog()->FindControl(CHARTS_NOTE_EDIT))->SetText("Rescue here");
    charts.PostNote();
    g_pNetwork = nullptr;
    EXPECT_EQ(0, session.notes);
    EXPECT_EQ(1, Map().CountChain(CMapDisplay::CHAIN_NOTES));
    EXPECT_EQ(nullptr, charts.GetNoteDialog());
}

} // namespace
