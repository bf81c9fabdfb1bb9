/*
 * Finds a program on disk and starts it as a child. SpawnProgram only splits its text and hands
 * over to SpawnProgramArgs, which resolves program and folder, builds argv, and describes the
 * child's descriptors and signals to posix_spawn. Any failure returns false and leaves -1 in a
 * given pidOut.
 */
#include "port/Spawn.h"

#include "port/CommandLine.h"
#include "port/PortPath.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace port {

namespace {

bool IsRunnableFile(const std::string& path)
{
    // The regular-file test matters because folders usually carry the execute bit too and would
    // pass access alone.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& path)
{
    if (path.size() < 4)
        return false;
    const char* tail = path.c_str() + path.size() - 4;
    // Setting bit 0x20 lowers an ASCII letter: 'E' (0x45) becomes 'e' (0x65), so ".EXE" and ".exe"
    // both match.
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

} // namespace

bool ResolveProgramPath(const char* programPath, std::string& resolved)
{
    resolved.clear();
    if (programPath == nullptr || programPath[0] == '\0')
        return false;
    const std::string path = NormaliseSlashes(std::string(programPath));
    std::string candidate;
    // The name without its ending goes first, so it wins when both files exist: "bin\Sim.EXE" is
    // looked up as "bin/Sim", then as "bin/Sim.EXE".
    if (EndsWithExe(path) && ResolvePath(path.substr(0, path.size() - 4), candidate)
        && IsRunnableFile(candidate)) {
        resolved = candidate;
        return true;
    }
    if (ResolvePath(path, candidate) && IsRunnableFile(candidate)) {
        resolved = candidate;
        return true;
    }
    return false;
}

bool SpawnProgram(const char* programPath, const char* commandLine, const char* workDir, int* pidOut)
{
    return SpawnProgramArgs(
        programPath, SplitCommandLine(commandLine != nullptr ? commandLine : ""), workDir, pidOut);
}

bool SpawnProgramArgs(
    const char* programPath, std::vector<std::string> args, const char* workDir, int* pidOut)
{
    if (pidOut != nullptr)
        *pidOut = -1;
    std::string program;
    if (!ResolveProgramPath(programPath, program))
        return false;

    std::string dir;
    if (workDir != nullptr && workDir[0] != '\0') {
        // A folder that was asked for but cannot be found fails the start; the child never runs in
        // the current folder instead.
        if (!ResolvePath(NormaliseSlashes(std::string(workDir)), dir) || !IsFolder(dir))
            return false;
    }

    if (args.empty())
        args.push_back(program);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before
    // posix_spawn has returned.
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    // The null pointer ends the vector; posix_spawn has no other way to know its length.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ok = true;
    if (!dir.empty())
        ok = posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0;
    // Only the standard streams go to the child; every other descriptor this
    // process holds (the log, the instance lock, sockets) stays behind.
    if (ok)
        ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    posix_spawnattr_t attr;
    // An earlier failure leaves haveAttr false, which skips the spawn but still reaches the
    // destroy call for the actions.
    bool haveAttr = ok && posix_spawnattr_init(&attr) == 0;
    if (haveAttr) {
        // The child starts with default handling of the signals a program
        // may have ignored and with no blocked signals, whatever the game had
        // set for itself (caught signals are reset by exec anyway).
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int sig : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM })
            sigaddset(&defaults, sig);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    pid_t pid = -1;
    if (haveAttr)
        ok = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ) == 0;
    else
        ok = false;
    if (haveAttr)
        posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (ok && pidOut != nullptr)
        *pidOut = pid;
    return ok;
}

} // namespace port
