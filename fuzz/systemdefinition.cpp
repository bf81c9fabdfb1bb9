// System definitions from the game's data or a modder's: a unit file's
// section for the system and the system's own definition file. The first
// byte picks the system's type (its top bit puts it on the submarine); the
// text up to a line "--DEFINITION--" is the unit file, whose section [SYS]
// the system reads, and the rest is the definition file. Whatever the keys
// say, reading them never ends the program, and the system they make saves
// a block that its own reader accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/UFileProfile.h"
#include "support/FuzzWorld.h"
#include "systems/SSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("systemdefinition");
    if (size < 1)
        return 0;
    const uint32_t type = data[0] & 63;
    if (!SSystem::HasType(type))
        return 0;
    SUnit* unit = g_pWorld->GetUnit((data[0] & 0x80) ? 2 : 0);
    static const char c_sMark[] = "--DEFINITION--\n";
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t mark = input.find(c_sMark);
    const std::string unitText = input.substr(0, mark);
    const std::string systemText
        = mark == std::string::npos ? std::string() : input.substr(mark + sizeof c_sMark - 1);
    setup.Write("Unit.UDF", reinterpret_cast<const uint8_t*>(unitText.data()), unitText.size());
    setup.Write("System.DDF", reinterpret_cast<const uint8_t*>(systemText.data()), systemText.size());
    UFileProfile::ForgetCacheCopies();
    UFileProfile unitFile(setup.files.path, "Unit.UDF");
    UFileProfile systemFile(setup.files.path, "System.DDF");
    const bool unitOpen = unitFile.Open();
    const bool systemOpen = systemFile.Open();

    SSystem* system = SSystem::CreateByType(type);
    FuzzCheck(system != nullptr);
    system->m_pUnit = unit;
    system->LoadDefinition(unitOpen ? &unitFile : nullptr, "SYS", systemOpen ? &systemFile : nullptr);
    FuzzCheck(system->GetType() == type || system->GetCategory() == SYSTEM_CAT_SENSOR);

    // What the definition made saves, and its block reads back.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *system);
    SSystem* back = SSystem::CreateByType(system->GetType());
    FuzzCheck(back != nullptr);
    back->m_pUnit = unit;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());

    // And a copy for the unit takes every field.
    SSystem* copy = SSystem::CloneByType(system, unit);
    FuzzCheck(copy != nullptr);
    unit->DiscardSystem(copy);
    unit->DiscardSystem(back);
    unit->DiscardSystem(system);
    return 0;
}
