#pragma once

#include "ai/AIAircraft.h"

#include <cstdint>

// An aircraft unit AI that only a copy of one of its kind makes; its
// tactical commander keeps the composition of the one it was copied from.
class AIAircraftClass48 : public AIAircraft
{
public:
    static constexpr uint32_t CLASS_ID = 48;

    // A unit AI with a tactical commander of no composition, to copy from.
    AIAircraftClass48();
    // A copy with a copy of the source's commander, composition and all.
    AIAircraftClass48(const AIAircraftClass48& other);
    ~AIAircraftClass48() override;

protected:
    AIAircraft* MakeCopy() const override;
};
