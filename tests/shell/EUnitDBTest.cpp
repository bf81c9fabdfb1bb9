#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "shell/CKVWind.h"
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

namespace {

// A German database beside the shell's home: the naval run with a submarine
// and a type the editor does not know, merchants, aircraft, a cruiser that
// comes after other categories, and guns.
class EditorDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CUnitDB::ClearCache();
        m_root.Write("Shell/placeholder", "");
        m_root.Write("DB/UnitsGe.db",
            "Ge,N,DD,Z 1934,Z1,Z1 Leberecht Maass,19370114,Z1,1,n/a\r\n"
            "Ge,N,DD,Z 1934,Z1,Z2 Georg Thiele,19370227,Z1,2,n/a\r\n"
            "Ge,N,SS,VII,VIIC,U-96,19400914,TypeVIIC,96,IX\r\n"
            "Ge,N,XX,Odd,Odd,Oddity,19400101,Odd,7,n/a\r\n"
            "Ge,N,FF,Flottenbegleiter,F,F1,19351215,F1,5,n/a\r\n"
            "Ge,N,DD,Z 1934,Z1,Z3 Max Schultz,19370408,Z1,3,n/a\r\n"
            "Ge,M,TC,Hansa,Hansa A,Ostmark,19430101,Tramp,10,n/a\r\n"
            "Ge,M,OT,Tanker,Tanker,Uckermark,19390101,Tanker,12,n/a\r\n"
            "Ge,A,FF,Bf 109,Bf 109,Bf 109 E,19390101,Bf109,20,n/a\r\n"
            "Ge,N,CA,Hipper,Admiral Hipper,Admiral Hipper,19390429,Hipper,30,n/a\r\n"
            "Ge,G,GE,Flak,Flak 88,Flak 88,19360101,Flak88,40,n/a\r\n");
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set((m_root / "Shell").c_str(), nullptr));
    }
    void TearDown() override
    {
        g_pathHome = m_savedHome;
        CUnitDB::ClearCache();
    }

    static std::vector<std::string> Strings(const UStringList& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetString(i));
        return out;
    }

    TempFolder m_root;
    PPath m_savedHome { PPath::EmptyTag {} };
};

} // namespace

TEST_F(EditorDatabase, OpenNationReadsEachCategoryOnce)
{
    EUnitDB db(0, 0);
    for (const char* refused : { "Sweden", "G", "", "./", "..Germany" })
        EXPECT_FALSE(db.OpenNation(refused)) << refused;
    ASSERT_TRUE(db.OpenNation("Germany"));
    struct Case
    {
        int list;
        std::vector<std::string> codes;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // SS and the unknown XX are left out; the cruiser after the merchants
        // is not part of the naval run.
        { 0, { "DD", "FF" }, { "Destroyer", "Frigate" } },
        { 1, { "TC", "OT" }, { "Slow Cargo Ship", "Oil Tanker" } },
        { 2, { "SS" }, { "Submarine" } },
        { 3, { "FF" }, { "Fighter" } },
        { 4, { "GE" }, { "Gun Emplacement" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.codes, Strings(db.m_aCodes[c.list])) << c.list;
        EXPECT_EQ(c.names, Strings(db.m_aNames[c.list])) << c.list;
    }
    // Reading a category again replaces its lists.
    db.ReadCategory("M");
    EXPECT_EQ(2, db.m_aCodes[1].GetCount());
}

TEST_F(EditorDatabase, ChooseShipTakesTheNextShipNotInTheTable)
{
    EUnitDB db(0, 0);
    ASSERT_TRUE(db.OpenNation("Germany"));
    EUnitRecord destroyer;
    destroyer.category = 6;
    destroyer.code = "DD";
    // Each chosen destroyer goes into the table, so the next choice skips it;
    // the three Z ships are not adjacent in the file.
    struct Step
    {
        bool found;
        int32_t id;
        const char* name;
    };
    const Step steps[] = {
        { true, 1, "Z1 Leberecht Maass" },
        { true, 2, "Z2 Georg Thiele" },
        { true, 3, "Z3 Max Schultz" },
        { false, 0, "NoEntry" },
    };
    for (const Step& s : steps) {
        EUnitRecord record = destroyer;
        EXPECT_EQ(s.found, db.ChooseShip(record)) << s.name;
        EXPECT_STREQ(s.name, record.name.GetString());
        if (!s.found)
            continue;
        EXPECT_EQ(s.id, record.id);
        EXPECT_EQ(6, record.typeIndex);
        EXPECT_STREQ("Z 1934", record.family.GetString());
        EXPECT_STREQ("Z1", record.cls.GetString());
        EXPECT_STREQ(s.name, record.dbName.GetString());
        EXPECT_GE(db.AddUnit(record), 0);
    }
    // The record's own ship is not chosen again; a failed choice names the class.
    EUnitDB fresh(0, 0);
    ASSERT_TRUE(fresh.OpenNation("Germany"));
    EUnitRecord own = destroyer;
    own.id = 1;
    ASSERT_TRUE(fresh.ChooseShip(own));
    EXPECT_EQ(2, own.id);
    EUnitRecord battleship;
    battleship.category = 6;
    battleship.code = "BB";
    battleship.cls = "Bismarck";
    EXPECT_FALSE(fresh.ChooseShip(battleship));
    EXPECT_STREQ("Bismarck", battleship.name.GetString());

    // The same code in two categories: the frigate and the fighter.
    EUnitRecord frigate;
    frigate.category = 7;
    frigate.code = "FF";
    ASSERT_TRUE(fresh.ChooseShip(frigate));
    EXPECT_STREQ("F1", frigate.name.GetString());
    EUnitRecord fighter;
    fighter.category = 11;
    fighter.code = "FF";
    ASSERT_TRUE(fresh.ChooseShip(fighter));
    EXPECT_STREQ("Bf 109 E", fighter.name.GetString());
    EXPECT_EQ(20, fighter.id);

    // A merchant keeps its database name apart and sails under a made-up one.
    EUnitRecord merchant;
    merchant.category = 9;
    merchant.code = "TC";
    ASSERT_TRUE(fresh.ChooseShip(merchant));
    EXPECT_EQ(10, merchant.id);
    EXPECT_STREQ("Ostmark", merchant.dbName.GetString());
    std::set<std::string> names(EUnitDB::c_aShipNames, EUnitDB::c_aShipNames + SHIP_NAME_CNT);
    EXPECT_EQ(1u, names.count(merchant.name.GetString())) << merchant.name.GetString();
}

TEST_F(EditorDatabase, UnitNamesByIdUseTheWorldsNationNumbers)
{
    struct Case
    {
        uint32_t id;
        size_t size;
        const char* name;
    };
    const Case cases[] = {
        { (3u << 24) | 96, 64, "U-96" }, // nation 3 is Germany in the units database
        { (3u << 24) | 12, 64, "Uckermark" },
        { (3u << 24) | 12, 4, "Uck" }, // cut to the room given
        { (3u << 24) | 5, 64, "F1" },
        { (3u << 24) | 97, 64, "" }, // no such record
        { (4u << 24) | 96, 64, "" }, // the editor's Germany is Britain here, and there is no file
        { (0u << 24) | 96, 64, "" },
        { (200u << 24) | 96, 64, "" },
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, 'x', sizeof out);
        CKVWind::GetUnitName(c.id, out, c.size);
        EXPECT_STREQ(c.name, out) << std::hex << c.id;
    }
}
