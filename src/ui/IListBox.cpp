/*
 * Shows a scrolling, selectable list of rows in columns. A layout section is read into a
 * description, from which a fixed grid of overlays is built, one per column and visible slot;
 * scrolling never moves them, it only changes which row each slot draws, row being m_nTopRow +
 * slot. Most changes to the items end in Refresh, which recounts the rows, goes back to the top
 * and redraws. The scroll bar is a child control whose state comes back through DoChildState to
 * ScrollTo. The selected row is the control's state, -1 for none, and DoStateChange places the
 * highlight for it.
 */
#include "ui/IListBox.h"
#include "ui/ILayoutValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

// Without an engine this gives 0, and so do the leading and the text width; a row height of 0 then
// makes CreateRows build no rows.
int32_t FontHeight(int32_t font)
{
    return g_pEngine != nullptr ? g_pEngine->GetFontHeight(font) : 0;
}

int32_t FontLeading(int32_t font)
{
    return g_pEngine != nullptr ? g_pEngine->GetFontLeading(font) : 0;
}

int32_t TextWidth(const char* text, int32_t font)
{
    return g_pEngine != nullptr && text != nullptr ? g_pEngine->GetTextWidth(text, font) : 0;
}

// The overlay is registered with the compositor, if there is one, and with its owner, whose
// overlay list the destructor empties through DeleteOverlays. Visibility is set last, once both
// know it.
void AddToScreen(IControl* owner, IOverlay* overlay, bool show)
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(overlay);
    owner->AddOverlay(overlay);
    overlay->Show(show);
}

} // namespace

// ---- the description

