// State blocks of a vessel's compartments, its damage control and its
// steering (rudders, a boat's planes, an aircraft's controls) from saved
// games and from a host's state transfer. The block names its own kind; the
// reader must refuse what is broken through its load result, without
// reading past the data or ending the program; what it accepts saves again
// to the same bytes (but for a held angle of its body, which may lose a
// step) and carries on on a unit of the world.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "systems/SManeuver.h"

namespace {

// The kind the block says it holds; a compartment for any other.
uint32_t TypeOf(const uint8_t* data, size_t size)
{
    const uint32_t type = size > 1 ? data[1] : 0;
    switch (type) {
    case 16:
    case 17:
    case 18:
    case 53:
        return type;
    default:
        return 50;
    }
}

// Ships carry rudders and compartments, the boat its planes, and an
// aircraft's controls belong to no unit here.
SSystem* Make(uint32_t type)
{
    SSystem* s = SSystem::CreateByType(type);
    FuzzCheck(s != nullptr);
    s->m_pUnit = type == 18 ? nullptr : g_pWorld->GetUnit(type == 17 ? 2 : 1);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("hullblock");
    setup.Write("in.bin", data, size);
    const uint32_t type = TypeOf(data, size);
    SSystem* system = Make(type);
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", *system, FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        delete system;
        return 0;
    }

    // What was accepted saves and loads to the same bytes, but for a held
    // angle of its body, which may lose a step.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *system);
    SSystem* back = Make(type);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());
    FuzzCheck(
        FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", *back), FuzzSystemHeldAngles(*back)));

    // And a copy for the unit carries on from it.
    if (SUnit* unit = system->GetUnit()) {
        SSystem* copy = SSystem::CloneByType(system, unit);
        FuzzCheck(copy != nullptr);
        copy->m_dLastUpdate = -1e6;
        copy->Update(1.0f);
        unit->DiscardSystem(copy);
    }
    delete back;
    delete system;
    return 0;
}
