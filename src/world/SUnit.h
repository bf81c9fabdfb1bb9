#pragma once

#include "engine/RVector3.h"
#include "engine/UString.h"
#include "world/SDamageReport.h"

#include <cstdint>

class AIObject;
class AIWeaponList;
class PFile;
class RObject;
class SContact;
class SDamageControl;
class SGeoPosition;
class SLaunchData;
class SObject;
class SObjectBase;
class SPlot;
class SProjectile;
class SSensor;
class SSystem;
class SUnitGroup;
class SWeapon;
class SWeaponDirector;
struct SCollisionData;
struct UObjStoreRecordDesc;

// "UNIT": the signature of the unit's object-store record.
constexpr uint32_t SUnitSignature = 0x554E4954;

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
    UNIT_CTRL_WAKELESS = 0x80,
    UNIT_CTRL_HELICOPTER = 0x400,
    UNIT_CTRL_VTOL = 0x800,
    UNIT_CTRL_REMOVE = 0x1000,
    UNIT_CTRL_OWN_PLOT = 0x4000,
    UNIT_CTRL_OWN_PLOT_FORCED = 0x8000,
    UNIT_CTRL_NO_ALIGNMENT = 0x10000,
    UNIT_CTRL_FIRE = 0x20000,
    UNIT_CTRL_LAUNCHED = 0x40000,
    UNIT_CTRL_BOILERS_HOT = 0x80000,
    UNIT_CTRL_LOOKOUTS_UP = 0x100000,
    UNIT_CTRL_SNORKEL = 0x200000,
    UNIT_CTRL_TRANSMITTED = 0x400000,
    UNIT_CTRL_SONAR_PINGING = 0x800000,
    UNIT_CTRL_NET_RADAR_MASK = 0x3000000,
    UNIT_CTRL_NET_RADAR_SHIFT = 24,
};

// Kinds of damage a unit takes.
enum : int {
    DAMAGE_PROJECTILE = 1,
    DAMAGE_GROUNDING = 2,
    DAMAGE_COLLISION = 3,
    DAMAGE_EXPLOSION = 4,
    DAMAGE_SINKING = 5,
    DAMAGE_CRUSHED = 6,
};

// Messages a unit sends its AI and its commander.
enum : uint32_t {
    AI_MSG_DESTROYED = 1005006,
    AI_MSG_HIT = 1005007,
    AI_MSG_TORPEDO_HIT = 1005021,
    AI_MSG_BEACHED = 1005022,
};

// Record of a collision with another unit (event 1001002).
struct SUnitCollisionRecord
{
    SUnit* pUnit = nullptr;
    RVector3 vPosition;
    uint16_t uDamage = 0;
};

// Record of a collision with a land base's dock (event 1001003).
struct SStructureCollisionRecord
{
    int32_t nBaseId = 0;
    int16_t nDock = 0;
    RVector3 vPosition;
    uint16_t uDamage = 0;
};

// What a unit's commander hears of a hit on it (message 1005007).
struct SHitNotice
{
    int32_t nAmmoType = 0;
    int32_t nZero = 0;
    int32_t nSourceAlignment = -1;
    float fSourceHeading = 0.0f;
    int32_t nLauncherId = 0;
};

// Launch record of a weapon (event 1003011, world event 1).
struct SLaunchRecord
{
    SWeapon* pWeapon = nullptr;
    uint8_t uTube = 0;
    int32_t nAmmoType = 0;
    int32_t nAmmoKey = 0;
    double dLongitude = 0.0;
    double dLatitude = 0.0;
    double dHeight = 0.0;
    float aValues[3] = { 0.0f, 0.0f, 0.0f };
    uint32_t aWords[2] = { 0, 0 };
};

// Detonation and burst record (events 1001005, 1001008).
struct SDetonationRecord
{
    int32_t nAmmoType = 0;
    double dLongitude = 0.0;
    double dLatitude = 0.0;
    double dHeight = 0.0;
    int32_t nPacked = 0;
};

