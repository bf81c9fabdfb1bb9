/*
 * Keeps everything a mission holds: units, groups, objects, bases, plots, ammunition prototypes
 * and map notes, in fixed tables and linked chains. Adding or removing a unit changes the unit
 * table, its side's chain and a change counter, and that counter tells the id table, the spatial
 * index and the lists of contact hearers when to rebuild. Units and groups that enter later wait
 * in queues sorted by entry time. SetOrigin only records a wish; UpdateOrigin moves the local
 * frame and re-derives local positions from geographic ones. The destructor takes units and groups
 * down first, while plots and the global world pointer still stand.
 */
#include "world/SWorld.h"

#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "ai/AIPathEngine.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/TChain.h"
#include "scene/REnviroHooks.h"
#include "scene/RObject.h"
#include "systems/SProjectile.h"
#include "systems/SSystem.h"
#include "world/SBase.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorldFatal.h"

#include <cmath>
#include <cstring>
#include <strings.h>

SWorld* g_pWorld = nullptr;
SSideInfo g_aSideInfo[WORLD_SIDE_MAX] = {
    { 0, 0, nullptr },
    { 1, 1, nullptr },
    { 2, 2, nullptr },
    { 3, 3, nullptr },
    { 4, 4, nullptr },
    { 5, 5, nullptr },
    { 6, 6, nullptr },
    { 7, 7, nullptr },
    { 8, 8, nullptr },
    { 9, 9, nullptr },
    { 10, 10, nullptr },
    { 11, 11, nullptr },
    { 12, 12, nullptr },
    { 13, 13, nullptr },
    { 14, 14, nullptr },
    { 15, 15, nullptr },
    { 16, 16, nullptr },
};

// The side table is global and outlives a world: the destructor of SWorld leaves it alone.
// Commanders made by ResolveAIObject therefore stay until this deletes them, and each side goes
// back to being its own alignment.
void ResetSideInfo()
{
    for (int i = 0; i < WORLD_SIDE_MAX; ++i) {
        delete g_aSideInfo[i].pCommander;
        g_aSideInfo[i] = { i, i, nullptr };
    }
}

SWorld::SWorld()
{
    // Set at once, so that code run while the mission loads can already reach the world through
    // the global.
    g_pWorld = this;
}

SWorld::~SWorld()
{
    delete m_pAIFactory;
    m_pAIFactory = nullptr;
    // The route planner serves one mission only.
    DestroyPathEngine();
    // Units and groups go before the plots and systems below, because they may still refer to
    // them, and before g_pWorld is cleared, because their removal needs it.
    DeleteUnitsAndGroups();
    for (int a = 0; a < WORLD_SIDE_MAX; ++a) {
        delete m_aAlignedPlots[a];
        m_aAlignedPlots[a] = nullptr;
        SSystem::DeleteChain(m_aAlignedSystems[a]);
        m_aAlignedSystems[a] = nullptr;
    }
    while (m_pBases) {
        SBase* b = m_pBases;
        m_pBases = b->GetNext();
        delete b;
    }
    // The prototypes and the free objects die with the world, so that a
    // mission leaves nothing behind for the next one.
    while (m_pAmmoProtos) {
        SProjectile* p = m_pAmmoProtos;
        m_pAmmoProtos = p->GetNextProto();
        delete p;
    }
    m_nAmmoProtoCnt = 0;
    for (SObjectBase*& o : m_aObjectList) {
        delete o;
        o = nullptr;
    }
    while (m_pEventHead) {
        SWorldEvent* e = m_pEventHead;
        m_pEventHead = e->m_pNext;
        // Only some event kinds own their payload. For the others the pointer belongs to someone
        // else and must not be freed here.
        if (SWorldEvent::PayloadOwned(e->m_nKind))
            SWorldEvent::FreePayload(e->m_pPayload);
        delete e;
    }
    m_pEventTail = nullptr;
    // Another world may have taken over the global since this one was built; its pointer is then
    // left alone.
    if (g_pWorld == this)
        g_pWorld = nullptr;
}

void SWorld::DeleteUnitsAndGroups()
{
    // The units of a refused block belong to no group any more, but their
    // guns, directors and officers may still hold contacts of their groups'
    // plots, laid on them as they loaded: they go first, while those plots
    // stand.
    if (m_bUnitsCutFromGroups) {
        // The table is walked from the end, so entries that close up behind a removed unit do not
        // disturb the indices still to come.
        for (int i = m_nUnitCnt - 1; i >= 0; --i)
            DestroyUnit(m_aUnitList[i]);
        while (m_pDelayedUnits)
            DestroyUnit(m_pDelayedUnits);
        m_bUnitsCutFromGroups = false;
    }
    // Groups delete their members through DestroyUnit, which needs the world.
    for (int i = m_nGroupCnt - 1; i >= 0; --i)
        DeleteGroup(m_aGroupList[i]);
    // By now the groups have taken their members with them; this catches the units that belonged
    // to none.
    for (int i = m_nUnitCnt - 1; i >= 0; --i)
        DestroyUnit(m_aUnitList[i]);
    while (m_pDelayedGroups) {
        SUnitGroup* g = m_pDelayedGroups;
        // Without a parent, DeleteGroup takes its top-level branch and does not reach for a parent
        // that may already be gone. It also unlinks the group from the delayed queue, which is
        // what brings this loop to its end.
        g->SetParent(nullptr);
        DeleteGroup(g);
    }
    while (m_pDelayedUnits)
        DestroyUnit(m_pDelayedUnits);
    m_pLocalCommandGroup = nullptr;
}

