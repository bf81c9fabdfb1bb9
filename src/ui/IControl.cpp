/*
 * Implements the behaviour that controls share: flags, state, focus, links to other controls, and
 * events passed on by id. Calls such as SetState and SetHilite update the members first, then run
 * a virtual hook and a Notify method that picks the receiver. Enable, Show, Redraw and SetHandler
 * spread down the child list, while SetFocus climbs to the topmost control. Overlays and children
 * hang on singly linked lists that the control owns and deletes in its destructor. The current
 * focus holder is shared by all controls through g_pFocusControl.
 */
#include "ui/IControl.h"
#include "ui/ILayoutValues.h"

#include <cstdio>
#include <cstring>

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "ui/IOverlay.h"

IControl::IControl(int32_t id)
    : m_nId(id)
{
    // The array has no default initializer, so this makes GetAction return an empty string until
    // SetAction runs.
    m_sAction[0] = '\0';
}

// Delegating first leaves m_sAction an empty string, which stays in place when GetString returns
// false and SetAction is skipped.
IControl::IControl(UProfile& profile, const char* section)
    : IControl(0)
{
    int id = 0;
    GetLayoutInt(profile, section, "ID", &id, 0);
    m_nId = id;
    char action[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Action", action, "", sizeof(action)))
        SetAction(action);
}

// The shared pointers to this control are cleared before its overlays and children are deleted, so
// code run by those deletions no longer finds it as the focus or captured control.
IControl::~IControl()
{
    if (g_pFocusControl == this)
        g_pFocusControl = nullptr;
    ICmpsitr::ForgetControl(this);
    if (g_pCmpsitr != nullptr && g_pCmpsitr->m_pCapturedControl == this)
        g_pCmpsitr->m_pCapturedControl = nullptr;
    DeleteOverlays();
    DeleteChildren();
    // Only a control without a parent takes itself off the handler. A child is taken off its
    // parent's list by DeleteChildren before it is deleted.
    if (pMyHandler != nullptr && m_pParent == nullptr)
        pMyHandler->RemoveControl(this);
    delete[] m_pSavedText;
}

// The base holds no position or size. Moving and resizing therefore just log the control's id, and
// a derived control with real geometry has to override them.
void IControl::Move(const UPoint& offset)
{
    (void)offset;
    LogPrintf("Move call undefined for control %d\n", m_nId);
}

void IControl::MoveTo(const UPoint& pt)
{
    (void)pt;
    LogPrintf("MoveTo call undefined for control %d\n", m_nId);
}

void IControl::Resize(int32_t width, int32_t height)
{
    (void)width, (void)height;
    LogPrintf("Resize call undefined for control %d\n", m_nId);
}

// Leaves out untouched, so a caller should give it a defined value before asking a control that
// may not override this.
void IControl::GetBounds(URect& out)
{
    (void)out;
}

int32_t IControl::GetLeft()
{
    return 0;
}

int32_t IControl::GetTop()
{
    return 0;
}

int32_t IControl::GetRight()
{
    return 0;
}

int32_t IControl::GetBottom()
{
    return 0;
}

int32_t IControl::GetWidth()
{
    return 0;
}

int32_t IControl::GetHeight()
{
    return 0;
}

// The DoChild methods pass a child's event straight to the handler under the child's own id, not
// the parent's. If control 7 sits in control 3, the handler hears about 7. A derived parent
// overrides them to keep such events to itself.
void IControl::DoChildFocus(int32_t childId)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoControlFocus(childId);
}

void IControl::DoChildHilite(int32_t childId, bool hilited)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoControlHilite(childId, hilited);
}

void IControl::DoChildChange(int32_t childId)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoControlChange(childId);
}

void IControl::DoChildActuate(int32_t childId)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoControlActuate(childId);
}

void IControl::DoChildState(int32_t childId, int32_t state)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoControlState(childId, state);
}

void IControl::DoEnable(bool enabled)
{
    (void)enabled;
}

void IControl::ShowOverlays(bool shown)
{
    for (IOverlay* overlay = m_pOverlays; overlay != nullptr; overlay = overlay->m_pNextOfOwner)
        overlay->Show(shown);
}

void IControl::DoHilite(bool hilited)
{
    (void)hilited;
}

void IControl::DoFocus(bool focused)
{
    (void)focused;
}

void IControl::DoStateChange(int32_t state)
{
    (void)state;
}

void IControl::RefreshOverlays()
{
    for (IOverlay* overlay = m_pOverlays; overlay != nullptr; overlay = overlay->m_pNextOfOwner)
        overlay->Refresh(false);
}

// The base has nothing of its own to update. An override that does not call this one stops updates
// from reaching its children.
void IControl::DoUpdate()
{
    for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        child->DoUpdate();
}

