// A land base section of Bases.ini or a scenario: whatever its keys say, the
// base has a finite place and heading, kinds within their tables, terminated
// names, and a model name that is not a plain file name loads nothing from
// outside the Models folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "sim/game/CLandBase.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("basesection");
    static bool ready = [] {
        g_pathHome = scratch.path;
        std::filesystem::create_directories(scratch.folder / "Models");
        return true;
    }();
    (void)ready;
    if (!FuzzWriteFile(scratch.folder / "Bases.ini", data, size))
        return 0;
    UFileProfile::ForgetCacheCopies();
    UFileProfile profile(scratch.path, "Bases.ini");
    if (!profile.Open())
        return 0;
    for (const char* section : { "BASE1", "BASE2" }) {
        CLandBase base("Lorient");
        FuzzCheck(base.LoadFromProfile(profile, section));
        FuzzCheck(std::memchr(base.m_szName, 0, sizeof base.m_szName) != nullptr);
        FuzzCheck(std::memchr(base.m_szModel, 0, sizeof base.m_szModel) != nullptr);
        FuzzCheck(std::isfinite(base.m_fHeading));
        FuzzCheck(std::isfinite(base.m_geoPos.GetLongitude()) && std::isfinite(base.m_geoPos.GetLatitude()));
        FuzzCheck(base.m_nType <= BASE_KIND_HOME && base.m_nSize <= 2 && base.m_nAlignment <= 2);
        // No model file is there: nothing loads, whatever the name.
        FuzzCheck(base.CreateRenderObject() == nullptr);
    }
    profile.Close();
    return 0;
}
