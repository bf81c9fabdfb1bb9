/*
 * Holds two text controls built from layout sections: a menu of clickable lines, and a single line
 * that steps through a list of texts. Each creates its text overlays in the constructor and enters
 * them both in its own list and in the compositor's. The menu follows the pointer with its
 * tracking and pressed flags and commits an item on button release; the cycle commits on button
 * down, through Turn. Both end in SetState followed by Actuate, so the new state is in place when
 * the action runs.
 */
#include "ui/IClickMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/ILayoutValues.h"
#include "ui/ITxtOvly.h"

namespace {

// A font by layout name, or the fallback when the name is missing or does
// not load.
int32_t FontOr(UProfile& profile, const char* section, const char* key, int32_t fallback)
{
    char name[PROFILE_VALUE_LENGTH];
    // Without an engine nothing can be loaded, so the fallback also covers that case. A negative
    // handle from LoadFont counts as a failure.
    if (!profile.GetString(section, key, name, "", sizeof(name)) || g_pEngine == nullptr)
        return fallback;
    const int32_t font = g_pEngine->LoadFont(name);
    return font >= 0 ? font : fallback;
}

} // namespace

// ---- the click menu

IClickMenu::IClickMenu(UProfile& profile, const char* section, int32_t id)
    : IControl(profile, section)
{
    m_nId = id;
    // Items without an action keep an empty string.
    std::memset(m_asActions, 0, sizeof(m_asActions));
    m_nState = -1;
    GetLayoutPoint(profile, section, "Location", &m_ptLocation);
    m_nFont = FontOr(profile, section, "Font", g_nDefaultFont);
    char name[PROFILE_VALUE_LENGTH];
    // The fallbacks differ: with no HiliteFont key the default font is used, but a font that is
    // named and does not load gives the menu's normal font.
    m_nHiliteFont = profile.GetString(section, "HiliteFont", name, "", sizeof(name))
        ? FontOr(profile, section, "HiliteFont", m_nFont)
        : g_nDefaultFont;
    // The spacing has three levels: the default font's leading, then the section's Leading, then a
    // LeadingN for the gap under item N alone.
    int leading = g_pEngine != nullptr ? g_pEngine->GetFontLeading(g_nDefaultFont) : 0;
    GetLayoutInt(profile, section, "Leading", &leading, leading);
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    m_cItem = UColor(0u);
    m_cHilite = UColor(0u);
    profile.GetColor(section, "ItemColor", &m_cItem);
    profile.GetColor(section, "ItemHiColor", &m_cHilite);
    UColor shadow;
    const bool hasShadow = profile.GetColor(section, "ShadowColor", &shadow);
    UPoint shadowOffset = { 1, 1 };
    if (hasShadow)
        GetLayoutPoint(profile, section, "ShadowOffset", &shadowOffset);
    // The height comes from the normal font, so lines keep their places when one of them switches
    // to the hilite font.
    const int32_t fontHeight = g_pEngine != nullptr ? g_pEngine->GetFontHeight(m_nFont) : 0;
    int32_t y = m_ptLocation.y;
    char key[32];
    char text[PROFILE_VALUE_LENGTH];
    // Numbering starts at 1 and the first missing ItemN ends the list: with Item1, Item2 and Item4
    // the menu has two lines.
    for (int32_t n = 1; n <= CLICKMENU_ITEMS_MAX; ++n) {
        std::snprintf(key, sizeof(key), "Item%d", n);
        if (!profile.GetString(section, key, text, "", sizeof(text)))
            break;
        std::snprintf(key, sizeof(key), "Action%d", n);
        char action[PROFILE_VALUE_LENGTH];
        profile.GetString(section, key, action, "", sizeof(action));
        // Actions keep 31 characters.
        const size_t length = std::min<size_t>(std::strlen(action), CONTROL_ACTION_LENGTH - 1);
        std::memcpy(m_asActions[n - 1], action, length);
        m_asActions[n - 1][length] = '\0';
        int gap = leading;
        std::snprintf(key, sizeof(key), "Leading%d", n);
        GetLayoutInt(profile, section, key, &gap, leading);
        ITxtOvly* item
            = new ITxtOvly(UPoint { m_ptLocation.x, y }, text, m_nFont, m_cItem, priority, this, 0, 0, 10000);
        // The overlay's id is the zero-based index into m_asActions; ItemOf and GetItem depend on
        // this match.
        item->SetId(n - 1);
        if (hasShadow)
            item->SetShadow(shadowOffset, shadow);
        AddOverlay(item);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(item);
        item->Show(true);
        ++m_nCount;
        // With a start of 100, a font height of 12 and a leading of 4, the second line lies at
        // 116; a Leading2 of 20 puts the third at 148. The sum is made in 64 bits so that extreme
        // layout values reach the clamp without overflowing.
        y = ClampLayoutValue(static_cast<int64_t>(y) + gap + fontHeight);
    }
}

