/*
 * Keeps the stack of event handlers as a doubly linked list and supplies the behaviour a handler
 * has unless a subclass overrides it. Key input enters through the static Route functions, which
 * try the focused control and then the top handler; from there many defaults repeat the call on
 * m_pBelow until an override keeps it. Posted messages wait in one static queue until
 * DispatchMessages gives them to whichever handler is then on top. The top handler, the focused
 * control and the queue are shared by the whole program, while controls and a tooltip belong to
 * one handler.
 */
#include "ui/IHandler.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"
#include "ui/IWindow.h"

IHandler* g_pTopHandler = nullptr;
IControl* g_pFocusControl = nullptr;

// One queue serves every handler. Only the first c_nMessageCnt entries are waiting messages;
// entries beyond that are unused or left over from an earlier pass.
IHandler::Message IHandler::c_aMessages[HANDLER_MSG_CNT];
int IHandler::c_nMessageCnt = 0;

IHandler::IHandler() = default;

IHandler::~IHandler()
{
    // Unlinking again after Close changes nothing, since the links are already null by then.
    // Controls are not deleted here: the default DoDestroyInterface, which Close calls, does that.
    Unlink();
    DeleteToolTips();
}

void IHandler::DeleteToolTips()
{
    // The tooltip's overlays belong to the handler, its layer to the window.
    delete pToolTipText;
    delete pToolTipBG;
    delete pToolTipWnd;
    // The null pointers let this run again from CreateToolTips or the destructor, and a null
    // pToolTipWnd is how ShowToolTip knows that there is no tooltip.
    pToolTipText = nullptr;
    pToolTipBG = nullptr;
    pToolTipWnd = nullptr;
}

// ---- the stack

void IHandler::Push(bool keepFocus)
{
    if (g_pTopHandler == this)
        return;
    // A handler that is already somewhere below the top is cut out first, so pushing it again
    // raises it instead of linking it twice.
    if (m_pBelow != nullptr || m_pAbove != nullptr)
        Unlink();
    // With A at the bottom and B on top, pushing C gives C.m_pBelow = B, B.m_pAbove = C and
    // g_pTopHandler = C.
    m_pBelow = g_pTopHandler;
    if (g_pTopHandler != nullptr) {
        // Anything linked above the old top stays in the list and ends up above this handler.
        m_pAbove = g_pTopHandler->m_pAbove;
        if (m_pAbove != nullptr)
            m_pAbove->m_pBelow = this;
        g_pTopHandler->m_pAbove = this;
    }
    // A newly opened handler starts without a focused control.
    if (!keepFocus && g_pFocusControl != nullptr)
        g_pFocusControl->SetFocus(false);
    // The top changes last, so while the control above loses its focus the previous handler still
    // counts as the top one.
    g_pTopHandler = this;
}

// Closes the gap from both sides, so a handler can leave from the middle of the stack as well as
// from the top. For a handler that is not on the stack both links are null and nothing changes.
void IHandler::Unlink()
{
    if (m_pAbove != nullptr)
        m_pAbove->m_pBelow = m_pBelow;
    if (m_pBelow != nullptr)
        m_pBelow->m_pAbove = m_pAbove;
    if (g_pTopHandler == this)
        g_pTopHandler = m_pBelow;
    // Stale links would make later default calls run on into handlers this one no longer sits on,
    // and would make Push take it for stacked.
    m_pAbove = nullptr;
    m_pBelow = nullptr;
}

bool IHandler::Create(IHandler* owner)
{
    m_pOwner = owner;
    // The push comes before the two virtual calls, so DoInitialize and DoCreateInterface already
    // run with this handler on top and with its owner set. DoCreateInterface is skipped when
    // DoInitialize fails.
    Push(false);
    if (DoInitialize() && DoCreateInterface())
        return true;
    // Failure only takes the handler off the stack. The object is not deleted and
    // DoDestroyInterface is not called, so both are left to the caller.
    Unlink();
    return false;
}

// Leaving the stack first means the interface is torn down when no event can reach this handler
// through the stack any more. The object itself is not deleted.
void IHandler::Close()
{
    Unlink();
    DoDestroyInterface();
}

// ---- posted messages

