// ctest-resource-lock: game-data
// Escorts hunting a submerged boat that struck their convoy, in a world
// stepped by its own frame loop, with every AI object made by the factory.
#include "support/ConvoyBattle.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AISideCommander.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AIVessel.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/TempFolder.h"
#include "systems/SSensorSonar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvtest::ConvoyBattle;
using kvtest::ConvoyBattleSetup;

float Distance(const RVector3& a, const RVector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The escorts' doctrine as the game ships it, answering a contact on a
// submerged boat with a hunt when it does not already.
std::string EscortDoctrine()
{
    std::string text = TempFolder::Read(KV_SOURCE_DIR "/data/Sim/AI/AlliedEscorts.DAI");
    if (text.find("INIT_CONTACT_SUB_SUB") == std::string::npos)
        text += "\n[SITUATION13]\nTrigger = INIT_CONTACT_SUB_SUB\nComp = DESRON,DESDIV\nAction1 = HuntSub\n"
                "PreReq1.1 = 1,Default\n";
    return text;
}

// The escorts' asdic pings: a submerged boat is found inside 2500 m.
void PingingAsdic(SUnit* escort)
{
    for (uint16_t n = 0; n < 64; ++n)
        if (auto* sonar = dynamic_cast<SSensorSonar*>(escort->FindSystem(n)))
            sonar->Configure(1, 6000.0f, 2500.0f, 0.0f);
}

// Charges a ship has dropped, racks and throwers together, and the depth
// setting of the last pattern.
int Dropped(SUnit* ship, float* depth = nullptr)
{
    int count = 0;
    for (SSystem* s = ship->m_pWeapons; s; s = s->GetNext())
        if (auto* charges = dynamic_cast<WWIISWeaponDepthCharge*>(s))
            count += charges->m_uShotsFired;
    if (depth && count > 0)
        for (int32_t n : { 4, 5 })
            if (auto* director = dynamic_cast<WWIISDirectorDepthCharge*>(ship->FindDirector(n)))
                if (director->GetDepth() > 0.0f)
                    *depth = director->GetDepth();
    return count;
}

AIVessel* VesselAI(SUnit* u)
{
    return dynamic_cast<AIVessel*>(u->GetAIObject());
}

struct HuntScene
{
    HuntScene()
        : battle(Setup())
    {
        folder.Write("Escorts.DAI", EscortDoctrine());
        PPath path;
        path.Set(folder.Path().c_str(), nullptr);
        UFileProfile doctrine(path, "Escorts.DAI");
        opened = doctrine.Open();
        auto* side = dynamic_cast<AISideCommander*>(ConvoyBattle::SideCommander(ConvoyBattle::ESCORTS));
        parsed = side && opened && side->GetDecisions().ParseDoctrine(&doctrine);
        for (SUnit* e : battle.m_escorts)
            PingingAsdic(e);
        boat = battle.m_submarines[0];
        escorts = ConvoyBattle::Commander(battle.m_escortGroup);
    }
    static ConvoyBattleSetup Setup()
    {
        ConvoyBattleSetup setup;
        setup.submarines = 1;
        setup.subRange = 2500.0f;
        setup.subDepth = 40.0f;
        setup.doctrines = true;
        return setup;
    }
    // The convoy is told to prosecute the boat.
    bool Prosecute()
    {
        AIOrder prosecute;
        prosecute.m_eOrder = AITacBasicVesselGroup::ORDER_KIND_PROSECUTE;
        prosecute.m_nValue1 = boat->GetID();
        return battle.ConvoyCommander()->DispatchOrder(&prosecute);
    }
    float Range(SUnit* e) const { return Distance(ConvoyBattle::Position(e), ConvoyBattle::Position(boat)); }

    ConvoyBattle battle;
    TempFolder folder;
    bool opened = false;
    bool parsed = false;
    SUnit* boat = nullptr;
    AICommander* escorts = nullptr;
};

} // namespace

