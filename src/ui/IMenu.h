#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"
#include "ui/IWindow.h"

class IControl;
class IDialog;
class IOverlay;
class IRect;
class ITxtOvly;
class UNumberedProfile;
class UProfile;
class UStringList;

// Menu item flags.
constexpr uint32_t MENU_ITEM_DISABLED = 1;
constexpr uint32_t MENU_ITEM_CHECKED = 2;
// Menu flags.
constexpr uint32_t MENU_CHECKABLE = 1;
constexpr uint32_t MENU_MUTEX = 2;
constexpr uint32_t MENU_HAS_SUBMENU = 4;
constexpr uint32_t MENU_NOTIFY_ALWAYS = 8;
// Characters of an item's text, terminator included.
constexpr int32_t MENU_ITEM_TEXT_LENGTH = 128;
// A highlighted row at an end scrolls the menu this often (ms).
constexpr uint32_t MENU_SCROLL_TIME = 125;
// A highlighted item opens its submenu after this long (ms).
constexpr uint32_t MENU_SUBMENU_TIME = 250;

class IMenu;

struct MenuItem
{
    char text[MENU_ITEM_TEXT_LENGTH] = "";
    int32_t value = -1;
    // What the code that filled the menu keeps with the item; freed with it
    // by its own deleter.
    std::shared_ptr<void> data;
    uint32_t flags = 0;
    IMenu* submenu = nullptr;
};

// What a menu and its submenus share of their reading: a submenu starts
// from a copy of its parent's.
struct MenuData
{
    int32_t id = 0;
    uint32_t flags = 0;
    std::vector<MenuItem> items;
    int32_t font = 0;
    int16_t checkChar = 42;
    int16_t scrollUpChar = 94;
    int16_t scrollDownChar = 118;
    int16_t submenuChar = 62;
};

// The look of a menu, shared by a menu and all its submenus.
struct MenuStyle
{
    TPtr<BImage> image;
    int32_t inset = 0;
    int32_t widthFixed = -1;
    int32_t widthExtra = 0;
    URect uvTop = { 0, 0, 0, 0 };
    URect uvMiddle = { 0, 0, 0, 0 };
    URect uvBottom = { 0, 0, 0, 0 };
    UColor backgroundColor = UColor(128, 128, 128, 128);
    UColor textColor = UColor(255, 255, 255, 255);
    UColor textSelectColor = UColor(255, 255, 255, 255);
    UColor disableColor = UColor(128, 128, 128, 255);
    UColor hiliteColor = UColor(255, 0, 0, 255);
};

// A pop-up menu: a window with a layer of its own listing items in rows,
// with check marks, greyed items, submenus and scrolling when it is taller
// than the screen. While open it is on top of the handler stack, modal, and
// holds the mouse. Every menu is on one list and can be found by its id.
class IMenu : public IWindow
{
public:
    // A MENU section of a layout (the current folder is the image folder).
    IMenu(UProfile& profile, const char* section);
    IMenu(const MenuData& data, const MenuStyle& style);
    ~IMenu() override;

    void DoUpdate() override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    bool DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;

    static IMenu* Find(int32_t id);
    static void DeleteMenusOf(IHandler* owner);
    // Whether a MENU or SUBMENU section describes a menu that can be built
    // (an id and at least one item); false with a log line otherwise.
    static bool IsReadable(UProfile& profile, const char* section);
    // The dialog's menu hooks: reading a MENU section for it, deleting its
    // menus, finding a menu.
    static void ReadForDialog(IDialog* dialog, UNumberedProfile& profile, const char* section);
    static void DeleteForDialog(IDialog* dialog);
    static IMenu* FindForDialog(const IDialog* dialog, int32_t id);

