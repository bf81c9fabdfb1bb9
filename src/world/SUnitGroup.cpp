/*
 * Keeps units and subgroups in a tree of linked chains and passes events, orders and coordinate
 * updates through it. Units hang on a group by their sibling link and point back to it, so joining
 * and leaving must go through the group's own methods to keep chain, count and back pointer in
 * step. Events for the units are first handed up to the top group, which then walks its members
 * with a pair of cursors. Changes to units or subgroups mark the group dirty. A group owns its
 * subgroups, its commander and its plot, and destroying it destroys its units too.
 */
#include "world/SUnitGroup.h"

#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "engine/TChain.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The fastest a unit can go: what its propulsion gives at full throttle, else
// its rated maximum.
float BestSpeed(SUnit* unit)
{
    if (SSystem* p = unit->GetPropulsion())
        return static_cast<SPropulsion*>(p)->ThrottleToSpeed(1.0f);
    return unit->m_fMaxSpeed;
}

} // namespace

SUnitGroup::SUnitGroup() = default;

SUnitGroup::SUnitGroup(int32_t category, const char* name, int32_t id, int32_t side, bool bCreatePlot)
    : m_nCategory(category)
    , m_nID(id)
    , m_nSide(side)
{
    // At most one byte less than the buffer is copied. strncpy adds no terminator to a longer
    // name, so the last byte has to be zero beforehand.
    if (name)
        std::strncpy(m_szName, name, sizeof(m_szName) - 1);
    // A group gets a plot of its own only if the world has none for its alignment yet.
    if (bCreatePlot && !(g_pWorld && g_pWorld->GetAlignedPlot(GetAlignment()))) {
        m_pPlot = new SPlot(nullptr);
        m_pPlot->SetOwnerGroup(this);
        m_pPlot->SetAlignment(GetAlignment());
        m_pPlot->Reset();
    }
}

// Copies the group's own values, its subgroups and its plot, but not its units, commander or
// command unit. The copy points to the same parent as the original without being in that parent's
// chain; whoever wants it there must add it.
SUnitGroup::SUnitGroup(const SUnitGroup& o)
    : m_nCategory(o.m_nCategory)
    , m_nID(o.m_nID)
    , m_uFlags(o.m_uFlags)
    , m_pParent(o.m_pParent)
    , m_nSide(o.m_nSide)
    , m_fEntryTime(o.m_fEntryTime)
    , m_fEntryInterval(o.m_fEntryInterval)
    , m_centroid(o.m_centroid)
    , m_fRadius(o.m_fRadius)
    , m_fDetectionRange(o.m_fDetectionRange)
    , m_refPos(o.m_refPos)
    , m_vVelocity(o.m_vVelocity)
    , m_fCourse(o.m_fCourse)
    , m_fOrderedSpeed(o.m_fOrderedSpeed)
    , m_fSpeed(o.m_fSpeed)
    , m_fTopSpeed(o.m_fTopSpeed)
    , m_fLastPositionTime(o.m_fLastPositionTime)
{
    std::memcpy(m_szName, o.m_szName, sizeof(m_szName));
    // Each subgroup is copied recursively, and AddChildGroup then replaces the parent pointer
    // taken from the original with this group.
    for (SUnitGroup* c = o.m_pFirstChild; c; c = c->m_pNextSibling)
        AddChildGroup(new SUnitGroup(*c));
    if (o.m_pPlot && g_pWorld) {
        m_pPlot = (SPlot*)g_pWorld->CloneSystem(o.m_pPlot, nullptr);
        m_pPlot->SetOwnerGroup(this);
    }
}

SUnitGroup* SUnitGroup::Clone()
{
    return new SUnitGroup(*this);
}

SUnitGroup::~SUnitGroup()
{
    // The child is unhooked before it is deleted, so its destructor runs without a way up into
    // this half-destroyed group.
    while (m_pFirstChild) {
        SUnitGroup* c = m_pFirstChild;
        m_pFirstChild = c->m_pNextSibling;
        c->m_pParent = nullptr;
        delete c;
    }
    while (m_pFirstUnit) {
        SUnit* u = m_pFirstUnit;
        SUnit* next = u->m_pSibling;
        if (g_pWorld) {
            g_pWorld->DestroyUnit(u);
        } else {
            RemoveUnit(u);
            delete u;
        }
        // DestroyUnit takes the unit out of its group; a unit that was not
        // linked back to us is stepped over (it is gone, so its link is read
        // before).
        if (m_pFirstUnit == u)
            m_pFirstUnit = next;
    }
    // The commander goes last: the members' crews and the subgroups'
    // commanders answer to it, and the units leaving still send it news.
    delete m_pCommander;
    // HandleEvent tests this pointer, so news that still arrives while the plot is deleted is
    // ignored.
    m_pCommander = nullptr;
    delete m_pPlot;
}

void SUnitGroup::HandleEvent(void* sender, uint32_t id, intptr_t data)
{
    if (m_pCommander)
        m_pCommander->OnMessage((intptr_t)sender, id, data);
}

