#include <gtest/gtest.h>

#include <cstdlib>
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
    EXPECT_EQ(InstanceLock::LockFilePath("KelvaneII_Sim"), "/tmp/KelvaneII_Sim.lock");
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
    EXPECT_EQ(std::system(script.c_str()), 0);
}

TEST(InstanceLock, NamesThatAreNoPlainFileNameFail)
{
    TempFolder dir;
    ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().c_str());
    for (const char* name : { "", "a/b", "..", "." }) {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(name), InstanceLock::Result::Failed) << name;
    }
    InstanceLock nullName;
    EXPECT_EQ(nullName.Acquire(nullptr), InstanceLock::Result::Failed);
}
