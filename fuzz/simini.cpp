// Sim.ini, the sim's settings file a player may edit: the boat's control
// reads the secondary explosions, the sonar's sensitivity, cascading
// flooding and the developer switch from it as a mission starts. Whatever
// the file holds, the world's figures stay numbers (a value that is none
// leaves the world's own) and reading it twice gives the same world.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/PPath.h"
#include "sim/boat/CSubControl.h"
#include "support/FuzzWorld.h"

namespace {

struct Figures
{
    float threshold, chance, scale;
    uint32_t flags;
    bool cheat;
    bool operator==(const Figures& o) const
    {
        // Compared bit for bit through the values: every figure is a number.
        return threshold == o.threshold && chance == o.chance && scale == o.scale && flags == o.flags
            && cheat == o.cheat;
    }
};

Figures Read()
{
    // Without a boat the control reads the file and stops there.
    CSubControl control(nullptr, nullptr);
    const Figures f { g_pWorld->m_fFireThreshold, g_pWorld->m_fFireSpreadChance, g_pWorld->m_fDetectionScale,
        g_pWorld->m_nFlags, CSubControl::IsDeveloperSwitchOn() };
    FuzzCheck(std::isfinite(f.threshold) && std::isfinite(f.chance) && std::isfinite(f.scale));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("simini");
    g_pathHome = setup.files.path;
    setup.Write("Sim.ini", data, size);
    CSubControl::ResetStatics();
    const Figures first = Read();
    CSubControl::ResetStatics();
    FuzzCheck(Read() == first);
    CSubControl::ResetStatics();
    return 0;
}
