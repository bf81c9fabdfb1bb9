#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a merchant ship, tanker or replenishment ship.
class AIMerchant : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 7;

    // A new unit AI with its own captain; the factory initializes it.
    AIMerchant();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AIMerchant(const AIMerchant& other);
    ~AIMerchant() override;

protected:
    AIVessel* MakeCopy() const override;
};
