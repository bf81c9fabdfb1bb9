/*
 * Keeps a commander's contacts in linked lists by kind and derives targets and a state word from
 * them. A sighting enters through AddContact, which refreshes or creates a record, settles friend
 * or foe and hands the result to the commander above, where the same steps run again on a separate
 * record. Appraise rebuilds part of the state word when its timer allows: a unit asks its
 * batteries, while a group sums up what its members' situations hold at that moment. Save and Load
 * must agree word for word on the order of the block.
 */
#include "ai/AITacSit.h"

#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AISupport.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <new>

namespace {

// Without a world the time is 0, so a contact made then carries the stamp 0.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// The tactical situation of the commander of a unit's AI.
AITacSit* SituationOf(SUnit* unit)
{
    // A missing unit, AI or commander, or a commander of another type, ends in null here, and the
    // callers skip that unit.
    AIObject* ai = unit ? unit->GetAIObject() : nullptr;
    AICommander* c = ai ? dynamic_cast<AICommander*>(ai->GetCommander()) : nullptr;
    return c ? &c->GetTacSit() : nullptr;
}

// Words of one contact in the state block.
constexpr int CONTACT_WORDS = 12;

} // namespace

// ---------------------------------------------------------------- contact

void AITacContact::UpdateRange(float range, bool accumulate)
{
    // The negated test also catches NaN, which fails every comparison, so such a range becomes 0.
    if (!(range > 0.0f))
        range = 0.0f;
    // Near only shrinks and far only grows here: after a reset to near 1000000 and far 0, reports
    // of 8000 and 12000 leave near 8000 and far 12000.
    if (accumulate) {
        // A group's members see the contact from different places.
        if (range < m_fNearRange)
            m_fNearRange = range;
        if (range > m_fFarRange)
            m_fFarRange = range;
    } else {
        m_fNearRange = m_fFarRange = range;
    }
}

// ---------------------------------------------------------------- situation

AITacSit::AITacSit(AICommander* owner)
    : m_pOwner(owner)
{
    m_appraisal.Set(30.0f);
}

// The contacts belong to this object and go with it; the owner is merely pointed to and is left
// alone.
AITacSit::~AITacSit()
{
    Clear();
}

void AITacSit::Clear()
{
    for (AITacContact*& head : m_apLists) {
        if (head) {
            head->DeleteChain();
            delete head;
        }
        // head is a reference to the array slot, so this empties the list itself and a second
        // Clear finds nothing to free.
        head = nullptr;
    }
}

int AITacSit::ListForKind(int kind)
{
    if (kind >= 1 && kind <= 6)
        return 1;
    if (kind >= 7 && kind <= 11)
        return 7;
    if (kind == 18)
        return 18;
    // Kinds such as 0 or 12 end here, and AddContact turns them away on this result.
    return -1;
}

int AITacSit::CountContacts() const
{
    int n = 0;
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next())
            ++n;
    return n;
}

AITacContact* AITacSit::FindInList(int list, int32_t unitId) const
{
    for (AITacContact* c = GetList(list); c; c = c->Next())
        if (c->m_nUnitId == unitId)
            return c;
    return nullptr;
}

void AITacSit::Append(int list, AITacContact* c)
{
    // The new contact may carry the id last removed, so RemoveUnit has to search the lists again
    // from now on.
    m_bRemovedIdGone = false;
    if (!m_apLists[list])
        m_apLists[list] = c;
    else
        m_apLists[list]->Append(c);
}

// Walks by the address of each link instead of by node, so taking out the head and taking out a
// later contact are the same write.
template <class Pred> void AITacSit::DeleteWhere(Pred pred)
{
    for (AITacContact*& head : m_apLists) {
        AITacContact** link = &head;
        while (*link) {
            AITacContact* c = *link;
            if (pred(c)) {
                *link = c->Next();
                // The successor must already be stored in the link before this, because clearing
                // the links loses it.
                c->ClearLinks();
                delete c;
            } else {
                // Moves on only when nothing was removed; after a removal the link already names
                // the next contact to test.
                link = reinterpret_cast<AITacContact**>(&c->m_pNext);
            }
        }
    }
}

