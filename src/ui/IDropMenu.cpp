/*
 * Runs a drop-down menu: a title piece that opens a list of rows, with optional scrolling, mouse
 * choice and links to other controls. The constructor reads the layout into a template, and Build
 * turns the template and the entry list into overlays; later changes to the entries go through
 * Build again. The state is a row on screen, and the entry behind it is that row plus the scroll
 * offset, a sum used throughout. A press opens the list and captures the mouse, a release chooses
 * a row and closes it, and DoUpdate scrolls while the pointer rests on an end row.
 */
#include "ui/IDropMenu.h"
#include "ui/ILayoutValues.h"

#include <cstdio>
#include <cstring>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IHandler.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"

namespace {

// The three-part image's mode of every piece: laid out across, caps side by
// side.
constexpr uint32_t PIECE_MODE = TEXIMAGE_HORIZONTAL | TEXIMAGE_SIDE_BY_SIDE;

// Without a clock the time stands at 0, so a scroll delay above zero never runs out.
uint32_t Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

void CopyEntry(char* out, const char* text)
{
    // Keeps at most 63 characters of the text and turns null into an empty entry; the buffer must
    // hold DROP_MENU_TEXT_LENGTH characters.
    std::snprintf(out, DROP_MENU_TEXT_LENGTH, "%.63s", text != nullptr ? text : "");
}

} // namespace

