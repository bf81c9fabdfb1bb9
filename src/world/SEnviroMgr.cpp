/*
 * Keeps the mission's environment: clock and date, sun and moon, weather fronts, a two-train sea
 * swell and a coarse land-cover grid. ReadScenario sets the date first, then the weather, then the
 * waves and ground cover, which depend on them. After that Update drives the clock and sky, and
 * UpdateWeather moves the fronts. Point queries start from the global weather and let a front
 * override it where its cloud layer covers the point. Save and Load carry clock, sun, fronts and
 * global weather as one block, whose field order both must share.
 */
#include "world/SEnviroMgr.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/RMatrix3.h"
#include "engine/UFileProfile.h"
#include "engine/UNumberedProfile.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "engine/UStateStream.h"
#include "scene/REnviroHooks.h"
#include "world/SEphemeris.h"
#include "world/SObjectBase.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <strings.h>

// The constructor reads this pointer but does not set it, so whoever builds a manager must store
// it here. The destructor clears it.
SEnviroMgr* g_pEnviroMgr = nullptr;
// The 361 entries run from 0 to 90 degrees with both ends included, so the mirrored look-up t[360
// - k] stays inside for k from 0 to 359. The constructor fills them; before that they read 0.
float SEnviroMgr::s_aSineTable[361];

