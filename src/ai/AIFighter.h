#pragma once

#include "ai/AIAircraft.h"

#include <cstdint>

// The unit AI of a fighter; its tactical commander leads a FF_UNIT unit.
class AIFighter : public AIAircraft
{
public:
    static constexpr uint32_t CLASS_ID = 43;
    static constexpr uint32_t COMPOSITION = 0x20000017u;

    // A new unit AI with its own tactical commander; the factory
    // initializes it.
    AIFighter();
    // A copy with a copy of the source's commander; the crew is built by
    // Initialize for the unit the copy is for.
    AIFighter(const AIFighter& other);
    ~AIFighter() override;

protected:
    AIAircraft* MakeCopy() const override;
};