void AITacSit::Trace(const char* text) const
{
    if (m_pOwner && (m_pOwner->m_uOptions & 1u))
        LogPrintf("%s", text);
}

float AITacSit::RulesWeight(int kind) const
{
    AIOrderROE* roe
        = m_pOwner ? dynamic_cast<AIOrderROE*>(m_pOwner->GetOrders().FindSetting(ORDER_KIND_ROE)) : nullptr;
    // Without an owner or a matching order setting, this default-built order supplies the weight.
    AIOrderROE none;
    return (roe ? roe : &none)->RulesWeight(kind, 2);
}

// The enemy and neutral branches only add flags, so a caller that changes an earlier verdict has
// to take the old flag off itself, as Resolve does for neutral.
void AITacSit::ResolveFof(AITacContact* c, int fof)
{
    c->m_nFof = fof;
    switch (fof) {
    case TAC_FOF_FRIENDLY:
        c->m_uFlags = (c->m_uFlags | TAC_FRIENDLY | TAC_FOF_RESOLVED) & ~TAC_ENEMY_PENDING;
        break;
    // The limit is inclusive: 40000 resolves at once, 40001 stays pending. TAC_ENEMY is set either
    // way, so ListTargets offers a pending enemy too.
    case TAC_FOF_ENEMY:
        // An enemy beyond 40 km stays pending until it comes nearer.
        if (c->m_fNearRange <= ENEMY_RESOLVE_RANGE) {
            c->m_uFlags |= TAC_ENEMY | TAC_FOF_RESOLVED;
            Trace("Just resolved FOF in range\n");
        } else {
            c->m_uFlags |= TAC_ENEMY | TAC_ENEMY_PENDING;
            Trace("Just resolved FOF, NOT in range\n");
        }
        break;
    case TAC_FOF_NEUTRAL:
        c->m_uFlags |= TAC_NEUTRAL | TAC_FOF_RESOLVED;
        break;
    default:
        c->m_uFlags |= TAC_FOF_RESOLVED;
        break;
    }
}

// Needs the near range refreshed beforehand. An enemy first seen by a unit at 52000 is pending; a
// later report at 38000 swaps that flag for the resolved one.
void AITacSit::CheckPending(AITacContact* c)
{
    if ((c->m_uFlags & TAC_ENEMY_PENDING) && c->m_fNearRange <= ENEMY_RESOLVE_RANGE) {
        c->m_uFlags = (c->m_uFlags & ~TAC_ENEMY_PENDING) | TAC_FOF_RESOLVED;
        if (c->m_uFlags & TAC_REPORTED)
            Trace("Resolved FOF now in range!\n");
    }
}

void AITacSit::UpdateNearestEnemy(float range, int32_t unitId)
{
    // An id of -1 or a negative range means no enemy is held. The range does not grow between
    // resets: if the holder moves from 9000 out to 15000, 9000 stays until ResetEngagement.
    if (m_nNearestEnemyId == -1 || m_fNearestEnemyRange < 0.0f || range <= m_fNearestEnemyRange) {
        m_fNearestEnemyRange = range;
        m_nNearestEnemyId = unitId;
    }
}

