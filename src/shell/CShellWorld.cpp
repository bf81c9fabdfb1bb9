#include "shell/CShellWorld.h"

#include "ai/AIFactory.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "world/SEnviroMgr.h"

namespace {

// The front end's home stands for the sim's while a scenario is read: every
// definition a scenario names (units, systems, models, doctrine, weather) is
// looked for under the home folder, and in the front end those files live in
// the sim's tree, not the shell's.
class SimHomeWhileReading
{
public:
    SimHomeWhileReading()
        : m_home(g_pathHome)
        , m_current(g_pathCurrent)
    {
        PPath sim(g_pathHome);
        if (sim.ToParent() && sim.ToSubFolder("Sim"))
            g_pathHome = sim;
        else
            LogPrintf("CShellWorld: no Sim folder beside %s; the scenario's units are looked for here\n",
                m_home.GetText());
    }
    ~SimHomeWhileReading()
    {
        g_pathHome = m_home;
        g_pathCurrent = m_current;
    }
    SimHomeWhileReading(const SimHomeWhileReading&) = delete;
    SimHomeWhileReading& operator=(const SimHomeWhileReading&) = delete;

private:
    PPath m_home;
    PPath m_current;
};

} // namespace

CShellWorld::~CShellWorld()
{
    if (!m_bScenarioRead)
        return;
    // The groups and units go first: they still talk to their side's
    // commander on the way out.
    DeleteUnitsAndGroups();
    ResetSideInfo();
    if (g_pEnviroMgr != nullptr && g_pEnviroMgr == m_pEnviroMgr) {
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
    }
}

bool CShellWorld::LoadScenario(const char* folder, const char* name, int32_t sideFilter)
{
    m_bScenarioRead = true;
    const SimHomeWhileReading simHome;
    return WWIISWorld::LoadScenario(folder, name, sideFilter);
}

AIFactoryBase* CShellWorld::CreateAIFactory()
{
    return new AIFactory();
}

SEnviroMgr* CShellWorld::CreateEnviroMgr()
{
    PPath maps(g_pathHome);
    maps.ToParent();
    maps.ToSubFolder("Common");
    maps.ToSubFolder("Maps");
    m_pEnviroMgr = new SEnviroMgr(maps);
    return m_pEnviroMgr;
}

bool CShellWorld::SpareHookOfTwo(intptr_t, intptr_t)
{
    return true;
}