void IListBox::ReadDesc(UProfile& profile, const char* section, ListBoxDesc& out)
{
    out.font = g_nDefaultFont;
    // These defaults are set before the early return below, so that a section of no width still
    // leaves a usable font, row height and colours.
    out.itemHeight = FontHeight(out.font) + FontLeading(out.font);
    out.textSelectColor = out.textDisableColor = out.textColor;
    // Without Bounds the rectangle comes from a corner and a size: Location 10,20 with Size 100,50
    // gives 10,20 to 110,70. Both points are already clamped, so the sums cannot overflow.
    if (!GetLayoutRect(profile, section, "Bounds", &out.bounds, 1.0f)) {
        UPoint location = { 0, 0 }, size = { 0, 0 };
        GetLayoutPoint(profile, section, "Location", &location);
        GetLayoutPoint(profile, section, "Size", &size);
        out.bounds.Set(location.x, location.y, location.x + size.x, location.y + size.y);
    }
    // A list of no width is an empty area; everything else keeps its default.
    if (out.bounds.Width() == 0)
        return;
    GetLayoutInt(profile, section, "ID", &out.id, 0);
    GetLayoutInt(profile, section, "Priority", &out.priority, 0);
    profile.GetBool(section, "Transparent", &out.transparent, false);
    ScrollBarTemplate& s = out.scroll;
    s.transparent = out.transparent;
    out.hasImage
        = IButton::ReadStateImage(profile, section, nullptr, out.transparent, s.texture, nullptr, nullptr);
    // The scroll bar's keys are read only when the section has a state image; without one Create
    // makes no scroll bar, and the list cannot scroll.
    if (out.hasImage) {
        s.orientation = 1;
        s.hasBackground = true;
        GetLayoutRect(profile, section, "Scroll", &s.backgroundUV, 1.0f);
        profile.GetColor(section, "ScrollColor", &s.color);
        if (!GetLayoutRect(profile, section, "ScrollBounds", &s.bounds, 1.0f)) {
            UPoint location = { 0, 0 }, size = { 0, 0 };
            GetLayoutPoint(profile, section, "ScrollLocation", &location);
            GetLayoutPoint(profile, section, "ScrollSize", &size);
            s.bounds.Set(location.x, location.y, location.x + size.x, location.y + size.y);
        }
        GetLayoutRect(profile, section, "Thumb", &s.thumbUV, 1.0f);
        profile.GetColor(section, "ThumbColor", &s.thumbColor);
        profile.GetBool(section, "ThumbTransparent", &s.thumbTransparent, false);
        GetLayoutInt(profile, section, "ThumbWidth", &s.thumbWidth, 16);
        GetLayoutInt(profile, section, "ThumbHeight", &s.thumbHeight, 16);
        // IScrollBar::ReadButtons is handed the same template, so the thumb size read above is
        // saved and put back, whatever that call leaves in the two fields.
        const int32_t thumbWidth = s.thumbWidth, thumbHeight = s.thumbHeight;
        IScrollBar::ReadButtons(profile, section, s);
        s.thumbWidth = thumbWidth;
        s.thumbHeight = thumbHeight;
    }
    profile.GetBool(section, "HideScroll", &out.hideScroll, true);
    char text[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Font", text, "", sizeof(text)))
        out.font = LoadLayoutFont(text);
    // Must follow the reading of Font, because the smallest row height depends on the font finally
    // chosen.
    const int32_t natural = FontHeight(out.font) + FontLeading(out.font);
    int height = natural;
    GetLayoutInt(profile, section, "ItemHeight", &height, natural);
    // ItemHeight can only make rows taller: with a natural height of 14, a value of 10 still gives
    // 14 and a value of 20 gives 20.
    out.itemHeight = height > natural ? height : natural;
    profile.GetColor(section, "TextColor", &out.textColor);
    // Repeated after TextColor is read, so that the selected and disabled colours follow the new
    // text colour unless their own keys replace them.
    out.textSelectColor = out.textDisableColor = out.textColor;
    profile.GetColor(section, "TextSelectColor", &out.textSelectColor);
    profile.GetColor(section, "TextDisableColor", &out.textDisableColor);
    if (profile.GetString(section, "TextJustify", text, "", sizeof(text))) {
        if (strcasecmp(text, "RIGHT") == 0)
            out.justify = TEXT_JUSTIFY_RIGHT;
        else if (strcasecmp(text, "CENTER") == 0)
            out.justify = TEXT_JUSTIFY_CENTER;
    }
    profile.GetBool(section, "NotifyAlways", &out.notifyAlways, false);
    if (profile.GetColor(section, "ShadowColor", &out.shadowColor)) {
        out.shadow = true;
        GetLayoutPoint(profile, section, "ShadowOffset", &out.shadowOffset);
    }
    if (profile.GetString(section, "SelectStyle", text, "", sizeof(text))) {
        static const struct
        {
            const char* word;
            int32_t style;
        } styles[] = { { "FILL", LIST_SELECT_FILL }, { "OUTLINE", LIST_SELECT_OUTLINE },
            { "UNDERLINE", LIST_SELECT_UNDERLINE }, { "TEXT", LIST_SELECT_TEXT } };
        // A word that is not in the table matches nothing and leaves the description's default
        // style.
        for (const auto& s : styles)
            if (strcasecmp(text, s.word) == 0)
                out.selectStyle = s.style;
    }
    profile.GetColor(section, "SelectColor", &out.selectColor);
    if (profile.GetString(section, "BackgroundImage", text, "", sizeof(text)))
        out.background = IButton::LoadSharedImage(text, INTERFACE, 0);
    out.hasSunburst = profile.GetColor(section, "SunburstColor", &out.sunburstColor);
    out.hasBackgroundColor = profile.GetColor(section, "BackgroundColor", &out.backgroundColor);
    out.hasOutline = profile.GetColor(section, "OutlineColor", &out.outlineColor);
    if (profile.GetString(section, "ListType", text, "", sizeof(text))) {
        if (strcasecmp(text, "DISPLAY_FILES_FROM_FOLDER") == 0)
            out.listType = LIST_DISPLAY_FILES_FROM_FOLDER;
        else if (strcasecmp(text, "DISPLAY_TEXT_FROM_FILE") == 0)
            out.listType = LIST_DISPLAY_TEXT_FROM_FILE;
    }
    profile.GetBool(section, "Margins", &out.margins, true);
    // The width of a column that the layout does not size: for bounds 200 wide it is 198 with
    // margins and 200 without.
    const int32_t defaultWidth = out.bounds.Width() - (out.margins ? 2 : 0);
    out.columnCount = 1;
    out.columnWidth[0] = defaultWidth;
    // Keys count from 1 while the arrays count from 0, so Col1Width fills entry 0. Reading stops
    // at the first missing width: with Col1Width and Col3Width but no Col2Width, the list has one
    // column. With no width at all, the single default column set above remains.
    for (int32_t n = 0;; ++n) {
        char key[32];
        std::snprintf(key, sizeof(key), "Col%dWidth", n + 1);
        // The arrays are full at this point, so the next key is only looked up for the log message
        // and nothing is stored.
        if (n == LIST_COLUMN_MAX) {
            if (profile.GetString(section, key, text, "", sizeof(text)))
                LogPrintf("List box %d: columns past %d left out\n", out.id, LIST_COLUMN_MAX);
            break;
        }
        int width = defaultWidth;
        if (!GetLayoutInt(profile, section, key, &width, defaultWidth))
            break;
        out.columnCount = n + 1;
        out.columnWidth[n] = width;
        std::snprintf(key, sizeof(key), "Col%dType", n + 1);
        out.columnType[n] = LIST_COL_TEXT;
        if (profile.GetString(section, key, text, "", sizeof(text))) {
            if (strcasecmp(text, "TEXTPROC") == 0)
                out.columnType[n] = LIST_COL_TEXTPROC;
            else if (strcasecmp(text, "IMAGEPROC") == 0)
                out.columnType[n] = LIST_COL_IMAGEPROC;
            else if (strcasecmp(text, "IMAGE") == 0)
                out.columnType[n] = LIST_COL_IMAGE;
        }
        // Only picture columns have a transparency key; for text columns the description's default
        // stays.
        if (out.columnType[n] == LIST_COL_IMAGE || out.columnType[n] == LIST_COL_IMAGEPROC) {
            std::snprintf(key, sizeof(key), "Col%dTransparent", n + 1);
            profile.GetBool(section, key, &out.columnTransparent[n], false);
        }
    }
    out.hasBevel = IBevel::ReadBevel(profile, section, out.bevelColors, out.bevelBounds);
}

// ---- building

IListBox::IListBox(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    ListBoxDesc desc;
    ReadDesc(profile, section, desc);
    Create(desc, show);
}

// Prompts go first, because clearing them may still call the dialog through the handler. The item
// lists belong to the columns and are freed here, whereas the scroll bar was handed over with
// AddChild, so its pointer is only reset and not deleted again.
IListBox::~IListBox()
{
    ClearPrompts();
    for (ListColumn& column : m_aListColumns) {
        delete column.m_pTextList;
        delete column.m_pImageList;
        column.m_pTextList = nullptr;
        column.m_pImageList = nullptr;
    }
    // Overlays and the scroll bar go with the control base.
    DeleteOverlays();
    DeleteChildren();
    m_pScrollBar = nullptr;
}

// Copies the description into the control, then makes the parts in steps of priority: the
// background at the list's own, the selection and scroll bar at +1, the bevel at +2 and the cells
// at +3. The rows come last, since they need the text area, the columns and the scroll bar.
void IListBox::Create(const ListBoxDesc& desc, bool show)
{
    m_nId = desc.id;
    m_nTopRow = 0;
    m_nRowCnt = 0;
    m_nState = -1;
    m_nSelectStyle = desc.selectStyle;
    m_nFont = desc.font;
    m_cText = desc.textColor;
    m_cTextSelect = desc.textSelectColor;
    m_cTextDisable = desc.textDisableColor;
    m_bShadow = desc.shadow;
    m_ptShadow = desc.shadowOffset;
    m_cShadow = desc.shadowColor;
    m_nListType = desc.listType;
    m_nJustify = desc.justify;
    m_bHideScroll = desc.hideScroll;
    if (show)
        m_nFlags |= CONTROL_SHOWN;

    // With a bevel the background fills the bevel's rectangle, while the list itself still reports
    // and measures by its own bounds.
    const URect background = desc.hasBevel ? desc.bevelBounds : desc.bounds;
    m_rWhole = desc.bounds;
    m_rText = desc.bounds;
    if (desc.margins)
        m_rText.right += 2;
    m_rText.Deflate(1, 1);

    // The first kind present wins: picture, sunburst, plain colour, outline alone. If there is
    // none, a bare overlay is still made, so that m_pElemBackground exists for DoLButtonDown and
    // DoMouseOver to compare against.
    if (desc.background) {
        const UColor white(255, 255, 255, 255);
        m_pElemBackground
            = new IImgOvly(background, desc.background.Get(), desc.priority, false, &white, this, 0, 0, 1, 1);
    } else if (desc.hasSunburst) {
        m_pElemBackground = new IRect(background, desc.backgroundColor, desc.outlineColor, desc.sunburstColor,
            desc.priority, desc.hasOutline, this);
    } else if (desc.hasBackgroundColor) {
        m_pElemBackground = desc.hasOutline
            ? new IRect(background, desc.backgroundColor, desc.outlineColor, desc.priority, this)
            : new IRect(background, desc.backgroundColor, desc.priority, false, this);
    } else if (desc.hasOutline) {
        m_pElemBackground = new IRect(background, desc.outlineColor, desc.priority, true, this);
    } else {
        m_pElemBackground = new IOverlay(background, desc.priority, this, true);
    }
    AddToScreen(this, m_pElemBackground, show);
    if (desc.hasBevel) {
        m_pElemBevel = new IBevel(desc.bevelBounds, desc.bevelColors, desc.priority + 2, this, true);
        AddToScreen(this, m_pElemBevel, true);
    }
    if (desc.notifyAlways)
        m_nFlags |= LIST_NOTIFY_ALWAYS;

    // The scroll bar's id is the list's id times 256, so list 5 has bar 1280; DoChildState
    // recognises the bar by it. The shift is done unsigned because shifting a negative or large
    // signed value could overflow.
    m_nScrollBarId = static_cast<int32_t>(static_cast<uint32_t>(desc.id) << 8);
    if (desc.hasImage) {
        ScrollBarTemplate tmpl = desc.scroll;
        tmpl.id = m_nScrollBarId;
        tmpl.priority = desc.priority + 1;
        m_pScrollBar = new IScrollBar(tmpl, show && !desc.hideScroll);
        AddChild(m_pScrollBar);
        if (desc.hideScroll)
            m_pScrollBar->Show(false);
        // The range stays 0 to 0 until Refresh finds more rows than slots.
        m_pScrollBar->SetMin(0);
        m_pScrollBar->SetMax(0);
    }
    m_nListColumnCnt = desc.columnCount;
    for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
        m_aListColumns[c].m_eType = desc.columnType[c];
        m_aListColumns[c].m_nWidth = desc.columnWidth[c];
        m_aListColumns[c].m_nPriority = desc.priority + 3;
        m_aListColumns[c].m_bTransparent = desc.columnTransparent[c];
    }
    CreateRows(desc, show);
}

