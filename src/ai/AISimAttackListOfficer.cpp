// The attack-list officer: the list it holds, firing it, and its block.
#include "ai/AISimAttackListOfficer.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// Bytes of one saved entry: rounds, target id, ammunition id.
constexpr uint32_t c_uEntryBytes = 12;

const char* AmmoName(const SProjectile* ammo)
{
    return ammo ? ammo->GetName() : "";
}

// Entries can lose their target through DropTarget or RebindTarget, and can come out of Load
// without ammunition, so the firing code passes over whatever fails this test.
bool IsComplete(const AIAttackListEntry* e)
{
    return e->m_pAmmo && e->m_pTarget && e->m_nCount > 0;
}

// Whether the round reaches a unit at that range: its air range against
// aircraft, its surface range against everything else.
bool InReach(const SProjectile* ammo, const SUnit* unit, float range)
{
    const bool air = (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_AIRCRAFT;
    // The limit is inclusive: a range equal to the ammunition's range still counts as reached.
    return range <= ammo->m_aRange[air ? 1 : 0];
}

AIAttackListEntry* NextEntry(const AIAttackListEntry* e)
{
    return static_cast<AIAttackListEntry*>(e->m_pNext);
}

} // namespace

// The key follows the pointer, with 0 for no ammunition, so the two stay in step as long as
// callers go through here.
void AIAttackListEntry::SetAmmo(SProjectile* ammo)
{
    m_pAmmo = ammo;
    m_uKindKey = ammo ? ammo->GetKey() : 0;
}

AISimAttackListOfficer::~AISimAttackListOfficer()
{
    ClearAttackList();
}

void AISimAttackListOfficer::Update(float) { }

// Checks every node before taking the list, so a refusal changes nothing and leaves the nodes with
// the caller. A list already held is not replaced; it has to be cleared or fired first.
bool AISimAttackListOfficer::SetAttackList(AIListNode* list)
{
    if (!list || m_pAttackList)
        return false;
    for (AIListNode* n = list; n; n = n->m_pNext)
        if (!dynamic_cast<AIAttackListEntry*>(n))
            return false;
    m_pAttackList = static_cast<AIAttackListEntry*>(list);
    return true;
}

void AISimAttackListOfficer::ClearAttackList()
{
    if (!m_pAttackList)
        return;
    m_pAttackList->DeleteChain();
    // DeleteChain is called on the head, which is then deleted on its own; clearing the pointer
    // afterwards lets SetAttackList take a new list.
    delete m_pAttackList;
    m_pAttackList = nullptr;
}

bool AISimAttackListOfficer::AssignAllocations(AIListNode* allocations)
{
    // The short circuit matters: when the new list is refused, the list already held is not fired
    // in its place.
    return SetAttackList(allocations) && FireAttackList();
}

// The unit picks the gun by the ammunition's key. Result 0 alone counts as fired; the other codes
// are logged and return false, as does finding no ready gun.
bool AISimAttackListOfficer::FireRound(SProjectile* ammo, SContact* target)
{
    SWeapon* weapon = nullptr;
    int gun = -1;
    if (!m_pUnit->FindReadyWeapon(ammo->GetKey(), &weapon, &gun)) {
        LogPrintf("[%p] could NOT find a ready tube to fire %s\n", (void*)this, AmmoName(ammo));
        return false;
    }
    LogPrintf("[%p] about to fire %s\n", (void*)this, AmmoName(ammo));
    const int result = weapon->FireGunAtContact(gun, target);
    switch (result) {
    case 0:
        LogPrintf(" ... it's away!!!\n");
        break;
    case 1:
        LogPrintf(" ... but firing failed!!!\n");
        break;
    case 2:
        LogPrintf(" ... but it's not loaded yet!!!\n");
        break;
    case 3:
        LogPrintf(" ... but it was already firing!!!\n");
        break;
    default:
        LogPrintf(" ... hmmm... unknown return value!!!\n");
        break;
    }
    return result == 0;
}

bool AISimAttackListOfficer::FireEntries()
{
    // No unit has an attack of its own for a list entry: every round is
    // aimed by the officer.
    bool fired = false;
    for (AIAttackListEntry* e = m_pAttackList; e; e = NextEntry(e)) {
        if (!IsComplete(e))
            continue;
        // The call stands left of the || so that an earlier success does not skip later rounds.
        // With a count of 3 where the first two calls fire and the third finds no ready gun, three
        // attempts are made and fired ends up true.
        for (int32_t round = 0; round < e->m_nCount; ++round)
            fired = FireRound(e->m_pAmmo, e->m_pTarget) || fired;
    }
    // The list is spent here whether or not its rounds went, so failed rounds are not tried again
    // and the officer can take another list.
    ClearAttackList();
    return fired;
}