// A first report of fof on a contact, or a change of it.
void AITacSit::Resolve(AITacContact* c, int fof)
{
    // An unknown contact can take any verdict and a neutral one can turn enemy. Friendly stays
    // friendly, an enemy is not downgraded, and a report of unknown changes nothing.
    if (c->m_nFof == TAC_FOF_UNKNOWN) {
        if (fof == TAC_FOF_FRIENDLY || fof == TAC_FOF_NEUTRAL) {
            ResolveFof(c, fof);
        } else if (fof == TAC_FOF_ENEMY) {
            ResolveFof(c, fof);
            UpdateNearestEnemy(c->m_fNearRange, c->m_nUnitId);
            m_uState |= TACSIT_ENGAGED;
        }
    } else if (c->m_nFof == TAC_FOF_ENEMY && fof == TAC_FOF_ENEMY) {
        UpdateNearestEnemy(c->m_fNearRange, c->m_nUnitId);
        m_uState |= TACSIT_ENGAGED;
    } else if (c->m_nFof == TAC_FOF_NEUTRAL && fof == TAC_FOF_ENEMY) {
        UpdateNearestEnemy(c->m_fNearRange, c->m_nUnitId);
        // ResolveFof would leave this flag standing, and the contact would then count as neutral
        // and enemy at once.
        c->m_uFlags &= ~TAC_NEUTRAL;
        ResolveFof(c, fof);
    }
}

// Returns the record, or null when the kind has no list or an entry of list 0 used up the report.
// A repeat sighting updates range, time, weight and verdict in place, but keeps the kind, class
// and seen flag of the first: a contact added as kind 3 and reported again as 5 remains 3.
AITacContact* AITacSit::AddContact(int32_t unitId, bool seen, int kind, int fof, bool submerged, float range)
{
    const int list = ListForKind(kind);
    if (list < 0)
        return nullptr;
    // Ids waiting in list 0 are skipped once.
    for (AITacContact** link = &m_apLists[0]; *link;
         link = reinterpret_cast<AITacContact**>(&(*link)->m_pNext)) {
        AITacContact* skip = *link;
        if (skip->m_nUnitId == unitId) {
            *link = skip->Next();
            skip->ClearLinks();
            delete skip;
            return nullptr;
        }
    }
    const bool accumulate = (m_uState & TACSIT_GROUP) != 0;
    if (AITacContact* c = FindInList(list, unitId)) {
        c->UpdateRange(range, accumulate);
        c->m_fTime = Now();
        c->m_fRulesWeight = RulesWeight(c->m_nKind);
        // A contact of kind 6 that is still new keeps its verdict and is not passed up; this holds
        // until ResetEngagement drops TAC_NEW.
        if (!(c->m_nKind == 6 && (c->m_uFlags & TAC_NEW))) {
            CheckPending(c);
            Resolve(c, fof);
            ReportUp(c);
        }
        // The exclusive-or is right only because the stored bit is known to differ here. The
        // changed flag then stays until ResetEngagement.
        if (c->m_nKind == 6 && ((c->m_uFlags & TAC_SUBMERGED) != 0) != submerged)
            c->m_uFlags = (c->m_uFlags ^ TAC_SUBMERGED) | TAC_SUBMERGED_CHANGED;
        return c;
    }
    // The nothrow form reports failure as null, which the check below relies on; plain new would
    // throw instead.
    AITacContact* c = new (std::nothrow) AITacContact();
    if (c == NULL)
        FatalError(-1, "(pNew==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    c->m_nUnitId = unitId;
    c->m_nKind = kind;
    c->m_fTime = Now();
    c->m_fRulesWeight = RulesWeight(kind);
    // Sets both ends to the first range, even in a group, and must precede Resolve, which measures
    // the near range against the 40 km limit.
    c->UpdateRange(range, false);
    // A plain assignment, so it has to come before Resolve adds the verdict flags.
    c->m_uFlags = TAC_NEW | (seen ? TAC_SEEN : 0u);
    Resolve(c, fof);
    c->m_uFlags = (c->m_uFlags & ~(TAC_REPORTED | 0x4u)) | TAC_CREATED;
    // Kind 6 alone gets class 16. Otherwise kind 4 gives 1, kind 9 gives 2 and kind 18 gives 0.
    if (kind == 6) {
        c->m_nClass = 16;
        if (submerged)
            c->m_uFlags |= TAC_SUBMERGED;
    } else {
        c->m_nClass = list == 7 ? 2 : list == 1 ? 1 : 0;
    }
    ReportUp(c);
    Append(list, c);
    return c;
}

AITacContact* AITacSit::AddContactFor(SContact* contact, bool seen, int kind, int fof, float range)
{
    if (!contact)
        return nullptr;
    // An id that remains -1 marks a contact Save will leave out of the state block.
    int32_t id = -1;
    contact->GetUnitId(&id);
    bool submerged = false;
    contact->IsSubmerged(&submerged);
    return AddContact(id, seen, kind, fof, submerged, range);
}

AITacContact* AITacSit::AddFromRecord(const AITacContact* c)
{
    if (!c)
        return nullptr;
    // Only the near range travels; the receiver builds its far range from the reports it gets. It
    // also judges pending enemies anew from the verdict, as the flags are not copied.
    return AddContact(c->m_nUnitId, (c->m_uFlags & TAC_SEEN) != 0, c->m_nKind, c->m_nFof,
        (c->m_uFlags & TAC_SUBMERGED) != 0, c->m_fNearRange);
}

void AITacSit::ReportUp(const AITacContact* c)
{
    AICommander* up = m_pOwner ? dynamic_cast<AICommander*>(m_pOwner->GetCommander()) : nullptr;
    // AddContact on the upper situation calls ReportUp in turn, so a report climbs the whole
    // chain. The comparison stops a commander that is its own superior from recursing without end.
    if (up && &up->GetTacSit() != this)
        up->GetTacSit().AddFromRecord(c);
}

AITacContact* AITacSit::FindContact(int32_t unitId, bool throughPlot) const
{
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next()) {
            if (!throughPlot) {
                if (c->m_nUnitId == unitId)
                    return c;
                continue;
            }
            SPlot* plot = m_pOwner ? m_pOwner->GetOwnPlot() : nullptr;
            SContact* pc = plot ? plot->FindContactByUnitId(c->m_nUnitId, 0) : nullptr;
            // With throughPlot the id comes from the contact the owner's plot holds, not from the
            // stored record. Without an owner, a plot or a plot contact, nothing matches.
            int32_t id = -1;
            if (pc && (pc->GetUnitId(&id), id == unitId))
                return c;
        }
    return nullptr;
}

