#pragma once

#include "ai/AITacUnit.h"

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
};
