// The weapon mount: its guns and the ammunition they load, training and
// elevating within the mount's arcs, fire orders, aiming, and the
// projectiles it has in flight.

#include "systems/SWeapon.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "systems/SAmmoStore.h"
#include "systems/SIntercept.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SProjectile.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
// Orders closer than this to where the mount stands are reached at once.
constexpr float c_fDriveSnap = 0.004f;
// About five degrees: smaller aim changes are not worth a network message.
constexpr float c_fAimSendStep = 0.0873f;
constexpr uint32_t c_uLookoutSensor = 21;

// Corrects by one turn at most, so the input must lie within three half turns of zero. For example
// 3.5 becomes about -2.783.
float WrapPi(float a)
{
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a < -c_fPi)
        a += c_fTwoPi;
    return a;
}

// How far an angle lies from an arc's centre, the short way round.
float ArcDistance(float a, float centre)
{
    // The plain difference of 3.0 and -3.0 is 6.0, but the short way is about 0.283. One fold is
    // enough as long as both angles lie in [-pi, pi].
    float d = std::fabs(a - centre);
    if (d > c_fPi)
        d = c_fTwoPi - d;
    return d;
}

// The end of an arc nearer to the angle (as plain differences, the way the
// mount's stops are compared).
float ClampToArc(float a, float centre, float half)
{
    // Both ends are brought back into [-pi, pi], so an arc across the half turn has a low end that
    // is numerically above its high end: centre 3.0 and half 0.5 give 2.5 and about -2.783.
    float low = centre - half;
    if (low < -c_fPi)
        low += c_fTwoPi;
    float high = centre + half;
    if (high > c_fPi)
        high -= c_fTwoPi;
    // With centre 0 and half 1, an angle of 1.5 is 0.5 from the high end and 2.5 from the low one,
    // so 1.0 is returned. A tie goes to the high end.
    return std::fabs(high - a) > std::fabs(low - a) ? low : high;
}

// A uniform draw in [-1, 1] from the shared 15-bit generator.
float UniformDraw()
{
    return 1.0f - 2.0f * (float)GetRandom() / 32767.0f;
}

bool IsVessel(const SUnit* u)
{
    return u && (u->GetCategory() == UNIT_CAT_SHIP || u->GetCategory() == UNIT_CAT_SUBMARINE);
}

float BodyHeight(SUnit* u)
{
    SObject* body = u ? u->GetPhysicsObject() : nullptr;
    return body ? body->GetBounds()[4] : 0.0f;
}

} // namespace

// ---- Construction ----------------------------------------------------------------

SWeapon::SWeapon()
{
    m_uCategory = SYSTEM_CAT_WEAPON;
    InitDefaults();
}

SWeapon::SWeapon(uint32_t type, SUnit* unit)
    : SSystem(SYSTEM_CAT_WEAPON, type, unit)
{
    InitDefaults();
}

// Plain values are copied, but links to other systems are looked up again in the new unit by
// system number, so the store and the director must already be on that unit. Projectiles in flight
// stay with the source.
SWeapon::SWeapon(const SWeapon& source, SUnit* unit)
    : SSystem(source, unit)
{
    InitDefaults();
    m_uWeaponKind = source.m_uWeaponKind;
    m_nPreloadCell = source.m_nPreloadCell;
    m_nGunClass = source.m_nGunClass;
    m_nNumGuns = source.m_nNumGuns;
    m_nReadyGuns = source.m_nReadyGuns;
    m_fGunLoadRate = source.m_fGunLoadRate;
    m_fTgtBearing = source.m_fTgtBearing;
    m_fTgtRange = source.m_fTgtRange;
    m_fTgtHeight = source.m_fTgtHeight;
    m_fTgtCourse = source.m_fTgtCourse;
    m_fTgtSpeed = source.m_fTgtSpeed;
    m_fOrderedTrain = source.m_fOrderedTrain;
    m_fTraversalRate = source.m_fTraversalRate;
    m_fOrderedElevation = source.m_fOrderedElevation;
    m_fElevationRate = source.m_fElevationRate;
    m_fLastSentElevation = source.m_fLastSentElevation;
    m_fLastSentTrain = source.m_fLastSentTrain;
    m_fTrainCentre = source.m_fTrainCentre;
    m_fTrainHalfArc = source.m_fTrainHalfArc;
    m_nNumFireArcs = source.m_nNumFireArcs;
    for (int i = 0; i < MAX_WEAPON_FIRE_ARCS; ++i) {
        m_afFireArcCentre[i] = source.m_afFireArcCentre[i];
        m_afFireArcHalfWidth[i] = source.m_afFireArcHalfWidth[i];
    }
    m_fElevationCentre = source.m_fElevationCentre;
    m_fElevationHalfRange = source.m_fElevationHalfRange;
    m_fFiringRate = source.m_fFiringRate;
    m_fShotTimer = source.m_fShotTimer;
    m_fSalvoInterval = source.m_fSalvoInterval;
    m_nCurrentTube = source.m_nCurrentTube;
    m_nFiringGun = source.m_nFiringGun;
    m_fElevationError = source.m_fElevationError;
    m_fTraversalError = source.m_fTraversalError;
    m_fFuseError = source.m_fFuseError;
    m_fLastFireTime = source.m_fLastFireTime;
    m_bSolutionChanged = source.m_bSolutionChanged;
    m_uShotsFired = source.m_uShotsFired;
    m_uHitCount = source.m_uHitCount;
    m_nDirectorNumber = source.m_nDirectorNumber;
    CopyAmmoInfo(source);
    // The category is checked before the cast. If the number is missing or belongs to another kind
    // of system, the mount has no store.
    if (source.m_pAmmoStore && unit) {
        SSystem* s = unit->FindSystem(source.m_pAmmoStore->GetNumber());
        m_pAmmoStore = (s && s->GetCategory() == SYSTEM_CAT_AMMO) ? static_cast<SAmmoStore*>(s) : nullptr;
    }
    // Has to follow the store lookup, because loaded prototypes and store cells are translated
    // through this mount's own m_pAmmoStore.
    CopyGunCells(source);
    if (source.m_pBarrel)
        MakeBarrel(source.m_pBarrel->GetLocalPosition(), source.m_pBarrel->m_vAngles.x,
            FindBarrelNode(
                unit && unit->GetPhysicsObject() ? unit->GetPhysicsObject()->GetRenderObject() : nullptr));
    // Only the pointer is set here. The director's AddWeapon is called by AttachToDirector.
    if (source.m_pDirector && unit) {
        SSystem* s = unit->FindSystem(source.m_pDirector->GetNumber());
        m_pDirector
            = (s && s->GetCategory() == SYSTEM_CAT_DIRECTOR) ? static_cast<SWeaponDirector*>(s) : nullptr;
    }
}

