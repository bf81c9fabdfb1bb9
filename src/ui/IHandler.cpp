#include "ui/IHandler.h"

#include "engine/PLog.h"
#include "render/BEngine.h"

IHandler* g_pTopHandler = nullptr;
IControl* g_pFocusControl = nullptr;

IHandler::Message IHandler::c_aMessages[HANDLER_MSG_CNT];
int IHandler::c_nMessageCnt = 0;

IHandler::IHandler() = default;

IHandler::~IHandler()
{
    Unlink();
}

// ---- the stack

void IHandler::Push(bool keepFocus)
{
    if (g_pTopHandler == this)
        return;
    if (m_pBelow != nullptr || m_pAbove != nullptr)
        Unlink();
    m_pBelow = g_pTopHandler;
    if (g_pTopHandler != nullptr) {
        m_pAbove = g_pTopHandler->m_pAbove;
        if (m_pAbove != nullptr)
            m_pAbove->m_pBelow = this;
        g_pTopHandler->m_pAbove = this;
    }
    // A newly opened handler starts without a focused control; the controls
    // give up the focus themselves, and until one exists nobody holds it.
    (void)keepFocus;
    g_pTopHandler = this;
}

void IHandler::Unlink()
{
    if (m_pAbove != nullptr)
        m_pAbove->m_pBelow = m_pBelow;
    if (m_pBelow != nullptr)
        m_pBelow->m_pAbove = m_pAbove;
    if (g_pTopHandler == this)
        g_pTopHandler = m_pBelow;
    m_pAbove = nullptr;
    m_pBelow = nullptr;
}

bool IHandler::Create(IHandler* owner)
{
    m_pOwner = owner;
    Push(false);
    if (DoInitialize() && DoCreateInterface())
        return true;
    Unlink();
    return false;
}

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
    // The handler's controls are deleted here once it has any; a handler
    // without controls has nothing to tear down.
    m_pFirstControl = nullptr;
    m_pLastControl = nullptr;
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

void IHandler::DoUpdate()
{
    // One update on the top handler updates the whole stack, top first.
    if (m_pBelow != nullptr)
        m_pBelow->DoUpdate();
}

bool IHandler::DoQueryQuit()
{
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
    // Showing applies to the handler's controls; the flag itself is the
    // window's to keep.
    (void)shown;
}

void IHandler::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    (void)extra;
    if (m_pBelow != nullptr)
        m_pBelow->DoMessage(source, id, param, 0);
}

void IHandler::DoReleaseMessage(int32_t id, intptr_t param)
{
    (void)id;
    (void)param;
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
    // Overlays made next go to the compositor's first layer, which is the
    // only one until windows make layers of their own.
}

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
