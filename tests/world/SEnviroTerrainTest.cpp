// ctest-resource-lock: game-data
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/ProfileTestSupport.h"
#include "engine/UObjectStore.h"
#include "port/PortTime.h"
#include "render/BImage.h"
#include "support/ScratchFolder.h"
#include "world/SBase.h"
#include "world/SEnviroMgr.h"

using ::testing::HasSubstr;

namespace {

using Tile = std::vector<uint8_t>;

void StoreTile(uint32_t, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    desc->size = (uint32_t)WriteTerrainTileRecord(file, static_cast<Tile*>(object)->data());
}

// A maps folder with tile files written as the terrain tool writes them, and
// the program's object store to read them through.
class Terrain : public ::testing::Test
{
protected:
    Terrain()
        : m_savedStore(g_pObjectStore)
    {
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = &m_store;
        m_store.RegisterStorageProc(BImageSignature, StoreTile);
    }
    ~Terrain() override
    {
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = m_savedStore;
        port::SetTickOffsetForTests(0);
    }

    static Tile Filled(uint8_t value) { return Tile((size_t)ENVIRO_TILE_SIDE * ENVIRO_TILE_SIDE, value); }

    void WriteFile(const char* file, const std::vector<std::pair<std::string, Tile>>& tiles)
    {
        m_store.OpenDestination(m_maps.Path(), file);
        for (const auto& t : tiles)
            m_store.StoreObject(BImageSignature, t.first.c_str(), const_cast<Tile*>(&t.second));
        ASSERT_TRUE(m_store.Close(file));
    }

    kvtest::ScratchFolder m_maps;
    UObjectStore m_store;
    UObjectStore* m_savedStore;
};

} // namespace

TEST(TerrainTable, ElevationClasses)
{
    SEnviroMgr::ResetTerrainTables();
    struct Class
    {
        int v;
        float metres;
    };
    const Class classes[]
        = { { 0, -1500 }, { 1, -448 }, { 8, -224 }, { 9, -208 }, { 16, -96 }, { 17, -88 }, { 24, -32 },
              { 25, -28 }, { 31, -16 }, { 32, 2 }, { 38, 14 }, { 39, 15 }, { 40, 16 }, { 64, 64 }, { 65, 68 },
              { 96, 192 }, { 97, 200 }, { 128, 448 }, { 129, 464 }, { 160, 960 }, { 161, 992 }, { 190, 1920 },
              { 191, 1952.9f }, { 192, 1984 }, { 193, 2048 }, { 224, 4032 }, { 225, 4160 }, { 255, 8000 } };
    for (const Class& c : classes)
        EXPECT_FLOAT_EQ(c.metres, SEnviroMgr::s_aElevations[c.v]) << c.v;
    SEnviroMgr::SetAllWaterDeep();
    for (int v = 0; v < 32; ++v)
        EXPECT_FLOAT_EQ(-1500.0f, SEnviroMgr::s_aElevations[v]) << v;
    EXPECT_FLOAT_EQ(2.0f, SEnviroMgr::s_aElevations[32]);
    SEnviroMgr::ResetTerrainTables();
}