// Hit record (event 1001006): a projectile struck a land base.
struct SHitRecord
{
    int32_t nAmmoType = 0;
    double dLongitude = 0.0;
    double dLatitude = 0.0;
    double dHeight = 0.0;
    int32_t nPacked = 0;
    int32_t nBaseId = 0;
    float fDamage = 0.0f;
    int16_t nBuilding = 0;
};

// Starshell record (event 1001007).
struct SStarshellRecord
{
    uint32_t uWord = 0;
    double dLongitude = 0.0;
    double dLatitude = 0.0;
    double dHeight = 0.0;
};

// Radio contact report (event 1003023). What a peer sends names the reported
// unit by id; the receiving session puts the unit back in.
struct SRadioContactReport
{
    uint32_t uFlags = 0;
    float fStrength = 0.0f;
    float fRangeError = 0.0f;
    float fBearingError = 0.0f;
    double dLongitude = 0.0;
    double dLatitude = 0.0;
    double dHeight = 0.0;
    SUnit* pUnit = nullptr;
};

// Room for any one of the records above, for a record read from a peer.
struct SUnitEventRecord
{
    SDamageReport damage;
    SUnitCollisionRecord collision;
    SStructureCollisionRecord structure;
    SLaunchRecord launch;
    SRadioContactReport contact;
    SDetonationRecord detonation;
    SHitRecord hit;
    SStarshellRecord starshell;
};

// Take-off, landing and parking points a carrier or airfield model offers:
// references to the model's data nodes, null where absent.
struct SAircraftLocations
{
    void* aTakeOff[6] = {};
    void* aLanding[6] = {};
    void* aVertical[6] = {};
    void* aHelicopter[6] = {};
    void* aParking[20] = {};
};

// What the units ask of the scene's particle effects, which are built with
// the effects themselves (they register here); without them a unit makes no
// effects and no particle object counts as held or active.
class SUnitScene
{
public:
    virtual ~SUnitScene() = default;
    // An effect made at a position and following a render object; null when
    // none was made.
    virtual void* AttachEffect(const char* name, const SGeoPosition& where, RObject* follow) = 0;
    // Emitter state of a particle object: its effect is held, or active.
    virtual bool IsEmitterHeld(SObjectBase* particle) = 0;
    virtual bool IsEmitterActive(SObjectBase* particle) = 0;
    // A ship's or submarine's render object each frame (its wake, fires,
    // funnel smoke), and after the world's origin moved (its wake follows).
    virtual void UpdateEffects(RObject* render) { (void)render; }
    virtual void RelocateWake(RObject* render) { (void)render; }
};