SWeapon::~SWeapon()
{
    // A model that is still there no longer names the barrel.
    ReleaseBarrelNode();
    ClearAmmoInfo();
    // The mount owns what it launched, except for projectiles marked as externally owned, which
    // are only dropped from the list.
    for (SProjectile* p : m_aInFlight)
        if (!p->IsExternallyOwned())
            delete p;
    m_aInFlight.clear();
}

void SWeapon::InitDefaults()
{
    // Puts the last shot 1000 before the present, so that a new mount does not look as if it had
    // just fired.
    m_fLastFireTime = (g_pWorld ? g_pWorld->GetTime() : 0.0f) - 1000.0f;
    m_uFlags |= WEAPON_FLAG_COUNT_AMMO;
}

void SWeapon::ApplyHit(int, int, int)
{
    SetCondition(m_fCondition - 0.94f);
}

// ---- Ammunition kinds ------------------------------------------------------------

void SWeapon::AddAmmoInfo(SProjectile* prototype, int count)
{
    if (!g_pWorld || !g_pWorld->IsWWII())
        FatalError(-1, "! g_pWorld->IsWWII()", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!prototype)
        return;
    // New kinds go to the front, which makes the latest addition the first match in
    // FindAmmoIdOfType. The separate count has to follow each change of the list.
    m_aAmmoInfo.insert(m_aAmmoInfo.begin(), new SAmmoInfo(prototype, count));
    m_nNumAmmoInfoCells = (int32_t)m_aAmmoInfo.size();
}

void SWeapon::ClearAmmoInfo()
{
    for (SAmmoInfo* a : m_aAmmoInfo)
        delete a;
    m_aAmmoInfo.clear();
    m_nNumAmmoInfoCells = 0;
}

// Prefers the world's prototype with the same key and falls back on the source's pointer if there
// is none. Appending keeps the source's order, and with it which kind is found first.
void SWeapon::CopyAmmoInfo(const SWeapon& source)
{
    ClearAmmoInfo();
    for (const SAmmoInfo* a : source.m_aAmmoInfo) {
        SProjectile* p = a->m_pProjectile;
        SProjectile* found = (p && g_pWorld) ? g_pWorld->FindAmmoProto(p->GetKey()) : nullptr;
        m_aAmmoInfo.push_back(new SAmmoInfo(found ? found : p, a->m_nCount));
    }
    m_nNumAmmoInfoCells = (int32_t)m_aAmmoInfo.size();
}

bool SWeapon::CanFireAmmo(uint32_t id) const
{
    for (const SAmmoInfo* a : m_aAmmoInfo)
        if (a->m_pProjectile && a->m_pProjectile->GetKey() == id)
            return true;
    return false;
}

// The answer for no match is the value LoadGun reads as "the gun's present kind", so check it
// before passing it on.
uint32_t SWeapon::FindAmmoIdOfType(uint32_t type) const
{
    for (const SAmmoInfo* a : m_aAmmoInfo)
        if (a->m_pProjectile && a->m_pProjectile->GetType() == type)
            return a->m_pProjectile->GetKey();
    return 0xFFFFFFFFu;
}

// ---- Guns -------------------------------------------------------------------------

void SWeapon::AllocateGunCells()
{
    const int n = std::max(0, m_nNumGuns);
    m_aGunStateCells.assign((size_t)n, SGunStateCell());
    m_avMuzzleLocs.resize((size_t)n);
}

