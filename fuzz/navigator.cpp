// Navigator blocks from saved games and from a host's state transfer: the
// officer's words, the destination, the orders, the timers, the station
// order with its guide and group by id, the target by unit id and, for a
// submarine, the two heights. A block cut short or holding a value that is
// not a number is refused through the reading scope; an accepted one steers
// a few steps, saves, reads back and saves the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AISubmarineNavigator.h"
#include "ai/AIUnit.h"
#include "ai/AIVesselNavigator.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SPropulsion.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

namespace {

// Unit 2 sails with its own plot, which holds the other two units, a unit
// AI and a captain; group 5 exists for the station order to find.
struct Ship
{
    explicit Ship(SUnit* unit)
        : unit(unit)
    {
        if (!unit->m_pPlot) {
            unit->m_pPlot = new SPlot(unit);
            unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
            unit->m_pPlot->AddContact(g_pWorld->FindUnit(1));
            unit->m_pPlot->AddContact(g_pWorld->FindUnit(3));
            unit->AddSystem(plant = new SPropulsion(1, unit, 1));
            g_pWorld->AddGroup(new SUnitGroup(UNIT_CAT_SHIP, "group", 5, 1, false));
        }
        ai.m_pUnit = unit;
        ai.m_pCmdr = &captain;
        unit->SetAIObject(&ai);
    }
    ~Ship() { unit->SetAIObject(nullptr); }
    SUnit* unit;
    AIUnit ai;
    AICommander captain;
    static SPropulsion* plant;
};

SPropulsion* Ship::plant = nullptr;

AINavigator* Make(Ship& ship, bool submarine)
{
    AINavigator* nav = submarine ? new AISubmarineNavigator() : new AIVesselNavigator();
    ship.ai.m_pNavigator = nav;
    nav->SetUnit(ship.unit);
    nav->SetOwner(&ship.ai);
    nav->m_pCmdr = &ship.captain;
    nav->SetPropulsion(Ship::plant);
    return nav;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("navigator");
    g_bLogEnabled = false;
    if (size < 1)
        return 0;
    const bool submarine = (data[0] & 1) != 0;
    setup.Write("in.bin", data + 1, size - 1);
    Ship ship(g_pWorld->FindUnit(2));
    AINavigator* nav = Make(ship, submarine);
    if (!FuzzLoad(setup.files, "in.bin", *nav).Accepted())
        return 0;
    // What was accepted steers: a few AI steps and a status.
    AINavigatorStatus status;
    nav->GetStatus(&status);
    nav->GetInterceptTime(0);
    for (int i = 0; i < 3; ++i)
        nav->Update(0.1f);
    // Saved, it reads back into a navigator of the same kind and saves to
    // the same bytes.
    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", *nav);
    AINavigator* other = submarine ? static_cast<AINavigator*>(new AISubmarineNavigator())
                                   : static_cast<AINavigator*>(new AIVesselNavigator());
    // Crewed alike: a block whose options let the navigator save its captain
    // carries the captain's block along.
    other->SetUnit(ship.unit);
    other->SetOwner(&ship.ai);
    other->m_pCmdr = &ship.captain;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *other).Accepted());
    FuzzCheck(FuzzSave(setup.files, "second.bin", *other) == first);
    delete other;
    return 0;
}
