// The control types a layout's CONTROL sections name, and what the dialog
// does for each kind besides constructing and adding it.
#include "ui/IDialog.h"
#include "ui/ILayoutValues.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "ui/IButtonBar.h"
#include "ui/IClickMenu.h"
#include "ui/IDialButton.h"
#include "ui/IDialogState.h"
#include "ui/IDigitReadout.h"
#include "ui/IDropMenu.h"
#include "ui/IEdCntr.h"
#include "ui/IHotRect.h"
#include "ui/IKnob.h"
#include "ui/IListBox.h"
#include "ui/IMovie.h"
#include "ui/IMultiImage.h"
#include "ui/IPopupMenu.h"
#include "ui/ISlider.h"
#include "ui/ISpinner.h"
#include "ui/ITextButton.h"
#include "ui/ITrackball.h"

namespace {

// Sliders and scroll bars take their range and insets from the section with
// the state store marked not loaded, then the common initial state.
IControl* AddSlider(IDialog* dialog, UNumberedProfile& profile, const char* section, ISlider* slider)
{
    // A slider that could not be built is deleted before the dialog learns of it, so null leaves
    // nothing behind.
    if (!slider->IsBuilt()) {
        delete slider;
        return nullptr;
    }
    dialog->AddControl(slider);
    // The flag is shared by all controls, so its value is kept and put back below. A return added
    // in between would leave the store marked as not loaded for every control that follows.
    const bool loaded = g_pDialogState != nullptr && g_pDialogState->m_bLoaded;
    if (g_pDialogState != nullptr)
        g_pDialogState->m_bLoaded = false;
    // Each setter runs only when its key is present; otherwise the slider keeps what its
    // constructor gave it. Min and Max come before InitialValue so that the range is in place when
    // the value arrives.
    int value = 0;
    if (GetLayoutInt(profile, section, "Min", &value, 0))
        slider->SetMin(value);
    if (GetLayoutInt(profile, section, "Max", &value, 0))
        slider->SetMax(value);
    if (GetLayoutInt(profile, section, "InitialValue", &value, 0))
        slider->SetValue(value);
    if (GetLayoutInt(profile, section, "ThumbInsetMin", &value, 0))
        slider->SetInsetMin(value);
    if (GetLayoutInt(profile, section, "ThumbInsetMax", &value, 0))
        slider->SetInsetMax(value);
    if (g_pDialogState != nullptr)
        g_pDialogState->m_bLoaded = loaded;
    // Runs after the flag is restored, so a loaded store is seen again. It also comes after
    // InitialValue and so has the last word on the state.
    dialog->InitControlState(profile, section, slider->GetId());
    return slider;
}

IControl* MakeSlider(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    return AddSlider(dialog, profile, section, new ISlider(profile, section, true));
}

IControl* MakeScrollBar(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    return AddSlider(dialog, profile, section, new IScrollBar(profile, section, true));
}

// The initial state depends on the list type: plain lists and lists of text from a file start at
// state 0, a list of files is filled and set by ReadFileList, and other types are left as
// constructed. The Default key is not consulted here.
IControl* MakeListBox(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IListBox* list = new IListBox(profile, section, true);
    if (!list->IsBuilt()) {
        delete list;
        return nullptr;
    }
    dialog->AddControl(list);
    switch (list->GetListType()) {
    case LIST_PLAIN:
    case LIST_DISPLAY_TEXT_FROM_FILE:
        list->SetState(0, false);
        break;
    case LIST_DISPLAY_FILES_FROM_FOLDER:
        dialog->ReadFileList(profile, section, list);
        break;
    default:
        break;
    }
    return list;
}

// A name from a layout that becomes part of a path stays a plain name.
bool IsPlainName(const char* name)
{
    // Refuses a leading slash, a drive or stream colon, and two dots in a row anywhere. "Saves"
    // passes, while "../Saves" and "C:Saves" do not; "my..maps" is refused as well.
    return name[0] != '/' && name[0] != '\\' && std::strstr(name, "..") == nullptr
        && std::strchr(name, ':') == nullptr;
}

// Edit boxes, like button bars, join the dialog without a check that they were built and without a
// call to InitControlState.
IControl* MakeEditBox(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IEdCntr* box = new IEdCntr(profile, section, nullptr, true);
    dialog->AddControl(box);
    return box;
}

IControl* MakeButtonBar(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IButtonBar* bar = new IButtonBar(profile, section, true);
    dialog->AddControl(bar);
    return bar;
}

// A drop menu joins the dialog only when it could be built.
IControl* MakeDropMenu(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IDropMenu* menu = new IDropMenu(profile, section, true);
    if (!menu->IsValid()) {
        delete menu;
        return nullptr;
    }
    dialog->AddControl(menu);
    // Must follow AddControl, since InitControlState finds the menu through the dialog by its id.
    dialog->InitControlState(profile, section, menu->GetId());
    return menu;
}

// Several keywords share a creator, which is handed the section but not the keyword that matched.
// Lookup ignores case, so the mixed-case entry works like the others. The null entry has to stay
// last, as it ends the copy into the dialog's table.
const IControlType c_aStandardTypes[] = {
    { "TEXTBUTTON", ITextButton::Create },
    { "TEXTCHECK", ITextButton::Create },
    { "TEXTRADIO", ITextButton::Create },
    { "VARWIDTHBUTTON", IVarWidthButton::Create },
    { "VARWIDTHCHECK", IVarWidthButton::Create },
    { "VARWIDTHRADIO", IVarWidthButton::Create },
    { "HOTRECT", IHotRect::Create },
    { "SPINNER", ISpinner::Create },
    { "DIGITREADOUT", IDigitReadout::Create },
    { "DIGITBOX", IDigitReadout::CreateBox },
    { "CLICKMENU", IClickMenu::Create },
    { "TEXTCYCLE", ITextCycle::Create },
    { "DialButton", IDialButton::Create },
    { "KNOB", IKnob::Create },
    { "MULTI", IMultiImage::Create },
    { "TRACKBALL", ITrackball::Create },
    { "POPUPMENU", IPopupMenu::Create },
    { "MOVIE", IMovie::Create },
    { "SLIDER", MakeSlider },
    { "SCROLLBAR", MakeScrollBar },
    { "LISTBOX", MakeListBox },
    { "EDITBOX", MakeEditBox },
    { "BUTTONBAR", MakeButtonBar },
    { "DROPMENU", MakeDropMenu },
    { nullptr, nullptr },
};

} // namespace

