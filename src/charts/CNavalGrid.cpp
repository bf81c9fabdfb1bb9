#include "charts/CNavalGrid.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/CNavalGridTables.h"
#include "render/BEngine.h"

using namespace navalgrid;

CNavalGrid* g_pNavalGrid = nullptr;

namespace {

const char kNoGrid[] = "NO GRID";

// Position of a letter in the grid's alphabet, which has no I (I counts as J).
int LetterPosition(char c)
{
    if (c <= 'H')
        return c - 'A';
    if (c == 'I')
        return 8;
    return c - 'A' - 1;
}

} // namespace

CNavalGrid::CNavalGrid()
{
    m_cOutline.Set(28, 76, 56, 255);
    m_cMajorLine.Set(36, 96, 72, 255);
    m_cMinorLine.Set(40, 108, 80, 255);
    m_cText.Set(36, 96, 72, 255);
    if (g_pEngine) {
        m_nNameFont = g_pEngine->LoadFont("Times24Bold");
        m_nNumberFont = g_pEngine->LoadFont("CIC");
    }
    m_bSubdivide = 1;
    m_szSelected[0] = m_szSelected[1] = 0;
    std::snprintf(m_szSquare, sizeof m_szSquare, "%s", kNoGrid);
}

CNavalGrid::~CNavalGrid()
{
    if (g_pEngine) {
        if (m_nNameFont >= 0)
            g_pEngine->FreeFont(m_nNameFont);
        if (m_nNumberFont >= 0 && m_nNumberFont != m_nNameFont)
            g_pEngine->FreeFont(m_nNumberFont);
    }
    if (g_pNavalGrid == this)
        g_pNavalGrid = nullptr;
}

const char* CNavalGrid::GetGridSquare(double longitude, double latitude)
{
    std::snprintf(m_szSquare, sizeof m_szSquare, "%s", kNoGrid);
    if (!(latitude >= LIMIT_SOUTH && latitude <= LIMIT_NORTH && longitude <= LIMIT_EAST
            && longitude >= LIMIT_WEST))
        return m_szSquare;
    const double w = -longitude;
    const int row = (int)std::trunc((latitude - SOUTH) / W09);

    bool regular = true;
    if (row >= 99)
        regular = false;
    else if (row >= 90)
        regular = w > 11.3;
    else if (row >= 81)
        regular = w > 24.5;
    else if (row >= 72)
        regular = w > 0.0;

    if (regular) {
        const RegularRow& r = Regular(row / 9);
        if (w > r.edge)
            return m_szSquare;
        const int k = (int)std::trunc((r.edge - w) / r.width);
        const int column = k / 9;
        if (column >= REGULAR_SLOTS)
            return m_szSquare;
        std::snprintf(m_szSquare, sizeof m_szSquare, "%s%d", r.names[column], StandardNumber(row % 9, k % 9));
        return m_szSquare;
    }

    const BandRow* bands = Bands(row);
    if (!bands)
        return m_szSquare;
    for (int i = 0; i < bands->count; ++i) {
        const Band& b = bands->bands[i];
        if (!(b.west >= w && b.east < w))
            continue;
        if (!b.name[0])
            return m_szSquare;
        const double width = IrregularWidth(b.name, row);
        const int column = width > 0.0 ? (int)std::trunc((b.west - w) / width) : -1;
        const int number = IrregularNumber(b.name, row, column);
        if (number > 0)
            std::snprintf(m_szSquare, sizeof m_szSquare, "%s %d", b.name, number);
        else
            // A sliver past the row's list still lies in the square.
            std::snprintf(m_szSquare, sizeof m_szSquare, "%s", b.name);
        return m_szSquare;
    }
    return m_szSquare;
}

void CNavalGrid::SetSelectedSquare(const char* text)
{
    if (!text)
        return;
    m_szSelected[0] = text[0];
    m_szSelected[1] = text[0] ? text[1] : 0;
    m_szSelected[2] = 0;
}

int32_t CNavalGrid::SquareIndex(const char* name)
{
    if (!name || !name[0] || !name[1])
        return 0;
    const char a = name[0], b = name[1];
    if (b < 'A' || b > 'Z')
        return 0;
    const int p = LetterPosition(b);
    switch (a) {
    case 'A':
        return b >= 'D' && b <= 'O' ? p - 2 : 0;
    case 'B':
        return b <= 'H' ? p + 12 : 0;
    case 'C':
        if (b <= 'K')
            return p + 20;
        return b <= 'O' ? p + 18 : 0;
    case 'D':
        return b <= 'U' ? p + 32 : 0;
    case 'E':
        return b <= 'W' ? p + 52 : 0;
    case 'F':
        return b <= 'W' ? p + 74 : 0;
    case 'G':
        return b <= 'R' ? p + 96 : 0;
    case 'P':
        return b <= 'C' ? p + 113 : 0;
    default:
        return 0;
    }
}
