// The war layer's world blocks from saved games: the engine world's block
// with the home base and the objective table behind it. A damaged block is
// refused through the load result and the half-built world still goes away
// cleanly; an accepted one saves to a block (the same, or shorter by what it
// dropped) that loads again and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ai/AIFactory.h"
#include "engine/PFile.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "world/SEnviroMgr.h"
#include "wwii/WWIISWorld.h"

namespace {

// The world as the game makes one for a load: the game's AI factory.
class LoadingWorld : public WWIISWorld
{
public:
    AIFactoryBase* CreateAIFactory() override { return new AIFactory(); }
};

int LoadInto(LoadingWorld* world, const FuzzFolder& files, const char* name)
{
    PFile file(files.path, name);
    if (!file.Open(FILE_PERM_READ, 4096))
        return -2;
    return world->Load(&file);
}

std::vector<uint8_t> SaveOf(LoadingWorld* world, const FuzzFolder& files, const char* name, int* size)
{
    // The real-time stamps belong to the run, not to the world.
    world->m_fRealTimeOrigin = world->m_fLastRealTime = 0.0f;
    return FuzzSave(files, name, *world, size);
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
    static FuzzFolder files("wwiiworldblock");
    ResetSideInfo();
    FuzzWriteFile(files.folder / "in.bin", data, size);
    LoadingWorld* world = new LoadingWorld();
    const int result = LoadInto(world, files, "in.bin");
    if (result < 0) {
        if (std::getenv("KV_FUZZ_WHY"))
            std::fprintf(stderr, "refused (%d): the reasons are in the log\n", result);
        FuzzCheck(world->GetObjectiveCount() == 0);
        Discard(world);
        return 0;
    }
    int saved = -1;
    const std::vector<uint8_t> first = SaveOf(world, files, "first.bin", &saved);
    FuzzCheck(saved == (int)first.size());
    // A doctrine response naming an action its doctrine does not have loads
    // without it and saves as one with none, shorter: the saved world is
    // then the block's settled form.
    FuzzCheck(saved <= result);
    const int objectives = world->GetObjectiveCount();
    Discard(world);
    LoadingWorld* back = new LoadingWorld();
    FuzzCheck(LoadInto(back, files, "first.bin") == saved);
    FuzzCheck(back->GetObjectiveCount() == objectives);
    int again = -1;
    FuzzCheck(SaveOf(back, files, "second.bin", &again) == first);
    Discard(back);
    return 0;
}
