/*
 * Declares a drop-down list control and the data it is built from. The EDropLook values index
 * parallel arrays of image rectangles, frame colours and text colours, in both DropMenuTemplate
 * and IDropMenu, so one look number picks a piece of the image together with its colours. Entry
 * texts, entry states, row rectangles and row overlays live in fixed arrays of DROP_MENU_ENTRY_MAX
 * elements. The open, hover and scroll state sits in plain members that inline getters expose.
 */
#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UStringList.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class ITexImage;
class ITxtOvly;

// Entries of a drop menu, and the characters of one entry's text.
constexpr int32_t DROP_MENU_ENTRY_MAX = 32;
// Counts bytes of a char array, so a null-terminated entry has room for 63 characters.
constexpr int32_t DROP_MENU_TEXT_LENGTH = 64;

// The looks a drop menu cuts from its image, by index.
enum EDropLook : int32_t {
    DROP_BUTTON = 0,
    DROP_BUTTON_HI,
    DROP_BUTTON_DIS,
    DROP_ITEM,
    DROP_ITEM_HI,
    DROP_ITEM_DIS,
    DROP_TOP,
    DROP_BOTTOM,
    DROP_SCROLL_UP,
    DROP_SCROLL_DOWN,
    // Sizes the look arrays and must stay last: a new look goes above it, and inserting one in the
    // middle shifts the index of those that follow.
    DROP_LOOK_COUNT
};

// Entry states.
constexpr int32_t DROP_ENTRY_ENABLED = 0;
constexpr int32_t DROP_ENTRY_DISABLED = 1;
// Not equal to DROP_ENTRY_DISABLED, so a test for that value alone misses this state; comparing
// with DROP_ENTRY_ENABLED separates both from a usable entry.
constexpr int32_t DROP_ENTRY_FILE_DISABLED = 3;

// What a drop menu is built from; kept for every rebuild.
struct DropMenuTemplate
{
    TPtr<BImage> spTexture;
    // Indexed by EDropLook; a look that is not filled in keeps an empty rectangle at 0, 0.
    URect rects[DROP_LOOK_COUNT] = {};
    UColor frameColors[DROP_LOOK_COUNT];
    UColor textColors[DROP_LOOK_COUNT];
    int32_t font = 0;
    int32_t id = 0;
    int32_t priority = 0;
    UPoint location = { 0, 0 };
    // The default of -1 cannot be a real width, which lets an unset width be told from a given
    // one.
    int32_t width = -1;
    int32_t visibleRows = 0;
    int32_t scrollDelay = 500;
    bool displayTitleBar = true;
    bool displayTitleText = true;
    int32_t textOffsetX = 8;
    int32_t textOffsetY = 4;
    bool menuUp = false;
    int32_t arrowRegionW = 28;
    int32_t dropReductionY = 4;
    // A separate flag is needed because the default point 0, 0 is also a valid position; the same
    // holds for the offset pair below.
    bool hasLocationPop = false;
    UPoint locationPop = { 0, 0 };
    bool hasOffsetPop = false;
    UPoint offsetPop = { 0, 0 };
    int32_t gridHeight = 32;
    int32_t gridFudgeFactor = 5;
    bool highlightSelection = false;
};

// A drop-down list: a title bar shows the chosen entry; pressing it opens a
// column of entry rows below (or above) it, optionally a window of rows that
// scrolls while the pointer rests on its first or last row. Drawn from one
// image by stretchable pieces and text overlays.
class IDropMenu : public IControl
{
public:
    IDropMenu(UProfile& profile, const char* section, bool shown);
    ~IDropMenu() override;

    void DoEnable(bool enabled) override;
    void ShowOverlays(bool shown) override;
    void DoStateChange(int32_t row) override;
    void DoUpdate() override;
    void Actuate() override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void OnLinkInsert(IControl* source, const char* text, int32_t index) override;
    void OnLinkChange(IControl* source, const char* text, int32_t index) override;
    void OnLinkDelete(IControl* source, int32_t index) override;
    void ClearValue() override;
    void ClearContent() override;

    void SetEntries(const UStringList& list);
    void Select(int32_t row);
    void SetSelection(int32_t row);
    int32_t GetValue() const;
    const char* GetEntryText(int32_t index) const;
    bool AllDisabled() const;
    // Whether the section described a drop menu that could be built.
    bool IsValid() const { return m_bBuilt; }