// Works out how many whole rows fit, centres them and makes the selection bar and the cells. It
// needs m_rText, the columns and the scroll bar from Create.
void IListBox::CreateRows(const ListBoxDesc& desc, bool show)
{
    m_nItemHeight = desc.itemHeight;
    // Rounds down to whole rows: a text area 100 high with rows of 14 gives 7 slots. A height of 0
    // is kept away from the division.
    m_nListOverlayCnt = m_nItemHeight > 0 ? m_rText.Height() / m_nItemHeight : 0;
    if (m_pScrollBar != nullptr)
        m_pScrollBar->SetPageMode(m_nListOverlayCnt);
    // A layout whose rows cannot fit one text line makes an empty list
    // that the dialog leaves out.
    if (m_nListOverlayCnt <= 0) {
        LogPrintf("List box %d: no row of height %d fits, not made\n", m_nId, m_nItemHeight);
        return;
    }
    // Each column has room for LIST_ROW_SLOT_MAX overlays, so the count must be cut before
    // MakeSlot indexes that array.
    if (m_nListOverlayCnt > LIST_ROW_SLOT_MAX) {
        LogPrintf("List box %d: %d rows fit, %d shown\n", m_nId, m_nListOverlayCnt, LIST_ROW_SLOT_MAX);
        m_nListOverlayCnt = LIST_ROW_SLOT_MAX;
    }
    // Splits the spare height above and below: 7 rows of 14 take 98 of 100, so the text area moves
    // down by 1. The selection bar and the cells are placed from it, so this must come before
    // them.
    m_rText.Offset(0, (m_rText.Height() - m_nListOverlayCnt * m_nItemHeight) / 2);

    if (m_nSelectStyle != LIST_SELECT_NONE) {
        URect row = { m_rText.left, m_rText.top, m_rText.right, m_rText.top + m_nItemHeight };
        // An underline is a strip two pixels high along the bottom of the row.
        if (m_nSelectStyle == LIST_SELECT_UNDERLINE)
            row.top = row.bottom - 2;
        m_pElemSelect = new IRect(
            row, desc.selectColor, desc.priority + 1, m_nSelectStyle == LIST_SELECT_OUTLINE, this);
        AddToScreen(this, m_pElemSelect, false);
        // Remembers where the bar lies for slot 0; DoStateChange adds slot * m_nItemHeight to it,
        // so it must move whenever the list moves.
        m_ptSelect = UPoint { row.left, row.top };
    }
    for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
        // MakeSlot takes every type that is not text for a picture, so an unknown one is stopped
        // here. The test relies on LIST_COL_TEXT and LIST_COL_IMAGEPROC being the ends of the
        // enumeration.
        if (m_aListColumns[c].m_eType < LIST_COL_TEXT || m_aListColumns[c].m_eType > LIST_COL_IMAGEPROC)
            FatalError(-1, "Unknown column type", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        for (int32_t slot = 0; slot < m_nListOverlayCnt; ++slot)
            MakeSlot(c, slot, show);
    }
    // Reached only when at least one row fits, because the return above skips it.
    m_bBuilt = true;
}

// A cell starts after the widths of the columns before it. With the text area at 11,21, widths 50
// and 80 and rows of 14, column 1 in slot 2 runs from 61,49 to 141,63.
URect IListBox::SlotRect(int32_t column, int32_t slot) const
{
    int32_t left = m_rText.left;
    for (int32_t c = 0; c < column; ++c)
        left += m_aListColumns[c].m_nWidth;
    const int32_t top = m_rText.top + slot * m_nItemHeight;
    return URect { left, top, left + m_aListColumns[column].m_nWidth, top + m_nItemHeight };
}

// Makes the overlay of one cell and stores it in the column. Its class must match the column's
// type, since DrawCell casts by that type without checking. The stored pointer is overwritten, so
// the slot must be empty when this is called.
void IListBox::MakeSlot(int32_t column, int32_t slot, bool show)
{
    ListColumn& col = m_aListColumns[column];
    const URect rect = SlotRect(column, slot);
    IOverlay* overlay = nullptr;
    if (col.m_eType == LIST_COL_TEXT || col.m_eType == LIST_COL_TEXTPROC) {
        // For text the anchor depends on the justification: the left edge, the middle or the right
        // edge of the cell. In every case 2 pixels are added across and half the font's leading
        // down.
        int32_t x = rect.left;
        if (m_nJustify == TEXT_JUSTIFY_CENTER)
            x = (rect.left + rect.right) / 2;
        else if (m_nJustify == TEXT_JUSTIFY_RIGHT)
            x = rect.right;
        const UPoint anchor = { x + 2, rect.top + FontLeading(m_nFont) / 2 };
        ITxtOvly* text
            = new ITxtOvly(anchor, "", m_nFont, m_cText, col.m_nPriority, this, 0, m_nJustify, col.m_nWidth);
        if (m_bShadow)
            text->SetShadow(m_ptShadow, m_cShadow);
        overlay = text;
    } else {
        const UColor white(255, 255, 255, 255);
        // A picture cell starts with no image; DrawCell supplies one when a row lands in the slot.
        overlay = new IImgOvly(rect, nullptr, col.m_nPriority, col.m_bTransparent, &white, this, 0, 0, 1, 1);
    }
    col.m_apRows[slot] = overlay;
    AddToScreen(this, overlay, show);
}

// The slot is checked against the array's size and not against the rows now shown, so the result
// can be null for a valid slot, as after Resize has removed it.
IOverlay* IListBox::GetRowOverlay(int32_t column, int32_t slot) const
{
    if (column < 0 || column >= m_nListColumnCnt || slot < 0 || slot >= LIST_ROW_SLOT_MAX)
        return nullptr;
    return m_aListColumns[column].m_apRows[slot];
}

// ---- columns and items