// Index 0 is the clearest class, and the limit shrinks with each step. Each row must keep its
// clear range below its limit, because GetVisibilityFactor divides by the difference.
const SVisibilityClass g_aVisibilityClasses[ENVIRO_VISIBILITY_CLASSES] = {
    { 12000.0f, 140000.0f, 0.04f },
    { 6000.0f, 80000.0f, 0.08f },
    { 3000.0f, 20000.0f, 0.15f },
    { 1500.0f, 9000.0f, 0.3f },
    { 10.0f, 6500.0f, 0.6f },
    { 10.0f, 4000.0f, 1.2f },
    { 10.0f, 2000.0f, 2.4f },
    { 10.0f, 1000.0f, 4.8f },
    { 10.0f, 500.0f, 9.6f },
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.283185f;
// Knots to metres per second, as the scenario files' speeds are read.
constexpr float kKnots = 0.5555556f;

// Wave heights by sea state 0..10, metres.
const float kWaveHeights[ENVIRO_SEA_STATE_MAX + 1]
    = { 0.25f, 0.25f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f };

struct SNamedValue
{
    const char* name;
    int value;
};

// Compass degrees, clockwise from north. ReadWind turns them into radians.
const SNamedValue kWindWords[] = { { "N", 0 }, { "NE", 45 }, { "E", 90 }, { "SE", 135 }, { "S", 180 },
    { "SW", 225 }, { "W", 270 }, { "NW", 315 } };
const SNamedValue kCloudTypes[] = { { "CLEAR", CLOUD_CLEAR }, { "PARTIAL", CLOUD_PARTIAL },
    { "OVERCAST", CLOUD_OVERCAST }, { "STORM", CLOUD_STORM } };
const SNamedValue kPrecipitations[] = { { "NONE", PRECIP_NONE }, { "DRIZZLE", PRECIP_DRIZZLE },
    { "LIGHT", PRECIP_LIGHT }, { "MEDIUM", PRECIP_MEDIUM }, { "HEAVY", PRECIP_HEAVY },
    { "SNOW", PRECIP_SNOW }, { "BLIZZARD", PRECIP_BLIZZARD } };

// Compares without regard to case. It returns the entry rather than its value because 0 is a real
// value in these tables ("N", for one); null means an unknown word, and the caller then keeps its
// own default.
template <size_t N> const SNamedValue* FindWord(const SNamedValue (&table)[N], const char* word)
{
    for (const SNamedValue& entry : table)
        if (strcasecmp(entry.name, word) == 0)
            return &entry;
    return nullptr;
}

// Sine and cosine of a fraction of a turn from the quarter-degree table,
// nearest entry.
void SinCosOfTurn(float f, float& s, float& c)
{
    // Rounding can reach a full turn: 0.9999 gives 1440, which the remainder brings back to 0.
    // Negative input is lifted into 0 to 1439 afterwards, since C++ remainders keep the sign.
    int i = (int)(f * 1440.0f + 0.5f);
    i %= 1440;
    if (i < 0)
        i += 1440;
    // The table holds one quadrant, so the others come from symmetry. A quarter turn, f = 0.25,
    // gives i = 360, quadrant 1, k = 0, hence s = t[360] = 1 and c = -t[0] = 0.
    const int quadrant = i / 360;
    const int k = i % 360;
    const float* t = SEnviroMgr::s_aSineTable;
    switch (quadrant) {
    case 0:
        s = t[k], c = t[360 - k];
        break;
    case 1:
        s = t[360 - k], c = -t[k];
        break;
    case 2:
        s = -t[k], c = -t[360 - k];
        break;
    default:
        s = -t[360 - k], c = t[k];
        break;
    }
}

// Without a world the time is 0, so a manager can be built and its waves asked for before one
// exists.
float WorldTime()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// A value kept in a signed word as a share of its range. Values beyond the
// range are held at its end rather than wrapped into a different value.
int WriteScaled(PFile* f, float value, float range)
{
    // Truncates toward zero: a speed of 7.2 in a range of 200 is stored as 1179, from 1179.6.
    // ReadScaled repeats this very expression, so the two must change together.
    double stored = std::trunc((double)value / (double)range * 32767.0);
    // The test is negated so that a NaN also lands here and becomes -32767; converting a NaN to an
    // integer would be undefined.
    if (!(stored >= -32767.0))
        stored = -32767.0;
    if (stored > 32767.0)
        stored = 32767.0;
    const int16_t word = (int16_t)stored;
    return WriteBigEndian16(f, &word);
}

// Adds the bytes read to n, so that a value can be returned and the running block size still be
// kept. The nudge below moves away from zero, against the truncation, and takes at most four float
// steps.
float ReadScaled(PFile* f, float range, int& n)
{
    int16_t word = 0;
    n += ReadBigEndian16(f, &word);
    // The nearest float can fall just short of the stored step, and the next
    // save would truncate it a step lower: a value read back is saved again
    // as the word it came from.
    float value = (float)(word / 32767.0 * range);
    for (int step = 0; step < 4 && std::trunc((double)value / (double)range * 32767.0) != (double)word;
         ++step)
        value = std::nextafter(value, word < 0 ? -INFINITY : INFINITY);
    return value;
}

// Keeps the low 16 bits only. ReadBlock reads these words back as unsigned, so just 0 to 65535
// survive the trip; 70000 would return as 4464.
int WriteWord(PFile* f, int value)
{
    const uint16_t word = (uint16_t)value;
    return WriteBigEndian16(f, &word);
}

int ReadByte(PFile* f, int& n)
{
    uint8_t b = 0;
    n += ReadStateByte(f, &b);
    return b;
}

// Stores year, month, day and zone but no time of day. Save writes the seconds separately, and
// ReadBlock puts them back with SetSecondsOfDay.
int WriteDate(PFile* f, const SDateTime& d)
{
    int n = WriteWord(f, d.m_nYear);
    n += WriteStateByte(f, (uint8_t)d.m_nMonth);
    n += WriteStateByte(f, (uint8_t)d.m_nDay);
    n += WriteStateByte(f, (uint8_t)(int8_t)d.m_nZone);
    return n;
}

void ReadDate(PFile* f, SDateTime& d, int& n)
{
    uint16_t year = 0;
    n += ReadBigEndian16(f, &year);
    d.m_nYear = year;
    d.m_nMonth = ReadByte(f, n);
    d.m_nDay = ReadByte(f, n);
    // The zone may be negative, so the byte must pass through int8_t: zone -8 is stored as 0xF8
    // and would otherwise come back as 248.
    d.m_nZone = (int8_t)ReadByte(f, n);
}

// Range tests alone would not do for fields that have no range, such as the reference position,
// where a NaN or infinity would go on into the sky calculations.
bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

// ---- Life ---------------------------------------------------------------------

SEnviroMgr::SEnviroMgr(const PPath& mapsFolder)
    : m_pathMaps(mapsFolder)
{
    // 1940-03-01 12:00:00 at 125 degrees west until a scenario says otherwise.
    m_dateCurrent.Set(19400301, 1200);
    m_dateCurrent.m_nSecond = 0;
    m_dateCurrent.SetTimeZone(-125.0 * kPi / 180.0);
    m_dateStart = m_dateCurrent;

    for (int& cell : m_aFrontGrid)
        cell = -1;
    ForgetMissingTiles();
    // A manager built while another is current takes over its wave origin, time base and phases,
    // so the swell runs on without a jump. The first one starts with its origin at the local zero
    // and the present world time.
    if (g_pEnviroMgr) {
        m_waveOrigin = g_pEnviroMgr->m_waveOrigin;
        m_fWaveT0 = g_pEnviroMgr->m_fWaveT0;
        m_aWavePhase[0] = g_pEnviroMgr->m_aWavePhase[0];
        m_aWavePhase[1] = g_pEnviroMgr->m_aWavePhase[1];
    } else {
        m_waveOrigin.SetLocal(0.0f, 0.0f, 0.0f);
        m_fWaveT0 = WorldTime();
    }

    m_waterColor.Set(160, 204, 243, 255);
    m_landColor.Set(224, 215, 182, 255);
    std::snprintf(m_szPaletteNames[0], sizeof m_szPaletteNames[0], "%s", "MapPalG2");
    std::snprintf(m_szPaletteNames[1], sizeof m_szPaletteNames[1], "%s", "MapPalGS");

    GetSunDirection(
        m_fRefLongitude, m_fRefLatitude, m_dateCurrent, m_fSunAltitude, m_fSunAzimuth, m_vSunDirection);
    GetMoonDirection(
        m_fRefLongitude, m_fRefLatitude, m_dateCurrent, m_fMoonAltitude, m_fMoonAzimuth, m_vMoonDirection);
    m_fMoonPhase = m_dateCurrent.GetMoonPhase();

    // One step is a quarter of a degree, and i = 360 is the sine of 90 degrees. The table is
    // shared by all managers, and each new one writes the same values again.
    for (int i = 0; i <= 360; ++i)
        s_aSineTable[i] = (float)std::sin(i * 0.25 * kPi / 180.0);
}

SEnviroMgr::~SEnviroMgr()
{
    // Both caches own their tiles as arrays. An empty entry needs no test, as delete[] accepts
    // null.
    for (SEnviroCacheEntry& e : m_aEnviroCache)
        delete[] e.pTile;
    for (SEnviroCacheEntry& e : m_aBlockCache)
        delete[] e.pTile;
    // Another manager may already have been made current; its pointer must survive the end of this
    // one.
    if (g_pEnviroMgr == this)
        g_pEnviroMgr = nullptr;
}

// Missing keys fall back to defaults: 1 March 1940, noon, origin 0,0. The steps are in order of
// need, with the zone and clock before the date, and the date before the ground cover that is
// chosen by its month.
bool SEnviroMgr::ReadScenario(UFileProfile& scenario)
{
    int date = 19400301;
    scenario.GetInt("SCENARIO", "Date", &date, 19400301);
    double lon = 0.0, lat = 0.0;
    if (!scenario.GetDoublePair("SCENARIO", "Origin", &lon, &lat, 1.0))
        lon = lat = 0.0;
    m_dateCurrent.SetTimeZone(lon * kPi / 180.0);

    float start = 0.0f;
    if (IsNetworkStarted()) {
        start = (float)g_pNetwork->m_nStartTimeOfDay;
    } else {
        int hhmm = 1200;
        scenario.GetInt("SCENARIO", "Time", &hhmm, 1200);
        // A time of day is hours 0 to 23 and minutes 0 to 59; anything else
        // would start the sky's clock outside the day.
        if (hhmm < 0 || hhmm / 100 > 23 || hhmm % 100 > 59) {
            LogPrintf("Scenario %s [SCENARIO] Time %d: not a time of day, the mission starts at noon\n",
                scenario.GetFileName(), hhmm);
            hhmm = 1200;
        }
        // The time is written as hhmm, so 1430 becomes (14 * 60 + 30) * 60 = 52200 seconds.
        start = (float)(((hhmm / 100) * 60 + hhmm % 100) * 60);
    }
    // Catches a network start time outside the day, and a NaN too because the test is negated. The
    // fallback, 43200, is noon.
    if (!(start >= 0.0f && start < 86400.0f))
        start = 43200.0f;
    SetTimeOfDay(start);
    m_dateCurrent.SetSecondsOfDay(start);
    // Set takes a time along with the date, and the 0 passed here would put midnight over the
    // start time. Zone, hour, minute and second are therefore kept aside and put back.
    const int zone = m_dateCurrent.m_nZone;
    const int hour = m_dateCurrent.m_nHour, minute = m_dateCurrent.m_nMinute,
              second = m_dateCurrent.m_nSecond;
    m_dateCurrent.Set(date, 0);
    m_dateCurrent.m_nHour = hour;
    m_dateCurrent.m_nMinute = minute;
    m_dateCurrent.m_nSecond = second;
    m_dateCurrent.m_nZone = zone;
    m_dateCurrent.CheckRange("SCENARIO");
    m_fNextUpdateTime = m_fTimeOfDay;
    m_dateStart = m_dateCurrent;

    // UpdateWaves works from the wind and sea state read here, so the weather has to come first.
    // The wave call at 0,0 then fixes the phase and time base for the start of the mission.
    ReadWeather(scenario);
    UpdateWaves();
    GetWaveHeightAt(0.0f, 0.0f, nullptr, false);
    LoadTerrainRegions();
    return true;
}

// ---- Clock and sky ------------------------------------------------------------

void SEnviroMgr::Update(float dt)
{
    // The double holds the exact clock, the float is what the rest reads. Late in the day a float
    // moves in steps of 1/128 s, so a frame of 0.003 s added to it would be lost. If the two
    // disagree, the float has been set from elsewhere and wins.
    if ((float)m_dDayClock != m_fTimeOfDay)
        m_dDayClock = m_fTimeOfDay;
    m_dDayClock += dt;
    m_fTimeOfDay = (float)m_dDayClock;
    // Exactly 86400 still counts as the old day, and ReadBlock accepts that value for the same
    // reason. One day is taken off per call, so dt has to stay below a day.
    if (m_fTimeOfDay > 86400.0f) {
        m_dDayClock -= 86400.0;
        m_fTimeOfDay = (float)m_dDayClock;
        // The old due time can lie past midnight, say at 86430, which the wrapped clock would not
        // reach. Setting it to now also refreshes the sky in this same call.
        m_fNextUpdateTime = m_fTimeOfDay;
        m_dateCurrent.NextDay();
        // Handlers see the new date and the wrapped m_fTimeOfDay, but the time inside
        // m_dateCurrent is still that of the previous frame; it is set just below.
        SWorld::SendToTopHandler(this, EVENT_NEW_DAY, 0);
    }
    m_dateCurrent.SetSecondsOfDay(m_fTimeOfDay);
    // The due time moves on by 60 s from its old value, not from now, so refreshes keep an even
    // beat. After a long frame it catches up by one step per call.
    if (!(m_fNextUpdateTime > m_fTimeOfDay)) {
        m_fNextUpdateTime += 60.0f;
        UpdateSky();
    }
    AgeTileCache();
}

// Works from the reference position and m_dateCurrent, so Update must set the date's seconds
// before calling it. Stars are placed only once a star list exists.
void SEnviroMgr::UpdateSky()
{
    GetSunDirection(
        m_fRefLongitude, m_fRefLatitude, m_dateCurrent, m_fSunAltitude, m_fSunAzimuth, m_vSunDirection);
    GetMoonDirection(
        m_fRefLongitude, m_fRefLatitude, m_dateCurrent, m_fMoonAltitude, m_fMoonAzimuth, m_vMoonDirection);
    m_fMoonPhase = m_dateCurrent.GetMoonPhase();
    if (m_pStarList)
        PlaceStars(m_fRefLongitude, m_fRefLatitude, m_dateCurrent, m_pStarList, 5500.0f);
}

// Sets the float and double clocks together and makes the sky due at the next Update. The time
// inside m_dateCurrent is left alone until that Update, so ReadScenario sets it itself.
void SEnviroMgr::SetTimeOfDay(float seconds)
{
    m_fTimeOfDay = seconds;
    m_dDayClock = seconds;
    m_fNextUpdateTime = seconds;
}

void SEnviroMgr::GetTimeOfDay(int& h, int& m, int& s) const
{
    const float t = m_fTimeOfDay;
    // Each part is taken off before the next is worked out: 52245.5 gives 14 hours, leaving
    // 1845.5, then 30 minutes, then 45 seconds.
    h = (int)std::floor(t / 3600.0f);
    m = (int)std::floor((t - 3600.0f * h) / 60.0f);
    s = (int)std::floor(t - 3600.0f * h - 60.0f * m);
}

// Takes radians, as PlacePresetFronts shows by converting them to degrees. A fixed position
// replaces any tracked object, and the sky is made due at once because sun and moon depend on the
// place. Tiled presets are laid out afresh around the new point.
void SEnviroMgr::SetReferencePosition(float longitude, float latitude)
{
    m_fRefLongitude = longitude;
    m_fRefLatitude = latitude;
    m_pTrackedObject = nullptr;
    m_fNextUpdateTime = m_fTimeOfDay;
    m_dateCurrent.ConvertToLongitudeZone(longitude);
    if (m_bPresetTiling)
        PlacePresetFronts(longitude, latitude);
}

// Hands out the stored result of the last sky refresh and computes nothing, so in normal running
// it trails the clock by up to a minute.
void SEnviroMgr::GetLightInfo(float& sunAltitude, float& sunAzimuth, RVector3& sunDirection) const
{
    sunAltitude = m_fSunAltitude;
    sunAzimuth = m_fSunAzimuth;
    sunDirection = m_vSunDirection;
}

void SEnviroMgr::OnOriginMoved()
{
    for (int i = 0; i < m_nFrontCount; ++i)
        m_aFronts[i].location.UpdateLocal();
    // The wave origin needs its new local coordinates before the call below, which measures the
    // phase from it and then moves it to the new local zero. The other way round, the swell would
    // jump when the origin moves.
    m_waveOrigin.UpdateLocal();
    GetWaveHeightAt(0.0f, 0.0f, nullptr, false);
    // The 3D view's sea, land and cameras follow.
    if (REnviroHooks* view = REnviroHooks::Get())
        view->UpdateOrigin();
}

// ---- Weather ------------------------------------------------------------------

void SEnviroMgr::ReadWind(
    UFileProfile& profile, const char* section, const char* key, float& speed, float& direction)
{
    // The value is a speed and a compass word: "20,NE" gives 20 * 0.5555556 = 11.11 and 45
    // degrees, 0.785 radians. A missing key means no wind from the default "0,W"; an unknown word,
    // a plain number included, leaves 270 degrees.
    char text[128];
    profile.GetString(section, key, text, "0,W", (int)sizeof text);
    float knots = 0.0f;
    if (!profile.GetListFloat(text, 0, &knots))
        knots = 0.0f;
    speed = knots * kKnots;
    char word[32] = { 0 };
    int degrees = 270;
    if (profile.GetListItem(text, 1, word, (int)sizeof word)) {
        // The word may stand behind blanks.
        const char* w = word;
        while (*w == ' ' || *w == '\t')
            ++w;
        char trimmed[32];
        std::snprintf(trimmed, sizeof trimmed, "%s", w);
        for (size_t n = std::strlen(trimmed); n > 0 && (trimmed[n - 1] == ' ' || trimmed[n - 1] == '\t'); --n)
            trimmed[n - 1] = '\0';
        if (const SNamedValue* found = FindWord(kWindWords, trimmed))
            degrees = found->value;
    }
    direction = (float)(degrees * kPi / 180.0);
}

// A section counts as present only if it has a Size; without one the result is false and out is
// left untouched. The other keys have defaults, and a missing Location puts the front at the
// world's origin.
bool SEnviroMgr::ReadFront(UFileProfile& profile, const char* section, SWeatherFront& out)
{
    UPoint size = { 15, 15 };
    if (!profile.GetPoint(section, "Size", &size))
        return false;
    out.nSizeX = size.x;
    out.nSizeY = size.y;

    double lon = 0.0, lat = 0.0;
    if (!profile.GetDoublePair(section, "Location", &lon, &lat, 1.0)) {
        lon = g_pWorld ? g_pWorld->m_dOriginLon : 0.0;
        lat = g_pWorld ? g_pWorld->m_dOriginLat : 0.0;
    }
    profile.GetString(section, "Name", out.szName, "", (int)sizeof out.szName);
    // A new front has no cloud layer, and the point and line queries pass it by until one is
    // attached.
    out.pCloudLayer = nullptr;

    ReadWind(profile, section, "Movement", out.fMovementSpeed, out.fMovementDirection);
    out.fMovementSpeed *= 0.5556f;

    float altitude = 1000.0f;
    profile.GetFloat(section, "Altitude", &altitude, 1000.0f);
    char word[32];
    profile.GetString(section, "CloudType", word, "CLEAR", (int)sizeof word);
    const SNamedValue* cloud = FindWord(kCloudTypes, word);
    out.nCloudType = cloud ? cloud->value : CLOUD_CLEAR;
    // Overcast and storm fronts get a different default cloud from clear and partial ones. It
    // applies only if the section names no CloudID.
    const bool heavy = out.nCloudType == CLOUD_OVERCAST || out.nCloudType == CLOUD_STORM;
    if (!profile.GetString(
            section, "CloudID", out.szCloudId, heavy ? "Cloud006" : "Cloud001", (int)sizeof out.szCloudId))
        std::snprintf(out.szCloudId, sizeof out.szCloudId, "%s", heavy ? "Cloud006" : "Cloud001");
    profile.GetBool(section, "Transparent", &out.bTransparent, true);
    profile.GetBool(section, "Continuous", &out.bContinuous, false);
    ReadWind(profile, section, "Wind", out.fWindSpeed, out.fWindDirection);
    profile.GetInt(section, "SeaState", &out.nSeaState, 1);
    profile.GetInt(section, "Visibility", &out.nVisibility, 1);
    profile.GetFloat(section, "Temperature", &out.fTemperature, 20.0f);
    profile.GetString(section, "Precipitation", word, "NONE", (int)sizeof word);
    if (const SNamedValue* rain = FindWord(kPrecipitations, word))
        out.nPrecipitation = rain->value;

    out.location.SetLatitude(lat);
    out.location.SetLongitude(lon);
    out.location.SetHeight(altitude);
    // The third row of a turn about the vertical axis is a horizontal unit vector, so the two
    // velocity parts together have the length of fMovementSpeed.
    RMatrix3 turn;
    turn.SetRotationY(out.fMovementDirection);
    out.fVelocityX = out.fMovementSpeed * turn.m[2][0];
    out.fVelocityZ = out.fMovementSpeed * turn.m[2][2];
    return true;
}

// MinDistance picks between two layouts. Zero or less gives a single front that keeps its own
// place and movement; a positive value scatters copies of up to four template fronts over an 8 by
// 8 grid that repeats across the globe.
void SEnviroMgr::ReadWeatherBlock(UFileProfile& profile, const char* section)
{
    ReadWind(profile, section, "Wind", m_fWindSpeed, m_fWindDirection);
    profile.GetInt(section, "SeaState", &m_nSeaState, 1);
    profile.GetFloat(section, "Temperature", &m_fTemperature, 20.0f);
    profile.GetInt(section, "Visibility", &m_nVisibility, 2);
    profile.GetFloat(section, "MinDistance", &m_fTileDistance, 0.0f);

    char name[32];
    // Front1 holds the number of a FRONT section, not the front itself. If tiling were left on
    // here, UpdateWeather would not move this front.
    if (!(m_fTileDistance > 0.0f)) {
        int n = 1;
        profile.GetInt(section, "Front1", &n, 1);
        std::snprintf(name, sizeof name, "FRONT%d", n);
        if (m_nFrontCount < ENVIRO_FRONT_MAX && ReadFront(profile, name, m_aFronts[m_nFrontCount]))
            ++m_nFrontCount;
        m_bPresetTiling = false;
        return;
    }

    SWeatherFront templates[4];
    int count = 0;
    for (int k = 1; k <= 4; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "Front%d", k);
        int n = 0;
        // Gaps are allowed: with only Front1 and Front3 given, they become templates 0 and 1.
        if (!profile.GetInt(section, key, &n, 0))
            continue;
        std::snprintf(name, sizeof name, "FRONT%d", n);
        if (ReadFront(profile, name, templates[count])) {
            // Tiled fronts take their place from the grid, so the movement read from the file is
            // dropped.
            templates[count].fMovementSpeed = 0.0f;
            templates[count].fVelocityX = templates[count].fVelocityZ = 0.0f;
            ++count;
        }
    }
    // PlacePresetFronts needs the spacing in degrees, so minutes of arc are divided by 60: a
    // MinDistance of 120 becomes 2 degrees.
    m_fTileDistance /= 60.0f;
    for (int& cell : m_aFrontGrid)
        cell = -1;
    if (count == 0) {
        m_nFrontCount = 0;
        return;
    }
    // Each front draws random cells until it finds an empty one, so no cell holds two. This ends
    // only while ENVIRO_FRONT_MAX is at most 64, the number of cells. The templates are dealt in
    // turn: with three of them, front 3 gets template 0 again.
    for (int i = 0; i < ENVIRO_FRONT_MAX; ++i) {
        int cell = 0;
        do {
            const int row = GetRandom() & 7;
            const int column = GetRandom() & 7;
            cell = row * 8 + column;
        } while (m_aFrontGrid[cell] != -1);
        m_aFrontGrid[cell] = i;
        m_aFronts[i] = templates[i % count];
    }
    m_nFrontCount = ENVIRO_FRONT_MAX;
}

