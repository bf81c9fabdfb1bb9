/*
 * Checks that paths with backslashes and any letter case lead to the files as they are spelled on
 * disk, and that wildcards, folder searches and the user's own folders behave as expected. Tests
 * that need files create them in a temporary folder under one spelling and ask for them under
 * another. The remaining tests work on strings, the current folder and environment variables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "port/PortPath.h"
#include "support/TempFolder.h"

TEST(PortPath, ResolvesEveryComponentWithoutRegardToCase)
{
    TempFolder temp;
    temp.Write("Data/Maps/Tile.DAT", "x");
    std::string resolved;
    EXPECT_TRUE(port::ResolvePath(temp.Path() + "\\data\\MAPS\\tile.dat", resolved));
    EXPECT_EQ(temp / "Data/Maps/Tile.DAT", resolved);

    // A missing component stops the matching; the rest is kept as given.
    EXPECT_FALSE(port::ResolvePath(temp.Path() + "/DATA/none/tile.dat", resolved));
    // The result is written even when the function returns false: DATA was found and takes its
    // spelling on disk, while the rest stays as asked.
    EXPECT_EQ(temp / "Data/none/tile.dat", resolved);
}

TEST(PortPath, FullPathTakesOutDotsAndKeepsATrailingSlash)
{
    std::string full;
    // The single dot and the empty part between the two slashes drop out, and ".." cancels c,
    // leaving a, b and d.
    ASSERT_TRUE(port::FullPath("/a/./b//c/../d/", full));
    EXPECT_EQ("/a/b/d/", full);
    // Going up from the root stays at the root.
    ASSERT_TRUE(port::FullPath("/..", full));
    EXPECT_EQ("/", full);
    std::string cwd;
    ASSERT_TRUE(port::GetCurrentFolder(cwd));
    ASSERT_TRUE(port::FullPath("x\\y", full));
    EXPECT_EQ(cwd + "/x/y", full);
}

TEST(PortPath, WildcardsMatchWithoutRegardToCase)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A pattern must cover the whole name, so "*.sdf" refuses "mission.sdfx". "*.*" also takes
    // names without a dot, as on DOS. In "aXXbYYbc" the second star has to run past a b and take
    // "YYb" before the final c fits.
    const Case cases[] = {
        { "*.usr", "Hans.USR", true },
        { "*.usr", "Hans.usr.bak", false },
        { "*.sdf", "mission.sdfx", false },
        { "?.dat", "a.dat", true },
        { "?.dat", "ab.dat", false },
        { "*", "anything", true },
        { "*.*", "noextension", true },
        { "*.*", "a.b", true },
        { "map*.ter", "MAP_01.TER", true },
        { "a*b*c", "aXXbYYbc", true },
        { "a*b*c", "aXXbYY", false },
        { "", "a", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, port::MatchWildcard(c.pattern, c.name)) << c.pattern << " / " << c.name;
}

TEST(PortPath, SearchListsMatchesButNeverTheDotEntries)
{
    TempFolder temp;
    temp.Write("Saves/One.USR", "");
    temp.Write("Saves/two.usr", "");
    temp.Write("Saves/three.txt", "");
    port::DirSearch search;
    char name[port::PORT_NAME_LENGTH];
    // A set, because a folder's entries come in no particular order.
    std::set<std::string> found;
    for (bool more = search.First(temp / "SAVES", "*", name); more; more = search.Next(name))
        found.insert(name);
    EXPECT_EQ((std::set<std::string> { "One.USR", "two.usr", "three.txt" }), found);
    EXPECT_FALSE(search.IsRunning());

    found.clear();
    // The same object is started again after it has run to its end.
    for (bool more = search.First(temp / "Saves", "*.usr", name); more; more = search.Next(name))
        found.insert(name);
    EXPECT_EQ((std::set<std::string> { "One.USR", "two.usr" }), found);
    EXPECT_FALSE(search.First(temp / "Saves", "*.none", name));
    // After a search that found nothing, asking for more is refused as well.
    EXPECT_FALSE(search.Next(name));
}

TEST(PortPath, UserFoldersFollowXdgWithTheUsualDefaults)
{
    // A fixed home makes the defaults below predictable on any machine.
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv cache("XDG_CACHE_HOME", nullptr);
        ScopedEnv state("XDG_STATE_HOME", nullptr);
        // The XDG rules require absolute paths, so a relative value counts as none and the default
        // applies.
        ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ("/home/tester/.config/kelvane", port::ConfigFolder());
        EXPECT_EQ("/home/tester/.cache/kelvane", port::CacheFolder());
        EXPECT_EQ("/home/tester/.local/state/kelvane", port::StateFolder());
        EXPECT_EQ("/home/tester/.local/share/kelvane", port::DataFolder());
    }
    // Set after the block above has ended, so two settings of this variable never overlap. The
    // trailing slash must not be doubled in the result.
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg/");
    EXPECT_EQ("/tmp/cfg/kelvane", port::ConfigFolder());
}

TEST(PortPath, MakeFoldersCreatesEveryMissingParent)
{
    TempFolder temp;
    EXPECT_TRUE(port::MakeFolders(temp / "a/b/c"));
    EXPECT_TRUE(port::IsFolder(temp / "a/b/c"));
    // Folders that already exist count as success.
    EXPECT_TRUE(port::MakeFolders(temp / "a/b/c"));
    temp.Write("file", "");
    // A plain file stands where a parent folder would be needed.
    EXPECT_FALSE(port::MakeFolders(temp / "file/sub"));
}