void IHandler::PostMessage(intptr_t source, int32_t id, intptr_t param)
{
    // Nothing is dropped without notice: a full queue is a broken frame.
    if (c_nMessageCnt >= HANDLER_MSG_CNT)
        FatalError(-1, "nMessageCnt >= HANDLER_MSG_CNT", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Only the values are stored. Whatever param points to must stay alive until the message has
    // been delivered, and for an action message it is then freed by DoReleaseMessage.
    c_aMessages[c_nMessageCnt].source = source;
    c_aMessages[c_nMessageCnt].id = id;
    c_aMessages[c_nMessageCnt].param = param;
    ++c_nMessageCnt;
}

void IHandler::DispatchMessages()
{
    // The count is read anew after every message, so what a handler posts
    // while one is delivered goes out in the same pass, after the others.
    for (int i = 0; i < c_nMessageCnt; ++i) {
        // Delivered entries keep their slots until the count is reset after the loop, so the limit
        // of 128 covers a whole pass: 100 waiting messages leave room for 28 more posted while
        // they are delivered.
        const Message message = c_aMessages[i];
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoMessage(message.source, message.id, message.param, 0);
        // The top may have changed (a dialog closed itself): the handler on
        // top now frees what the message carried.
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoReleaseMessage(message.id, message.param);
    }
    c_nMessageCnt = 0;
}

// ---- default operations

bool IHandler::DoInitialize()
{
    return true;
}

// Typical of the pass-down defaults: an override that does not call this version ends the event's
// journey there, and the handlers below never see it.
void IHandler::DoTerminate()
{
    if (m_pBelow != nullptr)
        m_pBelow->DoTerminate();
}

bool IHandler::DoCreateInterface()
{
    return true;
}

void IHandler::DoDestroyInterface()
{
    // An override that does not call this version has to delete the controls itself.
    DeleteControls();
}

void IHandler::DoDeactivate()
{
    if (m_pBelow != nullptr)
        m_pBelow->DoDeactivate();
}

void IHandler::DoActivate()
{
    if (m_pBelow != nullptr)
        m_pBelow->DoActivate();
}

void IHandler::DoSpare7()
{
    if (m_pBelow != nullptr)
        m_pBelow->DoSpare7();
}

void IHandler::DoSpare8(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoSpare8(a, b, c, d, e, f);
}

// Updates the controls, then the tooltip times, then the handler below. An override must call this
// version, or neither its own controls nor the rest of the stack gets updated.
void IHandler::DoUpdate()
{
    for (IControl* control = m_pFirstControl; control != nullptr;) {
        // The successor is read before the update because a control may remove or delete itself in
        // DoUpdate, after which its m_pNext is no use.
        IControl* next = control->m_pNext;
        control->DoUpdate();
        control = next;
    }
    // Clock times are compared by their difference, which stays right when
    // the millisecond clock wraps.
    const uint32_t now = g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
    // For example, a show time of 0xFFFFFFF0 and a clock that has wrapped to 0x10 differ by 0x20,
    // so the tip is 32 ms overdue; comparing the two values directly would say it is still far
    // off.
    if (m_nToolTipShowAt != 0 && static_cast<int32_t>(now - m_nToolTipShowAt) > 0) {
        if (pToolTipWnd == nullptr)
            FatalError(-1, "pToolTipWnd == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        pToolTipWnd->Show(true);
        pToolTipWnd->Restack();
        // Zero marks the show as done; otherwise every later update would show and restack the
        // window again.
        m_nToolTipShowAt = 0;
    }
    if (m_nToolTipHideAt != 0 && static_cast<int32_t>(now - m_nToolTipHideAt) > 0)
        HideToolTip();
    // One update on the top handler updates the whole stack, top first.
    if (m_pBelow != nullptr)
        m_pBelow->DoUpdate();
}

bool IHandler::DoQueryQuit()
{
    // The first override on the way down decides, unless it passes the question on. If none does,
    // the program may quit.
    return m_pBelow != nullptr ? m_pBelow->DoQueryQuit() : true;
}

void IHandler::DoSpare11()
{
    if (m_pBelow != nullptr)
        m_pBelow->DoSpare11();
}

void IHandler::DoDrawPrim(int32_t priority)
{
    (void)priority;
}

void IHandler::DoSpare13()
{
    if (m_pBelow != nullptr)
        m_pBelow->DoSpare13();
}

bool IHandler::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // Tab arrives here with no focused control when the keyboard is to enter this handler's
    // controls: the first one, or with Shift the last one.
    if (g_pFocusControl == nullptr && key == KEY_TAB) {
        if (shift)
            FocusPrevControl();
        else
            FocusNextControl();
        // The focus stays null when this handler has no controls. Tab then goes on down, and the
        // next default DoKeyDown tries its own controls.
        if (g_pFocusControl != nullptr)
            return true;
    }
    return m_pBelow != nullptr ? m_pBelow->DoKeyDown(key, shift, ctrl) : false;
}

void IHandler::DoKeyRepeat(uint32_t key, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoKeyRepeat(key, shift, ctrl);
}

void IHandler::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoKeyUp(key, shift, ctrl);
}

