#pragma once

#include "ai/AIObject.h"
#include "ai/AIOrder.h"
#include "ai/AITacSit.h"
#include "ai/AITimer.h"

#include <cstdint>

class AIOrderROE;
class AIUnit;
struct AIDecisionRequest;
struct AIDecisionResult;
class PFile;
class SContact;
class SPlot;
class SUnit;
class AIAttackPlan;
class SUnitGroup;
class UProfile;
struct AIContactSnapshot;

// Four levels (1 to 7) that tune how a commander goes about its work; the
// Profile order sets them.
class AIProfile
{
public:
    virtual ~AIProfile() = default;
    int32_t m_aLevels[4] = { 4, 4, 4, 4 };
};

// Alert states of a commander.
enum : uint32_t {
    ALERT_CALM = 0x1,
    ALERT_CHANGING = 0x2,
    ALERT_ALERT = 0x4,
    ALERT_ENGAGED = 0x10,
};

// Conditions given to UpdateAlertState.
enum : uint32_t {
    ALERT_COND_CONTACT = 0x2,
    ALERT_COND_ATTACKED = 0x10,
};

// Commander flags.
enum : uint32_t {
    CMDR_STATIONS_DELIVERED = 0x1,
    CMDR_IN_FORMATION = 0x10,
    // The sub-action state holds an id (the hunted contact, the investigated
    // group) rather than a stage the doctrine named; cleared when the
    // doctrine changes the sub-action.
    CMDR_SUBACTION_IS_ID = 0x100,
};

// Base of every AI object that commands: the tactical commander of a unit,
// the commanders of groups and emplacements and the side commander. It runs
// the order engine (standing orders, the steps of the main and interrupt
// lists, the start and the watch of each order) and turns each order kind
// into a call of one handler that the derived commanders fill in. Around it
// it keeps the rules of engagement, a profile, an alert state, the contact
// it engages and its tactical situation. Its waypoint routes are what the
// charts and the player's boat set and read.
class AICommander : public AIObject
{
public:
    AICommander();
    AICommander(const AICommander& other);
    AICommander& operator=(const AICommander&) = delete;
    ~AICommander() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool LoadOrders(UProfile* profile, const char* section, bool flag) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    void SetGroup(SUnitGroup* group) override;
    AICommander* AsCommander() override { return this; }

    // A group asks its commander before it enters or leaves group movement
    // and changes only on a yes; the base commanders always agree, the
    // vessel commanders may decide otherwise.
    virtual bool OnGroupMovement(bool bEntering)
    {
        (void)bEntering;
        return true;
    }

