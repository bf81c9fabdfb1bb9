// The sim's command line, the multiplayer start, the display start and the
// hand-over to the front end or to the next multiplayer mission.
#include "sim/app/CKV2Sim.h"

#include "engine/PConfig.h"
#include "engine/PLayoutModes.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "net/CNetSession.h"
#include "render/BEngine.h"
#include "sim/realism/CRealismSettings.h"
#include "ui/ITxtOvly.h"
#include "world/SWorld.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// The value of a -r or -v switch: decimal digits up to the first other
// character, 0 without any.
uint32_t DecimalValue(const char* text)
{
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

// A relaunch value goes into a quoted command-line argument: quotes and
// control characters would break the argument apart, so they are dropped.
void CleanRelaunchText(char* text)
{
    char* to = text;
    for (const char* from = text; *from != '\0'; ++from) {
        const unsigned char c = static_cast<unsigned char>(*from);
        if (c == '"' || c < 0x20 || c == 0x7F)
            continue;
        *to++ = static_cast<char>(c);
    }
    *to = '\0';
}

// The front end's folder beside the sim's home folder.
PPath ShellFolder()
{
    PPath shell(g_pathHome);
    shell.ToParent();
    shell.ToSubFolder("Shell");
    return shell;
}

} // namespace

void CKV2Sim::ReadCommandLine()
{
    char campaignCode[128];
    m_bCampaignScenario = FindArg("-c", campaignCode);
    if (!m_bCampaignScenario)
        campaignCode[0] = '\0';
    m_bShellScenario = FindArg("-l", m_sShellCode);
    if (!m_bShellScenario)
        m_sShellCode[0] = '\0';
    if (!FindArg("-i", m_sInsignia) || m_sInsignia[0] == '\0')
        std::strcpy(m_sInsignia, "2Roriz");
    LogPrintf("m_bCampaignScenario %s\n", campaignCode);
    LogPrintf("m_bShellScenario %s\n", m_sShellCode);

    char value[128];
    if (m_bShellScenario) {
        m_bStandAlone = false;
        m_bLoadSavedGame = m_sShellCode[0] == 'f';
    } else if (!m_bCampaignScenario) {
        m_bLoadSavedGame = FindArg("-LSG", value);
    } else {
        m_bLoadSavedGame = campaignCode[0] == 'f';
    }

    if (!FindArg("-p", m_sPlayerName))
        m_sPlayerName[0] = '\0';
    LogPrintf("m_sPlayerName %s\n", m_sPlayerName);

    if (FindArg("-r", value)) {
        const uint32_t bits = DecimalValue(value);
        float scale = 1.0f;
        if (FindArg("-v", value))
            scale = static_cast<float>(DecimalValue(value)) / 100.0f;
        g_realism.Set(bits, scale);
    } else {
        g_realism.ReadRealism();
    }
}

bool CKV2Sim::IsMultiplayer()
{
    char value[8];
    g_bMultiplayer = FindArg("-h", value) || FindArg("-m", value);
    if (!g_bMultiplayer && !GetArg(1, value)) {
        g_pathCurrent = g_pathHome;
        UFileProfile ini(g_pathHome, "Sim.ini");
        if (ini.Open()) {
            char active[PROFILE_VALUE_LENGTH];
            ini.GetString("MULTI", "Active", active, "xTRUE", sizeof(active));
            g_bMultiplayer = strcasecmp(active, "TRUE") == 0;
            ini.Close();
        }
    }
    return g_bMultiplayer;
}

bool CKV2Sim::InitNetwork()
{
    CNetSession* session = nullptr;
    bool started = false;
    try {
        session = CNetSession::Create();
        if (session == nullptr)
            throw std::runtime_error("no session");
        g_pNetwork = session;
        started = session->Start(g_aSimApplicationId, "KelvaneII");
    } catch (const std::exception&) {
        if (g_pNetwork == session)
            g_pNetwork = nullptr;
        delete session;
        ShowMessage("MError.DSF", "Error creating the network session.");
        return false;
    }
    return started;
}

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
    // The stations are drawn at a size they have layouts for, whatever mode
    // the settings name.
    if (StartLayoutDisplay(width, height, g_pConfig->m_nDDrawDepth) != 0 || g_pEngine == nullptr)
        return false;
    m_nScreenWidth = g_pEngine->m_nWidth;
    m_nScreenHeight = g_pEngine->m_nHeight;
    PPath fonts(g_pathHome);
    fonts.ToParent();
    fonts.ToSubFolder("Fonts");
    g_pEngine->m_Fonts = fonts;
    g_nDefaultFont = g_pEngine->LoadFont("StdFont");
    return true;
}

void CKV2Sim::HandBack()
{
    if (m_bStandAlone)
        return;
    if (g_bMultiplayer) {
        if (auto* session = dynamic_cast<CNetSession*>(g_pNetwork)) {
            if (session->IsActive())
                session->FlushOutgoing();
        }
        delete g_pNetwork;
        g_pNetwork = nullptr;
        if (!IsLaunchPending())
            SetLaunch(ShellFolder(), "Shell", "-x");
        return;
    }
    if (!m_bCampaignScenario && !m_bShellScenario)
        return;
    char args[512];
    int len = std::snprintf(args, sizeof(args), "-n%c", m_sShellCode[0] != '\0' ? m_sShellCode[0] : ' ');
    if (m_bCampaignScenario && len < static_cast<int>(sizeof(args)))
        len += std::snprintf(args + len, sizeof(args) - len, " -c");
    if (m_sSaveName[0] != '\0' && len < static_cast<int>(sizeof(args)))
        len += std::snprintf(args + len, sizeof(args) - len, " -s\"%s\"", m_sSaveName);
    // The mission never began (its saved game or scenario was refused): the
    // front end says so instead of reading results of an earlier mission.
    if (m_bMissionRefused && len < static_cast<int>(sizeof(args)))
        std::snprintf(args + len, sizeof(args) - len, " -e");
    SetLaunch(ShellFolder(), "Shell", args);
}

void CKV2Sim::RelaunchForNextMission()
{
    auto* session = dynamic_cast<CNetSession*>(g_pNetwork);
    if (session == nullptr)
        return;
    const bool hosting = session->IsHost();
    if (hosting)
        SendNetworkEvent(1004015);
    char text[256];
    char extra[256];
    int32_t first = 0;
    int32_t second = 0;
    session->GetRelaunchValues(text, sizeof(text), &first, &second, extra, sizeof(extra));
    CleanRelaunchText(text);
    CleanRelaunchText(extra);
    char args[512];
    std::snprintf(
        args, sizeof(args), hosting ? "-h\"%s,%d,%d,%s\"" : "-m\"%s,%d,%d,%s\"", text, first, second, extra);
    SetLaunch(g_pathHome, "Sim", args);
}

void CKV2Sim::SendNetworkEvent(int32_t eventId)
{
    if (g_pNetwork != nullptr && g_pWorld != nullptr)
        g_pNetwork->HandleEvent(this, g_pWorld->GetPlayerUnit(), eventId, 0);
}