// A side gets one commander: if it already has one the call succeeds without making another. With
// no AI factory, or when the factory returns nothing, the answer is false.
bool SWorld::ResolveAIObject(UProfile* profile, const char* section, SSideInfo* side)
{
    if (!m_pAIFactory)
        return false;
    if (side->pCommander)
        return true;
    side->pCommander = m_pAIFactory->CreateSideCommander(profile, section, side->nAlignment);
    return side->pCommander != nullptr;
}

SEnviroMgr* SWorld::CreateEnviroMgr()
{
    // The terrain tiles live in the "Maps" folder of the home folder.
    PPath maps(g_pathHome);
    maps.ToSubFolder("Maps");
    SEnviroMgr* p = new SEnviroMgr(maps);
    WORLD_FATAL_IF((p == NULL));
    return p;
}

bool SWorld::SpareHookOfTwo(intptr_t, intptr_t)
{
    return true;
}

int SWorld::SpareHookOfOne(intptr_t)
{
    return 0;
}

void SWorld::UpdateMission() { }

SBase* SWorld::CreateBase()
{
    return new SBase();
}

int SWorld::LookUpGroupCategory(const char* keyword)
{
    static const struct
    {
        const char* name;
        int code;
    } table[] = {
        { "SHIPDIVISION", 1 },
        { "SHIPSQUADRON", 2 },
        { "SHIPTASKGROUP", 3 },
        { "SHIPTASKFORCE", 4 },
        { "SHIPCONVOY", 2 },
        { "SUBWOLFPACK", 5 },
        { "AIRWING", 6 },
        { "AIRSQUADRON", 7 },
        { "VEHICLEPLATOON", 8 },
        { "VEHICLECOMPANY", 9 },
        { "VEHICLEBATTALION", 10 },
        { "INFANTRYSQUAD", 11 },
        { "INFANTRYPLATOON", 12 },
    };
    // Case is ignored, and a null or unknown keyword gives 0. Codes are not unique to a keyword:
    // SHIPSQUADRON and SHIPCONVOY both give 2, so the keyword cannot be recovered from the code.
    for (const auto& row : table)
        if (keyword && strcasecmp(keyword, row.name) == 0)
            return row.code;
    return 0;
}