// A preset from Weather.ini takes precedence over the scenario's own sections. In a network game
// its number comes from the session, otherwise it is looked up by the name in the scenario. If
// none is found, the WEATHER and FRONT sections of the scenario are read.
void SEnviroMgr::ReadWeather(UFileProfile& scenario)
{
    PPath folder(g_pathHome);
    folder.ToSubFolder("Scenarios");
    UFileProfile presets(folder, "Weather.ini");
    char chosen[32] = { 0 };
    if (presets.Open()) {
        char section[32];
        char name[32];
        if (IsNetworkStarted()) {
            std::snprintf(section, sizeof section, "WEATHER%d", g_pNetwork->m_nWeather);
            if (presets.GetString(section, "Name", name, "", (int)sizeof name))
                std::snprintf(chosen, sizeof chosen, "%s", section);
        } else {
            char wanted[32];
            if (scenario.GetString("SCENARIO", "Weather", wanted, "", (int)sizeof wanted) && wanted[0]) {
                // The search ends at the first number without a Name, so presets must be numbered
                // from 1 without gaps.
                for (int n = 1;; ++n) {
                    std::snprintf(section, sizeof section, "WEATHER%d", n);
                    if (!presets.GetString(section, "Name", name, "", (int)sizeof name))
                        break;
                    if (strcasecmp(name, wanted) == 0) {
                        std::snprintf(chosen, sizeof chosen, "%s", section);
                        break;
                    }
                }
            }
        }
    }
    if (chosen[0]) {
        // Must be set before the call, because ReadWeatherBlock turns it off again for a preset
        // that does not tile.
        m_bPresetTiling = true;
        ReadWeatherBlock(presets, chosen);
        return;
    }

    ReadWind(scenario, "WEATHER", "Wind", m_fWindSpeed, m_fWindDirection);
    scenario.GetInt("WEATHER", "SeaState", &m_nSeaState, 1);
    scenario.GetFloat("WEATHER", "Temperature", &m_fTemperature, 20.0f);
    scenario.GetInt("WEATHER", "Visibility", &m_nVisibility, 2);
    // A missing number is skipped here and does not end the loop, so the scenario's front sections
    // may have gaps. The fronts themselves are stored without any.
    for (int n = 1; n <= ENVIRO_FRONT_MAX && m_nFrontCount < ENVIRO_FRONT_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "FRONT%d", n);
        if (ReadFront(scenario, section, m_aFronts[m_nFrontCount]))
            ++m_nFrontCount;
    }
}

