#pragma once

#include "ai/AIGroupCmdr.h"

#include <cstdint>

class AIObject;
class AINavigator;
class SContact;
class SUnit;
struct AIDoctrineActionRecord;

// Commander of a flight of aircraft: dive bombers, high-level bombers,
// torpedo bombers or fighters. It moves and paces the flight as a vessel
// group moves its ships (one route sailed by the guide, one speed for all,
// in three dimensions), hands the group attacks of the four roles to the
// lead aircraft and relays the lead's attack replies to the rest of the
// flight, so that they follow it in. The members' unit AIs are commanded by
// the aircraft tactical commanders; this commander talks to them and to
// their unit AIs only through messages.
class AITacAircraftGroup : public AIGroupCmdr
{
public:
    // Compositions of the air groups (the doctrine's group codes).
    enum : uint32_t {
        COMPOSITION_TB_GROUP = 0xA0000010u,
        COMPOSITION_DB_GROUP = 0xA0000012u,
        COMPOSITION_HLB_GROUP = 0xA0000014u,
        COMPOSITION_FF_GROUP = 0xA0000016u,
        COMPOSITION_LLB_GROUP = 0xA0000021u,
    };
    // Standing attack watches: value 1 the target's unit id, value 2 bit 0
    // the watch is active. They end when the lead aircraft's dive is near.
    static constexpr uint32_t ORDER_KIND_DB_WATCH = 1001;
    static constexpr uint32_t ORDER_KIND_HLB_WATCH = 1002;
    // Group attack orders of the four roles.
    static constexpr uint32_t ORDER_KIND_DIVE_BOMB = 222;
    static constexpr uint32_t ORDER_KIND_HLB_BOMB = 225;
    static constexpr uint32_t ORDER_KIND_STRAFE = 226;
    static constexpr uint32_t ORDER_KIND_TB_BOMB = 233;
    // A watch ends once the lead's intercept is this near (seconds).
    static constexpr int32_t WATCH_END_TIME = 249;
    static constexpr int REPORT_WORDS = 6;
    // Members a lead's reply is relayed to.
    static constexpr int MAX_RELAYED = 50;
    // Action states.
    enum : int32_t {
        RETURNING = 3,
        MAN_IN = 5,
        ATTACKING = 7,
    };
    // Doctrine triggers raised here.
    enum : uint32_t {
        TRIGGER_INIT_CONTACT_UNKNOWN = 0x80000001u,
        TRIGGER_INIT_CONTACT_SUB_SUB = 0x80000007u,
        TRIGGER_CON_RESOLVES_ENEMY = 0x4000000Au,
    };

    AITacAircraftGroup() = default;
    AITacAircraftGroup(const AITacAircraftGroup& other) = default;
    ~AITacAircraftGroup() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    AIObject* CopyCommander() override;
    bool ProcessStandingOrder(AIOrder* order) override;
    bool BeginStep(AIOrder* first) override;
    bool SetTarget(SContact* contact) override;
    bool SetTarget2(SContact* contact, intptr_t a, intptr_t b) override;
    bool DispatchOrder(AIOrder* order) override;
    bool OnWayPt(AIOrder* order) override;
    // Turns the doctrine action records of a kind-202 step into orders of
    // the interrupt list, after the running step.
    bool AddDoctrineOrders(AIOrder* first) override;
    bool OnCourse(AIOrder* order) override;
    bool OnKind203(AIOrder* order) override;
    bool OnKind204(AIOrder* order) override;
    bool OnSpeed(AIOrder* order) override;
    bool OnAltitudeDepth(AIOrder* order) override;
    void HandleStepEvent(uint32_t id, intptr_t param) override;
    void EvaluatePosture() override;

    virtual bool RequestMove(AIOrder* order);
    virtual bool SendAll4021(float value);
    // A throttle fraction for every member (4019).
    virtual bool SetGroupSpeed(float throttle);
    // With takeOver: the course and speed the first guide steers for become
    // the group's.
    virtual bool SyncGroupMotion(bool takeOver);
    // The world asks before the flight starts or stops moving as one body:
    // entering, the body takes its lead's course and speed.
    bool OnGroupMovement(bool entering) override { return SyncGroupMotion(entering); }
    // A contact an aircraft of the flight sees (4055) and one resolved as an
    // enemy (4056). The record is REPORT_WORDS words: the first byte of word
    // 0 the enemy flag, then the unit id, 0, the contact kind, the slant
    // range and the bearing (floats).
    virtual void ReportContact(const int32_t* record);
    virtual void ReportResolvedEnemy(const int32_t* record);
    // A copy of the source when it is an aircraft group; null otherwise.
    virtual AIObject* CloneCommander(const AIObject* source);
    // An exact speed for every member (4020, m/s).
    virtual bool SetGroupSpeedLimit(float speed);
    virtual void BreakOff(intptr_t sender);
    virtual bool AddInterruptRecord(const AIDoctrineActionRecord* record);
    virtual bool ReplaceGuide(SUnit* unit);

    // A submarine report of an aircraft (4059): records whose word 0 is 1
    // are taken; those about a submarine (word 1 = 6) raise a situation.
    bool AirAswRequest(const int32_t* record);

    // The throttle an aircraft flies at for a telegraph setting.
    static float TelegraphToAirThrottle(int32_t telegraph);

private:
    SUnit* Guide();
    AINavigator* GuideNavigator();
    void SendToLiveCommanders(uint32_t id, intptr_t param, const SUnit* except);
    // A group attack of the lead aircraft: the watch (kind 0 for none), the
    // trace line and the lead's order.
    bool LeadAttack(AIOrder* order, uint32_t watchKind, const char* role, uint32_t message);
    bool ProcessAttackWatch(AIOrder* watch);
    bool RaiseSituation(uint32_t trigger, const int32_t* record, bool overrideTest);
    int32_t ChiefContact() const;
};
