// ctest-resource-lock: game-data
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/ProfileTestSupport.h"
#include "engine/UFileProfile.h"
#include "support/ScratchFolder.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"
#include "world/SWorld.h"

using ::testing::HasSubstr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A cloud that covers every point and every line of sight the same way.
struct BlanketCloud : SCloudLayer
{
    explicit BlanketCloud(float line = 0.0f)
        : lineLength(line)
    {
    }
    bool Covers(float, float) override { return true; }
    float GetLineLength(const RVector3&, const RVector3&) override { return lineLength; }
    void SetCentre(float x, float z) override { centreX = x, centreZ = z; }
    bool HasWrapped(float&, float&) override { return false; }
    float lineLength;
    float centreX = 0.0f, centreZ = 0.0f;
};

struct DayHandler : IHandler
{
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        messages.push_back({ source, id, param, extra });
    }
    struct Message
    {
        intptr_t source;
        int32_t id;
        intptr_t param, extra;
    };
    std::vector<Message> messages;
};

// A home folder with the scenario, the weather presets and the land cover.
class EnviroMgr : public kvprofile::ProfileTest
{
protected:
    EnviroMgr()
        : m_savedHome(g_pathHome)
    {
        g_pathHome = Data();
    }
    ~EnviroMgr() override
    {
        g_pathHome = m_savedHome;
        g_pEnviroMgr = nullptr;
    }

    // Reads the scenario text into a fresh manager.
    void ReadScenario(const std::string& text)
    {
        Write("scen.ini", text);
        UFileProfile scenario(Data(), "scen.ini");
        ASSERT_TRUE(scenario.Open());
        m_mgr.ReadScenario(scenario);
    }

    std::vector<uint8_t> Saved(SEnviroMgr& mgr)
    {
        {
            PFile f(m_scratch.Path(), "env.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            EXPECT_EQ(
                mgr.Save(f), (int)(ENVIRO_BLOCK_BASE_SIZE + ENVIRO_FRONT_RECORD_SIZE * mgr.m_nFrontCount));
        }
        return m_scratch.ReadBytes("env.bin");
    }

    int Load(SEnviroMgr& mgr, const std::vector<uint8_t>& bytes)
    {
        m_scratch.Write("in.bin", bytes);
        PFile f(m_scratch.Path(), "in.bin");
        f.Open(FILE_PERM_READ);
        return mgr.Load(f);
    }

    PPath m_savedHome;
    kvtest::ScratchFolder m_scratch;
    SEnviroMgr m_mgr;
};

} // namespace

// A Time that is no time of day starts the mission at noon, and the
// environment saved then loads again.
TEST_F(EnviroMgr, AScenarioTimeOutsideTheDayStartsAtNoon)
{
    for (const char* time : { "23521231", "2460", "-5", "2400" }) {
        SEnviroMgr mgr;
        Write("bad.ini", std::string("[SCENARIO]\nDate = 19421231\nTime = ") + time + "\n");
        UFileProfile scenario(Data(), "bad.ini");
        ASSERT_TRUE(scenario.Open());
        mgr.ReadScenario(scenario);
        EXPECT_FLOAT_EQ(43200.0f, mgr.m_fTimeOfDay) << time;
        EXPECT_EQ(12, mgr.m_dateCurrent.m_nHour) << time;
        SEnviroMgr back;
        EXPECT_GT(Load(back, Saved(mgr)), 0) << time;
    }
}

TEST_F(EnviroMgr, AScenarioSetsTheDateClockAndZone)
{
    ReadScenario("[SCENARIO]\nDate = 19400301\nTime = 0630\nOrigin = -30.5, 45\n");
    const SDateTime& d = m_mgr.m_dateCurrent;
    EXPECT_EQ(1940, d.m_nYear);
    EXPECT_EQ(3, d.m_nMonth);
    EXPECT_EQ(1, d.m_nDay);
    EXPECT_EQ(6, d.m_nHour);
    EXPECT_EQ(30, d.m_nMinute);
    EXPECT_EQ(-2, d.m_nZone);
    EXPECT_FLOAT_EQ(23400.0f, m_mgr.m_fTimeOfDay);
    EXPECT_FLOAT_EQ(23400.0f, m_mgr.m_fNextUpdateTime);
    EXPECT_EQ(6, m_mgr.m_dateStart.m_nHour);

    SEnviroMgr plain;
    Write("empty.ini", "[SCENARIO]\nName = x\n");
    UFileProfile scenario(Data(), "empty.ini");
    ASSERT_TRUE(scenario.Open());
    plain.ReadScenario(scenario);
    EXPECT_FLOAT_EQ(43200.0f, plain.m_fTimeOfDay);
    EXPECT_EQ(1940, plain.m_dateCurrent.m_nYear);
    EXPECT_EQ(3, plain.m_dateCurrent.m_nMonth);
    EXPECT_EQ(1, plain.m_dateCurrent.m_nDay);
    EXPECT_EQ(0, plain.m_dateCurrent.m_nZone);
}

