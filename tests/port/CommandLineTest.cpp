#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/CommandLine.h"

namespace {

std::vector<std::string> Tokens(const char* text, bool keepQuotes)
{
    std::vector<std::string> out;
    std::string token;
    const char* rest = text;
    while (rest != nullptr) {
        rest = port::NextCommandLineToken(rest, token, keepQuotes);
        if (!token.empty() || rest != nullptr)
            out.push_back(token);
    }
    return out;
}

using List = std::vector<std::string>;

} // namespace

TEST(CommandLine, TokensFollowTheGamesQuoteRules)
{
    struct Case
    {
        const char* text;
        List kept;
        List stripped;
    };
    const Case cases[] = {
        { "\"/games/Kel vane/Sim/Sim\" -c", { "\"/games/Kel vane/Sim/Sim\"", "-c" },
            { "/games/Kel vane/Sim/Sim", "-c" } },
        { "-p\"Hans Weber\" -cf", { "-p\"Hans Weber\"", "-cf" }, { "-pHans Weber", "-cf" } },
        // The closing quote ends the token; what follows starts the next one.
        { "-s\"a b\"c d", { "-s\"a b\"", "c", "d" }, { "-sa b", "c", "d" } },
        { "a   b", { "a", "b" }, { "a", "b" } },
        { "   lead", { "lead" }, { "lead" } },
        // An unclosed quote runs to the end of the text.
        { "-p\"open end", { "-p\"open end" }, { "-popen end" } },
        // Only the space separates; a tab is part of the token.
        { "a\tb c", { "a\tb", "c" }, { "a\tb", "c" } },
        { "\"\"", { "\"\"" }, { "" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text, true), c.kept) << c.text;
        EXPECT_EQ(port::SplitCommandLine(c.text), c.stripped) << c.text;
    }
}

TEST(CommandLine, TrailingBlanksGiveNoToken)
{
    std::string token;
    const char* rest = port::NextCommandLineToken("abc   ", token, true);
    EXPECT_EQ(token, "abc");
    ASSERT_NE(rest, nullptr);
    rest = port::NextCommandLineToken(rest, token, true);
    EXPECT_EQ(token, "");
    EXPECT_EQ(rest, nullptr);
    EXPECT_TRUE(port::SplitCommandLine("abc   ") == List { "abc" });
    EXPECT_TRUE(port::SplitCommandLine("") == List {});
    EXPECT_TRUE(port::SplitCommandLine(nullptr) == List {});
}

TEST(CommandLine, BuiltTextQuotesTheProgramAndArgumentsWithBlanks)
{
    struct Case
    {
        List args;
        const char* expected;
    };
    const Case cases[] = {
        { {}, "\"/g/Sim/Sim\"" },
        { { "-c", "-r37" }, "\"/g/Sim/Sim\" -c -r37" },
        { { "-pHans Weber" }, "\"/g/Sim/Sim\" -p\"Hans Weber\"" },
        { { "my scenario.sdf" }, "\"/g/Sim/Sim\" \"my scenario.sdf\"" },
        // An argument that carries its own quotes is passed as it is.
        { { "-p\"Hans Weber\"" }, "\"/g/Sim/Sim\" -p\"Hans Weber\"" },
        { { "" }, "\"/g/Sim/Sim\" \"\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(port::BuildCommandLine("/g/Sim/Sim", c.args), c.expected);
}

// What one program hands another arrives as the same switches: the argument
// vector split from a launch text, built back into a command line, reads as
// the text did.
TEST(CommandLine, HandOverKeepsSwitchValues)
{
    const char* launch
        = "\"/g/Sim/Sim.exe\" -p\"Hans Weber\" -c -s\"/g/Sim/Scen arios/CamScen.sdf\" -i\"2Roriz\"";
    List argv = port::SplitCommandLine(launch);
    ASSERT_EQ(argv.size(), 5u);
    const std::string rebuilt = port::BuildCommandLine("/g/Sim/Sim", List(argv.begin() + 1, argv.end()));
    EXPECT_EQ(rebuilt, "\"/g/Sim/Sim\" -p\"Hans Weber\" -c -s\"/g/Sim/Scen arios/CamScen.sdf\" -i2Roriz");
    List again = port::SplitCommandLine(rebuilt.c_str());
    EXPECT_EQ(List(again.begin() + 1, again.end()), List(argv.begin() + 1, argv.end()));
}

TEST(CommandLine, ProcessTextStartsWithTheRunningProgram)
{
    const char* argv[] = { "ignored", "-x", "two words" };
    port::SetProcessCommandLine(3, argv);
    const std::string text = port::GetProcessCommandLine();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], '"');
    EXPECT_NE(text.find("test_port_CommandLineTest\" -x \"two words\""), std::string::npos) << text;
}
