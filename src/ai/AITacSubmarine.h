#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

class AISubmarine;

// The captain of a submarine: a tactical vessel captain that fires
// torpedoes first while submerged, keeps its boat charged, and dives and
// turns away from escorts that come near.
class AITacSubmarine : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 22;
    static constexpr uint32_t COMPOSITION = 0x4000000Du;

    AITacSubmarine();
    AITacSubmarine(const AITacSubmarine& other);
    ~AITacSubmarine() override = default;

    AISubmarine* GetSubmarine() const;
};