IDropMenu::IDropMenu(UProfile& profile, const char* section, bool shown)
    : IControl(profile, section)
{
    DropMenuTemplate& t = m_Template;
    GetLayoutInt(profile, section, "ID", &t.id, 0);
    GetLayoutInt(profile, section, "Priority", &t.priority, 0);
    GetLayoutPoint(profile, section, "Location", &t.location);
    GetLayoutInt(profile, section, "Width", &t.width, -1);
    // Without an image the constructor stops before Build, so there are no overlays.
    if (!IButton::ReadStateImage(profile, section, nullptr, false, t.spTexture, nullptr, nullptr)) {
        LogPrintf("Drop menu %s: no image, not made\n", section != nullptr ? section : "");
        return;
    }
    // Each look's rectangle and colours; a missing one takes the look it
    // stands in for.
    static const char* const uvKeys[DROP_LOOK_COUNT] = { "ButtonUV", "ButtonHiUV", "ButtonDisUV", "ItemUV",
        "ItemHiUV", "ItemDisUV", "TopUV", "BottomUV", "ScrollUpUV", "ScrollDownUV" };
    static const int uvFallback[DROP_LOOK_COUNT] = { -1, 0, 0, -1, 3, 3, -1, -1, 6, 7 };
    for (int i = 0; i < DROP_LOOK_COUNT; ++i)
        if (!GetLayoutRect(profile, section, uvKeys[i], &t.rects[i], 1.0f) && uvFallback[i] >= 0)
            t.rects[i] = t.rects[uvFallback[i]];
    static const char* const frameKeys[9] = { "ButtonColor", "ButtonHiColor", "ButtonDisColor", "ItemColor",
        "ItemHiColor", "ItemDisColor", "TopColor", "BottomColor", "ScrollColor" };
    static const int frameFallback[9] = { -1, 0, 0, -1, 3, 3, -1, -1, -1 };
    const UColor white(255, 255, 255, 255), black(0, 0, 0, 255);
    // GetColor takes no default, so every look gets a white frame and black text before the keys
    // are read.
    for (int i = 0; i < DROP_LOOK_COUNT; ++i) {
        t.frameColors[i] = white;
        t.textColors[i] = black;
    }
    for (int i = 0; i < 9; ++i)
        if (!profile.GetColor(section, frameKeys[i], &t.frameColors[i]) && frameFallback[i] >= 0)
            t.frameColors[i] = t.frameColors[frameFallback[i]];
    // Both scroll arrows take the scroll colour.
    t.frameColors[DROP_SCROLL_DOWN] = t.frameColors[DROP_SCROLL_UP];
    static const char* const textKeys[6] = { "ButtonTextColor", "ButtonTextHiColor", "ButtonTextDisColor",
        "ItemTextColor", "ItemTextHiColor", "ItemTextDisColor" };
    static const int textFallback[6] = { -1, 0, 0, -1, 3, 3 };
    for (int i = 0; i < 6; ++i)
        if (!profile.GetColor(section, textKeys[i], &t.textColors[i]) && textFallback[i] >= 0)
            t.textColors[i] = t.textColors[textFallback[i]];
    char text[PROFILE_VALUE_LENGTH];
    t.font = g_nDefaultFont;
    if (profile.GetString(section, "Font", text, "", sizeof(text)))
        t.font = LoadLayoutFont(text);
    profile.GetBool(section, "DisplayTitleBar", &t.displayTitleBar, true);
    profile.GetBool(section, "DisplayTitleText", &t.displayTitleText, true);
    GetLayoutInt(profile, section, "TextOffsetX", &t.textOffsetX, 8);
    GetLayoutInt(profile, section, "TextOffsetY", &t.textOffsetY, 4);
    profile.GetBool(section, "MenuUp", &t.menuUp, false);
    GetLayoutInt(profile, section, "ArrowRegionW", &t.arrowRegionW, 28);
    GetLayoutInt(profile, section, "DropReductionY", &t.dropReductionY, 4);
    // Whether the key was there is kept beside the point, because Build must tell a missing point
    // from one at 0, 0.
    t.hasLocationPop = GetLayoutPoint(profile, section, "LocationPop", &t.locationPop);
    t.hasOffsetPop = GetLayoutPoint(profile, section, "OffsetPop", &t.offsetPop);
    GetLayoutInt(profile, section, "GridHeight", &t.gridHeight, 32);
    GetLayoutInt(profile, section, "GridFudgeFactor", &t.gridFudgeFactor, 5);
    profile.GetBool(section, "HighliteSelection", &t.highlightSelection, false);
    // Zero turns scrolling off and lists every entry at once.
    GetLayoutInt(profile, section, "ScrollNumVis", &t.visibleRows, 0);
    if (t.visibleRows < 0)
        t.visibleRows = 0;
    GetLayoutInt(profile, section, "ScrollDelay", &t.scrollDelay, 500);
    if (t.scrollDelay < 0)
        t.scrollDelay = 0;
    char key[32];
    // Numbering starts at 1 and the first missing key ends the list: with Entry1 and Entry3, one
    // entry is read. The limit is tested after the read, so the message appears just when there
    // really is an entry too many.
    for (int n = 0;; ++n) {
        std::snprintf(key, sizeof(key), "Entry%d", n + 1);
        if (!profile.GetString(section, key, text, "", sizeof(text)))
            break;
        if (n == DROP_MENU_ENTRY_MAX) {
            LogPrintf("Drop menu %d: entries past %d left out\n", t.id, DROP_MENU_ENTRY_MAX);
            break;
        }
        CopyEntry(m_aEntries[n], text);
        m_nEntryCnt = n + 1;
    }
    // One action is added per entry, an empty one where the key is missing, so both lists share
    // their indexes.
    for (int n = 0; n < m_nEntryCnt; ++n) {
        std::snprintf(key, sizeof(key), "Action%d", n + 1);
        profile.GetString(section, key, text, "", sizeof(text));
        m_Actions.Add(text);
    }
    // Stops at the first missing key; later slots keep the state they have. An entry switched off
    // here gets its own mark, which Build leaves alone when it enables the others.
    for (int n = 0; n < DROP_MENU_ENTRY_MAX; ++n) {
        std::snprintf(key, sizeof(key), "Enable%d", n + 1);
        bool enabled = true;
        if (!profile.GetBool(section, key, &enabled, true))
            break;
        m_aEntryStates[n] = enabled ? DROP_ENTRY_ENABLED : DROP_ENTRY_FILE_DISABLED;
    }
    m_nId = t.id;
    Build(shown);
}

IDropMenu::~IDropMenu()
{
    // The capture goes first, or the compositor would be left holding a control that no longer
    // exists.
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedControl() == this)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_spTexture.Release();
}

// Registers a piece twice: with the compositor, when there is one, and with this control, whose
// DeleteOverlays later removes it.
void IDropMenu::AddPiece(IOverlay* overlay, bool shown)
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(overlay);
    AddOverlay(overlay);
    overlay->Show(shown);
}

