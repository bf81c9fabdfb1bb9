#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "charts/CNavalGrid.h"
#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "render/BNullVertexList.h"
#include "support/UiScene.h"

namespace {

class NavalGridTest : public ::testing::Test
{
protected:
    // The texts drawn since the last call, without their positions.
    std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> out;
        for (const std::string& line : m_scene.Lines("text ")) {
            const size_t a = line.find('\''), b = line.rfind('\'');
            out.push_back(line.substr(a + 1, b - a - 1));
        }
        m_scene.Log().clear();
        return out;
    }
    // The colours of the vertices of the last line list, counted.
    std::map<uint32_t, int> LineColours()
    {
        std::map<uint32_t, int> out;
        BNullVertexList* list = m_scene.Engine().GetDefaultVertices();
        list->Lock();
        for (int i = 0; i < list->m_nCount; ++i) {
            RVector3 p;
            uint32_t c = 0;
            float u = 0.0f, v = 0.0f;
            list->GetVertex(i, &p, &c, &u, &v);
            ++out[c];
        }
        list->Unlock();
        return out;
    }
    // The vertices of every line list drawn since the last call.
    int TakeLineVertices()
    {
        int n = 0;
        for (const port::NullRenderCall& call : m_scene.Device().GetCalls())
            n += call.op == "DrawLines" ? (int)call.i[0] : 0;
        m_scene.Device().ClearCalls();
        return n;
    }

    kvtest::UiScene m_scene;
    CNavalGrid m_grid;
};

TEST_F(NavalGridTest, SquaresOfPositions)
{
    struct Case
    {
        double lon, lat;
        const char* square;
    };
    const Case cases[] = {
        { -20.0, 45.0, "BE 81" },
        { -30.0, 50.0, "BD 26" },
        // East of Greenwich below the eastern bands, and in the gap of row 81.
        { 20.0, 28.0, "NO GRID" },
        { 5.0, 35.0, "NO GRID" },
        // The north-west corner of CA, and the one-digit sub-square of AN.
        { -78.6, 42.8, "CA 11" },
        { -3.5, 55.9, "AN 5" },
        // The regular grid, the eastern bands and the northern bands.
        { -5.0, 28.0, "DJ 94" },
        { 2.5, 35.0, "CH 89" },
        { -5.0, 47.0, "BF 55" },
        { 36.44, 66.0, "AG 63" },
        // Between 11.5 W and 11.3 W row 10 has no sixth name: the number alone.
        { -11.4, 45.0, "71" },
        // A sliver past AO's list keeps the square's name.
        { 25.0, 54.0, "AO" },
        // The edges themselves belong to the grid...
        { -60.0, -38.1, "GK 87" },
        { -30.0, 67.0, "AD 27" },
        { -100.85, 10.0, "PB 11" },
        // ... except the eastern end of a band row; beyond them nothing is.
        { 36.45, 67.0, "NO GRID" },
        { -30.0, 67.0001, "NO GRID" },
        { -60.0, -38.1001, "NO GRID" },
        { 36.46, 66.0, "NO GRID" },
        { -101.0, 10.0, "NO GRID" },
        { -101.0001, 10.0, "NO GRID" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + " " + std::to_string(c.lat));
        EXPECT_STREQ(c.square, m_grid.GetGridSquare(c.lon, c.lat));
    }
    // The text is the grid's own buffer, rewritten by each lookup.
    const char* text = m_grid.GetGridSquare(-20.0, 45.0);
    m_grid.GetGridSquare(0.0, 0.0);
    EXPECT_EQ(text, m_grid.GetGridSquare(-30.0, 50.0));
}

TEST(NavalGridIndex, SquareNames)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = { { "CN", 30 }, { "AI", 6 }, { "AJ", 6 }, { "AP", 0 }, { "AD", 1 }, { "AO", 11 },
        { "AC", 0 }, { "BA", 12 }, { "BH", 19 }, { "BJ", 0 }, { "CA", 20 }, { "CK", 29 }, { "CO", 31 },
        { "CP", 0 }, { "DA", 32 }, { "DU", 51 }, { "EA", 52 }, { "FW", 95 }, { "GA", 96 }, { "GR", 112 },
        { "PA", 113 }, { "PC", 115 }, { "PD", 0 }, { "ZZ", 0 }, { "cn", 0 }, { "C", 0 }, { "", 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, CNavalGrid::SquareIndex(c.name)) << c.name;
    EXPECT_EQ(0, CNavalGrid::SquareIndex(nullptr));
}

TEST_F(NavalGridTest, OneRegularSquareAndItsSubdivision)
{
    // A rectangle inside GK (64 W to 53.2 W, 38.1 S to 30 S) draws GK alone:
    // its outline, then 8 lines each way, every third one major.
    m_grid.DrawLines(-60.0, -33.0, -58.0, -35.0);
    EXPECT_EQ(40, TakeLineVertices());
    std::map<uint32_t, int> colours = LineColours();
    EXPECT_EQ(8, colours[m_grid.m_cOutline.GetValue()]);
    EXPECT_EQ(8, colours[m_grid.m_cMajorLine.GetValue()]);
    EXPECT_EQ(24, colours[m_grid.m_cMinorLine.GetValue()]);
    // The outline's corners are GK's.
    BNullVertexList* list = m_scene.Engine().GetDefaultVertices();
    RVector3 p;
    uint32_t c = 0;
    float u = 0.0f, v = 0.0f;
    list->Lock();
    list->GetVertex(0, &p, &c, &u, &v);
    list->Unlock();
    EXPECT_NEAR(-64.0, p.x, 1e-4);
    EXPECT_NEAR(-30.0, p.y, 1e-4);

    // Without subdivision only the outline is left.
    m_grid.m_bSubdivide = 0;
    m_grid.DrawLines(-60.0, -33.0, -58.0, -35.0);
    EXPECT_EQ(8, TakeLineVertices());

    // Outside the grid nothing is begun at all.
    m_scene.Log().clear();
    m_grid.DrawLines(-60.0, 80.0, -58.0, 70.0);
    m_grid.DrawLines(40.0, 50.0, 50.0, 40.0);
    EXPECT_EQ(0, TakeLineVertices());
    EXPECT_TRUE(m_scene.Lines("begin list").empty());
}

