// Side commanders from saved games: a damaged block is refused through the
// load result and leaves no bases behind; an accepted one saves back to the
// bytes it was read from, with its bases and reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AIMessages.h"
#include "ai/AISideCommander.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, AISideCommander& side, const char* name, int* size)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        *size = side.Save(&out);
    }
    return setup.Read(name);
}

int Load(const FuzzWorldSetup& setup, AISideCommander& side, const char* name)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return -2;
    UStateReadScope scope(&file);
    const int n = side.Load(&file);
    FuzzCheck((n < 0) == scope.Failed());
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("sidecommander");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AISideCommander side;
    const int result = Load(setup, side, "in.bin");
    if (result == -2)
        return 0;
    if (result < 0) {
        FuzzCheck(side.GetBaseCount() == 0);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(result) <= size);
    FuzzCheck(side.GetBaseCount() >= 0 && side.GetBaseCount() <= AISideCommander::BASE_MAX);
    // What was read works: the bases take unit events, reports are found.
    side.OnMessage(0, AIEVT_UNIT_REMOVED, 1);
    side.FindReport(4120, 0);
    int firstSize = 0;
    const std::vector<uint8_t> first = Save(setup, side, "first.bin", &firstSize);
    FuzzCheck(static_cast<int>(first.size()) == firstSize);
    AISideCommander other;
    FuzzCheck(Load(setup, other, "first.bin") == firstSize);
    FuzzCheck(other.GetBaseCount() == side.GetBaseCount());
    int secondSize = 0;
    const std::vector<uint8_t> second = Save(setup, other, "second.bin", &secondSize);
    FuzzCheck(second == first);
    return 0;
}
