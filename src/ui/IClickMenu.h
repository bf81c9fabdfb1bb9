#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/UStringList.h"
#include "ui/IControl.h"

class IDialog;
class IOverlay;
class ITxtOvly;
class UNumberedProfile;

// Items a click menu holds at most.
constexpr int32_t CLICKMENU_ITEMS_MAX = 16;
// Click menu flags besides the hilite flag.
constexpr uint32_t CLICKMENU_PRESSED = 0x0008;
constexpr uint32_t CLICKMENU_TRACKING = 0x0010;

// A column of text items, each with its own action. The item under the
// pointer shows in the highlight font and colour; a click chooses it (the
// state is its index) and the dialog posts its action.
class IClickMenu : public IControl
{
public:
    IClickMenu(UProfile& profile, const char* section, int32_t id);
    ~IClickMenu() override;
    // The dialog's creator of CLICKMENU sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;

    // Highlights the item with that index; an index without an item
    // changes nothing.
    void Hilite(int32_t index);
    ITxtOvly* GetItem(int32_t index) const;
    int32_t GetItemCount() const { return m_nCount; }
    int32_t GetHilited() const { return m_nHilited; }
    const char* GetItemAction(int32_t index) const;

    int32_t m_nCount = 0;
    char m_asActions[CLICKMENU_ITEMS_MAX][CONTROL_ACTION_LENGTH];
    int32_t m_nFont = 0;
    int32_t m_nHiliteFont = 0;
    UColor m_cItem;
    UColor m_cHilite;
    UColor m_acSpare[2];
    UPoint m_ptLocation = { 0, 0 };
    int32_t m_nHilited = -1;

private:
    void Unhilite();
    // The item index of one of this menu's overlays, or -1.
    int32_t ItemOf(IOverlay* overlay) const;
};

// One text out of a list: a left click shows the next, a right click the
// previous, both wrapping; the state is the index of the text shown.
class ITextCycle : public IControl
{
public:
    ITextCycle(UProfile& profile, const char* section, int32_t id);
    ~ITextCycle() override;
    // The dialog's creator of TEXTCYCLE sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoEnable(bool enabled) override;
    void DoStateChange(int32_t state) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;

    ITxtOvly* GetText() const { return m_pText; }
    IOverlay* GetSelect() const { return m_pSelect; }
    const UStringList& GetItems() const { return m_Items; }

    ITxtOvly* m_pText = nullptr;
    IOverlay* m_pSelect = nullptr;
    UStringList m_Items;
    UColor m_cEnabled;
    UColor m_cDisabled;

private:
    void Turn(int32_t by);
};
