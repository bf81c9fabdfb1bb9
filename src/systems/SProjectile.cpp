#include "systems/SProjectile.h"

bool IsTorpedoType(uint32_t type)
{
    return type == 6 || type == 7;
}

bool IsMissileType(uint32_t type)
{
    return type == 8;
}

bool IsDepthChargeType(uint32_t type)
{
    return type == 9 || type == 10;
}
