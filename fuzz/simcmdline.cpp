// The sim's command line as the front end, a multiplayer relaunch or a player
// writes it: the switches the application reads (-c, -l, -i, -LSG, -p, -r,
// -v, -h, -m) land in bounded fields, the realism bits keep to their sixteen
// switches and the damage scale stays a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/PLog.h"
#include "engine/PMain.h"
#include "sim/app/CKV2Sim.h"
#include "sim/realism/CRealismSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bLogEnabled = false;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::string line = "\"/g/Sim/Sim\" " + text;
    std::strncpy(g_sCommandLine, line.c_str(), COMMAND_LINE_LENGTH - 1);
    g_sCommandLine[COMMAND_LINE_LENGTH - 1] = '\0';

    static CKV2Sim* sim = new CKV2Sim;
    g_realism.Reset();
    sim->ReadCommandLine();
    if (std::strlen(sim->m_sPlayerName) >= sizeof(sim->m_sPlayerName)
        || std::strlen(sim->m_sShellCode) >= sizeof(sim->m_sShellCode)
        || std::strlen(sim->m_sInsignia) >= sizeof(sim->m_sInsignia))
        std::abort();
    if ((g_realism.m_nBits & ~0xFFFFu) != 0 || !std::isfinite(g_realism.m_fVulnerabilityScale))
        std::abort();
    sim->IsMultiplayer();
    return 0;
}
