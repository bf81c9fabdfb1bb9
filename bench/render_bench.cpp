// The OpenGL device drawing what a busy frame of the game asks of it, on the
// window of the display it runs on (Xvfb with Mesa's llvmpipe in CI): a 3D
// view of 50 textured meshes of 2,048 triangles each under 8 lights and fog
// (about a 30-ship convoy seen from the bridge), and a 2D screen of 200 image
// blits and 2,000 glyphs. Figures are frames per second at 1024 x 768.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "render/BVertexList.h"

namespace {

// Draws two fixed workloads through BD3DEngine and reports how many frames per second each one
// reaches. Device opens the window and the engine for one run and leaves its engine pointer null
// when either fails, which both benchmarks test before going on. Convoy builds its mesh, texture
// and lights once and then repeats the 3D frame, while Screen2D loads a font and a picture and
// repeats the 2D frame. What the engine made has to go before the engine does, so Device is the
// first local in both.
constexpr int32_t W = 1024;
constexpr int32_t H = 768;
constexpr int32_t MESHES = 50;
constexpr int32_t GRID = 33; // 32 x 32 quads: 2,048 triangles

struct Device
{
    // The globals are set before the engine is built, and the window comes before the engine
    // because the OpenGL context belongs to it.
    Device()
    {
        g_pPtrMgr = &ptrMgr;
        g_pObjectRegistry = &registry;
        if (!port::CreateMainWindow("render_bench", W, H, false))
            return;
        engine = new BD3DEngine(W, H, 32, true, false);
        // The constructor reports failure through m_bReady, so an engine that is not ready is
        // deleted at once and the null pointer tells the benchmark to skip.
        if (!engine->m_bReady) {
            delete engine;
            engine = nullptr;
            return;
        }
        g_pEngine = engine;
        engine->m_bLODFog = true;
        engine->SetBatchFlag(false);
    }
    // The engine is deleted while its window still exists, and a null engine is harmless here. The
    // pointer manager and the registry are members, so they outlive this body.
    ~Device()
    {
        delete engine;
        g_pEngine = nullptr;
        port::DestroyMainWindow();
    }
    TPtrMgr ptrMgr { 1024 };
    UObjectRegistry registry;
    BD3DEngine* engine = nullptr;
};

// A wavy patch of GRID x GRID vertices with normals and one texture set.
BVertexList* MakeMesh(BEngine& engine, std::vector<uint16_t>& indices)
{
    // The caller owns the list and must delete it before the engine. GRID * GRID is 1,089
    // vertices, which 16-bit indices can address.
    BVertexList* list = engine.CreateVertexList(VERTEX_NORMAL, 1, GRID * GRID);
    list->Lock();
    for (int z = 0; z < GRID; ++z)
        for (int x = 0; x < GRID; ++x) {
            const float fx = static_cast<float>(x) / (GRID - 1), fz = static_cast<float>(z) / (GRID - 1);
            const float y = 0.3f * std::sin(fx * 9.0f) * std::cos(fz * 7.0f);
            // The tilt follows only fx along x and only fz along z, a rough match to the surface
            // that still varies the lighting.
            RVector3 n(-0.3f * std::cos(fx * 9.0f), 1.0f, 0.2f * std::sin(fz * 7.0f));
            n.Normalize();
            list->AddVertex(RVector3(fx * 8.0f - 4.0f, y, fz * 8.0f - 4.0f), n, fx * 4.0f, fz * 4.0f);
        }
    list->Unlock();
    indices.clear();
    for (int z = 0; z + 1 < GRID; ++z)
        for (int x = 0; x + 1 < GRID; ++x) {
            // For the first quad a, b, c, d are 0, 1, 33, 34, giving the triangles 0, 33, 1 and 1,
            // 33, 34. The last quad ends at d = 1088, the final vertex.
            const uint16_t a = static_cast<uint16_t>(z * GRID + x), b = static_cast<uint16_t>(a + 1),
                           c = static_cast<uint16_t>(a + GRID), d = static_cast<uint16_t>(c + 1);
            indices.insert(indices.end(), { a, c, b, b, c, d });
        }
    return list;
}

BImage* MakeTexture(BEngine& engine, int32_t size, uint32_t flags)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(size) * size * 4);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            uint8_t* p = bgra.data() + (static_cast<size_t>(y) * size + x) * 4;
            // Squares of 16 pixels alternate: (20, 5) gives 1 ^ 0 = 1 and the value 60, (20, 20)
            // gives 1 ^ 1 = 0 and the value 180.
            const bool check = ((x / 16) ^ (y / 16)) & 1;
            p[0] = static_cast<uint8_t>(check ? 60 : 180);
            p[1] = static_cast<uint8_t>(x);
            p[2] = static_cast<uint8_t>(y);
            p[3] = 255;
        }
    return engine.CreateImageFromPixels(
        bgra.data(), 4, size, size, size * 4, IMAGE_USE_TEXTURE_MAP, 0, flags, 0);
}

