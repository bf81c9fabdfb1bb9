#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/PPath.h"
#include "shell/EIcons.h"
#include "shell/EUnitDB.h"
#include "support/TempFolder.h"

TEST(EditorTables, TypeCodesAndNames)
{
    struct Case
    {
        int32_t category;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        { 6, "CL", "Light Cruiser" },
        { 8, "DE", "Destroyer Escort" },
        { 9, "OT", "Oil Tanker" },
        { 10, "SS", "Submarine" },
        { 12, "TB", "Torpedo Bomber" },
        { 13, "AF", "Airstrip" },
        { 14, "BK", "Coastal Emplacement" },
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(EUnitDB::CodeToName(c.category, c.code), c.name) << c.code;
        EXPECT_STREQ(EUnitDB::NameToCode(c.category, c.name), c.code) << c.name;
    }
    // The same code means another type in another category; a code of one
    // category is nothing in another.
    EXPECT_STREQ(EUnitDB::CodeToName(6, "TB"), "Torpedo Boat");
    EXPECT_STREQ(EUnitDB::CodeToName(9, "CL"), "");
    EXPECT_EQ(EUnitDB::CategoryTypeIndex(6, "Light Cruiser"), 3);
    EXPECT_STREQ(EUnitDB::CategoryTypeName(6, 11), "");
    EXPECT_STREQ(EUnitDB::CategoryTypeCode(5, 0), "");
    EXPECT_STREQ(EUnitDB::UnitKind("Frigate"), "Destroyer");
    EXPECT_STREQ(EUnitDB::UnitKind("Scout Plane"), "Aircraft");
}

TEST(EditorTables, NationsSidesAndIconTypes)
{
    struct Case
    {
        const char* name;
        int32_t number;
        int32_t side;
    };
    const Case cases[] = {
        { "Germany", 4, 2 },
        { "Gx", 4, 2 },
        { "America", 1, 1 },
        { "Netherlands", 7, 1 },
        { "Japan", 6, 2 },
        { "Sweden", 0, 0 },
        { "G", 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EUnitDB::NationCode(c.name), c.number) << c.name;
        EXPECT_EQ(EUnitDB::NationSide(c.number), c.side) << c.name;
    }
    EXPECT_STREQ(EUnitDB::SideName(2), "Axis");
    EXPECT_STREQ(EUnitDB::SideName(0), "Not Found");
    EXPECT_STREQ(EUnitDB::NationName(4), "Germany");

    EXPECT_EQ(EIcons::TypeFromName("nship1"), EICON_NSHIP1);
    EXPECT_EQ(EIcons::TypeFromName(""), EICON_NONE);
    EXPECT_EQ(EIcons::TypeFromName("Destroyer"), EICON_NONE);
    EXPECT_STREQ(EIcons::NameOfType(15), "NONE");
    EXPECT_STREQ(EIcons::NameOfType(EICON_GUN), "GUN");
    EXPECT_STREQ(EUnitDB::EditorTypeDescription(EICON_AIRCRAFT2), "Aircraft");
    EXPECT_STREQ(EUnitDB::EditorTypeLetter(EICON_SUBMARINE), "N");
}

// The icons' rectangles come from DSF/EIcons.DSF; without a render engine no
// picture is loaded.
TEST(EditorTables, IconRectanglesFromTheLayout)
{
    TempFolder home;
    home.Write("DSF/EIcons.DSF", "[EICONS]\nWayPt=0,0,32,32\nGun=416,0,448,32\n");
    const PPath saved = g_pathHome;
    g_pathHome.Set(home.Path().c_str(), nullptr);
    EIcons icons;
    g_pathHome = saved;
    EXPECT_EQ(g_aIconRects[EICON_WAYPT].right, 32);
    EXPECT_EQ(g_aIconRects[EICON_GUN].left, 416);
}

TEST(EditorUnits, TableHoldsAtMost128)
{
    EUnitDB db(0, 0);
    EUnitRecord record;
    record.category = 6;
    for (int32_t i = 0; i < EUNIT_MAX; ++i) {
        record.id = i;
        EXPECT_EQ(db.AddUnit(record), i);
    }
    record.id = 500;
    EXPECT_EQ(db.AddUnit(record), -1);
    record.id = 7;
    EXPECT_EQ(db.FindUnit(record), 7);
    db.RemoveUnit(3);
    EXPECT_EQ(db.GetUnitCount(), EUNIT_MAX - 1);
    EXPECT_EQ(db.FindUnit(record), 6);
    EXPECT_EQ(db.GetUnit(3).id, 4);
}

// Every step and direction the clock can give walks all 325 names before one
// comes again; a step of nothing counts as one.
TEST(EditorUnits, ShipNamesAreNotRepeated)
{
    for (uint32_t clock : { 0u, 1u, 5u, 40u, 81u, 300u, 777u }) {
        EUnitDB db(17, clock);
        std::set<std::string> seen;
        for (int32_t i = 0; i < SHIP_NAME_CNT; ++i)
            EXPECT_TRUE(seen.insert(db.NextShipName()).second) << "clock " << clock << " name " << i;
    }
}

TEST(EditorUnits, LevelSlots)
{
    EUnitLevels levels;
    EXPECT_EQ(levels.UsedCount(), 0);
    // A slot takes its count as a value, which raises the count.
    EXPECT_FALSE(levels.SetValue(1, 1)) << "beyond the count";
    EXPECT_TRUE(levels.SetValue(0, 0));
    EXPECT_TRUE(levels.SetValue(0, 1));
    EXPECT_FALSE(levels.SetValue(0, 3)) << "beyond the count";
    EXPECT_TRUE(levels.SetValue(1, 0));
    EXPECT_TRUE(levels.SetValue(1, 1));
    EXPECT_EQ(levels.UsedCount(), 2);
    for (int32_t v = 2; v <= 4; ++v)
        EXPECT_TRUE(levels.SetValue(0, v));
    EXPECT_FALSE(levels.SetValue(0, 5)) << "at most five";
    EXPECT_EQ(levels.NextValue(0), 4);
    EXPECT_EQ(levels.NextValue(1), 2);
    levels.Remove(0);
    EXPECT_EQ(levels.slots[0].value, 1);
    EXPECT_EQ(levels.UsedCount(), 1);
}
