/*
 * Draws values as instrument overlays in three ways: a strip of an image that scrolls, an image
 * that slides along a line, and a vertical tape with ticks and numbers. Each constructor reads its
 * profile section and returns early when the image cannot be read, and Draw then does nothing.
 * IDialStrip works out its source and destination pieces in UpdateStrip, so code that changes its
 * value, offset, bounds or flags must call that before the next Draw. The other two compute their
 * places from the current value at each Draw.
 */
#include "ui/IDialStrip.h"
#include "ui/ILayoutValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ITxtOvly.h"

namespace {

// Tick lines a big strip draws at most (two vertices each).
constexpr int32_t BIGSTRIP_LINES_MAX = 1500;

bool IsWord(const char* value, const char* word)
{
    // Case is ignored, so a layout may write vertical or VERTICAL.
    return strcasecmp(value, word) == 0;
}

URect ScreenRect()
{
    URect screen;
    screen.Set(0, 0, g_pEngine != nullptr ? g_pEngine->m_nWidth : 0,
        g_pEngine != nullptr ? g_pEngine->m_nHeight : 0);
    return screen;
}

} // namespace

// ---- IDialStrip

IDialStrip::IDialStrip(UProfile& profile, const char* section, int32_t priority)
    : IOverlay(UPoint { 0, 0 }, 0, 0, priority, nullptr)
{
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect uv = { 0, 0, 0, 0 };
    UColor color(255, 255, 255, 255);
    if (!IButton::ReadStateImage(profile, section, nullptr, transparent, m_spImage, &uv, &color))
        return;
    m_cColor = color;
    URect bounds;
    // Without bounds the pieces stay empty and Draw skips both, even though the image is loaded.
    if (!GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f))
        return;
    m_rBounds = bounds;
    m_rUV = uv;
    URect uv2;
    // A second source rectangle carries the strip on where the first ends, so a long strip can lie
    // in two rows of one image.
    if (GetLayoutRect(profile, section, "UV2", &uv2, 1.0f)) {
        m_rUV2 = uv2;
        m_nFlags |= DIAL_UV2;
    }
    char text[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Orientation", text, "", sizeof(text)) && IsWord(text, "VERTICAL"))
        m_nFlags |= DIAL_VERTICAL;
    GetLayoutFloat(profile, section, "Value", &m_fValue, 0.0f);
    int offset = 0;
    GetLayoutInt(profile, section, "Offset", &offset, 0);
    m_nOffset = offset;
    bool wrap = true;
    profile.GetBool(section, "Wrap", &wrap, true);
    if (wrap)
        m_nFlags |= DIAL_WRAP;
    // Comes last, since it needs the bounds, both sources, the flags, the value and the offset.
    UpdateStrip();
}

IDialStrip::~IDialStrip()
{
    m_spImage.Release();
}