bool AITacSit::FindNearestEnemy(int32_t* unitId, float* range, int list) const
{
    // A list of 0 means every list, so list 0 cannot be searched by itself. On failure both
    // outputs are left untouched.
    const AITacContact* best = nullptr;
    for (int l = 0; l < LIST_COUNT; ++l) {
        if (list != 0 && l != list)
            continue;
        // ResetEngagement puts the near range at 1000000, which the 100 km limit shuts out, so an
        // enemy counts again only after a new sighting. Contacts marked high are passed over, and
        // on a tie the first found wins.
        for (AITacContact* c = m_apLists[l]; c; c = c->Next())
            if ((c->m_uFlags & TAC_ENEMY) && !(c->m_uFlags & TAC_MARK_HIGH) && c->m_fNearRange < 100000.0f
                && (!best || c->m_fNearRange < best->m_fNearRange))
                best = c;
    }
    if (!best)
        return false;
    if (unitId)
        *unitId = best->m_nUnitId;
    if (range)
        *range = best->m_fNearRange;
    return true;
}

void AITacSit::ListTargets(int32_t* ids, int* count) const
{
    if (!count)
        return;
    AIRankTable table;
    // Contacts blanked to id 0 must stay out, because the loop below takes 0 as the end of the
    // table.
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next())
            if ((c->m_uFlags & TAC_ENEMY) && c->m_nUnitId != 0)
                table.Insert(c->m_nUnitId, c->m_fRulesWeight, c->m_fNearRange);
    const bool unitOwner = !(m_uState & TACSIT_GROUP);
    SPlot* plot = unitOwner && m_pOwner ? m_pOwner->GetOwnPlot() : nullptr;
    int given = 0;
    // The room limits ids given, not entries tried: with room for one and a top entry the unit's
    // plot lacks, the second entry is given.
    for (int i = 0; i < AIRankTable::SIZE && given < *count; ++i) {
        const int32_t id = table.GetId(i);
        if (id == 0)
            break;
        if (unitOwner) {
            // A unit fires only at what its own plot holds and still counts.
            SContact* pc = plot ? plot->FindContactByUnitId(id, 0) : nullptr;
            if (!pc || (pc->m_uFlags & 0x20000u))
                continue;
        }
        if (ids)
            ids[given] = id;
        ++given;
    }
    *count = given;
}

