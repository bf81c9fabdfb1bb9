#pragma once

#include "ai/AIObject.h"
#include "ai/AIOrder.h"
#include "ai/AITimer.h"
#include "world/SGeoPosition.h"

#include <cstddef>

class AIListNode;
class AINavigator;
class AIOfficer;
class AIOrderROE;
class AIWeaponBattery;
class AIWeaponOfficer;
class SContact;
class SGeoPosition;
class SPlot;
class SPropulsion;
class SSystem;
class SUnit;
class SWeapon;
struct AIFormationStation;
struct AINavigatorStatus;

// Flags of an emitter control. The radio's control also carries the
// reporting mode.
enum : uint32_t {
    EMITTER_ON = 0x1,
    EMITTER_CYCLING = 0x2,
    EMITTER_FULL_REPORT = 0x1000,
    EMITTER_TIGHT_REPORT = 0x2000,
    EMITTER_RADIO_SILENCE = 0x4000,
    EMITTER_REPORT_MODES = EMITTER_FULL_REPORT | EMITTER_TIGHT_REPORT | EMITTER_RADIO_SILENCE,
};

// Sensor families an emission-control order addresses.
enum : int32_t {
    EMITTER_AIR_RADAR = 64,
    EMITTER_SURFACE_RADAR = 65,
    EMITTER_SONAR = 66,
    EMITTER_JAMMER = 68,
    EMITTER_ALL = 70,
};

// Switches one emitting system of the unit (a radar, the sonar, the radio,
// a jammer), on its own or in timed cycles for emission control: off for a
// period with some random spread, then on for a while, and again.
class AIEmitterControl
{
public:
    // A control for a system of the unit, switching it by its number, with
    // the option bits; failing to make one ends the program with the text.
    static AIEmitterControl* ForSystem(
        SUnit* unit, const SSystem* system, uint32_t options, const char* failure);

    void SetOn(bool on);
    bool IsOn() const;
    void StartCycle();
    void Update();
    int Save(PFile* file);
    int Load(PFile* file);

    bool IsCycling() const { return (m_uFlags & EMITTER_CYCLING) != 0; }

    uint32_t m_uSystemId = 0;
    SUnit* m_pUnit = nullptr;
    int32_t m_nPeriod = 0;
    int32_t m_nJitter = 0;
    int32_t m_nDuration = 0;
    uint32_t m_uFlags = 0;
    AITimer m_Timer;
};

// An emission-control order: the flag byte, the family addressed (or
// EMITTER_ALL), and the cycle's times in seconds.
struct AIEmconRecord
{
    int32_t nFlags;
    int32_t nFamily;
    int32_t nPeriod;
    int32_t nJitter;
    int32_t nDuration;
};

// Emission modes of the emitter status (as the keyword tables spell them).
enum : int32_t {
    EMISSION_ACTIVE = 4,
    EMISSION_PASSIVE = 5,
    EMISSION_INTERMITTENT = 6,
};

struct AIEmitterStatus
{
    int32_t nAirRadar;
    int32_t nSurfaceRadar;
    int32_t nSonar;
    int32_t nJammer;
    int32_t nOverall;
};

// One entry of a unit's weapon list: a weapon, or the rounds of one kind of
// ammunition in the unit's stores, with what attack plans reserved and
// committed of them.
class AIWeaponListNode : public AIListNode
{
public:
    void* m_pItem = nullptr;
    // Ammunition class number x 65536 + its type number; 0 for a weapon.
    uint32_t m_uKindKey = 0;
    int32_t m_nRounds = 0;
    int32_t m_nReserved = 0;
    float m_fScore = 0.0f;
    int32_t m_nCommitted = 0;
    int32_t m_nReach = -1;
    // Set on an entry that attack plans may not draw on.
    bool m_bUnusable = false;

    // How well a weapon entry serves against the target (0: not at all);
    // the weapons of the war's own layer rate themselves, rounds in the
    // stores do not.
    virtual float RateTarget(SContact* target)
    {
        (void)target;
        return 0.0f;
    }
    // Rounds that make one attack on a target (0: one).
    virtual int32_t RoundsPerTarget() const { return 0; }
    // Rounds not yet committed to a plan.
    int32_t GetAvailableRounds() const { return m_nRounds + m_nReserved - m_nCommitted; }
};

// A unit's weapon list under construction: entries in the order added.
class AIWeaponList
{
public:
    void Append(AIWeaponListNode* node);
    // The ammunition entry of that kind, null when there is none yet.
    AIWeaponListNode* FindKind(uint32_t kindKey) const;
    // Hands the chain over to the caller.
    AIWeaponListNode* Release();
    ~AIWeaponList();

    AIWeaponListNode* m_pFirst = nullptr;
    AIWeaponListNode* m_pLast = nullptr;
};

