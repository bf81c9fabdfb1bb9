#include "shell/CSelectArea.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "campaign/CCamDB.h"
#include "charts/CKV2MapIcon.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "engine/UNumberedProfile.h"
#include "shell/CKV2MapIcon.h"
#include "shell/CMapControl.h"
#include "world/SEnviroMgr.h"
#include "wwii/WWIISWorld.h"

namespace {

constexpr int32_t DEFAULT_DATE = 19400301;
constexpr int32_t ZOOM_MIN = 2;

void Required(const void* found, const char* text)
{
    if (found == nullptr)
        FatalError(-1, text, __LINE__, "Sources/CSelectArea", __TIMESTAMP__);
}

} // namespace

CSelectArea::CSelectArea(const char* dsfName)
    : CKVWind(dsfName)
{
    // The screen's own world, unless the editor's is standing.
    if (g_pWorld == nullptr)
        m_pOwnWorld = new WWIISWorld();
    Required(g_pWorld, "(g_pWorld==NULL)");
    if (g_pEnviroMgr == nullptr) {
        PPath maps(g_pathHome);
        maps.ToParent();
        maps.ToSubFolder("Common");
        maps.ToSubFolder("Maps");
        m_pOwnEnviro = new SEnviroMgr(maps);
        g_pEnviroMgr = m_pOwnEnviro;
    }
    Required(g_pEnviroMgr, "(g_pEnviroMgr==NULL)");
    g_pEnviroMgr->m_waterColor = UColor(200, 168, 134, 255);
    g_pEnviroMgr->m_landColor = UColor(165, 132, 92, 255);
}

CSelectArea::~CSelectArea()
{
    if (m_pOwnEnviro != nullptr) {
        delete m_pOwnEnviro;
        m_pOwnEnviro = nullptr;
        g_pEnviroMgr = nullptr;
    }
    delete m_pOwnWorld;
    m_pOwnWorld = nullptr;
}

void CSelectArea::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    char kind[PROFILE_VALUE_LENGTH];
    if (!profile.GetString(section, "Class", kind, "", sizeof kind) || strcasecmp(kind, "MAPDISPLAY") != 0
        || m_pMap != nullptr) {
        CKVWind::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    m_pMap = new CMapControl(profile, section, location, id);
    AddControl(m_pMap);
    m_pMap->m_cGridLine = UColor(40, 108, 80, 255);
    m_pMap->m_cGridLabel = UColor(40, 108, 80, 255);
    m_pMap->m_cScaleLine = UColor(40, 108, 80, 255);
    m_pMap->m_cScaleText = UColor(40, 108, 80, 255);
    m_pMap->SetView(static_cast<float>(m_dCentreLon), static_cast<float>(m_dCentreLat), m_nZoom, 0);
}

bool CSelectArea::DoCreateInterface()
{
    ::CKV2MapIcon::LoadIconTable("MapIcons.DSF");
    kvshell::CKV2MapIcon::LoadFont("Times12");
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
        int date = DEFAULT_DATE;
        if (scenario.Open()) {
            scenario.GetInt("SCENARIO", "Date", &date, DEFAULT_DATE);
            scenario.Close();
        }
        SDateTime& d = g_pEnviroMgr->m_dateCurrent;
        d.m_nYear = date / 10000;
        d.m_nMonth = date / 100 % 100;
        d.m_nDay = date % 100;
        d.CheckRange(file.GetString());
    }
    m_pMap->LoadBases();
    m_pMap->AddHistoryIcons();
    m_pMap->Enable(true);
    Centre();
    return true;
}

void CSelectArea::DoDestroyInterface()
{
    // The chart goes with the screen's controls.
    m_pMap = nullptr;
    CKVWind::DoDestroyInterface();
    ::CKV2MapIcon::FreeIconTable();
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
    default:
        CKVWind::DoMessage(source, id, param, extra);
        return;
    }
}