// The smaller of the visible rows and the entries, or all entries without scrolling. With three
// visible rows, five entries give 3 and two entries give 2.
int32_t IDropMenu::RowsShown() const
{
    const int32_t n = m_nVisibleRows > 0 ? m_nVisibleRows : m_nEntryCnt;
    return n < m_nEntryCnt ? n : m_nEntryCnt;
}

// Throws away all pieces and makes them anew from the template and the current entries, ending
// with the list closed. The entries and the state survive, while the scroll offset returns to
// zero. It serves for the first build as well as for each rebuild.
void IDropMenu::Build(bool shown)
{
    const DropMenuTemplate& t = m_Template;
    if (!t.spTexture)
        FatalError(-1, "tmpl.spTexture == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedControl() == this)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    // The overlays these pointed to have just been deleted, and other methods test the pointers
    // for null before using them.
    m_pTitleImage = m_pTopPiece = m_pBottomPiece = m_pScrollUp = m_pScrollDown = nullptr;
    m_pTitleText = nullptr;
    for (int i = 0; i < DROP_MENU_ENTRY_MAX; ++i) {
        m_apRowImages[i] = nullptr;
        m_apRowTexts[i] = nullptr;
        m_aRowRects[i].Set(0, 0, 0, 0);
    }
    m_spTexture = t.spTexture;
    for (int i = 0; i < DROP_LOOK_COUNT; ++i) {
        m_aRects[i] = t.rects[i];
        m_aFrameColors[i] = t.frameColors[i];
        m_aTextColors[i] = t.textColors[i];
    }
    m_nFont = t.font;
    m_nPriority = t.priority;
    m_nVisibleRows = t.visibleRows;
    m_nScrollDelay = static_cast<uint32_t>(t.scrollDelay);
    m_nTextOffsetX = t.textOffsetX;
    m_nTextOffsetY = t.textOffsetY;
    m_bDisplayTitleBar = t.displayTitleBar;
    m_bDisplayTitleText = t.displayTitleText;
    m_bHighlightSelection = t.highlightSelection;
    m_bMenuUp = t.menuUp;
    m_nScrollOffset = 0;
    for (int32_t& state : m_aEntryStates)
        if (state != DROP_ENTRY_FILE_DISABLED)
            state = DROP_ENTRY_ENABLED;

    m_nWidth = t.width;
    // A negative width asks for a fit: the picture's width or the widest entry, whichever is
    // larger. A picture of 120 with texts of 90 and 150 gives 150.
    if (m_nWidth < 0) {
        m_nWidth = m_spTexture->m_nWidth;
        for (int i = 0; i < m_nEntryCnt; ++i) {
            const int32_t w = g_pEngine != nullptr ? g_pEngine->GetTextWidth(m_aEntries[i], m_nFont) : 0;
            if (w > m_nWidth)
                m_nWidth = w;
        }
    }
    // Screen pieces are half the size of their pictures.
    m_nTitleHeight = m_aRects[DROP_BUTTON].Height() / 2;
    // A picture 40 high gives rows of 20.
    m_nRowHeight = m_aRects[DROP_ITEM].Height() / 2;
    m_nTopHalf = m_aRects[DROP_TOP].Height() / 2;
    m_nBottomHalf = m_aRects[DROP_BOTTOM].Height() / 2;
    m_rRowTemplate.Set(0, 0, m_nWidth, m_nRowHeight);
    m_rTitle.Set(t.location.x, t.location.y, t.location.x + m_nWidth, t.location.y + m_nTitleHeight);

    // The first row's place is the absolute LocationPop, else OffsetPop from the location, else
    // above or below the title. Upward from y 400 with five rows of 20 and a bottom piece of 6,
    // rows start at 294 and end at 394, and the bottom piece fills the gap to 400. The count is
    // the configured visible rows even when there are fewer entries.
    const int32_t listed = m_nVisibleRows > 0 ? m_nVisibleRows : m_nEntryCnt;
    UPoint first;
    if (t.hasLocationPop)
        first = t.locationPop;
    else if (t.hasOffsetPop)
        first = UPoint { t.location.x + t.offsetPop.x, t.location.y + t.offsetPop.y };
    else if (t.menuUp)
        first = UPoint { t.location.x, t.location.y - listed * m_nRowHeight - m_nBottomHalf };
    else
        first = UPoint { t.location.x, t.location.y + m_nTitleHeight };
    const int32_t rows = RowsShown();
    // Just the rows on screen get a rectangle; those beyond keep the empty one set above.
    for (int32_t i = 0; i < rows; ++i) {
        m_aRowRects[i] = m_rRowTemplate;
        m_aRowRects[i].Offset(first.x, first.y + i * m_nRowHeight);
    }

    BImage* image = m_spTexture.Get();
    m_pTitleImage = new ITexImage(m_rTitle, image, m_nPriority, m_aRects[DROP_BUTTON], false, PIECE_MODE,
        &m_aFrameColors[DROP_BUTTON], this);
    AddPiece(m_pTitleImage, false);
    m_pTitleText = new ITxtOvly(UPoint { t.location.x + m_nTextOffsetX, t.location.y + m_nTextOffsetY },
        m_nEntryCnt > 0 ? m_aEntries[0] : "", m_nFont, m_aTextColors[DROP_BUTTON], m_nPriority + 1, this, 0,
        0, 10000);
    AddPiece(m_pTitleText, false);

    // The top piece takes its size and place from the title, not from the first row. Opening
    // upward, it starts above the rows by its own half height, and 3 more when the list can
    // scroll.
    URect top = m_rTitle;
    if (t.menuUp)
        top.Offset(0,
            -(m_nRowHeight * (m_nVisibleRows > 0 ? m_nVisibleRows : m_nEntryCnt) + m_nTopHalf + m_nBottomHalf
                + (m_nVisibleRows > 0 ? 3 : 0)));
    else
        top.Offset(0, m_nTitleHeight);
    m_pTopPiece = new ITexImage(
        top, image, m_nPriority + 2, m_aRects[DROP_TOP], false, PIECE_MODE, &m_aFrameColors[DROP_TOP], this);
    AddPiece(m_pTopPiece, false);
    // With no rows the bottom piece sits where the first row would have been.
    const int32_t foot = rows > 0 ? m_aRowRects[rows - 1].bottom : first.y;
    const URect bottom = { first.x, foot, first.x + m_nWidth, foot + m_nBottomHalf };
    m_pBottomPiece = new ITexImage(bottom, image, m_nPriority + 2, m_aRects[DROP_BOTTOM], false, PIECE_MODE,
        &m_aFrameColors[DROP_BOTTOM], this);
    AddPiece(m_pBottomPiece, false);

    for (int32_t i = 0; i < m_nEntryCnt; ++i) {
        // Row images share a priority with the end pieces, two above the title's; row texts are
        // one higher, and the scroll arrows, which cover the first and last row, one higher again.
        m_apRowImages[i] = new ITexImage(m_aRowRects[i], image, m_nPriority + 2, m_aRects[DROP_ITEM], false,
            PIECE_MODE, &m_aFrameColors[DROP_ITEM], this);
        AddPiece(m_apRowImages[i], false);
        m_apRowTexts[i] = new ITxtOvly(
            UPoint { m_aRowRects[i].left + m_nTextOffsetX, m_aRowRects[i].top + m_nTextOffsetY },
            m_aEntries[i], m_nFont, m_aTextColors[DROP_ITEM], m_nPriority + 3, this, 0, 0,
            m_nWidth - t.arrowRegionW);
        AddPiece(m_apRowTexts[i], false);
    }
    // The arrows are made whenever scrolling is configured; SetScrollArrows decides when they are
    // seen.
    if (m_nVisibleRows > 0 && rows > 0) {
        m_pScrollUp = new ITexImage(m_aRowRects[0], image, m_nPriority + 4, m_aRects[DROP_SCROLL_UP], false,
            PIECE_MODE, &m_aFrameColors[DROP_SCROLL_UP], this);
        AddPiece(m_pScrollUp, false);
        m_pScrollDown = new ITexImage(m_aRowRects[rows - 1], image, m_nPriority + 4,
            m_aRects[DROP_SCROLL_DOWN], false, PIECE_MODE, &m_aFrameColors[DROP_SCROLL_DOWN], this);
        AddPiece(m_pScrollDown, false);
    }
    m_bOpen = m_bOpened = m_bPointerOnTitle = m_bSecondRelease = false;
    // The row of the current choice is the one lit when the list opens.
    m_nHoverRow = m_nState;
    m_bBuilt = true;
    if (shown)
        m_nFlags |= CONTROL_SHOWN;
    // A menu without a single enabled entry, which includes an empty one, is disabled as a whole.
    if (!AllDisabled())
        SetTitleLook(true, shown);
    else
        Enable(false);
    if (m_nState >= 0 && m_nState < m_nEntryCnt)
        ShowTitle(m_nState);
}

// Needed after a change in the entries, since row pieces and rectangles are made per entry and the
// width may depend on the texts.
void IDropMenu::Rebuild()
{
    Build(true);
}

// ---- looks

bool IDropMenu::EntryEnabled(int32_t entry) const
{
    return entry >= 0 && entry < m_nEntryCnt && m_aEntryStates[entry] == DROP_ENTRY_ENABLED;
}

// Also true when there are no entries at all.
bool IDropMenu::AllDisabled() const
{
    for (int32_t i = 0; i < m_nEntryCnt; ++i)
        if (m_aEntryStates[i] == DROP_ENTRY_ENABLED)
            return false;
    return true;
}

// Gives each row the look of the entry now scrolled into it. Disabled wins over highlighted, and a
// row scrolled past the last entry counts as disabled. The highlight belongs to a row, so it stays
// in place while entries move beneath it.
void IDropMenu::ApplyRowLooks()
{
    for (int32_t i = 0; i < m_nEntryCnt; ++i) {
        if (m_apRowImages[i] == nullptr)
            continue;
        const int32_t entry = m_nScrollOffset + i;
        const int32_t look
            = !EntryEnabled(entry) ? DROP_ITEM_DIS : (i == m_nHoverRow ? DROP_ITEM_HI : DROP_ITEM);
        m_apRowImages[i]->SetUVRect(m_aRects[look]);
        m_apRowImages[i]->m_cColor = m_aFrameColors[look];
        m_apRowTexts[i]->SetColor(m_aTextColors[look]);
    }
}

// Sets the title's look and visibility together. The text needs both display settings, so hiding
// the bar hides the text too.
void IDropMenu::SetTitleLook(bool enabled, bool shown)
{
    if (m_pTitleImage == nullptr)
        return;
    const int32_t look = enabled ? DROP_BUTTON : DROP_BUTTON_DIS;
    m_pTitleImage->SetUVRect(m_aRects[look]);
    m_pTitleImage->m_cColor = m_aFrameColors[look];
    m_pTitleText->SetColor(m_aTextColors[look]);
    m_pTitleImage->Show(shown && m_bDisplayTitleBar);
    m_pTitleText->Show(shown && m_bDisplayTitleBar && m_bDisplayTitleText);
}

void IDropMenu::ShowTitle(int32_t entry)
{
    if (m_pTitleText != nullptr && entry >= 0 && entry < m_nEntryCnt)
        m_pTitleText->SetText(m_aEntries[entry]);
}

// With five entries and an offset of 2, row 0 shows entry 2, row 2 shows entry 4, and rows 3 and 4
// are blank.
void IDropMenu::SetRowTexts()
{
    for (int32_t i = 0; i < m_nEntryCnt; ++i)
        if (m_apRowTexts[i] != nullptr)
            m_apRowTexts[i]->SetText(
                m_nScrollOffset + i < m_nEntryCnt ? m_aEntries[m_nScrollOffset + i] : "");
}

// An arrow shows while the list is open and can still move that way. Eight entries in five rows
// allow offsets 0 to 3: no up arrow at 0, no down arrow at 3.
void IDropMenu::SetScrollArrows()
{
    const bool scrolls = m_nVisibleRows > 0 && m_nEntryCnt > m_nVisibleRows;
    if (m_pScrollUp != nullptr)
        m_pScrollUp->Show(m_bOpen && scrolls && m_nScrollOffset > 0);
    if (m_pScrollDown != nullptr)
        m_pScrollDown->Show(m_bOpen && scrolls && m_nScrollOffset < m_nEntryCnt - m_nVisibleRows);
}

// Sets every slot, used or not, then repaints. The title is passed its present visibility, so
// enabling a hidden menu does not bring it up.
void IDropMenu::DoEnable(bool enabled)
{
    for (int32_t i = 0; i < DROP_MENU_ENTRY_MAX; ++i)
        m_aEntryStates[i] = enabled ? DROP_ENTRY_ENABLED : DROP_ENTRY_DISABLED;
    SetTitleLook(enabled, IsShown());
    ApplyRowLooks();
}

// Showing brings up the title alone, as the rows belong to OpenList. Hiding closes an open list,
// which also gives the mouse capture back.
void IDropMenu::ShowOverlays(bool shown)
{
    SetTitleLook(IsEnabled(), shown);
    if (!shown && m_bOpen)
        CloseList();
}

// ---- opening and choosing

void IDropMenu::OpenList()
{
    // Takes the row rectangles from the images themselves, so that hit tests agree with where the
    // rows are.
    for (int32_t i = 0; i < m_nEntryCnt; ++i)
        if (m_apRowImages[i] != nullptr)
            m_apRowImages[i]->GetBounds(m_aRowRects[i]);
    m_bOpen = m_bOpened = true;
    ApplyRowLooks();
    const int32_t rows = RowsShown();
    for (int32_t i = 0; i < rows; ++i) {
        m_apRowImages[i]->Show(true);
        m_apRowTexts[i]->Show(true);
    }
    if (m_pTopPiece != nullptr)
        m_pTopPiece->Show(true);
    if (m_pBottomPiece != nullptr)
        m_pBottomPiece->Show(true);
    SetScrollArrows();
    // The first scroll step waits a full delay after opening.
    m_nNextScroll = Now() + m_nScrollDelay;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureControl(this);
}

void IDropMenu::CloseList()
{
    // Cleared first, because SetScrollArrows shows arrows while the list counts as open.
    m_bOpen = m_bOpened = false;
    SetScrollArrows();
    for (int32_t i = 0; i < m_nEntryCnt; ++i) {
        if (m_apRowImages[i] != nullptr)
            m_apRowImages[i]->Show(false);
        if (m_apRowTexts[i] != nullptr)
            m_apRowTexts[i]->Show(false);
    }
    if (m_pTopPiece != nullptr)
        m_pTopPiece->Show(false);
    if (m_pBottomPiece != nullptr)
        m_pBottomPiece->Show(false);
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedControl() == this)
        g_pCmpsitr->ReleaseCapture();
    // The next opening again needs its first release on the title to be ignored.
    m_bSecondRelease = false;
    m_nHoverRow = m_nState;
}