void IControl::DoDrawPrim(int32_t priority)
{
    (void)priority;
}

// The flag is pushed down to the children, so showing a parent also shows a child that was hidden
// on its own before.
void IControl::Show(bool shown)
{
    if (shown)
        m_nFlags |= CONTROL_SHOWN;
    else
        m_nFlags &= ~CONTROL_SHOWN;
    if (!shown && g_pFocusControl == this)
        g_pFocusControl = nullptr;
    for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        child->Show(shown);
    ShowOverlays(shown);
}

void IControl::Redraw()
{
    RefreshOverlays();
    for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        child->Redraw();
}

// Focus belongs to the topmost control: a child hands the request to its parent, so through this
// method a child does not become g_pFocusControl itself.
void IControl::SetFocus(bool take)
{
    if (m_pParent != nullptr) {
        m_pParent->SetFocus(take);
        return;
    }
    if (take) {
        if (g_pFocusControl == this)
            return;
        // The old holder gives up focus first. Its own SetFocus(false) still finds itself in
        // g_pFocusControl, so it clears its flag and sends its report before the new holder is
        // stored.
        if (g_pFocusControl != nullptr)
            g_pFocusControl->SetFocus(false);
        g_pFocusControl = this;
        ChangeFocusState(true);
    } else if (g_pFocusControl == this) {
        // The flag, hook and report run while g_pFocusControl still points here; the pointer is
        // cleared last.
        ChangeFocusState(false);
        g_pFocusControl = nullptr;
    }
}

void IControl::Actuate()
{
    NotifyActuate();
}

// Tab moves the focus through the handler, backwards with Shift. The result is false on both of
// those paths, so a true result can only come from a parent's override.
bool IControl::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    if (key != KEY_TAB)
        return false;
    if (pMyHandler != nullptr) {
        if (shift)
            pMyHandler->FocusPrevControl();
        else
            pMyHandler->FocusNextControl();
        // The focus moved, yet the handler sees the key too.
        return false;
    }
    // Reached only when there is no handler to move the focus.
    if (m_pParent != nullptr)
        return m_pParent->DoKeyDown(key, shift, ctrl);
    return false;
}

bool IControl::DoKeyRepeat(uint32_t, bool, bool)
{
    return false;
}

bool IControl::DoKeyUp(uint32_t, bool, bool)
{
    return false;
}

bool IControl::DoChar(int32_t, bool, bool)
{
    return false;
}

void IControl::DoSpare32(int32_t, int32_t, int32_t) { }

void IControl::DoLButtonDown(IOverlay*, const UPoint&, bool, bool) { }

// The base reports the right button to the handler as 1 and the middle button as 2. Left button
// events stop here unless a derived control overrides them.
void IControl::DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoOverlayDown(overlay, pt, 1, shift, ctrl);
}

void IControl::DoMButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoOverlayDown(overlay, pt, 2, shift, ctrl);
}

void IControl::DoLButtonUp(IOverlay*, const UPoint&, bool, bool) { }

void IControl::DoRButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoOverlayUp(overlay, pt, 1, shift, ctrl);
}

void IControl::DoMButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (pMyHandler != nullptr)
        pMyHandler->DoOverlayUp(overlay, pt, 2, shift, ctrl);
}

bool IControl::DoMouseOver(IOverlay*, const UPoint&, bool, bool, bool)
{
    return false;
}

void IControl::DoMouseWheel(IOverlay*, const UPoint&, int32_t, bool, bool) { }

void IControl::DoHover(bool entering)
{
    // A control that has no handler yet falls back to the top handler, so its hover events still
    // find a receiver.
    IHandler* handler = pMyHandler != nullptr ? pMyHandler : g_pTopHandler;
    if (handler != nullptr)
        handler->DoControlHover(this, entering);
}

// Climbs from parent to parent, and the topmost control passes the menu number to its handler.
void IControl::DoMenuOpen(int32_t menu)
{
    if (m_pParent != nullptr)
        m_pParent->DoMenuOpen(menu);
    else if (pMyHandler != nullptr)
        pMyHandler->DoMenuOpen(menu);
}

void IControl::DoMenuClose(int32_t menu)
{
    if (m_pParent != nullptr)
        m_pParent->DoMenuClose(menu);
}

// Sends an insert to the linked controls. The result tells whether linking is enabled, not whether
// anything was sent: with null text it is still true, but no target is called and m_nLastLinkOp
// keeps its value.
bool IControl::LinkInsert(IControl* source, const char* text)
{
    if (m_bLinkEnabled && text != nullptr) {
        m_nLastLinkOp = 1;
        for (IControl* target : m_apLinks) {
            // The first null ends the walk, so a target stored behind a gap in m_apLinks would not
            // be reached.
            if (target == nullptr)
                break;
            target->OnLinkInsert(source, text, m_nLinkIndex);
        }
    }
    return m_bLinkEnabled;
}