int32_t AITacSit::TopTarget() const
{
    if (!m_pOwner)
        return -1;
    // Starting from this situation makes a commander without a superior its own top. The climb
    // also ends at a superior of another type or one that leads back to itself.
    const AITacSit* top = this;
    for (AIObject* up = m_pOwner->GetCommander(); up; up = up->GetCommander()) {
        AICommander* c = dynamic_cast<AICommander*>(up);
        if (!c || &c->GetTacSit() == top)
            break;
        top = &c->GetTacSit();
    }
    int32_t id = 0;
    // Goes in as the room for one id and comes back as the number given, so 0 means no target.
    int n = 1;
    top->ListTargets(&id, &n);
    return n > 0 ? id : 0;
}

// Tries three things in order: a slot with the same code, which keeps its old value; a slot of the
// same family, which is overwritten; then a free slot. False means that no slot fitted.
bool AITacSit::AddTarget(int32_t code, int32_t value)
{
    for (auto& t : m_aTargets)
        if (t[0] == code)
            return true;
    // Codes that differ only in the low eight bits share a slot: 514 (0x202) replaces 513 (0x201),
    // while 257 (0x101) needs its own.
    for (auto& t : m_aTargets)
        if (t[0] != 0 && ((uint32_t)t[0] & ~0xFFu) == ((uint32_t)code & ~0xFFu)) {
            t[0] = code;
            t[1] = value;
            return true;
        }
    // Looked for last, so that this method does not give one family a second slot.
    for (auto& t : m_aTargets)
        if (t[0] == 0) {
            t[0] = code;
            t[1] = value;
            t[2] = 0;
            return true;
        }
    return false;
}

void AITacSit::MarkUnit(bool both, float value, int32_t unitId)
{
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next()) {
            if (c->m_nUnitId != unitId)
                continue;
            // Clearing first means that a call with both false and a value of 0.4 or more simply
            // takes the marks off. A high mark hides the contact from FindNearestEnemy.
            c->m_uFlags &= ~(TAC_MARK_LOW | TAC_MARK_HIGH);
            if (both)
                c->m_uFlags |= TAC_MARK_LOW | TAC_MARK_HIGH;
            else if (value < 0.4f)
                c->m_uFlags |= TAC_MARK_LOW;
        }
}

void AITacSit::RemoveUnit(int32_t unitId)
{
    if (m_bRemovedIdGone && m_nRemovedId == unitId)
        return;
    DeleteWhere([unitId](const AITacContact* c) { return c->m_nUnitId == unitId; });
    // Noted even when nothing was found, so that repeats for this id return at once until a
    // contact is added or blanked.
    m_nRemovedId = unitId;
    m_bRemovedIdGone = true;
}

void AITacSit::Purge(float age)
{
    const float now = Now();
    // The age must be exceeded: with an age of 60, a contact stamped 100 survives at time 160 and
    // goes at 161.
    DeleteWhere([now, age](const AITacContact* c) { return now - c->m_fTime > age; });
}

void AITacSit::BlankMissing(SPlot* plot)
{
    if (!plot)
        return;
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next())
            if (c->m_nUnitId != 0 && !plot->FindContactByUnitId(c->m_nUnitId, 0)) {
                // The record stays linked, with its flags and ranges; id 0 is what makes
                // ListTargets pass over it.
                c->m_nUnitId = 0;
                c->m_nKind = 0;
                // Id 0 is held again.
                m_bRemovedIdGone = false;
            }
}