void IHandler::DoChar(int32_t ch, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoChar(ch, shift, ctrl);
}

void IHandler::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // Each handler that the press passes through hides its own tooltip's text and background
    // before handing the press on.
    if (pToolTipText != nullptr)
        pToolTipText->Show(false);
    if (pToolTipBG != nullptr)
        pToolTipBG->Show(false);
    if (m_pBelow != nullptr)
        m_pBelow->DoMouseDown(pt, button, shift, ctrl);
}

void IHandler::DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMouseUp(pt, button, shift, ctrl);
}

void IHandler::DoMouseMove(const UPoint& pt, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMouseMove(pt, shift, ctrl);
}

void IHandler::DoMouseWheel(const UPoint& pt, int32_t delta, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMouseWheel(pt, delta, shift, ctrl);
}

void IHandler::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void IHandler::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoOverlayUp(overlay, pt, button, shift, ctrl);
}

bool IHandler::DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    return m_pBelow != nullptr ? m_pBelow->DoOverlayMove(overlay, pt, inside, shift, ctrl) : false;
}

void IHandler::DoOverlayWheel(IOverlay* overlay, const UPoint& pt, int32_t delta, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoOverlayWheel(overlay, pt, delta, shift, ctrl);
}

void IHandler::DoControlHover(IControl* control, bool entering)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoControlHover(control, entering);
}

void IHandler::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoOverlayHover(overlay, entering);
}

void IHandler::DoJoyAxis(int32_t axis, int32_t value, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoJoyAxis(axis, value, shift, ctrl);
}

void IHandler::DoJoyButtonDown(int32_t button)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoJoyButtonDown(button);
}

void IHandler::DoJoyButtonUp(int32_t button)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoJoyButtonUp(button);
}

void IHandler::DoJoyHat(int32_t direction)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoJoyHat(direction);
}

void IHandler::DoMenuOpen(int32_t menuId)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMenuOpen(menuId);
}

void IHandler::DoMenuSelect(int32_t menuId, int32_t item)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMenuSelect(menuId, item);
}

void IHandler::DoMenuClose(int32_t menuId)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMenuClose(menuId);
}

void IHandler::DoControlHilite(int32_t controlId, bool hilited)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoControlHilite(controlId, hilited);
}

void IHandler::DoControlChange(int32_t controlId)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoControlChange(controlId);
}

void IHandler::DoControlActuate(int32_t controlId)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoControlActuate(controlId);
}

void IHandler::DoControlFocus(int32_t controlId)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoControlFocus(controlId);
}

void IHandler::DoControlState(int32_t controlId, int32_t state)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoControlState(controlId, state);
}

void IHandler::Show(bool shown)
{
    // Only this handler's own controls are switched. The call is not passed down, and m_bVisible
    // is left as it is.
    for (IControl* control = m_pFirstControl; control != nullptr; control = control->m_pNext)
        control->Show(shown);
}

void IHandler::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    (void)extra;
    if (m_pBelow != nullptr)
        m_pBelow->DoMessage(source, id, param, 0);
}

void IHandler::DoReleaseMessage(int32_t id, intptr_t param)
{
    // The text must come from new char[], because it is released with delete[]. The call is not
    // passed down, so this version frees each text once; DoMessage may read the text but must not
    // free it or keep the pointer.
    if (id == HANDLER_MSG_ACTION && param != 0)
        delete[] reinterpret_cast<char*>(param);
}

void IHandler::ClientToScreen(UPoint& pt)
{
    (void)pt;
}

void IHandler::ScreenToClient(UPoint& pt)
{
    (void)pt;
}

