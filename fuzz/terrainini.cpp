// The land-cover file Terrain.ini of the game's data or a modder's: regions
// with their bounds and the terrain of each season. Whatever its keys say,
// every place on the globe answers one of the terrain classes, in every
// month, and nothing is read past the file.
#include <cstddef>
#include <cstdint>

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/FuzzBlock.h"
#include "world/SEnviroMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("terrainini");
    static SEnviroMgr* env = [] {
        // The file is looked for in the home folder.
        g_pathHome = folder.path;
        return new SEnviroMgr(folder.path);
    }();
    FuzzWriteFile(folder.folder / "Terrain.ini", data, size);
    UFileProfile::ForgetCacheCopies();
    // The first byte's low bits pick the month the regions are read for.
    env->m_dateCurrent.m_nMonth = size > 0 ? 1 + data[0] % 12 : 1;
    env->LoadTerrainRegions();
    for (double lat = -89.5; lat < 90.0; lat += 7.3)
        for (double lon = -180.0; lon <= 180.0; lon += 11.1)
            FuzzCheck(env->GetTerrainClass(lon, lat) < 16);
    return 0;
}
