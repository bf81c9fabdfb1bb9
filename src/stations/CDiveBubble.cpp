/*
 * Draws a vertical gauge from strips in one image, either as a bubble sliding in a vial or as a
 * thermometer column. The constructor reads the layout, GetPieces turns m_fValue into pairs of
 * source and screen rectangles for the chosen mode, and Draw sends those pairs to the engine. The
 * strips are cut into columns laid side by side, so a piece that crosses the end of a column has
 * to be split.
 */
#include "stations/CDiveBubble.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/ILayoutValues.h"

namespace {

// A strip taller than 128 rows goes on at row 0 of the next column, 16 pixels to the right.
constexpr int32_t COLUMN_WIDTH = 16;
constexpr int32_t COLUMN_ROWS = 128;
// The full thermometer column starts in the first column, the empty one
// and the bubble in the fifth.
constexpr int32_t FULL_STRIP_X = 0;
// Four columns fit before this one, so the full strip serves heights up to 512 rows.
constexpr int32_t EMPTY_STRIP_X = 64;
constexpr int32_t BUBBLE_COLUMN = 4;

float Clamp(float value, float lo, float hi)
{
    // Infinity also gives 0 here, not the nearer bound: a centred bubble or an empty thermometer.
    if (!std::isfinite(value))
        return 0.0f;
    return std::fmin(std::fmax(value, lo), hi);
}

bool Add(CDiveBubble::Piece* out, int32_t max, int32_t& count, const URect& source, const URect& dest)
{
    // A full array refuses the piece and leaves the count alone, so the caller can stop.
    if (count >= max)
        return false;
    out[count].source = source;
    out[count].dest = dest;
    ++count;
    return true;
}

} // namespace