// Searches the rows on screen and returns a row, not an entry; -1 when the point is on none.
int32_t IDropMenu::RowAt(const UPoint& pt) const
{
    const int32_t rows = RowsShown();
    for (int32_t i = 0; i < rows; ++i)
        if (m_aRowRects[i].Contains(pt))
            return i;
    return -1;
}

void IDropMenu::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // A press while the list is open does nothing here; the release that follows makes the choice
    // or closes the list.
    if (!IsShown() || !m_bBuilt || m_bOpen)
        return;
    OpenList();
}

bool IDropMenu::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay, (void)inside, (void)shift, (void)ctrl;
    if (!m_bOpen)
        return false;
    if (m_rTitle.Contains(pt)) {
        if (!m_bPointerOnTitle) {
            m_bPointerOnTitle = true;
            ApplyRowLooks();
        }
        return true;
    }
    m_bPointerOnTitle = false;
    const int32_t row = RowAt(pt);
    // Off the rows, the last highlighted row stays lit.
    if (row >= 0 && row != m_nHoverRow) {
        m_nHoverRow = row;
        ApplyRowLooks();
    }
    return true;
}

// Serves both ways of choosing. Press, drag and release on a row picks it in one stroke; a click
// on the title leaves the list open for a second click, which picks a row or, on the title, closes
// the list. A release anywhere else closes it without a choice.
void IDropMenu::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)shift, (void)ctrl;
    if (!m_bOpen) {
        CloseList();
        return;
    }
    if (m_rTitle.Contains(pt)) {
        // The release of the press that opened the list leaves it open.
        if (!m_bSecondRelease)
            m_bSecondRelease = true;
        else
            CloseList();
        return;
    }
    const int32_t row = RowAt(pt);
    if (row >= 0) {
        // Select must come before Actuate, which works out the entry from the state. A disabled
        // entry can be selected here, but Actuate then reports nothing.
        Select(row);
        Actuate();
    }
    CloseList();
}

