// The war layer's gun mount: its class, its target, laying on the
// director's solution, star-shell aiming and the hit model of the
// anti-aircraft guns.

#include "wwii/WWIISWeaponTurret.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"
#include "world/SWorldFatal.h"
#include "wwii/WWIISShell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <strings.h>

namespace {

// Lays a gun mount and settles anti-aircraft fire by chance instead of by shells in flight. A
// target comes as a contact through SetTarget or as numbers through AimAt, and
// WEAPON_FLAG_HAS_SOLUTION tells UpdateLaying which of the two to follow. m_bSolutionChanged,
// shared by the laying methods, saves solving again for unchanged numbers. For anti-aircraft
// mounts Update calls FireBurst, which turns elapsed time into rounds, spends and shows them, and
// rolls for a hit. Saved blocks hold unit ids, which Load turns back into a contact and a body.
constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
// The shared effect of all mounts' bursts is shown at most this often, seconds.
constexpr float c_fEffectInterval = 5.0f;
// Above this speed (m/s) a target is a jet; below the lower one it is slow.
constexpr float c_fFastTarget = 555.6f;
constexpr float c_fSlowTarget = 5.0f;
// Height in metres: above it a target slower than a jet doubles the chance of a hit, while at or
// below it a moving one can halve it.
constexpr float c_fLowTarget = 30.0f;
// Height in metres above which the chance of a hit is halved.
constexpr float c_fHighTarget = 1850.0f;
constexpr float c_fNight = -0.17453295f; // the sun 10 degrees below the horizon
constexpr float c_fDusk = 0.087266475f; // 5 degrees above it

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Kept in double for measuring short intervals: a float near 100000 s moves in steps of about
// 0.008 s.
double ExactNow()
{
    return g_pWorld ? g_pWorld->m_dClock - (double)g_pWorld->m_fAccumulator : 0.0;
}

float WrapPi(float a)
{
    // One correction is enough after fmod: 4.0 becomes -2.283. NaN is not caught and comes back as
    // NaN.
    a = std::fmod(a, c_fTwoPi);
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a < -c_fPi)
        a += c_fTwoPi;
    return a;
}

// Upper and lower case count as the same, and whatever follows the prefix is ignored.
bool HasPrefix(const char* name, const char* prefix)
{
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

bool IsDiving(SUnit* unit, SObject* body)
{
    if (!unit || unit->GetCategory() != UNIT_CAT_SUBMARINE)
        return false;
    const SObjectSubmarine* hull = dynamic_cast<const SObjectSubmarine*>(body);
    // A body that is no submarine hull, or is null, gives a null cast and counts as not diving.
    return hull && hull->IsDivingAwash();
}

} // namespace

WWIISWeaponTurret::WWIISWeaponTurret()
{
    m_uType = 31;
    InitErrors();
}

WWIISWeaponTurret::WWIISWeaponTurret(SUnit* unit)
    : SWeaponTurret(unit)
{
    InitErrors();
}

WWIISWeaponTurret::WWIISWeaponTurret(const WWIISWeaponTurret& source, SUnit* unit)
    : SWeaponTurret(source, unit)
    , m_pTargetBody(source.m_pTargetBody)
    , m_nLastShellType(source.m_nLastShellType)
    , m_fBurstAccumulator(source.m_fBurstAccumulator)
    , m_dLastBurstTime(source.m_dLastBurstTime)
{
    // A contact belongs to a plot, so the source's pointer is not copied; the same unit is looked
    // up in the plot of the new owner.
    SPlot* plot = unit ? unit->GetPlot() : nullptr;
    if (plot && source.m_pTargetContact && source.m_pTargetContact->m_pUnit)
        m_pTargetContact = plot->FindContactByUnitId(source.m_pTargetContact->m_pUnit->GetID(), 0);
}

void WWIISWeaponTurret::InitErrors()
{
    m_fFuseError = 0.05f;
    // Drawn from 0 up to 0.8 degrees, and the next from 0 up to 0.6 degrees, so both errors lie to
    // one side of zero.
    m_fElevationError = (float)GetRandom() / 32767.0f * 0.013962636f;
    m_fTraversalError = (float)GetRandom() / 32767.0f * 0.010471977f;
    // Rounds are not counted unless the flag is set later; without it FireBurst skips SpendRounds.
    ClearFlags(WEAPON_FLAG_COUNT_AMMO);
}

