/*
 * Drives a button whose state is the index of an item in a pop-up menu. A click opens the menu at
 * m_ptMenu, and DoStateChange checks the chosen item if the menu is checkable, copies its text to
 * the caption and tells the linked controls. In the other direction, link receivers copy the
 * menu's texts, edit the copy and set it back, all inside Linked. The menu is found by id through
 * GetMenu, so a menu that is gone shows up as null and not as a stale pointer.
 */
#include "ui/IPopupMenu.h"

#include <cstring>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IHandler.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/IMenu.h"
#include "ui/ITxtOvly.h"

IPopupMenu::IPopupMenu(UProfile& profile, const char* section, bool show)
    : ITextButton(profile, section, show, nullptr)
{
    int id = -1;
    GetLayoutInt(profile, section, "MenuID", &id, -1);
    bool up = false;
    profile.GetBool(section, "MenuUp", &up, false);
    profile.GetBool(section, "StaticText", &m_bStaticText, false);
    bool initFromMenu = false;
    if (!m_bStaticText)
        profile.GetBool(section, "InitFromMenu", &initFromMenu, false);
    // SetMenu also fills m_pMenu, which the caption test below needs. If the menu is not found
    // yet, the caption keeps its own text until AttachMenu or a state change sets it.
    SetMenu(id, up);
    if (initFromMenu && m_pMenu != nullptr && m_pText != nullptr && m_nState >= 0
        && m_nState < m_pMenu->GetItemCount()) {
        char text[MENU_ITEM_TEXT_LENGTH];
        m_pMenu->GetItemText(m_nState, text);
        SetText(text);
    }
}

IPopupMenu::~IPopupMenu()
{
    // The menu is looked up again because the pointer kept in m_pMenu may be out of date by now.
    if (IMenu* menu = GetMenu())
        delete menu;
    m_pMenu = nullptr;
}

IMenu* IPopupMenu::GetMenu()
{
    m_pMenu = m_nMenuId != -1 ? IMenu::Find(m_nMenuId) : nullptr;
    return m_pMenu;
}

void IPopupMenu::SetMenu(int32_t menuId, bool up)
{
    if (m_pMain != nullptr)
        m_ptMenu = UPoint { m_pMain->m_rBounds.left, m_pMain->m_rBounds.bottom };
    m_nMenuId = menuId;
    IMenu* menu = GetMenu();
    // The menu's height is used only after Layout succeeds; failing that, the menu opens below.
    // For a button from 300 to 320 and a menu 80 high, it opens at 220 when up and at 320
    // otherwise.
    if (up && menu != nullptr && m_pMain != nullptr && menu->Layout())
        m_ptMenu = UPoint { m_pMain->m_rBounds.left, m_pMain->m_rBounds.top - menu->m_rSize.Height() };
}

void IPopupMenu::AttachMenu()
{
    IMenu* menu = GetMenu();
    if (menu == nullptr)
        return;
    menu->SetOwningControl(this);
    // The menu may have fewer items than the stored state expects; the first item is taken then.
    if (m_nState >= menu->GetItemCount())
        m_nState = 0;
    char text[MENU_ITEM_TEXT_LENGTH];
    menu->GetItemText(m_nState, text);
    if (menu->m_Data.flags & MENU_CHECKABLE)
        menu->SetItemCheck(m_nState, true);
    if (!m_bStaticText)
        SetText(text);
    NotifyState();
}

void IPopupMenu::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (!IsShown() || !IsEnabled() || m_nMenuId == -1)
        return;
    IMenu* menu = GetMenu();
    if (menu == nullptr)
        return;
    SetFocus(true);
    m_nFlags &= ~CONTROL_HILITED;
    UpdateImage();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    // The conversion works on a copy, so m_ptMenu keeps the button's own coordinates and does not
    // drift with each opening.
    UPoint at = m_ptMenu;
    if (pMyHandler != nullptr)
        pMyHandler->ClientToScreen(at);
    menu->SetOwningControl(this);
    menu->Open(at);
    NotifyChange();
}

void IPopupMenu::DoMenuClose(int32_t menu)
{
    // The closing of another menu leaves the button's flags alone and goes straight to the base.
    if (menu == m_nMenuId) {
        m_nFlags &= ~(BUTTON_CAPTURED | BUTTON_PRESSED);
        NotifyChange();
    }
    IControl::DoMenuClose(menu);
}

