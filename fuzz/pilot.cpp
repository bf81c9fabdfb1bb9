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
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SPropulsion.h"

namespace {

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
    if (!FuzzLoad(setup.files, "in.bin", pilot).Accepted())
        return 0;
    // What was accepted works: the telegraph and a step.
    pilot.GetTelegraph();
    pilot.Update(1.0f);
    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", pilot);
    AIUnit otherAi;
    AIPilot other;
    Crew(other, otherAi, captain, unit);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", other).Accepted());
    FuzzCheck(FuzzSave(setup.files, "second.bin", other) == first);
    return 0;
}
