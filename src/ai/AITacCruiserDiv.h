#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a cruiser division.
class AITacCruiserDiv : public AITacBasicVesselGroup
{
public:
    AITacCruiserDiv();
    // A copy of the commander master; a copy needs a master.
    explicit AITacCruiserDiv(const AITacBasicVesselGroup* master);
    ~AITacCruiserDiv() override = default;
};
