/*
 * Tests the results file that carries the outcome of a game from the simulation to the front end.
 * A CResults is filled with units and objectives, Write stores it together with the program-wide
 * loss record and game state, and Read rebuilds it. The layout is pinned by bytes written out by
 * hand and by computed offsets, so a format change has to be followed in both. Further tests cover
 * damaged files, the conversion of world figures into narrow fields, and the table limits. Loss
 * record and game state have to be set before Write is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "support/ExpectFatal.h"
#include "support/TempFolder.h"
#include "systems/SSystem.h"

namespace {

// A failed Set is reported with EXPECT, because the ASSERT macros return without a value and
// cannot be used in a function that returns one.
PPath FolderOf(const TempFolder& temp)
{
    PPath folder(PPath::EmptyTag {});
    EXPECT_TRUE(folder.Set(temp.Path().c_str(), nullptr));
    return folder;
}

// Bytes of the file as the table lays them out, written by hand.
struct Bytes
{
    std::vector<uint8_t> v;
    // Keeps the low 8 bits, so the wider writers can pass a shifted value without masking it.
    // Returning the object lets the calls chain from left to right in file order.
    Bytes& u8(uint32_t x)
    {
        v.push_back((uint8_t)x);
        return *this;
    }
    // High byte first: 0x0102 is stored as 01 02.
    Bytes& u16(uint32_t x) { return u8(x >> 8).u8(x); }
    // Two 16-bit halves, the high one first: 20000 is 0x4E20 and is stored as 00 00 4E 20.
    Bytes& u32(uint32_t x) { return u16(x >> 16).u16(x); }
    // Stores the bit pattern, so 1.0f becomes 3F 80 00 00. The bits go through memcpy because
    // reading a float through an integer pointer is undefined.
    Bytes& f32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u32(u);
    }
    // Stores neither a length nor a terminator; a field of fixed width has to be filled up with
    // zeros by the caller.
    Bytes& raw(const char* s)
    {
        for (const char* c = s; *c; ++c)
            u8((uint8_t)*c);
        return *this;
    }
    // One length byte and then the characters without a terminator, so an empty text is a single 0
    // byte. The length has to stay below 256 to fit.
    Bytes& text(const char* s) { return u8((uint32_t)std::strlen(s)).raw(s); }
    Bytes& zeros(int n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

std::vector<uint8_t> FileBytes(const std::string& path)
{
    const std::string s = TempFolder::Read(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Game state and loss record are the program's; every test starts clean.
class Results : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nGameState = 0;
        ResetLossCause();
    }
    void TearDown() override
    {
        g_nGameState = 0;
        ResetLossCause();
    }

    // The bytes of a file of one record written in a fresh folder.
    std::vector<uint8_t> Written(const CResults& r)
    {
        // A folder of its own leaves m_temp untouched, so a test can compare the result with a
        // file it keeps there.
        TempFolder temp;
        EXPECT_GT(r.Write(FolderOf(temp), "Results.dat"), 0u);
        return FileBytes(temp / "Results.dat");
    }

    TempFolder m_temp;
};

// Fields not set here keep the record's defaults, such as a health of 100.
ResultsUnitRecord Convoy(const char* name)
{
    ResultsUnitRecord u;
    u.SetName(name);
    u.m_uSide = 1;
    u.m_uNation = 4;
    u.m_uCategory = 0x400000;
    u.m_uType = 0x40E000;
    return u;
}

} // namespace

TEST_F(Results, FileMatchesTheLayoutByteForByte)
{
    auto r = std::make_unique<CResults>();
    ResultsUnitRecord boat;
    boat.SetName("U-650");
    boat.m_uHealth = 87;
    boat.m_uSide = 2;
    boat.m_uNation = 3;
    boat.m_uFlags = RESULTS_FLAG_OWN_SIDE;
    boat.m_uDBNumber = 0x0102;
    boat.m_uTonnage = 846;
    boat.m_uCategory = 0x800000;
    boat.m_uType = 0x801000;
    boat.m_fLongitude = -13.5f;
    boat.m_fLatitude = 45.75f;
    ResultsSystemEntry s;
    s.m_uCategory = 4;
    s.m_uType = 9;
    s.m_uCondition = 50;
    s.m_uFlags = 0x80000001u;
    boat.AddSystem(s);
    r->AddUnit(Convoy("Empire Tamar"), false);
    // The stored record is edited here, not the temporary that was passed to AddUnit.
    r->m_aUnits[0].m_uHealth = 0;
    r->m_aUnits[0].m_uFlags = RESULTS_FLAG_KILLED;
    r->m_aUnits[0].m_nKillerSide = 0x102; // only the low byte goes out
    r->m_aUnits[0].SetKillerName("U-650");
    r->AddUnit(boat, true);
    ResultsObjective tonnage;
    tonnage.m_uType = 2;
    tonnage.m_uAchieved = 1;
    tonnage.m_uPrimary = 1;
    tonnage.m_uValue = 40;
    tonnage.m_uScore = 0x34;
    tonnage.m_nParam1 = 20000;
    tonnage.m_nParam2 = 0x1FF;
    r->AddObjective(tonnage);
    ResultsObjective area;
    area.m_uType = 10;
    area.m_uIndex = 1;
    area.m_nParam1 = -1;
    area.m_nParam2 = 7;
    r->AddObjective(area);
    ResultsObjective ret;
    ret.m_uType = 9;
    ret.m_uIndex = 2;
    // Type 9 stores no parameters, so this 5 must not show up in the file.
    ret.m_nParam1 = 5;
    r->AddObjective(ret);
    r->m_fMerchantTonnage = 5500.5f;
    r->m_fWarshipTonnage = 0.0f;
    // The loss cause and the game state are not set on the record; Write takes them from the
    // program's globals, so both have to be in place before Written is called.
    SetLossCause(2, 7, 0x405000, "HMS Saxifrage");
    g_nGameState = 3;

    Bytes e;
    // The header is 52 bytes: 36 zero bytes, the two tonnages, the unit count at 44 and the player
    // index at 48. The index is 1 because the boat is the second unit added.
    e.zeros(32).u32(0).f32(5500.5f).f32(0.0f).u32(2).u32(1);
    // The sunk merchant, killed by the player.
    e.u8(0).u8(1).u8(4).u8(1).u16(0).u16(0).u32(0x400000).u32(0x40E000).f32(0).f32(0);
    // The killer side 0x102 comes out as 2. The closing two words are the reserved count and the
    // system count, both 0.
    e.text("Empire Tamar").u8(2).text("U-650").u16(0).u16(0);
    // The player's boat with one system.
    e.u8(87).u8(2).u8(3).u8(4).u16(0x0102).u16(846).u32(0x800000).u32(0x801000).f32(-13.5f).f32(45.75f);
    // Without a killer the side is 0 and the name is just a zero length byte. The system takes 7
    // bytes: category, type, condition and a word of flags.
    e.text("U-650").u8(0).text("").u16(0).u16(1).u8(4).u8(9).u8(50).u32(0x80000001u);
    // Objectives: tonnage (word, low byte), area (two words), one with no more bytes.
    e.u32(3);
    // An objective opens with six bytes: type, the achieved and primary flags, value, index and
    // score. Its type decides which parameter bytes follow, and here 0x1FF leaves only FF.
    e.u8(2).u8(1).u8(1).u8(40).u8(0).u8(0x34).u32(20000).u8(0xFF);
    e.u8(10).u8(0).u8(0).u8(0).u8(1).u8(0).u32(0xFFFFFFFFu).u32(7);
    e.u8(9).u8(0).u8(0).u8(0).u8(2).u8(0);
    // All primaries met, the loss record, the game state.
    // The attacker's name is 64 raw bytes here, not a counted text.
    e.u16(1).u32(2).u16(7).u32(0x405000).raw("HMS Saxifrage").zeros(64 - 13).u16(3);

    const std::vector<uint8_t> got = Written(*r);
    EXPECT_EQ(e.v, got);
}

TEST_F(Results, UnitEntryEdgeCases)
{
    const std::string name63(63, 'N');
    const std::string name70(70, 'L');
    struct Case
    {
        const char* what;
        std::string name;
        const char* killer;
        int systems;
        // Length expected in the file, after any cut to 63.
        size_t nameLength;
    };
    const Case cases[] = {
        { "no killer", "Harlesden", nullptr, 0, 9 },
        { "63-character name", name63, "U-650", 0, 63 },
        { "longer name cut to 63", name70, nullptr, 0, 63 },
        { "96 systems", "Cedar Mills", "U-650", RESULTS_SYSTEM_MAX, 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = std::make_unique<CResults>();
        ResultsUnitRecord u = Convoy(c.name.c_str());
        if (c.killer) {
            u.SetKillerName(c.killer);
            u.m_nKillerSide = 2;
        }
        for (int i = 0; i < c.systems; ++i)
            u.AddSystem(ResultsSystemEntry());
        r->AddUnit(u, false);
        const std::vector<uint8_t> bytes = Written(*r);
        const size_t m = c.killer ? std::strlen(c.killer) : 0;
        // 24 fixed bytes, the counted name, the killer side, the counted killer name, two counts
        // and 7 bytes for each system. Harlesden with no killer and no systems gives 24 + 1 + 9 +
        // 1 + 1 + 0 + 2 + 2 = 40, and so a file of 174 bytes.
        const size_t entry = 24 + 1 + c.nameLength + 1 + 1 + m + 2 + 2 + 7 * c.systems;
        // header 52, entry, objective count 4, all-met 2, loss 74, state 2
        ASSERT_EQ(52 + entry + 4 + 2 + 74 + 2, bytes.size());
        EXPECT_EQ(c.nameLength, bytes[52 + 24]);
        EXPECT_EQ(0, std::memcmp(&bytes[52 + 25], c.name.data(), c.nameLength));
        EXPECT_EQ(c.killer ? 2 : 0, bytes[52 + 25 + c.nameLength]);
        EXPECT_EQ(m, bytes[52 + 26 + c.nameLength]);
        // The low byte of the system count is the last byte before the system entries, and 96
        // still fits in it.
        EXPECT_EQ(c.systems, bytes[52 + entry - 7 * c.systems - 1]);
    }
}

TEST_F(Results, ACopiedUnitKeepsItsFieldsAndOnlyTheCountedEntries)
{
    ResultsUnitRecord source = Convoy("Empire Tamar");
    source.m_uSide = 1;
    source.m_uNation = 4;
    source.m_uDBNumber = 4;
    source.m_fLatitude = 46.5f;
    source.m_fLongitude = -11.25f;
    source.SetKillerName("U-650");
    source.m_nKillerSide = 2;
    ResultsSystemEntry engine;
    engine.m_uCategory = 3;
    engine.m_uCondition = 40;
    engine.m_uFlags = 0x11;
    source.AddSystem(engine);
    source.AddSystem(ResultsSystemEntry());
    source.m_aReserved[0].m_aValue[1] = 7;
    // The entry above was filled in directly, so the count has to be raised by hand to cover it.
    source.m_uReservedCnt = 1;

    // The target held more of everything before the copy.
    ResultsUnitRecord target = Convoy("Harlesden");
    // Five entries against the source's two: slots 2 to 4 would keep old data if the assignment
    // copied only the counted entries and cleared nothing.
    for (int i = 0; i < 5; ++i)
        target.AddSystem(engine);
    target.m_aReserved[3].m_aValue[0] = 9;
    target.m_uReservedCnt = 4;
    target = source;
    const ResultsUnitRecord constructed(source);

    // The same checks run on assignment and on copy construction, as the two could treat the slots
    // beyond the count differently.
    const ResultsUnitRecord* const copies[] = { &target, &constructed };
    for (const ResultsUnitRecord* copy : copies) {
        EXPECT_STREQ("Empire Tamar", copy->m_szName);
        EXPECT_STREQ("U-650", copy->m_szKillerName);
        EXPECT_EQ(2, copy->m_nKillerSide);
        EXPECT_EQ(source.m_uDBNumber, copy->m_uDBNumber);
        EXPECT_EQ(source.m_uTonnage, copy->m_uTonnage);
        EXPECT_EQ(1, copy->m_uSide);
        EXPECT_EQ(4, copy->m_uNation);
        EXPECT_EQ(46.5f, copy->m_fLatitude);
        ASSERT_EQ(2, copy->m_uSystemCnt);
        EXPECT_EQ(40, copy->m_aSystems[0].m_uCondition);
        EXPECT_EQ(0x11u, copy->m_aSystems[0].m_uFlags);
        EXPECT_EQ(0, copy->m_aSystems[2].m_uCondition); // the target's old entries are gone
        ASSERT_EQ(1, copy->m_uReservedCnt);
        EXPECT_EQ(7, copy->m_aReserved[0].m_aValue[1]);
        // Slot 3 held a 9 in the target and lies beyond the copied count of 1, so it has to read
        // 0.
        EXPECT_EQ(0, copy->m_aReserved[3].m_aValue[0]);
        // Written out, the copy is the source.
        auto a = std::make_unique<CResults>();
        auto b = std::make_unique<CResults>();
        a->AddUnit(source, false);
        b->AddUnit(*copy, false);
        // Comparing the files also covers written fields that are not compared one by one above.
        EXPECT_EQ(Written(*a), Written(*b));
    }
}

TEST_F(Results, AllMetAndTonnageFields)
{
    struct Case
    {
        const char* what;
        bool addUnmetPrimary;
        float merchant, warship;
        uint8_t allMetLow;
    };
    const Case cases[] = {
        { "nothing sunk, all met", false, 0.0f, 0.0f, 1 },
        { "a primary missed", true, 1234.0f, 850.25f, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = std::make_unique<CResults>();
        ResultsObjective met;
        met.m_uType = 12;
        met.m_uPrimary = 1;
        met.m_uAchieved = 1;
        r->AddObjective(met);
        ResultsObjective secondary; // a missed secondary never clears the flag
        secondary.m_uType = 12;
        r->AddObjective(secondary);
        if (c.addUnmetPrimary) {
            met.m_uAchieved = 0;
            r->AddObjective(met);
        }
        // Checked before anything is written, so AddObjective itself has to keep the flag up to
        // date.
        EXPECT_EQ(!c.addUnmetPrimary, r->m_bAllPrimaryMet);
        r->m_fMerchantTonnage = c.merchant;
        r->m_fWarshipTonnage = c.warship;
        const std::vector<uint8_t> b = Written(*r);
        Bytes t;
        t.f32(c.merchant).f32(c.warship);
        EXPECT_EQ(t.v, std::vector<uint8_t>(b.begin() + 36, b.begin() + 44));
        // With no units the objective count is at 52 and the entries start at 56. Type 12 takes
        // just the six fixed bytes, so two objectives put the flag at 68 and three at 74.
        const size_t allMet = 52 + 4 + 6 * r->m_nObjectiveCnt;
        // The flag is a big-endian 16-bit value, so its high byte stays 0 and the low byte carries
        // the answer.
        EXPECT_EQ(0, b[allMet]);
        EXPECT_EQ(c.allMetLow, b[allMet + 1]);
    }
}

TEST_F(Results, WritingReplacesAnOlderFileCompletely)
{
    const PPath folder = FolderOf(m_temp);
    auto big = std::make_unique<CResults>();
    for (int i = 0; i < 20; ++i)
        big->AddUnit(Convoy("Kingsbury Hill"), false);
    const unsigned bigSize = big->Write(folder, "Results.dat");
    auto small = std::make_unique<CResults>();
    // An empty result takes 52 + 4 + 2 + 74 + 2 = 134 bytes, against 1034 with twenty units of 45
    // bytes each. Old bytes left behind the new end would show in the file size.
    const unsigned smallSize = small->Write(folder, "Results.dat");
    ASSERT_GT(bigSize, smallSize);
    EXPECT_EQ(smallSize, FileBytes(m_temp / "Results.dat").size());
    EXPECT_EQ(Written(*small), FileBytes(m_temp / "Results.dat"));
    // Nothing but the results is left behind.
    int files = 0;
    // A helper file left over from the writing would raise the count above 1.
    for (auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(1, files);
}

TEST_F(Results, BothProgramsFindTheFileInThePlayersSimFolder)
{
    // Moves the data folder into the temporary one, so the player's own files are not touched. The
    // object has to stay in scope until the second GetFolder call has run.
    ScopedEnv data("XDG_DATA_HOME", (m_temp / "data").c_str());
    PPath folder(PPath::EmptyTag {});
    ASSERT_TRUE(CResults::GetFolder(folder));
    auto r = std::make_unique<CResults>();
    r->AddUnit(Convoy("Harlesden"), false);
    // The test makes no folder below data itself, so GetFolder or Write has to have created the
    // path by the time Write returns.
    ASSERT_GT(r->Write(folder, RESULTS_FILE_NAME), 0u);
    EXPECT_TRUE(std::filesystem::exists(m_temp / "data/kelvane/Sim/Results.dat"));
    PPath again(PPath::EmptyTag {});
    // The folder is looked up afresh instead of reusing the first path, as a separate reading
    // program would have to do.
    ASSERT_TRUE(CResults::GetFolder(again));
    auto back = std::make_unique<CResults>();
    ASSERT_TRUE(back->Read(again, RESULTS_FILE_NAME));
    EXPECT_STREQ("Harlesden", back->m_aUnits[0].m_szName);
}

TEST_F(Results, AFolderThatCannotTakeTheFileWritesNothing)
{
    // The path is set while the folder still exists and the folder is removed only afterwards, so
    // Write gets a well-formed path with nothing behind it.
    PPath folder(PPath::EmptyTag {});
    ASSERT_TRUE(folder.Set(m_temp.Path().c_str(), nullptr));
    std::filesystem::remove_all(m_temp.Path());
    auto r = std::make_unique<CResults>();
    // Write reports failure as 0; on success it returns the size of the file.
    EXPECT_EQ(0u, r->Write(folder, "Results.dat"));
}

TEST_F(Results, TheFrontEndReaderGetsBackWhatTheSimWrote)
{
    auto r = std::make_unique<CResults>();
    ResultsUnitRecord u = Convoy("Bayou Crest");
    u.m_uHealth = 0;
    u.m_uFlags = RESULTS_FLAG_KILLED;
    u.SetKillerName("U-650");
    u.m_nKillerSide = 2;
    // Neither coordinate has an exact float form, yet the check further down can ask for equality,
    // because the file keeps the float's bits and not a rounded text.
    u.m_fLongitude = -14.0102f;
    u.m_fLatitude = 45.4929f;
    ResultsSystemEntry s;
    s.m_uCategory = 1;
    s.m_uType = 3;
    s.m_uCondition = 12;
    s.m_uFlags = 0xDEADBEEF;
    u.AddSystem(s);
    r->AddUnit(u, false);
    // Added second and marked as the player's, so the index read back has to be 1.
    r->AddUnit(Convoy("U-650"), true);
    ResultsObjective o;
    o.m_uType = 5;
    o.m_uPrimary = 1;
    o.m_nParam2 = 3;
    r->AddObjective(o);
    r->m_fMerchantTonnage = 10448.0f;
    SetLossCause(4, 0, 0, nullptr);
    g_nGameState = 4;
    const PPath folder = FolderOf(m_temp);
    ASSERT_GT(r->Write(folder, "Results.dat"), 0u);

    auto back = std::make_unique<CResults>();
    ASSERT_TRUE(back->Read(folder, "Results.dat"));
    EXPECT_EQ(2, back->m_nUnitCnt);
    EXPECT_EQ(1, back->m_nPlayerIndex);
    const ResultsUnitRecord& b = back->m_aUnits[0];
    EXPECT_STREQ("Bayou Crest", b.m_szName);
    EXPECT_STREQ("U-650", b.m_szKillerName);
    EXPECT_EQ(2, b.m_nKillerSide);
    EXPECT_EQ(u.m_fLongitude, b.m_fLongitude);
    EXPECT_EQ(0x40E000u, b.m_uType);
    ASSERT_EQ(1, b.m_uSystemCnt);
    EXPECT_EQ(0xDEADBEEF, b.m_aSystems[0].m_uFlags);
    EXPECT_EQ(12, b.m_aSystems[0].m_uCondition);
    ASSERT_EQ(1, back->m_nObjectiveCnt);
    EXPECT_EQ(5, back->m_aObjectives[0].m_uType);
    EXPECT_EQ(3, back->m_aObjectives[0].m_nParam2);
    // The one primary objective was never achieved, and the reader has to bring that result back.
    EXPECT_FALSE(back->m_bAllPrimaryMet);
    EXPECT_EQ(10448.0f, back->m_fMerchantTonnage);
    EXPECT_EQ(4, back->m_Loss.m_nCause);
    EXPECT_EQ(4, back->m_nGameState);
}

TEST_F(Results, TheReaderRefusesDamagedFilesWithoutReadingPastTheirEnd)
{
    auto r = std::make_unique<CResults>();
    ResultsUnitRecord u = Convoy("Lynton Grange");
    u.AddSystem(ResultsSystemEntry());
    r->AddUnit(u, true);
    const std::vector<uint8_t> good = Written(*r);
    // The 24 fixed bytes after the header put the name length at 76. The name has 13 characters,
    // so the killer side and the empty killer name are at 90 and 91, the reserved count at 92 and
    // the system count at 94.
    const size_t entry = 52;
    const size_t nameLength = entry + 24;
    const size_t afterName = nameLength + 1 + 13;
    const size_t reservedCount = afterName + 2;
    const size_t systemCount = reservedCount + 2;

    struct Case
    {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    const float nan = std::nanf("");
    Bytes nanBits;
    nanBits.f32(nan);
    // The replacement bytes are big-endian, so 0, 0, 1, 1 is 257. Player index 1 is out of range
    // because the file holds one unit, and 64 is one more than the longest name kept. 40 systems
    // are within the limit of 96 but need 280 bytes where 89 remain, so it takes a check against
    // the end of the file to refuse them.
    const Case cases[] = {
        { "unit count 257", 44, { 0, 0, 1, 1 } },
        { "negative unit count", 44, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { "player index past the units", 48, { 0, 0, 0, 1 } },
        { "tonnage not a number", 36, nanBits.v },
        { "longitude not a number", entry + 16, nanBits.v },
        { "name of 64 characters", nameLength, { 64 } },
        { "nine reserved entries", reservedCount, { 0, 9 } },
        { "97 systems", systemCount, { 0, 97 } },
        { "systems past the end", systemCount, { 0, 40 } },
    };
    const PPath folder = FolderOf(m_temp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
        m_temp.Write("Results.dat", std::string(bad.begin(), bad.end()));
        auto back = std::make_unique<CResults>();
        // Set to a wrong count on purpose, so the 0 expected below shows that the failed Read
        // cleared it.
        back->m_nUnitCnt = 5;
        EXPECT_FALSE(back->Read(folder, "Results.dat"));
        EXPECT_EQ(0, back->m_nUnitCnt); // nothing half-read is left
    }
    // Every shortened copy is refused too.
    for (size_t n = 0; n < good.size(); ++n) {
        m_temp.Write("Results.dat", std::string(good.begin(), good.begin() + n));
        auto back = std::make_unique<CResults>();
        EXPECT_FALSE(back->Read(folder, "Results.dat")) << n << " bytes";
    }
    auto missing = std::make_unique<CResults>();
    // A file that does not exist gives the same false as a damaged one.
    EXPECT_FALSE(missing->Read(folder, "Nothing.dat"));
}

TEST_F(Results, RecordFillsFromTheWorldsFigures)
{
    struct Case
    {
        float displacement, health;
        uint16_t tons;
        uint8_t percent;
    };
    // Displacement is divided by 907.2 and the fraction dropped: 10000 / 907.2 = 11.02 gives 11.
    // 70000 tons would wrap to 4464 in 16 bits and is held at 65535, and a health below zero
    // becomes 0. Not-a-number has to be caught before the conversion, since turning it into an
    // integer is undefined.
    const Case cases[] = {
        { 0.0f, 1.0f, 0, 100 },
        { 10000.0f, 0.999f, 11, 99 }, // both toward zero
        { 59500.0f * 907.2f, 0.0f, 59500, 0 },
        { 70000.0f * 907.2f, -0.5f, 65535, 0 }, // held, not wrapped
        { std::nanf(""), std::nanf(""), 0, 0 },
    };
    for (const Case& c : cases) {
        ResultsUnitRecord u;
        u.SetTonnage(c.displacement);
        u.SetHealth(c.health);
        EXPECT_EQ(c.tons, u.m_uTonnage) << c.displacement;
        EXPECT_EQ(c.percent, u.m_uHealth) << c.health;
    }

    // 80 characters are more than the name can hold, so Reset has to clear a buffer that was
    // filled up to its limit.
    ResultsUnitRecord u = Convoy(std::string(80, 'x').c_str());
    u.m_uHealth = 3;
    u.AddSystem(ResultsSystemEntry());
    u.Reset();
    EXPECT_EQ(100, u.m_uHealth);
    EXPECT_EQ(0, u.m_uSystemCnt);
    EXPECT_EQ(0, u.m_uNation);
    // Looks at the whole buffer, because a terminator in the first byte would already make the
    // name read as empty.
    for (char ch : u.m_szName)
        EXPECT_EQ(0, ch);
}

TEST_F(Results, AircraftCountsBySideTypeAndCredit)
{
    auto r = std::make_unique<CResults>();
    struct Unit
    {
        uint8_t health, side, flags;
        uint32_t type;
    };
    const Unit units[] = {
        { 0, 1, RESULTS_FLAG_KILLED, 0xC03000 }, // bomber shot down by the player
        { 0, 1, 0, 0xC03000 }, // lost otherwise
        { 0, 1, RESULTS_FLAG_PLAYER_CREDIT, 0xC01000 },
        { 40, 1, RESULTS_FLAG_DAMAGED, 0xC03000 }, // still flying
        { 0, 2, RESULTS_FLAG_KILLED, 0xC03000 }, // the other side
        { 0, 1, RESULTS_FLAG_KILLED, 0x40E000 }, // a ship
    };
    for (const Unit& x : units) {
        ResultsUnitRecord u;
        u.m_uHealth = x.health;
        u.m_uSide = x.side;
        u.m_uFlags = x.flags;
        u.m_uType = x.type;
        // The category is the type without its low 22 bits: 0xC03000 gives 0xC00000 and 0x40E000
        // gives 0x400000.
        u.m_uCategory = x.type & ~0x3FFFFFu;
        r->AddUnit(u, false);
    }
    struct Case
    {
        int side;
        uint32_t code;
        bool byPlayer;
        int expected;
    };
    // Units count only when their health is 0. The code 0xC00000 stands for aircraft of whatever
    // type: side 1 lost three, two of them to the player, one through the killed flag and one
    // through the credit flag. A full code narrows this: of two lost 0xC03000 the player has one.
    const Case cases[] = {
        { 1, 0xC00000, false, 3 },
        { 1, 0xC00000, true, 2 },
        { 1, 0xC03000, false, 2 },
        { 1, 0xC03000, true, 1 },
        { 2, 0xC03000, true, 1 },
        { 1, 0xC07000, false, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, r->AircraftTypeCount(c.side, c.code, c.byPlayer)) << std::hex << c.code;
    // A ship's code is a fault of the caller, unlike 0xC07000 above, an aircraft code that simply
    // matches no unit and gives 0.
    EXPECT_FATAL(r->AircraftTypeCount(1, 0x40E000, false), "Unexpected aircraft type in AircraftTypeCount");
}

TEST_F(Results, FullTablesAreInternalFaults)
{
    auto r = std::make_unique<CResults>();
    // Unit 7 is marked as the player's, and the unmarked units after it must not move the index.
    // Filling a table right up to its limit has to succeed; the fault comes with the one entry
    // more.
    for (int i = 0; i < RESULTS_UNIT_MAX; ++i)
        r->AddUnit(ResultsUnitRecord(), i == 7);
    EXPECT_EQ(7, r->m_nPlayerIndex);
    EXPECT_FATAL(r->AddUnit(ResultsUnitRecord(), false), "m_nUnitCnt >= WORLD_UNIT_MAX");
    for (int i = 0; i < SIM_OBJECTIVE_MAX; ++i)
        r->AddObjective(ResultsObjective());
    EXPECT_FATAL(r->AddObjective(ResultsObjective()), "m_nObjectiveCnt >= SIM_OBJECTIVE_MAX");
    ResultsUnitRecord u;
    for (int i = 0; i < RESULTS_SYSTEM_MAX; ++i)
        u.AddSystem(ResultsSystemEntry());
    EXPECT_FATAL(u.AddSystem(ResultsSystemEntry()), "m_uSystemCnt >= RESULTS_SYSTEM_MAX");
}

TEST_F(Results, LossCauseKeepsWhatALaterCallLeavesOut)
{
    SetLossCause(1, 12, 0x402000, "HMS Meadowsweet");
    // A zero detail, a zero type and a null name count as not given and leave the earlier values
    // in place, while the cause is replaced. A caller that wants the old details gone has to call
    // ResetLossCause first.
    SetLossCause(5, 0, 0, nullptr);
    int32_t cause = 0;
    uint16_t detail = 0;
    uint32_t type = 0;
    // No size is passed to GetLossCause, so the buffer is given the full RESULTS_NAME_LENGTH.
    char name[RESULTS_NAME_LENGTH];
    GetLossCause(&cause, &detail, &type, name);
    EXPECT_EQ(5, cause);
    EXPECT_EQ(12, detail);
    EXPECT_EQ(0x402000u, type);
    EXPECT_STREQ("HMS Meadowsweet", name);

    // States 3, 4 and 5 count as lost; the range also takes in the neighbours 2 and 6, where an
    // off-by-one in the limits would show.
    for (int state = 0; state <= 8; ++state) {
        g_nGameState = state;
        EXPECT_EQ(state >= 3 && state <= 5, IsBoatLost()) << state;
    }
}

TEST_F(Results, ASystemEntryTakesTheSystemsFigures)
{
    struct Case
    {
        float condition;
        uint8_t percent;
    };
    // The fraction is dropped, not rounded: 0.759 gives 75 and not 76.
    const Case cases[] = { { 1.0f, 100 }, { 0.759f, 75 }, { 0.2f, 20 }, { 0.0f, 0 } };
    for (const Case& c : cases) {
        SSystem system(SYSTEM_CAT_WEAPON, 0x1A5, nullptr);
        system.SetCondition(c.condition);
        system.SetFlags(0x80000004u);
        ResultsSystemEntry e;
        e.Set(system);
        EXPECT_EQ(SYSTEM_CAT_WEAPON, e.m_uCategory);
        EXPECT_EQ(0xA5, e.m_uType); // the byte the file has room for
        EXPECT_EQ(c.percent, e.m_uCondition) << c.condition;
        // Compared with the system's own value, so bits the system holds beyond the two set here
        // are expected in the entry as well.
        EXPECT_EQ(system.GetFlags(), e.m_uFlags);
        EXPECT_TRUE(e.m_uFlags & 0x80000004u);
    }
}