// Ordered to prosecute a submerged boat, the convoy hands the hunt to its
// escort division, whose doctrine hunts it: a ship of the division is sent
// on a depth-charge run, takes the boat as its charges' target, runs over
// it and drops a pattern; the division keeps the
// boat as its hunt.
TEST(ConvoyHuntScene, AnEscortRunsOverTheBoatAndDropsAPatternOnIt)
{
    HuntScene scene;
    ASSERT_TRUE(scene.parsed);
    scene.battle.Run(300.0);
    for (SUnit* e : scene.battle.m_escorts)
        ASSERT_GT(scene.Range(e), 1000.0f);
    ASSERT_TRUE(scene.Prosecute());
    EXPECT_TRUE(scene.escorts->GetFlags() & 8u);
    // The doctrine's prosecution plans the hunt on the boat.
    scene.battle.Run(10.0);
    const AIOrder* timer = scene.escorts->m_orders.FindStanding(AITacBasicVesselGroup::ORDER_KIND_HUNT_TIMER);
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(scene.boat->GetID(), timer->m_nValue1);

    // One ship takes the boat for its charges and runs in.
    SUnit* hunter = nullptr;
    float closest = 1.0e9f;
    float depth = 0.0f;
    scene.battle.Run(900.0, [&]() {
        for (SUnit* e : scene.battle.m_escorts)
            if (VesselAI(e)->GetDepthChargeTargetId() == scene.boat->GetID() && !hunter)
                hunter = e;
        if (hunter)
            closest = std::min(closest, scene.Range(hunter));
        return hunter && Dropped(hunter, &depth) > 0;
    });
    ASSERT_NE(nullptr, hunter);
    EXPECT_NE(scene.battle.m_escortGroup->GetFirstMember(), hunter) << "the guide keeps its place";
    // Over the boat when the pattern goes: a row of the racks and a row of
    // the K-guns, the charges they have ready, two each.
    EXPECT_LT(closest, 250.0f);
    EXPECT_LT(scene.Range(hunter), 400.0f);
    EXPECT_EQ(4, Dropped(hunter, &depth));
    EXPECT_GE(depth, 15.0f);
    // The division still holds the boat as its hunt.
    const AIOrder* assignment
        = scene.escorts->m_orders.FindStanding(AITacBasicVesselGroup::ORDER_KIND_ASSIGNMENT);
    ASSERT_NE(nullptr, assignment);
    EXPECT_EQ(scene.boat->GetID(), assignment->m_nValue2);
}

// After each pattern the hunt waits (post attack) and plans again on the
// boat, and the hunter runs over it once more; while the boat is held the
// hunt goes on and the division keeps it.
TEST(ConvoyHuntScene, AfterEachPatternTheHuntWaitsThenAttacksAgain)
{
    using G = AITacBasicVesselGroup;
    HuntScene scene;
    ASSERT_TRUE(scene.parsed);
    scene.battle.Run(300.0);
    ASSERT_TRUE(scene.Prosecute());
    std::vector<std::pair<int32_t, int32_t>> stages;
    std::vector<float> rangesAtDrop;
    int dropped = 0;
    scene.battle.Run(1500.0, [&]() {
        const std::pair<int32_t, int32_t> now { scene.escorts->m_nActionState,
            scene.escorts->m_nSubActionState };
        if (stages.empty() || stages.back() != now)
            stages.push_back(now);
        int total = 0;
        float range = 1.0e9f;
        for (SUnit* e : scene.battle.m_escorts)
            if (Dropped(e) > 0) {
                total += Dropped(e);
                range = std::min(range, scene.Range(e));
            }
        if (total > dropped)
            rangesAtDrop.push_back(range);
        dropped = total;
        return false;
    });
    // Approach, pattern, post attack, and round again.
    const std::pair<int32_t, int32_t> approach { G::SUB_HUNT, G::ASW_APPROACH };
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int round = 0; round < 2; ++round) {
        expected.push_back(approach);
        expected.push_back({ G::ASW_POST_ATTACK, G::ASW_APPROACH });
    }
    ASSERT_GE(stages.size(), expected.size());
    const std::vector<std::pair<int32_t, int32_t>> first(stages.begin(), stages.begin() + 4);
    EXPECT_EQ(expected, first);
    // While the racks and K-guns reload, the hunt may wait in its plan on
    // the boat.
    for (const auto& stage : stages)
        EXPECT_TRUE(stage == approach || stage.first == G::ASW_POST_ATTACK
            || (stage.first == G::ASW_PLAN && stage.second == scene.boat->GetID()))
            << stage.first << "/" << stage.second;
    ASSERT_GE(rangesAtDrop.size(), 2u);
    for (float r : rangesAtDrop)
        EXPECT_LT(r, 400.0f);
    const AIOrder* assignment = scene.escorts->m_orders.FindStanding(G::ORDER_KIND_ASSIGNMENT);
    ASSERT_NE(nullptr, assignment);
    EXPECT_EQ(scene.boat->GetID(), assignment->m_nValue2);
}
