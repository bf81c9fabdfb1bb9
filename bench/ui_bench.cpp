// The interface: a 200-element dialog layout loaded cold (preprocessed anew
// each time) and warm (from the preprocessed copy), and one compositor frame
// of 300 overlays on the null device.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UFileProfile.h"
#include "engine/UObjectRegistry.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "render/BNullEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

// Binary mode writes the bytes as given, which both the image data and the layouts' own \r\n line
// ends rely on. An existing file is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The result is an 18-byte header followed by four bytes for each pixel, so 32 by 32 gives 18 +
// 4096 = 4114 bytes. Width and height each get one byte with a zero after it, so both must stay
// below 256.
std::string Targa(int w, int h)
{
    std::string t
        = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(w), 0, static_cast<char>(h), 0, 32, 0x20 };
    for (int i = 0; i < w * h; ++i)
        t += std::string("\x40\x80\xC0\xFF", 4);
    return t;
}

// 50 images, 50 rectangles, 50 texts and 50 buttons.
std::string Layout(bool preprocess)
{
    // The two variants differ in this block alone. The elements that follow are the same, so the
    // loads of both can be compared.
    std::string text = preprocess ? "[PREPROCESS]\r\nFlag = TRUE\r\n#define ROW 20\r\n" : "";
    text += "[DIALOG]\r\nColor = 10, 20, 30\r\n";
    for (int n = 0; n < 50; ++n) {
        // Ten columns 70 apart and five rows 100 apart: n = 37 gives x = 10 + 7 * 70 = 500 and y =
        // 10 + 3 * 100 = 310. The four elements of one n share this corner.
        const std::string x = std::to_string(10 + (n % 10) * 70), y = std::to_string(10 + (n / 10) * 100);
        // The IDs run from 100, 300 and 500 for images, texts and buttons. With 50 of each the
        // ranges do not meet.
        text += "[IMAGE]\r\nImage = Panel\r\nLocation = " + x + ", " + y
            + "\r\nImageUV = 0, 0, 32, 32\r\nID = " + std::to_string(100 + n) + "\r\n";
        text += "[RECTANGLE]\r\nBounds = " + x + ", " + y
            + ", 600, 500\r\nColor = 0, 0, 0, 128\r\nOutline = TRUE\r\n";
        text += "[TEXT]\r\nLocation = " + x + ", " + y + "\r\nText = Label " + std::to_string(n)
            + "\r\nJustify = CENTER\r\nPrompt = A label\r\nID = " + std::to_string(300 + n) + "\r\n";
        text += "[CONTROL]\r\nType = BUTTON\r\nImage = Buttons\r\nLocation = " + x + ", " + y
            + "\r\nUVUp = 0, 0, 16, 16\r\nUVDown = 16, 0, 32, 16\r\nID = " + std::to_string(500 + n)
            + "\r\nAction = Press\r\n";
    }
    return text;
}

