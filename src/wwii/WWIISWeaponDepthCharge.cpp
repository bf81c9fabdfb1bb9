// Depth-charge racks and throwers: their fixed mounts, their definitions,
// the attack settings and the fire order, and their saved block.
#include "wwii/WWIISWeaponDepthCharge.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// Handles depth-charge mounts that do not turn: train and elevation are each held at one angle
// with no range around it. Construction points the mount astern at 45 degrees, and LoadDefinition
// sets it again, because the general mount reader has by then given it arcs. LoadDefinition also
// sorts racks from throwers and scales the firing rate. SetAttackSettings stores depth and throw
// distance without firing; FireSalvo passes an order to the stations. Store and Load keep range,
// depth and throw distance after the weapon's own block, in the same order.
constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
constexpr float c_fDegToRad = c_fPi / 180.0f;
// An aircraft lets its charges go four a second.
constexpr float c_fAircraftFiringRate = 4.0f;

// Each weapon's own error: a draw in -1..1 of the shared generator times the scale.
float DrawError(float scale)
{
    // A draw of 0 gives plus the scale and a draw of 32767 gives minus the scale.
    return (1.0f - 2.0f * (float)GetRandom() / 32767.0f) * scale;
}

} // namespace

WWIISWeaponDepthCharge::WWIISWeaponDepthCharge()
{
    InitFixedMount();
}

WWIISWeaponDepthCharge::WWIISWeaponDepthCharge(SUnit* unit)
    : SWeaponDepthCharge(unit)
{
    InitFixedMount();
}

// Does not call InitFixedMount, which would draw new errors from the shared generator and put the
// three settings back to their defaults.
WWIISWeaponDepthCharge::WWIISWeaponDepthCharge(const WWIISWeaponDepthCharge& source, SUnit* unit)
    : SWeaponDepthCharge(source, unit)
    , m_fRange(source.m_fRange)
    , m_fDepthSetting(source.m_fDepthSetting)
    , m_fThrowSetting(source.m_fThrowSetting)
{
}

// Angles are in radians: pi is astern and a quarter of pi is 45 degrees up. Both ranges are 0, so
// the mount has nowhere to turn.
void WWIISWeaponDepthCharge::InitFixedMount()
{
    m_fTrainCentre = c_fPi;
    m_fOrderedTrain = c_fPi;
    m_fElevationCentre = c_fPi * 0.25f;
    m_fOrderedElevation = c_fPi * 0.25f;
    m_fTrainHalfArc = 0.0f;
    m_fElevationHalfRange = 0.0f;
    m_fRange = 10.0f;
    m_fDepthSetting = 50.0f;
    m_fThrowSetting = 50.0f;
    // Two draws per weapon, elevation first. Changing their number or order would shift every
    // later draw of the shared generator.
    m_fElevationError = DrawError(0.25f);
    m_fTraversalError = DrawError(0.05f);
    FixTrain(c_fPi);
    DriveElevation(m_fElevationCentre);
}

// Centre and order are set to the same angle and both ranges closed. Only one turn is added or
// taken off, so callers must pass less than a turn and a half either way; 270 degrees becomes -90.
void WWIISWeaponDepthCharge::FixTrain(float angle)
{
    // Kept in -pi..pi as the mount object keeps its angles, so that the
    // mount stands exactly at its stop.
    if (angle > c_fPi)
        angle -= c_fTwoPi;
    else if (angle < -c_fPi)
        angle += c_fTwoPi;
    m_fTrainCentre = angle;
    m_fOrderedTrain = angle;
    m_fTrainHalfArc = 0.0f;
    m_fElevationHalfRange = 0.0f;
    DriveTrain(angle);
}

float WWIISWeaponDepthCharge::GetMountTrain() const
{
    // With no model object the mount is taken to stand at its fixed angle.
    return m_pSubObject ? GetTrain() : m_fTrainCentre;
}

bool WWIISWeaponDepthCharge::LoadDefinition(
    UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool ok = SWeapon2::LoadDefinition(unitProfile, section, systemProfile);
    // The aircraft rate is put in before the multiplication, so it counts per gun: two guns give 8
    // charges a second.
    if (m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_AIRCRAFT)
        m_fFiringRate = c_fAircraftFiringRate;
    m_fFiringRate *= (float)std::max(m_nNumGuns, 1);

    char kind[PROFILE_VALUE_LENGTH] = { 0 };
    if (systemProfile) {
        float range = 10.0f;
        systemProfile->GetFloat("WEAPON", "Range", &range, 10.0f);
        m_fRange = std::isfinite(range) ? range : 10.0f;
        systemProfile->GetString("WEAPON", "Type", kind, "Rack", (int)sizeof kind);
    } else {
        std::snprintf(kind, sizeof kind, "Rack");
    }
    // "Rack" must be a whole word, in any case: "rack 2" is a rack, while "Racks" counts as a
    // thrower.
    m_nGunClass = strncasecmp(kind, "RACK", 4) == 0 && (kind[4] == 0 || kind[4] == ' ' || kind[4] == '\t')
        ? DEPTH_CHARGE_CLASS_RACK
        : DEPTH_CHARGE_CLASS_THROWER;
    // Setting the number here comes before ReadWeapons looks at it, so a number other than 0 is
    // not replaced by one from the node's name.
    m_nDirectorNumber = m_nGunClass;

    // The mount reader gave it the arcs of a turning mount; this one is
    // fixed, astern unless the unit file points it elsewhere.
    float orientation = 180.0f;
    if (unitProfile && section)
        unitProfile->GetFloat(section, "Orientation", &orientation, 180.0f);
    if (!std::isfinite(orientation)) {
        LogPrintf("%s: [%s] Orientation is not a number, 180 taken\n", unitProfile->GetFileName(), section);
        orientation = 180.0f;
    }
    // The remainder keeps the angle under one full turn, which FixTrain's single step can handle:
    // 540 becomes 180, and -270 becomes 90.
    FixTrain(std::fmod(orientation, 360.0f) * c_fDegToRad);
    // Replaces the centre taken from the unit file's ElevRange; FixTrain has already closed the
    // range.
    m_fElevationCentre = c_fPi * 0.25f;
    DriveElevation(m_fElevationCentre);
    return ok;
}