CDiveBubble::CDiveBubble(UProfile& profile, const char* section, int32_t priority)
    : IOverlay(URect { 0, 0, 0, 0 }, priority, nullptr, false)
{
    URect bounds = { 0, 0, 0, 0 };
    const bool hasBounds = GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect uv = { 0, 0, 0, 0 };
    if (IButton::ReadStateImage(profile, section, nullptr, transparent, m_spImage, &uv, &m_cColor)) {
        // Without an image the bounds stay empty too, and GetPieces returns no pieces.
        GetLayoutInt(profile, section, "BubbleHeight", &m_nBubbleHeight, 16);
        if (hasBounds)
            m_rBounds = bounds;
    }
    char mode[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Mode", mode, "BUBBLE", sizeof(mode));
    m_nMode = strcasecmp(mode, "THERMOMETER") == 0 ? DIVE_BUBBLE_MODE_THERMOMETER : DIVE_BUBBLE_MODE_BUBBLE;
}

CDiveBubble::~CDiveBubble()
{
    m_spImage.Release();
}

int32_t CDiveBubble::GetPieces(Piece* out, int32_t max) const
{
    if (!m_spImage || m_rBounds.Width() <= 0 || m_rBounds.Height() <= 0)
        return 0;
    return m_nMode == DIVE_BUBBLE_MODE_THERMOMETER ? ThermometerPieces(out, max) : BubblePieces(out, max);
}

int32_t CDiveBubble::BubblePieces(Piece* out, int32_t max) const
{
    const int32_t left = m_rBounds.left, right = m_rBounds.right, top = m_rBounds.top;
    const int32_t w = right - left;
    const int32_t h = m_rBounds.bottom - top;
    const int32_t bubble = m_nBubbleHeight;
    // A bubble taller than the vial (or none at all) has nowhere to move.
    if (bubble <= 0 || bubble > h || bubble > COLUMN_ROWS)
        return 0;
    // The value -1 puts the bubble at the top, 0 in the middle and 1 at the bottom. With a height
    // of 100 and a bubble of 16, half is 42, so 0.5 gives an offset of 21 + 42 = 63.
    const int32_t half = (h - bubble) / 2;
    const int32_t o = static_cast<int32_t>(std::trunc(half * Clamp(m_fValue, -1.0f, 1.0f))) + half;
    // The source moves with the offset: 150 falls in the strip's second column, x = 80, at row 22.
    // The mask works as a remainder because 128 is a power of two and the offset is not negative.
    const int32_t c = (o / COLUMN_ROWS + BUBBLE_COLUMN) * COLUMN_WIDTH;
    const int32_t y = o & (COLUMN_ROWS - 1);
    int32_t count = 0;
    if (y + bubble <= COLUMN_ROWS) {
        Add(out, max, count, URect { c, y, c + w, y + bubble },
            URect { left, top + o, right, top + o + bubble });
        return count;
    }
    // An offset of 120 with a bubble of 16 takes rows 120 to 128 here, then rows 0 to 8 of the
    // next column. Two pieces are enough because the bubble is at most 128 rows.
    const int32_t split = top + o + COLUMN_ROWS - y;
    Add(out, max, count, URect { c, y, c + w, COLUMN_ROWS }, URect { left, top + o, right, split });
    Add(out, max, count, URect { c + COLUMN_WIDTH, 0, c + COLUMN_WIDTH + w, y + bubble - COLUMN_ROWS },
        URect { left, split, right, top + o + bubble });
    return count;
}

int32_t CDiveBubble::ThermometerPieces(Piece* out, int32_t max) const
{
    const int32_t left = m_rBounds.left, right = m_rBounds.right, top = m_rBounds.top;
    const int32_t w = right - left;
    const int32_t h = m_rBounds.bottom - top;
    // This is the number of empty rows, counted from the top: a height of 200 at 0.25 has 50 full
    // rows and 150 empty ones.
    const int32_t e = h - static_cast<int32_t>(std::trunc(h * Clamp(m_fValue, 0.0f, 1.0f)));
    int32_t count = 0;
    int32_t pos = 0;
    for (int32_t k = 0; pos < e; ++k) {
        const int32_t n = e - pos < COLUMN_ROWS ? e - pos : COLUMN_ROWS;
        const int32_t x = EMPTY_STRIP_X + COLUMN_WIDTH * k;
        if (!Add(out, max, count, URect { x, 0, x + w, n }, URect { left, top + pos, right, top + pos + n }))
            return count;
        pos += n;
    }
    // The full strip is entered at the row where the empty part ended, so both pictures stay in
    // line. After 150 empty rows that is x = 16, row 22; later pieces start at row 0.
    int32_t column = FULL_STRIP_X + (e / COLUMN_ROWS) * COLUMN_WIDTH;
    int32_t row = e % COLUMN_ROWS;
    while (pos < h) {
        const int32_t n = COLUMN_ROWS - row < h - pos ? COLUMN_ROWS - row : h - pos;
        if (!Add(out, max, count, URect { column, row, column + w, row + n },
                URect { left, top + pos, right, top + pos + n }))
            return count;
        pos += n;
        column += COLUMN_WIDTH;
        row = 0;
    }
    return count;
}

void CDiveBubble::Draw(const URect& clip)
{
    (void)clip;
    if (!m_spImage || g_pEngine == nullptr)
        return;
    Piece pieces[DIVE_BUBBLE_PIECES_MAX];
    const int32_t count = GetPieces(pieces, DIVE_BUBBLE_PIECES_MAX);
    // A size of zero would divide by zero below, so 1 stands in for it.
    const float iw = m_spImage->m_nWidth > 0 ? static_cast<float>(m_spImage->m_nWidth) : 1.0f;
    const float ih = m_spImage->m_nHeight > 0 ? static_cast<float>(m_spImage->m_nHeight) : 1.0f;
    g_pEngine->SetAlphaBlendEnable(true);
    for (int32_t i = 0; i < count; ++i) {
        const URect& s = pieces[i].source;
        g_pEngine->DrawTexturedRect(&pieces[i].dest, &m_cColor, m_spImage.Get(), s.left / iw, s.top / ih,
            s.right / iw, s.bottom / ih, false);
    }
}
