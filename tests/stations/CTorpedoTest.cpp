// ctest-resource-lock: game-data
// The torpedo director station and the torpedo-data side panel on the
// bundled mission's Type VIIC: what they show of the boat, what their
// controls order, the partner messages that keep the two in step, and the
// run timers of the torpedoes in the water.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "engine/UNumberedProfile.h"
#include "sim/station/CSlidingPanel.h"
#include "stations/CSlidingTDC.h"
#include "stations/CTorpedo.h"
#include "stations/CTorpedoLoad.h"
#include "support/ScratchFolder.h"
#include "support/TorpedoStations.h"
#include "systems/SProjectile.h"
#include "systems/SSystem.h"
#include "systems/SWeapon.h"
#include "ui/IClickMenu.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"

namespace {

constexpr float PI = 3.14159265f;

class TorpedoDirector : public kvtest::TorpedoStationTest
{
protected:
    CTorpedo& Station() { return Open<CTorpedo>(); }
    // The side panel of kind 1 opened pinned over the station, as key W does.
    CSlidingTDC& Panel()
    {
        CStation::OpenSlidingPanel(SLIDING_PANEL_TDC, true);
        auto* panel = dynamic_cast<CSlidingTDC*>(CStation::GetSlidingPanel());
        EXPECT_NE(nullptr, panel);
        return *panel;
    }
    static void Turn(IDialog& dialog, int32_t id, int32_t state)
    {
        IControl* control = dialog.FindControl(id);
        ASSERT_NE(nullptr, control) << id;
        control->SetStateQuietly(state);
        dialog.DoControlActuate(id);
    }
    void GoManual()
    {
        Boat().SetTdcAutomatic(false);
        ASSERT_FALSE(Boat().IsTdcAutomatic());
    }
};

// Five tubes: five lights and five choices; the sixth light and its plate
// are hidden. Automatic mode: the four manual dials are out of use.
TEST_F(TorpedoDirector, ShowsTheBoatsTubesAndStartsAutomatic)
{
    ASSERT_EQ(5, Boat().GetTubeCount());
    CTorpedo& tdc = Station();
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(i < 5, tdc.m_pReadyLights[i]->IsVisible()) << i;
        IOverlay* plate = tdc.FindOverlay(CTorpedo::ID_TUBE_PANEL + i);
        ASSERT_NE(nullptr, plate);
        EXPECT_EQ(i < 5, plate->IsVisible()) << i;
    }
    auto* tubes = dynamic_cast<ITextCycle*>(tdc.m_pTubeSelect);
    ASSERT_NE(nullptr, tubes);
    EXPECT_EQ(5, tubes->GetItems().GetCount());
    EXPECT_EQ(0, tdc.m_pAuto->GetState());
    for (IControl* dial : { tdc.m_pTargetHeading, tdc.m_pTargetBearing, tdc.m_pRange, tdc.m_pSpeed })
        EXPECT_FALSE(dial->IsEnabled());
    EXPECT_TRUE(tdc.m_pAngleOffset->IsEnabled()) << "the offset is set in both modes";
}

// The ready lights follow the tube states: green loaded, red while loading
// or unloading, clear otherwise.
TEST_F(TorpedoDirector, ReadyLightsFollowTheTubes)
{
    CTorpedo& tdc = Station();
    Boat().m_aTubes[1].pWeapon->m_aGunStateCells[(size_t)Boat().m_aTubes[1].nGun].m_uState
        |= GUN_STATE_LOADING;
    tdc.DoUpdate();
    for (int32_t i = 0; i < 5; ++i) {
        URect uv;
        tdc.m_pReadyLights[i]->GetUVPixels(uv);
        const URect& want = tdc.m_LightUVs.ForState(i, Boat().GetTubeState(i));
        EXPECT_EQ(kvtest::RectText(want), kvtest::RectText(uv)) << i;
    }
    URect loaded;
    tdc.m_pReadyLights[0]->GetUVPixels(loaded);
    EXPECT_EQ(kvtest::RectText(tdc.m_LightUVs.aGreen[0]), kvtest::RectText(loaded));
}

