#pragma once

// The war layer's number codes, shared by the world's factories, the AI and
// the game: unit type codes (the category in the bits from 22 up, the type
// number in bits 12 to 21), the ids of the systems the war layer builds, and
// the projectile types that name ammunition. Constants and small inline
// lookups only, so that any layer may include it.

#include "world/SUnit.h"

#include <cstdint>
#include <initializer_list>
#include <strings.h>

// Type codes the engine does not already name (SUnit.h has the carrier, the
// replenishment, landing, merchant and tanker ships and the two ordnance
// types).
enum : uint32_t {
    UNIT_TYPE_PC = 0x401000,
    UNIT_TYPE_CORVETTE = 0x402000,
    UNIT_TYPE_FRIGATE = 0x403000,
    UNIT_TYPE_ESCORT = 0x404000,
    UNIT_TYPE_DESTROYER = 0x405000,
    UNIT_TYPE_MINESWEEPER = 0x406000,
    UNIT_TYPE_LT_CRUISER = 0x407000,
    UNIT_TYPE_CRUISER = 0x408000,
    UNIT_TYPE_BATTLECRUISER = 0x40A000,
    UNIT_TYPE_BATTLESHIP = 0x40B000,
    UNIT_TYPE_MINELAYER = 0x410000,
    UNIT_TYPE_SUB_GENERIC = 0x800000,
    UNIT_TYPE_SUB_ATTACK = 0x801000,
    UNIT_TYPE_SUB_MISSILE = 0x802000,
    UNIT_TYPE_FIGHTER = 0xC01000,
    UNIT_TYPE_ATTACK_AIRCRAFT = 0xC02000,
    UNIT_TYPE_BOMBER = 0xC03000,
    UNIT_TYPE_DIVEBOMBER = 0xC04000,
    UNIT_TYPE_TORPEDO_BOMBER = 0xC05000,
    UNIT_TYPE_SCOUT = 0xC06000,
    UNIT_TYPE_HELICOPTER = 0xC07000,
    UNIT_TYPE_EMPL_GENERIC = 0x1400000,
    UNIT_TYPE_EMPL_ANTITANK = 0x1401000,
    UNIT_TYPE_EMPL_ANTIAIRCRAFT = 0x1402000,
    UNIT_TYPE_EMPL_ARTILLERY = 0x1403000,
    UNIT_TYPE_EMPL_GUN = 0x1404000,
    UNIT_TYPE_EMPL_MACHINEGUN = 0x1405000,
    UNIT_TYPE_EMPL_MISSILE = 0x1406000,
};

// One type number per step of 4096 within a category.
constexpr uint32_t UNIT_TYPE_STEP = 0x1000;

// Systems the war layer makes itself (every other id is the engine's).
enum : uint32_t {
    SYSTEM_ID_GUN_TURRET = 31,
    SYSTEM_ID_TORPEDO_WEAPON = 32,
    SYSTEM_ID_DEPTH_CHARGE_RACK = 33,
    SYSTEM_ID_BOMB_WEAPON = 34,
    SYSTEM_ID_DEPTH_CHARGE_THROWER = 35,
    SYSTEM_ID_MISSILE_WEAPON = 36,
    SYSTEM_ID_ENGINE_DIRECTOR = 40,
    SYSTEM_ID_DEPTH_CHARGE_DIRECTOR = 41,
    SYSTEM_ID_TORPEDO_DIRECTOR = 42,
    SYSTEM_ID_GUN_DIRECTOR = 43,
    SYSTEM_ID_AMMO_STORE = 44,
};

// Projectile types: the high half of a projectile id, (type << 16) + subtype.
// Shells run from 1 to 5, torpedoes are 6 and 7, depth charges 9 and 10 and
// bombs 11 to 13; 8 is no projectile.
enum : uint32_t {
    PROJECTILE_TYPE_SLUG = 1,
    PROJECTILE_TYPE_ANTIAIRCRAFT = 2,
    PROJECTILE_TYPE_HIGH_EXPLOSIVE = 3,
    PROJECTILE_TYPE_ARMOR_PIERCING = 4,
    PROJECTILE_TYPE_STAR = 5,
    PROJECTILE_TYPE_TORPEDO = 6,
    PROJECTILE_TYPE_TORPEDO_LAST = 7,
    PROJECTILE_TYPE_DEPTH_CHARGE = 9,
    PROJECTILE_TYPE_DEPTH_CHARGE_LAST = 10,
    PROJECTILE_TYPE_BOMB = 11,
    PROJECTILE_TYPE_BOMB_LAST = 13,
};

constexpr uint32_t ProjectileId(uint32_t type, uint32_t subtype)
{
    return (type << 16) + subtype;
}
constexpr bool IsShellProjectileType(uint32_t type)
{
    return type >= PROJECTILE_TYPE_SLUG && type <= PROJECTILE_TYPE_STAR;
}
constexpr bool IsTorpedoProjectileType(uint32_t type)
{
    return type >= PROJECTILE_TYPE_TORPEDO && type <= PROJECTILE_TYPE_TORPEDO_LAST;
}
constexpr bool IsDepthChargeProjectileType(uint32_t type)
{
    return type >= PROJECTILE_TYPE_DEPTH_CHARGE && type <= PROJECTILE_TYPE_DEPTH_CHARGE_LAST;
}
constexpr bool IsBombProjectileType(uint32_t type)
{
    return type >= PROJECTILE_TYPE_BOMB && type <= PROJECTILE_TYPE_BOMB_LAST;
}
constexpr bool IsProjectileType(uint32_t type)
{
    return IsShellProjectileType(type) || IsTorpedoProjectileType(type) || IsDepthChargeProjectileType(type)
        || IsBombProjectileType(type);
}

