// World blocks from saved games and from a host's state transfer: a damaged
// block is refused through the load result and the half-built world still
// goes away cleanly; an accepted one saves again and loads again to the same
// size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SProjectile.h"
#include "world/SEnviroMgr.h"

namespace {

class SideFactory : public AIFactory
{
public:
    AIObject* CreateSideCommander(UProfile*, const char*, int32_t) override { return new AIObject(); }
};

// A world as the game makes one for a load: it can make every kind of unit,
// shell prototypes and side commanders.
class LoadingWorld : public FuzzWorld
{
public:
    AIFactory* CreateAIFactory() override { return new SideFactory(); }
    SProjectile* CreateProjectile(uint32_t type) override
    {
        return type >= 1 && type <= 13 ? new SProjectile(type, 0) : nullptr;
    }
};

SObjectBase* MakeShell(uint32_t)
{
    SObjectBase* o = new SObjectBase(25.0f, 0.2f);
    o->m_eType = OBJ_TYPE_SHELL;
    return o;
}

int LoadInto(LoadingWorld* world, const FuzzFolder& files, const char* name)
{
    PFile file(files.path, name);
    if (!file.Open(FILE_PERM_READ, 4096))
        return -2;
    return world->Load(&file);
}

void Discard(LoadingWorld* world)
{
    delete world;
    g_pWorld = nullptr;
    delete g_pEnviroMgr;
    g_pEnviroMgr = nullptr;
    ResetSideInfo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("worldblock");
    static bool once = [] {
        // The setup's own world is not the one under test.
        delete g_pWorld;
        g_pWorld = nullptr;
        SObjectBase::SetCreator(OBJ_TYPE_SHELL, MakeShell);
        return true;
    }();
    (void)once;
    ResetSideInfo();
    setup.Write("in.bin", data, size);
    LoadingWorld* world = new LoadingWorld();
    const int result = LoadInto(world, setup.files, "in.bin");
    if (result < 0) {
        Discard(world);
        return 0;
    }
    int saved = -1;
    FuzzSave(setup.files, "first.bin", *world, &saved);
    FuzzCheck(saved == result);
    Discard(world);
    LoadingWorld* back = new LoadingWorld();
    FuzzCheck(LoadInto(back, setup.files, "first.bin") == result);
    Discard(back);
    return 0;
}
