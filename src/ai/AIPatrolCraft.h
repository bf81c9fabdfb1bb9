#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a patrol craft.
class AIPatrolCraft : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 8;

    // A new unit AI with its own captain; the factory initializes it.
    AIPatrolCraft();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AIPatrolCraft(const AIPatrolCraft& other);
    ~AIPatrolCraft() override;

protected:
    AIVessel* MakeCopy() const override;
};
