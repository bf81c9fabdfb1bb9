// The external camera's block of saved games: whatever the bytes, the
// reader answers without reading past them; a block it takes leaves the
// camera's heading finite, its height within -40..40 m and its distance
// within 40..200 m, and saved again it reads back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "stations/CExternal.h"
#include "support/FuzzBlock.h"

namespace {

struct Block
{
    int Save(PFile* f) { return CExternal::SaveState(f); }
    int Load(PFile* f) { return CExternal::LoadState(f); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder files("externalblock");
    if (!FuzzWriteFile(files.folder / "block.bin", data, size))
        return 0;
    CExternal::ResetStatics();
    Block block;
    const FuzzBlockRead read = FuzzLoad(files, "block.bin", block);
    if (read.Accepted()) {
        FuzzCheck(std::isfinite(CExternal::c_fHeading));
        FuzzCheck(CExternal::c_fElevation >= -40.0f && CExternal::c_fElevation <= 40.0f);
        FuzzCheck(CExternal::c_fDistance >= 40.0f && CExternal::c_fDistance <= 200.0f);
        Block again;
        const FuzzResaved trip = FuzzResave(files, block, again);
        FuzzCheck(trip.SizesAgree());
        FuzzCheck(trip.first == trip.second);
    }
    CExternal::ResetStatics();
    return 0;
}
