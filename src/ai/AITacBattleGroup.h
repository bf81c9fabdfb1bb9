#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a battleship group.
class AITacBattleGroup : public AITacBasicVesselGroup
{
public:
    AITacBattleGroup();
    // A copy of the commander master; a copy needs a master.
    explicit AITacBattleGroup(const AITacBasicVesselGroup* master);
    ~AITacBattleGroup() override = default;
};
