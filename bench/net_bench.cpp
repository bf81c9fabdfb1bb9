// The multiplayer session on loopback: what the state replication costs.
// NetTraffic runs a 20-ship convoy and two boats at compression 1 for a
// simulated minute of 30 passes a second and reports the bytes a second the
// host sends each player; NetUpdatePass times one replication pass over 32,
// 128 and 256 moving units (messages a second alongside); NetLatency times a
// state message from the host's send to its application on the member
// (median and 99th percentile).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ai/AIFactory.h"
#include "engine/PClock.h"
#include "net/CNetSession.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// A world without scenario files: the loading methods report failure or return null, and its units
// come only from Pair::Add.
class BenchWorld : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactory* CreateAIFactory() override { return new AIFactory(); }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }
    // Puts the clock at t outright instead of advancing it, so both worlds of a Pair can be held
    // at the same time.
    void SetNow(double t)
    {
        m_dClock = t;
        m_fAccumulator = 0.0f;
    }
};

// Binds a UDP socket to port 0, which makes the system choose a free port, and asks getsockname
// which one it was. The socket is closed again so that the host can bind the port itself. Returns
// 0 if a step fails.
uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// A host and a member on loopback, each with its world of the same units.
struct Pair
{
    // The order matters: each session has its world before it starts, the host is up before the
    // member joins on the same port, and the units are added last, to both sides. Ships take the
    // first ids and boats the rest, so Pair(20, 2) has ships 10 to 29 and boats 30 and 31.
    explicit Pair(int ships, int boats)
    {
        ResetSideInfo();
        hostWorld.reset(new BenchWorld());
        memberWorld.reset(new BenchWorld());
        g_pWorld = hostWorld.get();
        host.SetWorld(hostWorld.get());
        member.SetWorld(memberWorld.get());
        host.Start(g_aSimApplicationId, "KelvaneII");
        member.Start(g_aSimApplicationId, "KelvaneII");
        const uint16_t port = FreePort();
        host.Host("Kretschmer", "", port);
        member.Join("Prien", "", "127.0.0.1", port);
        for (int i = 0; i < ships + boats; ++i)
            Add(i < ships ? UNIT_CAT_SHIP : UNIT_CAT_SUBMARINE, 10 + i);
    }
    // Both sessions stop while the worlds and units still exist. g_pWorld is left on the host's
    // world, which is the last member destroyed, so it points to a live world while the other
    // members go.
    ~Pair()
    {
        member.Stop();
        host.Stop();
        g_pWorld = hostWorld.get();
    }
    void Add(uint32_t category, int32_t id)
    {
        // Two units with one id: the first, for the host, is driven by Move; the second, for the
        // member, is marked remote. Both lists grow together, so local[i] and remote[i] are the
        // same unit on the two sides.
        for (int k = 0; k < 2; ++k) {
            SUnit* u = new SUnit(category, id, "unit", "unit");
            u->m_uType = category;
            u->SetPhysicsObject(new SObject(u, "unit"));
            u->m_fMaxYawRate = 0.05f;
            u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0 + 0.001 * id, 46.0, 0.0));
            if (k == 1)
                u->SetControlFlags(UNIT_CTRL_REMOTE);
            (k == 0 ? hostWorld : memberWorld)->AddUnit(u);
            (k == 0 ? host : member).OnUnitAdded(u);
            if (k == 0)
                local.push_back(u);
            else
                remote.push_back(u);
        }
    }
    // Every local unit steams on, turning a little, for one pass of dt.
    void Move(double t, double dt)
    {
        hostWorld->SetNow(t);
        memberWorld->SetNow(t);
        for (size_t i = 0; i < local.size(); ++i) {
            SObject* body = local[i]->GetPhysicsObject();
            // Radians. Every third unit holds course 1.0, the others turn by 0.002 or 0.004 a
            // second; after 60 seconds they steer 1.12 and 1.24.
            const float course = 1.0f + 0.002f * static_cast<float>(t) * static_cast<float>(i % 3);
            SGeoPosition next = body->GetGeoPosition(false);
            // The distance agrees with the velocity of 4 set below: at 30 passes a second a unit
            // moves about 0.133 a pass.
            next.Offset(course, 4.0 * dt);
            body->SetGeoPosition(next);
            body->SetOrientation(RVector3(0.0f, course, 0.0f));
            body->SetVelocity(RVector3(std::sin(course), 0.0f, std::cos(course)) * 4.0f);
            body->SetLastUpdate(t);
        }
    }

    // Members are destroyed in reverse order, so the worlds stand before the sessions that hold
    // pointers to them.
    std::unique_ptr<BenchWorld> hostWorld;
    std::unique_ptr<BenchWorld> memberWorld;
    CNetSession host;
    CNetSession member;
    std::vector<SUnit*> local;
    std::vector<SUnit*> remote;
};

