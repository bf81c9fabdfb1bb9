/*
 * Builds pop-up menus from layout sections or ready data, then lays them out, draws them and turns
 * mouse input into item selections. Every menu sits on one static list that serves lookup by id,
 * and a submenu hangs both from its parent's item and from its own parent pointer. Open runs
 * Layout before MakeOverlays, since the overlays are placed from the sizes computed there; Close
 * deletes them again, so a closed menu keeps only its data and hidden window. Pointer moves go
 * through Track, which sets the highlighted item that the press, release and timer code then act
 * on.
 */
#include "ui/IMenu.h"
#include "ui/ILayoutValues.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UProfile.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

IMenu* IMenu::c_pFirstMenu = nullptr;

namespace {

// Items a menu section may list: a layout asking for more gets these.
constexpr int MENU_ITEM_MAX = 1024;

int32_t ScreenWidth()
{
    return g_pEngine != nullptr ? g_pEngine->m_nWidth : 0;
}

// Without an engine this is 0, and a menu whose caps are not negative then finds no room for a row
// in Layout and does not open.
int32_t ScreenHeight()
{
    return g_pEngine != nullptr ? g_pEngine->m_nHeight : 0;
}

std::string CharText(int16_t ch)
{
    return std::string(1, static_cast<char>(ch));
}

// Reads the items of a MENU or SUBMENU section; the submenu id of each item
// (0 for none) goes to submenus.
void ReadItemKeys(UProfile& profile, const char* section, MenuData& data, std::vector<int>& submenus)
{
    // A negative count leaves the list empty and skips the loop. The submenu ids go to a separate
    // list, index for index with the items, because the menus they name can only be linked once
    // this menu is built.
    int count = 0;
    GetLayoutInt(profile, section, "ItemCnt", &count, 0);
    if (count > MENU_ITEM_MAX) {
        LogPrintf("Menu %s: %d items, %d kept\n", section, count, MENU_ITEM_MAX);
        count = MENU_ITEM_MAX;
    }
    data.items.assign(static_cast<size_t>(count > 0 ? count : 0), MenuItem());
    submenus.assign(data.items.size(), 0);
    char key[32];
    char text[PROFILE_VALUE_LENGTH];
    for (int n = 0; n < count; ++n) {
        MenuItem& item = data.items[static_cast<size_t>(n)];
        // Keys count from 1 and the array from 0, so Item3 and Submenu3 fill index 2. An item
        // whose key is absent keeps its defaults but still takes up a row.
        std::snprintf(key, sizeof(key), "Item%d", n + 1);
        if (profile.GetString(section, key, text, "", sizeof(text))) {
            char element[PROFILE_VALUE_LENGTH];
            if (profile.GetListItem(text, 0, element, sizeof(element)))
                std::snprintf(item.text, sizeof(item.text), "%.127s", element);
            // The value is written only when the second list element reads as a number; otherwise
            // the item keeps the value it was constructed with.
            int value = -1;
            if (profile.GetListInt(text, 1, &value))
                item.value = value;
        }
        std::snprintf(key, sizeof(key), "Submenu%d", n + 1);
        int id = 0;
        if (GetLayoutInt(profile, section, key, &id, 0))
            submenus[static_cast<size_t>(n)] = id;
    }
}

// Sets or clears just the one bit, so several keys can be read into the same flag word in turn. A
// key that is not on clears its bit even if it was set before.
bool ReadFlag(UProfile& profile, const char* section, const char* key, uint32_t flag, uint32_t& flags)
{
    bool on = false;
    profile.GetBool(section, key, &on, false);
    if (on)
        flags |= flag;
    else
        flags &= ~flag;
    return on;
}

// The first SUBMENU section with that id, or false.
bool FindSubmenuSection(UProfile& profile, int id, char* out, size_t size)
{
    // The search ends at the first number whose section yields no ID, so the sections have to be
    // numbered without gaps: with SUBMENU1 and SUBMENU3 alone, the third is never reached. On
    // success the section name is left in out for the caller to read from.
    for (int n = 1;; ++n) {
        std::snprintf(out, size, "SUBMENU%d", n);
        int found = 0;
        if (!GetLayoutInt(profile, out, "ID", &found, 0))
            return false;
        if (found == id)
            return true;
    }
}

} // namespace

// Without a clock the time stands still at 0, so neither the scroll delay nor the submenu delay
// ever runs out.
uint32_t IMenu::Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

// Must be asked before constructing from a section, as the constructor has no way to report
// failure. A section without an ID is passed over silently, while one with an ID but no items is
// logged.
bool IMenu::IsReadable(UProfile& profile, const char* section)
{
    int id = 0, count = 0;
    if (!GetLayoutInt(profile, section, "ID", &id, 0))
        return false;
    if (!GetLayoutInt(profile, section, "ItemCnt", &count, 0) || count <= 0) {
        LogPrintf("Menu %s (id %d) has no items: not made\n", section, id);
        return false;
    }
    return true;
}

