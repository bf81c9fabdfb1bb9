// ctest-resource-lock: game-data
// The control room over the Type VIIC of the bundled convoy mission on the
// null device: its dial scales, the orders its dials and switches give the
// boat, and what its gauges show of the boat each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/PClock.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/CDialSelect.h"
#include "stations/CDiveBubble.h"
#include "stations/CNavigation.h"
#include "stations/CSlidingNav.h"
#include "stations/Stations.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "support/UiScene.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"

namespace {

constexpr float DEG = 3.1415927f / 180.0f;
// The open water's entries at the head of the terrain's elevation table.
constexpr int WATER_DEPTH_CLASSES = 32;

TEST(NavigationScales, DialsTurnOneDegreeAMetreAndHoldTheirEnds)
{
    // Depth dial states and the depths they order (offset 0 and 4 m).
    const struct
    {
        int32_t state;
        float offset;
        float depth;
    } orders[] = {
        { 100, 0.0f, 100.0f },
        { 100, 4.0f, 96.0f },
        { 2, 4.0f, 0.0f }, // never above the surface
        { -1, 0.0f, 0.0f },
        { -20, 0.0f, 0.0f },
        { -31, 0.0f, 0.0f },
        { -32, 0.0f, 328.0f }, // further round is the far end of the dial
        { -40, 0.0f, 320.0f },
        { 180, 0.0f, 180.0f },
    };
    for (const auto& o : orders)
        EXPECT_NEAR(CNavigation::DialToDepth(o.state, o.offset), o.depth, 0.05f) << o.state;
    for (const float depth : { 0.0f, 15.0f, 100.0f, 220.0f, 300.0f })
        EXPECT_EQ(CNavigation::DepthToDial(depth), static_cast<int32_t>(depth)) << depth;
    EXPECT_EQ(CNavigation::DepthToDial(-5.0f), 0);

    // The helm panel's dial keeps out of the band below its zero.
    const int32_t held[][2] = { { -45, -60 }, { -10, 0 }, { -1, 0 }, { -30, 0 }, { -31, -60 }, { -59, -60 },
        { -60, -60 }, { -61, -61 }, { 0, 0 }, { 45, 45 } };
    for (const auto& h : held)
        EXPECT_EQ(CSlidingNav::HoldDepthDial(h[0]), h[1]) << h[0];
    EXPECT_NEAR(CNavigation::DialToDepth(CSlidingNav::HoldDepthDial(-45), 0.0f), 300.0f, 0.05f);

    // Rudder: 135 degrees of dial for 40 of rudder, held at the stops.
    const int32_t rudder[][2] = { { 150, 40 }, { 135, 40 }, { -135, -40 }, { -400, -40 }, { 0, 0 } };
    for (const auto& r : rudder)
        EXPECT_NEAR(CNavigation::DialToRudder(r[0]), r[1] * DEG, 1e-5f) << r[0];
    EXPECT_NEAR(CNavigation::DialToRudder(27), 8.0f * DEG, 1e-5f);
    EXPECT_EQ(CNavigation::ClampRudderDial(150), 135);

    // Needles: 22 units of speed x 1.8 over 252 degrees, stores over 249.
    EXPECT_NEAR(CNavigation::SpeedNeedle(22.0f / 1.8f), 252.0f * DEG, 1e-4f);
    EXPECT_NEAR(CNavigation::StoreNeedle(1.0f), 249.0f * DEG, 1e-5f);
    EXPECT_NEAR(CNavigation::DepthNeedle(150.0f), 150.0f * DEG, 1e-4f);
    // The bubble reaches the end of its vial at 80 degrees of pitch.
    EXPECT_FLOAT_EQ(CNavigation::InclinometerValue(80.0f * DEG), -1.0f);
    EXPECT_FLOAT_EQ(CNavigation::InclinometerValue(95.0f * DEG), -1.0f);
    EXPECT_NEAR(CNavigation::InclinometerValue(-40.0f * DEG), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(CNavigation::InclinometerValue(0.0f), 0.0f);
}

class NavigationStation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nGameState = 0;
        g_realism.Reset();
        CSubControl::ResetStatics();
        m_world = kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        for (int i = 0; i < m_world->GetUnitCount() && m_boat == nullptr; ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == "Type VIIC")
                m_boat = m_world->GetUnit(i);
        ASSERT_NE(nullptr, m_boat);
        m_boat->SetHumanControlled(true);
        m_body = dynamic_cast<SObjectSubmarine*>(m_boat->GetPhysicsObject());
        ASSERT_NE(nullptr, m_body);
        g_pWorld = m_world;
        // The interface on its own null engine over the models' one.
        m_pModelEngine = g_pEngine;
        m_ui = std::make_unique<kvtest::UiScene>(800, 600);
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pSoundCtl = &m_sound;
        g_pSubControl = new CSubControl(m_boat, nullptr);
        RegisterStations();
        CStation::ResetStatics();
        m_station = new CNavigation(nullptr, nullptr, &m_camera);
        m_station->m_bNoSlidingPanels = true;
        ASSERT_TRUE(m_station->Create(nullptr));
    }
    void TearDown() override
    {
        if (m_station != nullptr) {
            m_station->Close();
            IHandler::DispatchMessages();
            delete m_station;
        }
        CStation::ResetStatics();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        PClock::SetStepped(false);
        m_ui.reset();
        g_pEngine = m_pModelEngine;
        g_nGameState = 0;
        g_realism.Reset();
        // The world tells the top handler of the units it lets go.
        g_pTopHandler = &m_afterStation;
        if (m_world != nullptr)
            kvtest::ReleaseMission(m_world);
        g_pWorld = nullptr;
        g_pTopHandler = nullptr;
    }
    CSubControl& Boat() { return *g_pSubControl; }
    // The player turns a control to a state; the station hears it.
    void Turn(int32_t id, int32_t state)
    {
        IControl* control = m_station->FindControl(id);
        ASSERT_NE(control, nullptr) << id;
        control->SetState(state, false);
        m_station->DoControlActuate(id);
    }
    int32_t State(int32_t id) { return m_station->FindControl(id)->GetState(); }
    void PlaceAt(float depth)
    {
        RVector3 p = m_body->GetLocalPosition();
        p.y = -depth;
        m_body->SetLocalPosition(p);
        if (depth > m_body->MinSubmergedDepth())
            m_body->m_uFlags &= ~OBJ_FLAG_SURFACED;
        else
            m_body->m_uFlags |= OBJ_FLAG_SURFACED;
    }
    SPropSeaDieselElec* Plant() const { return dynamic_cast<SPropSeaDieselElec*>(m_boat->GetPropulsion()); }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    TempFolder m_cache;
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_cache.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    SObjectSubmarine* m_body = nullptr;
    BEngine* m_pModelEngine = nullptr;
    std::unique_ptr<kvtest::UiScene> m_ui;
    CSoundCtl m_sound;
    RCamera m_camera;
    CNavigation* m_station = nullptr;
    IHandler m_afterStation;
};

