// The help screen's key list: "KeyCmd.txt" of the language's text folder,
// one row a line and a column at each TAB, filled into the help's list box
// on the null device. Whatever the file holds, the list keeps at most the
// help's rows, every cell is a terminated text no longer than a line, and
// the list draws a frame, scrolls and goes away again.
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
#include "sim/app/CKV2Sim.h"
#include "stations/CHelp.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"

namespace {

// The help's list as its layout makes it: two text columns, a scroll bar.
const char c_sLayout[] = "[CONTROL]\nType=LISTBOX\nBounds=10,10,600,400\nID=3\nItemHeight=14\n"
                         "Col1Width=200\nCol2Width=380\nScrollBounds=584,10,600,400\n";

void WriteFile(const std::filesystem::path& path, const char* bytes, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
}

struct Setup
{
    Setup()
        : home("helpkeys")
    {
        std::filesystem::create_directories(home.folder / "DSF" / "800");
        std::filesystem::create_directories(home.folder / "Text");
        WriteFile(home.folder / "DSF" / "800" / "Keys.dsf", c_sLayout, sizeof c_sLayout - 1);
        g_pathHome = home.path;
        g_pathCurrent = home.path;
        g_pathText.Set((home.folder / "Text").c_str(), nullptr);
        g_pPtrMgr = new TPtrMgr(4096);
        g_pObjectRegistry = new UObjectRegistry;
        g_pClock = new PClock;
    }
    FuzzFolder home;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    WriteFile(setup.home.folder / "Text" / "KeyCmd.txt", reinterpret_cast<const char*>(data), size);

    BNullEngine* engine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
    engine->m_pDevice->SetRecording(false);
    g_pEngine = engine;
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;

    IDialog* dialog = new IDialog("Keys.dsf");
    FuzzCheck(dialog->Create(nullptr));
    IListBox* list = dynamic_cast<IListBox*>(dialog->FindControl(3));
    FuzzCheck(list != nullptr);
    CHelp::LoadKeyCommands(list);
    const int32_t rows = list->GetRowCount();
    FuzzCheck(rows >= 0 && rows <= 128);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < list->m_nListColumnCnt; ++column) {
            const char* text = list->GetItemText(row, column);
            FuzzCheck(text == nullptr || std::strlen(text) <= 127);
        }
    list->ScrollTo(rows);
    engine->BeginFrame(nullptr);
    g_pCmpsitr->DrawBackground();
    g_pCmpsitr->DrawForeground();
    engine->EndFrame();
    dialog->Close();
    IHandler::DispatchMessages();
    delete dialog;
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    g_pTopHandler = nullptr;
    g_pFocusControl = nullptr;
    delete engine;
    g_pEngine = nullptr;
    return 0;
}