// The strict form of LookUpGroupCategory, for callers that cannot go on with an unknown keyword.
int SWorld::GetGroupCategory(const char* keyword)
{
    const int code = LookUpGroupCategory(keyword);
    if (code == 0)
        FatalError(-1, "eCat = UNIT_GROUP_UNKNOWN", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return code;
}

// This version can make no unit at all: whatever the arguments, it ends in FatalError.
SUnit* SWorld::CreateUnit(uint32_t, int32_t, const char*, const char*, uint32_t)
{
    FatalError(-1, "Unknown unit category.", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

void SWorld::AttachRenderObjects()
{
    if (REnviroHooks* env = REnviroHooks::Get())
        for (SBase* b = m_pBases; b; b = b->GetNext())
            if (b->m_pModel)
                env->AddLandBase(b->m_pModel);
    // A step of zero places the drawn models where the bodies are without letting any time pass
    // for them.
    UpdateUnitObjects(0.0f);
}

// ---- Units ----------------------------------------------------------------

static_assert(SUnitIndex::CAPACITY == WORLD_UNIT_MAX, "the unit index holds the whole unit table");

void SWorld::AddUnit(SUnit* unit)
{
    WORLD_FATAL_IF(m_nUnitCnt >= WORLD_UNIT_MAX);
    m_aUnitList[m_nUnitCnt++] = unit;
    // FindUnit, the unit index and the contact hearers compare this counter with the value they
    // last saw, so any change to the table must raise it or they answer from stale data.
    ++m_uUnitTableChanges;
    NoteUnitId(unit->GetID());
    const int32_t a = unit->GetAlignment();
    // A unit whose alignment is out of range stays in the table but joins no side's chain, so
    // messages sent to a side do not reach it.
    if (a >= 0 && a < WORLD_SIDE_MAX) {
        if (!m_aUnitAlignments[a])
            m_aUnitAlignments[a] = unit;
        else
            m_aUnitAlignments[a]->AppendAlignSibling(unit);
    }
    if (IsNetworkStarted())
        g_pNetwork->AddUnit(unit);
}

// Takes the unit out of the table and its side's chain without deleting it. The chain is chosen by
// the alignment the unit has now, so it must be the one it was chained under.
void SWorld::RemoveUnit(SUnit* unit)
{
    ++m_uUnitTableChanges;
    for (int i = 0; i < m_nUnitCnt; ++i) {
        if (m_aUnitList[i] != unit)
            continue;
        // Later entries move down one place instead of the last filling the gap, because order
        // matters: searches return the first match and InitPlayerUnit falls back on entry 0.
        for (int j = i; j < m_nUnitCnt - 1; ++j)
            m_aUnitList[j] = m_aUnitList[j + 1];
        --m_nUnitCnt;
        m_aUnitList[m_nUnitCnt] = nullptr;
        break;
    }
    const int32_t a = unit->GetAlignment();
    if (a >= 0 && a < WORLD_SIDE_MAX && m_aUnitAlignments[a]) {
        // The head of the chain has no predecessor to relink, so the side's pointer moves on to
        // the next unit.
        if (m_aUnitAlignments[a] == unit) {
            m_aUnitAlignments[a] = unit->GetAlignSibling();
            unit->m_pAlignSibling = nullptr;
        } else {
            m_aUnitAlignments[a]->RemoveAlignSibling(unit);
        }
    }
}

uint64_t SWorld::FindUnitsNear(const RVector3& at, float range, SUnitIndex::SFound& found)
{
    // With the index switched off, the whole table is reported whatever the distance, so callers
    // must still measure the range themselves. The results are positions in the unit table and
    // lose their meaning once it changes.
    if (!m_bUnitIndexUsed) {
        for (int i = 0; i < m_nUnitCnt; ++i)
            found.Add(i);
        return GetUnitIndexStamp();
    }
    if (!m_unitIndex.IsCurrent(m_aUnitList, m_nUnitCnt, m_uUnitTableChanges))
        m_unitIndex.Build(m_aUnitList, m_nUnitCnt, m_uUnitTableChanges);
    m_unitIndex.Find(at, range, found);
    return m_unitIndex.GetStamp();
}

float SWorld::GetUnitHorizonBound()
{
    // The index is brought up to date here even when FindUnitsNear is not using it.
    if (!m_unitIndex.IsCurrent(m_aUnitList, m_nUnitCnt, m_uUnitTableChanges))
        m_unitIndex.Build(m_aUnitList, m_nUnitCnt, m_uUnitTableChanges);
    return m_unitIndex.GetHorizonBound();
}

SUnit* SWorld::FindUnit(int32_t id) const
{
    // Plots look up the observer and the target of every new contact: the
    // table of ids answers for the unit table as it was when last listed,
    // listed again when units came or went or any unit took another id. An
    // id it lacks is looked for along the table all the same.
    if (m_unitIds.uTableChanges != m_uUnitTableChanges || m_unitIds.uIdChanges != SUnit::GetIdChanges()
        || m_unitIds.nCount != m_nUnitCnt || !m_unitIds.bBuilt) {
        m_unitIds.table.Clear();
        for (int i = 0; i < m_nUnitCnt; ++i)
            if (m_aUnitList[i])
                m_unitIds.table.Emplace(m_aUnitList[i]->GetID(), m_aUnitList[i]);
        m_unitIds.uTableChanges = m_uUnitTableChanges;
        m_unitIds.uIdChanges = SUnit::GetIdChanges();
        m_unitIds.nCount = m_nUnitCnt;
        m_unitIds.bBuilt = true;
    }
    // A hit counts only if the unit still carries that id. Otherwise the table is walked in order
    // and the first match wins.
    if (SUnit* u = m_unitIds.table.Find(id))
        if (u->GetID() == id)
            return u;
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (m_aUnitList[i]->GetID() == id)
            return m_aUnitList[i];
    return nullptr;
}

SUnit* SWorld::FindUnitByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (strcasecmp(m_aUnitList[i]->GetName(), name) == 0)
            return m_aUnitList[i];
    return nullptr;
}

// The player's unit is the first one in the table under human control. The search is made afresh
// on each call, so the answer follows a change of control at once.
SUnit* SWorld::GetPlayerUnit() const
{
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (m_aUnitList[i]->GetControlFlags() & UNIT_CTRL_HUMAN)
            return m_aUnitList[i];
    return nullptr;
}

// n counts from 0: 0 gives the head of the side's chain and 2 the third unit. Past the end of the
// chain, or for an alignment out of range, the answer is null.
SUnit* SWorld::GetAlignmentUnit(int32_t alignment, int n) const
{
    if (alignment < 0 || alignment >= WORLD_SIDE_MAX)
        return nullptr;
    SUnit* u = m_aUnitAlignments[alignment];
    for (int i = 0; i < n && u; ++i)
        u = u->GetAlignSibling();
    return u;
}

void SWorld::SendToAlignment(int32_t alignment, void* sender, uint32_t event, intptr_t data)
{
    // The next link is read after the unit has handled the event, so a handler must not delete the
    // unit it is running on.
    for (SUnit* u = GetAlignmentUnit(alignment, 0); u; u = u->GetAlignSibling())
        u->HandleEvent(sender, event, data);
}

// One counter for all worlds. When it differs from the value stored with a side's hearers, that
// list is built again.
uint32_t SWorld::s_uHearerChanges = 0;

namespace {

bool HeedsNewContacts(const SUnit* u)
{
    // A unit with no AI object counts as not heeding contacts.
    const AIObject* ai = u->GetAIObject();
    return ai && ai->HeedsNewContacts();
}

} // namespace

void SWorld::SendEventToAlignment(int32_t alignment, void* sender, uint32_t message, intptr_t data)
{
    // An alignment out of range must not reach the m_aHearers lookup below. It takes the plain
    // walk, where GetAlignmentUnit returns null and nothing is sent.
    if (message != EVENT_CONTACT_NEW || !m_bDeafAIPassedOver || alignment < 0
        || alignment >= WORLD_SIDE_MAX) {
        for (SUnit* u = GetAlignmentUnit(alignment, 0); u; u = u->GetAlignSibling())
            u->SendToAI(sender, message, data);
        return;
    }
    // The news of a new contact reaches only the units whose AI heeds it, in
    // the order of the side's chain; the others would let it go by. Should
    // an AI that hears it change the chain or an AI, the walk goes on along
    // the chain from there, as the plain walk does.
    SHearers& h = m_aHearers[alignment];
    if (!h.bBuilt || h.uTableChanges != m_uUnitTableChanges || h.uHearerChanges != s_uHearerChanges) {
        h.units.clear();
        for (SUnit* u = GetAlignmentUnit(alignment, 0); u; u = u->GetAlignSibling())
            if (HeedsNewContacts(u))
                h.units.push_back(u);
        h.uTableChanges = m_uUnitTableChanges;
        h.uHearerChanges = s_uHearerChanges;
        h.bBuilt = true;
    }
    for (size_t i = 0; i < h.units.size(); ++i) {
        SUnit* u = h.units[i];
        u->SendToAI(sender, message, data);
        // From the first change on, the later entries of the list may no longer be valid, so the
        // walk leaves it for the live chain. The stored counters still differ, so the next new
        // contact rebuilds the list.
        if (h.uTableChanges != m_uUnitTableChanges || h.uHearerChanges != s_uHearerChanges) {
            for (SUnit* v = u->GetAlignSibling(); v; v = v->GetAlignSibling())
                if (HeedsNewContacts(v))
                    v->SendToAI(sender, message, data);
            return;
        }
    }
}

void SWorld::TeleportUnit(SUnit* unit, double longitude, double latitude, double height)
{
    SObject* body = unit->GetPhysicsObject();
    if (!body)
        return;
    const SGeoPosition g(longitude, latitude, height);
    RVector3 target;
    g.GetLocal(target);
    const double d2 = (body->GetLocalPosition() - target).LengthSquared();
    // Squares are compared to spare a root. At a top speed of 10 the reach is 600: a jump of 700
    // gives 490000 against 360000 and drops the contacts, while one of 500 keeps them. This has to
    // be measured before the body is moved.
    const double reach = (double)unit->m_fMaxSpeed * 60.0;
    // A jump farther than a minute at top speed makes every plot's picture of
    // the unit worthless.
    if (d2 > reach * reach)
        RemoveContactEverywhere(unit);
    body->SetGeoPosition(g);
}

void SWorld::ApplyHumanControl(bool bHuman, int32_t, SUnit* unit)
{
    unit->SetHumanControlled(bHuman);
}

// If no unit is under human control, the first in the table is made so. With no units at all there
// is no player and the local command group becomes null.
void SWorld::InitPlayerUnit()
{
    SUnit* player = GetPlayerUnit();
    if (!player && m_nUnitCnt > 0) {
        m_aUnitList[0]->SetHumanControlled(true);
        player = m_aUnitList[0];
    }
    m_pLocalCommandGroup = player ? player->GetGroup() : nullptr;
}

// ---- Groups ---------------------------------------------------------------

void SWorld::AddGroup(SUnitGroup* group)
{
    WORLD_FATAL_IF(m_nGroupCnt >= WORLD_GROUP_MAX);
    m_aGroupList[m_nGroupCnt++] = group;
    group->Refresh();
    // The alignment is used as an index without a check, so a group must have one within the side
    // range before it is added.
    const int32_t a = group->GetAlignment();
    if (!m_aGroupAlignments[a])
        m_aGroupAlignments[a] = group;
    else
        m_aGroupAlignments[a]->AppendAlignSibling(group);
}

void SWorld::RemoveGroup(SUnitGroup* group)
{
    for (int i = 0; i < m_nGroupCnt; ++i) {
        if (m_aGroupList[i] != group)
            continue;
        for (int j = i; j < m_nGroupCnt - 1; ++j)
            m_aGroupList[j] = m_aGroupList[j + 1];
        --m_nGroupCnt;
        m_aGroupList[m_nGroupCnt] = nullptr;
        break;
    }
    // As with units, the group must still have the alignment it was chained under. The group
    // itself is not deleted; DeleteGroup does that afterwards.
    const int32_t a = group->GetAlignment();
    if (m_aGroupAlignments[a]) {
        if (m_aGroupAlignments[a] == group) {
            m_aGroupAlignments[a] = group->GetAlignSibling();
            group->m_pAlignSibling = nullptr;
        } else {
            m_aGroupAlignments[a]->RemoveAlignSibling(group);
        }
    }
}

namespace {

// Descends from a top-level group along the bytes of a packed id.
SUnitGroup* DescendGroup(SUnitGroup* g, int32_t id)
{
    // Each byte of the id is one level, and a child's own id includes its parents' bytes. For
    // 0x030201 the search starts at group 0x01, looks among its children for 0x0201, then among
    // that one's children for 0x030201. A zero byte ends the descent; a level not found gives
    // null.
    static const uint32_t masks[3] = { 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu };
    const uint32_t u = (uint32_t)id;
    for (int level = 1; level < 4 && g; ++level) {
        if (((u >> (8 * level)) & 0xFF) == 0)
            break;
        g = SWorld::FindChildGroup((int32_t)(u & masks[level - 1]), g);
    }
    return g;
}

} // namespace

SUnitGroup* SWorld::FindGroup(int32_t id) const
{
    // The lowest byte names the top-level group, so the table is searched by that alone and the
    // other bytes are left to DescendGroup.
    const int32_t low = (int32_t)((uint32_t)id & 0xFF);
    for (int i = 0; i < m_nGroupCnt; ++i) {
        SUnitGroup* g = m_aGroupList[i];
        if (g->GetID() != low)
            continue;
        return DescendGroup(g, id);
    }
    return nullptr;
}

SUnitGroup* SWorld::FindChildGroup(int32_t id, SUnitGroup* group)
{
    for (SUnitGroup* c = group ? group->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->GetID() == id)
            return c;
    return nullptr;
}

void SWorld::DeleteGroup(SUnitGroup* group)
{
    // The group is unhooked from its parent or from the table, and then from the delayed queue,
    // before it is deleted; otherwise one of them would keep a dangling pointer.
    if (group->GetParent())
        group->GetParent()->RemoveChildGroup(group);
    else
        RemoveGroup(group);
    RemoveDelayedGroup(group);
    delete group;
}

void SWorld::AssignUnitToGroup(SUnit* unit, SUnitGroup* group, int32_t nSide, bool bCommandUnit)
{
    if (group) {
        group->AddUnit(unit, false);
        // The group's side overrides the one passed in, which counts only for a unit without a
        // group. The range check comes after this, so it covers both cases.
        nSide = group->GetSide();
        if (bCommandUnit)
            group->SetCommandUnit(unit);
    }
    WORLD_FATAL_IF(nSide < 0 || nSide >= WORLD_SIDE_MAX);
    unit->SetSide(nSide);
    // Alignment 0 stands for no alignment, and the unit is flagged to match.
    if (g_aSideInfo[nSide].nAlignment == 0)
        unit->SetControlFlags(UNIT_CTRL_NO_ALIGNMENT);
}

// ---- Objects --------------------------------------------------------------

void SWorld::AddObject(SObjectBase* object)
{
    // The first empty slot is used, including one left by RemoveObject, so objects keep their
    // index for as long as they stay. Whatever is still in the table when the world ends is
    // deleted with it.
    for (SObjectBase*& slot : m_aObjectList)
        if (!slot) {
            slot = object;
            return;
        }
}

void SWorld::RemoveObject(SObjectBase* object)
{
    const int i = FindObjectIndex(object);
    if (i >= 0)
        m_aObjectList[i] = nullptr;
}

int SWorld::FindObjectIndex(SObjectBase* object) const
{
    // The test for null matters: without it a null object would match the first empty slot.
    for (int i = 0; i < WORLD_OBJECT_MAX; ++i)
        if (object && m_aObjectList[i] == object)
            return i;
    return -1;
}

// ---- Delayed entry ---------------------------------------------------------

namespace {

// Both delayed-entry queues run by entry time. A newcomer goes ahead of the
// head on an earlier time, or on the same time with a lower id; further down
// it goes after everything earlier and ahead of the rest.
template <typename T> void InsertByEntryTime(T** head, T* item)
{
    const float t = item->GetDelayedEntryTime();
    T* first = *head;
    if (!first || t < first->GetDelayedEntryTime()
        || (t == first->GetDelayedEntryTime() && item->GetID() < first->GetID())) {
        item->SetDelayedLink(first);
        *head = item;
        return;
    }
    // With entry times 10, 20, 20 a newcomer at 20 goes right after the 10, ahead of both others.
    // With a head at 20 and id 5, a newcomer at 20 with id 7 goes just behind that head.
    T* prev = first;
    while (prev->GetDelayedLink() && prev->GetDelayedLink()->GetDelayedEntryTime() < t)
        prev = prev->GetDelayedLink();
    item->SetDelayedLink(prev->GetDelayedLink());
    prev->SetDelayedLink(item);
}

} // namespace

void SWorld::InsertDelayedGroup(SUnitGroup* group)
{
    InsertByEntryTime(&m_pDelayedGroups, group);
}

void SWorld::RemoveDelayedGroup(SUnitGroup* group)
{
    ChainUnlink(&m_pDelayedGroups, &SUnitGroup::m_pDelayedLink, group);
}

SUnitGroup* SWorld::FindDelayedGroup(int32_t id) const
{
    const int32_t low = (int32_t)((uint32_t)id & 0xFF);
    // A waiting group may match by its full id, or by the low byte as the top of the tree to
    // descend. The first low-byte match settles the answer, even when the descent finds nothing.
    for (SUnitGroup* g = m_pDelayedGroups; g; g = g->GetDelayedLink()) {
        if (g->GetID() == id)
            return g;
        if (g->GetID() == low)
            return DescendGroup(g, id);
    }
    return nullptr;
}

SUnitGroup* SWorld::GetNextDueGroup(SUnitGroup* previous) const
{
    // Start with null, then pass the last group returned. The queue is sorted by time, so the
    // first group not yet due ends the search. The previous group must still be linked, so fetch
    // the next before taking it out.
    SUnitGroup* g = previous ? previous->GetDelayedLink() : m_pDelayedGroups;
    if (g && g->GetDelayedEntryTime() <= GetTime())
        return g;
    return nullptr;
}

void SWorld::InsertDelayedUnit(SUnit* unit)
{
    InsertByEntryTime(&m_pDelayedUnits, unit);
    // The id is noted while the unit is still waiting, so that it is not handed out to another
    // before this one enters.
    NoteUnitId(unit->GetID());
}

void SWorld::NoteUnitId(int32_t id)
{
    // The next free id stays above those seen: if it is 5, an id of 9 makes it 10 and an id of 3
    // changes nothing. INT32_MAX is passed over because adding one would overflow.
    if (id >= m_nNextUnitId && id < INT32_MAX)
        m_nNextUnitId = id + 1;
}

void SWorld::RemoveDelayedUnit(SUnit* unit)
{
    ChainUnlink(&m_pDelayedUnits, &SUnit::m_pDelayedLink, unit);
}

// FindUnit searches only the units already in play; those still waiting are found here.
SUnit* SWorld::FindDelayedUnit(int32_t id) const
{
    for (SUnit* u = m_pDelayedUnits; u; u = u->GetDelayedLink())
        if (u->GetID() == id)
            return u;
    return nullptr;
}

// ---- Sides ----------------------------------------------------------------

SPlot* SWorld::GetAlignedPlot(int32_t alignment) const
{
    // Alignment 0 has no plot to offer, although it is a valid index elsewhere.
    if (alignment < 1 || alignment >= WORLD_SIDE_MAX)
        return nullptr;
    return m_aAlignedPlots[alignment];
}

void SWorld::ProvokeSide(int32_t attackerAlignment, int32_t side)
{
    if (side < 0 || side >= WORLD_SIDE_MAX || attackerAlignment == 0)
        return;
    if (g_aSideInfo[side].nAlignment == attackerAlignment)
        return;
    // The side is made friendly to the attacker's opponent: an attack by alignment 1 gives 2, and
    // one by any other gives 1. Attacks from the side's own alignment, or from alignment 0, were
    // turned away above.
    g_aSideInfo[side].nFriendlyAlignment = attackerAlignment == 1 ? 2 : 1;
}

// Contacts are kept in three places: the plots of groups, those of single units and those shared
// by an alignment. All must be cleared, or a plot would go on showing the unit at its old
// position.
void SWorld::RemoveContactEverywhere(SUnit* unit)
{
    for (int i = 0; i < m_nGroupCnt; ++i)
        if (SPlot* p = m_aGroupList[i]->GetPlot())
            p->RemoveContactForUnit(unit);
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (SPlot* p = m_aUnitList[i]->GetPlot())
            p->RemoveContactForUnit(unit);
    for (SPlot* p : m_aAlignedPlots)
        if (p)
            p->RemoveContactForUnit(unit);
}

// ---- Bases and ammunition ---------------------------------------------------

void SWorld::AddBase(SBase* base)
{
    // The link is cleared because the base goes to the end of the chain. A base must not be in the
    // chain already, or those behind it would be cut off.
    base->SetNext(nullptr);
    if (!m_pBases) {
        m_pBases = base;
        return;
    }
    SBase* b = m_pBases;
    while (b->GetNext())
        b = b->GetNext();
    b->SetNext(base);
}

void SWorld::RemoveBase(SBase* base)
{
    ChainUnlink(&m_pBases, &SBase::m_pNext, base);
}

SBase* SWorld::FindBase(const char* name) const
{
    for (SBase* b = m_pBases; b && name; b = b->GetNext())
        if (strcasecmp(b->GetName(), name) == 0)
            return b;
    return nullptr;
}

SBase* SWorld::FindBaseById(uint32_t id) const
{
    for (SBase* b = m_pBases; b; b = b->GetNext())
        if (b->GetID() == id)
            return b;
    return nullptr;
}

// The world owns the prototype from here on and deletes it in its destructor.
void SWorld::AddAmmoProto(SProjectile* proto)
{
    if (!proto)
        return;
    proto->SetNextProto(nullptr);
    if (!m_pAmmoProtos) {
        m_pAmmoProtos = proto;
    } else {
        SProjectile* p = m_pAmmoProtos;
        while (p->GetNextProto())
            p = p->GetNextProto();
        p->SetNextProto(proto);
    }
    ++m_nAmmoProtoCnt;
}

// The result is the world's own object. HandleWeaponFired clones it instead of launching it, and
// other users must likewise leave it in the chain.
SProjectile* SWorld::FindAmmoProto(uint32_t key) const
{
    for (SProjectile* p = m_pAmmoProtos; p; p = p->GetNextProto())
        if (p->GetKey() == key)
            return p;
    return nullptr;
}

// ---- Map notes --------------------------------------------------------------

void SWorld::AddMapNote(const double& longitude, const double& latitude, const char* text)
{
    // At most WORLD_MAP_NOTE_MAX - 1 notes are held; a further one is dropped.
    if (m_nMapNoteCnt >= WORLD_MAP_NOTE_MAX - 1)
        return;
    SMapNote& n = m_aMapNotes[m_nMapNoteCnt++];
    // Clearing the buffer and copying one character less than its size keeps the text terminated,
    // however long it was; the excess is cut off.
    std::memset(n.text, 0, sizeof(n.text));
    if (text)
        std::strncpy(n.text, text, sizeof(n.text) - 1);
    n.longitude = longitude;
    n.latitude = latitude;
}

void SWorld::RemoveMapNote(const double& longitude, const double& latitude, const char* text)
{
    if (!text)
        return;
    for (int i = 0; i < m_nMapNoteCnt; ++i) {
        const SMapNote& n = m_aMapNotes[i];
        // The coordinates are compared exactly, so callers should pass back the values read from
        // GetMapNotes. Only the first matching note goes.
        if (n.longitude != longitude || n.latitude != latitude || strcasecmp(n.text, text) != 0)
            continue;
        for (int j = i; j < m_nMapNoteCnt - 1; ++j)
            m_aMapNotes[j] = m_aMapNotes[j + 1];
        --m_nMapNoteCnt;
        std::memset(&m_aMapNotes[m_nMapNoteCnt], 0, sizeof(SMapNote));
        return;
    }
}

const SMapNote* SWorld::GetMapNotes(int& count) const
{
    count = m_nMapNoteCnt;
    // This points into the world's own array: RemoveMapNote shifts the entries under it, and it
    // must not be used after the world is gone.
    return m_aMapNotes;
}

// ---- Proximity --------------------------------------------------------------

bool SWorld::FindGroupUnitInRange(SUnitGroup* group, const RVector3& position, SUnit*& unit, float range)
{
    // Only the horizontal distance counts, and the limit itself is outside: with a range of 100,
    // offsets of 60 and 80 give 10000, which is not below 10000. The result is the first unit met,
    // members before child groups, not the nearest. On false, unit is left as it was.
    const double r2 = (double)range * range;
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling()) {
        SObject* body = u->GetPhysicsObject();
        if (!body)
            continue;
        const RVector3& p = body->GetWorldPosition();
        const double dx = (double)p.x - position.x, dz = (double)p.z - position.z;
        if (dx * dx + dz * dz < r2) {
            unit = u;
            return true;
        }
    }
    for (SUnitGroup* c = group->GetFirstChild(); c; c = c->GetNextSibling())
        if (FindGroupUnitInRange(c, position, unit, range))
            return true;
    return false;
}

bool SWorld::IsAlongside(SUnit* a, SUnit* b)
{
    SObject* ba = a->GetPhysicsObject();
    SObject* bb = b->GetPhysicsObject();
    if (!ba || !bb || !ba->GetRenderObject() || !bb->GetRenderObject())
        return false;
    // The drawn hulls' radii decide, not the bodies' bounding spheres.
    const double r = (double)ba->GetRenderObject()->m_fRadius + bb->GetRenderObject()->m_fRadius;
    const RVector3& pa = ba->GetWorldPosition();
    const RVector3& pb = bb->GetWorldPosition();
    const double dx = (double)pb.x - pa.x, dz = (double)pb.z - pa.z;
    // Seen from above, the circles around the two hulls must overlap; merely touching is not
    // enough.
    if (!(r * r > dx * dx + dz * dz))
        return false;
    const double dh
        = std::fabs((double)bb->GetHeading(false) - ba->GetHeading(false)) * 180.0 / 3.1415929794311523;
    if (dh > 10.0)
        return false;
    // The scaled difference in speed may be 2 at most: a difference of 1.0 gives 1.8 and passes,
    // while 1.2 gives 2.16 and fails.
    return std::fabs(((double)bb->GetSpeed() - ba->GetSpeed()) * 1.8) <= 2.0;
}

bool SWorld::FindUnitAlongside(SUnitGroup* group, SUnit* unit, SUnit*& member)
{
    // Only the group's direct members are tried, unlike in FindGroupUnitInRange, which also goes
    // into child groups. The unit itself is passed over, as it would lie alongside itself.
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling())
        if (u != unit && IsAlongside(unit, u)) {
            member = u;
            return true;
        }
    return false;
}