// Tells the gun class from the start of the model node's name. A name that fits none of the
// prefixes, or no name, gives GUN_CLASS_NONE.
int32_t WWIISWeaponTurret::ClassOfNode(const char* name)
{
    if (!name)
        return GUN_CLASS_NONE;
    if (HasPrefix(name, "Main"))
        return GUN_CLASS_MAIN;
    if (HasPrefix(name, "Sec"))
        return GUN_CLASS_SECONDARY;
    if (HasPrefix(name, "Aa") || HasPrefix(name, "Mg"))
        return GUN_CLASS_ANTIAIRCRAFT;
    return GUN_CLASS_NONE;
}

bool WWIISWeaponTurret::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    // Must come first, as the lines below need the rate and the number of guns. Three guns at 0.2
    // rounds a second make 0.6 for the mount, and FireBurst uses that total without multiplying
    // again.
    const bool ok = SWeapon2::LoadDefinition(unitProfile, section, systemProfile);
    // The definition gives the rate of one gun; the mount fires them all.
    m_fFiringRate *= (float)GetNumGuns();
    const int32_t gunClass = ClassOfNode(m_pSubObject ? m_pSubObject->GetName() : nullptr);
    // A node name that tells nothing leaves the class as it was.
    if (gunClass != GUN_CLASS_NONE)
        m_nGunClass = gunClass;
    return ok;
}

WWIISShell* WWIISWeaponTurret::GetSelectedShell() const
{
    if (!IsValidGun(m_nCurrentTube))
        return nullptr;
    // Null for an empty tube and also for a projectile that is not a WWIISShell, so callers have
    // to check.
    return dynamic_cast<WWIISShell*>(m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded);
}

// ---- Target -------------------------------------------------------------------------------

bool WWIISWeaponTurret::SetTarget(SContact* contact)
{
    // A mount out of action refuses the order and keeps its former target.
    if (!IsWorking())
        return false;
    if (((m_uWeaponKind & 0x1) || m_nGunClass == GUN_CLASS_ANTIAIRCRAFT) && contact != m_pTargetContact) {
        // Restarts the burst clock for a new target; otherwise the first FireBurst would credit
        // the whole idle time as firing. Setting the same contact again leaves the clock alone.
        m_fLastFireTime = Now();
        m_dLastBurstTime = ExactNow();
    }
    m_pTargetContact = contact;
    // A contact replaces a target held as a bare body.
    m_pTargetBody = nullptr;
    if (!contact) {
        m_fShotTimer = 0.0f;
        m_dShowFireTime = 0.0;
        ClearFlags(WEAPON_FLAG_NO_SOLUTION);
    } else {
        // Drops numbers handed over for the previous target, so UpdateLaying aims at the contact
        // itself until AimAt brings new ones.
        ClearFlags(WEAPON_FLAG_HAS_SOLUTION);
    }
    return true;
}

bool WWIISWeaponTurret::DropTarget(SContact* contact)
{
    SWeapon::DropTarget(contact);
    // Null drops whatever contact is held; another contact than the held one changes nothing here
    // and returns false.
    if (contact && contact != m_pTargetContact)
        return false;
    m_pTargetContact = nullptr;
    return true;
}

bool WWIISWeaponTurret::CheckTarget()
{
    if (m_pTargetContact) {
        SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
        SContact* found = plot ? plot->FindMatchingContact(m_pTargetContact) : nullptr;
        // A contact gone from the unit's plot is dropped by every class of mount, a destroyed one
        // just by anti-aircraft mounts.
        if (!found
            || ((m_pTargetContact->m_uFlags & CONTACT_DESTROYED) && m_nGunClass == GUN_CLASS_ANTIAIRCRAFT))
            DropTarget(m_pTargetContact);
    }
    // A target held as a bare body does not count here, so Update fires no burst at it alone.
    return m_pTargetContact != nullptr;
}

// ---- Laying ------------------------------------------------------------------------------

