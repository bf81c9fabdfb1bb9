#pragma once

#include "engine/RVector3.h"

#include <cstdint>

class SUnit;

// What a blow did to a unit: filled by the struck unit's hit assessment,
// carried by the hit and internal-explosion events and copied into world
// events. In memory the source is a pointer; whatever sends a report to a peer
// writes the source unit's id instead.
struct SDamageReport
{
    // The unit the blow came from; may be null (groundings, structures).
    SUnit* pSource = nullptr;
    // The projectile type; 0 for collisions and groundings.
    int32_t nAmmoType = 0;
    // Where the blow landed, in the frame of the struck unit's body.
    RVector3 vPosition;
    float fDamage = 0.0f;
    // The damage as a whole number, used when the float is 0.
    uint16_t uDamage = 0;
    // 0 for a hit that did not get inside the armour.
    uint16_t uPenetration = 0;
    // (type << 16) + subtype of the ammunition.
    int32_t nAmmoKey = 0;
};
