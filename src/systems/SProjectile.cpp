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

int GetArmorClass(float armor)
{
    if (armor >= 25.0f)
        return 4;
    if (armor >= 15.0f)
        return 3;
    if (armor >= 5.0f)
        return 2;
    return 1;
}
