#pragma once

#include "ai/AIBasicTacUnit.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class AIAttackPlan;
class AIVessel;
class AIWeaponBattery;
class SContact;
class UProfile;

// Steps of a landing craft's beach shuttle.
enum : int32_t {
    LANDING_RUN_IN = 1000,
    LANDING_UNLOADING = 1001,
    LANDING_BACKING_OFF = 1002,
    LANDING_FETCHING = 1003,
};

// Order kinds of the captain's own.
enum : uint32_t {
    CAPTAIN_ORDER_ILLUMINATION = 1006,
    CAPTAIN_ORDER_TURN_AWAY = 1505,
};

// A landing: the unit the boat fetches loads from, the time to unload and
// the loads left.
struct AILandingRecord
{
    int32_t nTargetUnitId;
    int32_t nUnloadTime;
    int32_t nLoads;
};

// The contact report the captain hands its group (4055, 4056).
struct AICaptainContactReport
{
    uint8_t byFlag;
    int32_t nUnitId;
    int32_t nKind;
    float fRange;
    float fBearing;
};

// The contact note the captain sends itself (4059): {1, actor kind, unit id,
// 1, 1, light}.
struct AIContactNote
{
    int32_t aWords[6];
};

// A contact report broadcast to the group by radio (1005016).
struct AIRadioContactReport
{
    uint8_t byHostile;
    int32_t nUnitId;
    int32_t nSpare;
    int32_t nValue127;
    float fRange;
    float fBearing;
    float fLongitude;
    float fLatitude;
    float fSpeed;
    float fCourse;
    int32_t nZero;
    int32_t nQuality;
};

// Two points to patrol between (4087): x1, x2, z1, z2 and the pause at the
// turn.
struct AITwoPointPatrol
{
    float fX1;
    float fX2;
    float fZ1;
    float fZ2;
    float fLoopDelay;
};

// The captain of a surface ship or submarine: every five seconds it goes
// over the unit's plot, sorts friend from foe, raises alerts, picks its
// target and gives it to the right battery, feeds near ships to the
// navigator's collision watch and reports what it sees up the chain. It
// runs a landing craft's beach shuttle, timed turns away, illumination
// rounds and two-point patrols on its own.
class AITacBasicVessel : public AIBasicTacUnit
{
public:
    static constexpr float SCAN_PERIOD = 5.0f;
    // Ships nearer than this go on the navigator's collision watch.
    static constexpr float PROXIMITY_RANGE = 500.0f;
    static constexpr float BACK_OFF_TIME = 30.0f;
    static constexpr float BACK_OFF_THROTTLE = -0.9f;
    static constexpr int32_t FETCH_TRIGGER = 200;
    static constexpr float BEACH_RADIUS_SQ = 250000.0f;
    static constexpr float PATROL_RADIUS = 300.0f;
    // A submarine captain gives torpedoes the first shot.
    static constexpr uint32_t SUBMARINE_CLASS = 22;
    // A merchant captain reports torpedo hits to the player's screen.
    static constexpr uint32_t MERCHANT_CLASS = 24;

    AITacBasicVessel();
    AITacBasicVessel(const AITacBasicVessel& other);
    ~AITacBasicVessel() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool LoadOrders(UProfile* profile, const char* section, bool flag) override;
    void HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param) override;
    bool ProcessStandingOrder(AIOrder* order) override;
    void RankContacts() override;
    bool SetTarget(SContact* contact) override;
    bool SetTarget2(SContact* contact, intptr_t battery, intptr_t release) override;
    bool OnKind213(AIOrder* order) override;
    bool OnKind214(AIOrder* order) override;
    bool OnSpeed(AIOrder* order) override;
    void OnContactReport(intptr_t report) override;
    void HandleStepEvent(uint32_t id, intptr_t param) override;
    void SetAntiAircraftFree(bool on) override;

    virtual bool FireSpecialRound(int32_t unitId);
    virtual void HoldFire(int32_t battery);
    // The target of the first officer of battery 2, 3 or 4.
    virtual SContact* GetBatteryTarget(int32_t battery);
    virtual bool WeaponsAllowed(bool force);
    virtual void FreeBattery(int32_t battery, int32_t scope, bool order);
    virtual void ReportInitialContact(bool friendly, SContact* contact);
    virtual void ReportEnemyContact(SContact* contact);
    virtual void ReportContactResolved();
    // A fifteen-word doctrine action record (message 4074).
    virtual bool OnDoctrineRecord(const int32_t* record);
    virtual void StartTwoPointPatrol(const AITwoPointPatrol* patrol);

    bool AddIlluminationOrder(int32_t period, float firstDelay, int32_t rounds);
    bool AddTurnAwayOrder(float angle, float delay, float duration, bool raisePanic);
    bool ReportContactByRadio(int32_t kind, SContact* contact);

    AIVessel* GetVessel() const;

    // Read from the unit's section; not used further.
    int32_t m_nCaptainSkill = 75;
    int32_t m_nCrewSkill = 75;
    // Loads a landing craft has still to fetch. The Land order keeps the
    // rest of the landing (the unit the loads come from, the beach and the
    // unloading time) in its own words.
    int32_t m_nLandingLoads = 0;

private:
    void ScanContacts();
    bool EngageDepthCharges(SContact* contact, bool store, intptr_t battery, intptr_t release);
    AIWeaponBattery* BatteryFor(int32_t battery) const;
    AIOrder* FindLandOrder() const;
    void StartLanding(const AILandingRecord* record);
    void EndLanding();
    void OnAground(intptr_t sender, intptr_t param);
};
