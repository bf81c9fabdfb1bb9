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
#include <string>

#include "engine/PPath.h"
#include "support/FuzzBlock.h"
#include "support/FuzzScreen.h"
#include "ui/IDialog.h"
#include "ui/IDialogState.h"

namespace {

struct Setup
{
    Setup()
        : home("layout")
    {
        std::filesystem::create_directories(home.folder / "DSF" / "800");
        std::filesystem::create_directories(home.folder / "Art");
        std::filesystem::create_directories(home.folder / "cache");
        ::setenv("XDG_CACHE_HOME", (home.folder / "cache").c_str(), 1);
        FuzzWriteFile(home.folder / "Art" / "A.tga", FuzzTarga(16, 16));
        FuzzWriteFile(home.folder / "Art" / "B.tga", FuzzTarga(4, 32));
        FuzzInterfaceGlobals(home.path);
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
    FuzzWriteFile(dsf / "Fuzz.dsf", layout);
    FuzzWriteFile(dsf / "Inc.dsf", layout);
    FuzzWriteFile(setup.home.folder / "Fuzz.css", state);

    FuzzScreen* screen = new FuzzScreen;
    BNullEngine* engine = screen->engine;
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
        screen->Draw();
        dialog->Close();
    }
    IHandler::DispatchMessages();
    delete dialog;
    ICmpsitr::RemoveCursor(true);
    ICmpsitr::SelectCursorSet(nullptr);
    delete g_pDialogState;
    g_pDialogState = nullptr;
    delete screen;
    g_pathCurrent = g_pathHome;
    // Every image the dialog held has been let go.
    for (int i = 0; i < g_pPtrMgr->GetCount(); ++i)
        FuzzCheck(g_pPtrMgr->GetRefCount(i) == 0);
    return 0;
}
