/*
 * Declares a vessel captain whose two constants are the values its constructors store in the
 * members of the base.
 */
#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

// The captain of a landing ship.
class AITacLandingShip : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 23;
    static constexpr uint32_t COMPOSITION = 0x4000000Fu;

    AITacLandingShip();
    AITacLandingShip(const AITacLandingShip& other);
    ~AITacLandingShip() override = default;
};
