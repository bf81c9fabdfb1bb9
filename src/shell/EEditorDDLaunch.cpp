// The front end's launches of the other programs, its own command line,
// Shell.dat and the online service.
#include "campaign/CCamDB.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "port/PortFile.h"
#include "shell/EEditorDD.h"
#include "shell/ShellOnlineService.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct OnlineService
{
    bool found = false;
    PPath folder { PPath::EmptyTag {} };
    char program[128] = "";
};
OnlineService g_onlineService;

const char ONLINE_SERVICE_ARGS[] = "-f -l +sg \"kelvane2\"";
const char SHELL_TEST_ARGS[] = "-c -p Wendal -s Vavir Izozezar UZE";
constexpr size_t SHELL_DAT_LINE_MAX = 256;
// Shell.dat holds three short lines.
constexpr size_t SHELL_DAT_SIZE_MAX = 4096;

// A text that goes between double quotes on a command line: refused when it
// holds a quote of its own, which would split the argument.
bool Quotable(const char* text)
{
    return std::strchr(text, '"') == nullptr;
}

// "-p"<name>" " when there is a player name, else nothing.
void AppendPlayerPart(UString& args, const UString& player)
{
    if (player.IsEmpty())
        return;
    args.Append("-p\"");
    args.Append(player.GetString());
    args.Append("\" ");
}

void AppendQuoted(UString& args, const char* prefix, const char* value)
{
    args.Append(prefix);
    args.Append('"');
    args.Append(value);
    args.Append('"');
}

// The player's copy of an install folder (created when missing), as a path
// with '/' separators and a trailing one.
bool UserFolder(const char* relative, std::string& out)
{
    return PUserTree::PreparePath(PUserTree::USER_DATA, relative, out);
}

PPath Sibling(const char* folder)
{
    PPath path(g_pathHome);
    path.ToParent();
    path.ToSubFolder(folder);
    return path;
}

// Splits Shell.dat into its lines (CR LF or LF), at most count of them.
int SplitLines(const std::string& text, std::string* lines, int count)
{
    int n = 0;
    size_t start = 0;
    while (n < count && start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= SHELL_DAT_LINE_MAX || line.find('\0') != std::string::npos)
            line.clear();
        lines[n++] = line;
        start = end + 1;
    }
    return n;
}

} // namespace

// ---- the online service

bool FindOnlineService()
{
    // The publisher's service has no counterpart here: nothing is found, so
    // the multiplayer menu is the plain one and its service row stays idle.
    return g_onlineService.found;
}

bool IsOnlineServiceFound()
{
    return g_onlineService.found;
}

void SetOnlineService(const char* directory, const char* exe)
{
    if (directory == nullptr || exe == nullptr)
        return;
    std::string path = directory;
    if (exe[0] != '\\' && exe[0] != '/')
        path += '\\';
    path += exe;
    const size_t cut = path.find_last_of("\\/");
    std::string name = path.substr(cut + 1);
    name = name.substr(0, name.find('.'));
    PPath folder;
    if (name.empty() || !folder.Set(path.substr(0, cut).c_str(), nullptr))
        return;
    g_onlineService.folder = folder;
    std::snprintf(g_onlineService.program, sizeof(g_onlineService.program), "%.127s", name.c_str());
    g_onlineService.found = true;
}

void ResetOnlineService()
{
    g_onlineService = OnlineService();
}

void GetOnlineServiceLaunch(PPath& folder, char* program, size_t programSize, UString& args)
{
    folder = g_onlineService.folder;
    std::snprintf(program, programSize, "%s", g_onlineService.program);
    args = ONLINE_SERVICE_ARGS;
}

// The screen blanker belongs to another program of the product, which this
// platform does not have: there is no window to close.
void EEditorDD::CloseScreenBlanker() { }

// ---- Shell.dat

void EEditorDD::LoadShellDat()
{
    std::string path;
    std::string text;
    bool tooLarge = false;
    if (!PUserTree::GetPath(PUserTree::USER_DATA, "Shell/Shell.dat", path)
        || !port::ReadWholeFile(path.c_str(), text, SHELL_DAT_SIZE_MAX, &tooLarge))
        return;
    std::string lines[3];
    const int n = SplitLines(text, lines, 3);
    // Names and paths end up between quotes on the sim's command line: one
    // with a quote of its own is not taken.
    if (n > 0) {
        if (Quotable(lines[0].c_str()))
            m_sPlayerName = lines[0].c_str();
        else
            LogPrintf("Shell.dat: the player name holds a quote and is not used\n");
    }
    if (n > 1) {
        if (Quotable(lines[1].c_str()) && !lines[1].empty())
            m_sScenarioPath = (lines[1] + ".sdf").c_str();
        else
            LogPrintf("Shell.dat: the scenario is not used\n");
    }
    m_bCampaign = n > 2 && lines[2] == "true";
}