void WWIISWeaponTurret::StarShellOffsets(float* range, float* height)
{
    *range = 0.0f;
    *height = 0.0f;
    if (!IsValidGun(m_nCurrentTube))
        return;
    const SGunStateCell& g = m_aGunStateCells[(size_t)m_nCurrentTube];
    if (g.m_nRounds <= 0 || !g.m_pLoaded)
        return;
    const int32_t type = (int32_t)g.m_pLoaded->GetType();
    // A change to or from type 5 changes the offsets, so the old solution no longer fits. This has
    // to be compared before the last type is overwritten.
    if ((type == 5) != (m_nLastShellType == 5))
        m_bSolutionChanged = true;
    m_nLastShellType = type;
    if (type != 5)
        return;
    *range = STAR_SHELL_BEYOND;
    // If the projectile is not a WWIISShell, the range offset still applies but the height offset
    // stays 0.
    if (const WWIISShell* star = dynamic_cast<const WWIISShell*>(g.m_pLoaded))
        *height = star->m_fFuseAltitude;
}

bool WWIISWeaponTurret::LayOn(float bearing, float range, float height, float course, float speed)
{
    float train = 0.0f, elevation = 0.0f;
    // Cleared before solving, so a failed solution is not tried again until something changes.
    m_bSolutionChanged = false;
    if (!SolveFiringAngles(range, height, bearing, course, speed, &train, &elevation)) {
        // The train and elevation set last stay as they are; the flag marks them as not valid for
        // this target.
        SetFlags(WEAPON_FLAG_NO_SOLUTION);
        return false;
    }
    // The director's errors are added after solving, so mounts that share a director miss in the
    // same direction.
    if (m_pDirector) {
        train += m_pDirector->GetBearingError();
        elevation += m_pDirector->GetElevationError();
    }
    SetTrain(train);
    SetElevation(elevation);
    ClearFlags(WEAPON_FLAG_NO_SOLUTION);
    return true;
}

void WWIISWeaponTurret::AimAt(float bearing, float range, float height, float course, float speed)
{
    float rangeOffset = 0.0f, heightOffset = 0.0f;
    // Called before the comparison because it may itself raise m_bSolutionChanged, when the shell
    // type has changed under an unmoved target.
    StarShellOffsets(&rangeOffset, &heightOffset);
    // Exact comparison is enough: the same numbers sent again cost no new solution.
    if (bearing != m_fTgtBearing || range != m_fTgtRange || height != m_fTgtHeight || course != m_fTgtCourse
        || speed != m_fTgtSpeed)
        m_bSolutionChanged = true;
    // Stored without the star-shell offsets, since UpdateLaying adds them afresh; storing the sums
    // would count them twice.
    m_fTgtBearing = bearing;
    m_fTgtRange = range;
    m_fTgtHeight = height;
    m_fTgtCourse = course;
    m_fTgtSpeed = speed;
    SetFlags(WEAPON_FLAG_HAS_SOLUTION);
    if (m_bSolutionChanged)
        LayOn(bearing, range + rangeOffset, height + heightOffset, course, speed);
}

void WWIISWeaponTurret::UpdateLaying(float dt)
{
    if (!IsWorking())
        return;
    // A gun with rounds left and orders to fire at a point keeps its own aim, so neither the
    // contact nor the director's numbers may move the mount.
    bool firingAtPoint = false;
    if (IsValidGun(m_nCurrentTube)) {
        const SGunStateCell& g = m_aGunStateCells[(size_t)m_nCurrentTube];
        firingAtPoint = (g.m_uState & GUN_STATE_FIRE_POINT) && g.m_nRounds > 0;
    }
    if (!firingAtPoint && (GetFlags() & WEAPON_FLAG_DIRECTED)) {
        float rangeOffset = 0.0f, heightOffset = 0.0f;
        StarShellOffsets(&rangeOffset, &heightOffset);
        // Without handed-over numbers the mount solves for its contact on every update, as the
        // contact may move. With them it solves when something has changed.
        if (!(GetFlags() & WEAPON_FLAG_HAS_SOLUTION)) {
            if (CheckTarget() && m_pTargetContact) {
                float train = 0.0f, elevation = 0.0f;
                if (AimAtContact(nullptr, m_pTargetContact, &train, &elevation, rangeOffset, heightOffset)) {
                    if (m_pDirector) {
                        train += m_pDirector->GetBearingError();
                        elevation += m_pDirector->GetElevationError();
                    }
                    SetTrain(train);
                    SetElevation(elevation);
                    ClearFlags(WEAPON_FLAG_NO_SOLUTION);
                } else {
                    SetFlags(WEAPON_FLAG_NO_SOLUTION);
                }
            }
        } else if (m_bSolutionChanged) {
            LayOn(m_fTgtBearing, m_fTgtRange + rangeOffset, m_fTgtHeight + heightOffset, m_fTgtCourse,
                m_fTgtSpeed);
        }
        // Cleared here as well, because the contact branch does not go through LayOn.
        m_bSolutionChanged = false;
    }
    // Runs last, after this update's angles have been set.
    SWeapon2::UpdateLaying(dt);
}

