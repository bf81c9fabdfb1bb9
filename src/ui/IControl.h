/*
 * Declares a base class that splits its work in two. Non-virtual methods such as SetState,
 * SetHilite and Enable keep the shared members in order, and the virtual methods are the points
 * where derived controls react, many of them empty or returning a neutral value by default. The
 * links to parent, siblings and overlays are plain pointers inside the objects themselves, so they
 * must be changed through the add, remove and delete methods to stay consistent.
 */
#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "engine/URect.h"

// Forward declarations are enough, because the class uses these types only through pointers and
// references.
class IHandler;
class IOverlay;
class UProfile;

// Flag bits every control shares.
constexpr uint32_t CONTROL_ENABLED = 0x0001;
constexpr uint32_t CONTROL_SHOWN = 0x0002;
constexpr uint32_t CONTROL_HILITED = 0x0004;
constexpr uint32_t CONTROL_FOCUSED = 0x4000;

// Room for a control's action text, terminator included.
constexpr int CONTROL_ACTION_LENGTH = 32;

// Scan code of the Tab key.
constexpr uint32_t KEY_TAB = 15;

// The base of every interactive element of a screen. A control belongs to one
// handler, is drawn by the overlays it owns and may own child controls. It
// reports its events by id: to its parent control when it has one, otherwise
// to its owner handler.
class IControl
{
public:
    explicit IControl(int32_t id);
    // Reads "ID" and "Action" from the layout section.
    IControl(UProfile& profile, const char* section);
    // Virtual because DeleteChildren deletes derived controls through an IControl pointer.
    virtual ~IControl(); // 0

