// The naval grid on the chart: outlines and subdivision lines of the large
// squares as one line list in degrees, then names and numbers on the screen.
#include "charts/CNavalGrid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "charts/CNavalGridTables.h"
#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "render/BEngine.h"
#include "render/BFontTable.h"

using namespace navalgrid;

namespace {

// Longitudes below are written as the charts give them: W(24.7) is 24.7 W.
constexpr double W(double degrees)
{
    return -degrees;
}
constexpr double E(double degrees)
{
    return degrees;
}

struct Geo
{
    double lon, lat;
};

// How the lines of one area are cut: counts, the period of the major lines
// and the countdown to the first, and the edges that get a line too.
struct Cut
{
    int columns;
    int columnPeriod = 3;
    int columnFirst = 3;
    int rows = 9;
    int rowPeriod = 3;
    int rowFirst = 3;
};

// Vertices of one line list: even, and within the engine's immediate room.
constexpr int LIST_ROOM = 4000;

enum EdgeFlags : unsigned {
    EDGE_NONE = 0,
    EDGE_WEST = 1,
    EDGE_EAST = 2,
    EDGE_NORTH = 4,
    EDGE_SOUTH = 8,
};

// The rectangle being drawn and the colours, for one DrawLines call.
class LineDrawer
{
public:
    LineDrawer(const CNavalGrid& grid, double west, double north, double east, double south)
        : m_grid(grid)
        , m_west(west)
        , m_north(north)
        , m_east(east)
        , m_south(south)
    {
    }

    bool ReachesLon(double a, double b) const { return m_west < b && m_east > a; }
    bool ReachesLat(double bottom, double top) const { return m_south < top && m_north > bottom; }
    double West() const { return m_west; }
    double East() const { return m_east; }
    double North() const { return m_north; }
    double South() const { return m_south; }

    void Colour(const UColor& c)
    {
        m_colour = c;
        g_pEngine->SetColor(&c);
    }
    void Outline() { Colour(m_grid.m_cOutline); }
    void Vertex(double lon, double lat)
    {
        // The engine's immediate list holds a few thousand vertices; a grid
        // larger than that goes on in a fresh list instead of losing lines.
        if (m_nInList == LIST_ROOM) {
            g_pEngine->EndPrimitive();
            g_pEngine->BeginLineList();
            g_pEngine->SetColor(&m_colour);
            m_nInList = 0;
        }
        ++m_nInList;
        g_pEngine->AddVertex(RVector3((float)lon, (float)lat, 0.0f), 0.0f, 0.0f);
        m_last = Geo { lon, lat };
        ++m_nVertices;
    }
    void Line(double lon0, double lat0, double lon1, double lat1)
    {
        Vertex(lon0, lat0);
        Vertex(lon1, lat1);
    }
    // A line from the last vertex on.
    void LineTo(double lon, double lat)
    {
        const Geo from = m_last;
        Line(from.lon, from.lat, lon, lat);
    }
    // A closed outline in the outline colour.
    void Polygon(const Geo* points, int count)
    {
        Outline();
        for (int i = 0; i < count; ++i) {
            const Geo& a = points[i];
            const Geo& b = points[(i + 1) % count];
            Line(a.lon, a.lat, b.lon, b.lat);
        }
    }
    void Rectangle(double west, double north, double east, double south)
    {
        const Geo corners[4] = { { west, north }, { east, north }, { east, south }, { west, south } };
        Polygon(corners, 4);
    }

    // Lines between the cells of an area; the countdown makes every period-th
    // line a major one (a period of 0 makes none).
    void Subdivide(const Cut& cut, double west, double north, double east, double south, unsigned edges)
    {
        if (!m_grid.m_bSubdivide)
            return;
        const double rowHeight = cut.rows > 0 ? (north - south) / cut.rows : 0.0;
        int countdown = cut.rowFirst;
        const int horizontal = cut.rows - 1 + ((edges & EDGE_NORTH) ? 1 : 0) + ((edges & EDGE_SOUTH) ? 1 : 0);
        double lat = (edges & EDGE_NORTH) ? north : north - rowHeight;
        for (int i = 0; i < horizontal; ++i, lat -= rowHeight) {
            LineColour(cut.rowPeriod, countdown);
            Line(west, lat, east, lat);
        }
        const double columnWidth = cut.columns > 0 ? (east - west) / cut.columns : 0.0;
        countdown = cut.columnFirst;
        const int vertical = cut.columns - 1 + ((edges & EDGE_WEST) ? 1 : 0) + ((edges & EDGE_EAST) ? 1 : 0);
        double lon = (edges & EDGE_WEST) ? west : west + columnWidth;
        for (int i = 0; i < vertical; ++i, lon += columnWidth) {
            LineColour(cut.columnPeriod, countdown);
            Line(lon, north, lon, south);
        }
    }

