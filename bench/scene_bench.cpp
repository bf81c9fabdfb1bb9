// The scene graph's costs that grow with a mission: loading a model file
// (50 meshes, timed against merely reading the same bytes), drawing a convoy
// (30 ship instances of 5,000 triangles, culled and drawn every frame) on the
// null device and, where a display exists, on the OpenGL device at
// 1024 x 768, and the full environment of a view over the sea there (sky,
// sea with its reflection, clouds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/GLRender.h"
#include "port/NullRender.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "render/BNullEngine.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"
#include "scene/RNode.h"
#include "scene/RScene.h"
#include "scene/RSeaTerrain.h"
#include "scene/RTriMesh.h"
#include "scene/RViewport.h"
#include "support/ConvoyScene.h"
#include "support/EnvironmentScene.h"
#include "support/PngFile.h"

namespace {

constexpr int32_t W = 1024;
constexpr int32_t H = 768;

// The process-wide tables every run shares.
struct Tables
{
    Tables()
    {
        g_bLogEnabled = false;
        g_pPtrMgr = &ptrs;
        g_pObjectRegistry = &registry;
        g_pObjectStore = &store;
    }
    TPtrMgr ptrs { 4096 };
    UObjectRegistry registry;
    UObjectStore store;
};
Tables& Shared()
{
    static Tables t;
    return t;
}

// A wavy grid of n x n quads as an index mesh.
RIndexMesh* Grid(const std::string& name, int n, float size, int material)
{
    RIndexMesh* m = new RIndexMesh(INDEX_TRIANGLES);
    m->SetName(name.c_str());
    m->m_nMaterial = material;
    m->CreateVertexList((n + 1) * (n + 1));
    m->m_pVertexList->Lock();
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float fx = static_cast<float>(x) / n, fz = static_cast<float>(z) / n;
            const float y = 0.5f * std::sin(fx * 9.0f) * std::cos(fz * 7.0f);
            m->m_pVertexList->AddVertex(
                RVector3((fx - 0.5f) * size, y, (fz - 0.5f) * size), RVector3(0, 1, 0), 0xFFFFFFFFu, fx, fz);
        }
    m->m_pVertexList->Unlock();
    std::vector<uint16_t> idx;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const uint16_t a = static_cast<uint16_t>(z * (n + 1) + x), b = static_cast<uint16_t>(a + 1),
                           c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
            idx.insert(idx.end(), { a, c, b, b, c, d });
        }
    m->SetIndices(idx.data(), static_cast<int32_t>(idx.size()));
    m->ComputeBounds();
    return m;
}

// A model of 'meshes' transform nodes, each with its own grid, written to a
// folder of its own.
struct ModelFile
{
    ModelFile(const char* name, int meshes, int gridQuads)
        : model(name)
    {
        folder = std::filesystem::temp_directory_path() / ("kv-scene-bench-" + model);
        std::filesystem::create_directories(folder);
        path.Set(folder.c_str(), nullptr);
        RMaterialLibrary lib(4);
        const UColor grey(100, 100, 110, 255);
        lib.AddMaterial("Hull", nullptr, 0, &grey, 0x20B);
        RNode* root = new RNode(NODE_TRANSFORM);
        root->SetName(name);
        for (int i = 0; i < meshes; ++i) {
            RNode* n = new RNode(NODE_TRANSFORM);
            n->SetName(("part" + std::to_string(i)).c_str());
            n->m_vPosition = RVector3(0, 0, static_cast<float>(i) * 2.0f - meshes);
            n->SetGeometry(Grid(model.substr(0, 20) + "_" + std::to_string(i), gridQuads, 10.0f, 1));
            root->AddChild(n);
        }
        WriteModelFile(path, name, root, &lib);
        delete root;
        bytes = std::filesystem::file_size(folder / (model + ".ORF"));
    }
    ~ModelFile() { std::filesystem::remove_all(folder); }

    std::string model;
    std::filesystem::path folder;
    PPath path;
    uintmax_t bytes = 0;
};

BNullEngine* NullEngine()
{
    static BNullEngine* engine = [] {
        BNullEngine* e = new BNullEngine(W, H, 32, false, port::NullRenderDefaultCaps());
        e->m_pDevice->SetRecording(false);
        return e;
    }();
    g_pEngine = engine;
    return engine;
}

