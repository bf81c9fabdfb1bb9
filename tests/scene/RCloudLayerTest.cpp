// The cloud ceiling's dome and the cover and line-of-sight queries the
// weather makes of its fields.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/BEngine.h"
#include "render/BImage.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RCloudLayer.h"
#include "scene/RSphere.h"
#include "support/SceneFixture.h"

namespace {

// Gives the tests a field with a known alpha pattern and a way to read the dome's height from its
// vertices. Field makes its image through g_pEngine, so an engine must exist before it is called.
class CloudLayer : public kvtest::SceneFixture
{
protected:
    // A field over a 2 x 2 texture whose four pixels have the alphas.
    RCloudField* Field(RCloudLayer& layer, const uint8_t alpha[4], bool wraps = false)
    {
        RCloudField* f = layer.AddField(PPath(), "cloudtest", false, wraps, 10000.0f, 10000.0f);
        // Four white BGRA pixels; just the fourth byte of each, the alpha, is then replaced.
        std::vector<uint8_t> bgra(16, 255);
        for (int i = 0; i < 4; ++i)
            bgra[i * 4 + 3] = alpha[i];
        BImage* image = g_pEngine->CreateImageFromPixels(bgra.data(), 4, 2, 2, 8, 3, PIXFMT_A8R8G8B8, 0, 0);
        // The cover queries go by the texture of the field's own material, so setting it here
        // decides what they find.
        layer.GetMaterial(f->m_nMaterial)->SetTexture(image, 0);
        return f;
    }
    static float MaxHeight(RCloudLayer& layer)
    {
        float top = 0.0f;
        BVertexList* v = layer.m_pDomeVertices;
        v->Lock();
        for (int32_t i = 0; i < v->m_nCount; ++i) {
            RVector3 p;
            v->GetVertex(i, &p);
            top = std::max(top, p.y);
        }
        v->Unlock();
        return top;
    }
};

TEST_F(CloudLayer, TheDomeReachesTheHorizonArcAndTopsOutAtTheCloudHeight)
{
    const struct
    {
        // The radius grows roughly with the square root of the height: from 500 to 2000 the height
        // is four times as much, and the radius doubles from 40122 to 80240.
        float height, radius;
    } cases[] = { { 2000.0f, 80240.0f }, { 500.0f, 40122.0f }, { 8000.0f, 160450.0f } };
    for (const auto& c : cases) {
        RCloudLayer layer(c.height);
        EXPECT_NEAR(layer.m_fDomeRadius, c.radius, c.radius * 0.001f) << c.height;
        EXPECT_NEAR(MaxHeight(layer), c.height, c.height * 0.001f) << c.height;
        EXPECT_FLOAT_EQ(layer.HeightAt(layer.m_fDomeRadius, 0.0f), c.height) << c.height;
    }
    RCloudLayer layer(2000.0f);
    layer.ScaleHeights(0.5f);
    // Measured on the vertices again, because scaling has to change the dome itself: 2000 * 0.5 =
    // 1000.
    EXPECT_NEAR(MaxHeight(layer), 1000.0f, 1.0f);
}

TEST_F(CloudLayer, AWrappingFieldComesBackWithinOneWidthOfTheOrigin)
{
    // Whole widths of 10000 are added or taken away: 25000 loses two, 31000 loses three, and
    // -25000 gains three, ending at 5000 and not at -5000. A centre less than one width out on
    // both axes stays put, so -9000 keeps its sign.
    const struct
    {
        float x, z;
        bool moved;
        float wantX, wantZ;
    } cases[] = {
        { 25000.0f, 0.0f, true, 5000.0f, 0.0f },
        { -25000.0f, 3000.0f, true, 5000.0f, 3000.0f },
        { 9000.0f, -9000.0f, false, 9000.0f, -9000.0f },
        { 0.0f, 31000.0f, true, 0.0f, 1000.0f },
    };
    RCloudLayer layer(2000.0f);
    RCloudField* f = layer.AddField(PPath(), "wrap", false, true, 10000.0f, 10000.0f);
    for (const auto& c : cases) {
        f->SetCentre(c.x, c.z);
        float x = 0, z = 0;
        EXPECT_EQ(f->HasWrapped(x, z), c.moved) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(f->m_vCentre.x, c.wantX);
        EXPECT_FLOAT_EQ(f->m_vCentre.z, c.wantZ);
    }
    // A fixed field never wraps and carries its rectangle with its centre.
    RCloudField* fixed = layer.AddField(PPath(), "fixed", false, false, 4000.0f, 2000.0f);
    fixed->SetCentre(RVector3(25000.0f, 0.0f, -1000.0f));
    EXPECT_FALSE(fixed->Wrap());
    // The order is least x, least z, greatest x, greatest z, each half a side from the centre:
    // 25000 - 2000, -1000 - 1000, 25000 + 2000, -1000 + 1000.
    EXPECT_FLOAT_EQ(fixed->m_aRect[0], 23000.0f);
    EXPECT_FLOAT_EQ(fixed->m_aRect[1], -2000.0f);
    EXPECT_FLOAT_EQ(fixed->m_aRect[2], 27000.0f);
    EXPECT_FLOAT_EQ(fixed->m_aRect[3], 0.0f);
    // Both fields share the layer's library.
    EXPECT_EQ(layer.m_pFields, f);
    // Fields are chained in the order they were added.
    EXPECT_EQ(f->m_pNext, fixed);
    EXPECT_NE(f->m_nMaterial, fixed->m_nMaterial);
}

TEST_F(CloudLayer, CoverFollowsTheTextureAlphaInsideTheRectangleOnly)
{
    RCloudLayer layer(2000.0f);
    const uint8_t alpha[4] = { 255, 255, 255, 255 };
    RCloudField* thick = Field(layer, alpha);
    thick->SetCentre(RVector3(1000.0f, 0.0f, 2000.0f));
    // The field spans x -4000 to 6000 and z -3000 to 7000. Its border counts as covered: 6000 is
    // in, 6001 is out.
    const struct
    {
        float x, z;
        bool covered;
    } cases[] = {
        { 1000.0f, 2000.0f, true },
        { -3999.0f, -2999.0f, true },
        { 6000.0f, 7000.0f, true }, // a corner
        { 6001.0f, 2000.0f, false },
        { 1000.0f, -3001.0f, false },
        { -50000.0f, 0.0f, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(thick->Covers(c.x, c.z), c.covered) << c.x << "," << c.z;
    // With a null direction the point itself is judged; outside the rectangle the result is 1,
    // fully clear.
    EXPECT_FLOAT_EQ(thick->TransparencyAt(RVector3(-50000.0f, 0.0f, 0.0f), nullptr), 1.0f);

    // Pixels of alpha 25 and below leave the point uncovered; above, covered.
    const struct
    {
        uint8_t alpha;
        bool covered;
    } alphas[] = { { 0, false }, { 25, false }, { 26, true }, { 128, true } };
    for (const auto& a : alphas) {
        RCloudLayer thin(2000.0f);
        // Four equal pixels make the result independent of which one the point falls on.
        const uint8_t four[4] = { a.alpha, a.alpha, a.alpha, a.alpha };
        RCloudField* f = Field(thin, four);
        f->SetCentre(RVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(f->IsCoveredAt(RVector3(100.0f, 0.0f, 100.0f)), a.covered) << int(a.alpha);
    }

    // A patchy texture: the four quarters of the field read their own pixels.
    RCloudLayer patchy(2000.0f);
    const uint8_t checker[4] = { 255, 0, 0, 255 };
    RCloudField* p = Field(patchy, checker);
    p->SetCentre(RVector3(0.0f, 0.0f, 0.0f));
    // Points 2500 from the centre lie in the middle of a pixel's quarter, away from the seams.
    // Comparing them only with each other keeps the test independent of which way round the
    // texture lies.
    const bool a = p->Covers(-2500.0f, -2500.0f), b = p->Covers(2500.0f, -2500.0f);
    const bool c = p->Covers(-2500.0f, 2500.0f), d = p->Covers(2500.0f, 2500.0f);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, d);
}

TEST_F(CloudLayer, ALineOfSightMeetsTheCloudWhereItReachesTheLayerAndAHorizontalOneNever)
{
    RCloudLayer layer(2000.0f);
    const uint8_t alpha[4] = { 255, 255, 255, 255 };
    RCloudField* f = Field(layer, alpha);
    // The layer sits under a camera 30 km away: the field's nearest corner
    // lies about 25 km off, where the dome is some 600 m up.
    layer.SetPosition(RVector3(-30000.0f, 0.0f, 0.0f));
    f->SetCentre(RVector3(0.0f, 0.0f, 0.0f));
    const float m = layer.HeightAt(-5000.0f, -5000.0f);
    // Height rises in proportion to the distance from the layer's position: sqrt(25000^2 + 5000^2)
    // = 25495, times 2000 / 80240, gives about 635.
    EXPECT_NEAR(m, 25495.0f * 2000.0f / layer.m_fDomeRadius, 1.0f);
    // Directions need not be unit length. At a rise of 0.1 per unit, a line from x -8000 climbs
    // 635 after some 6350 units: towards the field that is x -1650, inside -5000 to 5000, and away
    // from it x -14350, outside.
    const struct
    {
        RVector3 from, direction;
        float transparency;
    } cases[] = {
        { RVector3(0.0f, 0.0f, 0.0f), RVector3(0.0f, 1.0f, 0.0f), 0.0f }, // straight up under it
        { RVector3(-8000.0f, 0.0f, 0.0f), RVector3(1.0f, 0.1f, 0.0f), 0.0f }, // slanting into it
        { RVector3(-8000.0f, 0.0f, 0.0f), RVector3(-1.0f, 0.1f, 0.0f), 1.0f }, // slanting away
        { RVector3(0.0f, 0.0f, 0.0f), RVector3(1.0f, 0.0f, 0.0f), 1.0f }, // horizontal: a miss
        { RVector3(0.0f, 0.0f, 0.0f), RVector3(0.0f, 0.0f, 0.0f), 1.0f },
    };
    for (const auto& c : cases) {
        const float t = f->TransparencyAt(c.from, &c.direction);
        // The last two directions have a y of 0, where dividing by the climb would give infinity
        // or NaN.
        EXPECT_TRUE(std::isfinite(t));
        EXPECT_FLOAT_EQ(t, c.transparency) << c.from.x << " along " << c.direction.x << "," << c.direction.y;
    }
}

TEST_F(CloudLayer, TheLengthInsideIsTheClippedPartOfTheSegment)
{
    RCloudLayer layer(2000.0f);
    RCloudField* f = layer.AddField(PPath(), "bank", false, false, 4000.0f, 2000.0f);
    f->SetCentre(RVector3(0.0f, 0.0f, 0.0f)); // x -2000..2000, z -1000..1000
    // Clipping works on x and z alone, but the length counts y as well: 300 across and 400 up make
    // 500. The diagonal case is cut to the corners (-2000, -1000) and (2000, 1000). A segment
    // running along an edge measures 0, although Covers counts the border as inside.
    const struct
    {
        RVector3 from, to;
        float length;
    } cases[] = {
        { RVector3(-9000, 0, 500), RVector3(9000, 0, 500), 4000.0f }, // across in x
        { RVector3(300, 0, -5000), RVector3(300, 0, 5000), 2000.0f }, // across in z
        { RVector3(-100, 0, 0), RVector3(200, 400, 0), 500.0f }, // inside: the full 3D length
        { RVector3(0, 0, 0), RVector3(6000, 0, 0), 2000.0f }, // out through one side
        { RVector3(-4000, 0, -2000), RVector3(4000, 0, 2000),
            std::sqrt(4000.0f * 4000.0f + 2000.0f * 2000.0f) },
        { RVector3(-9000, 0, 1000), RVector3(9000, 0, 1000), 0.0f }, // along an edge
        { RVector3(2000, 0, -5000), RVector3(2000, 0, 5000), 0.0f },
        { RVector3(-3000, 0, 0), RVector3(-2500, 0, 0), 0.0f }, // both beyond one side
        { RVector3(-5000, 0, 0), RVector3(0, 0, 5000), 0.0f }, // passes the corner outside
        { RVector3(-3000, 0, 0), RVector3(-2000, 0, 0), 0.0f }, // only touches
    };
    for (const auto& c : cases)
        EXPECT_NEAR(f->GetLineLength(c.from, c.to), c.length, 0.5f)
            << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
}

TEST_F(CloudLayer, DrawingPaintsOnePassPerFieldInViewAroundTheCamera)
{
    RCloudLayer layer(2000.0f);
    layer.m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
    RCloudField* near = layer.AddField(PPath(), "near", false, false, 10000.0f, 10000.0f);
    RCloudField* far = layer.AddField(PPath(), "far", false, false, 10000.0f, 10000.0f);
    near->SetCentre(RVector3(5000.0f, 0.0f, 0.0f));
    // The near edge of this field is at x 195000, well past the dome's radius of about 80240, so
    // it must not be painted.
    far->SetCentre(RVector3(200000.0f, 0.0f, 0.0f));
    RCamera camera;
    camera.SetPosition(RVector3(5000.0f, 10.0f, 0.0f));
    layer.SetColor(0xFF808080u);
    // Drops the calls recorded during setup, so that only those made by Draw are counted.
    Device().ClearCalls();
    layer.Draw(&camera, nullptr);
    // The layer follows the camera sideways but not upwards: the camera's height of 10 is left
    // out.
    EXPECT_FLOAT_EQ(layer.GetPosition().x, 5000.0f);
    EXPECT_FLOAT_EQ(layer.GetPosition().y, 0.0f);
    int draws = 0;
    for (const auto& c : Device().GetCalls())
        draws += c.op.find("Draw") != std::string::npos ? 1 : 0;
    // Painting the far field as well would double this count.
    EXPECT_EQ(draws, layer.m_pDome->m_nGroupCnt); // one pass: a draw per strip
    for (int32_t g = 0; g < layer.m_pDome->m_nGroupCnt; ++g)
        EXPECT_EQ(layer.m_pDome->m_aGroups[g].material, near->m_nMaterial);
    // The field is centred on the camera: the dome's top maps to the middle
    // of its texture.
    BVertexList* v = layer.m_pDomeVertices;
    v->Lock();
    // Starting below 0 lets a vertex at height 0 still replace the initial value.
    RVector3 p, top(0.0f, -1.0f, 0.0f);
    uint32_t colour = 0;
    float u = 0, w = 0;
    for (int32_t i = 0; i < v->m_nCount; ++i) {
        float pu, pw;
        v->GetVertex(i, &p, &colour, &pu, &pw);
        if (p.y > top.y) {
            top = p;
            u = pu;
            w = pw;
        }
    }
    v->Unlock();
    // The near field runs from x 0 to 10000 and z -5000 to 5000, so the camera at (5000, 0) gives
    // (5000 - 0) / 10000 = 0.5 and (0 + 5000) / 10000 = 0.5.
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(w, 0.5f, 1e-4f);
    // The loop overwrites colour at each vertex, so this is the last vertex's colour and not the
    // top's.
    EXPECT_EQ(colour, 0xFF808080u);
}

} // namespace
