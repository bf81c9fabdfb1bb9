// ctest-resource-lock: game-data
// The look-out stations on the null device over a convoy battle: the boat
// of the pack is the player's, the convoy steams on its route, and each
// station keeps its view on the boat and its bearing strip on the boat's
// heading as the battle runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RViewport.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "sim/station/CViewList.h"
#include "stations/CBridge.h"
#include "stations/CLookout.h"
#include "stations/CPeriscope.h"
#include "stations/CUZO.h"
#include "support/ConvoyBattle.h"
#include "support/UiScene.h"
#include "ui/IDialStrip.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISDirectorTurret.h"

namespace {

// Sets up a small convoy battle with a player-controlled submarine and runs three stations on it
// in turn, comparing each one's true bearing strip with the boat's heading plus the station's yaw.
// The fixture fills the globals the stations read (clock, paths, object store, world, sound and
// boat control) and clears them again afterwards. Watch advances the battle first and then lets
// the station work, so every comparison sees the state of the same second. The stations share one
// viewport, camera and boat, which is why each is closed and deleted before the next is created.
class LookoutBattleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        PClock::Step(100.0);
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
        kvtest::ConvoyBattleSetup setup;
        setup.merchants = 4;
        setup.columns = 2;
        setup.escorts = 1;
        setup.submarines = 1;
        setup.subRange = 4000.0f;
        m_battle.reset(new kvtest::ConvoyBattle(setup));
        g_pWorld = &m_battle->World();
        m_boat = m_battle->m_submarines[0];
        m_boat->SetHumanControlled(true);
        // The fixture allocates this render object itself, so TearDown has to take it back and
        // delete it.
        m_boat->GetPhysicsObject()->SetRenderObject(new RObject(ROBJ_TRANSFORM));
        m_boat->AddSystem(new WWIISDirectorTurret(43, m_boat, 3));
        m_boat->AddSystem(new WWIISDirectorTorpedo(43, m_boat, 6));
        g_pSoundCtl = new CSoundCtl;
        g_pSubControl = new CSubControl(m_boat, nullptr);
        CStation::ResetStatics();
        m_list.Add(&m_viewport, nullptr, &m_camera, 0);
    }
    void TearDown() override
    {
        CStation::ResetStatics();
        CPeriscope::ResetStatics();
        CBridge::ResetStatics();
        CUZO::ResetStatics();
        RObject::c_fLODScale = 1.0f;
        // The boat control was built on m_boat, so it goes while the battle still exists.
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        // Fetched and detached before the battle is reset, because the way to it leads through
        // m_boat; detaching first leaves the physics object no pointer to a deleted object.
        RObject* render = m_boat->GetPhysicsObject()->GetRenderObject();
        m_boat->GetPhysicsObject()->SetRenderObject(nullptr);
        delete render;
        m_battle.reset();
        g_pWorld = nullptr;
        RMaterialLibrary::ReleaseDefaultMaterial();
        g_pObjectStore = nullptr;
        g_pathHome = m_savedHome;
        PClock::SetStepped(false);
    }

    // Half a minute of the battle, a second at a time, with the station's
    // work after each; the true bearing strip checked against the boat.
    void Watch(CStation& station, IDialStrip* strip)
    {
        for (int i = 0; i < 30; ++i) {
            m_battle->Run(1.0);
            // Real time is moved by hand, one second a pass. The UZO's final yaw depends on it: 30
            // passes at 0.1 give 3.0 radians.
            m_battle->World().m_fLastRealTime += 1.0f;
            station.DoMessage(0, 1004, 0, 0);
            station.DoUpdate();
            // A fatal failure here leaves only Watch; the test body goes on to close and delete
            // the station.
            ASSERT_NE(strip, nullptr);
            EXPECT_NEAR(
                strip->m_fValue, CLookout::TurnFraction(g_pSubControl->GetHeading() + station.m_fYaw), 1e-5f);
            const RVector3& eye = m_camera.GetWorldPosition();
            EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
        }
    }

    kvtest::UiScene m_ui { 1024, 768 };
    UObjectStore m_store;
    std::unique_ptr<kvtest::ConvoyBattle> m_battle;
    // Taken from m_battle, so it must not be used once the battle has been reset.
    SUnit* m_boat = nullptr;
    RViewport m_viewport { URect { 0, 0, 1024, 768 } };
    RCamera m_camera;
    CViewList m_list;
    PPath m_savedHome { PPath::EmptyTag {} };
};

// The battle is not restarted between stations: each one picks it up where the last left off, 90
// seconds in all.
TEST_F(LookoutBattleTest, EachStationKeepsItsViewOnTheBoatAsTheBattleRuns)
{
    ASSERT_EQ(g_pSubControl->GetMissingPart(), nullptr);
    {
        auto* scope = new CPeriscope(nullptr, &m_viewport, &m_camera);
        scope->m_bNoSlidingPanels = true;
        ASSERT_TRUE(scope->Create(nullptr));
        scope->m_fYawRate = 0.2f;
        Watch(*scope, scope->m_pTrueDial);
        scope->Close();
        delete scope;
    }
    {
        auto* bridge = new CBridge(nullptr, &m_viewport, &m_camera);
        bridge->m_bNoSlidingPanels = true;
        ASSERT_TRUE(bridge->Create(nullptr));
        bridge->m_fYawRate = -0.3f;
        Watch(*bridge, bridge->m_pTrueDial);
        bridge->Close();
        delete bridge;
    }
    {
        auto* uzo = new CUZO(nullptr, &m_viewport, &m_camera);
        uzo->m_pViewList = &m_list;
        uzo->m_bNoSlidingPanels = true;
        ASSERT_TRUE(uzo->Create(nullptr));
        uzo->m_fYawRate = 0.1f;
        Watch(*uzo, uzo->m_pTrueDial);
        // The UZO turned at its rate over the 30 s of real time, whatever
        // the battle's compression.
        EXPECT_NEAR(std::remainder(uzo->m_fYaw - 3.0f, 6.2831855f), 0.0f, 1e-3f);
        uzo->Close();
        delete uzo;
    }
    // Only the view added in SetUp may still be enabled once the UZO, the one station given the
    // list, has closed.
    EXPECT_EQ(m_list.CountEnabled(), 1);
}

} // namespace