void IListBox::CheckColumn(int32_t column) const
{
    if (column < 0 || column >= m_nListColumnCnt)
        FatalError(-1, "nCol < 0 || nCol >= m_nListColumnCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// Demands a column with stored text. A TEXTPROC column fails too, because its text comes from a
// callback and there is no list to edit.
void IListBox::CheckTextColumn(int32_t column) const
{
    CheckColumn(column);
    if (m_aListColumns[column].m_eType != LIST_COL_TEXT)
        FatalError(
            -1, "m_aListColumns[nCol].m_eType != LIST_COL_TEXT", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// The list is made on first use and freed by the destructor. A column nobody has touched therefore
// has a null pointer, which code that reads m_pTextList directly must check.
std::vector<ListTextItem>& IListBox::TextList(int32_t column)
{
    ListColumn& col = m_aListColumns[column];
    if (col.m_pTextList == nullptr)
        col.m_pTextList = new std::vector<ListTextItem>;
    return *col.m_pTextList;
}

std::vector<ListImageItem>& IListBox::ImageList(int32_t column)
{
    ListColumn& col = m_aListColumns[column];
    if (col.m_pImageList == nullptr) {
        col.m_pImageList = new std::vector<ListImageItem>;
        col.m_pImageList->reserve(16);
    }
    return *col.m_pImageList;
}

// Column 0 alone decides how many rows the list has. Rows missing from a shorter column are drawn
// blank, and the surplus of a longer one is not shown. For a callback column the count procedure
// is asked, and without one the list is empty.
int32_t IListBox::GetItemCount()
{
    const ListColumn& col = m_aListColumns[0];
    switch (col.m_eType) {
    case LIST_COL_TEXT:
        return col.m_pTextList != nullptr ? static_cast<int32_t>(col.m_pTextList->size()) : 0;
    case LIST_COL_IMAGE:
        return col.m_pImageList != nullptr ? static_cast<int32_t>(col.m_pImageList->size()) : 0;
    default:
        return col.m_pCountProc != nullptr ? col.m_pCountProc(this, 0) : 0;
    }
}

// Null text in a picture column adds an empty picture, which can be filled in through
// GetImageItem. The result is the list's row count, taken from column 0, so adding to column 1
// alone does not raise it.
int32_t IListBox::AddItem(const char* text, int32_t column, int32_t font)
{
    CheckColumn(column);
    ListColumn& col = m_aListColumns[column];
    if (col.m_eType == LIST_COL_TEXT) {
        ListTextItem item;
        item.text = text != nullptr ? text : "";
        // A negative font leaves the item's default in place.
        if (font >= 0)
            item.font = font;
        TextList(column).push_back(item);
    } else if (col.m_eType == LIST_COL_IMAGE && text == nullptr) {
        ImageList(column).emplace_back();
    } else {
        FatalError(
            -1, "m_aListColumns[nCol].m_eType != LIST_COL_TEXT", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    Refresh();
    return m_nRowCnt;
}

// A row equal to the size appends; any other row out of range inserts nothing, though the list is
// still refreshed. Only this column's items shift down, and the result is this column's size.
int32_t IListBox::InsertItem(const char* text, int32_t row, int32_t column)
{
    CheckTextColumn(column);
    std::vector<ListTextItem>& list = TextList(column);
    if (row >= 0 && row <= static_cast<int32_t>(list.size())) {
        ListTextItem item;
        item.text = text != nullptr ? text : "";
        list.insert(list.begin() + row, item);
    }
    Refresh();
    return static_cast<int32_t>(list.size());
}

// Changes only the text, so the row keeps its font and colour. Null text is refused here, whereas
// SetItemText stores it as empty.
bool IListBox::ReplaceItem(int32_t row, const char* text, int32_t column)
{
    CheckTextColumn(column);
    std::vector<ListTextItem>& list = TextList(column);
    const bool ok = text != nullptr && row >= 0 && row < static_cast<int32_t>(list.size());
    if (ok)
        list[static_cast<size_t>(row)].text = text;
    Refresh();
    return ok;
}

// Changes a row in place without Refresh, so the list stays where it is scrolled.
void IListBox::SetItemText(const char* text, int32_t row, int32_t column, int32_t font)
{
    CheckTextColumn(column);
    std::vector<ListTextItem>& list = TextList(column);
    if (row < 0 || row >= static_cast<int32_t>(list.size()))
        return;
    list[static_cast<size_t>(row)].text = text != nullptr ? text : "";
    if (font >= 0)
        list[static_cast<size_t>(row)].font = font;
    // With row 10 at the top, row 12 is in slot 2. A row scrolled out of view needs no drawing,
    // because DrawCell fetches it when it comes into view. All columns of the row are redrawn, so
    // callback columns are asked again as well.
    const int32_t slot = row - m_nTopRow;
    if (slot >= 0 && slot < m_nListOverlayCnt)
        for (int32_t c = 0; c < m_nListColumnCnt; ++c)
            DrawCell(c, slot, row);
}

void IListBox::SetItemStyle(int32_t row, int32_t column, const UColor& color, int32_t font)
{
    CheckTextColumn(column);
    std::vector<ListTextItem>& list = TextList(column);
    if (row < 0 || row >= static_cast<int32_t>(list.size()))
        return;
    list[static_cast<size_t>(row)].color = color;
    // The font is stored even when negative, which DrawCell reads as the list's own font; in
    // SetItemText a negative font means no change. Likewise a colour with alpha 0 gives the row
    // back the list's colours.
    list[static_cast<size_t>(row)].font = font;
    const int32_t slot = row - m_nTopRow;
    if (slot >= 0 && slot < m_nListOverlayCnt)
        DrawCell(column, slot, row);
}

const char* IListBox::GetItemText(int32_t row, int32_t column)
{
    CheckTextColumn(column);
    const std::vector<ListTextItem>& list = TextList(column);
    if (row < 0 || row >= static_cast<int32_t>(list.size()))
        return nullptr;
    // The text belongs to the stored item, so the pointer should not be kept across changes to the
    // list.
    return list[static_cast<size_t>(row)].text.GetString();
}

ListImageItem* IListBox::GetImageItem(int32_t row, int32_t column)
{
    CheckColumn(column);
    if (m_aListColumns[column].m_eType != LIST_COL_IMAGE)
        return nullptr;
    std::vector<ListImageItem>& list = ImageList(column);
    if (row < 0 || row >= static_cast<int32_t>(list.size()))
        return nullptr;
    // Points into the vector, so adding or removing pictures in this column can leave it dangling.
    // Changes made through it appear when the cell is next drawn.
    return &list[static_cast<size_t>(row)];
}

void IListBox::GetColumnStrings(UStringList& out, int32_t column)
{
    CheckTextColumn(column);
    const std::vector<ListTextItem>& list = TextList(column);
    // Stops at the shorter of the list's row count and this column's items. The strings are added
    // to what the caller's list already holds.
    for (int32_t row = 0; row < m_nRowCnt && row < static_cast<int32_t>(list.size()); ++row)
        out.Add(list[static_cast<size_t>(row)].text.GetString());
}

// Replaces one column's text and selects the first row, or none when there are no strings. Fonts
// and colours of the old items are lost.
void IListBox::SetColumn(const UStringList& strings, int32_t column)
{
    CheckTextColumn(column);
    std::vector<ListTextItem>& list = TextList(column);
    const size_t count = static_cast<size_t>(strings.GetCount());
    // When the column grows, shorter text columns are padded with empty items, so that column 0
    // counts the new rows. Setting 5 strings in column 1 while column 0 has 2 items brings column
    // 0 to 5. The comparison needs the old size, so it comes before the clear.
    if (count > list.size())
        for (int32_t c = 0; c < m_nListColumnCnt; ++c)
            if (c != column && m_aListColumns[c].m_eType == LIST_COL_TEXT)
                TextList(c).resize(std::max(TextList(c).size(), count));
    list.clear();
    for (size_t i = 0; i < count; ++i) {
        ListTextItem item;
        item.text = strings.GetString(static_cast<int>(i));
        list.push_back(item);
    }
    Refresh();
    // Follows Refresh, because DoStateChange checks the row against the count taken there.
    SetState(count == 0 ? -1 : 0, false);
}

// The other columns are not padded, and all strings are added before the single Refresh.
void IListBox::AppendColumn(const UStringList& strings, int32_t column)
{
    CheckTextColumn(column);
    std::vector<ListTextItem>& list = TextList(column);
    for (int i = 0; i < strings.GetCount(); ++i) {
        ListTextItem item;
        item.text = strings.GetString(i);
        list.push_back(item);
    }
    Refresh();
}

// Adds one row per string, cut at tabs, with one cell for each text column; other column types are
// passed over.
void IListBox::AddTabbedRows(const UStringList& strings)
{
    int32_t last = -1;
    for (int32_t c = 0; c < m_nListColumnCnt; ++c)
        if (m_aListColumns[c].m_eType == LIST_COL_TEXT)
            last = c;
    for (int i = 0; i < strings.GetCount(); ++i) {
        const char* rest = strings.GetString(i);
        for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
            if (m_aListColumns[c].m_eType != LIST_COL_TEXT)
                continue;
            std::string cell;
            if (rest != nullptr) {
                // The last text column takes all that is left, tabs included. With two text
                // columns, a, tab, b, tab, c gives the cells "a" and "b, tab, c".
                const char* tab = c == last ? nullptr : std::strchr(rest, '\t');
                cell = tab != nullptr ? std::string(rest, tab) : std::string(rest);
                rest = tab != nullptr ? tab + 1 : nullptr;
            }
            // A string with too few parts still adds an empty item to each remaining column, so
            // every text column grows by one and the rows stay level.
            ListTextItem item;
            item.text = cell.c_str();
            TextList(c).push_back(item);
        }
    }
    Refresh();
}

// A column of 0 or more loses just that column's item; a negative column removes the row from
// every stored column and from the row data. The result is the size of the column handled last, or
// -1 when a callback column is named, since it stores nothing.
int32_t IListBox::RemoveRow(int32_t row, int32_t column)
{
    int32_t count = 0;
    if (column >= 0) {
        CheckColumn(column);
        ListColumn& col = m_aListColumns[column];
        if (col.m_eType == LIST_COL_TEXT) {
            std::vector<ListTextItem>& list = TextList(column);
            if (row >= 0 && row < static_cast<int32_t>(list.size()))
                list.erase(list.begin() + row);
            count = static_cast<int32_t>(list.size());
        } else if (col.m_eType == LIST_COL_IMAGE) {
            std::vector<ListImageItem>& list = ImageList(column);
            if (row >= 0 && row < static_cast<int32_t>(list.size()))
                list.erase(list.begin() + row);
            count = static_cast<int32_t>(list.size());
        } else {
            Refresh();
            return -1;
        }
    } else {
        for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
            ListColumn& col = m_aListColumns[c];
            if (col.m_eType == LIST_COL_TEXT && col.m_pTextList != nullptr) {
                if (row >= 0 && row < static_cast<int32_t>(col.m_pTextList->size()))
                    col.m_pTextList->erase(col.m_pTextList->begin() + row);
                count = static_cast<int32_t>(col.m_pTextList->size());
            } else if (col.m_eType == LIST_COL_IMAGE && col.m_pImageList != nullptr) {
                if (row >= 0 && row < static_cast<int32_t>(col.m_pImageList->size()))
                    col.m_pImageList->erase(col.m_pImageList->begin() + row);
                count = static_cast<int32_t>(col.m_pImageList->size());
            }
        }
        m_RowData.Remove(row);
        m_nRowDataCnt = m_RowData.GetCount();
    }
    Refresh();
    return count;
}

// Column -1 empties all columns. The vectors are emptied but kept, and the row data stays; Clear
// removes that as well.
void IListBox::ClearColumn(int32_t column)
{
    if (column != -1)
        CheckColumn(column);
    for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
        if (column != -1 && c != column)
            continue;
        ListColumn& col = m_aListColumns[c];
        if (col.m_pTextList != nullptr)
            col.m_pTextList->clear();
        if (col.m_pImageList != nullptr)
            col.m_pImageList->clear();
    }
    Refresh();
}

void IListBox::Clear()
{
    ClearColumn(-1);
    ClearRowData();
}

// Replaces the strings kept beside the rows, which the cells never draw, and selects the first
// row, or none if there are no strings.
void IListBox::SetRowData(const UStringList& list)
{
    m_RowData = list;
    m_nRowDataCnt = m_RowData.GetCount();
    SetState(m_nRowDataCnt == 0 ? -1 : 0, false);
}

void IListBox::ClearRowData()
{
    m_RowData.Clear();
    m_nRowDataCnt = 0;
}

void IListBox::ClearPrompts()
{
    delete m_pPromptList;
    m_pPromptList = nullptr;
    m_nPromptCnt = 0;
    // A prompt may still be showing for a row, so the dialog is told to drop it. The cast gives
    // null when the handler is not a dialog, and then only the row is forgotten.
    if (m_nPromptRow >= 0) {
        if (IDialog* dialog = dynamic_cast<IDialog*>(pMyHandler))
            dialog->RemoveControlPrompt(m_nId);
        m_nPromptRow = -1;
    }
}

// Works through the scroll bar's state, so a list without a bar, or a row outside the list,
// changes nothing.
void IListBox::SetTopItem(int32_t row)
{
    if (m_pScrollBar != nullptr && row >= 0 && row < m_nRowCnt)
        m_pScrollBar->SetState(row, false);
}

// ---- drawing

bool IListBox::SelectionShouldShow() const
{
    return m_nRowCnt > 0 && m_nSelectStyle >= LIST_SELECT_UNDERLINE && m_nSelectStyle <= LIST_SELECT_FILL
        && IsEnabled();
}

// Fills one slot with one row, or blanks it when the row does not exist. It must handle the blank
// case fully, because the overlay still shows whatever row it held before.
void IListBox::DrawCell(int32_t column, int32_t slot, int32_t row)
{
    ListColumn& col = m_aListColumns[column];
    IOverlay* overlay = col.m_apRows[slot];
    if (overlay == nullptr)
        return;
    const bool present = row >= 0 && row < m_nRowCnt;
    switch (col.m_eType) {
    case LIST_COL_TEXT: {
        ITxtOvly* text = static_cast<ITxtOvly*>(overlay);
        const ListTextItem* item
            = present && col.m_pTextList != nullptr && row < static_cast<int32_t>(col.m_pTextList->size())
            ? &(*col.m_pTextList)[static_cast<size_t>(row)]
            : nullptr;
        // An item's font counts only when it is not negative.
        text->SetFont(item != nullptr && item->font >= 0 ? item->font : m_nFont);
        text->SetText(item != nullptr ? item->text.GetString() : "");
        // An item's own colour, marked by a non-zero alpha, wins over both the normal and the
        // disabled colour. The selected colour is not applied here but in DoStateChange.
        UColor color = IsEnabled() ? m_cText : m_cTextDisable;
        if (item != nullptr && item->color.GetAlpha() != 0)
            color = item->color;
        text->SetColor(color);
        break;
    }
    case LIST_COL_TEXTPROC: {
        const char* value
            = present && col.m_pTextProc != nullptr ? col.m_pTextProc(this, row, column) : nullptr;
        static_cast<ITxtOvly*>(overlay)->SetText(value != nullptr ? value : "");
        break;
    }
    case LIST_COL_IMAGE:
    case LIST_COL_IMAGEPROC: {
        IImgOvly* image = static_cast<IImgOvly*>(overlay);
        // Holds what the image callback fills in. It is declared outside the branch because item
        // may point to it until the picture has been passed on below.
        ListImageItem found;
        const ListImageItem* item = nullptr;
        if (present && col.m_eType == LIST_COL_IMAGE && col.m_pImageList != nullptr
            && row < static_cast<int32_t>(col.m_pImageList->size()))
            item = &(*col.m_pImageList)[static_cast<size_t>(row)];
        else if (present && col.m_eType == LIST_COL_IMAGEPROC && col.m_pImageProc != nullptr
            && col.m_pImageProc(this, row, column, &found))
            item = &found;
        if (item != nullptr && item->image) {
            image->SetImageState(item->image.Get(), item->u0, item->v0, item->u1, item->v1);
            // Comes after the picture is set, since the size is to fit the new image.
            image->FitSize();
        } else {
            image->SetImage(nullptr);
        }
        break;
    }
    default:
        break;
    }
}

// The held flag changes before DrawRows is called, otherwise that call would only mark drawing as
// pending again. It is a plain switch and does not count, so one release ends the hold however
// often it was set.
void IListBox::HoldDrawing(bool held)
{
    m_bDrawHeld = held;
    if (!held && m_bDrawPending) {
        m_bDrawPending = false;
        DrawRows();
    }
}

void IListBox::DrawRows()
{
    // While held (a burst of rows in one frame), the rows are drawn once at
    // the release.
    if (m_bDrawHeld) {
        m_bDrawPending = true;
        return;
    }
    // Slots beyond the last row are drawn too, which blanks them: with 10 rows, 5 slots and row 8
    // at the top, the last three slots become empty.
    for (int32_t c = 0; c < m_nListColumnCnt; ++c)
        for (int32_t slot = 0; slot < m_nListOverlayCnt; ++slot)
            DrawCell(c, slot, m_nTopRow + slot);
}

// Brings everything in line after the items have changed: row count, scroll range, width of the
// selection bar and cells. It always returns to the top row but leaves the selected row's number
// as it was.
void IListBox::Refresh()
{
    // Counted first, because the scroll range and the cells below, as well as ScrollTo, measure
    // against it.
    m_nRowCnt = GetItemCount();
    if (m_pScrollBar != nullptr) {
        m_pScrollBar->SetState(0, false);
        URect bar;
        m_pScrollBar->GetBounds(bar);
        // Everything fits, so there is nothing to scroll. If the bar is hidden in that case, the
        // selection may reach to the list's right edge.
        if (m_nRowCnt <= m_nListOverlayCnt) {
            if (m_bHideScroll) {
                m_pScrollBar->Show(false);
                if (m_pElemSelect != nullptr)
                    m_pElemSelect->Resize(
                        m_rWhole.right - m_pElemSelect->m_rBounds.left, m_pElemSelect->m_rBounds.Height());
            }
            m_pScrollBar->SetMax(0);
        } else {
            if (IsShown())
                m_pScrollBar->Show(true);
            // The largest top row is the one that puts the last row in the last slot: 20 rows in 7
            // slots give 13, showing rows 13 to 19.
            m_pScrollBar->SetMax(m_nRowCnt - m_nListOverlayCnt);
            // Stops the selection bar at the left edge of the scroll bar.
            if (m_pElemSelect != nullptr)
                m_pElemSelect->Resize(
                    bar.left - m_pElemSelect->m_rBounds.left, m_pElemSelect->m_rBounds.Height());
        }
    }
    m_nTopRow = 0;
    if (m_pElemSelect != nullptr)
        m_pElemSelect->Show(IsShown() && SelectionShouldShow());
    DrawRows();
}

void IListBox::ScrollTo(int32_t top)
{
    if (top == m_nTopRow)
        return;
    // The sum is made in 64 bits so that a huge row cannot overflow. With 20 rows and 7 slots, 18
    // becomes 13; when all rows fit, the top becomes 0.
    if (static_cast<int64_t>(top) + m_nListOverlayCnt > m_nRowCnt)
        top = m_nRowCnt - m_nListOverlayCnt > 0 ? m_nRowCnt - m_nListOverlayCnt : 0;
    if (top < 0)
        top = 0;
    m_nTopRow = top;
    DrawRows();
    // The selected row has not changed but its slot has, so its colours and highlight are worked
    // out again.
    DoStateChange(m_nState);
}

// Shows a row as the selected one. It is also called with the unchanged state after scrolling or
// showing, so it must cope with a row of -1 or one outside the visible slots. A hidden, disabled
// or unselectable list is left as it is.
void IListBox::DoStateChange(int32_t row)
{
    if (!IsShown() || !IsEnabled() || m_nSelectStyle == LIST_SELECT_NONE)
        return;
    const int32_t slot = row - m_nTopRow;
    const bool valid = row >= 0 && row < m_nRowCnt;
    // In the TEXT style the bar is as wide as the row's text plus 3. Indexing by row relies on
    // m_nRowCnt being the size of column 0's list, as Refresh leaves it.
    if (m_nSelectStyle == LIST_SELECT_TEXT && m_aListColumns[0].m_eType == LIST_COL_TEXT && valid
        && m_pElemSelect != nullptr) {
        const ListTextItem& item = TextList(0)[static_cast<size_t>(row)];
        const int32_t font = item.font >= 0 ? item.font : m_nFont;
        m_pElemSelect->Resize(TextWidth(item.text.GetString(), font) + 3, m_pElemSelect->m_rBounds.Height());
    }
    for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
        ListColumn& col = m_aListColumns[c];
        if (col.m_eType != LIST_COL_TEXT)
            continue;
        for (int32_t s = 0; s < m_nListOverlayCnt; ++s) {
            ITxtOvly* text = static_cast<ITxtOvly*>(col.m_apRows[s]);
            if (text == nullptr)
                continue;
            // Every visible cell is coloured anew, which also clears the previously selected row.
            // An item's own colour beats the selected colour, so such a row is marked by the bar
            // only.
            UColor color = s == slot ? m_cTextSelect : m_cText;
            const int32_t r = m_nTopRow + s;
            if (col.m_pTextList != nullptr && r >= 0 && r < static_cast<int32_t>(col.m_pTextList->size())
                && (*col.m_pTextList)[static_cast<size_t>(r)].color.GetAlpha() != 0)
                color = (*col.m_pTextList)[static_cast<size_t>(r)].color;
            text->SetColor(color);
        }
    }
    if (m_pElemSelect != nullptr) {
        if (slot >= 0 && slot < m_nListOverlayCnt && valid) {
            if (m_nState != m_nPrevState)
                m_pElemSelect->SetLocation(UPoint { m_ptSelect.x, m_ptSelect.y + slot * m_nItemHeight });
            m_pElemSelect->Show(SelectionShouldShow());
        } else {
            // The selected row is scrolled out of view or there is none, so the bar must not stay
            // on some other row.
            m_pElemSelect->Show(false);
        }
    }
    // Tells linked controls of the choice. The OnLink methods switch m_bLinkEnabled off while they
    // work, so a change that came from a link is not sent back.
    if (m_bLinkEnabled && valid && m_aListColumns[0].m_eType == LIST_COL_TEXT)
        LinkChange(this, GetItemText(row, 0), row);
}

// ---- the control slots

void IListBox::Move(const UPoint& offset)
{
    // The parts hold absolute positions, so each is moved on its own. The scroll bar is a control
    // and moves its own overlays.
    for (IOverlay* overlay : { m_pElemBackground, m_pElemSelect, m_pElemBevel })
        if (overlay != nullptr)
            overlay->Offset(offset);
    if (m_pScrollBar != nullptr)
        m_pScrollBar->Move(offset);
    for (int32_t c = 0; c < m_nListColumnCnt; ++c)
        for (IOverlay* overlay : m_aListColumns[c].m_apRows)
            if (overlay != nullptr)
                overlay->Offset(offset);
    m_rWhole.OffsetBy(offset);
    m_rText.OffsetBy(offset);
    // The highlight's base point must move as well, or the next selection would put the bar at the
    // old place.
    m_ptSelect.x += offset.x;
    m_ptSelect.y += offset.y;
}

void IListBox::MoveTo(const UPoint& pt)
{
    // The offset is measured from the list's own bounds, not from the background, which may follow
    // a bevel.
    Move(UPoint { pt.x - m_rWhole.left, pt.y - m_rWhole.top });
}

// Works with the differences in width and height, so the parts keep their distances to the edges.
// It adds or removes slots as needed and ends in Refresh, which scrolls the list to the top.
void IListBox::Resize(int32_t width, int32_t height)
{
    const int32_t dw = width - m_rWhole.Width();
    const int32_t dh = height - m_rWhole.Height();
    m_rWhole.right += dw;
    m_rWhole.bottom += dh;
    m_rText.right += dw;
    m_rText.bottom += dh;
    // The last column takes the change of width, so that a wider list
    // shows its rows whole instead of cutting them where it used to end.
    if (dw != 0 && m_nListColumnCnt > 0) {
        ListColumn& last = m_aListColumns[m_nListColumnCnt - 1];
        last.m_nWidth = std::max(0, last.m_nWidth + dw);
        // The cast passes over both empty slots and picture cells, which have no text width to
        // change.
        for (IOverlay* overlay : last.m_apRows)
            if (auto* text = dynamic_cast<ITxtOvly*>(overlay))
                text->m_nMaxWidth = last.m_nWidth;
    }
    int32_t rows = m_nItemHeight > 0 ? height / m_nItemHeight : 0;
    if (rows > LIST_ROW_SLOT_MAX)
        rows = LIST_ROW_SLOT_MAX;
    if (rows < 0)
        rows = 0;
    if (rows != m_nListOverlayCnt) {
        const bool show = IsShown();
        const uint32_t justify = m_nJustify;
        // New rows take the list's font and colour, no justification.
        m_nJustify = 0;
        for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
            ListColumn& col = m_aListColumns[c];
            // Going from 7 rows to 5 deletes slots 5 and 6; going from 5 to 8 makes slots 5, 6 and
            // 7. An overlay leaves the control's list before it is deleted, so that the list does
            // not keep a dead pointer, and its slot is set to null for later use.
            for (int32_t slot = rows; slot < m_nListOverlayCnt; ++slot) {
                if (col.m_apRows[slot] != nullptr) {
                    RemoveOverlay(col.m_apRows[slot]);
                    delete col.m_apRows[slot];
                    col.m_apRows[slot] = nullptr;
                }
            }
            for (int32_t slot = m_nListOverlayCnt; slot < rows; ++slot)
                MakeSlot(c, slot, show);
        }
        m_nJustify = justify;
        // Updated after the loops, since both need the old count for every column.
        m_nListOverlayCnt = rows;
        if (m_pScrollBar != nullptr)
            m_pScrollBar->SetPageMode(rows);
    }
    for (IOverlay* overlay : { m_pElemBackground, m_pElemBevel })
        if (overlay != nullptr)
            overlay->Resize(overlay->m_rBounds.Width() + dw, overlay->m_rBounds.Height() + dh);
    if (m_pElemSelect != nullptr)
        m_pElemSelect->Resize(m_pElemSelect->m_rBounds.Width() + dw, m_pElemSelect->m_rBounds.Height());
    if (m_pScrollBar != nullptr) {
        // The bar grows with the list's height and moves sideways with its right edge, keeping its
        // own width.
        m_pScrollBar->Resize(m_pScrollBar->GetWidth(), m_pScrollBar->GetHeight() + dh);
        m_pScrollBar->Move(UPoint { dw, 0 });
    }
    // Comes last, so that the new slots are filled and the selection's width is taken from the
    // scroll bar's new position.
    Refresh();
}

void IListBox::GetBounds(URect& out)
{
    // Gives the layout's rectangle even when a bevel makes the background differ from it.
    out = m_rWhole;
}

int32_t IListBox::GetLeft()
{
    return m_rWhole.left;
}

int32_t IListBox::GetTop()
{
    return m_rWhole.top;
}

int32_t IListBox::GetRight()
{
    return m_rWhole.right;
}

int32_t IListBox::GetBottom()
{
    return m_rWhole.bottom;
}

int32_t IListBox::GetWidth()
{
    return m_rWhole.Width();
}

int32_t IListBox::GetHeight()
{
    return m_rWhole.Height();
}

void IListBox::DoChildState(int32_t childId, int32_t state)
{
    // The bar's state is the row to show at the top; states from other children are ignored.
    if (m_pScrollBar != nullptr && childId == m_pScrollBar->GetId())
        ScrollTo(state);
}

void IListBox::DoEnable(bool enabled)
{
    if (m_pElemSelect != nullptr)
        m_pElemSelect->Show(enabled && m_nState >= 0);
    for (int32_t c = 0; c < m_nListColumnCnt; ++c) {
        if (m_aListColumns[c].m_eType != LIST_COL_TEXT)
            continue;
        // Stops at the last row, as the slots after it hold no text to colour.
        for (int32_t slot = 0; slot < m_nListOverlayCnt && m_nTopRow + slot < m_nRowCnt; ++slot)
            if (ITxtOvly* text = static_cast<ITxtOvly*>(m_aListColumns[c].m_apRows[slot]))
                text->SetColor(enabled ? m_cText : m_cTextDisable);
    }
}

void IListBox::ShowOverlays(bool shown)
{
    // The base call comes first; the scroll bar and the selection have rules of their own and are
    // corrected afterwards.
    IControl::ShowOverlays(shown);
    if (m_pScrollBar != nullptr) {
        // A bar that hides itself when all rows fit must stay hidden when the list is shown;
        // without that option its visibility is not touched here.
        if (shown && m_nRowCnt <= m_nListOverlayCnt) {
            if (m_bHideScroll)
                m_pScrollBar->Show(false);
        } else {
            m_pScrollBar->Show(shown);
        }
    }
    DoStateChange(m_nState);
    // Needed because DoStateChange returns early for a hidden or disabled list and would leave the
    // bar as it was.
    if (m_pElemSelect != nullptr && !(shown && SelectionShouldShow()))
        m_pElemSelect->Show(false);
}

void IListBox::DoHilite(bool hilited)
{
    if (m_pElemBackground != nullptr)
        m_pElemBackground->Show(hilited);
}

void IListBox::DoFocus(bool focused)
{
    if (m_pElemBevel != nullptr)
        m_pElemBevel->SetHilite(focused);
}

void IListBox::Actuate()
{
    // The mouse capture is given up before anyone is notified, so that a handler does not run
    // while the list still holds it.
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyActuate();
}

// Scrolls no further than needed. With row 3 at the top and 5 slots, rows 3 to 7 are visible: row
// 2 sets the bar to 2, row 9 sets it to 5, and row 6 changes nothing.
void IListBox::ScrollToShow(int32_t row)
{
    if (m_pScrollBar == nullptr)
        return;
    if (row < m_nTopRow)
        m_pScrollBar->SetValue(row);
    else if (row > m_nTopRow + m_nListOverlayCnt - 1)
        m_pScrollBar->SetValue(row - m_nListOverlayCnt + 1);
}

// Returns true when the key was used. At the first or last row the arrow keys fall through to the
// base class, as do all keys when the list has no selection style.
bool IListBox::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    if (m_nSelectStyle != LIST_SELECT_NONE) {
        switch (key) {
        case 200: // Up
            if (m_nState > 0) {
                SetState(m_nState - 1, false);
                ScrollToShow(m_nState);
                return true;
            }
            break;
        case 208: // Down
            if (m_nState < m_nRowCnt - 1) {
                SetState(m_nState + 1, false);
                ScrollToShow(m_nState);
                return true;
            }
            break;
        case KEY_PAGE_UP:
        case KEY_PAGE_DOWN:
            if (m_pScrollBar != nullptr) {
                // One row less than a page, so that a row of the old page stays in view: 7 slots
                // move by 6. Paging moves the view and leaves the selection alone.
                const int32_t page = m_nListOverlayCnt - 1;
                m_pScrollBar->SetValue(m_pScrollBar->GetValue() + (key == KEY_PAGE_UP ? -page : page));
                return true;
            }
            break;
        default:
            break;
        }
    }
    return IControl::DoKeyDown(key, shift, ctrl);
}

