#pragma once

// The naval grid's tables, shared by its lookup and its drawing; nothing
// outside the grid reads them.

#include <cstdint>

namespace navalgrid {

// The grid's widths and its southern edge are single-precision constants:
// boundary positions fall on the side they fall on with these.
constexpr double W09 = (double)0.9f;
constexpr double W12 = (double)1.2f;
constexpr double W15 = (double)1.5f;
constexpr double W18 = (double)1.8f;
constexpr double W225 = (double)2.25f;
constexpr double SOUTH = (double)-38.1f;

// Bounds of the lookup.
constexpr double LIMIT_SOUTH = -38.1;
constexpr double LIMIT_NORTH = 67.0;
constexpr double LIMIT_EAST = 36.45;
constexpr double LIMIT_WEST = -101.0;

constexpr int REGULAR_ROWS = 11;
constexpr int REGULAR_SLOTS = 14;
constexpr int FIRST_BAND_ROW = 75;
constexpr int LAST_ROW = 116;
constexpr int MAX_BANDS = 9;

// A large-square row of the regular grid: its western edge (degrees West),
// the width of a sub-column and its names from west to east ("GK ", with the
// blank the text keeps; "" past the last).
struct RegularRow
{
    double edge;
    double width;
    const char* names[REGULAR_SLOTS];
    int drawn;
};
const RegularRow& Regular(int largeRow);

// One square of a band row: edges in degrees West (east negative); an empty
// name is no square.
struct Band
{
    double west;
    double east;
    char name[3];
};

struct BandRow
{
    int count = 0;
    Band bands[MAX_BANDS];
};
// The bands of a 0.9-degree row from 75 to 116, or null.
const BandRow* Bands(int row);

// The sub-square number an irregular square gives a column of one of its
// rows: 0 when the column lies past the row's list; -1 when the square has
// no such row.
int IrregularNumber(const char* name, int row, int column);
// The sub-column width of an irregular square in a row (0 when it has none).
double IrregularWidth(const char* name, int row);
// The rows an irregular square covers; false for a name that has no list.
bool IrregularRows(const char* name, int* first, int* last);
// The count of columns of a row's list.
int IrregularColumns(const char* name, int row);

// The standard number of sub-row k (0 the southern) and column c (0 west).
inline int StandardNumber(int k, int c)
{
    const int r = 8 - k;
    return 10 * (3 * (r / 3) + c / 3 + 1) + 3 * (r % 3) + c % 3 + 1;
}

} // namespace navalgrid
