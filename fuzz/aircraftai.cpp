// Aircraft AI blocks from saved games and from a host's state transfer: the
// unit AI's block (with the pilot's) and the anti-aircraft and torpedo
// batteries behind their markers. A block that names a battery the aircraft
// lacks, or that is cut short, is refused through the reading scope; an
// accepted one saves and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AIAircraft.h"
#include "ai/AICommander.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"

namespace {

// Two aircraft: a bare one (id 4) and one with an anti-aircraft director
// and torpedo tubes (id 5).
SUnit* MakeAircraft(int32_t id, bool armed)
{
    SUnit* u = new SUnit(UNIT_CAT_AIRCRAFT, id, "aircraft", "aircraft");
    u->SetPhysicsObject(new SObject(u, "aircraft"));
    u->SetSide(1);
    u->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 1000.0f, 0.0f));
    u->AddSystem(new SPropulsion(1, u, 1));
    u->AddSystem(new SManFlightModel(u));
    if (armed) {
        u->AddSystem(new SWeaponDirector(43, u, 3));
        u->AddSystem(new SWeapon(32, u));
    }
    g_pWorld->AddUnit(u);
    return u;
}

// The systems forget the pilot of an AI that is going.
void Release(SUnit* unit)
{
    unit->GetPropulsion()->m_pNavigator = nullptr;
    unit->GetManeuver()->m_pNavigator = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("aircraftai");
    static SUnit* bare = MakeAircraft(4, false);
    static SUnit* armed = MakeAircraft(5, true);
    g_bLogEnabled = false;
    if (size < 1)
        return 0;
    SUnit* unit = (data[0] & 1) ? armed : bare;
    setup.Write("in.bin", data + 1, size - 1);
    AICommander captain;
    AIAircraft ai;
    ai.m_pCmdr = &captain;
    FuzzCheck(ai.Initialize(unit, (data[0] & 2) ? 1u : 0u));
    if (FuzzLoad(setup.files, "in.bin", ai).Accepted()) {
        // What was accepted works: a step, then the same bytes back.
        ai.Update(1.0f);
        const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", ai);
        AIAircraft other;
        other.m_pCmdr = &captain;
        FuzzCheck(other.Initialize(unit, (data[0] & 2) ? 1u : 0u));
        FuzzCheck(FuzzLoad(setup.files, "first.bin", other).Accepted());
        FuzzCheck(FuzzSave(setup.files, "second.bin", other) == first);
        other.m_pCmdr = nullptr;
    }
    ai.m_pCmdr = nullptr;
    Release(unit);
    return 0;
}