// A layout whose light table lacks keys (a modder's, cut short) leaves
// those lights on an empty rectangle, never on what the memory held before.
TEST(TorpedoDirectorLights, KeysTheLayoutLacksLeaveEmptyRectangles)
{
    kvtest::ScratchFolder folder;
    folder.Write("Lights.DSF", "[UVS]\nGreen1=0,0,40,40\nRed6=40,0,80,40\n");
    UNumberedProfile profile(folder.Path(), "Lights.DSF");
    ASSERT_TRUE(profile.Open());
    alignas(CTdcShared::LightUVs) unsigned char stale[sizeof(CTdcShared::LightUVs)];
    std::memset(stale, 0xAB, sizeof stale);
    auto* uvs = new (stale) CTdcShared::LightUVs;
    uvs->Read(profile);
    EXPECT_EQ("0,0,40,40", kvtest::RectText(uvs->aGreen[0]));
    EXPECT_EQ("40,0,80,40", kvtest::RectText(uvs->aRed[5]));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_EQ("0,0,0,0", kvtest::RectText(uvs->aGreen[i]));
        }
        if (i < 5) {
            EXPECT_EQ("0,0,0,0", kvtest::RectText(uvs->aRed[i]));
        }
        EXPECT_EQ("0,0,0,0", kvtest::RectText(uvs->aClear[i]));
    }
    uvs->~LightUVs();
}

// The angle offset dial: its state becomes the shared offset and the gyro
// offset, the dial snaps to the offset, and the partner hears of it.
TEST_F(TorpedoDirector, AngleOffsetDialSetsTheOffsetAndSnaps)
{
    CTorpedo& tdc = Station();
    // Without a panel above it the station is the top handler, and the
    // partner messages go down the stack.
    CStation::ResetStatics();
    ASSERT_EQ(&tdc, g_pTopHandler);
    const struct
    {
        int32_t state;
        int32_t offset;
        int32_t snapped;
    } cases[] = { { 180, 24, 180 }, { -180, -24, -180 }, { 176, 23, 173 } };
    for (const auto& c : cases) {
        const int before = m_below.counts[CTdcShared::MSG_OFFSET];
        Turn(tdc, CTorpedo::ID_ANGLE_OFFSET, c.state);
        EXPECT_EQ(c.offset, CTdcShared::GetInputs().nOffset) << c.state;
        EXPECT_NEAR(c.offset * PI / 180.0f, Boat().GetGyroOffset(), 1e-5f) << c.state;
        EXPECT_EQ(c.snapped, tdc.m_pAngleOffset->GetState()) << c.state;
        EXPECT_EQ(before + 1, m_below.counts[CTdcShared::MSG_OFFSET]) << "down the stack to the partner";
    }
}

// In manual, the dials are the director's inputs; in automatic their
// actuations are ignored.
TEST_F(TorpedoDirector, ManualDialsAreTheDirectorsInputs)
{
    CTorpedo& tdc = Station();
    CStation::ResetStatics();
    Turn(tdc, CTorpedo::ID_RANGE, -160);
    EXPECT_NEAR(1000.0f, CTdcShared::GetInputs().fRange, 1e-3f) << "automatic: the dial is not an input";

    GoManual();
    tdc.DoMessage(0, CTdcShared::MSG_AUTOMATIC, 0, 0);
    EXPECT_EQ(1, tdc.m_pAuto->GetState());
    EXPECT_TRUE(tdc.m_pRange->IsEnabled());
    Turn(tdc, CTorpedo::ID_RANGE, -160);
    EXPECT_NEAR(6853.6f, CTdcShared::GetInputs().fRange, 0.1f);
    EXPECT_NEAR(6853.6f, Boat().m_fTdcRange, 0.1f);
    Turn(tdc, CTorpedo::ID_TARGET_HEADING, 90);
    EXPECT_NEAR(PI / 2.0f, CTdcShared::GetInputs().fHeading, 1e-5f);
    EXPECT_NEAR(PI / 2.0f, Boat().m_fTdcHeading, 1e-5f);
    Turn(tdc, CTorpedo::ID_SPEED, -36);
    EXPECT_NEAR(55.0f, CTdcShared::GetInputs().fSpeed, 0.01f);
    EXPECT_EQ(1, m_below.counts[CTdcShared::MSG_RANGE]);
    EXPECT_EQ(1, m_below.counts[CTdcShared::MSG_HEADING]);
    EXPECT_EQ(1, m_below.counts[CTdcShared::MSG_SPEED]);
}

