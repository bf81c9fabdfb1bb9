// Group blocks (a group with its children, siblings and plot) from saved
// games and from a host's state transfer: a damaged block is refused through
// the load result and leaves nothing behind; an accepted one saves again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"
#include "world/SUnitGroup.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, SUnitGroup& group, const char* name)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        group.Save(&out);
    }
    return setup.Read(name);
}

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
    const std::vector<uint8_t> first = Save(setup, group, "first.bin");
    FuzzCheck(static_cast<int>(first.size()) == result);
    SUnitGroup back;
    {
        PFile file(setup.files.path, "first.bin");
        FuzzCheck(file.Open(FILE_PERM_READ, 512));
        FuzzCheck(back.Load(&file) == result);
    }
    FuzzCheck(Save(setup, back, "second.bin") == first);
    ForgetUnits(&group);
    ForgetUnits(&back);
    return 0;
}
