#pragma once

#include <cstdint>

#include "engine/UColor.h"

class RMatrix4;

// Room for the text of a lookup, terminator included.
constexpr int NAVAL_GRID_TEXT_LENGTH = 16;

// The naval grid of the charts: every position named by a large square (two
// capital letters) and one of its sub-squares (two digits), "BF 42". The
// same object draws the grid on the chart: the outlines of the large
// squares, their subdivisions, their names and the numbers of one selected
// square. One grid serves the whole mission.
class CNavalGrid
{
public:
    CNavalGrid();
    virtual ~CNavalGrid();
    CNavalGrid(const CNavalGrid&) = delete;
    CNavalGrid& operator=(const CNavalGrid&) = delete;

    // The text of the square that holds a position (degrees, east and north
    // positive): "NO GRID" outside the grid. The text is the grid's own and
    // lasts until the next lookup.
    const char* GetGridSquare(double longitude, double latitude);
    // The large square whose numbers the chart shows: the first two letters
    // of a lookup's text.
    void SetSelectedSquare(const char* text);
    // The index of a large square's name; 0 for a pair that names none.
    static int32_t SquareIndex(const char* name);

    // Outlines and subdivisions of every large square the rectangle
    // overlaps, as one line list in degrees (the caller's world transform
    // puts longitude and latitude on the chart).
    void DrawLines(double west, double north, double east, double south);
    // Names and the selected square's numbers in screen space, each anchor
    // taken through geoToScreen.
    void DrawLabels(double west, double north, double east, double south, const RMatrix4& geoToScreen);

    const char* GetSelectedSquare() const { return m_szSelected; }

    char m_szSquare[NAVAL_GRID_TEXT_LENGTH] = { 0 };
    UColor m_cOutline;
    UColor m_cMajorLine;
    UColor m_cMinorLine;
    UColor m_cText;
    char m_szSelected[3] = { 0, 0, 0 };
    int32_t m_nNameFont = -1;
    int32_t m_nNumberFont = -1;
    uint8_t m_bSubdivide = 1;
};

extern CNavalGrid* g_pNavalGrid;
