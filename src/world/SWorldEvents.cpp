// The world's factories, delayed entry, unit removal and its event queue.

#include "world/SWorld.h"

#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "scene/REnviroHooks.h"
#include "scene/RObject.h"
#include "systems/SLaunchData.h"
#include "systems/SSystem.h"
#include "ui/IHandler.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorldFatal.h"

#include <cstdlib>

// ---- Event records ------------------------------------------------------------

bool SWorldEvent::PayloadOwned(uint32_t kind)
{
    // Kinds 22 and 26 must stay off this list. They put a group pointer and an objective index in
    // m_pPayload, and the queue passes the payload of each listed kind to free.
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 15:
    case 17:
    case 19:
    case 27:
        return true;
    default:
        return false;
    }
}

void* SWorldEvent::NewPayload(size_t bytes)
{
    // The block comes back zeroed. A request for 0 bytes is raised to 1, because calloc may answer
    // null for size 0 and that would look like running out of memory.
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p)
        FatalError(-1, "(p==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return p;
}

void SWorldEvent::FreePayload(void* payload)
{
    std::free(payload);
}

void SWorld::SendToTopHandler(void* sender, uint32_t id, intptr_t data)
{
    if (g_pTopHandler)
        g_pTopHandler->DoMessage((intptr_t)sender, (int32_t)id, data, 0);
}

// Queues a shallow copy, so the caller's record may live on the stack. For an owned kind the
// payload pointer passes to the queue, which frees it, so the caller must neither free it nor post
// it a second time.
void SWorld::PostEvent(const SWorldEvent& record)
{
    SWorldEvent* e = new SWorldEvent(record);
    // Whatever time the caller set is replaced by the simulated time already stepped: a clock of
    // 100.0 with 0.02 still in the accumulator stamps about 99.98.
    e->m_fTime = GetTime();
    e->m_pNext = nullptr;
    if (m_pEventTail)
        m_pEventTail->m_pNext = e;
    else
        m_pEventHead = e;
    m_pEventTail = e;
}

void SWorld::RemoveEventsAbout(SUnit* unit)
{
    // A record that names a unit about to be deleted must not reach the
    // stations afterwards: records about it go, records that only name it as
    // the other party lose that reference.
    SWorldEvent* prev = nullptr;
    // prev is the last record kept. With A (subject unit), B (other party unit) and C (subject
    // unit) queued, A goes and the head becomes B, B loses its m_pOther, then C goes and the tail
    // steps back to B.
    for (SWorldEvent* e = m_pEventHead; e;) {
        SWorldEvent* next = e->m_pNext;
        // The record being dispatched belongs to the dispatcher (a handler
        // may destroy its unit): it stays, without the reference.
        if (e->m_pSubject == unit && e == m_pDispatching) {
            e->m_pSubject = nullptr;
            if (e->m_pOther == unit)
                e->m_pOther = nullptr;
            prev = e;
        } else if (e->m_pSubject == unit) {
            if (prev)
                prev->m_pNext = next;
            else
                m_pEventHead = next;
            if (m_pEventTail == e)
                m_pEventTail = prev;
            if (SWorldEvent::PayloadOwned(e->m_nKind))
                SWorldEvent::FreePayload(e->m_pPayload);
            delete e;
        } else {
            if (e->m_pOther == unit)
                e->m_pOther = nullptr;
            prev = e;
        }
        e = next;
    }
}

