// The bomb bay's salvo: releases in turn at the firing interval, stations
// re-armed at once, and the count of bombs left.

#include "wwii/WWIISWeaponBomb.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"

#include <algorithm>
#include <vector>

// Drives a bomb bay whose salvo, once ordered, goes on until the bay is empty. FireSalvo turns the
// fire request into the continuous flag, UpdateFiring drops bombs from the stations in turn, and
// Rearm refills each station straight after its drop. CountRounds decides when the salvo ends, so
// it has to cover stations, loading slots and store alike. Load and Store add only a size word to
// the base class's record.
WWIISWeaponBomb::WWIISWeaponBomb()
{
    m_fElevationError = 0.0f;
    m_fTraversalError = 0.0f;
}

WWIISWeaponBomb::WWIISWeaponBomb(SUnit* unit)
    : SWeaponBomb(unit)
{
    m_fElevationError = 0.0f;
    m_fTraversalError = 0.0f;
}

// Sets no aim errors itself, unlike the other constructors; what the base class's copy leaves in
// them stands.
WWIISWeaponBomb::WWIISWeaponBomb(const WWIISWeaponBomb& source, SUnit* unit)
    : SWeaponBomb(source, unit)
{
}

// A firing rate of 2 gives 0.5 seconds. At rate 0 the interval passed with the salvo is used.
float WWIISWeaponBomb::ReleaseInterval() const
{
    return m_fFiringRate > 0.0f ? 1.0f / m_fFiringRate : m_fSalvoInterval;
}

void WWIISWeaponBomb::Rearm(int station)
{
    SGunStateCell& g = m_aGunStateCells[(size_t)station];
    // Needs a spent station with a load under way and a known cell. The negated comparison also
    // turns away a load value that is not a number.
    if (!(g.m_fLoad < 1.0f) || !(g.m_uState & GUN_STATE_LOADING) || !g.m_pAmmoStoreCell)
        return;
    // The load in the slot was taken off its cell's ring when the station
    // began loading; a slot whose cell has no kind of bomb stays empty.
    SProjectile* bomb = g.m_pAmmoStoreCell->m_pAmmoProto;
    if (!bomb)
        return;
    g.m_fLoad = 1.0f;
    g.m_nRounds = g.m_pAmmoStoreCell->m_nMagazineSize;
    g.m_pLoaded = bomb;
    g.m_uAmmoId = bomb->GetKey();
    // Clearing the slot and the loading bit together keeps CountRounds from counting this load
    // both on the station and in the slot.
    g.m_pAmmoStoreCell = nullptr;
    g.m_uState &= ~GUN_STATE_LOADING;
    m_nReadyGuns = std::min(m_nReadyGuns + 1, (int32_t)m_aGunStateCells.size());
}

void WWIISWeaponBomb::UpdateFiring(float dt)
{
    if (!IsWorking())
        return;
    // The timer runs down only while positive, so idle time does not build up into a burst of
    // releases.
    if (m_fShotTimer > 0.0f)
        m_fShotTimer -= dt;
    const int stations = (int)m_aGunStateCells.size();
    if ((m_uFlags & WEAPON_FLAG_FIRING) && m_fShotTimer <= 0.0f && stations > 0 && CanFire(1)) {
        if (m_nCurrentTube < 0 || m_nCurrentTube >= stations)
            m_nCurrentTube = 0;
        // At most one pass over the stations per update. The interval is added to what is left of
        // the timer, so a long step catches up: at -1.2 with an interval of 0.5 three bombs go,
        // leaving 0.3. With an interval of 0 every station ready to drop does so at once.
        for (int k = 0; k < stations; ++k) {
            const int i = m_nCurrentTube;
            m_nCurrentTube = (m_nCurrentTube + 1) % stations;
            SGunStateCell& g = m_aGunStateCells[(size_t)i];
            // A station with an order but no bomb left has nothing to drop.
            if (!(g.m_uState & GUN_STATE_BUSY) || g.m_nRounds < 1)
                continue;
            m_nFiringGun = i;
            FireRound();
            m_fShotTimer += ReleaseInterval();
            Rearm(i);
            if (m_fShotTimer > 0.0f)
                break;
        }
    }
    // The salvo ends only when stations, slots and store are all empty. The fire bits go too, so
    // no station keeps an old order.
    if ((m_uFlags & WEAPON_FLAG_CONTINUOUS) && CountRounds() == 0) {
        ClearFlags(WEAPON_FLAG_CONTINUOUS);
        for (SGunStateCell& g : m_aGunStateCells)
            g.m_uState &= ~GUN_STATE_FIRE;
    }
}

void WWIISWeaponBomb::UpdateMount()
{
    SWeapon::UpdateMount();
    m_fOrderedTrain = m_afFireArcCentre[0];
    m_fOrderedElevation = m_fElevationCentre;
    DriveTrain(m_fOrderedTrain);
    DriveElevation(m_fOrderedElevation);
}

void WWIISWeaponBomb::FireSalvo(int count, float interval)
{
    SWeapon::FireSalvo(count, interval);
    if (m_uFlags & WEAPON_FLAG_FIRE_REQUESTED) {
        ClearFlags(WEAPON_FLAG_FIRE_REQUESTED);
        SetFlags(WEAPON_FLAG_CONTINUOUS);
    }
}

int WWIISWeaponBomb::CountRounds() const
{
    int sum = 0;
    std::vector<const SAmmoStoreCell*> cells;
    for (const SGunStateCell& g : m_aGunStateCells) {
        sum += std::max(g.m_nRounds, 0);
        if (!m_pAmmoStore)
            continue;
        if ((g.m_uState & GUN_STATE_LOADING) && g.m_pAmmoStoreCell && g.m_pAmmoStoreCell->m_pAmmoProto)
            sum += std::max(g.m_pAmmoStoreCell->m_nMagazineSize, 0);
        const SAmmoStoreCell* cell = m_pAmmoStore->FindCell((int32_t)g.m_uAmmoId, false);
        // A cell shared by several stations is added once. One bomb on a station, one in a slot
        // and a shared cell of three single-bomb magazines make 5, not 8.
        if (cell && std::find(cells.begin(), cells.end(), cell) == cells.end()) {
            cells.push_back(cell);
            sum += std::max(cell->m_nCount, 0) * std::max(cell->m_nMagazineSize, 0);
        }
    }
    return sum;
}

int WWIISWeaponBomb::CountLoadedRounds(uint32_t)
{
    return CountRounds();
}

int WWIISWeaponBomb::CountStoredRounds(uint32_t)
{
    return 0;
}

int WWIISWeaponBomb::Store(PFile* file)
{
    return WriteStateSize(file, SWeaponBomb::Store(file));
}

int WWIISWeaponBomb::Load(PFile* file)
{
    int n = SWeaponBomb::Load(file);
    if (n < 0)
        return n;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Damaged bomb bay record: %s\n", scope.GetError());
            failed = true;
        }
    }
    // The fault is raised again only after the local scope has closed, and only if an enclosing
    // scope is there to receive it.
    if (failed) {
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged bomb bay record");
        return -1;
    }
    return n;
}