void IControl::LinkChange(IControl* source, const char* text, int32_t index)
{
    if (!m_bLinkEnabled)
        return;
    m_nLastLinkOp = 2;
    // A negative index means keep the current one. After a call with 5, a call with -1 still sends
    // 5 to the targets, and so do later inserts and deletes.
    if (index > -1)
        m_nLinkIndex = index;
    for (IControl* target : m_apLinks) {
        if (target == nullptr)
            break;
        target->OnLinkChange(source, text, m_nLinkIndex);
    }
}

bool IControl::LinkDelete(IControl* source)
{
    if (m_bLinkEnabled) {
        m_nLastLinkOp = 3;
        for (IControl* target : m_apLinks) {
            if (target == nullptr)
                break;
            target->OnLinkDelete(source, m_nLinkIndex);
        }
    }
    return m_bLinkEnabled;
}

// Replays the kind of the last operation (1 insert, 2 change, 3 delete) with the stored index.
// This control handles the undo before its targets do.
void IControl::LinkUndo(IControl* source)
{
    if (!m_bLinkEnabled)
        return;
    OnLinkUndo(source, m_nLastLinkOp, m_nLinkIndex);
    for (IControl* target : m_apLinks) {
        if (target == nullptr)
            break;
        target->OnLinkUndo(source, m_nLastLinkOp, m_nLinkIndex);
    }
}

void IControl::OnLinkInsert(IControl*, const char*, int32_t) { }

void IControl::OnLinkChange(IControl*, const char*, int32_t) { }

void IControl::OnLinkDelete(IControl*, int32_t) { }

void IControl::OnLinkUndo(IControl*, int32_t, int32_t) { }

void IControl::ClearValue() { }

void IControl::ClearContent() { }

// ---- overlays

void IControl::AddOverlay(IOverlay* overlay)
{
    if (overlay == nullptr)
        return;
    // An overlay has one m_pNextOfOwner link and so can be on one list only. Adding it again to
    // the same control moves it to the end.
    if (overlay->m_pOwner != nullptr)
        overlay->m_pOwner->RemoveOverlay(overlay);
    overlay->m_pNextOfOwner = nullptr;
    // Walking by the address of each link lets an empty list and a filled one share the same
    // append, with no special case for the head.
    IOverlay** link = &m_pOverlays;
    while (*link != nullptr)
        link = &(*link)->m_pNextOfOwner;
    *link = overlay;
    overlay->m_pOwner = this;
}

// Takes the overlay off the list without deleting it, so the caller becomes responsible for it. An
// overlay that is not on the list is left unchanged.
void IControl::RemoveOverlay(IOverlay* overlay)
{
    for (IOverlay** link = &m_pOverlays; *link != nullptr; link = &(*link)->m_pNextOfOwner) {
        if (*link == overlay) {
            *link = overlay->m_pNextOfOwner;
            overlay->m_pNextOfOwner = nullptr;
            overlay->m_pOwner = nullptr;
            return;
        }
    }
}

void IControl::DeleteOverlays()
{
    while (m_pOverlays != nullptr) {
        IOverlay* overlay = m_pOverlays;
        // Unlinking first advances m_pOverlays, which ends the loop, and means the overlay has no
        // owner when its destructor runs.
        RemoveOverlay(overlay);
        delete overlay;
    }
}

IOverlay* IControl::FindOverlay(int32_t id) const
{
    for (IOverlay* overlay = m_pOverlays; overlay != nullptr; overlay = overlay->m_pNextOfOwner)
        if (overlay->m_nId == id)
            return overlay;
    return nullptr;
}

// ---- children