void NetTraffic(benchmark::State& state)
{
    // With the clock stepped by hand, the simulated minute takes only as long as its computing
    // does. The mode is switched off again at the end, because NetLatency runs without it.
    PClock::SetStepped(true);
    double bytesPerSecond = 0.0;
    double messagesPerSecond = 0.0;
    for (auto _ : state) {
        Pair pair(20, 2);
        pair.hostWorld->SetTimeCompression(1);
        // Read once the pair is set up, so what was sent before this point, while joining and
        // adding units, is not counted.
        const uint64_t before = pair.host.GetPeer().GetBytesSent();
        const uint64_t sent0 = pair.host.GetPeer().GetMessagesSent();
        const double dt = 1.0 / 30.0;
        for (int pass = 1; pass <= 30 * 60; ++pass) {
            PClock::Step(dt);
            pair.Move(pass * dt, dt);
            pair.host.Update();
            pair.member.PumpQueue();
        }
        // 1800 passes make 60 simulated seconds, so 120,000 bytes sent would give 2000 a second.
        // With a single member, the host's total is also the figure per player.
        bytesPerSecond = static_cast<double>(pair.host.GetPeer().GetBytesSent() - before) / 60.0;
        messagesPerSecond = static_cast<double>(pair.host.GetPeer().GetMessagesSent() - sent0) / 60.0;
    }
    PClock::SetStepped(false);
    state.counters["bytes_per_s_per_player"] = bytesPerSecond;
    state.counters["messages_per_s"] = messagesPerSecond;
}
BENCHMARK(NetTraffic)->Unit(benchmark::kMillisecond)->Iterations(1);

void NetUpdatePass(benchmark::State& state)
{
    PClock::SetStepped(true);
    const int units = static_cast<int>(state.range(0));
    // Two of the units are boats: an argument of 32 gives 30 ships and 2 boats.
    Pair pair(units - 2, 2);
    pair.hostWorld->SetTimeCompression(1);
    double t = 0.0;
    const uint64_t bytes0 = pair.host.GetPeer().GetBytesSent();
    const uint64_t messages0 = pair.host.GetPeer().GetMessagesSent();
    for (auto _ : state) {
        t += 1.0 / 30.0;
        PClock::Step(1.0 / 30.0);
        // The measured time includes moving the units as well as the host's update.
        pair.Move(t, 1.0 / 30.0);
        pair.host.Update();
        state.PauseTiming();
        // The member does not apply the messages here; its queue is only emptied, off the clock,
        // so that it does not grow from pass to pass.
        pair.member.GetPeer().FlushQueue();
        state.ResumeTiming();
    }
    // Thirty passes a second, as the sim runs them.
    state.counters["messages_per_s"]
        = benchmark::Counter(static_cast<double>(pair.host.GetPeer().GetMessagesSent() - messages0) * 30.0,
            benchmark::Counter::kAvgIterations);
    // kAvgIterations divides the total by the number of iterations, and one iteration is one pass.
    state.counters["bytes_per_pass"] = benchmark::Counter(
        static_cast<double>(pair.host.GetPeer().GetBytesSent() - bytes0), benchmark::Counter::kAvgIterations);
    PClock::SetStepped(false);
}
BENCHMARK(NetUpdatePass)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

void NetLatency(benchmark::State& state)
{
    Pair pair(1, 0);
    SUnit* source = pair.local[0];
    SUnit* copy = pair.remote[0];
    std::vector<double> samples;
    double lat = 46.0;
    for (auto _ : state) {
        // A new latitude every time, so the copy cannot match before this iteration's message has
        // been applied. The step of 0.0001 is far above the tolerance of 1e-9 used below.
        lat += 0.0001;
        source->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, lat, 0.0));
        source->GetPhysicsObject()->SetLastUpdate(pair.hostWorld->GetTime());
        const auto start = std::chrono::steady_clock::now();
        pair.host.Update();
        // Polls without sleeping, since a sleep would add to the latency. After two seconds it
        // gives up, and the time waited still goes into the samples.
        while (std::fabs(copy->GetPhysicsObject()->GetGeoPosition(false).GetLatitude() - lat) > 1e-9) {
            pair.member.PumpQueue();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2))
                break;
        }
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_us"] = samples[samples.size() / 2];
        // Needs the sorted samples. With 300 of them the median is index 150 and the 99th
        // percentile index 297; the min keeps the index inside the vector.
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}
BENCHMARK(NetLatency)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