    // A copy would share the overlays, children and saved text, and both destructors would delete
    // them.
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // The trailing numbers count the virtual methods in declaration order from 0, so a method
    // added in between shifts all those after it.
    virtual void Move(const UPoint& offset); // 1
    virtual void MoveTo(const UPoint& pt); // 2
    virtual void Resize(int32_t width, int32_t height); // 3
    virtual void GetBounds(URect& out); // 4
    virtual int32_t GetLeft(); // 5
    virtual int32_t GetTop(); // 6
    virtual int32_t GetRight(); // 7
    virtual int32_t GetBottom(); // 8
    virtual int32_t GetWidth(); // 9
    virtual int32_t GetHeight(); // 10
    virtual void DoChildFocus(int32_t childId); // 11
    virtual void DoChildHilite(int32_t childId, bool hilited); // 12
    virtual void DoChildChange(int32_t childId); // 13
    virtual void DoChildActuate(int32_t childId); // 14
    virtual void DoChildState(int32_t childId, int32_t state); // 15
    virtual void DoEnable(bool enabled); // 16
    virtual void ShowOverlays(bool shown); // 17
    virtual void DoHilite(bool hilited); // 18
    virtual void DoFocus(bool focused); // 19
    virtual void DoStateChange(int32_t state); // 20
    virtual void RefreshOverlays(); // 21
    virtual void DoUpdate(); // 22
    virtual void DoDrawPrim(int32_t priority); // 23
    virtual void Show(bool shown); // 24
    virtual void Redraw(); // 25
    virtual void SetFocus(bool take); // 26
    virtual void Actuate(); // 27
    virtual bool DoKeyDown(uint32_t key, bool shift, bool ctrl); // 28
    virtual bool DoKeyRepeat(uint32_t key, bool shift, bool ctrl); // 29
    virtual bool DoKeyUp(uint32_t key, bool shift, bool ctrl); // 30
    virtual bool DoChar(int32_t ch, bool shift, bool ctrl); // 31
    virtual void DoSpare32(int32_t a, int32_t b, int32_t c); // 32
    virtual void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl); // 33
    virtual void DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl); // 34
    virtual void DoMButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl); // 35
    virtual void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl); // 36
    virtual void DoRButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl); // 37
    virtual void DoMButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl); // 38
    virtual bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl); // 39
    virtual void DoMouseWheel(
        IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl); // 40
    virtual void DoHover(bool entering); // 41
    virtual void DoMenuOpen(int32_t menu); // 42
    virtual void DoMenuClose(int32_t menu); // 43
    virtual bool LinkInsert(IControl* source, const char* text); // 44
    virtual void LinkChange(IControl* source, const char* text, int32_t index); // 45
    virtual bool LinkDelete(IControl* source); // 46
    virtual void LinkUndo(IControl* source); // 47
    virtual void OnLinkInsert(IControl* source, const char* text, int32_t index); // 48
    virtual void OnLinkChange(IControl* source, const char* text, int32_t index); // 49
    virtual void OnLinkDelete(IControl* source, int32_t index); // 50
    virtual void OnLinkUndo(IControl* source, int32_t operation, int32_t index); // 51
    virtual void ClearValue(); // 52
    virtual void ClearContent(); // 53

    // Overlays.
    void AddOverlay(IOverlay* overlay);
    void RemoveOverlay(IOverlay* overlay);
    void DeleteOverlays();
    IOverlay* FindOverlay(int32_t id) const;

    // Children and owner.
    void AddChild(IControl* child);
    void SetHandler(IHandler* handler);
    void DeleteChildren();

    void Enable(bool enabled);
    void SetHilite(bool hilited);
    void ChangeFocusState(bool focused);
    void SetState(int32_t value, bool force);
    void SetStateQuietly(int32_t value);

    // Reports, to the parent or else the owner handler.
    void NotifyFocus();
    void NotifyHilite();
    void NotifyChange();
    void NotifyActuate();
    void NotifyState();
    void ClearGroup(IHandler* handler);

    // Keeps a heap copy of the text (null changes nothing).
    void SetText(const char* text);
    void SetAction(const char* text);

    // The tests read single bits of m_nFlags: 0x4003 means enabled, shown and focused, but not
    // hilited.
    bool IsEnabled() const { return (m_nFlags & CONTROL_ENABLED) != 0; }
    bool IsShown() const { return (m_nFlags & CONTROL_SHOWN) != 0; }
    bool IsHilited() const { return (m_nFlags & CONTROL_HILITED) != 0; }
    bool HasFocus() const { return (m_nFlags & CONTROL_FOCUSED) != 0; }
    int32_t GetId() const { return m_nId; }
    int32_t GetState() const { return m_nState; }
    int32_t GetGroup() const { return m_nGroup; }
    const char* GetAction() const { return m_sAction; }

    // Not owned. AddChild and SetHandler keep it the same down the whole child tree.
    IHandler* pMyHandler = nullptr;
    // Owned list in the order of adding, linked through m_pNextOfOwner and ended by null.
    IOverlay* m_pOverlays = nullptr;
    int32_t m_nState = 0;
    // The value m_nState had before the last accepted SetState or SetStateQuietly.
    int32_t m_nPrevState = 0;
    int32_t m_nId = 0;
    // Above 0, a change to a nonzero state asks the handler to clear the group; 0 means no group.
    int32_t m_nGroup = 0;
    // A new control starts enabled but not shown, so Show(true) is needed to set the shown bit.
    uint32_t m_nFlags = CONTROL_ENABLED;
    IControl* m_pNext = nullptr;
    IControl* m_pPrev = nullptr;
    // Set by AddChild. While it is set, reports and focus requests go to the parent.
    IControl* m_pParent = nullptr;
    IControl* m_pFirstChild = nullptr;
    IControl* m_pNextSibling = nullptr;
    char m_sAction[CONTROL_ACTION_LENGTH];
    // While true, SetState accepts a value equal to the current one.
    bool m_bDoubleClick = false;
    bool m_bRepeatClick = false;
    // Not owned. Targets must fill the array from the front, since the link methods stop at the
    // first null.
    IControl* m_apLinks[4] = { nullptr, nullptr, nullptr, nullptr };
    // Stays -1 until LinkChange receives an index of 0 or more.
    int32_t m_nLinkIndex = -1;
    bool m_bLinkEnabled = false;
    // Owned heap copy, null until SetText first runs and freed with delete[].
    char* m_pSavedText = nullptr;
    // 0 before the first operation, then 1 for insert, 2 for change and 3 for delete; LinkUndo
    // passes it on.
    int32_t m_nLastLinkOp = 0;
};

// Null when no control has the focus. A control clears it in its destructor if it still points
// there.
extern IControl* g_pFocusControl;
