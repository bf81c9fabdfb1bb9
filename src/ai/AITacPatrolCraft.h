/*
 * Declares a vessel captain that differs from its base in two compile-time constants and adds no
 * further behaviour here.
 */
#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

// The captain of a patrol craft.
class AITacPatrolCraft : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 25;
    static constexpr uint32_t COMPOSITION = 0x40000020u;

    AITacPatrolCraft();
    AITacPatrolCraft(const AITacPatrolCraft& other);
    ~AITacPatrolCraft() override = default;
};