// The globals and the temporary game tree that the benchmarks here share. The constructor writes
// the files first, then sets the home path, the managers, the engine and the compositor that
// loading and drawing use.
struct Fixture
{
    Fixture()
    {
        g_bLogEnabled = false;
        // The process id in the name keeps two runs at the same time out of each other's folder.
        root = std::filesystem::temp_directory_path() / ("kv-bench-ui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "home" / "DSF" / "800");
        std::filesystem::create_directories(root / "home" / "Art");
        std::filesystem::create_directories(root / "cache");
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        // The sizes match the layout's coordinates: the panel is used whole, and the buttons' up
        // and down pictures are the left and right 16 by 16 halves.
        WriteFile(root / "home" / "Art" / "Panel.tga", Targa(32, 32));
        WriteFile(root / "home" / "Art" / "Buttons.tga", Targa(32, 16));
        WriteFile(root / "home" / "DSF" / "800" / "Cold.dsf", Layout(true));
        WriteFile(root / "home" / "DSF" / "800" / "Plain.dsf", Layout(false));
        g_pathHome.Set((root / "home").c_str(), nullptr);
        g_pPtrMgr = new TPtrMgr(4096);
        g_pObjectRegistry = new UObjectRegistry;
        g_pClock = new PClock;
        engine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
        engine->m_pDevice->SetRecording(false);
        g_pEngine = engine;
        // The game tree beside this program holds the generated fonts.
        std::error_code ec;
        // If the link cannot be read, the error goes into ec without an exception and the path
        // becomes the relative game/Fonts.
        fonts = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "game" / "Fonts";
        engine->m_Fonts.Set(fonts.c_str(), nullptr);
        g_nStdFont = engine->LoadFont("StdFont");
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
        PPath layouts = g_pathHome;
        layouts.ToSubFolder("DSF");
        layouts.ToSubFolder("800");
        // XDG_CACHE_HOME already points into the temporary tree here, so the preprocessed copies
        // go there. Load needs this path to find the stamp files.
        UFileProfile::GetCacheFolder(layouts, &cache, true);
    }
    // This runs at program exit, since Setup holds the fixture in a static. The error code keeps a
    // failed removal from throwing out of the destructor.
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    std::filesystem::path fonts;
    PPath cache { PPath::EmptyTag {} };
    BNullEngine* engine = nullptr;
};

// The library may call a benchmark function several times while it settles the iteration count.
// The static builds the fixture on the first call and hands the same one to later calls.
Fixture& Setup()
{
    static Fixture fixture;
    return fixture;
}

void Load(benchmark::State& state, const char* name, bool cold)
{
    Fixture& f = Setup();
    size_t elements = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::error_code ec;
            // Without its stamp, for example ~Cold.dsf.stamp, the preprocessed copy is not reused
            // and the next load starts from the source. A missing stamp is no error, and the
            // removal is kept out of the timing.
            std::filesystem::remove(
                std::filesystem::path(f.cache.GetText()) / (std::string("~") + name + ".stamp"), ec);
            state.ResumeTiming();
        }
        // The dialog lives for one iteration, so the time covers its construction, loading,
        // closing and destruction, along with the short count of its elements.
        IDialog dialog(name);
        if (!dialog.Create(nullptr))
            state.SkipWithError("layout did not load");
        // Restarted for each dialog, so the counter shows the size of one layout, not a sum over
        // iterations. Overlays and controls hang on separate lists and both are walked.
        elements = 0;
        for (IOverlay* o = dialog.m_pOverlays; o != nullptr; o = o->m_pNextOfOwner)
            ++elements;
        for (IControl* c = dialog.m_pFirstControl; c != nullptr; c = c->m_pNext)
            ++elements;
        dialog.Close();
    }
    state.counters["elements"] = static_cast<double>(elements);
}

void BM_LoadLayoutCold(benchmark::State& state)
{
    Load(state, "Cold.dsf", true);
}
BENCHMARK(BM_LoadLayoutCold)->Unit(benchmark::kMicrosecond);

// Benchmarks run in the order they are registered, so the cold runs normally leave a preprocessed
// copy behind. If they are filtered out, the first load here has to make it.
void BM_LoadLayoutWarm(benchmark::State& state)
{
    Load(state, "Cold.dsf", false);
}
BENCHMARK(BM_LoadLayoutWarm)->Unit(benchmark::kMicrosecond);

void BM_LoadLayoutWithoutPreprocessing(benchmark::State& state)
{
    Load(state, "Plain.dsf", false);
}
BENCHMARK(BM_LoadLayoutWithoutPreprocessing)->Unit(benchmark::kMicrosecond);

