#include "sim/CKV2Sim.h"

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "render/BEngineStartup.h"

#include <cstdio>
#include <cstring>

namespace {

// The modules during which the program may quit: the multiplayer lobby and
// the two results screens.
constexpr int32_t MODULE_MULTIPLAYER = 18;
constexpr int32_t MODULE_MULTI_RESULTS = 20;

constexpr uint32_t KEY_ESCAPE = 1;
constexpr uint32_t KEY_A = 30;

} // namespace

CKV2Sim::CKV2Sim()
{
    m_sShellCode[0] = '\0';
    m_sPlayerName[0] = '\0';
    m_sSaveName[0] = '\0';
    std::strcpy(m_sInsignia, "2Roriz");
}

CKV2Sim::~CKV2Sim() = default;

bool CKV2Sim::InitDisplay()
{
    // Without settings the display cannot start: the configuration program
    // gets this program's name and runs first.
    if (g_pConfig == nullptr) {
        char own[EXE_NAME_LENGTH + 4];
        std::snprintf(own, sizeof(own), "%s.exe", g_sExeName);
        LaunchConfigure(own);
        return false;
    }
    int32_t width = g_pConfig->m_nDDrawWidth > 0 ? g_pConfig->m_nDDrawWidth : m_nScreenWidth;
    int32_t height = g_pConfig->m_nDDrawHeight > 0 ? g_pConfig->m_nDDrawHeight : m_nScreenHeight;
    // Without a display the window cannot open: the render start tells the
    // player so (the null device runs without one).
    port::CreateMainWindow(g_sExeName, width, height, false);
    if (InitD3DEngine(true, width, height, g_pConfig->m_nDDrawDepth, false) != 0 || g_pEngine == nullptr)
        return false;
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    return true;
}

void CKV2Sim::CreatePtrMgr()
{
    if (g_pPtrMgr == nullptr)
        g_pPtrMgr = new TPtrMgr(4096);
}

void CKV2Sim::HideMessage()
{
    PGame::HideMessage();
    if (m_bQuitAfterMessage)
        HandleClose();
}

bool CKV2Sim::DoInitialize()
{
    char value[128];
    m_bCampaignScenario = FindArg("-c", value);
    char campaignCode[sizeof(value)];
    std::snprintf(campaignCode, sizeof(campaignCode), "%s", m_bCampaignScenario ? value : "");
    m_bShellScenario = FindArg("-l", m_sShellCode);
    if (!FindArg("-i", m_sInsignia))
        std::strcpy(m_sInsignia, "2Roriz");
    LogPrintf("m_bCampaignScenario %s\n", campaignCode);
    LogPrintf("m_bShellScenario %s\n", m_sShellCode);

    if (m_bShellScenario) {
        m_bStandAlone = false;
        m_bLoadSavedGame = m_sShellCode[0] == 'f';
    } else if (!m_bCampaignScenario) {
        char unused[8];
        m_bLoadSavedGame = FindArg("-LSG", unused);
    } else {
        m_bLoadSavedGame = campaignCode[0] == 'f';
    }

    if (!FindArg("-p", m_sPlayerName))
        m_sPlayerName[0] = '\0';
    LogPrintf("m_sPlayerName %s\n", m_sPlayerName);
    return true;
}

void CKV2Sim::DoTerminate()
{
    // Hand back to the front end, unless the mission came from Sim.ini.
    if (m_bStandAlone || IsLaunchPending() || !(m_bCampaignScenario || m_bShellScenario))
        return;
    char args[512];
    int len = std::snprintf(args, sizeof(args), "-n%c", m_sShellCode[0] != '\0' ? m_sShellCode[0] : ' ');
    if (m_bCampaignScenario && len < static_cast<int>(sizeof(args)))
        len += std::snprintf(args + len, sizeof(args) - len, " -c");
    if (m_sSaveName[0] != '\0' && len < static_cast<int>(sizeof(args)))
        std::snprintf(args + len, sizeof(args) - len, " -s\"%s\"", m_sSaveName);
    PPath shell(g_pathHome);
    shell.ToParent();
    shell.ToSubFolder("Shell");
    SetLaunch(shell, "Shell", args);
}

bool CKV2Sim::DoQueryQuit()
{
    if (g_pEngine == nullptr || m_nModID < 0)
        return true;
    return m_nModID >= MODULE_MULTIPLAYER && m_nModID <= MODULE_MULTI_RESULTS;
}

void CKV2Sim::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE) {
        // The results screen closes the mission; until it exists, Esc asks
        // to end the program.
        RequestQuit();
        return;
    }
    if (key == KEY_A)
        return;
    IHandler::DoKeyUp(key, shift, ctrl);
}
