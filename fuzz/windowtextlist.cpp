// A screen's text list: "<name>.txt" of the front end's Text folder, one
// entry a line, filled into a list box of the screen on the null device.
// Whatever the file holds, every entry is a terminated text no longer than a
// line, the list scrolls to its end and draws; a name that is not a plain
// file name reads nothing and leaves the list empty.
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "engine/UString.h"
#include "shell/CKVWind.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "support/FuzzScreen.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"

namespace {

const char c_sLayout[] = "[CONTROL]\nType=LISTBOX\nBounds=10,10,600,400\nID=3\nItemHeight=14\n"
                         "ScrollBounds=584,10,600,400\n";

struct Setup
{
    Setup()
        : home("windowtextlist")
    {
        std::filesystem::create_directories(home.folder / "DSF" / "800");
        std::filesystem::create_directories(home.folder / "Text");
        FuzzWriteFile(home.folder / "DSF" / "800" / "Texts.dsf", std::string(c_sLayout));
        FuzzWriteFile(home.folder / "Secret.txt", std::string("a line from outside the Text folder\n"));
        FuzzInterfaceGlobals(home.path);
    }
    FuzzFolder home;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FuzzWriteFile(setup.home.folder / "Text" / "Fuzz.txt", data, size);

    FuzzScreen screen;
    CKVWind* window = new CKVWind("Texts.dsf");
    FuzzCheck(window->Create(nullptr));
    IListBox* list = dynamic_cast<IListBox*>(window->FindControl(3));
    FuzzCheck(list != nullptr);
    for (const char* name : { "../Secret", "/etc/passwd", "" }) {
        window->LoadTextList(list, UString(name));
        FuzzCheck(list->GetRowCount() == 0);
    }
    window->LoadTextList(list, UString("Fuzz"));
    const int32_t rows = list->GetRowCount();
    FuzzCheck(rows >= 0);
    for (int32_t row = 0; row < rows; ++row) {
        const char* text = list->GetItemText(row, 0);
        FuzzCheck(text == nullptr || std::strlen(text) <= 127);
    }
    list->ScrollTo(rows);
    screen.Draw();
    window->Close();
    IHandler::DispatchMessages();
    delete window;
    return 0;
}
