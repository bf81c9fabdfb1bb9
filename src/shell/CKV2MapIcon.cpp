/*
 * Picks and draws the front end's map icons and links them into chains. Kind, side and type code
 * give an image number in GetImage, and Draw uses it as an index into the sea chart's icon table
 * for the picture's size, offset and place on the sheet. That table has to be loaded first: Draw
 * shows nothing without it, while the size functions report a fatal error. The chain functions
 * relink icons and do not delete them.
 */
#include "shell/CKV2MapIcon.h"

#include "charts/CKV2MapIcon.h"
#include "engine/PLog.h"
#include "render/BEngine.h"

namespace kvshell {

namespace {

// The sheet and its table are the sea chart's.
using SheetIcons = ::CKV2MapIcon;

const UColor WHITE(255, 255, 255, 255);

// The offset within a group of images, in the order allied, axis, neutral, unknown. A value
// outside the enum counts as allied.
int32_t SideOffset(int32_t side)
{
    switch (side) {
    case CKV2MapIcon::SIDE_NEUTRAL:
        return 2;
    case CKV2MapIcon::SIDE_AXIS:
        return 1;
    case CKV2MapIcon::SIDE_UNKNOWN:
        return 3;
    default:
        return 0;
    }
}

// The low three hex digits must be zero as well: 0x402000 lies in 0x401000 to 0x40B000, but
// 0x402800 matches no range.
bool InRange(uint32_t code, uint32_t first, uint32_t last)
{
    return code >= first && code <= last && (code & 0xFFFu) == 0;
}

} // namespace

CKV2MapIcon::CKV2MapIcon(
    int32_t kind, int32_t priority, const char* name, int32_t side, float lon, float lat, const Date* date)
    : CMapOverlay(ICON_SIZE, ICON_SIZE, priority, lon, lat)
    , m_nKind(kind)
    , m_sName(name != nullptr ? name : "")
    , m_nSide(side)
{
    // Without a date the icon keeps the default of the struct, 1 October 1939.
    if (date != nullptr)
        m_date = *date;
    SetOffset(ICON_OFFSET, ICON_OFFSET);
}

CKV2MapIcon::~CKV2MapIcon() = default;

int32_t CKV2MapIcon::UnitSymbolImage(uint32_t code, int32_t side)
{
    // The bases from 14 to 30 are four apart, which leaves room for the four side offsets. Code
    // 0x402000 on the axis side gives 14 + 1 = 15, and 0xC02000 on the neutral side gives 22 + 2 =
    // 24.
    int32_t base = 13;
    if (code == 0 || code == 0x400000u || InRange(code, 0x40C000u, 0x40F000u))
        base = 10;
    else if (InRange(code, 0x401000u, 0x40B000u) || code == 0x410000u)
        base = 14;
    else if (InRange(code, 0x800000u, 0x802000u))
        base = 18;
    else if (InRange(code, 0xC00000u, 0xC06000u))
        base = 22;
    else if (code == 0x1C01000u)
        base = 26;
    else if (InRange(code, 0x1000000u, 0x1006000u) || InRange(code, 0x1400000u, 0x1408000u)
        || code == 0x1800000u || code == 0x1801000u)
        base = 30;
    return base + SideOffset(side);
}

int32_t CKV2MapIcon::GetImage() const
{
    // Worked out anew on each call, so a type code set after construction still counts. A base of
    // unknown side gets the allied picture.
    switch (m_nKind) {
    case KIND_BASE:
        return m_nSide == SIDE_NEUTRAL ? IMAGE_BASE_NEUTRAL
            : m_nSide == SIDE_AXIS     ? IMAGE_BASE_AXIS
                                       : IMAGE_BASE_ALLIED;
    case KIND_HISTORY:
        return IMAGE_HISTORY;
    case KIND_UNIT:
        return UnitSymbolImage(m_uTypeCode, m_nSide);
    default:
        return IMAGE_MARKER;
    }
}

int32_t CKV2MapIcon::GetIconWidth(int32_t n)
{
    if (SheetIcons::c_aIconTable == nullptr)
        FatalError(-1, "c_aIconTable == 0", __LINE__, "Sources/CKV2MapIcon", __TIMESTAMP__);
    if (n < 0 || n >= SheetIcons::c_nIconCnt)
        FatalError(-1, "nImg < 0 || nImg >= c_nIconCnt", __LINE__, "Sources/CKV2MapIcon", __TIMESTAMP__);
    return SheetIcons::c_aIconTable[n].width;
}

int32_t CKV2MapIcon::GetIconHeight(int32_t n)
{
    if (SheetIcons::c_aIconTable == nullptr)
        FatalError(-1, "c_aIconTable == 0", __LINE__, "Sources/CKV2MapIcon", __TIMESTAMP__);
    if (n < 0 || n >= SheetIcons::c_nIconCnt)
        FatalError(-1, "nImg < 0 || nImg >= c_nIconCnt", __LINE__, "Sources/CKV2MapIcon", __TIMESTAMP__);
    return SheetIcons::c_aIconTable[n].height;
}

void CKV2MapIcon::LoadFont(const char* name)
{
    SheetIcons::SetLabelFont(name);
}

void CKV2MapIcon::Place()
{
    PlaceFrom(c_fCentreLon, c_fCentreLat, c_fK);
}

void CKV2MapIcon::Append(CKV2MapIcon* icon)
{
    // Only this one icon is added, as its own link is cleared afterwards. An icon from the middle
    // of the same chain must not be passed: those behind it would be cut off.
    CKV2MapIcon* last = this;
    while (last->m_pNextIcon != nullptr)
        last = last->m_pNextIcon;
    last->m_pNextIcon = icon;
    icon->m_pNextIcon = nullptr;
}

void CKV2MapIcon::Unlink(CKV2MapIcon* head, CKV2MapIcon* icon)
{
    for (CKV2MapIcon* p = head; p != nullptr; p = p->m_pNextIcon)
        if (p->m_pNextIcon == icon) {
            p->m_pNextIcon = icon->m_pNextIcon;
            icon->m_pNextIcon = nullptr;
            return;
        }
}

void CKV2MapIcon::Draw(const URect& clip)
{
    (void)clip;
    const int32_t image = GetImage();
    if (SheetIcons::c_aIconTable == nullptr || g_pEngine == nullptr || image < 0
        || image >= SheetIcons::c_nIconCnt)
        return;
    const SMapIconRecord& rec = SheetIcons::c_aIconTable[image];
    URect r;
    // The table's offset moves the picture relative to the icon's screen point, which is usually
    // not its top left corner.
    const int32_t x = m_nScreenX + rec.regX;
    const int32_t y = m_nScreenY + rec.regY;
    r.Set(x, y, x + rec.width, y + rec.height);
    g_pEngine->DrawTexturedRect(
        &r, &WHITE, SheetIcons::c_spTexture.Get(), rec.left, rec.top, rec.right, rec.bottom, false);
    if (m_nKind != KIND_BASE || m_sName.IsEmpty())
        return;
    const int32_t font = SheetIcons::c_nLabelFont;
    const int32_t height = g_pEngine->GetFontHeight(font);
    // The name stands two pixels clear of the picture on either side. With the point at x 100, an
    // offset of -12 and a width of 24, the picture spans 88 to 112: a name on the right starts at
    // 114, and one 30 wide on the left starts at 88 - 2 - 30 = 56.
    int32_t labelX = m_nScreenX + rec.regX + rec.width + 2;
    if (m_bNameLeft)
        labelX = m_nScreenX + rec.regX - 2 - g_pEngine->GetTextWidth(m_sName.GetString(), font);
    g_pEngine->DrawTextAt(
        m_sName.GetString(), labelX, m_nScreenY - height / 2, SheetIcons::c_cLabelColor, font, 0);
}

} // namespace kvshell