// A call on a subgroup is handed to the top group, so it makes no difference which group of the
// tree is asked. The event goes to the units' AI; SendToUnits takes the same path but calls the
// units' own handlers.
void SUnitGroup::SendEventToUnits(void* sender, uint32_t id, intptr_t data)
{
    if (m_pParent) {
        GetTopGroup()->SendEventToUnits(sender, id, data);
        return;
    }
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        u->SendToAI(sender, id, data);
}

void SUnitGroup::SendToUnits(void* sender, uint32_t id, intptr_t data)
{
    if (m_pParent) {
        GetTopGroup()->SendToUnits(sender, id, data);
        return;
    }
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        u->HandleEvent(sender, id, data);
}

// Puts the unit at the head or the tail of the chain and makes it answer to this group's
// commander. The unit's links are overwritten without looking at an earlier group, so it must have
// been removed from that one first.
void SUnitGroup::AddUnit(SUnit* unit, bool bFirst)
{
    if (bFirst || !m_pFirstUnit) {
        unit->m_pSibling = m_pFirstUnit;
        m_pFirstUnit = unit;
    } else {
        SUnit* u = m_pFirstUnit;
        while (u->m_pSibling)
            u = u->m_pSibling;
        u->m_pSibling = unit;
        unit->m_pSibling = nullptr;
    }
    ++m_nUnitCnt;
    unit->m_pGroup = this;
    if (AIObject* ai = unit->GetAIObject())
        ai->m_pCmdr = m_pCommander;
    // Units without integrity do not limit the speed. With no slowest unit on record the limit
    // starts at infinity, so the first finite speed is taken: a unit of 15 sets it to 15, one of
    // 20 leaves it, one of 12 lowers it to 12.
    if (unit->GetIntegrity() > 0.0f) {
        if (!m_pSlowestUnit)
            m_fTopSpeed = std::numeric_limits<float>::infinity();
        const float best = BestSpeed(unit);
        if (best < m_fTopSpeed) {
            m_fTopSpeed = best;
            m_pSlowestUnit = unit;
        }
    }
    m_bDirty = true;
    // A newcomer ends group movement for the whole tree, since the flag is kept on the top group.
    GetTopGroup()->SetGroupMovement(false);
}

void SUnitGroup::RemoveUnit(SUnit* unit)
{
    // Count and back pointer change only if the unit really was in this chain, so removing a
    // stranger does not upset the count.
    if (ChainUnlink(&m_pFirstUnit, &SUnit::m_pSibling, unit)) {
        unit->m_pGroup = nullptr;
        --m_nUnitCnt;
    }
    if (m_pSlowestUnit == unit)
        m_pSlowestUnit = nullptr;
    m_bDirty = true;
    // The unit is already unlinked here, so the first of the remaining members takes over, or
    // nobody if the group is now empty.
    if (m_pCommandUnit == unit)
        m_pCommandUnit = m_pFirstUnit;
}

SUnit* SUnitGroup::GetUnitAt(int n) const
{
    SUnit* u = m_pFirstUnit;
    for (int i = 0; i < n && u; ++i)
        u = u->m_pSibling;
    // A negative index would skip the loop and yield the first unit, so it is caught here. An
    // index past the end has already run into null.
    return n < 0 ? nullptr : u;
}

void SUnitGroup::AddChildGroup(SUnitGroup* child)
{
    child->m_pNextSibling = nullptr;
    child->m_pParent = this;
    ChainAppend(&m_pFirstChild, &SUnitGroup::m_pNextSibling, child);
    m_bDirty = true;
}

void SUnitGroup::RemoveChildGroup(SUnitGroup* child)
{
    if (ChainUnlink(&m_pFirstChild, &SUnitGroup::m_pNextSibling, child))
        child->m_pParent = nullptr;
    m_bDirty = true;
}

void SUnitGroup::AppendAlignSibling(SUnitGroup* group)
{
    ChainAppendAfter(this, &SUnitGroup::m_pAlignSibling, group);
}

void SUnitGroup::RemoveAlignSibling(SUnitGroup* group)
{
    ChainRemoveAfter(this, &SUnitGroup::m_pAlignSibling, group);
}

SUnitGroup* SUnitGroup::GetTopGroup()
{
    SUnitGroup* g = this;
    while (g->m_pParent)
        g = g->m_pParent;
    return g;
}

bool SUnitGroup::IsTopGroupMoving()
{
    return (GetTopGroup()->m_uFlags & GROUP_FLAG_GROUP_MOVEMENT) != 0;
}

// Climbs from the unit's group towards the top, so a unit in a subgroup at any depth counts as
// contained. A null unit or one without a group gives false.
bool SUnitGroup::Contains(const SUnit* unit) const
{
    for (const SUnitGroup* g = unit ? unit->GetGroup() : nullptr; g; g = g->m_pParent)
        if (g == this)
            return true;
    return false;
}