IMenu::IMenu(UProfile& profile, const char* section)
{
    GetLayoutInt(profile, section, "ID", &m_Data.id, 0);
    char text[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Image", text, "", sizeof(text))) {
        // The three bands are read only when the image loads. If it does not, the menu falls back
        // to the plain coloured rectangle in MakeOverlays and to the font height and inset in
        // Layout.
        m_Style.image = IButton::LoadSharedImage(text, INTERFACE, 0);
        if (m_Style.image) {
            GetLayoutRect(profile, section, "UVTop", &m_Style.uvTop, 1.0f);
            GetLayoutRect(profile, section, "UVBottom", &m_Style.uvBottom, 1.0f);
            GetLayoutRect(profile, section, "UVMiddle", &m_Style.uvMiddle, 1.0f);
        }
    }
    profile.GetColor(section, "BackgroundColor", &m_Style.backgroundColor);
    profile.GetColor(section, "TextColor", &m_Style.textColor);
    profile.GetColor(section, "TextSelectColor", &m_Style.textSelectColor);
    profile.GetColor(section, "HiliteColor", &m_Style.hiliteColor);
    profile.GetColor(section, "DisableColor", &m_Style.disableColor);
    GetLayoutInt(profile, section, "Inset", &m_Style.inset, 0);
    GetLayoutInt(profile, section, "WidthExtra", &m_Style.widthExtra, 0);
    // The default of -1 means no fixed width: Layout takes the value only from 1 up and otherwise
    // measures the texts.
    GetLayoutInt(profile, section, "WidthFixed", &m_Style.widthFixed, -1);
    ReadFlag(profile, section, "NotifyAlways", MENU_NOTIFY_ALWAYS, m_Data.flags);
    ReadFlag(profile, section, "Checkable", MENU_CHECKABLE, m_Data.flags);
    ReadFlag(profile, section, "Mutex", MENU_MUTEX, m_Data.flags);
    m_Data.font = g_nDefaultFont;
    if (profile.GetString(section, "Font", text, "", sizeof(text)))
        m_Data.font = LoadLayoutFont(text);
    int ch = 0;
    GetLayoutInt(profile, section, "CheckChar", &ch, 42);
    m_Data.checkChar = static_cast<int16_t>(ch);
    GetLayoutInt(profile, section, "ScrollUpChar", &ch, 94);
    m_Data.scrollUpChar = static_cast<int16_t>(ch);
    GetLayoutInt(profile, section, "ScrollDownChar", &ch, 118);
    m_Data.scrollDownChar = static_cast<int16_t>(ch);
    GetLayoutInt(profile, section, "SubmenuChar", &ch, 62);
    m_Data.submenuChar = static_cast<int16_t>(ch);
    std::vector<int> submenus;
    ReadItemKeys(profile, section, m_Data, submenus);
    // Build puts the menu on the list before its submenus are made, so parents come ahead of the
    // children created for them, and the link step works on items already read.
    Build();
    LinkSubmenus(profile, submenus);
}

IMenu::IMenu(const MenuData& data, const MenuStyle& style)
    : m_Data(data)
    , m_Style(style)
{
    Build();
}

void IMenu::Build()
{
    const int32_t current = g_pCmpsitr != nullptr ? g_pCmpsitr->GetCurrentLayer() : 0;
    // The rectangle is only a placeholder; Open gives the window its real place and size.
    const URect initial = { 0, 0, 100, 100 };
    Init(initial, WINDOW_NO_BACKGROUND, UColor(0u), nullptr, -1, true);
    // Making a layer makes it current; whoever is reading a layout goes on
    // with its own.
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->SetCurrentLayer(current);
    IWindow::Show(false);
    SendToBack();
    // Appends at the tail by walking the link pointers, which needs no special case for an empty
    // list. Find returns the first match, so of two menus with the same id the older one wins.
    IMenu** link = &c_pFirstMenu;
    while (*link != nullptr)
        link = &(*link)->m_pNextMenu;
    *link = this;
    m_pNextMenu = nullptr;
}

void IMenu::LinkSubmenus(UProfile& profile, const std::vector<int>& submenus)
{
    for (size_t n = 0; n < submenus.size() && n < m_Data.items.size(); ++n) {
        const int id = submenus[n];
        if (id == 0)
            continue;
        // A submenu never opens one of the menus it hangs from.
        bool ancestor = false;
        // The whole parent chain is compared, not just this menu. If menu 5 opens 6 and 6 lists 5
        // again, the item in 6 is refused; without this the recursion below would build menus
        // without end.
        for (IMenu* menu = this; menu != nullptr; menu = menu->m_pParentMenu)
            ancestor = ancestor || menu->m_Data.id == id;
        IMenu* submenu = ancestor ? nullptr : Find(id);
        if (ancestor) {
            LogPrintf("Menu %d: item %d opens its own menu %d, no submenu\n", m_Data.id,
                static_cast<int>(n + 1), id);
            continue;
        }
        // No menu with that id exists yet, so one is made from its SUBMENU section. Font and
        // special characters come from this menu and the style from the root; only the checkable
        // and mutex flags are the submenu's own. A missing or empty section just leaves the item
        // without a submenu.
        if (submenu == nullptr) {
            char section[32];
            if (!FindSubmenuSection(profile, id, section, sizeof(section)) || !IsReadable(profile, section))
                continue;
            MenuData data;
            data.id = id;
            data.flags = 0;
            ReadFlag(profile, section, "Checkable", MENU_CHECKABLE, data.flags);
            ReadFlag(profile, section, "Mutex", MENU_MUTEX, data.flags);
            data.font = m_Data.font;
            data.checkChar = m_Data.checkChar;
            data.scrollUpChar = m_Data.scrollUpChar;
            data.scrollDownChar = m_Data.scrollDownChar;
            data.submenuChar = m_Data.submenuChar;
            std::vector<int> nested;
            ReadItemKeys(profile, section, data, nested);
            submenu = new IMenu(data, Root()->m_Style);
            // The parent has to be set before the nested items are linked, because the ancestor
            // test in that call climbs through this pointer.
            submenu->m_pParentMenu = this;
            submenu->LinkSubmenus(profile, nested);
        } else if (submenu->m_pParentMenu != nullptr || submenu == this) {
            // One submenu opened by two items: the second gets none.
            LogPrintf("Menu %d: submenu %d is another item's already\n", m_Data.id, id);
            continue;
        }
        // For a menu that was already on the list this is where it is adopted: from here on its
        // parent's destructor deletes it.
        submenu->m_pParentMenu = this;
        m_Data.items[n].submenu = submenu;
    }
}

