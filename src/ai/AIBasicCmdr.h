#pragma once

#include "ai/AICommander.h"
#include "ai/AISupport.h"
#include "ai/AITimer.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class AIAttackPlan;
class AIPlanAssignment;
class SUnit;
class SUnitGroup;

// One station of a formation, as the layouts fill it and as a member's unit
// AI receives it with engine event 1005001.
struct AIFormationStation
{
    // Metres from the guide.
    float fDistance = 0.0f;
    // Radians from the guide's heading, clockwise: 0 ahead, pi/2 starboard.
    float fBearing = 0.0f;
    // The guide's unit id (the station table's id).
    int32_t nFormationId = -1;
    // The member that takes the station; 0 while unassigned.
    int32_t nUnitId = 0;
    // Station number; 0 is the guide's own.
    int32_t nIndex = 0;
    // The group commander that set the formation.
    AICommander* pCommander = nullptr;
};

// Commander of a group of units. It adds to the commander base the group it
// commands, a guide, a formation station table, a reference point and two
// pacing timers, and passes orders, rules of engagement and targets down the
// group tree: to the commanders of its subgroups and to the unit commanders
// of its members. Group, emplacement, vessel-group and aircraft-group
// commanders derive from it.
class AIBasicCmdr : public AICommander
{
public:
    static constexpr int MAX_COLLECTED = 50;
    static constexpr float SITUATION_PERIOD = 60.0f;
    static constexpr float FORMATION_PERIOD = 10.0f;
    // Contacts not reported for this long leave the picture.
    static constexpr float CONTACT_MAX_AGE = 1200.0f;
    // Escort screen ahead of the farthest station ahead of the guide.
    static constexpr float SCREEN_AHEAD = 2000.0f;
    static constexpr float SCREEN_SPACING = 1000.0f;

    AIBasicCmdr();
    AIBasicCmdr(const AIBasicCmdr& other);
    ~AIBasicCmdr() override;

    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    bool ProcessStandingOrder(AIOrder* order) override;
    bool SetTargetById(int32_t id) override;
    bool SetTargetById2(int32_t id, intptr_t a, intptr_t b) override;
    intptr_t PlanAttack(intptr_t target, intptr_t arg, intptr_t c) override;
    // Completes the plan and hands each attacker its allocations.
    intptr_t ExecutePlan(AIAttackPlan* plan) override;
    bool AskDecision(AIDecisionRequest* request, AIDecisionResult* result) override;
    bool ExecuteOrder(AIOrder* order) override;
    bool DispatchOrder(AIOrder* order) override;
    bool OnAttack(AIOrder* order) override;
    bool OnKind236(AIOrder* order) override;
    bool OnDetach(AIOrder* order) override;
    bool OnAttach(AIOrder* order) override;
    bool OnDetachReleased(int32_t id) override;
    bool SetROE(AIOrder* order, bool notify) override;
    bool OnKind238(AIOrder* order) override;

    // Hooks of the derived group commanders: called with a posture request
    // when danger or a sighting is seen (OnDanger) or only new contacts
    // (OnNewContacts).
    virtual void OnNewContacts(AIDecisionRequest* request);
    virtual void OnDanger(AIDecisionRequest* request);
    virtual void EvaluatePosture();
    virtual void OnEngaged();
    virtual bool ResumeOrders();
    // Starts the current step again after the group changed; with a group
    // given, the guide a member follows is looked for in that group.
    virtual bool Resynchronise(SUnitGroup* group);
    // The composition codes of the group tree's commanders.
    virtual uint32_t GetCompositions(bool ownOnly);
    virtual float GetTopSpeed();
    virtual intptr_t Query106(intptr_t a);

    // Live members of the group tree, at most max, appended to units from
    // *count on.
    void CollectUnits(bool first, int* count, int max, SUnit** units, bool skipIndependent);
    void CollectAllUnits(bool first, int* count, int max, SUnit** units);
    SUnit* FindMember(int32_t id) const;
    SUnit* FindMemberDeep(int32_t id) const;
    SUnit* GetFormationGuide(bool recursive);
    SUnit* GetGuideUnit();
    bool IsGuideOf(int32_t id);
    bool GetOutsideGuide(AIObject** unitAI);
    bool FindStandingTimer(intptr_t value1, intptr_t value3, intptr_t* value2);
    void GetIndependentRoot(AIStationTable** table, AIBasicCmdr** commander);
    void AdoptMembers();
    void RelayToSubgroups(intptr_t sender, uint32_t id, intptr_t param);
    void RelayToMembers(intptr_t sender, uint32_t id, intptr_t param);
    void RelayToMembersAI(intptr_t sender, uint32_t id, intptr_t param);
    void RelayToGroupTree(intptr_t sender, uint32_t id, intptr_t param);
    void TakeOverGroup(bool lowerInitiative, bool noSiblings);
    bool TakeFormationPosition(AIOrder* order);
    bool SendUnitInfo(AIOrder* order);
    bool ArrangeEscorts(SUnitGroup* group, bool quiet);
    void PlaceOnStations();
    bool IsEngaged();
    // Hands every attacker of the plan its allocations, then frees the plan.
    void DistributePlan(AIAttackPlan* plan);

    // The commander of a group, when it is a group commander.
    static AIBasicCmdr* OfGroup(const SUnitGroup* group);

    int32_t m_nSpare = 0;
    AITimer m_situationTimer;
    AITimer m_formationTimer;
    AIStationTable m_stations;
    AICommander* m_pAttachedCmdr = nullptr;
    float m_fGroupTopSpeed = 0.0f;
    int32_t m_nGuideUnitId = 0;
    SGeoPosition m_refPos;

private:
    // The id of the unit a member's navigator follows; false when it follows
    // none.
    static bool GetMemberGuideId(SUnit* member, int32_t* id);
};
