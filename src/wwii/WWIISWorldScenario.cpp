// A mission's scenario file into the world: sea and sky, sides, groups,
// units, objectives and map notes, in that order.

#include "wwii/WWIISWorld.h"

#include "ai/AICommander.h"
#include "ai/AIFactoryBase.h"
#include "ai/AIPathEngine.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The side filter that reads the scenario only as far as its sides.
constexpr int32_t SIDES_ONLY = 1000;
constexpr int UNIT_SECTION_MAX = WORLD_UNIT_MAX;
constexpr double METRES_PER_DEGREE = 112399.20382843481;
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

// The conditions the sensors read, drawn afresh for every mission: bit 0x08,
// a condition level 1 to 6 in the low bits, the thermal layer (bit 0x20, in
// about two missions of three) and bit 0x40; then the depth of the layer.
void DrawEnvironmentConditions(uint32_t& flags, float& layerDepth)
{
    flags |= 0x10;
    if (GetRandom() % 2 == 0)
        flags |= 0x08;
    flags |= (uint32_t)(1 + 6 * GetRandom() / 32768);
    if (GetRandom() % 3 == 0)
        flags &= ~0x20u;
    if (GetRandom() % 2 == 0)
        flags |= 0x40;
    layerDepth = 40.0f + 35.0f * (float)GetRandom() / 32767.0f;
}

// Copies a text into a field, cut to fit.
void CopyCut(char* out, size_t size, const char* text)
{
    const size_t length = strnlen(text, size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// An Alignment text: ALLIES, AXIS, NEUTRAL or a side table number; -1 for
// anything else.
int32_t ParseAlignment(const char* text)
{
    if (strcasecmp(text, "ALLIES") == 0)
        return UNIT_ALIGN_ALLIES;
    if (strcasecmp(text, "AXIS") == 0)
        return UNIT_ALIGN_AXIS;
    if (strcasecmp(text, "NEUTRAL") == 0)
        return UNIT_ALIGN_NEUTRAL;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == text || !end || *end || n < 0 || n >= WORLD_SIDE_MAX)
        return -1;
    return (int32_t)n;
}

} // namespace

bool WWIISWorld::IsPlainFileName(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

bool WWIISWorld::IsOnGlobe(double lon, double lat)
{
    return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lat) <= 89.9 && std::fabs(lon) <= 360.0;
}

bool WWIISWorld::CheckLocation(UProfile* profile, const char* section)
{
    double lon = 0.0, lat = 0.0;
    if (!profile || !profile->GetDoublePair(section, "Location", &lon, &lat, 1.0) || IsOnGlobe(lon, lat))
        return true;
    ReportLoadFault(profile, section, "Location", "not a place on the globe");
    return false;
}

bool WWIISWorld::LoadScenario(const char* folder, const char* name, int32_t sideFilter)
{
    m_bLoadFault = false;
    DrawEnvironmentConditions(m_nFlags, m_fThermalLayerDepth);
    m_nPlacementSide = sideFilter;

    char fileName[FILE_NAME_LENGTH];
    std::snprintf(
        fileName, sizeof fileName, "%s%s", name ? name : "", name && std::strchr(name, '.') ? "" : ".SDF");
    PPath path;
    if (folder && folder[0])
        path.Set(folder, nullptr);
    UFileProfile profile(path, fileName);
    char folderText[FULL_PATH_LENGTH];
    path.GetPath(folderText);
    if (!IsPlainFileName(name) || !path.IsValid() || !profile.Open()) {
        LogPrintf("Bad scenario file: %s%s\n", folderText, fileName);
        LogPrintf("Scenario not loaded: %s: Unable to open scenario file\n", fileName);
        return false;
    }

    CopyCut(m_szScenarioName, sizeof m_szScenarioName, name);
    // Kept below the game's trees where it lies in one, as saved games keep
    // it: a save made of this world then names no folder of this machine.
    std::string kept;
    CopyCut(m_szScenarioPath, sizeof m_szScenarioPath,
        PUserTree::GameRelativeFolder(folderText, kept) ? kept.c_str() : folderText);
    double lon = 0.0, lat = 0.0;
    if (!profile.GetDoublePair("SCENARIO", "Origin", &lon, &lat, 1.0))
        lon = lat = 0.0;
    if (!IsOnGlobe(lon, lat)) {
        ReportLoadFault(&profile, "SCENARIO", "Origin", "not a place on the globe");
        profile.Close();
        return false;
    }
    m_dOriginLon = m_dRequestedLon = lon;
    m_dOriginLat = m_dRequestedLat = lat;
    m_dMetresPerDegLat = METRES_PER_DEGREE;
    m_dMetresPerDegLon = METRES_PER_DEGREE * std::cos(lat * RADIANS_PER_DEGREE);
    m_dOriginX = m_dMetresPerDegLon * lon;
    m_dOriginZ = m_dMetresPerDegLat * lat;

    delete m_pAIFactory;
    m_pAIFactory = CreateAIFactory();
    CreatePathEngine();

    delete g_pEnviroMgr;
    g_pEnviroMgr = CreateEnviroMgr();
    if (!g_pEnviroMgr->ReadScenario(profile)) {
        profile.Close();
        return false;
    }

    LoadSides(profile);
    if (sideFilter == SIDES_ONLY) {
        profile.Close();
        return true;
    }

    for (int n = 1; n <= WORLD_GROUP_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "GROUP%d", n);
        if (!LoadGroup(&profile, section, n, 1, nullptr, 0))
            break;
    }
    bool ok = !m_bLoadFault && LoadUnits(profile);
    if (ok) {
        InitPlayerUnit();
        ok = LoadObjectives(profile);
    }
    if (!ok) {
        profile.Close();
        DiscardScenario();
        return false;
    }

    // The sides' commanders start their mission now that the player's group
    // is known.
    for (int i = 1; i < WORLD_SIDE_MAX; ++i)
        if (AICommander* commander = dynamic_cast<AICommander*>(g_aSideInfo[i].pCommander))
            commander->MarkPlayerBases();
    LoadMapNotes(&profile);
    const bool result = LoadScenarioExtras(&profile);
    profile.Close();
    for (int i = 0; i < m_nGroupCnt; ++i)
        if (AIObject* commander = m_aGroupList[i]->GetCommander())
            commander->SetFlag1(false);
    return result;
}