IMenu::~IMenu()
{
    // Closing first removes the overlays and any open submenu while the item links still exist.
    Close();
    // The submenus go with their menu.
    for (MenuItem& item : m_Data.items) {
        IMenu* submenu = item.submenu;
        // Both directions of the link are cut before the delete, so the submenu's destructor does
        // not go looking through the items of a parent that is itself being destroyed.
        item.submenu = nullptr;
        if (submenu != nullptr && submenu->m_pParentMenu == this) {
            submenu->m_pParentMenu = nullptr;
            delete submenu;
        }
    }
    // A submenu deleted on its own clears the item that opens it; the parent would otherwise keep
    // a dangling pointer and delete it a second time.
    if (m_pParentMenu != nullptr)
        for (MenuItem& item : m_pParentMenu->m_Data.items)
            if (item.submenu == this)
                item.submenu = nullptr;
    IMenu** link = &c_pFirstMenu;
    while (*link != nullptr && *link != this)
        link = &(*link)->m_pNextMenu;
    if (*link == nullptr)
        FatalError(-1, "Could not find menu to remove", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    *link = m_pNextMenu;
    m_Style.image.Release();
}

IMenu* IMenu::Root()
{
    IMenu* menu = this;
    while (menu->m_pParentMenu != nullptr)
        menu = menu->m_pParentMenu;
    return menu;
}

IMenu* IMenu::Find(int32_t id)
{
    for (IMenu* menu = c_pFirstMenu; menu != nullptr; menu = menu->m_pNextMenu)
        if (menu->m_Data.id == id)
            return menu;
    return nullptr;
}

void IMenu::DeleteMenusOf(IHandler* owner)
{
    // Deleting a menu deletes its submenus too: walk again from the start.
    for (bool found = true; found;) {
        found = false;
        for (IMenu* menu = c_pFirstMenu; menu != nullptr; menu = menu->m_pNextMenu) {
            if (menu->m_pOwnerHandler == owner) {
                delete menu;
                found = true;
                break;
            }
        }
    }
}

// The dialog is recorded as owner after construction, and DeleteForDialog later finds the menu by
// that pointer. A section that IsReadable refuses makes no menu.
void IMenu::ReadForDialog(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    if (!IsReadable(profile, section))
        return;
    IMenu* menu = new IMenu(profile, section);
    menu->m_pOwnerHandler = dialog;
}

void IMenu::DeleteForDialog(IDialog* dialog)
{
    DeleteMenusOf(dialog);
}

// Ids are looked up across all menus, whichever dialog owns them, so they have to be unique among
// the menus alive at the same time.
IMenu* IMenu::FindForDialog(const IDialog* dialog, int32_t id)
{
    (void)dialog;
    return Find(id);
}

// ---- items

void IMenu::SetItems(const UStringList& texts, const std::vector<int32_t>* values,
    const std::vector<std::shared_ptr<void>>* data)
{
    // The row texts, check marks and arrows were made for the old items, so an open menu is closed
    // before the list is replaced. It is not opened again here.
    if (m_bOpen)
        Close();
    if (texts.GetCount() < 0)
        FatalError(-1, "listData.Size() < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::vector<MenuItem> items(static_cast<size_t>(texts.GetCount()));
    for (size_t n = 0; n < items.size(); ++n) {
        std::snprintf(items[n].text, sizeof(items[n].text), "%s", texts.GetString(static_cast<int>(n)));
        // The value and data lists may be shorter than the texts; items beyond their end keep the
        // defaults.
        if (values != nullptr && n < values->size())
            items[n].value = (*values)[n];
        if (data != nullptr && n < data->size())
            items[n].data = (*data)[n];
    }
    m_Data.items.swap(items);
    // Layout sets this flag again at the next opening if some item has a submenu, but it never
    // clears it, so it has to be dropped here or the arrow column would stay reserved.
    m_Data.flags &= ~MENU_HAS_SUBMENU;
}

// Null for any index outside the list. Callers pass -1 for no highlight and rows past the end, and
// rely on this instead of checking first.
const MenuItem* IMenu::GetItem(int32_t n) const
{
    if (n < 0 || n >= GetItemCount())
        return nullptr;
    return &m_Data.items[static_cast<size_t>(n)];
}

// The buffer must hold MENU_ITEM_TEXT_LENGTH characters. An index outside the list gives an empty
// text.
void IMenu::GetItemText(int32_t n, char* out) const
{
    const MenuItem* item = GetItem(n);
    std::snprintf(out, MENU_ITEM_TEXT_LENGTH, "%s", item != nullptr ? item->text : "");
}

// Appends to the list without emptying it first.
void IMenu::GetItemTexts(UStringList& out) const
{
    for (const MenuItem& item : m_Data.items)
        out.Add(item.text);
}

// Gives the first checked item, or -1 for none; without the mutex flag others may be checked after
// it.
int32_t IMenu::GetCheckedItem() const
{
    for (int32_t n = 0; n < GetItemCount(); ++n)
        if (m_Data.items[static_cast<size_t>(n)].flags & MENU_ITEM_CHECKED)
            return n;
    return -1;
}

void IMenu::SetItemCheck(int32_t n, bool checked)
{
    if (n < 0 || n >= GetItemCount())
        return;
    // Under the mutex flag all marks go before the new one is set, which keeps at most one item
    // checked. Unchecking touches only its own item, so a mutex menu can end up with none.
    if (checked && (m_Data.flags & MENU_MUTEX))
        for (MenuItem& item : m_Data.items)
            item.flags &= ~MENU_ITEM_CHECKED;
    if (checked)
        m_Data.items[static_cast<size_t>(n)].flags |= MENU_ITEM_CHECKED;
    else
        m_Data.items[static_cast<size_t>(n)].flags &= ~MENU_ITEM_CHECKED;
    if (m_bOpen)
        RefreshRows();
}

// The argument is reversed from what the name suggests: true disables the item and false enables
// it.
void IMenu::EnableItem(int32_t n, bool off)
{
    if (n < 0 || n >= GetItemCount())
        return;
    if (off)
        m_Data.items[static_cast<size_t>(n)].flags |= MENU_ITEM_DISABLED;
    else
        m_Data.items[static_cast<size_t>(n)].flags &= ~MENU_ITEM_DISABLED;
    if (m_bOpen)
        RefreshRows();
}

// ---- opening and closing

int32_t IMenu::TextWidth(const char* text) const
{
    return g_pEngine != nullptr ? g_pEngine->GetTextWidth(text, m_Data.font) : 0;
}

// Computes sizes in menu coordinates, with the window's top left at 0,0, and returns false when
// not one row fits. It runs at each opening, so changed items or marks are measured afresh.
bool IMenu::Layout()
{
    m_nTextWidth = 0;
    for (const MenuItem& item : m_Data.items) {
        const int32_t w = TextWidth(item.text);
        if (w > m_nTextWidth)
            m_nTextWidth = w;
        if (item.submenu != nullptr)
            m_Data.flags |= MENU_HAS_SUBMENU;
    }
    // A fixed width replaces the insets and the text width, but not the extra. With extra 4, inset
    // 6 and a widest text of 100 the sum is 4 + 12 + 100 = 116; with a fixed width of 80 it is 84.
    // The sums are 64-bit so that large layout values cannot overflow before they are clamped.
    int64_t width = m_Style.widthFixed >= 1
        ? static_cast<int64_t>(m_Style.widthExtra) + m_Style.widthFixed
        : static_cast<int64_t>(m_Style.widthExtra) + 2 * m_Style.inset + m_nTextWidth;
    // The check and arrow columns are added on top of either width, each with a space as a gap.
    // The submenu flag they depend on was settled in the item loop above.
    m_nCheckWidth
        = (m_Data.flags & MENU_CHECKABLE) ? TextWidth((CharText(m_Data.checkChar) + " ").c_str()) : 0;
    m_nSubmenuWidth
        = (m_Data.flags & MENU_HAS_SUBMENU) ? TextWidth((" " + CharText(m_Data.submenuChar)).c_str()) : 0;
    width += m_nCheckWidth + m_nSubmenuWidth;
    const bool image = static_cast<bool>(m_Style.image);
    const int32_t fontHeight = g_pEngine != nullptr ? g_pEngine->GetFontHeight(m_Data.font) : 0;
    // Image bands are drawn at half their texture height, so a middle band of 40 gives rows of 20.
    // The caps below are halved in the same way.
    m_nItemHeight = image ? m_Style.uvMiddle.Height() / 2 : fontHeight;
    // An image without a middle band (or a band of one pixel) would give
    // rows of no height: the rows are a line of text high instead.
    if (m_nItemHeight <= 0)
        m_nItemHeight = fontHeight > 0 ? fontHeight : 1;
    const int64_t top = image ? m_Style.uvTop.Height() / 2 : m_Style.inset;
    const int64_t caps = image ? (m_Style.uvTop.Height() + m_Style.uvBottom.Height()) / 2 : 2 * m_Style.inset;
    int64_t height = static_cast<int64_t>(GetItemCount()) * m_nItemHeight + caps;
    m_nDisplayedItems = GetItemCount();
    m_nScrollRange = 0;
    // Drops one row at a time until the rest fits, and each dropped row becomes one scroll step.
    // For 40 rows of 20 with caps of 10 on a screen 600 high, 810 shrinks to 590 after 11 steps:
    // 29 rows are shown and the scroll range is 11.
    while (height > ScreenHeight() && m_nDisplayedItems > 0 && m_nItemHeight > 0) {
        height -= m_nItemHeight;
        --m_nDisplayedItems;
        ++m_nScrollRange;
    }
    if (m_nDisplayedItems <= 0) {
        LogPrintf("Menu %d: no row fits the screen, not opened\n", m_Data.id);
        return false;
    }
    m_rSize.Set(0, 0, ClampLayoutValue(width), ClampLayoutValue(height));
    m_rItems.Set(m_Style.inset, ClampLayoutValue(top), m_rSize.right - m_Style.inset,
        ClampLayoutValue(top + static_cast<int64_t>(m_nDisplayedItems) * m_nItemHeight));
    return true;
}

void IMenu::Open(const UPoint& screenPoint)
{
    if (m_Data.items.empty() || m_bOpen)
        return;
    // The owner is told before the layout is computed, so it can still change texts, checks or
    // items for this opening. If it empties the menu, Layout refuses it.
    if (m_pOwnerHandler != nullptr)
        m_pOwnerHandler->DoMenuOpen(m_Data.id);
    else if (m_pOwningControl != nullptr)
        m_pOwningControl->DoMenuOpen(m_Data.id);
    if (!Layout())
        return;
    m_bOpen = true;
    m_nLastScroll = Now();
    m_nHilited = -1;
    m_nFirstDisplayed = 0;
    m_nSubmenuTime = 0;
    URect rect = m_rSize;
    rect.Offset(screenPoint.x, screenPoint.y);
    if (rect.right > ScreenWidth()) {
        // A submenu that runs off the right flips to the left side of its parent, while a top menu
        // is pushed back to the screen edge. On a screen 800 wide, a submenu 120 wide opened at
        // 750 beside a parent starting at 600 moves by 600 - 870 = -270 and covers 480 to 600.
        const int32_t right = m_pParentMenu != nullptr ? m_pParentMenu->m_rBounds.left : ScreenWidth();
        rect.Offset(right - rect.right, 0);
    }
    // The left and top corrections come after the right and bottom ones, so a menu too large for
    // the screen keeps its top left corner in view.
    if (rect.left < 0)
        rect.Offset(-rect.left, 0);
    if (rect.bottom > ScreenHeight())
        rect.Offset(0, ScreenHeight() - rect.bottom);
    if (rect.top < 0)
        rect.Offset(0, -rect.top);
    IWindow::MoveTo(UPoint { rect.left, rect.top });
    SetSize(rect.Width(), rect.Height());
    m_nFlags |= WINDOW_MODAL;
    BringToFront();
    IWindow::Show(true);
    // Whatever held the mouse lets go here; MakeOverlays then captures it for this menu, which is
    // how presses beside the menu reach it too.
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    Push(false);
    MakeOverlays();
}

void IMenu::AddMenuOverlay(IOverlay* overlay, bool shown)
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(overlay);
    overlay->Show(shown);
}

void IMenu::MakeOverlays()
{
    // Overlays must be made on this menu's layer. The caller's layer is put back at the end, so a
    // caller in the middle of its own drawing setup is not disturbed.
    const int32_t current = g_pCmpsitr != nullptr ? g_pCmpsitr->GetCurrentLayer() : 0;
    SelectLayer();
    const int32_t width = m_rSize.Width();
    if (m_Style.image) {
        const UColor white(255, 255, 255, 255);
        const uint32_t mode = TEXIMAGE_HORIZONTAL | TEXIMAGE_SIDE_BY_SIDE;
        const URect top = { 0, 0, width, m_rItems.top };
        m_apBackground.push_back(
            new ITexImage(top, m_Style.image.Get(), 0, m_Style.uvTop, true, mode, &white, nullptr));
        for (int32_t row = 0; row < m_nDisplayedItems; ++row) {
            const URect band
                = { 0, m_rItems.top + row * m_nItemHeight, width, m_rItems.top + (row + 1) * m_nItemHeight };
            m_apBackground.push_back(
                new ITexImage(band, m_Style.image.Get(), 0, m_Style.uvMiddle, true, mode, &white, nullptr));
        }
        const URect bottom = { 0, m_rItems.bottom, width, m_rSize.bottom };
        m_apBackground.push_back(
            new ITexImage(bottom, m_Style.image.Get(), 0, m_Style.uvBottom, true, mode, &white, nullptr));
        // With an image the background is in pieces, so an extra overlay of the full size takes
        // the mouse. In the plain case the coloured rectangle does both jobs. Either way it is
        // owned through the background list.
        m_pCaptureArea = new IOverlay(m_rSize, -1, nullptr, true);
        m_apBackground.push_back(m_pCaptureArea);
    } else {
        m_pCaptureArea = new IRect(m_rSize, m_Style.backgroundColor, 0, false, nullptr);
        m_apBackground.push_back(m_pCaptureArea);
    }
    for (IOverlay* overlay : m_apBackground)
        AddMenuOverlay(overlay, true);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(m_pCaptureArea);
    const URect bar = { m_rItems.left, m_rItems.top, m_rItems.right, m_rItems.top + m_nItemHeight };
    m_pHilite = new IRect(bar, m_Style.hiliteColor, 2, false, nullptr);
    AddMenuOverlay(m_pHilite, false);
    // There is one text per visible row, not per item. They start empty, and RefreshRows fills
    // them for the current scroll position.
    for (int32_t row = 0; row < m_nDisplayedItems; ++row) {
        const int32_t y = m_rItems.top + row * m_nItemHeight;
        ITxtOvly* text = new ITxtOvly(UPoint { m_rItems.left + m_nCheckWidth, y }, "", m_Data.font,
            m_Style.textColor, 3, nullptr, 0, 0, 10000);
        AddMenuOverlay(text, true);
        m_apRowTexts.push_back(text);
        if (m_Data.flags & MENU_CHECKABLE) {
            ITxtOvly* check = new ITxtOvly(UPoint { m_rItems.left, y }, CharText(m_Data.checkChar).c_str(),
                m_Data.font, m_Style.textColor, 3, nullptr, 0, 0, 10000);
            AddMenuOverlay(check, false);
            m_apChecks.push_back(check);
        }
    }
    if (m_nScrollRange > 0) {
        const int32_t middle = width / 2;
        m_pScrollUp = new ITxtOvly(UPoint { middle, m_rItems.top }, CharText(m_Data.scrollUpChar).c_str(),
            m_Data.font, m_Style.textColor, 3, nullptr, 0, TEXT_JUSTIFY_CENTER, 10000);
        m_pScrollDown = new ITxtOvly(UPoint { middle, m_rItems.bottom - m_nItemHeight },
            CharText(m_Data.scrollDownChar).c_str(), m_Data.font, m_Style.textColor, 3, nullptr, 0,
            TEXT_JUSTIFY_CENTER, 10000);
        AddMenuOverlay(m_pScrollUp, false);
        AddMenuOverlay(m_pScrollDown, false);
    }
    // Arrows are made per item with a submenu, each paired with its item index. Only the x
    // position is final here; RefreshRows moves them to their row or hides them.
    const int32_t arrowX = m_rItems.right - TextWidth(CharText(m_Data.submenuChar).c_str());
    for (int32_t n = 0; n < GetItemCount(); ++n) {
        if (m_Data.items[static_cast<size_t>(n)].submenu == nullptr)
            continue;
        ITxtOvly* arrow = new ITxtOvly(UPoint { arrowX, m_rItems.top }, CharText(m_Data.submenuChar).c_str(),
            m_Data.font, m_Style.textColor, 3, nullptr, 0, 0, 10000);
        AddMenuOverlay(arrow, false);
        m_aSubmenuArrows.emplace_back(arrow, n);
    }
    RefreshRows();
    // Brings the checked item into view on the next to last row, clear of the down arrow. With 10
    // rows shown and item 12 checked it scrolls by 12 - 10 + 2 = 4, so item 12 lands on row 8;
    // Scroll limits this near the end of the list.
    const int32_t checked = GetCheckedItem();
    if (m_nScrollRange > 0 && checked > m_nDisplayedItems - 2)
        Scroll(checked - m_nDisplayedItems + 2);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->SetCurrentLayer(current);
}

void IMenu::DeleteMenuOverlays()
{
    for (ITxtOvly* text : m_apRowTexts)
        delete text;
    for (ITxtOvly* check : m_apChecks)
        delete check;
    for (auto& arrow : m_aSubmenuArrows)
        delete arrow.first;
    for (IOverlay* overlay : m_apBackground)
        delete overlay;
    delete m_pScrollUp;
    delete m_pScrollDown;
    delete m_pHilite;
    // The lists and pointers are emptied because Track and RefreshRows test them and would
    // otherwise use deleted overlays. The capture area is only cleared, having been deleted with
    // the background.
    m_apRowTexts.clear();
    m_apChecks.clear();
    m_aSubmenuArrows.clear();
    m_apBackground.clear();
    m_pScrollUp = m_pScrollDown = nullptr;
    m_pHilite = nullptr;
    m_pCaptureArea = nullptr;
}

void IMenu::CloseOpenSubmenu()
{
    for (MenuItem& item : m_Data.items)
        if (item.submenu != nullptr && item.submenu->m_bOpen)
            item.submenu->Close();
}

// Does nothing on a closed menu, so callers may close the same menu twice. Submenus close first,
// while this menu is still marked open.
void IMenu::Close()
{
    if (!m_bOpen)
        return;
    CloseOpenSubmenu();
    m_nFlags &= ~WINDOW_MODAL;
    IWindow::Show(false);
    Unlink();
    SendToBack();
    DeleteMenuOverlays();
    m_bOpen = false;
    m_nHilited = -1;
    m_nSubmenuTime = 0;
    // The parent takes the mouse back, since the capture went with this menu's overlays. During
    // CloseChain this is brief, because the parent is closed next.
    if (m_pParentMenu != nullptr && m_pParentMenu->m_bOpen) {
        m_pParentMenu->BringToFront();
        if (g_pCmpsitr != nullptr && m_pParentMenu->m_pCaptureArea != nullptr)
            g_pCmpsitr->CaptureMouse(m_pParentMenu->m_pCaptureArea);
    }
}

void IMenu::CloseChain()
{
    // The menu, then every menu it hangs from.
    IMenu* menu = this;
    while (menu != nullptr) {
        IMenu* parent = menu->m_pParentMenu;
        menu->Close();
        menu = parent;
    }
}

// ---- rows

bool IMenu::IsArrowRow(int32_t row) const
{
    if (m_nScrollRange <= 0)
        return false;
    return (row == 0 && m_nFirstDisplayed > 0)
        || (row == m_nDisplayedItems - 1 && m_nFirstDisplayed + m_nDisplayedItems < GetItemCount());
}

// Counts visible rows, not items, and gives null for a row that is not there, as for any row of a
// closed menu.
ITxtOvly* IMenu::GetRowText(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(m_apRowTexts.size())
        ? m_apRowTexts[static_cast<size_t>(row)]
        : nullptr;
}

IOverlay* IMenu::GetCheckMark(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(m_apChecks.size()) ? m_apChecks[static_cast<size_t>(row)]
                                                                     : nullptr;
}

void IMenu::RefreshRows()
{
    for (int32_t row = 0; row < static_cast<int32_t>(m_apRowTexts.size()); ++row) {
        const int32_t n = m_nFirstDisplayed + row;
        const bool arrow = IsArrowRow(row);
        const MenuItem* item = GetItem(n);
        ITxtOvly* text = m_apRowTexts[static_cast<size_t>(row)];
        // An arrow row keeps its item index but shows no text or check mark of it. In the colours
        // below, disabled wins over highlighted.
        text->SetText(!arrow && item != nullptr ? item->text : "");
        if (item != nullptr)
            text->SetColor((item->flags & MENU_ITEM_DISABLED) ? m_Style.disableColor
                    : n == m_nHilited                         ? m_Style.textSelectColor
                                                              : m_Style.textColor);
        if (row < static_cast<int32_t>(m_apChecks.size()))
            m_apChecks[static_cast<size_t>(row)]->Show(
                !arrow && item != nullptr && (item->flags & MENU_ITEM_CHECKED) != 0);
    }
    // The second test matters when a single row is shown: row 0 is then also the last row and can
    // be an arrow row for the items below it alone.
    if (m_pScrollUp != nullptr)
        m_pScrollUp->Show(IsArrowRow(0) && m_nFirstDisplayed > 0);
    if (m_pScrollDown != nullptr)
        m_pScrollDown->Show(m_nFirstDisplayed + m_nDisplayedItems < GetItemCount());
    for (auto& arrow : m_aSubmenuArrows) {
        const int32_t row = arrow.second - m_nFirstDisplayed;
        const bool shown = row >= 0 && row < m_nDisplayedItems && !IsArrowRow(row);
        if (shown)
            arrow.first->MoveTo(UPoint { arrow.first->GetAnchor().x, m_rItems.top + row * m_nItemHeight });
        arrow.first->Show(shown);
    }
}

void IMenu::Scroll(int32_t n)
{
    // The start is held between 0 and the scroll range, and the highlight moves by the distance
    // really scrolled, so it stays on the same visible row. With a range of 5, scrolling by 3 from
    // 4 stops at 5 and moves the highlight by 1.
    int32_t first = m_nFirstDisplayed + n;
    if (first > m_nScrollRange)
        first = m_nScrollRange;
    if (first < 0)
        first = 0;
    const int32_t moved = first - m_nFirstDisplayed;
    m_nFirstDisplayed = first;
    if (m_nHilited >= 0) {
        m_nHilited += moved;
        if (m_nHilited >= GetItemCount())
            m_nHilited = GetItemCount() - 1;
    }
    RefreshRows();
}

// The point is relative to the window, so only the size of the bounds counts here.
bool IMenu::ContainsLocal(const UPoint& local) const
{
    return local.x >= 0 && local.y >= 0 && local.x < m_rBounds.Width() && local.y < m_rBounds.Height();
}

// Takes a point relative to this menu and moves the highlight to the item under it. Outside the
// rows, or on a disabled item, the highlight goes and an open submenu closes.
void IMenu::Track(const UPoint& pt)
{
    int32_t item = -1;
    if (m_rItems.Contains(pt) && m_nItemHeight > 0) {
        // With the rows starting at 5, a row height of 20 and the first item shown being 3, y = 47
        // gives row 42 / 20 = 2 and item 5.
        const int32_t row = (pt.y - m_rItems.top) / m_nItemHeight;
        const MenuItem* found = GetItem(m_nFirstDisplayed + row);
        if (found != nullptr && !(found->flags & MENU_ITEM_DISABLED)) {
            item = m_nFirstDisplayed + row;
            if (m_pHilite != nullptr) {
                m_pHilite->MoveTo(UPoint { m_rItems.left, m_rItems.top + row * m_nItemHeight });
                m_pHilite->Show(true);
            }
        }
    }
    if (item < 0) {
        CloseOpenSubmenu();
        m_nHilited = -1;
        if (m_pHilite != nullptr)
            m_pHilite->Show(false);
    } else if (item != m_nHilited) {
        for (int32_t n = 0; n < GetItemCount(); ++n) {
            IMenu* submenu = m_Data.items[static_cast<size_t>(n)].submenu;
            if (n != item && submenu != nullptr && submenu->m_bOpen)
                submenu->Close();
        }
        m_nHilited = item;
        if (m_Data.items[static_cast<size_t>(item)].submenu != nullptr)
            m_nSubmenuTime = Now();
    }
    RefreshRows();
}

// ---- events

bool IMenu::DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay, (void)inside, (void)shift, (void)ctrl;
    if (!m_bOpen)
        return false;
    // This menu is tracked first, which clears its highlight once the pointer has left it. The
    // mouse is captured here, so an ancestor under the pointer gets no move of its own and is
    // served through screen coordinates below.
    Track(pt);
    if (m_pParentMenu != nullptr && !ContainsLocal(pt)) {
        // Back over a menu this one hangs from: that menu follows the
        // pointer (and may close this one).
        const UPoint screen = { pt.x + m_rBounds.left, pt.y + m_rBounds.top };
        for (IMenu* menu = m_pParentMenu; menu != nullptr; menu = menu->m_pParentMenu) {
            if (menu->m_bOpen && menu->m_rBounds.Contains(screen)) {
                menu->Track(UPoint { screen.x - menu->m_rBounds.left, screen.y - menu->m_rBounds.top });
                break;
            }
        }
    }
    return true;
}

