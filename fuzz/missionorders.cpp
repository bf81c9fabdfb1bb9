// Mission orders of a scenario's group sections ("Order<i>.<j>"): whatever
// the text holds, the commander reads the orders it understands into its
// main list (patrols expanded into their waypoints and loop), and the list
// saves and reads back whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AICommander.h"
#include "engine/PLog.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("missionorders");
    g_bLogEnabled = false;
    setup.Write("scen.ini", data, size);
    AICommander side;
    AICommander group;
    group.m_pSideCommander = &side;
    {
        UFileProfile profile(setup.files.path, "scen.ini");
        if (!profile.Open())
            return 0;
        FuzzCheck(group.LoadOrders(&profile, "GROUP1", true));
        profile.Close();
    }
    // At most 32 rows of 32 orders, a patrol making five steps of one.
    const int steps = group.GetOrders().m_main.CountSteps();
    FuzzCheck(steps >= 1 && steps <= 1 + 32 * 32 * 5);
    FuzzCheck(group.GetOrders().FindSetting(1500) != nullptr);
    int size1 = -1;
    FuzzSave(setup.files, "orders.bin", group.GetOrders(), &size1);
    if (size1 < 0)
        return 0;
    AIOrderSet back;
    const FuzzBlockRead read = FuzzLoad(setup.files, "orders.bin", back);
    if (!read.opened)
        return 0;
    FuzzCheck(read.result == size1);
    FuzzCheck(!read.refused);
    FuzzCheck(back.m_main.CountSteps() == steps);
    return 0;
}
