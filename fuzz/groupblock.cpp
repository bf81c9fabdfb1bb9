// Group blocks (a group with its children, siblings and plot) from saved
// games and from a host's state transfer: a damaged block is refused through
// the load result and leaves nothing behind; an accepted one saves again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "world/SUnitGroup.h"

namespace {

// A loaded tree only names the world's units; it must not take them along
// when it goes.
void ForgetUnits(SUnitGroup* g)
{
    for (; g; g = g->m_pNextSibling) {
        g->m_pFirstUnit = nullptr;
        g->m_pCommandUnit = nullptr;
        g->m_pSlowestUnit = nullptr;
        ForgetUnits(g->m_pFirstChild);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("groupblock");
    setup.Write("in.bin", data, size);
    SUnitGroup group;
    int result = 0;
    {
        PFile file(setup.files.path, "in.bin");
        if (!file.Open(FILE_PERM_READ, 512))
            return 0;
        result = group.Load(&file);
    }
    if (result < 0) {
        FuzzCheck(
            !group.GetFirstChild() && !group.GetPlot() && !group.GetFirstMember() && !group.GetCommander());
        return 0;
    }
    const std::vector<uint8_t> first = FuzzSave(setup.files, "first.bin", group);
    FuzzCheck(static_cast<int>(first.size()) == result);
    SUnitGroup back;
    {
        PFile file(setup.files.path, "first.bin");
        FuzzCheck(file.Open(FILE_PERM_READ, 512));
        FuzzCheck(back.Load(&file) == result);
    }
    FuzzCheck(FuzzSave(setup.files, "second.bin", back) == first);
    ForgetUnits(&group);
    ForgetUnits(&back);
    return 0;
}
