// The game's data as the build stages it, copied into a test's own install
// tree beside the programs: the sim's tree (its program excepted), the string
// tables and the fonts.
#pragma once

#include <filesystem>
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
}

} // namespace kvtest
