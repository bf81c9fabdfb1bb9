// Dialog layouts: the input is a layout file and, after a line "~~state~~",
// a saved-state file. The dialog is built from them on the null device (with
// its includes, images, cursors and saved states), receives a few presses,
// moves and keys, draws a frame and is closed and deleted again.
// (The preprocessor ends the program on an #include of a missing file by
// design, so '#' before "include" is taken out of the input.)
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "render/BNullEngine.h"
#include "support/FuzzFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/IDialogState.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small 32-bit Targa image of one colour.
std::string Targa(int w, int h)
{
    std::string t
        = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(w), 0, static_cast<char>(h), 0, 32, 0x20 };
    for (int i = 0; i < w * h; ++i)
        t += std::string("\x40\x80\xC0\xFF", 4);
    return t;
}

struct Setup
{
    Setup()
        : home("layout")
    {
        std::filesystem::create_directories(home.folder / "DSF" / "800");
        std::filesystem::create_directories(home.folder / "Art");
        std::filesystem::create_directories(home.folder / "cache");
        ::setenv("XDG_CACHE_HOME", (home.folder / "cache").c_str(), 1);
        WriteFile(home.folder / "Art" / "A.tga", Targa(16, 16));
        WriteFile(home.folder / "Art" / "B.tga", Targa(4, 32));
        g_pathHome = home.path;
        g_pPtrMgr = new TPtrMgr(4096);
        g_pObjectRegistry = new UObjectRegistry;
        g_pClock = new PClock;
    }
    FuzzFolder home;
};

std::string Sanitised(std::string text)
{
    for (size_t pos = 0; (pos = text.find('#', pos)) != std::string::npos; ++pos) {
        size_t next = pos + 1;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
            ++next;
        if (text.size() - next >= 7 && strncasecmp(text.c_str() + next, "include", 7) == 0)
            text[pos] = ';';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("~~state~~");
    const std::string layout = Sanitised(input.substr(0, split));
    const std::string state = split == std::string::npos ? std::string() : input.substr(split + 9);
    const std::filesystem::path dsf = setup.home.folder / "DSF" / "800";
    WriteFile(dsf / "Fuzz.dsf", layout);
    WriteFile(dsf / "Inc.dsf", layout);
    WriteFile(setup.home.folder / "Fuzz.css", state);

    BNullEngine* engine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
    engine->m_pDevice->SetRecording(false);
    g_pEngine = engine;
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    g_pDialogState = new IDialogState;
    g_pDialogState->Load("Fuzz", &g_pathHome, true);
    {
        TPtr<BImage> arrow;
        arrow = engine->LoadImage(nullptr, "A", INTERFACE_MASKED, 0, 0, 0);
        g_pathCurrent = g_pathHome;
        ICmpsitr::CreateCursor(arrow.Get(), 1, 1, nullptr);
    }

    IDialog* dialog = new IDialog("Fuzz.dsf");
    if (dialog->Create(nullptr)) {
        const UPoint points[] = { { 10, 10 }, { 150, 120 }, { 400, 300 }, { 790, 590 } };
        for (const UPoint& p : points) {
            ICmpsitr::MoveCursor(p, false, false);
            g_pTopHandler->DoMouseDown(p, 0, false, false);
            ICmpsitr::MoveCursor(UPoint { p.x + 5, p.y + 3 }, false, false);
            g_pTopHandler->DoMouseUp(p, 0, false, false);
            g_pTopHandler->DoMouseWheel(p, 120, false, false);
        }
        for (uint32_t key : { KEY_TAB, KEY_ENTER, KEY_ESC, 30u }) {
            IHandler::RouteKeyDown(key, false, false);
            IHandler::RouteKeyUp(key, false, false);
        }
        IHandler::DispatchMessages();
        g_pTopHandler->DoUpdate();
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        engine->EndFrame();
        dialog->Close();
    }
    IHandler::DispatchMessages();
    delete dialog;
    ICmpsitr::RemoveCursor(true);
    ICmpsitr::SelectCursorSet(nullptr);
    delete g_pDialogState;
    g_pDialogState = nullptr;
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    g_pTopHandler = nullptr;
    g_pFocusControl = nullptr;
    delete engine;
    g_pEngine = nullptr;
    g_pathCurrent = g_pathHome;
    // Every image the dialog held has been let go.
    for (int i = 0; i < g_pPtrMgr->GetCount(); ++i)
        FuzzCheck(g_pPtrMgr->GetRefCount(i) == 0);
    return 0;
}
