// The gun weapon's cycle: reloading and unloading the guns, laying the mount
// on its orders, firing the guns in turn and spending their rounds.

#include "systems/SWeapon2.h"

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
constexpr float c_fDegToRad = c_fPi / 180.0f;
// In radians, about 0.23 degrees. A drive left closer than this to its order is set exactly on it,
// so the equality tests in UpdateLaying can end the move.
constexpr float c_fDriveSnap = 0.004f;
// Without realistic reloads the player's crews never load slower than this.
constexpr float c_fPlayerMinLoadRate = 0.4f;
constexpr uint32_t c_uBombBay = 34;
// A store with this flag neither hands out nor takes back rounds.
constexpr uint32_t c_uStoreLocked = 0x800;
// Anti-aircraft guns and machine guns share one pool of rounds in continuous fire.
constexpr int32_t c_nGunClassAntiAircraft = 3;
// The message that tells the unit's AI a gun has run empty.
constexpr uint32_t c_uGunEmptyMessage = 1005018;

// Corrects by one turn at most, so the input must lie within three pi of zero. 3.5 becomes -2.783.
float WrapPi(float a)
{
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a < -c_fPi)
        a += c_fTwoPi;
    return a;
}

// One step of a drive from present toward ordered at the given rate.
float StepToward(float present, float ordered, float diff, float step)
{
    // The last step lands on the order itself rather than past it, so the mount does not swing
    // back and forth around it.
    if (std::fabs(diff) <= step)
        return ordered;
    // The sign of diff alone picks the direction, so the caller can send the drive the long way
    // round by passing a diff of more than half a turn.
    return WrapPi(present + (diff > 0.0f ? step : -step));
}

} // namespace

// The base class reads the weapon first, then the system profile may replace three aiming errors.
// Without that profile the base values stand, and the result is the base class's in either case.
bool SWeapon2::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool ok = SWeapon::LoadDefinition(unitProfile, section, systemProfile);
    if (!systemProfile)
        return ok;
    float v = 0.0f;
    // The profile gives angles in degrees while the fields hold radians, so the present value is
    // converted on the way in and the result on the way out. The fuse error below needs no
    // conversion.
    systemProfile->GetFloat("WEAPON", "ElevationError", &v, m_fElevationError / c_fDegToRad);
    m_fElevationError = v * c_fDegToRad;
    systemProfile->GetFloat("WEAPON", "TraversalError", &v, m_fTraversalError / c_fDegToRad);
    m_fTraversalError = v * c_fDegToRad;
    systemProfile->GetFloat("WEAPON", "FuseError", &v, m_fFuseError);
    m_fFuseError = v;
    return ok;
}

float SWeapon2::GetLoadRate() const
{
    // A crew rating of 1 gives the mount's full rate and a rating of 0 gives half. With a gun rate
    // of 0.2 and a rating of 0.5 the result is 0.15 per second.
    return (m_fCrewRating + 1.0f) * 0.5f * m_fGunLoadRate;
}

// Raises the crew's rate to the player's minimum only for a human-controlled unit in a world with
// real reloads off. At 0.4 per second a full load takes at most 2.5 seconds.
float SWeapon2::GetReloadRate() const
{
    float rate = GetLoadRate();
    if (m_pUnit && m_pUnit->IsHumanControlled() && g_pWorld
        && !g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_REAL_RELOADS))
        rate = std::max(rate, c_fPlayerMinLoadRate);
    return rate;
}