void AITacSit::ResetEngagement()
{
    m_fNearestEnemyRange = -1.0f;
    m_nNearestEnemyId = -1;
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next()) {
            // The verdict in m_nFof and the enemy, neutral and friendly flags are kept; what goes
            // are the marks of the round just ended.
            c->m_uFlags &= ~(TAC_FOF_RESOLVED | 0x200u | TAC_SUBMERGED_CHANGED);
            // TAC_KEEP_NEW buys one more round: the first reset removes it and leaves TAC_NEW, the
            // second removes TAC_NEW.
            if (c->m_uFlags & TAC_KEEP_NEW)
                c->m_uFlags &= ~TAC_KEEP_NEW;
            else
                c->m_uFlags &= ~TAC_NEW;
            // These limits let the next report set both ends even when a group accumulates: a
            // sighting at 15000 makes near and far 15000.
            c->m_fFarRange = 0.0f;
            c->m_fNearRange = 1000000.0f;
        }
}

void AITacSit::StartLowAmmoTimer()
{
    // AppraiseGroup waits for this timer before setting the flag again; AppraiseUnit does not look
    // at it.
    m_lowAmmo.Set(60.0f);
    m_uState &= ~TACSIT_AMMO_LOW;
}

bool AITacSit::Appraise()
{
    if (!m_pOwner || !m_appraisal.Check())
        return false;
    m_appraisal.Set(30.0f);
    m_nMembers = 0;
    m_aBatteryTargets[0] = m_aBatteryTargets[1] = m_aBatteryTargets[2] = 0;
    // Clears bits 2 to 7, the findings on land, ammunition, losses and engagement. The group and
    // unit bits and TACSIT_NO_LAND_MESSAGE lie outside the mask and survive.
    m_uState &= ~0xFCu;
    for (AITacContact* head : m_apLists)
        for (AITacContact* c = head; c; c = c->Next()) {
            // The appraisals below only add to these counters, so they must start from 0 each
            // time.
            c->m_aCounters[0] = c->m_aCounters[1] = c->m_aCounters[2] = 0;
            c->m_uFlags &= ~(TAC_BATTERY_ON | 0x38000000u);
        }
    return (m_uState & TACSIT_GROUP) ? AppraiseGroup() : AppraiseUnit();
}

bool AITacSit::AppraiseUnit()
{
    AIUnit* ai = m_pOwner->GetUnitAI();
    SUnit* unit = ai ? ai->GetUnit() : nullptr;
    // Appraise has already wiped the old findings, so a dead unit is left with no members and no
    // battery targets.
    if (!unit || unit->GetIntegrity() == 0.0f)
        return false;
    m_nMembers = 1;
    // Land within 5 km ahead (the probe reaches 20 km).
    if (ai->LandAheadFactor(10.0f) > 0.75f)
        m_uState |= TACSIT_LAND_AHEAD;
    for (int b = 0; b < 3; ++b) {
        int32_t target = 0, engaged = 0;
        // Slots 0, 1 and 2 are asked for as batteries 2, 3 and 4.
        const float left = ai->QueryBattery(&target, &engaged, b + 2, 5);
        if (target > 0)
            m_aBatteryTargets[b] = target;
        // Ammunition is judged only for an engaged battery, and one is enough to set a flag: 0.1
        // left sets LOW alone, 0.01 sets LOW and SPENT.
        if (engaged) {
            if (left < 0.2f)
                m_uState |= TACSIT_AMMO_LOW;
            if (left < 0.02f)
                m_uState |= TACSIT_AMMO_SPENT;
            if (AITacContact* c = FindContact(target, false)) {
                ++c->m_aCounters[b];
                c->m_uFlags |= TAC_BATTERY_ON;
            }
        }
        if (target > 0)
            m_uState |= TACSIT_ENGAGED;
    }
    return true;
}

