// The state files of the front end's screens (<name>.sta among the player's
// Shell/States): any content reads as a number or as 0, and a number that
// was saved reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/PUserTree.h"
#include "shell/CKVWind.h"
#include "support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("screenstate");
    static bool set = (::setenv("XDG_DATA_HOME", scratch.folder.c_str(), 1), true);
    (void)set;
    std::string path;
    FuzzCheck(PUserTree::PreparePath(PUserTree::USER_DATA, "Shell/States/Fuzz.sta", path));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CKVWind screen("Fuzz.DSF");
    screen.m_sStateName = "Fuzz";
    int32_t value = 0;
    screen.LoadState(&value);
    screen.SaveState(value);
    int32_t again = value + 1;
    screen.LoadState(&again);
    FuzzCheck(again == value);
    return 0;
}