// 100 images, 100 rectangles and 100 texts: half in the first layer, half in
// a window's layer; then frames drawn with the engine given.
void Frames(benchmark::State& state, BEngine* engine)
{
    TPtr<BImage> image;
    image = engine->CreateImage(64, 64, INTERFACE, PIXFMT_A8R8G8B8, 0, 0, 1);
    URect bounds;
    bounds.Set(100, 100, 700, 500);
    // The window and the image are declared before the overlays that use them, so both are still
    // alive when the overlays are deleted at the end.
    IWindow window(bounds, WINDOW_NO_BACKGROUND, UColor(0u), nullptr, -1, true);
    std::vector<IOverlay*> overlays;
    for (int i = 0; i < 300; ++i) {
        g_pCmpsitr->SetCurrentLayer(i % 2 == 0 ? LAYER_FIRST : window.GetLayer());
        URect r;
        // Boxes of 40 by 30 scattered by remainders: i = 150 gives left 1050 % 700 = 350 and top
        // 1950 % 500 = 450. The bounds never pass 740 by 530, inside the 800 by 600 screen.
        r.Set((i * 7) % 700, (i * 13) % 500, (i * 7) % 700 + 40, (i * 13) % 500 + 30);
        IOverlay* o = nullptr;
        // The kind follows i % 3 and the layer i % 2, so each layer gets 50 of each kind.
        if (i % 3 == 0)
            o = new IImgOvly(
                r, image.Get(), i % 255 - 127, i % 2 == 0, nullptr, nullptr, 0.0f, 0.0f, 0.5f, 0.5f);
        else if (i % 3 == 1)
            o = new IRect(r, UColor(10, 20, 30, i % 2 == 0 ? 255 : 128), i % 255 - 127, i % 4 == 1, nullptr);
        else
            o = new ITxtOvly(UPoint { r.left, r.top }, "Range 2400 yards", g_nDefaultFont, i % 255 - 127,
                nullptr, 0, 0, 10000);
        g_pCmpsitr->AddOverlay(o);
        o->Show(true);
        overlays.push_back(o);
    }
    for (auto _ : state) {
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        engine->EndFrame();
        g_pCmpsitr->ClearDirty();
    }
    state.counters["overlays"] = static_cast<double>(overlays.size());
    // A rate counter is divided by the measured time, which is CPU time here because real time is
    // not asked for.
    state.counters["frames/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (IOverlay* o : overlays)
        delete o;
}

void BM_CompositorFrame300(benchmark::State& state)
{
    Frames(state, Setup().engine);
}
BENCHMARK(BM_CompositorFrame300)->Unit(benchmark::kMicrosecond);

// The same frame on the OpenGL device of the display (Xvfb with Mesa's
// llvmpipe in CI), with the texts in the staged standard font.
void BM_CompositorFrame300OnTheDisplay(benchmark::State& state)
{
    // Setup must come first even though its engine does not draw here: it makes the compositor,
    // and its engine is put back afterwards.
    Fixture& f = Setup();
    if (std::getenv("DISPLAY") == nullptr || !port::CreateMainWindow("ui_bench", 800, 600, false)) {
        state.SkipWithError("no display");
        return;
    }
    BD3DEngine* engine = new BD3DEngine(800, 600, 32, true, false);
    if (engine->m_bReady) {
        g_pEngine = engine;
        // The game tree beside this program holds the generated fonts.
        std::error_code ec;
        const std::filesystem::path fonts
            = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "game" / "Fonts";
        engine->m_Fonts.Set(fonts.c_str(), nullptr);
        // The font number comes from the engine that loaded it, so the null engine's number is
        // kept and restored once the frames are done.
        const int32_t saved = g_nStdFont;
        g_nStdFont = engine->LoadFont("StdFont");
        Frames(state, engine);
        g_nStdFont = saved;
    } else {
        state.SkipWithError("no OpenGL context");
    }
    // Frames has returned by now, so its image and overlays are gone before their engine. The
    // window goes last, after the engine that draws into it, and g_pEngine is set back so that
    // later benchmarks do not use a deleted engine.
    delete engine;
    g_pEngine = f.engine;
    port::DestroyMainWindow();
}
BENCHMARK(BM_CompositorFrame300OnTheDisplay)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
