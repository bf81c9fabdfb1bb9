/*
 * Checks the lock that lets one running program hold a name. Acquire turns the name into a lock
 * file in the user's runtime folder, or in a folder under /tmp when there is none, and tells a
 * name held elsewhere from a lock that could not be made. The tests point XDG_RUNTIME_DIR at a
 * temporary folder, so they do not meet locks of programs in use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "port/InstanceLock.h"
#include "support/TempFolder.h"

using port::InstanceLock;

TEST(InstanceLock, LockFileLivesInTheRuntimeFolder)
{
    TempFolder dir;
    {
        ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
        EXPECT_EQ(InstanceLock::LockFilePath("KelvaneII_Sim"), dir / "KelvaneII_Sim.lock");
    }
    ScopedEnv none("XDG_RUNTIME_DIR", nullptr);
    const std::string own = "/tmp/kelvane-" + std::to_string(getuid());
    EXPECT_EQ(InstanceLock::LockFilePath("KelvaneII_Sim"), own + "/KelvaneII_Sim.lock");
}

// Without a runtime folder the lock lives in a private folder of the user, and
// a folder of that name that is not a folder of ours is refused.
TEST(InstanceLock, FallbackFolderIsPrivateToTheUser)
{
    TempFolder dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
    const std::string notAFolder = dir / "plain-file";
    {
        FILE* f = std::fopen(notAFolder.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A lock file cannot be made inside a plain file. The result has to be Failed, not
    // AlreadyRunning, because nobody holds the name.
    ScopedEnv inFile("XDG_RUNTIME_DIR", notAFolder.c_str());
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("KelvaneII_Sim"), InstanceLock::Result::Failed);

    ScopedEnv none("XDG_RUNTIME_DIR", nullptr);
    InstanceLock own;
    // This lock is made in the real folder under /tmp, so it uses a name of its own that no
    // running program holds.
    ASSERT_EQ(own.Acquire("KelvaneII_Sim_FallbackTest"), InstanceLock::Result::Acquired);
    struct stat st;
    const std::string folder = "/tmp/kelvane-" + std::to_string(getuid());
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No permission bit for group or others may be set: mode 0700 passes, while 0755 would leave
    // 0055.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    own.Release();
    std::remove((folder + "/KelvaneII_Sim_FallbackTest.lock").c_str());
}

TEST(InstanceLock, SecondHolderOfTheSameNameIsRefused)
{
    TempFolder dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
    InstanceLock first;
    ASSERT_EQ(first.Acquire("KelvaneII_Sim"), InstanceLock::Result::Acquired);
    EXPECT_TRUE(first.IsHeld());

    // Another process finds it held...
    pid_t pid = fork();
    if (pid == 0) {
        InstanceLock other;
        // The result travels in the exit status, as a failed check in the child would not reach
        // the parent. Using _exit skips destructors and the rest of the test run, which belong to
        // the parent.
        _exit(other.Acquire("KelvaneII_Sim") == InstanceLock::Result::AlreadyRunning ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // ...a program of another name is not affected...
    InstanceLock shell;
    EXPECT_EQ(shell.Acquire("KelvaneII_Shell"), InstanceLock::Result::Acquired);

    // ...and once released the name is free again.
    InstanceLock second;
    // Refused within the same process too, so the lock belongs to the object and not to the
    // process.
    EXPECT_EQ(second.Acquire("KelvaneII_Sim"), InstanceLock::Result::AlreadyRunning);
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire("KelvaneII_Sim"), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, LockIsNotInheritedByStartedPrograms)
{
    TempFolder dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire("KelvaneII_Sim"), InstanceLock::Result::Acquired);
    // A program started by exec sees no descriptor of the lock file.
    const std::string script = "ls -l /proc/self/fd | grep -q KelvaneII_Sim.lock && exit 1 || exit 0";
    // The shell lists its own open descriptors and exits with 1 if the lock file is among them. An
    // inherited descriptor could keep the name taken after this program ends.
    EXPECT_EQ(std::system(script.c_str()), 0);
}

TEST(InstanceLock, NamesThatAreNoPlainFileNameFail)
{
    TempFolder dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
    // The name becomes part of a path, so one with a slash or a dot folder could lead outside the
    // lock folder.
    for (const char* name : { "", "a/b", "..", "." }) {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(name), InstanceLock::Result::Failed) << name;
    }
    InstanceLock nullName;
    EXPECT_EQ(nullName.Acquire(nullptr), InstanceLock::Result::Failed);
}
