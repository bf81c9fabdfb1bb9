#pragma once

#include "engine/RVector3.h"
#include "systems/SSystem.h"

#include <cstddef>
#include <vector>

class RObject;
class SAmmoInfo;
class SAmmoStore;
class SContact;
class SProjectile;
class SWeaponDirector;
class AIWeaponOfficer;
struct SAmmoStoreCell;

// Gun flag bits: loading, unloading, and the three kinds of fire order (no
// target, at a contact, at a point). A gun with an order is busy.
enum : uint32_t {
    GUN_STATE_LOADING = 0x1,
    GUN_STATE_UNLOADING = 0x2,
    GUN_STATE_FIRE = 0x4,
    GUN_STATE_FIRE_CONTACT = 0x8,
    GUN_STATE_FIRE_POINT = 0x10,
    GUN_STATE_BUSY = 0x1C,
};

// Weapon bits of the system flag word.
enum : uint32_t {
    WEAPON_FLAG_ELEVATING = 0x800,
    WEAPON_FLAG_TRAINING = 0x1000,
    WEAPON_FLAG_TRAIN_BLOCKED = 0x2000,
    WEAPON_FLAG_ELEVATION_BLOCKED = 0x4000,
    WEAPON_FLAG_NO_SOLUTION = 0x8000,
    WEAPON_FLAG_FIRE_REQUESTED = 0x10000,
    WEAPON_FLAG_CONTINUOUS = 0x20000,
    WEAPON_FLAG_FIRING = 0x30000,
    WEAPON_FLAG_HAS_SOLUTION = 0x40000,
    WEAPON_FLAG_TRUE_AIM = 0x80000,
    WEAPON_FLAG_DIRECTED = 0x100000,
    WEAPON_FLAG_LOW_STOP = 0x200000,
    WEAPON_FLAG_HIGH_STOP = 0x400000,
    WEAPON_FLAG_COUNT_AMMO = 0x800000,
};

// Results of the fire and load orders.
enum : int {
    WEAPON_ORDER_OK = 0,
    WEAPON_ORDER_EMPTY = 2,
    WEAPON_ORDER_BUSY = 3,
    WEAPON_ORDER_LOADED_OTHER = 4,
};

constexpr int MAX_WEAPON_FIRE_ARCS = 2;
// A gun load rate is the share of a load a full crew does in a second. No
// crew loads backwards, and none loads a gun a hundred times a second: a
// rate outside 0..c_fMaxGunLoadRate is a broken file, never a weapon.
constexpr float c_fMaxGunLoadRate = 100.0f;
inline bool IsGunLoadRate(float rate)
{
    return rate >= 0.0f && rate <= c_fMaxGunLoadRate;
}

// What a torpedo tube set gives each torpedo it fires: running depth (m,
// positive), speed (m/s), gyro course (rad, absolute) and the course step
// to the next torpedo of a salvo, which each torpedo adds to the gyro as it
// leaves.
struct STorpedoSettings
{
    float fDepth = 2.0f;
    float fSpeed = 20.0f;
    float fGyro = 0.0f;
    float fSpread = 0.0f;
};

// The aim change a mount sends to the network session (event 1003024); an
// angle of 2pi leaves that angle unchanged.
struct SWeaponAimRecord
{
    uint16_t uSystem = 0;
    float fTrain = 0.0f;
    float fElevation = 0.0f;
};

// One gun (barrel, tube, rack) of a mount.
struct SGunStateCell
{
    int32_t m_nRounds = 0;
    // 0 empty .. 1 loaded.
    float m_fLoad = 0.0f;
    // The prototype of the rounds loaded.
    SProjectile* m_pLoaded = nullptr;
    uint32_t m_uState = 0;
    // The ammunition id ((type << 16) + subtype) loaded or being loaded; -1 for none.
    uint32_t m_uAmmoId = 0xFFFFFFFFu;
    SContact* m_pTgtContact = nullptr;
    // The point of a point order; the bearing is absolute.
    float m_fTgtBearing = 0.0f;
    float m_fTgtElevation = 0.0f;
    // The store cell a loading gun takes its round from.
    SAmmoStoreCell* m_pAmmoStoreCell = nullptr;
    // Rounds still to fire on the present order.
    int32_t m_nBurstCount = 0;
};