// Treats the sources as one long strip and the bounds as a window on it that starts at pos. A
// window that crosses from one source to the other is split into two pieces.
void IDialStrip::UpdateStrip()
{
    const URect zero = { 0, 0, 0, 0 };
    // Emptied first, because Draw takes a destination of no size as a piece not in use.
    m_rSource1 = m_rSource2 = m_rDest1 = m_rDest2 = zero;
    const bool vertical = (m_nFlags & DIAL_VERTICAL) != 0;
    const bool two = (m_nFlags & DIAL_UV2) != 0;
    const bool wrap = (m_nFlags & DIAL_WRAP) != 0;
    // Lengths along the strip and across it.
    const int32_t len = vertical ? m_rBounds.Height() : m_rBounds.Width();
    const int32_t across = vertical ? m_rBounds.Width() : m_rBounds.Height();
    const int32_t l1 = vertical ? m_rUV.Height() : m_rUV.Width();
    const int32_t l2 = vertical ? m_rUV2.Height() : m_rUV2.Width();
    // The distance the window travels as the value goes from 0 to 1. Sources of 256 and 104 give
    // 360 when wrapping. Without wrap, a window of 100 leaves 260, so that at value 1 it ends
    // exactly at the strip's end.
    int32_t span = l1 + (two ? l2 : 0);
    if (!wrap)
        span -= len;
    // The product in floats, as the value is a float.
    int32_t pos = ClampLayoutPixel(static_cast<float>(span) * m_fValue) + m_nOffset;
    // The offset can push pos past the end: with a span of 360, 380 becomes 20. Exactly 360 stays,
    // and with two sources the split below then shows the same as 0.
    if (wrap && pos > span)
        pos -= span;
    // A piece [a, b) along the strip, across the whole width.
    auto along = [&](int32_t a, int32_t b) {
        URect r;
        if (vertical)
            r.Set(0, a, across, b);
        else
            r.Set(a, 0, b, across);
        return r;
    };
    // Takes a and b from the left or top edge of the bounds, so the two destination pieces share
    // the measure of the source pieces.
    auto boundsPart = [&](int32_t a, int32_t b) {
        URect r = m_rBounds;
        if (vertical) {
            r.top = m_rBounds.top + a;
            r.bottom = m_rBounds.top + b;
        } else {
            r.left = m_rBounds.left + a;
            r.right = m_rBounds.left + b;
        }
        return r;
    };
    // With one source nothing is split: in a strip of 200, a window of 50 at 180 takes 180 to 230,
    // running on past the end of m_rUV.
    if (!two) {
        m_rSource1 = along(pos, pos + len);
        m_rSource1.Offset(m_rUV.left, m_rUV.top);
        m_rDest1 = m_rBounds;
        return;
    }
    // The window starts in the second source and may run round into the first. With sources of 256
    // and 104, a window of 100 and pos 300, start is 44 and over is 40: the second source gives 44
    // to 104 for the first 60 pixels, the first gives 0 to 40 for the rest.
    if (pos > l1) {
        const int32_t start = pos - l1;
        int32_t end = start + len;
        const int32_t over = end - l2;
        m_rDest2 = m_rBounds;
        if (over > 0) {
            m_rSource1 = along(0, over);
            m_rSource1.Offset(m_rUV.left, m_rUV.top);
            end = l2;
            m_rDest2 = boundsPart(0, len - over);
            m_rDest1 = boundsPart(len - over, len);
        }
        // Set only after end has been cut back to the source's length, then moved from strip
        // coordinates to the source's place in the image.
        m_rSource2 = along(start, end);
        m_rSource2.Offset(m_rUV2.left, m_rUV2.top);
    } else {
        // The window starts in the first source. With the same lengths and pos 200, over is 44:
        // the first source gives 200 to 256 for 56 pixels, and the second gives 0 to 44 for the
        // remaining 44.
        int32_t end = pos + len;
        const int32_t over = end - l1;
        m_rDest1 = m_rBounds;
        if (over > 0) {
            m_rSource2 = along(0, over);
            m_rSource2.Offset(m_rUV2.left, m_rUV2.top);
            end = l1;
            m_rDest1 = boundsPart(0, len - over);
            m_rDest2 = boundsPart(len - over, len);
        }
        m_rSource1 = along(pos, end);
        m_rSource1.Offset(m_rUV.left, m_rUV.top);
    }
}

void IDialStrip::Draw(const URect& clip)
{
    (void)clip;
    if (!m_spImage || g_pEngine == nullptr)
        return;
    // A size of 0 is taken as 1, so the divisions below cannot be by zero.
    const float iw = m_spImage->m_nWidth > 0 ? m_spImage->m_nWidth : 1.0f;
    const float ih = m_spImage->m_nHeight > 0 ? m_spImage->m_nHeight : 1.0f;
    g_pEngine->SetZEnable(false);
    const URect* pieces[2][2] = { { &m_rDest1, &m_rSource1 }, { &m_rDest2, &m_rSource2 } };
    for (auto& piece : pieces) {
        const URect& d = *piece[0];
        const URect& s = *piece[1];
        if (d.Width() == 0 || d.Height() == 0)
            continue;
        g_pEngine->DrawTexturedRect(
            &d, &m_cColor, m_spImage.Get(), s.left / iw, s.top / ih, s.right / iw, s.bottom / ih, false);
    }
}

