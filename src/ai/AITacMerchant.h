#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

// The master of a merchant ship, tanker or replenishment ship; a torpedo hit
// on a merchant is reported to the player's screen.
class AITacMerchant : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 24;
    static constexpr uint32_t COMPOSITION = 0x4000000Bu;

    AITacMerchant();
    AITacMerchant(const AITacMerchant& other);
    ~AITacMerchant() override = default;
};
