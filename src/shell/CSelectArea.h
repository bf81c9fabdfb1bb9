#pragma once

#include <cstdint>
#include <memory>

#include "engine/UPoint.h"
#include "engine/URect.h"
#include "shell/CKVWind.h"

class CChartInfo;
class CMapControl;
class CShellChart;
class CShellChartWindow;
class UNumberedProfile;
namespace kvshell {
class CKV2MapIcon;
}

// The patrol area between patrols: the chart with the bases of the next
// patrol's date and the ships the career has sunk; zoom in and out and back
// to the centre (3001-3003), a click on an icon tells what it is in the
// chart panel beside it (3004), back to the set-up screen (6011, 6012).
class CSelectArea : public CKVWind
{
public:
    static constexpr int32_t MSG_ZOOM_IN = 3001;
    static constexpr int32_t MSG_ZOOM_OUT = 3002;
    static constexpr int32_t MSG_CENTRE = 3003;
    static constexpr int32_t MSG_ICON_PRESSED = 3004;
    static constexpr int32_t ID_BACK = 6011;
    static constexpr int32_t ID_BACK_2 = 6012;
    static constexpr int32_t ZOOM_START = 3;
    static constexpr double CENTRE_LON = 8.11;
    static constexpr double CENTRE_LAT = 53.5485;

    explicit CSelectArea(const char* dsfName);
    ~CSelectArea() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoControlActuate(int32_t controlId) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;

    // Where the chart panel stands beside an icon's rectangle on a display
    // of that size: right of the icon unless that runs off the screen, a
    // little above it, and never past the top or the bottom.
    static UPoint PanelPlace(const URect& icon, int32_t displayWidth, int32_t displayHeight);
    // The panel for an icon, beside it; hidden for none.
    void ShowIconPanel(kvshell::CKV2MapIcon* icon);

    CChartInfo* GetInfoPanel() const { return m_pInfo; }
    CShellChartWindow* GetChartWindow() const { return m_pWindow; }

    CMapControl* m_pMap = nullptr;
    int32_t m_nZoom = ZOOM_START;
    double m_dCentreLon = CENTRE_LON;
    double m_dCentreLat = CENTRE_LAT;

private:
    void Centre();
    void ClosePanels();

    std::unique_ptr<CShellChart> m_pChart;
    CChartInfo* m_pInfo = nullptr;
    CShellChartWindow* m_pWindow = nullptr;
};
