#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

// The captain of a destroyer, escort or battleship: a tactical vessel captain
// that asks the doctrine as a destroyer unit.
class AITacDesUnit : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 18;
    static constexpr uint32_t COMPOSITION = 0x40000003u;

    AITacDesUnit();
    AITacDesUnit(const AITacDesUnit& other);
    ~AITacDesUnit() override = default;
};