void IHandler::SelectLayer()
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->SetCurrentLayer(LAYER_FIRST);
}

// The default area is the whole screen. ShowToolTip keeps its window inside this area, so an
// override also moves the limits of the tooltip.
void IHandler::GetBounds(URect& out)
{
    if (g_pEngine != nullptr)
        out.Set(0, 0, g_pEngine->m_nWidth, g_pEngine->m_nHeight);
    else
        out.Set(0, 0, 0, 0);
}

void IHandler::DoSpare48(int32_t value)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoSpare48(value);
}

// ---- controls

void IHandler::AddControl(IControl* control)
{
    if (control == nullptr)
        return;
    // Both links are overwritten, so the control must not be in any handler's list when it is
    // added.
    control->m_pNext = nullptr;
    control->m_pPrev = m_pLastControl;
    if (m_pLastControl != nullptr)
        m_pLastControl->m_pNext = control;
    else
        m_pFirstControl = control;
    m_pLastControl = control;
    // The handler is set before the control is shown, so Show already finds its owner in place.
    // Showing is unconditional: a control that is to start hidden must be hidden after this call.
    control->SetHandler(this);
    control->Show(true);
}

void IHandler::RemoveControl(IControl* control)
{
    if (control == nullptr)
        return;
    if (control->pMyHandler != this)
        FatalError(-1, "pCtl->pMyHandler != this", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The focus is dropped without calling ChangeFocusState, because this also runs while the
    // control is being deleted.
    if (g_pFocusControl == control)
        g_pFocusControl = nullptr;
    // A control without a predecessor moves the head only if it is the head. One that has this
    // handler but is not in the list therefore leaves the list as it was; the tail is treated the
    // same way.
    if (control->m_pPrev != nullptr)
        control->m_pPrev->m_pNext = control->m_pNext;
    else if (m_pFirstControl == control)
        m_pFirstControl = control->m_pNext;
    if (control->m_pNext != nullptr)
        control->m_pNext->m_pPrev = control->m_pPrev;
    else if (m_pLastControl == control)
        m_pLastControl = control->m_pPrev;
    control->m_pNext = nullptr;
    control->m_pPrev = nullptr;
    control->pMyHandler = nullptr;
}

void IHandler::DeleteControls()
{
    // Each control takes itself out of the list when it is deleted.
    while (m_pFirstControl != nullptr) {
        IControl* control = m_pFirstControl;
        // A control that has another handler is not this one's to delete, so the head just steps
        // past it.
        if (control->pMyHandler != this) {
            m_pFirstControl = control->m_pNext;
            continue;
        }
        delete control;
        if (m_pFirstControl == control)
            RemoveControl(control);
    }
    m_pLastControl = nullptr;
}

// Searches in the order the controls were added, so if an id occurs twice the earlier control is
// found.
IControl* IHandler::FindControl(int32_t id) const
{
    for (IControl* control = m_pFirstControl; control != nullptr; control = control->m_pNext)
        if (control->m_nId == id)
            return control;
    return nullptr;
}

IControl* IHandler::FindControlInStack(int32_t id) const
{
    for (const IHandler* handler = this; handler != nullptr; handler = handler->m_pBelow)
        if (IControl* control = handler->FindControl(id))
            return control;
    return nullptr;
}

void IHandler::ShowControl(int32_t id, bool shown)
{
    // An id that is not found is ignored, here and in the two methods below. Only this handler's
    // own list is searched, not the stack.
    if (IControl* control = FindControl(id))
        control->Show(shown);
}

void IHandler::EnableControl(int32_t id, bool enabled)
{
    if (IControl* control = FindControl(id))
        control->Enable(enabled);
}

void IHandler::SetControlState(int32_t id, int32_t state)
{
    if (IControl* control = FindControl(id))
        control->SetState(state, true);
}

void IHandler::ClearRadioGroup(IControl* except, int32_t group)
{
    // The recursion comes before the loop, so the bottom handler's controls are cleared first and
    // a group may span several handlers.
    if (m_pBelow != nullptr)
        m_pBelow->ClearRadioGroup(except, group);
    for (IControl* control = m_pFirstControl; control != nullptr; control = control->m_pNext)
        if (control != except && control->m_nGroup == group)
            control->SetState(0, false);
}

void IHandler::ShowOverlay(int32_t id, bool shown)
{
    if (g_pCmpsitr == nullptr)
        return;
    if (IOverlay* overlay = g_pCmpsitr->FindOverlay(id))
        overlay->Show(shown);
}

void IHandler::SetOverlayText(int32_t id, const char* text)
{
    if (g_pCmpsitr == nullptr || text == nullptr)
        return;
    // Only text overlays take a text.
    if (ITxtOvly* overlay = dynamic_cast<ITxtOvly*>(g_pCmpsitr->FindOverlay(id)))
        overlay->SetText(text);
}

// ---- focus

void IHandler::SetFocusControl(IControl* control)
{
    // Setting the same control again must not repeat the focus calls or DoControlFocus.
    if (g_pFocusControl == control)
        return;
    if (g_pFocusControl != nullptr)
        g_pFocusControl->ChangeFocusState(false);
    // The old control gives up the focus while it is still g_pFocusControl, and the new one is
    // told only once it has become it. A null control just clears the focus.
    g_pFocusControl = control;
    if (control != nullptr) {
        control->ChangeFocusState(true);
        DoControlFocus(control->m_nId);
    }
}

// Steps through this handler's list and wraps: with controls A, B and C, the focus goes from C
// back to A. Unlike SetFocusControl it does not call DoControlFocus.
void IHandler::FocusNextControl()
{
    IControl* next = nullptr;
    if (g_pFocusControl != nullptr) {
        IControl* old = g_pFocusControl;
        old->ChangeFocusState(false);
        g_pFocusControl = nullptr;
        // The neighbour counts only if the old control was this handler's own; otherwise the step
        // would land in another handler's list, so it starts at the first control instead.
        if (old->pMyHandler == this)
            next = old->m_pNext;
    }
    if (next == nullptr)
        next = m_pFirstControl;
    g_pFocusControl = next;
    if (next != nullptr)
        next->ChangeFocusState(true);
}

void IHandler::FocusPrevControl()
{
    IControl* prev = nullptr;
    if (g_pFocusControl != nullptr) {
        IControl* old = g_pFocusControl;
        old->ChangeFocusState(false);
        g_pFocusControl = nullptr;
        if (old->pMyHandler == this)
            prev = old->m_pPrev;
    }
    // Mirror image of FocusNextControl: from the first control, or from another handler's control,
    // the focus goes to the last one here.
    if (prev == nullptr)
        prev = m_pLastControl;
    g_pFocusControl = prev;
    if (prev != nullptr)
        prev->ChangeFocusState(true);
}

bool IHandler::SendCharToFocus(int32_t ch, bool shift, bool ctrl)
{
    return g_pFocusControl != nullptr && g_pFocusControl->DoChar(ch, shift, ctrl);
}

void IHandler::RouteKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // A control returns true to keep the key. On false the key goes to the top handler, whose
    // default DoKeyDown may then move the focus with Tab.
    if (g_pFocusControl != nullptr && g_pFocusControl->DoKeyDown(key, shift, ctrl))
        return;
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoKeyDown(key, shift, ctrl);
}