const IControlType* IDialog::StandardControlTypes()
{
    return c_aStandardTypes;
}

// Builds two lists from the matching files, the names shown and the row data behind them. A
// refused folder or suffix, or a folder with no match, returns early and leaves the list box
// without rows or a chosen state.
void IDialog::ReadFileList(UNumberedProfile& profile, const char* section, IControl* control)
{
    IListBox* list = dynamic_cast<IListBox*>(control);
    if (list == nullptr)
        return;
    PPath folder = g_pathHome;
    char sub[PROFILE_VALUE_LENGTH];
    // The extra byte makes room for the backslash after the longest possible folder name.
    char prefix[PROFILE_VALUE_LENGTH + 1] = "";
    if (profile.GetString(section, "SubDirectory", sub, "", sizeof(sub))) {
        if (!IsPlainName(sub) || !folder.ToSubFolder(sub)) {
            LogPrintf("List box %d: folder %s refused\n", list->GetId(), sub);
            return;
        }
        std::snprintf(prefix, sizeof(prefix), "%s\\", sub);
    }
    // File suffixes are short words; anything else names no file.
    char suffix[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "DisplaySuffix", suffix, "sdf", sizeof(suffix));
    char action[PROFILE_VALUE_LENGTH + 2] = "";
    char actionSuffix[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "ActionSuffix", actionSuffix, "", sizeof(actionSuffix)))
        std::snprintf(action, sizeof(action), ".%s", actionSuffix);
    // The limit of 32 also keeps the pattern within its 40 bytes: "*.", the suffix and the
    // terminator take at most 35.
    if (std::strlen(suffix) > 32 || std::strpbrk(suffix, "/\\") != nullptr) {
        LogPrintf("List box %d: file suffix %s refused\n", list->GetId(), suffix);
        return;
    }
    char pattern[40];
    std::snprintf(pattern, sizeof(pattern), "*.%s", suffix);
    UStringList names, data;
    char name[FILE_NAME_LENGTH];
    // The search ends when the folder runs out or the list is full. Both ways lead to EndFind
    // below, which has to be reached once a search was begun.
    for (bool found = folder.FindFirst(pattern, name); found && names.GetCount() < DIALOG_FILE_LIST_MAX;
         found = folder.FindNext(name)) {
        // The preprocessed layout copies carry this prefix as well. Skipped files do not count
        // towards the maximum.
        if (name[0] == '~')
            continue;
        // The name is cut at its first dot, not its last.
        if (char* dot = std::strchr(name, '.'))
            *dot = '\0';
        names.Add(name);
        // With SubDirectory "Saves" and ActionSuffix "sdf", the file harbour.sdf shows as
        // "harbour" and carries "Saves\harbour.sdf". Without an ActionSuffix the row data ends at
        // "Saves\harbour".
        std::string row = std::string(prefix) + name + action;
        data.Add(row.c_str());
    }
    folder.EndFind();
    if (names.GetCount() == 0)
        return;
    names.Sort(0);
    data.Sort(0);
    list->SetColumn(names, 0);
    list->SetRowData(data);
    // Comes after the columns and row data are in, so that there are rows to choose from. Without
    // a loaded store the list starts at state 0.
    if (g_pDialogState == nullptr || !g_pDialogState->m_bLoaded) {
        list->SetState(0, false);
        return;
    }
    const int32_t saved = g_pDialogState->GetIntById(list->GetId(), 0);
    // A stored 0 is treated like a missing or negative value and takes the other branch.
    if (saved > 0) {
        list->SetState(saved, false);
    } else {
        // The store holds nothing to choose: the list tells its present
        // choice and is shown the stored value.
        list->NotifyState();
        list->DoStateChange(saved);
    }
}
