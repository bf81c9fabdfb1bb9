// The game's data as the build stages it, copied into a test's own install
// tree beside the programs: the sim's tree (its program excepted), the string
// tables and the fonts. The copy writes the sim's log, which a player's
// install leaves off: the tests read what the program did there.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kvtest {

inline void CopyStagedGameData(const std::string& root)
{
    namespace fs = std::filesystem;
    for (const char* folder : { "Sim", "Text", "Fonts" }) {
        const fs::path from = fs::path(KV_GAME_DIR) / folder;
        if (!fs::exists(from))
            continue;
        fs::create_directories(fs::path(root) / folder);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
            const fs::path to = fs::path(root) / folder / fs::relative(entry.path(), from);
            if (entry.is_directory())
                fs::create_directories(to);
            else if (!fs::exists(to))
                fs::copy_file(entry.path(), to);
        }
    }
    const fs::path ini = fs::path(root) / "Sim" / "Sim.ini";
    std::ifstream in(ini, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::string settings = text.str();
    const std::string off = "Printf=FALSE";
    const size_t at = settings.find(off);
    if (at == std::string::npos)
        return;
    settings.replace(at, off.size(), "Printf=TRUE");
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << settings;
}

} // namespace kvtest
