// ctest-resource-lock: game-data
// The bundled units and the convoy mission built as the game builds them:
// every unit file makes its unit through the war layer's unit classes, and
// the mission loads from the staged tree with the game's AI factory, every
// unit with its AI.
#include <gtest/gtest.h>

#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitVessel.h"

#include <set>
#include <string>

namespace {

class BundledMission : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_world)
            kvtest::ReleaseMission(m_world);
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt");
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
};

} // namespace

TEST_F(BundledMission, TheConvoyLoadsWithEveryUnitAndItsAI)
{
    ResetLog();
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    int units = 0;
    for (int i = 0; i < m_world->GetUnitCount(); ++i) {
        SUnit* u = m_world->GetUnit(i);
        ASSERT_NE(nullptr, dynamic_cast<WWIISUnit*>(u)) << u->GetName();
        EXPECT_NE(nullptr, u->GetAIObject()) << u->GetName();
        ++units;
    }
    EXPECT_GE(units, 10);
}

TEST_F(BundledMission, AVesselsGunsTubesAndRacksAreOnItsAIsWeaponList)
{
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    const struct
    {
        const char* cls;
        std::multiset<uint32_t> kinds;
    } cases[] = {
        // Three 3"/50, the twin Bofors, eight Oerlikons; two racks, eight K-guns.
        { "Buckley DE",
            { 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33 } },
        // Four bow tubes and one stern, the 8.8 cm and the 2 cm.
        { "Type VIIC", { 32, 32, 31, 31 } },
    };
    for (const auto& c : cases) {
        SUnit* unit = nullptr;
        for (int i = 0; i < m_world->GetUnitCount() && !unit; ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == c.cls)
                unit = m_world->GetUnit(i);
        ASSERT_NE(nullptr, unit) << c.cls;
        AIUnit* ai = dynamic_cast<AIUnit*>(unit->GetAIObject());
        ASSERT_NE(nullptr, ai) << c.cls;
        AIWeaponListNode* list = ai->MakeWeaponList(false, true);
        std::multiset<uint32_t> kinds;
        for (AIListNode* n = list; n; n = n->m_pNext) {
            AIWeaponListNode* entry = static_cast<AIWeaponListNode*>(n);
            EXPECT_EQ(0u, entry->m_uKindKey);
            SWeapon* weapon = static_cast<SWeapon*>(entry->m_pItem);
            ASSERT_NE(nullptr, weapon);
            EXPECT_EQ(unit, weapon->GetUnit());
            kinds.insert(weapon->GetType());
        }
        if (list) {
            list->DeleteChain();
            delete list;
        }
        EXPECT_EQ(c.kinds, kinds) << c.cls;
    }
}