TEST_F(NavigationStation, TheLayoutGivesEveryGaugeAndTheBands)
{
    CNavigation& nav = *m_station;
    EXPECT_NE(nav.m_pDiveBubble, nullptr);
    EXPECT_TRUE(nav.m_pDiveBubble->HasImage());
    EXPECT_FLOAT_EQ(nav.m_fDepthGaugeRadiusIn, std::round(112 * 0.78125f));
    for (ILineStrip* band : nav.m_apDepthBands) {
        ASSERT_NE(band, nullptr);
        EXPECT_TRUE(band->IsVisible());
        EXPECT_GT(band->m_nPointsPerStrip, 2);
    }
    // Test depth 220 m: green to 146.5 m, yellow to 220, red to 300.
    const float dial = 5.235988f;
    const auto points
        = [dial](float metres) { return 2 * (1 + static_cast<int32_t>(64 * (metres / 300 * dial) / dial)); };
    EXPECT_EQ(nav.m_apDepthBands[0]->m_nPointsPerStrip, points(0.666f * Boat().GetTestDepth()));
    EXPECT_EQ(nav.m_apDepthBands[1]->m_nPointsPerStrip, points(Boat().GetTestDepth() * (1 - 0.666f)));
    EXPECT_EQ(nav.m_apDepthBands[2]->m_nPointsPerStrip, points(300 - Boat().GetTestDepth()));
    EXPECT_EQ(nav.m_apDepthBands[0]->m_cColor.GetValue(), UColor(0, 80, 0, 192).GetValue());
    EXPECT_EQ(nav.m_apDepthBands[2]->m_cColor.GetValue(), UColor(128, 0, 0, 192).GetValue());
    // The snorkel switch is there only on a boat with a snorkel.
    EXPECT_EQ(nav.m_pSnorkel->IsShown(), Boat().HasSnorkel());
    EXPECT_FALSE(nav.m_pDepthUnderKeel->IsVisible());
}

