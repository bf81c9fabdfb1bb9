// A unit's description on the boat screen: "Text/<language>/Units/<class>.txt"
// beside the front end's home, word-wrapped to the width of the screen's
// text list (on the null device, with measured characters). Whatever the
// file holds, every row is a terminated, non-empty text no wider than the
// list, the list scrolls to its end and draws; a class name that is not a
// bare file name reads nothing and leaves the list empty.
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "shell/CClipSub.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "support/FuzzScreen.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"
#include "world/SWorld.h"

namespace {

// The boat screen with only its layout's controls: the description is all
// this target reads, not the boat's model or the insignia.
class DescriptionScreen : public CClipSub
{
public:
    DescriptionScreen()
        : CClipSub("Boat.dsf")
    {
    }
    bool DoCreateInterface() override { return IDialog::DoCreateInterface(); }
    void DoReadScript(UNumberedProfile& profile) override { IDialog::DoReadScript(profile); }
    void DoDestroyInterface() override { IDialog::DoDestroyInterface(); }
};

// The text list of the boat screen, narrow enough that long lines wrap.
const char c_sLayout[] = "[CONTROL]\nType=LISTBOX\nBounds=10,10,300,400\nID=7314\nItemHeight=14\n"
                         "ScrollBounds=284,10,300,400\n";

struct Setup
{
    Setup()
        : root("unittext")
    {
        const std::filesystem::path shell = root.folder / "Shell";
        std::filesystem::create_directories(shell / "DSF" / "800");
        std::filesystem::create_directories(root.folder / "Text" / "English" / "Units");
        std::filesystem::create_directories(root.folder / "Insignia");
        FuzzWriteFile(shell / "DSF" / "800" / "Boat.dsf", std::string(c_sLayout));
        FuzzWriteFile(root.folder / "Text" / "English" / "Secret.txt", std::string("not a unit's text\n"));
        PPath home;
        home.Set(shell.c_str(), nullptr);
        FuzzInterfaceGlobals(home);
    }
    FuzzFolder root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FuzzWriteFile(setup.root.folder / "Text" / "English" / "Units" / "Fuzz.txt", data, size);

    FuzzScreen screen(true);
    DescriptionScreen* boat = new DescriptionScreen;
    FuzzCheck(boat->Create(nullptr));
    IListBox* list = dynamic_cast<IListBox*>(boat->FindControl(CClipSub::ID_TEXT));
    FuzzCheck(list != nullptr);
    for (const char* name : { "../Secret", "..", "/tmp/Fuzz", "" }) {
        boat->LoadUnitText(name);
        FuzzCheck(list->GetRowCount() == 0);
    }
    boat->LoadUnitText(nullptr);
    FuzzCheck(list->GetRowCount() == 0);
    boat->LoadUnitText("Fuzz");
    const int32_t rows = list->GetRowCount();
    FuzzCheck(rows >= 0);
    // A row ends at the list's width, but for the character that reached it.
    const int32_t width = list->m_rText.right - list->m_rText.left - 8;
    for (int32_t row = 0; row < rows; ++row) {
        const char* text = list->GetItemText(row, 0);
        FuzzCheck(text != nullptr && text[0] != '\0');
        const size_t length = std::strlen(text);
        FuzzCheck(length <= 2048);
        FuzzCheck(screen.engine->GetTextWidth(text, list->m_nFont)
            <= width + FuzzMeasuringEngine::CharWidth(text[length - 1], list->m_nFont));
    }
    list->ScrollTo(rows);
    screen.Draw();
    boat->Close();
    IHandler::DispatchMessages();
    delete boat;
    // The screen's own world went with it.
    FuzzCheck(g_pWorld == nullptr);
    return 0;
}
