#pragma once

#include "ai/AIObject.h"

// Base of the commanders of groups and sides. A group asks its commander
// before it enters or leaves group movement and changes only on a yes; the
// base commanders always agree, the vessel commanders may decide otherwise.
class AICommander : public AIObject
{
public:
    virtual bool OnGroupMovement(bool bEntering)
    {
        (void)bEntering;
        return true;
    }
};