// The category of a type code: its low 22 bits cleared.
constexpr uint32_t UnitCategoryOf(uint32_t typeCode)
{
    return typeCode & UNIT_CAT_MASK;
}

namespace wwii_codes {

struct TypeName
{
    uint32_t category;
    uint32_t number;
    const char* name;
};

// The type names each category knows, as definition files and objectives
// write them.
inline constexpr TypeName kTypeNames[] = {
    { UNIT_CAT_SHIP, 1, "PC" },
    { UNIT_CAT_SHIP, 1, "Patrol Craft" },
    { UNIT_CAT_SHIP, 1, "AVP" },
    { UNIT_CAT_SHIP, 2, "CORVETTE" },
    { UNIT_CAT_SHIP, 3, "FRIGATE" },
    { UNIT_CAT_SHIP, 4, "ESCORT" },
    { UNIT_CAT_SHIP, 5, "DESTROYER" },
    { UNIT_CAT_SHIP, 6, "MINESWEEPER" },
    { UNIT_CAT_SHIP, 7, "LT_CRUISER" },
    { UNIT_CAT_SHIP, 8, "CRUISER" },
    { UNIT_CAT_SHIP, 9, "CARRIER" },
    { UNIT_CAT_SHIP, 10, "BATTLECRUISER" },
    { UNIT_CAT_SHIP, 11, "BATTLESHIP" },
    { UNIT_CAT_SHIP, 12, "REPLENISHMENT" },
    { UNIT_CAT_SHIP, 13, "LANDING" },
    { UNIT_CAT_SHIP, 14, "MERCHANT" },
    { UNIT_CAT_SHIP, 15, "TANKER" },
    { UNIT_CAT_SHIP, 16, "MINELAYER" },
    { UNIT_CAT_SUBMARINE, 0, "GENERIC" },
    { UNIT_CAT_SUBMARINE, 0, "Submarine" },
    { UNIT_CAT_SUBMARINE, 1, "ATTACK" },
    { UNIT_CAT_SUBMARINE, 2, "MISSILE" },
    { UNIT_CAT_AIRCRAFT, 1, "FIGHTER" },
    { UNIT_CAT_AIRCRAFT, 2, "ATTACK" },
    { UNIT_CAT_AIRCRAFT, 3, "BOMBER" },
    { UNIT_CAT_AIRCRAFT, 4, "DIVEBOMBER" },
    { UNIT_CAT_AIRCRAFT, 5, "TORPEDO" },
    { UNIT_CAT_AIRCRAFT, 6, "SCOUT" },
    { UNIT_CAT_AIRCRAFT, 7, "HELICOPTER" },
    { UNIT_CAT_EMPLACEMENT, 0, "GENERIC" },
    { UNIT_CAT_EMPLACEMENT, 1, "ANTITANK" },
    { UNIT_CAT_EMPLACEMENT, 2, "ANTIAIRCRAFT" },
    { UNIT_CAT_EMPLACEMENT, 3, "ARTILLERY" },
    { UNIT_CAT_EMPLACEMENT, 4, "GUN" },
    { UNIT_CAT_EMPLACEMENT, 5, "MACHINEGUN" },
    { UNIT_CAT_EMPLACEMENT, 6, "MISSILE" },
    { UNIT_CAT_ORDNANCE, 1, "TORPEDO" },
    { UNIT_CAT_ORDNANCE, 2, "MISSILE" },
};

} // namespace wwii_codes

// The type code of a type name within a category (names without regard to
// case); 0 when the category has no such name. Vehicles and personnel have
// no type names. A name of type number 0 ("GENERIC") gives the bare
// category, which is a valid code.
inline uint32_t UnitTypeCode(uint32_t category, const char* name)
{
    if (!name)
        return 0;
    for (const wwii_codes::TypeName& t : wwii_codes::kTypeNames)
        if (t.category == category && strcasecmp(t.name, name) == 0)
            return category + t.number * UNIT_TYPE_STEP;
    return 0;
}

// The first category, of ship, submarine, aircraft, vehicle, emplacement and
// personnel in that order, that knows the name; 0 when none does. Ordnance is
// never tried: "TORPEDO" is the torpedo bomber.
inline uint32_t UnitTypeCodeAnyCategory(const char* name)
{
    for (uint32_t category : { UNIT_CAT_SHIP, UNIT_CAT_SUBMARINE, UNIT_CAT_AIRCRAFT, UNIT_CAT_VEHICLE,
             UNIT_CAT_EMPLACEMENT, UNIT_CAT_PERSONNEL })
        if (uint32_t code = UnitTypeCode(category, name))
            return code;
    return 0;
}

// The seven named aircraft types; the bare aircraft category is not one.
constexpr bool IsAircraftTypeCode(uint32_t code)
{
    return code >= UNIT_TYPE_FIGHTER && code <= UNIT_TYPE_HELICOPTER && (code & (UNIT_TYPE_STEP - 1)) == 0;
}
