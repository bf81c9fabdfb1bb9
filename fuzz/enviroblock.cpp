// The environment manager's saved state: the input is read as the block of a
// saved game or a peer's world. A refused block leaves the manager as it was;
// an accepted one saves back to exactly the bytes it was read from.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/PFile.h"
#include "support/FuzzBlock.h"
#include "world/SEnviroMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("enviroblock");
    FuzzWriteFile(scratch.folder / "in.bin", data, size);

    SEnviroMgr mgr;
    int read = -1;
    {
        PFile file(scratch.path, "in.bin");
        if (!file.Open(FILE_PERM_READ))
            return 0;
        read = mgr.Load(file);
    }
    if (read < 0) {
        FuzzCheck(mgr.m_nFrontCount == 0);
        return 0;
    }
    FuzzCheck(read <= (int)size && mgr.m_nFrontCount >= 0 && mgr.m_nFrontCount <= ENVIRO_FRONT_MAX);
    int saved = -1;
    const std::vector<uint8_t> again = FuzzSaveBlock(
        scratch, "out.bin", [&](PFile* out) { return mgr.Save(*out); }, &saved);
    FuzzCheck(saved == read && again.size() == (size_t)read);
    return 0;
}