// ---- IDialLinear

IDialLinear::IDialLinear(UProfile& profile, const char* section, int32_t priority)
    : IOverlay(UPoint { 0, 0 }, 0, 0, priority, nullptr)
{
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect uv = { 0, 0, 0, 0 };
    UColor color(255, 255, 255, 255);
    if (!IButton::ReadStateImage(profile, section, nullptr, transparent, m_spImage, &uv, &color))
        return;
    m_cColor = color;
    const float iw = m_spImage->m_nWidth > 0 ? m_spImage->m_nWidth : 1.0f;
    const float ih = m_spImage->m_nHeight > 0 ? m_spImage->m_nHeight : 1.0f;
    m_afUV[0] = uv.left / iw;
    m_afUV[1] = uv.top / ih;
    m_afUV[2] = uv.right / iw;
    m_afUV[3] = uv.bottom / ih;
    GetLayoutFloat(profile, section, "Width", &m_fWidth, 0.0f);
    GetLayoutFloat(profile, section, "Height", &m_fHeight, 0.0f);
    // Low is the image's top left corner at value 0 and High the same corner at value 1.
    GetLayoutFloatPair(profile, section, "Low", &m_afLow[0], &m_afLow[1], 1.0f);
    float hx = 0.0f, hy = 0.0f;
    GetLayoutFloatPair(profile, section, "High", &hx, &hy, 1.0f);
    // Kept as a difference so that Draw only scales and adds: Low at x 10 and High at x 110 give a
    // travel of 100, and a value of 0.25 puts the image at 35.
    m_afTravel[0] = hx - m_afLow[0];
    m_afTravel[1] = hy - m_afLow[1];
    const int32_t l = static_cast<int32_t>(m_afLow[0]), t = static_cast<int32_t>(m_afLow[1]);
    const int32_t r = static_cast<int32_t>(hx + m_fWidth), b = static_cast<int32_t>(hy + m_fHeight);
    m_rBounds.Set(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}

IDialLinear::~IDialLinear()
{
    m_spImage.Release();
}

void IDialLinear::Draw(const URect& clip)
{
    (void)clip;
    if (!m_spImage || g_pEngine == nullptr)
        return;
    // The value is not clamped, so one below 0 or above 1 carries the image past Low or High along
    // the same line.
    const float x = m_afLow[0] + m_afTravel[0] * m_fValue;
    const float y = m_afLow[1] + m_afTravel[1] * m_fValue;
    URect r;
    // Each corner is cut to whole pixels by itself, so a fractional size can differ by a pixel as
    // the image moves: a width of 5.5 covers 10 to 15 from x 10, but 10 to 16 from x 10.5.
    r.Set(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + m_fWidth),
        static_cast<int32_t>(y + m_fHeight));
    g_pEngine->SetAlphaBlendEnable(m_spImage->HasAlpha());
    g_pEngine->DrawTexturedRect(
        &r, &m_cColor, m_spImage.Get(), m_afUV[0], m_afUV[1], m_afUV[2], m_afUV[3], false);
}

// ---- IDialBigStrip