void IMenu::Dismiss()
{
    // The id and owners are taken before the chain closes, and nothing of the menu is read after
    // the callback. The id reported is that of the menu that was dismissed, not of its root.
    const int32_t id = m_Data.id;
    IControl* control = m_pOwningControl;
    IHandler* handler = m_pOwnerHandler;
    CloseChain();
    if (control != nullptr)
        control->DoMenuClose(id);
    else if (handler != nullptr)
        handler->DoMenuClose(id);
    else if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMenuClose(id);
}

bool IMenu::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // A key closes an open menu as a click beside it does and goes on to
    // the window beneath: a station key pressed with the chart's menu up
    // still changes station.
    if (!m_bOpen)
        return IWindow::DoKeyDown(key, shift, ctrl);
    // The top handler is read only after the menu has closed and unlinked itself. The comparison
    // with this keeps the key from coming straight back here.
    Dismiss();
    return g_pTopHandler != nullptr && g_pTopHandler != this ? g_pTopHandler->DoKeyDown(key, shift, ctrl)
                                                             : false;
}

void IMenu::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    (void)overlay, (void)button, (void)shift, (void)ctrl;
    if (!m_bOpen)
        return;
    if (!ContainsLocal(pt)) {
        const UPoint screen = { pt.x + m_rBounds.left, pt.y + m_rBounds.top };
        // A press over a menu this one hangs from is not a press outside: the menus stay open.
        // Only a press clear of the whole chain dismisses it.
        for (IMenu* menu = m_pParentMenu; menu != nullptr; menu = menu->m_pParentMenu) {
            if (menu->m_bOpen && menu->m_rBounds.Contains(screen)) {
                if (m_pOwningControl != nullptr)
                    m_pOwningControl->DoMenuClose(m_Data.id);
                return;
            }
        }
        Dismiss();
        return;
    }
    // SelectItem may already have closed the chain when this is a submenu; the second call then
    // finds the menus closed and does nothing.
    const int32_t item = m_nHilited;
    if (item >= 0)
        SelectItem(item);
    CloseChain();
}

