#pragma once

#include "ai/AIAircraft.h"

#include <cstdint>

// The unit AI of a dive bomber; its tactical commander leads a DB_UNIT unit.
class AIDiveBomber : public AIAircraft
{
public:
    static constexpr uint32_t CLASS_ID = 44;
    static constexpr uint32_t COMPOSITION = 0x20000013u;

    // A new unit AI with its own tactical commander; the factory
    // initializes it.
    AIDiveBomber();
    // A copy with a copy of the source's commander; the crew is built by
    // Initialize for the unit the copy is for.
    AIDiveBomber(const AIDiveBomber& other);
    ~AIDiveBomber() override;

protected:
    AIAircraft* MakeCopy() const override;
};
