/*
 * Supplies the world, environment, chart control, icon data and date that a chart screen needs.
 * The constructor fills in only the globals that are still null and remembers what it made, so the
 * destructor leaves borrowed objects alone. The object must therefore outlive the screen's use of
 * the chart.
 */
#include "shell/CShellChart.h"

#include <strings.h>

#include "charts/CKV2MapIcon.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "shell/CKV2MapIcon.h"
#include "shell/CMapControl.h"
#include "shell/CShellWorld.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"
#include "wwii/WWIISWorld.h"

namespace {

void Required(const void* found, const char* text, const char* source)
{
    if (found == nullptr)
        FatalError(-1, text, __LINE__, source, __TIMESTAMP__);
}

} // namespace

CShellChart::CShellChart(EWorld world, const char* source)
{
    if (g_pWorld == nullptr) {
        if (world == WORLD_SHELL)
            m_pOwnWorld = new CShellWorld();
        else
            m_pOwnWorld = new WWIISWorld();
    }
    // Nothing here assigns g_pWorld, so after the branch above this passes only if the new world
    // has registered itself.
    Required(g_pWorld, "(g_pWorld==NULL)", source);
    if (g_pEnviroMgr == nullptr) {
        PPath maps(g_pathHome);
        maps.ToParent();
        maps.ToSubFolder("Common");
        maps.ToSubFolder("Maps");
        m_pOwnEnviro = new SEnviroMgr(maps);
        g_pEnviroMgr = m_pOwnEnviro;
    }
    Required(g_pEnviroMgr, "(g_pEnviroMgr==NULL)", source);
    g_pEnviroMgr->m_waterColor = UColor(200, 168, 134, 255);
    g_pEnviroMgr->m_landColor = UColor(165, 132, 92, 255);
}

CShellChart::~CShellChart()
{
    if (m_pOwnEnviro != nullptr) {
        delete m_pOwnEnviro;
        m_pOwnEnviro = nullptr;
        // Cleared so that the next chart screen makes a new environment instead of using the
        // deleted one.
        g_pEnviroMgr = nullptr;
    }
    delete m_pOwnWorld;
    m_pOwnWorld = nullptr;
}

bool CShellChart::IsMapSection(UNumberedProfile& profile, const char* section)
{
    char kind[PROFILE_VALUE_LENGTH];
    return profile.GetString(section, "Class", kind, "", sizeof kind) && strcasecmp(kind, "MAPDISPLAY") == 0;
}

CMapControl* CShellChart::CreateMap(IHandler& screen, UNumberedProfile& profile, const char* section,
    const UPoint& location, int32_t id, const UColor& lines, double lon, double lat, int32_t zoom)
{
    auto* map = new CMapControl(profile, section, location, id);
    // The control now belongs to the screen's controls; callers keep the returned pointer for use
    // and do not delete it.
    screen.AddControl(map);
    map->m_cGridLine = lines;
    map->m_cGridLabel = lines;
    map->m_cScaleLine = lines;
    map->m_cScaleText = lines;
    map->SetView(lon, lat, zoom, 0);
    return map;
}

// Two classes share the name CKV2MapIcon, so the qualifiers matter: the global one holds the
// table, the kvshell one the font. CSelectArea calls this before its controls are created and
// FreeIcons after they are destroyed.
void CShellChart::LoadIcons()
{
    ::CKV2MapIcon::LoadIconTable("MapIcons.DSF");
    kvshell::CKV2MapIcon::LoadFont("Times12");
}

void CShellChart::FreeIcons()
{
    ::CKV2MapIcon::FreeIconTable();
}

void CShellChart::TakeDate(UProfile& scenario, const char* name)
{
    int date = DEFAULT_DATE;
    scenario.GetInt("SCENARIO", "Date", &date, DEFAULT_DATE);
    if (g_pEnviroMgr == nullptr)
        return;
    SDateTime& d = g_pEnviroMgr->m_dateCurrent;
    // The date is packed as year, month, day: 19400301 gives 1940, then 194003 % 100 = 3, then 1.
    d.m_nYear = date / 10000;
    d.m_nMonth = date / 100 % 100;
    d.m_nDay = date % 100;
    d.CheckRange(name);
}
