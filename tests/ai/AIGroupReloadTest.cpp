#include "support/ScratchFolder.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AIFactory.h"
#include "engine/PFile.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <gtest/gtest.h>

namespace {

class GroupReloadTest : public kvtest::WorldFixture
{
};

} // namespace

// A convoy's commanders read back from the convoy's block are linked as the
// scenario made them: the side's commander is each one's side commander,
// the convoy's commander has no commander above it (so it places its ships
// on their stations itself) and the division's answers to the convoy's.
TEST_F(GroupReloadTest, CommandersComeBackUnderTheirParentGroupAndSide)
{
    AIFactory* factory = new AIFactory();
    m_world->m_pAIFactory = factory;
    AICommander* side = dynamic_cast<AICommander*>(factory->CreateSideCommander(nullptr, nullptr, 1));
    ASSERT_NE(side, nullptr);
    g_aSideInfo[1].pCommander = side;
    kvtest::ScratchFolder folder;
    {
        SUnitGroup convoy(2, "convoy", 1, 1, false);
        SUnitGroup* division = new SUnitGroup(1, "division", 2, 1, false);
        convoy.AddChildGroup(division);
        ASSERT_NE(factory->CreateGroupCommander(2, UNIT_CAT_SHIP, &convoy), nullptr);
        ASSERT_NE(factory->CreateGroupCommander(1, UNIT_CAT_SHIP, division), nullptr);
        {
            PFile f(folder.Path(), "convoy.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            ASSERT_GT(convoy.Save(&f), 0);
        }

        SUnitGroup back;
        {
            PFile f(folder.Path(), "convoy.bin");
            f.Open(FILE_PERM_READ);
            ASSERT_GT(back.Load(&f), 0);
        }
        auto* top = dynamic_cast<AICommander*>(back.GetCommander());
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->m_pCmdr, nullptr);
        EXPECT_EQ(top->GetSideCommander(), side);
        ASSERT_NE(back.GetFirstChild(), nullptr);
        auto* sub = dynamic_cast<AICommander*>(back.GetFirstChild()->GetCommander());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->m_pCmdr, top);
        EXPECT_EQ(sub->GetSideCommander(), side);
    }
    ResetSideInfo();
}