void SWeapon::CopyGunCells(const SWeapon& source)
{
    // The number of guns comes from the cells that exist, not from the source's m_nNumGuns, which
    // the copy constructor took over earlier.
    m_nNumGuns = (int32_t)source.m_aGunStateCells.size();
    AllocateGunCells();
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    for (size_t i = 0; i < m_aGunStateCells.size(); ++i) {
        const SGunStateCell& from = source.m_aGunStateCells[i];
        SGunStateCell& to = m_aGunStateCells[i];
        if (i < source.m_avMuzzleLocs.size())
            m_avMuzzleLocs[i] = source.m_avMuzzleLocs[i];
        to.m_nRounds = from.m_nRounds;
        to.m_fLoad = from.m_fLoad;
        to.m_uState = from.m_uState;
        to.m_uAmmoId = from.m_uAmmoId;
        to.m_fTgtBearing = from.m_fTgtBearing;
        to.m_fTgtElevation = from.m_fTgtElevation;
        // The prototype must come from this mount's store. Without a store the rounds and the key
        // are still copied, but no prototype is set.
        if (from.m_pLoaded) {
            to.m_pLoaded
                = m_pAmmoStore ? m_pAmmoStore->FindProtoById((int32_t)from.m_pLoaded->GetKey()) : nullptr;
        }
        // A contact is found through a unit's plot, so the target is looked up again by its unit
        // in the new unit's plot.
        if (from.m_pTgtContact && from.m_pTgtContact->m_pUnit && plot)
            to.m_pTgtContact = plot->FindContactForUnit(from.m_pTgtContact->m_pUnit);
        // A cell pointer is carried over as an index: a gun fed from the source's third cell has
        // index 2 and gets the third cell of this store. The range check drops a pointer outside
        // the array.
        if (from.m_pAmmoStoreCell && source.m_pAmmoStore && m_pAmmoStore) {
            const ptrdiff_t index = from.m_pAmmoStoreCell - source.m_pAmmoStore->m_aAmmoStoreCells;
            if (index >= 0 && index < MAX_AMMO_STORE_CELLS)
                to.m_pAmmoStoreCell = &m_pAmmoStore->m_aAmmoStoreCells[index];
        }
    }
}

const RVector3& SWeapon::GetMuzzleLocation(int gun) const
{
    // A static zero vector gives the returned reference something lasting to refer to when the gun
    // number is out of range.
    static const RVector3 zero;
    return (gun >= 0 && gun < (int)m_avMuzzleLocs.size()) ? m_avMuzzleLocs[(size_t)gun] : zero;
}

uint32_t SWeapon::GetTubeAmmoType(int gun) const
{
    if (!IsValidGun(gun))
        return 0;
    const SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    if (g.m_pLoaded)
        return g.m_pLoaded->GetType();
    // Without a prototype the type is read from the upper half of the key: 0x00050002 gives 5. The
    // "no ammunition" key is caught first, as its upper half would read as type 0xFFFF.
    return g.m_uAmmoId == 0xFFFFFFFFu ? 0 : g.m_uAmmoId >> 16;
}

uint32_t SWeapon::GetTubeAmmoKey(int gun) const
{
    return IsValidGun(gun) ? m_aGunStateCells[(size_t)gun].m_uAmmoId : 0;
}

// The lowest numbered gun wins. A gun that already has an order is passed over, even with the
// right rounds in it.
int SWeapon::FindReadyGun(uint32_t id)
{
    for (size_t i = 0; i < m_aGunStateCells.size(); ++i) {
        const SGunStateCell& g = m_aGunStateCells[i];
        if (g.m_nRounds > 0 && g.m_uAmmoId == id && !(g.m_uState & GUN_STATE_BUSY))
            return (int)i;
    }
    return -1;
}

int SWeapon::CountLoadedRounds(uint32_t type)
{
    int sum = 0;
    // Type 0 counts all rounds, including those of guns without a prototype. A particular type can
    // be matched only through the prototype.
    for (const SGunStateCell& g : m_aGunStateCells)
        if (g.m_nRounds > 0 && (type == 0 || (g.m_pLoaded && g.m_pLoaded->GetType() == type)))
            sum += g.m_nRounds;
    return sum;
}

int SWeapon::CountStoredRounds(uint32_t type)
{
    return m_pAmmoStore ? m_pAmmoStore->CountRounds(type) : 0;
}

// When this is false, guns load without taking anything from the store, which is also the case
// without a world.
bool SWeapon::CountsAmmo() const
{
    return (m_uFlags & WEAPON_FLAG_COUNT_AMMO) && g_pWorld
        && g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_LIMITED_AMMO);
}

int SWeapon::LoadGun(int gun, uint32_t id, bool force)
{
    if (!IsValidGun(gun))
        return WEAPON_ORDER_EMPTY;
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    // Any load above zero counts, so a gun still part way through loading is treated as loaded.
    // Asking for its present kind then succeeds without doing anything.
    if (g.m_fLoad > 0.0f) {
        if (id == 0xFFFFFFFFu || id == g.m_uAmmoId)
            return WEAPON_ORDER_OK;
        // Forcing unloads before the new kind is checked, so a refusal further down still leaves
        // the gun without its rounds. Unload also clears GUN_STATE_LOADING and therefore has to
        // run before StartLoading sets it.
        if (!force)
            return WEAPON_ORDER_LOADED_OTHER;
        Unload(gun);
    }
    if (id == 0xFFFFFFFFu)
        id = g.m_uAmmoId;
    // A kind that is not in the mount's list is refused with the same code as a busy gun; a
    // missing store or cell gives WEAPON_ORDER_EMPTY.
    if (!CanFireAmmo(id))
        return WEAPON_ORDER_BUSY;
    if (m_pAmmoStore)
        if (SAmmoStoreCell* cell = m_pAmmoStore->FindCell((int32_t)id, false))
            return StartLoading(gun, id, cell);
    return WEAPON_ORDER_EMPTY;
}

// The store is charged when loading begins, not when it ends. The gun number is not checked here,
// so the caller must have done so.
int SWeapon::StartLoading(int gun, uint32_t id, SAmmoStoreCell* cell)
{
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    g.m_uAmmoId = id;
    g.m_uState |= GUN_STATE_LOADING;
    g.m_pAmmoStoreCell = cell;
    if (cell && CountsAmmo())
        cell->Decrement();
    return WEAPON_ORDER_OK;
}

