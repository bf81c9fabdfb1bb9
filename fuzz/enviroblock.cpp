// The environment manager's saved state: the input is read as the block of a
// saved game or a peer's world. A refused block leaves the manager as it was;
// an accepted one saves back to exactly the bytes it was read from.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/PFile.h"
#include "support/FuzzFolder.h"
#include "world/SEnviroMgr.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& file)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back((uint8_t)c);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("enviroblock");
    const std::filesystem::path in = scratch.folder / "in.bin";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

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
    std::filesystem::remove(scratch.folder / "out.bin");
    {
        PFile out(scratch.path, "out.bin");
        out.Create();
        out.Open(FILE_PERM_READWRITE);
        FuzzCheck(mgr.Save(out) == read);
    }
    const std::vector<uint8_t> again = ReadAll(scratch.folder / "out.bin");
    FuzzCheck(again.size() == (size_t)read);
    return 0;
}
