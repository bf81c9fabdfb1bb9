#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a destroyer division.
class AITacDesDiv : public AITacBasicVesselGroup
{
public:
    AITacDesDiv();
    // A copy of the commander master; a copy needs a master.
    explicit AITacDesDiv(const AITacBasicVesselGroup* master);
    ~AITacDesDiv() override = default;
};
