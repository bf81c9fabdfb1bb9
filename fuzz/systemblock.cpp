// State blocks of the hull and machinery systems from saved games and from a
// host's state transfer: plants and their fuel stores and batteries, boilers,
// radios, bridges and decks. The block names its own kind; the reader must
// refuse what is broken through its load result, without reading past the
// data or ending the program; what it accepts must save again to the same
// bytes and answer its queries on a unit of the world.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SCommunication.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropSeaSteam.h"
#include "systems/SPropulsionAir.h"

namespace {

// The machinery the saved links may name: unit 2, a steam ship, has its
// plant (1), fuel store (2) and boilers (3); unit 3, a boat, its
// diesel-electric plant (1), fuel store (2) and battery banks (3, 4).
struct MachinerySetup
{
    explicit MachinerySetup(const char* target)
        : world(target)
    {
        SUnit* ship = g_pWorld->GetUnit(1);
        SPropSeaSteam* steam = new SPropSeaSteam(ship, 2);
        ship->AddSystem(steam);
        steam->m_pFuelStore = new SPropFuelStore(FUEL_KIND_STEAM, 500.0f, ship);
        ship->AddSystem(steam->m_pFuelStore);
        ship->AddSystem(new SPropSeaBoiler(ship, 4));
        steam->AssignBoilers(false);
        SUnit* boat = g_pWorld->GetUnit(2);
        SPropSeaDieselElec* plant = new SPropSeaDieselElec(boat, 2);
        boat->AddSystem(plant);
        plant->m_pFuelStore = new SPropFuelStore(FUEL_KIND_DIESEL, 500.0f, boat);
        boat->AddSystem(plant->m_pFuelStore);
        for (SPropFuelStore*& bank : plant->m_pBatteries) {
            bank = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, boat);
            boat->AddSystem(bank);
        }
    }
    FuzzWorldSetup world;
};

bool IsMachinery(uint32_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 47:
    case 49:
    case 51:
    case 52:
        return true;
    default:
        return false;
    }
}

SSystem* Make(uint32_t type)
{
    SSystem* s = SSystem::CreateByType(type);
    FuzzCheck(s != nullptr);
    // The boat's blocks name the boat's systems; the others the ship's.
    s->m_pUnit = g_pWorld->GetUnit(type == PROP_TYPE_DIESEL_ELECTRIC ? 2 : 1);
    return s;
}

// Queries that read every field a block sets, and change nothing outside.
void Ask(SSystem* s)
{
    const uint32_t type = s->GetType();
    if (type == PROP_TYPE_BOILER) {
        SPropSeaBoiler* b = static_cast<SPropSeaBoiler*>(s);
        for (int i = 0; i < b->GetCount(); ++i) {
            b->GetSteam(i);
            b->GetPressureFraction(i);
        }
    } else if (type != PROP_TYPE_FUEL_STORE && s->GetCategory() == SYSTEM_CAT_PROPULSION) {
        SPropulsion* p = static_cast<SPropulsion*>(s);
        p->GetPower();
        p->GetMaxSpeed();
        p->ThrottleToSpeed(0.5f);
        p->SpeedToThrottle(3.0f);
        p->GetRangeAtSpeed(3.0f);
        p->GetBatteryCharge();
        for (int e = 0; e < p->GetEngineCount(); ++e)
            p->GetEngine(e);
        if (type == PROP_TYPE_STEAM) {
            SPropSeaSteam* steam = static_cast<SPropSeaSteam*>(p);
            for (int e = 0; e < p->GetEngineCount(); ++e)
                steam->GetEngineSteam(e);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MachinerySetup setup("systemblock");
    const FuzzWorldSetup& files = setup.world;
    files.Write("in.bin", data, size);
    const uint32_t type = size > 1 && IsMachinery(data[1]) ? data[1] : PROP_TYPE_FUEL_STORE;
    SSystem* system = Make(type);
    // These systems refuse through the unit's reading: the scope records the
    // fault and the rest of the data reads as nothing.
    if (!FuzzLoad(files.files, "in.bin", *system, FUZZ_READ_REFUSAL_SAYS_WHY).Accepted()) {
        delete system;
        return 0;
    }

    // What was accepted saves and loads to the same bytes, but for a held
    // angle of its body, which may lose a step.
    const std::vector<uint8_t> first = FuzzStore(files.files, "first.bin", *system);
    SSystem* back = Make(type);
    FuzzCheck(FuzzLoad(files.files, "first.bin", *back).Accepted());
    FuzzCheck(
        FuzzSavesAlike(first, FuzzStore(files.files, "second.bin", *back), FuzzSystemHeldAngles(*back)));
    Ask(system);
    delete back;
    delete system;
    return 0;
}