// Gives the grid's fronts their real positions around a point. The pattern repeats every eight
// cells, so moving the reference position brings the fronts along with the window.
void SEnviroMgr::PlacePresetFronts(float longitude, float latitude)
{
    if (!m_bPresetTiling || !(m_fTileDistance > 0.0f))
        return;
    const double lonDeg = longitude * 180.0 / 3.1415929794311523;
    const double latDeg = latitude * 180.0 / 3.1415929794311523;
    const double d = m_fTileDistance;
    const int row0 = (int)std::floor(latDeg / d);
    const int column0 = (int)std::floor(lonDeg / d);
    // Three cells before and four after make eight each way, so the window meets every grid cell
    // once and no front is placed twice. With 2 degree spacing and latitude 47.5, row0 is 23 and
    // the rows run from 20 to 27, latitudes 40 to 54.
    for (int r = row0 - 3; r <= row0 + 4; ++r)
        for (int c = column0 - 3; c <= column0 + 4; ++c) {
            // Adding 8 and taking the remainder again keeps the index positive south of the
            // equator and west of Greenwich: -3 becomes 5.
            const int front = m_aFrontGrid[((r % 8 + 8) % 8) * 8 + (c % 8 + 8) % 8];
            if (front < 0 || front >= m_nFrontCount)
                continue;
            SGeoPosition& at = m_aFronts[front].location;
            at.SetLatitude(d * r);
            at.SetLongitude(d * c);
            at.SetHeight(0.0);
        }
}