// A quarter of an hour in frames keeps to the world's clock: the time of day
// is a quarter past nine when the mission's clock says 900 seconds, at any
// frame length the world steps by (a message due at 09:15 is stamped 09:15).
TEST_F(EnviroMgr, TheDaysClockKeepsToTheWorldsClockFrameByFrame)
{
    for (float frame : { 1.0f / 30.0f, 0.0333f, 16.0f / 30.0f, 0.0171f }) {
        m_mgr.SetTimeOfDay(32400.0f);
        double world = 0.0;
        while (world < 900.0) {
            m_mgr.Update(frame);
            world += frame;
        }
        EXPECT_NEAR(32400.0 + world, m_mgr.m_fTimeOfDay, 0.01) << frame;
        int h = 0, m = 0, s = 0;
        m_mgr.GetTimeOfDay(h, m, s);
        EXPECT_EQ(9, h) << frame;
        EXPECT_EQ(15, m) << frame;
    }

    // A time of day set from outside (a loaded world, a test) is where the
    // clock goes on from.
    m_mgr.Update(1.0f);
    m_mgr.m_fTimeOfDay = 3600.0f;
    m_mgr.Update(0.5f);
    EXPECT_FLOAT_EQ(3600.5f, m_mgr.m_fTimeOfDay);
}

TEST_F(EnviroMgr, TheClockTurnsTheDayAndKeepsTheSkyOnceAMinute)
{
    DayHandler handler;
    IHandler* saved = g_pTopHandler;
    g_pTopHandler = &handler;

    m_mgr.SetTimeOfDay(86350.0f);
    m_mgr.m_dateCurrent.Set(19421231, 2359);
    m_mgr.m_fSunAltitude = 99.0f;
    m_mgr.Update(100.0f);
    EXPECT_FLOAT_EQ(50.0f, m_mgr.m_fTimeOfDay);
    EXPECT_EQ(1943, m_mgr.m_dateCurrent.m_nYear);
    EXPECT_EQ(1, m_mgr.m_dateCurrent.m_nDay);
    EXPECT_EQ(0, m_mgr.m_dateCurrent.m_nHour);
    EXPECT_EQ(50, m_mgr.m_dateCurrent.m_nSecond);
    ASSERT_EQ(1u, handler.messages.size());
    EXPECT_EQ((int32_t)EVENT_NEW_DAY, handler.messages[0].id);
    EXPECT_EQ((intptr_t)&m_mgr, handler.messages[0].source);
    EXPECT_EQ(0, handler.messages[0].param);
    EXPECT_EQ(0, handler.messages[0].extra);
    EXPECT_NE(99.0f, m_mgr.m_fSunAltitude); // the sky was brought up to date in the same call
    EXPECT_FLOAT_EQ(110.0f, m_mgr.m_fNextUpdateTime);
    g_pTopHandler = saved;

    m_mgr.SetTimeOfDay(43200.0f);
    const float expected[] = { 43260.0f, 43260.0f, 43320.0f };
    for (float next : expected) {
        m_mgr.Update(20.0f);
        EXPECT_FLOAT_EQ(next, m_mgr.m_fNextUpdateTime);
    }

    // A new place: the sky is recomputed on the next step, and the date
    // takes the place's zone.
    m_mgr.SetReferencePosition((float)(140.0 * kPi / 180.0), (float)(35.0 * kPi / 180.0));
    EXPECT_EQ(9, m_mgr.m_dateCurrent.m_nZone);
    EXPECT_FLOAT_EQ(m_mgr.m_fTimeOfDay, m_mgr.m_fNextUpdateTime);
    float alt = 0.0f, az = 0.0f;
    RVector3 dir;
    m_mgr.GetLightInfo(alt, az, dir);
    EXPECT_FLOAT_EQ(m_mgr.m_fSunAltitude, alt);
}

