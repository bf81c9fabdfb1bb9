// ctest-resource-lock: game-data
// Convoy battles far apart in one world, every unit with its sensors and AI:
// the walks through the world's index of units find what walks over the
// whole unit table find, and the battles run to the same plots, byte for
// byte, whether the scans use the index or walk the table.

#include "support/ConvoyBattle.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "support/ScratchFolder.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kvtest::ConvoyBattle;
using kvtest::ConvoyBattleSetup;

namespace {

ConvoyBattleSetup Battles(int battles)
{
    ConvoyBattleSetup setup;
    setup.submarines = 3;
    setup.aircraft = 2;
    setup.compression = 2048;
    setup.battles = battles;
    // Close enough that the long ranges reach into the next battle.
    setup.battleSpacing = 150000.0f;
    return setup;
}

// The units a scan from at would measure within range, as the scans measure
// (the distance in three dimensions between world positions), in the order
// they are visited.
std::vector<SUnit*> Within(const std::vector<SUnit*>& visited, const RVector3& at, float range)
{
    std::vector<SUnit*> out;
    for (SUnit* u : visited) {
        SObject* b = u ? u->GetPhysicsObject() : nullptr;
        if (!b)
            continue;
        const RVector3 p = b->GetWorldPosition();
        const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
        if (dx * dx + dy * dy + dz * dz <= range * range)
            out.push_back(u);
    }
    return out;
}

TEST(UnitIndexBattle, AWalkThroughTheIndexFindsWhatAWalkOverTheTableFinds)
{
    ConvoyBattle battle(Battles(9));
    SWorld& world = battle.World();
    int checks = 0;
    int nearAndFar = 0;
    for (int stage = 0; stage < 12; ++stage) {
        battle.Run(600.0);
        const int n = world.GetUnitCount();
        std::vector<SUnit*> table;
        for (int i = 0; i < n; ++i)
            table.push_back(world.GetUnit(i));
        const float horizon = world.GetUnitHorizonBound();
        for (SUnit* from : table) {
            // No unit's horizon lies beyond the bound the lookouts search by.
            ASSERT_LE(from->GetHorizonRange(), horizon) << from->GetName();
            SObject* body = from->GetPhysicsObject();
            if (!body)
                continue;
            const RVector3 at = body->GetWorldPosition();
            for (float range : { 8000.0f, 40000.0f, 198000.0f, 260000.0f }) {
                std::vector<SUnit*> visited;
                world.ForEachUnitNear(at, range, [&visited](SUnit* u) { visited.push_back(u); });
                const std::vector<SUnit*> indexed = Within(visited, at, range);
                const std::vector<SUnit*> whole = Within(table, at, range);
                ASSERT_EQ(whole, indexed) << from->GetName() << " at stage " << stage << ", range " << range;
                ++checks;
                if (!whole.empty() && whole.size() < table.size())
                    ++nearAndFar;
                // The index is a sieve: it passed over the other battles.
                if (range <= 40000.0f) {
                    EXPECT_LT(visited.size(), table.size() / 2) << from->GetName();
                }
            }
        }
    }
    EXPECT_GT(checks, 1000);
    EXPECT_GT(nearAndFar, checks / 2) << "most searches found some units and passed over others";
}

// What the scans leave behind after the battles ran: every unit's plot as
// its saved block, where each body is and how it moves, and the next draws
// of chance (a scan that drew once more or less shows there).
std::vector<uint8_t> BattlesAfter(bool indexed, double seconds, kvtest::ScratchFolder& folder)
{
    ConvoyBattle battle(Battles(4));
    SWorld& world = battle.World();
    world.SetUnitIndexUsed(indexed);
    world.SetDeafAIPassedOver(indexed);
    battle.Run(seconds);
    std::vector<uint8_t> out;
    auto append = [&out](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (int i = 0; i < world.GetUnitCount(); ++i) {
        SUnit* u = world.GetUnit(i);
        const int32_t id = u->GetID();
        append(&id, sizeof id);
        if (SObject* body = u->GetPhysicsObject()) {
            const RVector3 p = body->GetLocalPosition();
            const float motion[] = { p.x, p.y, p.z, body->GetHeading(true), body->GetSpeed() };
            append(motion, sizeof motion);
        }
        if (SPlot* plot = u->GetPlot()) {
            const std::string name = std::string(indexed ? "indexed" : "walked") + std::to_string(i) + ".bin";
            PFile file(folder.Path(), name.c_str());
            file.Create();
            EXPECT_TRUE(file.Open(FILE_PERM_READWRITE));
            EXPECT_GT(plot->Store(&file), 0);
            file.Close();
            const std::vector<uint8_t> block = folder.ReadBytes(name);
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    for (int k = 0; k < 4; ++k) {
        const int r = GetRandom();
        append(&r, sizeof r);
    }
    return out;
}

TEST(UnitIndexBattle, TheBattlesRunToTheSamePlotsWithTheIndexAsWithout)
{
    kvtest::ScratchFolder folder;
    const std::vector<uint8_t> walked = BattlesAfter(false, 5400.0, folder);
    const std::vector<uint8_t> indexed = BattlesAfter(true, 5400.0, folder);
    ASSERT_GT(walked.size(), 10000u);
    ASSERT_EQ(walked.size(), indexed.size());
    const auto differ = std::mismatch(walked.begin(), walked.end(), indexed.begin());
    EXPECT_TRUE(differ.first == walked.end())
        << "the battles differ from byte " << (differ.first - walked.begin());
}

} // namespace