void SEnviroMgr::UpdateWeather(float dt)
{
    // Tiled fronts stay where PlacePresetFronts put them. The wave call at the end runs in both
    // cases and brings the swell's time base up to date.
    if (!m_bPresetTiling) {
        for (int i = 0; i < m_nFrontCount; ++i) {
            SWeatherFront& front = m_aFronts[i];
            front.location.AddLocal(front.fVelocityX * dt, 0.0f, front.fVelocityZ * dt);
            if (!front.pCloudLayer)
                continue;
            front.pCloudLayer->SetCentre((float)front.location.GetX(), (float)front.location.GetZ());
            float x = 0.0f, z = 0.0f;
            // The layer is centred on the new position first, then asked whether it has wrapped.
            // If it has, the front takes the layer's x and z and keeps its own height, so the two
            // stay together.
            if (front.bContinuous && front.pCloudLayer->HasWrapped(x, z))
                front.location.SetLocal(x, (float)front.location.GetHeight(), z);
        }
    }
    GetWaveHeightAt(0.0f, 0.0f, nullptr, false);
}

// Starts from the global weather with no precipitation. The loop does not stop at a match, so
// where several fronts cover the point the last in the list decides.
void SEnviroMgr::GetWeatherAt(
    float longitude, float latitude, int& seaState, int& precipitation, float& temperature, float& windSpeed)
{
    seaState = m_nSeaState;
    precipitation = 0;
    temperature = m_fTemperature;
    windSpeed = m_fWindSpeed;
    const SGeoPosition at(longitude, latitude, 0.0);
    for (int i = 0; i < m_nFrontCount; ++i) {
        const SWeatherFront& front = m_aFronts[i];
        if (front.pCloudLayer && front.pCloudLayer->Covers((float)at.GetX(), (float)at.GetZ())) {
            seaState = front.nSeaState;
            precipitation = front.nPrecipitation;
            temperature = front.fTemperature;
            windSpeed = front.fWindSpeed;
        }
    }
}

void SEnviroMgr::GetWeatherAt(double lon, double lat, SWeatherInfo* out)
{
    if (!out)
        return;
    GetWeatherAt(
        (float)lon, (float)lat, out->nSeaState, out->nPrecipitation, out->fTemperature, out->fWindSpeed);
}

// The first front covering the point decides both direction and speed, so they belong to the same
// wind; otherwise the global wind holds.
void SEnviroMgr::GetWindAt(float longitude, float latitude, float& direction, float& speed)
{
    direction = m_fWindDirection;
    speed = m_fWindSpeed;
    const SGeoPosition at(longitude, latitude, 0.0);
    for (int i = 0; i < m_nFrontCount; ++i) {
        const SWeatherFront& front = m_aFronts[i];
        if (front.pCloudLayer && front.pCloudLayer->Covers((float)at.GetX(), (float)at.GetZ())) {
            direction = front.fWindDirection;
            speed = front.fWindSpeed;
            return;
        }
    }
}

