// A desktop of a test's own: an Xvfb server with one screen of the size the
// test asks for, made the process's display (DISPLAY) for as long as it
// lives. The server takes a display number nobody uses (Xvfb's -displayfd);
// KV_TEST_XVFB_DISPLAYS=first-last keeps it within a range of numbers.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

namespace kvtest {

class OwnXvfb
{
public:
    OwnXvfb() = default;
    OwnXvfb(const OwnXvfb&) = delete;
    OwnXvfb& operator=(const OwnXvfb&) = delete;
    ~OwnXvfb() { Stop(); }

    // Starts the server; false (with the reason in Failure()) when there is
    // no Xvfb or it does not start.
    bool Start(int32_t width, int32_t height)
    {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
            m_sFailure = "Xvfb is not installed";
            return false;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int first = -1, last = -1;
        if (const char* range = std::getenv("KV_TEST_XVFB_DISPLAYS"))
            std::sscanf(range, "%d-%d", &first, &last);
        if (first < 0) {
            if (Launch("", screen))
                return true;
        } else {
            for (int n = first; n <= last; ++n) {
                struct stat lock;
                if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &lock) == 0)
                    continue;
                if (Launch(":" + std::to_string(n), screen))
                    return true;
            }
        }
        if (m_sFailure.empty())
            m_sFailure = "Xvfb did not start";
        return false;
    }

    void Stop()
    {
        if (m_nPid > 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, nullptr, 0);
            m_nPid = -1;
        }
        m_display.reset();
        m_wayland.reset();
        m_driver.reset();
    }

    const std::string& Display() const { return m_sDisplay; }
    const std::string& Failure() const { return m_sFailure; }

private:
    // Runs Xvfb (on the given display, or on a free one) and waits until it
    // writes the display it serves.
    bool Launch(const std::string& display, const std::string& screen)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        const pid_t pid = fork();
        if (pid < 0) {
            close(ready[0]);
            close(ready[1]);
            return false;
        }
        if (pid == 0) {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(ready[1]);
            std::vector<std::string> args = { "Xvfb" };
            if (!display.empty())
                args.push_back(display);
            for (const char* a :
                { "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp" })
                args.push_back(a);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd wait = { ready[0], POLLIN, 0 };
        // Xvfb writes the number when it takes connections, or ends.
        while (poll(&wait, 1, 20000) > 0) {
            char c = 0;
            const ssize_t got = read(ready[0], &c, 1);
            if (got <= 0 || c == '\n')
                break;
            number += c;
        }
        close(ready[0]);
        if (number.empty()) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            return false;
        }
        m_nPid = pid;
        m_sDisplay = ":" + number;
        m_display.emplace("DISPLAY", m_sDisplay.c_str());
        // SDL takes a Wayland desktop first, and a test's dummy driver would
        // show nothing.
        m_wayland.emplace("WAYLAND_DISPLAY", nullptr);
        m_driver.emplace("SDL_VIDEODRIVER", nullptr);
        return true;
    }

    pid_t m_nPid = -1;
    std::string m_sDisplay;
    std::string m_sFailure;
    std::optional<ScopedEnv> m_display;
    std::optional<ScopedEnv> m_wayland;
    std::optional<ScopedEnv> m_driver;
};

} // namespace kvtest