void WWIISWeaponTurret::FireSalvo(int count, float delay)
{
    // This mount takes no delay between shots; a value other than zero is a mistake in the caller
    // and ends in a fatal error.
    if (delay != 0.0f)
        FatalError(-1, "rDelay != 0.0f", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    SWeapon::FireSalvo(count, 0.0f);
}

// ---- Working cycle ----------------------------------------------------------------------

void WWIISWeaponTurret::Update(float dt)
{
    SWeapon::Update(dt);
    // Written as a negation so that an integrity of NaN stops here too.
    if (!m_pUnit || !(m_pUnit->GetIntegrity() > 0.0f))
        return;
    // CheckTarget stands last because it may drop the target, which should not happen for mounts
    // the first two tests exclude.
    if (m_nGunClass == GUN_CLASS_ANTIAIRCRAFT && (GetFlags() & WEAPON_FLAG_DIRECTED) && CheckTarget())
        FireBurst();
}

void WWIISWeaponTurret::Repair(float dt)
{
    // Nobody works on a deck gun under water.
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (body && body->IsSubmerged())
        return;
    SWeapon2::Repair(dt);
}

// ---- The hit model ----------------------------------------------------------------------

bool WWIISWeaponTurret::FireBurst()
{
    // The clock is stamped before any refusal below, so time spent submerged, out of range or
    // empty is not saved up and fired off later.
    const double now = ExactNow();
    const float T = (float)(now - m_dLastBurstTime);
    m_dLastBurstTime = now;
    m_fLastFireTime = (float)now;

    if (!(GetFlags() & SYSTEM_FLAG_OPERATIONAL) || m_nReadyGuns < 1 || !m_pUnit)
        return false;
    SObject* own = m_pUnit->GetPhysicsObject();
    if (!own || own->IsSubmerged() || IsDiving(m_pUnit, own))
        return false;
    SUnit* targetUnit = m_pTargetContact ? m_pTargetContact->m_pUnit : nullptr;
    // The contact's unit goes first; the bare body serves when there is no such unit.
    SObject* target = targetUnit ? targetUnit->GetPhysicsObject() : m_pTargetBody;
    if (!target)
        return false;
    // For a bare body the unit may still be null, which the code below and HitProbability allow
    // for.
    if (!targetUnit)
        targetUnit = target->GetUnit();
    if (targetUnit && !(targetUnit->GetIntegrity() > 0.0f))
        return false;
    // Targets below the surface, at negative height, are not fired at.
    if (target->GetLocalPosition().y < 0.0f)
        return false;
    WWIISShell* shell = GetSelectedShell();
    if (!shell)
        return false;
    const RVector3 line = target->GetWorldPosition() - GetPosition();
    const float range = (float)line.Length();
    const float shortRange = shell->m_aRange[SProjectile::RANGE_AIR];
    // The negation also refuses a range of NaN.
    if (!(range <= shortRange))
        return false;

    // Rounds per second for the whole mount: the firing rate if there is one, else the load rate
    // times the guns, else one round per gun.
    float rate = (float)GetNumGuns();
    if (m_fFiringRate > 0.0f)
        rate = m_fFiringRate;
    else if (m_fGunLoadRate > 0.0f)
        rate = (float)GetNumGuns() * m_fGunLoadRate;
    // Fractions carry over between calls. At 2.4 rounds a second and 0.25 s a step, the first call
    // adds 0.6 and fires nothing; the second reaches 1.2, fires one round and keeps 0.2.
    if (T > 0.0f && std::isfinite(T))
        m_fBurstAccumulator += rate * T;
    const int n = (int)m_fBurstAccumulator;
    if (n <= 0)
        return false;
    m_fBurstAccumulator -= (float)n;
    // Shared by the mounts of the world; ShowFire sets it back to zero once an effect is shown.
    if (g_pWorld)
        g_pWorld->m_nGunRoundsPending += n;
    // The counter has 16 bits and starts again from 0 after 65535.
    m_uShotsFired = (uint16_t)(m_uShotsFired + n);

    if ((GetFlags() & WEAPON_FLAG_COUNT_AMMO) && g_pWorld
        && g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_LIMITED_AMMO))
        SpendRounds(n, shell);
    ShowFire();

    const float p = HitProbability(target, targetUnit, range);
    // p is the chance in ten seconds of fire, scaled here to T. With p = 0.5, a step of 0.25 s
    // gives about 0.017. The chances of missing multiply, so two steps of 5 s come to the same as
    // one of 10 s.
    const float q = 1.0f - std::pow(1.0f - p, T / 10.0f);
    if (!((float)GetRandom() <= q * 32767.0f))
        return false;
    // The prototype stands at the target for the hit, fired by this mount.
    SObjectBase* body = shell->GetBody();
    if (body)
        body->SetLocalPosition(target->GetWorldPosition());
    SWeapon* wasWeapon = shell->m_pWeapon;
    shell->m_pWeapon = this;
    SCollisionData c;
    c.pReporter = body;
    c.pOther = target;
    ++m_uHitCount;
    m_pUnit->ApplyProjectileHit(&c, shell);
    shell->m_pWeapon = wasWeapon;
    return true;
}