    // A regular square: its outline, then 9 by 9 cells.
    void Square(double west, double north, double east, double south)
    {
        Rectangle(west, north, east, south);
        Subdivide(Cut { 9 }, west, north, east, south, EDGE_NONE);
        Outline();
    }

    int Vertices() const { return m_nVertices; }

private:
    void LineColour(int period, int& countdown)
    {
        bool major = false;
        if (period > 0) {
            --countdown;
            if (countdown == 0) {
                major = true;
                countdown = period;
            }
        }
        Colour(major ? m_grid.m_cMajorLine : m_grid.m_cMinorLine);
    }

    const CNavalGrid& m_grid;
    double m_west, m_north, m_east, m_south;
    Geo m_last = { 0.0, 0.0 };
    UColor m_colour;
    int m_nVertices = 0;
    int m_nInList = 0;
};

// The bottom and top of a regular large-square row, degrees.
double RowBottom(int largeRow)
{
    return SOUTH + largeRow * 9 * W09;
}

void DrawRegularRow(LineDrawer& d, int largeRow, int first, int count)
{
    const RegularRow& r = Regular(largeRow);
    const double bottom = RowBottom(largeRow), top = bottom + 9 * W09;
    if (!d.ReachesLat(bottom, top))
        return;
    const double size = 9 * r.width;
    for (int k = first; k < first + count; ++k) {
        const double west = -r.edge + k * size;
        if (d.ReachesLon(west, west + size))
            d.Square(west, top, west + size, bottom);
    }
}

void DrawCF(LineDrawer& d)
{
    d.Rectangle(W(24.7), 42.9, W(15.1), 34.8);
    // Eight columns of the lookup's 1.2 degrees, the second line a major one
    // (the first two columns are the end of a block).
    d.Subdivide(Cut { 8, 3, 2 }, W(24.7), 42.9, W(15.1), 34.8, EDGE_NONE);
    d.Outline();
}

void DrawCH(LineDrawer& d)
{
    const Geo p[] = { { W(4.3), 42.9 }, { E(3), 42.9 }, { E(3), 43.8 }, { E(6.5), 43.8 }, { E(6.5), 35.7 },
        { E(3), 35.7 }, { E(3), 34.8 }, { W(4.3), 34.8 } };
    d.Polygon(p, 8);
    d.Subdivide(Cut { 6 }, W(4.3), 42.9, E(3), 34.8, EDGE_EAST);
    d.Subdivide(Cut { 3 }, E(3), 43.8, E(6.5), 35.7, EDGE_NONE);
    d.Outline();
}

void DrawCJ(LineDrawer& d)
{
    const Geo p[] = { { E(10.1), 45.6 }, { E(17.3), 45.6 }, { E(17.3), 37.5 }, { E(10.1), 37.5 },
        { E(10.1), 36.6 }, { E(6.5), 36.6 }, { E(6.5), 44.7 }, { E(10.1), 44.7 } };
    d.Polygon(p, 8);
    d.Subdivide(Cut { 3 }, E(6.5), 44.7, E(10.1), 36.6, EDGE_EAST);
    d.Subdivide(Cut { 6 }, E(10.1), 45.6, E(17.3), 37.5, EDGE_NONE);
    d.Outline();
}

void DrawCK(LineDrawer& d)
{
    d.Square(E(17.3), 45.6, E(28.1), 37.5);
}

void DrawCN(LineDrawer& d)
{
    const Geo p[] = { { E(10.1), 37.5 }, { E(17.3), 37.5 }, { E(17.3), 29.4 }, { E(6.5), 29.4 },
        { E(6.5), 36.6 }, { E(10.1), 36.6 } };
    d.Polygon(p, 6);
    d.Subdivide(Cut { 3, 3, 3, 8, 3, 2 }, E(6.5), 36.6, E(10.1), 29.4, EDGE_EAST);
    d.Subdivide(Cut { 6 }, E(10.1), 37.5, E(17.3), 29.4, EDGE_NONE);
    d.Outline();
}

void DrawCO(LineDrawer& d)
{
    d.Square(E(17.3), 37.5, E(28.1), 29.4);
}

void DrawBF(LineDrawer& d, const CNavalGrid& grid)
{
    const Geo p[] = { { W(11.5), 51 }, { E(3.5), 51 }, { E(3.5), 50.1 }, { E(2), 50.1 }, { E(2), 49.2 },
        { E(0.5), 49.2 }, { E(0.5), 48.3 }, { W(1), 48.3 }, { W(1), 45.6 }, { W(0.7), 45.6 },
        { W(0.7), 42.9 }, { W(11.5), 42.9 } };
    d.Polygon(p, 12);
    d.Subdivide(Cut { 6, 3, 3, 3 }, W(11.5), 51, W(2.5), 48.3, EDGE_EAST | EDGE_SOUTH);
    d.Subdivide(Cut { 3, 3, 3, 3 }, W(11.5), 48.3, W(7), 45.6, EDGE_EAST | EDGE_SOUTH);
    d.Subdivide(Cut { 4, 2, 2, 3 }, W(7), 48.3, W(1), 45.6, EDGE_EAST | EDGE_SOUTH);
    d.Subdivide(Cut { 9, 3, 3, 3 }, W(11.5), 45.6, W(0.7), 42.9, EDGE_NONE);
    if (grid.m_bSubdivide) {
        d.Colour(grid.m_cMinorLine);
        d.Line(W(1), 51, W(1), 48.3);
        d.Line(E(0.5), 51, E(0.5), 49.2);
        d.Line(E(2), 51, E(2), 50.1);
        d.Line(W(2.5), 50.1, E(2), 50.1);
        d.Line(W(2.5), 49.2, E(0.5), 49.2);
        d.Colour(grid.m_cMajorLine);
        d.Line(W(2.5), 48.3, W(1), 48.3);
    }
    d.Outline();
}

void DrawBG(LineDrawer& d)
{
    const Geo p[] = { { E(3.5), 51 }, { E(6.5), 51 }, { E(6.5), 47.4 }, { E(11.3), 47.4 }, { E(11.3), 45.6 },
        { E(10.1), 45.6 }, { E(10.1), 44.7 }, { E(6.5), 44.7 }, { E(6.5), 43.8 }, { E(3), 43.8 },
        { E(3), 42.9 }, { W(0.7), 42.9 }, { W(0.7), 45.6 }, { W(1), 45.6 }, { W(1), 48.3 }, { E(0.5), 48.3 },
        { E(0.5), 49.2 }, { E(2), 49.2 }, { E(2), 50.1 }, { E(3.5), 50.1 } };
    d.Polygon(p, 20);
}

void DrawBH(LineDrawer& d)
{
    const Geo p[]
        = { { E(17), 53.7 }, { E(21.5), 53.7 }, { E(21.5), 45.6 }, { E(11.3), 45.6 }, { E(11.3), 47.4 },
              { E(6.5), 47.4 }, { E(6.5), 51.9 }, { E(9.5), 51.9 }, { E(9.5), 52.8 }, { E(17), 52.8 } };
    d.Polygon(p, 10);
}

void DrawAH(LineDrawer& d)
{
    const Geo p[] = { { W(69.5), 59.1 }, { W(53.5), 59.1 }, { W(53.5), 51 }, { W(67), 51 }, { W(67), 56.4 },
        { W(69.5), 56.4 } };
    d.Polygon(p, 6);
    d.Subdivide(Cut { 9, 3, 3, 3 }, W(69.5), 59.1, W(53.5), 56.4, EDGE_SOUTH);
    d.Subdivide(Cut { 9, 3, 3, 6 }, W(67), 56.4, W(53.5), 51, EDGE_NONE);
    d.Outline();
}

void DrawAJ(LineDrawer& d)
{
    const Geo p[] = { { W(53.5), 59.1 }, { W(37.2), 59.1 }, { W(37.2), 56.4 }, { W(40), 56.4 }, { W(40), 51 },
        { W(53.5), 51 } };
    d.Polygon(p, 6);
    d.Subdivide(Cut { 9, 3, 3, 3 }, W(53.5), 59.1, W(37.2), 56.4, EDGE_SOUTH);
    d.Subdivide(Cut { 9, 3, 3, 6 }, W(53.5), 56.4, W(40), 51, EDGE_NONE);
    d.Outline();
}

// The northern part of AK, AL and AM: six columns in pairs by five rows.
const Cut kNorthernCut = { 6, 2, 2, 5, 5, 5 };

void DrawAK(LineDrawer& d)
{
    const Geo p[] = { { W(37.2), 60.9 }, { W(26.5), 60.9 }, { W(26.5), 51 }, { W(40), 51 }, { W(40), 56.4 },
        { W(37.2), 56.4 } };
    d.Polygon(p, 6);
    d.Subdivide(kNorthernCut, W(37.2), 60.9, W(26.5), 56.4, EDGE_SOUTH);
    d.Subdivide(Cut { 9, 3, 3, 6 }, W(40), 56.4, W(26.5), 51, EDGE_NONE);
    d.Outline();
}

void DrawAL(LineDrawer& d)
{
    const Geo p[] = { { W(26.5), 60.9 }, { W(15.5), 60.9 }, { W(15.5), 56.4 }, { W(16), 56.4 }, { W(16), 51 },
        { W(26.5), 51 } };
    d.Polygon(p, 6);
    d.Subdivide(kNorthernCut, W(26.5), 60.9, W(15.5), 56.4, EDGE_SOUTH);
    d.Subdivide(Cut { 4, 2, 2, 6 }, W(26.5), 56.4, W(20.5), 51, EDGE_EAST);
    d.Subdivide(Cut { 3, 3, 3, 6 }, W(20.5), 56.4, W(16), 51, EDGE_NONE);
    d.Outline();
}

void DrawAM(LineDrawer& d)
{
    const Geo p[] = { { W(15.5), 60.9 }, { W(5), 60.9 }, { W(5), 56.4 }, { W(4), 56.4 }, { W(4), 55.5 },
        { W(2.5), 55.5 }, { W(2.5), 51 }, { W(16), 51 }, { W(16), 56.4 }, { W(15.5), 56.4 } };
    d.Polygon(p, 10);
    d.Subdivide(kNorthernCut, W(15.5), 60.9, W(5), 56.4, EDGE_SOUTH);
    d.Subdivide(Cut { 8, 3, 3, 1 }, W(16), 56.4, W(4), 55.5, EDGE_NORTH);
    d.Subdivide(Cut { 9, 3, 3, 2 }, W(16), 55.5, W(2.5), 53.7, EDGE_NORTH);
    d.Subdivide(Cut { 9, 3, 3, 3 }, W(16), 53.7, W(2.5), 51, EDGE_NORTH);
    d.Outline();
}

void DrawAN(LineDrawer& d, const CNavalGrid& grid)
{
    const Geo p[] = { { W(5), 60.9 }, { E(7.7), 60.9 }, { E(7.7), 59.1 }, { E(9.5), 59.1 }, { E(9.5), 51.9 },
        { E(6.5), 51.9 }, { E(6.5), 51 }, { W(2.5), 51 }, { W(2.5), 55.5 }, { W(4), 55.5 }, { W(4), 56.4 },
        { W(5), 56.4 } };
    d.Polygon(p, 12);
    d.Subdivide(Cut { 2, 2, 2, 5, 5, 5 }, W(5), 60.9, W(1.37), 56.4, EDGE_EAST | EDGE_SOUTH);
    d.Subdivide(Cut { 5, 0, 0, 2 }, W(1.37), 60.9, E(7.7), 59.1, EDGE_SOUTH);
    d.Subdivide(Cut { 6, 3, 3, 3 }, W(1.37), 59.1, E(9.5), 56.4, EDGE_SOUTH);
    if (grid.m_bSubdivide) {
        d.Colour(grid.m_cMinorLine);
        d.Line(W(2.5), 55.5, W(2.5), 56.4);
    }
    d.Subdivide(Cut { 8, 3, 3, 5 }, W(2.5), 56.4, E(9.5), 51.9, EDGE_SOUTH);
    d.Subdivide(Cut { 6, 3, 3, 1 }, W(2.5), 51.9, E(6.5), 51, EDGE_NONE);
    d.Outline();
}

void DrawAO(LineDrawer& d, const CNavalGrid& grid)
{
    const Geo p[]
        = { { E(7.7), 60.9 }, { E(23.9), 60.9 }, { E(23.9), 56.4 }, { E(21.5), 56.4 }, { E(21.5), 53.7 },
              { E(17), 53.7 }, { E(17), 52.8 }, { E(9.5), 52.8 }, { E(9.5), 59.1 }, { E(7.7), 59.1 } };
    d.Polygon(p, 10);
    d.Subdivide(Cut { 9, 4, 4, 2 }, E(7.7), 60.9, E(23.9), 59.1, EDGE_SOUTH);
    d.Subdivide(Cut { 8, 3, 3, 3 }, E(9.5), 59.1, E(23.9), 56.4, EDGE_SOUTH);
    if (grid.m_bSubdivide) {
        d.Colour(grid.m_cMajorLine);
        d.Line(E(14), 56.4, E(14), 53.7);
        d.LineTo(E(11), 53.7);
        d.LineTo(E(11), 52.8);
        d.Line(E(17), 56.4, E(17), 53.7);
        d.Colour(grid.m_cMinorLine);
        // The verticals run down to the outline; at 11 E the major line
        // carries on below 53.7 N.
        d.Line(E(11), 56.4, E(11), 53.7);
        d.Line(E(12.5), 56.4, E(12.5), 52.8);
        d.Line(E(14), 53.7, E(14), 52.8);
        d.Line(E(15.5), 56.4, E(15.5), 52.8);
        d.Line(E(18.5), 56.4, E(18.5), 53.7);
        d.Line(E(20), 56.4, E(20), 53.7);
        d.Line(E(9.5), 55.5, E(21.5), 55.5);
        d.Line(E(9.5), 54.6, E(21.5), 54.6);
        d.Line(E(9.5), 53.7, E(17), 53.7);
    }
    d.Outline();
}

void DrawAD(LineDrawer& d)
{
    const Geo p[] = { { W(37.7), 67.2 }, { W(24.2), 67.2 }, { W(24.2), 60.9 }, { W(37.2), 60.9 },
        { W(37.2), 59.1 }, { W(44.5), 59.1 }, { W(44.5), 66.3 }, { W(37.7), 66.3 } };
    d.Polygon(p, 8);
    d.Subdivide(Cut { 6, 3, 3, 1 }, W(37.7), 67.2, W(24.2), 66.3, EDGE_SOUTH);
    d.Subdivide(Cut { 9, 3, 3, 6 }, W(44.5), 66.3, W(24.2), 60.9, EDGE_NONE);
    d.Subdivide(Cut { 4, 0, 0, 2, 0, 0 }, W(44.5), 60.9, W(37.2), 59.1, EDGE_NORTH);
    d.Outline();
}

void DrawTopRow(LineDrawer& d, double west, double east)
{
    d.Rectangle(west, 67.2, east, 60.9);
    d.Subdivide(Cut { 9, 3, 3, 7, 3, 1 }, west, 67.2, east, 60.9, EDGE_NONE);
    d.Outline();
}

} // namespace

