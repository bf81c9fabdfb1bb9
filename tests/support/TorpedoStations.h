#pragma once

// The torpedo director, its side panel and the torpedo room over the bundled
// convoy mission: the staged game's layouts at 1024 x 768 on the recording
// null engine, the mission's Type VIIC as the player's boat (or a boat of
// another class in her place) with its boat control, tubes and sound
// control. Shared by the stations' tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/PClock.h"
#include "scene/RCamera.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "stations/CTdcShared.h"
#include "stations/CTorpedo.h"
#include "stations/CTorpedoLoad.h"
#include "stations/Stations.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "support/UiScene.h"
#include "ui/ICmpsitr.h"
#include "world/SUnit.h"

namespace kvtest {

// The handler under the station: notes the messages that come down to it.
class BelowTorpedoStation : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t, intptr_t) override { ++counts[id]; }
    std::map<int32_t, int> counts;
};

class TorpedoStationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        PClock::Step(100.0);
        m_world = m_pBoatFile != nullptr ? LoadConvoyMissionWithBoat(m_pBoatFile, m_scenario.Path())
                                         : LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        // The models load on the headless engine; the screens draw on the
        // recording one at 1024 x 768.
        m_pModelEngine = g_pEngine;
        if (m_bScreens) {
            m_ui = std::make_unique<UiScene>(m_nWidth, m_nWidth * 3 / 4);
        } else {
            // One engine for the world and the screens (at its 640 x 480):
            // what the world draws outlives nothing it needs.
            g_pClock = &m_clock;
            g_pCmpsitr = new ICmpsitr;
            g_pTopHandler = g_pCmpsitr;
        }
        m_boat = m_world->GetPlayerUnit();
        ASSERT_NE(nullptr, m_boat);
        ASSERT_EQ(std::string(m_pBoatClass), m_boat->m_szClass);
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
        m_below.Push(false);
    }
    void TearDown() override
    {
        CloseStation();
        CStation::ResetStatics();
        m_below.Unlink();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        if (m_ui != nullptr) {
            m_ui.reset();
        } else {
            delete g_pCmpsitr;
            g_pCmpsitr = nullptr;
            g_pTopHandler = nullptr;
            g_pClock = nullptr;
        }
        g_pEngine = m_pModelEngine;
        if (m_world != nullptr)
            ReleaseMission(m_world);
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
    CSubControl& Boat() { return *g_pSubControl; }
    // A torpedo of the boat in the water that long, with so long to run.
    void AddTrack(int32_t serial, float runTime, float runFor)
    {
        CSubControl::STorpTrack& track = Boat().m_aTracks[Boat().m_nTracks++];
        track = CSubControl::STorpTrack();
        track.nSerial = serial;
        track.fRunTime = runTime;
        track.fLaunchTime = static_cast<float>(m_world->m_dClock) - runFor;
    }

    // The player's boat: the mission's own, or the unit file named here (set
    // in a fixture's constructor) in her place, of that class.
    const char* m_pBoatFile = nullptr;
    const char* m_pBoatClass = "Type VIIC";
    HeadlessModels m_models;
    StagedHome m_home;
    TempFolder m_scenario;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    // The screens on a recording engine of their own at m_nWidth (1024 x 768
    // unless a test says otherwise); false
    // draws them on the models' engine.
    bool m_bScreens = true;
    int32_t m_nWidth = 1024;
    PClock m_clock;
    std::unique_ptr<UiScene> m_ui;
    BEngine* m_pModelEngine = nullptr;
    BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    CSoundCtl m_sound;
    RCamera m_camera;
    BelowTorpedoStation m_below;
    CStation* m_station = nullptr;
};

} // namespace kvtest
