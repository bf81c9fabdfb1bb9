// The naval grid's tables: the regular rows, the band rows 75 to 116 and the
// sub-square lists of the irregular squares, written as the charts list them.
#include "charts/CNavalGridTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace navalgrid {

namespace {

// The western edges, worked out in single precision from the widths as they
// always were: 64.0 = 42.4 + 18 x 1.2, 52.3 = 100.9 - 54 x 0.9 and so on.
struct Edges
{
    float e100_9, e52_3, e42_4, e64_0, e99_1, e78_7, e79_0;
    Edges()
    {
        const float w09 = 0.9f, w12 = 1.2f, w15 = 1.5f;
        e100_9 = 100.0f + w09;
        e52_3 = e100_9 - 54.0f * w09;
        e42_4 = e52_3 - 11.0f * w09;
        e64_0 = e42_4 + 18.0f * w12;
        e99_1 = 100.0f - w09;
        e78_7 = e99_1 - 17.0f * w12;
        e79_0 = e78_7 - w12 + w15;
    }
};

std::vector<RegularRow> MakeRegular()
{
    const Edges e;
    return {
        { e.e64_0, W12, { "GK ", "GL ", "GM ", "GN ", "GO ", "GP ", "GQ ", "GR ", "", "", "", "", "", "" },
            8 },
        { e.e52_3, W09, { "GA ", "GB ", "GC ", "GD ", "GE ", "GF ", "GG ", "GH ", "GJ ", "", "", "", "", "" },
            9 },
        { e.e42_4, W09, { "FQ ", "FR ", "FS ", "FT ", "FU ", "FV ", "FW ", "", "", "", "", "", "", "" }, 7 },
        { e.e42_4, W09, { "FJ ", "FK ", "FL ", "FM ", "FN ", "FO ", "FP ", "", "", "", "", "", "", "" }, 7 },
        { e.e52_3, W09, { "FA ", "FB ", "FC ", "FD ", "FE ", "FF ", "FG ", "FH ", "", "", "", "", "", "" },
            8 },
        { e.e100_9, W09,
            { "PB ", "PC ", "EL ", "EM ", "EN ", "EO ", "EP ", "EQ ", "ER ", "ES ", "ET ", "EU ", "EV ",
                "EW " },
            14 },
        { e.e100_9, W09,
            { "PA ", "EA ", "EB ", "EC ", "ED ", "EE ", "EF ", "EG ", "EH ", "EJ ", "EK ", "", "", "" }, 11 },
        { e.e100_9, W09,
            { "DK ", "DL ", "DM ", "DN ", "DO ", "DP ", "DQ ", "DR ", "DS ", "DT ", "DU ", "", "", "" }, 11 },
        { e.e99_1, W12, { "DA ", "DB ", "DC ", "DD ", "DE ", "DF ", "DG ", "DH ", "DJ ", "", "", "", "", "" },
            9 },
        { e.e78_7, W12, { "CA ", "CB ", "CC ", "CD ", "CE ", "CF ", "CG ", "", "", "", "", "", "", "" }, 5 },
        { e.e79_0, W15, { "BA ", "BB ", "BC ", "BD ", "BE ", "", "", "", "", "", "", "", "", "" }, 5 },
    };
}

// Rows, then edges and names from west to east: "24.7W CF 15.1W" is CF
// between 24.7 W and 15.1 W; "none" is no square.
struct BandText
{
    int first, last;
    const char* text;
};

const BandText kBands[] = {
    { 75, 80, "6.5E CN 17.5E CO 28.3E" },
    { 81, 81, "24.7W CF 15.1W CG 4.3W CH 2.8E none 6.5E CN 17.5E CO 28.3E" },
    { 82, 82, "24.7W CF 15.1W CG 4.3W CH 6.5E CN 17.5E CO 28.3E" },
    { 83, 83, "24.7W CF 15.1W CG 4.3W CH 6.5E CJ 10.0E CN 17.5E CO 28.3E" },
    { 84, 89, "24.7W CF 15.1W CG 4.3W CH 6.5E CJ 17.5E CK 28.3E" },
    { 90, 90, "11.5W BF 0.7W BG 3.0E CH 6.5E CJ 17.5E CK 28.3E" },
    { 91, 91, "11.5W BF 0.7W BG 6.5E CJ 17.5E CK 28.3E" },
    { 92, 92, "11.5W BF 0.7W BG 10.5E CJ 17.5E CK 28.3E" },
    { 93, 94, "11.5W BF 1.0W BG 11.3E BH 30.0E" },
    { 95, 95, "11.5W BF 1.0W BG 6.5E BH 30.0E" },
    { 96, 96, "11.5W BF 0.5E BG 6.5E BH 30.0E" },
    { 97, 97, "11.5W BF 2.0E BG 6.5E BH 30.0E" },
    { 98, 98, "11.5W BF 3.5E BG 6.5E BH 30.0E" },
    { 99, 99, "67.0W AH 53.5W AJ 40.0W AK 26.5W AL 16.0W AM 2.5W AN 6.5E BH 30.0E" },
    { 100, 100, "67.0W AH 53.5W AJ 40.0W AK 26.5W AL 16.0W AM 2.5W AN 9.5E BH 30.0E" },
    { 101, 101, "67.0W AH 53.5W AJ 40.0W AK 26.5W AL 16.0W AM 2.5W AN 9.5E AO 17.0E BH 30.0E" },
    { 102, 103, "67.0W AH 53.5W AJ 40.0W AK 26.5W AL 16.0W AM 2.5W AN 9.5E AO 30.0E" },
    { 104, 104, "67.0W AH 53.5W AJ 40.0W AK 26.5W AL 16.0W AM 4.0W AN 9.5E AO 30.0E" },
    { 105, 107, "69.5W AH 53.5W AJ 37.2W AK 26.5W AL 15.5W AM 5.0W AN 9.5E AO 30.0E" },
    { 108, 109, "44.5W AD 37.2W AK 26.5W AL 15.5W AM 5.0W AN 7.7E AO 30.0E" },
    { 110, 115, "44.5W AD 24.2W AE 4.0W AF 16.2E AG 36.45E" },
    { 116, 116, "37.7W AD 24.2W AE 4.0W AF 16.2E AG 36.45E" },
};

// An edge token in degrees West.
double ParseEdge(const char* token)
{
    const double v = std::strtod(token, nullptr);
    return std::strchr(token, 'E') ? -v : v;
}

std::vector<BandRow> MakeBands()
{
    std::vector<BandRow> rows(LAST_ROW - FIRST_BAND_ROW + 1);
    for (const BandText& t : kBands) {
        BandRow row;
        std::vector<std::string> tokens;
        const char* p = t.text;
        while (*p) {
            while (*p == ' ')
                ++p;
            const char* start = p;
            while (*p && *p != ' ')
                ++p;
            if (p > start)
                tokens.emplace_back(start, p);
        }
        for (size_t i = 1; i + 1 < tokens.size() && row.count < MAX_BANDS; i += 2) {
            Band& b = row.bands[row.count++];
            b.west = ParseEdge(tokens[i - 1].c_str());
            b.east = ParseEdge(tokens[i + 1].c_str());
            std::snprintf(b.name, sizeof b.name, "%s", tokens[i] == "none" ? "" : tokens[i].c_str());
        }
        for (int r = t.first; r <= t.last; ++r)
            rows[r - FIRST_BAND_ROW] = row;
    }
    return rows;
}

// The sub-square lists. A row is its numbers from west to east, or "Sk" for
// standard sub-row k. Rows up to splitRow have the first width, the others
// the second.
struct SquareText
{
    const char* name;
    int first, last;
    int splitRow;
    double width1, width2;
    std::vector<const char*> rows;
};

const char* const kAKRows105to109[] = { "19 1 29 2 39 3", "17 18 27 28 37 38", "15 16 25 26 35 36",
    "13 14 23 24 33 34", "11 12 21 22 31 32" };

std::vector<SquareText> MakeSquareTexts()
{
    const std::vector<const char*> s08 = { "S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8" };
    const std::vector<const char*> s06 = { "S0", "S1", "S2", "S3", "S4", "S5", "S6" };
    std::vector<const char*> akRows = { "S0", "S1", "S2", "S3", "S4", "S5" };
    for (const char* r : kAKRows105to109)
        akRows.push_back(r);
    std::vector<const char*> alRows = { "77 78 87 88 97 98 99", "74 75 84 85 94 95 96",
        "71 72 81 82 91 92 93", "47 48 57 58 67 68 69", "44 45 54 55 64 65 66", "41 42 51 52 61 62 63" };
    for (const char* r : kAKRows105to109)
        alRows.push_back(r);
    return {
        { "AD", 108, 116, 109, W18, W225,
            { "95 96 97 98", "91 92 93 94", "67 68 69 77 78 79 87 88 89", "64 65 66 74 75 76 84 85 86",
                "61 62 63 71 72 73 81 82 83", "37 38 39 47 48 49 57 58 59", "34 35 36 44 45 46 54 55 56",
                "31 32 33 41 42 43 51 52 53", "17 18 19 27 28 29" } },
        { "AE", 110, 116, 116, W225, W225, s06 },
        { "AF", 110, 116, 116, W225, W225, s06 },
        { "AG", 110, 116, 116, W225, W225, s06 },
        { "AH", 99, 107, 104, W15, W18, s08 },
        { "AJ", 99, 107, 104, W15, W18, s08 },
        { "AK", 99, 109, 104, W15, W18, akRows },
        { "AM", 99, 109, 104, W15, W18, akRows },
        { "AL", 99, 109, 104, W15, W18, alRows },
        { "AN", 99, 109, 104, W15, W18,
            { "77 78 79 87 88 89", "74 75 76 84 85 86 99 9", "71 72 73 81 82 83 97 98",
                "57 58 59 67 68 69 95 96", "54 55 56 64 65 66 93 94", "5 51 52 53 61 62 63 91 92",
                "19 1 47 48 49 37 38 39", "17 18 44 45 46 34 35 36", "15 16 41 42 43 31 32 33",
                "13 14 26 27 28 29 2", "11 12 21 22 23 24 25" } },
        { "AO", 101, 109, 104, W15, W18,
            { "7 87 88 89 8", "77 78 79 85 86 97 98 99", "74 75 76 83 84 94 95 96", "71 72 73 81 82 91 92 93",
                "S3", "S4", "S5", "15 16 17 18 26 27 28 29 2 35 36 37 38",
                "11 12 13 14 21 22 23 24 25 31 32 33 34" } },
        { "BF", 90, 98, 92, W12, W15,
            { "S0", "S1", "S2", "S3", "S4", "S5", "17 18 19 27 28 29 38 39", "14 15 16 24 25 26 35 36 37",
                "11 12 13 21 22 23 31 32 33 34" } },
        { "BG", 90, 98, 92, W12, W15,
            { "57 58 59", "54 55 56 64 65 66", "51 52 53 61 62 63 47 48 49", "27 28 37 38 39 44 45 46",
                "24 25 34 35 36 41 42 43", "21 22 31 32 33", "16 17 18 19", "13 14 15", "11 12" } },
        { "BH", 93, 101, 101, W15, W15,
            { "76 77 78 79 7 97 98 99", "71 72 73 74 75 94 95 96", "49 4 57 58 59 67 68 69 91 92 93",
                "47 48 54 55 56 64 65 66 87 88 89", "45 46 51 52 53 61 62 63 84 85 86",
                "43 44 17 18 19 27 28 29 81 82 83", "41 42 14 15 16 24 25 26 37 38 39",
                "11 12 13 21 22 23 34 35 36", "2 31 32 33" } },
        { "CF", 81, 89, 89, W12, W12,
            { "78 79 87 88 89 97 98 99", "75 76 84 85 86 94 95 96", "72 73 81 82 83 91 92 93",
                "48 49 57 58 59 67 68 69", "45 46 54 55 56 64 65 66", "42 43 51 52 53 61 62 63",
                "18 19 27 28 29 37 38 39", "15 16 24 25 26 34 35 36", "12 13 21 22 23 31 32 33" } },
        { "CG", 81, 89, 89, W12, W12, s08 },
        { "CH", 81, 90, 90, W12, W12,
            { "77 78 79 87 88 89", "74 75 76 84 85 86 97 98 99", "71 72 73 81 82 83 94 95 96",
                "47 48 49 57 58 59 91 92 93", "44 45 46 54 55 56 67 68 69", "41 42 43 51 52 53 64 65 66",
                "17 18 19 27 28 29 61 62 63", "14 15 16 24 25 26 37 38 39", "11 12 13 21 22 23 34 35 36",
                "31 32 33" } },
        { "CJ", 83, 92, 92, W12, W12,
            { "77 78 79", "74 75 76 87 88 89 97 98 99", "71 72 73 84 85 86 94 95 96",
                "47 48 49 81 82 83 91 92 93", "44 45 46 57 58 59 67 68 69", "41 42 43 54 55 56 64 65 66",
                "17 18 19 51 52 53 61 62 63", "14 15 16 27 28 29 37 38 39", "11 12 13 24 25 26 34 35 36",
                "21 22 23 31 32 33" } },
        { "CK", 84, 92, 92, W12, W12, s08 },
        { "CN", 75, 83, 83, W12, W12,
            { "S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "21 22 23 31 32 33" } },
        { "CO", 75, 83, 83, W12, W12, s08 },
    };
}

struct Square
{
    char name[3];
    int first, last, splitRow;
    double width1, width2;
    std::vector<std::vector<int>> rows;
};

std::vector<Square> MakeSquares()
{
    std::vector<Square> out;
    for (const SquareText& t : MakeSquareTexts()) {
        Square s;
        std::snprintf(s.name, sizeof s.name, "%s", t.name);
        s.first = t.first;
        s.last = t.last;
        s.splitRow = t.splitRow;
        s.width1 = t.width1;
        s.width2 = t.width2;
        for (const char* row : t.rows) {
            std::vector<int> numbers;
            if (row[0] == 'S') {
                const int k = std::atoi(row + 1);
                for (int c = 0; c < 9; ++c)
                    numbers.push_back(StandardNumber(k, c));
            } else {
                char* end = nullptr;
                for (const char* p = row; *p; p = end) {
                    const long n = std::strtol(p, &end, 10);
                    if (end == p)
                        break;
                    numbers.push_back((int)n);
                }
            }
            s.rows.push_back(numbers);
        }
        out.push_back(s);
    }
    return out;
}

const std::vector<Square>& Squares()
{
    static const std::vector<Square> squares = MakeSquares();
    return squares;
}

const Square* FindSquare(const char* name)
{
    if (!name)
        return nullptr;
    for (const Square& s : Squares())
        if (s.name[0] == name[0] && s.name[1] == name[1])
            return &s;
    return nullptr;
}

const std::vector<int>* SquareRow(const char* name, int row)
{
    const Square* s = FindSquare(name);
    if (!s || row < s->first || row > s->last || row - s->first >= (int)s->rows.size())
        return nullptr;
    return &s->rows[(size_t)(row - s->first)];
}

} // namespace

const RegularRow& Regular(int largeRow)
{
    static const std::vector<RegularRow> rows = MakeRegular();
    return rows[(size_t)(largeRow < 0 ? 0 : (largeRow >= REGULAR_ROWS ? REGULAR_ROWS - 1 : largeRow))];
}

const BandRow* Bands(int row)
{
    static const std::vector<BandRow> rows = MakeBands();
    if (row < FIRST_BAND_ROW || row > LAST_ROW)
        return nullptr;
    return &rows[(size_t)(row - FIRST_BAND_ROW)];
}

int IrregularNumber(const char* name, int row, int column)
{
    const std::vector<int>* numbers = SquareRow(name, row);
    if (!numbers)
        return -1;
    return column >= 0 && column < (int)numbers->size() ? (*numbers)[(size_t)column] : 0;
}

double IrregularWidth(const char* name, int row)
{
    const Square* s = FindSquare(name);
    if (!s || row < s->first || row > s->last)
        return 0.0;
    return row <= s->splitRow ? s->width1 : s->width2;
}

bool IrregularRows(const char* name, int* first, int* last)
{
    const Square* s = FindSquare(name);
    if (!s)
        return false;
    *first = s->first;
    *last = s->last;
    return true;
}

int IrregularColumns(const char* name, int row)
{
    const std::vector<int>* numbers = SquareRow(name, row);
    return numbers ? (int)numbers->size() : 0;
}

} // namespace navalgrid
