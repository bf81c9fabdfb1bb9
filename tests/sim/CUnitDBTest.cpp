/*
 * Checks the lookup of ships in the comma-separated unit databases, from cutting raw bytes into
 * records to finding a ship's number by name and class. Most tests share a fixture that writes one
 * small database into a temporary folder and opens it, so their expected values come from the text
 * at the top. Opened files stay in a cache that outlives a single CUnitDB, so the cache must be
 * cleared before a test relies on what is on disk. The last test leaves the made-up records and
 * checks the bundled databases against the convoy mission and the unit files.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStringList.h"
#include "sim/CUnitDB.h"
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

// Gives each test the small database, already open in m_db under the code "Test", which stands for
// the file UnitsTest.db. A failed ASSERT here keeps the test body from running on an unopened
// database.
class UnitDB : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache must be empty before the file is written, or Open could hand back records kept
        // from an earlier test.
        CUnitDB::ClearCache();
        m_temp.Write("UnitsTest.db", c_szTestDB);
        ASSERT_TRUE(m_folder.Set(m_temp.Path().c_str(), nullptr));
        ASSERT_TRUE(m_db.Open(m_folder, "Test"));
    }
    void TearDown() override { CUnitDB::ClearCache(); }

    TempFolder m_temp;
    PPath m_folder { PPath::EmptyTag {} };
    CUnitDB m_db;
};

bool UnitFileExists(const PPath& units, const char* name)
{
    PFile file(units, (std::string(name) + ".UDF").c_str());
    return file.Exists();
}

} // namespace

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
    // The cases share one m_db and do not go down the file in order: Cedar Mills is the last
    // record, yet Bad Number, found two cases later, stands before it. Each search must therefore
    // not depend on where the previous one stopped.
    for (const Case& c : cases) {
        unsigned number = 12345;
        EXPECT_EQ(c.found, m_db.FindClassIndex(c.name, c.cls, number)) << c.name << " / " << c.cls;
        // The number counts only after a hit; what a failed search leaves in it is not tested.
        if (c.found) {
            EXPECT_EQ(c.number, number) << c.name;
        }
    }
}

TEST_F(UnitDB, SearchesIgnoreCaseAndRestoreTheSwitch)
{
    // The letter-case switch is a global, so a search that ignores case has to put it back as it
    // was. Both starting values are tried, and the switch is checked after each call so that a
    // later call cannot hide a change made by an earlier one.
    for (bool on : { true, false }) {
        CaseSwitch sw(on);
        unsigned number = 0;
        EXPECT_TRUE(m_db.FindClassIndex("EMPIRE TAMAR", "empire tramp", number));
        EXPECT_EQ(on, g_bStringCaseSensitive);
        EXPECT_TRUE(m_db.Contains("de"));
        EXPECT_EQ(on, g_bStringCaseSensitive);
        UString cls, name;
        // The key is the family, the fourth field: "captain" finds the Bentinck record and gives
        // back its class and ship name.
        EXPECT_TRUE(m_db.LookupName("captain", cls, &name));
        EXPECT_STREQ("Buckley DE", cls.GetString());
        EXPECT_STREQ("HMS Bentinck", name.GetString());
        EXPECT_EQ(on, g_bStringCaseSensitive);
        UStringList names;
        m_db.CollectNames(names, "n", "*");
        EXPECT_EQ(on, g_bStringCaseSensitive);
    }
    EXPECT_FALSE(m_db.Contains("BB"));
    // A failed lookup must leave the caller's string alone, and the ship name may be left out by
    // passing null.
    UString cls("kept");
    EXPECT_FALSE(m_db.LookupName("Town", cls, nullptr));
    EXPECT_STREQ("kept", cls.GetString());
}

TEST_F(UnitDB, CollectNamesListsEachRunOfANameOnce)
{
    struct Case
    {
        const char* key1;
        const char* key2;
        std::vector<std::string> names;
    };
    // Only neighbouring repeats are merged, and records that do not match the keys do not end a
    // run. For "M" and "*", Empire records stand on both sides of HMS Arbutus, an "N" record, so
    // Empire is listed once and T2 follows.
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
    // Number 16 still has a file name, so 17 tests the first number past it, with 0 and -1 below
    // the range.
    for (int nation : { 0, 17, -1 }) {
        EXPECT_FALSE(db.OpenDB(nation)) << nation;
        EXPECT_EQ(nullptr, CUnitDB::NationFileName(nation));
    }
    EXPECT_STREQ("UnitsGe.db", CUnitDB::NationFileName(EDB_GERMANY));
    EXPECT_STREQ("UnitsBr.db", CUnitDB::NationFileName(4));
    EXPECT_STREQ("UnitsCa.db", CUnitDB::NationFileName(16));
    // After this failed Open the same object is used on purpose: searching and rewinding must
    // report failure, and collecting must add nothing.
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
    root.Write("Sim/placeholder", "");
    root.Write(
        "DB/UnitsNo.db", "No,M,TC,Hoegh,Hoegh Merchant,Hoegh Silverdawn,19380101,TrampSteamer,12,n/a\n");
    // The home path is a global, so it is put back before the results are checked. No ASSERT may
    // come between the change and the restore, since a failing one would return early and leave
    // later tests with the temporary folder.
    const PPath savedHome = g_pathHome;
    g_pathHome.Set((root / "Sim").c_str(), nullptr);
    CUnitDB db;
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
    // SetUp has already opened this file, so a second object still finds number 1 although the
    // disk now says 77.
    CUnitDB again;
    ASSERT_TRUE(again.Open(m_folder, "Test"));
    unsigned number = 0;
    ASSERT_TRUE(again.FindClassIndex("HMS Meadowsweet", "Flower", number));
    EXPECT_EQ(1u, number);
    CUnitDB::ClearCache();
    ASSERT_TRUE(again.Open(m_folder, "Test"));
    ASSERT_TRUE(again.FindClassIndex("HMS Meadowsweet", "Flower", number));
    EXPECT_EQ(77u, number);
}

TEST(UnitDBLines, RecordsAreCutAtLineEndsAnd120Characters)
{
    const std::string long130 = std::string(120, 'a') + std::string(10, 'b');
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The cut at 120 comes before the line end is looked at: exactly 120 characters followed by a
    // line end give the full piece and then an empty record. With 130 characters the remaining 10
    // form a record of their own. A lone line end gives no record.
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
    // This test runs without the fixture, so it clears the cache itself, here and at its end.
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
        // Section numbers may have gaps: a section without a name is skipped and does not end the
        // loop.
        if (!scenario.GetString(section.c_str(), "Name", name, "", sizeof name))
            continue;
        scenario.GetString(section.c_str(), "Class", cls, "", sizeof cls);
        UFileProfile unitFile(units, (std::string(cls) + ".UDF").c_str());
        ASSERT_TRUE(unitFile.Open()) << cls;
        // The scenario's Class is the name of the unit file; the class text the database is
        // searched by stands inside that file.
        unitFile.GetString("UNIT", "Class", classText, "", sizeof classText);
        unitFile.GetString("UNIT", "Origin", origin, "", sizeof origin);
        // Must come before files.at below, which throws for an unknown origin.
        ASSERT_EQ(1u, files.count(origin)) << name << " from " << origin;
        CUnitDB nation;
        ASSERT_TRUE(nation.Open(db, files.at(origin).c_str()));
        unsigned number = 0;
        EXPECT_TRUE(nation.FindClassIndex(name, classText, number)) << name << " / " << classText;
        EXPECT_GT(number, 0u) << name;
        ++checked;
    }
    // Guards against an empty pass: had no section been read, the loop would have checked nothing.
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
            ASSERT_EQ(10, record.GetTokenCount());
            EXPECT_STREQ(code, record.GetToken(0));
            // The insert reports false for a number already seen, which catches duplicates within
            // one nation's file.
            EXPECT_TRUE(numbers.insert(record.GetInt(8)).second) << record.GetToken(5);
            EXPECT_TRUE(UnitFileExists(units, record.GetToken(7))) << record.GetToken(7);
            // Runs the same check on the class (field 4) and the category (field 1). The tuples
            // hold pointers, so the last value and the closed set carry over from record to
            // record.
            for (auto [field, last, closed] : { std::tuple(4, &lastClass, &closedClasses),
                     std::tuple(1, &lastCategory, &closedCategories) }) {
                const std::string value = record.GetToken(field);
                if (value != *last) {
                    // A value is closed once another follows it. For classes A, B, A, the step to
                    // B closes A, and the second A is then found in the set and fails.
                    EXPECT_EQ(0u, closed->count(value)) << value << " comes back";
                    closed->insert(*last);
                    *last = value;
                }
            }
        }
        // A file that opens but yields no records would otherwise pass every check above.
        EXPECT_FALSE(numbers.empty());
    }
    CUnitDB::ClearCache();
}