// Empties the queue in posting order. The record in hand stays at the head until its work is done,
// so events posted by handlers are linked behind it and are handled in this same call.
void SWorld::DispatchEvents()
{
    while (SWorldEvent* e = m_pEventHead) {
        // The shell's body is made before the handlers run, so that they find it in m_pObject. If
        // Create answers null, the record still goes out, without an object.
        if (e->m_nKind == WORLD_EVENT_STARSHELL && e->m_pPayload) {
            const SStarshellPayload* p = (const SStarshellPayload*)e->m_pPayload;
            if (SObjectBase* shell = SObjectBase::Create(OBJ_TYPE_SHELL, p->nWord)) {
                shell->SetMass(1.0f);
                shell->SetRadius(1.0f);
                shell->SetGeoPosition(SGeoPosition(p->dLongitude, p->dLatitude, p->dHeight));
                shell->SetFlags(OBJ_FLAG_SPAWNED);
                e->m_pObject = shell;
                AddObject(shell);
                // A full table keeps nothing; the record must not point at a
                // body that nobody owns.
                if (FindObjectIndex(shell) < 0) {
                    delete shell;
                    e->m_pObject = nullptr;
                }
            }
        }
        // Tells RemoveEventsAbout to spare this record if a handler destroys its unit. Without the
        // mark the record would be deleted while the code below still reads its kind, payload and
        // link.
        m_pDispatching = e;
        SendToTopHandler(this, EVENT_WORLD_EVENT, (intptr_t)e);
        // The payload lives only as long as the handlers' call, so a handler that needs it later
        // has to copy it.
        if (SWorldEvent::PayloadOwned(e->m_nKind)) {
            SWorldEvent::FreePayload(e->m_pPayload);
            e->m_pPayload = nullptr;
        }
        if (e->m_nKind == WORLD_EVENT_STARSHELL_EXPIRED && e->m_pObject) {
            const int i = FindObjectIndex(e->m_pObject);
            // Only an object the table still lists is deleted. Its slot is emptied rather than
            // closed up, so the other objects keep their indices.
            if (i >= 0) {
                m_aObjectList[i] = nullptr;
                delete e->m_pObject;
            }
        }
        if (e->m_nKind == WORLD_EVENT_UNIT_LEAVES && e->m_pSubject) {
            SUnit* unit = e->m_pSubject;
            // The record in hand stays; every other record about the unit is
            // swept by DestroyUnit before the unit is deleted.
            e->m_pSubject = nullptr;
            // A unit already gone (a second leave record) is not deleted
            // twice; it is looked for by address, never read.
            bool known = false;
            for (int i = 0; i < m_nUnitCnt && !known; ++i)
                known = m_aUnitList[i] == unit;
            for (SUnit* d = m_pDelayedUnits; d && !known; d = d->GetDelayedLink())
                known = d == unit;
            // For an unknown unit there is nothing left to delete, but later records may still
            // hold its address. Sweeping them only compares pointers, so it works on a unit that
            // no longer exists.
            if (known)
                DestroyUnit(unit);
            else
                RemoveEventsAbout(unit);
        }
        if (e->m_nKind == WORLD_EVENT_DELETE_GROUP && e->m_pPayload)
            DeleteGroup((SUnitGroup*)e->m_pPayload);
        // The subject is tested after the handlers have run, since one of them may have destroyed
        // the unit, in which case RemoveEventsAbout has cleared the field.
        if (e->m_nKind == WORLD_EVENT_SUNK && e->m_pSubject)
            RemoveContactEverywhere(e->m_pSubject);
        // The link must be read this late: handlers and the removals above may have appended
        // records behind this one or deleted its neighbour, so a next pointer saved earlier could
        // dangle.
        m_pEventHead = e->m_pNext;
        if (m_pEventTail == e)
            m_pEventTail = nullptr;
        m_pDispatching = nullptr;
        delete e;
    }
}

// ---- Unit removal -------------------------------------------------------------

