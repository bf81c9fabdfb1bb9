#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a carrier task group.
class AITacTaskGroup : public AITacBasicVesselGroup
{
public:
    AITacTaskGroup();
    // A copy of the commander master; a copy needs a master.
    explicit AITacTaskGroup(const AITacBasicVesselGroup* master);
    ~AITacTaskGroup() override = default;
};