int SUnitGroup::CountLiveUnits() const
{
    int n = 0;
    for (SUnit* u = m_pFirstUnit; u; u = u->m_pSibling)
        if (u->GetIntegrity() > 0.0f)
            ++n;
    for (SUnitGroup* c = m_pFirstChild; c; c = c->m_pNextSibling)
        n += c->CountLiveUnits();
    return n;
}

int32_t SUnitGroup::GetAlignment() const
{
    // The side is an index into the side table, so it is checked against 0 to WORLD_SIDE_MAX - 1
    // before the lookup.
    if (m_nSide < 0 || m_nSide >= WORLD_SIDE_MAX)
        FatalError(-1, "nSide < 0 || nSide >= WORLD_SIDE_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return g_aSideInfo[m_nSide].nAlignment;
}

int32_t SUnitGroup::GetFriendlyAlignment() const
{
    if (m_nSide < 0 || m_nSide >= WORLD_SIDE_MAX)
        FatalError(-1, "nSide < 0 || nSide >= WORLD_SIDE_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return g_aSideInfo[m_nSide].nFriendlyAlignment;
}

// Starts a walk over this group's units and then those of its direct subgroups. The caller keeps
// both cursors and passes them unchanged to GetNextUnit on the same group. Empty groups are
// skipped: if this group and its first subgroup have no units, the first unit of the second
// subgroup is returned.
SUnit* SUnitGroup::GetFirstUnit(SUnit*& unitCursor, SUnitGroup*& groupCursor)
{
    groupCursor = this;
    unitCursor = m_pFirstUnit;
    while (!unitCursor) {
        groupCursor = groupCursor == this ? m_pFirstChild : groupCursor->m_pNextSibling;
        if (!groupCursor)
            return nullptr;
        unitCursor = groupCursor->m_pFirstUnit;
    }
    return unitCursor;
}

SUnit* SUnitGroup::GetNextUnit(SUnit*& unitCursor, SUnitGroup*& groupCursor)
{
    // A finished walk leaves the unit cursor null, so asking again keeps returning null.
    if (!unitCursor)
        return nullptr;
    unitCursor = unitCursor->m_pSibling;
    while (!unitCursor) {
        // Leaving this group leads down to its first subgroup, and leaving a subgroup leads on to
        // the next one. Without the test the walk would stray to this group's own siblings.
        groupCursor = groupCursor == this ? m_pFirstChild : groupCursor->m_pNextSibling;
        if (!groupCursor)
            return nullptr;
        unitCursor = groupCursor->m_pFirstUnit;
    }
    return unitCursor;
}

void SUnitGroup::UpdateLocal()
{
    m_centroid.UpdateLocal();
    m_refPos.UpdateLocal();
    if (m_pPlot)
        m_pPlot->UpdateLocal();
    for (SUnitGroup* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->UpdateLocal();
}

// Returns the first group found with the remove flag, or null. It looks at this group, then at its
// later siblings with all below them, and last at its own subgroups, so a call on the first group
// of a chain covers the whole chain.
SUnitGroup* SUnitGroup::FindFlaggedGroup()
{
    if (m_uFlags & GROUP_FLAG_REMOVE)
        return this;
    for (SUnitGroup* s = m_pNextSibling; s; s = s->m_pNextSibling)
        if (SUnitGroup* g = s->FindFlaggedGroup())
            return g;
    return m_pFirstChild ? m_pFirstChild->FindFlaggedGroup() : nullptr;
}

void SUnitGroup::EnterUnitsInto(SUnitGroup* target)
{
    // Units entering the world leave this group only when they enter
    // themselves (not as copies); walk a snapshot of the chain.
    SUnit* members[WORLD_UNIT_MAX];
    int n = 0;
    for (SUnit* u = m_pFirstUnit; u && n < WORLD_UNIT_MAX; u = u->m_pSibling)
        members[n++] = u;
    for (int i = 0; i < n; ++i) {
        SUnit* entered = g_pWorld->EnterDelayedUnit(members[i]);
        if (target && entered) {
            // AddUnit rewrites the sibling link, so the unit must leave its former group first, or
            // that group's chain would be broken.
            if (entered->GetGroup() && entered->GetGroup() != target)
                entered->GetGroup()->RemoveUnit(entered);
            target->AddUnit(entered, false);
            if (m_pCommandUnit && m_pCommandUnit->GetID() == entered->GetID())
                target->SetCommandUnit(entered);
        }
    }
    // Subgroups are paired with those of the target by position, first with first, so both trees
    // must list them in the same order. If the target has fewer, the rest still enter the world
    // but are not added to a target group.
    SUnitGroup* tc = target ? target->m_pFirstChild : nullptr;
    for (SUnitGroup* c = m_pFirstChild; c; c = c->m_pNextSibling) {
        c->EnterUnitsInto(tc);
        if (tc)
            tc = tc->m_pNextSibling;
    }
}
