#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a submarine pack or a single boat.
class AITacSubPack : public AITacBasicVesselGroup
{
public:
    // A pack (true) or a single boat (false).
    explicit AITacSubPack(bool pack);
    // A copy of the commander master; a copy needs a master.
    explicit AITacSubPack(const AITacBasicVesselGroup* master);
    ~AITacSubPack() override = default;
};
