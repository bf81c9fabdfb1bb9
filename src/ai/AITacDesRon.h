#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a destroyer squadron.
class AITacDesRon : public AITacBasicVesselGroup
{
public:
    AITacDesRon();
    // A copy of the commander master; a copy needs a master.
    explicit AITacDesRon(const AITacBasicVesselGroup* master);
    ~AITacDesRon() override = default;
};