void SWorld::DestroyUnit(SUnit* unit)
{
    // Takes the unit out of everything that refers to it, then deletes it. Notices that carry its
    // pointer or table index go out first, while the unit is whole and still in the table. The
    // caller's pointer is dead afterwards.
    if (!unit)
        return;
    SObject* body = unit->GetPhysicsObject();
    if (body && body->GetRenderObject()) {
        // The render object hears of it through its own message entry; the
        // game learns which list slot is freed.
        body->GetRenderObject()->HandleEvent(this, EVENT_UNIT_REMOVED, 0);
        for (int i = 0; i < m_nUnitCnt; ++i)
            if (m_aUnitList[i]->GetID() == unit->GetID()) {
                SendToTopHandler(unit, EVENT_UNIT_INDEX_REMOVED, i);
                break;
            }
    }
    SendToTopHandler(unit, EVENT_UNIT_REMOVED, 0);
    // Sounds keep a bare pointer to their owner, which UpdateSoundPositions reads, so the sound
    // has to stop before the body goes.
    if (body)
        StopObjectSound(body);
    // The unit may be in the table or still waiting to enter, and DispatchEvents sends both sorts
    // here, so it is taken out of both places.
    RemoveUnit(unit);
    RemoveDelayedUnit(unit);
    RemoveEventsAbout(unit);
    for (int i = 0; i < m_nUnitCnt; ++i)
        m_aUnitList[i]->ForgetUnit(unit);
    for (int i = 0; i < m_nGroupCnt; ++i)
        if (SPlot* p = m_aGroupList[i]->GetPlot())
            p->RemoveContactForUnit(unit);
    for (SPlot* p : m_aAlignedPlots)
        if (p)
            p->RemoveContactForUnit(unit);
    // Commanders are given the id rather than the pointer, so what they keep of this message
    // cannot dangle.
    for (const SSideInfo& side : g_aSideInfo)
        if (side.pCommander)
            side.pCommander->OnMessage((intptr_t)this, EVENT_UNIT_REMOVED, unit->GetID());
    const int32_t a = unit->GetAlignment();
    if (a >= 0 && a < WORLD_SIDE_MAX) {
        // link points at the pointer that leads to the current system, so the head needs no
        // special case. With A, B, C chained and B on this unit, A's link is set to C and link
        // stays put, so C is tested next.
        SSystem** link = &m_aAlignedSystems[a];
        while (*link) {
            SSystem* s = *link;
            if (s->GetUnit() == unit) {
                *link = s->GetNext();
                delete s;
            } else {
                link = &s->m_pNext;
            }
        }
    }
    delete unit->m_pLaunchData;
    unit->m_pLaunchData = nullptr;
    if (unit->GetGroup())
        unit->GetGroup()->RemoveUnit(unit);
    // The unit has already left the table, so the local command group is dropped only if a
    // human-controlled unit went and GetPlayerUnit finds no other.
    if (m_pLocalCommandGroup && unit->IsHumanControlled() && GetPlayerUnit() == nullptr)
        m_pLocalCommandGroup = nullptr;
    delete unit;
}

void SWorld::UpdateSoundPositions()
{
    if (!g_pSoundMgr)
        return;
    for (PSound3D* s = g_pSoundMgr->GetFirstSound3D(); s; s = g_pSoundMgr->GetNextSound3D()) {
        SObjectBase* owner = (SObjectBase*)s->m_pOwner;
        if (!owner)
            continue;
        const RVector3& p = owner->GetLocalPosition();
        const RVector3& v = owner->GetVelocity(false);
        s->SetPosition(p.x, p.y, p.z);
        s->SetVelocity(v.x, v.y, v.z);
    }
}

void SWorld::StopObjectSound(SObjectBase* object)
{
    if (!g_pSoundMgr)
        return;
    // The walk ends at the first sound the object owns and is not resumed after Stop, which may
    // change the list being walked.
    for (PSound3D* s = g_pSoundMgr->GetFirstSound3D(); s; s = g_pSoundMgr->GetNextSound3D())
        if (s->m_pOwner == object) {
            g_pSoundMgr->Stop(s->m_nPlayId);
            return;
        }
}

// ---- Factories ------------------------------------------------------------------