// Takes rounds one at a time from the first gun holding more than one. When no gun does, the guns
// are filled from the store's cell for this shell, at one magazine per gun.
void WWIISWeaponTurret::SpendRounds(int n, const WWIISShell* shell)
{
    for (int k = 0; k < n; ++k) {
        SGunStateCell* from = nullptr;
        for (SGunStateCell& g : m_aGunStateCells)
            if (g.m_nRounds > 1) {
                // Guns are emptied in order, not in turn: with 3 and 3 rounds, two shots leave 1
                // and 3.
                from = &g;
                break;
            }
        if (from) {
            --from->m_nRounds;
            continue;
        }
        SAmmoStoreCell* cell
            = m_pAmmoStore ? m_pAmmoStore->FindCell((int32_t)shell->GetKey(), false) : nullptr;
        // With no cell for this shell the mount is out of ammunition; the remaining rounds of the
        // burst are dropped.
        if (!cell) {
            for (SGunStateCell& g : m_aGunStateCells) {
                g.m_nRounds = 0;
                g.m_fLoad = 0.0f;
            }
            // Stops later bursts at FireBurst's test for ready guns.
            m_nReadyGuns = 0;
            return;
        }
        for (SGunStateCell& g : m_aGunStateCells) {
            // The check keeps the store's count from going below zero.
            if (cell->m_nCount > 0)
                cell->Decrement();
            g.m_nRounds = cell->m_nMagazineSize;
        }
    }
}