// A damaged director refuses automatic: the button goes back to manual and
// the dials stay in use; a repair puts it back to automatic.
TEST_F(TorpedoDirector, DamagedDirectorStaysManual)
{
    CTorpedo& tdc = Station();
    SSystem* director = Boat().GetSystemObject(SUB_SYS_TORPEDO_DIRECTOR);
    ASSERT_NE(nullptr, director);
    director->SetCondition(0.3f);
    tdc.DoMessage(0, SUB_MSG_SYSTEM_DAMAGED, SUB_SYS_TORPEDO_DIRECTOR, 0);
    EXPECT_EQ(1, tdc.m_pAuto->GetState());
    Turn(tdc, CTorpedo::ID_AUTO, 0);
    EXPECT_EQ(1, tdc.m_pAuto->GetState()) << "the refusal leaves the button at manual";
    EXPECT_FALSE(CTdcShared::IsAutomatic());
    EXPECT_TRUE(tdc.m_pRange->IsEnabled());
    EXPECT_EQ(0, m_below.counts[CTdcShared::MSG_AUTOMATIC]);

    director->SetCondition(1.0f);
    tdc.DoMessage(0, SUB_MSG_SYSTEM_REPAIRED, SUB_SYS_TORPEDO_DIRECTOR, 0);
    EXPECT_EQ(0, tdc.m_pAuto->GetState());
    EXPECT_TRUE(CTdcShared::IsAutomatic());
    EXPECT_FALSE(tdc.m_pRange->IsEnabled());
}

// The station and the panel share one set of inputs: a change on either
// shows on the other at once.
TEST_F(TorpedoDirector, StationAndPanelKeepEachOtherInStep)
{
    GoManual();
    CTorpedo& tdc = Station();
    CSlidingTDC& panel = Panel();
    ASSERT_EQ(&panel, g_pTopHandler) << "the panel lies above the station";
    EXPECT_EQ(1, panel.m_pAuto->GetState());

    // Station to panel: straight to the top handler.
    Turn(tdc, CTorpedo::ID_RANGE, -160);
    EXPECT_EQ(-160, panel.m_pRange->GetState());
    Turn(tdc, CTorpedo::ID_ANGLE_OFFSET, 30);
    EXPECT_EQ(4, CTdcShared::GetInputs().nOffset);
    EXPECT_EQ(20, panel.m_pAngleOffset->GetState()) << "5 degrees a degree on the panel";

    // Panel to station: down the stack.
    Turn(panel, CSlidingTDC::ID_TARGET_BEARING, 45);
    EXPECT_EQ(45, tdc.m_pTargetBearing->GetState());
    Turn(panel, CSlidingTDC::ID_ANGLE_OFFSET, -3);
    EXPECT_EQ(-1, CTdcShared::GetInputs().nOffset);
    EXPECT_EQ(-5, panel.m_pAngleOffset->GetState());
    EXPECT_EQ(-7, tdc.m_pAngleOffset->GetState());
    Turn(panel, CSlidingTDC::ID_ANGLE_OFFSET, 3);
    EXPECT_EQ(0, CTdcShared::GetInputs().nOffset);
    EXPECT_EQ(0, tdc.m_pAngleOffset->GetState());

    // The automatic switch, both ways.
    Turn(panel, CSlidingTDC::ID_AUTO, 0);
    EXPECT_TRUE(CTdcShared::IsAutomatic());
    EXPECT_EQ(0, tdc.m_pAuto->GetState());
    Turn(tdc, CTorpedo::ID_AUTO, 1);
    EXPECT_EQ(1, panel.m_pAuto->GetState());
    EXPECT_TRUE(panel.m_pRange->IsEnabled());
}

// The panel over a 5-tube boat shows five lights, also after being hidden
// and shown again; a panel opened later shows the inputs as they are.
TEST_F(TorpedoDirector, PanelShowsTheBoatsLightsAndTheSharedInputs)
{
    GoManual();
    CTdcShared::GetInputs().fRange = CTdcShared::DialToRange(-160);
    Station();
    CSlidingTDC& panel = Panel();
    EXPECT_EQ(-160, panel.m_pRange->GetState());
    panel.Show(false);
    panel.Show(true);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(i < 5, panel.m_pReadyLights[i]->IsVisible()) << i;
}

