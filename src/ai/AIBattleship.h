#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a battleship; its captain is a destroyer captain.
class AIBattleship : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 3;

    // A new unit AI with its own captain; the factory initializes it.
    AIBattleship();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AIBattleship(const AIBattleship& other);
    ~AIBattleship() override;

protected:
    AIVessel* MakeCopy() const override;
};
