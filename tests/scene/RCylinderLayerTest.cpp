// Rain around the camera: the nested cylinders, their falling textures and
// what a frame draws.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RCylinderLayer.h"
#include "scene/RSphere.h"
#include "support/SceneFixture.h"

namespace {

// Checks a rain layer on the fixture's recording device by building it directly and reading back
// its vertices, scroll and recorded device calls. Vertices() copies a cylinder's vertex list, so a
// test can hold one state and compare it with the state after Update(). The tests cover the built
// geometry, then the scrolling, then the calls made by Draw(). Both scrolling and drawing depend
// on ROBJ_FLAG_DRAW_GEOMETRY, which the tests clear and set by hand.
class RainLayer : public kvtest::SceneFixture
{
protected:
    RainLayer() { m_spLib = new RMaterialLibrary(4); }
    // Layers are locals of the test bodies built on the raw library pointer, so they are gone
    // before this reference is released.
    ~RainLayer() override { m_spLib.Release(); }

    // Every vertex of the layer: position, colour and texture v.
    struct Vertex
    {
        RVector3 p;
        uint32_t c;
        float u, v;
    };
    // Returns copies taken between Lock and Unlock, so a later Update() leaves an earlier result
    // unchanged.
    static std::vector<Vertex> Vertices(RCylinder* mesh)
    {
        std::vector<Vertex> out;
        BVertexList* list = mesh->m_pVertexList;
        list->Lock();
        for (int32_t i = 0; i < list->m_nCount; ++i) {
            Vertex x;
            list->GetVertex(i, &x.p, &x.c, &x.u, &x.v);
            out.push_back(x);
        }
        list->Unlock();
        return out;
    }

    TPtr<RMaterialLibrary> m_spLib;
};

TEST_F(RainLayer, LayersNestOutwardEachFainterWithTheirSeamsApart)
{
    const struct
    {
        // The count is clamped to 1 through 8: -3 still builds one cylinder and 12 builds eight.
        int32_t asked, built;
    } counts[] = { { 0, 1 }, { -3, 1 }, { 3, 3 }, { 8, 8 }, { 12, 8 } };
    for (const auto& c : counts) {
        RCylinderLayer layer(m_spLib.Get(), 1, 12.0f, 4.0f, 100.0f, 80.0f, 16, c.asked);
        EXPECT_EQ(layer.m_nLayerCnt, c.built) << c.asked;
        // Slots past the built count must be null, not just unused.
        for (int32_t i = 0; i < CYLINDER_LAYER_MAX; ++i)
            EXPECT_EQ(layer.m_apLayers[i] != nullptr, i < c.built) << c.asked << " layer " << i;
    }

    RCylinderLayer rain(m_spLib.Get(), 1, 12.0f, 4.0f, 100.0f, 80.0f, 16, 3);
    const struct
    {
        // Radius grows by the 4 m spacing, 12 + 4 * i, while alpha drops by 40 a layer: 176, 136,
        // 96.
        float radius;
        uint32_t alpha;
    } layers[] = { { 12.0f, 0xB0 }, { 16.0f, 0x88 }, { 20.0f, 0x60 } };
    for (int i = 0; i < 3; ++i) {
        const std::vector<Vertex> v = Vertices(rain.m_apLayers[i]);
        // A ring has one vertex more than its 16 segments.
        ASSERT_EQ(v.size(), 34u); // two rings of 17
        float low = 1e9f, high = -1e9f;
        for (const Vertex& x : v) {
            EXPECT_NEAR(std::hypot(x.p.x, x.p.z), layers[i].radius, 1e-3f) << i;
            // Alpha is the top byte of the colour; the rest stays white, so only opacity differs
            // between layers.
            EXPECT_EQ(x.c >> 24, layers[i].alpha) << i;
            EXPECT_EQ(x.c & 0xFFFFFFu, 0xFFFFFFu);
            low = std::min(low, x.p.y);
            high = std::max(high, x.p.y);
        }
        EXPECT_FLOAT_EQ(low, 0.0f); // standing on the sea
        EXPECT_FLOAT_EQ(high, 100.0f);
        // Each layer's first vertex sits 0.15 of a segment further round.
        EXPECT_NEAR(std::atan2(v[0].p.z, v[0].p.x), i * 6.283185f / 16.0f * 0.15f, 1e-4f) << i;
    }
}

TEST_F(RainLayer, TexturesFallFiveRepeatsASecondOnlyWhileShown)
{
    RCylinderLayer rain(m_spLib.Get(), 1, 12.0f, 4.0f, 100.0f, 80.0f, 16, 3);
    std::vector<std::vector<Vertex>> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(Vertices(rain.m_apLayers[i]));

    rain.m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY; // as the environment creates it
    rain.Update(0.1f); // hidden: nothing moves
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Vertices(rain.m_apLayers[i])[5].v, before[i][5].v);
    EXPECT_FLOAT_EQ(rain.m_fScroll, 0.0f);