// ---- the command line

void EEditorDD::ReadFirstScreen(char* screen, size_t size, int32_t* music)
{
    // Tokens 0 and 1 are only logged (GetArg logs what it reads).
    char value[COMMAND_LINE_LENGTH];
    GetArg(0, value);
    GetArg(1, value);
    const bool museum = FindArg("-m", value);
    const bool fromMission = FindArg("-n", value);
    const bool fromMultiplayer = FindArg("-x", value);
    const bool campaign = FindArg("-c", value);
    if (FindArg("-s", value) && Quotable(value))
        m_sSimSavedGame = value;
    m_bMissionRefused = fromMission && FindArg("-e", value);

    *music = -1;
    if (museum) {
        std::snprintf(screen, size, "Museum");
        *music = MUSIC_THEME;
    } else if (fromMission) {
        // Back from a mission, single or campaign: the debriefing screen
        // first, which plays the piece of the mission's outcome itself.
        std::snprintf(screen, size, "ReturnFromSim");
    } else if (fromMultiplayer) {
        std::snprintf(screen, size, "QS");
        *music = MUSIC_THEME;
    } else {
        std::snprintf(screen, size, "IntroMovie");
    }
    if (campaign && c_pContinueCampaign != nullptr)
        c_pContinueCampaign(this, screen, size, music);
}

// ---- launches

bool EEditorDD::BuildLaunch(int32_t id, PPath& folder, char* program, size_t programSize, UString& args)
{
    args = "";
    std::string path;
    switch (id) {
    case 0:
        folder = Sibling("Shell");
        std::snprintf(program, programSize, "Shell");
        args = SHELL_TEST_ARGS;
        return true;
    case 15:
    case 16: {
        LoadShellDat();
        folder = Sibling("Sim");
        std::snprintf(program, programSize, "Sim");
        AppendPlayerPart(args, m_sPlayerName);
        char numbers[64];
        if (m_bCampaign) {
            // The campaign's realism travels on the command line.
            // The career keeps them once there is one.
            uint32_t bits = m_nCampaignRealismBits;
            float scale = m_fCampaignVulnerability;
            const char* insignia = m_sCampaignInsignia.GetString();
            if (g_pCamDB != nullptr && g_pCamDB->IsOpen()) {
                bits = g_pCamDB->m_uRealismBits;
                scale = g_pCamDB->m_fVulnerability;
                insignia = g_pCamDB->m_szInsignia;
            }
            const int32_t percent = static_cast<int32_t>(scale * 100.0f);
            std::snprintf(numbers, sizeof(numbers), "%s -r%u -v%d ", id == 15 ? "-c" : "-cf",
                static_cast<unsigned>(bits), percent);
            args.Append(numbers);
            AppendQuoted(args, "-i", Quotable(insignia) ? insignia : "");
            args.Append(' ');
            if (id == 15) {
                if (!UserFolder("Sim/Scenarios/", path))
                    return false;
                path += "CamScen.sdf";
            } else {
                if (!UserFolder("Save/Campaigns/", path))
                    return false;
                path += m_sSavedGame.GetString();
                path += ".gam";
            }
        } else {
            AppendQuoted(args, "-i", m_sInsignia);
            if (id == 15) {
                args.Append(" -l ");
                path = m_sScenarioPath.GetString();
            } else {
                args.Append(" -lf ");
                if (!UserFolder("Save/Games/", path))
                    return false;
                path += m_sSavedGame.GetString();
                path += ".gam";
            }
        }
        AppendQuoted(args, "-s", path.c_str());
        return true;
    }
    case 26:
        folder = Sibling("Viewer");
        std::snprintf(program, programSize, "Viewer");
        args = "-s";
        return true;
    case 27:
        folder = Sibling("Tour");
        std::snprintf(program, programSize, "Tour");
        return true;
    case 28:
        folder = Sibling("Memoir");
        std::snprintf(program, programSize, "Memoir");
        return true;
    case 34:
    case 35:
        folder = Sibling("Sim");
        std::snprintf(program, programSize, "Sim");
        args = id == 34 ? "-h" : "-m";
        return true;
    case 36:
        if (!IsOnlineServiceFound())
            return false;
        GetOnlineServiceLaunch(folder, program, programSize, args);
        return true;
    default:
        return false;
    }
}

bool EEditorDD::Launch(int32_t id)
{
    if (id == 36) {
        if (!IsOnlineServiceFound())
            return false;
        CloseScreenBlanker();
    }
    PPath folder;
    char program[LAUNCH_PROGRAM_LENGTH];
    UString args;
    if (!BuildLaunch(id, folder, program, sizeof(program), args)) {
        LogPrintf("EEditorDD: nothing to launch for screen %d\n", id);
        return false;
    }
    LogPrintf("EEditorDD: launching %s %s\n", program, args.GetString());
    return SetLaunch(folder, program, args.GetString());
}
