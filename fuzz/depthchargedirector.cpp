// Saved blocks of a depth-charge director (the director's block with its
// weapons by number, the throw range, the depth and a size word), from saved
// games and a host's state transfer: the reader refuses what is broken
// through its result and never ends the program; what it accepts saves again
// to the same bytes, arranges its weapons in rows and answers the gunner.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "world/SPlot.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

namespace {

// The first unit carries two racks (systems 1 and 2) and a plot (3) that
// holds the other two units.
void Arm(SUnit* unit)
{
    for (float x : { -3.0f, 3.0f }) {
        WWIISWeaponDepthCharge* w = new WWIISWeaponDepthCharge(unit);
        w->m_nNumGuns = 1;
        w->AttachToNode(nullptr);
        w->GetSubObject()->SetLocalPosition(RVector3(x, 2.0f, -40.0f));
        unit->AddSystem(w);
    }
    SPlot* plot = new SPlot(unit);
    unit->AddSystem(plot);
    unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    plot->AddContact(g_pWorld->GetUnit(1));
    plot->AddContact(g_pWorld->GetUnit(2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("depthchargedirector");
    static bool armed = false;
    SUnit* unit = g_pWorld->GetUnit(0);
    if (!armed) {
        Arm(unit);
        armed = true;
    }
    setup.Write("in.bin", data, size);
    WWIISDirectorDepthCharge d(41, nullptr, 4);
    d.m_pUnit = unit;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", d, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        FuzzCheck(d.m_aWeapons.empty() && d.GetRowCount() == 0);
        return 0;
    }
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", d);
    WWIISDirectorDepthCharge back(41, nullptr, 4);
    back.m_pUnit = unit;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", back), FuzzSystemHeldAngles(back)));

    // The ship is set up: rows, ready charges, a pattern and some steps.
    d.Start();
    FuzzCheck(d.GetRowCount() >= 0 && d.GetRowCount() <= WWIISDirectorDepthCharge::ROWS);
    FuzzCheck(d.GetReadyRounds() >= 0);
    FuzzCheck(!d.CanFire(0));
    d.OrderFire(2, 1.0f);
    for (int i = 0; i < 4; ++i)
        d.Update(1.0f);
    for (SWeapon* w : std::vector<SWeapon*>(d.m_aWeapons))
        d.RemoveWeapon(w);
    for (SWeapon* w : std::vector<SWeapon*>(back.m_aWeapons))
        back.RemoveWeapon(w);
    return 0;
}