int SEnviroMgr::GetSeaStateAt(float longitude, float latitude)
{
    const SGeoPosition at(longitude, latitude, 0.0);
    for (int i = 0; i < m_nFrontCount; ++i) {
        const SWeatherFront& front = m_aFronts[i];
        if (front.pCloudLayer && front.pCloudLayer->Covers((float)at.GetX(), (float)at.GetZ()))
            return front.nSeaState;
    }
    return m_nSeaState;
}

float SEnviroMgr::GetVisibilityFactor(RVector3 from, RVector3 to, float& fogDensity)
{
    // Visibility comes from files and from saved bytes of 0 to 255, so it is held to the ends of
    // the table before it is used as an index.
    auto classOf = [](int v) -> const SVisibilityClass& {
        return g_aVisibilityClasses[v < 0
                ? 0
                : (v >= ENVIRO_VISIBILITY_CLASSES ? ENVIRO_VISIBILITY_CLASSES - 1 : v)];
    };
    const SVisibilityClass& global = classOf(m_nVisibility);
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    fogDensity = global.fFogDensity;
    if (!(d < global.fLimit))
        return 0.0f;
    float factor = 1.0f;
    // The 1.25 keeps the view full for the first quarter of the fade. In class 2, 3000 to 20000,
    // the factor is 1 up to 7250, 0.75 at 11500 and close to 0.25 just before the limit, where the
    // test above cuts it to 0.
    if (d > global.fClearRange)
        factor = std::min(1.0f, 1.25f - (d - global.fClearRange) / (global.fLimit - global.fClearRange));
    for (int i = 0; i < m_nFrontCount; ++i) {
        const SWeatherFront& front = m_aFronts[i];
        if (!front.pCloudLayer)
            continue;
        const float v = front.pCloudLayer->GetLineLength(from, to);
        if (v == 0.0f)
            continue;
        const SVisibilityClass& local = classOf(front.nVisibility);
        fogDensity = std::max(fogDensity, local.fFogDensity);
        if (!(v < local.fLimit))
            return 0.0f;
        // Only a front with worse visibility than the global one dims the view, by the length of
        // the line that lies inside it. A class 4 front, 10 to 6500, crossed for 3255 takes off
        // 0.5. Several fronts add up, and the view ends once nothing is left.
        if (front.nVisibility > m_nVisibility && v > local.fClearRange)
            factor -= (v - local.fClearRange) / (local.fLimit - local.fClearRange);
        if (factor <= 0.0f)
            return 0.0f;
    }
    return factor;
}

// ---- Waves --------------------------------------------------------------------

float SEnviroMgr::UpdateWaveHeight()
{
    const int state
        = m_nSeaState < 0 ? 0 : (m_nSeaState > ENVIRO_SEA_STATE_MAX ? ENVIRO_SEA_STATE_MAX : m_nSeaState);
    const float h = kWaveHeights[state];
    // The long train gets two thirds and the short one a third, so the sea reaches h only where
    // both crests meet: sea state 3 gives h = 1.5, split into 1.0005 and 0.4995.
    m_aWaveAmplitude[0] = 0.667f * h;
    m_aWaveAmplitude[1] = 0.333f * h;
    return h;
}

// Amplitudes and directions are derived from the sea state and wind, so it has to run after either
// has changed.
void SEnviroMgr::UpdateWaves()
{
    UpdateWaveHeight();
    // The long swell runs with the wind, a little off it; the shorter train
    // a further eighth of a turn round.
    float heading = m_fWindDirection + 3.5342922f;
    // The offset is 202.5 degrees. A west wind, 270, gives 472.5 and so 112.5 for the swell and
    // 157.5 for the shorter train. One subtraction is enough, as the wind words stop at 315.
    if (heading > kTwoPiF)
        heading -= kTwoPiF;
    MakeHeadingVector(m_aWaveDirection[0], heading);
    heading += 0.78539824f;
    if (heading > kTwoPiF)
        heading -= kTwoPiF;
    MakeHeadingVector(m_aWaveDirection[1], heading);
}

// Sums two sine trains at a local point. With out given, it also returns the surface normal, not
// of unit length, or the water's velocity if bVelocity is set. A call at exactly 0,0 is more than
// a query: it moves the phases, wave origin and time base to the present moment.
float SEnviroMgr::GetWaveHeightAt(float x, float z, RVector3* out, bool bVelocity)
{
    const float t = WorldTime();
    const float ox = (float)m_waveOrigin.GetX();
    const float oz = (float)m_waveOrigin.GetZ();
    const bool rebase = x == 0.0f && z == 0.0f;
    if (out)
        out->Set(0.0f, 0.0f, 0.0f);
    float h = 0.0f;
    for (int k = 0; k < 2; ++k) {
        const RVector3& dir = m_aWaveDirection[k];
        // The phase counts in turns: distance along the train less the way the wave has run, over
        // the wavelength, plus the stored phase. With a speed of 10 and an inverse length of 0.01,
        // a point 50 along after 2 s has moved on 0.3 turns.
        const float phi
            = ((x - ox) * dir.x + (z - oz) * dir.z - (t - m_fWaveT0) * m_aWaveSpeed[k]) * m_aWaveInvLength[k]
            + m_aWavePhase[k];
        // floor rather than truncation keeps the fraction between 0 and 1 behind the origin as
        // well: -0.25 becomes 0.75.
        const float f = phi - std::floor(phi);
        if (rebase)
            m_aWavePhase[k] = f;
        float s = 0.0f, c = 0.0f;
        SinCosOfTurn(f, s, c);
        h += s * m_aWaveAmplitude[k];
        if (out && !bVelocity) {
            // The height's gradient along the train: the phase runs in
            // cycles, so its rate per metre carries 2 pi.
            const float slope = c * m_aWaveAmplitude[k] * m_aWaveInvLength[k] * 6.2831853f;
            out->x -= slope * dir.x;
            out->y += 1.0f;
            out->z -= slope * dir.z;
        } else if (out) {
            // Horizontal and vertical motion are a quarter turn apart. At a crest s is 1 and c is
            // 0, so the water moves purely along the train; a quarter turn on, it moves purely up
            // or down.
            const float g = m_aWaveAmplitude[k] * m_aWaveSpeed[k] * m_aWaveInvLength[k] * 3.141593f;
            out->x += g * s * dir.x;
            out->y -= g * c;
            out->z += g * s * dir.z;
        }
    }
    if (rebase) {
        // Changed only after the loop, because both trains must be measured from the old origin
        // and time. Restarting here keeps the elapsed time small, so the float phase does not lose
        // precision as the mission goes on.
        m_fWaveT0 = t;
        m_waveOrigin.SetLocal(0.0f, h, 0.0f);
    }
    // The two trains' slopes add; only the upward parts are averaged back
    // to 1, or the surface would come out half as steep as it is.
    if (out && !bVelocity)
        out->y /= 2.0f;
    return h;
}

