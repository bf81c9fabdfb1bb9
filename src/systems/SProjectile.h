#pragma once

#include <cstdint>

class PFile;
class SObjectBase;
class SUnit;
class SWeapon;
struct SLaunchRecord;

// Projectile flag bits.
enum : uint32_t {
    PROJ_FLAG_LAUNCHED = 0x1,
    PROJ_FLAG_FINISHED = 0x2,
    PROJ_FLAG_DUD = 0x100,
};

bool IsTorpedoType(uint32_t type);
bool IsMissileType(uint32_t type);
bool IsDepthChargeType(uint32_t type);
// The armour class (1..4) of a thickness, or the class a projectile's
// penetration defeats: 4 from 25, 3 from 15, 2 from 5, else 1.
int GetArmorClass(float armor);

// An ammunition prototype, and a projectile in flight made from one. The world
// keeps the prototypes of a mission in a chain and owns them.
class SProjectile
{
public:
    SProjectile(uint32_t type, int16_t subtype)
        : m_uType(type)
        , m_nSubtype(subtype)
    {
    }
    virtual ~SProjectile() = default;

    uint32_t GetType() const { return m_uType; }
    int16_t GetSubtype() const { return m_nSubtype; }
    // The ammunition id: (type << 16) + subtype.
    uint32_t GetKey() const { return (m_uType << 16) + (uint32_t)(int32_t)m_nSubtype; }
    SProjectile* GetNextProto() const { return m_pNextProto; }
    void SetNextProto(SProjectile* p) { m_pNextProto = p; }
    SObjectBase* GetBody() const { return m_pBody; }
    SUnit* GetOrdnanceUnit() const { return m_pOrdnanceUnit; }
    SWeapon* GetWeapon() const { return m_pWeapon; }
    float GetReach() const { return m_aRange[0] > m_aRange[1] ? m_aRange[0] : m_aRange[1]; }
    float GetTimeOfFlight() const { return m_fTimeOfFlight; }

    // A projectile in flight made from this prototype; null when the class
    // cannot make one.
    virtual SProjectile* Clone() { return nullptr; }
    // The launch record: filled by the projectile just launched, taken by a
    // copy made on another machine.
    virtual void FillLaunchRecord(SLaunchRecord* record) { (void)record; }
    virtual void ApplyLaunchRecord(const SLaunchRecord* record) { (void)record; }
    // What the owning weapon calls: once launched (the subclass computes its
    // flight and hands itself to the weapon's Launch), every step in flight,
    // and when the weapon lets go of it.
    virtual void OnLaunch() { }
    virtual void OnUpdate() { }
    virtual void MarkLaunched() { m_uFlags |= PROJ_FLAG_LAUNCHED; }
    virtual void OnRemove() { }
    // A unit leaves the world: no target may name it.
    virtual void ForgetUnit(SUnit* unit) { (void)unit; }
    // Whether the projectile can engage units of that type code.
    virtual bool CanEngage(uint32_t code)
    {
        (void)code;
        return false;
    }
    // The projectile's own state block.
    virtual int Load(PFile* file)
    {
        (void)file;
        return 0;
    }
    virtual int Store(PFile* file)
    {
        (void)file;
        return 0;
    }
    bool IsFinished() const { return (m_uFlags & PROJ_FLAG_FINISHED) != 0; }
    // Not zero: another owner keeps the projectile; its weapon neither
    // deletes it nor counts it as its unit's.
    bool IsExternallyOwned() const { return m_uExternallyOwned != 0; }

    uint32_t m_uType;
    int16_t m_nSubtype;
    SProjectile* m_pNextProto = nullptr;
    SObjectBase* m_pBody = nullptr;
    SUnit* m_pOrdnanceUnit = nullptr;
    SWeapon* m_pWeapon = nullptr;
    uint32_t m_uFlags = 0;
    float m_fDudProbability = 0.0f;
    int16_t m_nNumber = 0;
    float m_fDamagePoints = 0.0f;
    // Armour class the projectile defeats (1..4), proximity fuse radius, speed
    // (m/s), seconds since launch and its two ranges (the larger is its reach).
    int32_t m_nPenetration = 1;
    float m_fProximityRadius = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fTimeOfFlight = 0.0f;
    float m_aRange[2] = { 0.0f, 0.0f };
    // The word a starshell gives the shell object the world makes for it.
    uint32_t m_uShellWord = 0;
    uintptr_t m_uExternallyOwned = 0;
};
