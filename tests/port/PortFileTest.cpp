/*
 * Checks opening, paired reading, creation and whole replacement of files, using real files in a
 * temporary folder. Sharing between processes is tried with a forked child that opens the file and
 * keeps it open while the parent makes its own attempt. One pipe brings back the child's result
 * and another tells it to finish, so the two opens happen in a known order. Tables of cases drive
 * the sharing and paired-read tests, and each case closes its handle before the next one opens the
 * file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "port/PortFile.h"
#include "support/TempFolder.h"

namespace {

// Another process opens the file with the given access and holds it until
// told; returns whether the child's open succeeded and leaves it holding.
struct OtherProgram
{
    // Stays at or below 0 if no child was started, which the destructor checks before it signals
    // and waits.
    pid_t pid = -1;
    // Carries one byte from child to parent, while release carries one the other way. The -1 marks
    // ends that were never opened.
    int ready[2] = { -1, -1 };
    int release[2] = { -1, -1 };

    bool Open(const std::string& path, uint32_t access)
    {
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return false;
        // The child opens the file after the fork, so the hold belongs to its own process. It then
        // blocks on release, and _exit ends it without running the exit handlers it inherited from
        // the test program.
        pid = ::fork();
        if (pid == 0) {
            port::FileHandle held = port::FileOpen(path.c_str(), access);
            char c = held == port::NO_FILE ? 'n' : 'y';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        // The read blocks until the child has tried its open. The pid is checked first because
        // without a child nobody would write the byte and the read would never return.
        return pid > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
    }
    ~OtherProgram()
    {
        char c = 'x';
        // The byte is needed to wake the child: it has its own copy of the pipe's writing end, so
        // closing ours would not end its read. Waiting for its exit makes sure the file is free
        // again before the next case.
        if (pid > 0) {
            (void)!::write(release[1], &c, 1);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        for (int fd : { ready[0], ready[1], release[0], release[1] })
            if (fd >= 0)
                ::close(fd);
    }
};

} // namespace

TEST(PortFile, OpenIsExclusiveInThisProcessAndAgainstOthers)
{
    TempFolder temp;
    std::string path = temp.Write("locked.bin", "abc");
    port::FileHandle first = port::FileOpen(path.c_str(), port::FILE_ACCESS_READ);
    ASSERT_NE(port::NO_FILE, first);
    // The same file under another spelling is still the same file.
    EXPECT_EQ(port::NO_FILE, port::FileOpen((temp / "LOCKED.BIN").c_str(), port::FILE_ACCESS_READ));
    // Within one process even a second reader is refused, so this handle must go before the
    // parent's attempts below.
    port::FileClose(first);

    // Another program holds the file: only the file lock can tell. Readers
    // share (two sims start from one install), a writer has the file alone.
    constexpr uint32_t R = port::FILE_ACCESS_READ;
    constexpr uint32_t W = port::FILE_ACCESS_WRITE;
    struct Case
    {
        // The child's access; wanted is what this process then asks for.
        uint32_t held;
        uint32_t wanted;
        bool opens;
    };
    const Case cases[] = {
        { R, R, true },
        { R, W, false },
        { R, R | W, false },
        { W, R, false },
        { R | W, R, false },
        { W, W, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held << " wanted " << c.wanted);
        OtherProgram other;
        ASSERT_TRUE(other.Open(path, c.held));
        port::FileHandle mine = port::FileOpen(path.c_str(), c.wanted);
        EXPECT_EQ(c.opens, mine != port::NO_FILE);
        port::FileClose(mine);
    }

    // Asks for both kinds of access, so a lock left behind by any case above would make it fail.
    port::FileHandle again = port::FileOpen(path.c_str(), port::FILE_ACCESS_READ | port::FILE_ACCESS_WRITE);
    EXPECT_NE(port::NO_FILE, again);
    port::FileClose(again);
}

TEST(PortFile, ReadPairFillsTheFirstBufferThenTheSecond)
{
    TempFolder temp;
    std::string path = temp.Write("pair.bin", "0123456789");
    struct Case
    {
        uint32_t first;
        uint32_t second;
        int64_t got;
        const char* a;
        const char* b;
    };
    // With 4 and 10, the first buffer takes "0123" and the second the remaining 6 bytes, 10 in
    // all. With 12 and 4, the file ends inside the first buffer and the second gets nothing.
    const Case cases[] = {
        { 4, 4, 8, "0123", "4567" },
        { 4, 10, 10, "0123", "456789" },
        { 10, 4, 10, "0123456789", "" },
        { 12, 4, 10, "0123456789", "" },
        { 0, 3, 3, "", "012" },
    };
    for (const Case& c : cases) {
        port::FileHandle file = port::FileOpen(path.c_str(), port::FILE_ACCESS_READ);
        ASSERT_NE(port::NO_FILE, file);
        // The dash does not occur in the file, so bytes the read did not touch can be recognized.
        std::string a(c.first, '-'), b(c.second, '-');
        EXPECT_EQ(c.got, port::FileReadPair(file, &a[0], c.first, &b[0], c.second))
            << c.first << "+" << c.second;
        EXPECT_EQ(c.a, a.substr(0, std::strlen(c.a)));
        EXPECT_EQ(c.b, b.substr(0, std::strlen(c.b)));
        // What the file did not have is left alone.
        EXPECT_EQ(std::string(c.first - std::strlen(c.a), '-'), a.substr(std::strlen(c.a)));
        EXPECT_EQ(std::string(c.second - std::strlen(c.b), '-'), b.substr(std::strlen(c.b)));
        // The file's position is after everything read.
        EXPECT_EQ(c.got, port::FileTell(file));
        port::FileClose(file);
    }
    char x[4];
    // Failure is -1, distinct from a count of bytes.
    EXPECT_EQ(-1, port::FileReadPair(port::NO_FILE, x, 2, x + 2, 2));
}

TEST(PortFile, CreateNewRefusesAnExistingFileInAnyCase)
{
    TempFolder temp;
    temp.Write("Exists.txt", "keep");
    EXPECT_EQ(port::CreateResult::Exists, port::FileCreateNew((temp / "exists.TXT").c_str()));
    EXPECT_EQ("keep", TempFolder::Read(temp / "Exists.txt"));
    EXPECT_EQ(port::CreateResult::Created, port::FileCreateNew((temp / "new.txt").c_str()));
    // A missing parent folder is told apart from a file that already exists.
    EXPECT_EQ(port::CreateResult::Failed, port::FileCreateNew((temp / "nofolder/new.txt").c_str()));
}

TEST(PortFile, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    TempFolder temp;
    // Longer than the new text, so overwriting without cutting the file would leave a visible
    // tail.
    std::string path = temp.Write("store.keys", "old contents that are longer");
    ASSERT_TRUE(port::WriteFileAtomically(path.c_str(), "new", 3));
    EXPECT_EQ("new", TempFolder::Read(path));
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        (void)entry;
        ++count;
    }
    // Just store.keys itself; a leftover temporary would make it 2.
    EXPECT_EQ(1, count);
    EXPECT_FALSE(port::WriteFileAtomically((temp / "missing/x").c_str(), "x", 1));
}