// ---- Ground -------------------------------------------------------------------

void SEnviroMgr::LoadTerrainRegions()
{
    // Cells no region claims stay at class 0, as does the whole grid if Terrain.ini cannot be
    // opened. The month of m_dateCurrent selects the entries, so the date must be set before this
    // runs.
    std::memset(m_aLandCover, 0, sizeof m_aLandCover);
    UNumberedProfile terrain(g_pathHome, "Terrain.ini");
    if (!terrain.Open())
        return;
    const int month = m_dateCurrent.m_nMonth;
    for (int n = 1; n <= 100; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "REGION%d", n);
        URect bounds = { 0, 0, 0, 0 };
        // The first section without Bounds ends the list, so regions must be numbered without
        // gaps. Where two overlap, the later one overwrites the earlier.
        if (!terrain.GetRect(section, "Bounds", &bounds, 1.0f))
            break;
        for (int k = 1; k <= 4; ++k) {
            char key[16], text[64];
            std::snprintf(key, sizeof key, "Terrain%d", k);
            if (!terrain.GetString(section, key, text, "", (int)sizeof text))
                break;
            int from = 1, to = 12;
            if (!terrain.GetListInt(text, 1, &from))
                from = 1;
            if (!terrain.GetListInt(text, 2, &to))
                to = 12;
            from = from < 1 ? 1 : (from > 12 ? 12 : from);
            to = to < 1 ? 1 : (to > 12 ? 12 : to);
            // A span may run over the new year: 11 to 2 applies in November, December, January and
            // February. Only the first entry that fits the month is used, since the loop is left
            // after it.
            const bool applies = to < from ? (month >= from || month <= to) : (month >= from && month <= to);
            if (!applies)
                continue;
            char word[32] = { 0 };
            terrain.GetListItem(text, 0, word, (int)sizeof word);
            // A word that is none of the three gives class 0 and still writes it over the region's
            // cells.
            int value = 0;
            if (strcasecmp(word, "BRUSH") == 0)
                value = 1;
            else if (strcasecmp(word, "SNOW") == 0)
                value = 2;
            else if (strcasecmp(word, "ROCK") == 0)
                value = 3;
            // Bounds from the file may be any whole numbers: in 64 bits.
            const int rowFrom = (int)std::max<int64_t>(0, (90 - (int64_t)bounds.top) / 2),
                      rowTo = (int)std::min<int64_t>(90, (90 - (int64_t)bounds.bottom) / 2);
            const int colFrom = (int)std::max<int64_t>(0, ((int64_t)bounds.left + 180) / 2),
                      colTo = (int)std::min<int64_t>(180, ((int64_t)bounds.right + 180) / 2);
            // Cells are 2 degrees wide, rows counted from 90 north and columns from 180 west, with
            // the end left out. Top 50 and bottom 40 fill rows 20 to 24; left -130 and right -120
            // fill columns 25 to 29.
            for (int r = rowFrom; r < rowTo; ++r)
                for (int c = colFrom; c < colTo; ++c)
                    m_aLandCover[r][c] = (uint8_t)value;
            break;
        }
    }
}

uint8_t SEnviroMgr::GetTerrainClass(double longitude, double latitude) const
{
    int column = (int)std::trunc(longitude + 180.0) / 2;
    int row = (int)std::trunc(90.0 - latitude) / 2;
    column = column < 0 ? 0 : (column > 179 ? 179 : column);
    row = row < 0 ? 0 : (row > 89 ? 89 : row);
    return m_aLandCover[row][column];
}

// ---- State block --------------------------------------------------------------

int SEnviroMgr::Save(PFile& file)
{
    PFile* f = &file;
    int n = 0;
    // The dates are written without their time, so the start time goes ahead of its date as
    // seconds. The moon is not in the block at all; UpdateSky works it out again.
    const float startTime = m_dateStart.GetSecondsOfDay();
    n += WriteBigEndian32(f, &startTime);
    n += WriteDate(f, m_dateStart);
    n += WriteBigEndian32(f, &m_fTimeOfDay);
    n += WriteDate(f, m_dateCurrent);
    // The tracked object is never written: the reference position stands for it.
    n += WriteStateByte(f, 0);
    n += WriteBigEndian32(f, &m_fRefLongitude);
    n += WriteBigEndian32(f, &m_fRefLatitude);
    n += WriteBigEndian32(f, &m_fNextUpdateTime);
    n += WriteBigEndian32(f, &m_fSunAltitude);
    n += WriteBigEndian32(f, &m_fSunAzimuth);
    n += WriteScaled(f, m_vSunDirection.x, 1.0f);
    n += WriteScaled(f, m_vSunDirection.y, 1.0f);
    n += WriteScaled(f, m_vSunDirection.z, 1.0f);
    n += WriteBigEndian32(f, (uint32_t)m_nFrontCount);
    for (int i = 0; i < m_nFrontCount; ++i) {
        const SWeatherFront& front = m_aFronts[i];
        n += WriteStateByte(f, (uint8_t)front.nCloudType);
        n += WriteStateByte(f, (uint8_t)front.nPrecipitation);
        n += WriteWord(f, front.nSizeX);
        n += WriteWord(f, front.nSizeY);
        n += WriteScaled(f, front.fWindDirection, kTwoPiF);
        n += WriteScaled(f, front.fWindSpeed, 200.0f);
        n += WriteScaled(f, front.fTemperature, 100.0f);
        n += WriteStateByte(f, (uint8_t)front.nVisibility);
        n += WriteStateByte(f, (uint8_t)front.nSeaState);
        n += front.location.Save(file);
        n += WriteScaled(f, front.fMovementDirection, kTwoPiF);
        n += WriteScaled(f, front.fMovementSpeed, 200.0f);
        n += WriteScaled(f, front.fVelocityX, 200.0f);
        n += WriteScaled(f, front.fVelocityZ, 200.0f);
        n += WriteStateChars(f, front.szName, 32);
        n += WriteStateChars(f, front.szCloudId, 16);
        n += WriteStateByte(f, front.bTransparent ? 1 : 0);
        n += WriteStateByte(f, front.bContinuous ? 1 : 0);
    }
    n += WriteScaled(f, m_fWindDirection, kTwoPiF);
    n += WriteScaled(f, m_fWindSpeed, 200.0f);
    n += WriteStateByte(f, (uint8_t)m_nSeaState);
    n += WriteStateByte(f, (uint8_t)m_nVisibility);
    n += WriteScaled(f, m_fTemperature, 100.0f);
    // The block ends with its own length, and the 4 counts the length word itself. ReadBlock
    // compares it with its running count, so every write must be added to n.
    const uint32_t size = (uint32_t)n + 4;
    n += WriteBigEndian32(f, size);
    return n;
}

