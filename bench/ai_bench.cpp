// The AI's planning and deciding: sea routes across the bundled mission
// area (each search reads its grid afresh, as in the game) and doctrine
// decisions of the bundled doctrines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/AIDecisions.h"
#include "ai/AIOrder.h"
#include "ai/AIPathEngine.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"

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

} // namespace
