/*
 * Supplies what the front end's screens share: one child message dialog, a state file, text lists,
 * overlay switching and the background picture. Showing a message closes the previous child and
 * creates a CErrDlg, which the screen owns. A button of that dialog posts the close message and
 * then the answer, both with the context the screen gave. CKVWind::DoMessage uses up the close and
 * passes the rest on, so a screen gets its answer by overriding DoMessage and still has to call
 * this one for the close.
 */
#include "shell/CKVWind.h"

#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "port/PortFile.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "sim/game/CUnitDB.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t BACKGROUND_IMAGE_USE = 2; // an offscreen picture, as the layouts' backgrounds
// A state file holds one number; anything longer is not one of ours.
constexpr size_t STATE_FILE_MAX = 64;

// The state file of a screen among the player's Shell/States, or false for a
// name that is not a plain file name.
bool StatePath(const UString& name, std::string& relative)
{
    // The name becomes part of a path, so one with folders in it is refused; SaveState then writes
    // nothing and LoadState gives 0.
    if (!PUserTree::IsPlainFileName(name.GetString()))
        return false;
    relative = std::string("Shell/States/") + name.GetString() + ".sta";
    return true;
}

} // namespace

// Screens that keep this initial state name share unknown.sta, so a screen that saves a state
// needs a name of its own.
CKVWind::CKVWind(const char* dsfName)
    : IDialog(dsfName)
    , m_sStateName("unknown")
{
}

CKVWind::~CKVWind()
{
    CloseChildDialog();
}

void CKVWind::DoUpdate()
{
    IHandler::DoUpdate();
}

void CKVWind::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (id == SHELL_MSG_CLOSE_CHILD) {
        CloseChildDialog();
        return;
    }
    IDialog::DoMessage(source, id, param, extra);
}

void CKVWind::SetState(int32_t value)
{
    // Only the value in memory changes; the file is written by SaveState.
    m_nStateValue = value;
}

void CKVWind::SaveState(int32_t value)
{
    std::string relative;
    if (!StatePath(m_sStateName, relative))
        return;
    char line[32];
    // The longest value, -2147483648 with its line end, takes 13 characters, so the line is never
    // cut and len is its true length.
    const int len = std::snprintf(line, sizeof(line), "%d\r\n", value);
    if (!PUserTree::WriteFile(PUserTree::USER_DATA, relative.c_str(), line, static_cast<size_t>(len)))
        LogPrintf("CKVWind: the state %s could not be written\n", m_sStateName.GetString());
}

void CKVWind::LoadState(int32_t* value)
{
    if (value == nullptr)
        return;
    *value = 0;
    std::string relative;
    std::string path;
    std::string text;
    bool tooLarge = false;
    if (!StatePath(m_sStateName, relative)
        || !PUserTree::GetPath(PUserTree::USER_DATA, relative.c_str(), path)
        || !port::ReadWholeFile(path.c_str(), text, STATE_FILE_MAX, &tooLarge))
        return;
    // strtol reports an overflow only through errno, which it does not reset on success, so it is
    // cleared first. Where long has 64 bits the range test catches the rest: 3000000000 is read
    // without an error but leaves the value at 0.
    errno = 0;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (errno == 0 && number >= INT32_MIN && number <= INT32_MAX)
        *value = static_cast<int32_t>(number);
}

void CKVWind::GetUnitName(uint32_t id, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    out[0] = 0;
    CUnitDB db;
    UString name, family, cls;
    // The id 0x02000005 opens the database of nation 2 and looks up record 5. The output is
    // already an empty string, so a failure on either step leaves it empty.
    if (!db.OpenDB(static_cast<int>(id >> 24))
        || !db.LookupID(static_cast<int>(id & 0xFFFFFF), name, family, cls))
        return;
    std::snprintf(out, outSize, "%s", name.GetString());
}

// ---- message dialogs

void CKVWind::CloseChildDialog()
{
    if (m_pChildDlg == nullptr)
        return;
    // The dialog is closed before it is deleted, and the pointer is cleared so that the destructor
    // or a second close message finds nothing to do.
    m_pChildDlg->Close();
    delete m_pChildDlg;
    m_pChildDlg = nullptr;
}

void CKVWind::ShowMessageDialog(int32_t kind, int32_t textIndex, int32_t context, const char* fatal)
{
    CloseChildDialog();
    // The constructor takes the text index before the kind, the reverse of this method's order.
    // Both are int32_t, so the compiler does not notice a swap.
    auto* dialog = new CErrDlg(textIndex, kind, context);
    if (!dialog->Create(nullptr)) {
        delete dialog;
        FatalError(-1, fatal, __LINE__, "Sources/CKVWind", __TIMESTAMP__);
    }
    // Set only after Create has succeeded, so the member never points to a dialog that was deleted
    // for failing.
    m_pChildDlg = dialog;
    m_nChildContext = context;
}

void CKVWind::ShowErrorDialog(int32_t textIndex, int32_t context)
{
    ShowMessageDialog(CErrDlg::ERROR_KIND, textIndex, context, "Bad error dialog initialization");
}

void CKVWind::ShowOkCancelDialog(int32_t textIndex, int32_t context)
{
    ShowMessageDialog(CErrDlg::OK_CANCEL, textIndex, context, "Bad ok/cancel dialog initialization");
}

void CKVWind::ShowYesNoDialog(int32_t textIndex, int32_t context)
{
    ShowMessageDialog(CErrDlg::YES_NO, textIndex, context, "Bad yes/no dialog initialization");
}

