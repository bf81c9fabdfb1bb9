/*
 * Exercises the parsing of the command line: splitting it into tokens, finding one by prefix,
 * resolving its value to a file on disk and working out the program's name. The fixture's tests
 * mostly fill g_sCommandLine through SetCommandLine and then call static PGame functions that read
 * it. The ExeName tests call ParseExeName instead, which takes the text and fills g_sCommandLine
 * and g_sExeName itself. Both buffers are global, so what one test leaves there is still there for
 * the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "port/PortPath.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace {

// strncpy writes no terminator when the text fills the count, so the last byte is set by hand.
void SetCommandLine(const char* text)
{
    std::strncpy(g_sCommandLine, text, COMMAND_LINE_LENGTH - 1);
    g_sCommandLine[COMMAND_LINE_LENGTH - 1] = '\0';
}

class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override { ResetLogAndHome(); }
    void TearDown() override
    {
        ResetLog();
        g_sCommandLine[0] = '\0';
    }
    std::string LogText() const { return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt"); }

    // Declared before m_state, which needs its path while being constructed; the log folder is
    // redirected before SetUp resets the log.
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
};

} // namespace

TEST_F(CommandLineTest, GetArgTakesTokensWithTheirQuotes)
{
    SetCommandLine("\"C:\\Program Files\\Kelvane II\\Sim\\Sim.exe\"   -p\"Hans Weber\" -cf  ");
    struct Case
    {
        int index;
        bool found;
        const char* token;
    };
    const Case cases[] = {
        { 0, true, "\"C:\\Program Files\\Kelvane II\\Sim\\Sim.exe\"" },
        { 1, true, "-p\"Hans Weber\"" },
        { 2, true, "-cf" },
        { 3, false, "" }, // trailing blanks make no token
        { 4, false, "" },
        { -1, false, "" },
    };
    for (const Case& c : cases) {
        // Starts as junk because a miss must empty the buffer, not leave it untouched.
        char out[64] = "junk";
        EXPECT_EQ(PGame::GetArg(c.index, out), c.found) << c.index;
        EXPECT_STREQ(out, c.token) << c.index;
    }
    // Every call is logged, the negative index included.
    const std::string log = LogText();
    EXPECT_NE(log.find("PGame::GetArg(-1): {\"C:\\Program Files"), std::string::npos) << log;
    EXPECT_NE(log.find("PGame::GetArg(4): {"), std::string::npos);
}

TEST_F(CommandLineTest, TokensLongerThanTheBufferAreCut)
{
    SetCommandLine("\"/g/Sim/Sim\" -pAVeryLongPlayerName");
    // Room for five characters and the terminator.
    char small[6];
    EXPECT_TRUE(PGame::GetArg(1, small));
    EXPECT_STREQ(small, "-pAVe");
    // The prefix comes off before the cut: five characters of the value remain, where cutting the
    // token first would leave only "AVe".
    EXPECT_TRUE(PGame::FindArg("-p", small));
    EXPECT_STREQ(small, "AVery");

    char token[8];
    // The buffer limits what is copied, not what is consumed: seven characters fit, yet the scan
    // goes on to the closing quote. That quote ends the token even with no blank after it.
    const char* rest = PGame::NextToken("\"one two\"three four", token, sizeof(token));
    EXPECT_STREQ(token, "\"one tw");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "three four");
}

TEST_F(CommandLineTest, FindArgMatchesPrefixesInCommandLineOrder)
{
    SetCommandLine("\"/g/Sim/Sim\" -cf -p\"Hans Weber\" -s\"/x y/z.sdf\" -LSG -c -i\"\" -h\"a b");
    struct Case
    {
        const char* prefix;
        bool found;
        const char* value;
    };
    // An empty value and a missing argument both give an empty string, as -i and -r show; only the
    // return value tells them apart.
    const Case cases[] = {
        { "-c", true, "f" }, // the first token that begins with the prefix
        { "-p", true, "Hans Weber" }, { "-s", true, "/x y/z.sdf" }, { "-LSG", true, "" },
        { "-L", true, "SG" }, { "-l", false, "" }, // case matters
        { "-i", true, "" }, { "-h", true, "a b" }, // an unclosed quote runs to the end
        { "-r", false, "" }, { "\"/g", true, "/Sim/Sim" }, // token 0 takes part too
    };
    for (const Case& c : cases) {
        char out[64] = "junk";
        EXPECT_EQ(PGame::FindArg(c.prefix, out), c.found) << c.prefix;
        EXPECT_STREQ(out, c.value) << c.prefix;
    }
}

TEST_F(CommandLineTest, FindArgPathNamesAnExistingFileAndItsFolder)
{
    TempFolder data;
    data.Write("Save Games/Campaigns/Mission 1.gam", "x");
    data.Write("plain.sdf", "x");
    // The letter case differs from the files written above, so the search has to ignore case and
    // return the spelling found on disk.
    const std::string cmd = "\"/g/Sim/Sim\" -cf -s\"" + data / "save games/CAMPAIGNS/mission 1.GAM" + "\" -t"
        + data / "*.sdf" + " -m" + data / "missing.gam";
    SetCommandLine(cmd.c_str());

    PPath folder(PPath::EmptyTag {});
    char name[FILE_NAME_LENGTH];
    ASSERT_TRUE(PGame::FindArgPath("-s", folder, name));
    EXPECT_STREQ(name, "Mission 1.gam");
    char text[FULL_PATH_LENGTH];
    folder.GetPath(text);
    EXPECT_EQ(std::string(text), data / "Save Games/Campaigns/");

    // Wildcards find the first match.
    ASSERT_TRUE(PGame::FindArgPath("-t", folder, name));
    EXPECT_STREQ(name, "plain.sdf");

    EXPECT_FALSE(PGame::FindArgPath("-m", folder, name));
    EXPECT_FALSE(PGame::FindArgPath("-x", folder, name));
}

TEST_F(CommandLineTest, FindArgPathWithoutAFolderUsesTheCurrentOne)
{
    TempFolder data;
    data.Write("Scen.sdf", "x");
    std::string cwd;
    ASSERT_TRUE(port::GetCurrentFolder(cwd));
    ASSERT_TRUE(port::SetCurrentFolder(data.Path()));
    SetCommandLine("\"/g/Sim/Sim\" -sscen.sdf");
    PPath folder(PPath::EmptyTag {});
    char name[FILE_NAME_LENGTH];
    const bool found = PGame::FindArgPath("-s", folder, name);
    // The current folder belongs to the whole process. It is put back before the result is
    // asserted, because a failing ASSERT_TRUE returns at once and would leave later tests in a
    // temporary folder.
    port::SetCurrentFolder(cwd);
    ASSERT_TRUE(found);
    EXPECT_STREQ(name, "Scen.sdf");
    char text[FULL_PATH_LENGTH];
    folder.GetPath(text);
    EXPECT_EQ(std::string(text), data.Path() + "/");
}

TEST(ExeName, IsWorkedOutFromTheProgramPath)
{
    struct Case
    {
        const char* commandLine;
        const char* name;
    };
    // A name of 126 characters is kept whole; one of 127 gives an empty name, not a cut one.
    const std::string longName(127, 'n');
    const std::string justFits(126, 'n');
    const std::string tooLong = "\"C:\\Games\\" + longName + ".exe\" -x";
    const std::string fits = "\"C:\\Games\\" + justFits + ".exe\" -x";
    const Case cases[] = {
        { "\"C:\\Games\\Kelvane II\\Sim\\Sim.exe\" -c", "Sim" },
        { "C:\\Games\\Kelvane II\\Sim\\Sim.exe -c", "Sim" },
        { "\"C:\\Games\\Shell\\SHELL.EXE\"", "SHELL" },
        // The first ".exe" ends the name, even inside a folder name.
        { "\"C:\\Games\\old.exe.dir\\Sim.exe\"", "old" },
        // Here programs have no extension: the closing quote ends the name.
        { "\"/home/kapitan/Kelvane II/Sim/Sim\" -p\"Hans\"", "Sim" },
        { "\"/game/Shell/Shell\"", "Shell" },
        // An ".exe" in an argument does not name the program.
        { "\"/game/Sim/Sim\" -s\"/saves/old.exe.gam\"", "Sim" },
        { "\"/game/Configure/Configure\" /game/Sim/Sim.exe", "Configure" },
        { "/game/Sim/Sim -c", "" },
        { "\"/game/Sim/Sim", "" },
        { "", "" },
        { tooLong.c_str(), "" },
        { fits.c_str(), justFits.c_str() },
    };
    // The global name carries over between cases, so the empty result after "Configure" also shows
    // that a failed parse clears the earlier name.
    for (const Case& c : cases) {
        ParseExeName(c.commandLine);
        EXPECT_STREQ(g_sExeName, c.name) << c.commandLine;
    }
}

TEST(ExeName, CommandLineCopyIsCutToItsBuffer)
{
    const std::string huge = "\"/g/Sim/Sim\" " + std::string(COMMAND_LINE_LENGTH + 1000, 'x');
    ParseExeName(huge.c_str());
    EXPECT_EQ(std::strlen(g_sCommandLine), COMMAND_LINE_LENGTH - 1);
    EXPECT_STREQ(g_sExeName, "Sim");
    // No fixture clears the global here, so the test does.
    g_sCommandLine[0] = '\0';
}
