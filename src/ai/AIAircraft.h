#pragma once

#include "ai/AIUnit.h"

#include <array>
#include <cstdint>

class AIDirectorBattery;
class AIOrder;
class AIPilot;
class AITacAircraft;
class AITorpedoBattery;
struct AIFormationStation;

// Class ids of the aircraft-type unit AIs that derive from this one.
enum : uint32_t {
    AIRCRAFT_CLASS_FIRST = 43,
    AIRCRAFT_CLASS_LAST = 48,
};

// The unit AI of an aircraft the player does not fly. It crews the aircraft
// from its systems (the pilot, the radar and radio operators, one battery
// of anti-aircraft director officers, one of torpedo officers and, when
// asked, the attack-list officer) and passes orders between the aircraft's
// tactical commander and the crew.
class AIAircraft : public AIUnit
{
public:
    AIAircraft() = default;
    // A copy for another unit keeps no crew (Initialize builds the new
    // unit's own).
    AIAircraft(const AIAircraft& other);
    ~AIAircraft() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    // The news of a new contact goes by the aircraft's switchboard untouched.
    bool HeedsNewContacts() const override { return false; }
    void Update(float dt) override;
    bool Initialize(SUnit* pUnit, uint32_t nFlags) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    // The world's copy for a new unit: Clone(unit, this).
    AIObject* CopyForUnit(SUnit* unit) override;
    bool FollowMoveOrder(AIOrder* order) override;
    bool ExecuteMoveOrder(AIOrder* order) override;
    void RebindPlot(SPlot* plot) override;

    // A battery order: value 1 the battery (3 anti-aircraft, 4 torpedoes),
    // value 2 the command (2 fire, 3 fire at the first hostile contact,
    // other: passed to the battery).
    virtual bool BatteryOrder(const AIOrder* order);

    void ForgetContact(SContact* contact);
    AIPilot* GetPilot() const;
    // The tactical commander the aircraft-type classes give the aircraft.
    AITacAircraft* GetTacAircraft() const;

    // A copy of the source's aircraft class (ids 43 to 48) for a new unit,
    // crewed for it without an attack-list officer; the source's pilot
    // passes its trace option on. Null without a source or unit, when the
    // new unit cannot be crewed, and (with a log line) for a source that
    // is not of an aircraft class.
    static AIObject* Clone(SUnit* pNewUnit, AIAircraft* pSource);

    AIDirectorBattery* m_pAADirectors = nullptr;
    AITorpedoBattery* m_pTorpedoBattery = nullptr;

protected:
    // The aircraft-type classes make their copy here; the plain class has
    // none.
    virtual AIAircraft* MakeCopy() const;
    // Gives this unit AI a tactical commander (a copy of the source's, or a
    // new one), linked both ways; a composition other than 0 is set on it.
    void AttachCommander(const AITacAircraft* source, uint32_t composition);

    bool CreatePilot(SUnit* unit);
    bool CreateSensorOfficers(SUnit* unit);
    bool CreateCrew(SUnit* unit, bool bAttackList);

private:
    // The batteries of the state block, in order.
    std::array<BatteryBlock, 2> StateBatteries() const;
    void HandleStation(const AIFormationStation* record);
};