void IDropMenu::DoUpdate()
{
    IControl::DoUpdate();
    if (!m_bOpen || m_nVisibleRows <= 0 || m_nEntryCnt <= m_nVisibleRows)
        return;
    const uint32_t now = Now();
    // The signed difference still works when the 32-bit clock wraps: a step due at 0xFFFFFFF0 is
    // 21 late at time 5, not far in the future.
    if (static_cast<int32_t>(now - m_nNextScroll) < 0)
        return;
    // The cursor is polled because a pointer resting on an end row should keep scrolling without
    // mouse movement. The row rectangles are in client coordinates, hence the conversion.
    UPoint pt = ICmpsitr::GetCursorPos();
    if (pMyHandler != nullptr)
        pMyHandler->ScreenToClient(pt);
    const int32_t last = RowsShown() - 1;
    // The first row scrolls back and the last one forward, one entry per delay. The offset stops
    // at 0 and at the entries less the visible rows.
    if (m_aRowRects[0].Contains(pt) && m_nScrollOffset > 0)
        --m_nScrollOffset;
    else if (last >= 0 && m_aRowRects[last].Contains(pt) && m_nScrollOffset < m_nEntryCnt - m_nVisibleRows)
        ++m_nScrollOffset;
    SetRowTexts();
    ApplyRowLooks();
    SetScrollArrows();
    m_nNextScroll = now + m_nScrollDelay;
}

