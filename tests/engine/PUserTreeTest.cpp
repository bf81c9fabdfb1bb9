#include <gtest/gtest.h>

#include <string>

#include "engine/PUserTree.h"
#include "port/PortPath.h"
#include "support/TempFolder.h"

namespace {

struct UserTreeTest : ::testing::Test
{
    TempFolder home;
    ScopedEnv data { "XDG_DATA_HOME", (home / "data").c_str() };
    ScopedEnv config { "XDG_CONFIG_HOME", (home / "config").c_str() };
    ScopedEnv cache { "XDG_CACHE_HOME", (home / "cache").c_str() };
};

TEST_F(UserTreeTest, InstallPathsMirrorIntoThePlayersFolders)
{
    struct Case
    {
        PUserTree::Root root;
        const char* relative;
        std::string expected;
    };
    const Case cases[] = {
        { PUserTree::USER_DATA, "Sim/Results.dat", "/data/kelvane/Sim/Results.dat" },
        { PUserTree::USER_DATA, "Save\\Games\\Patrol.gam", "/data/kelvane/Save/Games/Patrol.gam" },
        { PUserTree::USER_DATA, "Save/./Games//", "/data/kelvane/Save/Games/" },
        { PUserTree::USER_CONFIG, "Sim/Config.ini", "/config/kelvane/Sim/Config.ini" },
        { PUserTree::USER_CACHE, "Sim/temp.udf", "/cache/kelvane/Sim/temp.udf" },
    };
    for (const Case& c : cases) {
        std::string path;
        ASSERT_TRUE(PUserTree::GetPath(c.root, c.relative, path)) << c.relative;
        EXPECT_EQ(path, home.Path() + c.expected) << c.relative;
    }
}

TEST_F(UserTreeTest, PathsThatLeaveTheTreeAreRefused)
{
    for (const char* bad : { "", "/etc/passwd", "C:\\Windows", "..", "Save/../../x", "..\\Sim\\a", "./" }) {
        std::string path = "untouched";
        EXPECT_FALSE(PUserTree::GetPath(PUserTree::USER_DATA, bad, path)) << bad;
        EXPECT_TRUE(path.empty()) << bad;
    }
    std::string path;
    EXPECT_FALSE(PUserTree::GetPath(PUserTree::USER_DATA, nullptr, path));
}

TEST_F(UserTreeTest, PlainFileNames)
{
    for (const char* good : { "Patrol", "Patrol 1.gam", "Kaleun's boat", "U-47" })
        EXPECT_TRUE(PUserTree::IsPlainFileName(good)) << good;
    for (const char* bad : { "", ".hidden", "..", "a/b", "a\\b", "tab\there", "bell\a" })
        EXPECT_FALSE(PUserTree::IsPlainFileName(bad)) << bad;
    EXPECT_FALSE(PUserTree::IsPlainFileName(nullptr));
}

TEST_F(UserTreeTest, WriteFileMakesFoldersAndReplacesWhole)
{
    ASSERT_TRUE(PUserTree::WriteFile(PUserTree::USER_DATA, "Sim/Logs/Patrol.log", "a longer first text", 19));
    ASSERT_TRUE(PUserTree::WriteFile(PUserTree::USER_DATA, "Sim/Logs/Patrol.log", "short", 5));
    EXPECT_EQ(TempFolder::Read(home / "data/kelvane/Sim/Logs/Patrol.log"), "short");
    EXPECT_FALSE(PUserTree::WriteFile(PUserTree::USER_DATA, "../escape.txt", "x", 1));
    EXPECT_FALSE(PUserTree::WriteFile(PUserTree::USER_DATA, "Sim/Logs/", "x", 1));
}

TEST_F(UserTreeTest, PreparePathCreatesTheFolderAbove)
{
    std::string path;
    ASSERT_TRUE(PUserTree::PreparePath(PUserTree::USER_DATA, "Save/Campaigns/Career.car", path));
    EXPECT_EQ(path, home.Path() + "/data/kelvane/Save/Campaigns/Career.car");
    EXPECT_TRUE(port::IsFolder(home / "data/kelvane/Save/Campaigns"));
    ASSERT_TRUE(PUserTree::PreparePath(PUserTree::USER_DATA, "Save/Games/", path));
    EXPECT_EQ(path, home.Path() + "/data/kelvane/Save/Games/");
}

} // namespace
