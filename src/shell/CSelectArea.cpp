#include "shell/CSelectArea.h"

#include <string>

#include "campaign/CCamDB.h"
#include "charts/CChartInfo.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "shell/CKV2MapIcon.h"
#include "shell/CMapControl.h"
#include "shell/CShellChart.h"
#include "shell/CShellChartWindow.h"

namespace {

constexpr int32_t ZOOM_MIN = 2;
// The panel beside an icon: this far left of the icon's left edge when it
// would run off the right of the screen, else this far right of the icon.
constexpr int32_t PANEL_LEFT_OF_ICON = 144;
constexpr int32_t PANEL_RIGHT_OF_ICON = 8;
// Raised this far above the icon's top, but at least this far below the
// screen's top; an icon whose top comes within 88 lines of the bottom puts
// it 152 lines over the bottom (8 and 328 on a 480-line screen). The panel
// (144 lines) thus never runs off the screen.
constexpr int32_t PANEL_RISE = 56;
constexpr int32_t PANEL_MARGIN = 8;
constexpr int32_t PANEL_BELOW_TOP = 80;
constexpr int32_t PANEL_LOW_PLACE = 152;
// The display the layouts are drawn for when no engine tells.
constexpr int32_t DISPLAY_WIDTH = 800;
constexpr int32_t DISPLAY_HEIGHT = 600;

} // namespace

CSelectArea::CSelectArea(const char* dsfName)
    : CKVWind(dsfName)
    , m_pChart(std::make_unique<CShellChart>(CShellChart::WORLD_SHELL, "Sources/CSelectArea"))
{
}

CSelectArea::~CSelectArea()
{
    ClosePanels();
    m_pChart.reset();
}

void CSelectArea::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    if (!CShellChart::IsMapSection(profile, section) || m_pMap != nullptr) {
        CKVWind::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    m_pMap = CShellChart::CreateMap(
        *this, profile, section, location, id, UColor(40, 108, 80, 255), m_dCentreLon, m_dCentreLat, m_nZoom);
}

bool CSelectArea::DoCreateInterface()
{
    CShellChart::LoadIcons();
    if (!CKVWind::DoCreateInterface())
        return false;
    if (m_pMap == nullptr)
        return true;
    // The chart stands on the date of the patrol to come.
    UString file;
    if (g_pCamDB != nullptr && g_pCamDB->GetScenarioFile(g_pCamDB->GetScenariosCompleted(), file)
        && PUserTree::IsPlainFileName(file.GetString())) {
        UFileProfile scenario(
            g_pCamDB->GetCampaignFolder(), (std::string(file.GetString()) + ".sdf").c_str());
        const bool open = scenario.Open();
        CShellChart::TakeDate(scenario, file.GetString());
        if (open)
            scenario.Close();
    }
    m_pMap->LoadBases();
    m_pMap->AddHistoryIcons();
    m_pMap->Enable(true);
    Centre();

    // The panel waits hidden for the first icon the player clicks.
    m_pInfo = new CChartInfo;
    m_pInfo->Create(nullptr);
    m_pInfo->Show(false);
    SetControlState(ID_BACK, 0);
    SelectLayer();
    m_pWindow = new CShellChartWindow(m_pMap);
    m_pWindow->Create(nullptr);
    m_pWindow->Show(false);
    SelectLayer();
    return true;
}

void CSelectArea::ClosePanels()
{
    // The window first: it takes its thumbnail off the chart, which goes
    // with the screen's controls.
    if (m_pWindow != nullptr) {
        m_pWindow->Close();
        delete m_pWindow;
        m_pWindow = nullptr;
    }
    if (m_pInfo != nullptr) {
        m_pInfo->Close();
        delete m_pInfo;
        m_pInfo = nullptr;
    }
}

void CSelectArea::DoDestroyInterface()
{
    ClosePanels();
    // The chart goes with the screen's controls.
    m_pMap = nullptr;
    CKVWind::DoDestroyInterface();
    CShellChart::FreeIcons();
}

void CSelectArea::DoUpdate()
{
    CKVWind::DoUpdate();
    if (m_pMap != nullptr)
        m_pMap->Refresh();
}

void CSelectArea::Centre()
{
    if (m_pMap == nullptr)
        return;
    m_pMap->SetView(static_cast<float>(m_dCentreLon), static_cast<float>(m_dCentreLat), m_nZoom, 0);
    m_pMap->Refresh();
}

UPoint CSelectArea::PanelPlace(const URect& icon, int32_t displayWidth, int32_t displayHeight)
{
    UPoint at;
    at.x = displayWidth < icon.right + PANEL_LEFT_OF_ICON ? icon.left - PANEL_LEFT_OF_ICON
                                                          : icon.right + PANEL_RIGHT_OF_ICON;
    at.y = icon.top - PANEL_RISE;
    if (at.y < 0)
        at.y = PANEL_MARGIN;
    else if (icon.top + PANEL_BELOW_TOP > displayHeight - PANEL_MARGIN)
        at.y = displayHeight - PANEL_LOW_PLACE;
    return at;
}

void CSelectArea::ShowIconPanel(kvshell::CKV2MapIcon* icon)
{
    if (m_pInfo == nullptr)
        return;
    if (icon == nullptr) {
        m_pInfo->Show(false);
        return;
    }
    int32_t width = DISPLAY_WIDTH, height = DISPLAY_HEIGHT;
    if (g_pEngine != nullptr && g_pEngine->m_nWidth > 0 && g_pEngine->m_nHeight > 0) {
        width = g_pEngine->m_nWidth;
        height = g_pEngine->m_nHeight;
    }
    URect bounds;
    icon->GetBounds(bounds);
    m_pInfo->MoveTo(PanelPlace(bounds, width, height));
    // Shown before it is filled: showing the window shows all its lines.
    m_pInfo->Show(true);
    m_pInfo->ShowMapIcon(icon);
}

void CSelectArea::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    case MSG_ZOOM_IN:
    case MSG_ZOOM_OUT:
    case MSG_CENTRE:
        DoMessage(reinterpret_cast<intptr_t>(this), controlId, 0, 0);
        return;
    case ID_BACK:
    case ID_BACK_2:
        PostAction("SetupMission", this);
        return;
    default:
        CKVWind::DoControlActuate(controlId);
        return;
    }
}

void CSelectArea::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case MSG_ZOOM_IN:
        if (m_pMap != nullptr) {
            m_pMap->ZoomIn();
            m_nZoom = m_pMap->GetZoom();
        }
        return;
    case MSG_ZOOM_OUT:
        if (m_pMap != nullptr && m_nZoom > ZOOM_MIN) {
            m_pMap->ZoomOut();
            m_nZoom = m_pMap->GetZoom();
        }
        return;
    case MSG_CENTRE:
        Centre();
        return;
    case MSG_ICON_PRESSED:
        ShowIconPanel(reinterpret_cast<kvshell::CKV2MapIcon*>(param));
        return;
    default:
        CKVWind::DoMessage(source, id, param, extra);
        return;
    }
}