// A reservation of rounds held by the attack-list officer.
class AIReservedRounds : public AIListNode
{
public:
    uint32_t m_uKindKey = 0;
    int32_t m_nCount = 0;
    // The target the rounds are kept for.
    SContact* m_pTarget = nullptr;
};

// The AI a unit owns: the crew as the AI sees it. It holds the unit, the
// emitter controls, the navigator, the attack-list officer and, through
// m_pCmdr, the unit's own captain; it passes each step and each message on
// to the part of the crew that deals with it. The vessel, aircraft and
// emplacement unit AIs derive from it and make the crew their unit has.
class AIUnit : public AIObject
{
public:
    AIUnit() = default;
    AIUnit(const AIUnit& other);
    ~AIUnit() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool LoadOrders(UProfile* profile, const char* section, bool flag) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    virtual bool Broadcast(int32_t kind, int32_t unitId, uint32_t id, intptr_t param);
    virtual float RateWeapons(int32_t kind, int32_t minRounds, int32_t minTotal);
    // The tactical questions and orders a unit AI with batteries and a helm
    // answers (the vessel AI); the base answers none of them.
    // A course for a manoeuvre of that kind against the contact; false when
    // there is none (course and second are 0).
    virtual bool ChooseManeuverCourse(int32_t kind, SContact* contact, float* course, float* second);
    // The torpedo officer whose mount suits a side (1 port, 2 starboard,
    // other: any) or a contact; null when none.
    virtual AIWeaponOfficer* FindTorpedoOfficerBySide(int32_t side);
    virtual AIWeaponOfficer* FindTorpedoOfficerFor(SContact* contact);
    // A move order (kind 1 way point) for the navigator; false when refused.
    virtual bool FollowMoveOrder(AIOrder* order);
    virtual bool ExecuteMoveOrder(AIOrder* order);
    virtual void RebindPlot(SPlot* plot);
    // The stores' rounds and the unit's weapons that may be used against
    // the target, less the rounds already reserved; with reach, each
    // ammunition entry carries how far it reaches. The caller owns the list.
    virtual AIWeaponListNode* MakeTargetWeaponList(SUnit* target, bool withReach);
    virtual void OnUnitHook();
    virtual bool AssignAllocations(AIListNode* allocations);
    // The unit's own weapons for the weapon list (against the target when
    // one is given): the unit puts them there (SUnit::AddWeaponsToList).
    virtual void AddUnitWeapons(AIWeaponList& list, SUnit* target);
    virtual AIListNode* GetReservedRounds();

    // The unit's weapons and, unless weaponsOnly, the rounds in its stores
    // merged by ammunition kind; the caller owns the list.
    AIWeaponListNode* MakeWeaponList(bool subtractReserved, bool weaponsOnly);
    SContact* GetContactForId(int32_t unitId) const;
    // The course of a course-off-contact order (kind 203: value 1 the
    // contact's unit id, value 2 ten thousand times the angle off its
    // bearing, value 3 4036 for the better of the two beam courses). False
    // without the contact or the unit's position.
    bool CourseOffContact(const AIOrder* order, float* course);
    AIOrderROE* GetROEOrder();
    void GetEmitterStatus(AIEmitterStatus* status) const;
    // Support from the side's bases (4116 any group, 4117 air support, 4118
    // resupply) through the commander's side commander; false when no base
    // sends a group.
    bool RequestBaseSupport(SUnit* requester, int32_t kind, intptr_t arg);
    // Tries the snorkel: 2 without one or when it will not come up, else 1
    // when it was up and 0 when it was down (as it was left). Only the
    // submarine's unit AI has one; here always 2.
    virtual int32_t TestSnorkel();
    // The navigator's engine-telegraph code into word 4 of the block and its
    // ordered speed (m/s, the float's bit pattern) into word 5; false
    // without a navigator.
    bool GetNavigatorState(int32_t* words) const;
    // The navigator's status record; untouched without a navigator.
    void GetNavigatorStatus(AINavigatorStatus* status) const;
    // The id of the unit the navigator keeps station on; false without a
    // navigator or such a guide.
    bool GetNavigatorTarget(int32_t* id) const;
    // The navigator of the unit AI from hands its way point, attack, throttle
    // and heading over to this one's (when a group's guide changes).
    bool TakeOverNavigation(AIUnit* from);
    // Depth charges for the navigator's attack runs: how long half a
    // pattern of up to maxCount charges spacing seconds apart lasts (count
    // gets the charges it will hold), and the drop itself. A unit AI without
    // depth charges plans none and drops none.
    virtual float PlanDepthChargePattern(int32_t maxCount, float spacing, int32_t* count);
    virtual bool StartDepthChargeDrop(int32_t count, float interval, float depth);
    void ApplyEmcon(const AIEmconRecord& record);
    bool GetPosition(RVector3* out) const;
    float BearingToPoint(const SGeoPosition& point) const;