    virtual void HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param);
    virtual bool UpdateAlertState(uint32_t conditions);
    virtual void MarkPlayerBases();
    virtual bool CheckOrder(AIOrder* order);
    virtual bool AdvanceOrder(AIOrder* order);
    virtual bool ProcessStandingOrder(AIOrder* order);
    virtual bool BeginStep(AIOrder* first);
    virtual const char* GetName();
    // Interrupts the main list with the actions of a chosen doctrine chain:
    // each is sent to this commander as message 4074 with a doctrine action
    // record of the contact (params, zeros when null) and the action.
    virtual bool ActOnSuggestion(
        const AIDecisionResult* list, const AIContactSnapshot* params, int32_t value);
    virtual bool GetCurrentWaypoint(RVector3* out);
    // words receives sixteen words: the five rules values in words 7 to 11
    // and 5 in word 15.
    virtual void GetROEInfo(int32_t* words);
    virtual void RankContacts();
    virtual bool SetTargetById(int32_t id);
    virtual bool SetTarget(SContact* contact);
    virtual bool SetTargetById2(int32_t id, intptr_t a, intptr_t b);
    virtual bool SetTarget2(SContact* contact, intptr_t a, intptr_t b);
    virtual bool SetTargetById3(int32_t id);
    virtual bool SetTarget3(SContact* contact);
    virtual bool SetTarget4(SContact* contact, intptr_t a);
    virtual SContact* GetTarget();
    virtual void ForgetTarget(SContact* contact);
    virtual void RebindTarget(SPlot* plot);
    virtual intptr_t PlanAttack(intptr_t a, intptr_t b, intptr_t c);
    // What becomes of an attack plan: a group commander completes it and
    // hands it out, a unit commander orders it as strikes or takes its own
    // allocations. None here (0).
    virtual intptr_t ExecutePlan(AIAttackPlan* plan);
    virtual intptr_t OrderAttack(SContact* target);
    virtual intptr_t TakeAllocations(AIAttackPlan* plan);
    // Asks the side's doctrine with this commander's rules of engagement;
    // false for a request without a trigger or without a side commander.
    virtual bool AskDecision(AIDecisionRequest* request, AIDecisionResult* result);
    // The side commander's answer to a decision request (none here).
    virtual bool Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult* result);
    // A strike order's strike, handed over by OnKind236.
    virtual intptr_t ExecuteStrike(intptr_t strike);
    virtual bool ExecuteOrder(AIOrder* order);
    virtual bool DispatchOrder(AIOrder* order);

    // Order handlers, one per order kind.
    virtual bool OnWayPt(AIOrder* order);
    virtual bool OnLoopPatrol(AIOrder* order);
    virtual bool OnFormation(AIOrder* order);
    virtual bool OnFormPos(AIOrder* order);
    virtual bool OnROE(AIOrder* order);
    virtual bool OnProfile(AIOrder* order);
    // A step of doctrine actions (kind 202, the order and its siblings):
    // the orders they stand for join the interrupt list.
    virtual bool AddDoctrineOrders(AIOrder* order);
    virtual bool OnPatrol(AIOrder* order);
    virtual bool OnCourse(AIOrder* order);
    virtual bool OnKind230(AIOrder* order);
    virtual bool OnKind203(AIOrder* order);
    virtual bool OnKind213(AIOrder* order);
    virtual bool OnKind214(AIOrder* order);
    virtual bool OnKind204(AIOrder* order);
    virtual bool OnSpeed(AIOrder* order);
    virtual bool OnAltitudeDepth(AIOrder* order);
    virtual bool OnKind8(AIOrder* order);
    virtual bool OnKind208(AIOrder* order);
    virtual bool OnEMCON(AIOrder* order);
    virtual bool OnLand(AIOrder* order);
    virtual bool OnAttack(AIOrder* order);
    virtual bool OnPicketLine(AIOrder* order);
    virtual bool OnLoiter(AIOrder* order);
    virtual bool OnKind236(AIOrder* order);
    // A contact report from another ship of the group (engine message
    // 1005016, or 4115 to a unit commander); nothing here.
    virtual void OnContactReport(intptr_t report);
    virtual void HandleStepEvent(uint32_t id, intptr_t param);
    virtual bool HandleShadowEvent(uint32_t id);
    virtual bool ConditionFails(AIOrder* order);
    virtual void OnRepeat();
    virtual bool OnKind206(AIOrder* order);
    virtual bool OnKind232(AIOrder* order);
    virtual bool OnWaitDetach(AIOrder* order);
    virtual bool OnDetach(AIOrder* order);
    virtual bool OnAttach(AIOrder* order);
    virtual bool OnDetachReleased(int32_t id);
    virtual bool OnKind237();
    virtual bool SetROE(AIOrder* order, bool notify);
    // Told when the speed mode of the rules of engagement changes.
    virtual void OnSpeedModeChanged(uint32_t oldMode, uint32_t newMode);
    virtual bool OnKind238(AIOrder* order);
    virtual bool Rejoin();
    // The contact plot the commander's unit uses (the unit commanders).
    virtual SPlot* GetOwnPlot();
    virtual AICommander* GetSideCommander();
    // The sensor posture of the side's doctrine (its flags 1 air radar, 2
    // surface radar, 4 active sonar, 8 passive sonar): the side commander
    // answers from its doctrine; other commanders have none.
    virtual uint32_t GetPosture();

    // Waypoint routes of the charts and the player's boat. points holds
    // three floats a point: longitude, an unused word, latitude.
    bool SetWaypointOrders(int count, bool loop, const float* points);
    bool SetWaypointOrdersEx(int count, int loopStart, const float* points, int loopCount);
    // The route as new[]'d points (longitude, 0, latitude), searched up the
    // command chain; the caller delete[]s it. Null with count 0 when no
    // commander up the chain has waypoints.
    float* GetWaypointArray(int* count, int* loopStart);
    int CountWaypoints(bool firstOnly);
    bool PlanRoute(AIOrder* order);
    bool InsertOrders(AIOrder* chain);
    AIOrderROE* GetROEOrder();
    uint32_t SetROEInitiative(uint32_t value);
    // Expands a Patrol order into four waypoints round its centre and a loop
    // back to the first; the first waypoint step is returned.
    AIOrder* ExpandPatrol(AIOrder* order);

    // Fire allocation of an attack plan: every attacker gets a fresh weapon
    // list, every weapon that rates a target becomes its candidate, and each
    // target's need is covered with rounds of its candidates in turn.
    AIAttackPlan* AssignFires(AIAttackPlan* plan, bool subtractReserved);
    // Adds the targets the attackers keep rounds for, then allocates fire.
    AIAttackPlan* CompletePlan(AIAttackPlan* plan, bool subtractReserved, intptr_t c);

    SUnit* GetUnit() const;
    // The unit id of the running order's target: the target's own unit
    // while the target is bound to one, else the id kept for it (a saved
    // game's, until bound again). False without a running order.
    bool GetTargetID(int& id);
    SUnitGroup* GetGroup() const { return m_pGroup; }
    AIUnit* GetUnitAI() const { return m_pUnitAI; }
    AITacSit& GetTacSit() { return m_tacSit; }
    const AITacSit& GetTacSit() const { return m_tacSit; }
    AIOrderSet& GetOrders() { return m_orders; }
    uint32_t GetAlertState() const { return m_uAlertState; }
    const AIProfile& GetProfile() const { return m_profile; }

    // Marks an order done.
    static void MarkDone(AIOrder* order);

    AIUnit* m_pUnitAI = nullptr;
    AITimer m_timer;
    AIOrderSet m_orders;
    AIProfile m_profile;
    uint32_t m_uAlertState = ALERT_CALM;
    SContact* m_pTarget = nullptr;
    // The target's unit id read from a saved game, until the target is
    // bound again.
    int32_t m_nSavedTargetId = 0;
    AITacSit m_tacSit;
    uint32_t m_uCmdrFlags = 0;
    uint32_t m_uComposition = 0;
    AICommander* m_pSideCommander = nullptr;
    int32_t m_nActionState = 0;
    int32_t m_nSubActionState = 0;
    SUnitGroup* m_pGroup = nullptr;
    // The group commander that last gave this unit's commander a station.
    AICommander* m_pStationSender = nullptr;

protected:
    // The doctrine action records among the orders become orders of the
    // interrupt list, after the running step, resolved for the composition.
    bool QueueDoctrineOrders(AIOrder* first, uint32_t composition);
    // Every allocation of the plan for the unit, chained into an attack
    // list and handed to its AI; what the AI does not take is freed. The
    // plan keeps the rest.
    void HandAllocations(AIAttackPlan* plan, SUnit* unit);

private:
    AIOrder* CopyForStep(const AIOrder* order);
    void AppendWaypointStep(float longitude, float latitude);
};