// A weapon mount (system category 4): a gun turret, torpedo tube set,
// depth-charge rack or thrower, or bomb bay. It owns its guns, loads them
// from the unit's ammunition store, trains and elevates within its arcs,
// takes fire orders and keeps the projectiles it launched until they are
// done. The working cycle (reloading, laying, firing) belongs to SWeapon2.
class SWeapon : public SSystem
{
public:
    SWeapon();
    SWeapon(uint32_t type, SUnit* unit);
    SWeapon(const SWeapon& source, SUnit* unit);
    ~SWeapon() override;

    void AttachToNode(RObject* node) override;
    void Update(float dt) override;
    void ApplyHit(int area, int kind, int unused) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // The working cycle; a plain mount has none.
    virtual void UpdateReload(float dt) { (void)dt; }
    virtual void UpdateLaying(float dt) { (void)dt; }
    virtual void UpdateFiring(float dt) { (void)dt; }
    virtual void FireRound() { }
    virtual void CopyAmmoInfo(const SWeapon& source);
    virtual void AllocateGunCells();
    virtual void CopyGunCells(const SWeapon& source);
    virtual void UpdateMount();
    virtual void UpdateProjectiles();
    virtual void FireSalvo(int count, float interval);
    virtual int StartLoading(int gun, uint32_t id, SAmmoStoreCell* cell);
    virtual int Unload(int gun);
    // The first gun with rounds of that id and no order; -1 when none.
    virtual int FindReadyGun(uint32_t id);
    virtual bool DropTarget(SContact* contact);
    virtual int CountLoadedRounds(uint32_t type);
    virtual int CountStoredRounds(uint32_t type);
    virtual float ClampTrain(float angle);
    virtual float ClampElevation(float angle);
    virtual bool CanFire(int count);
    virtual float GetMaxRangeAgainst(uint32_t code);
    virtual void AimAt(float bearing, float range, float height, float course, float speed);
    // Reads the ammunition kinds of a state block; the bytes read.
    virtual int LoadAmmoInfo(PFile* file);

    // The ammunition this weapon may fire, newest first.
    void AddAmmoInfo(SProjectile* prototype, int count);
    bool CanFireAmmo(uint32_t id) const;
    uint32_t FindAmmoIdOfType(uint32_t type) const;

    // Orders and motion.
    void SetTrain(float angle);
    void SetElevation(float angle);
    void DriveTrain(float angle);
    void DriveElevation(float angle);
    float GetTrain() const;
    float GetElevation() const;
    bool IsInFireArc(float angle) const;
    bool IsInElevationRange(float angle) const;

    // Fire orders.
    void OpenFire();
    void CeaseFire();
    int FireGun(int gun);
    int FireGunAtContact(int gun, SContact* contact);
    int FireGunAtPoint(int gun, float bearing, float elevation);
    int LoadGun(int gun, uint32_t id, bool force);
    bool SelectPreloadType(uint32_t type);

    // Aiming.
    int SolveFiringAngles(
        float range, float height, float bearing, float course, float speed, float* train, float* elevation);
    int AimAtContact(void* ignored, SContact* contact, float* train, float* elevation, float rangeOffset,
        float heightOffset);

    // Projectiles in flight.
    virtual void Launch(SProjectile* projectile);
    void RemoveFromFlight(SProjectile* projectile);
    void ForgetTarget(SUnit* unit);
    void RefreshProjectileObjects();
    bool HasProjectilesInFlight() const { return !m_aInFlight.empty(); }
    SProjectile* GetLastProjectile() const { return m_aInFlight.empty() ? nullptr : m_aInFlight.back(); }

    // Director binding.
    void DetachFromDirector();
    void AttachToDirector();
    int32_t GetDirectorNumber() const { return m_nDirectorNumber; }
    SWeaponDirector* GetDirector() const { return m_pDirector; }

    // The value a torpedo director hands each tube set before it fires; the
    // torpedo weapon keeps it.
    virtual void SetTubeValue(float value) { (void)value; }
    // The firing settings of a torpedo tube set; other mounts have none.
    virtual STorpedoSettings* GetTorpedoSettings() { return nullptr; }

