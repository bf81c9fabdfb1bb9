#pragma once

#include "engine/PPath.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "world/SDateTime.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class SBase;
class SObject;
class SStarList;
class UFileProfile;
struct URect;

// A front's cloud as the render side draws it: which points it covers and
// how much of a line of sight runs through it. A front without one (a clear
// front, or no render side at all) covers nothing.
class SCloudLayer
{
public:
    virtual ~SCloudLayer() = default;
    // Whether the cloud covers the local point (x, z).
    virtual bool Covers(float x, float z) = 0;
    // The length of the horizontal line from -> to inside the layer's rectangle.
    virtual float GetLineLength(const RVector3& from, const RVector3& to) = 0;
    virtual void SetCentre(float x, float z) = 0;
    // A continuous layer keeps its centre near the origin; true (and the new
    // centre) when it jumped on its last move.
    virtual bool HasWrapped(float& x, float& z) = 0;
};

// The render side's 3D land around the camera: where it covers a point its
// height and normal stand for the tiles'.
class SLandHeightSource
{
public:
    virtual ~SLandHeightSource() = default;
    virtual bool GetHeight(float& height, RVector3& normal, double longitude, double latitude) = 0;
};

// A terrain tile kept in memory (tile cache) or a 16 x 16 block of a fine
// tile (block cache).
struct SEnviroCacheEntry
{
    uint32_t nUseCount = 0; // the block cache keeps its time stamp here
    uint32_t uKey = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint8_t* pTile = nullptr;
};

constexpr int ENVIRO_TILE_CACHE_SIZE = 16;
constexpr int ENVIRO_BLOCK_CACHE_SIZE = 64;
constexpr int ENVIRO_TILE_FILES_OPEN = 6;
// Sides of a tile image, pixels.
constexpr int ENVIRO_TILE_SIDE = 240;

// The weather at a point of the sea, as the objects under it feel it.
struct SWeatherInfo
{
    int32_t nSeaState = 1;
    int32_t nPrecipitation = 0;
    float fTemperature = 20.0f;
    float fWindSpeed = 0.0f;
};

enum ECloudType : int32_t {
    CLOUD_CLEAR = 0,
    CLOUD_PARTIAL = 1,
    CLOUD_OVERCAST = 2,
    CLOUD_STORM = 3,
};

enum EPrecipitation : int32_t {
    PRECIP_NONE = 0,
    PRECIP_DRIZZLE = 1,
    PRECIP_LIGHT = 2,
    PRECIP_MEDIUM = 3,
    PRECIP_HEAVY = 4,
    PRECIP_SNOW = 5,
    PRECIP_BLIZZARD = 6,
};

// A rectangle of cloud with its own weather, drifting with its own motion.
struct SWeatherFront
{
    int32_t nCloudType = CLOUD_CLEAR;
    SCloudLayer* pCloudLayer = nullptr; // the render side's, never owned here
    int32_t nPrecipitation = PRECIP_NONE;
    int32_t nSizeX = 1; // units of 2000 m
    int32_t nSizeY = 1;
    float fWindDirection = 0.0f;
    float fWindSpeed = 0.0f;
    float fTemperature = 0.0f;
    int32_t nVisibility = 0;
    int32_t nSeaState = 1;
    SGeoPosition location;
    float fMovementDirection = 0.0f;
    float fMovementSpeed = 0.0f;
    float fVelocityX = 0.0f; // metres per second east
    float fVelocityZ = 0.0f; // metres per second north
    char szName[32] = { 0 };
    char szCloudId[16] = { 0 };
    bool bTransparent = false;
    bool bContinuous = false;
};

constexpr int ENVIRO_FRONT_MAX = 32;
constexpr int ENVIRO_VISIBILITY_CLASSES = 9;
constexpr int ENVIRO_SEA_STATE_MAX = 10;
// Bytes of the saved state with no fronts, and of each front.
constexpr int ENVIRO_BLOCK_BASE_SIZE = 61;
constexpr int ENVIRO_FRONT_RECORD_SIZE = 96;

// The visibility classes: the range that is clear, the range beyond which
// nothing is seen, and the fog the renderer lays.
struct SVisibilityClass
{
    float fClearRange;
    float fLimit;
    float fFogDensity;
};
extern const SVisibilityClass g_aVisibilityClasses[ENVIRO_VISIBILITY_CLASSES];

