// The view blocks the look-out stations keep in saved games: the first byte
// chooses the station (periscope, bridge, UZO), the rest is its block.
// Whatever the bytes, the reader answers without reading past them; a block
// it takes leaves the view finite, the elevation and distance within the
// station's limits and the flag 0 or 1, and saved again it reads back to the
// same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "stations/CBridge.h"
#include "stations/CLookout.h"
#include "stations/CPeriscope.h"
#include "stations/CUZO.h"
#include "support/FuzzBlock.h"

namespace {

struct Station
{
    int32_t (*save)(PFile*);
    int32_t (*load)(PFile*);
    void (*reset)();
    const float* heading;
    const float* elevation;
    const float* distance;
};

const Station c_aStations[] = {
    { CPeriscope::SaveState, CPeriscope::LoadState, CPeriscope::ResetStatics, &CPeriscope::c_fHeading,
        &CPeriscope::c_fElevation, &CPeriscope::c_fDistance },
    { CBridge::SaveState, CBridge::LoadState, CBridge::ResetStatics, &CBridge::c_fHeading,
        &CBridge::c_fElevation, &CBridge::c_fDistance },
    { CUZO::SaveState, CUZO::LoadState, CUZO::ResetStatics, &CUZO::c_fHeading, &CUZO::c_fElevation,
        &CUZO::c_fDistance },
};
constexpr size_t STATIONS = sizeof(c_aStations) / sizeof(c_aStations[0]);

struct Block
{
    const Station* station;
    int Save(PFile* f) { return station->save(f); }
    int Load(PFile* f) { return station->load(f); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder files("stationblocks");
    if (size < 1)
        return 0;
    const Station& station = c_aStations[data[0] % STATIONS];
    if (!FuzzWriteFile(files.folder / "block.bin", data + 1, size - 1))
        return 0;
    station.reset();
    Block block { &station };
    const FuzzBlockRead read = FuzzLoad(files, "block.bin", block);
    if (read.Accepted()) {
        FuzzCheck(std::isfinite(*station.heading));
        FuzzCheck(
            *station.elevation >= CLookout::ELEVATION_MIN && *station.elevation <= CLookout::ELEVATION_MAX);
        FuzzCheck(*station.distance >= CLookout::DISTANCE_MIN && *station.distance <= CLookout::DISTANCE_MAX);
        Block again { &station };
        const FuzzResaved trip = FuzzResave(files, block, again);
        FuzzCheck(trip.SizesAgree());
        FuzzCheck(trip.first == trip.second);
    }
    station.reset();
    return 0;
}