void Convoy(benchmark::State& state)
{
    Device device;
    if (!device.engine) {
        state.SkipWithError("no OpenGL context on this display");
        return;
    }
    BD3DEngine& engine = *device.engine;
    std::vector<uint16_t> indices;
    BVertexList* mesh = MakeMesh(engine, indices);
    TPtr<BImage> texture;
    texture = MakeTexture(engine, 256, IMAGE_FLAG_MIPMAP);
    // Light 0 is the one directional light. The other seven are dimmer point lights on a diagonal
    // from x = -28, z = 9 to x = 44, z = 63.
    for (int32_t i = 0; i < 8; ++i) {
        BLightDesc light;
        light.kind = i == 0 ? BEngine::LIGHT_DIRECTIONAL : BEngine::LIGHT_POINT;
        light.direction = RVector3(0.3f, -1.0f, 0.5f);
        light.position = RVector3(static_cast<float>(i * 12 - 40), 6.0f, static_cast<float>(i * 9));
        light.diffuse[0] = light.diffuse[1] = light.diffuse[2] = i == 0 ? 0.8f : 0.3f;
        light.attenuation[1] = i == 0 ? 0.0f : 0.05f;
        engine.SendLight(i, &light);
    }
    const UColor grey(0xFFC0C0C0u), dark(0xFF202020u), black(0xFF000000u), fog(0xFF8090A0u);
    int64_t triangles = 0;
    for (auto _ : state) {
        engine.BeginFrame(nullptr);
        engine.Begin2D();
        URect whole;
        whole.Set(0, 0, W, H);
        // The backdrop has the colour of the fog, so distant meshes fade into it.
        engine.DrawTexturedRect(&whole, &fog, nullptr, 0, 0, 1, 1, false);
        engine.Begin3D(nullptr);
        // H is cast first because the integer division 768 / 1024 would give 0 instead of 0.75.
        engine.SetCameraMatrices(
            RVector3(0.0f, 12.0f, -30.0f), RMatrix3(), 1.0f, static_cast<float>(H) / W, 1.0f, 400.0f);
        engine.SetMaterialColors(&grey, &dark, &black, &black);
        engine.SetLighting(true);
        engine.SetCullMode(BEngine::CULL_NONE);
        engine.SetFogColor(&fog);
        engine.SetFogMode(BEngine::FOG_LINEAR);
        engine.SetFogRange(20.0f, 160.0f);
        engine.SetFogEnable(true);
        engine.SetTexture(texture.Get(), 0);
        for (int32_t i = 0; i < MESHES; ++i) {
            RMatrix3 turn;
            turn.SetRotationY(static_cast<float>(i) * 0.4f);
            // Ten meshes to a row, five rows: mesh 23 is in column 3 of row 2 and stands at x =
            // -15, z = 38.
            engine.SetWorldTransform(turn,
                RVector3(
                    static_cast<float>((i % 10) * 10 - 45), 0.0f, static_cast<float>((i / 10) * 14 + 10)));
            engine.DrawIndexedTriangles(mesh, indices.data(), static_cast<int32_t>(indices.size()));
        }
        triangles += engine.m_aFrameStats[FRAME_STAT_TRIANGLES];
        engine.EndFrame();
    }
    // kIsRate divides the frame count by the elapsed time, which is wall time because of
    // UseRealTime below.
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles/frame"]
        = benchmark::Counter(static_cast<double>(triangles) / static_cast<double>(state.iterations()));
    // Takes the texture off the engine before its pointer lets go of it at the end of the
    // function.
    engine.SetTexture(nullptr, 0);
    delete mesh;
}
// Real time is needed because llvmpipe rasterises on threads of its own, which the CPU time of
// this thread would miss.
BENCHMARK(Convoy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void Screen2D(benchmark::State& state)
{
    Device device;
    if (!device.engine) {
        state.SkipWithError("no OpenGL context on this display");
        return;
    }
    BD3DEngine& engine = *device.engine;
    engine.m_Fonts.Set(KV_BINARY_DIR "/game/Fonts", nullptr);
    const int32_t font = engine.LoadFont("StdFont");
    if (font < 0) {
        state.SkipWithError("the staged fonts are missing");
        return;
    }
    TPtr<BImage> picture;
    // No mipmaps are asked for, since the picture is drawn at its own size of 64 x 64.
    picture = MakeTexture(engine, 64, 0);
    const std::string line(50, 'W');
    const UColor background(0xFF102030u);
    for (auto _ : state) {
        engine.BeginFrame(nullptr);
        engine.Begin2D();
        URect whole;
        whole.Set(0, 0, W, H);
        engine.DrawTexturedRect(&whole, &background, nullptr, 0, 0, 1, 1, false);
        URect source;
        source.Set(0, 0, 64, 64);
        for (int32_t i = 0; i < 200; ++i) {
            URect dest;
            // Columns are 64 pixels apart and rows 60, so neighbouring rows overlap by 4 pixels.
            // Image 17 lands at (64, 60); image 199, in row 12, spans y = 720 to 784 and crosses
            // the bottom edge.
            dest.Set((i % 16) * 64, (i / 16) * 60, (i % 16) * 64 + 64, (i / 16) * 60 + 64);
            engine.RenderImage(picture.Get(), &source, &dest, 0, 0.0f);
        }
        // 40 lines of 50 glyphs.
        for (int32_t i = 0; i < 40; ++i)
            engine.DrawText(line.c_str(), UPoint { 10, 10 + i * 18 }, UColor(0xFFFFFFFFu), font);
        engine.EndFrame();
    }
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Screen2D)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
