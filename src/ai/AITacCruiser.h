/*
 * Declares a vessel captain with no data members of its own, told apart by its two constants.
 */
#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

// The captain of a cruiser.
class AITacCruiser : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 19;
    static constexpr uint32_t COMPOSITION = 0x40000005u;

    AITacCruiser();
    AITacCruiser(const AITacCruiser& other);
    ~AITacCruiser() override = default;
};
