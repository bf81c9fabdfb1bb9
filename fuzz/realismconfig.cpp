// Config.ini, the realism settings the front end writes and reads back at its
// start (and a player may edit): whatever it holds, the options stay 0 or 1,
// the scale stays within 0..1, the insignia stays a terminated text without a
// quote, and what is written again reads back to the same settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/PUserTree.h"
#include "sim/realism/RealismConfig.h"
#include "support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("realismconfig");
    static bool set = (::setenv("XDG_CONFIG_HOME", scratch.folder.c_str(), 1), true);
    (void)set;
    std::string path;
    FuzzCheck(PUserTree::PreparePath(PUserTree::USER_CONFIG, "Sim/Config.ini", path));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ResetRealismConfig();
    char insignia[128] = "2Roriz";
    LoadSimConfig(insignia, sizeof(insignia));
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
        FuzzCheck(g_abRealism[i] <= 1);
    FuzzCheck(g_fVulnerabilityScale >= 0.0f && g_fVulnerabilityScale <= 1.0f);
    FuzzCheck(std::memchr(insignia, '\0', sizeof(insignia)) != nullptr);
    FuzzCheck(std::strchr(insignia, '"') == nullptr);
    const float factor = ComputeRealism();
    FuzzCheck(std::isfinite(factor));

    // Written and read again: the same options; the scale to its one decimal.
    const uint32_t bits = GetRealismBits();
    const float scale = g_fVulnerabilityScale;
    WriteSimConfig(nullptr);
    char again[128] = "";
    LoadSimConfig(again, sizeof(again));
    FuzzCheck((GetRealismBits() & ~0x40u) == (bits & ~0x40u));
    FuzzCheck(std::fabs(g_fVulnerabilityScale - scale) <= 0.051f);
    return 0;
}