TEST_F(Terrain, ElevationFromTheTiles)
{
    // Off Brittany: 47.3 N, 5.5 W lies in W020N90.orf, fine tile column 7,
    // row 21, pixel (60, 84).
    Tile brittany = Filled(5);
    brittany[84 * ENVIRO_TILE_SIDE + 60] = 40;
    Tile dateLine = Filled(20);
    dateLine[84 * ENVIRO_TILE_SIDE + 0] = 97;
    WriteFile("W020N90.orf", { { "Hi0721", brittany } });
    WriteFile("W180N90.orf", { { "Hi0021", dateLine }, { "Hi0502", Filled(3) } });
    SEnviroMgr env(m_maps.Path());

    struct Case
    {
        const char* what;
        double lon, lat;
        float metres;
    };
    const Case cases[] = {
        { "the land pixel", -5.5, 47.3, 16.0f },
        { "the water beside it", -5.49, 47.3, -320.0f },
        { "the next block of the tile", -5.3, 47.1, -320.0f },
        { "a tile the file lacks", -5.5, 45.3, -1500.0f },
        { "a file that is missing", 25.0, 47.3, -1500.0f },
        { "south of 60 S", -5.5, -61.0, -1500.0f },
        { "longitude 180 is the first column of W180", 180.0, 47.3, 200.0f },
        { "past the pole: 85 N 170 W, where the sea is ice", 10.0, 95.0, 2.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.metres, env.GetElevation(c.lon, c.lat, nullptr)) << c.what;

    // With a normal asked for, a harbour basin is 14 m of water whatever the
    // tiles say; without one the tiles decide.
    SBase harbour;
    float bounds[4] = { -5.75f, 47.5f, -5.25f, 47.25f };
    harbour.m_pGeoBounds = bounds;
    env.m_pLandBases = &harbour;
    RVector3 normal(9, 9, 9);
    EXPECT_FLOAT_EQ(-14.0f, env.GetElevation(-5.5, 47.3, &normal));
    EXPECT_EQ(1.0f, normal.y);
    EXPECT_FLOAT_EQ(16.0f, env.GetElevation(-5.5, 47.3, nullptr));
    EXPECT_TRUE(harbour.ContainsPosition(-5.75, 47.5)); // edges count
    EXPECT_FALSE(harbour.ContainsPosition(-5.76, 47.3));
    EXPECT_FLOAT_EQ(-320.0f, env.GetElevation(-5.3, 47.1, &normal));
    EXPECT_EQ(0.0f, normal.y); // no land terrain of the render side here
    harbour.m_pGeoBounds = nullptr;
}

TEST_F(Terrain, ATileFoundMissingIsReadOnceItComes)
{
    // Off Brittany, fine tile column 7, row 21 of W020N90.orf, pixel (60, 84).
    const double lon = -5.5, lat = 47.3;
    {
        // A blank tile made for the chart after a lookup found none.
        SEnviroMgr env(m_maps.Path());
        EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(lon, lat, nullptr));
        EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(lon, lat, nullptr));
        int w = 0, h = 0;
        uint8_t* made = env.GetTile(4, 0, 7, 21, 4, w, h, true);
        ASSERT_NE(nullptr, made);
        made[84 * ENVIRO_TILE_SIDE + 60] = 40;
        EXPECT_FLOAT_EQ(16.0f, env.GetElevation(lon, lat, nullptr));
    }
    {
        // A block kept from a made tile that has left the tile cache since,
        // beside another block of it, now found missing.
        SEnviroMgr env(m_maps.Path());
        int w = 0, h = 0;
        for (int row = 0; row < ENVIRO_TILE_CACHE_SIZE; ++row)
            for (int use = 0; use < 3; ++use)
                ASSERT_NE(nullptr, env.GetTile(4, 0, 0, row, 4, w, h, true));
        uint8_t* made = env.GetTile(4, 0, 7, 21, 4, w, h, true);
        ASSERT_NE(nullptr, made);
        made[84 * ENVIRO_TILE_SIDE + 60] = 40;
        EXPECT_FLOAT_EQ(16.0f, env.GetElevation(lon, lat, nullptr));
        // The least used tile, the made one, gives way.
        ASSERT_NE(nullptr, env.GetTile(4, 0, 1, 0, 4, w, h, true));
        EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(-5.3, 47.1, nullptr));
        EXPECT_FLOAT_EQ(16.0f, env.GetElevation(lon, lat, nullptr));
    }
    {
        // The tile file written after a lookup, read by the next mission.
        SEnviroMgr env(m_maps.Path());
        EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(lon, lat, nullptr));
        Tile brittany = Filled(5);
        brittany[84 * ENVIRO_TILE_SIDE + 60] = 40;
        WriteFile("W020N90.orf", { { "Hi0721", brittany } });
        SEnviroMgr::ResetTerrainTables();
        EXPECT_FLOAT_EQ(16.0f, env.GetElevation(lon, lat, nullptr));
    }
    {
        // Looked up before the object store is there to read the file.
        SEnviroMgr env(m_maps.Path());
        g_pObjectStore = nullptr;
        EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(lon, lat, nullptr));
        g_pObjectStore = &m_store;
        EXPECT_FLOAT_EQ(16.0f, env.GetElevation(lon, lat, nullptr));
    }
}