int SWeapon::Unload(int gun)
{
    if (!IsValidGun(gun))
        return WEAPON_ORDER_OK;
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    // A partly loaded gun also loses its rounds, but only a load of exactly 1.0 was counted as
    // ready. At 0.5 the ready count stays as it is. The load itself is not changed here.
    if (g.m_fLoad != 0.0f) {
        g.m_nRounds = 0;
        g.m_uState = (g.m_uState | GUN_STATE_UNLOADING) & ~GUN_STATE_LOADING;
        if (g.m_fLoad == 1.0f)
            m_nReadyGuns = std::max(0, m_nReadyGuns - 1);
    }
    return WEAPON_ORDER_OK;
}

// Remembers the first store cell of the type, for UpdateMount to load from. On failure the earlier
// choice stands.
bool SWeapon::SelectPreloadType(uint32_t type)
{
    if (!IsWorking() || !m_pAmmoStore)
        return false;
    const int n = std::min(m_pAmmoStore->m_nNumAmmoStoreCells, MAX_AMMO_STORE_CELLS);
    for (int i = 0; i < n; ++i) {
        const SAmmoStoreCell& c = m_pAmmoStore->m_aAmmoStoreCells[i];
        if (c.m_pAmmoProto && c.m_pAmmoProto->GetType() == type) {
            m_nPreloadCell = i;
            return true;
        }
    }
    return false;
}

// Brings the mount into a consistent resting state: inside its arcs, with orders equal to where it
// stands, and with guns filled at once from the preload cell instead of through the reload.
void SWeapon::UpdateMount()
{
    if (ClampTrain(GetTrain()) != GetTrain())
        DriveTrain(m_fTrainCentre);
    if (ClampElevation(GetElevation()) != GetElevation())
        DriveElevation(m_fElevationCentre);
    // Matching the orders to the pose after the moves above leaves no old order to be driven
    // towards.
    m_fOrderedTrain = GetTrain();
    m_fOrderedElevation = GetElevation();
    for (SGunStateCell& g : m_aGunStateCells) {
        if (!m_pAmmoStore || (m_pAmmoStore->GetFlags() & 0x800) || m_nPreloadCell < 0
            || m_nPreloadCell >= std::min(m_pAmmoStore->m_nNumAmmoStoreCells, MAX_AMMO_STORE_CELLS))
            break;
        SAmmoStoreCell& cell = m_pAmmoStore->m_aAmmoStoreCells[m_nPreloadCell];
        // Tested again for each gun, because counted ammunition can run out part way through the
        // mount, leaving the remaining guns as they were.
        if (cell.m_nCount <= 0 || !cell.m_pAmmoProto)
            break;
        g.m_fLoad = 1.0f;
        g.m_nRounds = cell.m_nMagazineSize;
        g.m_pLoaded = cell.m_pAmmoProto;
        g.m_uAmmoId = cell.m_pAmmoProto->GetKey();
        g.m_pAmmoStoreCell = &cell;
        if (CountsAmmo())
            cell.Decrement();
        // Guns that were already full pass through here as well, so the count is capped at the
        // number of guns.
        m_nReadyGuns = std::min(m_nReadyGuns + 1, (int32_t)m_aGunStateCells.size());
    }
}

// ---- Train and elevation --------------------------------------------------------------

float SWeapon::GetTrain() const
{
    return m_pSubObject ? m_pSubObject->m_vAngles.y : 0.0f;
}

float SWeapon::GetElevation() const
{
    // The barrel's pitch has the opposite sign to elevation: 0.3 of elevation is stored as -0.3.
    // DriveElevation must write it the same way.
    return m_pBarrel ? -m_pBarrel->m_vAngles.x : 0.0f;
}

// A mount with no fire arcs is never in one, so DriveTrain then marks it as blocked at every
// angle. The count is clamped to the array size.
bool SWeapon::IsInFireArc(float angle) const
{
    const int n = std::max(0, std::min(m_nNumFireArcs, MAX_WEAPON_FIRE_ARCS));
    for (int i = 0; i < n; ++i)
        if (ArcDistance(angle, m_afFireArcCentre[i]) <= m_afFireArcHalfWidth[i])
            return true;
    return false;
}

bool SWeapon::IsInElevationRange(float angle) const
{
    return ArcDistance(angle, m_fElevationCentre) <= m_fElevationHalfRange;
}

// An allowed angle is returned unchanged, bit for bit; UpdateMount and DriveTrain rely on this
// when they test the result for equality. A half arc of pi or more means no stops.
float SWeapon::ClampTrain(float angle)
{
    if (m_fTrainHalfArc >= c_fPi || ArcDistance(angle, m_fTrainCentre) <= m_fTrainHalfArc)
        return angle;
    return ClampToArc(angle, m_fTrainCentre, m_fTrainHalfArc);
}

float SWeapon::ClampElevation(float angle)
{
    if (m_fElevationHalfRange >= c_fPi * 0.5f || IsInElevationRange(angle))
        return angle;
    return ClampToArc(angle, m_fElevationCentre, m_fElevationHalfRange);
}

