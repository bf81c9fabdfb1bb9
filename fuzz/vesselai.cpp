// Vessel AI blocks from saved games and from a host's state transfer: the
// unit AI's block, the depth-charge choice and the seven batteries behind
// their markers. A block that names a battery the ship lacks, or that is cut
// short, is refused through the reading scope; an accepted one saves and
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIVessel.h"
#include "ai/AIVesselNavigator.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

namespace {

// A vessel AI with the batteries the first input byte chooses (one bit a
// battery, in field order) and, with the top bit, a navigator.
void Crew(AIVessel& ai, SUnit* unit, uint8_t members)
{
    ai.m_pUnit = unit;
    AIDirectorBattery** directors[6] = { &ai.m_pMainDirectors, &ai.m_pSecondaryDirectors, &ai.m_pAADirectors,
        &ai.m_pDepthChargeRacks, &ai.m_pDepthChargeThrowers, &ai.m_pTorpedoDirector };
    const uint8_t bits[6] = { 0x1, 0x2, 0x4, 0x8, 0x10, 0x40 };
    for (int i = 0; i < 6; ++i)
        if (members & bits[i])
            *directors[i] = new AIDirectorBattery();
    if (members & 0x20) {
        ai.m_pTorpedoBattery = new AITorpedoBattery();
        ai.m_pTorpedoBattery->SetUnit(unit);
    }
    if (members & 0x80) {
        AIVesselNavigator* nav = new AIVesselNavigator();
        nav->SetOwner(&ai);
        nav->SetUnit(unit);
        ai.m_pNavigator = nav;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("vesselai");
    g_bLogEnabled = false;
    if (size < 1)
        return 0;
    SUnit* unit = g_pWorld->FindUnit(2);
    const uint8_t members = data[0];
    setup.Write("in.bin", data + 1, size - 1);
    // The loader builds the captain before it reads into him, as the
    // game's does.
    AICommander captain;
    AIVessel ai;
    Crew(ai, unit, members);
    ai.m_pCmdr = &captain;
    struct Dismiss
    {
        AIVessel& ai;
        ~Dismiss() { ai.m_pCmdr = nullptr; }
    } dismiss { ai };
    if (!FuzzLoad(setup.files, "in.bin", ai).Accepted())
        return 0;
    // What was accepted works: the depth-charge questions and a step.
    ai.GetDepthChargeTargetId();
    ai.Update(1.0f);
    // Saved, it reads back into a vessel AI of the same crew and saves to
    // the same bytes.
    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", ai);
    AIVessel other;
    Crew(other, unit, members);
    other.m_pCmdr = &captain;
    Dismiss dismissOther { other };
    FuzzCheck(FuzzLoad(setup.files, "first.bin", other).Accepted());
    FuzzCheck(FuzzSave(setup.files, "second.bin", other) == first);
    return 0;
}
