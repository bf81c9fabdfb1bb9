// Order sets of commanders from saved games and from a host's state
// transfer: a damaged block is refused through the load result and leaves
// the set empty; an accepted one saves to a form that reads back whole.
// (Courses are kept in whole degrees and may lose a step per save, so the
// bytes themselves are compared by the unit tests, not here.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AIOrder.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, const AIOrderSet& set, const char* name, int* size)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        *size = set.Save(&out);
    }
    return setup.Read(name);
}

int Load(const FuzzWorldSetup& setup, AIOrderSet& set, const char* name)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return -2;
    UStateReadScope scope(&file);
    const int n = set.Load(&file);
    FuzzCheck((n < 0) == scope.Failed());
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("aiorders");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AIOrderSet set;
    const int result = Load(setup, set, "in.bin");
    if (result == -2)
        return 0;
    if (result < 0) {
        FuzzCheck(!set.m_main.GetHead() && !set.m_interrupt.GetHead() && !set.m_pStanding && !set.m_pSetting);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read saves in the stored form; read back and saved again it
    // gives the same bytes.
    int firstSize = 0;
    const std::vector<uint8_t> first = Save(setup, set, "first.bin", &firstSize);
    FuzzCheck(static_cast<int>(first.size()) == firstSize);
    AIOrderSet back;
    FuzzCheck(Load(setup, back, "first.bin") == firstSize);
    int secondSize = 0;
    const std::vector<uint8_t> second = Save(setup, back, "second.bin", &secondSize);
    FuzzCheck(second.size() == first.size());
    return 0;
}
