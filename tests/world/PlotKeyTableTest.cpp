// The table a plot finds its contacts in: whatever is filed, taken out and
// filed again, it answers as a plain map that keeps the first entry of each
// key does, through growth and through the runs of neighbouring entries
// that taking one out has to close.

#include "world/SPlotKeyTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

class SUnit;

namespace {

SContact* Value(int n)
{
    return reinterpret_cast<SContact*>((uintptr_t)(n + 1) * 16);
}

template <typename Key>
void Agrees(const SPlotKeyTable<Key>& table, const std::map<Key, SContact*>& model,
    const std::vector<Key>& keys, int step)
{
    ASSERT_EQ(table.Size(), model.size()) << "step " << step;
    for (Key k : keys) {
        const auto found = model.find(k);
        ASSERT_EQ(table.Find(k), found == model.end() ? nullptr : found->second) << "step " << step;
    }
}

template <typename Key> void RunAgainstAMap(const std::vector<Key>& keys, uint32_t seed)
{
    SPlotKeyTable<Key> table;
    std::map<Key, SContact*> model;
    std::mt19937 draw(seed);
    for (int step = 0; step < 4000; ++step) {
        const Key k = keys[draw() % keys.size()];
        if (draw() % 3 != 0) {
            table.Emplace(k, Value(step));
            model.emplace(k, Value(step));
        } else {
            table.Erase(k);
            model.erase(k);
        }
        if (step % 97 == 0)
            Agrees(table, model, keys, step);
    }
    Agrees(table, model, keys, -1);
    for (Key k : keys) {
        table.Erase(k);
        model.erase(k);
    }
    Agrees(table, model, keys, -2);
    table.Clear();
    EXPECT_EQ(table.Find(keys[0]), nullptr);
}

TEST(PlotKeyTable, AnswersAsAMapThatKeepsTheFirstEntryOfEachKey)
{
    // Unit ids: small, negative, and spread.
    std::vector<int32_t> ids;
    for (int i = -20; i < 300; ++i)
        ids.push_back(i);
    for (int i = 0; i < 40; ++i)
        ids.push_back(1 << (i % 31));
    RunAgainstAMap(ids, 7u);
    // Units: pointers as the heap hands them out, alike in their low bits.
    std::vector<const SUnit*> units;
    for (int i = 0; i < 400; ++i)
        units.push_back(reinterpret_cast<const SUnit*>((uintptr_t)0x55d0a0000000ull + (uintptr_t)i * 2368));
    RunAgainstAMap(units, 11u);
    // Few keys in a table filled and emptied again and again.
    RunAgainstAMap(std::vector<int32_t>({ 1, 2, 3 }), 5u);
}

TEST(PlotKeyTable, AKeyKeepsWhatItWasFirstFiledWith)
{
    SPlotKeyTable<int32_t> table;
    EXPECT_EQ(table.Find(4), nullptr);
    table.Erase(4);
    table.Emplace(4, Value(1));
    table.Emplace(4, Value(2));
    table.Emplace(5, nullptr);
    EXPECT_EQ(table.Find(4), Value(1));
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_EQ(table.Size(), 1u);
    table.Erase(4);
    table.Emplace(4, Value(3));
    EXPECT_EQ(table.Find(4), Value(3));
}

} // namespace