// The simulation side of the environment: the scenario's date and the running
// clock, the sun, moon and stars for a reference position, the weather with
// its fronts and the sea's waves, and the ground from the terrain tiles.
class SEnviroMgr
{
public:
    explicit SEnviroMgr(const PPath& mapsFolder = PPath());
    virtual ~SEnviroMgr();
    SEnviroMgr(const SEnviroMgr&) = delete;
    SEnviroMgr& operator=(const SEnviroMgr&) = delete;

    // Date, origin and time, then weather, waves and land cover; always true.
    virtual bool ReadScenario(UFileProfile& scenario);
    // The state block; its size, or -1 when the block is refused (the reason
    // is logged, and the stream marked damaged when a read scope is open).
    virtual int Load(PFile& f);
    virtual int Save(PFile& f);

    // Advances the clock by dt simulated seconds, turns the day, and keeps
    // the sky up to date once a minute.
    void Update(float dt);
    void SetTimeOfDay(float seconds);
    void GetTimeOfDay(int& h, int& m, int& s) const;
    void SetReferencePosition(float longitude, float latitude);
    void GetLightInfo(float& sunAltitude, float& sunAzimuth, RVector3& sunDirection) const;
    void OnOriginMoved();

    // Weather.
    void ReadWeather(UFileProfile& scenario);
    void ReadWeatherBlock(UFileProfile& profile, const char* section);
    bool ReadFront(UFileProfile& profile, const char* section, SWeatherFront& out);
    static void ReadWind(
        UFileProfile& profile, const char* section, const char* key, float& speed, float& direction);
    void PlacePresetFronts(float longitude, float latitude);
    void UpdateWeather(float dt);
    void GetWeatherAt(float longitude, float latitude, int& seaState, int& precipitation, float& temperature,
        float& windSpeed);
    void GetWindAt(float longitude, float latitude, float& direction, float& speed);
    int GetSeaStateAt(float longitude, float latitude);
    float GetVisibilityFactor(RVector3 from, RVector3 to, float& fogDensity);
    float UpdateWaveHeight();
    void UpdateWaves();
    float GetWaveHeightAt(float x, float z, RVector3* normalOrVelocity, bool bVelocity);

    // Ground or sea-floor elevation (negative: water depth) at a point in
    // degrees; with a normal asked for, harbour basins and the render side's
    // land count too.
    float GetElevation(double lon, double lat, RVector3* normal);
    // The pixels of a terrain tile (level below 4: the coarse 5-degree tiles),
    // or null; bCreate makes a blank tile where none can be read.
    uint8_t* GetTile(
        int lonBand, int latBand, int column, int row, int level, int& width, int& height, bool bCreate);
    // The 16 x 16 block of a fine tile that holds a pixel, or null.
    uint8_t* GetTileBlock(int lonBand, int latBand, int column, int row, int pixelColumn, int pixelRow);
    // Makes a tile file the object store's current source.
    static bool OpenTileFile(const PPath& folder, const char* name);
    // All water becomes deep water.
    static void SetAllWaterDeep();
    // Elevation in metres of each tile class.
    static float s_aElevations[256];
    // Back to the bundled elevations and no open tile files (a new mission, a test).
    static void ResetTerrainTables();
    static SLandHeightSource* s_pLandHeight;
    // The chart zoom scales: tile pixels of the fine level per screen pixel.
    static float GetZoomScale(int level);
    // Keeps a chart view inside bounds (degrees) by moving its centre.
    static void FitMapView(const URect& view, double& centreLongitude, double& centreLatitude, int& zoom,
        double north, double east, double south, double west);
    // Halves the tile cache's use counts once a second.
    void AgeTileCache();
    // The land-cover class (0 none, 1 brush, 2 snow, 3 rock) of a point, degrees.
    uint8_t GetTerrainClass(double longitude, double latitude) const;
    // Reads "Terrain.ini" of the home folder into the land-cover grid for the current month.
    void LoadTerrainRegions();
    // The weather under an object, in one record.
    void GetWeatherAt(double lon, double lat, SWeatherInfo* out);

