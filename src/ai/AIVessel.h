#pragma once

#include "ai/AIUnit.h"

#include <array>
#include <cstdint>

class AIDepthChargeGunner;
class AIDirectorBattery;
class AIDirectorOfficer;
class AINavigator;
class AITorpedoBattery;
class AIWeaponBattery;
struct AIFormationStation;

// Crew bits the vessel AI keeps in its options word.
enum : uint32_t {
    VESSEL_MAIN_ARMED = 0x100,
    VESSEL_SECONDARY_ARMED = 0x200,
    VESSEL_MAIN_AA_ROUNDS = 0x400,
    VESSEL_SECONDARY_AA_ROUNDS = 0x800,
};

// Which depth-charge battery the last attack used.
enum : int32_t {
    DC_CHOICE_NONE = 0,
    DC_CHOICE_RACKS = 5,
    DC_CHOICE_THROWERS = 6,
};

// The unit AI of a ship or submarine the player does not command. From the
// systems its unit carries it builds the crew: the navigator, the radar,
// sonar and radio operators, up to seven batteries of weapon officers (one
// director officer per director, one torpedo officer per torpedo mount) and,
// when asked, the attack-list officer. Its commander is the ship's captain,
// made by the vessel-type class that derives from it. It is the switchboard
// between the captain, the group above and the crew: orders and messages
// come in and go out as calls on the navigator and the batteries.
class AIVessel : public AIUnit
{
public:
    AIVessel() = default;
    // A copy for another unit: the depth-charge choice is kept, the crew is
    // not (Initialize builds the new unit's own).
    AIVessel(const AIVessel& other);
    ~AIVessel() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    // The news of a new contact goes by the vessel's switchboard untouched
    // (its captain hears of what its own sensors detect).
    bool HeedsNewContacts() const override { return false; }
    void Update(float dt) override;
    bool Initialize(SUnit* pUnit, uint32_t nFlags) override;
    // Switching the vessel off switches its whole crew and captain.
    void SetFlag1(bool on) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    // The world's copy for a new unit: Clone(unit, this).
    AIObject* CopyForUnit(SUnit* unit) override;
    // The position of the commanded unit's body, brought up to date when it
    // is out of date; false without a unit, and out untouched for a unit
    // without a body.
    bool GetCommandedPosition(SGeoPosition& out);
    // A copy of the source's vessel class for a new unit, with its own crew
    // (and an attack-list officer when the source has one) and a copy of
    // the source's captain; null without a source or unit, or when the new
    // unit cannot be crewed.
    static AIObject* Clone(SUnit* pNewUnit, AIVessel* pSource);

    bool ChooseManeuverCourse(int32_t kind, SContact* contact, float* course, float* second) override;
    AIWeaponOfficer* FindTorpedoOfficerBySide(int32_t side) override;
    AIWeaponOfficer* FindTorpedoOfficerFor(SContact* contact) override;
    bool FollowMoveOrder(AIOrder* order) override;
    bool ExecuteMoveOrder(AIOrder* order) override;
    void RebindPlot(SPlot* plot) override;
    // Engine event 1005005: the ship floods.
    void OnUnitHook() override;
    // The tactical situation's battery query answers with AssessBattery.
    float QueryBattery(int32_t* targetId, int32_t* engaged, int32_t batteryKind, int32_t mode) override;

    // A battery order: value 1 the kind of battery (1 main, 2 secondary, 3
    // anti-aircraft, 4 torpedoes, 5 racks, 6 throwers), value 2 the command
    // (1 close range by the mode in value 3, 2 fire, 3 fire at the tactical
    // situation's targets, 4 nothing). Batteries read values 2 and 3 of the
    // same order.
    virtual bool BatteryOrder(const AIOrder* order);
    // The battery that fires torpedoes; a submarine answers its torpedo
    // director's.
    virtual AIWeaponBattery* GetTorpedoBattery();
    virtual bool FireSpecialRound(int32_t unitId);

    // How a battery (2 main, 3 secondary, 4 torpedoes) sees its target: the
    // target's unit id, whether the battery is at it, and a score in [0, 1].
    float AssessBattery(int32_t* targetId, bool* bEngaged, int32_t battery, int32_t rangeMode);
    SContact* GetBatteryTarget(int32_t battery);
    void ForgetContact(SContact* contact);
    void FloodCompartments();
    bool FireSpecialRoundAhead();

    // Depth charges, for the navigator's attack runs and the group above.
    AIDepthChargeGunner* FindDepthChargeOfficer();
    int32_t GetDepthChargeTargetId();
    float PlanDepthChargePattern(int32_t maxCount, float spacing, int32_t* count) override;
    bool StartDepthChargeDrop(int32_t count, float interval, float depth) override;
    void SetDepthChargeChoice(int32_t choice) override { m_nDepthChargeChoice = choice; }
    int32_t GetDepthChargeChoice() const { return m_nDepthChargeChoice; }
    int32_t GetDepthChargeIndex() const { return m_nDepthChargeIndex; }

    AINavigator* GetNavigator() const;

    AIDirectorBattery* m_pMainDirectors = nullptr;
    AIDirectorBattery* m_pSecondaryDirectors = nullptr;
    AIDirectorBattery* m_pAADirectors = nullptr;
    AIDirectorBattery* m_pDepthChargeRacks = nullptr;
    AIDirectorBattery* m_pDepthChargeThrowers = nullptr;
    AITorpedoBattery* m_pTorpedoBattery = nullptr;
    AIDirectorBattery* m_pTorpedoDirector = nullptr;
    int32_t m_nDepthChargeChoice = DC_CHOICE_NONE;
    int32_t m_nDepthChargeIndex = 0;

protected:
    // A copy of this unit AI's own class, before it is crewed.
    virtual AIVessel* MakeCopy() const;
    // Gives a vessel class its own captain of the kind it has: a copy of
    // the source's captain when that is of the kind, else a new one; the
    // captain knows this unit AI.
    template <class Captain> void AttachCaptain(const AIObject* source)
    {
        const Captain* from = dynamic_cast<const Captain*>(source);
        Captain* captain = from ? new Captain(*from) : new Captain();
        captain->m_pUnitAI = this;
        m_pCmdr = captain;
    }
    bool CreateNavigator(SUnit* unit);
    bool CreateSensorOfficers(SUnit* unit);
    bool CreateCrew(SUnit* unit, bool bAttackList);

private:
    // The seven batteries in field order (null where the ship has none).
    std::array<AIWeaponBattery*, 7> Batteries() const;
    // The same with their load faults, for the state block.
    std::array<BatteryBlock, 7> StateBatteries() const;
    void HandleEngagementRange(const AIOrder* order);
    void HandleStation(const AIFormationStation* record);
    AIWeaponBattery* BatteryByCode(int32_t battery);
};
