#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of an aircraft carrier.
class AICarrier : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 4;

    // A new unit AI with its own captain; the factory initializes it.
    AICarrier();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AICarrier(const AICarrier& other);
    ~AICarrier() override;

protected:
    AIVessel* MakeCopy() const override;
};