// Brings the title, the highlight and linked controls in line with a new state. A row that has no
// entry behind it at the present offset is ignored. Links receive the entry's text but the row's
// number.
void IDropMenu::DoStateChange(int32_t row)
{
    if (row < 0 || row >= m_nEntryCnt - m_nScrollOffset)
        return;
    ShowTitle(m_nScrollOffset + row);
    m_nHoverRow = m_nState;
    ApplyRowLooks();
    LinkChange(this, m_aEntries[m_nScrollOffset + row], row);
}

// Reports the current choice, unless its entry is disabled.
void IDropMenu::Actuate()
{
    const int32_t entry = m_nState + m_nScrollOffset;
    if (!EntryEnabled(entry))
        return;
    ShowTitle(entry);
    NotifyActuate();
}

// ---- the choice from code

void IDropMenu::SetEntries(const UStringList& list)
{
    int32_t count = list.GetCount();
    if (count > DROP_MENU_ENTRY_MAX) {
        LogPrintf("Drop menu %d: %d entries, %d kept\n", m_nId, count, DROP_MENU_ENTRY_MAX);
        count = DROP_MENU_ENTRY_MAX;
    }
    m_nEntryCnt = count < 0 ? 0 : count;
    for (int32_t i = 0; i < m_nEntryCnt; ++i)
        CopyEntry(m_aEntries[i], list.GetString(i));
    if (m_nEntryCnt == 0)
        CopyEntry(m_aEntries[0], "n/a");
    // Before the first build the entries are just stored.
    if (!m_bBuilt)
        return;
    Rebuild();
    // Comes after the rebuild, which has put the offset back to zero, so row 0 is the first new
    // entry.
    Select(0);
}