// Only the machine that runs the unit reports its aim. The record lives on this stack frame, so a
// receiver must not keep the pointer after HandleEvent returns.
void SWeapon::SendAim(float train, float elevation)
{
    if (!IsNetworkStarted() || !m_pUnit || m_pUnit->IsRemote())
        return;
    SWeaponAimRecord record;
    record.uSystem = m_uNumber;
    record.fTrain = train;
    record.fElevation = elevation;
    g_pNetwork->HandleEvent(this, m_pUnit, (int32_t)EVENT_WEAPON_AIM, (intptr_t)&record);
}

void SWeapon::SetTrain(float angle)
{
    // Written as a negation so that a condition that is not a number is refused too.
    if (!(m_fCondition > 0.0f))
        return;
    angle = WrapPi(angle);
    m_fOrderedTrain = angle;
    // The comparison is with the last angle sent, not the last one ordered, so small steps add up:
    // two steps of 0.05 reach 0.1 and trigger a message, while the first alone does not.
    if (IsNetworkStarted() && m_pUnit && !m_pUnit->IsRemote()
        && std::fabs(angle - m_fLastSentTrain) > c_fAimSendStep) {
        // Two pi lies outside the range of wrapped angles, so in the elevation slot it cannot be
        // confused with a real order.
        SendAim(angle, c_fTwoPi);
        m_fLastSentTrain = angle;
    }
    // A mount with a rate that is still off its order is only flagged here and does not move yet.
    // A negative rate skips this and puts the mount on the angle at once.
    if (m_fTraversalRate >= 0.0f && std::fabs(m_fOrderedTrain - GetTrain()) > c_fDriveSnap) {
        SetFlags(WEAPON_FLAG_TRAINING);
        return;
    }
    // The training flag is still up during this call, because DriveTrain records the stops only
    // while it is set. If a stop holds the mount short of the order, the flag stays up and CanFire
    // keeps refusing.
    DriveTrain(m_fOrderedTrain);
    if (GetTrain() == m_fOrderedTrain)
        ClearFlags(WEAPON_FLAG_TRAINING);
}

// Works like SetTrain for the barrel, but asks for a working mount and puts two pi in the train
// slot of the message.
void SWeapon::SetElevation(float angle)
{
    if (!IsWorking())
        return;
    angle = WrapPi(angle);
    m_fOrderedElevation = angle;
    if (IsNetworkStarted() && m_pUnit && !m_pUnit->IsRemote()
        && std::fabs(angle - m_fLastSentElevation) > c_fAimSendStep) {
        SendAim(c_fTwoPi, angle);
        m_fLastSentElevation = angle;
    }
    if (m_fElevationRate >= 0.0f && std::fabs(m_fOrderedElevation - GetElevation()) > c_fDriveSnap) {
        SetFlags(WEAPON_FLAG_ELEVATING);
        return;
    }
    DriveElevation(m_fOrderedElevation);
    if (GetElevation() == m_fOrderedElevation)
        ClearFlags(WEAPON_FLAG_ELEVATING);
}

void SWeapon::DriveTrain(float angle)
{
    const float c = ClampTrain(angle);
    // Being able to turn to an angle is not enough: the mount still moves there if it lies outside
    // the fire arcs, but counts as blocked.
    if (c == angle && IsInFireArc(angle)) {
        ClearFlags(WEAPON_FLAG_TRAIN_BLOCKED);
    } else {
        SetFlags(WEAPON_FLAG_TRAIN_BLOCKED);
        if (m_uFlags & WEAPON_FLAG_TRAINING) {
            // With stops at -1 and 1, an order of 1.5 is clamped to 1.0 and marks the high stop,
            // and -1.5 marks the low one. An angle that is merely outside the fire arcs marks
            // neither.
            if (c > angle)
                SetFlags(WEAPON_FLAG_LOW_STOP);
            else if (c < angle)
                SetFlags(WEAPON_FLAG_HIGH_STOP);
        }
    }
    if (m_pSubObject && c != m_pSubObject->m_vAngles.y) {
        const RVector3& a = m_pSubObject->m_vAngles;
        m_pSubObject->SetOrientation(RVector3(a.x, c, a.z));
    }
}

void SWeapon::DriveElevation(float angle)
{
    const float c = ClampElevation(angle);
    // The second test matters when the half range is pi/2 or more, as ClampElevation then lets
    // every angle through. With centre 0 and half range 1.6, an order of 2.0 is driven but flagged
    // as blocked.
    if (c == angle && IsInElevationRange(angle))
        ClearFlags(WEAPON_FLAG_ELEVATION_BLOCKED);
    else
        SetFlags(WEAPON_FLAG_ELEVATION_BLOCKED);
    if (m_pBarrel && m_pBarrel->m_vAngles.x != -c) {
        const RVector3& a = m_pBarrel->m_vAngles;
        m_pBarrel->SetOrientation(RVector3(-c, a.y, a.z));
    }
}

// ---- Fire orders --------------------------------------------------------------------

void SWeapon::OpenFire()
{
    if (!IsWorking())
        return;
    SetFlags(WEAPON_FLAG_CONTINUOUS);
    // Unlike FireGun, this does not look at rounds or existing orders, so empty guns receive the
    // order as well.
    for (SGunStateCell& g : m_aGunStateCells) {
        g.m_uState |= GUN_STATE_FIRE;
        g.m_pTgtContact = nullptr;
        g.m_fTgtBearing = g.m_fTgtElevation = 0.0f;
    }
}

// Does not ask for a working mount, so a disabled one can still be told to stop.
void SWeapon::CeaseFire()
{
    ClearFlags(WEAPON_FLAG_CONTINUOUS);
    for (SGunStateCell& g : m_aGunStateCells)
        g.m_uState &= ~GUN_STATE_FIRE;
}

