#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "engine/UPoint.h"

class CMapControl;
class IHandler;
class SEnviroMgr;
class SWorld;
class UNumberedProfile;
class UProfile;

// What the front end's chart screens (the patrol area and the mission's area)
// share: a world and the terrain of Common/Maps while they are open (unless
// the editor's are standing), the chart control of the layout's MAPDISPLAY
// section, the map icons' table and label font, and the chart's date taken
// from a scenario file.
class CShellChart
{
public:
    enum EWorld : int32_t { WORLD_WAR, WORLD_SHELL };

    // Makes the world and the environment the screen needs; a screen that
    // cannot have them stops with its own fatal texts (source names the
    // screen's file).
    CShellChart(EWorld world, const char* source);
    ~CShellChart();
    CShellChart(const CShellChart&) = delete;
    CShellChart& operator=(const CShellChart&) = delete;

    // A layout section the chart control is made for.
    static bool IsMapSection(UNumberedProfile& profile, const char* section);
    // The chart control of the section, added to the screen's controls, in
    // the screen's colour for its grid and scale, looking at (lon, lat).
    static CMapControl* CreateMap(IHandler& screen, UNumberedProfile& profile, const char* section,
        const UPoint& location, int32_t id, const UColor& lines, double lon, double lat, int32_t zoom);

    // The icon table and label font the map icons draw with, for as long as
    // a chart screen is open.
    static void LoadIcons();
    static void FreeIcons();

    // [SCENARIO] Date of a scenario (1 March 1940 when it has none) becomes
    // the environment's date: the bases shown are those of that day.
    static void TakeDate(UProfile& scenario, const char* name);

    static constexpr int32_t DEFAULT_DATE = 19400301;

private:
    SEnviroMgr* m_pOwnEnviro = nullptr;
    SWorld* m_pOwnWorld = nullptr;
};
