// The headless runner (tools/runscenario) as the end-to-end tests start it:
// a program of its own, with its output and error text in files of a folder.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

namespace kvtest {

struct RunnerResult
{
    int status = -1; // -1 when it ended by a signal
    std::string out;
    std::string err;
};

inline RunnerResult RunHeadless(const TempFolder& folder, const std::vector<std::string>& args)
{
    const std::string program = std::string(KV_BINARY_DIR) + "/tools/runscenario/runscenario";
    const std::string outPath = folder / "runner-stdout.txt";
    const std::string errPath = folder / "runner-stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunnerResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = TempFolder::Read(outPath);
    result.err = TempFolder::Read(errPath);
    return result;
}

} // namespace kvtest
