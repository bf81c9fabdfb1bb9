// Saved blocks of a running torpedo's unit (the war unit's block, three
// range-speed pairs, the gyro limit and a size word), from saved games and a
// host's state transfer: the reader refuses what is broken through its
// result, leaving the running figures as they were, and never ends the
// program; what it accepts stores again to the same figures, and the unit
// answers what the torpedo asks of it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "wwii/WWIISUnitOrdnance.h"

namespace {

constexpr size_t c_nFigures = 7 * 4 + 4;

WWIISUnitOrdnance* MakeUnit()
{
    WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 7, "G7a", "G7a");
    unit->m_afRanges[0] = 5000.0f;
    unit->m_afRanges[1] = 15000.0f;
    unit->m_afSpeeds[0] = 24.4464f;
    unit->m_afSpeeds[1] = 16.668f;
    return unit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("ordnanceblock");
    setup.Write("in.bin", data, size);
    WWIISUnitOrdnance* unit = MakeUnit();
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", *unit);
    if (!read.Accepted()) {
        delete unit;
        return 0;
    }
    for (int i = 0; i < WWIISUnitOrdnance::eMAX_RANGESPEEDS; ++i)
        FuzzCheck(std::isfinite(unit->GetRange(i)) && unit->GetRange(i) >= 0.0f
            && std::isfinite(unit->GetSpeed(i)) && unit->GetSpeed(i) >= 0.0f);
    FuzzCheck(std::isfinite(unit->GetMaxGyroAngle()));
    const int nearest = unit->FindNearestRangeSpeed(20.0f);
    FuzzCheck(nearest >= 0 && nearest < WWIISUnitOrdnance::eMAX_RANGESPEEDS);

    // What was accepted stores and reads back to the same figures.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *unit);
    WWIISUnitOrdnance* back = MakeUnit();
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());
    const std::vector<uint8_t> second = FuzzStore(setup.files, "second.bin", *back);
    FuzzCheck(first.size() == second.size() && first.size() >= c_nFigures
        && std::equal(first.end() - (long)c_nFigures, first.end(), second.end() - (long)c_nFigures));
    delete back;
    delete unit;
    return 0;
}
