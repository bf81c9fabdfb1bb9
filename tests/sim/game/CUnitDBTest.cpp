/*
 * Exercises the reader of comma-separated unit records, first over small databases written to a
 * temporary folder, at the end over the data files of the source tree. A database is opened by
 * folder and code, "Test" giving UnitsTest.db, and is then searched by name, class, family, id or
 * category. The order of records matters, since several searches work on runs of neighbouring
 * records that share a field. Opened files stay in a cache common to the CUnitDB objects, and the
 * letter case switch is global, so the tests clear the one and check that searches restore the
 * other.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "engine/PPath.h"
#include "engine/TArray.h"
#include "engine/UFileProfile.h"
#include "engine/UStringList.h"
#include "sim/game/CUnitDB.h"
#include "support/CaseSwitch.h"
#include "support/TempFolder.h"

namespace {

// Nation code, category, type, family, class, name, date, unit file, number, successor.
const char* const c_szTestDB = "Br,N,FF,Flower,Flower,HMS Meadowsweet,19400901,FlowerCorvette,1,n/a\r\n"
                               "Br,N,FF,Flower,Flower,HMS Saxifrage,19410101,FlowerCorvette,2,n/a\r\n"
                               "Br,N,FF,Flower,Flower,HMS Saxifrage,19410101,FlowerCorvette,99,n/a\r\n"
                               "Br,N,DE,Captain,Buckley DE,HMS Bentinck,19430519,BuckleyDE,3,n/a\r\n"
                               "Br,M,TC,Empire,Empire Tramp,Empire Tamar,19410601,TrampSteamer,4,n/a\r\n"
                               "Br,M,TC,Empire,Empire Tramp,Harlesden,19410601,TrampSteamer,5,n/a\r\n"
                               "Br,N,FF,Flower,Flower,HMS Arbutus,19400912,FlowerCorvette,6,n/a\r\n"
                               "Br,M,TC,Empire,Empire Tramp,Short Record,19410601\r\n"
                               "Br,M,TC,Empire,Empire Tramp,Bad Number,19410601,TrampSteamer,7x,n/a\r\n"
                               "Br,M,TC,Empire,Empire Tramp,Bad Number,19410601,TrampSteamer,8,n/a\r\n"
                               "Br,M,OT,T2,T2 Tanker,Cedar Mills,19420301,T2Tanker,9,n/a\r\n";

// Gives each test a fresh folder with the records above, opened as m_db. Their order is part of
// the tests: the Flower class comes in two runs, records 1, 2 and 99 and then record 6, with other
// classes between. One record stops after its date and one has "7x" for a number. Changing or
// moving a record changes the results expected below.
class UnitDB : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache outlives a single test, so it is emptied before the file is written and Open
        // has to read the new text.
        CUnitDB::ClearCache();
        m_temp.Write("UnitsTest.db", c_szTestDB);
        ASSERT_TRUE(m_folder.Set(m_temp.Path().c_str(), nullptr));
        ASSERT_TRUE(m_db.Open(m_folder, "Test"));
    }
    void TearDown() override { CUnitDB::ClearCache(); }

    // Declared first and so destroyed last: the folder is still there while m_db goes away.
    TempFolder m_temp;
    PPath m_folder { PPath::EmptyTag {} };
    CUnitDB m_db;
};

// Field 7 of a record holds the bare unit file name, so "BuckleyDE" is looked for as
// BuckleyDE.UDF.
bool UnitFileExists(const PPath& units, const char* name)
{
    PFile file(units, (std::string(name) + ".UDF").c_str());
    return file.Exists();
}

} // namespace

// Name and class have to match in the same record. The walk does not end with the first run of the
// class: HMS Arbutus is found although a Captain and several Empire records stand between it and
// the other Flowers.
TEST_F(UnitDB, FindClassIndexWalksRunsOfTheClass)
{
    struct Case
    {
        const char* name;
        const char* cls;
        bool found;
        unsigned number;
    };
    const Case cases[] = {
        { "HMS Meadowsweet", "Flower", true, 1 },
        { "hms saxifrage", "FLOWER", true, 2 }, // the first of two, letter case aside
        { "HMS Arbutus", "Flower", true, 6 }, // in the second run of the class
        { "Harlesden", "Empire Tramp", true, 5 },
        { "Cedar Mills", "T2 Tanker", true, 9 }, // the last line
        { "Short Record", "Empire Tramp", false, 0 }, // fewer than 9 fields
        { "Bad Number", "Empire Tramp", true, 8 }, // "7x" does not match; the next one does
        { "Harlesden", "Flower", false, 0 }, // the name is of another class
        { "HMS Meadowsweet", "", false, 0 },
        { "", "Flower", false, 0 },
    };
    for (const Case& c : cases) {
        // No record has this number, so a hit that failed to store its result would show. After a
        // miss the value is not checked.
        unsigned number = 12345;
        EXPECT_EQ(c.found, m_db.FindClassIndex(c.name, c.cls, number)) << c.name << " / " << c.cls;
        if (c.found) {
            EXPECT_EQ(c.number, number) << c.name;
        }
    }
}

// Runs each search with the global switch on and off. The keys differ in case from the records, so
// a search that obeyed the switch would miss them, and one that set it without putting it back
// would fail the check that follows it.
TEST_F(UnitDB, SearchesIgnoreCaseAndRestoreTheSwitch)
{
    for (bool on : { true, false }) {
        CaseSwitch sw(on);
        unsigned number = 0;
        EXPECT_TRUE(m_db.FindClassIndex("EMPIRE TAMAR", "empire tramp", number));
        EXPECT_EQ(on, g_bStringCaseSensitive);
        EXPECT_TRUE(m_db.Contains("de"));
        EXPECT_EQ(on, g_bStringCaseSensitive);
        UString cls, name;
        // The key is a family here. Class and name both come from the record found, the only one
        // of the Captain family.
        EXPECT_TRUE(m_db.LookupName("captain", cls, &name));
        EXPECT_STREQ("Buckley DE", cls.GetString());
        EXPECT_STREQ("HMS Bentinck", name.GetString());
        EXPECT_EQ(on, g_bStringCaseSensitive);
        UStringList names;
        m_db.CollectNames(names, "n", "*");
        EXPECT_EQ(on, g_bStringCaseSensitive);
    }
    EXPECT_FALSE(m_db.Contains("BB"));
    // A miss leaves the caller's string as it was, and the name pointer may be null.
    UString cls("kept");
    EXPECT_FALSE(m_db.LookupName("Town", cls, nullptr));
    EXPECT_STREQ("kept", cls.GetString());
}

// The front end's lookups over a small German database: the Type VII family
// broken by a class of its own and coming back after the Type IX.
class UnitDBLookups : public UnitDB
{
protected:
    void SetUp() override
    {
        UnitDB::SetUp();
        // The base class has already set the folder and opened the other database; m_db is now
        // opened again on this one. U-1000 repeats family VII and class VIIC after the IX record,
        // which tells searches that stop at the end of a run from those that read on. U-2511 has
        // eight fields, so it lacks both number and successor.
        m_temp.Write("UnitsBoats.db",
            "Ge,N,SS,VII,VIIC,U-96,19400914,TypeVIIC,96,IX\r\n"
            "Ge,N,SS,VII,VIIC,U-552,19401204,TypeVIIC,552,IX\r\n"
            "Ge,N,SS,VII,VIIC/41,U-1271,19440112,TypeVIIC,1271,IX\r\n"
            "Ge,N,SS,IX,IXC,U-505,19410826,TypeIXC,505,n/a\r\n"
            "Ge,N,SS,VII,VIIC,U-1000,19430904,TypeVIIC,1000,IX\r\n"
            "Ge,N,SS,XXI,XXI,U-2511,19440929,TypeXXI\r\n");
        ASSERT_TRUE(m_db.Open(m_folder, "Boats"));
    }

    static std::vector<std::string> Strings(const UStringList& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetString(i));
        return out;
    }
};

// ReadShipNames takes a family as its key and ReadClassNames a class. Both find the first run,
// whatever the letter case, and stop where the key changes, so U-1000 is in no result.
TEST_F(UnitDBLookups, ShipAndClassNamesWalkTheFirstRunOnly)
{
    struct Case
    {
        bool byClass;
        const char* key;
        // Dates are written year, month, day, so they compare as plain numbers. Zero sets no
        // limit; otherwise a record needs a date below it: 19401205 lets in U-552 of 19401204,
        // while 19401204 does not.
        int limit;
        std::vector<std::string> names;
        std::vector<int> ids;
    };
    const Case cases[] = {
        // U-1000 is of the family too, but after the Type IX.
        { false, "vii", 0, { "U-96", "U-552", "U-1271" }, { 96, 552, 1271 } },
        // A commissioning date equal to the limit is left out.
        { false, "VII", 19401204, { "U-96" }, { 96 } },
        { false, "VII", 19401205, { "U-96", "U-552" }, { 96, 552 } },
        { false, "IX", 0, { "U-505" }, { 505 } },
        { false, "Town", 0, {}, {} },
        { false, "", 0, {}, {} },
        // The class run ends at VIIC/41.
        { true, "viic", 0, { "U-96", "U-552" }, { 96, 552 } },
        { true, "VIIC/41", 0, { "U-1271" }, { 1271 } },
        // A short record: no id field reads as 0.
        { true, "XXI", 0, { "U-2511" }, { 0 } },
    };
    for (bool caseOn : { true, false }) {
        CaseSwitch sw(caseOn);
        for (const Case& c : cases) {
            UStringList names;
            names.Add("kept");
            // Room for one id: the walk has to grow the array.
            TArray<int> ids(1, 1);
            const int count = c.byClass ? m_db.ReadClassNames(names, c.key, &ids, c.limit)
                                        : m_db.ReadShipNames(names, c.key, &ids, c.limit);
            EXPECT_EQ(caseOn, g_bStringCaseSensitive);
            std::vector<std::string> want { "kept" };
            want.insert(want.end(), c.names.begin(), c.names.end());
            EXPECT_EQ(want, Strings(names)) << c.key << " " << c.limit;
            // The result is the length of the whole list, not the number of names added. For "vii"
            // it is 4, the "kept" entry and three boats, and for the unknown "Town" it is still 1.
            EXPECT_EQ((int)want.size(), count) << c.key;
            // The ids line up with the added names only, so there is none for "kept".
            std::vector<int> got(ids.m_aElems, ids.m_aElems + ids.GetCount());
            EXPECT_EQ(c.ids, got) << c.key << " " << c.limit;
        }
    }
    // Without an id array only the names are taken.
    UStringList names;
    EXPECT_EQ(3, m_db.ReadShipNames(names, "VII", nullptr, 0));
}

// Unlike the name lists, a search by id reads past the end of a run: 1000 is found behind the Type
// IX. Ids are compared whole, and a record without the field never matches, not even for 0.
TEST_F(UnitDBLookups, LookupIDAndNextFamily)
{
    struct IdCase
    {
        int id;
        bool found;
        const char* name;
        const char* family;
        const char* cls;
    };
    const IdCase ids[] = {
        { 552, true, "U-552", "VII", "VIIC" },
        { 1000, true, "U-1000", "VII", "VIIC" },
        { 505, true, "U-505", "IX", "IXC" },
        { 5, false, "", "", "" }, // "5" is no prefix match of "505"
        { 0, false, "", "", "" }, // the short record has no id to match
        { -96, false, "", "", "" },
    };
    for (const IdCase& c : ids) {
        // The three strings start with marks of their own, which a failed search has to leave in
        // place.
        UString name("n"), family("f"), cls("c");
        EXPECT_EQ(c.found, m_db.LookupID(c.id, name, family, cls)) << c.id;
        EXPECT_STREQ(c.found ? c.name : "n", name.GetString()) << c.id;
        EXPECT_STREQ(c.found ? c.family : "f", family.GetString()) << c.id;
        EXPECT_STREQ(c.found ? c.cls : "c", cls.GetString()) << c.id;
    }
    UTokenizer record;
    ASSERT_TRUE(m_db.FindByID(1271, record));
    EXPECT_STREQ("VIIC/41", record.GetToken(4));

    // A false result does not mean that the string is untouched. For IX the "n/a" of its record is
    // stored, for XXI an empty string, and only an unknown family leaves "kept". The string names
    // a family only when the result is true.
    struct FamilyCase
    {
        const char* family;
        bool has;
        const char* successor;
    };
    const FamilyCase families[] = {
        { "vii", true, "IX" },
        { "IX", false, "n/a" },
        { "XXI", false, "" }, // no field 9 at all
        { "Town", false, "kept" },
    };
    for (bool caseOn : { true, false }) {
        CaseSwitch sw(caseOn);
        for (const FamilyCase& c : families) {
            UString successor("kept");
            EXPECT_EQ(c.has, m_db.NextFamily(c.family, successor)) << c.family;
            EXPECT_STREQ(c.successor, successor.GetString()) << c.family;
            EXPECT_EQ(caseOn, g_bStringCaseSensitive);
        }
    }

    // A database that was never opened answers as an empty one would.
    CUnitDB closed;
    UString name("n"), family("f"), cls("c");
    EXPECT_FALSE(closed.LookupID(96, name, family, cls));
    UStringList names;
    EXPECT_EQ(0, closed.ReadShipNames(names, "VII", nullptr, 0));
}

// The first key is compared with the category and the second with the type, where "*" takes any
// type. A family is added when it differs from that of the last matching record, so a family can
// appear twice: under "N" and "*" the Captain record parts the Flowers, while under "FF" it is
// passed over and they count as one run.
TEST_F(UnitDB, CollectNamesListsEachRunOfANameOnce)
{
    struct Case
    {
        const char* key1;
        const char* key2;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Flower, Flower (two Saxifrage records read as one run), Captain,
        // then Flower again after a break.
        { "N", "*", { "Flower", "Captain", "Flower" } },
        // The destroyer escort between does not contribute, so the run goes on.
        { "N", "FF", { "Flower" } },
        { "M", "*", { "Empire", "T2" } },
        { "M", "OT", { "T2" } },
        { "S", "*", {} },
    };
    for (const Case& c : cases) {
        UStringList out;
        m_db.CollectNames(out, c.key1, c.key2);
        std::vector<std::string> got;
        for (int i = 0; i < out.GetCount(); ++i)
            got.push_back(out.GetString(i));
        EXPECT_EQ(c.names, got) << c.key1 << " " << c.key2;
    }
}

TEST_F(UnitDB, NationsOutsideTheTableAndMissingFilesOpenNothing)
{
    CUnitDB db;
    // Number 16 still has a file, as checked below, and 17 is the first one past it.
    for (int nation : { 0, 17, -1 }) {
        EXPECT_FALSE(db.OpenDB(nation)) << nation;
        EXPECT_EQ(nullptr, CUnitDB::NationFileName(nation));
    }
    EXPECT_STREQ("UnitsGe.db", CUnitDB::NationFileName(EDB_GERMANY));
    EXPECT_STREQ("UnitsBr.db", CUnitDB::NationFileName(4));
    EXPECT_STREQ("UnitsCa.db", CUnitDB::NationFileName(16));
    // After a failed Open the object behaves as closed: searches fail, Rewind reports false and
    // nothing is added to a list.
    EXPECT_FALSE(db.Open(m_folder, "Missing"));
    unsigned number = 0;
    EXPECT_FALSE(db.FindClassIndex("HMS Meadowsweet", "Flower", number));
    EXPECT_FALSE(db.Rewind());
    UStringList names;
    db.CollectNames(names, "N", "*");
    EXPECT_EQ(0, names.GetCount());
}

TEST_F(UnitDB, TheNationFilesComeFromTheFolderBesideHome)
{
    TempFolder root;
    // Home is the Sim folder, and the database is expected in DB next to it, not inside it. The
    // placeholder file is there to make Sim exist.
    root.Write("Sim/placeholder", "");
    root.Write(
        "DB/UnitsNo.db", "No,M,TC,Hoegh,Hoegh Merchant,Hoegh Silverdawn,19380101,TrampSteamer,12,n/a\n");
    const PPath savedHome = g_pathHome;
    g_pathHome.Set((root / "Sim").c_str(), nullptr);
    CUnitDB db;
    // The results are held in locals and checked once the global home path is back in place, so
    // later tests do not inherit the temporary folder.
    const bool opened = db.OpenDB(9);
    unsigned number = 0;
    const bool found = db.FindClassIndex("Hoegh Silverdawn", "Hoegh Merchant", number);
    g_pathHome = savedHome;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(found);
    EXPECT_EQ(12u, number);
}

TEST_F(UnitDB, TheFilesAreKeptForTheMission)
{
    // A file changed on disk is seen again only after the cache was cleared.
    m_temp.Write("UnitsTest.db", "Br,N,FF,Flower,Flower,HMS Meadowsweet,19400901,FlowerCorvette,77,n/a\n");
    // A second object shows that the cache belongs to the class: m_db read the file in SetUp,
    // before it was overwritten, and this one still gets number 1 from that text.
    CUnitDB again;
    ASSERT_TRUE(again.Open(m_folder, "Test"));
    unsigned number = 0;
    ASSERT_TRUE(again.FindClassIndex("HMS Meadowsweet", "Flower", number));
    EXPECT_EQ(1u, number);
    CUnitDB::ClearCache();
    // Clearing is followed by a new Open, which reads the disk again and so finds 77.
    ASSERT_TRUE(again.Open(m_folder, "Test"));
    ASSERT_TRUE(again.FindClassIndex("HMS Meadowsweet", "Flower", number));
    EXPECT_EQ(77u, number);
}

// A carriage return followed by a line feed ends one line, and a lone one ends a line too, so
// "a\r\r\nb" has an empty line in the middle. A line is cut at 120 characters without looking for
// its end: after exactly 120 the line end is still unread and yields an empty line before "z".
TEST(UnitDBLines, RecordsAreCutAtLineEndsAnd120Characters)
{
    // Two letters make the place of the cut visible: the second piece must hold nothing but the
    // ten b's.
    const std::string long130 = std::string(120, 'a') + std::string(10, 'b');
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "", {} },
        { "a,b\r\nc,d\r\n", { "a,b", "c,d" } },
        { "a,b\nc,d", { "a,b", "c,d" } },
        { "a\r\r\nb", { "a", "", "b" } },
        { "\n", {} },
        { long130 + "\r\nz", { std::string(120, 'a'), std::string(10, 'b'), "z" } },
        { std::string(120, 'c') + "\r\nz", { std::string(120, 'c'), "", "z" } },
    };
    for (const Case& c : cases) {
        CUnitDB::Lines out;
        SplitUnitDBLines(c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ(c.lines, out) << c.bytes;
    }
}

TEST(UnitDBData, EveryUnitOfTheConvoyMissionHasItsRecord)
{
    CUnitDB::ClearCache();
    const std::string data = std::string(KV_SOURCE_DIR) + "/data/";
    PPath sim(PPath::EmptyTag {}), units(PPath::EmptyTag {}), db(PPath::EmptyTag {});
    ASSERT_TRUE(sim.Set((data + "Sim/Scenarios").c_str(), nullptr));
    ASSERT_TRUE(units.Set((data + "Sim/Units").c_str(), nullptr));
    ASSERT_TRUE(db.Set((data + "DB").c_str(), nullptr));
    UFileProfile scenario(sim, "ConvoyBiscay.SDF");
    ASSERT_TRUE(scenario.Open());
    // The unit files' Origin names the nation whose database holds the unit.
    const std::map<std::string, std::string> files
        = { { "British", "Br" }, { "American", "Am" }, { "German", "Ge" } };
    int checked = 0;
    for (int n = 1; n < 64; ++n) {
        const std::string section = "UNIT" + std::to_string(n);
        char name[64], cls[64], origin[64], classText[64];
        // Section numbers may have gaps, so a section without a name is skipped instead of ending
        // the loop.
        if (!scenario.GetString(section.c_str(), "Name", name, "", sizeof name))
            continue;
        scenario.GetString(section.c_str(), "Class", cls, "", sizeof cls);
        // The scenario's Class is the name of a unit file. The class text that the database knows
        // stands inside that file, so the search needs both steps.
        UFileProfile unitFile(units, (std::string(cls) + ".UDF").c_str());
        ASSERT_TRUE(unitFile.Open()) << cls;
        unitFile.GetString("UNIT", "Class", classText, "", sizeof classText);
        unitFile.GetString("UNIT", "Origin", origin, "", sizeof origin);
        // Asserted first because at() below throws for an origin that the map lacks.
        ASSERT_EQ(1u, files.count(origin)) << name << " from " << origin;
        CUnitDB nation;
        ASSERT_TRUE(nation.Open(db, files.at(origin).c_str()));
        unsigned number = 0;
        EXPECT_TRUE(nation.FindClassIndex(name, classText, number)) << name << " / " << classText;
        EXPECT_GT(number, 0u) << name;
        ++checked;
    }
    // Guards against a loop that skipped everything. The count has to follow when units are added
    // to or taken from the scenario.
    EXPECT_EQ(11, checked);

    // Every file: ten fields a record, numbers unique, runs of a class and of
    // a category letter unbroken, as the front end's walks assume.
    for (const char* code : { "Br", "Ge", "Am", "Ca", "No", "Ne" }) {
        SCOPED_TRACE(code);
        CUnitDB nation;
        ASSERT_TRUE(nation.Open(db, code));
        UTokenizer record;
        std::set<int> numbers;
        std::set<std::string> closedClasses, closedCategories;
        std::string lastClass, lastCategory;
        while (nation.ReadRecord(record)) {
            // Fatal, because the checks below read fields up to number 8.
            ASSERT_EQ(10, record.GetTokenCount());
            EXPECT_STREQ(code, record.GetToken(0));
            EXPECT_TRUE(numbers.insert(record.GetInt(8)).second) << record.GetToken(5);
            EXPECT_TRUE(UnitFileExists(units, record.GetToken(7))) << record.GetToken(7);
            // Runs the same check on the class, field 4, and the category, field 1. The tuples
            // hold pointers so that the last value and the closed set carry over from record to
            // record.
            for (auto [field, last, closed] : { std::tuple(4, &lastClass, &closedClasses),
                     std::tuple(1, &lastCategory, &closedCategories) }) {
                const std::string value = record.GetToken(field);
                if (value != *last) {
                    // A value is closed as soon as another follows it. For classes A, A, B, A the
                    // step to B closes A, and the last record then finds A in the set and fails.
                    EXPECT_EQ(0u, closed->count(value)) << value << " comes back";
                    closed->insert(*last);
                    *last = value;
                }
            }
        }
        // A file without records would pass the loop above unnoticed.
        EXPECT_FALSE(numbers.empty());
    }
    CUnitDB::ClearCache();
}