// Turns the overlay that was hit into a slot and then into a row. A click on a cell finds the slot
// by its overlay; a click between cells lands on the background and goes by height.
void IListBox::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    int32_t slot = -1;
    if (overlay != nullptr && overlay == m_pElemBackground) {
        URect inner = m_pElemBackground->m_rBounds;
        // Leaves out a two-pixel border. With the inner top at 22 and rows of 14, a click at y 55
        // is 33 below it and gives slot 2.
        inner.Deflate(2, 2);
        if (inner.Contains(pt) && m_nItemHeight > 0) {
            slot = (pt.y - inner.top) / m_nItemHeight;
            if (m_nSelectStyle == LIST_SELECT_TEXT) {
                if (m_pElemSelect == nullptr)
                    FatalError(-1, "m_pElemSelect == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
                // In the TEXT style a click on the background counts only on the selection bar
                // itself, not on the empty space beside the text.
                if (!m_pElemSelect->HitTest(pt))
                    slot = -1;
            }
        }
    } else if (overlay != nullptr) {
        for (int32_t c = 0; c < m_nListColumnCnt && slot < 0; ++c)
            for (int32_t s = 0; s < m_nListOverlayCnt; ++s)
                if (m_aListColumns[c].m_apRows[s] == overlay)
                    slot = s;
    }
    // With no slot found this is the row before the top one, so slot must be tested along with row
    // below.
    const int32_t row = m_nTopRow + slot;
    if (m_nSelectStyle != LIST_SELECT_NONE && slot >= 0 && row < m_nRowCnt) {
        if (row != m_nState) {
            SetFocus(true);
            // A new row takes the focus and becomes the state. Pressing the selected row again
            // sets the state once more, with LIST_NOTIFY_ALWAYS as the second argument, but not on
            // a double click.
            SetState(row, false);
        } else if (!m_bDoubleClick) {
            SetState(row, (m_nFlags & LIST_NOTIFY_ALWAYS) != 0);
        }
    }
    // Comes after the selection, so that the handler sees the row just clicked.
    if (m_bDoubleClick)
        Actuate();
}