void IHandler::RouteKeyRepeat(uint32_t key, bool shift, bool ctrl)
{
    if (g_pFocusControl != nullptr && g_pFocusControl->DoKeyRepeat(key, shift, ctrl))
        return;
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoKeyRepeat(key, shift, ctrl);
}

void IHandler::RouteKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (g_pFocusControl != nullptr && g_pFocusControl->DoKeyUp(key, shift, ctrl))
        return;
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoKeyUp(key, shift, ctrl);
}

void IHandler::RouteChar(int32_t ch, bool shift, bool ctrl)
{
    // Character 0 carries no input and is dropped before anyone sees it.
    if (ch == 0 || SendCharToFocus(ch, shift, ctrl))
        return;
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoChar(ch, shift, ctrl);
}

// ---- tooltips

void IHandler::CreateToolTips(
    int32_t font, uint32_t duration, const UColor& textColor, const UColor& backColor, uint32_t delay)
{
    if (g_pCmpsitr == nullptr)
        return;
    // The compositor's current layer is remembered here and put back at the end, so the caller's
    // next overlays go where they would have gone before.
    const int32_t layer = g_pCmpsitr->GetCurrentLayer();
    DeleteToolTips();
    URect bounds;
    // The size is provisional; ShowToolTip fits the window and the background to each text.
    bounds.Set(0, 0, 10, 10);
    pToolTipWnd = new IWindow(bounds, WINDOW_NO_BACKGROUND, UColor(0, 0, 0, 255), nullptr, -1, true);
    pToolTipText = new ITxtOvly(UPoint { 1, 1 }, "Tool tips", font, textColor, 126, nullptr, 0, 0, 10000);
    if (pToolTipText == nullptr)
        FatalError(-1, "(pToolTipText==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    g_pCmpsitr->AddOverlay(pToolTipText);
    pToolTipText->Show(true);
    pToolTipText->SetClickable(false);
    pToolTipBG = new IRect(bounds, backColor, 125, false, nullptr);
    if (pToolTipBG == nullptr)
        FatalError(-1, "(pToolTipBG==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    g_pCmpsitr->AddOverlay(pToolTipBG);
    pToolTipBG->Show(true);
    pToolTipBG->SetClickable(false);
    // Both overlays stay switched on and the window around them is hidden, so from here on
    // ShowToolTip and HideToolTip only need to switch the window.
    pToolTipWnd->Show(false);
    pToolTipWnd->SendToBack();
    m_nToolTipDelay = delay;
    m_nToolTipDuration = duration;
    m_nToolTipShowAt = 0;
    m_nToolTipHideAt = 0;
    g_pCmpsitr->SetCurrentLayer(layer);
}

void IHandler::ShowToolTip(const char* text)
{
    if (pToolTipWnd == nullptr)
        return;
    if (text == nullptr || text[0] == '\0') {
        if (pToolTipWnd->m_bVisible)
            HideToolTip();
        return;
    }
    const int32_t font = pToolTipText != nullptr ? pToolTipText->m_nFont : g_nDefaultFont;
    // The text overlay starts at (1, 1), so the extra pixels form a margin: a text 100 wide in a
    // font 14 high gives a window of 106 by 16.
    const int32_t width = (g_pEngine != nullptr ? g_pEngine->GetTextWidth(text, font) : 0) + 6;
    const int32_t height = (g_pEngine != nullptr ? g_pEngine->GetFontHeight(font) : 0) + 2;
    const UPoint p = ICmpsitr::GetCursorPos();
    int32_t cursorW = 0, cursorH = 0;
    ICmpsitr::GetCursorSize(&cursorW, &cursorH);
    URect area;
    GetBounds(area);
    int32_t x = p.x;
    int32_t y = p.y + cursorH + 2;
    // The tip goes below the cursor if it fits, else above. With the pointer at y = 590, a cursor
    // 32 high, a tip 16 high and the bottom at 600, y = 624 would end at 640, so y becomes 590 -
    // 16 - 2 = 572.
    if (y + height > area.bottom)
        y = p.y - height - 2;
    if (x + width > area.right)
        x = area.right - width;
    // Clamping to 0 comes last, so a tip wider than the area keeps its beginning visible and runs
    // off the right side.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    pToolTipWnd->MoveTo(UPoint { x, y });
    pToolTipWnd->SetSize(width, height);
    if (pToolTipBG != nullptr)
        pToolTipBG->Resize(width, height);
    const uint32_t now = g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
    // The duration counts from the moment of showing, not from this call: with the clock at 20000,
    // a delay of 1000 and a duration of 5000, the tip is due at 21000 and goes after 26000.
    m_nToolTipHideAt = now + m_nToolTipDelay + m_nToolTipDuration;
    if (m_nToolTipDelay > 0)
        m_nToolTipShowAt = now + m_nToolTipDelay;
    if (pToolTipText != nullptr)
        pToolTipText->SetText(text);
    // With a delay, even a tip that is already visible disappears until DoUpdate shows it with the
    // new text. With a delay of 0 nothing is scheduled and the window appears at once.
    if (m_nToolTipShowAt != 0) {
        pToolTipWnd->Show(false);
    } else {
        pToolTipWnd->Show(true);
        pToolTipWnd->Restack();
    }
}

void IHandler::HideToolTip()
{
    if (pToolTipWnd != nullptr) {
        pToolTipWnd->SendToBack();
        pToolTipWnd->Show(false);
    }
    // Clearing both times also cancels a show that is still pending, which DoUpdate would
    // otherwise carry out later.
    m_nToolTipShowAt = 0;
    m_nToolTipHideAt = 0;
}