IClickMenu::~IClickMenu()
{
    DeleteOverlays();
}

ITxtOvly* IClickMenu::GetItem(int32_t index) const
{
    // An index of -1 gives null, so Hilite and Unhilite can pass m_nHilited without testing
    // whether a line is lit.
    if (index < 0 || index >= m_nCount)
        return nullptr;
    // The cast holds because the constructor adds only ITxtOvly objects to this list.
    return static_cast<ITxtOvly*>(FindOverlay(index));
}

const char* IClickMenu::GetItemAction(int32_t index) const
{
    return index >= 0 && index < m_nCount ? m_asActions[index] : "";
}

// Ids are unique only within one menu, so the owner is compared first; another control's overlay
// with id 0 would otherwise pass for the first item.
int32_t IClickMenu::ItemOf(IOverlay* overlay) const
{
    if (overlay == nullptr || overlay->m_pOwner != this)
        return -1;
    const int32_t index = overlay->GetId();
    return index >= 0 && index < m_nCount ? index : -1;
}

void IClickMenu::Unhilite()
{
    if (ITxtOvly* previous = GetItem(m_nHilited)) {
        previous->SetFont(m_nFont);
        previous->SetColor(m_cItem);
    }
    m_nHilited = -1;
}

// The old line gets its normal look back before the new one is lit, so two lines are not lit
// together. Callers pass an index already checked by ItemOf.
void IClickMenu::Hilite(int32_t index)
{
    if (ITxtOvly* previous = GetItem(m_nHilited)) {
        previous->SetFont(m_nFont);
        previous->SetColor(m_cItem);
    }
    if (ITxtOvly* item = GetItem(index)) {
        item->SetFont(m_nHiliteFont);
        item->SetColor(m_cHilite);
        m_nHilited = index;
    }
}

bool IClickMenu::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    return IControl::DoKeyDown(key, shift, ctrl);
}

// Works in two modes and returns true only if something changed. With the button held, the pressed
// flag follows the pointer off and back onto an item and each change is reported. Otherwise it is
// plain hovering, which lights a line without a report.
bool IClickMenu::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    const int32_t index = ItemOf(overlay);
    if (!IsShown() || !IsEnabled() || index < 0)
        return false;
    if (m_nFlags & CLICKMENU_TRACKING) {
        const bool pressed = (m_nFlags & CLICKMENU_PRESSED) != 0;
        if (!inside && pressed) {
            m_nFlags &= ~(CLICKMENU_PRESSED | CONTROL_HILITED);
            Unhilite();
            NotifyChange();
            return true;
        }
        if (inside && !pressed) {
            m_nFlags |= CLICKMENU_PRESSED | CONTROL_HILITED;
            Hilite(index);
            NotifyChange();
            return true;
        }
        return false;
    }
    // The mouse is captured for the hovered line from the moment it lights up, and released when
    // the pointer leaves it. A second line is not lit while one still is, so the leave must come
    // before the next enter.
    if (inside && m_nHilited < 0) {
        m_nFlags |= CONTROL_HILITED;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->CaptureMouse(overlay);
        Hilite(index);
        return true;
    }
    if (!inside && m_nHilited == index) {
        m_nFlags &= ~CONTROL_HILITED;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->ReleaseCapture();
        Unhilite();
        return true;
    }
    return false;
}

void IClickMenu::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    const int32_t index = ItemOf(overlay);
    if (!IsShown() || !IsEnabled() || index < 0)
        return;
    SetFocus(true);
    // Tracking lasts until the release, while the pressed flag comes and goes with the pointer.
    // Keeping them apart is what lets a drag off the item and back still count as a click.
    m_nFlags |= CLICKMENU_PRESSED | CLICKMENU_TRACKING;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    NotifyChange();
}

void IClickMenu::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (!IsShown() || !IsEnabled() || !(m_nFlags & CLICKMENU_TRACKING))
        return;
    // The pressed flag is saved, then both flags and the capture are dropped before any early
    // return, so a release off the item ends the drag and chooses nothing.
    const bool pressed = (m_nFlags & CLICKMENU_PRESSED) != 0;
    m_nFlags &= ~(CLICKMENU_PRESSED | CLICKMENU_TRACKING);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    const int32_t index = ItemOf(overlay);
    if (!pressed || index < 0)
        return;
    // State and action are both stored before Actuate runs. Choosing Item3 sets state 2 and the
    // text of Action3.
    SetState(index, false);
    SetAction(m_asActions[index]);
    Actuate();
}

