// The maps folder's files as a damaged install would have them: the input is
// a terrain tile file or a coastline file (its first byte picks which), read
// through elevation queries and a chart update. Whatever the bytes, the
// answers stay among the elevation classes and nothing is read past the file.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/UObjectStore.h"
#include "engine/URect.h"
#include "support/FuzzBlock.h"
#include "world/SEnviroMap.h"
#include "world/SEnviroMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("terrainfiles");
    if (size < 1)
        return 0;
    const bool coast = data[0] & 1;
    const std::filesystem::path tiles = scratch.folder / "W060N90.orf";
    const std::filesystem::path lines = scratch.folder / "W060N90i.dat";
    std::filesystem::remove(tiles);
    std::filesystem::remove(lines);
    FuzzWriteFile(coast ? lines : tiles, data + 1, size - 1);

    SEnviroMgr::ResetTerrainTables();
    UObjectStore store;
    UObjectStore* saved = g_pObjectStore;
    g_pObjectStore = &store;
    {
        SEnviroMgr env(scratch.path);
        for (double lat = 41.0; lat < 59.0; lat += 2.3)
            for (double lon = -25.9; lon < -20.0; lon += 0.7) {
                const float e = env.GetElevation(lon, lat, nullptr);
                FuzzCheck(e >= -1500.0f && e <= 8000.0f);
            }
        SEnviroMap map(scratch.path);
        URect view;
        view.Set(0, 0, 480, 480);
        int zoom = 4;
        double n, w, s, e;
        map.Update(&env, view, -23.0, 50.0, zoom, n, w, s, e, 1.0);
        for (int i = 0; i < map.m_nColumnsUsed; ++i)
            for (int j = 0; j < map.m_nRowsUsed; ++j)
                FuzzCheck(map.m_aMeshes[i][j].nIndexCount % 3 == 0);
    }
    SEnviroMgr::ResetTerrainTables();
    g_pObjectStore = saved;
    return 0;
}