    // The ammunition loaded in a gun: its projectile type and its id.
    uint32_t GetTubeAmmoType(int gun) const;
    uint32_t GetTubeAmmoKey(int gun) const;
    int GetNumGuns() const { return (int)m_aGunStateCells.size(); }
    int GetReadyGuns() const { return m_nReadyGuns; }
    SObject* GetBarrel() const { return m_pBarrel; }
    SAmmoStore* GetAmmoStore() const { return m_pAmmoStore; }
    void SetAmmoStore(SAmmoStore* store) { m_pAmmoStore = store; }
    const RVector3& GetMuzzleLocation(int gun) const;

protected:
    void InitDefaults();
    void ClearAmmoInfo();
    bool IsWorking() const
    {
        return (m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
            == (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON);
    }
    // Whether a loading or unloading gun moves a round between the store and the gun.
    bool CountsAmmo() const;
    // Sends an aim change to the network session (a value of 2pi leaves that angle unchanged).
    void SendAim(float train, float elevation);
    bool IsValidGun(int gun) const { return gun >= 0 && gun < (int)m_aGunStateCells.size(); }
    int StoreState(PFile* file);
    int LoadState(PFile* file);
    // A new barrel under the mount, moving the model node given.
    void MakeBarrel(const RVector3& offset, float pitch, RObject* node);
    void DeleteBarrel();
    // The model object a barrel moves: "barrel", or for gun turrets the
    // plain object after a group of that name.
    RObject* FindBarrelNode(RObject* model) const;
    // Unlinks the barrel from its model node while both are there.
    void ReleaseBarrelNode();
    // Reads the muzzles of the barrel's "barrel%d" data; the number found.
    int ReadMuzzles(RObject* barrelNode, bool counting);

public:
    uint32_t m_uWeaponKind = 0;
    // The ammunition kinds, newest first; the weapon owns the entries.
    std::vector<SAmmoInfo*> m_aAmmoInfo;
    int32_t m_nNumAmmoInfoCells = 0;
    std::vector<RVector3> m_avMuzzleLocs;
    std::vector<SGunStateCell> m_aGunStateCells;
    SAmmoStore* m_pAmmoStore = nullptr;
    int32_t m_nPreloadCell = 0;
    int32_t m_nGunClass = 0;
    int32_t m_nNumGuns = 0;
    int32_t m_nReadyGuns = 0;
    float m_fGunLoadRate = 0.05f;
    float m_fTgtBearing = 0.0f;
    float m_fTgtRange = 10000.0f;
    float m_fTgtHeight = 0.0f;
    float m_fTgtCourse = 0.0f;
    float m_fTgtSpeed = 0.0f;
    float m_fOrderedTrain = 0.0f;
    float m_fTraversalRate = 2.0f;
    float m_fOrderedElevation = 0.0f;
    float m_fElevationRate = 2.0f;
    float m_fLastSentElevation = 0.0f;
    float m_fLastSentTrain = 0.0f;
    float m_fTrainCentre = 0.0f;
    float m_fTrainHalfArc = 3.14159265f;
    int32_t m_nNumFireArcs = 1;
    float m_afFireArcCentre[MAX_WEAPON_FIRE_ARCS] = { 0.0f, 0.0f };
    float m_afFireArcHalfWidth[MAX_WEAPON_FIRE_ARCS] = { 3.14159265f, 0.0f };
    float m_fElevationCentre = 0.0f;
    float m_fElevationHalfRange = 1.57079633f;
    float m_fFiringRate = 0.0f;
    float m_fShotTimer = 0.0f;
    float m_fSalvoInterval = 0.0f;
    // The next gun in turn, and the gun firing in the present round.
    int32_t m_nCurrentTube = 0;
    int32_t m_nFiringGun = 0;
    float m_fElevationError = 0.0f;
    float m_fTraversalError = 0.0f;
    float m_fFuseError = 0.0f;
    float m_fLastFireTime = -1000.0f;
    bool m_bSolutionChanged = false;
    // Projectiles in flight, oldest first; the weapon deletes them when done
    // unless another owner keeps them.
    std::vector<SProjectile*> m_aInFlight;
    SWeaponDirector* m_pDirector = nullptr;
    // The AI officer that serves this mount (set by the unit AI that crews
    // it; a copy for another unit starts without one).
    AIWeaponOfficer* m_pAIOfficer = nullptr;
    uint16_t m_uShotsFired = 0;
    // Hits its projectiles scored.
    uint16_t m_uHitCount = 0;
    int32_t m_nDirectorNumber = 0;
    // The barrel: a child of the mount's sub-object whose pitch is minus the
    // elevation; the model node it moves.
    SObject* m_pBarrel = nullptr;
    RObject* m_pBarrelNode = nullptr;
    // The model node the barrel moves, while the barrel still holds it: a
    // node another sub-object has taken since is no longer the weapon's to
    // read or let go (its end is told to its new holder, not to the barrel).
    RObject* GetBarrelNode() const;
};
