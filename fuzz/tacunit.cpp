// Unit commanders from saved games: a damaged block is refused through the
// load result; an accepted one saves back to the bytes it was read from,
// with its orders, its tactical picture and its anti-aircraft choice.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AITacUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, AITacUnit& cmdr, const char* name, int* size)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        *size = cmdr.Save(&out);
    }
    return setup.Read(name);
}

int Load(const FuzzWorldSetup& setup, AITacUnit& cmdr, const char* name)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return -2;
    UStateReadScope scope(&file);
    const int n = cmdr.Load(&file);
    FuzzCheck((n < 0) == scope.Failed());
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("tacunit");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AITacUnit cmdr;
    const int result = Load(setup, cmdr, "in.bin");
    if (result < 0)
        return 0;
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the target is bound again.
    cmdr.RebindTarget(g_pWorld->FindUnit(1) ? g_pWorld->FindUnit(1)->GetPlot() : nullptr);
    int firstSize = 0;
    const std::vector<uint8_t> first = Save(setup, cmdr, "first.bin", &firstSize);
    FuzzCheck(static_cast<int>(first.size()) == firstSize);
    AITacUnit other;
    FuzzCheck(Load(setup, other, "first.bin") == firstSize);
    int secondSize = 0;
    const std::vector<uint8_t> second = Save(setup, other, "second.bin", &secondSize);
    FuzzCheck(second == first);
    return 0;
}
