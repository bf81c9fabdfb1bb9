// The results screen of a multiplayer mission, with the players' chat.
#include "sim/results/CMultiResults.h"

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "net/CNetSession.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RViewport.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/results/CResultsDlg.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/ICmpsitr.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"
#include "world/SWorld.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

enum : int32_t {
    MSG_QUIT = 2006,
    MSG_MP_NEXT = 0xF51EF,
    MSG_MP_QUIT = 0xF51F0,
};

enum : int32_t {
    CTRL_RESULTS = 2,
    CTRL_QUIT = 3,
    CTRL_NEXT = 4,
    OVLY_OUTCOME = 1,
    CTRL_CHAT_EDIT = 401,
    CTRL_CHAT_SEND = 402,
    CTRL_CHAT_LIST = 403,
};

constexpr uint32_t KEY_TAB_KEY = 15;

// Yields null both without a network and when the network object is of another class, so callers
// test the result before using it.
CNetSession* Session()
{
    return dynamic_cast<CNetSession*>(g_pNetwork);
}

} // namespace

CMultiResults::CMultiResults(RScene* scene, RViewport* viewport, RCamera* camera)
    : CResultsView("MultiResultsDlg.DSF", scene, viewport, camera)
{
}

CMultiResults::~CMultiResults() = default;

bool CMultiResults::DoCreateInterface()
{
    const bool made = OpenResultsView();
    ShowResultsView();
    // Only the host starts the next mission.
    if (!(g_pNetwork && g_pNetwork->IsHost())) {
        // A missing network counts as not being the host, so the button goes away then too.
        ShowControl(CTRL_NEXT, false);
        EnableControl(CTRL_NEXT, false);
    }
    return made;
}

// ---- the chat

IEdCntr* CMultiResults::ChatEdit() const
{
    return dynamic_cast<IEdCntr*>(FindControl(CTRL_CHAT_EDIT));
}

bool CMultiResults::ChatHasFocus() const
{
    IEdCntr* edit = ChatEdit();
    return edit && edit->HasFocus();
}