TEST_F(EnviroMgr, WindsAndFrontsFromTheScenario)
{
    ReadScenario("[SCENARIO]\nDate = 19421108\n"
                 "[WEATHER]\nWind = 20, NE\nSeaState = 4\nVisibility = 3\nTemperature = 8.5\n"
                 "[FRONT1]\nSize = 10, 20\nLocation = -20, 47\nCloudType = OVERCAST\nPrecipitation = Hail\n"
                 "Movement = 10, E\nName = A front with a very long name indeed, past the limit\n"
                 "[FRONT2]\nCloudType = STORM\n"
                 "[FRONT3]\nSize = 5, 5\nCloudType = Clear\nPrecipitation = heavy\nWind = 20\n");
    EXPECT_NEAR(20 * 0.5555556, m_mgr.m_fWindSpeed, 1e-4);
    EXPECT_NEAR(kPi / 4, m_mgr.m_fWindDirection, 1e-6);
    EXPECT_EQ(4, m_mgr.m_nSeaState);
    EXPECT_EQ(3, m_mgr.m_nVisibility);
    EXPECT_FLOAT_EQ(8.5f, m_mgr.m_fTemperature);

    ASSERT_EQ(2, m_mgr.m_nFrontCount); // the front without a size is none
    const SWeatherFront& first = m_mgr.m_aFronts[0];
    EXPECT_EQ(10, first.nSizeX);
    EXPECT_EQ(20, first.nSizeY);
    EXPECT_EQ(CLOUD_OVERCAST, first.nCloudType);
    EXPECT_STREQ("Cloud006", first.szCloudId);
    EXPECT_EQ(PRECIP_NONE, first.nPrecipitation);
    EXPECT_NEAR(3.087, first.fMovementSpeed, 0.001);
    EXPECT_NEAR(3.087, first.fVelocityX, 0.001);
    EXPECT_NEAR(0.0, first.fVelocityZ, 1e-5);
    EXPECT_EQ(31u, std::strlen(first.szName));
    EXPECT_FLOAT_EQ(1000.0f, (float)first.location.GetHeight());
    EXPECT_TRUE(first.bTransparent);
    EXPECT_FALSE(first.bContinuous);
    EXPECT_EQ(1, first.nVisibility);
    EXPECT_EQ(1, first.nSeaState);
    const SWeatherFront& third = m_mgr.m_aFronts[1];
    EXPECT_EQ(CLOUD_CLEAR, third.nCloudType);
    EXPECT_STREQ("Cloud001", third.szCloudId);
    EXPECT_EQ(PRECIP_HEAVY, third.nPrecipitation);
    EXPECT_NEAR(1.5 * kPi, third.fWindDirection, 1e-6); // a speed with no word blows from the west
}

