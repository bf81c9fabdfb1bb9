/*
 * Exercises a growable list of strings: editing by index, deep copying, sorting, word wrapping and
 * loading or saving text files. Most tests fill a list, run one operation and compare the whole
 * content through Items. Wrapping asks the global render engine for text widths, so those tests
 * first install a fake engine with a fixed character width, which makes break positions countable
 * by hand. Sorting depends on a global case switch held for the length of each case.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "support/CaseSwitch.h"
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"

namespace {

// Works for indexes below the count, where GetString gives text; a null from it could not be
// turned into a std::string.
std::vector<std::string> Items(const UStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetString(i));
    return out;
}

UStringList ListOf(std::initializer_list<const char*> texts)
{
    UStringList list;
    for (const char* t : texts)
        list.Add(t);
    return list;
}

// Every character 10 pixels wide in every font; installed as the render
// engine for one test.
class FixedWidthEngine : public BEngine
{
public:
    // Registers through the global pointer, so the object must be alive for as long as a test
    // wraps text.
    FixedWidthEngine() { g_pEngine = this; }
    // Resets the pointer to null and not to an earlier engine, so two of these must not overlap.
    ~FixedWidthEngine() override { g_pEngine = nullptr; }
    int32_t GetTextWidth(const char* text, int32_t) override
    {
        return 10 * static_cast<int32_t>(std::strlen(text));
    }
};

} // namespace

TEST(UStringList, InsertRemoveAndSetKeepTheOrder)
{
    UStringList list = ListOf({ "a", "b" });
    // Insert returns the new count, or 0 when the index is refused. An index equal to the count is
    // valid.
    EXPECT_EQ(list.Insert("end", 2), 3); // at count: appends
    EXPECT_EQ(list.Insert("no", 4), 0); // past it: nothing
    EXPECT_EQ(list.Insert("no", -1), 0);
    EXPECT_EQ(list.Insert("first", 0), 4);
    EXPECT_EQ(Items(list), (std::vector<std::string> { "first", "a", "b", "end" }));
    EXPECT_EQ(list.Remove(1), 3);
    // Index 3 is now past the end, so nothing goes and the unchanged count of 3 comes back.
    EXPECT_EQ(list.Remove(3), 3);
    EXPECT_TRUE(list.Set(2, "last"));
    EXPECT_FALSE(list.Set(3, "x"));
    EXPECT_FALSE(list.Set(0, nullptr));
    list.Swap(0, 2);
    EXPECT_EQ(Items(list), (std::vector<std::string> { "last", "b", "first" }));
    // A null text is added as an empty string, so reading it back differs from reading past the
    // end, which gives null.
    EXPECT_EQ(list.Add(nullptr), 4);
    EXPECT_STREQ(list.GetString(3), "");
    EXPECT_EQ(list.GetString(4), nullptr);
    EXPECT_EQ(list.GetText(-1), nullptr);
    EXPECT_STREQ(list.GetAt(0)->GetString(), "last");
}

TEST(UStringList, GetAtOutsideTheListIsFatal)
{
    UStringList list = ListOf({ "a" });
    EXPECT_FATAL(list.GetAt(1), "! InBounds(index)");
    EXPECT_FATAL(list.GetAt(-1), "! InBounds(index)");
}

TEST(UStringList, CopyStringStaysInsideTheBuffer)
{
    UStringList list = ListOf({ "Kapitaenleutnant" });
    char out[8];
    std::memset(out, 'x', sizeof out);
    char guard[4] = { 'g', 'g', 'g', 'g' };
    // Eight bytes hold seven characters and the terminator, so the text is cut after "Kapitae".
    EXPECT_STREQ(list.CopyString(0, out, sizeof out), "Kapitae");
    // A bad index still leaves a terminated empty string in the buffer.
    EXPECT_STREQ(list.CopyString(5, out, sizeof out), "");
    EXPECT_EQ(std::string(guard, 4), "gggg");
}

TEST(UStringList, GrowsBy128AndCopiesDeeply)
{
    UStringList list;
    EXPECT_EQ(list.GetCapacity(), 128);
    // The first 128 strings fit the initial capacity; the 129th forces the growth to 256.
    for (int i = 0; i < 129; ++i)
        list.Add(std::to_string(i).c_str());
    EXPECT_EQ(list.GetCapacity(), 256);
    UStringList copy(list);
    EXPECT_EQ(copy.GetCapacity(), 256);
    UStringList assigned;
    assigned = list;
    const UStringList& same = assigned;
    // Assigning the list to itself must not free the strings it is about to copy; the checks below
    // read them afterwards.
    assigned = same;
    // Changes the source after copying, so copies that shared its strings would show "changed".
    list.Set(128, "changed");
    EXPECT_STREQ(copy.GetString(128), "128");
    EXPECT_STREQ(assigned.GetString(128), "128");
    EXPECT_EQ(assigned.GetCount(), 129);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 256);
}

TEST(UStringList, SortFollowsTheStringComparisons)
{
    struct Case
    {
        bool caseSensitive;
        int mode;
        std::vector<const char*> in;
        std::vector<std::string> out;
    };
    // Mode 0 sorts upwards, 1 downwards, and 2 leaves the order alone. With case counted, "B"
    // (0x42) comes before "a" (0x61). In the last case "c" and "b" change places, but "a" stays
    // behind the empty string.
    const Case cases[] = {
        { true, 0, { "B", "a", "C" }, { "B", "C", "a" } },
        { false, 0, { "B", "a", "C" }, { "a", "B", "C" } },
        { true, 1, { "B", "a", "C" }, { "a", "C", "B" } },
        { true, 2, { "B", "a", "C" }, { "B", "a", "C" } },
        { true, 0, { "only" }, { "only" } },
        // An empty string never compares, so nothing moves past it.
        { true, 0, { "b", "", "a" }, { "b", "", "a" } },
        { true, 0, { "c", "b", "", "a" }, { "b", "c", "", "a" } },
    };
    for (const Case& c : cases) {
        CaseSwitch sw(c.caseSensitive);
        UStringList list;
        for (const char* t : c.in)
            list.Add(t);
        list.Sort(c.mode);
        EXPECT_EQ(Items(list), c.out);
    }
}

TEST(UStringList, AddWrappedBreaksAtTheWidth)
{
    FixedWidthEngine engine;
    struct Case
    {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    // At 10 pixels a character, 40 pixels is reached by the fourth one. In "ab cdefg" that is the
    // c, so the line falls back to the blank and gives "ab"; the rest reaches 40 again at f and
    // leaves "g".
    const Case cases[] = {
        { "abcdefgh", 40, { "abcd", "efgh" } }, // the width is reached at d
        { "abc defg", 40, { "abc", "defg" } }, // the blank that breaks is dropped
        { "ab cdefg", 40, { "ab", "cdef", "g" } }, // back to the last blank, then inside the word
        { "one two three", 1000, { "one two three" } }, // fits
        { "ab\r\ncd", 1000, { "ab", "cd" } }, // CR LF is one break
        { "ab\n\ncd", 1000, { "ab", "", "cd" } },
        { "ab\rcd", 1000, { "ab", "cd" } },
        { "abcd", 40, { "abcd" } }, // ends exactly at the width
        { "", 40, { "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UStringList list;
        EXPECT_EQ(list.AddWrapped(c.text, c.width, 0, 0, true), static_cast<int>(c.lines.size()));
        EXPECT_EQ(Items(list), c.lines);
    }
}

TEST(UStringList, AddWrappedContinuesTheLastLine)
{
    FixedWidthEngine engine;
    UStringList list = ListOf({ "first", "Sehrohr" });
    // With the last argument false, the text joins the last line, and a blank is put between them.
    list.AddWrapped("ausfahren", 1000, 0, 0, false);
    EXPECT_EQ(Items(list), (std::vector<std::string> { "first", "Sehrohr ausfahren" }));

    list.AddWrapped(" blank", 1000, 0, 0, false); // no second blank
    EXPECT_STREQ(list.GetString(1), "Sehrohr ausfahren blank");

    list.AddWrapped("new", 1000, 0, 0, true);
    EXPECT_STREQ(list.GetString(2), "new");

    // The list has three lines, so firstLine 3 lies past the last one and there is nothing to
    // continue.
    list.AddWrapped("own line", 1000, 0, 3, false); // firstLine not below the count
    EXPECT_STREQ(list.GetString(3), "own line");

    // The continued text wraps again as a whole.
    UStringList wrap = ListOf({ "abc" });
    // "abc defg" reaches 60 pixels at the e, so it breaks at the blank again, leaving 40 pixels
    // for "defg".
    wrap.AddWrapped("defg", 60, 0, 0, false);
    EXPECT_EQ(Items(wrap), (std::vector<std::string> { "abc", "defg" }));
}

TEST(UStringList, LoadFileTakesAtMostTheCapacity)
{
    kvtest::ScratchFolder folder;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    folder.Write("lines.txt", text);

    UStringList list;
    // The last argument true replaces the content. Loading stops at the capacity of 128, although
    // the file has 200 lines.
    EXPECT_EQ(list.LoadFile(folder.Path(), "lines.txt", true), 128);
    EXPECT_STREQ(list.GetString(127), "line 127");
    // The capacity at that moment: 128 more after a growth.
    list.Add("x");
    // The extra string raised the capacity to 256, so all 200 lines are now appended to the 129
    // present.
    EXPECT_EQ(list.LoadFile(folder.Path(), "lines.txt", false), 129 + 200);
    EXPECT_EQ(list.LoadFile(folder.Path(), "missing.txt", true), 0);
    EXPECT_EQ(list.LoadFile(folder.Path(), "", false), 0);
}

TEST(UStringList, LoadFileSplitsLongLinesAndKeepsEmptyOnes)
{
    kvtest::ScratchFolder folder;
    // A line is read in pieces of at most 127 characters, so 130 gives 127 and 3. The line break
    // after the short piece ends it without adding an empty entry.
    folder.Write("long.txt", std::string(130, 'a') + "\r\n\r\nend");
    UStringList list;
    list.LoadFile(folder.Path(), "long.txt", true);
    EXPECT_EQ(Items(list), (std::vector<std::string> { std::string(127, 'a'), "aaa", "", "end" }));
}

TEST(UStringList, LoadTextJoinsParagraphs)
{
    FixedWidthEngine engine;
    kvtest::ScratchFolder folder;
    folder.Write("brief.txt", "Convoy sighted\r\nin grid AN 15.\r\n\r\nAttack at dawn.\r\n");

    UStringList flowing;
    // Single line breaks become blanks and an empty line separates paragraphs, so four lines of
    // text give three entries. The final CR LF adds none.
    EXPECT_EQ(flowing.LoadText(folder.Path(), "brief.txt", 1000, 0, true, false), 3);
    EXPECT_EQ(Items(flowing),
        (std::vector<std::string> { "Convoy sighted in grid AN 15.", "", "Attack at dawn." }));

    UStringList separate;
    separate.LoadText(folder.Path(), "brief.txt", 1000, 0, true, true);
    EXPECT_EQ(Items(separate),
        (std::vector<std::string> { "Convoy sighted", "in grid AN 15.", "", "Attack at dawn." }));

    UStringList narrow;
    // The joined paragraph is wrapped at ten characters: "sighted in" reaches 100 pixels exactly,
    // so it breaks before "in".
    narrow.LoadText(folder.Path(), "brief.txt", 100, 0, true, false);
    EXPECT_EQ(Items(narrow),
        (std::vector<std::string> { "Convoy", "sighted", "in grid", "AN 15.", "", "Attack at", "dawn." }));

    EXPECT_EQ(narrow.LoadText(folder.Path(), "missing.txt", 100, 0, false, false), 0);
}

TEST(UStringList, SaveFileWritesCrLfLinesAndReloads)
{
    kvtest::ScratchFolder folder;
    // The longer old text would leave its tail in the file if saving did not truncate it.
    folder.Write("log.txt", "old contents that are longer than the new ones");
    UStringList list = ListOf({ "Ahead full", "", "Dive!" });
    EXPECT_TRUE(list.SaveFile(folder.Path(), "log.txt"));
    EXPECT_EQ(folder.Read("log.txt"), "Ahead full\r\n\r\nDive!\r\n");
    UStringList back;
    back.LoadFile(folder.Path(), "log.txt", true);
    EXPECT_EQ(Items(back), Items(list));
    EXPECT_FALSE(list.SaveFile(folder.Path(), ""));
}
