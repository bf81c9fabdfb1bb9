// The war layer's world: construction, the AI hooks, unit registration and
// the faults of scenario files.

#include "wwii/WWIISWorld.h"

#include "ai/AICommander.h"
#include "ai/AIFactoryBase.h"
#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorldFatal.h"

#include <cstring>

// A prototype's repeat interval: its clone enters now, and the prototype
// waits in the queue for this long, which is never.
static constexpr float PROTOTYPE_INTERVAL = 1e20f;

WWIISWorld::WWIISWorld() = default;

WWIISWorld::~WWIISWorld() = default;

AIFactoryBase* WWIISWorld::CreateAIFactory()
{
    return new AIFactoryBase();
}

bool WWIISWorld::LoadScenarioExtras(UProfile*)
{
    return true;
}

bool WWIISWorld::AttachAI(UProfile* scenario, UProfile*, const char* section, SUnit* unit)
{
    // The factory reads the unit's orders, guide and base keys from its
    // scenario section; the definition file has nothing for it.
    if (!m_pAIFactory)
        return false;
    const bool result = m_pAIFactory->CreateUnitAI(scenario, section, unit, 0, true);
    if (!unit->GetAIObject()) {
        // Every unit of a scenario is a prototype whose AI its clones copy.
        ReportLoadFault(scenario, section, "Class", "pUnit->GetAIObject() == 0");
        return false;
    }
    return result;
}

bool WWIISWorld::CreateGroupCommander(
    UProfile* profile, const char* section, SUnitGroup* group, AICommander* sideCommander)
{
    if (!m_pAIFactory)
        return false;
    return m_pAIFactory->CreateGroupCommanderFromProfile(profile, section, group, sideCommander);
}

void WWIISWorld::RegisterUnit(SUnit** ppUnit)
{
    SUnit* prototype = *ppUnit;
    const bool bDelayed = prototype->GetDelayedEntryTime() > 0.0f;
    InsertDelayedUnit(prototype);
    if (bDelayed)
        return;
    // The prototype stays queued for ever; a clone of it enters now.
    prototype->SetDelayedEntryInterval(PROTOTYPE_INTERVAL);
    SUnit* clone = EnterDelayedUnit(prototype);
    if (SUnitGroup* group = prototype->GetGroup()) {
        const bool bCommandUnit = group->GetCommandUnit() == prototype;
        group->RemoveUnit(prototype);
        group->AddUnit(clone, false);
        if (bCommandUnit)
            group->SetCommandUnit(clone);
    }
    AIObject* pOrgAI = prototype->GetAIObject();
    WORLD_FATAL_IF(!pOrgAI);
    WORLD_FATAL_IF(clone->GetAIObject() != 0);
    clone->SetAIObject(CloneUnitAI(clone, pOrgAI));
    *ppUnit = clone;
}

void WWIISWorld::ReportLoadFault(UProfile* profile, const char* section, const char* key, const char* what)
{
    const char* file = profile && profile->GetFileName() ? profile->GetFileName() : "(no file)";
    LogPrintf("Scenario not loaded: %s [%s] %s: %s\n", file, section ? section : "", key ? key : "",
        what ? what : "");
    m_bLoadFault = true;
}