TEST_F(EnviroMgr, WeatherUnderCloudsLineOfSightAndFog)
{
    m_mgr.m_nSeaState = 2;
    m_mgr.m_fTemperature = 15.0f;
    m_mgr.m_fWindSpeed = 5.0f;
    m_mgr.m_nVisibility = 2;
    m_mgr.m_nFrontCount = 2;
    BlanketCloud early, late;
    m_mgr.m_aFronts[0].pCloudLayer = &early;
    m_mgr.m_aFronts[0].nSeaState = 5;
    m_mgr.m_aFronts[0].fWindDirection = 1.0f;
    m_mgr.m_aFronts[1].pCloudLayer = &late;
    m_mgr.m_aFronts[1].nSeaState = 7;
    m_mgr.m_aFronts[1].nPrecipitation = PRECIP_SNOW;
    m_mgr.m_aFronts[1].fTemperature = -2.0f;
    m_mgr.m_aFronts[1].fWindSpeed = 15.0f;

    int sea = 0, rain = 0;
    float temperature = 0.0f, wind = 0.0f;
    m_mgr.GetWeatherAt(-20.0f, 47.0f, sea, rain, temperature, wind);
    EXPECT_EQ(7, sea); // the later front
    EXPECT_EQ(PRECIP_SNOW, rain);
    EXPECT_FLOAT_EQ(-2.0f, temperature);
    EXPECT_FLOAT_EQ(15.0f, wind);
    EXPECT_EQ(5, m_mgr.GetSeaStateAt(-20.0f, 47.0f)); // the earlier front
    float direction = 0.0f, speed = 0.0f;
    m_mgr.GetWindAt(-20.0f, 47.0f, direction, speed);
    EXPECT_FLOAT_EQ(1.0f, direction);

    // Without clouds: the global weather, and the visibility class's ranges.
    m_mgr.m_nFrontCount = 0;
    EXPECT_EQ(2, m_mgr.GetSeaStateAt(-20.0f, 47.0f));
    struct Sight
    {
        float distance, factor;
    };
    for (Sight s : { Sight { 2000.0f, 1.0f }, Sight { 11500.0f, 0.75f }, Sight { 19999.0f, 0.25f },
             Sight { 20000.0f, 0.0f } }) {
        float fog = 0.0f;
        EXPECT_NEAR(
            s.factor, m_mgr.GetVisibilityFactor(RVector3(0, 0, 0), RVector3(s.distance, 50, 0), fog), 1e-4)
            << s.distance;
        EXPECT_FLOAT_EQ(0.15f, fog);
    }
    // A line of sight through 5 km of a thicker front loses part of its reach.
    BlanketCloud fogBank(5000.0f);
    m_mgr.m_nFrontCount = 1;
    m_mgr.m_aFronts[0].pCloudLayer = &fogBank;
    m_mgr.m_aFronts[0].nVisibility = 4;
    float fog = 0.0f;
    EXPECT_NEAR(1.0f - 4990.0f / 6490.0f,
        m_mgr.GetVisibilityFactor(RVector3(0, 0, 0), RVector3(2000, 0, 0), fog), 1e-4);
    EXPECT_FLOAT_EQ(0.6f, fog);
    fogBank.lineLength = 7000.0f;
    EXPECT_EQ(0.0f, m_mgr.GetVisibilityFactor(RVector3(0, 0, 0), RVector3(2000, 0, 0), fog));
    m_mgr.m_nVisibility = 12; // a class beyond the table reads as the worst
    EXPECT_EQ(0.0f, m_mgr.GetVisibilityFactor(RVector3(0, 0, 0), RVector3(600, 0, 0), fog));
}

TEST_F(EnviroMgr, PresetsFromTheWeatherFile)
{
    Write("Scenarios/Weather.ini",
        "[WEATHER1]\nName = Calm\nWind = 5, S\nSeaState = 1\n"
        "[WEATHER2]\nName = Atlantic Gale\nWind = 40, W\nSeaState = 6\nMinDistance = 600\nFront1 = 2\nFront2 "
        "= 5\n"
        "[FRONT1]\nSize = 3, 3\nName = first\n"
        "[FRONT2]\nSize = 20, 20\nName = squall\nCloudType = STORM\nMovement = 10, E\n"
        "[FRONT5]\nSize = 30, 30\nName = rain\nCloudType = OVERCAST\n");
    {
        SEnviroMgr calm;
        Write("calm.ini", "[SCENARIO]\nWeather = CALM\n[WEATHER]\nSeaState = 9\n");
        UFileProfile scenario(Data(), "calm.ini");
        ASSERT_TRUE(scenario.Open());
        calm.ReadScenario(scenario);
        EXPECT_EQ(1, calm.m_nSeaState);
        EXPECT_FALSE(calm.m_bPresetTiling);
        ASSERT_EQ(1, calm.m_nFrontCount); // no Front1 key: the file's first front
        EXPECT_STREQ("first", calm.m_aFronts[0].szName);
    }

    SeedRandom(7);
    ReadScenario("[SCENARIO]\nWeather = atlantic gale\n");
    EXPECT_EQ(6, m_mgr.m_nSeaState);
    EXPECT_TRUE(m_mgr.m_bPresetTiling);
    EXPECT_FLOAT_EQ(10.0f, m_mgr.m_fTileDistance);
    ASSERT_EQ(ENVIRO_FRONT_MAX, m_mgr.m_nFrontCount);
    std::vector<int> seen;
    for (int cell : m_mgr.m_aFrontGrid)
        if (cell >= 0)
            seen.push_back(cell);
    EXPECT_EQ(32u, seen.size());
    for (int i = 0; i < ENVIRO_FRONT_MAX; ++i) {
        EXPECT_STREQ(i % 2 ? "rain" : "squall", m_mgr.m_aFronts[i].szName) << i;
        EXPECT_EQ(0.0f, m_mgr.m_aFronts[i].fVelocityX);
    }

    // The pattern follows the reference position on cells of 10 degrees.
    m_mgr.SetReferencePosition((float)(-15.0 * kPi / 180.0), (float)(47.0 * kPi / 180.0));
    int placed = 0;
    for (int r = 1; r <= 8; ++r)
        for (int c = -5; c <= 2; ++c) {
            const int front = m_mgr.m_aFrontGrid[((r % 8 + 8) % 8) * 8 + (c % 8 + 8) % 8];
            if (front < 0)
                continue;
            EXPECT_NEAR(10.0 * r, m_mgr.m_aFronts[front].location.GetLatitude(), 1e-4);
            EXPECT_NEAR(10.0 * c, m_mgr.m_aFronts[front].location.GetLongitude(), 1e-4);
            ++placed;
        }
    EXPECT_EQ(32, placed);
}