    // Sine of i quarter degrees, i = 0..360: the waves read it instead of the
    // maths library.
    static float s_aSineTable[361];

    // Clock. The time of day is counted on in m_dDayClock: a float at nine in
    // the morning (32,400 s) holds only steps of 4 ms, and a frame's 33 ms
    // rounded to them gains or loses a minute of the day in an hour of
    // frames, so the clock would drift from the world's. m_fTimeOfDay is what
    // the day reads; a value set there from outside is where the count goes
    // on from.
    float m_fTimeOfDay = 43200.0f;
    double m_dDayClock = 43200.0;
    SDateTime m_dateCurrent;
    SDateTime m_dateStart;

    // The place the sky is kept up to date for, radians.
    float m_fRefLongitude = -2.1816618f;
    float m_fRefLatitude = 0.6981318f;
    SObject* m_pTrackedObject = nullptr;

    // Sky.
    float m_fNextUpdateTime = 43260.0f;
    float m_fSunAltitude = 0.0f;
    float m_fSunAzimuth = 0.0f;
    RVector3 m_vSunDirection;
    float m_fMoonAltitude = 0.0f;
    float m_fMoonAzimuth = 0.0f;
    RVector3 m_vMoonDirection;
    float m_fMoonPhase = 0.0f;
    SStarList* m_pStarList = nullptr;

    // Weather.
    float m_fWindDirection = 0.0f; // where the wind comes from, 0 north, clockwise
    float m_fWindSpeed = 0.0f;
    int32_t m_nSeaState = 0;
    int32_t m_nVisibility = 0;
    float m_fTemperature = 0.0f;
    int32_t m_nFrontCount = 0;
    SWeatherFront m_aFronts[ENVIRO_FRONT_MAX];
    bool m_bPresetTiling = false;
    float m_fTileDistance = 0.0f; // degrees per grid cell; 0 = no tiling
    int32_t m_aFrontGrid[64];

    // Waves: two trains with their directions, amplitudes, speeds, reciprocal
    // wavelengths and phases (cycles), counted from the wave origin.
    RVector3 m_aWaveDirection[2];
    float m_aWaveAmplitude[2] = { 0.0f, 0.0f };
    float m_aWaveSpeed[2] = { 7.0f, 11.0f };
    float m_aWaveInvLength[2] = { 0.008403361774981022f, 0.0139860138297081f };
    float m_aWavePhase[2] = { 0.0f, 0.0f };
    float m_fWaveT0 = 0.0f;
    SGeoPosition m_waveOrigin;

    // Chart colours and palettes.
    UColor m_waterColor;
    UColor m_landColor;
    char m_szPaletteNames[2][32];

    PPath m_pathMaps;
    SBase* m_pLandBases = nullptr; // the sim's chain of land bases, not owned
    SEnviroCacheEntry m_aEnviroCache[ENVIRO_TILE_CACHE_SIZE];
    SEnviroCacheEntry m_aBlockCache[ENVIRO_BLOCK_CACHE_SIZE];
    // Fine tiles found to be missing (open sea without a tile of its own), so
    // that a lookout's walk over open water reads no tile file again for
    // every step: valid while the tile cache gains no tile, the object store
    // is the same and the terrain tables were not reset since.
    static constexpr int MISSING_TILES = 16;
    uint32_t m_aMissingTiles[MISSING_TILES];
    const void* m_pMissingTilesStore = nullptr;
    uint32_t m_uMissingTilesReset = 0;
    // Land cover in 2-degree cells, row 0 at 90 N, column 0 at 180 W.
    uint8_t m_aLandCover[90][180] = {};

private:
    void UpdateSky();
    int ReadBlock(PFile& f);
    bool IsTileKnownMissing(uint32_t key);
    void ForgetMissingTiles();
};

extern SEnviroMgr* g_pEnviroMgr;

// Writes the body of a terrain tile's image record (240 x 240 classes, row 0
// at the north edge); the bytes written. For the tools that make the tiles.
int WriteTerrainTileRecord(PFile* file, const uint8_t* pixels);
// The name of the tile file of a longitude and a latitude band ("W020N90.orf").
void TerrainTileFileName(int lonBand, int latBand, char* out, size_t size);
