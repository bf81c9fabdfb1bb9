// Convoy battles in a world stepped by its own frame loop, with every AI
// object made by the factory.
#include "support/ConvoyBattle.h"

#include "ai/AINavigator.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AIUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kvtest::ConvoyBattle;
using kvtest::ConvoyBattleSetup;

AINavigator* Navigator(SUnit* u)
{
    AIUnit* ai = dynamic_cast<AIUnit*>(u->GetAIObject());
    return ai ? ai->m_pNavigator : nullptr;
}

// The factory gives every ship its crew and every group its commander: the
// convoy (class 36) above its merchant divisions (34) and its escort
// division (27), each captain under its division. Once the convoy has
// formed, its guide sails for the first way point and every other merchant
// keeps station on it.
TEST(ConvoyBattleScene, TheFactoryCrewsTheConvoyAndItFormsUpOnItsGuide)
{
    ConvoyBattle battle;
    ASSERT_NE(battle.ConvoyCommander(), nullptr);
    EXPECT_EQ(battle.ConvoyCommander()->GetClassCode(), (uint32_t)VGROUP_CONVOY);
    ASSERT_EQ(battle.m_divisions.size(), 4u);
    for (SUnitGroup* g : battle.m_divisions) {
        ASSERT_NE(ConvoyBattle::Commander(g), nullptr);
        EXPECT_EQ(ConvoyBattle::Commander(g)->GetClassCode(), (uint32_t)VGROUP_MERCHANT_DIV);
        EXPECT_EQ(ConvoyBattle::Commander(g)->m_pCmdr, battle.ConvoyCommander());
    }
    ASSERT_NE(ConvoyBattle::Commander(battle.m_escortGroup), nullptr);
    EXPECT_EQ(ConvoyBattle::Commander(battle.m_escortGroup)->GetClassCode(), (uint32_t)VGROUP_DESDIV);
    const struct
    {
        const std::vector<SUnit*>& ships;
        uint32_t unitClass;
    } kinds[] = { { battle.m_merchants, 7u }, { battle.m_escorts, 1u } };
    for (const auto& k : kinds)
        for (SUnit* u : k.ships) {
            SCOPED_TRACE(u->GetID());
            ASSERT_NE(u->GetAIObject(), nullptr);
            EXPECT_EQ(u->GetAIObject()->GetClassCode(), k.unitClass);
            ASSERT_NE(u->GetCommander(), nullptr);
            EXPECT_EQ(u->GetCommander()->m_pCmdr, ConvoyBattle::Commander(u->GetGroup()));
            EXPECT_NE(Navigator(u), nullptr);
        }

    battle.Run(120.0);
    SUnit* guide = battle.m_merchants[0];
    ASSERT_NE(Navigator(guide), nullptr);
    EXPECT_TRUE(Navigator(guide)->GetMode() & NAV_MOVING);
    EXPECT_GT(Navigator(guide)->GetOrderedThrottle(), 0.0f);
    for (size_t i = 1; i < battle.m_merchants.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Navigator(battle.m_merchants[i]), nullptr);
        EXPECT_TRUE(Navigator(battle.m_merchants[i])->GetMode() & NAV_STATION);
    }
}

} // namespace