TEST_F(NavigationStation, DialsOrderCourseDepthAndRudder)
{
    Turn(12, 90);
    EXPECT_NEAR(Boat().GetOrderedCourse(), 90.0f * DEG, 1e-4f);
    Turn(12, -90);
    EXPECT_NEAR(std::fmod(Boat().GetOrderedCourse() + 360.0f * DEG, 360.0f * DEG), 270.0f * DEG, 1e-4f);
    // The boat's answer sets the compass's order mark.
    EXPECT_EQ(State(12), 270);

    const float offset = Boat().GetDraught();
    const struct
    {
        int32_t dial;
        float depth;
    } depths[] = { { 100, 100.0f }, { 40, 40.0f }, { -20, 0.0f } };
    for (const auto& d : depths) {
        Turn(15, d.dial);
        EXPECT_NEAR(Boat().GetOrderedDepth(), std::fmax(d.depth - offset, 0.0f), 0.5f) << d.dial;
        // The dial shows the order the boat took.
        EXPECT_EQ(State(15), CNavigation::DepthToDial(Boat().GetOrderedDepth() + offset)) << d.dial;
    }

    Turn(24, 150);
    EXPECT_EQ(State(24), 135);
    EXPECT_NEAR(Boat().GetRudderOrder(), 40.0f * DEG, 1e-4f);
    Turn(24, -54);
    EXPECT_NEAR(Boat().GetRudderOrder(), -16.0f * DEG, 1e-4f);
}

TEST_F(NavigationStation, TheTelegraphOrdersSpeedAndSpringsBackAfterADieselOrder)
{
    PlaceAt(0.0f);
    // Positions 4..12 order speed indexes 1..9; the boat's answer moves the
    // lever to the position of the speed it took.
    Turn(14, 7);
    EXPECT_EQ(Boat().GetTelegraph(), 4);
    EXPECT_EQ(State(14), 7);
    Turn(14, 0);
    EXPECT_EQ(Boat().GetTelegraph(), 0);
    Turn(14, 6);
    ASSERT_EQ(Boat().GetTelegraph(), 3);
    // Charging: the lever springs back to the ordered speed after 400 ms.
    Turn(14, 2);
    EXPECT_EQ(State(14), 2);
    EXPECT_EQ(Boat().GetTelegraph(), 3);
    PClock::Step(0.3);
    m_station->DoUpdate();
    EXPECT_EQ(State(14), 2);
    PClock::Step(0.2);
    m_station->DoUpdate();
    EXPECT_EQ(State(14), 6);
    EXPECT_EQ(m_station->m_uTelegraphReset, 0u);
}