namespace {

// Whether a gun takes a new order: 0, or why not.
int OrderCheck(const SGunStateCell& g)
{
    // Checked first, so a gun that is both empty and under orders reports that it is empty.
    if (g.m_nRounds <= 0)
        return WEAPON_ORDER_EMPTY;
    if (g.m_uState & GUN_STATE_BUSY)
        return WEAPON_ORDER_BUSY;
    return WEAPON_ORDER_OK;
}

// Run before each new order, so that a gun never keeps a contact from one order beside the angles
// of another.
void ClearTarget(SGunStateCell& g)
{
    g.m_pTgtContact = nullptr;
    g.m_fTgtBearing = g.m_fTgtElevation = 0.0f;
}

} // namespace

int SWeapon::FireGun(int gun)
{
    if (gun == -1)
        gun = m_nCurrentTube;
    if (!IsValidGun(gun))
        return WEAPON_ORDER_EMPTY;
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    // This form relies on WEAPON_ORDER_OK being zero: any other code is handed straight back and
    // the gun stays untouched.
    if (const int r = OrderCheck(g))
        return r;
    ClearTarget(g);
    g.m_uState |= GUN_STATE_FIRE;
    SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    return WEAPON_ORDER_OK;
}

int SWeapon::FireGunAtContact(int gun, SContact* contact)
{
    if (gun == -1)
        gun = m_nCurrentTube;
    if (!IsValidGun(gun))
        return WEAPON_ORDER_EMPTY;
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    if (const int r = OrderCheck(g))
        return r;
    ClearTarget(g);
    // The gun keeps a bare pointer, so DropTarget or ForgetTarget has to run before the contact is
    // deleted.
    g.m_pTgtContact = contact;
    g.m_uState |= GUN_STATE_FIRE_CONTACT;
    SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    return WEAPON_ORDER_OK;
}

int SWeapon::FireGunAtPoint(int gun, float bearing, float elevation)
{
    // Here -1 is not replaced by the current tube, as it is in the two orders above.
    if (!IsValidGun(gun))
        return WEAPON_ORDER_EMPTY;
    SGunStateCell& g = m_aGunStateCells[(size_t)gun];
    if (const int r = OrderCheck(g))
        return r;
    ClearTarget(g);
    g.m_fTgtBearing = bearing;
    g.m_fTgtElevation = elevation;
    g.m_uState |= GUN_STATE_FIRE_POINT;
    SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    return WEAPON_ORDER_OK;
}

void SWeapon::FireSalvo(int count, float interval)
{
    if (!IsWorking() || !CanFire(count))
        return;
    // CanFire has already made sure that at least one gun is ready when all are asked for.
    if (count == -1)
        count = m_nReadyGuns;
    m_fSalvoInterval = interval;
    m_fShotTimer = 0.0f;
    SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    const int n = (int)m_aGunStateCells.size();
    // Starts at the current tube and wraps round: with four guns and tube 2 current the order is
    // 2, 3, 0, 1. Guns that refuse do not use up the count, so a salvo of two with gun 2 empty
    // goes to 3 and 0.
    const int first = (m_nCurrentTube >= 0 && m_nCurrentTube < n) ? m_nCurrentTube : 0;
    // A salvo of no guns orders none.
    for (int k = 0; k < n && count > 0; ++k)
        if (FireGun((first + k) % n) == WEAPON_ORDER_OK)
            --count;
}

bool SWeapon::CanFire(int count)
{
    if (!IsWorking())
        return false;
    // A count of -1 needs one ready gun; any other count needs that many.
    const bool enough = count != -1 ? count <= m_nReadyGuns : m_nReadyGuns >= 1;
    if (!enough)
        return false;
    // The mount must have come to rest on an angle where it may fire.
    // WEAPON_FLAG_ELEVATION_BLOCKED is not part of this test.
    if (m_uFlags
        & (WEAPON_FLAG_ELEVATING | WEAPON_FLAG_TRAINING | WEAPON_FLAG_TRAIN_BLOCKED
            | WEAPON_FLAG_NO_SOLUTION))
        return false;
    // Type 32 skips the checks for a submerged or diving body below.
    if (m_uType == 32 || !m_pUnit)
        return true;
    SObject* body = m_pUnit->GetPhysicsObject();
    if (body && body->IsSubmerged())
        return false;
    // A submarine's guns stop before the hull is under, as soon as it is diving awash. A body of
    // another class makes the cast null and skips the test.
    if (m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE) {
        const SObjectSubmarine* hull = dynamic_cast<const SObjectSubmarine*>(body);
        if (hull && hull->IsDivingAwash())
            return false;
    }
    return true;
}

// Withdraws the fire order together with the pointer, so no gun is left ordered to fire at a
// contact it no longer has. The result tells whether any gun was aiming at it.
bool SWeapon::DropTarget(SContact* contact)
{
    bool any = false;
    for (SGunStateCell& g : m_aGunStateCells)
        if (g.m_pTgtContact == contact) {
            g.m_pTgtContact = nullptr;
            g.m_uState &= ~GUN_STATE_FIRE_CONTACT;
            any = true;
        }
    return any;
}

