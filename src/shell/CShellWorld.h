#pragma once

#include <cstdint>

#include "wwii/WWIISWorld.h"

class SEnviroMgr;

// The world the scenario editor's commands load a scenario into: the war
// layer's world with a real AI factory and the shared terrain, so that a
// scenario reads in the front end as it would in the sim.
class CShellWorld : public WWIISWorld
{
public:
    CShellWorld() = default;
    // Takes down what its scenario put into the program's shared tables (the
    // sides' commanders, the environment), so that the next scenario the
    // editor opens starts as clean as a mission does.
    ~CShellWorld() override;

    // The scenario's units, systems, models and doctrine are the sim's: they
    // are read from the Sim folder beside the front end's home.
    bool LoadScenario(const char* folder, const char* name, int32_t sideFilter) override;
    AIFactoryBase* CreateAIFactory() override;
    // The terrain both programs share: Common/Maps beside the home folder.
    SEnviroMgr* CreateEnviroMgr() override;
    bool SpareHookOfTwo(intptr_t a, intptr_t b) override;

    int32_t m_nEditorValue = 0;

private:
    bool m_bScenarioRead = false;
    SEnviroMgr* m_pEnviroMgr = nullptr;
};
