// The older 16-byte position form of the front end's scenario files: any
// bytes read as a finite position, and a position read and written again
// reads back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "engine/PFile.h"
#include "support/FuzzFolder.h"
#include "world/SGeoPosition.h"
#include "world/SGeoPositionFixed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("fixedposition");
    {
        std::ofstream out(scratch.folder / "in.bin", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SGeoPosition position;
    {
        PFile file(scratch.path, "in.bin");
        if (!file.Open(FILE_PERM_READ))
            return 0;
        LoadFixedPosition(position, file);
    }
    FuzzCheck(std::isfinite(position.GetLatitude()) && std::isfinite(position.GetLongitude())
        && std::isfinite(position.GetHeight()));
    {
        PFile file(scratch.path, "out.bin");
        file.Delete();
        FuzzCheck(file.Create() && file.Open(FILE_PERM_READWRITE));
        FuzzCheck(SaveFixedPosition(position, file) == 16);
    }
    SGeoPosition again;
    PFile file(scratch.path, "out.bin");
    FuzzCheck(file.Open(FILE_PERM_READ));
    LoadFixedPosition(again, file);
    FuzzCheck(std::fabs(again.GetLatitude() - position.GetLatitude()) < 1e-6
        && std::fabs(again.GetLongitude() - position.GetLongitude()) < 1e-6
        && (again.GetHeight() == position.GetHeight()));
    return 0;
}
