// One sensor's report on a contact, as a plot's block in a saved game or a
// host's state transfer holds it. The reader must take nothing past the
// data and keep no figure that is not a number; a report it takes saves
// again to the same bytes, ages and answers its range and bearing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SPlot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("contactreport");
    static SPlot* plot = [] {
        SPlot* p = new SPlot(g_pWorld->GetUnit(0));
        g_pWorld->GetUnit(0)->AddSystem(p);
        g_pWorld->GetUnit(0)->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        p->AddContact(g_pWorld->GetUnit(2));
        return p;
    }();
    SContact* contact = plot->GetFirstContact();
    setup.Write("in.bin", data, size);
    SContactReport report(contact, 0);
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", report);
    if (!read.Accepted())
        return 0;

    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", report);
    SContactReport back(contact, 0);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzSave(setup.files, "second.bin", back) == first);

    report.Update();
    float range = 0.0f, rangeError = 0.0f, bearing = 0.0f, bearingError = 0.0f;
    report.GetRangeAndBearing(&range, &rangeError, &bearing, &bearingError);
    return 0;
}