TEST_F(EnviroMgr, WavesFollowTheWindAndTheSeaState)
{
    struct State
    {
        int sea;
        float height;
    };
    for (State s : { State { -3, 0.25f }, State { 0, 0.25f }, State { 4, 2.0f }, State { 14, 5.0f } }) {
        m_mgr.m_nSeaState = s.sea;
        EXPECT_FLOAT_EQ(s.height, m_mgr.UpdateWaveHeight()) << s.sea;
        EXPECT_FLOAT_EQ(0.667f * s.height, m_mgr.m_aWaveAmplitude[0]);
        EXPECT_FLOAT_EQ(0.333f * s.height, m_mgr.m_aWaveAmplitude[1]);
    }
    m_mgr.m_fWindDirection = 0.0f;
    m_mgr.UpdateWaves();
    const double h0 = 202.5 * kPi / 180.0, h1 = 247.5 * kPi / 180.0;
    EXPECT_NEAR(std::sin(h0), m_mgr.m_aWaveDirection[0].x, 1e-5);
    EXPECT_NEAR(std::cos(h0), m_mgr.m_aWaveDirection[0].z, 1e-5);
    EXPECT_NEAR(std::sin(h1), m_mgr.m_aWaveDirection[1].x, 1e-5);
    EXPECT_NEAR(std::cos(h1), m_mgr.m_aWaveDirection[1].z, 1e-5);

    // The surface stays where it was when the reference point is moved to
    // the origin, and it never rises above the two amplitudes.
    m_mgr.m_nSeaState = 6;
    m_mgr.UpdateWaves();
    const float before = m_mgr.GetWaveHeightAt(137.0f, -52.0f, nullptr, false);
    m_mgr.GetWaveHeightAt(0.0f, 0.0f, nullptr, false);
    EXPECT_NEAR(before, m_mgr.GetWaveHeightAt(137.0f, -52.0f, nullptr, false), 0.05f);
    for (int i = 0; i < 50; ++i) {
        RVector3 normal;
        const float h = m_mgr.GetWaveHeightAt(i * 13.0f, i * 7.0f, &normal, false);
        EXPECT_LE(std::fabs(h), 3.0f + 1e-3f);
        EXPECT_FLOAT_EQ(1.0f, normal.y);
    }
}

// The surface normal carries the waves' real slope: (-dh/dx, 1, -dh/dz).
// One train of 2 m along +x, 119 m long, is steepest at 2 pi x 2 / 119 =
// 0.1056 where it crosses the mean level; with both trains the normal's
// slope matches the height's own rate of change.
TEST_F(EnviroMgr, WaveNormalsCarryTheSlopeOfTheWaves)
{
    m_mgr.m_aWaveDirection[0] = RVector3(1.0f, 0.0f, 0.0f);
    m_mgr.m_aWaveDirection[1] = RVector3(0.0f, 0.0f, 1.0f);
    m_mgr.m_aWaveAmplitude[0] = 2.0f;
    m_mgr.m_aWaveAmplitude[1] = 0.0f;
    const double k = 2.0 * kPi * m_mgr.m_aWaveInvLength[0];
    float steepest = 0.0f;
    for (int i = 0; i < 48; ++i) {
        const float x = 3.7f + 2.5f * static_cast<float>(i), z = -11.0f * static_cast<float>(i);
        RVector3 n;
        const float h = m_mgr.GetWaveHeightAt(x, z, &n, false);
        // h = A sin(kx + c): the slope's size follows from the height alone.
        const double slope = k * std::sqrt(std::max(0.0, 4.0 - double(h) * h));
        EXPECT_NEAR(std::fabs(n.x), slope, 2e-3) << "x " << x;
        EXPECT_FLOAT_EQ(n.y, 1.0f);
        EXPECT_FLOAT_EQ(n.z, 0.0f);
        steepest = std::max(steepest, std::fabs(n.x));
    }
    EXPECT_NEAR(steepest, 0.1056f, 2e-3f);

    m_mgr.m_fWindDirection = 0.7f;
    m_mgr.m_nSeaState = 4;
    m_mgr.UpdateWaves();
    for (int i = 0; i < 12; ++i) {
        const float x = -140.0f + 23.0f * static_cast<float>(i), z = 61.0f - 17.0f * static_cast<float>(i);
        RVector3 n;
        m_mgr.GetWaveHeightAt(x, z, &n, false);
        const float d = 2.0f;
        const float dhdx = (m_mgr.GetWaveHeightAt(x + d, z, nullptr, false)
                               - m_mgr.GetWaveHeightAt(x - d, z, nullptr, false))
            / (2.0f * d);
        const float dhdz = (m_mgr.GetWaveHeightAt(x, z + d, nullptr, false)
                               - m_mgr.GetWaveHeightAt(x, z - d, nullptr, false))
            / (2.0f * d);
        EXPECT_NEAR(n.x, -dhdx, 4e-3f) << i;
        EXPECT_NEAR(n.z, -dhdz, 4e-3f) << i;
        EXPECT_FLOAT_EQ(n.y, 1.0f);
    }
}

