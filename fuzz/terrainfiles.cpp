// The maps folder's files as a damaged install would have them: the input is
// a terrain tile file or a coastline file (its first byte picks which, and
// whether the chart paints its tiles), read through elevation queries and a
// chart update. Whatever the bytes, the
// answers stay among the elevation classes and nothing is read past the file.
// The queries and the chart keep to three tiles and their coastline cells
// north-west of Rockall: a tile decodes whole, so every further tile would
// cost a run its time without reaching more of the readers.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/UObjectStore.h"
#include "engine/URect.h"
#include "support/FuzzBlock.h"
#include "support/FuzzScene.h"
#include "world/SEnviroMap.h"
#include "world/SEnviroMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzFolder scratch("terrainfiles");
    // A chart paints its tiles into textures of the null engine; without
    // one it only lays them out, which is four times as fast.
    static FuzzScene* scene = new FuzzScene(scratch);
    g_pEngine = (data[0] & 2) ? scene->engine : nullptr;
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
        for (double lat = 56.2; lat < 58.0; lat += 0.8)
            for (double lon = -25.5; lon < -20.0; lon += 1.25) {
                const float e = env.GetElevation(lon, lat, nullptr);
                FuzzCheck(e >= -1500.0f && e <= 8000.0f);
            }
        SEnviroMap map(scratch.path);
        URect view;
        view.Set(0, 0, 160, 64);
        int zoom = 4;
        double n, w, s, e;
        map.Update(&env, view, -23.0, 57.0, zoom, n, w, s, e, 1.0);
        for (int i = 0; i < map.m_nColumnsUsed; ++i)
            for (int j = 0; j < map.m_nRowsUsed; ++j)
                FuzzCheck(map.m_aMeshes[i][j].nIndexCount % 3 == 0);
    }
    SEnviroMgr::ResetTerrainTables();
    g_pObjectStore = saved;
    return 0;
}
