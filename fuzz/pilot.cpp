// Aircraft pilot blocks from saved games and from a host's state transfer:
// the navigator's block, then the ordered altitude and the attack style. A
// block cut short or carrying a value that is not a number is refused
// through the reading scope; an accepted one flies a step, saves and reads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AIPilot.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"
#include "systems/SPropulsion.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, AIPilot& pilot, const char* name)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        pilot.Save(&out);
    }
    return setup.Read(name);
}

// 1 accepted, 0 refused, -1 not opened.
int Load(const FuzzWorldSetup& setup, AIPilot& pilot, const char* name)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return -1;
    UStateReadScope scope(&file);
    pilot.Load(&file);
    return scope.Failed() ? 0 : 1;
}

// The aircraft's engines, kept for the whole run.
SPropulsion* Engines(SUnit* unit)
{
    static SPropulsion* engines = nullptr;
    if (!engines) {
        engines = new SPropulsion(1, unit, 1);
        unit->AddSystem(engines);
    }
    return engines;
}

void Crew(AIPilot& pilot, AIUnit& ai, AICommander& captain, SUnit* unit)
{
    ai.m_pUnit = unit;
    ai.m_pCmdr = &captain;
    pilot.SetOwner(&ai);
    pilot.SetUnit(unit);
    pilot.m_pCmdr = &captain;
    pilot.SetPropulsion(Engines(unit));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("pilot");
    g_bLogEnabled = false;
    SUnit* unit = g_pWorld->FindUnit(2);
    setup.Write("in.bin", data, size);
    AICommander captain;
    AIUnit ai;
    AIPilot pilot;
    Crew(pilot, ai, captain, unit);
    if (Load(setup, pilot, "in.bin") != 1)
        return 0;
    // What was accepted works: the telegraph and a step.
    pilot.GetTelegraph();
    pilot.Update(1.0f);
    const std::vector<uint8_t> first = Save(setup, pilot, "first.bin");
    AIUnit otherAi;
    AIPilot other;
    Crew(other, otherAi, captain, unit);
    FuzzCheck(Load(setup, other, "first.bin") == 1);
    FuzzCheck(Save(setup, other, "second.bin") == first);
    return 0;
}
