/*
 * Passes each update straight to AIBasicCmdr, adding nothing of its own.
 */
#include "ai/AIEmplacementCmdrBase.h"

void AIEmplacementCmdrBase::Update(float dt)
{
    AIBasicCmdr::Update(dt);
}
