#pragma once

#include "ai/AIBasicCmdr.h"

// The base of the commanders of shore emplacements: a group commander whose
// update is the basic commander's.
class AIEmplacementCmdrBase : public AIBasicCmdr
{
public:
    AIEmplacementCmdrBase() = default;
    AIEmplacementCmdrBase(const AIEmplacementCmdrBase& other) = default;
    ~AIEmplacementCmdrBase() override = default;

    void Update(float dt) override;
};
