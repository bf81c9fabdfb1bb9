// The bases file of the front end's chart: preprocessed with a date and read
// section by section, whatever it holds, into terminated names, finite
// positions and sides of the three.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/UFileProfile.h"
#include "shell/CMapControl.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("shellbases");
    if (!FuzzWriteFile(scratch.folder / "Bases.ini", data, size))
        return 0;
    UFileProfile::ForgetCacheCopies();
    UFileProfile source(scratch.path, "Bases.ini");
    if (!source.Open())
        return 0;
    source.DefineInt("date", 19420601);
    source.WritePreprocessed(scratch.path, "~Bases.ini");
    source.Close();
    UFileProfile expanded(scratch.path, "~Bases.ini");
    if (!expanded.Open())
        return 0;
    std::vector<CMapControl::SBaseMark> marks;
    CMapControl::ReadBaseMarks(expanded, marks);
    for (const CMapControl::SBaseMark& mark : marks) {
        FuzzCheck(std::memchr(mark.name, 0, sizeof mark.name) != nullptr && mark.name[0] != '\0');
        FuzzCheck(std::isfinite(mark.lon) && std::isfinite(mark.lat));
        FuzzCheck(mark.side >= 0 && mark.side <= 2);
    }
    expanded.Close();
    return 0;
}