void WWIISWeaponDepthCharge::UpdateMount()
{
    SWeapon::UpdateMount();
    // A mount flagged as blocked is driven back to its fixed angle on that axis.
    if (m_uFlags & WEAPON_FLAG_TRAIN_BLOCKED)
        DriveTrain(m_fTrainCentre);
    if (m_uFlags & WEAPON_FLAG_ELEVATION_BLOCKED)
        DriveElevation(m_fElevationCentre);
}

// Depths below the least for the unit's kind are raised to it, and ships have their own least.
// Throw distances that are negative or not finite become 0.
void WWIISWeaponDepthCharge::SetAttackSettings(float depth, float throwRange)
{
    const bool ship = m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SHIP;
    const float least = ship ? SHIP_MIN_DEPTH : OTHER_MIN_DEPTH;
    // A setting that is not a number is the shallowest.
    m_fDepthSetting = depth > least ? depth : least;
    m_fThrowSetting = throwRange >= 0.0f && std::isfinite(throwRange) ? throwRange : 0.0f;
    // Catches an infinite depth, which passes the comparison above.
    if (!std::isfinite(m_fDepthSetting))
        m_fDepthSetting = least;
}

void WWIISWeaponDepthCharge::FireSalvo(int count, float interval)
{
    if (!IsWorking() || !CanFire(count))
        return;
    // A count of -1 orders as many stations as are ready. CanFire has already seen the -1 itself.
    if (count == -1)
        count = m_nReadyGuns;
    m_fSalvoInterval = interval;
    m_fShotTimer = 0.0f;
    SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    const int n = (int)m_aGunStateCells.size();
    const int first = (m_nCurrentTube >= 0 && m_nCurrentTube < n) ? m_nCurrentTube : 0;
    // Each station is asked at most once, and a refusal does not use up the count. With four
    // stations, starting at 2 and a count of 2, a refusal by station 3 passes the order on to
    // station 0.
    for (int k = 0; k < n && count > 0; ++k) {
        const int station = (first + k) % n;
        if (FireGun(station) != WEAPON_ORDER_OK)
            continue;
        --count;
        // With an interval the station lets all its charges go, one an interval.
        if (interval != 0.0f) {
            SGunStateCell& g = m_aGunStateCells[(size_t)station];
            g.m_nBurstCount = g.m_nRounds;
        }
    }
}

int WWIISWeaponDepthCharge::Store(PFile* file)
{
    // Load reads the three values in exactly this order, so a change here must be made there too.
    int n = SWeapon::Store(file);
    n += WriteBigEndian32(file, &m_fRange);
    n += WriteBigEndian32(file, &m_fDepthSetting);
    n += WriteBigEndian32(file, &m_fThrowSetting);
    return WriteStateSize(file, n);
}

int WWIISWeaponDepthCharge::Load(PFile* file)
{
    const int base = SWeapon::Load(file);
    if (base < 0)
        return -1;
    // Values go into locals first, so a damaged block leaves the three settings as they were,
    // although the base part has already been loaded.
    float range = 0.0f, depth = 0.0f, throwRange = 0.0f;
    int n = base;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n += ReadBigEndian(file, &range);
        n += ReadBigEndian(file, &depth);
        n += ReadBigEndian(file, &throwRange);
        // The finite check waits for a clean read, so an earlier fault is not overlaid by this
        // one.
        if (!scope.Failed() && !(std::isfinite(range) && std::isfinite(depth) && std::isfinite(throwRange)))
            STATE_READ_FAULT(file, "depth-charge settings that are not numbers");
        n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Depth-charge weapon block refused: %s\n", scope.GetError());
            failed = true;
        }
    }
    // The local scope is closed by now, so the fault goes to an enclosing reader if there is one.
    if (failed) {
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged depth-charge weapon block");
        return -1;
    }
    m_fRange = range;
    m_fDepthSetting = depth;
    m_fThrowSetting = throwRange;
    return n;
}
