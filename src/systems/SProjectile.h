#pragma once

#include <cstdint>

class PFile;
class SObjectBase;
class SUnit;
class SWeapon;
struct SHitEntry;
struct SLaunchRecord;

// Projectile types: shells 1 to 5 ("Slug", "Antiaircraft", "HighExplosive",
// "ArmorPiercing", "Star"), torpedoes 6 and 7, the missile 8, depth charges 9
// and 10, bombs 11 to 13; 14 goes with the depth charges.

// Projectile flag bits; the higher bits belong to the projectile classes of
// the WWII layer.
enum : uint32_t {
    PROJ_FLAG_LAUNCHED = 0x1,
    PROJ_FLAG_FINISHED = 0x2,
    PROJ_FLAG_DUD = 0x100,
};

bool IsShellType(uint32_t type);
bool IsTorpedoType(uint32_t type);
bool IsMissileType(uint32_t type);
bool IsBombType(uint32_t type);
bool IsDepthChargeType(uint32_t type);
// The depth charges and type 14, which drops like them.
bool IsDepthChargeClass(uint32_t type);
// The armour class (1..4) of a thickness, or the class a projectile's
// penetration defeats: 4 from 25, 3 from 15, 2 from 5, else 1.
int GetArmorClass(float armor);

// One kind of ammunition (a prototype the world keeps and finds by id), and a
// projectile in flight cloned from one by the weapon that fired it. A
// projectile in flight has its own simulated body, maybe a target, and the
// list of what it may hit in time order; its weapon keeps it in its in-flight
// list until it is finished. The WWII layer's shells, torpedoes, bombs and
// depth charges derive from it.
class SProjectile
{
public:
    SProjectile();
    // The name is kept up to 63 characters, the class name up to 31.
    SProjectile(uint32_t type, int16_t subtype, const char* name = nullptr, const char* className = nullptr);
    // A copy with every field, the body pointer too, and a list of its own.
    SProjectile(const SProjectile& source);
    SProjectile& operator=(const SProjectile&) = delete;