TEST_F(NavalGridTest, IrregularSubdivisionFollowsTheLookup)
{
    // CF alone (24.7 W to 15.1 W): every vertical line between its columns
    // separates two sub-squares the lookup tells apart, so the chart and the
    // read-out agree.
    m_scene.Device().ClearCalls();
    m_grid.DrawLines(-24.0, 42.0, -16.0, 35.0);
    EXPECT_EQ(8 + 2 * 8 + 2 * 7, TakeLineVertices());
    BNullVertexList* list = m_scene.Engine().GetDefaultVertices();
    list->Lock();
    int verticals = 0;
    for (int i = 0; i + 1 < list->m_nCount; i += 2) {
        RVector3 a, b;
        uint32_t c = 0;
        float u = 0.0f, v = 0.0f;
        list->GetVertex(i, &a, &c, &u, &v);
        list->GetVertex(i + 1, &b, &c, &u, &v);
        if (a.x != b.x || a.x <= -24.69f || a.x >= -15.11f)
            continue;
        ++verticals;
        const std::string west = m_grid.GetGridSquare(a.x - 0.01, 38.0);
        const std::string east = m_grid.GetGridSquare(a.x + 0.01, 38.0);
        EXPECT_NE(west, east) << a.x;
        EXPECT_EQ(west.substr(0, 3), "CF ");
        EXPECT_EQ(east.substr(0, 3), "CF ");
    }
    list->Unlock();
    EXPECT_EQ(7, verticals);
}

TEST_F(NavalGridTest, TheMissionAreaDrawsItsSquares)
{
    // The Western Approaches and the Bay of Biscay: the regular BD and BE,
    // the irregular BF, BG, AL, AM and AN and the northern rows.
    m_scene.Device().ClearCalls();
    m_grid.DrawLines(-26.0, 58.0, -2.0, 42.0);
    const int area = TakeLineVertices();
    EXPECT_GT(area, 400);
    EXPECT_EQ(0, area % 2);
    // The whole grid is more than one list of the engine holds; every
    // list stays whole lines.
    m_grid.DrawLines(-180.0, 90.0, 180.0, -60.0);
    int whole = 0, lists = 0;
    for (const port::NullRenderCall& call : m_scene.Device().GetCalls())
        if (call.op == "DrawLines") {
            EXPECT_EQ(0, call.i[0] % 2);
            whole += (int)call.i[0];
            ++lists;
        }
    EXPECT_GT(lists, 1);
    EXPECT_GT(whole, area * 4);
}

TEST_F(NavalGridTest, LabelsNamesAndTheSelectedSquaresNumbers)
{
    const RMatrix4 identity;
    m_grid.DrawLabels(-26.0, 58.0, -2.0, 42.0, identity);
    std::vector<std::string> texts = TakeTexts();
    for (const char* name : { "BD ", "BE ", "BF", "AL", "AM", "AN" })
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), name)) << name;
    EXPECT_EQ(texts.end(), std::find(texts.begin(), texts.end(), "11"));

    // A regular square shows its 81 numbers, 11 in the north-west corner
    // (anchors are degrees here: 78.1 W, 42.45 N).
    m_grid.SetSelectedSquare(m_grid.GetGridSquare(-78.6, 42.8));
    EXPECT_STREQ("CA", m_grid.GetSelectedSquare());
    m_grid.DrawLabels(-80.0, 43.0, -60.0, 35.0, identity);
    texts = TakeTexts();
    int numbers = 0;
    for (const std::string& t : texts)
        numbers += t.size() == 2 && std::isdigit((unsigned char)t[0]) && std::isdigit((unsigned char)t[1]);
    EXPECT_EQ(81, numbers);
    EXPECT_EQ("11", texts[texts.size() - 81]);
    EXPECT_EQ("99", texts.back());

    // AN's one-digit sub-square reads "AN 5" and is labelled 05.
    m_grid.SetSelectedSquare(m_grid.GetGridSquare(-3.5, 55.9));
    EXPECT_STREQ("AN", m_grid.GetSelectedSquare());
    m_grid.DrawLabels(-6.0, 61.0, 10.0, 51.0, identity);
    texts = TakeTexts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "05"));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "77"));
    EXPECT_EQ(texts.end(), std::find(texts.begin(), texts.end(), "5"));

    // BG shows no numbers; nothing shows outside the grid.
    m_grid.SetSelectedSquare("BG 45");
    m_grid.DrawLabels(-1.0, 51.0, 11.0, 43.0, identity);
    for (const std::string& t : TakeTexts())
        EXPECT_FALSE(std::isdigit((unsigned char)t[0])) << t;
    m_grid.DrawLabels(-60.0, 80.0, -58.0, 70.0, identity);
    EXPECT_TRUE(TakeTexts().empty());
}

} // namespace