// Limits the row to the slots, and SetSelection then limits it to the entries: of four entries,
// row 9 picks the last, row 3. The title is set again here for an enabled entry.
void IDropMenu::Select(int32_t row)
{
    if (row < 0)
        row = 0;
    if (row > DROP_MENU_ENTRY_MAX - 1)
        row = DROP_MENU_ENTRY_MAX - 1;
    SetSelection(row);
    m_nHoverRow = m_nState;
    if (EntryEnabled(m_nState + m_nScrollOffset))
        ShowTitle(m_nState + m_nScrollOffset);
}

// Clamps to the entries and uses 0 for an empty menu. It sets the state without an actuation of
// its own.
void IDropMenu::SetSelection(int32_t row)
{
    if (row < 0)
        row = 0;
    else if (row > m_nEntryCnt - 1)
        row = m_nEntryCnt > 0 ? m_nEntryCnt - 1 : 0;
    SetState(row, false);
}

// The entry's index rather than the row: row 2 at offset 3 is entry 5.
int32_t IDropMenu::GetValue() const
{
    return m_nVisibleRows > 0 ? m_nState + m_nScrollOffset : m_nState;
}

// Minus one asks for the chosen entry's stored text. Other indexes name a row and return what it
// holds now, so after scrolling by 3, index 0 gives the text of entry 3. Null means there is no
// such entry or row.
const char* IDropMenu::GetEntryText(int32_t index) const
{
    if (index == -1) {
        const int32_t entry = GetValue();
        return m_nEntryCnt > 0 && entry >= 0 && entry < m_nEntryCnt ? m_aEntries[entry] : nullptr;
    }
    if (index < 0 || index >= m_nEntryCnt || m_apRowTexts[index] == nullptr)
        return nullptr;
    return m_apRowTexts[index]->GetText();
}

