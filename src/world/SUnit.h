#pragma once

#include "engine/RVector3.h"
#include "engine/UString.h"

#include <cstdint>

class AIObject;
class PFile;
class SContact;
class SDamageControl;
class SObject;
class SPlot;
class SSensor;
class SSystem;
class SUnitGroup;

// Unit categories (bits 22 and up of a type code) and the type codes that the
// engine tests.
enum : uint32_t {
    UNIT_CAT_MASK = 0xFFC00000,
    UNIT_CAT_SHIP = 0x400000,
    UNIT_CAT_SUBMARINE = 0x800000,
    UNIT_CAT_AIRCRAFT = 0xC00000,
    UNIT_CAT_VEHICLE = 0x1000000,
    UNIT_CAT_EMPLACEMENT = 0x1400000,
    UNIT_CAT_PERSONNEL = 0x1800000,
    UNIT_CAT_ORDNANCE = 0x1C00000,
    UNIT_TYPE_CARRIER = 0x409000,
    UNIT_TYPE_REPLENISHMENT = 0x40C000,
    UNIT_TYPE_LANDING = 0x40D000,
    UNIT_TYPE_MERCHANT = 0x40E000,
    UNIT_TYPE_TANKER = 0x40F000,
    UNIT_TYPE_TORPEDO = 0x1C01000,
    UNIT_TYPE_MISSILE = 0x1C02000,
};

// Unit control flags.
enum : uint32_t {
    UNIT_CTRL_REMOTE = 0x1,
    UNIT_CTRL_HUMAN = 0x2,
    UNIT_CTRL_FALLBACK_MODEL = 0x4,
    UNIT_CTRL_PHYSICS_MASK = 0x30,
    UNIT_CTRL_PHYSICS_KINEMATIC = 0x10,
    UNIT_CTRL_PHYSICS_REDUCED = 0x20,
    UNIT_CTRL_PHYSICS_FULL = 0x30,
    UNIT_CTRL_MAY_FULL_PHYSICS = 0x40,
    UNIT_CTRL_REMOVE = 0x1000,
    UNIT_CTRL_OWN_PLOT = 0x4000,
    UNIT_CTRL_OWN_PLOT_FORCED = 0x8000,
    UNIT_CTRL_NO_ALIGNMENT = 0x10000,
    UNIT_CTRL_FIRE = 0x20000,
    UNIT_CTRL_LOOKOUTS_UP = 0x100000,
    UNIT_CTRL_SNORKEL = 0x200000,
};

// One simulated platform: it owns its body, its systems and its AI object.
class SUnit
{
public:
    SUnit(uint32_t category, int32_t id, const char* name, const char* shortName);
    SUnit(const SUnit& other);
    SUnit& operator=(const SUnit&) = delete;

