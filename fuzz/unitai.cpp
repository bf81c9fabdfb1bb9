// Unit AI blocks from saved games and from a host's state transfer: the
// emitter controls, the navigator and the attack-list officer behind their
// markers. A block that names a crew member the unit AI lacks, or that is
// cut short, is refused through the reading scope; an accepted one saves
// and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AINavigator.h"
#include "ai/AIOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

namespace {

// A unit AI with the crew the first input byte chooses (one bit a member).
void Crew(AIUnit& ai, SUnit* unit, uint8_t members)
{
    ai.m_pUnit = unit;
    AIEmitterControl** controls[5]
        = { &ai.m_pAirRadar, &ai.m_pSurfaceRadar, &ai.m_pSonar, &ai.m_pCommunications, &ai.m_pJammer };
    for (int i = 0; i < 5; ++i)
        if (members & (1u << i)) {
            *controls[i] = new AIEmitterControl();
            (*controls[i])->m_pUnit = unit;
        }
    if (members & 0x20)
        ai.m_pNavigator = new AINavigator();
    if (members & 0x40) {
        ai.m_pAttackListOfficer = new AIWeaponOfficer();
        ai.m_pAttackListOfficer->SetUnit(unit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("unitai");
    g_bLogEnabled = false;
    if (size < 1)
        return 0;
    SUnit* unit = g_pWorld->FindUnit(2);
    const uint8_t members = data[0];
    setup.Write("in.bin", data + 1, size - 1);
    AIUnit ai;
    Crew(ai, unit, members);
    if (!FuzzLoad(setup.files, "in.bin", ai).Accepted())
        return 0;
    // What was accepted works: a few steps of the crew and a status.
    AIEmitterStatus status;
    ai.GetEmitterStatus(&status);
    ai.Update(1.0f);
    // Saved, it reads back into a unit AI of the same crew and saves to the
    // same bytes.
    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", ai);
    AIUnit other;
    Crew(other, unit, members);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", other).Accepted());
    FuzzCheck(FuzzSave(setup.files, "second.bin", other) == first);
    return 0;
}