IDialBigStrip::IDialBigStrip(UProfile& profile, const char* section, int32_t priority)
    : IOverlay(UPoint { 0, 0 }, 0, 0, priority, nullptr)
    , m_nFont(g_nDefaultFont)
{
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect uv = { 0, 0, 0, 0 };
    UColor color(0, 0, 0, 255);
    if (!IButton::ReadStateImage(profile, section, nullptr, transparent, m_spImage, &uv, &color))
        return;
    m_cColor = color;
    URect bounds;
    if (!GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f))
        return;
    m_rBounds = bounds;
    URect pointer;
    if (GetLayoutRect(profile, section, "UV", &pointer, 1.0f))
        m_rUV = pointer;
    char text[PROFILE_VALUE_LENGTH];
    // Orientation has to be read before PointerSide, because it decides whether Right or Bottom
    // names the far side.
    if (profile.GetString(section, "Orientation", text, "", sizeof(text)) && IsWord(text, "VERTICAL"))
        m_nFlags |= DIAL_VERTICAL;
    if (profile.GetString(section, "PointerSide", text, "", sizeof(text))) {
        const bool vertical = (m_nFlags & DIAL_VERTICAL) != 0;
        // DIAL_FAR_SIDE has the same bit as DIAL_UV2. The two do not meet, as IDialStrip uses one
        // and this class the other, but no overlay can carry both.
        if (IsWord(text, vertical ? "Right" : "Bottom"))
            m_nFlags |= DIAL_FAR_SIDE;
    }
    if (profile.GetString(section, "Font", text, "", sizeof(text))) {
        // A font the layout names but the game does not have takes the
        // standard font: the layout is data, not a reason to stop.
        const int32_t font = g_pEngine != nullptr ? g_pEngine->LoadFont(text) : -1;
        if (font == -1)
            LogPrintf("IDialBigStrip: font %s not loaded, using the standard font\n", text);
        else
            m_nFont = font;
    }
    GetLayoutInt(profile, section, "Low", &m_nLow, 0);
    GetLayoutInt(profile, section, "High", &m_nHigh, 100);
    GetLayoutInt(profile, section, "Value", &m_nValue, 0);
    GetLayoutInt(profile, section, "Major", &m_nMajor, 10);
    GetLayoutInt(profile, section, "Minor", &m_nMinor, 10);
    GetLayoutInt(profile, section, "Delta", &m_nDelta, 100);
    GetLayoutInt(profile, section, "LengthMajor", &m_nMajorLength, 5);
    GetLayoutInt(profile, section, "LengthMinor", &m_nMinorLength, 3);
    // The default puts the pointer halfway down, so the bounds must be set by now.
    GetLayoutInt(profile, section, "PtrDistance", &m_nPtrDistance, m_rBounds.Height() / 2);
}

IDialBigStrip::~IDialBigStrip()
{
    m_spImage.Release();
}