void CNavalGrid::DrawLines(double west, double north, double east, double south)
{
    if (!g_pEngine || !(north > LIMIT_SOUTH && south < LIMIT_NORTH && west < LIMIT_EAST && east > LIMIT_WEST))
        return;
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    g_pEngine->SetAlphaBlendEnable(false);
    LineDrawer d(*this, west, north, east, south);
    d.Outline();

    for (int row = 0; row <= 8; ++row)
        DrawRegularRow(d, row, 0, Regular(row).drawn);
    if (d.ReachesLat(26.7, 34.8)) {
        if (east > E(6.5))
            DrawCN(d);
        if (east > E(17.5))
            DrawCO(d);
    }
    if (d.ReachesLat(34.8, 42.9)) {
        DrawRegularRow(d, 9, 0, 5);
        if (d.ReachesLon(W(24.7), W(15.1)))
            DrawCF(d);
        if (d.ReachesLon(W(15.1), W(4.3)))
            d.Square(W(15.1), 42.9, W(4.3), 34.8);
        if (east > W(4.3))
            DrawCH(d);
        if (east > E(6.5)) {
            DrawCJ(d);
            DrawCN(d);
        }
        if (east > E(17.5)) {
            DrawCK(d);
            DrawCO(d);
        }
    }
    if (d.ReachesLat(42.9, 51.0)) {
        DrawRegularRow(d, 10, 0, 5);
        if (d.ReachesLon(W(11.3), E(3.7)))
            DrawBF(d, *this);
        if (d.ReachesLon(W(0.8), E(11.3)))
            DrawBG(d);
        if (east > E(6.5)) {
            DrawCJ(d);
            DrawBH(d);
        }
        if (east > E(17.5))
            DrawCK(d);
    }
    if (north > 51.0) {
        if (south < 59.1 && west < W(53.5))
            DrawAH(d);
        if (south < 59.1 && west < W(40.0) && east > W(53.5))
            DrawAJ(d);
        if (south < 60.9) {
            if (d.ReachesLon(W(40), W(26.5)))
                DrawAK(d);
            if (d.ReachesLon(W(26.5), W(15.5)))
                DrawAL(d);
            if (d.ReachesLon(W(16), W(2.5)))
                DrawAM(d);
            if (d.ReachesLon(W(5), E(9.5)))
                DrawAN(d, *this);
            if (d.ReachesLon(E(7.7), E(23.9)))
                DrawAO(d, *this);
            if (east > E(6.5))
                DrawBH(d);
            if (north > 59.1 && west < W(40.0))
                DrawAD(d);
        }
        if (north > 60.9) {
            if (d.ReachesLon(W(24.2), W(4)))
                DrawTopRow(d, W(24.2), W(4));
            if (d.ReachesLon(W(4), E(16.2)))
                DrawTopRow(d, W(4), E(16.2));
            if (d.ReachesLon(E(16.2), E(36.45)))
                DrawTopRow(d, E(16.2), E(36.45));
            if (west < W(24.2))
                DrawAD(d);
        }
    }
    g_pEngine->EndPrimitive();
}

