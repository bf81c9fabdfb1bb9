#pragma once

// The radio room and the other rooms of the boat over the bundled convoy
// mission: the staged game's layouts at 1024 x 768 on the recording null
// engine, the mission's Type VIIC as the player's boat with its boat control
// and sound control, in the war layer's world or the game's own. Shared by
// the rooms' tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/PClock.h"
#include "scene/RCamera.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CRadioMsg.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "stations/Stations.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "support/UiScene.h"
#include "systems/SObjectSubmarine.h"
#include "world/SUnit.h"

namespace kvtest {

class RoomStationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_radioLog.Clear();
        if (m_bGameWorld)
            m_world = LoadConvoyMissionFrom<CKV2World>(
                m_sScenarioFolder.empty() ? StagedHome::Scenarios() : m_sScenarioFolder, 1943);
        else
            m_world = LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        m_pModelEngine = g_pEngine;
        m_ui = std::make_unique<UiScene>(m_nWidth, m_nWidth * 3 / 4);
        m_boat = m_world->GetPlayerUnit();
        ASSERT_NE(nullptr, m_boat);
        m_body = dynamic_cast<SObjectSubmarine*>(m_boat->GetPhysicsObject());
        ASSERT_NE(nullptr, m_body);
        RegisterStations();
        CStation::ResetStatics();
        g_pSoundCtl = &m_sound;
        g_pSubControl = new CSubControl(m_boat, nullptr);
        g_pSubControl->m_nTimeCompression = 1;
    }
    void TearDown() override
    {
        CloseStation();
        CStation::ResetStatics();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        m_ui.reset();
        g_pEngine = m_pModelEngine;
        g_pTopHandler = &m_afterStation;
        if (m_world != nullptr)
            ReleaseMission(m_world);
        g_pTopHandler = nullptr;
        g_radioLog.Clear();
        PClock::SetStepped(false);
    }

    template <typename Station> Station& Open()
    {
        CloseStation();
        auto* station = new Station(nullptr, nullptr, &m_camera);
        station->m_bNoSlidingPanels = true;
        m_station = station;
        EXPECT_TRUE(station->Create(nullptr));
        return *station;
    }
    void CloseStation()
    {
        if (m_station == nullptr)
            return;
        m_station->Close();
        IHandler::DispatchMessages();
        delete m_station;
        m_station = nullptr;
    }
    CSubControl& Boat() { return *g_pSubControl; }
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
    // The crew's words waiting in the queue, as speaker * 1000 + phrase.
    std::vector<int32_t> Voices()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_sound.GetVoiceQueueCount(); ++i)
            out.push_back(m_sound.GetVoiceEntry(i).m_eID * 1000 + m_sound.GetVoiceEntry(i).m_nPhrase);
        return out;
    }

    HeadlessModels m_models;
    StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    int32_t m_nWidth = 1024;
    std::unique_ptr<UiScene> m_ui;
    BEngine* m_pModelEngine = nullptr;
    // The game's own world (its radio events, objectives and reports) in
    // place of the war layer's, when a fixture's constructor says so.
    bool m_bGameWorld = false;
    // The folder the game's world reads its copy of the scenario from
    // (empty: the staged one).
    std::string m_sScenarioFolder;
    WWIISWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    SObjectSubmarine* m_body = nullptr;
    CSoundCtl m_sound;
    RCamera m_camera;
    IHandler m_afterStation;
    CStation* m_station = nullptr;
};

} // namespace kvtest