// 1 + floor(r x n) with r = random / 32768: an integer 1..n.
int RollDice(int n);
// Destroys a chain of systems.
void DeleteSystemChain(SSystem* first);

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
    // Puts the unit's own weapons on an AI weapon list (aimed at the target
    // when one is given); the unit AI adds the stores' ammunition after
    // them. A plain unit has no weapons of its own to offer.
    virtual void AddWeaponsToList(AIWeaponList& list, SUnit* target);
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
    // Counts the units made and the ids read into units (the world's table
    // of ids is listed again after any).
    static uint32_t GetIdChanges() { return s_uIdChanges; }
    static void NoteIdChanged() { ++s_uIdChanges; }
    SObject* GetPhysicsObject() const { return m_pPhysicsObject; }
    // The body's position, the body brought up to date first (its motion
    // when refresh is set and it moves freely, its world position when that
    // is out of date). A unit without a body leaves out as it is.
    void GetGeoPosition(SGeoPosition& out, bool refresh);
    void SetPhysicsObject(SObject* body);
    AIObject* GetAIObject() const { return m_pAIObject; }
    // Who hears a side's news changes with the unit's AI (SWorld keeps the list).
    void SetAIObject(AIObject* ai);
    SSystem* GetPropulsion() const { return m_pPropulsion; }
    SLaunchData* GetLaunchData() const { return m_pLaunchData; }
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
    // Deletes a system the unit does not keep, its sub-object taken off the body first.
    void DiscardSystem(SSystem* system);
    SSystem* FindSystem(uint16_t number) const;
    void AppendAlignSibling(SUnit* unit);
    void RemoveAlignSibling(SUnit* unit);
    SPlot* GetPlot() const;
    float GetMaxSensorRange() const;
    void SetKiller(SUnit* killer);
    void SetFullPhysics(uint32_t mode = UNIT_CTRL_PHYSICS_FULL);
    void SetReducedPhysics();
    void SetKinematicPhysics();
    void LockFullPhysics(bool bLock);
    void SetCloseAttention(bool bClose);
    void ChoosePhysicsMode();
    // Places the unit's body at the unit's geographic position in the current
    // world frame (after the world moved its origin).
    void UpdateLocal();

    // Systems and small queries.
    SSystem* FindSystemNearPoint(
        const RVector3& point, SSystem* chain = nullptr, float* bestDistanceSquared = nullptr);
    SSystem* FindSystemNearObject(SObject* object);
    void AttachParticleObject(SObject* object);
    void DetachParticleObject(SObject* object);
    float GetSnorkelDepth() const;
    bool IsSnorkeling() const { return (m_uControlFlags & UNIT_CTRL_SNORKEL) != 0; }
    void SetSnorkel(bool bOn);
    bool IsSnorkelHeadUp() const;
    void SetLookoutsUp(bool bUp);
    float GetPeriscopeDepth() const;
    float GetThrottle() const;
    void SetThrottle(float throttle);
    float GetBatteryCharge() const;
    void SetSensorsOn(uint32_t type, bool bOn);
    bool IsSensorOn(uint32_t type) const;
    bool IsActiveSonarTransmitting() const;
    bool HasTransmittedRecently() const;
    bool HasFiredGunsRecently() const;
    void SwitchAllSystemsOff();
    void SetOwnPlot(bool bOwn);
    void UpdatePlotSharing();

    // Update (SUnitUpdate.cpp).
    void SetHeadingHold(float heading, bool bFullRate);
    void SetPitchHold(float pitch, bool bFullRate);
    void ClearHeadingHold();
    void ClearPitchHold();
    void OrderDive(float depth);
    void OrderRise(float depth);
    void KillCrew(int n);
    int GetCrew() const { return (int)(uint16_t)m_nCrew; }

    // Weapons and directors (SUnitWeapons.cpp).
    void AttachWeaponToDirector(SWeapon* weapon);
    SWeaponDirector* FindDirector(int32_t number) const;
    bool FindReadyWeapon(uint32_t ammoKey, SWeapon** weapon, int* index) const;
    float GetMaxWeaponRange(SUnit* target) const;
    void ReportWeaponLaunch(SWeapon* weapon, int tube);
    void HandleWeaponFired(const SLaunchRecord* record);

    // Models and aircraft locations (SUnitModel.cpp).
    RObject* LoadModelObject(const char* modelName);
    // Links a loaded model's render object and the body both ways (deleted
    // when there is no body).
    void LinkModel(RObject* render);
    void ReadAircraftLocations();
    SAircraftLocations* GetAircraftLocations() const { return m_pAircraftLocations; }
    static void SetScene(SUnitScene* scene);
    static SUnitScene* GetScene();

    // Damage and death (SUnitDamage.cpp).
    void ApplyDamage(int kind, const SDamageReport* report);
    SSystem* DamageRandomSystem(int kind, const SDamageReport* report);
    SSystem* DamageSystemNear(int hitClass, int kind, const SDamageReport* report);
    SSystem* FindHitSystem(int hitClass, const RVector3& worldPoint);
    void AddDamage(float amount);
    void AddDamage2(float amount);
    void AddFireDamage(float amount) { m_fFireDamagePass += amount; }
    void ApplyProjectileHit(SCollisionData* collision, SProjectile* projectile);
    void ApplyCollisionDamage(SCollisionData* collision);
    void ReportStructureCollision(SCollisionData* collision, int32_t a, int16_t b);
    void ReportInternalExplosion(SCollisionData* record);
    void InternalExplosion();
    void UpdateFire(float dt);
    void OnDestroyed(SUnit* killer);
    void OnSunk();
    void OnCrushed();
    void FloodAllCompartments();
    void FloodAllCompartmentsIfLocal();
    void ComputeFloodWater();

    // Hit assessment (SUnitHit.cpp): what a blow does to this unit, and the
    // crew it costs.
    void AssessHit(SDamageReport* out, int kind, const SCollisionData* collision, SProjectile* projectile);
    void ApplyCrewLosses(const SDamageReport& report);

    // Store record (SUnitStore.cpp). Load answers -1 for a damaged block (the
    // reason is logged and, inside an outer read scope, recorded there).
    static int StoreSystemList(SSystem* first, PFile* file, int* size, uint32_t* count);
    // The object-store procedures of the record type "UNIT".
    static void StoreRecord(uint32_t sig, void* unit, PFile* file, UObjStoreRecordDesc* desc);
    static void* InstantiateRecord(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void DeleteRecord(uint32_t sig, void* unit);

private:
    int LoadBlock(PFile* file);
    // Whether AddSystem would keep the system in a chain or slot of its own.
    bool CanFile(const SSystem* system) const;
    static SUnit* InstantiateScoped(PFile* file, UObjStoreRecordDesc* desc);

public:
    // Signatures (SUnitSignature.cpp).
    void ComputeSizeAndCapacity();
    void ComputeNoiseLevel();
    void ComputeSizeFigure();
    float GetNoiseLevel();
    float GetRadioTransmitFactor() const;
    float GetHorizonRange();
    // The most GetHorizonRange can answer for the body's present height,
    // submerged or not, at periscope depth or not, whatever the size class.
    float GetHorizonRangeBound() const;
    float GetTerrainMaskRange(float bearing, float range, float stepFraction, float height);
    SSensor* FindRadarInBand(float low, float high) const;
    void ChooseNetworkRadar(float low, float high);
    float GetMinFlightThrottle() const;
    // Degrees between the bow and the reversed direction to an observer.
    float GetAspectAngle(const RVector3& direction);

    // Events and radio (SUnitEvents.cpp).
    void PostEvent1003002();
    void PostEvent1003003();
    void PostEvent1003004();
    void PostEvent1003005();
    void PostEvent1003006();
    void PostEvent1003007();
    void PostEvent1003009();
    void PostDetonation(SProjectile* projectile);
    void PostHit(SProjectile* projectile, int32_t baseId, int16_t buildingIndex);
    void PostEvent1001007(SProjectile* projectile);
    void PostEvent1001008(SProjectile* projectile);
    void HandleDetonation(const SDetonationRecord* record);
    void HandleHit(const SHitRecord* record);
    void HandleEvent1001008(const SDetonationRecord* record);
    void SendRadioMessage(void* sender, uint32_t message, intptr_t data, SUnit* to);
    void HandleRadioContactReport(SUnit* sender, const SRadioContactReport* record);
    // The wire form of the records of the events that go to the peers
    // (SUnitEventRecords.cpp): units by id, weapons by their system number on
    // the unit concerned. Pack answers the bytes written, -1 for an event
    // without a record or too small a buffer. Unpack reads a peer's record
    // for this unit into storage and answers the record to hand to
    // HandleEvent, 0 when the bytes are short or too many, or name a weapon,
    // a colliding unit or a reported unit that is not there (a source that
    // has left reads as none).
    static int PackEventRecord(uint32_t event, intptr_t data, uint8_t* out, int capacity);
    intptr_t UnpackEventRecord(uint32_t event, const uint8_t* in, int size, SUnitEventRecord* storage);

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
    static uint32_t s_uIdChanges;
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
    // As read, then the working copies for hits aft (x <= 0) and forward.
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
    SLaunchData* m_pLaunchData = nullptr;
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
    SAircraftLocations* m_pAircraftLocations = nullptr;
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
