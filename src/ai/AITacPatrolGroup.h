#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a group of patrol craft.
class AITacPatrolGroup : public AITacBasicVesselGroup
{
public:
    AITacPatrolGroup();
    // A copy of the commander master; a copy needs a master.
    explicit AITacPatrolGroup(const AITacBasicVesselGroup* master);
    ~AITacPatrolGroup() override = default;
};
