#pragma once

// The look-out stations over a hand-built world: the player's boat with a
// render object and its own plot, the boat control and the sound control,
// on the null device at 1024 x 768 with a stepped clock and the staged
// game's layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RViewport.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "world/SPlot.h"

namespace kvtest {

// The handler under the station: what reaches it.
class BelowLookout : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        m_messages[id].push_back(param);
    }
    bool DoKeyDown(uint32_t key, bool, bool) override
    {
        m_keys.push_back(key);
        return false;
    }
    std::map<int32_t, std::vector<intptr_t>> m_messages;
    std::vector<uint32_t> m_keys;
};

class LookoutFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        PClock::Step(100.0);
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        g_pWorld = &m_world;
        m_pPlayer = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat");
        m_pPlayer->SetHumanControlled(true);
        m_world.AddUnit(m_pPlayer);
        m_pPlayer->AddSystem(new SPlot(m_pPlayer));
        m_pPlayer->SetOwnPlot(true);
        m_pPlayer->GetPhysicsObject()->SetRenderObject(new RObject(ROBJ_TRANSFORM));
        m_below.Push(false);
        g_pSoundCtl = new CSoundCtl;
        CStation::ResetStatics();
        g_realism.Reset();
        RObject::c_fLODScale = 1.0f;
        g_pSubControl = new CSubControl(m_pPlayer, nullptr);
        // The stations' own models load from the staged game.
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
    }
    void TearDown() override
    {
        CStation::ResetStatics();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        m_below.Unlink();
        g_pWorld = nullptr;
        g_realism.Reset();
        RObject::c_fLODScale = 1.0f;
        g_pathHome = m_savedHome;
        PClock::SetStepped(false);
        RMaterialLibrary::ReleaseDefaultMaterial();
        g_pObjectStore = nullptr;
    }

    // A station opened on the handler stack; closed and deleted by Close.
    template <class T> T& Open(T* station)
    {
        station->m_bNoSlidingPanels = true;
        EXPECT_TRUE(station->Create(nullptr));
        return *station;
    }
    template <class T> void Close(T*& station)
    {
        station->Close();
        delete station;
        station = nullptr;
    }
    // One frame of the world's real-time clock and the station's work.
    void Frame(CStation& station, float seconds)
    {
        m_world.m_fLastRealTime += seconds;
        station.DoMessage(0, 1004, 0, 0);
        station.DoUpdate();
    }

    UiScene m_ui { 1024, 768 };
    UObjectStore m_store;
    TestWorld m_world;
    SUnit* m_pPlayer = nullptr;
    RViewport m_viewport { URect { 0, 0, 1024, 768 } };
    RCamera m_camera;
    BelowLookout m_below;
    PPath m_savedHome { PPath::EmptyTag {} };
};

// A station's saved-game block as StateBlockFiles wants it.
template <int32_t (*SaveFn)(PFile*), int32_t (*LoadFn)(PFile*)> struct StationBlock
{
    int Save(PFile* file) { return SaveFn(file); }
    int Load(PFile* file) { return LoadFn(file); }
};

} // namespace kvtest
