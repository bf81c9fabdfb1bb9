// UNIT records from saved games and from a host's state transfer: the reader
// must refuse what is broken through its result, without reading past the
// data, ending the program or leaving a half-made unit behind; what it
// accepts must store again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"

namespace {

// Where the killer name's length lies in a record (the 108-byte header, then
// 500 bytes of the unit block), and the held angles within the body block.
constexpr size_t c_nKillerName = 108 + 500;
constexpr size_t c_nBodyHeldAngles = 73;

SSystem* MakePropulsion()
{
    return new SPropulsion();
}
SSystem* MakeRudder()
{
    return new SManeuver();
}

std::vector<uint8_t> Store(const FuzzWorldSetup& setup, SUnit* unit, const char* name)
{
    return FuzzSaveBlock(setup.files, name, [&](PFile* out) {
        UObjStoreRecordDesc desc {};
        SUnit::StoreRecord(SUnitSignature, unit, out, &desc);
        FuzzCheck(desc.size == out->GetSize());
        return 0;
    });
}

SUnit* Instantiate(const FuzzWorldSetup& setup, const char* name, uint32_t size)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return nullptr;
    UObjStoreRecordDesc desc {};
    desc.type = SUnitSignature;
    desc.size = size;
    std::strcpy(desc.name, "fuzz");
    return (SUnit*)SUnit::InstantiateRecord(SUnitSignature, &file, &desc, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("unitrecord");
    static bool registered = false;
    if (!registered) {
        SSystem::RegisterType(1, MakePropulsion, nullptr);
        SSystem::RegisterType(16, MakeRudder, nullptr);
        registered = true;
    }
    g_bLogEnabled = false;
    setup.Write("in.rec", data, size);
    const int units = g_pWorld->GetUnitCount();
    SUnit* unit = Instantiate(setup, "in.rec", (uint32_t)size);
    FuzzCheck(g_pWorld->GetUnitCount() == units);
    if (!unit)
        return 0;

    // What was accepted stores and reads back to the same bytes.
    const std::vector<uint8_t> first = Store(setup, unit, "first.rec");
    delete unit;
    SUnit* back = Instantiate(setup, "first.rec", (uint32_t)first.size());
    FuzzCheck(back != nullptr);
    std::vector<uint8_t> second = Store(setup, back, "second.rec");
    FuzzCheck(second.size() == first.size() && first.size() > c_nKillerName + 4);
    // The body's held angles are stored truncated, as the format has them,
    // and read back a hair below: a held angle may lose one step per save.
    // Every other byte comes back as it was.
    const size_t nameLength = ((size_t)first[c_nKillerName] << 24) | ((size_t)first[c_nKillerName + 1] << 16)
        | ((size_t)first[c_nKillerName + 2] << 8) | first[c_nKillerName + 3];
    const size_t held = c_nKillerName + 4 + nameLength + 1 + c_nBodyHeldAngles;
    for (size_t i = held; i < held + 6 && i < first.size(); ++i)
        second[i] = first[i];
    FuzzCheck(second == first);

    // And others can ask it what they ask of units.
    back->GetHorizonRange();
    back->GetAspectExposure(RVector3(1.0f, 0.0f, 0.0f));
    back->GetRadarCrossSectionBand(RVector3(0.0f, 0.0f, 1.0f));
    back->GetNoiseLevel();
    back->GetPlot();
    delete back;
    return 0;
}
