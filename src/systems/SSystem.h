#pragma once

#include "engine/RVector3.h"

#include <cstdint>

class AINavigator;
class PFile;
class RObject;
class SObject;
class SUnit;
class UProfile;

// System categories.
enum : uint32_t {
    SYSTEM_CAT_PROPULSION = 1,
    SYSTEM_CAT_MANEUVER = 2,
    SYSTEM_CAT_SENSOR = 3,
    SYSTEM_CAT_WEAPON = 4,
    SYSTEM_CAT_DIRECTOR = 5,
    SYSTEM_CAT_AMMO = 6,
    SYSTEM_CAT_COMM = 7,
    SYSTEM_CAT_HULL = 8,
    SYSTEM_CAT_DAMAGECTRL = 9,
    SYSTEM_CAT_PLOT = 10,
};

// Realism switches of the world that the systems consult for the player's
// unit (SWorld::IsFeatureEnabled; every other unit has them all).
enum : uint32_t {
    WORLD_FEATURE_LIMITED_AMMO = 0x100,
    WORLD_FEATURE_LIMITED_FUEL = 0x200,
    WORLD_FEATURE_DUD_TORPEDOES = 0x400,
    WORLD_FEATURE_LIMITED_BATTERY = 0x800,
    WORLD_FEATURE_REAL_RELOADS = 0x1000,
    WORLD_FEATURE_VULNERABILITY = 0x2000,
    WORLD_FEATURE_RUN_AGROUND = 0x4000,
    WORLD_FEATURE_REAL_SAILING = 0x8000,
    WORLD_FEATURE_LIMITED_DEPTH = 0x10000,
    WORLD_FEATURE_FLOODING_WORSENS = 0x20000,
};

// System flag bits shared by every class.
enum : uint32_t {
    SYSTEM_FLAG_OPERATIONAL = 0x1,
    SYSTEM_FLAG_ON = 0x2,
    SYSTEM_FLAG_EVERY_STEP = 0x4,
    SYSTEM_FLAG_FIRE = 0x10,
    SYSTEM_FLAG_FIRE_02 = 0x20,
    SYSTEM_FLAG_FIRE_04 = 0x40,
};

// Registers the engine's own system classes with the factory (SSystemTypes.cpp).
void RegisterEngineSystems();

// Base of every system a unit carries, and of the contact plot.
class SSystem
{
public:
    SSystem();
    SSystem(uint32_t category, uint32_t type, SUnit* unit);
    SSystem(const SSystem& source, SUnit* unit);
    SSystem(const SSystem&) = delete;
    SSystem& operator=(const SSystem&) = delete;