int SEnviroMgr::Load(PFile& file)
{
    // Saved games and peers' state are outside data: read under a scope of
    // our own unless the caller has one on the file.
    std::optional<UStateReadScope> own;
    if (!UStateReadScope::Find(&file))
        own.emplace(&file);
    // ReadBlock changes the manager only after its last check, so a refused block leaves the
    // running environment as it was. With a scope of the caller's, the error stays there to be
    // reported; only our own is logged here.
    const int n = ReadBlock(file);
    if (n < 0 || StateReadFailed(&file)) {
        if (own)
            LogPrintf("SEnviroMgr: environment state refused: %s\n", own->GetError());
        return -1;
    }
    // The loaded date may fall in another month, which can change the ground cover.
    LoadTerrainRegions();
    return n;
}

// Reads the fields in the order Save writes them, into locals first. Returns the number of bytes
// read, or -1 if the block is refused.
int SEnviroMgr::ReadBlock(PFile& file)
{
    PFile* f = &file;
    int n = 0;
    float startTime = 0.0f, timeOfDay = 0.0f;
    SDateTime start, current;
    n += ReadBigEndian(f, &startTime);
    ReadDate(f, start, n);
    n += ReadBigEndian(f, &timeOfDay);
    ReadDate(f, current, n);
    // Save writes 0 here, and this reader has no layout for an object that might follow, so it
    // could not find the next field.
    if (ReadByte(f, n) != 0) {
        STATE_READ_FAULT(f, "environment state carries a tracked object");
        return -1;
    }
    float refLon = 0.0f, refLat = 0.0f, nextUpdate = 0.0f, sunAltitude = 0.0f, sunAzimuth = 0.0f;
    n += ReadBigEndian(f, &refLon);
    n += ReadBigEndian(f, &refLat);
    n += ReadBigEndian(f, &nextUpdate);
    n += ReadBigEndian(f, &sunAltitude);
    n += ReadBigEndian(f, &sunAzimuth);
    RVector3 sun;
    sun.x = ReadScaled(f, 1.0f, n);
    sun.y = ReadScaled(f, 1.0f, n);
    sun.z = ReadScaled(f, 1.0f, n);
    uint32_t count = 0;
    n += ReadBigEndian(f, &count);
    // Checked before anything is used. An infinite next update time, for instance, would stop the
    // sky from being refreshed until something set it again.
    if (!AllFinite({ startTime, timeOfDay, refLon, refLat, nextUpdate, sunAltitude, sunAzimuth })
        || !(timeOfDay >= 0.0f && timeOfDay <= 86400.0f) || !(startTime >= 0.0f && startTime <= 86400.0f)) {
        STATE_READ_FAULT(f, "environment clock or sky is not a number in range");
        return -1;
    }
    // The count is tested against the array size first, which also keeps the product small. The
    // second test refuses a count that the remaining bytes cannot hold before any front is read.
    if (count > (uint32_t)ENVIRO_FRONT_MAX
        || count * (uint32_t)ENVIRO_FRONT_RECORD_SIZE > StateBytesLeft(f)) {
        STATE_READ_FAULT(f, "environment front count out of range");
        return -1;
    }
    SWeatherFront fronts[ENVIRO_FRONT_MAX];
    for (uint32_t i = 0; i < count; ++i) {
        SWeatherFront& front = fronts[i];
        front.nCloudType = ReadByte(f, n);
        front.nPrecipitation = ReadByte(f, n);
        uint16_t sx = 0, sy = 0;
        n += ReadBigEndian16(f, &sx);
        n += ReadBigEndian16(f, &sy);
        front.nSizeX = sx;
        front.nSizeY = sy;
        front.fWindDirection = ReadScaled(f, kTwoPiF, n);
        front.fWindSpeed = ReadScaled(f, 200.0f, n);
        front.fTemperature = ReadScaled(f, 100.0f, n);
        front.nVisibility = ReadByte(f, n);
        front.nSeaState = ReadByte(f, n);
        n += front.location.Load(file);
        front.fMovementDirection = ReadScaled(f, kTwoPiF, n);
        front.fMovementSpeed = ReadScaled(f, 200.0f, n);
        front.fVelocityX = ReadScaled(f, 200.0f, n);
        front.fVelocityZ = ReadScaled(f, 200.0f, n);
        n += ReadStateChars(f, front.szName, 32);
        n += ReadStateChars(f, front.szCloudId, 16);
        front.bTransparent = ReadByte(f, n) != 0;
        front.bContinuous = ReadByte(f, n) != 0;
        front.pCloudLayer = nullptr;
    }
    const float windDirection = ReadScaled(f, kTwoPiF, n);
    const float windSpeed = ReadScaled(f, 200.0f, n);
    const int seaState = ReadByte(f, n);
    const int visibility = ReadByte(f, n);
    const float temperature = ReadScaled(f, 100.0f, n);
    uint32_t size = 0;
    n += ReadBigEndian(f, &size);
    // At this point n includes the length word just read, as the stored size does, so the two must
    // be equal.
    if (!STATE_SIZE_CHECK(f, (uint32_t)n, size) || StateReadFailed(f))
        return -1;

    // The whole block read well: it becomes the manager's state.
    m_dateStart = start;
    // The date was read without a time, so the seconds are put in before the range check.
    m_dateStart.SetSecondsOfDay(startTime);
    m_dateStart.CheckRange("the saved start date");
    m_fTimeOfDay = timeOfDay;
    m_dDayClock = timeOfDay;
    m_dateCurrent = current;
    m_dateCurrent.SetSecondsOfDay(timeOfDay);
    m_dateCurrent.CheckRange("the saved date");
    m_pTrackedObject = nullptr;
    m_fRefLongitude = refLon;
    m_fRefLatitude = refLat;
    m_fNextUpdateTime = nextUpdate;
    m_fSunAltitude = sunAltitude;
    m_fSunAzimuth = sunAzimuth;
    m_vSunDirection = sun;
    m_nFrontCount = (int32_t)count;
    for (uint32_t i = 0; i < count; ++i)
        m_aFronts[i] = fronts[i];
    // Loaded fronts bring their own positions and movement. With tiling left on, the next
    // SetReferencePosition would move them to this manager's old grid, and UpdateWeather would
    // hold them still.
    m_bPresetTiling = false;
    m_fWindDirection = windDirection;
    m_fWindSpeed = windSpeed;
    m_nSeaState = seaState;
    m_nVisibility = visibility;
    m_fTemperature = temperature;
    return n;
}