bool AISimAttackListOfficer::FireEverySuitableRound()
{
    // The first entry that still has a target decides it for the whole salvo; targets of later
    // entries are not looked at.
    SContact* target = nullptr;
    for (AIAttackListEntry* e = m_pAttackList; e && !target; e = NextEntry(e))
        target = e->m_pTarget;
    SUnit* unit = target ? target->GetUnit() : nullptr;
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!unit || !body)
        return false;
    float range = 0.0f, err = 0.0f;
    target->GetSlantRange(&range, &err, body->GetGeoPosition(true));
    bool fired = false;
    for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext()) {
        SWeapon* weapon = dynamic_cast<SWeapon*>(s);
        if (!weapon)
            continue;
        for (int g = 0; g < weapon->GetNumGuns(); ++g) {
            const SGunStateCell& gun = weapon->m_aGunStateCells[(size_t)g];
            SProjectile* ammo = gun.m_pLoaded;
            if (gun.m_nRounds <= 0 || !ammo || !InReach(ammo, unit, range)
                || !ammo->CanEngage(unit->GetType()))
                continue;
            // The number is copied before the loop because gun refers to the weapon's live cell,
            // which firing may change. FireRound looks for a ready gun by ammunition, so the one
            // that fires need not be this gun.
            const int32_t rounds = gun.m_nRounds;
            for (int32_t round = 0; round < rounds; ++round)
                fired = FireRound(ammo, target) || fired;
        }
    }
    return fired;
}

bool AISimAttackListOfficer::FireAttackList()
{
    if (!m_pAttackList || !m_pUnit)
        return false;
    // One complete entry is enough to fire by the list; the incomplete ones are then skipped and
    // go with it when FireEntries clears it.
    for (AIAttackListEntry* e = m_pAttackList; e; e = NextEntry(e))
        if (IsComplete(e))
            return FireEntries();
    // No entry says what to fire: everything loaded that suits the first
    // target goes, and the list is kept.
    return FireEverySuitableRound();
}

// The entry itself stays in the list with its rounds and ammunition, so it is still reported by
// GetReservedRounds, but without a target it is no longer complete.
void AISimAttackListOfficer::DropTarget(SContact* contact)
{
    AIWeaponOfficer::DropTarget(contact);
    // The contact may go from the plot; no entry keeps it.
    for (AIAttackListEntry* e = m_pAttackList; e; e = NextEntry(e))
        if (e->m_pTarget == contact)
            e->m_pTarget = nullptr;
}

// Contacts belong to a plot, so each entry is carried over by the id of its target's unit. An
// entry whose unit is not found in the new plot is left without a target and will not be fired.
void AISimAttackListOfficer::RebindTarget(SPlot* plot)
{
    if (!plot)
        return;
    AIWeaponOfficer::RebindTarget(plot);
    for (AIAttackListEntry* e = m_pAttackList; e; e = NextEntry(e))
        if (e->m_pTarget && e->m_pTarget->GetUnit())
            e->m_pTarget = plot->FindContactByUnitId(e->m_pTarget->GetUnit()->GetID(), 0);
}

// The block is the base officer's data, the number of entries, then rounds, target id and
// ammunition key for each. Load reads in exactly this order, and c_uEntryBytes must match the
// three fields of four bytes.
int AISimAttackListOfficer::Save(PFile* file)
{
    int n = AIWeaponOfficer::Save(file);
    uint32_t count = 0;
    for (AIAttackListEntry* e = m_pAttackList; e; e = NextEntry(e))
        ++count;
    n += WriteBigEndian32(file, count);
    for (AIAttackListEntry* e = m_pAttackList; e; e = NextEntry(e)) {
        // A target whose unit is not known is written as 0, the same as no target, and comes back
        // as none.
        const int32_t target
            = (e->m_pTarget && e->m_pTarget->GetUnit()) ? e->m_pTarget->GetUnit()->GetID() : 0;
        n += WriteBigEndian32(file, &e->m_nCount);
        n += WriteBigEndian32(file, target);
        n += WriteBigEndian32(file, e->m_pAmmo ? e->m_pAmmo->GetKey() : 0u);
    }
    return n;
}

int AISimAttackListOfficer::Load(PFile* file)
{
    ClearAttackList();
    int n = AIWeaponOfficer::Load(file);
    uint32_t count = 0;
    n += ReadBigEndian(file, &count);
    if (StateReadFailed(file))
        return n;
    // Dividing the bytes left avoids the overflow that multiplying a huge count by 12 could cause.
    // With 30 bytes left, 30 / 12 allows 2 entries and a count of 3 is a fault, raised before
    // anything is allocated.
    if (count > StateBytesLeft(file) / c_uEntryBytes) {
        STATE_READ_FAULT(file, "attack-list officer: more entries than the block holds");
        return n;
    }
    AIAttackListEntry* last = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t rounds = 0, target = 0;
        uint32_t ammo = 0;
        n += ReadBigEndian(file, &rounds);
        n += ReadBigEndian(file, &target);
        n += ReadBigEndian(file, &ammo);
        AIAttackListEntry* e = new AIAttackListEntry();
        e->m_nCount = rounds;
        e->m_pTarget = target != 0 ? FindContact(target) : nullptr;
        // Without a world, or with a saved key of 0, the entry keeps null ammunition and is passed
        // over when the list is fired.
        e->SetAmmo((ammo != 0 && g_pWorld) ? g_pWorld->FindAmmoProto(ammo) : nullptr);
        // Appending at the tail keeps the saved order, which is the firing order and decides which
        // target comes first.
        if (last)
            last->m_pNext = e;
        else
            m_pAttackList = e;
        last = e;
    }
    return n;
}