SSystem* SWorld::CreateSystem(uint32_t type, SUnit*, int32_t)
{
    SSystem* pSystem = nullptr;
    switch (type) {
    case 54:
        pSystem = new SPlot();
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 28:
    case 44:
    case 47:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
        // The engine's system classes register their makers with SSystem.
        pSystem = SSystem::CreateByType(type);
        break;
    default:
        break;
    }
    // Reached with null both for a type not listed above and for a listed one whose maker gave
    // nothing. A new system type therefore needs a case here as well as a registered maker.
    WORLD_FATAL_IF(pSystem == 0);
    return pSystem;
}

SSystem* SWorld::CloneSystem(SSystem* system, SUnit* unit)
{
    SSystem* pSystem = nullptr;
    if (system) {
        // Type 54 is what makes the cast to SPlot valid. Plots are built directly in both
        // factories and do not go through SSystem's makers.
        if (system->GetType() == 54)
            pSystem = new SPlot(*(SPlot*)system, unit);
        else
            pSystem = SSystem::CloneByType(system, unit);
    }
    WORLD_FATAL_IF(pSystem == 0);
    return pSystem;
}

// ---- Registration and delayed entry ----------------------------------------------

void SWorld::RegisterUnit(SUnit** ppUnit)
{
    SUnit* unit = *ppUnit;
    // An entry time of 0 or less means the unit is in the world at once; EnterDelayedUnit sets it
    // to 0 on entry for the same reason.
    if (unit->GetDelayedEntryTime() > 0.0f)
        InsertDelayedUnit(unit);
    else
        AddUnit(unit);
}

void SWorld::RegisterGroup(SUnitGroup* group, SUnitGroup* pParent)
{
    const bool bDelayedEntry = group->GetDelayedEntryTime() > 0.0f;
    // Only one of the two may have an entry time of its own. A child of a waiting parent takes
    // over the parent's, so a child with no delay under a parent due at 600 also gets 600 and
    // passes it on to its own children.
    WORLD_FATAL_IF(bDelayedEntry && pParent && pParent->GetDelayedEntryTime() > 0.0f);
    if (pParent) {
        if (pParent->GetDelayedEntryTime() > 0.0f) {
            group->SetDelayedEntryTime(pParent->GetDelayedEntryTime());
            group->SetDelayedEntryInterval(pParent->GetDelayedEntryInterval());
            pParent->AddChildGroup(group);
        } else if (bDelayedEntry) {
            // The child knows its parent, but the parent does not list it yet; EnterDelayedGroup
            // calls AddChildGroup when the time comes.
            group->SetParent(pParent);
            InsertDelayedGroup(group);
        } else {
            pParent->AddChildGroup(group);
        }
        return;
    }
    if (bDelayedEntry)
        InsertDelayedGroup(group);
    else
        AddGroup(group);
}