// Takes the longest range among the loaded prototypes able to engage the code, using a separate
// range for air and surface codes. Thus 0xC01000 reads m_aRange[1] and 0x800500 reads m_aRange[0];
// a code in neither group gives 0.
float SWeapon::GetMaxRangeAgainst(uint32_t code)
{
    const bool air = (code >= 0xC00000 && code <= 0xC06000) || code == 0x1C02000;
    const bool surface = (code >= 0x400000 && code <= 0x410000) || (code >= 0x800000 && code <= 0x802000)
        || (code >= 0x1000000 && code <= 0x1006000) || (code >= 0x1400000 && code <= 0x1408000)
        || (code >= 0x1800000 && code <= 0x1801000);
    float best = 0.0f;
    for (const SGunStateCell& g : m_aGunStateCells) {
        if (!g.m_pLoaded || !g.m_pLoaded->CanEngage(code))
            continue;
        const float r = air ? g.m_pLoaded->m_aRange[1] : surface ? g.m_pLoaded->m_aRange[0] : 0.0f;
        best = std::max(best, r);
    }
    return best;
}

// ---- Aiming -------------------------------------------------------------------------------

void SWeapon::AimAt(float bearing, float range, float height, float course, float speed)
{
    // Exact comparison is intended: repeated calls with the same target skip the solver. The flag
    // may also be set already, which forces one solution for an unchanged target.
    if (bearing != m_fTgtBearing || range != m_fTgtRange || height != m_fTgtHeight || course != m_fTgtCourse
        || speed != m_fTgtSpeed)
        m_bSolutionChanged = true;
    m_fTgtBearing = bearing;
    m_fTgtRange = range;
    m_fTgtHeight = height;
    m_fTgtCourse = course;
    m_fTgtSpeed = speed;
    SetFlags(WEAPON_FLAG_HAS_SOLUTION);
    if (!m_bSolutionChanged)
        return;
    float train = 0.0f;
    float elevation = 0.0f;
    // Cleared before solving, so a target without a solution is not tried again on every call.
    // WEAPON_FLAG_NO_SOLUTION stays up until the figures change.
    m_bSolutionChanged = false;
    if (!SolveFiringAngles(range, height, bearing, course, speed, &train, &elevation)) {
        SetFlags(WEAPON_FLAG_NO_SOLUTION);
        return;
    }
    // The director's errors are added to the finished angles and leave the stored target
    // untouched. They are read again only when a new solution is made.
    if (m_pDirector) {
        train += m_pDirector->GetBearingError();
        elevation += m_pDirector->GetElevationError();
    }
    SetTrain(train);
    SetElevation(elevation);
    ClearFlags(WEAPON_FLAG_NO_SOLUTION);
}

int SWeapon::SolveFiringAngles(
    float range, float height, float bearing, float course, float speed, float* train, float* elevation)
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    const RVector3 unitPos = body ? body->GetWorldPosition() : RVector3();
    RVector3 dir;
    MakeHeadingVector(dir, bearing);
    const RVector3 weapon = GetPosition();
    // Range and bearing are measured from the unit, but the shot starts at the mount. With a range
    // of 1000 and a mount 30 further along the bearing, the horizontal distance to solve for is
    // 970.
    const float dx = unitPos.x + dir.x * range - weapon.x;
    const float dz = unitPos.z + dir.z * range - weapon.z;
    const float dy = height - weapon.y;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float from = GetVectorHeading(RVector3(dx, 0.0f, dz));
    float muzzle = 0.0f;
    // The current tube's projectile sets the speed for the whole mount, whatever the other guns
    // hold.
    if (IsValidGun(m_nCurrentTube) && m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded)
        muzzle = m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded->m_fSpeed;
    const float heading = body ? body->GetHeading(false) : 0.0f;
    float time = 0.0f;
    float aim = from;
    float e = c_fPi * 0.25f;
    // A gun with nothing loaded has no muzzle speed to aim with.
    const bool ok
        = muzzle > 0.0f && SolveBallisticIntercept(d, dy, from, course, speed, muzzle, &aim, &e, &time);
    *train = aim - heading;
    *elevation = e;
    // Success is 3, the same as the starting level in AimAtContact, so there it never lowers the
    // quality of the contact's data.
    return ok ? 3 : 0;
}

int SWeapon::AimAtContact(
    void* ignored, SContact* contact, float* train, float* elevation, float rangeOffset, float heightOffset)
{
    (void)ignored;
    SUnit* target = contact ? contact->m_pUnit : nullptr;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    // The outputs are not written on this path, so a caller must look at the result before using
    // them.
    if (!contact || !body)
        return 0;
    float range = 0.0f, rangeErr = 0.0f, bearing = 0.0f, bearingErr = 0.0f;
    float height = 0.0f, course = 0.0f, speed = 0.0f;
    int level = 3;
    // True aim reads the target's actual position and motion and adds no error. Vessels are aimed
    // at a third of their body height: a height of 30 raises the point by 9.9.
    if ((m_uFlags & WEAPON_FLAG_TRUE_AIM) && target && target->GetPhysicsObject()) {
        SObject* tb = target->GetPhysicsObject();
        const RVector3 d = tb->GetWorldPosition() - body->GetWorldPosition();
        range = std::sqrt(d.x * d.x + d.z * d.z);
        bearing = GetVectorHeading(RVector3(d.x, 0.0f, d.z));
        height = tb->GetWorldPosition().y + (IsVessel(target) ? 0.33f * BodyHeight(target) : 0.0f);
        course = tb->GetHeading(false);
        speed = tb->GetSpeed();
    } else {
        const SGeoPosition& from = body->GetGeoPosition(false);
        float err = 0.0f, magnitude = 0.0f;
        level = contact->GetRangeAndBearing(&range, &rangeErr, &bearing, &bearingErr, from);
        // The weakest of the estimates decides the level of the whole aim.
        level = std::min(level, contact->GetHeight(&height, &magnitude));
        level = std::min(level, contact->GetCourse(&course, &err));
        level = std::min(level, contact->GetSpeed(&speed, &err));
        if (IsVessel(target))
            height += 0.33f * BodyHeight(target);
        // The unit's own lookout report supplies both errors if there is one. Otherwise the range
        // error becomes the whole range, so an estimate of 5000 can be drawn anywhere from 0 to
        // 10000.
        if (const SContactReport* r = contact->FindReport(m_pUnit->GetID(), (int32_t)c_uLookoutSensor)) {
            rangeErr = r->m_fRangeError;
            bearingErr = r->m_fBearingError;
        } else {
            rangeErr = range;
        }
        // Range and bearing get independent draws on each call, so repeated aiming at the same
        // contact scatters.
        rangeErr *= UniformDraw();
        bearingErr *= UniformDraw();
    }
    // The estimates are stored without the drawn errors and offsets. A later AimAt with these same
    // figures therefore sees no change.
    m_fTgtBearing = bearing;
    m_fTgtRange = range;
    m_fTgtHeight = height;
    m_fTgtCourse = course;
    m_fTgtSpeed = speed;
    const int solved = SolveFiringAngles(range + rangeErr + rangeOffset, height + heightOffset,
        bearing + bearingErr, course, speed, train, elevation);
    return std::min(level, solved);
}