// Starts from the shell's near or far chance and multiplies in a factor for each condition that
// holds. A chance of 0.1 against a target at 100 m/s and 500 m height is doubled to 0.2, and
// halved to 0.1 again if it crosses the line of fire.
float WWIISWeaponTurret::HitProbability(SObject* target, SUnit* targetUnit, float range) const
{
    const WWIISShell* shell = GetSelectedShell();
    const float shortRange = shell ? shell->m_aRange[SProjectile::RANGE_AIR] : 0.0f;
    // The near chance holds up to half the air range, that limit included.
    float p = shell
        ? (range <= 0.5f * shortRange ? shell->m_fShortAirHitProbability : shell->m_fLongAirHitProbability)
        : 0.0f;
    const RVector3& velocity = target->m_vVelocity;
    const float speed = target->GetSpeed();
    const float height = target->GetLocalPosition().y;
    const uint32_t mode = m_uWeaponKind;
    const bool trueAim = (GetFlags() & WEAPON_FLAG_TRUE_AIM) != 0;
    if (speed < c_fFastTarget && height > c_fLowTarget)
        p *= 2.0f;
    else if (speed > c_fFastTarget)
        p *= 0.9f;
    const RVector3 line = target->GetWorldPosition() - GetPosition();
    // Keeps the division below from running on zero.
    if (speed > 0.0f && range > 0.0f) {
        // The cosine of the angle between the line of fire and the target's course. Below 0.5
        // either way the target crosses at more than 60 degrees, which halves the chance.
        const float k = (float)line.Dot(velocity) / (speed * range);
        if (std::fabs(k) < 0.5f)
            p *= 0.5f;
    }
    if (height <= c_fLowTarget && speed > c_fSlowTarget && !(mode & 0x20))
        p *= 0.5f;
    // Of the three masked bits, none set or 0x2 alone costs nothing; 0x4 or 0x6, for example,
    // halves the chance unless the aim is true.
    if ((mode & 0xE) != 0 && (mode & 0xE) != 2 && !trueAim)
        p *= 0.5f;
    // Adds to the doubling above: a target at 3 m/s and 100 m height gets four times the base
    // chance.
    if (speed < c_fSlowTarget)
        p *= 2.0f;
    if (targetUnit && targetUnit->m_uECMType != 0 && ((mode & 0x4) || !trueAim))
        p *= 0.5f;
    // True aim ignores weather and light.
    if (!trueAim && g_pEnviroMgr) {
        float fog = 0.0f;
        float f = g_pEnviroMgr->GetVisibilityFactor(GetPosition(), target->GetWorldPosition(), fog);
        float sun = 0.0f, azimuth = 0.0f;
        RVector3 direction;
        g_pEnviroMgr->GetLightInfo(sun, azimuth, direction);
        // Darkness lowers the visibility factor, not the chance directly. A factor of 0.9 falls to
        // 0.36 at night, which halves the chance, but to 0.63 at dusk, which does not.
        if (sun < c_fNight)
            f *= 0.4f;
        else if (sun < c_fDusk)
            f *= 0.7f;
        if (f < 0.4f)
            p *= 0.5f;
    }
    if (height > c_fHighTarget)
        p *= 0.5f;
    // Without a unit the band is taken as 2, which brings no deduction.
    const int band = targetUnit ? targetUnit->GetRadarCrossSectionBand(line) : 2;
    if (band <= 1)
        p *= 0.85f;
    // A hit is never impossible and never certain; even the 0 of a missing shell ends as 0.01.
    return std::clamp(p, 0.01f, 0.95f);
}

void WWIISWeaponTurret::ShowFire()
{
    if (!g_pWorld || !m_pUnit || g_pWorld->m_nGunRoundsPending <= 0)
        return;
    const double now = Now();
    // A mount under a player's control may show its fire at its own pace, without waiting for the
    // interval shared by the other mounts.
    const bool player
        = m_pUnit->IsHumanControlled() && m_pUnit->IsBothControlFlags() && now >= m_dShowFireTime;
    if (!(g_pWorld->m_fGunEffectTime > c_fEffectInterval) && !player)
        return;
    if (player) {
        SUnit* targetUnit = m_pTargetContact ? m_pTargetContact->m_pUnit : nullptr;
        SObject* target = targetUnit ? targetUnit->GetPhysicsObject() : m_pTargetBody;
        SObject* own = m_pUnit->GetPhysicsObject();
        if (target && own) {
            const RVector3 line = target->GetWorldPosition() - GetPosition();
            // The heading to the target is absolute, while the train is relative to the unit, so
            // the unit's own heading is taken off.
            DriveTrain(WrapPi(GetVectorHeading(line) - own->GetHeading(false)));
            // The guns are not driven below the horizontal.
            DriveElevation(std::max(0.0f, GetVectorPitch(line)));
        }
    }
    // Holds the player's next effect back for one round's time: 0.5 s at 2 rounds a second.
    m_dShowFireTime = now + (m_fFiringRate > 0.0f ? 1.0 / m_fFiringRate : 0.0);
    m_pUnit->ReportWeaponLaunch(this, 0);
    // Both shared values are reset together, so the next effect of the other mounts needs new
    // rounds and a new interval.
    g_pWorld->m_nGunRoundsPending = 0;
    g_pWorld->m_fGunEffectTime = 0.0f;
    const WWIISShell* shell = GetSelectedShell();
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
    e.m_pSubject = m_pUnit;
    e.m_pOther = this;
    // The payload is requested by size in bytes, so it is filled with default values before single
    // fields are set.
    SLaunchRecord* shot = (SLaunchRecord*)SWorldEvent::NewPayload(sizeof(SLaunchRecord));
    *shot = SLaunchRecord();
    shot->pWeapon = this;
    shot->nAmmoType = shell ? (int32_t)shell->GetType() : 0;
    shot->nAmmoKey = shell ? (int32_t)shell->GetKey() : 0;
    e.m_pPayload = shot;
    g_pWorld->PostEvent(e);
}