// ---- Player -----------------------------------------------------------------

float SWorld::GetPlayerScale(const SUnit* unit) const
{
    // The scale applies to the player's unit alone; other units, and a null pointer, get the
    // neutral 1.0.
    return (unit && unit == GetPlayerUnit()) ? m_fPlayerScale : 1.0f;
}

bool SWorld::IsFeatureEnabled(const SUnit* unit, uint32_t flag) const
{
    // The mission flags restrict only the player. For other units, or none, each feature counts as
    // enabled.
    if (!unit || unit != GetPlayerUnit())
        return true;
    return (m_nFlags & flag) != 0;
}

// ---- Static lookups -----------------------------------------------------------

uint32_t SWorld::LookUpUnitCategory(const char* keyword)
{
    static const struct
    {
        const char* name;
        uint32_t code;
    } table[] = {
        { "SHIP", UNIT_CAT_SHIP },
        { "SUBMARINE", UNIT_CAT_SUBMARINE },
        { "AIRCRAFT", UNIT_CAT_AIRCRAFT },
        { "EMPLACEMENT", UNIT_CAT_EMPLACEMENT },
        { "VEHICLE", UNIT_CAT_VEHICLE },
        { "PERSONNEL", UNIT_CAT_PERSONNEL },
    };
    for (const auto& row : table)
        if (keyword && strcasecmp(keyword, row.name) == 0)
            return row.code;
    return 0;
}

