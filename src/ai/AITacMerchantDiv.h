#pragma once

#include "ai/AITacBasicVesselGroup.h"

// Commander of a merchant division of a convoy.
class AITacMerchantDiv : public AITacBasicVesselGroup
{
public:
    AITacMerchantDiv();
    // A copy of the commander master; a copy needs a master.
    explicit AITacMerchantDiv(const AITacBasicVesselGroup* master);
    ~AITacMerchantDiv() override = default;
};
