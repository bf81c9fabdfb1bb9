#pragma once

// What the body sources share below the classes' interface: the world's time
// and the turn arithmetic of the angles. Only SObjectBase.cpp, SObject.cpp and
// SObjectSteering.cpp include this; everyone else asks the bodies.

#include "world/SWorld.h"

namespace sobject {

// The world's time (0 without a world).
inline double Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0;
}

const float c_fTwoPi = 6.2831855f;
const float c_fPi = 3.1415927f;

// One addition or subtraction of a full turn.
inline float FoldPi(float a)
{
    if (a > c_fPi)
        return a - c_fTwoPi;
    if (a < -c_fPi)
        return a + c_fTwoPi;
    return a;
}

} // namespace sobject
