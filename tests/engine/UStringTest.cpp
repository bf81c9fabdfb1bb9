/*
 * Fixes the behaviour of the string class and of the tokenizer built on it. Comparisons follow a
 * global case switch and come out false when a side is empty, while substring calls return null
 * for pieces they refuse. The tokenizer splits its own text at a delimiter set, and its tokens
 * stay tied to the text they were split from. Copies of both must stand on their own when the
 * source changes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/UString.h"
#include "support/CaseSwitch.h"

TEST(UString, ComparisonsWithAnEmptySideAreAllFalse)
{
    const UString empty;
    const UString blank("");
    const UString text("abc");
    for (const UString* a : { &empty, &blank }) {
        EXPECT_FALSE(*a == text);
        EXPECT_FALSE(text == *a);
        EXPECT_FALSE(*a == "abc");
        // Being unequal is also false here, so != is not the negation of == once a side is empty.
        // Code that needs to detect an empty string has to ask IsEmpty.
        EXPECT_FALSE(*a != "abc");
        EXPECT_FALSE(text != a->GetString());
        EXPECT_FALSE(text != nullptr);
        EXPECT_FALSE(*a < text);
        EXPECT_FALSE(*a > text);
        EXPECT_FALSE(text < *a);
        EXPECT_FALSE(text > *a);
        EXPECT_FALSE(*a == *a);
    }
}

TEST(UString, CaseSwitchDecidesEveryComparison)
{
    struct Case
    {
        bool caseSensitive;
        const char* a;
        const char* b;
        bool equal;
        bool less;
        bool greater;
    };
    // The underscore case shows the direction of folding: '_' is 0x5F, below 'a' (0x61) but above
    // 'A' (0x41), so folding to upper case would reverse the result.
    const Case cases[] = {
        { true, "Abc", "abc", false, true, false }, // 'A' (0x41) before 'a' (0x61)
        { false, "Abc", "abc", true, false, false },
        { true, "B", "a", false, true, false },
        { false, "B", "a", false, false, true },
        { false, "_x", "Ax", false, true, false }, // letters fold to lower case, as stricmp does
        { true, "abc", "abd", false, true, false },
        { true, "ab", "abc", false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + (c.caseSensitive ? " (on)" : " (off)"));
        // Stays in force until the end of the loop body, covering all the comparisons below.
        CaseSwitch sw(c.caseSensitive);
        UString a(c.a), b(c.b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a == c.b, c.equal);
        EXPECT_EQ(a != c.b, !c.equal);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a > b, c.greater);
    }
}

TEST(UString, MidAndRightRefuseAPieceReachingTheEnd)
{
    UString s("abcdef");
    // Start plus count must stay below the length: 1 + 4 = 5 passes for six characters, 1 + 5 = 6
    // does not. The whole string therefore cannot be fetched this way.
    EXPECT_EQ(s.Mid(0, 6), nullptr);
    EXPECT_EQ(s.Right(6), nullptr);
    EXPECT_STREQ(s.Mid(1, 4), "bcde");
    EXPECT_STREQ(s.Mid(2, 0), "");
    EXPECT_STREQ(s.Mid(0, 5), "abcde");
    EXPECT_EQ(s.Mid(1, 5), nullptr);
    EXPECT_STREQ(s.Right(3), "def");
    EXPECT_STREQ(s.Right(0), "");
    EXPECT_EQ(s.Right(-1), nullptr);
    EXPECT_EQ(s.Mid(-1, 2), nullptr);
    EXPECT_EQ(s.Mid(2, -1), nullptr);
    // The sum of these two exceeds an int, so a bounds check that simply adds them could wrap to a
    // negative number and let them through.
    EXPECT_EQ(s.Mid(0x7FFFFFFF, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(UString().Mid(0, 0), nullptr);
    EXPECT_EQ(UString().Right(0), nullptr);

    // Each call replaces the buffer of the one before.
    const char* first = s.Mid(0, 2);
    // Has to be checked before the next call, after which the pointer no longer refers to this
    // piece.
    EXPECT_STREQ(first, "ab");
    EXPECT_STREQ(s.Right(2), "ef");
}

TEST(UString, AssignmentAppendAndCharacters)
{
    UString s("abc");
    s = s.GetString(); // its own text: unchanged
    EXPECT_STREQ(s.GetString(), "abc");
    s.Append("de");
    s.Append('f');
    // A null pointer and a zero character both append nothing, so the length below is still 6.
    s.Append(static_cast<const char*>(nullptr));
    s.Append('\0');
    EXPECT_STREQ(s.GetString(), "abcdef");
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s.GetAt(5), 'f');
    EXPECT_EQ(s.GetAt(6), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(UString().GetAt(0), 0);

    s.SetChar('x');
    EXPECT_STREQ(s.GetString(), "x");
    s = nullptr;
    EXPECT_TRUE(s.IsEmpty());
    UString copy(s);
    EXPECT_TRUE(copy.IsEmpty());
    UString other("zz");
    copy = other;
    other = "changed";
    EXPECT_STREQ(copy.GetString(), "zz");
    // A part of its own text.
    other = other.GetString() + 2;
    EXPECT_STREQ(other.GetString(), "anged");
}

TEST(UTokenizer, RunsOfDelimitersGiveNoEmptyTokens)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        { "a, b,,c", nullptr, { "a", "b", "c" } },
        { "  lead\tand\ntrail , ", nullptr, { "lead", "and", "trail" } },
        { "", nullptr, {} },
        { ",,, ", nullptr, {} },
        { "x=1;y=2", "=;", { "x", "1", "y", "2" } },
        { "one two", ";", { "one two" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UTokenizer t;
        // Set splits at once, so the delimiters have to be in place before it. Null selects the
        // default set, which here cuts at commas, blanks, tabs and newlines.
        t.SetDelimiters(c.delimiters);
        t.Set(c.text);
        ASSERT_EQ(t.GetTokenCount(), static_cast<int>(c.tokens.size()));
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_STREQ(t.GetToken(static_cast<int>(i)), c.tokens[i].c_str());
        EXPECT_EQ(t.GetToken(static_cast<int>(c.tokens.size())), nullptr);
        EXPECT_EQ(t.GetToken(-1), nullptr);
    }
}

TEST(UTokenizer, RecordsAtMostThirtyTwoTokens)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "t" + std::to_string(i) + " ";
    UTokenizer t(text.c_str());
    // Of the 40 words the first 32 are recorded, t0 to t31, and the rest are dropped without an
    // error.
    EXPECT_EQ(t.GetTokenCount(), TOKENIZER_MAX_TOKENS);
    EXPECT_STREQ(t.GetToken(31), "t31");
    EXPECT_EQ(t.GetToken(32), nullptr);
}

TEST(UTokenizer, CopiesKeepTheirOwnSplitText)
{
    UTokenizer original;
    original.SetDelimiters(" ;");
    original.Set("alpha beta;gamma");
    UTokenizer copy(original);
    UTokenizer assigned;
    // Gives the target a different set first; with ";" alone the text would split into two tokens
    // instead of three.
    assigned.SetDelimiters(";");
    assigned = original;
    // Splits the original again, so copies whose tokens pointed into its text would no longer find
    // "gamma".
    original.Set("other");
    for (UTokenizer* t : { &copy, &assigned }) {
        ASSERT_EQ(t->GetTokenCount(), 3);
        EXPECT_STREQ(t->GetToken(2), "gamma");
    }
    // The delimiter set came along.
    assigned.Set("p,q;r");
    // The default set would also cut at the comma and give three tokens.
    EXPECT_EQ(assigned.GetTokenCount(), 2);
    EXPECT_STREQ(assigned.GetToken(0), "p,q");

    // A text replaced through the string itself has no tokens until it is split.
    UString& base = copy;
    base = "replaced text";
    EXPECT_EQ(copy.GetToken(0), nullptr);
    copy.Tokenize();
    EXPECT_STREQ(copy.GetToken(1), "text");
}
