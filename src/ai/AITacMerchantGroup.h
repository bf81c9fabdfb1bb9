#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a group of merchant ships.
class AITacMerchantGroup : public AITacBasicVesselGroup
{
public:
    AITacMerchantGroup();
    // A copy of the commander master; a copy needs a master.
    explicit AITacMerchantGroup(const AITacBasicVesselGroup* master);
    ~AITacMerchantGroup() override = default;
};
