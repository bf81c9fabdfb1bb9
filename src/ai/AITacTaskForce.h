#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a task force or a convoy.
// A convoy's commander is one of these made over into the convoy codes.
class AITacTaskForce : public AITacBasicVesselGroup
{
public:
    AITacTaskForce();
    // A copy of the commander master; a copy needs a master.
    explicit AITacTaskForce(const AITacBasicVesselGroup* master);
    ~AITacTaskForce() override = default;
    // Makes this commander a convoy's.
    void MakeConvoy();
};