TEST_F(Terrain, TilesThatAreNotTerrainReadAsMissing)
{
    // A 16-bit image under a tile's name.
    m_store.OpenDestination(m_maps.Path(), "W020N90.orf");
    struct Odd
    {
        static void Store(uint32_t, void*, PFile* file, UObjStoreRecordDesc* desc)
        {
            uint8_t head[16] = { 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0, 0 };
            int n = (int)file->Write(head, 16);
            const uint8_t pixels[4] = { 1, 2, 3, 4 };
            for (int y = 0; y < 2; ++y)
                n += BImage::EncodeRow(file, pixels, 2, 16);
            desc->size = (uint32_t)n;
        }
    };
    m_store.RegisterStorageProc(MakeFourCC('T', 'M', 'P', ' '), Odd::Store);
    int dummy = 0;
    m_store.StoreObject(MakeFourCC('T', 'M', 'P', ' '), "ignored", &dummy);
    ASSERT_TRUE(m_store.Close("W020N90.orf"));

    // Retype the record as an image record in place: same bytes, wrong shape.
    std::vector<uint8_t> bytes = m_maps.ReadBytes("W020N90.orf");
    const uint32_t tableOffset = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | (uint32_t)bytes[11] << 24;
    for (int i = 0; i < 4; ++i)
        bytes[tableOffset + i] = (uint8_t)(BImageSignature >> (8 * i));
    std::memcpy(&bytes[tableOffset + 4], "Hi0721\0", 7);
    m_maps.Write("W020N90.orf", bytes);

    kvprofile::LogCapture log;
    SEnviroMgr env(m_maps.Path());
    EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(-5.5, 47.3, nullptr));
    EXPECT_THAT(log.Text(),
        HasSubstr("SEnviroMgr: tile Hi0721 of W020N90.orf is 2x2 at 16 bits, not a terrain tile"));

    // A file that is no object store at all.
    m_maps.Write("W060N90.orf", std::string("not a tile file"));
    EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(-30.0, 47.3, nullptr));
}

TEST_F(Terrain, PositionsOffTheGlobeAreOpenOcean)
{
    // Positions from a damaged save: not numbers, or many turns round the
    // globe. Longitudes wrap; the rest is the ocean's default depth.
    SEnviroMgr env(m_maps.Path());
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double positions[][2] = { { nan, 47.3 }, { -5.5, nan }, { inf, 0.0 }, { -5.78825e31, 10.0 },
        { 12.0, 1e9 }, { 355.0, 47.3 } };
    for (const auto& p : positions) {
        RVector3 normal;
        EXPECT_FLOAT_EQ(-1500.0f, env.GetElevation(p[0], p[1], &normal)) << p[0] << " " << p[1];
    }
}

