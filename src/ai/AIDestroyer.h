#pragma once

#include "ai/AIVessel.h"

#include <cstdint>

// The unit AI of a destroyer, and of every ship type without a class of its
// own (escorts, frigates, corvettes, minelayers...).
class AIDestroyer : public AIVessel
{
public:
    static constexpr uint32_t CLASS_ID = 1;

    // A new unit AI with its own captain; the factory initializes it.
    AIDestroyer();
    // A copy with a copy of the source's captain; the crew is built by
    // Initialize for the unit the copy is for.
    AIDestroyer(const AIDestroyer& other);
    ~AIDestroyer() override;

protected:
    AIVessel* MakeCopy() const override;
};