// The press has already done the selecting; this empty override keeps the base class from handling
// the release.
void IListBox::DoLButtonUp(IOverlay*, const UPoint&, bool, bool) { }

// Shows the prompt of the row under the mouse and returns true only when a new one was set.
// m_nPromptRow remembers the row whose prompt is showing, -1 for none.
bool IListBox::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)pt, (void)inside, (void)shift, (void)ctrl;
    if (m_pPromptList == nullptr)
        return false;
    IDialog* dialog = dynamic_cast<IDialog*>(pMyHandler);
    // The mouse has left the cells, so the prompt of the last row is taken away once.
    if (overlay == m_pElemBackground) {
        if (m_nPromptRow >= 0) {
            if (dialog != nullptr)
                dialog->RemoveControlPrompt(m_nId);
            m_nPromptRow = -1;
        }
        return false;
    }
    int32_t slot = -1;
    for (int32_t c = 0; c < m_nListColumnCnt && slot < 0; ++c)
        for (int32_t s = 0; s < m_nListOverlayCnt; ++s)
            if (m_aListColumns[c].m_apRows[s] == overlay)
                slot = s;
    if (slot < 0)
        return false;
    const int32_t row = m_nTopRow + slot;
    // There may be fewer prompts than rows; a row without one also removes the prompt of the row
    // before.
    if (row < 0 || row >= m_nPromptCnt) {
        if (m_nPromptRow >= 0 && dialog != nullptr)
            dialog->RemoveControlPrompt(m_nId);
        m_nPromptRow = -1;
        return false;
    }
    // The prompt is already showing, so moving within the row does not set it again.
    if (row == m_nPromptRow)
        return false;
    if (dialog != nullptr)
        dialog->SetControlPrompt(m_nId, m_pPromptList->GetString(row));
    DoHover(true);
    m_nPromptRow = row;
    return true;
}

