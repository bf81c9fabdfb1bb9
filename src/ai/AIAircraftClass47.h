#pragma once

#include "ai/AIAircraft.h"

#include <cstdint>

// An aircraft unit AI that only a copy of one of its kind makes; its
// tactical commander keeps the composition of the one it was copied from.
class AIAircraftClass47 : public AIAircraft
{
public:
    static constexpr uint32_t CLASS_ID = 47;

    // A unit AI with a tactical commander of no composition, to copy from.
    AIAircraftClass47();
    // A copy with a copy of the source's commander, composition and all.
    AIAircraftClass47(const AIAircraftClass47& other);
    ~AIAircraftClass47() override;

protected:
    AIAircraft* MakeCopy() const override;
};
