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
    int size1 = 0;
    {
        PFile out(setup.files.path, "orders.bin");
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return 0;
        size1 = group.GetOrders().Save(&out);
    }
    PFile in(setup.files.path, "orders.bin");
    if (!in.Open(FILE_PERM_READ, 512))
        return 0;
    UStateReadScope scope(&in);
    AIOrderSet back;
    FuzzCheck(back.Load(&in) == size1);
    FuzzCheck(!scope.Failed());
    FuzzCheck(back.m_main.CountSteps() == steps);
    return 0;
}