SUnitGroup* SWorld::EnterDelayedGroup(SUnitGroup* group)
{
    // While a group with this id is still in the world, it is only flagged for removal and nothing
    // enters. The waiting group stays in the delayed chain, so a later call can try again.
    if (SUnitGroup* old = FindGroup(group->GetID())) {
        old->SetFlags(GROUP_FLAG_REMOVE);
        return nullptr;
    }
    RemoveDelayedGroup(group);
    SUnitGroup* entering = group;
    bool bCopy = false;
    // A repeating group stays behind as the template and a clone enters. With entry time 600 and
    // interval 300, the clone enters now and the original waits for 900, then 1200.
    if (group->GetDelayedEntryInterval() > 0.0f) {
        entering = group->Clone();
        bCopy = true;
        group->SetDelayedEntryTime(group->GetDelayedEntryTime() + group->GetDelayedEntryInterval());
        InsertDelayedGroup(group);
        group->EnterUnitsInto(entering);
    } else {
        group->EnterUnitsInto(nullptr);
    }
    entering->SetDelayedEntryTime(0.0f);
    if (entering->GetParent())
        entering->GetParent()->AddChildGroup(entering);
    else
        AddGroup(entering);
    // This can hold only for a clone; otherwise entering and group are the same object and the two
    // tests contradict each other.
    if (!entering->GetCommander() && group->GetCommander()) {
        if (AIObject* c = group->GetCommander()->CopyCommander()) {
            entering->SetCommander(c);
            c->SetGroup(entering);
            entering->SetCommandUnit(nullptr);
        }
    }
    // Units of the clone arrive without an AI and get copies here. Both trees are walked in step,
    // each with its own pair of cursors, and the id check catches a clone whose units are in
    // another order.
    if (bCopy) {
        SUnit *uo = nullptr, *un = nullptr;
        SUnitGroup *go = nullptr, *gn = nullptr;
        SUnit* pThisOrg = group->GetFirstUnit(uo, go);
        SUnit* pThisNew = entering->GetFirstUnit(un, gn);
        while (pThisOrg && pThisNew) {
            WORLD_FATAL_IF(pThisOrg->GetID() != pThisNew->GetID());
            AIObject* pOrgAI = pThisOrg->GetAIObject();
            WORLD_FATAL_IF(!pOrgAI);
            WORLD_FATAL_IF(pThisNew->GetAIObject() != 0);
            pThisNew->SetAIObject(pOrgAI->CopyForUnit(pThisNew));
            pThisOrg = group->GetNextUnit(uo, go);
            pThisNew = entering->GetNextUnit(un, gn);
        }
    }
    return entering;
}

SUnit* SWorld::EnterDelayedUnit(SUnit* unit)
{
    RemoveDelayedUnit(unit);
    // Unlike a group, an earlier unit with the same id is destroyed at once. This must come before
    // AddUnit, or two units would share the id.
    if (SUnit* old = FindUnit(unit->GetID()))
        DestroyUnit(old);
    SUnit* entering = unit;
    // As with groups, the original waits for its next turn and the clone enters. The time is
    // changed while the original is out of the delayed chain.
    if (unit->GetDelayedEntryInterval() > 0.0f) {
        entering = unit->Clone();
        unit->SetDelayedEntryTime(unit->GetDelayedEntryTime() + unit->GetDelayedEntryInterval());
        InsertDelayedUnit(unit);
    }
    entering->SetDelayedEntryTime(0.0f);
    // The body's time starts at its entry, so the wait beforehand does not count as time since its
    // last update.
    if (SObject* body = entering->GetPhysicsObject())
        body->SetLastUpdate(GetTime());
    entering->UpdateLocal();
    // Taken before AddUnit raises the count, this is the index that EVENT_UNIT_ADDED reports for
    // the newcomer.
    const int index = m_nUnitCnt;
    AddUnit(entering);
    // A ship or submarine that comes in while a view is open finds its wake
    // patches and effect points in that view.
    const uint32_t category = entering->GetCategory() & UNIT_CAT_MASK;
    if (REnviroHooks::Get() && (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE)) {
        SObject* body = entering->GetPhysicsObject();
        if (RObject* render = body ? body->GetRenderObject() : nullptr)
            render->BindParts();
        else
            LogPrintf("Unit %d entered without a model to show\n", entering->GetID());
    }
    SendToTopHandler(this, EVENT_UNIT_ADDED, index);
    ApplyHumanControl((entering->GetControlFlags() & UNIT_CTRL_HUMAN) != 0, entering->GetID(), entering);
    return entering;
}

AIObject* SWorld::CloneUnitAI(SUnit* newUnit, AIObject* source)
{
    if (!newUnit || !source)
        return nullptr;
    // The copy is returned for the caller to attach. Commanders hear of the new unit only if a
    // copy was made.
    AIObject* copy = source->CopyForUnit(newUnit);
    if (copy)
        for (const SSideInfo& side : g_aSideInfo)
            if (side.pCommander)
                side.pCommander->OnMessage((intptr_t)this, EVENT_UNIT_AI_CLONED, (intptr_t)newUnit);
    return copy;
}
