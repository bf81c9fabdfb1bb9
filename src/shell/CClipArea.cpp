/*
 * Puts the selected scenario on a chart: the player's boat, the REACH objectives and the bases,
 * centred on the boat. CreateCustomControl makes the map when a layout section asks for one, so
 * the other methods test m_pMap before using it. A selection becomes a scenario name, ShowScenario
 * reads that file into m_fPlayerLon and m_fPlayerLat, and CentreOnPlayer derives the limits and
 * the view from them. In generator mode no file is read and the position comes from
 * g_RandomMission.
 */
#include "shell/CClipArea.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UNumberedProfile.h"
#include "shell/CClipGen.h"
#include "shell/CKV2MapIcon.h"
#include "shell/CMapControl.h"
#include "shell/CShellChart.h"
#include "shell/EEditorDD.h"
#include "world/SUnit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int32_t NAME_LENGTH = 64;
// Far more sections than a scenario holds: the numbering stops before.
constexpr int32_t SECTION_LIMIT = 1000;

} // namespace

CClipArea::CClipArea(const char* dsfName)
    : CClip(dsfName)
    , m_pChart(std::make_unique<CShellChart>(CShellChart::WORLD_WAR, "Sources/CClipArea"))
{
    m_sStateName = "Convoy";
}

CClipArea::~CClipArea()
{
    m_pChart.reset();
}

void CClipArea::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    if (!CShellChart::IsMapSection(profile, section)) {
        CClip::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    // m_pMap holds one map, so a second map section in the layout is ignored.
    if (m_pMap != nullptr)
        return;
    // The zoom starts again at 2 whenever the map is made; a level left from an earlier visit is
    // not carried over.
    m_nZoom = MIN_ZOOM;
    m_pMap = CShellChart::CreateMap(
        *this, profile, section, location, id, UColor(90, 90, 90, 255), HOME_LON, HOME_LAT, m_nZoom);
    if (m_pMap == nullptr)
        FatalError(-1, "m_pMapWindow == 0", __LINE__, "Sources/CClipArea", __TIMESTAMP__);
    m_pMap->SetGridLabel(ID_GRID_LABEL);
}

void CClipArea::DoControlActuate(int32_t controlId)
{
    // These control ids are also message ids, so a key on the screen and a message from elsewhere
    // end in the same cases of DoMessage.
    if (controlId == MSG_ZOOM_IN || controlId == MSG_ZOOM_OUT || controlId == MSG_CENTRE) {
        DoMessage(reinterpret_cast<intptr_t>(this), controlId, 0, 0);
        return;
    }
    CClip::DoControlActuate(controlId);
}

bool CClipArea::DoCreateInterface()
{
    CShellChart::LoadIcons();
    if (!CClip::DoCreateInterface())
        return false;
    // OnSelection returns early in generator mode, so this is where the chart gets its position:
    // the point that the chosen area and the drawn variant stand for.
    if (GetMode() == MODE_GENERATOR && m_pMap != nullptr) {
        CClipGen::TakeAreaPosition();
        m_fPlayerLon = g_RandomMission.longitude;
        m_fPlayerLat = g_RandomMission.latitude;
        CentreOnPlayer();
    }
    if (m_pMap != nullptr)
        m_pMap->Enable(true);
    return true;
}

void CClipArea::DoDestroyInterface()
{
    // The chart goes with the screen's controls.
    m_pMap = nullptr;
    // m_pMap is cleared before the base takes the controls down, so code that runs meanwhile finds
    // null and not a dying map. The icons go last, after the map that draws them.
    CClip::DoDestroyInterface();
    CShellChart::FreeIcons();
}

void CClipArea::DoUpdate()
{
    CClip::DoUpdate();
    if (m_pMap != nullptr)
        m_pMap->Refresh();
}

// The bands overlap, which leaves sea on both sides of a player near a boundary. Longitude 90
// gives 40 to 130, 130.8 gives 100 to 180, and 29.3 gives -100 to 60. Exactly -100 falls in the
// last band, because its test is strict.
void CClipArea::BoundsFor(float lon, double& west, double& east)
{
    if (lon >= 100.0f) {
        west = 100.0;
        east = 180.0;
    } else if (lon >= 40.0f) {
        west = 40.0;
        east = 130.0;
    } else if (lon < -100.0f) {
        west = -180.0;
        east = -70.0;
    } else {
        west = -100.0;
        east = 60.0;
    }
}

void CClipArea::CentreOnPlayer()
{
    if (m_pMap == nullptr)
        return;
    double west = 0.0, east = 0.0;
    BoundsFor(m_fPlayerLon, west, east);
    // The limits go in before the view, so the view is not asked for while those of the previous
    // position still stand.
    m_pMap->m_dLimitNorth = 90.0;
    m_pMap->m_dLimitSouth = -60.0;
    m_pMap->m_dLimitWest = west;
    m_pMap->m_dLimitEast = east;
    m_pMap->SetView(m_fPlayerLon, m_fPlayerLat, m_nZoom, 0);
    m_pMap->Refresh();
}

