// ctest-labels: net
// The host against a peer of another ENet stack (Debian's python3-enet):
// connections that never join, and a member that floods chat lines.
#include <gtest/gtest.h>

#include "net/CNetSession.h"
#include "net/NetTestSupport.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

namespace {

const char* const c_szPython = "/usr/bin/python3";

bool HaveClient()
{
    const std::string check = std::string(c_szPython) + " -c 'import enet' 2>/dev/null";
    return std::system(check.c_str()) == 0;
}

// Runs the hostile peer and returns the line it printed last.
std::string RunPeer(const char* mode, uint16_t port, int count, double seconds)
{
    char command[512];
    std::snprintf(command, sizeof command, "%s %s/tests/net/peers/hostile_peer.py %s %u %d %.1f", c_szPython,
        KV_SOURCE_DIR, mode, port, count, seconds);
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return "";
    std::string last;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        last = line;
    pclose(pipe);
    return last;
}

// Joins the session as an honest player would and returns how long the
// host took to answer, or -1 when it did not.
long long JoinTime(uint16_t port)
{
    CNetSession player;
    if (!player.Start(g_aSimApplicationId, "KelvaneII"))
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const bool joined = player.Join("Lemp", "", "127.0.0.1", port);
    const auto took = std::chrono::steady_clock::now() - start;
    player.Stop();
    return joined ? std::chrono::duration_cast<std::chrono::milliseconds>(took).count() : -1;
}

// A host session that is pumped as the mission would pump it.
class PumpedHost
{
public:
    explicit PumpedHost(uint16_t port)
    {
        m_bHosting
            = m_Session.Start(g_aSimApplicationId, "KelvaneII") && m_Session.Host("Kretschmer", "", port);
        m_Pump = std::async(std::launch::async, [this] {
            while (!m_bDone) {
                m_Session.PumpQueue();
                char line[256];
                while (m_Session.PopLogLine(line))
                    ++m_nLines;
                m_nMostUnjoined = std::max(m_nMostUnjoined.load(), m_Session.GetPeer().GetUnjoinedCount());
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        });
    }
    ~PumpedHost()
    {
        m_bDone = true;
        m_Pump.wait();
        m_Session.Stop();
    }
    bool m_bHosting = false;
    std::atomic<bool> m_bDone { false };
    std::atomic<size_t> m_nLines { 0 };
    std::atomic<size_t> m_nMostUnjoined { 0 };
    CNetSession m_Session;
    std::future<void> m_Pump;
};

} // namespace

// 33 connections from one machine that never join hold no player's place:
// an honest player joins while they are open, the host keeps at most four of
// them at a time, and none survives its deadline.
TEST(HostilePeer, SilentConnectionsLockNobodyOut)
{
    if (!HaveClient())
        GTEST_SKIP() << "python3-enet is not installed";
    const uint16_t port = FreeUdpPort();
    PumpedHost host(port);
    ASSERT_TRUE(host.m_bHosting);
    auto silent = std::async(std::launch::async, [port] { return RunPeer("silent", port, 33, 5.0); });
    // Let the silent ones take what they can first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const long long took = JoinTime(port);
    EXPECT_GE(took, 0) << "an honest player could not join";
    const std::string held = silent.get();
    std::printf("silent connections held at most %zu places; an honest join took %lld ms; %s",
        host.m_nMostUnjoined.load(), took, held.c_str());
    EXPECT_LE(host.m_nMostUnjoined.load(), port::NETLINK_UNJOINED_PER_ADDRESS);
    EXPECT_EQ(held, "held 0\n") << "connections outlived their deadline to join";
}

// A member sends 20,000 chat lines of 210 characters in 10 s: the excess is
// dropped, the member is dropped as it goes on, and a new player still gets
// the host's answer meanwhile.
TEST(HostilePeer, AFloodingMemberIsCutOffAndTheHostAnswersOthers)
{
    if (!HaveClient())
        GTEST_SKIP() << "python3-enet is not installed";
    const uint16_t port = FreeUdpPort();
    PumpedHost host(port);
    ASSERT_TRUE(host.m_bHosting);
    auto flood = std::async(std::launch::async, [port] { return RunPeer("flood", port, 20000, 10.0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long long took = JoinTime(port);
    const std::string result = flood.get();
    std::printf("under the flood an honest join took %lld ms; the host showed %zu lines; %s", took,
        host.m_nLines.load(), result.c_str());
    EXPECT_GE(took, 0) << "the host did not answer a new player";
    unsigned sent = 0, dropped = 0;
    ASSERT_EQ(std::sscanf(result.c_str(), "sent %u dropped %u", &sent, &dropped), 2) << result;
    EXPECT_EQ(dropped, 1u) << "the flooding member was not dropped";
    EXPECT_LT(host.m_nLines.load(), static_cast<size_t>(sent)) << "the excess was not dropped";
}
