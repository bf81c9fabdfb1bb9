// ctest-labels: net
#include <gtest/gtest.h>

#include "net/CNetSession.h"
#include "net/NetTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// The next log line of the session within the wait, or "".
std::string NextLine(CNetSession& session)
{
    char line[256] = {};
    WaitFor([&] {
        session.PumpQueue();
        return session.PopLogLine(line);
    });
    return line;
}

} // namespace

// A host here and a member in a process of its own, as two copies of the
// sim on one machine: the member joins, both chat, the member leaves.
TEST(TwoProcesses, AMemberInAnotherProcessJoinsChatsAndLeaves)
{
    const uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The member: joins once the host is up, says hello, waits for the
        // answer and leaves. Its exit status is the test's verdict on it.
        CNetSession member;
        int status = 1;
        if (member.Start(g_aSimApplicationId, "KelvaneII")) {
            bool joined = false;
            for (int i = 0; i < 50 && !joined; ++i) {
                joined = member.Join("Prien", "", "127.0.0.1", port);
                if (!joined)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (joined) {
                member.SendChat("Prien - hello from U-47", true, 0);
                bool answered = false;
                for (int i = 0; i < 3 && !answered; ++i)
                    answered = NextLine(member) == "Kretschmer - welcome";
                status = answered ? 0 : 2;
            }
        }
        member.Stop();
        _exit(status);
    }
    CNetSession host;
    ASSERT_TRUE(host.Start(g_aSimApplicationId, "KelvaneII"));
    ASSERT_TRUE(host.Host("Kretschmer", "", port));
    EXPECT_EQ(NextLine(host), "Prien - hello from U-47");
    host.SendChat("Kretschmer - welcome", true, 0);
    EXPECT_EQ(NextLine(host), "Kretschmer - welcome"); // its own line, through the queue
    EXPECT_EQ(NextLine(host), "Prien has left the game.");
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
