// The scenario folder a saved game names: saves pass between players, so the
// folder the sim reads a saved game's scenario from must lie inside the game's
// own trees (the install tree or the player's data tree) whatever the save
// says, and a folder the game keeps for a save never climbs out of them.
// Input: the kept folder text, a newline, the scenario's file name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "port/PortPath.h"

namespace {

bool Below(const std::string& path, const std::string& root)
{
    return !root.empty() && path.compare(0, root.size() + 1, root + "/") == 0;
}

bool Climbs(const std::string& path)
{
    return path.find("/../") != std::string::npos || path.find("/./") != std::string::npos
        || path.compare(0, 3, "../") == 0 || path == "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bLogEnabled = false;
    static std::string install;
    if (install.empty()) {
        const std::string base = port::CacheFolder() + "/fuzz-gamefolder";
        port::MakeFolders(base + "/game/Sim/Scenarios");
        port::MakeFolders(port::DataFolder() + "/Sim/Scenarios");
        g_pathHome.Set((base + "/game/Sim").c_str(), nullptr);
        PPath root(g_pathHome);
        root.ToParent();
        install = root.GetText();
        while (install.size() > 1 && install.back() == '/')
            install.pop_back();
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const size_t newline = text.find('\n');
    std::string kept = text.substr(0, newline);
    // A kept text may start with "@data" or "@install" for the absolute
    // folder of that tree on this machine, so seeds reach the trees' own
    // folders (an older save's absolute path) wherever the run is.
    for (const auto& [mark, root] : { std::pair<std::string, std::string> { "@data", port::DataFolder() },
             std::pair<std::string, std::string> { "@install", install } })
        if (kept.compare(0, mark.size(), mark) == 0) {
            kept = root + kept.substr(mark.size());
            break;
        }
    const std::string file = newline == std::string::npos ? std::string() : text.substr(newline + 1);

    std::string folder;
    if (PUserTree::FindGameFolder(kept.c_str(), file.c_str(), folder)) {
        if (folder.empty() || folder.back() != '/' || Climbs(folder))
            std::abort();
        if (!Below(folder, port::DataFolder()) && !Below(folder, install))
            std::abort();
    } else if (!folder.empty()) {
        std::abort();
    }

    // What the game keeps for a folder is relative and never climbs ("./",
    // a tree's root itself, stays where it is), and it names the same folder
    // again.
    std::string relative;
    if (PUserTree::GameRelativeFolder(kept.c_str(), relative)) {
        if (relative.empty() || relative[0] == '/' || relative.back() != '/'
            || (relative != "./" && Climbs("/" + relative)))
            std::abort();
        std::string again;
        if (!PUserTree::FindGameFolder(relative.c_str(), "x.sdf", again))
            std::abort();
    }
    return 0;
}
