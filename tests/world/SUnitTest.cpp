/*
 * Clones units, takes them out of the world and reads their AI from a file, checking each time who
 * owns what afterwards. The fixture registers clone functions for system types 1 and 16, so that a
 * cloned unit can be given systems of its own. The copy is compared with its source by pointer and
 * by value, then one of the two is deleted and the other used further. The last test sends the
 * same bytes through a tolerant read and a strict one.
 */
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sea plant and the rudder register their copies with the world's
// factory the way the system classes do.
SSystem* ClonePropulsion(const SSystem& s, SUnit* u)
{
    return new SPropulsion((const SPropulsion&)s, u);
}
SSystem* CloneRudder(const SSystem& s, SUnit* u)
{
    return new SManSeaRudder((const SManSeaRudder&)s, u);
}

class SUnitTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        SSystem::RegisterType(1, nullptr, ClonePropulsion);
        SSystem::RegisterType(16, nullptr, CloneRudder);
    }
    void TearDown() override
    {
        // The registrations are made through static calls and belong to no world, so without this
        // they would carry over into later tests.
        SSystem::RegisterType(1, nullptr, nullptr);
        SSystem::RegisterType(16, nullptr, nullptr);
        WorldFixture::TearDown();
        ResetSideInfo();
    }
};

int CountChildren(SObject* body)
{
    int n = 0;
    for (SObjectBase* c = body->GetFirstChild(); c; c = c->GetSibling())
        ++n;
    return n;
}

} // namespace

// A copy owns a body and systems of its own: either can be deleted first and
// the other still steers (the sanitizer build checks that nothing is shared).
TEST_F(SUnitTest, ACopyOwnsItsOwnBodyAndSystems)
{
    SUnit* source = MakeTestUnit(UNIT_CAT_SHIP, 5, "source");
    source->m_fMaxSpeed = 10.0f;
    source->GetPhysicsObject()->SetBoundingBox(-5, -3, -40, 5, 8, 40);
    SPropulsion* prop = new SPropulsion(1, source, 2);
    source->AddSystem(prop);
    SManeuver* rudder = new SManSeaRudder(source);
    rudder->m_aControlRate[0] = 0.05f;
    source->AddSystem(rudder);
    source->AddSystem(new SPlot(source));
    // One child for each of the three systems added; the copy's body has to reach the same count.
    ASSERT_EQ(CountChildren(source->GetPhysicsObject()), 3);

    SUnit* copy = source->Clone();
    SObject* body = copy->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body, source->GetPhysicsObject());
    EXPECT_EQ(body->GetUnit(), copy);
    // Index 5 holds the last of the six values given to SetBoundingBox, so 40 shows that the
    // bounds came along.
    EXPECT_EQ(body->GetBounds()[5], 40.0f);
    EXPECT_EQ(CountChildren(body), 3);
    EXPECT_EQ(copy->m_uSystemCnt, source->m_uSystemCnt);
    SSystem* chains[] = { copy->GetPropulsion(), copy->GetManeuver(), (SSystem*)copy->m_pPlot };
    SSystem* originals[] = { prop, rudder, (SSystem*)source->m_pPlot };
    // A copy that kept one of the source's systems, or a system still bound to the source's body,
    // would be left with a dangling pointer once the source is deleted.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(chains[i], nullptr);
        EXPECT_NE(chains[i], originals[i]);
        EXPECT_EQ(chains[i]->GetUnit(), copy);
        EXPECT_EQ(chains[i]->GetNumber(), originals[i]->GetNumber());
        EXPECT_EQ(chains[i]->GetSubObject()->GetParent(), body);
    }
    EXPECT_EQ(((SManeuver*)copy->GetManeuver())->GetControlRate(0), 0.05f);
    EXPECT_EQ(copy->GetAIObject(), nullptr);
    EXPECT_EQ(copy->GetGroup(), nullptr);

    // From here any pointer the copy still had into the source would dangle, so the throttle and
    // the update must work on the copy's own parts.
    delete source;
    ((SPropulsion*)copy->GetPropulsion())->SetThrottle(0.5f);
    EXPECT_GT(body->GetThrust(), 0.0f);
    body->Update(true);
    EXPECT_EQ(copy->GetPropulsion()->GetSubObject()->GetParent(), body);

    // The same in the next generation: a clone serves as the source and is then deleted first.
    SUnit* second = copy->Clone();
    delete copy;
    EXPECT_EQ(CountChildren(second->GetPhysicsObject()), 3);
    delete second;
}

TEST_F(SUnitTest, AUnitThatLeavesIsForgottenByOwnPlotsAndItsAIJoinsTheGroupCommander)
{
    SUnit* sub = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "boat");
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    sub->AddSystem(new SPlot(sub));
    sub->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    m_world->AddUnit(sub);
    m_world->AddUnit(target);
    sub->m_pPlot->AddContact(target);
    ASSERT_NE(sub->m_pPlot->FindContactForUnit(target), nullptr);
    // After this call the test uses target only as a key for the lookup.
    m_world->DestroyUnit(target);
    EXPECT_EQ(sub->m_pPlot->FindContactForUnit(target), nullptr);

    SUnitGroup* group = new SUnitGroup(5, "pack", 1, 1, false);
    AIObject* commander = new AIObject();
    group->SetCommander(commander);
    SUnit* member = MakeTestUnit(UNIT_CAT_SUBMARINE, 3, "member");
    member->SetAIObject(new AIObject());
    // The group has its commander and the member its AI before they meet, so joining alone has to
    // link the two.
    group->AddUnit(member, false);
    EXPECT_EQ(member->GetAIObject()->m_pCmdr, commander);
    EXPECT_EQ(member->GetCommander(), commander);
    m_world->AddGroup(group);
}

// An AI block that promises a commander block (marker 0) read into an AI
// object without a commander: in a saved game this is damage, reported on the
// stream; for the game's own data it stays the fatal check.
TEST_F(SUnitTest, AnAIBlockPromisingAMissingCommanderDamagesTheSavedGame)
{
    kvtest::ScratchFolder folder;
    {
        PFile f(folder.Path(), "ai.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        // Four words of four bytes make up the 16 that Load returns below, with or without the
        // commander.
        for (uint32_t word : { 7u, 0u, 2u, 0u })
            WriteBigEndian32(&f, word);
        f.Close();
    }
    PFile f(folder.Path(), "ai.bin");
    f.Open(FILE_PERM_READ, 4096);
    {
        // While this scope lives, the failed check is recorded in it and the program goes on; the
        // block ends it before the second read.
        UStateReadScope scope(&f);
        AIObject ai;
        EXPECT_EQ(ai.Load(&f), 16);
        EXPECT_TRUE(scope.Failed());
        EXPECT_NE(std::string(scope.GetError()).find("(!(m_pCmdr))"), std::string::npos) << scope.GetError();
    }
    // A newly opened file starts at the first word again, now outside a scope, so the same check
    // is fatal.
    PFile again(folder.Path(), "ai.bin");
    again.Open(FILE_PERM_READ, 4096);
    AIObject ai;
    EXPECT_FATAL(ai.Load(&again), "(!(m_pCmdr))");
}