// Stops the program on an unknown keyword, where LookUpUnitCategory would return 0 and leave the
// decision to the caller.
uint32_t SWorld::GetUnitCategory(const char* keyword)
{
    const uint32_t code = LookUpUnitCategory(keyword);
    if (code == 0)
        FatalError(-1, "return UNIT_CAT_UNKNOWN", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return code;
}

float SWorld::GetDepthFromName(const char* name)
{
    static const struct
    {
        const char* name;
        float depth;
    } table[] = {
        { "Surface", 0.0f },
        { "Periscope", 25.0f },
        { "Shallow", 50.0f },
        { "Intermediate I", 100.0f },
        { "Intermediate II", 200.0f },
        { "Intermediate III", 300.0f },
        { "Intermediate IV", 400.0f },
        { "Intermediate V", 500.0f },
        { "Deep I", 600.0f },
        { "Deep II", 750.0f },
        { "Deep III", 900.0f },
        { "Deep IV", 1050.0f },
        { "Deep V", 1200.0f },
        { "Very Deep", 1400.0f },
    };
    // An unknown or null name gives 0, the same as "Surface", so the result alone does not show
    // whether the name was found.
    for (const auto& row : table)
        if (name && strcasecmp(name, row.name) == 0)
            return row.depth;
    return 0.0f;
}

// ---- Origin -----------------------------------------------------------------

void SWorld::SetOrigin(double longitude, double latitude)
{
    // A latitude beyond a pole is folded back down the other side of the globe: latitude 95 at
    // longitude 30 becomes 85 at -150.
    if (latitude > 90.0 || latitude < -90.0) {
        latitude = latitude > 90.0 ? 180.0 - latitude : -180.0 - latitude;
        longitude += longitude > 0.0 ? -180.0 : 180.0;
    }
    // At the pole itself a degree of longitude has no length, and UpdateOrigin would scale by
    // zero. Stopping at 89.9 keeps that factor above it.
    if (latitude > 89.9)
        latitude = 89.9;
    if (latitude < -89.9)
        latitude = -89.9;
    m_dRequestedLon = longitude;
    m_dRequestedLat = latitude;
}

void SWorld::UpdateOrigin()
{
    // Small shifts are not worth moving the whole frame. The comparison is with the origin in use,
    // not the last request, so slow drift adds up until it passes 0.005 degrees on either axis.
    if (std::fabs(m_dRequestedLon - m_dOriginLon) <= 0.005
        && std::fabs(m_dRequestedLat - m_dOriginLat) <= 0.005)
        return;
    // Moves made since the positions were last read belong to the old frame:
    // they go into the geographic positions before the frame moves, or the
    // re-centring below would undo them.
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (SObject* body = m_aUnitList[i]->GetPhysicsObject())
            body->GetWorldPosition();
    for (SObjectBase* o : m_aObjectList)
        if (o)
            o->GetWorldPosition();
    for (SSystem* s : m_aAlignedSystems)
        for (; s; s = s->GetNext())
            if (s->GetSubObject())
                s->GetSubObject()->GetWorldPosition();
    for (SBase* b = m_pBases; b; b = b->GetNext())
        if (b->m_pObject)
            b->m_pObject->GetWorldPosition();
    m_dOriginLon = m_dRequestedLon;
    m_dOriginLat = m_dRequestedLat;
    // The sine of 90 degrees less the latitude is its cosine: at latitude 60 a degree of longitude
    // is half as long as one of latitude. The new latitude must already be set, and the X origin
    // below needs this result.
    m_dMetresPerDegLon = std::sin(M_PI / 2.0 - m_dOriginLat * M_PI / 180.0) * m_dMetresPerDegLat;
    m_dOriginX = m_dMetresPerDegLon * m_dOriginLon;
    m_dOriginZ = m_dOriginLat * m_dMetresPerDegLat;
    // From here on each holder of local coordinates works them out again in the new frame. All of
    // them must take part, or some would stay offset from the rest by the distance the origin
    // moved.
    for (int i = 0; i < m_nUnitCnt; ++i)
        m_aUnitList[i]->UpdateLocal();
    for (int i = 0; i < m_nGroupCnt; ++i)
        m_aGroupList[i]->UpdateLocal();
    if (g_pEnviroMgr)
        g_pEnviroMgr->OnOriginMoved();
    for (SObjectBase* o : m_aObjectList)
        if (o)
            o->UpdateLocal();
    for (SPlot* p : m_aAlignedPlots)
        if (p)
            p->UpdateLocal();
    for (SSystem* s : m_aAlignedSystems)
        for (; s; s = s->GetNext())
            s->RefreshLocal();
    for (SBase* b = m_pBases; b; b = b->GetNext())
        b->UpdateLocal();
    UpdateUnitObjects(0.0f);
}

void SWorld::UpdateUnitObjects(float dt)
{
    for (int i = 0; i < m_nUnitCnt; ++i) {
        SUnit* u = m_aUnitList[i];
        SObject* body = u->GetPhysicsObject();
        if (!body)
            continue;
        // This comes before the flag test, so a move marked by the update is drawn in the same
        // pass.
        if (u->IsBothControlFlags())
            body->UpdateNow();
        if (body->GetFlags() & OBJ_FLAG_RENDER_MOVED)
            body->UpdateRenderObject(dt);
        const uint32_t category = u->GetCategory() & UNIT_CAT_MASK;
        // Wanted only for ships and submarines that are drawn, and only when a scene exists.
        if (body->GetRenderObject() && (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE))
            if (SUnitScene* scene = SUnit::GetScene())
                scene->UpdateEffects(body->GetRenderObject());
    }
}

// ---- Clock ------------------------------------------------------------------

float SWorld::GetTimeStep() const
{
    const float base = m_aPeriods[0];
    const int c = m_nCurCompression;
    // Up to compression 8 the step stays at its base. From there to 32 it grows by an eighth of
    // the compression, so 16 doubles it and 32 makes it four times as long. Above 32 the full
    // factor applies: 64 gives 64 times the base.
    if (c <= 8)
        return base;
    if (c <= 32)
        return base * (float)c / 8.0f;
    return base * (float)c;
}

float SWorld::GetSlowUpdateInterval() const
{
    const float s = GetTimeStep();
    // Slow updates come at least half a second apart: a step of 0.1 gives 0.5. A step longer than
    // that sets the interval itself, since nothing can run more often than the clock advances.
    return s > 0.5f ? s : 0.5f;
}

float SWorld::GetAIUpdateInterval() const
{
    const float s = GetTimeStep();
    // The same rule as for slow updates, with a lower floor of 0.1.
    return s > 0.1f ? s : 0.1f;
}