// ---- links with other controls

void IDropMenu::OnLinkInsert(IControl* source, const char* text, int32_t index)
{
    (void)source;
    if (!m_bLinkEnabled)
        return;
    // Link calls that come back while this one is being handled are ignored; the flag is restored
    // at the end. The change and delete handlers do the same.
    m_bLinkEnabled = false;
    if (index >= 0 && index < m_nEntryCnt)
        IControl::SetText(m_aEntries[index]);
    if (index != -1)
        m_nLinkIndex = index;
    // The new text goes to the end of the list whatever the index says, and a full menu leaves it
    // out.
    if (text != nullptr && m_nEntryCnt < DROP_MENU_ENTRY_MAX) {
        CopyEntry(m_aEntries[m_nEntryCnt++], text);
        Rebuild();
    }
    m_bLinkEnabled = true;
}

void IDropMenu::OnLinkChange(IControl* source, const char* text, int32_t index)
{
    if (!m_bLinkEnabled)
        return;
    m_bLinkEnabled = false;
    if (index >= 0 && index < m_nEntryCnt)
        IControl::SetText(m_aEntries[index]);
    if (index != -1)
        m_nLinkIndex = index;
    // A changed text replaces the entry's; any other change chooses it.
    if (source != nullptr && source->m_nLastLinkOp == 2 && text != nullptr && index >= 0
        && index < m_nEntryCnt) {
        CopyEntry(m_aEntries[index], text);
        Rebuild();
    }
    // Reached after a changed text as well, once the rebuild is done. An index of -1 is clamped to
    // the first entry.
    SetSelection(index);
    m_bLinkEnabled = true;
}

void IDropMenu::OnLinkDelete(IControl* source, int32_t index)
{
    (void)source;
    if (!m_bLinkEnabled)
        return;
    m_bLinkEnabled = false;
    if (index >= 0 && index < m_nEntryCnt) {
        IControl::SetText(m_aEntries[index]);
        m_nLinkIndex = index;
        // Texts and states move down together, so a disabled mark stays with its entry. Deleting
        // entry 1 of four moves 2 to 1 and 3 to 2.
        for (int32_t i = index; i + 1 < m_nEntryCnt; ++i) {
            std::memcpy(m_aEntries[i], m_aEntries[i + 1], DROP_MENU_TEXT_LENGTH);
            m_aEntryStates[i] = m_aEntryStates[i + 1];
        }
        --m_nEntryCnt;
        Rebuild();
    }
    m_bLinkEnabled = true;
}

void IDropMenu::ClearValue()
{
    SetSelection(0);
}

void IDropMenu::ClearContent()
{
    m_nEntryCnt = 2;
    CopyEntry(m_aEntries[0], " ");
    CopyEntry(m_aEntries[1], " ");
    // Going to 1 first makes the return to 0 a change of state even when the menu stood at 0
    // already.
    SetSelection(1);
    SetSelection(0);
}
