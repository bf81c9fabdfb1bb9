/*
 * Turns control clicks, Enter and Esc into posted action messages, and shows hover prompts for
 * controls and overlays. The KeyCmd readers take from a layout profile which control, overlay or
 * action string answers OKAY and CANCEL; DoKeyUp later picks among them, but just for a key that
 * DoKeyDown recorded first. PostAction sends a heap copy of the text with the message, and
 * DoReleaseMessage frees it. Prompts live in two linked lists, one for overlays and one for
 * controls, which the hover handlers search to feed the tooltip or a text overlay.
 */
#include <cstdio>
#include <cstring>

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

namespace {

// The caller owns the copy and frees it with delete[]. Text must not be null, since strlen reads
// it at once; the callers here pass "" instead.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool IsWord(const char* value, const char* word)
{
    return strcasecmp(value, word) == 0;
}

} // namespace

// ---- actions

void IDialog::PostAction(const char* text, IHandler* source)
{
    // The message carries its own copy, so the caller's buffer may change or go away after this
    // call.
    char* copy = CopyText(text != nullptr ? text : "");
    if (copy == nullptr)
        FatalError(-1, "(pStr==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    PostMessage(reinterpret_cast<intptr_t>(source != nullptr ? source : this), HANDLER_MSG_ACTION,
        reinterpret_cast<intptr_t>(copy));
}

void IDialog::DoControlActuate(int32_t controlId)
{
    IHandler::DoControlActuate(controlId);
    if (g_pTopHandler == nullptr)
        return;
    // The lookup comes after the base call and searches from whichever handler is on top by then.
    // A control with an empty action posts nothing.
    IControl* control = g_pTopHandler->FindControlInStack(controlId);
    if (control != nullptr && control->GetAction()[0] != '\0')
        PostAction(control->GetAction(), nullptr);
}

void IDialog::DoControlChange(int32_t controlId)
{
    IHandler::DoControlChange(controlId);
}

void IDialog::DoReleaseMessage(int32_t id, intptr_t param)
{
    if (id != HANDLER_MSG_ACTION)
        return;
    if (param == 0)
        FatalError(-1, "lParam == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Matches the new char[] in CopyText, hence the cast back to char* before the delete.
    delete[] reinterpret_cast<char*>(param);
}

void IDialog::ReadControlKeyCmd(UProfile& profile, const char* section, IControl* control)
{
    char text[PROFILE_VALUE_LENGTH];
    if (!profile.GetString(section, "KeyCmd", text, "", sizeof(text)))
        return;
    // A later section with the same word replaces the control stored before, so the last one read
    // wins.
    if (IsWord(text, "OKAY"))
        m_pOkControl = control;
    else if (IsWord(text, "CANCEL"))
        m_pCancelControl = control;
}

void IDialog::ReadOverlayKeyCmd(UProfile& profile, const char* section, IOverlay* overlay)
{
    char text[PROFILE_VALUE_LENGTH];
    if (!profile.GetString(section, "KeyCmd", text, "", sizeof(text)))
        return;
    if (IsWord(text, "OKAY"))
        m_pOkOverlay = overlay;
    else if (IsWord(text, "CANCEL"))
        m_pCancelOverlay = overlay;
}

void IDialog::ReadNumberedKeyCmd(UProfile& profile, const char* section)
{
    char key[32];
    char text[PROFILE_VALUE_LENGTH];
    // The lowest number present decides even when its word is neither OKAY nor CANCEL: with
    // KeyCmd2=HELP and KeyCmd3=OKAY the loop ends at 2 and stores nothing.
    for (int n = 1; n <= 16; ++n) {
        std::snprintf(key, sizeof(key), "KeyCmd%d", n);
        if (!profile.GetString(section, key, text, "", sizeof(text)))
            continue;
        // The first one present decides.
        char* target = IsWord(text, "OKAY") ? m_sOkayAction
            : IsWord(text, "CANCEL")        ? m_sCancelAction
                                            : nullptr;
        if (target != nullptr) {
            char action[PROFILE_VALUE_LENGTH];
            std::snprintf(key, sizeof(key), "Action%d", n);
            profile.GetString(section, key, action, "", sizeof(action));
            // Keeps at most 31 characters. The size of m_sOkayAction serves both targets, so the
            // two arrays must stay equally long.
            std::snprintf(target, sizeof(m_sOkayAction), "%.31s", action);
        }
        return;
    }
}

// ---- keys

bool IDialog::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    int slot = 0;
    // 0 marks a free slot. When none is free, slot stays 0 and the key recorded there is
    // overwritten.
    for (int i = 0; i < DIALOG_PRESSED_KEYS; ++i) {
        if (m_anPressedKeys[i] == 0) {
            slot = i;
            break;
        }
    }
    m_anPressedKeys[slot] = static_cast<int32_t>(key);
    return IWindow::DoKeyDown(key, shift, ctrl);
}

