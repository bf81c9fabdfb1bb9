#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a landing ship.
class AILandingShip : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 6;

    // A new unit AI with its own captain; the factory initializes it.
    AILandingShip();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AILandingShip(const AILandingShip& other);
    ~AILandingShip() override;

protected:
    AIVessel* MakeCopy() const override;
};
