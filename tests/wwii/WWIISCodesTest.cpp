/*
 * Checks how a unit category and a type name become a numeric type code, and how projectile type
 * numbers are sorted into kinds. A unit code is the category plus the type's number times 0x1000,
 * so 0xC05000 is number 5 of category 0xC00000. A name that fits no type gives 0, which the tables
 * use as the expected value for a refusal.
 */
#include "wwii/WWIISCodes.h"

#include <gtest/gtest.h>

namespace {

struct TypeCase
{
    uint32_t category;
    const char* name;
    uint32_t code;
};

} // namespace

TEST(UnitTypeCodes, NamesWithinTheirCategory)
{
    const TypeCase cases[] = {
        { UNIT_CAT_SHIP, "patrol craft", 0x401000 }, // any letter case
        { UNIT_CAT_SHIP, "AVP", 0x401000 }, { UNIT_CAT_SHIP, "Destroyer", 0x405000 },
        { UNIT_CAT_SHIP, "MINELAYER", 0x410000 },
        { UNIT_CAT_SUBMARINE, "Submarine", 0x800000 }, // number 0 is the bare category
        { UNIT_CAT_SUBMARINE, "MISSILE", 0x802000 }, { UNIT_CAT_AIRCRAFT, "TORPEDO", 0xC05000 },
        { UNIT_CAT_AIRCRAFT, "GENERIC", 0 }, // aircraft have no generic type
        { UNIT_CAT_EMPLACEMENT, "GENERIC", 0x1400000 }, { UNIT_CAT_EMPLACEMENT, "MISSILE", 0x1406000 },
        { UNIT_CAT_ORDNANCE, "TORPEDO", 0x1C01000 },
        { UNIT_CAT_VEHICLE, "GENERIC", 0 }, // vehicles and personnel have no names
        { UNIT_CAT_SHIP, "SUBMARINE", 0 }, { UNIT_CAT_SHIP, "", 0 }, { 0, "PC", 0 }, // no category
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(c.code, UnitTypeCode(c.category, c.name)) << c.category << " " << c.name;
    // A null name gives 0 just as an unknown one does.
    EXPECT_EQ(0u, UnitTypeCode(UNIT_CAT_SHIP, nullptr));
}

TEST(UnitTypeCodes, AnyCategoryTriesShipsFirstAndNeverOrdnance)
{
    // These names fit several categories or none, so each row pins the order of the search.
    const struct
    {
        const char* name;
        uint32_t code;
    } cases[] = {
        { "TORPEDO", 0xC05000 }, // the torpedo bomber, never 0x1C01000
        { "ATTACK", 0x801000 }, // the submarine before the aircraft
        { "GENERIC", 0x800000 },
        { "MISSILE", 0x802000 },
        { "tanker", 0x40F000 },
        { "ANTITANK", 0x1401000 },
        { "ZEPPELIN", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, UnitTypeCodeAnyCategory(c.name)) << c.name;
}

TEST(UnitTypeCodes, OnlyTheSevenNamedAircraftTypesAreAircraft)
{
    EXPECT_FALSE(IsAircraftTypeCode(0xC00000));
    for (uint32_t n = 1; n <= 7; ++n)
        EXPECT_TRUE(IsAircraftTypeCode(0xC00000 + n * 0x1000)) << n;
    EXPECT_FALSE(IsAircraftTypeCode(0xC08000));
    // The low 12 bits must be 0: 0xC01001 is type 1 plus a stray bit and is refused.
    EXPECT_FALSE(IsAircraftTypeCode(0xC01001));
    EXPECT_FALSE(IsAircraftTypeCode(0x405000));
}

TEST(ProjectileTypes, ShellsTorpedoesChargesAndBombs)
{
    for (uint32_t t = 0; t <= 14; ++t) {
        // The gaps are 0, 8 and 14.
        const bool known = (t >= 1 && t <= 7) || (t >= 9 && t <= 13);
        EXPECT_EQ(known, IsProjectileType(t)) << t;
    }
    EXPECT_TRUE(IsTorpedoProjectileType(7));
    EXPECT_TRUE(IsDepthChargeProjectileType(10));
    EXPECT_FALSE(IsShellProjectileType(6));
    // The type goes in the high 16 bits and the number in the low ones: (9 << 16) + 2 is 0x90002.
    EXPECT_EQ(0x90002u, ProjectileId(PROJECTILE_TYPE_DEPTH_CHARGE, 2));
}
