// ctest-resource-lock: game-data
// Units entering the sim's scene in the bundled multiplayer mission: the
// models of the other German boats and the American hull numbers, as the
// bundled unit files name their nations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/UObjectStore.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CKV2World.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISCodes.h"

namespace {

class UnitsEnteringTheScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        m_world = new CKV2World;
        ASSERT_TRUE(m_world->LoadScenario(
            (kvtest::StagedHome::Scenarios() + "/Multiplayer").c_str(), "WolfpackBiscay", -1));
        // The application comes after the world: while it stands, the
        // world's load paints its load screen.
        m_pSim = std::make_unique<CKV2Sim>();
        m_pSim->m_pScene = &m_scene;
        // The application makes its own object store over the one the
        // models were read with; the program frees it at its end, and so
        // does this test.
        m_pSimStore = g_pObjectStore;
    }
    void TearDown() override
    {
        for (RObject* model : m_added)
            m_scene.RemoveObject(model);
        if (m_pSim != nullptr) {
            m_pSim->m_pScene = nullptr;
            m_pSim->m_pTestUnit = nullptr;
            m_pSim.reset();
        }
        kvtest::ReleaseMission(m_world);
        g_pWorld = nullptr;
        if (g_pObjectStore == m_pSimStore)
            g_pObjectStore = nullptr;
        delete m_pSimStore;
    }
    SUnit* Named(const char* name)
    {
        for (int32_t i = 0; i < m_world->GetUnitCount(); ++i)
            if (SUnit* u = m_world->GetUnit(i); u != nullptr && std::string(u->GetName()) == name)
                return u;
        return nullptr;
    }
    void Enter(SUnit* unit)
    {
        for (int32_t i = 0; i < m_world->GetUnitCount(); ++i)
            if (m_world->GetUnit(i) == unit) {
                m_pSim->AddUnitToScene(i);
                m_added.push_back(unit->GetPhysicsObject()->GetRenderObject());
            }
    }
    static RObject* Part(SUnit* unit, const char* name)
    {
        return unit->GetPhysicsObject()->GetRenderObject()->FindObject(name);
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_state.Path().c_str() };
    ScopedEnv m_stateEnv { "XDG_STATE_HOME", m_state.Path().c_str() };
    CKV2World* m_world = nullptr;
    RScene m_scene;
    std::unique_ptr<CKV2Sim> m_pSim;
    UObjectStore* m_pSimStore = nullptr;
    std::vector<RObject*> m_added;
};

TEST_F(UnitsEnteringTheScene, TheOtherGermanBoatsShowTheirHullWithoutTheSnorkel)
{
    SUnit* own = Named("U-413");
    ASSERT_NE(nullptr, own);
    ASSERT_STREQ("German", own->m_szOrigin) << "as the unit file says";
    m_pSim->m_pTestUnit = own;
    for (const char* name : { "U-413", "U-631", "U-103" }) {
        SUnit* boat = Named(name);
        ASSERT_NE(nullptr, boat) << name;
        ASSERT_NE(nullptr, Part(boat, "x_Ship")) << name;
        ASSERT_NE(nullptr, Part(boat, "Snorkel")) << name;
        Part(boat, "Snorkel")->m_uFlags |= 0x8u;
        Enter(boat);
        const bool other = boat != own;
        EXPECT_EQ(other ? 2u : Part(own, "x_Ship")->m_uSwitchMask, Part(boat, "x_Ship")->m_uSwitchMask)
            << name;
        EXPECT_EQ(other ? 0u : 0x8u, Part(boat, "Snorkel")->m_uFlags & 0x8u) << name;
    }
}

TEST_F(UnitsEnteringTheScene, AnAmericanDestroyerTakesItsHullNumberFromItsName)
{
    // The bundled American warship is a destroyer escort; as a destroyer of
    // that name she carries her number, as a British one she does not.
    SUnit* whitcomb = Named("USS Whitcomb");
    ASSERT_NE(nullptr, whitcomb);
    ASSERT_STREQ("American", whitcomb->m_szOrigin);
    const struct
    {
        const char* origin;
        const char* name;
        int32_t number;
    } cases[] = { { "American", "DE634", 634 }, { "British", "DE634", 0 }, { "American", "DE", 0 } };
    for (const auto& c : cases) {
        std::snprintf(whitcomb->m_szOrigin, sizeof whitcomb->m_szOrigin, "%s", c.origin);
        std::snprintf(whitcomb->m_szName, sizeof whitcomb->m_szName, "%s", c.name);
        whitcomb->m_uType = UNIT_TYPE_DESTROYER;
        whitcomb->m_nDesignation = 0;
        Enter(whitcomb);
        m_scene.RemoveObject(m_added.back());
        m_added.pop_back();
        EXPECT_EQ(c.number, whitcomb->m_nDesignation) << c.origin << " " << c.name;
    }
}

} // namespace