    // The shared scroll steps once per layer: a layer moves by -0.5, or by
    // +0.5 where the scroll wrapped below 0 (the same picture).
    rain.m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
    const struct
    {
        // At 0.1 s each step is 5 * 0.1 = 0.5. From 0.9 the scroll goes to 0.4, then to -0.1
        // wrapped to 0.9, then to 0.4, so the layers move by -0.5, +0.5, -0.5.
        float scroll, dt, move[3], after;
    } cases[] = {
        { 0.0f, 0.1f, { 0.5f, -0.5f, 0.5f }, 0.5f },
        { 0.9f, 0.1f, { -0.5f, 0.5f, -0.5f }, 0.4f },
        { 0.75f, 0.0f, { 0.0f, 0.0f, 0.0f }, 0.75f },
    };
    for (const auto& c : cases) {
        // Taken again for each case because the texture coordinates keep the shifts of the cases
        // before.
        for (int i = 0; i < 3; ++i)
            before[i] = Vertices(rain.m_apLayers[i]);
        // Setting the scroll moves no vertex by itself; Update() shifts each layer by the change
        // in scroll.
        rain.m_fScroll = c.scroll;
        rain.Update(c.dt);
        EXPECT_NEAR(rain.m_fScroll, c.after, 1e-5f) << c.scroll;
        for (int i = 0; i < 3; ++i) {
            const std::vector<Vertex> now = Vertices(rain.m_apLayers[i]);
            for (size_t k = 0; k < now.size(); ++k) {
                EXPECT_NEAR(now[k].v - before[i][k].v, c.move[i], 1e-4f) << c.scroll << " layer " << i;
                EXPECT_FLOAT_EQ(now[k].u, before[i][k].u);
            }
        }
    }
}

TEST_F(RainLayer, AFrameDrawsOuterLayersFirstAroundTheCameraAndNothingWhileHidden)
{
    RCylinderLayer rain(m_spLib.Get(), 7, 12.0f, 4.0f, 100.0f, 80.0f, 16, 3);
    RCamera camera;
    // The height of 8 must not carry over: the rain follows the camera in x and z but stays at y
    // 0.
    camera.SetPosition(RVector3(300.0f, 8.0f, -40.0f));
    rain.m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
    Device().ClearCalls();
    rain.Draw(&camera, nullptr);
    EXPECT_TRUE(Calls({ "Draw", "ApplyMaterial" }).empty());

    rain.m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
    // Drops what was recorded so far, so the list below holds this one Draw() only.
    Device().ClearCalls();
    rain.Draw(&camera, nullptr);
    EXPECT_FLOAT_EQ(rain.GetPosition().x, 300.0f);
    EXPECT_FLOAT_EQ(rain.GetPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(rain.GetPosition().z, -40.0f);
    // One material application serves all three cylinders.
    EXPECT_EQ(Calls({ "ApplyMaterial", "DrawIndexed" }),
        std::vector<std::string>(
            { "ApplyMaterial", "DrawIndexedTriangles", "DrawIndexedTriangles", "DrawIndexedTriangles" }));
    // Index 7 is outside the library: the default material draws.
    EXPECT_EQ(m_engine.m_pMaterial, RMaterialLibrary::GetDefaultMaterial());
    // The cylinders keep the index they were given even though the default material is drawn.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rain.m_apLayers[i]->m_nMaterial, 7);
}

} // namespace
