#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "port/PortFile.h"
#include "support/TempFolder.h"

TEST(PortFile, OpenIsExclusiveInThisProcessAndAgainstOthers)
{
    TempFolder temp;
    std::string path = temp.Write("locked.bin", "abc");
    port::FileHandle first = port::FileOpen(path.c_str(), port::FILE_ACCESS_READ);
    ASSERT_NE(port::NO_FILE, first);
    // The same file under another spelling is still the same file.
    EXPECT_EQ(port::NO_FILE, port::FileOpen((temp / "LOCKED.BIN").c_str(), port::FILE_ACCESS_READ));

    port::FileClose(first);

    // Another process holds the file: only the file lock can tell.
    int ready[2];
    int release[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(release));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        port::FileHandle held = port::FileOpen(path.c_str(), port::FILE_ACCESS_READ);
        char c = held == port::NO_FILE ? 'n' : 'y';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_EQ(port::NO_FILE, port::FileOpen(path.c_str(), port::FILE_ACCESS_READ));
    ASSERT_EQ(1, ::write(release[1], &c, 1));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        ::close(fd);

    port::FileHandle again = port::FileOpen(path.c_str(), port::FILE_ACCESS_READ | port::FILE_ACCESS_WRITE);
    EXPECT_NE(port::NO_FILE, again);
    port::FileClose(again);
}

TEST(PortFile, CreateNewRefusesAnExistingFileInAnyCase)
{
    TempFolder temp;
    temp.Write("Exists.txt", "keep");
    EXPECT_EQ(port::CreateResult::Exists, port::FileCreateNew((temp / "exists.TXT").c_str()));
    EXPECT_EQ("keep", TempFolder::Read(temp / "Exists.txt"));
    EXPECT_EQ(port::CreateResult::Created, port::FileCreateNew((temp / "new.txt").c_str()));
    EXPECT_EQ(port::CreateResult::Failed, port::FileCreateNew((temp / "nofolder/new.txt").c_str()));
}

TEST(PortFile, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    TempFolder temp;
    std::string path = temp.Write("store.keys", "old contents that are longer");
    ASSERT_TRUE(port::WriteFileAtomically(path.c_str(), "new", 3));
    EXPECT_EQ("new", TempFolder::Read(path));
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(1, count);
    EXPECT_FALSE(port::WriteFileAtomically((temp / "missing/x").c_str(), "x", 1));
}