bool AITacSit::AppraiseGroup()
{
    SUnitGroup* group = m_pOwner->GetGroup();
    if (!group)
        return false;
    int alive = 0, lost = 0, spent = 0, low = 0;
    // The group walk keeps its place in these two cursors; the later walks reuse them by starting
    // again with GetFirstUnit.
    SUnit* cursor = nullptr;
    SUnitGroup* groupCursor = nullptr;
    for (SUnit* u = group->GetFirstUnit(cursor, groupCursor); u;
         u = group->GetNextUnit(cursor, groupCursor)) {
        if (u->GetIntegrity() == 0.0f) {
            ++lost;
            continue;
        }
        // Counted before the situation is looked up, so a living member without one still weighs
        // in the shares below.
        ++alive;
        const AITacSit* member = SituationOf(u);
        if (!member)
            continue;
        const uint32_t s = member->m_uState;
        // One member is enough to pass these two findings to the group, whereas ammunition is
        // counted and needs a share of the members.
        m_uState |= s & (TACSIT_LAND_AHEAD | TACSIT_ENGAGED);
        if (s & TACSIT_AMMO_SPENT)
            ++spent;
        if (s & TACSIT_AMMO_LOW)
            ++low;
    }
    m_nMembers = alive;
    // Spent needs more than a quarter of the living, low more than half: with 8 alive, 3 spent (12
    // > 8) or 5 low (10 > 8) suffice, while 2 or 4 do not. Multiplying avoids the rounding of
    // integer division, and with none alive neither flag is set.
    if (spent * 4 > alive)
        m_uState |= TACSIT_AMMO_SPENT;
    if (low * 2 > alive && m_lowAmmo.IsDue())
        m_uState |= TACSIT_AMMO_LOW;
    if (lost > alive)
        m_uState |= TACSIT_LOSSES;
    // How many members have each target of the table under their guns.
    for (const auto& t : m_aTargets) {
        const int32_t code = t[0];
        // These codes count members by the target of battery slot 0, the next two by slot 2. Other
        // codes, including the 0 of a free slot, are skipped.
        const bool main = code == 257 || code == 513 || code == 514;
        const bool third = code == 1025 || code == 1026;
        if (!main && !third)
            continue;
        for (SUnit* u = group->GetFirstUnit(cursor, groupCursor); u;
             u = group->GetNextUnit(cursor, groupCursor)) {
            const AITacSit* member = u->GetIntegrity() != 0.0f ? SituationOf(u) : nullptr;
            if (!member || member->m_aBatteryTargets[0] <= 0)
                continue;
            const int32_t id = main ? member->m_aBatteryTargets[0] : member->m_aBatteryTargets[2];
            if (AITacContact* c = FindContact(id, false))
                ++c->m_aCounters[main ? 0 : 2];
        }
    }
    if ((m_uState & TACSIT_LAND_AHEAD) && !(m_uState & TACSIT_NO_LAND_MESSAGE))
        m_pOwner->OnMessage((intptr_t)this, AIMSG_LAND_AHEAD, 1);
    return true;
}

// ---------------------------------------------------------------- state block

int AITacSit::Save(PFile* file) const
{
    // Timers are stored as the time left, which Load hands back through Restore.
    const float appraisal = m_appraisal.Remaining();
    const float low = m_lowAmmo.Remaining();
    int n = WriteBigEndian32(file, &appraisal);
    n += WriteBigEndian32(file, &low);
    n += WriteBigEndian32(file, m_uState);
    n += WriteBigEndian32(file, m_nMembers);
    for (int32_t id : m_aBatteryTargets)
        n += WriteBigEndian32(file, id);
    for (const auto& t : m_aTargets)
        for (int32_t w : t)
            n += WriteBigEndian32(file, w);
    for (AITacContact* head : m_apLists) {
        // Exactly the contacts counted here follow.
        int32_t count = 0;
        for (AITacContact* c = head; c; c = c->Next())
            if (c->m_nUnitId >= 0)
                ++count;
        n += WriteBigEndian32(file, count);
        for (AITacContact* c = head; c; c = c->Next()) {
            // Must be the same test as in the count above, or Load would take the middle of a
            // contact for the next count.
            if (c->m_nUnitId < 0)
                continue;
            // Twelve words of four bytes per contact, in the order Load reads them. A change here
            // needs the same change there and in CONTACT_WORDS.
            n += WriteBigEndian32(file, c->m_uFlags);
            n += WriteBigEndian32(file, c->m_nClass);
            n += WriteBigEndian32(file, c->m_nFof);
            n += WriteBigEndian32(file, &c->m_fTime);
            n += WriteBigEndian32(file, &c->m_fRulesWeight);
            n += WriteBigEndian32(file, &c->m_fFarRange);
            n += WriteBigEndian32(file, &c->m_fNearRange);
            for (int32_t k : c->m_aCounters)
                n += WriteBigEndian32(file, k);
            n += WriteBigEndian32(file, c->m_nKind);
            n += WriteBigEndian32(file, c->m_nUnitId);
        }
    }
    return n;
}

