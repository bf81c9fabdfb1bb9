/*
 * Checks how relative install paths are mapped into the player's data, config and cache folders,
 * and how saved games remember a scenario's folder. Each test points the three XDG variables into
 * a temporary home, so real player files are not touched. GameFolderTest adds an install tree
 * beside the player's tree; GameRelativeFolder shortens a folder to its part below one of them,
 * and FindGameFolder turns that part back into a full folder. Both must refuse whatever leads out
 * of the trees.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "port/PortPath.h"
#include "support/TempFolder.h"

namespace {

struct UserTreeTest : ::testing::Test
{
    // Must stay the first member: members are built in order of declaration, and the three
    // variables below take their paths from it. They are also destroyed before the folder is.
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
    // Backslashes become slashes, and "." parts and doubled slashes drop out. A trailing slash is
    // kept, since it marks the path as a folder.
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
    // "Save/../../x" goes one folder down and two up, so it ends outside although it starts
    // inside. "./" stays inside but names nothing, and is refused like the empty string.
    for (const char* bad : { "", "/etc/passwd", "C:\\Windows", "..", "Save/../../x", "..\\Sim\\a", "./" }) {
        // Filled beforehand to prove that a refusal clears the output, so a caller cannot go on
        // with an old path.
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
    // Separators of both kinds, a leading dot and control characters (here a tab and a bell) rule
    // a name out; spaces and apostrophes do not.
    for (const char* bad : { "", ".hidden", "..", "a/b", "a\\b", "tab\there", "bell\a" })
        EXPECT_FALSE(PUserTree::IsPlainFileName(bad)) << bad;
    EXPECT_FALSE(PUserTree::IsPlainFileName(nullptr));
}

TEST_F(UserTreeTest, WriteFileMakesFoldersAndReplacesWhole)
{
    ASSERT_TRUE(PUserTree::WriteFile(PUserTree::USER_DATA, "Sim/Logs/Patrol.log", "a longer first text", 19));
    // The second text is shorter on purpose: writing 5 bytes over the first 19 without truncating
    // would leave "shortger first text".
    ASSERT_TRUE(PUserTree::WriteFile(PUserTree::USER_DATA, "Sim/Logs/Patrol.log", "short", 5));
    EXPECT_EQ(TempFolder::Read(home / "data/kelvane/Sim/Logs/Patrol.log"), "short");
    EXPECT_FALSE(PUserTree::WriteFile(PUserTree::USER_DATA, "../escape.txt", "x", 1));
    // A trailing slash names a folder, so there is no file to write.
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

// A saved game keeps the scenario's folder below the tree it lies in, so a
// moved game still finds it; any other folder is not the game's.
struct GameFolderTest : UserTreeTest
{
    GameFolderTest()
    {
        // Convoy.sdf exists only in the install tree and Patrol.sdf only in the player's, so a
        // lookup shows which tree answered. The home path is game/Sim, but the tree's root is its
        // parent, game, which is why kept folders start with "Sim/".
        home.Write("game/Sim/Scenarios/Convoy.sdf", "[SCENARIO]\r\n");
        home.Write("data/kelvane/Sim/Campaign/Patrol.sdf", "[SCENARIO]\r\n");
        g_pathHome.Set((home / "game/Sim").c_str(), nullptr);
    }
    // The home path is a global that outlives the fixture; left set, it would point later tests at
    // a deleted folder.
    ~GameFolderTest() override { g_pathHome = PPath(PPath::EmptyTag {}); }
};

TEST_F(GameFolderTest, FoldersAreKeptBelowTheirTree)
{
    struct Case
    {
        std::string folder;
        bool kept;
        const char* expected;
    };
    // Letter case is kept as given while "." and ".." parts are resolved. The root itself becomes
    // "./", which stays distinct from the empty string of a refusal. "gamefolder" begins with the
    // letters of "game" but is another folder, so comparing bare string prefixes would be wrong.
    const Case cases[] = {
        { home / "game/Sim/Scenarios", true, "Sim/Scenarios/" },
        { home / "game/sim/scenarios/", true, "sim/scenarios/" },
        { home / "data/kelvane/Sim/Campaign/", true, "Sim/Campaign/" },
        { home / "game/Sim/../Sim/./Scenarios//", true, "Sim/Scenarios/" },
        { home / "game", true, "./" },
        // Kept relative it would read back as a drive; its full path stays.
        { home / "game/C:x/", false, "" },
        { home / "game/../elsewhere/", false, "" },
        { home / "gamefolder/Sim/", false, "" },
        { "/etc/", false, "" },
        { "Sim/Scenarios/", false, "" },
        { "", false, "" },
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(PUserTree::GameRelativeFolder(c.folder.c_str(), out), c.kept) << c.folder;
        EXPECT_EQ(out, c.expected) << c.folder;
    }
}

TEST_F(GameFolderTest, KeptFoldersAreFoundInTheTreesAndNowhereElse)
{
    struct Case
    {
        std::string kept;
        const char* file;
        bool found;
        std::string folder;
    };
    // The full path that GameRelativeFolder declines to shorten, game/C:x/, must be accepted here,
    // or such a save would lose its folder. The file name is checked as well as the folder:
    // "../Convoy.sdf" is refused below a valid one.
    const Case cases[] = {
        // The install tree's mission, and the player's copy of a campaign's.
        { "Sim/Scenarios/", "Convoy.sdf", true, home / "game/Sim/Scenarios/" },
        { "Sim/Campaign/", "Patrol.sdf", true, home / "data/kelvane/Sim/Campaign/" },
        // Found nowhere: the install tree's, where the load then finds no file.
        { "Sim/Gone/", "Gone.sdf", true, home / "game/Sim/Gone/" },
        // An older save's absolute folder inside a tree.
        { home / "game/Sim/Scenarios", "Convoy.sdf", true, home / "game/Sim/Scenarios/" },
        { home / "game/C:x/", "Convoy.sdf", true, home / "game/C:x/" },
        // Anything that leaves the trees.
        { "/etc/", "passwd.sdf", false, "" },
        { home / "game/../outside/", "Convoy.sdf", false, "" },
        { "Sim/../../outside/", "Convoy.sdf", false, "" },
        { "..", "Convoy.sdf", false, "" },
        { "C:\\Games\\Sim\\", "Convoy.sdf", false, "" },
        { "Sim/Scenarios/", "../Convoy.sdf", false, "" },
        { "", "Convoy.sdf", false, "" },
    };
    for (const Case& c : cases) {
        std::string folder = "untouched";
        EXPECT_EQ(PUserTree::FindGameFolder(c.kept.c_str(), c.file, folder), c.found) << c.kept;
        EXPECT_EQ(folder, c.folder) << c.kept;
    }
}

} // namespace