bool WWIISWorld::LoadSides(UFileProfile& profile)
{
    for (int n = 0; n < WORLD_SIDE_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "SIDE%d", n);
        char name[PROFILE_VALUE_LENGTH];
        if (!profile.GetString(section, "Name", name, "", (int)sizeof name))
            continue;
        CopyCut(m_aSideNames[n], sizeof m_aSideNames[n], name);
        char text[PROFILE_VALUE_LENGTH];
        profile.GetString(section, "Alignment", text, "", (int)sizeof text);
        int32_t alignment = ParseAlignment(text);
        if (alignment < 0) {
            // A side that says no alignment the game knows sails neutral.
            LogPrintf("Scenario %s [%s] Alignment \"%s\": no alignment, the side is neutral\n",
                profile.GetFileName(), section, text);
            alignment = UNIT_ALIGN_NEUTRAL;
        }
        g_aSideInfo[n].nAlignment = alignment;
        g_aSideInfo[n].nFriendlyAlignment = alignment;
        // The AI factory reads the side's own keys (its Doctrine and bases).
        ResolveAIObject(&profile, section, &g_aSideInfo[n]);
    }
    return true;
}

bool WWIISWorld::LoadUnits(UFileProfile& profile)
{
    // The units run up to the first section without a Location.
    int count = 0;
    char section[32];
    char value[PROFILE_VALUE_LENGTH];
    while (count < UNIT_SECTION_MAX) {
        std::snprintf(section, sizeof section, "UNIT%d", count + 1);
        if (!profile.GetString(section, "Location", value, "", (int)sizeof value))
            break;
        ++count;
    }
    for (int i = 1; i <= count; ++i) {
        SendToTopHandler(this, EVENT_SCENARIO_LOADED, 100 * i / (count + 1));
        std::snprintf(section, sizeof section, "UNIT%d", i);
        if (IsNetworkStarted()) {
            g_pNetwork->KeepAlive();
            // A player's unit that no player took stays out of the mission.
            profile.GetString(section, "name", value, "", (int)sizeof value);
            if (g_pNetwork->IsUnitAssigned(value) && !g_pNetwork->IsUnitManned(value))
                continue;
        }
        SUnit* unit = LoadUnitDefinition(&profile, section, TakeNextUnitId());
        if (m_bLoadFault)
            return false;
        if (!unit)
            break;
    }
    SendToTopHandler(this, EVENT_SCENARIO_LOADED, 100);
    return true;
}

bool WWIISWorld::LoadObjectives(UFileProfile& profile)
{
    m_nObjectiveCnt = 0;
    for (int n = 1; n <= WWII_OBJECTIVE_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "OBJECTIVE%d", n);
        const bool parsed = ParseObjective(&profile, section, &m_aObjectives[n - 1]);
        if (m_bLoadFault)
            return false;
        if (!parsed)
            break;
        m_nObjectiveCnt = n;
    }
    return true;
}

void WWIISWorld::DiscardScenario()
{
    DeleteUnitsAndGroups();
    ResetSideInfo();
    for (char* name : m_aSideNames)
        name[0] = '\0';
    for (WWIISObjective& o : m_aObjectives)
        o.Clear();
    m_nObjectiveCnt = 0;
    m_szHomeBase[0] = '\0';
    m_nNextUnitId = 1;
}