// ---- Projectiles ----------------------------------------------------------------------------

void SWeapon::Launch(SProjectile* projectile)
{
    // From here on the mount is responsible for deleting the projectile, unless it is externally
    // owned; such a projectile does not set the unit's launched flag either.
    if (!projectile)
        return;
    m_aInFlight.push_back(projectile);
    projectile->MarkLaunched();
    if (m_pUnit && !projectile->IsExternallyOwned())
        m_pUnit->SetControlFlags(UNIT_CTRL_LAUNCHED);
}

// Takes the projectile off the list but does not delete it, which is left to the caller. OnRemove
// is called even if it was not listed, so the pointer must be valid.
void SWeapon::RemoveFromFlight(SProjectile* projectile)
{
    auto it = std::find(m_aInFlight.begin(), m_aInFlight.end(), projectile);
    if (it != m_aInFlight.end())
        m_aInFlight.erase(it);
    projectile->OnRemove();
}

void SWeapon::UpdateProjectiles()
{
    // The index and the size read afresh on each pass keep the loop valid if an update adds a
    // projectile to the list.
    for (size_t i = 0; i < m_aInFlight.size(); ++i) {
        SProjectile* p = m_aInFlight[i];
        p->OnUpdate();
        if (!p->IsFinished() && !p->IsExternallyOwned() && m_pUnit)
            m_pUnit->SetControlFlags(UNIT_CTRL_LAUNCHED);
    }
}

void SWeapon::ForgetTarget(SUnit* unit)
{
    for (SProjectile* p : m_aInFlight)
        p->ForgetUnit(unit);
    // Matches by unit, so it finds guns whichever contact stands for that unit. Burst and orders
    // are cancelled too, or the gun would go on firing without its target.
    for (SGunStateCell& g : m_aGunStateCells)
        if (g.m_pTgtContact && g.m_pTgtContact->m_pUnit == unit) {
            g.m_pTgtContact = nullptr;
            g.m_nBurstCount = 0;
            g.m_uState &= ~GUN_STATE_BUSY;
        }
}

void SWeapon::RefreshProjectileObjects()
{
    for (SProjectile* p : m_aInFlight)
        if (p->GetBody())
            p->GetBody()->UpdateLocal();
}

void SWeapon::Update(float)
{
    // The argument is ignored: the elapsed time is measured from this mount's own last update, so
    // it stays right when updates do not come at every world step.
    const double now = g_pWorld ? g_pWorld->GetTime() : 0.0;
    const float dt = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    // A unit with no integrity left stops working its guns, but its finished projectiles are still
    // cleared away below. Reloading and laying come before firing, which thus works with this
    // pass's loads and angles.
    if (m_pUnit && m_pUnit->GetIntegrity() != 0.0f) {
        UpdateReload(dt);
        UpdateLaying(dt);
        UpdateFiring(dt);
    }
    const float keep = 3.0f * (g_pWorld ? g_pWorld->GetTimeStep() : 0.0f);
    for (size_t i = 0; i < m_aInFlight.size();) {
        SProjectile* p = m_aInFlight[i];
        if (p->IsFinished()) {
            // A finished projectile stays listed until its time, still growing here, exceeds three
            // world steps: with a step of 0.1, until it passes 0.3.
            p->m_fTimeOfFlight += dt;
            if (p->m_fTimeOfFlight > keep) {
                // Removal comes before deletion, so OnRemove runs on a live object and the list
                // never holds a deleted one. The index is not advanced, because the next entry has
                // moved into this place.
                RemoveFromFlight(p);
                if (!p->IsExternallyOwned())
                    delete p;
                continue;
            }
        }
        ++i;
    }
}

// ---- Director ------------------------------------------------------------------------------

void SWeapon::DetachFromDirector()
{
    if (m_pDirector)
        m_pDirector->RemoveWeapon(this);
}

void SWeapon::AttachToDirector()
{
    // Relies on m_pDirector having been set beforehand; a mount without a director is left alone.
    if (m_pDirector)
        m_pDirector->AddWeapon(this);
}
