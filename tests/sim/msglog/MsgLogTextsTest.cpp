/*
 * Checks the text side of the message log without a display: canned formats, positions, bearings,
 * name lookups and the splitting of a saved log. The canned tests build a full list of texts,
 * change some entries and install it with Use; from then on the lookups read that global set until
 * TearDown resets it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/UStringList.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "support/ExpectFatal.h"

namespace {

// A canned list whose text n is "t<n>" with its arguments, unless a test
// gives it another.
class CannedTexts : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int n = 0; n < 233; ++n) {
            std::string text = "t" + std::to_string(n);
            // Each letter stands for one argument, "s" for a text and otherwise a number, while
            // "?" gets no field. Text 113, given a name and two numbers, becomes "t113 %s %d %d".
            for (const char* a = CannedArguments(n); *a; ++a)
                if (*a != '?')
                    text += *a == 's' ? " %s" : " %d";
            m_list.Add(text.c_str());
        }
    }
    void TearDown() override { ResetCannedTexts(); }
    // Kept out of SetUp so that a test can change the list first. The result counts the texts that
    // were refused and replaced.
    void Use() { m_replaced = SetCannedTexts(m_list); }

    UStringList m_list;
    int32_t m_replaced = 0;
};

// Longitude comes first. The sign shows only in the letter, so -0.5 reads 0 degrees 30 S, and zero
// counts as east and north.
TEST(MsgLogFormat, PositionsInDegreesAndMinutes)
{
    struct Case
    {
        float lon, lat;
        // The strings are split after the degree byte because a hex escape would take the digits
        // that follow as its own.
        const char* text;
    } cases[] = {
        { -5.5f, 48.25f,
            "5\xB0"
            "30'W,48\xB0"
            "15'N" },
        { 12.0f, -0.5f,
            "12\xB0"
            "0'E,0\xB0"
            "30'S" },
        { 0.0f, 0.0f,
            "0\xB0"
            "0'E,0\xB0"
            "0'N" },
    };
    for (const Case& c : cases) {
        char text[64];
        FormatPosition(c.lon, c.lat, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(MsgLogFormat, BearingsRoundToFiveDegreesAndNeverReach360)
{
    struct Case
    {
        float degrees;
        int32_t reported;
    } cases[] = { { 357.6f, 0 }, { 2.4f, 0 }, { 2.6f, 5 }, { 92.5f, 95 }, { 352.4f, 350 }, { NAN, 0 } };
    // The function takes radians. 357.6 rounds to 360, which is reported as 0; the half at 92.5
    // goes up to 95, and a NaN gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(BearingDegrees(c.degrees * 3.141593f / 180.0f), c.reported) << c.degrees;
}

TEST_F(CannedTexts, FormatsAreCheckedAgainstTheirArguments)
{
    m_list.Set(61, "%s at %d");
    m_list.Set(91, "Surfaced");
    m_list.Set(113, "%s %d, %d");
    m_list.Set(223, "Resupplied");
    m_list.Set(224, "%.999999999d taken aboard"); // a field no line can hold
    m_list.Set(89, "Depth %0000970987798d m"); // nor here
    m_list.Set(62, "Screws at %s"); // a text where a number belongs
    m_list.Set(88, "Course %f"); // a float the log never hands
    m_list.Set(93, "Radio %s"); // an argument the text does not get
    m_list.Set(116, "%s collided"); // one argument short
    Use();
    // Texts 224, 89, 62, 88, 93 and 116 do not fit their arguments. A replaced text prints its
    // number in brackets and then the arguments, so nothing handed to it is lost.
    EXPECT_EQ(m_replaced, 6);
    char text[CANNED_TEXT_LENGTH];
    FormatCanned(text, sizeof text, 62, 45);
    EXPECT_STREQ(text, "[62] 45");
    FormatCanned(text, sizeof text, 116, "U-47", "HMS Hood");
    EXPECT_STREQ(text, "[116] U-47 HMS Hood");
    FormatCanned(text, sizeof text, 224, 3);
    EXPECT_STREQ(text, "[224] 3");
    FormatCanned(text, sizeof text, 93);
    EXPECT_STREQ(text, "[93]");
    FormatCanned(text, sizeof text, 113, "October", 15, 1943);
    EXPECT_STREQ(text, "October 15, 1943");
    // A missing number gives nothing.
    EXPECT_EQ(FormatCanned(text, sizeof text, 400, 1), 0);
    EXPECT_STREQ(text, "");
}

// Text 1 stands in for what is not recognised. "Netherl" is enough for a match and "Nether" is
// not, and USSR must not be taken for the USA by its first two letters.
TEST_F(CannedTexts, NationsByTheirLeadingLetters)
{
    Use();
    struct Case
    {
        const char* name;
        int32_t text;
    } cases[] = { { "USA", 173 }, { "USSR", 185 }, { "us navy", 173 }, { "Netherl", 179 },
        { "Netherlands East Indies", 179 }, { "Nether", 1 }, { "Canada", 232 }, { "Brazil", 231 },
        { "Atlantis", 1 }, { "", 1 } };
    for (const Case& c : cases)
        EXPECT_STREQ(NationTextOfName(c.name), CannedText(c.text)) << c.name;
    EXPECT_STREQ(UnitTypeText(0x40E000), CannedText(8 + 14));
    EXPECT_STREQ(UnitTypeText(0x1C01000), CannedText(53));
    EXPECT_STREQ(UnitTypeText(0x2C01000), CannedText(1));
    EXPECT_STREQ(CategoryText(0x400000), CannedText(11));
    EXPECT_STREQ(CategoryText(0x123), CannedText(1));
    EXPECT_STREQ(SubSystemName(2), CannedText(135));
    EXPECT_FATAL(SubSystemName(1), "eSys < SUB_SYS_DIESEL_PORT");
}

// A line over 255 characters loses its rest instead of wrapping, a zero byte ends the stored text
// early, and empty lines count. A final line end opens no further line.
TEST(MsgLogFile, LinesAreCutAndBounded)
{
    struct Case
    {
        std::string text;
        int32_t count;
        size_t firstLength;
    } cases[] = {
        { "14:20  Ahead full.\r\n14:21  Diesels started.\r\n", 2, 18 },
        { std::string(300, 'x') + "\n" + "y", 2, 255 },
        { std::string("a\0b\nc", 5), 2, 1 },
        { "", 0, 0 },
        { "\n\n\n", 3, 0 },
    };
    for (const Case& c : cases) {
        UStringList lines;
        EXPECT_EQ(CMsgLog::ParseLogText(c.text.data(), c.text.size(), lines), c.count);
        if (c.count > 0) {
            EXPECT_EQ(std::string(lines.GetString(0)).size(), c.firstLength);
        }
    }
    std::string many(MSG_LOG_FILE_LINES + 10, '\n');
    UStringList lines;
    EXPECT_EQ(CMsgLog::ParseLogText(many.data(), many.size(), lines), MSG_LOG_FILE_LINES);
}

} // namespace