void CMultiResults::AddChatLine(const char* text)
{
    auto* list = dynamic_cast<IListBox*>(FindControl(CTRL_CHAT_LIST));
    if (!list)
        FatalError(
            -1, "(!(pControl = (IListBox*)FindControl( 403 )))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // What a peer sends is cut to the list's line before it is kept.
    char line[CHAT_LINE_LENGTH + 1];
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    const int32_t count = list->GetItemCount();
    const int32_t top = list->GetTopRow();
    // With 15 rows, 10 visible and the top at 5, 5 + 10 reaches 15, so the list was at its end and
    // scrolls to 6 after the addition. With the top at 3 it stays at 3. With 4 rows in the same
    // window the end shows too, but 5 rows still fit, so the top stays at 0.
    const bool atEnd = top + list->GetVisibleRows() >= count;
    // Adding a row takes the list back to its first row; the view is put
    // back where it was, one row on when it showed the last.
    list->AddItem(line, 0, -1);
    list->ScrollTo(atEnd && count + 1 > list->GetVisibleRows() ? top + 1 : top);
}

void CMultiResults::AddChatText(const char* text)
{
    AddChatLine(text);
}

void CMultiResults::ShowHostExit(const char* text)
{
    AddChatLine(text);
}

void CMultiResults::SendChatLine()
{
    IEdCntr* edit = ChatEdit();
    if (!edit)
        return;
    // The text is copied before the box is emptied, because the pointer from GetText need not
    // outlive SetText. The box is emptied even when there is no session to send to.
    char text[CHAT_LINE_LENGTH + 1];
    std::snprintf(text, sizeof text, "%s", edit->GetText());
    edit->SetText("");
    CNetSession* session = Session();
    if (!session || text[0] == '\0')
        return;
    // Room for a name of 255 characters, the 3 of the divider, 255 of text and the terminator: 514
    // bytes. The line goes to the session; nothing is added to the list here.
    char line[2 * CHAT_LINE_LENGTH + 4];
    std::snprintf(line, sizeof line, "%s - %s", session->GetPlayerName(), text);
    session->SendChat(line, true, 0);
}

// ---- controls and commands

void CMultiResults::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    switch (controlId) {
    case CTRL_QUIT:
        if (g_bMultiplayer && g_pNetwork && g_pNetwork->IsHost()) {
            // An earlier child is closed first, since m_pChildDialog is about to be overwritten.
            // The new one is stored there after Create has succeeded, so the member does not point
            // at a deleted dialog.
            CloseChildDialog();
            auto* child = new IDialog("QuitHost2.DSF");
            if (!child->Create(this)) {
                delete child;
                FatalError(
                    -1, "Bad host warning dialog initialization", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            }
            m_pChildDialog = child;
        } else {
            PostMessage(self, MSG_QUIT, 0);
        }
        return;
    case CTRL_NEXT:
        PostMessage(self, MSG_MP_NEXT, 0);
        return;
    case CTRL_CHAT_SEND:
        SendChatLine();
        return;
    default:
        CStation::DoControlActuate(controlId);
    }
}

void CMultiResults::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    IEdCntr* edit = ChatEdit();
    // Enter and Esc act on the chat when the box itself sent them; the same ids from another
    // source go on to the base class.
    const bool fromChat = edit && source == reinterpret_cast<intptr_t>(edit);
    if (id == EDIT_MSG_ENTER && fromChat) {
        DoControlActuate(CTRL_CHAT_SEND);
        return;
    }
    if (id == EDIT_MSG_ESCAPE && fromChat) {
        edit->SetText("");
        return;
    }
    if (id != HANDLER_MSG_ACTION || param == 0) {
        CStation::DoMessage(source, id, param, extra);
        return;
    }
    const char* command = reinterpret_cast<const char*>(param);
    // A command that IsChildCommand knows is dropped unless the open dialog sent it.
    if (IsChildCommand(command) && !IsFromChildDialog(source))
        return;
    if (std::strcmp(command, "ProceedQuit") == 0) {
        PostMessage(reinterpret_cast<intptr_t>(this), MSG_QUIT, 0);
    } else if (std::strcmp(command, "QuitMulti") == 0) {
        CloseChildDialog();
        if (g_pNetwork)
            g_pNetwork->HandleEvent(this, GetPlayerUnit(), MSG_MP_QUIT, 0);
        if (g_pGame)
            g_pGame->RequestQuit();
    } else if (std::strcmp(command, "CancelQuit") == 0) {
        CloseChildDialog();
    } else {
        CStation::DoMessage(source, id, param, extra);
    }
}

// ---- keys

bool CMultiResults::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    const bool chatFocus = ChatHasFocus();
    // While the chat box holds the focus these keys are reported as handled, so the dialog's own
    // answer to them does not run; the box's messages to DoMessage do the work.
    if (key == KEY_ESC || key == KEY_ENTER)
        return chatFocus ? true : IDialog::DoKeyDown(key, shift, ctrl);
    if (IsSwallowedKey(key))
        return true;
    // Tab has to be passed on before the redirection below, which would otherwise put the focus in
    // the chat box.
    if (key == KEY_TAB_KEY)
        return IDialog::DoKeyDown(key, shift, ctrl);
    if (StartCameraMove(key, shift))
        return true;
    // A key left over starts typing: the box takes the focus and receives this same key, so the
    // first character is not lost.
    if (!chatFocus) {
        if (IEdCntr* edit = ChatEdit()) {
            SetFocusControl(edit);
            return edit->DoKeyDown(key, shift, ctrl);
        }
    }
    return IDialog::DoKeyDown(key, shift, ctrl);
}

void CMultiResults::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESC && ChatHasFocus())
        return;
    if (IsSwallowedKey(key))
        return;
    // The camera gets the release first; the dialog sees it when no camera move answered to the
    // key.
    if (!StopCameraMove(key))
        IDialog::DoKeyUp(key, shift, ctrl);
}
