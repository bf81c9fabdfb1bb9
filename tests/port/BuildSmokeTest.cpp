// ctest-labels: e2e
#include <gtest/gtest.h>

#include <filesystem>

// The staged install tree has the programs where the hand-over paths expect them.
TEST(InstallTree, ProgramsAreStagedSideBySide)
{
    const std::filesystem::path game(KV_GAME_DIR);
    for (const char* program : { "Sim/Sim", "Shell/Shell", "Configure/Configure" })
        EXPECT_TRUE(std::filesystem::exists(game / program)) << program;
}