TEST_F(EnviroMgr, LandCoverBySeasonAndRegion)
{
    Write("Terrain.ini",
        "[REGION]\nBounds = -30, 70, 10, 50\nTerrain1 = SNOW, 11, 2\nTerrain2 = BRUSH\n"
        "[REGION]\nBounds = -10, 60, 10, 50\nTerrain1 = rock\n");
    struct Case
    {
        int month;
        double lon, lat;
        int cover;
    };
    const Case cases[] = {
        { 12, -20.0, 65.0, 2 }, { 1, -20.0, 65.0, 2 }, { 2, -20.0, 65.0, 2 }, { 11, -20.0, 65.0, 2 },
        { 6, -20.0, 65.0, 1 }, // out of season: the next entry
        { 6, 0.0, 55.0, 3 }, // the later region wins
        { 6, 20.0, 55.0, 0 }, // outside every region
    };
    for (const Case& c : cases) {
        m_mgr.m_dateCurrent.m_nMonth = c.month;
        m_mgr.LoadTerrainRegions();
        EXPECT_EQ(c.cover, m_mgr.GetTerrainClass(c.lon, c.lat)) << c.month << " " << c.lon;
    }
    // Numbered headers are not the region sections.
    Write("Terrain.ini", "[REGION1]\nBounds = -30, 70, 10, 50\nTerrain1 = SNOW\n");
    m_mgr.LoadTerrainRegions();
    EXPECT_EQ(0, m_mgr.GetTerrainClass(-20.0, 65.0));
    EXPECT_EQ(0, m_mgr.GetTerrainClass(500.0, -500.0)); // clamped to the grid
}

// A scaled word read back is saved again as the same word, though the
// nearest float to many steps lies just short of them.
TEST_F(EnviroMgr, ScaledWordsReadBackSaveAsTheyWere)
{
    ReadScenario("[SCENARIO]\nDate = 19421108\nTime = 2330\nOrigin = -20, 47\n");
    const std::vector<uint8_t> block = Saved(m_mgr);
    // Wind direction, wind speed and temperature from the block's end.
    for (size_t fromEnd : { 12u, 10u, 6u })
        for (int16_t word : { 1, 2, -1, 100, 12345, 20000, 30000, -5000, 32767, -32767 }) {
            std::vector<uint8_t> patched = block;
            patched[block.size() - fromEnd] = (uint8_t)((uint16_t)word >> 8);
            patched[block.size() - fromEnd + 1] = (uint8_t)word;
            SEnviroMgr loaded;
            ASSERT_EQ((int)patched.size(), Load(loaded, patched));
            EXPECT_EQ(patched, Saved(loaded)) << fromEnd << " " << word;
        }
}

