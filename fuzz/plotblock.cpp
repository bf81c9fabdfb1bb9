// Plot blocks from saved games and from a host's state transfer: the reader
// must refuse what is broken through its load result, without reading past
// the data, ending the program or keeping half a plot; what it accepts must
// work in the plot and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "world/SContact.h"
#include "world/SPlot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("plotblock");
    setup.Write("in.bin", data, size);
    SPlot plot;
    plot.SetAlignment(1);
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", plot, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.opened)
        return 0;
    if (read.refused) {
        FuzzCheck(!plot.GetFirstContact());
        return 0;
    }

    // What was accepted saves and loads to the same bytes, but for a held
    // angle of its body, which may lose a step.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", plot);
    SPlot back;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", back), FuzzSystemHeldAngles(back)));

    // And it works: the periodic update, the queries and the areas.
    plot.Update(0.0f);
    for (SContact* c = plot.GetFirstContact(); c; c = c->m_pNext) {
        const SGeoPosition* area = nullptr;
        int count = 0;
        c->GetArea(&area, &count);
        FuzzCheck(count >= 0 && count <= 16);
        float r, re, b, be;
        c->DeadReckon(&r, &re, &b, &be, c->m_estimate, 60.0f);
        c->GetProjectedRangeAndBearing(&r, &re, &b, &be, c->m_estimate);
    }
    return 0;
}
