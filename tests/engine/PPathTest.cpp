/*
 * Checks how PPath moves through, makes and searches folders, using real files in temporary
 * folders. The tests compare the resulting text to the last character, because a trailing slash
 * depends on how the path came about: Set keeps a folder's text as given, while ToSubFolder adds a
 * slash when the folder exists. A path also carries a valid flag and a running search, and the
 * tests follow both through failed calls and copies. Tests that move the process's current folder
 * hold a CurrentFolderGuard.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/PPath.h"
#include "port/PortPath.h"
#include "support/TempFolder.h"

namespace {

// EmptyTag starts the path blank, where a default-made PPath starts at the home folder. The null
// says that no file name is wanted back.
PPath Folder(const std::string& text)
{
    PPath folder(PPath::EmptyTag {});
    folder.Set(text.c_str(), nullptr);
    return folder;
}

// Keeps the process's current directory across a test that moves it.
class CurrentFolderGuard
{
public:
    CurrentFolderGuard() { port::GetCurrentFolder(m_sSaved); }
    // Being in the destructor, this also runs when a failed ASSERT leaves the test early.
    ~CurrentFolderGuard() { port::SetCurrentFolder(m_sSaved); }

private:
    std::string m_sSaved;
};

} // namespace

TEST(PPath, ToParentCutsOneFolderAndStopsAtTheRoot)
{
    TempFolder temp;
    // Writing one file makes the folders above it too; the file itself plays no part.
    temp.Write("games/sim/x", "");
    PPath sim = Folder(temp.Path());
    ASSERT_TRUE(sim.ToSubFolder("games"));
    ASSERT_TRUE(sim.ToSubFolder("sim"));
    EXPECT_EQ(temp / "games/sim/", sim.GetText());
    EXPECT_TRUE(sim.ToParent());
    EXPECT_EQ(temp / "games/", sim.GetText());

    PPath noSlash = Folder(temp / "games/sim");
    EXPECT_EQ(temp / "games/sim", noSlash.GetText());
    // The last part is cut even without a trailing slash: games/sim becomes games/.
    noSlash.ToParent();
    EXPECT_EQ(temp / "games/", noSlash.GetText());

    PPath missing = Folder(temp.Path());
    missing.ToSubFolder("gone");
    // The result is the valid flag as it stood, false since the step into "gone", although the
    // text now names a folder that exists.
    EXPECT_FALSE(missing.ToParent()) << "the valid flag is not changed";
    EXPECT_EQ(temp.Path() + "/", missing.GetText());

    PPath root = Folder("/");
    // The root has nothing above it: the text stays and the call still succeeds, as it does for
    // the empty path below.
    EXPECT_TRUE(root.ToParent());
    EXPECT_STREQ("/", root.GetText());

    PPath empty(PPath::EmptyTag {});
    EXPECT_TRUE(empty.ToParent());
    EXPECT_STREQ("", empty.GetText());
}

TEST(PPath, ToSubFolderTellsWhetherTheFolderExists)
{
    TempFolder temp;
    temp.Write("Maps/Atlantic/tile.dat", "");
    temp.Write("file.txt", "");
    PPath home = Folder(temp.Path());

    // The cases work on copies, since ToSubFolder changes its object even when it fails.
    PPath maps(home);
    EXPECT_TRUE(maps.ToSubFolder("MAPS"));
    EXPECT_EQ(temp / "Maps/", maps.GetText()) << "the text takes the spelling on disk";
    PPath deep(home);
    // A backslash separates folders, and case is ignored at both levels.
    EXPECT_TRUE(deep.ToSubFolder("maps\\ATLANTIC"));
    EXPECT_EQ(temp / "Maps/Atlantic/", deep.GetText());

    PPath missing(home);
    EXPECT_FALSE(missing.ToSubFolder("Missing"));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(temp / "Missing", missing.GetText()) << "no trailing slash on a missing folder";

    PPath file(home);
    EXPECT_FALSE(file.ToSubFolder("file.txt"));

    // Names from data never lead out of the folder.
    PPath escape(maps);
    // Refused although this would lead back to Maps, which exists: the step upward is what counts.
    EXPECT_FALSE(escape.ToSubFolder("..\\Maps"));
    EXPECT_FALSE(escape.ToSubFolder("/etc"));
}

TEST(PPath, CreateSubFolderMakesMissingFoldersOnly)
{
    TempFolder temp;
    temp.Write("file.txt", "");
    PPath home = Folder(temp.Path());

    PPath made(home);
    EXPECT_TRUE(made.CreateSubFolder("Save"));
    EXPECT_EQ(temp / "Save/", made.GetText());
    EXPECT_TRUE(port::IsFolder(temp / "Save"));
    PPath again(home);
    // SAVE finds the folder made above, so no second one that differs only in case appears.
    EXPECT_TRUE(again.CreateSubFolder("SAVE"));
    EXPECT_EQ(temp / "Save/", again.GetText());

    PPath file(home);
    // A name that is taken is enough here, while ToSubFolder refuses the same file. A true result
    // therefore does not promise a folder.
    EXPECT_TRUE(file.CreateSubFolder("file.txt")) << "something exists there";
    PPath same(home);
    EXPECT_TRUE(same.CreateSubFolder("")) << "the folder itself exists";
    EXPECT_EQ(temp.Path() + "/", same.GetText());

    PPath failed(home);
    // Missing parents are not made, and unlike ToSubFolder a failure leaves the text alone.
    EXPECT_FALSE(failed.CreateSubFolder("no/such/parent"));
    EXPECT_EQ(temp.Path() + "/", failed.GetText()) << "left at its old folder";
}

TEST(PPath, SetSplitsAFileAndMakesRelativeFoldersFull)
{
    TempFolder temp;
    temp.Write("Sim/Sim.ini", "");
    // Declared after temp and so destroyed before it: the process moves out of the temporary
    // folder first.
    CurrentFolderGuard guard;
    ASSERT_TRUE(port::SetCurrentFolder(temp.Path()));

    PPath path(PPath::EmptyTag {});
    char name[FILE_NAME_LENGTH];
    // A file's path is taken apart into the folder, with its slash, and the name, both in the
    // spelling on disk.
    ASSERT_TRUE(path.Set((temp / "sim/SIM.INI").c_str(), name));
    EXPECT_EQ(temp / "Sim/", path.GetText());
    EXPECT_STREQ("Sim.ini", name);

    // For a folder the name is emptied, so the Sim.ini of the call before does not linger.
    ASSERT_TRUE(path.Set("Sim", name));
    EXPECT_EQ(temp / "Sim", path.GetText()) << "a folder keeps its text without a trailing slash";
    EXPECT_STREQ("", name);

    // A failed Set clears the path; the folder held before is lost.
    EXPECT_FALSE(path.Set("Nothing", name));
    EXPECT_STREQ("", path.GetText());
    EXPECT_FALSE(path.IsValid());
}

TEST(PPath, CopiesAndFolderOfAFile)
{
    TempFolder temp;
    temp.Write("a/b.txt", "");
    PPath folder = Folder(temp / "a");
    PFile file(folder, "b.txt");
    PPath ofFile(file);
    EXPECT_TRUE(ofFile.IsValid());
    EXPECT_EQ(temp / "a", ofFile.GetText()) << "made through Set, which keeps a folder's text as it is";

    char text[FULL_PATH_LENGTH];
    // GetPath ends the text with a slash even when GetText gives the same folder without one.
    folder.GetPath(text);
    EXPECT_EQ(temp / "a/", text);

    PFile bare("");
    EXPECT_FALSE(PPath(bare).IsValid());
}

TEST(PPath, SearchFindsFilesAndFoldersByPattern)
{
    TempFolder temp;
    temp.Write("Save/Campaigns/Hans.usr", "");
    temp.Write("Save/Campaigns/OTTO.USR", "");
    temp.Write("Save/Campaigns/notes.txt", "");
    temp.Write("Save/Campaigns/Old/x", "");
    PPath folder = Folder(temp / "Save/Campaigns");
    char name[FILE_NAME_LENGTH];
    // A set, because a folder's entries come in no fixed order.
    std::set<std::string> found;
    for (bool more = folder.FindFirst("*.usr", name); more; more = folder.FindNext(name))
        found.insert(name);
    EXPECT_EQ((std::set<std::string> { "Hans.usr", "OTTO.USR" }), found);

    found.clear();
    for (bool more = folder.FindFirst("*", name); more; more = folder.FindNext(name))
        found.insert(name);
    // Three files and the folder Old; the entries . and .. are not reported.
    EXPECT_EQ(4u, found.size()) << "folders match too";

    // A search without a match leaves nothing running, so FindNext fails at once.
    EXPECT_FALSE(folder.FindFirst("*.none", name));
    EXPECT_FALSE(folder.FindNext(name));

    // A copy does not take over the running search.
    ASSERT_TRUE(folder.FindFirst("*.usr", name));
    PPath copy(folder);
    EXPECT_FALSE(copy.FindNext(name));
    PPath assigned = Folder(temp.Path());
    ASSERT_TRUE(assigned.FindFirst("*", name)) << "searching its own folder first";
    assigned = folder;
    EXPECT_FALSE(assigned.FindNext(name)) << "its own search ended, the source's not taken";
    // FindFirst took one of the two .usr files. The other is still to come, so neither copy used
    // it up.
    EXPECT_TRUE(folder.FindNext(name)) << "the source's search runs on";
    folder.EndFind();
    EXPECT_FALSE(folder.FindNext(name));
}

TEST(PPath, InitHomeTakesTheQuotedProgramsFolderElseTheCurrentOne)
{
    TempFolder temp;
    temp.Write("Game/Sim/Sim", "");
    temp.Write("Elsewhere/x", "");
    CurrentFolderGuard guard;
    ASSERT_TRUE(port::SetCurrentFolder(temp / "Elsewhere"));

    // The quotes mark where the program's path ends; the option behind them plays no part in
    // finding the folder.
    std::string quoted = "\"" + (temp / "Game/Sim/Sim") + "\" -mission";
    PPath::InitHome(quoted.c_str());
    EXPECT_EQ(temp / "Game/Sim/", g_pathHome.GetText());
    EXPECT_TRUE(g_pathHome.IsValid());
    EXPECT_STREQ(g_pathHome.GetText(), g_pathCurrent.GetText());
    std::string cwd;
    ASSERT_TRUE(port::GetCurrentFolder(cwd));
    EXPECT_EQ(temp / "Game/Sim", cwd) << "the home folder becomes the current directory";
    EXPECT_STREQ(g_pathHome.GetText(), PPath().GetText()) << "a new folder object starts at home";

    ASSERT_TRUE(port::SetCurrentFolder(temp / "Elsewhere"));
    // Without quotes the program's name is not used: the current folder becomes home, and its text
    // has no trailing slash.
    PPath::InitHome("Sim -mission");
    EXPECT_EQ(temp / "Elsewhere", g_pathHome.GetText());

    // Without a command line the running program's own folder is home.
    PPath::InitHome();
    std::string exe;
    ASSERT_TRUE(port::GetExecutablePath(exe));
    EXPECT_EQ(exe.substr(0, exe.rfind('/') + 1), g_pathHome.GetText());
}

TEST(PPathDeathTest, ASearchPatternThatDoesNotFitIsFatal)
{
    TempFolder temp;
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    PPath folder = Folder(temp.Path());
    // As long as a whole path buffer, so there is no room for the folder in front of it or for the
    // closing zero.
    std::string spec(FULL_PATH_LENGTH, '*');
    char name[FILE_NAME_LENGTH];
    // The call must end the process, so it runs in a child. Returning false, as for a search
    // without a match, would fail the test.
    EXPECT_EXIT(folder.FindFirst(spec.c_str(), name), testing::ExitedWithCode(255), "");
}
