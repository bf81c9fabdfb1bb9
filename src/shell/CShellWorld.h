#pragma once

#include <cstdint>

#include "wwii/WWIISWorld.h"

// The world the scenario editor's commands load a scenario into: the war
// layer's world with a real AI factory and the shared terrain, so that a
// scenario reads in the front end as it would in the sim.
class CShellWorld : public WWIISWorld
{
public:
    CShellWorld() = default;

    AIFactoryBase* CreateAIFactory() override;
    // The terrain both programs share: Common/Maps beside the home folder.
    SEnviroMgr* CreateEnviroMgr() override;
    bool SpareHookOfTwo(intptr_t a, intptr_t b) override;

    int32_t m_nEditorValue = 0;
};