// One red hand per torpedo running, each at its own time left; a track's
// end takes its hand, and the station shows the running ones again when it
// is opened anew.
TEST_F(TorpedoDirector, RunTimersShowEachTorpedoInTheWater)
{
    AddTrack(7, 120.0f, 30.0f);
    CTorpedo& tdc = Station();
    ASSERT_EQ(1, tdc.m_Timers.GetCount()) << "a torpedo fired before the station opened";
    tdc.DoUpdate();
    EXPECT_NEAR(0.7854f, tdc.m_Timers.GetHand(0)->m_fAngle, 1e-3f);

    for (int32_t serial = 8; serial < 8 + 11; ++serial) {
        AddTrack(serial, 200.0f, static_cast<float>(serial));
        tdc.DoMessage(0, SUB_MSG_TRACK_ADDED, serial, 0);
    }
    ASSERT_EQ(MAX_TORPEDO_TIMERS, tdc.m_Timers.GetCount());
    tdc.DoUpdate();
    for (int32_t i = 1; i < MAX_TORPEDO_TIMERS; ++i)
        EXPECT_NEAR(
            (200.0f - (7 + i)) * CTdcShared::TIMER_PER_SECOND, tdc.m_Timers.GetHand(i)->m_fAngle, 1e-3f);
    // The boat's table runs further than the dial has hands.
    tdc.DoMessage(0, SUB_MSG_TRACK_ADDED, 40, 0);
    EXPECT_EQ(MAX_TORPEDO_TIMERS, tdc.m_Timers.GetCount());

    tdc.DoMessage(0, SUB_MSG_TRACK_ENDED, 9, 0);
    ASSERT_EQ(MAX_TORPEDO_TIMERS - 1, tdc.m_Timers.GetCount());
    EXPECT_EQ(8, tdc.m_Timers.GetKey(1));
    EXPECT_EQ(10, tdc.m_Timers.GetKey(2)) << "the order is kept";
    tdc.DoMessage(0, SUB_MSG_TRACK_ENDED, 99, 0);
    EXPECT_EQ(MAX_TORPEDO_TIMERS - 1, tdc.m_Timers.GetCount()) << "an unknown key changes nothing";

    CTorpedo& again = Station();
    EXPECT_EQ(MAX_TORPEDO_TIMERS, again.m_Timers.GetCount()) << "one per track the boat still has";
}

// The view survives leaving the station and coming back; the manual dials
// show the shared inputs again.
TEST_F(TorpedoDirector, ReopenedStationKeepsItsViewAndInputs)
{
    GoManual();
    CTorpedo& tdc = Station();
    Turn(tdc, CTorpedo::ID_TARGET_HEADING, -100);
    tdc.m_fYaw = 1.25f;
    tdc.m_fDistance = 80.0f;
    CloseStation();
    EXPECT_EQ(1.25f, CTorpedo::GetSavedView().fYaw);
    CSimModule* module = CreateTorpedoStation(MODULE_TORPEDO, false, &m_camera, nullptr, nullptr);
    auto* reopened = dynamic_cast<CTorpedo*>(module);
    ASSERT_NE(nullptr, reopened);
    m_station = reopened;
    EXPECT_EQ(1.25f, reopened->m_fYaw);
    EXPECT_EQ(80.0f, reopened->m_fDistance);
    ASSERT_TRUE(reopened->Create(nullptr));
    EXPECT_EQ(-100, reopened->m_pTargetHeading->GetState());
}

} // namespace