    virtual ~SUnit();
    virtual SUnit* Clone();
    virtual bool Initialize();
    virtual bool LoadModel(const char* name);
    virtual void UpdateSystems(float dt);
    virtual void UpdateWeapons(float dt);
    virtual void Step();
    virtual void UpdateBody();
    virtual void UpdateAI(float dt);
    virtual void ProcessWeaponLaunches();
    virtual float CheckCollision(SUnit* other);
    virtual void SetDepthHold(float height, bool bFullRate);
    virtual void ClearDepthHold();
    virtual void HandleEvent(void* sender, uint32_t id, intptr_t data);
    virtual void SendToAI(void* sender, uint32_t id, intptr_t data);
    virtual void SendToCommander(void* sender, uint32_t id, intptr_t data);
    virtual void UpdateCondition(float dt);
    virtual void OnSeaFloorContact();
    virtual void OnGroundCollision();
    virtual void OnCrash();
    virtual void ForgetUnit(SUnit* gone);
    virtual SSensor* CreateSonar();
    virtual float GetRadarCrossSection(const RVector3& direction);
    virtual int GetRadarCrossSectionBand(const RVector3& direction);
    virtual float GetExtraSignature();
    virtual void ComputeExposure();
    virtual float GetExposure();
    virtual float GetAspectExposure(const RVector3& direction);
    virtual bool IsHookA();
    virtual bool IsHookB();
    virtual bool IsHookC();
    virtual void OnHook();
    virtual float GetHookValueA();
    virtual float GetHookValueB();
    virtual bool IsHookD();
    virtual void SetQuietRunning(bool b);
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);

    uint32_t GetCategory() const { return m_uCategory; }
    uint32_t GetType() const { return m_uType; }
    const char* GetName() const { return m_szName; }
    const char* GetShortName() const { return m_szShortName; }
    int32_t GetID() const { return m_nID; }
    SObject* GetPhysicsObject() const { return m_pPhysicsObject; }
    void SetPhysicsObject(SObject* body);
    AIObject* GetAIObject() const { return m_pAIObject; }
    void SetAIObject(AIObject* ai) { m_pAIObject = ai; }
    SSystem* GetPropulsion() const { return m_pPropulsion; }
    SSystem* GetManeuver() const { return m_pManeuver; }
    SSystem* GetFirstCompartment() const { return m_pCompartments; }
    AIObject* GetCommander() const;
    bool IsDestroyed() const { return m_fIntegrity <= 0.0f; }
    bool IsHumanControlled() const { return (m_uControlFlags & UNIT_CTRL_HUMAN) != 0; }
    bool IsRemote() const { return (m_uControlFlags & UNIT_CTRL_REMOTE) != 0; }
    bool IsBothControlFlags() const
    {
        return (m_uControlFlags & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_FULL;
    }
    uint32_t GetControlFlags() const { return m_uControlFlags; }
    void SetControlFlags(uint32_t f) { m_uControlFlags |= f; }
    void ClearControlFlags(uint32_t f) { m_uControlFlags &= ~f; }
    int32_t GetSide() const { return m_nSide; }
    SUnitGroup* GetGroup() const { return m_pGroup; }
    SUnit* GetGroupSibling() const { return m_pSibling; }
    SUnit* GetAlignSibling() const { return m_pAlignSibling; }
    float GetDelayedEntryTime() const { return m_fEntryTime; }
    void SetDelayedEntryTime(float t) { m_fEntryTime = t; }
    float GetDelayedEntryInterval() const { return m_fEntryInterval; }
    void SetDelayedEntryInterval(float t) { m_fEntryInterval = t; }
    SUnit* GetDelayedLink() const { return m_pDelayedLink; }
    void SetDelayedLink(SUnit* u) { m_pDelayedLink = u; }
    float GetIntegrity() const { return m_fIntegrity; }

    int32_t GetAlignment() const;
    int32_t GetFriendlyAlignment() const;
    void SetSide(int32_t side);
    void SetHumanControlled(bool bHuman);
    void SetStation(const RVector3& v);
    void AddSystem(SSystem* system);
    SSystem* FindSystem(uint16_t number) const;
    void AppendAlignSibling(SUnit* unit);
    void RemoveAlignSibling(SUnit* unit);
    SPlot* GetPlot() const;
    float GetMaxSensorRange() const;
    void SetKiller(SUnit* killer);
    void SetFullPhysics(uint32_t mode);
    void LockFullPhysics(bool bLock);
    // Places the unit's body at the unit's geographic position in the current
    // world frame (after the world moved its origin).
    void UpdateLocal();

    // Intercept solutions for the AI's pilots and helmsmen (SUnitIntercept.cpp).
    // The contact forms return 0 without a solution, else the smallest
    // knowledge level of what they read (-1 for level 0); courses are radians
    // from north, times seconds (+inf when out of reach, negative when the
    // target lies astern).
    int SolveIntercept(SContact* c, float* course, float* time);
    int SolveInterceptWithDelay(
        SContact* c, float runDistance, float weaponSpeed, float* course, float* time);
    int SolveInterceptWithTurn(
        SContact* c, bool turnMode, float altitude, float* course, float* angle, float* time);
    int SolveInterceptAtSpeed(SContact* c, float sinkRate, float speed, float* course, float* time);
    int SolveInterceptWithPitch(SContact* c, float speed, float* course, float* pitch, float* time);
    // Heading, height and throttle toward a moving point of the world frame;
    // false when the unit cannot catch it.
    bool SolveIntercept3D(
        const RVector3& targetPos, const RVector3& targetVel, float* throttle, float* heading, float* height);

public:
    uint32_t m_uCategory;
    uint32_t m_uType = 0;
    char m_szName[64] = { 0 };
    char m_szShortName[32] = { 0 };
    char m_szClass[64] = { 0 };
    char m_szOrigin[64] = { 0 };
    char m_szModel[64] = { 0 };
    int32_t m_nID = -1;
    int32_t m_nScenarioNumber = -1;
    int32_t m_nReserved = -1;
    int32_t m_nDesignation = 0;
    uint32_t m_uControlFlags = UNIT_CTRL_MAY_FULL_PHYSICS | UNIT_CTRL_LOOKOUTS_UP;
    int32_t m_nDBID = -1;
    uint32_t m_uECMType = 0;
    float m_fECMGeneration = 0.0f;
    uint32_t m_uACMType = 0;
    float m_fACMGeneration = 0.0f;
    RVector3 m_vTranslate;
    int32_t m_nCrewComplement = 0;
    int32_t m_nCrew = 0;
    int32_t m_nSide = 0;
    SUnit* m_pAlignSibling = nullptr;
    SObject* m_pPhysicsObject = nullptr;
    uint32_t m_uSystemCnt = 0;
    SSystem* m_pPropulsion = nullptr;
    SSystem* m_pFuelStores = nullptr;
    SSystem* m_pManeuver = nullptr;
    SSystem* m_pDamageControl = nullptr;
    SPlot* m_pPlot = nullptr;
    SSystem* m_pBridge = nullptr;
    SSystem* m_pRadios = nullptr;
    SSystem* m_pSensors = nullptr;
    SSystem* m_pAmmoStores = nullptr;
    SSystem* m_pWeapons = nullptr;
    SSystem* m_pCompartments = nullptr;
    SSystem* m_pDecks = nullptr;
    SSystem* m_pBoilers = nullptr;
    SSystem* m_pDirectors = nullptr;
    SSystem* m_pLookout = nullptr;
    float m_fMaxSpeed = 0.0f;
    float m_fCurMaxSpeed = 0.0f;
    float m_fMaxRange = 0.0f;
    float m_fCurMaxRange = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fMaxYawRate = 0.0f;
    int32_t m_nArmorSide = 1;
    int32_t m_nArmorDeck = 1;
    int32_t m_nArmorThird = 1;
    float m_fTorpedoProtection[3] = { 0.0f, 0.0f, 0.0f };
    int32_t m_nSizeClass = 3;
    float m_fRadarCrossSection = 50.0f;
    float m_fExposure = 10.0f;
    float m_fExposureFactor = 1.0f;
    float m_fNoiseLevel = 0.0f;
    float m_fSizeFigure = 0.0f;
    SUnitGroup* m_pGroup = nullptr;
    SUnit* m_pSibling = nullptr;
    RVector3 m_vStation;
    AIObject* m_pAIObject = nullptr;
    // The ordnance unit's launch record: owned, released with the unit.
    void* m_pLaunchData = nullptr;
    void (*m_pfnFreeLaunchData)(void*) = nullptr;
    float m_fIntegrity = 1.0f;
    float m_fDamage = 0.0f;
    float m_fDamage2 = 0.0f;
    float m_fFireDamagePass = 0.0f;
    float m_fDamageCapacity = 100.0f;
    float m_fRecentDamage = 0.0f;
    float m_fRecentDamageTime = 0.0f;
    bool m_bFireSpreads = false;
    float m_fHullCondition = 1.0f;
    float m_fFireRate = 0.0f;
    float m_fGas = 0.0f;
    float m_fAir = 0.0f;
    float m_fAirTime = 129600.0f;
    float m_fFloodWater = 0.0f;
    float m_aMaskDistance[16];
    float m_aMaskTime[16];
    float m_aMaskTravelled[16];
    float m_aMaskHeight[16];
    float m_fEntryTime = 0.0f;
    float m_fEntryInterval = 0.0f;
    int32_t m_nFullPhysicsLocks = 0;
    float m_fESMIdentity = 0.1f;
    float m_fESMClass = 0.3f;
    void* m_pAircraftLocations = nullptr;
    SUnit* m_pKiller = nullptr;
    UString m_sKillerName;
    int32_t m_nKillerAlignment = -1;
    float m_fLastHitTime = -1000.0f;
    float m_fCrewRating = 0.2f;
    float m_fReservedReal = 20.0f;
    bool m_bQuietRunning = false;
    // The world's delayed-entry queue link.
    SUnit* m_pDelayedLink = nullptr;
};
