#include "shell/CShellWorld.h"

#include "ai/AIFactory.h"
#include "engine/PPath.h"
#include "world/SEnviroMgr.h"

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
    return new SEnviroMgr(maps);
}

bool CShellWorld::SpareHookOfTwo(intptr_t, intptr_t)
{
    return true;
}
