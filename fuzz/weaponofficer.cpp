// Weapon officer blocks from saved games: the director officer, the
// depth-charge gunner, the torpedo officers and the attack-list officer, each
// behind the weapon officer's own words. The first input byte picks the
// officer. A block that is cut short or holds damaged values is refused
// through the reading scope; an accepted one saves and reads back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/AIDepthChargeGunner.h"
#include "ai/AIDirectorOfficer.h"
#include "ai/AIOfficer.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AITorpedoDirectorOfficer.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SWeaponDirector.h"
#include "world/SPlot.h"

namespace {

// Unit 2 with the crew's surroundings: its AI, a plot that knows units 1 and
// 3, and a gun director with one weapon (system numbers as the unit gives
// them).
struct Ship
{
    explicit Ship(SUnit* unit)
        : unit(unit)
    {
        SPlot* plot = new SPlot(unit);
        unit->AddSystem(plot);
        unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        plot->AddContact(g_pWorld->FindUnit(1));
        plot->AddContact(g_pWorld->FindUnit(3));
        AIUnit* ai = new AIUnit();
        ai->m_pUnit = unit;
        unit->SetAIObject(ai);
        director = new SWeaponDirector(43, unit, 1);
        unit->AddSystem(director);
        SWeapon* gun = new SWeapon(31, unit);
        unit->AddSystem(gun);
        director->AddWeapon(gun);
        torpedoDirector = new SDirectorTorpedo(42, unit, 6);
        unit->AddSystem(torpedoDirector);
        tubes = new SWeapon(32, unit);
        unit->AddSystem(tubes);
        torpedoDirector->AddWeapon(tubes);
    }
    SUnit* unit;
    SWeaponDirector* director = nullptr;
    SDirectorTorpedo* torpedoDirector = nullptr;
    SWeapon* tubes = nullptr;
};

std::unique_ptr<AIWeaponOfficer> Officer(const Ship& ship, uint8_t kind)
{
    std::unique_ptr<AIWeaponOfficer> officer;
    switch (kind % 5) {
    case 4:
        officer.reset(new AISimAttackListOfficer());
        break;
    case 2: {
        AITorpedoOfficer* t = new AITorpedoOfficer();
        t->m_pWeapon = ship.tubes;
        officer.reset(t);
        break;
    }
    case 3: {
        AITorpedoDirectorOfficer* t = new AITorpedoDirectorOfficer();
        t->SetDirector(ship.torpedoDirector);
        officer.reset(t);
        break;
    }
    case 1: {
        AIDepthChargeGunner* g = new AIDepthChargeGunner();
        g->SetDirector(ship.director);
        officer.reset(g);
        break;
    }
    default: {
        AIDirectorOfficer* d = new AIDirectorOfficer();
        d->SetDirector(ship.director);
        officer.reset(d);
        break;
    }
    }
    officer->SetUnit(ship.unit);
    return officer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("weaponofficer");
    static Ship ship(g_pWorld->FindUnit(2));
    g_bLogEnabled = false;
    if (size < 1)
        return 0;
    const uint8_t kind = data[0];
    setup.Write("in.bin", data + 1, size - 1);
    std::unique_ptr<AIWeaponOfficer> officer = Officer(ship, kind);
    if (!FuzzLoad(setup.files, "in.bin", *officer).Accepted())
        return 0;
    // What was accepted works: a step of the officer.
    officer->Update(1.0f);
    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", *officer);
    std::unique_ptr<AIWeaponOfficer> other = Officer(ship, kind);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *other).Accepted());
    FuzzCheck(FuzzSave(setup.files, "second.bin", *other) == first);
    return 0;
}
