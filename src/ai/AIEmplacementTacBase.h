#pragma once

#include "ai/AITacUnit.h"

// The base of the tactical commanders of shore emplacements: a unit
// commander whose update runs its orders and then appraises its picture.
class AIEmplacementTacBase : public AITacUnit
{
public:
    AIEmplacementTacBase() = default;
    AIEmplacementTacBase(const AIEmplacementTacBase& other) = default;
    ~AIEmplacementTacBase() override = default;

    void Update(float dt) override;
};