// A press inside has closed the menu already, so this serves a button that went down elsewhere and
// is released over a row, as when one drag opens the menu and picks from it.
void IMenu::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    (void)overlay, (void)button, (void)shift, (void)ctrl;
    if (!m_bOpen || !ContainsLocal(pt) || m_nHilited < 0)
        return;
    SelectItem(m_nHilited);
    Close();
}

void IMenu::SelectItem(int32_t item)
{
    if (item < 0 || item >= GetItemCount())
        return;
    // An arrow row hides an item that was never shown to the user, so it cannot be picked.
    if (m_bOpen && IsArrowRow(item - m_nFirstDisplayed))
        return;
    if (m_Data.flags & MENU_CHECKABLE) {
        // In a mutex menu picking the checked item again leaves it checked; otherwise each pick
        // toggles the mark.
        if (m_Data.flags & MENU_MUTEX)
            SetItemCheck(item, true);
        else
            SetItemCheck(item, !(m_Data.items[static_cast<size_t>(item)].flags & MENU_ITEM_CHECKED));
    }
    IMenu* root = Root();
    // The flag is taken from the root, because submenus made by LinkSubmenus do not read it from
    // their own section.
    const bool force = (root->m_Data.flags & MENU_NOTIFY_ALWAYS) != 0;
    if (m_pParentMenu != nullptr) {
        const int32_t id = m_Data.id;
        CloseChain();
        if (root->m_pOwningControl != nullptr)
            root->m_pOwningControl->SetState(
                static_cast<int32_t>(static_cast<uint32_t>(id) * 256u + static_cast<uint32_t>(item)), force);
        else if (g_pTopHandler != nullptr)
            g_pTopHandler->DoMenuSelect(id, item);
    } else if (m_pOwningControl != nullptr) {
        m_pOwningControl->SetState(item, force);
    } else {
        IHandler* handler = m_pOwnerHandler != nullptr ? m_pOwnerHandler : g_pTopHandler;
        if (handler != nullptr)
            handler->DoMenuSelect(m_Data.id, item);
    }
}

