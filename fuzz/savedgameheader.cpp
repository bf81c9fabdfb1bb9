// The scenario name the saved-game list reads from a saved game's header:
// whatever the file holds, the name is a bare file name (it becomes part of
// a path) without its extension, and never that of a random mission.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>

#include "engine/UString.h"
#include "shell/CClip.h"
#include "support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("savedgameheader");
    const std::string path = (scratch.folder / "Game.gam").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UString name;
    if (CClip::ReadSavedScenario(path.c_str(), name)) {
        FuzzCheck(size >= 166);
        FuzzCheck(CClip::IsBareName(name.GetString()));
        FuzzCheck(std::strlen(name.GetString()) <= 32);
        FuzzCheck(strcasecmp(name.GetString(), "Random") != 0);
    }
    return 0;
}