    virtual ~SProjectile();
    // A projectile made from this one: every field copied.
    virtual SProjectile* Clone();
    // Called once the weapon has set the owner of a fresh clone.
    virtual void OnLaunch() { }
    // Called by the weapon for every projectile in flight, every step.
    virtual void OnUpdate() { }
    virtual void MarkLaunched() { m_uFlags |= PROJ_FLAG_LAUNCHED; }
    // Called when the weapon unlinks the projectile.
    virtual void OnRemove() { }
    // The steering step of a guided projectile, which its body runs once
    // the projectile steers it; then what the projectile makes of the
    // body's held heading, pitch and depth (height): the values to track.
    virtual void UpdateGuidance() { }
    virtual float GetOrderedHeading(float held) { return held; }
    virtual float GetOrderedPitch(float held) { return held; }
    virtual float GetOrderedDepth(float held) { return held; }
    // A unit leaves the world: neither the target nor a hit entry may name it.
    virtual void ForgetUnit(SUnit* unit);
    // The heading to steer for the target, leading it at the projectile's
    // speed; the default without a target.
    virtual float GetInterceptHeading(float defaultHeading);
    // The target body's height, or the default without a target.
    virtual float GetTargetHeight(float defaultHeight);
    // The angle down to the target, or the default without a target.
    virtual float GetTargetElevation(float defaultElevation);
    // Whether the projectile is meant for a unit of that type code; the
    // projectile classes answer for their own targets.
    virtual bool CanEngage(uint32_t unitType)
    {
        (void)unitType;
        return false;
    }
    // The state block. Load answers the bytes read, or -1 for a damaged
    // block (logged; the projectile keeps its state; an open read scope on the
    // file records the fault).
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);
    // The launch record: filled by the projectile just launched, taken by a
    // copy made on another machine.
    virtual void FillLaunchRecord(SLaunchRecord* record) { (void)record; }
    virtual void ApplyLaunchRecord(const SLaunchRecord* record) { (void)record; }

    // Marks the projectile done; with its age at 0 its weapon drops it a few
    // steps later.
    void Finish() { m_uFlags |= PROJ_FLAG_FINISHED; }
    bool IsLaunched() const { return (m_uFlags & PROJ_FLAG_LAUNCHED) != 0; }
    bool IsFinished() const { return (m_uFlags & PROJ_FLAG_FINISHED) != 0; }
    // Another owner keeps the projectile: its weapon neither deletes it nor
    // counts it as its unit's.
    bool IsExternallyOwned() const { return m_uExternallyOwned != 0; }
    // Unlinks one entry of the hit list and frees it.
    void RemoveUnitEntry(SHitEntry* entry);
    // Frees the hit list.
    void ClearHitList();

    uint32_t GetType() const { return m_uType; }
    int16_t GetSubtype() const { return m_nSubtype; }
    // The ammunition id: (type << 16) + subtype.
    uint32_t GetKey() const { return (m_uType << 16) + (uint32_t)(int32_t)m_nSubtype; }
    const char* GetName() const { return m_szName; }
    const char* GetClassName() const { return m_szClassName; }
    // The world's prototype chain and the weapon's in-flight list share the link.
    SProjectile* GetNext() const { return m_pNext; }
    void SetNext(SProjectile* p) { m_pNext = p; }
    SProjectile* GetNextProto() const { return m_pNext; }
    void SetNextProto(SProjectile* p) { m_pNext = p; }
    SObjectBase* GetBody() const { return m_pBody; }
    SUnit* GetOrdnanceUnit() const { return m_pOrdnanceUnit; }
    SWeapon* GetWeapon() const { return m_pWeapon; }
    SUnit* GetTargetUnit() const { return m_pTargetUnit; }
    SHitEntry* GetHitList() const { return m_pHitList; }
    float GetTimeOfFlight() const { return m_fTimeOfFlight; }
    // The larger of the two ranges.
    float GetReach() const { return m_aRange[0] > m_aRange[1] ? m_aRange[0] : m_aRange[1]; }

    // Where the projectile is (the shell's flight object, a torpedo's body).
    SObjectBase* m_pBody = nullptr;
    uint32_t m_uType = 0;
    int16_t m_nSubtype = 0;
    char m_szName[64] = { 0 };
    char m_szClassName[32] = { 0 };
    // Seconds since launch while in flight; the projectile class sets it to 0
    // when it finishes, after which it counts the time since finishing.
    float m_fTimeOfFlight = 0.0f;
    // Seconds from launch before the projectile can hit anything.
    float m_fArmingTime = 0.0f;
    // Muzzle or running speed, m/s; the weapon aims with it.
    float m_fSpeed = 0.0f;
    float m_fFourthBallisticValue = 0.0f;
    // Reach against ships, submarines, vehicles, emplacements and personnel
    // (RANGE_SURFACE), and against aircraft and missiles (RANGE_AIR), metres.
    enum { RANGE_SURFACE = 0, RANGE_AIR = 1 };
    float m_aRange[2] = { 0.0f, 0.0f };
    // Damage of a hit; also the explosive value of stored rounds.
    float m_fDamagePoints = 0.0f;
    // The armour class the projectile defeats, 1..4.
    int32_t m_nPenetration = 1;
    SUnit* m_pTargetUnit = nullptr;
    // What the projectile may hit, ascending by time from launch.
    SHitEntry* m_pHitList = nullptr;
    uint32_t m_uFlags = 0;
    // How a guided projectile finds its way (the projectile classes' bits).
    uint32_t m_uGuidanceFlags = 0;
    SProjectile* m_pNext = nullptr;
    // The weapon that launched it.
    SWeapon* m_pWeapon = nullptr;
    // Not 0: the weapon neither deletes it nor counts it as its unit's own
    // projectile (a prototype keeps its class's model data here).
    uintptr_t m_uExternallyOwned = 0;
    float m_fDudProbability = 0.0f;
    uint32_t m_uSpareValue = 0;

    // What the units read of a hit, filled by the projectile classes: the
    // ordnance unit that carries a torpedo or missile, the proximity fuse
    // radius, the round's number and the word a starshell hands its shell
    // object.
    SUnit* m_pOrdnanceUnit = nullptr;
    float m_fProximityRadius = 0.0f;
    int16_t m_nNumber = 0;
    uint32_t m_uShellWord = 0;

private:
    void CopyHitList(const SHitEntry* from);
};

// One kind of ammunition a weapon may fire, with a count: a node of the
// weapon's list of prototypes.
class SAmmoInfo
{
public:
    SAmmoInfo(SProjectile* prototype, int32_t count);
    // Reads one from the stream, adding the bytes read to *count.
    SAmmoInfo(PFile* file, int* count);
    SAmmoInfo(const SAmmoInfo&) = delete;
    SAmmoInfo& operator=(const SAmmoInfo&) = delete;

    virtual ~SAmmoInfo() = default;
    // The prototype's id and the count: 8 bytes. Load answers -1 when the id
    // names no prototype of the world (logged; the node keeps its values; an
    // open read scope on the file records the fault).
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);

    SProjectile* m_pProjectile = nullptr;
    int32_t m_nCount = 0;
    SAmmoInfo* m_pNext = nullptr;
};