void IDialBigStrip::Draw(const URect& clip)
{
    (void)clip;
    // Only the vertical tape is drawn; a section without Orientation VERTICAL shows nothing.
    if (!m_spImage || g_pEngine == nullptr || !(m_nFlags & DIAL_VERTICAL))
        return;
    g_pEngine->PushTransforms();
    // From here on positions are relative to the top left corner of the bounds, which is why the
    // pointer starts at 0, 0.
    g_pEngine->SetViewport2D(m_rBounds);
    const int32_t uw = m_rUV.Width(), uh = m_rUV.Height();
    const int32_t width = m_rBounds.Width();
    URect pointer;
    pointer.Set(0, 0, uw, uh);
    // Centres the pointer on m_nPtrDistance: at a distance of 100, a picture 20 high starts at 90.
    pointer.Offset(0, m_nPtrDistance - uh / 2);
    int32_t majorX = uw, minorX = uw;
    // On the near side ticks start at the pointer's right edge. On the far side they end at its
    // left edge: with a width of 80, a pointer of 10 and major ticks of 5, they run from 65 to 70.
    if (m_nFlags & DIAL_FAR_SIDE) {
        pointer.Offset(width - uw, 0);
        majorX = width - uw - m_nMajorLength;
        minorX = width - uw - m_nMinorLength;
    }
    const float iw = m_spImage->m_nWidth > 0 ? m_spImage->m_nWidth : 1.0f;
    const float ih = m_spImage->m_nHeight > 0 ? m_spImage->m_nHeight : 1.0f;
    g_pEngine->DrawTexturedRect(&pointer, &m_cColor, m_spImage.Get(), m_rUV.left / iw, m_rUV.top / ih,
        m_rUV.right / iw, m_rUV.bottom / ih, false);
    // A scale of no range sits at the pointer; a scale of no divisions draws
    // no ticks and no numbers.
    const int64_t range = static_cast<int64_t>(m_nHigh) - m_nLow;
    // How far the Low tick lies below the pointer, m_nDelta being the length of the whole scale in
    // pixels. For 0 to 100, value 25, delta 200 and the pointer at 50, this gives 50 and v is 100;
    // the place of 25 is then 100 - 50 = 50, right at the pointer. The product is 64-bit so that
    // it does not overflow.
    const int64_t v64 = range != 0 ? (static_cast<int64_t>(m_nValue) - m_nLow) * m_nDelta / range : 0;
    // The clamp to half the integer range leaves room for adding the pointer distance.
    const int32_t v
        = static_cast<int32_t>(std::max<int64_t>(INT32_MIN / 2, std::min<int64_t>(INT32_MAX / 2, v64)))
        + m_nPtrDistance;
    // The ticks go out as one line list of the engine's immediate vertices:
    // divisions past what it holds are not drawn.
    const int32_t major = std::max(0, std::min(m_nMajor, BIGSTRIP_LINES_MAX));
    // Shares the line limit among the major ticks: with 10 divisions there are 11 major ticks, and
    // minor can be at most 1500 / 11 = 136, which makes 11 * 136 = 1496 lines.
    const int32_t minor = std::max(0, std::min(m_nMinor, BIGSTRIP_LINES_MAX / (major + 1)));
    // Also guards the divisions by major below, for the ticks and the numbers alike.
    if (major > 0) {
        g_pEngine->SetTexture(nullptr, 0);
        g_pEngine->BeginLineList();
        g_pEngine->SetColor(&m_cColor);
        for (int32_t i = 0; i <= major; ++i) {
            // Higher values lie further up. Each tick is worked out from the full length, so
            // rounding does not add up: a delta of 100 in 3 divisions gives 0, 33, 66 and 100.
            const int32_t y = v - static_cast<int32_t>(static_cast<int64_t>(m_nDelta) * i / major);
            g_pEngine->AddVertex(majorX, y, 0.0f, 0.0f);
            g_pEngine->AddVertex(majorX + m_nMajorLength, y, 0.0f, 0.0f);
            // Starts at 1 because 0 would fall on the major tick, so 10 minor divisions give 9
            // lines. When minor is 0 the loop does not run, and the division by minor * major is
            // never reached.
            for (int32_t j = 1; j < minor; ++j) {
                const int32_t y2
                    = y - static_cast<int32_t>(static_cast<int64_t>(m_nDelta) * j / (minor * major));
                g_pEngine->AddVertex(minorX, y2, 0.0f, 0.0f);
                g_pEngine->AddVertex(minorX + m_nMinorLength, y2, 0.0f, 0.0f);
            }
        }
        // The line list is closed before any text is drawn, so the numbers need a second loop over
        // the same ticks.
        g_pEngine->EndPrimitive();
        const int32_t fontHeight = g_pEngine->GetFontHeight(m_nFont);
        for (int32_t i = 0; i <= major && fontHeight > 0; ++i) {
            char label[16];
            // The labels go up by a whole step, so they agree with the ticks when major divides
            // the range evenly: 0 to 100 in 10 divisions gives 0, 10, 20 and so on.
            std::snprintf(label, sizeof(label), "%d", static_cast<int32_t>(m_nLow + i * (range / major)));
            const int32_t y
                = v - static_cast<int32_t>(static_cast<int64_t>(m_nDelta) * i / major) - fontHeight / 2;
            // Far side numbers end one pixel before the tick, which takes the width of the text;
            // near side ones start one pixel after it.
            const int32_t x = (m_nFlags & DIAL_FAR_SIDE)
                ? majorX - g_pEngine->GetTextWidth(label, m_nFont) - 1
                : majorX + m_nMajorLength + 1;
            g_pEngine->DrawText(label, UPoint { x, y }, m_cColor, m_nFont);
        }
    }
    // The viewport goes back to the whole engine surface, not to one saved at the start. No path
    // may return between the push above and the pop below.
    g_pEngine->SetViewport2D(ScreenRect());
    g_pEngine->PopTransforms();
}
