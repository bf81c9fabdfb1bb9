// Shell.dat, which the careers and the scenario screens write and the front
// end reads before every launch of the sim: whatever it holds, the player name
// and the scenario path never carry a double quote onto the sim's command
// line, and the campaign flag is set only by the exact word "true".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/PUserTree.h"
#include "shell/EEditorDD.h"
#include "support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("shelldat");
    // The application clears '~' work files from the player's cache and data
    // folders when it is made: here those are the scratch folder's.
    static bool set = (::setenv("XDG_DATA_HOME", scratch.folder.c_str(), 1),
        ::setenv("XDG_CACHE_HOME", scratch.folder.c_str(), 1), true);
    (void)set;
    std::string path;
    FuzzCheck(PUserTree::PreparePath(PUserTree::USER_DATA, "Shell/Shell.dat", path));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static EEditorDD* app = new EEditorDD;
    app->SetPlayerName("");
    app->SetScenarioPath("");
    app->LoadShellDat();
    FuzzCheck(std::strchr(app->m_sPlayerName.GetString(), '"') == nullptr);
    FuzzCheck(std::strchr(app->m_sScenarioPath.GetString(), '"') == nullptr);
    if (app->m_bCampaign) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        FuzzCheck(text.find("true") != std::string::npos);
    }
    return 0;
}
