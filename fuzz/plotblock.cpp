// Plot blocks from saved games and from a host's state transfer: the reader
// must refuse what is broken through its load result, without reading past
// the data, ending the program or keeping half a plot; what it accepts must
// work in the plot and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"
#include "world/SContact.h"
#include "world/SPlot.h"

namespace {

std::vector<uint8_t> Store(const FuzzWorldSetup& setup, SPlot& plot, const char* name)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        plot.Store(&out);
    }
    return setup.Read(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("plotblock");
    setup.Write("in.bin", data, size);
    SPlot plot;
    plot.SetAlignment(1);
    bool failed = true;
    {
        PFile file(setup.files.path, "in.bin");
        if (!file.Open(FILE_PERM_READ, 512))
            return 0;
        UStateReadScope scope(&file);
        const int result = plot.Load(&file);
        failed = scope.Failed();
        FuzzCheck(failed == (result < 0));
        if (failed)
            FuzzCheck(StateBytesLeft(&file) == 0 && scope.GetError()[0] != 0 && !plot.GetFirstContact());
    }
    if (failed)
        return 0;

    // What was accepted saves and loads to the same bytes.
    const std::vector<uint8_t> first = Store(setup, plot, "first.bin");
    SPlot back;
    {
        PFile file(setup.files.path, "first.bin");
        FuzzCheck(file.Open(FILE_PERM_READ, 512));
        UStateReadScope scope(&file);
        back.Load(&file);
        FuzzCheck(!scope.Failed());
    }
    FuzzCheck(Store(setup, back, "second.bin") == first);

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
