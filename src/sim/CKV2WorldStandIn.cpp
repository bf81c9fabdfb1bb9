/*
 * Supplies the world object the application plays in and the three procedures by which the object
 * store creates, writes and deletes it as a "WRLD" record. Loading and saving pass through to the
 * base world; the class itself adds the scenario's origin and the clock value at mission start,
 * from which GetMissionTime counts. RegisterRecord has to run before the store can handle such a
 * record.
 */
#include "sim/CKV2WorldStandIn.h"

#include "ai/AIFactory.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"

#include <cstdio>

CKV2WorldStandIn::CKV2WorldStandIn() = default;
CKV2WorldStandIn::~CKV2WorldStandIn() = default;

bool CKV2WorldStandIn::LoadScenario(const char* folder, const char* name, int32_t sideFilter)
{
    std::snprintf(m_sScenarioFolder, sizeof(m_sScenarioFolder), "%s", folder != nullptr ? folder : "");
    std::snprintf(m_sScenarioFile, sizeof(m_sScenarioFile), "%s", name != nullptr ? name : "");
    const bool loaded = CKV2WorldBase::LoadScenario(folder, name, sideFilter);
    // Taken after the base load, so that any change the load makes to the clock is counted. It is
    // taken on a failed load too.
    m_dMissionStart = m_dClock;
    return loaded;
}

AIFactoryBase* CKV2WorldStandIn::CreateAIFactory()
{
    return new AIFactory();
}

int CKV2WorldStandIn::Load(PFile* file)
{
    return CKV2WorldBase::Load(file);
}

int CKV2WorldStandIn::Save(PFile* file)
{
    return CKV2WorldBase::Save(file);
}

void CKV2WorldStandIn::OnModuleSelected(int32_t) { }
void CKV2WorldStandIn::DecideOutcome(int32_t, bool) { }
void CKV2WorldStandIn::FreeResults() { }
void CKV2WorldStandIn::StreamBases(RScene*, RCamera*) { }
void CKV2WorldStandIn::UpdateUnitVisibility(bool) { }
void CKV2WorldStandIn::RestartTutorial() { }

CKV2WorldStandIn* CKV2WorldStandIn::Get()
{
    return dynamic_cast<CKV2WorldStandIn*>(g_pWorld);
}

// With a start of 100 and a clock of 130 this gives 30. A world of another class has no recorded
// start, so its whole clock is returned.
float CKV2WorldStandIn::GetMissionTime()
{
    if (g_pWorld == nullptr)
        return 0.0f;
    const CKV2WorldStandIn* world = Get();
    return static_cast<float>(g_pWorld->m_dClock - (world != nullptr ? world->m_dMissionStart : 0.0));
}

namespace {

void* InstantiateWorld(uint32_t, PFile* file, UObjStoreRecordDesc*, void*)
{
    auto* world = new CKV2WorldStandIn;
    // The new world is the global one only while it loads, so that code reached from Load which
    // looks things up through g_pWorld finds this world. The outer world is put back before the
    // result is tested, on failure as well.
    SWorld* const outer = g_pWorld;
    g_pWorld = world;
    const int read = world->Load(file);
    g_pWorld = outer;
    if (read < 0) {
        LogPrintf("CKV2World: the saved world cannot be read\n");
        delete world;
        return nullptr;
    }
    return world;
}

void StoreWorld(uint32_t, void* object, PFile* file, UObjStoreRecordDesc*)
{
    static_cast<SWorld*>(object)->Save(file);
}

void DeleteWorld(uint32_t, void* object)
{
    // The program's own world belongs to the application, which deletes it
    // at the end of the program.
    SWorld* world = static_cast<SWorld*>(object);
    if (world != g_pWorld)
        delete world;
}

} // namespace

void CKV2WorldStandIn::RegisterRecord()
{
    if (g_pObjectStore == nullptr || g_pObjectStore->IsTypeRegistered(CKV2WorldSignature))
        return;
    g_pObjectStore->RegisterInstProc(CKV2WorldSignature, InstantiateWorld);
    g_pObjectStore->RegisterStorageProc(CKV2WorldSignature, StoreWorld);
    g_pObjectStore->RegisterDeleteProc(CKV2WorldSignature, DeleteWorld);
}
