// The torpedo director's light table, the [UVS] section of its layout
// (TDC.DSF and the sliding panel's SLTDC.dsf, a modder's as well): three
// rectangles a tube, green, red and clear. Whatever the layout holds, every
// light of every tube state is a rectangle the layout gave or an empty one,
// and reading the layout again gives the same table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/UNumberedProfile.h"
#include "sim/boat/CSubControl.h"
#include "stations/CTdcShared.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"

namespace {

// A table read over memory that held something else, so that a light the
// reader left alone shows.
void ReadOverStale(const FuzzFolder& files, unsigned char fill, CTdcShared::LightUVs*& out, void* storage)
{
    std::memset(storage, fill, sizeof(CTdcShared::LightUVs));
    out = new (storage) CTdcShared::LightUVs;
    UNumberedProfile profile(files.path, "in.dsf");
    if (profile.Open())
        out->Read(profile);
}

bool Same(const URect& a, const URect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder files("directorlights");
    FuzzWriteFile(files.folder / "in.dsf", data, size);
    alignas(CTdcShared::LightUVs) unsigned char a[sizeof(CTdcShared::LightUVs)];
    alignas(CTdcShared::LightUVs) unsigned char b[sizeof(CTdcShared::LightUVs)];
    CTdcShared::LightUVs* first = nullptr;
    CTdcShared::LightUVs* second = nullptr;
    ReadOverStale(files, 0x00, first, a);
    ReadOverStale(files, 0xA5, second, b);
    const int32_t states[] = { CSubControl::TUBE_LOADED, CSubControl::TUBE_LOADING,
        CSubControl::TUBE_UNLOADING, -1, 0, 1, 2, 3, 4, 5, 99 };
    for (int32_t tube = 0; tube < 6; ++tube)
        for (int32_t state : states)
            FuzzCheck(Same(first->ForState(tube, state), second->ForState(tube, state)));
    first->~LightUVs();
    second->~LightUVs();
    return 0;
}
