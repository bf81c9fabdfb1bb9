#pragma once

#include "ai/AIAircraft.h"

#include <cstdint>

// The unit AI of a torpedo bomber; its tactical commander leads a TB_UNIT unit.
class AITorpedoBomber : public AIAircraft
{
public:
    static constexpr uint32_t CLASS_ID = 45;
    static constexpr uint32_t COMPOSITION = 0x20000011u;

    // A new unit AI with its own tactical commander; the factory
    // initializes it.
    AITorpedoBomber();
    // A copy with a copy of the source's commander; the crew is built by
    // Initialize for the unit the copy is for.
    AITorpedoBomber(const AITorpedoBomber& other);
    ~AITorpedoBomber() override;

protected:
    AIAircraft* MakeCopy() const override;
};
