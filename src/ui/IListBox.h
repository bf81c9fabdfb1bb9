#pragma once

#include <cstdint>
#include <vector>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UString.h"
#include "engine/UStringList.h"
#include "render/BImage.h"
#include "ui/IBevel.h"
#include "ui/IControl.h"
#include "ui/ISlider.h"

class IRect;
class IScrollBar;

// Limits of a list box.
constexpr int32_t LIST_COLUMN_MAX = 16;
constexpr int32_t LIST_ROW_SLOT_MAX = 64;

// Column kinds.
enum EListColumnType : int32_t {
    LIST_COL_TEXT = 0,
    LIST_COL_IMAGE = 1,
    LIST_COL_TEXTPROC = 2,
    LIST_COL_IMAGEPROC = 3,
};

// Selection looks.
enum EListSelectStyle : int32_t {
    LIST_SELECT_NONE = 0,
    LIST_SELECT_UNDERLINE = 1,
    LIST_SELECT_OUTLINE = 2,
    LIST_SELECT_FILL = 3,
    LIST_SELECT_TEXT = 4,
};

// What fills a list: plain, a text file's lines or a folder's files (the
// dialog does the filling).
enum EListType : int32_t {
    LIST_PLAIN = 0,
    LIST_DISPLAY_TEXT_FROM_FILE = 1,
    LIST_DISPLAY_FILES_FROM_FOLDER = 2,
};

// Control flag: report the state again when the selected row is clicked.
constexpr uint32_t LIST_NOTIFY_ALWAYS = 0x8000;

// A row's text in a text column, with its own font (-1: the list's) and
// colour (alpha 0: the list's colours).
struct ListTextItem
{
    UString text;
    int32_t font = -1;
    UColor color = UColor(0u);
};

// A row's picture in an image column: the image and its texture rectangle.
struct ListImageItem
{
    TPtr<BImage> image;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

class IListBox;
// What code gives a callback column: its row count, a row's text, a row's
// image (false for none).
typedef int32_t (*ListCountProc)(IListBox* list, int32_t column);
typedef const char* (*ListTextProc)(IListBox* list, int32_t row, int32_t column);
typedef bool (*ListImageProc)(IListBox* list, int32_t row, int32_t column, ListImageItem* out);

struct ListColumn
{
    int32_t m_eType = LIST_COL_TEXT;
    IOverlay* m_apRows[LIST_ROW_SLOT_MAX] = {};
    int32_t m_nWidth = 0;
    int32_t m_nPriority = 0;
    bool m_bTransparent = false;
    std::vector<ListImageItem>* m_pImageList = nullptr; // made on first use
    std::vector<ListTextItem>* m_pTextList = nullptr; // made on first use
    ListCountProc m_pCountProc = nullptr;
    ListTextProc m_pTextProc = nullptr;
    ListImageProc m_pImageProc = nullptr;
};

// What a list box is built from, read from its layout section.
struct ListBoxDesc
{
    URect bounds = { 0, 0, 0, 0 };
    int32_t id = 0;
    int32_t priority = 0;
    bool transparent = false;
    bool hasImage = false;
    ScrollBarTemplate scroll;
    bool hideScroll = true;
    int32_t font = 0;
    int32_t itemHeight = 0;
    UColor textColor = UColor(0u);
    UColor textSelectColor = UColor(0u);
    UColor textDisableColor = UColor(0u);
    uint32_t justify = 0;
    bool notifyAlways = false;
    bool shadow = false;
    UPoint shadowOffset = { 1, 1 };
    UColor shadowColor = UColor(0u);
    int32_t selectStyle = LIST_SELECT_NONE;
    UColor selectColor = UColor(0u);
    TPtr<BImage> background;
    bool hasSunburst = false, hasBackgroundColor = false, hasOutline = false;
    UColor sunburstColor, backgroundColor, outlineColor;
    int32_t listType = LIST_PLAIN;
    bool margins = true;
    int32_t columnCount = 1;
    int32_t columnWidth[LIST_COLUMN_MAX] = {};
    int32_t columnType[LIST_COLUMN_MAX] = {};
    bool columnTransparent[LIST_COLUMN_MAX] = {};
    bool hasBevel = false;
    URect bevelBounds = { 0, 0, 0, 0 };
    UColor bevelColors[BEVEL_COLOR_COUNT];
};

// Rows of up to 16 columns of texts or images in a fixed number of row
// slots, with a vertical scroll bar when an image for it is given. The state
// is the selected row (-1: none).
class IListBox : public IControl
{
public:
    IListBox(UProfile& profile, const char* section, bool show);
    ~IListBox() override;