    // Terrain ahead: 1 - r / (rangeScale x 2000) for the distance r along
    // the bearing at which the terrain first rises above the sea, 0 when it
    // does not within that reach (or without a unit).
    float LandAheadFactor(float bearing, float rangeScale);
    // The same along the unit's present heading.
    float LandAheadFactor(float rangeScale);
    // What a battery of the given kind is doing: its target's unit id and
    // whether it is engaged; the answer is the fraction of its rounds left.
    // A unit AI without batteries has neither.
    virtual float QueryBattery(int32_t* targetId, int32_t* engaged, int32_t batteryKind, int32_t mode);
    // Which depth charges the unit attacks with (5 racks, 6 throwers), as a
    // gunner taking a target tells it; only ships carry depth charges.
    virtual void SetDepthChargeChoice(int32_t choice) { (void)choice; }

    SUnit* GetUnit() const { return m_pUnit; }

    // A place the unit is watched for: stored while the mark is enabled,
    // then reached, once, when the unit comes within 1000 m of it.
    void EnablePositionMark(bool enabled) { m_bMarkEnabled = enabled; }
    void MarkPosition(const SGeoPosition& position);
    bool HasReachedMark();

    SUnit* m_pUnit = nullptr;
    bool m_bMarkEnabled = false;
    bool m_bMarkPending = false;
    SGeoPosition m_markPosition;
    AIEmitterControl* m_pAirRadar = nullptr;
    AIEmitterControl* m_pSurfaceRadar = nullptr;
    AIEmitterControl* m_pSonar = nullptr;
    AIEmitterControl* m_pCommunications = nullptr;
    AIEmitterControl* m_pJammer = nullptr;
    AINavigator* m_pNavigator = nullptr;
    AIWeaponOfficer* m_pAttackListOfficer = nullptr;

protected:
    // How many rounds a weapon mount has to fire, and the fire mode that
    // RateWeapons reads; overridden where a weapon class keeps them its own way.
    virtual int MountRounds(SWeapon* mount) const;
    virtual uint32_t MountFireMode(SWeapon* mount) const;

    // Crew making shared by the unit AIs that crew themselves from their
    // unit's systems.
    // Binds the navigator (a helm or a pilot) to the unit's propulsion and
    // manoeuvre systems, the unit, this unit AI and its captain; false when
    // the unit has no manoeuvre system.
    bool PostNavigator(AINavigator* nav, SUnit* unit, SPropulsion* propulsion);
    // The operator of a surface or air radar set (one each, transmitting);
    // false for any other sensor.
    bool PostRadarOperator(SUnit* unit, SSystem* sensor);
    // The radio operator (made once), starting on tight reports.
    void PostRadioOperator(SUnit* unit);
    // The attack-list officer, made once.
    void PostAttackListOfficer(SUnit* unit);
    // As Initialize ends: the captain answers to the commander of the unit's
    // group and knows this unit AI and the unit.
    void LinkCaptain(SUnit* unit);

    // What moving unit AIs do alike with the messages they share: way
    // points, reports for the captain, heading, throttle and destination
    // for the navigator; switched off, they take no message but that a
    // contact is gone. False for any other message. The caller has a
    // navigator and a unit.
    bool RelayCrewMessage(intptr_t sender, uint32_t id, intptr_t param);
    // Sends the navigator to a move order's way point (floats 1 and 2)
    // within its radius (float 3) at that telegraph setting; false without
    // an order or a navigator.
    bool MoveToOrderPoint(const AIOrder* order, int32_t telegraph);
    // Keeps the station of a formation record on its guide; the guide
    // itself keeps none. True when station keeping starts, with the guide's
    // contact (null when the plot has none).
    bool TakeStation(const AIFormationStation* record, SContact** guide);

    // A battery's part of the state block, behind a marker: 0 with its
    // block, 0xFFFFFFFF without.
    struct BatteryBlock
    {
        AIWeaponBattery* pBattery;
        // The load fault for a block naming a battery the crew lacks.
        const char* szMissing;
    };
    static int SaveBatteries(PFile* file, const BatteryBlock* blocks, size_t count);
    // The crew is built from the unit's systems before the block is read: a
    // block naming a battery this unit AI lacks belongs to another unit or
    // is damaged, and the rest of it cannot be read.
    static int LoadBatteries(PFile* file, const BatteryBlock* blocks, size_t count);

private:
    void AddStores(AIWeaponList& list, bool withReach) const;
    void TakeOffReserved(AIWeaponListNode* list, const char* who);
};