void IDialog::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    int slot = -1;
    for (int i = 0; i < DIALOG_PRESSED_KEYS; ++i) {
        // The test for 0 keeps a zero key from matching a free slot.
        if (m_anPressedKeys[i] == static_cast<int32_t>(key) && key != 0) {
            slot = i;
            break;
        }
    }
    // A key that went down while another handler was on top.
    if (slot < 0)
        return;
    m_anPressedKeys[slot] = 0;
    const bool enter = key == KEY_ENTER, esc = key == KEY_ESC;
    auto usable
        = [](IControl* control) { return control != nullptr && control->IsEnabled() && control->IsShown(); };
    // An action string goes before a control, and a control before an overlay. A disabled or
    // hidden control is passed over in favour of the overlay, and a key that nobody takes goes to
    // IWindow.
    if (enter && m_sOkayAction[0] != '\0')
        PostAction(m_sOkayAction, nullptr);
    else if (esc && m_sCancelAction[0] != '\0')
        PostAction(m_sCancelAction, nullptr);
    else if (enter && usable(m_pOkControl))
        m_pOkControl->Actuate();
    else if (esc && usable(m_pCancelControl))
        m_pCancelControl->Actuate();
    else if (enter && m_pOkOverlay != nullptr && m_pOkOverlay->IsVisible())
        DoOverlayDown(m_pOkOverlay, UPoint { 0, 0 }, 0, false, false);
    else if (esc && m_pCancelOverlay != nullptr && m_pCancelOverlay->IsVisible())
        DoOverlayDown(m_pCancelOverlay, UPoint { 0, 0 }, 0, false, false);
    else
        IWindow::DoKeyUp(key, shift, ctrl);
}

// ---- prompts

IDialog::Prompt* IDialog::FindPrompt(Prompt* list, int32_t key)
{
    for (Prompt* p = list; p != nullptr; p = p->next)
        if (p->key == key)
            return p;
    return nullptr;
}

void IDialog::AppendPrompt(Prompt*& list, int32_t key, const char* text)
{
    Prompt* entry = new Prompt;
    entry->text = CopyText(text != nullptr ? text : "");
    if (entry->text == nullptr)
        FatalError(-1, "(m_pPrompt==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    entry->key = key;
    // link points at the pointer to fill, so an empty list needs no case of its own. New entries
    // go last, so FindPrompt returns the older of two with the same key.
    Prompt** link = &list;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
}

void IDialog::AddOverlayPrompt(int32_t id, const char* text)
{
    AppendPrompt(m_pOverlayPrompts, id, text);
}

void IDialog::AddControlPrompt(int32_t key, const char* text)
{
    AppendPrompt(m_pControlPrompts, key, text);
}

void IDialog::SetOverlayPrompt(int32_t id, const char* text)
{
    if (Prompt* p = FindPrompt(m_pOverlayPrompts, id)) {
        // A pointer that GetOverlayPrompt returned for this id is dead from here on.
        delete[] p->text;
        p->text = CopyText(text != nullptr ? text : "");
    } else {
        AddOverlayPrompt(id, text);
    }
}

void IDialog::SetControlPrompt(int32_t key, const char* text)
{
    if (Prompt* p = FindPrompt(m_pControlPrompts, key)) {
        delete[] p->text;
        p->text = CopyText(text != nullptr ? text : "");
    } else {
        AddControlPrompt(key, text);
    }
}

const char* IDialog::GetOverlayPrompt(int32_t id) const
{
    const Prompt* p = FindPrompt(m_pOverlayPrompts, id);
    return p != nullptr ? p->text : nullptr;
}

const char* IDialog::GetControlPrompt(int32_t key) const
{
    const Prompt* p = FindPrompt(m_pControlPrompts, key);
    return p != nullptr ? p->text : nullptr;
}

void IDialog::RemoveControlPrompt(int32_t key)
{
    for (Prompt** link = &m_pControlPrompts; *link != nullptr; link = &(*link)->next) {
        if ((*link)->key == key) {
            Prompt* entry = *link;
            *link = entry->next;
            // Cut off from its successors before the delete, so the entry no longer refers to
            // nodes that stay in the list.
            entry->next = nullptr;
            delete entry;
            return;
        }
    }
}

bool IDialog::ShowPrompt(Prompt* prompt)
{
    if (prompt == nullptr)
        return false;
    // A prompt's own target goes before the dialog's shared one. With neither, the false result
    // makes the hover handlers fall back to IWindow.
    ITxtOvly* target = prompt->target != nullptr ? prompt->target : m_pPromptText;
    if (target == nullptr)
        return false;
    target->SetText(prompt->text);
    return true;
}

void IDialog::DoControlHover(IControl* control, bool entering)
{
    // While a tooltip window exists, it alone handles the hover, and neither the prompt text
    // overlay nor IWindow is reached.
    if (pToolTipWnd != nullptr) {
        if (entering && control != nullptr)
            ShowToolTip(GetControlPrompt(control->GetId()));
        else
            HideToolTip();
        return;
    }
    if (control == nullptr || !ShowPrompt(FindPrompt(m_pControlPrompts, control->GetId())))
        IWindow::DoControlHover(control, entering);
}

void IDialog::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (pToolTipWnd != nullptr) {
        if (entering && overlay != nullptr)
            ShowToolTip(GetOverlayPrompt(overlay->GetId()));
        else
            HideToolTip();
        return;
    }
    if (overlay == nullptr || !ShowPrompt(FindPrompt(m_pOverlayPrompts, overlay->GetId())))
        IWindow::DoOverlayHover(overlay, entering);
}