// Runs two passes, one bringing loading guns up to 1 and one bringing unloading guns down to 0. A
// locked store halts both, but a mount with no store at all still goes through them.
void SWeapon2::UpdateReload(float dt)
{
    if (!IsWorking() || (m_pAmmoStore && (m_pAmmoStore->GetFlags() & c_uStoreLocked)))
        return;
    const int guns = (int)m_aGunStateCells.size();
    if (m_nReadyGuns < guns) {
        const float rate = GetReloadRate();
        for (SGunStateCell& g : m_aGunStateCells) {
            // Only a gun marked as loading, not also unloading, and with a store cell to draw from
            // makes progress.
            if (!(g.m_fLoad < 1.0f) || !(g.m_uState & GUN_STATE_LOADING) || (g.m_uState & GUN_STATE_UNLOADING)
                || !g.m_pAmmoStoreCell)
                continue;
            // A bomb bay completes its load in a single update. For other weapons a rate of 0.4
            // and a dt of 0.5 add 0.2.
            g.m_fLoad = m_uType == c_uBombBay ? 1.0f : g.m_fLoad + rate * dt;
            if (g.m_fLoad < 1.0f)
                continue;
            // The round is read before the cell pointer is cleared below, as the cell is the only
            // link to it here.
            SProjectile* pProjectile = g.m_pAmmoStoreCell->m_pAmmoProto;
            if (pProjectile == 0)
                FatalError(-1, "pProjectile == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            g.m_fLoad = 1.0f;
            // One completed load fills the whole magazine, so the gun can fire this many rounds
            // before FireRound sends it to reload.
            g.m_nRounds = g.m_pAmmoStoreCell->m_nMagazineSize;
            g.m_pLoaded = pProjectile;
            g.m_pAmmoStoreCell = nullptr;
            g.m_uState &= ~GUN_STATE_LOADING;
            m_nReadyGuns = std::min(m_nReadyGuns + 1, guns);
        }
    }
    for (SGunStateCell& g : m_aGunStateCells) {
        // A gun with nothing loaded has its unloading mark removed here, and no round goes back to
        // the store for it.
        if (g.m_fLoad <= 0.0f || !(g.m_uState & GUN_STATE_UNLOADING)) {
            g.m_uState &= ~GUN_STATE_UNLOADING;
            continue;
        }
        // Unloading uses the plain crew rate, without the player's minimum that speeds up loading.
        g.m_fLoad = m_uType == c_uBombBay ? 0.0f : g.m_fLoad - GetLoadRate() * dt;
        if (g.m_fLoad > 0.0f)
            continue;
        g.m_fLoad = 0.0f;
        g.m_uState &= ~GUN_STATE_UNLOADING;
        if (CountsAmmo() && m_pAmmoStore) {
            // The round in the gun decides which cell is credited. The gun's ammunition id serves
            // only when no round is loaded.
            const uint32_t id = g.m_pLoaded ? g.m_pLoaded->GetKey() : g.m_uAmmoId;
            if (SAmmoStoreCell* cell = m_pAmmoStore->FindCell((int32_t)id, true))
                cell->Increment();
        }
    }
}

void SWeapon2::UpdateLaying(float dt)
{
    if (!IsWorking())
        return;
    if (IsValidGun(m_nCurrentTube)) {
        const SGunStateCell& g = m_aGunStateCells[(size_t)m_nCurrentTube];
        if (g.m_nRounds > 0 && (g.m_uState & GUN_STATE_FIRE_POINT)) {
            SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
            // The target bearing is a compass bearing and the train is relative to the hull, so
            // the heading is taken off: 1.5 less a heading of 0.5 orders a train of 1.0. This
            // comes before the drives move, so they work on the new order.
            SetTrain(g.m_fTgtBearing - (body ? body->GetHeading(false) : 0.0f));
            SetElevation(g.m_fTgtElevation);
        }
    }
    if (m_uFlags & WEAPON_FLAG_TRAINING) {
        const float present = GetTrain();
        const float ordered = m_fOrderedTrain;
        // This value stands when the traversal rate is negative, which makes the mount reach its
        // order in one update.
        float next = ordered;
        if (m_fTraversalRate >= 0.0f) {
            float diff = WrapPi(ordered - present);
            const uint32_t stops = WEAPON_FLAG_LOW_STOP | WEAPON_FLAG_HIGH_STOP;
            // With both stops hit, neither direction has preference any more, so the search starts
            // again with the short way.
            if ((m_uFlags & stops) == stops)
                ClearFlags(stops);
            // The short way ran into a stop: go the long way round.
            if (diff > 0.0f && (m_uFlags & WEAPON_FLAG_HIGH_STOP) && ClampTrain(ordered) == ordered) {
                // From 2.0 to -2.0 the short way is +2.283 and the long way -4.0. The high stop
                // stays marked, so later updates keep to the long way.
                diff -= c_fTwoPi;
                // Once past the halfway point the recomputed short way is itself negative, and a
                // low stop still marked from earlier would turn the mount back.
                ClearFlags(WEAPON_FLAG_LOW_STOP);
            } else if (diff < 0.0f && (m_uFlags & WEAPON_FLAG_LOW_STOP) && ClampTrain(ordered) == ordered) {
                diff += c_fTwoPi;
                ClearFlags(WEAPON_FLAG_HIGH_STOP);
            }
            next = StepToward(present, ordered, diff, m_fTraversalRate * dt);
        }
        if (std::fabs(ordered - next) < c_fDriveSnap)
            next = ordered;
        DriveTrain(next);
        // The train is read back rather than assumed, so a mount that did not reach its order
        // stays in training.
        if (GetTrain() == ordered)
            ClearFlags(WEAPON_FLAG_TRAINING | WEAPON_FLAG_LOW_STOP | WEAPON_FLAG_HIGH_STOP);
    }
    if (m_uFlags & WEAPON_FLAG_ELEVATING) {
        const float present = GetElevation();
        const float ordered = m_fOrderedElevation;
        float next = ordered;
        // Elevation has no long way round, so the wrapped difference is used as it is. A negative
        // rate again means an immediate move.
        if (m_fElevationRate >= 0.0f)
            next = StepToward(present, ordered, WrapPi(ordered - present), m_fElevationRate * dt);
        if (std::fabs(ordered - next) < c_fDriveSnap)
            next = ordered;
        DriveElevation(next);
        if (GetElevation() == ordered)
            ClearFlags(WEAPON_FLAG_ELEVATING);
    }
}

void SWeapon2::UpdateFiring(float dt)
{
    if (!IsWorking())
        return;
    const uint32_t blocked
        = WEAPON_FLAG_TRAIN_BLOCKED | WEAPON_FLAG_ELEVATION_BLOCKED | WEAPON_FLAG_NO_SOLUTION;
    // Continuous fire pauses while the mount is blocked or has no solution. The return comes
    // before the timer, so the wait for the next shot is frozen too.
    if ((m_uFlags & WEAPON_FLAG_CONTINUOUS) && (m_uFlags & blocked))
        return;
    if (m_fShotTimer > 0.0f)
        m_fShotTimer -= dt;
    if (!(m_uFlags & WEAPON_FLAG_FIRING) || m_fShotTimer > 0.0f || !CanFire(1))
        return;
    const int guns = (int)m_aGunStateCells.size();
    if (guns == 0)
        return;
    if (!IsValidGun(m_nCurrentTube))
        m_nCurrentTube = 0;
    const int gun = m_nCurrentTube;
    bool fired = false;
    // A gun that is not marked busy or has no rounds just passes its turn. No shot time is
    // charged, so the next gun is tried on the next update.
    if ((m_aGunStateCells[(size_t)gun].m_uState & GUN_STATE_BUSY)
        && m_aGunStateCells[(size_t)gun].m_nRounds >= 1) {
        m_nFiringGun = gun;
        FireRound();
        fired = true;
        SGunStateCell& g = m_aGunStateCells[(size_t)gun];
        // FireRound has already counted the burst down, so zero means this gun has finished its
        // part. In continuous fire it stays busy.
        if (g.m_nBurstCount == 0 && !(m_uFlags & WEAPON_FLAG_CONTINUOUS))
            g.m_uState &= ~GUN_STATE_BUSY;
        if (m_fFiringRate <= 0.0f) {
            m_fShotTimer += m_fSalvoInterval;
        } else {
            // Adding to the timer keeps any overshoot: -0.02 at 2 rounds per second becomes 0.48.
            // If that is below a salvo interval of 0.8, the interval is added and the wait is
            // 1.28.
            m_fShotTimer += 1.0f / m_fFiringRate;
            if (m_fShotTimer < m_fSalvoInterval)
                m_fShotTimer += m_fSalvoInterval;
        }
    }
    m_nCurrentTube = (gun + 1) % guns;
    if (!fired)
        return;
    // The fire request ends only when the last busy gun has finished.
    for (const SGunStateCell& g : m_aGunStateCells)
        if (g.m_uState & GUN_STATE_BUSY)
            return;
    ClearFlags(WEAPON_FLAG_FIRE_REQUESTED);
}

void SWeapon2::FireRound()
{
    if (!IsValidGun(m_nFiringGun))
        return;
    const int gun = m_nFiringGun;
    // The loaded projectile is a pattern that stays in the gun, and each shot launches a clone.
    // Without a pattern the shot is still counted and reported, and its round spent.
    if (SProjectile* proto = m_aGunStateCells[(size_t)gun].m_pLoaded) {
        if (SProjectile* p = proto->Clone()) {
            p->m_pWeapon = this;
            p->OnLaunch();
        }
    }
    m_fLastFireTime = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    ++m_uShotsFired;
    if (m_pUnit)
        m_pUnit->ReportWeaponLaunch(this, gun);
    SGunStateCell& fired = m_aGunStateCells[(size_t)gun];
    if (fired.m_nBurstCount > 0)
        --fired.m_nBurstCount;

    if (m_nGunClass == c_nGunClassAntiAircraft && (m_uFlags & WEAPON_FLAG_CONTINUOUS)) {
        // One pool: the mount reloads only when every gun is dry.
        const bool had = fired.m_nRounds > 0;
        if (had)
            --fired.m_nRounds;
        // While another gun still has rounds the pool is not dry. A gun that was empty before this
        // shot skips the check and reloads the mount at once.
        if (had)
            for (const SGunStateCell& g : m_aGunStateCells)
                if (g.m_nRounds > 0)
                    return;
        // RefillGun ignores a gun that holds rounds, and UpdateReload one that is fully loaded, so
        // both values are zeroed before the refills start.
        for (SGunStateCell& g : m_aGunStateCells) {
            g.m_nRounds = 0;
            g.m_fLoad = 0.0f;
        }
        m_nReadyGuns = 0;
        for (int i = 0; i < (int)m_aGunStateCells.size(); ++i)
            RefillGun(i);
        return;
    }
    if (fired.m_nRounds > 0)
        --fired.m_nRounds;
    if (fired.m_nRounds > 0)
        return;
    // Reached only when the magazine is spent. With three rounds, the first two shots return above
    // and the third starts the reload.
    fired.m_fLoad = 0.0f;
    m_nReadyGuns = std::max(0, m_nReadyGuns - 1);
    RefillGun(gun);
}

void SWeapon2::RefillGun(int gun)
{
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    if (g.m_nRounds > 0)
        return;
    // The notice is a local variable and is passed by address, so that address is valid only until
    // this method returns.
    SLaunchRecord notice;
    notice.pWeapon = this;
    notice.uTube = (uint8_t)gun;
    notice.nAmmoType = g.m_pLoaded ? (int32_t)g.m_pLoaded->GetType() : 0;
    notice.nAmmoKey = (int32_t)g.m_uAmmoId;
    SWorld::SendToTopHandler(m_pUnit, EVENT_GUN_NOTICE, (intptr_t)&notice);
    // The notice above goes out even for a gun already loading, but the message to the AI and a
    // new load order do not.
    if (g.m_uState & GUN_STATE_LOADING)
        return;
    if (m_pUnit) {
        SGunEmptyNotice empty;
        empty.pWeapon = this;
        empty.nGun = gun;
        m_pUnit->SendToAI(this, c_uGunEmptyMessage, (intptr_t)&empty);
    }
    uint32_t id = g.m_uAmmoId;
    // A valid preload cell overrides the gun's own ammunition id, so a change of ammunition takes
    // effect at the next reload. The index must be below both the store's cell count and the array
    // limit.
    if (m_pAmmoStore && m_nPreloadCell >= 0
        && m_nPreloadCell < std::min(m_pAmmoStore->m_nNumAmmoStoreCells, MAX_AMMO_STORE_CELLS)) {
        const SAmmoStoreCell& c = m_pAmmoStore->m_aAmmoStoreCells[m_nPreloadCell];
        id = c.m_pAmmoProto ? c.m_pAmmoProto->GetKey() : 0xFFFFFFFFu;
    }
    LoadGun(gun, id, false);
}
