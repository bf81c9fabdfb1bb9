// The help screen's key list: "KeyCmd.txt" of the language's text folder,
// one row a line and a column at each TAB, filled into the help's list box
// on the null device. Whatever the file holds, the list keeps at most the
// help's rows, every cell is a terminated text no longer than a line, and
// the list draws a frame, scrolls and goes away again.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/PPath.h"
#include "sim/app/CKV2Sim.h"
#include "stations/CHelp.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "support/FuzzScreen.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"

namespace {

// The help's list as its layout makes it: two text columns, a scroll bar.
const char c_sLayout[] = "[CONTROL]\nType=LISTBOX\nBounds=10,10,600,400\nID=3\nItemHeight=14\n"
                         "Col1Width=200\nCol2Width=380\nScrollBounds=584,10,600,400\n";

struct Setup
{
    Setup()
        : home("helpkeys")
    {
        std::filesystem::create_directories(home.folder / "DSF" / "800");
        std::filesystem::create_directories(home.folder / "Text");
        FuzzWriteFile(home.folder / "DSF" / "800" / "Keys.dsf", std::string(c_sLayout));
        FuzzInterfaceGlobals(home.path);
        g_pathText.Set((home.folder / "Text").c_str(), nullptr);
    }
    FuzzFolder home;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FuzzWriteFile(setup.home.folder / "Text" / "KeyCmd.txt", data, size);

    FuzzScreen screen;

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
    screen.Draw();
    dialog->Close();
    IHandler::DispatchMessages();
    delete dialog;
    return 0;
}