int AITacSit::Load(PFile* file)
{
    // The old contacts have to go first, because Append below would add the loaded ones behind
    // them.
    Clear();
    float appraisal = 0.0f, low = 0.0f;
    int n = ReadBigEndian(file, &appraisal);
    n += ReadBigEndian(file, &low);
    n += ReadBigEndian(file, &m_uState);
    n += ReadBigEndian(file, &m_nMembers);
    for (int32_t& id : m_aBatteryTargets)
        n += ReadBigEndian(file, &id);
    for (auto& t : m_aTargets)
        for (int32_t& w : t)
            n += ReadBigEndian(file, &w);
    // The lists are already empty at this point, so returning needs no further Clear, though the
    // state word and targets have been overwritten.
    if (!std::isfinite(appraisal) || !std::isfinite(low)) {
        STATE_READ_FAULT(file, "tactical situation timers");
        return -1;
    }
    // Timers that were not running stay stopped.
    m_appraisal.Restore(appraisal);
    m_lowAmmo.Restore(low);
    for (int list = 0; list < LIST_COUNT; ++list) {
        int32_t count = 0;
        n += ReadBigEndian(file, &count);
        // Bounds the count before anything is allocated: a contact takes 48 bytes, so 480 bytes
        // left allow at most 10.
        if (count < 0 || (uint32_t)count > StateBytesLeft(file) / (4 * CONTACT_WORDS)) {
            STATE_READ_FAULT(file, "tactical contact count");
            Clear();
            return -1;
        }
        for (int32_t i = 0; i < count; ++i) {
            AITacContact* c = new (std::nothrow) AITacContact();
            if (c == NULL)
                FatalError(-1, "(pNew==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            n += ReadBigEndian(file, &c->m_uFlags);
            n += ReadBigEndian(file, &c->m_nClass);
            n += ReadBigEndian(file, &c->m_nFof);
            n += ReadBigEndian(file, &c->m_fTime);
            n += ReadBigEndian(file, &c->m_fRulesWeight);
            n += ReadBigEndian(file, &c->m_fFarRange);
            n += ReadBigEndian(file, &c->m_fNearRange);
            for (int32_t& k : c->m_aCounters)
                n += ReadBigEndian(file, &k);
            n += ReadBigEndian(file, &c->m_nKind);
            n += ReadBigEndian(file, &c->m_nUnitId);
            const bool finite = std::isfinite(c->m_fTime) && std::isfinite(c->m_fRulesWeight)
                && std::isfinite(c->m_fFarRange) && std::isfinite(c->m_fNearRange);
            // Linked in before it is checked, so that the Clear on failure frees this contact
            // along with the earlier ones.
            Append(list, c);
            // Save leaves out negative ids, so one found here means the block is damaged.
            if (!finite || c->m_nUnitId < 0 || StateReadFailed(file)) {
                STATE_READ_FAULT(file, "tactical contact");
                Clear();
                return -1;
            }
        }
    }
    // A block cut short reads as zeros past its end.
    if (StateReadFailed(file)) {
        Clear();
        return -1;
    }
    return n;
}
