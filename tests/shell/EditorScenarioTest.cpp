#include <gtest/gtest.h>

#include <ctime>

#include "ai/AIFactoryBase.h"
#include "shell/CShellWorld.h"
#include "shell/EEditorDD.h"
#include "world/SEnviroMgr.h"
#include "world/SWorld.h"

// A scenario the editor makes without a title of the player's is named by
// the local time it was made: year, month and day run together, a blank,
// hour and minute.
TEST(EditorScenario, DefaultTitleFromTheLocalTime)
{
    const struct
    {
        int year, month, day, hour, minute;
        const char* title;
    } cases[] = {
        { 2002, 7, 11, 0, 5, "Scenario 2002Aug11 0005" },
        { 1999, 0, 1, 23, 59, "Scenario 1999Jan1 2359" },
        { 2026, 11, 31, 12, 0, "Scenario 2026Dec31 1200" },
    };
    for (const auto& c : cases) {
        struct tm local
        {
        };
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_STREQ(EEditorDD::DefaultScenarioTitle(local).GetString(), c.title);
    }
}

// The editor's world is the war layer's with the game's own AI and the
// shared terrain, and it is the world while it stands.
TEST(EditorScenario, TheShellWorldIsTheWorldWhileItStands)
{
    {
        CShellWorld world;
        EXPECT_EQ(g_pWorld, &world);
        AIFactoryBase* factory = world.CreateAIFactory();
        EXPECT_NE(factory, nullptr);
        delete factory;
        SEnviroMgr* enviro = world.CreateEnviroMgr();
        EXPECT_NE(enviro, nullptr);
        delete enviro;
        EXPECT_TRUE(world.SpareHookOfTwo(0, 0));
        EXPECT_EQ(world.m_nEditorValue, 0);
    }
    EXPECT_EQ(g_pWorld, nullptr);
}