namespace {

struct NameAnchor
{
    const char* name;
    double lon, lat;
};

struct NameBand
{
    double bottom, top;
    std::vector<NameAnchor> names;
};

const NameBand& IrregularNames(int i)
{
    static const NameBand bands[4] = {
        { 29, 46,
            { { "CF", W(20), 39 }, { "CG", W(9), 39 }, { "CH", E(2.5), 40 }, { "CJ", E(12), 41.5 },
                { "CN", E(12), 33.5 }, { "CK", E(23), 41.5 }, { "CO", E(23), 33.5 } } },
        { 43, 54, { { "BF", W(6), 47 }, { "BG", E(3), 47 }, { "BH", E(15), 49.5 } } },
        { 51, 60.9,
            { { "AH", W(59), 55 }, { "AJ", W(46.5), 55 }, { "AK", W(32), 56.5 }, { "AL", W(20), 56.5 },
                { "AM", W(9), 56.5 }, { "AN", E(3), 56.5 }, { "AO", E(16), 56.5 } } },
        { 60.9, 90, { { "AD", W(34), 64 }, { "AE", W(14), 64 }, { "AF", E(6), 64 }, { "AG", E(23), 64 } } },
    };
    return bands[i];
}

// Texts centred on geographic anchors.
class LabelDrawer
{
public:
    LabelDrawer(const RMatrix4& m, UColor color)
        : m_matrix(m)
        , m_color(color)
    {
    }
    void Text(const char* text, double lon, double lat, int32_t font)
    {
        RVector3 p((float)lon, (float)lat, 0.0f);
        p.Transform(m_matrix);
        const int32_t x = (int32_t)std::trunc(p.x), y = (int32_t)std::trunc(p.y);
        const int32_t width = g_pEngine->GetTextWidth(text, font);
        const int32_t height = g_pEngine->GetFontHeight(font);
        g_pEngine->DrawText(text, UPoint { x - width / 2, y - height / 2 }, m_color, font);
    }
    // A sub-square number as the chart writes it: two digits, a lone block
    // digit after a 0.
    void Number(int number, double lon, double lat, int32_t font)
    {
        char text[24];
        if (number >= 10)
            std::snprintf(text, sizeof text, "%d%d", number / 10 % 10, number % 10);
        else
            std::snprintf(text, sizeof text, "0%d", number);
        Text(text, lon, lat, font);
    }

private:
    const RMatrix4& m_matrix;
    UColor m_color;
};

int32_t UsableFont(int32_t font)
{
    return font >= 0 ? font : g_nStdFont;
}

} // namespace

