#pragma once

#include "ai/AITacUnit.h"

// Group states the captain moves between (the doctrine sets the others).
enum : int32_t {
    CAPTAIN_ON_PATROL = 4,
    CAPTAIN_INVESTIGATING = 8,
    CAPTAIN_SHADOWING = 9,
    CAPTAIN_EVADE = 13,
    CAPTAIN_EVADE_ACTIVE = 14,
    CAPTAIN_DO_LANDING = 15,
};

// The unit commander of ships and aircraft: it asks its group for its
// formation station, reads its target back from the unit's plot after a
// saved game and reports its route and helm with its rules of engagement.
// The vessel captains and the aircraft commander derive from it.
class AIBasicTacUnit : public AITacUnit
{
public:
    AIBasicTacUnit() = default;
    AIBasicTacUnit(const AIBasicTacUnit& other) = default;
    ~AIBasicTacUnit() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    void GetROEInfo(int32_t* words) override;
    // A way point order: the captain goes on patrol, plans the route to the
    // point unless it is to be steered for directly, and hands the unit AI
    // the first leg not yet sailed.
    bool OnWayPt(AIOrder* order) override;

    // A move asked for by the group: refused while independent.
    virtual bool RequestMove(AIOrder* order);

protected:
    // Passes a message to the commander above, as this one.
    void PassToCommander(uint32_t id, intptr_t param);
    // What the unit commanders do alike with their unit AI's messages: a
    // way point reached advances the way point order of a unit sailing on
    // its own (telling the player's station unless the order is quiet) or
    // goes up to the group; throttle and heading orders go to the unit AI,
    // a heading making the unit independent. False for any other message.
    // The caller has a unit AI.
    bool HandleUnitMessage(uint32_t id, intptr_t param);
};
