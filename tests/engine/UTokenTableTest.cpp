/*
 * Exercises a fixed-size string table that keeps its tokens sorted without regard to case and
 * finds them by binary search. Each test builds its own table, fills it through Add or Load, and
 * reads it back by token or entry by entry. Adding, loading and looking up share one set of rules,
 * so a duplicate is fatal whether it comes from code or from a file. Misuse is checked by matching
 * the text of the fatal error.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/UString.h"
#include "engine/UTokenTable.h"
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"

namespace {

// Filled entries must lie together from index 0, since the walk stops at the first null token.
// GetMax is tested first so that a full table is not read past its end.
std::vector<std::string> Tokens(const UTokenTable& table)
{
    std::vector<std::string> out;
    for (int i = 0; i < table.GetMax() && table.GetEntry(i).token; ++i)
        out.push_back(table.GetEntry(i).token);
    return out;
}

} // namespace

TEST(UTokenTable, FindsTokensInAnyCase)
{
    UTokenTable table(8);
    table.Add("b", "bee");
    table.Add("D", "dee");
    table.Add("a", "ay");
    // Plain byte order would put "D" before "a"; this order shows that sorting ignores case while
    // the stored spelling stays.
    EXPECT_EQ(Tokens(table), (std::vector<std::string> { "a", "b", "D" }));
    EXPECT_STREQ(table.GetText("A", false), "ay");
    EXPECT_STREQ(table.GetText("B", false), "bee");
    EXPECT_STREQ(table.GetText("d", false), "dee");
    EXPECT_EQ(table.Find("E", false), -1);
    EXPECT_EQ(table.GetText("E", false), nullptr);
    EXPECT_EQ(table.GetText("", false), nullptr);
    EXPECT_EQ(table.GetText(nullptr, false), nullptr);
}

TEST(UTokenTable, EveryTokenIsFoundAtEverySizeAndFill)
{
    // The search probes the whole power-of-two table, empty entries counting as
    // greater than every token; check it against every fill level.
    for (int size : { 1, 2, 4, 8, 16, 64 }) {
        for (int fill = 0; fill <= size; ++fill) {
            SCOPED_TRACE("size " + std::to_string(size) + " fill " + std::to_string(fill));
            UTokenTable table(size);
            std::vector<std::string> names;
            // 101 is prime, so the remainders differ for each i below 101: T100, T137, T174, T110
            // and so on. All have three digits, which keeps the byte order of std::sort equal to
            // the table's order.
            for (int i = 0; i < fill; ++i)
                names.push_back("T" + std::to_string((i * 37) % 101 + 100)); // unsorted, unique
            for (const std::string& n : names)
                table.Add(n.c_str(), ("text of " + n).c_str());
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(Tokens(table), sorted);
            for (const std::string& n : names) {
                std::string lower = n;
                lower[0] = 't';
                EXPECT_EQ(table.GetText(lower.c_str(), false), "text of " + n);
            }
            // Below, between and above every entry: absent.
            for (const char* absent : { "A", "T1005", "T999", "ZZZ" })
                EXPECT_EQ(table.Find(absent, false), -1) << absent;
        }
    }
}

TEST(UTokenTable, TableSizeMustBeAPowerOfTwo)
{
    for (int bad : { 0, 6, -4, 12 }) {
        SCOPED_TRACE(bad);
        EXPECT_FATAL(UTokenTable table(bad), "iMax != 1");
    }
    // 1 is the smallest power of two, so a table of one entry is valid.
    UTokenTable one(1);
    one.Add("only", "1");
    EXPECT_STREQ(one.GetText("ONLY", false), "1");
}

TEST(UTokenTable, DuplicatesOverflowAndInsistAreFatal)
{
    UTokenTable table(2);
    table.Add("x", "1");
    EXPECT_FATAL(table.Add("X", "2"), "Duplicate token in table: X");
    table.Add("y", "2");
    // With x and y in both slots, "a" would go before them and "z" after them; a full table must
    // refuse either.
    EXPECT_FATAL(table.Add("a", "3"), "iSlot == nListMax");
    EXPECT_FATAL(table.Add("z", "3"), "iSlot == nListMax");
    // The second argument decides about a missing token: true makes it fatal, false gives null.
    EXPECT_FATAL(table.GetText("nope", true), "nope not found in string table");
    EXPECT_STREQ(table.GetText("y", true), "2");
}

TEST(UTokenTable, LoadReadsTokenAndTextLines)
{
    kvtest::ScratchFolder folder;
    // The comment and the blank line must add no entry, which leaves four. The first bar alone
    // separates token from text, and blanks around it belong to the strings.
    folder.Write("Sim.stb",
        "; the sim's texts\r\n"
        "\r\n"
        "MSG_DIVE|Alarm! Dive!\r\n"
        "EMPTY|\r\n"
        "PIPES|a|b|c\r\n"
        " SPACED | both sides \r\n");
    UTokenTable table(16);
    EXPECT_TRUE(table.Load(folder.Path(), "Sim.stb"));
    EXPECT_STREQ(table.GetText("msg_dive", false), "Alarm! Dive!");
    EXPECT_STREQ(table.GetText("EMPTY", false), "");
    EXPECT_STREQ(table.GetText("PIPES", false), "a|b|c");
    EXPECT_STREQ(table.GetText(" SPACED ", false), " both sides ");
    EXPECT_EQ(Tokens(table).size(), 4u);

    UTokenTable untouched(4);
    // A missing file is an ordinary false result, unlike a malformed one.
    EXPECT_FALSE(untouched.Load(folder.Path(), "Missing.stb"));
    EXPECT_TRUE(Tokens(untouched).empty());
}

TEST(UTokenTable, MalformedFilesAreFatal)
{
    kvtest::ScratchFolder folder;
    folder.Write("dup.stb", "ok|one\r\nOK|two\r\n");
    folder.Write("nosep.stb", "GOOD|text\r\njust words\r\n");
    EXPECT_FATAL(
        {
            UTokenTable table(8);
            table.Load(folder.Path(), "dup.stb");
        },
        "Duplicate token in table: OK");
    EXPECT_FATAL(
        {
            UTokenTable table(8);
            table.Load(folder.Path(), "nosep.stb");
        },
        "pSeparator == 0");
}
