/*
 * Keeps one line of text with its screen bounds and draws it, optionally justified, turned,
 * shadowed and with a blinking caret. The bounds are derived in MoveTo from the anchor, font,
 * flags, text and caret; SetTextFitted, SetFont and SetJustify call it again with the unchanged
 * anchor for that reason. Draw does not read the bounds but works out the justification from the
 * anchor itself, so the two calculations must be changed together. The caret's blink advances only
 * when Draw runs.
 */
#include "ui/ITxtOvly.h"

#include <cstring>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"

namespace {

// Without a clock the time stays 0, so the blink time set by StartCaret is never reached and the
// caret stays hidden.
uint32_t Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

int32_t TextWidth(const char* text, int32_t font)
{
    return g_pEngine != nullptr ? g_pEngine->GetTextWidth(text, font) : 0;
}

int32_t FontHeight(int32_t font)
{
    return g_pEngine != nullptr ? g_pEngine->GetFontHeight(font) : 0;
}

// Width of the first n characters of a text.
int32_t PrefixWidth(const char* text, int32_t n, int32_t font)
{
    char prefix[TEXT_OVERLAY_LENGTH + 1];
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // The buffer holds TEXT_OVERLAY_LENGTH characters and the end mark, so the text may be no
    // longer than that. The clamp also lets a caller ask for one character past the end and get
    // the full width.
    if (n > length)
        n = length;
    if (n < 0)
        n = 0;
    std::memcpy(prefix, text, static_cast<size_t>(n));
    prefix[n] = '\0';
    return TextWidth(prefix, font);
}

} // namespace

ITxtOvly::ITxtOvly(const UPoint& anchor, const char* text, int32_t font, const UColor& color,
    int32_t priority, IControl* owner, uint32_t rotation, uint32_t justify, int32_t maxWidth)
    : IOverlay(anchor, 0, 0, priority, owner)
    , m_nMaxWidth(maxWidth)
    , m_nFont(font)
    , m_cColor(color)
    , m_nAnchorX(anchor.x)
    , m_nAnchorY(anchor.y)
    , m_cShadow(0, 0, 0, 255)
{
    m_sText[0] = '\0';
    // The flags go in before SetText, because that ends in MoveTo, which reads them to place the
    // bounds.
    m_nFlags |= (rotation & TEXT_ROTATION_MASK) | (justify & TEXT_JUSTIFY_MASK);
    SetText(text);
}

ITxtOvly::ITxtOvly(const UPoint& anchor, const char* text, int32_t font, int32_t priority, IControl* owner,
    uint32_t rotation, uint32_t justify, int32_t maxWidth)
    : ITxtOvly(anchor, text, font, UColor(255, 255, 255, 255), priority, owner, rotation, justify, maxWidth)
{
}

ITxtOvly::~ITxtOvly() = default;

void ITxtOvly::SetText(const char* text)
{
    SetTextFitted(text, nullptr);
}