    virtual ~SSystem();
    virtual bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile);
    virtual bool Initialize(UProfile* systemProfile);
    virtual bool Reset();
    virtual bool BindModelNode(const char* name);
    virtual void AttachToNode(RObject* node);
    virtual void Update(float dt);
    virtual void UpdateFireDamage(float dt);
    virtual void Reserved8();
    virtual void ApplyHit(int area, int kind, int unused);
    virtual void UpdateCondition();
    virtual void Repair(float dt);
    virtual float UpdateFire(float dt);
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);

    // The repair crew damage control gives this system now (0 without one).
    float GetRepairCrew();
    void SetCondition(float value);
    float GetCondition() const { return m_fCondition; }
    void SetFireLevel(float value);
    void AddFireLevel(float delta) { SetFireLevel(m_fFireLevel + delta); }
    void StartFire();
    void SetUpdateRate(float rate);
    bool IsDue(double time) const;
    void AppendToChain(SSystem* system);
    void RemoveFromChain(SSystem* system);
    SSystem* GetNext() const { return m_pNext; }
    void SetNext(SSystem* next) { m_pNext = next; }
    SObject* GetSubObject() const { return m_pSubObject; }
    RVector3 GetPosition() const;
    void GetWorldPosition(RVector3& out) const { out = GetPosition(); }
    bool IsUnitRemote() const;
    SUnit* RefreshLocal();
    // The position and bounds of a data node of the unit's model; without
    // it the outputs stay as given, the miss is logged unless quiet, and the
    // answer is quiet.
    bool GetBoundsFromDataNode(RVector3& position, float& minX, float& maxX, float& minY, float& maxY,
        float& minZ, float& maxZ, const char* dataNode, bool quiet);

    uint32_t GetCategory() const { return m_uCategory; }
    uint32_t GetType() const { return m_uType; }
    uint16_t GetNumber() const { return m_uNumber; }
    SUnit* GetUnit() const { return m_pUnit; }
    int32_t GetAlignment() const { return m_nAlignment; }
    void SetAlignment(int32_t a) { m_nAlignment = a; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t mask) { m_uFlags |= mask; }
    void ClearFlags(uint32_t mask) { m_uFlags &= ~mask; }
    double GetLastUpdate() const { return m_dLastUpdate; }
    float GetUpdateInterval() const { return m_fUpdateInterval; }
    float GetCountdown() const { return m_fCountdown; }
    void SetCountdown(float c) { m_fCountdown = c; }

    static void DeleteChain(SSystem* first);
    // The unit's model (its body's render object), null without one.
    static RObject* ModelOf(const SUnit* unit);

    // The world's system factory: each class registers how a default object
    // and a copy for another unit are made, by type number.
    using Creator = SSystem* (*)();
    using Cloner = SSystem* (*)(const SSystem& source, SUnit* unit);
    static void RegisterType(uint32_t type, Creator create, Cloner clone);
    static SSystem* CreateByType(uint32_t type);
    // Whether a class registered a maker for the type.
    static bool HasType(uint32_t type);
    static SSystem* CloneByType(const SSystem* source, SUnit* unit);

protected:
    // Names the sub-object and sizes and places it from a bounds data node
    // of the model (quiet for aircraft and ordnance); by default a quarter of
    // the body's extent each way at the default position.
    bool BindToBoundsNode(const char* name, const char* dataNode, const RVector3& defaultPosition);
    // A point of the body's frame as fractions of its upper bounds.
    RVector3 BodyPoint(float fx, float fy, float fz) const;
    // Places a sub-object where a model node is, in the body's frame, with
    // the node's bounds and name.
    void PlaceOnNode(SObject* sub, RObject* node) const;
    // A sub-object and a node point at each other.
    static void LinkNode(SObject* sub, RObject* node);
    // Unbinds a sub-object from its node and its body and deletes it.
    static void ReleaseSubObject(SObject* sub);
    // An object of a model that is not a transform node stands for the
    // transform node that holds it.
    static RObject* TransformHolding(RObject* found);
    // A further sub-object of the system (a screw, a propeller) named like
    // its node, on the body, placed from the node and bound to it.
    SObject* MakeNodeSubObject(RObject* node);
    // A copy of another unit's such sub-object for this unit, bound to the
    // node of the same name in this unit's model.
    SObject* CloneNodeSubObject(const SObject* source);

private:
    void RebindLoadedNode();

public:
    uint32_t m_uCategory = 0;
    uint32_t m_uType = 0;
    uint16_t m_uNumber = 0;
    SUnit* m_pUnit = nullptr;
    SObject* m_pSubObject = nullptr;
    AINavigator* m_pNavigator = nullptr;
    float m_fCrewRating = 0.0f;
    float m_fCondition = 1.0f;
    float m_fStress = 0.0f;
    float m_fStressRate = 0.0f;
    float m_fFireLevel = 0.0f;
    float m_fRepairRate = 1.0f / 28800.0f;
    uint16_t m_uCrewNeeded = 5;
    float m_fDamageControlShare = 0.0f;
    uint32_t m_uFlags = SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON;
    SSystem* m_pNext = nullptr;
    double m_dLastUpdate = 0.0;
    float m_fUpdateInterval = 0.1f;
    int32_t m_nAlignment = -1;
    float m_fCountdown;
};
