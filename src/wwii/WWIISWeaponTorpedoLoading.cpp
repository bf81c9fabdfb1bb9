// Loading and unloading torpedo tubes. On a submarine every tube that draws
// on one store waits in the store's loading queue, and the crew serves one
// tube at a time in the order the orders came; elsewhere every tube loads at
// once, as a gun does.

#include "wwii/WWIISWeaponTorpedo.h"

#include "engine/PLog.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "wwii/WWIISAmmoStore.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsSubmarineOfWarWorld(const SUnit* unit)
{
    return unit && g_pWorld && g_pWorld->IsWWII()
        && (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE;
}

// Seconds a full load takes at a weapon's crew-rated rate; negative when it never ends.
float CrewLoadTime(const SWeapon& weapon)
{
    const float rate = (weapon.m_fCrewRating + 1.0f) * 0.5f * weapon.m_fGunLoadRate;
    return rate > 0.0f && std::isfinite(rate) ? 1.0f / rate : -1.0f;
}

// What is left of one tube's work, in seconds of a full load of T.
float WorkLeft(const SGunStateCell& g, float T)
{
    float left = 0.0f;
    if (g.m_uState & GUN_STATE_UNLOADING)
        left += T * g.m_fLoad;
    if (g.m_uState & GUN_STATE_LOADING)
        left += (g.m_uState & GUN_STATE_UNLOADING) ? T : T - T * g.m_fLoad;
    return left;
}

} // namespace

WWIISTorpedoLoadQueue* WWIISWeaponTorpedo::GetLoadQueue() const
{
    if (!IsSubmarineOfWarWorld(m_pUnit))
        return nullptr;
    WWIISAmmoStore* store = dynamic_cast<WWIISAmmoStore*>(m_pAmmoStore);
    return store ? &store->GetLoadQueue() : nullptr;
}

float WWIISWeaponTorpedo::GetFullLoadTime() const
{
    return CrewLoadTime(*this);
}

int WWIISWeaponTorpedo::StartLoading(int tube, uint32_t id, SAmmoStoreCell* cell)
{
    if (!IsValidGun(tube))
        return WEAPON_ORDER_EMPTY;
    if (WWIISTorpedoLoadQueue* queue = GetLoadQueue())
        if (!queue->Add(GetNumber(), (uint16_t)tube))
            return 1;
    return SWeapon::StartLoading(tube, id, cell);
}

int WWIISWeaponTorpedo::StartUnloading(int tube)
{
    WWIISTorpedoLoadQueue* queue = GetLoadQueue();
    if (!queue)
        return SWeapon::Unload(tube);
    if (!IsValidGun(tube) || m_aGunStateCells[(size_t)tube].m_fLoad == 0.0f)
        return WEAPON_ORDER_OK;
    if (!queue->Add(GetNumber(), (uint16_t)tube))
        return 1;
    return SWeapon::Unload(tube);
}

void WWIISWeaponTorpedo::UpdateReload(float dt)
{
    if (!IsSubmarineOfWarWorld(m_pUnit)) {
        SWeapon2::UpdateReload(dt);
        return;
    }
    if (m_pUnit->m_bQuietRunning || !m_pAmmoStore)
        return;
    if (WWIISTorpedoLoadQueue* queue = GetLoadQueue())
        ServeQueue(*queue, dt);
}