void LoadModelFile(benchmark::State& state)
{
    Shared();
    NullEngine();
    RegisterSceneRecords();
    ModelFile file("Freighter50", 50, 16); // 50 meshes of 512 triangles
    for (auto _ : state) {
        TPtr<RMaterialLibrary> lib;
        TPtr<RNode> model = RNode::LoadModel(file.path, "Freighter50", lib, nullptr);
        if (!model) {
            state.SkipWithError("model did not load");
            break;
        }
        benchmark::DoNotOptimize(model.Get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
    state.counters["file_bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(LoadModelFile)->Unit(benchmark::kMicrosecond);

void ReadModelFileBytes(benchmark::State& state)
{
    Shared();
    NullEngine();
    RegisterSceneRecords();
    ModelFile file("Freighter50", 50, 16);
    std::vector<uint8_t> buffer(file.bytes);
    for (auto _ : state) {
        PFile f;
        f.SetPath(file.path, "Freighter50.ORF");
        if (!f.Open(FILE_PERM_READ)) {
            state.SkipWithError("cannot open");
            break;
        }
        benchmark::DoNotOptimize(f.Read(buffer.data(), static_cast<uint32_t>(buffer.size())));
        f.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}
BENCHMARK(ReadModelFileBytes)->Unit(benchmark::kMicrosecond);

// Thirty ships in three columns ahead of the camera, some of them behind it.
struct Convoy
{
    explicit Convoy(BEngine* engine)
        : file("Convoy5k", 10, 16) // 10 parts of 512 triangles: 5,120 per ship
    {
        g_pEngine = engine;
        RegisterSceneRecords();
        model = RNode::LoadModel(file.path, "Convoy5k", lib, nullptr);
        for (int i = 0; i < 30; ++i) {
            RObject* ship = model->CreateObject(lib, -1);
            ship->SetPosition(RVector3(
                static_cast<float>(i % 3 - 1) * 150.0f, 0.0f, static_cast<float>(i / 3) * 200.0f - 500.0f));
            scene.AddObject(ship);
        }
        camera.SetRange(1.0f, 10000.0f);
        camera.SetFieldOfView(0.9424778f, &viewport);
        camera.SetPosition(RVector3(0, 20, -300));
        camera.LookAt(RVector3(0, 0, 200));
        const RVector3 sun(0.4f, 0.4f, 0.4f);
        scene.SetAmbient(sun);
    }
    ~Convoy()
    {
        scene.DeleteObjects();
        model.Release();
        lib.Release();
    }
    int Drawn()
    {
        int n = 0;
        for (RRenderable* r = scene.m_pObjectList; r; r = r->m_pNext)
            n += (static_cast<RObject*>(r)->m_uFlags & ROBJ_FLAG_CULLED) ? 0 : 1;
        return n;
    }

    ModelFile file;
    TPtr<RMaterialLibrary> lib;
    TPtr<RNode> model;
    RScene scene;
    RCamera camera;
    RViewport viewport { URect { 0, 0, W, H } };
};

void ConvoyNullDevice(benchmark::State& state)
{
    Shared();
    BNullEngine* engine = NullEngine();
    Convoy convoy(engine);
    for (auto _ : state) {
        engine->BeginFrame(nullptr);
        convoy.scene.Render(&convoy.viewport, &convoy.camera, 0xF);
        engine->EndFrame();
    }
    state.counters["ships_drawn"] = convoy.Drawn();
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConvoyNullDevice)->Unit(benchmark::kMicrosecond);

void ConvoyOpenGL(benchmark::State& state)
{
    Shared();
    if (!port::CreateMainWindow("scene_bench", W, H, false)) {
        state.SkipWithError("no display");
        return;
    }
    BD3DEngine* engine = new BD3DEngine(W, H, 32, true, false);
    if (!engine->m_bReady) {
        delete engine;
        port::DestroyMainWindow();
        state.SkipWithError("no OpenGL context");
        return;
    }
    engine->SetBatchFlag(false);
    g_pEngine = engine;
    {
        Convoy convoy(engine);
        for (auto _ : state) {
            engine->BeginFrame(nullptr);
            convoy.scene.Render(&convoy.viewport, &convoy.camera, 0xF);
            engine->EndFrame();
        }
        state.counters["ships_drawn"] = convoy.Drawn();
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    RMaterialLibrary::ReleaseDefaultMaterial();
    g_pEngine = nullptr;
    delete engine;
    port::DestroyMainWindow();
}
BENCHMARK(ConvoyOpenGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The view over the sea at noon: the sky dome, sun, the sea following the
// camera with its reflection texture, and a cloud front overhead. Further
// objects of a mission (ships with wakes, smoke and fire) join the scene here.
void PopulateEnvironmentView(kvtest::EnvironmentScene& view)
{
    kvtest::SkyState noon;
    noon.sunElevation = 50.0f;
    noon.sunBearing = 160.0f;
    view.SetSky(noon);
    view.AddFront(0.0f, 3000.0f, 6, CLOUD_PARTIAL);
    view.Build();
}

// Arg 0: the reflection at its own pace (once a simulated minute); arg 1:
// re-rendered every frame, its worst case.
void EnvironmentOpenGL(benchmark::State& state)
{
    Shared();
    if (!port::CreateMainWindow("scene_bench", W, H, false)) {
        state.SkipWithError("no display");
        return;
    }
    BD3DEngine* engine = new BD3DEngine(W, H, 32, true, false);
    if (!engine->m_bReady) {
        delete engine;
        port::DestroyMainWindow();
        state.SkipWithError("no OpenGL context");
        return;
    }
    engine->SetBatchFlag(false);
    engine->m_bLODFog = true;
    g_pEngine = engine;
    RegisterSceneRecords();
    {
        kvtest::EnvironmentScene view(W, H);
        PopulateEnvironmentView(view);
        const bool everyFrame = state.range(0) != 0;
        for (auto _ : state) {
            if (everyFrame)
                view.Sim().m_fTimeOfDay += 61.0f;
            view.Frame();
        }
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["sea_triangles"] = static_cast<double>(view.Env().m_pSea->m_nIndexCnt / 3);
    }
    RMaterialLibrary::ReleaseDefaultMaterial();
    g_pEngine = nullptr;
    delete engine;
    port::DestroyMainWindow();
}
BENCHMARK(EnvironmentOpenGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same view with a convoy on the sea: 30 ships in three columns, all
// within wake range and trailing wakes, five of them burning amidships (a
// fire and a billowing smoke column each: 10 emitters). The convoy and its
// effects step with every frame. Arg 0: all of it; 1: without the fires;
// 2: the ships alone, without wakes or fires (what the rest costs).
// Besides the frame rate each row reports the triangles handed to the
// device per frame. The null-device row draws the same view with no driver
// behind it: what is left is the game's own work (stepping the convoy and
// its effects, the scene and environment update, culling, the sea's
// patches, the drawing calls), and its frame time over the OpenGL row's is
// the game's share of the frame.
void ConvoyView(benchmark::State& state, BEngine* engine)
{
    kvtest::EnvironmentScene view(W, H);
    PopulateEnvironmentView(view);
    kvtest::ConvoyOptions options;
    options.ships = 30;
    options.burning = state.range(0) == 0 ? 5 : 0;
    options.funnelSmoke = false;
    options.columns = 3;
    options.firstRow = 200.0f;
    options.rowSpacing = 120.0f;
    kvtest::ConvoyScene convoy(view, options);
    if (state.range(0) == 2)
        for (RShipObject* ship : convoy.Ships())
            ship->m_bWakeOn = false;
    convoy.Run(10.0f);
    BD3DEngine* device = dynamic_cast<BD3DEngine*>(engine);
    // SCENE_BENCH_FRAME=<prefix> keeps the first frame and the one half a
    // second later as <prefix>_<arg>_<frame>.png, to hold two builds'
    // pictures side by side.
    const char* keep = device ? std::getenv("SCENE_BENCH_FRAME") : nullptr;
    std::vector<uint8_t> picture;
    view.Frame(keep ? &picture : nullptr);
    if (keep) {
        const std::string prefix = std::string(keep) + "_" + std::to_string(state.range(0));
        kvtest::WritePng(prefix + "_0.png", W, H, picture.data(), W * 4);
        for (int i = 0; i < 15; ++i) {
            convoy.Step(1.0f / 30.0f);
            view.Frame(i == 14 ? &picture : nullptr);
        }
        kvtest::WritePng(prefix + "_15.png", W, H, picture.data(), W * 4);
    }
    double triangles = 0.0;
    // What the OpenGL device handed its driver per frame.
    double draws = 0.0, vertices = 0.0, states = 0.0;
    // The main thread's own CPU time: where the driver rasterises on
    // threads of its own, what the frame costs the game's thread.
    timespec cpu0 {}, cpu1 {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    for (auto _ : state) {
        convoy.Step(1.0f / 30.0f);
        view.Frame();
        triangles += engine->m_aFrameStats[FRAME_STAT_TRIANGLES];
        if (device) {
            const port::GLDrawStats& s = device->Device().LastFrameStats();
            draws += s.draws;
            vertices += static_cast<double>(s.vertices);
            states += s.stateCalls;
        }
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["main_cpu_ms"] = (static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) * 1e3
                                        + static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6)
        / frames;
    state.counters["triangles"] = triangles / frames;
    if (device) {
        state.counters["draws"] = draws / frames;
        state.counters["vertices"] = vertices / frames;
        state.counters["state_calls"] = states / frames;
    }
    state.counters["ships"] = static_cast<double>(convoy.Ships().size());
    state.counters["emitters"] = convoy.Effects();
    state.counters["wake_patches"] = convoy.ActivePatches();
}

void EnvironmentConvoyOpenGL(benchmark::State& state)
{
    Shared();
    if (!port::CreateMainWindow("scene_bench", W, H, false)) {
        state.SkipWithError("no display");
        return;
    }
    BD3DEngine* engine = new BD3DEngine(W, H, 32, true, false);
    if (!engine->m_bReady) {
        delete engine;
        port::DestroyMainWindow();
        state.SkipWithError("no OpenGL context");
        return;
    }
    engine->SetBatchFlag(false);
    engine->m_bLODFog = true;
    g_pEngine = engine;
    RegisterSceneRecords();
    ConvoyView(state, engine);
    RMaterialLibrary::ReleaseDefaultMaterial();
    g_pEngine = nullptr;
    delete engine;
    port::DestroyMainWindow();
}
BENCHMARK(EnvironmentConvoyOpenGL)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

void EnvironmentConvoyNullDevice(benchmark::State& state)
{
    Shared();
    BNullEngine* engine = NullEngine();
    engine->m_bLODFog = true;
    RegisterSceneRecords();
    ConvoyView(state, engine);
    RMaterialLibrary::ReleaseDefaultMaterial();
}
BENCHMARK(EnvironmentConvoyNullDevice)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
