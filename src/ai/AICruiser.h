#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a light or heavy cruiser.
class AICruiser : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 2;

    // A new unit AI with its own captain; the factory initializes it.
    AICruiser();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AICruiser(const AICruiser& other);
    ~AICruiser() override;

protected:
    AIVessel* MakeCopy() const override;
};