IControl* IClickMenu::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    int id = 0;
    // The constructor takes the id as an argument, so it is read here; a section without one gives
    // 0.
    GetLayoutInt(profile, section, "ID", &id, 0);
    IClickMenu* menu = new IClickMenu(profile, section, id);
    dialog->AddControl(menu);
    dialog->ReadNumberedKeyCmd(profile, section);
    return menu;
}

// ---- the text cycle

ITextCycle::ITextCycle(UProfile& profile, const char* section, int32_t id)
    : IControl(profile, section)
{
    m_nId = id;
    m_cEnabled = UColor(0u);
    m_cDisabled = UColor(0u);
    UPoint location;
    // Without a Location, or without items further down, the constructor leaves m_pText and
    // m_pSelect null. The other methods test m_pText for this case.
    if (!GetLayoutPoint(profile, section, "Location", &location))
        return;
    char key[32];
    char text[PROFILE_VALUE_LENGTH];
    // As in the menu, the first missing number ends the list, but here no fixed limit applies.
    for (int n = 1;; ++n) {
        std::snprintf(key, sizeof(key), "Item%d", n);
        if (!profile.GetString(section, key, text, "", sizeof(text)))
            break;
        m_Items.Add(text);
    }
    if (m_Items.GetCount() == 0)
        return;
    const int32_t font = FontOr(profile, section, "Font", g_nDefaultFont);
    profile.GetColor(section, "Color", &m_cEnabled);
    profile.GetColor(section, "Disabled", &m_cDisabled);
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    // Centred is the default and also the answer to an unknown word; only LEFT and RIGHT change
    // it.
    uint32_t justify = TEXT_JUSTIFY_CENTER;
    if (profile.GetString(section, "Justify", text, "CENTER", sizeof(text))) {
        if (strcasecmp(text, "LEFT") == 0)
            justify = 0;
        else if (strcasecmp(text, "RIGHT") == 0)
            justify = TEXT_JUSTIFY_RIGHT;
    }
    m_pText
        = new ITxtOvly(location, m_Items.GetString(0), font, m_cEnabled, priority, this, 0, justify, 10000);
    // A plain overlay of the same size as the text, one priority step above it. DoStateChange
    // keeps the two the same size.
    m_pSelect = new IOverlay(m_pText->Bounds(), priority + 1, this, true);
    for (IOverlay* overlay : { static_cast<IOverlay*>(m_pText), m_pSelect }) {
        AddOverlay(overlay);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(overlay);
        overlay->Show(true);
    }
}

ITextCycle::~ITextCycle()
{
    DeleteOverlays();
    m_pText = nullptr;
    m_pSelect = nullptr;
}

// Stepping past either end lands on the opposite end: with three items, 2 + 1 gives 0 and 0 - 1
// gives 2. It jumps to the end instead of taking a remainder, so larger steps would not carry
// over. A disabled or empty cycle does nothing.
void ITextCycle::Turn(int32_t by)
{
    const int32_t count = m_Items.GetCount();
    if (m_pText == nullptr || !IsEnabled() || count <= 0)
        return;
    int32_t next = m_nState + by;
    if (next >= count)
        next = 0;
    else if (next < 0)
        next = count - 1;
    SetState(next, false);
    Actuate();
}

void ITextCycle::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    Turn(1);
}

void ITextCycle::DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    Turn(-1);
}

void ITextCycle::DoStateChange(int32_t state)
{
    // A state from outside beyond the list shows nothing new.
    if (m_pText == nullptr || state < 0 || state >= m_Items.GetCount())
        return;
    m_pText->SetText(m_Items.GetString(state));
    // Set after the text, because the bounds are read from the overlay that has just changed.
    // m_pSelect needs no test of its own, as it is created together with m_pText.
    m_pSelect->SetBounds(m_pText->Bounds());
}

void ITextCycle::DoEnable(bool enabled)
{
    if (m_pText != nullptr)
        m_pText->SetColor(enabled ? m_cEnabled : m_cDisabled);
}

IControl* ITextCycle::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    int id = 0;
    GetLayoutInt(profile, section, "ID", &id, 0);
    // A cycle that found no place or items is still handed to the dialog; it has no overlays and
    // ignores clicks.
    ITextCycle* cycle = new ITextCycle(profile, section, id);
    dialog->AddControl(cycle);
    return cycle;
}
