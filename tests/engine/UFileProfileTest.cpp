/*
 * Checks how an ini-style profile turns file text into sections, keys and typed values. The tests
 * write a small file, open a UFileProfile over it and compare what the getters return and what
 * they leave in the caller's variables. The result and the output are checked apart, because a
 * getter can report a key as present and still leave the old value or the default in place. A
 * profile also remembers its last section and its reading position, so in the tests of the section
 * cache and of FindKey and NextKey the order of calls is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProfileTestSupport.h"
#include "engine/PFile.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "engine/UFileProfile.h"
#include "engine/UPoint.h"
#include "engine/URect.h"

using kvprofile::ProfileTest;

namespace {

// The fixture owns one profile at a time. A second call to Over destroys the earlier profile, so a
// reference from the first call must not be used after it.
class UFileProfileTest : public ProfileTest
{
protected:
    // A profile over text written as test.ini, opened.
    UFileProfile& Over(const std::string& text)
    {
        Write("test.ini", text);
        m_pProfile.reset(new UFileProfile(Data(), "test.ini"));
        // A failed open is recorded but does not stop the test, so the lookups that follow fail as
        // well.
        EXPECT_TRUE(m_pProfile->Open());
        return *m_pProfile;
    }
    std::unique_ptr<UFileProfile> m_pProfile;
};

// Reads one value as a string. The default "<missing>" keeps an absent key apart from a key whose
// value is empty, and found, when given, receives the result of GetString.
std::string Lookup(UFileProfile& profile, const char* section, const char* key, bool* found = nullptr)
{
    char out[PROFILE_VALUE_LENGTH];
    bool ok = profile.GetString(section, key, out, "<missing>", (int)sizeof(out));
    if (found)
        *found = ok;
    return out;
}

} // namespace

TEST_F(UFileProfileTest, LineRulesGiveKeysAndValues)
{
    // The same key is written in three ways under A, B and C to show that the case of a key and
    // the blanks around the equals sign do not matter. The later sections hold one special form
    // per line.
    UFileProfile& profile = Over("; a comment line\r\n"
                                 "[A]\r\n"
                                 "Key=Value\r\n"
                                 "[B]\r\n"
                                 "key = value\r\n"
                                 "[C]\r\n"
                                 "KEY =   value   ; note\r\n"
                                 "[Syntax]\r\n"
                                 "Escaped = a\\;b;c\r\n"
                                 "x == 5\r\n"
                                 "  Indented = 1\r\n"
                                 ";Commented = 1\r\n"
                                 "NoEquals\r\n"
                                 "Twice = first\r\n"
                                 "twice = second\r\n"
                                 "Empty =\r\n"
                                 "Tabbed\t=\tt ; c\r\n"
                                 "[Sea State] extra\r\n"
                                 "Height = 3\r\n"
                                 "[sea state]\r\n"
                                 "Height = 9\r\n"
                                 "Lower = only here\r\n"
                                 "[Broken\r\n"
                                 "Hidden = 1\r\n");
    struct Case
    {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    };
    // Keys match in any case but section names must match exactly, so "Sea State" and "sea state"
    // are two sections. Blanks before a key belong to it, which is why only "  Indented" is found.
    // A line splits at its first equals sign, so "x == 5" gives "= 5". In "a\;b;c" the backslash
    // keeps the first semicolon as text and the second starts a comment, which leaves "a;b". Of
    // two equal keys the first wins.
    const Case cases[] = {
        { "A", "key", true, "Value" },
        { "B", "key", true, "value" },
        { "C", "key", true, "value" },
        { "Syntax", "Escaped", true, "a;b" },
        { "Syntax", "x", true, "= 5" },
        { "Syntax", "Indented", false, "<missing>" },
        { "Syntax", "  Indented", true, "1" },
        { "Syntax", "Commented", false, "<missing>" },
        { "Syntax", ";Commented", false, "<missing>" },
        { "Syntax", "NoEquals", false, "<missing>" },
        { "Syntax", "TWICE", true, "first" },
        { "Syntax", "Empty", true, "" },
        { "Syntax", "Tabbed", true, "t" },
        { "Sea State", "Height", true, "3" },
        { "Sea State", "Lower", false, "<missing>" },
        { "sea state", "Height", true, "9" },
        { "SEA STATE", "Height", false, "<missing>" },
        { "Broken", "Hidden", false, "<missing>" },
        // A header without its closing bracket still ends the section before it.
        { "sea state", "Hidden", false, "<missing>" },
        { "Missing", "Key", false, "<missing>" },
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(c.value, Lookup(profile, c.section, c.key, &found)) << c.section << " / " << c.key;
        EXPECT_EQ(c.found, found) << c.section << " / " << c.key;
    }
}

TEST_F(UFileProfileTest, LinesAreCutAt255CharactersAndEveryLineEndWorks)
{
    // 300 characters: the first 255 are one line, the other 45 the next.
    std::string longLine = "Long=" + std::string(250, 'a') + "Tail=" + std::string(40, 'b');
    // The prefix "Long=" has 5 characters and 250 letters follow, so the cut at 255 falls just
    // before "Tail=". That makes Tail a key of its own; with another length the cut would land
    // elsewhere and the lookups below would mean nothing.
    ASSERT_EQ(300u, longLine.size());
    // The three short keys end in a lone carriage return, in a lone line feed and at the end of
    // the file.
    UFileProfile& profile = Over("[S]\r\n" + longLine + "\r\nCr=1\rLf=2\nLast=3");
    EXPECT_EQ(std::string(250, 'a'), Lookup(profile, "S", "Long"));
    EXPECT_EQ(std::string(40, 'b'), Lookup(profile, "S", "Tail"));
    EXPECT_EQ("1", Lookup(profile, "S", "Cr"));
    EXPECT_EQ("2", Lookup(profile, "S", "Lf"));
    EXPECT_EQ("3", Lookup(profile, "S", "Last"));
}

TEST_F(UFileProfileTest, GetStringNeverWritesPastTheBuffer)
{
    UFileProfile& profile = Over("[S]\r\nName = Kapitan Wolf\r\nA=1\r\nBB=2\r\nCCC=3\r\n=x\r\nAfter=4\r\n");
    // Filled with '#' before each call, so that a byte written beyond the given size shows up.
    char buffer[16];

    std::memset(buffer, '#', sizeof(buffer));
    // A size of 8 leaves room for 7 characters and the terminator, so "Kapitan Wolf" is cut after
    // "Kapitan".
    EXPECT_TRUE(profile.GetString("S", "Name", buffer, "", 8));
    EXPECT_STREQ("Kapitan", buffer);
    EXPECT_EQ('#', buffer[8]);

    std::memset(buffer, '#', sizeof(buffer));
    // The default is cut by the same rule as a value: size 6 keeps 5 characters.
    EXPECT_FALSE(profile.GetString("S", "Nope", buffer, "a long default text", 6));
    EXPECT_STREQ("a lon", buffer);
    EXPECT_EQ('#', buffer[6]);

    // The key list stops at the empty key.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_TRUE(profile.GetString("S", nullptr, buffer, "", (int)sizeof(buffer)));
    // A null key asks for the names in the section, each with its own terminator and one more at
    // the end: 5 + 2 + 3 + 4 + 1 = 15 bytes. memcmp is needed because a string comparison would
    // stop after "Name". The line "=x" has the empty key, so After is not listed.
    EXPECT_EQ(0, std::memcmp("Name\0A\0BB\0CCC\0\0", buffer, 15));

    // A short buffer keeps whole keys and the end mark inside it.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_TRUE(profile.GetString("S", nullptr, buffer, "", 9));
    // Name and A take 7 bytes and the end mark makes 8. BB would need 3 more, 11 in all, which
    // does not fit in 9, so it is left out whole.
    EXPECT_EQ(0, std::memcmp("Name\0A\0\0", buffer, 8));
    EXPECT_EQ('#', buffer[9]);

    std::memset(buffer, '#', sizeof(buffer));
    // With no such section there is no list to give, and the default text is copied instead.
    EXPECT_FALSE(profile.GetString("Missing", nullptr, buffer, "dflt", (int)sizeof(buffer)));
    EXPECT_STREQ("dflt", buffer);
}

TEST_F(UFileProfileTest, TypedGettersConvertOrKeepTheirDefaults)
{
    UFileProfile& profile = Over("[N]\r\n"
                                 "Int = -42\r\n"
                                 "IntWord = abc\r\n"
                                 "Float = 2.5\r\n"
                                 "FloatWord = x\r\n"
                                 "Double = -1e3\r\n"
                                 "DoubleWord = nan\r\n"
                                 "Huge = 1e999\r\n"
                                 "[B]\r\n"
                                 "T1 = true\r\nT2 = TRUE\r\nT3 = TRUEX\r\nF1 = 1\r\nF2 = yes\r\nF3 = T\r\n");
    // Starts at 7 while the default is 0, so the checks can tell a kept old value from a written
    // default.
    int i = 7;
    EXPECT_TRUE(profile.GetInt("N", "Int", &i, 0));
    EXPECT_EQ(-42, i);
    i = 7;
    // The result says that the key exists, not that its text is a number. GetInt then leaves the
    // variable as it was and does not write the default 0.
    EXPECT_TRUE(profile.GetInt("N", "IntWord", &i, 0));
    EXPECT_EQ(7, i);
    EXPECT_FALSE(profile.GetInt("N", "None", &i, 13));
    EXPECT_EQ(13, i);

    float f = 0.0f;
    EXPECT_TRUE(profile.GetFloat("N", "Float", &f, 1.0f));
    EXPECT_FLOAT_EQ(2.5f, f);
    // Unlike GetInt, GetFloat writes the default when the text is no number: f held 2.5 and
    // becomes 1.
    EXPECT_TRUE(profile.GetFloat("N", "FloatWord", &f, 1.0f));
    EXPECT_FLOAT_EQ(1.0f, f);
    EXPECT_FALSE(profile.GetFloat("N", "None", &f, 3.0f));
    EXPECT_FLOAT_EQ(3.0f, f);

    double d = 0.0;
    EXPECT_TRUE(profile.GetDouble("N", "Double", &d, 1.0));
    EXPECT_DOUBLE_EQ(-1000.0, d);
    // The text "nan" is not accepted as a number, and neither is 1e999 below, which is too large
    // for a double. Both give the default.
    EXPECT_TRUE(profile.GetDouble("N", "DoubleWord", &d, 5.0));
    EXPECT_DOUBLE_EQ(5.0, d);
    EXPECT_TRUE(profile.GetDouble("N", "Huge", &d, 6.0));
    EXPECT_DOUBLE_EQ(6.0, d);

    struct BoolCase
    {
        const char* key;
        bool value;
    };
    // Text that starts with "true" in any case is true, so TRUEX counts. The values 1, yes and T
    // are false.
    const BoolCase bools[] = { { "T1", true }, { "T2", true }, { "T3", true }, { "F1", false },
        { "F2", false }, { "F3", false } };
    for (const BoolCase& c : bools) {
        // Both the old value and the default are the opposite of the expected answer, so the check
        // passes only if the text itself was converted.
        bool b = !c.value;
        EXPECT_TRUE(profile.GetBool("B", c.key, &b, !c.value)) << c.key;
        EXPECT_EQ(c.value, b) << c.key;
    }
    bool b = false;
    EXPECT_FALSE(profile.GetBool("B", "None", &b, true));
    EXPECT_TRUE(b);
}

TEST_F(UFileProfileTest, KeyCodesComeFromTheKeyNameTable)
{
    UFileProfile& profile
        = Over("[Keys]\r\nA = lshift\r\nB = LSHIFT\r\nC = Cmd\r\nD = #Enter\r\nE = Nope\r\n");
    struct Case
    {
        const char* key;
        bool found;
        int code;
    };
    // Key names match in any case. A name that is not in the table, such as Nope, gives false and
    // the default just like an absent key, whereas GetInt returns true for text it cannot convert.
    const Case cases[] = { { "A", true, 0x2A }, { "B", true, 0x2A }, { "C", true, 0x38 }, { "D", true, 0x9C },
        { "E", false, -5 }, { "Z", false, -5 } };
    for (const Case& c : cases) {
        int code = 0;
        EXPECT_EQ(c.found, profile.GetKeyCode("Keys", c.key, &code, -5)) << c.key;
        EXPECT_EQ(c.code, code) << c.key;
    }
}

TEST_F(UFileProfileTest, RectanglesVectorsPairsAndColours)
{
    UFileProfile& profile = Over("[G]\r\n"
                                 "Rect = 1.5, 2, 3, 4\r\n"
                                 "Part = 5\r\n"
                                 "Vec = 1, 2\r\n"
                                 "Quad = 1.5, 2\r\n"
                                 "Ints = 4, 5, x, 7\r\n"
                                 "Point = 3.7, -2.9\r\n"
                                 "One = 2\r\n"
                                 "Color = 10, 20, 30\r\n"
                                 "Color4 = 1, 2, 3, 4\r\n");
    URect r;
    r.Set(10, 20, 30, 40);
    // The numbers are scaled before they are cut to whole numbers: 1.5 * 2 gives 3, where cutting
    // first would give 2.
    EXPECT_TRUE(profile.GetRect("G", "Rect", &r, 2.0f));
    EXPECT_EQ(3, r.left);
    EXPECT_EQ(4, r.top);
    EXPECT_EQ(6, r.right);
    EXPECT_EQ(8, r.bottom);
    r.Set(10, 20, 30, 40);
    // Only left is in the text: 5 * 0.5 = 2.5, cut to 2. The other sides take their old values and
    // scale those too, so 20, 30 and 40 become 10, 15 and 20.
    EXPECT_TRUE(profile.GetRect("G", "Part", &r, 0.5f));
    EXPECT_EQ(2, r.left);
    EXPECT_EQ(10, r.top);
    EXPECT_EQ(15, r.right);
    EXPECT_EQ(20, r.bottom);
    EXPECT_FALSE(profile.GetRect("G", "None", &r, 2.0f));
    EXPECT_EQ(2, r.left);

    RVector3 v(7.0f, 8.0f, 9.0f);
    EXPECT_TRUE(profile.GetVector("G", "Vec", &v, 10.0f));
    EXPECT_FLOAT_EQ(10.0f, v.x);
    EXPECT_FLOAT_EQ(20.0f, v.y);
    EXPECT_FLOAT_EQ(9.0f, v.z); // missing: old value, not scaled

    float a = 9, b = 9, c = 9, d = 9;
    // When the key exists, parts missing from the text become 0. When the key is absent, as in the
    // next call, the variable keeps its value.
    profile.GetFloat4("G", "Quad", &a, &b, &c, &d);
    EXPECT_FLOAT_EQ(1.5f, a);
    EXPECT_FLOAT_EQ(2.0f, b);
    EXPECT_FLOAT_EQ(0.0f, c);
    EXPECT_FLOAT_EQ(0.0f, d);
    a = 9;
    profile.GetFloat4("G", "None", &a, &b, &c, &d);
    EXPECT_FLOAT_EQ(9.0f, a);

    int i1 = 9, i2 = 9, i3 = 9, i4 = 9;
    profile.GetInt4("G", "Vec", &i1, &i2, &i3, &i4);
    EXPECT_EQ(1, i1);
    EXPECT_EQ(2, i2);
    EXPECT_EQ(0, i3);
    EXPECT_EQ(0, i4);

    int arr[6] = { -1, -1, -1, -1, -1, -1 };
    // The count is 5 although the array has 6 elements, so the last one guards the end.
    profile.GetIntArray("G", "Ints", 5, arr);
    EXPECT_EQ(4, arr[0]);
    EXPECT_EQ(5, arr[1]);
    EXPECT_EQ(-1, arr[2]); // present but no number: unchanged
    EXPECT_EQ(7, arr[3]);
    EXPECT_EQ(-1, arr[4]); // missing: the list stops
    EXPECT_EQ(-1, arr[5]); // never past count

    UPoint p { 1, 1 };
    // The fraction is dropped toward zero, so -2.9 becomes -2 and not -3.
    EXPECT_TRUE(profile.GetPoint("G", "Point", &p));
    EXPECT_EQ(3, p.x);
    EXPECT_EQ(-2, p.y);

    double da = 0, db = 5;
    // The second number is missing, so the old 5 is scaled by 3 to 15. An absent key, in contrast,
    // sets both numbers to 0.
    EXPECT_TRUE(profile.GetDoublePair("G", "One", &da, &db, 3.0));
    EXPECT_DOUBLE_EQ(6.0, da);
    EXPECT_DOUBLE_EQ(15.0, db);
    EXPECT_FALSE(profile.GetDoublePair("G", "None", &da, &db, 3.0));
    EXPECT_DOUBLE_EQ(0.0, da);
    EXPECT_DOUBLE_EQ(0.0, db);

    float fa = 4, fb = 4;
    EXPECT_TRUE(profile.GetFloatPair("G", "Vec", &fa, &fb, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, fa);
    EXPECT_FLOAT_EQ(1.0f, fb);
    EXPECT_FALSE(profile.GetFloatPair("G", "None", &fa, &fb, 0.5f));
    EXPECT_FLOAT_EQ(0.0f, fa);
    EXPECT_FLOAT_EQ(0.0f, fb);

    UColor color(0x12345678u);
    // Three numbers fill the low three bytes in order, 10, 20, 30 being 0A, 14, 1E, and the top
    // byte becomes FF. A fourth number, as in Color4, goes into the top byte instead.
    EXPECT_TRUE(profile.GetColor("G", "Color", &color));
    EXPECT_EQ(0xFF0A141Eu, color.GetValue());
    EXPECT_TRUE(profile.GetColor("G", "Color4", &color));
    EXPECT_EQ(0x04010203u, color.GetValue());
    EXPECT_FALSE(profile.GetColor("G", "None", &color));
    EXPECT_EQ(0x04010203u, color.GetValue());
}

TEST_F(UFileProfileTest, ListItemsAreTheTextsBetweenCommas)
{
    // The list functions get their text as an argument, so the profile can be empty.
    UFileProfile& profile = Over("");
    struct Case
    {
        const char* text;
        int index;
        bool found;
        const char* item;
    };
    // Nothing between two commas is still an item, but an empty text has no item at all, not even
    // item 0. Blanks stay in the item, and a failed call leaves the output at "-".
    const Case cases[] = {
        { "a,b,,c", 0, true, "a" },
        { "a,b,,c", 2, true, "" },
        { "a,b,,c", 3, true, "c" },
        { "a,b,,c", 4, false, "-" },
        { " x , y", 1, true, " y" },
        { "", 0, false, "-" },
        { "solo", 0, true, "solo" },
        { "a,b", -1, false, "-" },
    };
    for (const Case& c : cases) {
        char out[32] = "-";
        EXPECT_EQ(c.found, profile.GetListItem(c.text, c.index, out, (int)sizeof(out))) << c.text << c.index;
        EXPECT_STREQ(c.item, out) << c.text << c.index;
    }
    char small[4];
    std::memset(small, '#', sizeof(small));
    EXPECT_TRUE(profile.GetListItem("abcdefgh,x", 0, small, 3));
    EXPECT_STREQ("ab", small);
    EXPECT_EQ('#', small[3]);

    int n = 0;
    // The item is " -20 " with its blanks, and they do not hinder the conversion.
    EXPECT_TRUE(profile.GetListInt("1, -20 ,3", 1, &n));
    EXPECT_EQ(-20, n);
    EXPECT_FALSE(profile.GetListInt("1", 1, &n));
    float f = 0;
    EXPECT_TRUE(profile.GetListFloat("1,2.25", 1, &f));
    EXPECT_FLOAT_EQ(2.25f, f);
    double d = 0;
    EXPECT_TRUE(profile.GetListDouble(".5e1", 0, &d));
    EXPECT_DOUBLE_EQ(5.0, d);
}

TEST_F(UFileProfileTest, TheSectionCacheDecidesWhichRepeatedSectionIsFound)
{
    // UNIT2 appears on both sides of UNIT1, so its value shows where a search began. Each lookup
    // depends on the section left cached by the one before it, so reordering or removing a line
    // below changes the expected results.
    UFileProfile& profile = Over("[UNIT2]\r\nId = first\r\n"
                                 "[UNIT1]\r\nId = one\r\n"
                                 "[UNIT2]\r\nId = second\r\n"
                                 "[Other]\r\nId = other\r\n");
    // UNIT1 then UNIT2 goes on from UNIT1 and finds the later UNIT2.
    EXPECT_EQ("one", Lookup(profile, "UNIT1", "Id"));
    EXPECT_EQ("second", Lookup(profile, "UNIT2", "Id"));
    EXPECT_EQ("second", Lookup(profile, "UNIT2", "Id"));
    // A section before the cached one is still found by the scan from the start.
    EXPECT_EQ("one", Lookup(profile, "UNIT1", "Id"));
    EXPECT_EQ("other", Lookup(profile, "Other", "Id"));
    // From an unrelated cache a lookup starts at the top.
    EXPECT_EQ("first", Lookup(profile, "UNIT2", "Id"));
    // Header names are compared exactly, even when the cache ignores case.
    EXPECT_EQ("<missing>", Lookup(profile, "unit2", "Id"));
    // The failed lookup of "unit2" does not push the search on to the later UNIT2; the answer
    // stays "first".
    EXPECT_EQ("first", Lookup(profile, "UNIT2", "Id"));
}

TEST_F(UFileProfileTest, FindKeyAndNextKeyReadOnThroughTheSection)
{
    UFileProfile& profile = Over("[S]\r\nA = 1\r\n; c\r\nB = 2\r\nA = 3\r\n[T]\r\nC = 4\r\n");
    ASSERT_TRUE(profile.FindSection("S"));
    char key[8];
    std::vector<std::string> keys;
    // NextKey moves on by one key per call, passes over the comment line and stops before [T]. A
    // repeated key is listed again.
    while (profile.NextKey(key, (int)sizeof(key)))
        keys.push_back(key);
    EXPECT_EQ((std::vector<std::string> { "A", "B", "A" }), keys);

    // The loop above has read to the end of the section, so the position must be set back before
    // FindKey can find anything.
    ASSERT_TRUE(profile.FindSection("S"));
    char value[8] = "-";
    EXPECT_TRUE(profile.FindKey("A", value, (int)sizeof(value)));
    EXPECT_STREQ("1", value);
    // FindKey goes on from the last match, so the same name now gives the second A. The third call
    // finds no more in this section and leaves the output alone.
    EXPECT_TRUE(profile.FindKey("A", value, (int)sizeof(value)));
    EXPECT_STREQ("3", value);
    std::strcpy(value, "-");
    EXPECT_FALSE(profile.FindKey("A", value, (int)sizeof(value)));
    EXPECT_STREQ("-", value);

    ASSERT_TRUE(profile.FindSection("T"));
    // Two bytes are just enough for a one-letter key and its terminator.
    char tiny[2];
    EXPECT_TRUE(profile.NextKey(tiny, (int)sizeof(tiny)));
    EXPECT_STREQ("C", tiny);
}

TEST_F(UFileProfileTest, ClosedOrMissingFilesGiveDefaults)
{
    UFileProfile missing(Data(), "nothere.ini");
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.Open());
    int n = 0;
    EXPECT_FALSE(missing.GetInt("S", "K", &n, 5));
    EXPECT_EQ(5, n);

    Write("a.ini", "[S]\r\nK = 1\r\n");
    Write("b.ini", "[S]\r\nK = 2\r\n");
    UFileProfile profile(Data(), "a.ini");
    EXPECT_STREQ("a.ini", profile.GetFileName());
    EXPECT_TRUE(profile.Exists());
    // The file exists, but nothing is read until Open has been called.
    EXPECT_FALSE(profile.GetInt("S", "K", &n, 7));
    ASSERT_TRUE(profile.Open());
    EXPECT_TRUE(profile.Open()); // already open
    EXPECT_TRUE(profile.GetInt("S", "K", &n, 7));
    EXPECT_EQ(1, n);
    profile.Close();
    EXPECT_FALSE(profile.GetInt("S", "K", &n, 7));

    // The new name is set while the profile is closed, and the next Open then reads b.ini, where K
    // is 2.
    profile.SetFileName(Data(), "b.ini");
    ASSERT_TRUE(profile.Open());
    EXPECT_TRUE(profile.GetInt("S", "K", &n, 7));
    EXPECT_EQ(2, n);
    EXPECT_NE(nullptr, profile.GetFile());
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix has a
// purpose.
TEST(UProfileDeathTest, TheAbstractProfileCannotBeOpened)
{
    UProfile profile;
    int n = 3;
    EXPECT_FALSE(profile.GetInt("S", "K", &n, 4));
    // The base class returns false without writing the default 4, unlike a closed UFileProfile,
    // which does write it.
    EXPECT_EQ(3, n);
    EXPECT_PROFILE_FATAL(
        profile.Open(), "UProfile is an abstract class - do not create objects of type UProfile");
}