TEST_F(EnviroMgr, TheStateBlockRoundTripsAndRefusesDamage)
{
    ReadScenario("[SCENARIO]\nDate = 19421108\nTime = 2330\nOrigin = -20, 47\n"
                 "[WEATHER]\nWind = 30, W\nSeaState = 5\nTemperature = -2.5\n"
                 "[FRONT1]\nSize = 10, 20\nLocation = -20, 47\nCloudType = STORM\nName = Gale\n");
    m_mgr.m_fWindDirection = (float)(1.5 * kPi);
    std::vector<uint8_t> block = Saved(m_mgr);
    ASSERT_EQ((size_t)(ENVIRO_BLOCK_BASE_SIZE + ENVIRO_FRONT_RECORD_SIZE), block.size());
    // Wind direction 3/2 pi is 24575 of 32767; -2.5 degrees is -819 of 32767 hundreds.
    const size_t wind = block.size() - 12;
    EXPECT_EQ(24575, (block[wind] << 8) | block[wind + 1]);
    const size_t temperature = block.size() - 6;
    EXPECT_EQ(-819, (int16_t)((block[temperature] << 8) | block[temperature + 1]));

    SEnviroMgr loaded;
    ASSERT_EQ((int)block.size(), Load(loaded, block));
    EXPECT_NEAR(4.7123, loaded.m_fWindDirection, 1e-4);
    EXPECT_NEAR(-2.4995, loaded.m_fTemperature, 1e-4);
    EXPECT_EQ(23, loaded.m_dateCurrent.m_nHour);
    EXPECT_EQ(30, loaded.m_dateCurrent.m_nMinute);
    EXPECT_EQ(m_mgr.m_dateCurrent.m_nDay, loaded.m_dateCurrent.m_nDay);
    EXPECT_EQ(m_mgr.m_dateCurrent.m_nZone, loaded.m_dateCurrent.m_nZone);
    EXPECT_STREQ("Gale", loaded.m_aFronts[0].szName);
    EXPECT_EQ(block, Saved(loaded));

    // Every front present: the largest block.
    SEnviroMgr full;
    full.m_nFrontCount = ENVIRO_FRONT_MAX;
    EXPECT_EQ(3133u, Saved(full).size());

    // A changed size word, a front count past the table, a tracked object or
    // a cut block: refused, with the manager as it was.
    struct Damage
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> size = block, count = block, tracked = block;
    size.back() ^= 1;
    count[48] = 33;
    tracked[18] = 1;
    const Damage damages[] = {
        { "size word", size },
        { "front count", count },
        { "tracked object", tracked },
        { "cut short", std::vector<uint8_t>(block.begin(), block.begin() + 70) },
    };
    for (const Damage& d : damages) {
        SEnviroMgr target;
        kvprofile::LogCapture log;
        EXPECT_EQ(-1, Load(target, d.bytes)) << d.what;
        EXPECT_EQ(0, target.m_nFrontCount) << d.what;
        EXPECT_THAT(log.Text(), HasSubstr("SEnviroMgr: environment state refused")) << d.what;
    }
}

TEST_F(EnviroMgr, ANewManagerRoundTrips)
{
    SEnviroMgr fresh;
    const std::vector<uint8_t> block = Saved(fresh);
    SEnviroMgr loaded;
    kvprofile::LogCapture log;
    EXPECT_EQ((int)block.size(), Load(loaded, block)) << log.Text();
    EXPECT_EQ(block, Saved(loaded));
}

// The weather and land cover shipped with the game read as a scenario sees them.
TEST(BundledWeather, PresetsAndLandCoverRead)
{
    const PPath saved = g_pathHome;
    g_pathHome.Set(KV_SOURCE_DIR "/data/Sim", nullptr);
    kvtest::ScratchFolder folder;
    folder.Write("scen.ini", "[SCENARIO]\nDate = 19430115\nWeather = biscay gale\nOrigin = -8, 46\n");
    UFileProfile scenario(folder.Path(), "scen.ini");
    ASSERT_TRUE(scenario.Open());
    SeedRandom(3);
    SEnviroMgr env;
    env.ReadScenario(scenario);
    EXPECT_TRUE(env.m_bPresetTiling);
    EXPECT_EQ(7, env.m_nSeaState);
    EXPECT_EQ(ENVIRO_FRONT_MAX, env.m_nFrontCount);
    EXPECT_FLOAT_EQ(4.0f, env.m_fTileDistance);
    EXPECT_EQ(2, env.GetTerrainClass(-5.0, 57.0)); // the Highlands in January
    EXPECT_EQ(1, env.GetTerrainClass(-4.0, 50.5)); // Cornwall
    EXPECT_EQ(0, env.GetTerrainClass(-20.0, 50.0)); // open sea
    g_pathHome = saved;
}
