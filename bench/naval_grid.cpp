// The naval grid: a million square lookups over the whole grid, and the
// grid's lines over its whole extent, as a chart at level 2 asks for them,
// on the null device (vertices per draw as a counter).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "charts/CNavalGrid.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"

namespace {

// The null engine counting the line vertices it is handed.
class CountingEngine : public BNullEngine
{
public:
    CountingEngine()
        : BNullEngine(1024, 768, 32, false, port::NullRenderDefaultCaps())
    {
        m_pDevice->SetRecording(false);
    }
    void AddVertex(const RVector3& point, float u, float v) override
    {
        ++m_nVertices;
        BNullEngine::AddVertex(point, u, v);
    }
    int64_t m_nVertices = 0;
};

// Positions spread over the grid's rectangle, the same every run.
std::vector<double> Positions(size_t count)
{
    std::vector<double> out(count * 2);
    uint32_t seed = 12345u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0;
    };
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = -101.0 + next() * 137.45;
        out[2 * i + 1] = -38.1 + next() * 105.1;
    }
    return out;
}

void BM_GridSquareLookups(benchmark::State& state)
{
    CNavalGrid grid;
    const size_t count = 1000000;
    const std::vector<double> positions = Positions(count);
    int64_t named = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            const char* text = grid.GetGridSquare(positions[2 * i], positions[2 * i + 1]);
            named += text[0] != 'N';
        }
        benchmark::DoNotOptimize(named);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)count);
    state.counters["in_grid_share"] = (double)named / (double)(state.iterations() * (int64_t)count);
}
BENCHMARK(BM_GridSquareLookups)->Unit(benchmark::kMillisecond);

void BM_GridLinesWholeGrid(benchmark::State& state)
{
    CountingEngine* engine = new CountingEngine;
    g_pEngine = engine;
    CNavalGrid grid;
    for (auto _ : state) {
        engine->m_nVertices = 0;
        grid.DrawLines(-101.0, 67.0, 36.45, -38.1);
    }
    state.counters["vertices"] = (double)engine->m_nVertices;
    g_pEngine = nullptr;
    delete engine;
}
BENCHMARK(BM_GridLinesWholeGrid)->Unit(benchmark::kMicrosecond);

} // namespace