void IListBox::DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // Only the sign counts: each call moves one row, down for a negative amount.
    if (m_pScrollBar != nullptr)
        m_pScrollBar->SetValue(m_pScrollBar->GetValue() + (amount < 0 ? 1 : -1));
}

// ---- links with other controls

void IListBox::OnLinkInsert(IControl* source, const char* text, int32_t index)
{
    (void)source;
    if (!m_bLinkEnabled || m_aListColumns[0].m_eType != LIST_COL_TEXT)
        return;
    // Links are off during the change, so that nothing done here is answered as a new change from
    // this side.
    m_bLinkEnabled = false;
    // Taken before the list changes; an index out of range gives null text.
    SetText(GetItemText(index, 0));
    if (index != -1)
        m_nLinkIndex = index;
    // The new row goes to the end of column 0; index only updates m_nLinkIndex, and -1 leaves that
    // as it was.
    AddItem(text, 0, -1);
    m_bLinkEnabled = true;
}

void IListBox::OnLinkChange(IControl* source, const char* text, int32_t index)
{
    if (!m_bLinkEnabled || m_aListColumns[0].m_eType != LIST_COL_TEXT || index < 0 || index >= m_nRowCnt)
        return;
    m_bLinkEnabled = false;
    SetText(GetItemText(index, 0));
    m_nLinkIndex = index;
    // A change of the other side's text gives the row that text; any other
    // change chooses the row.
    if (source != nullptr && source->m_nLastLinkOp == 2)
        ReplaceItem(index, text, 0);
    else
        SetState(index, false);
    m_bLinkEnabled = true;
}

void IListBox::OnLinkDelete(IControl* source, int32_t index)
{
    (void)source;
    if (!m_bLinkEnabled || m_aListColumns[0].m_eType != LIST_COL_TEXT)
        return;
    m_bLinkEnabled = false;
    // Must come before RemoveRow, after which the text at this index is gone.
    SetText(GetItemText(index, 0));
    if (index != -1)
        m_nLinkIndex = index;
    // Column -1 takes the whole row out, including its row data.
    RemoveRow(index, -1);
    m_bLinkEnabled = true;
}

void IListBox::OnLinkUndo(IControl* source, int32_t operation, int32_t index)
{
    // Undoing the last link operation of the other side: an insert is
    // deleted again, a change and a delete put the saved text back.
    switch (operation) {
    case 1:
        // Uses the index remembered from the last link operation and not the one passed in.
        OnLinkDelete(source, m_nLinkIndex);
        break;
    case 2:
        OnLinkChange(source, m_pSavedText, index);
        break;
    case 3:
        OnLinkInsert(source, m_pSavedText, index);
        break;
    default:
        break;
    }
}