void ITxtOvly::SetTextFitted(const char* text, int32_t* length)
{
    if (text == nullptr)
        FatalError(-1, "sNewText == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // strncpy writes no end mark when the source fills the count: a text of 300 characters keeps
    // its first 255 and the mark is set by hand.
    std::strncpy(m_sText, text, TEXT_OVERLAY_LENGTH);
    m_sText[TEXT_OVERLAY_LENGTH] = '\0';
    size_t n = std::strlen(m_sText);
    // Characters drop off the end one at a time, and the rest is measured again, until it fits. An
    // empty text ends the loop whatever the maximum is.
    while (n > 0 && TextWidth(m_sText, m_nFont) > m_nMaxWidth)
        m_sText[--n] = '\0';
    if (length != nullptr)
        *length = static_cast<int32_t>(n);
    MoveTo(UPoint { m_nAnchorX, m_nAnchorY });
}

// The caller's buffer needs room for up to 256 bytes, end mark included.
void ITxtOvly::GetText(char* out) const
{
    std::memcpy(out, m_sText, std::strlen(m_sText) + 1);
}

void ITxtOvly::SetFont(int32_t font)
{
    m_nFont = font;
    MoveTo(UPoint { m_nAnchorX, m_nAnchorY });
}

void ITxtOvly::SetJustify(uint32_t bits)
{
    m_nFlags = (m_nFlags & ~TEXT_JUSTIFY_MASK) | (bits & TEXT_JUSTIFY_MASK);
    MoveTo(UPoint { m_nAnchorX, m_nAnchorY });
}

void ITxtOvly::SetColor(const UColor& color)
{
    m_cColor = color;
    // A colour changes no sizes, so the bounds stay and MoveTo is not needed.
    Refresh(false);
}

void ITxtOvly::SetShadow(const UPoint& offset, const UColor& color)
{
    m_nFlags |= TEXT_SHADOW;
    m_nShadowX = offset.x;
    m_nShadowY = offset.y;
    m_cShadow = color;
}

void ITxtOvly::Offset(const UPoint& delta)
{
    MoveTo(UPoint { m_nAnchorX + delta.x, m_nAnchorY + delta.y });
}

void ITxtOvly::Resize(int32_t width, int32_t height)
{
    (void)width, (void)height; // the bounds follow the text
}

void ITxtOvly::MoveTo(const UPoint& pt)
{
    const int32_t h = FontHeight(m_nFont);
    int32_t w = TextWidth(m_sText, m_nFont);
    // The caret's width counts only where it still fits: with a maximum of 100 and a caret of 4, a
    // text of 90 gives 94, but a text of 96 stays 96.
    if (m_nCaretPos >= 0) {
        const int32_t caret = TextWidth("|", m_nFont);
        if (w + caret < m_nMaxWidth)
            w += caret;
    }
    const bool right = (m_nFlags & TEXT_JUSTIFY_RIGHT) != 0;
    const bool centre = !right && (m_nFlags & TEXT_JUSTIFY_CENTER) != 0;
    int32_t width = w, height = h, dx = 0, dy = 0;
    // w runs along the text and h across it, so a quarter turn swaps them. A text of 100 by 12
    // turned clockwise at (50, 50) covers x 38 to 50 and y 50 to 150; centred, y runs from 0 to
    // 100.
    if (m_nFlags & TEXT_ROTATE_90CW) {
        width = h;
        height = w;
        dx = -h;
        dy = right ? -w : (centre ? -w / 2 : 0);
    } else if (m_nFlags & TEXT_ROTATE_180) {
        dx = right ? 0 : (centre ? -w / 2 : -w);
        dy = -h;
    } else if (m_nFlags & TEXT_ROTATE_90CCW) {
        // Turned counter-clockwise the text runs upward from the anchor; the
        // bounds cover what is drawn.
        width = h;
        height = w;
        dx = 0;
        dy = right ? 0 : (centre ? -w / 2 : -w);
    } else {
        dx = right ? -w : (centre ? -w / 2 : 0);
    }
    m_nAnchorX = pt.x;
    m_nAnchorY = pt.y;
    URect bounds;
    bounds.Set(pt.x + dx, pt.y + dy, pt.x + dx + width, pt.y + dy + height);
    // The compositor is given both the old and the new rectangle, so this must come before
    // m_rBounds is overwritten.
    if (IsVisible() && g_pCmpsitr != nullptr)
        g_pCmpsitr->InvalidateMove(this, m_rBounds, bounds);
    m_rBounds = bounds;
}

void ITxtOvly::StartCaret()
{
    m_bCaretShown = false;
    m_nCaretBlink = Now() + CARET_BLINK_TIME;
}

void ITxtOvly::SetCaret(int32_t position)
{
    // Only a caret that was off restarts the blink; moving one that is on leaves its rhythm alone.
    if (m_nCaretPos < 0 && position >= 0)
        StartCaret();
    m_nCaretPos = position < 0 ? -1 : position;
    if (position < 0)
        m_bCaretShown = false;
}

void ITxtOvly::SetCaretFromX(int32_t x)
{
    if (x < 0) {
        SetCaret(-1);
        return;
    }
    if (m_nCaretPos < 0)
        StartCaret();
    // A binary search for the character whose span holds x, counted from the start of the text.
    // With three characters of 10 pixels, x = 15 tries index 1, spanning 10 to 20, and puts the
    // caret before that character. For x = 100 it tries 1, 2 and 3 and leaves the loop with mid at
    // 3, behind the last character.
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(std::strlen(m_sText));
    int32_t mid = 0;
    while (low <= high) {
        mid = (low + high) / 2;
        if (mid > 254) {
            m_nCaretPos = mid;
            return;
        }
        const int32_t w1 = PrefixWidth(m_sText, mid, m_nFont);
        const int32_t w2 = PrefixWidth(m_sText, mid + 1, m_nFont);
        if (x < w1) {
            high = mid - 1;
        } else if (x <= w2) {
            m_nCaretPos = mid;
            return;
        } else {
            low = mid + 1;
        }
    }
    m_nCaretPos = mid;
}

void ITxtOvly::Draw(const URect& clip)
{
    (void)clip;
    // A font that did not load has no height and draws nothing.
    if (g_pEngine == nullptr || FontHeight(m_nFont) <= 0)
        return;
    if (m_nCaretPos >= 0) {
        const uint32_t now = Now();
        // The signed difference stays right when the 32-bit counter wraps. One Draw flips the
        // caret at most once, however late it comes.
        if (static_cast<int32_t>(now - m_nCaretBlink) > 0) {
            m_bCaretShown = !m_bCaretShown;
            m_nCaretBlink = now + CARET_BLINK_TIME;
        }
    }
    g_pEngine->SetAlphaBlendEnable(true);
    g_pEngine->SetBlendMode(4, 5);
    const int32_t w = TextWidth(m_sText, m_nFont);
    int32_t x0 = 0;
    if (m_nFlags & TEXT_JUSTIFY_RIGHT)
        x0 = -w;
    else if (m_nFlags & TEXT_JUSTIFY_CENTER)
        x0 = -w / 2;
    if (m_nFlags & TEXT_ROTATION_MASK) {
        float angle = 1.5707963f;
        if (m_nFlags & TEXT_ROTATE_180)
            angle = 3.1415927f;
        else if (m_nFlags & TEXT_ROTATE_90CCW)
            angle = -1.5707963f;
        RMatrix3 rotation;
        rotation.SetRotationZXY(RVector3(0.0f, 0.0f, angle));
        // The text is drawn about the origin of a transform placed at the anchor, so x0 and the
        // shadow offset turn with it. The push and pop keep this transform from the overlays drawn
        // later.
        g_pEngine->PushTransforms();
        g_pEngine->SetWorldTransform(
            rotation, RVector3(static_cast<float>(m_nAnchorX), static_cast<float>(m_nAnchorY), 0.0f));
        // The shadow goes first so that the text covers it.
        if (m_nFlags & TEXT_SHADOW)
            g_pEngine->DrawText(m_sText, UPoint { x0 + m_nShadowX, m_nShadowY }, m_cShadow, m_nFont);
        g_pEngine->DrawText(m_sText, UPoint { x0, 0 }, m_cColor, m_nFont);
        g_pEngine->PopTransforms();
        return;
    }
    const UPoint pos { m_nAnchorX + x0, m_nAnchorY };
    if (m_nFlags & TEXT_SHADOW)
        g_pEngine->DrawText(m_sText, UPoint { pos.x + m_nShadowX, pos.y + m_nShadowY }, m_cShadow, m_nFont);
    g_pEngine->DrawText(m_sText, pos, m_cColor, m_nFont);
    if (m_nCaretPos >= 0 && m_bCaretShown)
        g_pEngine->DrawText(
            "|", UPoint { pos.x + PrefixWidth(m_sText, m_nCaretPos, m_nFont), pos.y }, m_cColor, m_nFont);
}