    void Open(const UPoint& screenPoint);
    // The layout for opening (the size, the rows shown); false when no row
    // fits the screen.
    bool Layout();
    void Close();
    void SetItems(const UStringList& texts, const std::vector<int32_t>* values = nullptr,
        const std::vector<std::shared_ptr<void>>* data = nullptr);
    const MenuItem* GetItem(int32_t n) const;
    // out needs MENU_ITEM_TEXT_LENGTH bytes.
    void GetItemText(int32_t n, char* out) const;
    void GetItemTexts(UStringList& out) const;
    int32_t GetCheckedItem() const;
    void SetItemCheck(int32_t n, bool checked);
    void EnableItem(int32_t n, bool off);
    void SelectItem(int32_t item);

    void SetOwnerHandler(IHandler* handler) { m_pOwnerHandler = handler; }
    void SetOwningControl(IControl* control) { m_pOwningControl = control; }
    IHandler* GetOwnerHandler() const { return m_pOwnerHandler; }
    IMenu* GetParentMenu() const { return m_pParentMenu; }
    bool IsOpen() const { return m_bOpen; }
    int32_t GetId() const { return m_Data.id; }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_Data.items.size()); }
    int32_t GetHilitedItem() const { return m_nHilited; }
    int32_t GetFirstDisplayed() const { return m_nFirstDisplayed; }
    int32_t GetDisplayedRows() const { return m_nDisplayedItems; }
    int32_t GetScrollRange() const { return m_nScrollRange; }
    int32_t GetItemHeight() const { return m_nItemHeight; }
    const URect& GetItemArea() const { return m_rItems; }
    const MenuData& GetData() const { return m_Data; }
    ITxtOvly* GetRowText(int32_t row) const;
    IOverlay* GetCheckMark(int32_t row) const;
    IRect* GetHiliteBar() const { return m_pHilite; }

    MenuData m_Data;
    MenuStyle m_Style;
    IHandler* m_pOwnerHandler = nullptr;
    IControl* m_pOwningControl = nullptr;
    IMenu* m_pParentMenu = nullptr;
    IMenu* m_pNextMenu = nullptr;
    bool m_bOpen = false;
    URect m_rSize = { 0, 0, 0, 0 };
    URect m_rItems = { 0, 0, 0, 0 };
    int32_t m_nItemHeight = 0;
    int32_t m_nTextWidth = 0;
    int32_t m_nCheckWidth = 0;
    int32_t m_nSubmenuWidth = 0;
    int32_t m_nDisplayedItems = 0;
    int32_t m_nFirstDisplayed = 0;
    int32_t m_nScrollRange = 0;
    int32_t m_nHilited = -1;
    uint32_t m_nLastScroll = 0;
    uint32_t m_nSubmenuTime = 0;

private:
    std::vector<ITxtOvly*> m_apRowTexts;
    std::vector<ITxtOvly*> m_apChecks;
    ITxtOvly* m_pScrollUp = nullptr;
    ITxtOvly* m_pScrollDown = nullptr;
    std::vector<std::pair<ITxtOvly*, int32_t>> m_aSubmenuArrows;
    IRect* m_pHilite = nullptr;
    std::vector<IOverlay*> m_apBackground;
    IOverlay* m_pCaptureArea = nullptr;

    static IMenu* c_pFirstMenu;

    void Build();
    // Gives each item its submenu by id (0: none): a menu of that id made
    // already, else one built from the SUBMENU section of that id.
    void LinkSubmenus(UProfile& profile, const std::vector<int>& submenus);
    void MakeOverlays();
    void DeleteMenuOverlays();
    void AddMenuOverlay(IOverlay* overlay, bool shown);
    void Scroll(int32_t n);
    void RefreshRows();
    void Track(const UPoint& pt);
    void CloseChain();
    // Closes the menu and those it hangs from, telling the owner, as a click
    // beside it does.
    void Dismiss();
    void CloseOpenSubmenu();
    IMenu* Root();
    bool ContainsLocal(const UPoint& local) const;
    bool IsArrowRow(int32_t row) const;
    int32_t TextWidth(const char* text) const;
    static uint32_t Now();
};
