#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "engine/URect.h"

class IControl;
class IOverlay;
class IWindow;
class ITxtOvly;
class IRect;
class UColor;

// Size of the posted-message queue: the messages one frame may post.
constexpr int HANDLER_MSG_CNT = 128;
// The posted message that carries a heap copy of an action text.
constexpr int32_t HANDLER_MSG_ACTION = 60000;

// An event handler on the handler stack. Every screen, dialog, the compositor
// at the bottom and the application object above it is one. The top handler
// gets every event first; the default of nearly every event hands the same
// call to the handler below, so an event travels down until some handler
// takes it. Posted messages wait in one queue for the next frame, when they go
// to whatever handler is then on top.
//
// Message sources, parameters and extras are pointer-sized: a poster may put
// a pointer in them.
class IHandler
{
public:
    IHandler();
    // Leaves the stack (the handler below becomes top when this one was).
    virtual ~IHandler();

    IHandler(const IHandler&) = delete;
    IHandler& operator=(const IHandler&) = delete;

    // Slots 1-48, in this order. "Pass" is the same call on the handler below
    // (and its result); at the bottom nothing happens.
    virtual bool DoInitialize(); // 1: true
    virtual void DoTerminate(); // 2: pass
    virtual bool DoCreateInterface(); // 3: true
    virtual void DoDestroyInterface(); // 4
    virtual void DoDeactivate(); // 5: pass
    virtual void DoActivate(); // 6: pass
    virtual void DoSpare7(); // 7: pass
    virtual void DoSpare8(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f); // 8: pass
    virtual void DoUpdate(); // 9
    virtual bool DoQueryQuit(); // 10: pass; true at the bottom
    virtual void DoSpare11(); // 11: pass
    virtual void DoDrawPrim(int32_t priority); // 12: nothing
    virtual void DoSpare13(); // 13: pass
    virtual bool DoKeyDown(uint32_t key, bool shift, bool ctrl); // 14: false at the bottom
    virtual void DoKeyRepeat(uint32_t key, bool shift, bool ctrl); // 15
    virtual void DoKeyUp(uint32_t key, bool shift, bool ctrl); // 16
    virtual void DoChar(int32_t ch, bool shift, bool ctrl); // 17
    virtual void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl); // 18
    virtual void DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl); // 19
    virtual void DoMouseMove(const UPoint& pt, bool shift, bool ctrl); // 20
    virtual void DoMouseWheel(const UPoint& pt, int32_t delta, bool shift, bool ctrl); // 21
    virtual void DoOverlayDown(
        IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl); // 22
    virtual void DoOverlayUp(
        IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl); // 23
    virtual bool DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl); // 24
    virtual void DoOverlayWheel(
        IOverlay* overlay, const UPoint& pt, int32_t delta, bool shift, bool ctrl); // 25
    virtual void DoControlHover(IControl* control, bool entering); // 26
    virtual void DoOverlayHover(IOverlay* overlay, bool entering); // 27
    virtual void DoJoyAxis(int32_t axis, int32_t value, bool shift, bool ctrl); // 28
    virtual void DoJoyButtonDown(int32_t button); // 29
    virtual void DoJoyButtonUp(int32_t button); // 30
    virtual void DoJoyHat(int32_t direction); // 31
    virtual void DoMenuOpen(int32_t menuId); // 32
    virtual void DoMenuSelect(int32_t menuId, int32_t item); // 33
    virtual void DoMenuClose(int32_t menuId); // 34
    virtual void DoControlHilite(int32_t controlId, bool hilited); // 35
    virtual void DoControlChange(int32_t controlId); // 36
    virtual void DoControlActuate(int32_t controlId); // 37
    virtual void DoControlFocus(int32_t controlId); // 38
    virtual void DoControlState(int32_t controlId, int32_t state); // 39
    virtual void Show(bool shown); // 40
    // The extra word is not handed on below.
    virtual void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra); // 41
    virtual void PostMessage(intptr_t source, int32_t id, intptr_t param); // 42
    // 43: frees the text of an action message, which no handler else would
    // free when a dialog closed itself on it; nothing for other messages.
    virtual void DoReleaseMessage(int32_t id, intptr_t param);
    virtual void ClientToScreen(UPoint& pt); // 44: nothing
    virtual void ScreenToClient(UPoint& pt); // 45: nothing
    virtual void SelectLayer(); // 46
    virtual void GetBounds(URect& out); // 47
    virtual void DoSpare48(int32_t value); // 48: pass

    // Puts the handler on top of the stack (nothing when it is already top);
    // unless keepFocus, the focused control loses the focus.
    void Push(bool keepFocus);
    // Takes the handler out of the stack.
    void Unlink();
    // Stores the owner, pushes, then DoInitialize and DoCreateInterface; when
    // either fails the handler leaves the stack again and the result is false.
    bool Create(IHandler* owner);
    // Leaves the stack, then DoDestroyInterface.
    void Close();

    // Delivers the posted messages, in posting order, to the top handler of
    // the moment (messages posted meanwhile included); the queue is empty
    // afterwards.
    static void DispatchMessages();
    // Messages waiting for delivery.
    static int GetMessageCount() { return c_nMessageCnt; }

    // ---- controls
    // Appends the control, makes this handler its owner (and its children's)
    // and shows it.
    void AddControl(IControl* control);
    // Takes the control out of the list; fatal for another handler's control.
    void RemoveControl(IControl* control);
    // Deletes every control of the handler.
    void DeleteControls();
    IControl* FindControl(int32_t id) const;
    // This handler, then each one below it in turn.
    IControl* FindControlInStack(int32_t id) const;
    void ShowControl(int32_t id, bool shown);
    void EnableControl(int32_t id, bool enabled);
    void SetControlState(int32_t id, int32_t state);
    // Sets every other control of the group to 0, the handlers below first.
    void ClearRadioGroup(IControl* except, int32_t group);
    // By overlay id, in any compositor layer.
    void ShowOverlay(int32_t id, bool shown);
    void SetOverlayText(int32_t id, const char* text);

    // ---- focus
    void SetFocusControl(IControl* control);
    void FocusNextControl();
    void FocusPrevControl();
    // The focused control's DoChar; false without a focused control.
    static bool SendCharToFocus(int32_t ch, bool shift, bool ctrl);
    // The keyboard's way in: a key goes to the focused control first and,
    // when none takes it, to the top handler.
    static void RouteKeyDown(uint32_t key, bool shift, bool ctrl);
    static void RouteKeyRepeat(uint32_t key, bool shift, bool ctrl);
    static void RouteKeyUp(uint32_t key, bool shift, bool ctrl);
    static void RouteChar(int32_t ch, bool shift, bool ctrl);

    // ---- tooltips
    void CreateToolTips(
        int32_t font, uint32_t duration, const UColor& textColor, const UColor& backColor, uint32_t delay);
    void ShowToolTip(const char* text);
    void HideToolTip();
    // Deletes the tooltip window and its overlays (the destructor does).
    void DeleteToolTips();

    // Opens the dialog of the layout file as a message dialog with the text
    // in its element 66; *opened tells whether the layout loaded. The caller
    // owns the dialog (closes and deletes it).
    static IHandler* OpenMessageDialog(const char* dialogFile, const char* text, bool* opened);

    IHandler* GetBelow() const { return m_pBelow; }
    IHandler* GetAbove() const { return m_pAbove; }
    IHandler* GetOwner() const { return m_pOwner; }

    int32_t m_nKind = 0; // 0 plain, 2 window, 3 dialog, 4 compositor
    IHandler* m_pBelow = nullptr;
    IHandler* m_pAbove = nullptr;
    IControl* m_pFirstControl = nullptr;
    IControl* m_pLastControl = nullptr;
    bool m_bVisible = true;
    IHandler* m_pOwner = nullptr;
    IWindow* pToolTipWnd = nullptr;
    ITxtOvly* pToolTipText = nullptr;
    IRect* pToolTipBG = nullptr;
    uint32_t m_nToolTipDelay = 1000; // ms
    uint32_t m_nToolTipShowAt = 0; // clock ms; 0 = nothing pending
    uint32_t m_nToolTipDuration = 5000; // ms
    uint32_t m_nToolTipHideAt = 0; // clock ms; 0 = none

private:
    struct Message
    {
        intptr_t source;
        int32_t id;
        intptr_t param;
    };
    static Message c_aMessages[HANDLER_MSG_CNT];
    static int c_nMessageCnt;
};

// The handler that gets every event first.
extern IHandler* g_pTopHandler;
// The control with the keyboard focus, or null (one for the whole program).
extern IControl* g_pFocusControl;
