/*
 * Tests how a radio log stamps, stores, saves and reloads messages in its two lists, received and
 * sent. Messages are built on the heap, handed to a log and read back through the log's own list
 * pointers. For saving and loading, a small adapter passes the log to the state-block helper,
 * which turns it into a byte vector or feeds one back in. The tests read and patch those bytes at
 * hand-computed offsets, so a change to the record layout means changing the offsets here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/game/CRadioMsg.h"
#include "support/StateBlockFiles.h"

namespace {

// The radio block alone, as the state-block helper takes it.
struct RadioBlock
{
    // Held by reference, so a load through the block changes the test's own log, which has to
    // outlive the block.
    CRadioLog& log;
    int Save(PFile* f) { return log.SaveMessages(f); }
    int Load(PFile* f) { return log.LoadMessages(f); }
};

// The caller passes the pointer on to AddToList and does not delete it. The seconds are fixed at
// 17, which the stamp does not show but the reload test checks.
CRadioMsg* Logged(const char* text, const char* name, int h, int m, int kind = 0)
{
    auto* msg = new CRadioMsg(text, name);
    msg->m_nHours = h;
    msg->m_nMinutes = m;
    msg->m_nSeconds = 17;
    msg->m_nKind = kind;
    return msg;
}

// Reads four bytes as a big-endian word: 00 00 00 15 gives 21. The bytes are widened to uint32_t
// before the shift, because a byte promoted to int could run into the sign bit. No bound is
// checked, so at + 3 has to lie inside the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

// Inverse of Word, overwriting in place without changing the size: 129 goes in as 00 00 00 81.
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)(v >> 24);
    b[at + 1] = (uint8_t)(v >> 16);
    b[at + 2] = (uint8_t)(v >> 8);
    b[at + 3] = (uint8_t)v;
}

class RadioLog : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // TearDown also runs after an assertion has ended a test early, so the lists are emptied
        // in that case too.
        m_log.Clear();
        m_other.Clear();
    }
    CRadioLog m_log;
    CRadioLog m_other;
    kvtest::StateBlockFiles m_files;
};

} // namespace

TEST_F(RadioLog, LoggingPutsTheTimeInFrontAndCutsTheText)
{
    // The result is the message's place in its own list, counted from 0: the second received
    // message gives 1, the first sent one 0 again.
    EXPECT_EQ(0, m_log.AddToList(Logged("Convoy sighted", "C1", 12, 30), false));
    EXPECT_EQ(1, m_log.AddToList(Logged("Second", "", 7, 5), false));
    EXPECT_EQ(0, m_log.AddToList(Logged("Weather", "", 0, 0, 0), true));
    EXPECT_STREQ("12:30 Convoy sighted", m_log.m_pReceived->m_szText);
    EXPECT_STREQ("07:05 Second", m_log.m_pReceived->m_pNext->m_szText);
    EXPECT_EQ(2, m_log.m_nReceivedCnt);
    EXPECT_EQ(1, m_log.m_nSentCnt);

    // A full text keeps its first 120 characters behind the time.
    const std::string longText(127, 'x');
    // A null name is accepted. The stamp takes 6 characters, so 126 remain of the 133 that the
    // whole text would need.
    m_log.AddToList(Logged(longText.c_str(), nullptr, 23, 59), true);
    const char* stamped = m_log.m_pSent->m_pNext->m_szText;
    EXPECT_EQ(6u + 120u, std::strlen(stamped));
    EXPECT_EQ(0, std::strncmp(stamped, "23:59 xxx", 9));
}

// Text length, the text, name 32, kind, three time words, parameter count,
// then each parameter's length and text.
TEST_F(RadioLog, ARecordIsItsTextAndFixedFieldsAndParameters)
{
    CRadioMsg* m = Logged("Convoy sighted", "Convoy", 12, 30);
    m->AddParameter("AB");
    m_log.AddToList(m, false);
    // The text has 20 characters, 21 bytes with its terminator. The fixed part is 4 + 21 + 32 + 4
    // + 12 + 4 = 77, and the parameter AB adds 4 + 3 to make 84.
    EXPECT_EQ(84, CRadioLog::RecordSize(m));

    int size = 0;
    RadioBlock block { m_log };
    const std::vector<uint8_t> bytes = m_files.Save(block, &size);
    EXPECT_EQ(84, size) << "the three counters are not counted";
    // The 12 extra bytes are the page, the received count and the sent count, one word each.
    ASSERT_EQ(12u + 84u, bytes.size());
    EXPECT_EQ(0u, Word(bytes, 0));
    EXPECT_EQ(1u, Word(bytes, 4));
    EXPECT_EQ(21u, Word(bytes, 8));
    EXPECT_EQ(std::string("12:30 Convoy sighted"), std::string((const char*)&bytes[12]));
    // The text starts at 12 and takes 21 bytes, which puts the name at 33. After its 32 bytes come
    // the kind at 65, the hour at 69, the minute at 73 and the parameter count at 81.
    EXPECT_EQ(std::string("Convoy"), std::string((const char*)&bytes[33]));
    EXPECT_EQ(12u, Word(bytes, 33 + 32 + 4));
    EXPECT_EQ(30u, Word(bytes, 33 + 32 + 8));
    EXPECT_EQ(1u, Word(bytes, 33 + 32 + 16));
    EXPECT_EQ(3u, Word(bytes, 33 + 32 + 20));
    EXPECT_EQ(std::string("AB"), std::string((const char*)&bytes[33 + 32 + 24]));
    EXPECT_EQ(0u, Word(bytes, bytes.size() - 4)) << "no sent messages";
}

TEST_F(RadioLog, ThreeReceivedAndTwoSentComeBackWithThePage)
{
    CRadioMsg* orders = Logged("Patrol orders", "Patrol", 9, 30);
    orders->AddParameter("Alpha");
    orders->AddParameter("12");
    m_log.AddToList(orders, false);
    m_log.AddToList(Logged("Convoy reported", "Convoy", 10, 0), false);
    m_log.AddToList(Logged("Return to base", "", 11, 45), false);
    m_log.AddToList(Logged("Weather report", "", 10, 5, 0), true);
    m_log.AddToList(Logged("Contact report", "", 10, 6, 1), true);
    m_log.m_nPage = 1;
    RadioBlock block { m_log };
    int written = 0;
    const std::vector<uint8_t> bytes = m_files.Save(block, &written);

    // Into a log with lists of its own: they are replaced.
    m_other.AddToList(Logged("Stale", "", 1, 1), false);
    RadioBlock into { m_other };
    // Starts as true, so the assertion below passes only if Load clears it.
    bool failed = true;
    EXPECT_EQ(written, m_files.Load(into, bytes, &failed));
    ASSERT_FALSE(failed);
    EXPECT_EQ(1, m_other.m_nPage);
    ASSERT_EQ(3, m_other.m_nReceivedCnt);
    ASSERT_EQ(2, m_other.m_nSentCnt);
    const CRadioMsg* first = m_other.m_pReceived;
    // The stamp is part of the saved text, so loading must not put a second one in front.
    EXPECT_STREQ("09:30 Patrol orders", first->m_szText);
    EXPECT_STREQ("Patrol", first->m_szName);
    ASSERT_EQ(2, first->m_nParamCnt);
    EXPECT_STREQ("Alpha", first->m_pParams->m_szText);
    EXPECT_STREQ("12", first->m_pParams->m_pNext->m_szText);
    EXPECT_STREQ("11:45 Return to base", first->m_pNext->m_pNext->m_szText);
    EXPECT_EQ(nullptr, first->m_pNext->m_pNext->m_pNext);
    EXPECT_STREQ("10:06 Contact report", m_other.m_pSent->m_pNext->m_szText);
    EXPECT_EQ(1, m_other.m_pSent->m_pNext->m_nKind);
    EXPECT_EQ(17, m_other.m_pSent->m_nSeconds);
    // Saved again, the same bytes.
    EXPECT_TRUE(m_files.Save(into) == bytes);
}

TEST_F(RadioLog, DamagedBlocksAreRefusedAndTheListsKept)
{
    CRadioMsg* m = Logged("Convoy sighted", "Convoy", 12, 30);
    m->AddParameter("AB");
    m_log.AddToList(m, false);
    m_log.AddToList(Logged("Weather", "", 1, 2), true);
    RadioBlock block { m_log };
    const std::vector<uint8_t> good = m_files.Save(block);
    // Offsets in the first record (at 12): text length, text, parameter
    // count, parameter length, parameter text.
    constexpr size_t TEXT_LENGTH = 8;
    constexpr size_t TEXT = 12;
    // 12 + 21 + 32 + 16 = 81: the kind and the three time words make up the last 16 bytes before
    // the parameter count.
    constexpr size_t PARAMS = 12 + 21 + 32 + 16;
    constexpr size_t PARAM_LENGTH = PARAMS + 4;
    const size_t sentCount = 12 + 84;
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t word; // put as a word at 'at'; with byte set, one byte
        bool byte;
        size_t cut; // bytes kept, 0 = all
    };
    // The terminator cases overwrite the last byte of the text, index 20, and of AB, index 2.
    // 0xFFFFFFFF is -1 as a signed count, which a check of the upper limit alone would let
    // through.
    const Case cases[] = {
        { "page 2", 0, 2, false, 0 },
        { "received count beyond the bytes", 4, 3, false, 0 },
        { "huge received count", 4, 0x7FFFFFFF, false, 0 },
        { "text length 0", TEXT_LENGTH, 0, false, 0 },
        { "text length 129", TEXT_LENGTH, 129, false, 0 },
        { "text without its terminator", TEXT + 20, 'x', true, 0 },
        { "five parameters", PARAMS, 5, false, 0 },
        { "negative parameter count", PARAMS, 0xFFFFFFFF, false, 0 },
        { "parameter length 0", PARAM_LENGTH, 0, false, 0 },
        { "parameter length 257", PARAM_LENGTH, 257, false, 0 },
        { "parameter without its terminator", PARAM_LENGTH + 4 + 2, 'C', true, 0 },
        { "sent count beyond the bytes", sentCount, 2, false, 0 },
        { "block cut in the sent record", 0, 0, false, good.size() - 5 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        // A cut wins over the other fields, so the zero offset and word of that entry are not
        // used.
        if (c.cut)
            bad.resize(c.cut);
        else if (c.byte)
            bad[c.at] = (uint8_t)c.word;
        else
            PutWord(bad, c.at, c.word);
        // m_other serves all cases, so it is put back to one known message before each load.
        m_other.Clear();
        m_other.AddToList(Logged("Kept", "", 3, 4), false);
        RadioBlock into { m_other };
        bool failed = false;
        std::string error;
        m_files.Load(into, bad, &failed, &error);
        EXPECT_TRUE(failed) << c.what;
        // For the cut block only the failure is checked, not the wording of the error.
        if (!c.cut) {
            EXPECT_NE(std::string::npos, error.find("radio")) << c.what << ": " << error;
        }
        ASSERT_EQ(1, m_other.m_nReceivedCnt) << c.what;
        EXPECT_STREQ("03:04 Kept", m_other.m_pReceived->m_szText) << c.what;
        EXPECT_EQ(0, m_other.m_nSentCnt) << c.what;
    }
}
