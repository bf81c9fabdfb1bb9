// The AI's planning and deciding: sea routes across the bundled mission
// area (each search reads its grid afresh, as in the game), doctrine
// decisions of the bundled doctrines, and the commanders' order engine.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AIDecisions.h"
#include "ai/AIFactory.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPathEngine.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "world/SWorld.h"

#include <memory>

namespace {

struct Route
{
    float startLon, startLat, destLon, destLat;
};

// Passages of the Western Approaches and the Bay of Biscay, round capes and
// through channels, and long open-ocean legs.
const Route kRoutes[] = {
    { -6.0f, 46.0f, -12.0f, 54.0f }, // Biscay to west of Ireland, round Ushant
    { -5.4f, 55.0f, -7.0f, 51.0f }, // North Channel to the Celtic Sea
    { -12.0f, 53.0f, -2.0f, 50.0f }, // west of Ireland into the Channel
    { -3.0f, 45.5f, -14.0f, 57.0f }, // Biscay to Rockall
    { -40.0f, 50.0f, -8.0f, 45.5f }, // mid-Atlantic to Biscay
    { -25.0f, 58.0f, -4.0f, 47.0f }, // Iceland passage to the Breton coast
};

void RoutePlanning(benchmark::State& state)
{
    g_bLogEnabled = false;
    PPath maps(PPath::EmptyTag {});
    maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
    AIPathEngine engine(maps);
    float points[30];
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        const Route& r = kRoutes[next++ % (sizeof(kRoutes) / sizeof(kRoutes[0]))];
        int count = 10;
        found += engine.FindPath(&count, points, r.destLon, r.destLat, r.startLon, r.startLat);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = benchmark::Counter((double)found / (double)state.iterations());
}
BENCHMARK(RoutePlanning)->Unit(benchmark::kMillisecond);

struct Request
{
    AIDecisions* dec;
    AIDecisionRequest request;
};

void DoctrineDecisions(benchmark::State& state)
{
    g_bLogEnabled = false;
    PPath folder(PPath::EmptyTag {});
    folder.Set(KV_SOURCE_DIR "/data/Sim/AI", nullptr);
    const char* names[] = { "AlliedEscorts", "AlliedMerchants", "GermanUBoats", "GermanAircraft" };
    std::vector<AIDecisions> doctrines(4);
    std::vector<Request> requests;
    for (int i = 0; i < 4; ++i) {
        UFileProfile profile(folder, (std::string(names[i]) + ".DAI").c_str());
        if (!profile.Open() || !doctrines[i].ParseDoctrine(&profile)) {
            state.SkipWithError("bundled doctrine missing");
            return;
        }
        // Every situation of the doctrine, by day and by night, with and
        // without a known range.
        for (const AIDoctrineSituation* s = doctrines[i].m_pSituations; s; s = s->m_pNext)
            for (int light : { 0, 9 })
                for (int range : { 0, 4 }) {
                    Request r { &doctrines[i], {} };
                    r.request.uTrigger = s->m_uTrigger;
                    r.request.uComposition = s->m_nNumCompositions ? s->m_pnCompositions[0] : 0;
                    r.request.uConditions = AIDecisionRequest::LIGHT_VALID | AIDecisionRequest::RANGE_VALID;
                    r.request.byLight = (uint8_t)light;
                    r.request.byRange = (uint8_t)range;
                    requests.push_back(r);
                }
    }
    AIOrderROE rules;
    rules.m_uTargetClass = 4;
    rules.m_uObjective = 1;
    rules.m_uInitiative = 1;
    size_t next = 0;
    for (auto _ : state) {
        Request& r = requests[next++ % requests.size()];
        AIDecisionResult result;
        benchmark::DoNotOptimize(r.dec->Decide(&r.request, &rules, &result));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DoctrineDecisions);

// The engine world with the WWII layer's readers left out, for the clock.
class BenchWorld : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactory* CreateAIFactory() override { return new AIFactory(); }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }
    void SetNow(double t)
    {
        m_dClock = t;
        m_fAccumulator = 0.0f;
    }
};

// A group commander as the order engine sees one: a waypoint is given its
// route legs when it starts, and the group reaches each leg in turn.
class BenchCommander : public AICommander
{
public:
    bool OnWayPt(AIOrder* order) override
    {
        if (!order->m_pChild)
            PlanRoute(order);
        ++m_nWaypoints;
        return true;
    }
    // One leg reached: the engine moves on to the next leg or step.
    void Arrive()
    {
        for (AIOrder* o = GetOrders().m_main.m_pCurrent; o; o = o->m_pSibling)
            if (o->m_eOrder == AI_ORDER_WAYPT && (o->m_uFlags & ORDER_STARTED))
                o->m_uFlags = (o->m_uFlags & ~ORDER_STARTED) | ORDER_ADVANCING;
    }
    int64_t m_nWaypoints = 0;
};

// 64 group commanders, each patrolling a loop of six waypoints (with a
// speed and a course at each) under standing attack and report orders and
// its rules of engagement, updated every 0.1 s for one simulated minute; a
// leg is reached every 20 s. Items are group-minutes.
void CommanderOrderEngine(benchmark::State& state)
{
    constexpr int GROUPS = 64;
    constexpr int UPDATES_PER_MINUTE = 600;
    g_bLogEnabled = false;
    std::unique_ptr<BenchWorld> world(new BenchWorld());
    double now = 1000.0;
    world->SetNow(now);
    std::vector<std::unique_ptr<BenchCommander>> commanders;
    for (int g = 0; g < GROUPS; ++g) {
        BenchCommander* c = new BenchCommander();
        commanders.emplace_back(c);
        for (int w = 0; w < 6; ++w) {
            AIOrder* step = NewWaypointOrder(-20.0f + 0.1f * (float)g, 45.0f + 0.2f * (float)w, 500.0f);
            step->AppendSibling(NewTelegraphOrder(2 + w % 3));
            step->AppendSibling(NewCourseOrder(0.5f * (float)w));
            c->GetOrders().Add(1, step);
        }
        AIOrder* loop = new AIOrder();
        loop->m_eOrder = AI_ORDER_LOOP_PATROL;
        loop->m_nValue1 = 0;
        loop->m_nValue2 = -1;
        c->GetOrders().Add(1, loop);
        AIOrder* attack = NewAttackOrder(g + 1, 2, false);
        c->ExecuteOrder(attack);
        attack->DeleteTree();
        delete attack;
        AIOrder* report = new AIOrder();
        report->m_eOrder = 214;
        report->m_fTimeLimit = (float)now + 30.0f;
        c->GetOrders().AddStanding(report);
        AIOrderROE roe;
        roe.m_uTargetClass = 4;
        c->SetROE(&roe, true);
    }
    int tick = 0;
    for (auto _ : state) {
        for (int u = 0; u < UPDATES_PER_MINUTE; ++u, ++tick) {
            now += 0.1;
            world->SetNow(now);
            for (int g = 0; g < GROUPS; ++g) {
                BenchCommander& c = *commanders[g];
                // Groups reach their legs at staggered times.
                if ((tick + 3 * g) % 200 == 0)
                    c.Arrive();
                c.Update(0.1f);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * GROUPS);
    int64_t waypoints = 0;
    for (const auto& c : commanders)
        waypoints += c->m_nWaypoints;
    // Waypoints started by each group in a simulated minute (three expected).
    state.counters["waypoints"] = (double)waypoints / ((double)state.iterations() * GROUPS);
}
BENCHMARK(CommanderOrderEngine)->Unit(benchmark::kMillisecond);

} // namespace