TEST_F(NavigationStation, SpeedMessagesMoveTheTelegraphToItsPosition)
{
    const int32_t positions[10] = { 0, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    for (int32_t index = 0; index < 10; ++index) {
        m_station->DoMessage(0, 3304, index, 0);
        EXPECT_EQ(State(14), positions[index]) << index;
    }
    m_station->DoMessage(0, 3303, 100, 0);
    EXPECT_EQ(State(15), 100);
    m_station->DoMessage(0, 3303, -7, 0);
    EXPECT_EQ(State(15), 0);
    m_station->DoMessage(0, 3302, 123, 0);
    EXPECT_EQ(State(12), 123);
    // The night light puts the red panel up, the day the panel of the layout.
    BImage* day = m_station->m_spBackgroundImage.Get();
    ASSERT_NE(day, nullptr);
    m_station->DoMessage(0, 3319, 1, 0);
    BImage* night = m_station->m_spBackgroundImage.Get();
    EXPECT_NE(night, nullptr);
    EXPECT_NE(night, day);
    m_station->DoMessage(0, 3319, 0, 0);
    EXPECT_NE(m_station->m_spBackgroundImage.Get(), night);
}

TEST_F(NavigationStation, DieselSwitchesWorkOnlySurfacedOrSnorkelling)
{
    SPropSeaDieselElec* plant = Plant();
    ASSERT_NE(plant, nullptr);
    PlaceAt(0.0f);
    Boat().SetDiesels(true);
    Turn(18, 1); // port charging
    EXPECT_EQ(Boat().GetDieselMode(0), 2);
    Turn(21, 0); // starboard off propulsion
    EXPECT_EQ(Boat().GetDieselMode(1), 0);
    Turn(21, 1);
    EXPECT_EQ(Boat().GetDieselMode(1), 1);
    // The lamps show the engines' modes.
    m_station->DoUpdate();
    EXPECT_EQ(State(18), 1);
    EXPECT_EQ(State(19), 1);
    EXPECT_EQ(State(20), 0);
    EXPECT_EQ(State(21), 1);

    PlaceAt(60.0f);
    const int32_t before = Boat().GetDieselMode(0);
    Turn(18, 0);
    EXPECT_EQ(Boat().GetDieselMode(0), before);
}

TEST_F(NavigationStation, GaugesFollowTheBoatEachFrame)
{
    PlaceAt(50.0f);
    Turn(24, 90);
    m_station->DoUpdate();
    CNavigation& nav = *m_station;
    EXPECT_NEAR(nav.m_pCompass->GetKnob()->m_fAngle, -Boat().GetHeading(), 1e-5f);
    EXPECT_NEAR(nav.m_pDepth->GetKnob()->m_fAngle, CNavigation::DepthNeedle(Boat().GetDepth()), 1e-5f);
    EXPECT_NEAR(nav.m_pRudder->GetKnob()->m_fAngle, Boat().GetRudderOrder() * 135.0f / 40.0f, 1e-5f);
    EXPECT_NEAR(nav.m_pFuel->m_fAngle, CNavigation::StoreNeedle(Boat().GetFuelFraction()), 1e-5f);
    EXPECT_NEAR(nav.m_pBattery->m_fValue, Boat().GetBatteryCharge(), 1e-6f);
    EXPECT_NEAR(nav.m_pDiveBubble->m_fValue, CNavigation::InclinometerValue(Boat().GetPitch()), 1e-6f);
    // The sea-floor needle only over water 300 m deep or less.
    EXPECT_EQ(nav.m_pDepthUnderKeel->IsVisible(), Boat().GetWaterDepth() <= 300.0f);
}

TEST_F(NavigationStation, TheCO2GaugeShowsTheBoatsCO2LevelAsTheDamageStationDoes)
{
    // The boat's foul air, not the unit's own air figure: the two differ
    // once the boat has been down a while.
    // (The boat works its level out anew later in the frame.)
    m_boat->m_fAir = 0.9f;
    Boat().m_fCO2Level = 0.35f;
    m_station->DoUpdate();
    EXPECT_FLOAT_EQ(m_station->m_pCO2->m_fValue, 0.35f);
}

TEST_F(NavigationStation, TheSeaFloorNeedleShowsWaterUpTo300MetresAndHidesDeeper)
{
    // Every depth class of open water reads as one depth, so the boat's
    // spot in the bay has that much water under it.
    const struct
    {
        float floor;
        bool shown;
    } cases[] = { { 120.0f, true }, { 300.0f, true }, { 301.0f, false }, { 1500.0f, false } };
    for (const auto& c : cases) {
        for (int i = 0; i < WATER_DEPTH_CLASSES; ++i)
            SEnviroMgr::s_aElevations[i] = -c.floor;
        ASSERT_FLOAT_EQ(Boat().GetWaterDepth(), c.floor);
        m_station->DoUpdate();
        EXPECT_EQ(m_station->m_pDepthUnderKeel->IsVisible(), c.shown) << c.floor;
        if (c.shown) {
            EXPECT_NEAR(m_station->m_pDepthUnderKeel->m_fAngle, CNavigation::DepthNeedle(c.floor), 1e-5f)
                << c.floor;
        }
    }
}

// ---- the sliding helm panel over the control room

class HelmPanel : public NavigationStation
{
protected:
    void SetUp() override
    {
        NavigationStation::SetUp();
        if (HasFatalFailure())
            return;
        m_panel = new CSlidingNav;
        ASSERT_TRUE(m_panel->Create(nullptr));
    }
    void TearDown() override
    {
        if (m_panel != nullptr) {
            m_panel->Close();
            IHandler::DispatchMessages();
            delete m_panel;
        }
        NavigationStation::TearDown();
    }
    void TurnPanel(int32_t id, int32_t state)
    {
        IControl* control = m_panel->FindControl(id);
        ASSERT_NE(control, nullptr) << id;
        control->SetState(state, false);
        m_panel->DoControlActuate(id);
    }
    int32_t PanelState(int32_t id) { return m_panel->FindControl(id)->GetState(); }

    CSlidingNav* m_panel = nullptr;
};

TEST_F(HelmPanel, ItsDialsOrderTheBoatAndFollowItsAnswers)
{
    const float offset = Boat().GetDraught();
    PlaceAt(30.0f);
    // Dragged a little short of zero the depth dial orders 0 m; further round,
    // the far end of the dial.
    TurnPanel(215, -10);
    EXPECT_NEAR(Boat().GetOrderedDepth(), 0.0f, 0.5f);
    EXPECT_EQ(PanelState(215), CNavigation::DepthToDial(Boat().GetOrderedDepth() + offset));
    TurnPanel(215, 120);
    EXPECT_NEAR(Boat().GetOrderedDepth(), 120.0f - offset, 0.5f);
    // The boat's answer reaches the station under the panel too.
    EXPECT_EQ(State(15), PanelState(215));
    TurnPanel(215, -45);
    EXPECT_GT(Boat().GetOrderedDepth(), 200.0f);
    EXPECT_EQ(PanelState(215), CNavigation::DepthToDial(Boat().GetOrderedDepth() + offset));

    TurnPanel(218, 150);
    EXPECT_EQ(PanelState(218), 135);
    EXPECT_NEAR(Boat().GetRudderOrder(), 40.0f * DEG, 1e-4f);

    TurnPanel(212, 45);
    EXPECT_NEAR(Boat().GetOrderedCourse(), 45.0f * DEG, 1e-4f);
    EXPECT_EQ(PanelState(212), 45);
    EXPECT_EQ(State(12), 45);
}

TEST_F(HelmPanel, ItsTelegraphComesBackToTheOrderedSpeed)
{
    PlaceAt(0.0f);
    TurnPanel(214, 8);
    EXPECT_EQ(Boat().GetTelegraph(), 5);
    EXPECT_EQ(PanelState(214), 8);
    TurnPanel(214, 3);
    EXPECT_EQ(PanelState(214), 3);
    PClock::Step(0.45);
    m_panel->DoUpdate();
    EXPECT_EQ(PanelState(214), 8);
    // Each frame the needles show the boat.
    EXPECT_NEAR(m_panel->m_pCompass->GetKnob()->m_fAngle, -Boat().GetHeading(), 1e-5f);
    EXPECT_EQ(m_panel->m_pDepthUnderKeel->IsVisible(), Boat().GetWaterDepth() <= 300.0f);
    for (ILineStrip* band : m_panel->m_apDepthBands)
        ASSERT_NE(band, nullptr);
}

} // namespace
