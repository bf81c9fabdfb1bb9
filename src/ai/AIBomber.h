#pragma once

#include "ai/AIAircraft.h"

#include <cstdint>

// The unit AI of a level bomber; its tactical commander leads a HLB_UNIT unit.
class AIBomber : public AIAircraft
{
public:
    static constexpr uint32_t CLASS_ID = 46;
    static constexpr uint32_t COMPOSITION = 0x20000015u;

    // A new unit AI with its own tactical commander; the factory
    // initializes it.
    AIBomber();
    // A copy with a copy of the source's commander; the crew is built by
    // Initialize for the unit the copy is for.
    AIBomber(const AIBomber& other);
    ~AIBomber() override;

protected:
    AIAircraft* MakeCopy() const override;
};