void CClipArea::ShowScenario(const char* folder, const char* name)
{
    // The name becomes part of a path, so one that is not bare is refused and the chart stays as
    // it was.
    if (m_pMap == nullptr || !IsBareName(name))
        return;
    PPath path;
    if (!path.Set(folder, nullptr))
        return;
    UFileProfile scenario(path, (std::string(name) + ".sdf").c_str());
    if (!scenario.Open()) {
        LogPrintf("CClipArea: the scenario %s cannot be opened\n", name);
        return;
    }
    // The date is taken before the bases are loaded, since the chart shows the bases of the
    // mission's date.
    CShellChart::TakeDate(scenario, name);
    m_pMap->LoadBases();
    m_pMap->ClearUnitIcons();
    m_pMap->ClearMarkers();
    // A scenario without a human unit leaves the chart centred here, at 2 degrees west and 58
    // north.
    m_fPlayerLon = HOME_LON;
    m_fPlayerLat = HOME_LAT;

    for (int32_t n = 1; n < SECTION_LIMIT; ++n) {
        char section[32], control[32], unitClass[64];
        std::snprintf(section, sizeof section, "UNIT%d", n);
        // A unit without a Control key is one of the computer's: the units
        // run on to the first section that is none.
        const bool hasControl = scenario.GetString(section, "Control", control, "", sizeof control);
        if (!hasControl && !scenario.GetString(section, "Class", unitClass, "", sizeof unitClass))
            break;
        if (!hasControl || strcasecmp(control, "HUMAN") != 0)
            continue;
        float lon = 0.0f, lat = 0.0f;
        scenario.GetFloatPair(section, "Location", &lon, &lat, 1.0f);
        // A NaN is unequal to itself, so a Location that is not a number becomes 0,0 before it
        // reaches the chart.
        if (!(lon == lon) || !(lat == lat))
            lon = lat = 0.0f;
        m_fPlayerLon = lon;
        m_fPlayerLat = lat;
        char boat[NAME_LENGTH];
        scenario.GetString(section, "Name", boat, "", sizeof boat);
        m_pMap->AddUnitIcon(boat, UNIT_CAT_SUBMARINE, kvshell::CKV2MapIcon::SIDE_AXIS, lon, lat);
        // The first human unit is taken as the player, and the units after it are not read.
        break;
    }
    for (int32_t n = 1; n < SECTION_LIMIT; ++n) {
        char section[32], kind[32];
        std::snprintf(section, sizeof section, "OBJECTIVE%d", n);
        // The first missing number ends the objectives, so a scenario must number them without
        // gaps.
        if (!scenario.GetString(section, "Objective", kind, "", sizeof kind))
            break;
        float lon = 0.0f, lat = 0.0f;
        const bool hasLon = scenario.GetFloat(section, "Longitude", &lon, 0.0f);
        const bool hasLat = scenario.GetFloat(section, "Latitude", &lat, 0.0f);
        // Other kinds, and REACH without both coordinates, are passed over without ending the
        // loop.
        if (strcasecmp(kind, "REACH") == 0 && hasLon && hasLat && lon == lon && lat == lat)
            m_pMap->AddNumberedMarker(lon, lat);
    }
    scenario.Close();
    CentreOnPlayer();
}

void CClipArea::OnSelection(int32_t position)
{
    CClip::OnSelection(position);
    if (m_pMap == nullptr || GetMode() == MODE_GENERATOR)
        return;
    UString name;
    m_bHasScenario = GetSelectedScenario(name);
    if (!m_bHasScenario) {
        LeaveForBriefing();
        return;
    }
    SetScenarioPathFor(name);
    std::string folder = g_pathHome.GetText();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // A career's missions lie in a folder of their own; the other modes share Scenarios.
    folder += GetMode() == MODE_CAMPAIGN ? "CampaignFiles/" : "Scenarios/";
    ShowScenario(folder.c_str(), name.GetString());
}

void CClipArea::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case MSG_ZOOM_IN:
        if (m_pMap != nullptr) {
            m_pMap->ZoomIn();
            // The level is read back from the map and not counted here, so a later CentreOnPlayer
            // keeps the zoom the map really has.
            m_nZoom = m_pMap->GetZoom();
        }
        return;
    case MSG_ZOOM_OUT:
        if (m_pMap != nullptr) {
            m_pMap->ZoomOut();
            m_nZoom = m_pMap->GetZoom();
        }
        return;
    case MSG_CENTRE:
        CentreOnPlayer();
        return;
    default:
        CClip::DoMessage(source, id, param, extra);
        return;
    }
}