void IMenu::DoUpdate()
{
    if (m_bOpen) {
        const uint32_t now = Now();
        const int32_t row = m_nHilited - m_nFirstDisplayed;
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFB to 5 it is 10.
        // Since Scroll keeps the highlight on its row, a pointer resting on an arrow row goes on
        // scrolling one item per interval until the end is reached.
        if (m_nHilited >= 0 && now - m_nLastScroll > MENU_SCROLL_TIME) {
            if (row == m_nDisplayedItems - 1 && m_nFirstDisplayed < m_nScrollRange) {
                Scroll(1);
                m_nLastScroll = now;
            } else if (row == 0 && m_nFirstDisplayed > 0) {
                Scroll(-1);
                m_nLastScroll = now;
            }
        }
        const MenuItem* item = GetItem(m_nHilited);
        if (item != nullptr && item->submenu != nullptr && !item->submenu->m_bOpen && m_nSubmenuTime != 0
            && now - m_nSubmenuTime > MENU_SUBMENU_TIME) {
            // Zero means that no opening is pending, so the submenu opens once per highlight and
            // not again at every update.
            m_nSubmenuTime = 0;
            // The row is worked out anew because the scroll above may have changed both values.
            // The submenu opens at this menu's right edge, level with the item: bounds top 100,
            // rows from 5, row 2 and height 20 give y = 145.
            const int32_t at = m_nHilited - m_nFirstDisplayed;
            item->submenu->Open(
                UPoint { m_rBounds.right, m_rBounds.top + m_rItems.top + at * m_nItemHeight });
        }
    }
    IHandler::DoUpdate();
}
