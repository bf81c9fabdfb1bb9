/*
 * Saves the game part of a world to bytes, loads it back and checks the kill ledger in it, both by
 * byte offset and through the world's own lookups. GamePart narrows the world to that part so that
 * the state-block helper can drive it. Entries come in two kinds: one tied to a unit in the world,
 * saved by its ID, and one for a unit that has left, which carries a results record instead.
 * Damaged bytes must be reported as failed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "sim/CKV2World.h"
#include "sim/CResults.h"
#include "support/GameWorldFixture.h"
#include "support/StateBlockFiles.h"

namespace {

// The game part alone, as Save and Load of the state-block helper take it.
struct GamePart
{
    CKV2World& world;
    int Save(PFile* f) { return world.SaveGamePart(f); }
    int Load(PFile* f) { return world.LoadGamePart(f); }
};

class SavedGame : public kvtest::GameWorld
{
protected:
    // Builds the entry of a merchant ship the player sank and that is no longer in the world: no
    // unit is set, and the record holds what is left of it. The entry and its record are made with
    // new and go to AddUnitResult; the tests do not free them. Tonnage is stored times 907.2, so
    // 5000 tons become 4,536,000.
    UnitResultRecord* LeftUnitEntry(const char* name, float tons)
    {
        auto* entry = new UnitResultRecord;
        entry->m_uType = UNIT_TYPE_MERCHANT;
        entry->m_nSide = 1;
        entry->m_uFlags = LEDGER_HIT_A | LEDGER_KILLED_BY_PLAYER;
        entry->m_fDamage = 1.0f;
        entry->m_fHealth = 0.0f;
        entry->m_pRecord = new ResultsUnitRecord;
        entry->m_pRecord->SetName(name);
        entry->m_pRecord->SetHealth(0.0f);
        entry->m_pRecord->m_uSide = 1;
        entry->m_pRecord->m_uCategory = UNIT_CAT_SHIP;
        entry->m_pRecord->m_uType = UNIT_TYPE_MERCHANT;
        entry->m_pRecord->m_uFlags = RESULTS_FLAG_KILLED;
        entry->m_pRecord->SetTonnage(tons * 907.2f);
        return entry;
    }
    static uint32_t Word(const std::vector<uint8_t>& b, size_t at)
    {
        // High byte first: 00 00 00 07 reads as 7. The casts come before the shifts because a byte
        // of 0x80 or more, promoted to int, would reach the sign bit.
        return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
    }

    kvtest::StateBlockFiles m_files;
};

// Title, the four station blocks, the radio room's three words.
constexpr size_t LEDGER_COUNT_AT = 128 + 13 + 12 + 12 + 13 + 12;

} // namespace

TEST_F(SavedGame, EmptyLedgerIsTheCountZeroBehindTheStationsBlocks)
{
    std::snprintf(m_pWorld->m_szTitle, sizeof m_pWorld->m_szTitle, "Convoy");
    GamePart part { *m_pWorld };
    int size = 0;
    const std::vector<uint8_t> bytes = m_files.Save(part, &size);
    // The title's 128 bytes, 50 for the stations and 12 for the radio room put the count at 190,
    // so an empty ledger ends at 194.
    ASSERT_EQ(bytes.size(), LEDGER_COUNT_AT + 4);
    EXPECT_EQ(size, (int)bytes.size());
    EXPECT_EQ(std::string((const char*)bytes.data()), "Convoy");
    // Zero behind the title and in every stand-in block.
    for (size_t i = 6; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(SavedGame, ALeftUnitsEntryComesBackAndStillCountsItsTonnage)
{
    SUnit* boat = AddPlayer(2);
    SUnit* escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    m_pWorld->RecordHit(escort, LEDGER_HIT_B, 0.25f);
    m_pWorld->AddUnitResult(LeftUnitEntry("Empire Tamar", 5000.0f));
    GamePart part { *m_pWorld };
    const std::vector<uint8_t> bytes = m_files.Save(part);
    ASSERT_EQ(Word(bytes, LEDGER_COUNT_AT), 2u);
    EXPECT_EQ(Word(bytes, LEDGER_COUNT_AT + 4), 7u);
    // The escort's entry has no record and takes 22 bytes, so the second entry starts at 190 + 4 +
    // 22 = 216.
    const size_t second = LEDGER_COUNT_AT + 4 + 22;
    EXPECT_EQ(Word(bytes, second), 0xFFFFFFFFu);
    EXPECT_EQ(bytes[second + 8], 1); // the side's low byte
    EXPECT_EQ(bytes[second + 21], 1); // a record follows

    // Into a world that has a ledger of its own: it is replaced.
    TearDown();
    SetUp();
    boat = AddPlayer(2);
    (void)boat;
    escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    SUnit* stranger = Add(UNIT_TYPE_MERCHANT, 9, "Stranger", 1, 100.0f);
    m_pWorld->RecordHit(stranger, LEDGER_HIT_A, 0.1f);
    // A new GamePart, since the first one still refers to the world from before TearDown.
    GamePart again { *m_pWorld };
    bool failed = true;
    EXPECT_EQ(m_files.Load(again, bytes, &failed), (int)bytes.size());
    ASSERT_FALSE(failed);
    const UnitResultRecord* first = m_pWorld->GetFirstUnitResult();
    ASSERT_NE(first, nullptr);
    // The saved ID 7 is resolved to the new world's escort, not to the unit that was saved.
    EXPECT_EQ(first->m_pUnit, escort);
    EXPECT_EQ(first->m_uFlags, LEDGER_HIT_B);
    EXPECT_FLOAT_EQ(first->m_fDamage, 0.25f);
    ASSERT_NE(first->m_pNext, nullptr);
    EXPECT_EQ(first->m_pNext->m_pUnit, nullptr);
    EXPECT_EQ(first->m_pNext->m_nSide, 1);
    ASSERT_NE(first->m_pNext->m_pRecord, nullptr);
    EXPECT_STREQ(first->m_pNext->m_pRecord->m_szName, "Empire Tamar");
    EXPECT_EQ(first->m_pNext->m_pNext, nullptr);
    EXPECT_EQ(m_pWorld->FindUnitResult(stranger), nullptr);

    WWIISObjective& o = m_pWorld->m_aObjectives[m_pWorld->m_nObjectiveCnt++];
    o.m_nKind = OBJECTIVE_TONNAGE_CARGO;
    o.m_bPrimary = true;
    o.m_pUnit.SetFloat(5000.0f);
    TempFolder data;
    ScopedEnv env("XDG_DATA_HOME", data.Path().c_str());
    m_pWorld->EvaluateObjectives(0, true);
    // The goal of 5000 is met by the loaded record alone, as its entry has no unit to ask for a
    // tonnage.
    EXPECT_FLOAT_EQ(m_pWorld->GetResults()->m_fMerchantTonnage, 5000.0f);
    EXPECT_EQ(m_pWorld->GetResults()->m_aObjectives[0].m_uAchieved, 1);

    // Saved again, the part is the same bytes.
    GamePart third { *m_pWorld };
    EXPECT_TRUE(m_files.Save(third) == bytes);
}

TEST_F(SavedGame, DamagedGamePartsAreRefused)
{
    m_pWorld->AddUnitResult(LeftUnitEntry("Empire Tamar", 5000.0f));
    GamePart part { *m_pWorld };
    const std::vector<uint8_t> good = m_files.Save(part);
    const size_t entry = LEDGER_COUNT_AT + 4;
    struct Case
    {
        const char* what;
        size_t at;
        uint8_t value;
        size_t cut; // bytes kept, 0 = all
    };
    // With one entry, at 194, the rows hit its record byte at 215, the first byte of its damage at
    // 207, and the count, which becomes 0x7F000001. Offset 185 is the low byte of the radio room's
    // second word.
    const Case cases[] = {
        { "has-record byte 2", entry + 21, 2, 0 },
        { "ledger count beyond the bytes", LEDGER_COUNT_AT, 0x7F, 0 },
        { "record cut short", 0, 0, good.size() - 3 },
        { "ledger damage not a number", entry + 13, 0x7F, 0 },
        { "radio room messages beyond the block", 128 + 50 + 7, 9, 0 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.cut)
            bad.resize(c.cut);
        else
            bad[c.at] = c.value;
        // The saved damage 1.0 is 3F 80 00 00; 0x7F in the first byte alone would make it
        // infinity, so the second byte changes too.
        if (std::strcmp(c.what, "ledger damage not a number") == 0)
            bad[c.at + 1] = 0xC0; // 0x7FC0...: a quiet NaN
        GamePart into { *m_pWorld };
        bool failed = false;
        m_files.Load(into, bad, &failed);
        EXPECT_TRUE(failed) << c.what;
    }
}

// This goes through the world's own Load, which reads the tag first. Zeros pad the bytes to 400,
// so the load does not stop for want of data, and the ledger already there must survive.
TEST_F(SavedGame, AForeignTagLoadsNothing)
{
    std::vector<uint8_t> bytes = { 'K', 'V', '2', '0', '0', '0' };
    bytes.resize(400, 0);
    m_pWorld->AddUnitResult(LeftUnitEntry("Kept", 100.0f));
    bool failed = false;
    EXPECT_EQ(m_files.Load(*m_pWorld, bytes, &failed), WORLD_SAVE_TAG_LENGTH);
    EXPECT_NE(m_pWorld->GetFirstUnitResult(), nullptr);
}