void WWIISWeaponTorpedo::ServeQueue(WWIISTorpedoLoadQueue& queue, float dt)
{
    int cursor = 0;
    queue.GetHead(&cursor);
    uint16_t system = 0, tube = 0;
    // Only the head is served, and only by its own weapon.
    if (!queue.GetNext(&cursor, &system, &tube) || system != GetNumber())
        return;
    if (!IsValidGun(tube)) {
        LogPrintf("Torpedo loading queue: %s has no tube %u; the entry is dropped\n",
            m_pSubObject ? m_pSubObject->GetName() : "", (unsigned)tube);
        queue.Remove(system, tube);
        return;
    }
    const float rate = g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_REAL_RELOADS)
        ? GetLoadRate()
        : 1.0f / QUEUE_LOAD_TIME;
    SGunStateCell& g = m_aGunStateCells[tube];

    if (g.m_uState & GUN_STATE_UNLOADING) {
        if (g.m_fLoad > 0.0f) {
            g.m_fLoad -= rate * dt;
            if (g.m_fLoad > 0.0f)
                return;
            g.m_fLoad = 0.0f;
            if (CountsAmmo()) {
                const uint32_t id = g.m_pLoaded ? g.m_pLoaded->GetKey() : g.m_uAmmoId;
                if (SAmmoStoreCell* cell = m_pAmmoStore->FindCell((int32_t)id, true))
                    cell->Increment();
            }
        }
        // Empty: the tube's loading, when it has one, is served next.
        g.m_uState &= ~GUN_STATE_UNLOADING;
        if (!(g.m_uState & GUN_STATE_LOADING))
            queue.Remove(system, tube);
        return;
    }

    if (g.m_uState & GUN_STATE_LOADING) {
        if (g.m_fLoad >= 1.0f || !g.m_pAmmoStoreCell) {
            queue.Remove(system, tube);
            return;
        }
        g.m_fLoad += rate * dt;
        if (g.m_fLoad < 1.0f)
            return;
        SProjectile* proto = g.m_pAmmoStoreCell->m_pAmmoProto;
        if (!proto) {
            // A cell without ammunition (a damaged save) loads nothing.
            LogPrintf("Torpedo loading queue: tube %u loads from a cell without a torpedo\n", (unsigned)tube);
            g.m_fLoad = 0.0f;
            g.m_pAmmoStoreCell = nullptr;
            g.m_uState &= ~GUN_STATE_LOADING;
            queue.Remove(system, tube);
            return;
        }
        g.m_fLoad = 1.0f;
        g.m_nRounds = g.m_pAmmoStoreCell->m_nMagazineSize;
        g.m_pLoaded = proto;
        g.m_pAmmoStoreCell = nullptr;
        g.m_uState &= ~GUN_STATE_LOADING;
        if (m_nReadyGuns < (int32_t)m_aGunStateCells.size())
            ++m_nReadyGuns;
        queue.Remove(system, tube);
        return;
    }

    // Neither loading nor unloading (a damaged save): nothing to serve.
    LogPrintf("Bad load/unload state in torpedo loading queue: tube %u dropped\n", (unsigned)tube);
    queue.Remove(system, tube);
}

float WWIISWeaponTorpedo::GetTimeToLoad(int tube)
{
    WWIISTorpedoLoadQueue* queue = GetLoadQueue();
    if (!queue) {
        // Every tube loads at once: only its own work counts.
        if (!IsValidGun(tube))
            return 0.0f;
        const SGunStateCell& g = m_aGunStateCells[(size_t)tube];
        if (!(g.m_uState & (GUN_STATE_LOADING | GUN_STATE_UNLOADING)))
            return 0.0f;
        const float T = GetFullLoadTime();
        return T < 0.0f ? -1.0f : WorkLeft(g, T);
    }
    float sum = 0.0f;
    int cursor = 0;
    queue->GetHead(&cursor);
    uint16_t system = 0, index = 0;
    for (int steps = 0;
         steps < WWIISTorpedoLoadQueue::MAX_ENTRIES && queue->GetNext(&cursor, &system, &index); ++steps) {
        SWeapon* weapon = system == GetNumber() ? this : dynamic_cast<SWeapon*>(m_pUnit->FindSystem(system));
        if (!weapon || index >= weapon->m_aGunStateCells.size())
            continue;
        const SGunStateCell& g = weapon->m_aGunStateCells[index];
        const float T = CrewLoadTime(*weapon);
        if (T < 0.0f && (g.m_uState & (GUN_STATE_LOADING | GUN_STATE_UNLOADING)))
            return -1.0f;
        sum += WorkLeft(g, T);
        if (weapon == this && (int)index == tube)
            break;
    }
    return sum;
}