    void Move(const UPoint& offset) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;
    void GetBounds(URect& out) override;
    int32_t GetLeft() override;
    int32_t GetTop() override;
    int32_t GetRight() override;
    int32_t GetBottom() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void DoChildState(int32_t childId, int32_t state) override;
    void DoEnable(bool enabled) override;
    void ShowOverlays(bool shown) override;
    void DoHilite(bool hilited) override;
    void DoFocus(bool focused) override;
    void DoStateChange(int32_t row) override;
    void Actuate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl) override;
    void OnLinkInsert(IControl* source, const char* text, int32_t index) override;
    void OnLinkChange(IControl* source, const char* text, int32_t index) override;
    void OnLinkDelete(IControl* source, int32_t index) override;
    void OnLinkUndo(IControl* source, int32_t operation, int32_t index) override;

    virtual void CreateRows(const ListBoxDesc& desc, bool show); // 54

    // Items. Column operations check the column first.
    int32_t AddItem(const char* text, int32_t column, int32_t font);
    int32_t InsertItem(const char* text, int32_t row, int32_t column);
    bool ReplaceItem(int32_t row, const char* text, int32_t column);
    void SetItemText(const char* text, int32_t row, int32_t column, int32_t font);
    // A row's own colour (alpha 0: the list's) and font (-1: the list's).
    void SetItemStyle(int32_t row, int32_t column, const UColor& color, int32_t font);
    const char* GetItemText(int32_t row, int32_t column);
    void GetColumnStrings(UStringList& out, int32_t column);
    void SetColumn(const UStringList& list, int32_t column);
    void AppendColumn(const UStringList& list, int32_t column);
    void AddTabbedRows(const UStringList& list);
    int32_t RemoveRow(int32_t row, int32_t column);
    void ClearColumn(int32_t column);
    void Clear();
    void SetRowData(const UStringList& list);
    void ClearRowData();
    void ClearPrompts();
    void SetTopItem(int32_t row);
    int32_t GetItemCount();
    void Refresh();
    void ScrollTo(int32_t top);
    // Holds the drawing of the rows while many change at once; the release
    // draws them once.
    void HoldDrawing(bool held);

    // A row's text and image items for code that fills image columns.
    ListImageItem* GetImageItem(int32_t row, int32_t column);
    const UStringList& GetRowData() const { return m_RowData; }
    int32_t GetTopRow() const { return m_nTopRow; }
    int32_t GetVisibleRows() const { return m_nListOverlayCnt; }
    int32_t GetRowCount() const { return m_nRowCnt; }
    int32_t GetListType() const { return m_nListType; }
    IScrollBar* GetScrollBar() const { return m_pScrollBar; }
    IOverlay* GetSelectionOverlay() const { return m_pElemSelect; }
    IOverlay* GetRowOverlay(int32_t column, int32_t slot) const;
    bool IsBuilt() const { return m_bBuilt; }

    // The keys of a list box section into the description.
    static void ReadDesc(UProfile& profile, const char* section, ListBoxDesc& out);

    IScrollBar* m_pScrollBar = nullptr;
    int32_t m_nScrollBarId = 0;
    int32_t m_nTopRow = 0;
    bool m_bDrawHeld = false;
    bool m_bDrawPending = false;
    bool m_bHideScroll = true;
    ListColumn m_aListColumns[LIST_COLUMN_MAX];
    int32_t m_nListColumnCnt = 1;
    int32_t m_nListOverlayCnt = 0;
    int32_t m_nRowCnt = 0;
    int32_t m_nRowDataCnt = 0;
    UStringList m_RowData;
    int32_t m_nPromptCnt = 0;
    int32_t m_nPromptRow = -1;
    UStringList* m_pPromptList = nullptr;
    int32_t m_nListType = LIST_PLAIN;
    URect m_rWhole = { 0, 0, 0, 0 };
    URect m_rText = { 0, 0, 0, 0 };
    IOverlay* m_pElemBackground = nullptr;
    IOverlay* m_pElemSelect = nullptr;
    IOverlay* m_pElemBevel = nullptr;
    int32_t m_nItemHeight = 0;
    UPoint m_ptSelect = { 0, 0 };
    int32_t m_nSelectStyle = LIST_SELECT_NONE;
    int32_t m_nFont = 0;
    UColor m_cText, m_cTextSelect, m_cTextDisable;
    bool m_bShadow = false;
    UPoint m_ptShadow = { 1, 1 };
    UColor m_cShadow;
    uint32_t m_nJustify = 0;

private:
    bool m_bBuilt = false;
    void Create(const ListBoxDesc& desc, bool show);
    void CheckColumn(int32_t column) const;
    void CheckTextColumn(int32_t column) const;
    std::vector<ListTextItem>& TextList(int32_t column);
    std::vector<ListImageItem>& ImageList(int32_t column);
    // The row's cell of one column into a slot.
    void DrawCell(int32_t column, int32_t slot, int32_t row);
    // Slots 0.. from the top row; slots past the last row emptied.
    void DrawRows();
    void MakeSlot(int32_t column, int32_t slot, bool show);
    URect SlotRect(int32_t column, int32_t slot) const;
    void ScrollToShow(int32_t row);
    bool SelectionShouldShow() const;
};
