#pragma once

#include <string>

// The single-instance guard: a lock file named like the game's mutex
// ("KelvaneII_Sim") in $XDG_RUNTIME_DIR, or /tmp without one, held with flock
// for as long as the program runs. The kernel drops the lock when the process
// ends, however it ends, so a crashed program never blocks the next start.
namespace port {

class InstanceLock
{
public:
    enum class Result { Acquired, AlreadyRunning, Failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of that name. AlreadyRunning when another process holds
    // it; Failed when the lock file cannot be opened (or the name is not a
    // plain file name).
    Result Acquire(const char* name);
    // Gives the lock up; nothing when it is not held.
    void Release();
    bool IsHeld() const { return m_nFd >= 0; }

    // The lock file's path for a name.
    static std::string LockFilePath(const char* name);
    // Why the last Acquire failed (a folder or file and the system's reason);
    // empty after a success.
    const std::string& GetError() const { return m_sError; }

private:
    int m_nFd = -1;
    std::string m_sError;
};

} // namespace port
