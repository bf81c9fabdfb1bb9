/*
 * Declares a vessel captain that adds no data of its own, just two identity constants and its
 * constructors.
 */
#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

// The captain of an aircraft carrier.
class AITacCarrier : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 21;
    static constexpr uint32_t COMPOSITION = 0x40000009u;

    AITacCarrier();
    AITacCarrier(const AITacCarrier& other);
    ~AITacCarrier() override = default;
};
