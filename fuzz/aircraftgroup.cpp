// Aircraft-group commanders from saved games: a damaged block is refused
// through the load result; an accepted one keeps working (its attack
// watches are processed, its lead looked up, a copy made) and saves back to
// the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AITacAircraftGroup.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"
#include "world/SUnitGroup.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, AITacAircraftGroup& cmdr, const char* name, int* size)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        *size = cmdr.Save(&out);
    }
    return setup.Read(name);
}

int Load(const FuzzWorldSetup& setup, AITacAircraftGroup& cmdr, const char* name)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return -2;
    UStateReadScope scope(&file);
    const int n = cmdr.Load(&file);
    FuzzCheck((n < 0) == scope.Failed());
    return n;
}

// A group of the world with a commander that saved blocks may name as the
// one they are attached to.
void AddNamedGroup()
{
    SUnitGroup* g = new SUnitGroup(0, "group", 1, 1, false);
    AIBasicCmdr* c = new AIBasicCmdr();
    g->SetCommander(c);
    c->SetGroup(g);
    g_pWorld->AddGroup(g);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("aircraftgroup");
    static bool grouped = false;
    if (!grouped) {
        AddNamedGroup();
        grouped = true;
    }
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AITacAircraftGroup cmdr;
    const int result = Load(setup, cmdr, "in.bin");
    if (result < 0)
        return 0;
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the standing orders (attack watches among them)
    // are processed, the lead is looked up, a copy is made.
    for (AIOrder* o = cmdr.m_orders.m_pStanding; o; o = o->m_pSibling)
        cmdr.ProcessStandingOrder(o);
    cmdr.GetFormationGuide(true);
    cmdr.GetTopSpeed();
    delete cmdr.CloneCommander(&cmdr);
    int firstSize = 0;
    const std::vector<uint8_t> first = Save(setup, cmdr, "first.bin", &firstSize);
    FuzzCheck(static_cast<int>(first.size()) == firstSize);
    AITacAircraftGroup other;
    FuzzCheck(Load(setup, other, "first.bin") == firstSize);
    int secondSize = 0;
    const std::vector<uint8_t> second = Save(setup, other, "second.bin", &secondSize);
    FuzzCheck(second == first);
    return 0;
}