    bool IsOpen() const { return m_bOpen; }
    int32_t GetEntryCount() const { return m_nEntryCnt; }
    int32_t GetScrollOffset() const { return m_nScrollOffset; }
    int32_t GetHoverRow() const { return m_nHoverRow; }
    // The index goes straight into the array, so the caller must keep it from 0 to
    // DROP_MENU_ENTRY_MAX - 1. The row getters below have the same precondition.
    int32_t GetEntryState(int32_t i) const { return m_aEntryStates[i]; }
    const URect& GetTitleRect() const { return m_rTitle; }
    const URect& GetRowRect(int32_t i) const { return m_aRowRects[i]; }
    ITxtOvly* GetTitleText() const { return m_pTitleText; }
    ITexImage* GetTitleImage() const { return m_pTitleImage; }
    // The pointer arrays start out null, so check the result before using a row that may not have
    // been made.
    ITexImage* GetRowImage(int32_t i) const { return m_apRowImages[i]; }
    ITxtOvly* GetRowText(int32_t i) const { return m_apRowTexts[i]; }
    ITexImage* GetScrollUp() const { return m_pScrollUp; }
    ITexImage* GetScrollDown() const { return m_pScrollDown; }
    // Returns a reference to the member itself, which must not be kept beyond the life of the
    // menu.
    const UStringList& GetActions() const { return m_Actions; }

    URect m_rRowTemplate = { 0, 0, 0, 0 };
    URect m_rTitle = { 0, 0, 0, 0 };
    URect m_aRowRects[DROP_MENU_ENTRY_MAX] = {};
    TPtr<BImage> m_spTexture;
    URect m_aRects[DROP_LOOK_COUNT] = {};
    UColor m_aFrameColors[DROP_LOOK_COUNT];
    UColor m_aTextColors[DROP_LOOK_COUNT];
    char m_aEntries[DROP_MENU_ENTRY_MAX][DROP_MENU_TEXT_LENGTH] = {};
    int32_t m_nWidth = 0;
    int32_t m_nEntryCnt = 0;
    int32_t m_nTopHalf = 0;
    int32_t m_nBottomHalf = 0;
    int32_t m_nVisibleRows = 0;
    int32_t m_nScrollOffset = 0;
    // Starts at the same 500 as scrollDelay in the template; change the two together.
    uint32_t m_nScrollDelay = 500;
    uint32_t m_nNextScroll = 0;
    int32_t m_nRowHeight = 0;
    int32_t m_nTitleHeight = 0;
    int32_t m_nHoverRow = 0;
    int32_t m_nPriority = 0;
    int32_t m_nFont = 0;
    // The text offsets repeat the template's defaults of 8 and 4, so keep both places in step.
    int32_t m_nTextOffsetX = 8;
    int32_t m_nTextOffsetY = 4;
    bool m_bOpen = false;
    bool m_bOpened = false;
    bool m_bPointerOnTitle = false;
    bool m_bBuilt = false;
    bool m_bSecondRelease = false;
    bool m_bDisplayTitleBar = true;
    bool m_bDisplayTitleText = true;
    bool m_bHighlightSelection = false;
    bool m_bMenuUp = false;
    ITexImage* m_pTitleImage = nullptr;
    ITxtOvly* m_pTitleText = nullptr;
    ITexImage* m_pTopPiece = nullptr;
    ITexImage* m_pBottomPiece = nullptr;
    ITexImage* m_pScrollUp = nullptr;
    ITexImage* m_pScrollDown = nullptr;
    // The image and the text of a row share one index in these two arrays.
    ITexImage* m_apRowImages[DROP_MENU_ENTRY_MAX] = {};
    ITxtOvly* m_apRowTexts[DROP_MENU_ENTRY_MAX] = {};
    int32_t m_aEntryStates[DROP_MENU_ENTRY_MAX] = {};
    UStringList m_Actions;
    UStringList m_Spare;
    DropMenuTemplate m_Template;

private:
    void Build(bool shown);
    void OpenList();
    void CloseList();
    void ApplyRowLooks();
    void SetTitleLook(bool enabled, bool shown);
    void ShowTitle(int32_t entry);
    void SetScrollArrows();
    void SetRowTexts();
    int32_t RowsShown() const;
    int32_t RowAt(const UPoint& pt) const;
    void AddPiece(IOverlay* overlay, bool shown);
    bool EntryEnabled(int32_t entry) const;
    void Rebuild();
};