void IPopupMenu::DoStateChange(int32_t state)
{
    // Without a menu there is no item text, so nothing is actuated and no link is told.
    IMenu* menu = GetMenu();
    if (menu == nullptr)
        return;
    menu->SetOwningControl(this);
    char text[MENU_ITEM_TEXT_LENGTH];
    menu->GetItemText(state, text);
    if (menu->m_Data.flags & MENU_CHECKABLE)
        menu->SetItemCheck(state, true);
    if (!m_bStaticText)
        SetText(text);
    NotifyActuate();
    LinkChange(this, text, state);
}

void IPopupMenu::ClearValue()
{
    DoStateChange(0);
}

void IPopupMenu::ClearContent()
{
    if (IMenu* menu = GetMenu()) {
        // Two blank items are needed because states 1 and 0 are both visited below; the button
        // ends on a blank item 0.
        UStringList empty;
        empty.Add("");
        empty.Add("");
        menu->SetItems(empty);
    }
    SetState(1, false);
    SetState(0, false);
}

template <typename F> void IPopupMenu::Linked(int32_t index, F&& action)
{
    // While the flag is down, a change that comes back from a linked control returns here at once,
    // so two linked controls cannot call each other forever.
    if (!m_bLinkEnabled)
        return;
    m_bLinkEnabled = false;
    IMenu* menu = GetMenu();
    if (menu != nullptr) {
        char text[MENU_ITEM_TEXT_LENGTH];
        // The text is saved before the action runs, so after a deletion m_pSavedText still holds
        // the removed item's text.
        menu->GetItemText(index, text);
        delete[] m_pSavedText;
        m_pSavedText = new char[std::strlen(text) + 1];
        std::strcpy(m_pSavedText, text);
    }
    // An index of -1 leaves the last link index as it was.
    if (index != -1)
        m_nLinkIndex = index;
    // The action also runs when there is no menu, so each one must test for null before using it.
    action(menu);
    m_bLinkEnabled = true;
}

void IPopupMenu::OnLinkInsert(IControl* source, const char* text, int32_t index)
{
    (void)source;
    Linked(index, [&](IMenu* menu) {
        if (menu == nullptr || text == nullptr)
            return;
        UStringList texts;
        menu->GetItemTexts(texts);
        texts.Add(text);
        menu->SetItems(texts);
    });
}

void IPopupMenu::OnLinkChange(IControl* source, const char* text, int32_t index)
{
    // The kind of change is the source's last link operation.
    const int32_t code = source != nullptr ? source->m_nLastLinkOp : 0;
    Linked(index, [&](IMenu* menu) {
        // Codes 1 and 3 just select the item. Code 2 first replaces its text, so that the
        // selection reads the new one. With any other code, such as the 0 of a null source, the
        // button's state and menu stay as they are.
        if (code == 1 || code == 3) {
            SetState(index, false);
        } else if (code == 2 && menu != nullptr) {
            // An index outside the menu skips the text change, but the state is still set below.
            if (index >= 0 && index < menu->GetItemCount()) {
                UStringList texts;
                menu->GetItemTexts(texts);
                texts.Set(index, text != nullptr ? text : "");
                menu->SetItems(texts);
            }
            SetState(index, false);
        }
    });
}

void IPopupMenu::OnLinkDelete(IControl* source, int32_t index)
{
    (void)source;
    Linked(index, [&](IMenu* menu) {
        if (menu == nullptr)
            return;
        UStringList texts;
        menu->GetItemTexts(texts);
        texts.Remove(index);
        menu->SetItems(texts);
    });
}

IControl* IPopupMenu::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IPopupMenu* button = new IPopupMenu(profile, section, true);
    dialog->AddControl(button);
    if (button->GetFocusOverlay() != nullptr)
        button->GetFocusOverlay()->Show(false);
    // The dialog is given just the button's id here, so the button has to be added to it first.
    dialog->InitControlState(profile, section, button->GetId());
    return button;
}

const char* IPopupMenu::GetText() const
{
    if (m_pText == nullptr)
        FatalError(0, "m_pTextOverlay == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_pText->GetText();
}
