#pragma once

#include "ai/AICommander.h"

#include <cstdint>

class AIAttackPlan;
class AITacContact;
class SContact;
class SPlot;
class SUnit;

// A contact report a unit commander sends its side (message 4115).
struct AIUnitContactReport
{
    float fLongitude;
    float fLatitude;
    int32_t nUnitId;
    // 2, or 1 when the contact's course and speed are poorly known.
    int32_t nLight;
};

// What the player is told by a unit that reports (handler message 4110): the
// unit's position, the unit and the time.
struct AIPlayerReport
{
    float aPosition[10];
    SUnit* pUnit;
    float fTime;
};

// Commander of one unit: the object its unit AI holds as its commander. It
// turns the orders given from above into messages to its own unit (which its
// unit AI routes to the navigator and the officers), keeps the unit's target
// as a contact of the unit's own plot, plans attacks with the unit as the
// only attacker and reports to the side and to the player. The vessel
// captains, the aircraft commander and the emplacement commanders derive
// from it.
class AITacUnit : public AICommander
{
public:
    // Seconds between two looks of a standing attack for its target, and of
    // a proximity trigger for what it watches.
    static constexpr float ATTACK_RECHECK = 10.0f;
    static constexpr float PROXIMITY_RECHECK = 60.0f;
    // A condition fails when the unit needs longer than two days.
    static constexpr float LONGEST_PASSAGE = 172800.0f;

    AITacUnit();
    AITacUnit(const AITacUnit& other);
    ~AITacUnit() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    bool ProcessStandingOrder(AIOrder* order) override;
    bool SetTargetById(int32_t id) override;
    bool SetTarget(SContact* contact) override;
    bool SetTargetById2(int32_t id, intptr_t a, intptr_t b) override;
    bool SetTarget2(SContact* contact, intptr_t a, intptr_t b) override;
    bool SetTargetById3(int32_t id) override;
    intptr_t PlanAttack(intptr_t target, intptr_t arg, intptr_t c) override;
    intptr_t OrderAttack(SContact* target) override;
    intptr_t TakeAllocations(AIAttackPlan* plan) override;
    bool AskDecision(AIDecisionRequest* request, AIDecisionResult* result) override;
    bool OnAltitudeDepth(AIOrder* order) override;
    bool OnKind8(AIOrder* order) override;
    bool OnKind208(AIOrder* order) override;
    bool ConditionFails(AIOrder* order) override;
    bool OnKind206(AIOrder* order) override;
    bool OnKind237() override;
    bool SetROE(AIOrder* order, bool notify) override;
    SPlot* GetOwnPlot() override;
    AICommander* GetSideCommander() override;
    virtual bool SetTargetById4(int32_t id, intptr_t a);
    // Stores a value under a key in the standing key-value order.
    virtual void SetKeyValue(int32_t value, int32_t key);
    virtual void SetAntiAircraftFree(bool on);

    // The commander above takes the given commander as the one that gave
    // the unit its station; the commander above, or null without one.
    AICommander* SetStationSender(AICommander* commander);
    // Friend or foe of a plot contact as this unit sees it (TAC_FOF_...).
    int32_t ClassifyContact(SContact* contact) const;
    // The tactical contact kind of a plot contact; false when none applies.
    static bool GetActorKind(SContact* contact, int32_t* kind);
    // The contact of the unit's plot for a unit id; null when none.
    SContact* FindPlotContact(int32_t unitId) const;

    SUnit* m_pUnit = nullptr;
    bool m_bAntiAircraftFree = true;

protected:
    // The contact scans of the unit commanders.
    // The scan's period is up, and the timer is set for the next one; false
    // without a unit AI or a unit, or before the time.
    bool ScanDue(float period);
    // A contact the scan does not count as a friend: it raises the alert's
    // condition, is marked when unknown outside the war's own world, and
    // gets its record in the tactical picture (null when none is made).
    AITacContact* RecordScanContact(
        SContact* contact, int32_t fof, int32_t kind, float range, bool wwii, uint32_t* conditions);
    // An air target within reach of the unit's guns joins the scan's attack
    // plan (made with the unit as its attacker for the first one), and its
    // record is marked as planned.
    void PlanAirDefence(AIAttackPlan*& plan, SContact* contact, float range, AITacContact* record);
    // Marks a record whose contact an attack is planned on.
    static void MarkAttackPlanned(AITacContact* record);
};

// Passes a contact record up the command chain above a unit commander, the
// topmost commander first; a new record brings a group commander's next
// look at its picture forward to 5 s.
void PassContactUp(AIObject* above, const AITacContact* record);
