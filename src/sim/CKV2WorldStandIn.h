#pragma once

#include <cstdint>

#if __has_include("wwii/WWIISWorld.h")
#include "wwii/WWIISWorld.h"
#define KV_HAVE_WWII_WORLD 1
#else
#include "world/SWorld.h"
#define KV_HAVE_WWII_WORLD 0
#endif

class RCamera;
class RScene;

// "WRLD": the object-store record of the game world in a saved game.
constexpr uint32_t CKV2WorldSignature = 0x57524C44;

#if KV_HAVE_WWII_WORLD
using CKV2WorldBase = WWIISWorld;
#else
// Until the WWII world is in, a world that loads nothing.
class CKV2WorldBase : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactoryBase* CreateAIFactory() override { return nullptr; }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }
};
#endif

// The game's world as the application needs it until the game world itself
// lands: the WWII world with the real unit AI, remembering where its scenario
// came from, with the game's hooks the application calls (module selected,
// the outcome, the results, land bases and unit visibility, the tutorial)
// doing nothing yet. The game world replaces this class whole.
class CKV2WorldStandIn : public CKV2WorldBase
{
public:
    CKV2WorldStandIn();
    ~CKV2WorldStandIn() override;

    bool LoadScenario(const char* folder, const char* name, int32_t sideFilter) override;
    AIFactoryBase* CreateAIFactory() override;
    int Load(PFile* file) override;
    int Save(PFile* file) override;

    void OnModuleSelected(int32_t module);
    void DecideOutcome(int32_t forcedOutcome, bool abandoned);
    void FreeResults();
    void StreamBases(RScene* scene, RCamera* camera);
    void UpdateUnitVisibility(bool showAll);
    void RestartTutorial();

    // The program's world, when it is this class.
    static CKV2WorldStandIn* Get();
    // Seconds since the mission started (0 without a world).
    static float GetMissionTime();
    // The WRLD record's procedures in the object store.
    static void RegisterRecord();

    // Where the scenario was read from, for a saved game's environment.
    char m_sScenarioFolder[512] = "";
    char m_sScenarioFile[128] = "";
    // The world clock when the mission started.
    double m_dMissionStart = 0.0;
};