void IControl::AddChild(IControl* child)
{
    if (child == nullptr)
        return;
    IControl** link = &m_pFirstChild;
    while (*link != nullptr) {
        // Appending a child twice would cut the list. With children A and B, adding A again would
        // clear A's m_pNextSibling and lose B, so a duplicate is a fatal error.
        if (*link == child)
            FatalError(-1, "pNext == pChild", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        link = &(*link)->m_pNextSibling;
    }
    *link = child;
    child->m_pNextSibling = nullptr;
    child->m_pParent = this;
    // The child takes over the parent's handler, and so do its own children, even when that
    // handler is null.
    child->SetHandler(pMyHandler);
}

void IControl::SetHandler(IHandler* handler)
{
    pMyHandler = handler;
    for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        child->SetHandler(handler);
}

void IControl::DeleteChildren()
{
    while (m_pFirstChild != nullptr) {
        IControl* child = m_pFirstChild;
        // The head moves on before the delete, so the list does not hold a freed child while its
        // destructor runs.
        m_pFirstChild = child->m_pNextSibling;
        child->m_pNextSibling = nullptr;
        delete child;
    }
}

// ---- state

void IControl::Enable(bool enabled)
{
    if (enabled)
        m_nFlags |= CONTROL_ENABLED;
    else
        m_nFlags &= ~CONTROL_ENABLED;
    // Children follow the parent both ways, so enabling a parent also enables a child that was
    // disabled on its own. DoEnable runs after the children have changed.
    for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        child->Enable(enabled);
    DoEnable(enabled);
}

void IControl::SetHilite(bool hilited)
{
    // Setting the same value again runs neither the hook nor the report.
    if (IsHilited() == hilited)
        return;
    if (hilited)
        m_nFlags |= CONTROL_HILITED;
    else
        m_nFlags &= ~CONTROL_HILITED;
    // The flag is already changed here, because NotifyHilite reads it back through IsHilited to
    // report the new value.
    DoHilite(hilited);
    NotifyHilite();
}

void IControl::ChangeFocusState(bool focused)
{
    if (HasFocus() == focused)
        return;
    if (focused)
        m_nFlags |= CONTROL_FOCUSED;
    else
        m_nFlags &= ~CONTROL_FOCUSED;
    DoFocus(focused);
    NotifyFocus();
}

// From state 0, SetState(1, false) stores 1 with 0 as the previous state. Repeating it does
// nothing unless force or m_bDoubleClick is set; then the previous state becomes 1 and the report
// and hook run again.
void IControl::SetState(int32_t value, bool force)
{
    if (value == m_nState && !m_bDoubleClick && !force)
        return;
    m_nPrevState = m_nState;
    m_nState = value;
    // The receiver is told before this control's own hook runs, so DoStateChange comes after
    // whatever the receiver did in response.
    NotifyState();
    DoStateChange(value);
}

// Runs the hook without telling a parent, handler or group. There is no test for an equal value,
// so m_nPrevState is overwritten on each call.
void IControl::SetStateQuietly(int32_t value)
{
    m_nPrevState = m_nState;
    m_nState = value;
    DoStateChange(value);
}

// Like the other Notify methods, this has one receiver: the parent if there is one, and the
// handler only for a control without a parent.
void IControl::NotifyFocus()
{
    if (m_pParent != nullptr)
        m_pParent->DoChildFocus(m_nId);
    else if (pMyHandler != nullptr)
        pMyHandler->DoControlFocus(m_nId);
}

void IControl::NotifyHilite()
{
    if (m_pParent != nullptr)
        m_pParent->DoChildHilite(m_nId, IsHilited());
    else if (pMyHandler != nullptr)
        pMyHandler->DoControlHilite(m_nId, IsHilited());
}

void IControl::NotifyChange()
{
    if (m_pParent != nullptr)
        m_pParent->DoChildChange(m_nId);
    else if (pMyHandler != nullptr)
        pMyHandler->DoControlChange(m_nId);
}

void IControl::NotifyActuate()
{
    if (m_pParent != nullptr)
        m_pParent->DoChildActuate(m_nId);
    else if (pMyHandler != nullptr)
        pMyHandler->DoControlActuate(m_nId);
}

void IControl::NotifyState()
{
    // A grouped control that turns on asks its handler to clear the group before its own state is
    // reported. Group 0 means no group, and going back to state 0 clears nothing.
    if (m_nGroup > 0 && m_nState != 0)
        ClearGroup(nullptr);
    if (m_pParent != nullptr)
        m_pParent->DoChildState(m_nId, m_nState);
    else if (pMyHandler != nullptr)
        pMyHandler->DoControlState(m_nId, m_nState);
}

// The handler passed in is asked first, then the control's own handler; either may be null.
void IControl::ClearGroup(IHandler* handler)
{
    if (handler != nullptr)
        handler->ClearRadioGroup(this, m_nGroup);
    if (pMyHandler != nullptr)
        pMyHandler->ClearRadioGroup(this, m_nGroup);
}

void IControl::SetText(const char* text)
{
    if (text == nullptr)
        return;
    delete[] m_pSavedText;
    const size_t length = std::strlen(text);
    // One extra byte holds the terminator, so "abc" takes 4 bytes and the copy below brings the
    // terminator along.
    m_pSavedText = new char[length + 1];
    std::memcpy(m_pSavedText, text, length + 1);
}

void IControl::SetAction(const char* text)
{
    if (text == nullptr)
        text = "";
    // At most 31 characters are kept, which with the terminator fills the 32 bytes exactly; longer
    // text is cut.
    std::snprintf(m_sAction, sizeof(m_sAction), "%.31s", text);
}