namespace {

class TorpedoAttack : public TorpedoDirector
{
protected:
    TorpedoAttack() { m_bScreens = false; }
};

// The automatic solution at work: the steamer marked and locked, the
// director follows her and a press of FIRE sends a torpedo that closes
// her, its timer hand on the dial.
TEST_F(TorpedoAttack, AutomaticSolutionFiresAtASteamer)
{
    SUnit* steamer = nullptr;
    for (int i = 0; i < m_world->GetUnitCount() && steamer == nullptr; ++i)
        if (m_world->GetUnit(i)->GetType() == UNIT_TYPE_MERCHANT && m_world->GetUnit(i)->GetPhysicsObject())
            steamer = m_world->GetUnit(i);
    ASSERT_NE(nullptr, steamer);
    // 1500 m abeam of her, bow toward her track (west), so that the solution
    // lies well inside the bow tubes' gyro angles whatever her speed.
    SObject* body = m_boat->GetPhysicsObject();
    const RVector3 at = steamer->GetPhysicsObject()->GetLocalPosition();
    body->SetLocalPosition(RVector3(at.x + 1500.0f, 0.0f, at.z));
    body->SetOrientation(RVector3(0.0f, 4.712389f, 0.0f));
    body->SetFlags(OBJ_FLAG_SURFACED);
    SContact* contact = m_boat->GetPlot()->AddContact(steamer);
    ASSERT_NE(nullptr, contact);
    contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE | CONTACT_TYPE_KNOWN;
    contact->m_fPositionConfidence = 1.0f;
    Boat().SetTdcTarget(contact);
    Boat().SetAutoTrack(true);
    kvtest::RunWorld(*m_world, 2.0f, 1);

    CTorpedo& tdc = Station();
    tdc.DoUpdate();
    // About 1500 m on the range dial, 0.0005093189 rad a metre.
    EXPECT_NEAR(CTdcShared::AngleToDial(1500.0f * CTdcShared::RANGE_PER_METRE), tdc.m_pRange->GetState(), 2);
    int32_t tube = 0;
    if (!Boat().IsWithinGyroLimit(tube))
        tube = Boat().GetFirstAftTube();
    ASSERT_TRUE(Boat().IsWithinGyroLimit(tube));
    tdc.m_pTubeSelect->SetStateQuietly(tube);
    tdc.DoControlActuate(CTorpedo::ID_TUBE_SELECT);
    EXPECT_EQ(tube, Boat().GetSelectedTube());

    tdc.DoControlActuate(CTorpedo::ID_FIRE);
    SProjectile* torpedo = Boat().GetTubeWeapon(tube)->GetLastProjectile();
    ASSERT_NE(nullptr, torpedo) << "the tube fired";
    Boat().RebuildTracks();
    IHandler::DispatchMessages();
    ASSERT_EQ(1, tdc.m_Timers.GetCount());
    SUnit* run = torpedo->GetOrdnanceUnit();
    ASSERT_NE(nullptr, run);
    auto gap = [&] {
        double range = 0.0, bearing = 0.0;
        run->GetPhysicsObject()->GetGeoPosition(true).GetRangeAndBearing2D(
            steamer->GetPhysicsObject()->GetGeoPosition(true), &range, &bearing);
        return range;
    };
    kvtest::RunWorld(*m_world, 2.0f, 1);
    const double early = gap();
    kvtest::RunWorld(*m_world, 20.0f, 1);
    IHandler::DispatchMessages();
    EXPECT_LT(gap(), early - 200.0) << "the torpedo runs at the steamer";
}

} // namespace

namespace {

class TorpedoStationsAt800 : public TorpedoDirector
{
protected:
    TorpedoStationsAt800() { m_nWidth = 800; }
};

// The 800 x 600 layouts hold every element the stations look for, placed
// at their own size.
TEST_F(TorpedoStationsAt800, EveryLayoutOpens)
{
    CTorpedo& tdc = Station();
    EXPECT_NEAR(500.0f, tdc.m_pSubHeading->m_afCentre[0], 1.0f) << "the gyro dial at 640 x 0.78125";
    CSlidingTDC& panel = Panel();
    EXPECT_TRUE(panel.m_pReadyLights[4]->IsVisible());
    EXPECT_FALSE(panel.m_pReadyLights[5]->IsVisible());
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    room.SwitchPage(2);
    EXPECT_EQ(2, room.m_nPage);
    room.SwitchPage(1);
    EXPECT_TRUE(room.FindOverlay(CTorpedoLoad::ID_TUBE_STATE)->IsVisible());
}

} // namespace

namespace {

// Key W opens the torpedo-data panel over any station, and nothing on a
// boat without tubes.
TEST_F(TorpedoDirector, KeyWOpensThePanelOnlyWithTubes)
{
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    const int32_t tubes = Boat().m_nTubes;
    Boat().m_nTubes = 0;
    room.DoKeyDown(17, false, false);
    EXPECT_NE(SLIDING_PANEL_TDC, CStation::GetSlidingPanelKind());
    Boat().m_nTubes = tubes;
    room.DoKeyDown(17, false, false);
    EXPECT_EQ(SLIDING_PANEL_TDC, CStation::GetSlidingPanelKind());
    ASSERT_NE(nullptr, dynamic_cast<CSlidingTDC*>(CStation::GetSlidingPanel()));
    EXPECT_TRUE(CStation::GetSlidingPanel()->m_bVisible);
}

} // namespace