void CNavalGrid::DrawLabels(double west, double north, double east, double south, const RMatrix4& geoToScreen)
{
    if (!g_pEngine || !(north > LIMIT_SOUTH && south < LIMIT_NORTH && west < E(30) && east > LIMIT_WEST))
        return;
    g_pEngine->SetAlphaBlendEnable(true);
    g_pEngine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
    LabelDrawer labels(geoToScreen, m_cText);
    const int32_t nameFont = UsableFont(m_nNameFont), numberFont = UsableFont(m_nNumberFont);

    for (int row = 0; row < REGULAR_ROWS; ++row) {
        const RegularRow& r = Regular(row);
        const double bottom = RowBottom(row);
        if (!(south < bottom + 9 * W09 && north > bottom))
            continue;
        for (int k = 0; k < r.drawn; ++k)
            labels.Text(r.names[k], -r.edge + 4.5 * r.width + k * 9 * r.width, bottom + 4.05, nameFont);
    }
    for (int i = 0; i < 4; ++i) {
        const NameBand& band = IrregularNames(i);
        if (!(south < band.top && north > band.bottom))
            continue;
        for (const NameAnchor& a : band.names)
            labels.Text(a.name, a.lon, a.lat, nameFont);
    }

    if (!m_szSelected[0] || !m_szSelected[1])
        return;
    for (int row = 0; row < REGULAR_ROWS; ++row) {
        const RegularRow& r = Regular(row);
        for (int k = 0; k < r.drawn; ++k) {
            if (r.names[k][0] != m_szSelected[0] || r.names[k][1] != m_szSelected[1])
                continue;
            const double squareWest = -r.edge + k * 9 * r.width;
            const double squareNorth = RowBottom(row) + 9 * W09;
            for (int sr = 0; sr < 9; ++sr)
                for (int c = 0; c < 9; ++c)
                    labels.Number(StandardNumber(8 - sr, c), squareWest + (c + 0.5) * r.width,
                        squareNorth - (sr + 0.5) * W09, numberFont);
            return;
        }
    }
    // The irregular squares show their numbers cell by cell along the
    // bands of their rows; BG and BH show none.
    if (SquareIndex(m_szSelected) == 0
        || (m_szSelected[0] == 'B' && (m_szSelected[1] == 'G' || m_szSelected[1] == 'H')))
        return;
    int first = 0, last = -1;
    if (!IrregularRows(m_szSelected, &first, &last))
        return;
    for (int row = first; row <= last; ++row) {
        const BandRow* bands = Bands(row);
        const double width = IrregularWidth(m_szSelected, row);
        double bandWest = 0.0;
        bool found = false;
        for (int i = 0; bands && i < bands->count && !found; ++i)
            if (std::strncmp(bands->bands[i].name, m_szSelected, 2) == 0) {
                bandWest = -bands->bands[i].west;
                found = true;
            }
        if (!found || width <= 0.0)
            continue;
        const double lat = SOUTH + row * W09 + 0.45;
        const int columns = IrregularColumns(m_szSelected, row);
        for (int c = 0; c < columns; ++c)
            labels.Number(
                IrregularNumber(m_szSelected, row, c), bandWest + (c + 0.5) * width, lat, numberFont);
    }
}