TEST_F(Terrain, CachesKeepWhatIsUsedAndAgeOut)
{
    std::vector<std::pair<std::string, Tile>> tiles;
    for (int column = 0; column < 18; ++column)
        tiles.push_back({ "Hi" + std::string(column < 10 ? "0" : "") + std::to_string(column) + "21",
            Filled((uint8_t)(40 + column)) });
    WriteFile("W020N90.orf", tiles);
    SEnviroMgr env(m_maps.Path());

    int w = 0, h = 0;
    ASSERT_NE(nullptr, env.GetTile(4, 0, 0, 21, 4, w, h, false));
    EXPECT_EQ(ENVIRO_TILE_SIDE, w);
    env.GetTile(4, 0, 0, 21, 4, w, h, false);
    EXPECT_EQ(2u, env.m_aEnviroCache[0].nUseCount);
    for (int column = 1; column < 16; ++column)
        env.GetTile(4, 0, column, 21, 4, w, h, false);
    // The seventeenth tile takes the place of the least used one, not the first.
    env.GetTile(4, 0, 16, 21, 4, w, h, false);
    EXPECT_EQ((uint32_t)(4 << 24 | 0 << 8 | 21), env.m_aEnviroCache[0].uKey);
    EXPECT_EQ((uint32_t)(4 << 24 | 16 << 8 | 21), env.m_aEnviroCache[1].uKey);

    // A second without use halves the counts: a tile loaded once is at 0.
    port::SetTickOffsetForTests(1500);
    env.AgeTileCache();
    EXPECT_EQ(1u, env.m_aEnviroCache[0].nUseCount);
    EXPECT_EQ(0u, env.m_aEnviroCache[5].nUseCount);
    EXPECT_EQ(0u, env.m_aEnviroCache[1].nUseCount);

    // Missing tiles: nothing, or a blank tile when one is asked to be made.
    EXPECT_EQ(nullptr, env.GetTile(4, 0, 19, 0, 4, w, h, false));
    EXPECT_EQ(nullptr, env.GetTile(4, 0, 3, 5, 2, w, h, false));
    const uint8_t* blank = env.GetTile(5, 0, 3, 1, 2, w, h, true);
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ(32, blank[0]); // a blank tile north of 80 N is ice like any other
    EXPECT_EQ(0, env.GetTile(5, 0, 3, 5, 2, w, h, true)[0]);
    // Blocks come from the cached tiles and keep their own cache.
    const uint8_t* block = env.GetTileBlock(4, 0, 3, 21, 200, 30);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(43, block[0]);
    EXPECT_EQ(block, env.GetTileBlock(4, 0, 3, 21, 207, 17));
}

// The tiles shipped with the game: the Western Approaches and the Bay of Biscay.
TEST(BundledTerrain, TheMissionAreaHasItsCoastsAndDepths)
{
    SEnviroMgr::ResetTerrainTables();
    UObjectStore store;
    UObjectStore* saved = g_pObjectStore;
    g_pObjectStore = &store;
    PPath maps;
    maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
    SEnviroMgr env(maps);
    struct Place
    {
        const char* name;
        double lon, lat;
        float low, high;
    };
    const Place places[] = {
        { "inland Cornwall", -4.8, 50.45, 30.0f, 400.0f },
        { "the Irish midlands", -7.8, 53.3, 20.0f, 300.0f },
        { "inland Brittany", -3.2, 48.2, 20.0f, 400.0f },
        { "the Celtic Sea shelf", -7.0, 49.5, -200.0f, -60.0f },
        { "the Bay of Biscay abyssal plain", -8.0, 45.5, -1500.0f, -1500.0f },
        { "the Rockall Trough", -11.0, 56.0, -1500.0f, -1500.0f },
        { "the English Channel", -3.0, 50.0, -100.0f, -30.0f },
        { "outside the area: deep water", -40.0, 50.0, -1500.0f, -1500.0f },
    };
    for (const Place& p : places) {
        const float e = env.GetElevation(p.lon, p.lat, nullptr);
        EXPECT_GE(e, p.low) << p.name;
        EXPECT_LE(e, p.high) << p.name;
    }
    // The coarse tiles cover the same ground.
    int w = 0, h = 0;
    const uint8_t* coarse = env.GetTile(4, 0, 0, 6, 2, w, h, false); // 20-15 W, 60-55 N
    ASSERT_NE(nullptr, coarse);
    EXPECT_LT(coarse[0], 32); // its north-west corner is open sea
    SEnviroMgr::ResetTerrainTables();
    g_pObjectStore = saved;
}
