#pragma once

#include <cstdint>
#include <memory>

#include "shell/CClip.h"

class CMapControl;
class CShellChart;
class UNumberedProfile;

// The area screen: the chosen mission's start position and the positions it
// sends the boat to, on a chart with the bases of the mission's date.
class CClipArea : public CClip
{
public:
    static constexpr int32_t MSG_ZOOM_IN = 3001;
    static constexpr int32_t MSG_ZOOM_OUT = 3002;
    static constexpr int32_t MSG_CENTRE = 3003;
    static constexpr int32_t MIN_ZOOM = 2;
    static constexpr int32_t ID_GRID_LABEL = 8101;
    static constexpr float HOME_LON = -2.0f;
    static constexpr float HOME_LAT = 58.0f;

    explicit CClipArea(const char* dsfName);
    ~CClipArea() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    // The zoom and centre keys send the chart's messages.
    void DoControlActuate(int32_t controlId) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;

    // The chart's west and east limits for a player at that longitude.
    static void BoundsFor(float lon, double& west, double& east);
    // Shows a scenario file's date, player and reach objectives on the chart.
    void ShowScenario(const char* folder, const char* name);

    CMapControl* m_pMap = nullptr;
    int32_t m_nZoom = 2;
    float m_fPlayerLon = HOME_LON;
    float m_fPlayerLat = HOME_LAT;

protected:
    void OnSelection(int32_t position) override;

private:
    void CentreOnPlayer();
    std::unique_ptr<CShellChart> m_pChart;
};
