#pragma once

#include "ai/AIBasicTacUnit.h"

#include <cstdint>

class AIAircraft;
class AIOrder;
class SContact;
class UProfile;

// What an aircraft reports to its group about a contact it sees (4055) or
// an enemy it has made out (4056).
struct AIAircraftContactReport
{
    // 1 for a contact seen as hostile; always 0 for an enemy report.
    uint8_t byFlag;
    int32_t nUnitId;
    int32_t nZero;
    // Always 3.
    int32_t nKind;
    // Slant range (metres) and bearing (radians) from the aircraft.
    float fRange;
    float fBearing;
};

// The tactical commander of one aircraft, between the aircraft's group and
// its unit AI with the pilot. It turns the group's attack orders into the
// pilot's attack runs, passes the lead aircraft's releases back to the
// group, goes over the aircraft's plot every four seconds to report
// contacts and pick targets, and reports what the aircraft sees.
class AITacAircraft : public AIBasicTacUnit
{
public:
    static constexpr float SCAN_PERIOD = 4.0f;
    // The torpedo bomber's battery opens fire inside this range.
    static constexpr float TORPEDO_RANGE = 800.0f;

    AITacAircraft();
    AITacAircraft(const AITacAircraft& other);
    ~AITacAircraft() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool LoadOrders(UProfile* profile, const char* section, bool flag) override;
    bool ProcessStandingOrder(AIOrder* order) override;
    bool SetTarget(SContact* contact) override;
    // Mode 0 is SetTarget; modes 2 and 4 fire the torpedo battery.
    bool SetTarget2(SContact* contact, intptr_t mode, intptr_t a) override;
    // The aircraft keeps no target to report: always null.
    SContact* GetTarget() override;
    bool OnAttack(AIOrder* order) override;

    // True without a target when the rules of engagement leave initiative.
    virtual bool MayEngage();
    // Tells the group about a contact (4055) or an enemy (4056).
    virtual void SeesContact(uint8_t flag, SContact* contact);
    virtual void SeesEnemy(SContact* contact);
    // Asks the group to break the attack off (4057).
    virtual void BreakOff();

    AIAircraft* GetAircraft() const;

private:
    void ScanContacts();
    // The pilot's attack run on the contact of a unit id (0 when none).
    void StartRun(uint32_t run, intptr_t unitId);
    void SetPilotFlag(uint32_t bit);
    void Report(uint32_t id, uint8_t flag, SContact* contact);
};
