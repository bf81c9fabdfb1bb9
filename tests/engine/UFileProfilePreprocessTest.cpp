/*
 * Drives the profile preprocessor, which expands symbols and counters, chooses lines by #if,
 * #switch and #roll, pulls in include files and passes meta commands to a handler. A typical test
 * writes a source file, opens a profile on it, has the preprocessed copy written and compares its
 * lines, or searches the captured log for the message of a refused directive. WritePreprocessed
 * puts the copy in a cache folder and not beside the source, and a profile opened later can find
 * it there. Symbols and counters belong to the open profile and last until it is closed. Some
 * tests also set the home folder, the random seed or the network pointer, which are shared by the
 * process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ProfileTestSupport.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PNetwork.h"
#include "engine/UFileProfile.h"
#include "support/CountingSession.h"

using kvprofile::FolderOf;
using kvprofile::ProfileTest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Gives these tests a suite name of their own while the folders, the log capture and the helpers
// come from ProfileTest.
class UFileProfilePreprocessTest : public ProfileTest
{
};

// Joins lines with CR LF after each, as the preprocessor writes them.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    // An empty entry gives a bare CR LF. It stands for a line that became empty through expansion,
    // which is kept, unlike a line that was empty in the source.
    for (const char* line : lines)
        out += std::string(line) + "\r\n";
    return out;
}

// Counts its calls through the context pointer and returns the command in brackets and upper case,
// so a test sees both how often it ran and what text reached it.
void UpperCaseHandler(void* context, const char* command, char* result)
{
    ++*static_cast<int*>(context);
    std::string text(command);
    // The cast matters because toupper is undefined for a negative char.
    for (char& c : text)
        c = (char)std::toupper((unsigned char)c);
    // The result buffer belongs to the caller, so the text is cut at PROFILE_META_RESULT_SIZE.
    std::snprintf(result, PROFILE_META_RESULT_SIZE, "[%s]", text.c_str());
}

} // namespace

// Runs small sources through a whole pass and compares the complete copy, so a line kept or
// dropped by mistake fails as well as a wrong value.
TEST_F(UFileProfilePreprocessTest, DirectivesExpandAndChooseLines)
{
    struct Case
    {
        const char* name;
        const char* source;
        std::string expected;
    };
    // In the counter row "Id = %I++" writes 1 and then raises the counter to 2. The line "%I++"
    // alone raises it to 3 and leaves an empty line. A comparison needs blanks around its
    // operator: "#if 3 == 4" drops its block, but "#if 3==4" keeps it. In the row with X and Y, Y
    // takes the 5 that X stands for at that moment, and "#define X 6" turns into "#define 5 6" and
    // changes nothing, so the result is "5 5".
    const Case cases[] = {
        { "plain text loses comments and empty lines",
            "a = 1 ; note\r\n\r\n; whole line\r\n  \tb=2\nc=x\\;y\n", Lines({ "a = 1 ", "b=2", "c=x\\;y" }) },
        { "symbols are whole words, NAME+(n) adds", "#define N 4\nCount = N+(2)\nNN = N\nN,N\n",
            Lines({ "Count = 6", "NN = 4", "4,4" }) },
        { "counters count on", "#counter %I 1\nId = %I++\nNext = %I\n%I++\nLast = %I\n",
            Lines({ "Id = 1", "Next = 2", "", "Last = 3" }) },
        { "switch keeps the first matching case",
            "#switch 2\nalways\n#case 1\none\n#case 2\ntwo\n#case 2\nagain\n#endswitch\nafter\n",
            Lines({ "always", "two", "after" }) },
        { "switch without a matching case", "#switch 5\n#case 1\none\n#endswitch\nafter\n",
            Lines({ "after" }) },
        { "if truth and comparisons",
            "#if 5\nA\n#endif\n#if 0\nB\n#endif\n#if 3 == 3\nC\n#endif\n#if 3==4\nD\n#endif\n#if 3 == "
            "4\nE\n#endif\n",
            Lines({ "A", "C", "D" }) },
        { "comparison operators",
            "#if 1 != 2\nne\n#endif\n#if 2 <= 2\nle\n#endif\n#if -3 >= 2\nge\n#endif\n#if -3 < "
            "2\nlt\n#endif\n"
            "#if 2 > 2\ngt\n#endif\n",
            Lines({ "ne", "le", "lt" }) },
        { "between", "#if between(1, 5, 10)\nin\n#endif\n#if between(1,11,10)\nout\n#endif\n",
            Lines({ "in" }) },
        { "nested blocks in a dropped block are skipped whole", "#if 0\n#if 1\nX\n#endif\nY\n#endif\nZ\n",
            Lines({ "Z" }) },
        { "nested switch in a dropped case",
            "#switch 1\n#case 2\n#switch 2\n#case 2\ninner\n#endswitch\n#case 1\nouter\n#endswitch\n",
            Lines({ "outer" }) },
        { "directive lines are expanded first", "#define X 5\n#define Y X\n#define X 6\nv = X Y\n",
            Lines({ "v = 5 5" }) },
        // Names are put in case-sensitively but looked up without case, so
        // defined(C) is true only because C stands for b, a spelling of B.
        { "defined() sees the expanded name",
            "#define X 5\n#if defined(X)\nA\n#endif\n#if defined(Z)\nB\n#endif\n"
            "#define B 1\n#define C b\n#if defined(C)\nyes\n#endif\n#if defined(C )\nblank\n#endif\n",
            Lines({ "yes" }) },
        { "under thresholds are signed", "#roll 10\n#under -1\nnegative\n#under 10\nall\n#endroll\n",
            Lines({ "all" }) },
        { "directives are known by their first letters in any case", "#IF 1\nkept\n#ENDIF\n#Define q 3\nq\n",
            Lines({ "kept", "3" }) },
        { "a meta command without a handler vanishes", "a = #{cmd}#!\nb = #{x\n",
            Lines({ "a = !", "b = #{x" }) },
        { "an empty source", "", "" },
        { "only a minus leads a number: +3 reads as 0",
            "#switch +3\n#case 0\nzero\n#case 3\nthree\n#endswitch\n", Lines({ "zero" }) },
    };
    for (const Case& c : cases) {
        // A new profile for each row keeps the symbols of one source out of the next. The file may
        // be written after this line because it is read from Open on.
        UFileProfile profile(Data(), "src.txt");
        Write("src.txt", c.source);
        ASSERT_TRUE(profile.Open());
        profile.WritePreprocessed(Data(), "out.txt");
        EXPECT_EQ(c.expected, ReadCopy("out.txt")) << c.name;
    }
}

TEST_F(UFileProfilePreprocessTest, FaultsAreLoggedAndTheRestIsRead)
{
    std::string manySymbols;
    // Runs to 256 inclusive, which makes 257 symbols; the table takes 256, so S256 is the one
    // refused.
    for (int i = 0; i <= 256; ++i)
        manySymbols += "#define S" + std::to_string(i) + " " + std::to_string(i) + "\n";
    std::string manyCounters;
    // Eight counters fit, so the ninth, %C8, is the one reported.
    for (int i = 0; i < 9; ++i)
        manyCounters += "#counter %C" + std::to_string(i) + " 0\n";
    std::string deepIfs;
    // Sixteen open blocks fit, so the seventeenth #if is the one reported.
    for (int i = 0; i < 17; ++i)
        deepIfs += "#if 1\n";

    struct Case
    {
        std::string source;
        std::string message;
    };
    // Most messages quote the source line as it was written, but the check works on the expanded
    // one. The second "#define X" therefore complains about "5 6", and the second "#counter %N"
    // about a name without %, since %N has already become its value 1. "#define a" after "#define
    // A" is refused because names are looked up without case.
    const Case cases[] = {
        { "#endif\n", "UFileProfile Error: #endif without matching #if: #endif" },
        { "#case 1\n", "UFileProfile Error: #case without matching #switch: #case 1" },
        { "#endswitch\n", "UFileProfile Error: #endswitch without matching #switch: #endswitch" },
        { "#switch -1\n", "UFileProfile Error: invalid parameter for #switch: #switch -1" },
        { "#switch 1\n#case -2\n", "UFileProfile Error: invalid parameter for #switch: #case -2" },
        { "#roll 0\n", "UFileProfile Error: invalid parameter for #roll: #roll 0" },
        { "#roll 10\n#under 0\n", "UFileProfile Error: invalid parameter for #roll: #under 0" },
        { "#under 5\n", "UFileProfile Error: #under without matching #roll: #under 5" },
        { "#endroll\n", "UFileProfile Error: #endroll without matching #roll: #endroll" },
        { "#if foo\n", "UFileProfile Error: Unresolved symbol in #if statement: #if foo" },
        { "#if 1 2\n", "UFileProfile Error: No comparison operation in #if statement: #if 1 2" },
        { "#if 1 ==\n", "UFileProfile Error: Two values required for comparison in #if statement: #if 1 ==" },
        { "#if between(1,x,3)\n",
            "UFileProfile Error: Valid parameters required to resolve between() in #if statement: #if "
            "between(1,x,3)" },
        { "#if between(1,2)\n", "UFileProfile Error: Bad between() function in profile: #if between(1,2)" },
        { "#if rand 5\n", "UFileProfile Error: Bad rand() function in profile: #if rand 5" },
        { "#if defined X\n", "UFileProfile Error: Bad defined() function in profile: #if defined X" },
        { "#define 9x 1\n", "UFileProfile error: preprocessor symbol with invalid leading character: 9x 1" },
        { "#define A 1\n#define a 2\n", "UFileProfile error: symbol a already defined" },
        { "#define X 5\n#define X 6\n",
            "UFileProfile error: preprocessor symbol with invalid leading character: 5 6" },
        { manySymbols, "UFileProfile error: symbol table overflow (S256)" },
        { "#counter I 1\n", "UFileProfile error: counters must start with %: #counter I 1" },
        { "#counter %- 1\n", "UFileProfile error: invalid preprocessor counter symbol: #counter %- 1" },
        { "#counter %N 1\n#counter %N 2\n", "UFileProfile error: counters must start with %: #counter %N 2" },
        { manyCounters, "UFileProfile Error: nCounterCnt >= PROFILE_COUNTER_MAX: #counter %C8 0" },
        { deepIfs, "UFileProfile Error: ++nStackTop >= PROFILE_STACK_SIZE: #if 1" },
        { "#define N 1\nv = N+(2\n", "UFileProfile Error: pTestAdd == 0: v = N+(2" },
        { "x = #{abc\n", "UFileProfile Error: Meta command not properly terminated: x = #{abc" },
        { "#define R rand(0)\n", "UFileProfile Error: rand(0) in profile gives 0: #define R rand(0)" },
    };
    for (const Case& c : cases) {
        // A capture for each row makes sure that the message comes from this source and not from
        // an earlier one.
        kvprofile::LogCapture log;
        Preprocess(c.source);
        // The CR LF at the end pins down the whole message, so extra text after the quoted line
        // would fail.
        EXPECT_THAT(log.Text(), HasSubstr(c.message + "\r\n")) << c.source;
    }
}

TEST_F(UFileProfilePreprocessTest, BlocksDeeperThanTheStackAreDroppedAndTheNestingHolds)
{
    std::string sixteenIfs, sixteenEnds, fifteenIfs, fifteenEnds;
    for (int i = 0; i < 16; ++i) {
        sixteenIfs += "#if 1\n";
        sixteenEnds += "#endif\n";
    }
    for (int i = 0; i < 15; ++i) {
        fifteenIfs += "#if 1\n";
        fifteenEnds += "#endif\n";
    }
    struct Case
    {
        const char* name;
        std::string source;
        std::string expected;
    };
    // In the first row the refused #if must still take its own #endif, or that would close one of
    // the sixteen good blocks; the "#if 0" afterwards shows that the stack is in step again. In
    // the second row fifteen #if and the #switch fill all 16 places, so #case finds none and both
    // of its branches are dropped. In the third the #roll itself is the seventeenth block, and its
    // lines go with it.
    const Case cases[] = {
        { "a 17th if with a block inside it",
            sixteenIfs + "inner\n#if 1\nrefused\n#if 1\ndeeper\n#endif\n#endif\nstill inner\n" + sixteenEnds
                + "#if 0\nhidden\n#endif\nafter\n",
            Lines({ "inner", "still inner", "after" }) },
        { "a switch whose case finds no room",
            fifteenIfs + "#switch 1\n#case 1\none\n#case 2\ntwo\n#endswitch\nafter switch\n" + fifteenEnds
                + "end\n",
            Lines({ "after switch", "end" }) },
        { "a 17th roll", sixteenIfs + "#roll 10\n#under 10\nrolled\n#endroll\ntail\n" + sixteenEnds + "end\n",
            Lines({ "tail", "end" }) },
    };
    for (const Case& c : cases) {
        kvprofile::LogCapture log;
        EXPECT_EQ(c.expected, Preprocess(c.source)) << c.name;
        EXPECT_THAT(log.Text(), HasSubstr("UFileProfile Error: ++nStackTop >= PROFILE_STACK_SIZE")) << c.name;
        // This message would appear if a refused block's closing line were counted against an
        // outer block.
        EXPECT_THAT(log.Text(), Not(HasSubstr("without matching"))) << c.name;
    }
}

TEST_F(UFileProfilePreprocessTest, AnAdditionWithoutItsParenthesisLeavesTheLineFullyExpanded)
{
    // N becomes 1 and the "+(2" stays as text because no parenthesis closes it. M behind it must
    // still become 7, so the fault does not end the expansion of the line.
    EXPECT_EQ("v = 1+(2 7\r\n", Preprocess("#define N 1\n#define M 7\nv = N+(2 M\n"));
    EXPECT_THAT(m_log.Text(), HasSubstr("UFileProfile Error: pTestAdd == 0: v = N+(2 M\r\n"));
}

TEST_F(UFileProfilePreprocessTest, ExpansionThatWouldNeverEndIsRefused)
{
    // A value holding its own name would be replaced forever.
    EXPECT_EQ(Lines({ "v = X", "w = Y" }), Preprocess("#define X X+(1)\n#define Y a Y b\nv = X\nw = Y\n"));
    // The refused symbol is not defined at all, which is why "v = X" comes through unchanged.
    EXPECT_THAT(
        m_log.Text(), HasSubstr("UFileProfile Error: symbol X refused, its value holds its own name: X+(1)"));

    // Each symbol multiplies the line; the expanded line has a limit.
    std::string sixteen = "B B B B B B B B B B B B B B B B";
    // The order of the definitions matters, because directive lines are expanded too: A is defined
    // before B, and B before C, so they keep the names and not the values. Using A then grows to
    // 16 * 16 * 16 = 4096 times D, or 8191 characters with the blanks.
    std::string source = "#define A " + sixteen + "\n#define B C C C C C C C C C C C C C C C C\n"
        + "#define C D D D D D D D D D D D D D D D D\nv = A\nafter\n";
    std::string out = Preprocess(source);
    EXPECT_THAT(m_log.Text(), HasSubstr("UFileProfile Error: Runaway symbol expansion: v = A"));
    EXPECT_THAT(out, HasSubstr("after\r\n"));
    // The 16 characters of allowance cover the line ends and the "after" line, which take 9.
    EXPECT_LE(out.size(), PROFILE_EXPANDED_LINE_MAX + 16);

    // Include arguments and values are cut, not overflowed.
    std::string longValue(200, 'v');
    out = Preprocess("#define L " + longValue + "\nx = L\n");
    // The value of 200 characters is cut to PROFILE_SYMBOL_LENGTH - 1 when it is stored, and the
    // line that uses it is otherwise complete.
    EXPECT_EQ("x = " + std::string(PROFILE_SYMBOL_LENGTH - 1, 'v') + "\r\n", out);
}

TEST_F(UFileProfilePreprocessTest, RandomChoicesDrawFromTheEngineGenerator)
{
    const char* source = "#roll 100\nroll\n#under 30\nlow\n#under 80\nmid\n#under 100\nhigh\n#endroll\n"
                         "#define R rand(6)\nr = R\n#if rand(2) == 1\nodd\n#endif\n";
    bool seen[3] = { false, false, false };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The test draws the three numbers itself, then sets the same seed again for the
        // preprocessor. The draws must be in the order of the source: the #roll, the rand(6) in
        // the #define, and the rand(2) in the #if.
        SeedRandom(seed);
        int rolled = GetRandom() % 100;
        // In a profile rand(6) gives 0 to 5, while RandomInt(6) gives 1 to 6. The value is drawn
        // when R is defined.
        int r = GetRandom() % 6;
        int coin = GetRandom() % 2;
        // The first threshold above the roll wins: 29 gives "low" and 30 already gives "mid".
        const char* branch = rolled < 30 ? "low" : rolled < 80 ? "mid" : "high";
        seen[rolled < 30 ? 0 : rolled < 80 ? 1 : 2] = true;
        std::string expected
            = Lines({ "roll", branch }) + "r = " + std::to_string(r) + "\r\n" + (coin ? "odd\r\n" : "");
        SeedRandom(seed);
        EXPECT_EQ(expected, Preprocess(source)) << seed;
    }
    // Makes sure that the 40 seeds reached all three branches, or the comparison above would have
    // proved less than it seems to.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    // Thresholds all at or below the roll keep no branch.
    SeedRandom(7);
    int rolled = GetRandom() % 1000;
    // A roll of 0 would make the source say "#under 0", which is refused as an invalid parameter
    // and would test something else.
    ASSERT_NE(0, rolled);
    SeedRandom(7);
    std::string threshold = std::to_string(rolled);
    // The threshold equals the roll, and a number is not under itself, so the block leaves
    // nothing.
    EXPECT_EQ(Lines({ "end" }), Preprocess("#roll 1000\n#under " + threshold + "\nX\n#endroll\nend\n"));
    ResetRandom();
}

TEST_F(UFileProfilePreprocessTest, MetaCommandsGoToTheHandler)
{
    Write("src.txt", "#define N 4\na = #{cmd N}# b #{x}#\nn = N #{N}#\nc = #{open\n");
    UFileProfile profile(Data(), "src.txt");
    int calls = 0;
    // The pointer to calls is handed back to the handler as its context.
    profile.SetMetaHandler(UpperCaseHandler, &calls);
    ASSERT_TRUE(profile.Open());
    profile.WritePreprocessed(Data(), "out.txt");
    // Only the first meta command of a line; a symbol right after "#{" stays for the handler.
    EXPECT_EQ(Lines({ "a = [CMD 4] b #{x}#", "n = 4 [N]", "c = #{open" }), ReadCopy("out.txt"));
    // The third line has no closing mark, so it does not reach the handler and the count stays at
    // 2.
    EXPECT_EQ(2, calls);
}

TEST_F(UFileProfilePreprocessTest, IncludesTakeArgumentsFromTheirFolderOrItsParent)
{
    // Type.inc lies beside the source and Common.inc in the parent folder. The source also asks
    // for "type.inc", so names are matched without case.
    m_data.Write("Units/Type.inc", "Kind = ARG_A ; the kind\nColour = ARG_B\n");
    m_data.Write("Common.inc", "Shared = yes\n");
    // The first include sets ARG_A to 10 and ARG_B to red, with the blanks around them dropped.
    // The second use of Type.inc gives one argument, so ARG_A becomes 20 and ARG_B stays red. Both
    // are still defined in the including file, as the last line shows.
    m_data.Write("Units/src.txt",
        "#include type.inc , 10, red\n#include Common.inc\n"
        "#include Type.inc,20\nLast = ARG_A ARG_B\n");
    PPath units = FolderOf(m_data / "Units");
    UFileProfile profile(units, "src.txt");
    ASSERT_TRUE(profile.Open());
    profile.WritePreprocessed(units, "out.txt");
    PPath cache(PPath::EmptyTag {});
    ASSERT_TRUE(UFileProfile::GetCacheFolder(units, &cache, false));
    // The blank after the 10 is the one before the comment, which is cut from its semicolon on.
    EXPECT_EQ(Lines({ "Kind = 10 ", "Colour = red", "Shared = yes", "Kind = 20 ", "Colour = red",
                  "Last = 20 red" }),
        TempFolder::Read(std::string(cache.GetText()) + "/out.txt"));
}

TEST_F(UFileProfilePreprocessTest, IncludesThatClimbOutOrLoopAreRefused)
{
    // The file exists just above the source folder, so an include that climbed out would put
    // "Secret = 1" into the copy.
    m_data.Write("Secret.txt", "Secret = 1\n");
    m_data.Write("Sub/Deep/Secret.txt", "Deep = 1\n");
    m_data.Write("Sub/A.inc", "a\n#include B.inc\n");
    m_data.Write("Sub/B.inc", "b\n#include a.INC\n");
    // Four lines try to leave the folder, by "..", with either slash, by an absolute path and by a
    // drive letter. The other two make loops: the source includes itself, and A.inc comes back
    // through B.inc under another spelling.
    m_data.Write("Sub/src.txt",
        "#include ..\\Secret.txt\n#include ../Secret.txt\n#include /etc/hostname\n"
        "#include C:\\x.txt\n#include src.txt\n#include A.inc\nend\n");
    PPath sub = FolderOf(m_data / "Sub");
    UFileProfile profile(sub, "src.txt");
    ASSERT_TRUE(profile.Open());
    profile.WritePreprocessed(sub, "out.txt");
    PPath cache(PPath::EmptyTag {});
    ASSERT_TRUE(UFileProfile::GetCacheFolder(sub, &cache, false));
    // A refused include is dropped and the file that holds it is read on, so "end" still arrives.
    EXPECT_EQ(Lines({ "a", "b", "end" }), TempFolder::Read(std::string(cache.GetText()) + "/out.txt"));
    std::string log = m_log.Text();
    EXPECT_THAT(log, HasSubstr("include file outside the data folder refused: #include ..\\Secret.txt"));
    EXPECT_THAT(log, HasSubstr("include file outside the data folder refused: #include ../Secret.txt"));
    EXPECT_THAT(log, HasSubstr("include file outside the data folder refused: #include /etc/hostname"));
    EXPECT_THAT(log, HasSubstr("include file outside the data folder refused: #include C:\\x.txt"));
    EXPECT_THAT(log, HasSubstr("include file src.txt is already being read: #include src.txt"));
    EXPECT_THAT(log, HasSubstr("include file a.INC is already being read: #include a.INC"));
}

TEST_F(UFileProfilePreprocessTest, IncludeChainsHaveADepthLimit)
{
    // Each file includes the next; the chain is longer than the limit.
    for (int i = 0; i < PROFILE_INCLUDE_DEPTH_MAX + 4; ++i)
        Write("f" + std::to_string(i) + ".inc",
            "l" + std::to_string(i) + "\n#include f" + std::to_string(i + 1) + ".inc\n");
    // The last file names one that does not exist, and an include that cannot be opened ends the
    // program. The depth limit has to stop the chain before that.
    std::string out = Preprocess("#include f0.inc\n");
    EXPECT_THAT(out, HasSubstr("l0\r\n"));
    EXPECT_THAT(out, HasSubstr("l" + std::to_string(PROFILE_INCLUDE_DEPTH_MAX - 1) + "\r\n"));
    // The file at the limit itself is left unchecked; the test fixes that MAX - 1 is read and that
    // MAX + 1 is not.
    EXPECT_THAT(out, Not(HasSubstr("l" + std::to_string(PROFILE_INCLUDE_DEPTH_MAX + 1) + "\r\n")));
    EXPECT_THAT(m_log.Text(), HasSubstr("UFileProfile Error: include files nested too deeply"));
}

TEST_F(UFileProfilePreprocessTest, IncludesThatMultiplyHaveACountLimit)
{
    // Six levels of files that each include the next ten times would read
    // a million files; the pass stops including at the limit.
    for (int i = 0; i < 6; ++i) {
        std::string text = "l" + std::to_string(i) + "\n";
        for (int n = 0; n < 10; ++n)
            text += "#include m" + std::to_string(i + 1) + ".inc\n";
        // Every file is read in full before the next line of its parent, so the first leaf is
        // reached after seven files.
        Write("m" + std::to_string(i) + ".inc", text);
    }
    Write("m6.inc", "leaf\n");
    std::string out = Preprocess("#include m0.inc\nend\n");
    size_t leaves = 0;
    // Starts the next search one character further on, or it would find the same leaf forever.
    for (size_t pos = out.find("leaf\r\n"); pos != std::string::npos; pos = out.find("leaf\r\n", pos + 1))
        ++leaves;
    EXPECT_GT(leaves, 0u);
    // The files above the leaves count towards the limit too, so the leaves must stay below it.
    EXPECT_LT(leaves, (size_t)PROFILE_INCLUDE_MAX);
    // The limit stops further includes but not the pass, so the rest of the source is still
    // written.
    EXPECT_THAT(out, HasSubstr("end\r\n"));
    EXPECT_THAT(m_log.Text(), HasSubstr("UFileProfile Error: too many include files: #include m"));
}

TEST_F(UFileProfilePreprocessTest, AMissingIncludeEndsTheProgram)
{
    Write("src.txt", "#include missing.inc, 1\n");
    UFileProfile profile(Data(), "src.txt");
    ASSERT_TRUE(profile.Open());
    // Unlike the faults that are logged and passed over, this one ends the program. The message
    // names the file without the argument behind the comma.
    EXPECT_PROFILE_FATAL(
        profile.WritePreprocessed(Data(), "out.txt"), "Cannot open include file missing.inc");
}

TEST_F(UFileProfilePreprocessTest, TheCopyIsWrittenToTheCacheAndReadBackFromThere)
{
    // An install tree with the program's home folder in it.
    PPath savedHome = g_pathHome;
    m_data.Write("game/Sim/Units/Boat.udf",
        "[UNIT]\r\nPreprocess = TRUE\r\n#if date >= 19420601\r\n"
        "Radar = 1\r\n#endif\r\nBuilt = date\r\n");
    // The cache folder for a copy is worked out from the home folder, so this must be set before
    // anything is written.
    g_pathHome = FolderOf(m_data / "game/Sim");
    PPath units = FolderOf(m_data / "game/Sim/Units");

    UFileProfile profile(units, "Boat.udf");
    ASSERT_TRUE(profile.Open());
    // Must come after Open, which clears the symbols. The date 19420715 is not below 19420601, so
    // the Radar line is kept.
    profile.DefineInt("date", 19420715);
    profile.WritePreprocessed(units, "temp.udf");
    profile.Close();
    // The same folder and the new name are enough to find the copy, although it lies in the cache.
    profile.SetFileName(units, "temp.udf");
    ASSERT_TRUE(profile.Open());
    int radar = 0, built = 0;
    EXPECT_TRUE(profile.GetInt("UNIT", "Radar", &radar, 0));
    EXPECT_EQ(1, radar);
    EXPECT_TRUE(profile.GetInt("UNIT", "Built", &built, 0));
    EXPECT_EQ(19420715, built);

    // Nothing is written into the install tree; the copy mirrors its folder.
    EXPECT_EQ("", TempFolder::Read(m_data / "game/Sim/Units/temp.udf"));
    // The path is kept from the home folder's own name on: with home at game/Sim, the Units folder
    // becomes kelvane/Sim/Units in the cache.
    EXPECT_NE("", TempFolder::Read(m_cache / "kelvane/Sim/Units/temp.udf"));
    // A new profile on the same name finds the copy too (once the first has let go of it).
    profile.Close();
    // The name is spelled in capitals to show that the cache is searched without case as well.
    UFileProfile again(units, "TEMP.UDF");
    ASSERT_TRUE(again.Open());
    EXPECT_TRUE(again.GetInt("UNIT", "Radar", &radar, 0));
    // Other tests share this path, and the folder it points to here goes away with the fixture.
    g_pathHome = savedHome;
}

TEST_F(UFileProfilePreprocessTest, AStrayCacheFileNeverShadowsABundledOne)
{
    PPath savedHome = g_pathHome;
    m_data.Write("game/Sim/Data/Sea.ini", "[SEA]\r\nState = bundled\r\n");
    m_data.Write("game/Sim/Data/Wind.ini", "#define FORCE 6\r\n[WIND]\r\nForce = FORCE\r\n");
    // Leftovers of an earlier run or version, under the bundled names and one of their own.
    m_cache.Write("kelvane/Sim/Data/Sea.ini", "[SEA]\r\nState = stale\r\n");
    m_cache.Write("kelvane/Sim/Data/Wind.ini", "[WIND]\r\nForce = 1\r\n");
    m_cache.Write("kelvane/Sim/Data/Scratch.ini", "[TEMP]\r\nKept = yes\r\n");
    g_pathHome = FolderOf(m_data / "game/Sim");
    PPath data = FolderOf(m_data / "game/Sim/Data");
    // Clears what earlier tests may have left behind about written copies, so the files put in the
    // cache above count as strays.
    UFileProfile::ForgetCacheCopies();

    char text[32];
    UFileProfile sea(data, "Sea.ini");
    ASSERT_TRUE(sea.Open());
    sea.GetString("SEA", "State", text, "", sizeof(text));
    EXPECT_STREQ("bundled", text);

    // A file only the cache has is found there.
    UFileProfile scratch(data, "Scratch.ini");
    ASSERT_TRUE(scratch.Open());
    scratch.GetString("TEMP", "Kept", text, "", sizeof(text));
    EXPECT_STREQ("yes", text);

    // A copy this program writes under a bundled name stands in for it.
    int force = 0;
    UFileProfile wind(data, "Wind.ini");
    ASSERT_TRUE(wind.Open());
    // The three possible sources give different numbers: the stray holds 1, the bundled file holds
    // the word FORCE, which reads as 0, and the preprocessed copy holds 6.
    wind.GetInt("WIND", "Force", &force, 0);
    EXPECT_EQ(0, force); // the bundled text, not the leftover
    wind.WritePreprocessed(data, "Wind.ini");
    // Closed before a second profile opens the same name, so that the copy is looked up afresh.
    wind.Close();
    UFileProfile written(data, "Wind.ini");
    ASSERT_TRUE(written.Open());
    written.GetInt("WIND", "Force", &force, 0);
    EXPECT_EQ(6, force);
    g_pathHome = savedHome;
}

TEST_F(UFileProfilePreprocessTest, OpenAndCloseClearThePreprocessorState)
{
    // Uses Q and %N before they are defined. A first pass leaves both names as text, and they are
    // replaced only if the definitions have survived from an earlier pass.
    Write("src.txt", "v = Q %N\n#counter %N 5\n#define Q 1\n");
    UFileProfile profile(Data(), "src.txt");
    ASSERT_TRUE(profile.Open());
    profile.WritePreprocessed(Data(), "out1.txt");
    EXPECT_EQ(Lines({ "v = Q %N" }), ReadCopy("out1.txt"));
    // The state carries over from one pass to the next on one open profile...
    profile.WritePreprocessed(Data(), "out2.txt");
    EXPECT_EQ(Lines({ "v = 1 5" }), ReadCopy("out2.txt"));
    // Symbols set from code share the table with those of the source, so Q counts as defined by
    // the first pass.
    profile.DefineInt("Q", 2);
    EXPECT_THAT(m_log.Text(), HasSubstr("UFileProfile error: symbol Q already defined\r\n"));
    // ...and is gone after Close and Open.
    profile.Close();
    ASSERT_TRUE(profile.Open());
    profile.WritePreprocessed(Data(), "out3.txt");
    EXPECT_EQ(Lines({ "v = Q %N" }), ReadCopy("out3.txt"));
}

TEST_F(UFileProfilePreprocessTest, PreprocessFileWritesIntoAnOpenDestination)
{
    Write("other.txt", "#define V 9\nv = V\n");
    Write("dest.txt", "");
    // This profile is not opened; PreprocessFile works on the two files it is given and uses the
    // profile for its symbols.
    UFileProfile profile(Data(), "src.txt");
    PFile source(Data(), "other.txt");
    PFile destination(Data(), "dest.txt");
    ASSERT_TRUE(destination.Open(FILE_PERM_WRITE));
    // The destination must be open already and stays open for the caller to close, while the
    // source is passed in unopened. The third argument is split at the blank into two values.
    profile.PreprocessFile(source, destination, "1 2");
    destination.Close();
    EXPECT_EQ(Lines({ "v = 9" }), TempFolder::Read(m_data / "dest.txt"));
    // The arguments were defined as ARG_A and ARG_B.
    Write("probe.txt", "a = ARG_A ARG_B\n");
    PFile probe(Data(), "probe.txt");
    PFile destination2(Data(), "dest.txt");
    ASSERT_TRUE(destination2.Open(FILE_PERM_WRITE));
    // A null argument text defines nothing new and leaves the values of the call before in place.
    profile.PreprocessFile(probe, destination2, nullptr);
    destination2.Close();
    EXPECT_EQ(Lines({ "a = 1 2" }), TempFolder::Read(m_data / "dest.txt"));
}

TEST_F(UFileProfilePreprocessTest, LongReadsKeepAStartedSessionAlive)
{
    Write("keys.ini", "[S]\r\nA = 1\r\nB = 2\r\n");
    CountingSession session;
    // The global points to a local object, so it has to be cleared before the test ends.
    g_pNetwork = &session;
    UFileProfile profile(Data(), "keys.ini");
    ASSERT_TRUE(profile.Open());
    int n = 0;
    // Not started: the session is left alone.
    profile.GetInt("S", "A", &n, 0);
    EXPECT_EQ(0, session.m_nCalls);
    session.SetStarted();
    profile.GetInt("S", "A", &n, 0);
    profile.GetInt("S", "B", &n, 0);
    // After the start, each of the two GetInt calls reaches the session once.
    EXPECT_EQ(2, session.m_nCalls);
    // The preprocessor calls it for every line it reads, dropped ones too.
    session.m_nCalls = 0;
    // The last line has no line end in the source but gets a CR LF in the copy.
    EXPECT_EQ(Lines({ "a", "b" }), Preprocess("a\n;c\n\nb"));
    EXPECT_EQ(3, session.m_nCalls);
    g_pNetwork = nullptr;
}