// ---- State block ---------------------------------------------------------------------------

int WWIISWeaponTurret::Store(PFile* file)
{
    int n = SWeapon::StoreState(file);
    n += WriteStateByte(file, (uint8_t)m_nLastShellType);
    // Pointers mean nothing in a file, so the unit's id is stored, with 0 for no target; a contact
    // without a unit is also stored as 0.
    const SUnit* contactUnit = m_pTargetContact ? m_pTargetContact->m_pUnit : nullptr;
    n += WriteBigEndian32(file, (uint32_t)(contactUnit ? contactUnit->GetID() : 0));
    const SUnit* bodyUnit = m_pTargetBody ? m_pTargetBody->GetUnit() : nullptr;
    n += WriteBigEndian32(file, (uint32_t)(bodyUnit ? bodyUnit->GetID() : 0));
    return WriteStateSize(file, n);
}

int WWIISWeaponTurret::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    // The mount's own values are read into locals and reach the members once the whole block has
    // passed.
    uint8_t lastType = 0;
    SContact* contact = nullptr;
    SObject* body = nullptr;
    {
        UStateReadScope scope(file);
        n = SWeapon::LoadState(file);
        uint32_t contactId = 0, bodyId = 0;
        n += ReadStateByte(file, &lastType);
        n += ReadBigEndian(file, &contactId);
        n += ReadBigEndian(file, &bodyId);
        // The size is checked before the ids are used, so a block of the wrong length starts no
        // search.
        n = STATE_READ_SIZE(file, n);
        if (!scope.Failed() && contactId) {
            SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
            contact = plot ? plot->FindContactByUnitId((int32_t)contactId, 0) : nullptr;
            // An id the plot does not know refuses the whole block instead of loading it without a
            // target.
            if (!contact)
                STATE_READ_FAULT(file, "n && ! m_pTargetContact");
        }
        if (!scope.Failed() && bodyId) {
            SUnit* unit = g_pWorld ? g_pWorld->FindUnit((int32_t)bodyId) : nullptr;
            body = unit ? unit->GetPhysicsObject() : nullptr;
            if (!body)
                STATE_READ_FAULT(file, "n && ! pUnit");
        }
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Gun mount block refused: %s\n", scope.GetError());
        }
    }
    if (failed) {
        m_pTargetContact = nullptr;
        m_pTargetBody = nullptr;
        // Nothing half-read stays: no guns, nothing in flight, no store.
        for (SProjectile* p : m_aInFlight)
            if (!p->IsExternallyOwned())
                delete p;
        m_aInFlight.clear();
        m_aGunStateCells.clear();
        m_avMuzzleLocs.clear();
        m_nNumGuns = m_nReadyGuns = 0;
        m_nCurrentTube = m_nFiringGun = 0;
        m_pAmmoStore = nullptr;
        ClearAmmoInfo();
        // The scope above has closed by now, so this finds a reader around this one and passes the
        // failure on to it.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged gun mount block");
        return -1;
    }
    m_nLastShellType = lastType;
    // The block does not hold the exact burst time, so it is taken from the last firing time,
    // which FireBurst stamps at the same moment.
    m_dLastBurstTime = m_fLastFireTime;
    m_pTargetContact = contact;
    m_pTargetBody = body;
    return n;
}
