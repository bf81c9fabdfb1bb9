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

    // A copy for the unit of a repeating entry, initialized for it (with an
    // attack-list officer when this one has one); null when the new unit
    // cannot be crewed.
    AIObject* CopyForUnit(SUnit* unit) override;
};