// ---- helpers of the screens

void CKVWind::LoadTextList(IListBox* list, const UString& name)
{
    if (list == nullptr)
        return;
    // The list is cleared before the name is tested, so a refused name leaves it empty instead of
    // showing old entries.
    list->Clear();
    if (!PUserTree::IsPlainFileName(name.GetString()))
        return;
    PPath folder(g_pathHome);
    folder.ToSubFolder("Text");
    UStringList lines;
    lines.LoadFile(folder, (std::string(name.GetString()) + ".txt").c_str(), true);
    for (int i = 0; i < lines.GetCount(); ++i)
        list->AddItem(lines.GetString(i), 0, -1);
}

void CKVWind::SetOverlayShown(int32_t id, bool shown)
{
    // The dialog's own overlays come first, and the compositor is asked only when the id is not
    // among them.
    IOverlay* overlay = FindOverlay(id);
    if (overlay == nullptr && g_pCmpsitr != nullptr)
        overlay = g_pCmpsitr->FindOverlay(id);
    if (overlay == nullptr || overlay->IsVisible() == shown)
        return;
    overlay->SetFlag(OVERLAY_VISIBLE, shown);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateOverlay(overlay);
}

void CKVWind::ShowControlOverlay(int32_t id)
{
    SetOverlayShown(id, true);
}

void CKVWind::HideControlOverlay(int32_t id)
{
    SetOverlayShown(id, false);
}

void CKVWind::SetBackground(const char* name)
{
    // When the picture cannot be loaded, the present background stays.
    BImage* image = LoadInterfaceImage(name, BACKGROUND_IMAGE_USE, 0);
    if (image == nullptr)
        return;
    m_spBackgroundImage = image;
    if (auto* element = dynamic_cast<IImageElement*>(m_pDlgBackground)) {
        element->SetImage(image);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->InvalidateOverlay(element);
    }
}

// ---- CErrDlg

CErrDlg::CErrDlg(int32_t textIndex, int32_t kind, int32_t context)
    : IDialog("ErrDlg.DSF")
    , m_nKind(kind)
    , m_nTextIndex(textIndex)
    , m_nContext(context)
{
    m_sText[0] = '\0';
}

CErrDlg::~CErrDlg() = default;

bool CErrDlg::DoCreateInterface()
{
    if (!IDialog::DoCreateInterface())
        return false;
    m_Strings.CopyString(m_nTextIndex, m_sText, sizeof(m_sText));

    ITxtOvly* lines[LINE_CNT];
    // All the line overlays are hidden first, because a short text fills only some of them. A
    // layout without one of them is a fatal error.
    for (int32_t i = 0; i < LINE_CNT; ++i) {
        IOverlay* overlay = g_pCmpsitr != nullptr ? g_pCmpsitr->FindOverlay(FIRST_LINE_ID + i) : nullptr;
        lines[i] = dynamic_cast<ITxtOvly*>(overlay);
        if (lines[i] == nullptr)
            FatalError(-1, "aTextOvly[i] == 0", __LINE__, "Sources/CErrDlg", __TIMESTAMP__);
        lines[i]->Show(false);
    }

    UStringList wrapped;
    // The first line's font measures the wrapping for the whole text, so the line overlays need to
    // share one font.
    wrapped.AddWrapped(m_sText, LINE_WIDTH, lines[0]->m_nFont, 0, true);
    // Lines past the eighth are dropped. Three lines start at index 3 - 2 / 2 = 2 and fill 2 to 4;
    // eight start at 3 - 7 / 2 = 0 and fill 0 to 7, so the index below stays inside the array.
    const int32_t count = wrapped.GetCount() < LINE_CNT ? wrapped.GetCount() : LINE_CNT;
    // Centred by pairs of lines: one or two start at the fourth overlay.
    const int32_t first = count <= 0 ? 3 : 3 - (count - 1) / 2;
    for (int32_t i = 0; i < count; ++i) {
        lines[first + i]->SetText(wrapped.GetString(i));
        lines[first + i]->Show(true);
    }

    // The buttons to hide, one row for each kind, with 0 as filler. An error keeps 2003, OK and
    // Cancel keep 2003 and 2004, Yes and No keep 2005 and 2006. A kind out of range is treated as
    // an error message, which keeps the index within the table.
    const int32_t hidden[3][3] = { { 2004, 2005, 2006 }, { 2005, 2006, 0 }, { 2003, 2004, 0 } };
    const int32_t kind = m_nKind >= 0 && m_nKind <= 2 ? m_nKind : ERROR_KIND;
    for (int32_t id : hidden[kind])
        if (id != 0)
            ShowControl(id, false);
    return true;
}

void CErrDlg::DoControlActuate(int32_t controlId)
{
    int32_t answer = 0;
    if (controlId == 2003 || controlId == 2005)
        answer = SHELL_MSG_ANSWER_YES;
    else if (controlId == 2004 || controlId == 2006)
        answer = SHELL_MSG_ANSWER_NO;
    else
        return;
    // Posted and not called, because handling the close deletes this dialog while its own method
    // would still be running. The close goes ahead of the answer, so a screen that answers by
    // opening another message does not have that one closed. The receiver may use the source only
    // as a number, as the dialog can be gone by then.
    PostMessage(reinterpret_cast<intptr_t>(this), SHELL_MSG_CLOSE_CHILD, m_nContext);
    PostMessage(reinterpret_cast<intptr_t>(this), answer, m_nContext);
}
