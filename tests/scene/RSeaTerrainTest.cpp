// The sea surface on a small ocean grid: the near and far parts, the texture
// that stays on the ground while the mesh follows the focus, the shading, the
// water clip test, the patch query and what a frame draws.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "render/BEngine.h"
#include "render/BImage.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RIndexMesh.h"
#include "scene/RSeaTerrain.h"
#include "scene/RViewport.h"
#include "support/SceneFixture.h"

namespace {

// A square grid of side cells x step metres centred on the origin, two
// triangles a cell, normals, colours and two texture sets.
RIndexMesh* MakeGrid(int32_t side, float step)
{
    const int32_t saved = RVertexMesh::c_nTexSetCount;
    RVertexMesh::c_nTexSetCount = 2;
    RIndexMesh* mesh = new RIndexMesh(INDEX_TRIANGLES);
    mesh->m_uVertexFormat = VERTEX_NORMAL | VERTEX_COLOR;
    mesh->CreateVertexList((side + 1) * (side + 1));
    RVertexMesh::c_nTexSetCount = saved;
    const float half = side * step * 0.5f;
    mesh->m_pVertexList->Lock();
    for (int32_t j = 0; j <= side; ++j)
        for (int32_t i = 0; i <= side; ++i)
            mesh->m_pVertexList->AddVertex(RVector3(i * step - half, 0.0f, j * step - half),
                RVector3(0, 1, 0), 0xFF000000u, static_cast<float>(i), static_cast<float>(j));
    mesh->m_pVertexList->Unlock();
    std::vector<uint16_t> indices;
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            const int32_t a = j * (side + 1) + i, b = a + side + 1;
            for (int32_t x : { a, b, a + 1, b, b + 1, a + 1 })
                indices.push_back(static_cast<uint16_t>(x));
        }
    mesh->SetIndices(indices.data(), static_cast<int32_t>(indices.size()));
    mesh->ComputeBounds();
    return mesh;
}

struct Vertex
{
    RVector3 p, n;
    uint32_t c;
    float u, v;
};

std::vector<Vertex> Vertices(RIndexMesh* mesh)
{
    std::vector<Vertex> out;
    BVertexList* list = mesh->m_pVertexList;
    list->Lock();
    for (int32_t i = 0; i < list->m_nCount; ++i) {
        Vertex x;
        list->GetVertex(i, &x.p, &x.n, &x.c, &x.u, &x.v);
        out.push_back(x);
    }
    list->Unlock();
    return out;
}

class SeaTerrain : public kvtest::SceneFixture
{
protected:
    SeaTerrain()
    {
        m_spLib = new RMaterialLibrary(4);
        const UColor blue(40, 80, 200, 255);
        m_nWater = m_spLib->AddMaterial("Water", nullptr, 3, &blue, 0);
        m_pMesh = MakeGrid(32, 128.0f); // 4096 m wide: cells of 2 m
    }
    ~SeaTerrain() override
    {
        delete m_pMesh;
        m_spLib.Release();
    }

    TPtr<RMaterialLibrary> m_spLib;
    int32_t m_nWater;
    RIndexMesh* m_pMesh;
};

TEST_F(SeaTerrain, FarTrianglesComeFirstAndEveryTriangleIsInTheTreeOnce)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    EXPECT_FLOAT_EQ(sea.m_fExtent, 4096.0f);
    EXPECT_FLOAT_EQ(sea.m_fCell, 2.0f);
    ASSERT_EQ(sea.m_nIndexCnt, m_pMesh->m_nIndexCnt);
    const std::vector<Vertex> v = Vertices(m_pMesh);
    const auto outside = [](const RVector3& p) { return std::fabs(p.x) > 400.0f || std::fabs(p.z) > 400.0f; };
    for (int32_t i = 0; i < sea.m_nIndexCnt; i += 3) {
        const bool far = outside(v[sea.m_aIndices[i]].p) && outside(v[sea.m_aIndices[i + 1]].p)
            && outside(v[sea.m_aIndices[i + 2]].p);
        EXPECT_EQ(far, i < sea.m_nFarCnt) << "triangle " << i / 3;
    }
    // 8 x 8 cells of 128 m touch the near square; in two corner cells the
    // diagonal leaves one triangle wholly outside.
    EXPECT_EQ(sea.m_nIndexCnt - sea.m_nFarCnt, 8 * 8 * 6 - 6);
    for (const Vertex& x : v)
        EXPECT_EQ(x.c, UColor(40, 80, 200, 255).GetValue());

    // Querying the whole sea returns every triangle once (less than a patch's
    // buffer holds here, so nothing is dropped).
    std::vector<uint16_t> all(static_cast<size_t>(sea.m_nIndexCnt));
    const float everywhere[4] = { -3000.0f, -3000.0f, 3000.0f, 3000.0f };
    EXPECT_EQ(sea.QueryTriangles(everywhere, all.data(), sea.m_nIndexCnt), sea.m_nIndexCnt);
    std::multiset<std::vector<uint16_t>> found, expected;
    for (int32_t i = 0; i < sea.m_nIndexCnt; i += 3) {
        found.insert({ all[i], all[i + 1], all[i + 2] });
        expected.insert({ m_pMesh->m_aIndices[i], m_pMesh->m_aIndices[i + 1], m_pMesh->m_aIndices[i + 2] });
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(sea.m_pLoose, nullptr);
}

TEST_F(SeaTerrain, APatchQueryFindsTheTrianglesUnderItAndNeverOverrunsItsBuffer)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    const struct
    {
        float bounds[4];
    } cases[] = { { { 10.0f, 10.0f, 50.0f, 50.0f } }, { { -1500.0f, 700.0f, -1400.0f, 900.0f } },
        { { 1000.0f, -1000.0f, 1100.0f, -900.0f } } };
    // Where the sea was built, then after it has followed its focus away.
    for (const float shift : { 0.0f, 300.0f })
        for (const auto& c : cases) {
            if (shift > 0.0f && &c == &cases[0])
                sea.Update(RVector3(shift, 0.0f, -shift));
            const std::vector<Vertex> v = Vertices(m_pMesh);
            uint16_t buffer[SEA_PATCH_INDICES];
            const int32_t n = sea.QueryTriangles(c.bounds, buffer, SEA_PATCH_INDICES);
            EXPECT_EQ(n % 3, 0);
            // Every triangle whose box overlaps the bounds is among those found,
            // and only those: the rows along the centre lines that cross the
            // whole sea would fill the buffer before the triangles under the patch.
            std::set<std::vector<uint16_t>> got;
            for (int32_t i = 0; i < n; i += 3) {
                got.insert({ buffer[i], buffer[i + 1], buffer[i + 2] });
                float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
                for (int k = 0; k < 3; ++k) {
                    x0 = std::min(x0, v[buffer[i + k]].p.x);
                    x1 = std::max(x1, v[buffer[i + k]].p.x);
                    z0 = std::min(z0, v[buffer[i + k]].p.z);
                    z1 = std::max(z1, v[buffer[i + k]].p.z);
                }
                EXPECT_TRUE(x0 <= c.bounds[2] && x1 >= c.bounds[0] && z0 <= c.bounds[3] && z1 >= c.bounds[1])
                    << "a triangle away from the patch at " << c.bounds[0] << "," << c.bounds[1];
            }
            for (int32_t i = 0; i < m_pMesh->m_nIndexCnt; i += 3) {
                const uint16_t* t = m_pMesh->m_aIndices + i;
                float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
                for (int k = 0; k < 3; ++k) {
                    x0 = std::min(x0, v[t[k]].p.x);
                    x1 = std::max(x1, v[t[k]].p.x);
                    z0 = std::min(z0, v[t[k]].p.z);
                    z1 = std::max(z1, v[t[k]].p.z);
                }
                if (x0 < c.bounds[2] && x1 > c.bounds[0] && z0 < c.bounds[3] && z1 > c.bounds[1]) {
                    EXPECT_EQ(got.count({ t[0], t[1], t[2] }), 1u) << c.bounds[0] << "," << c.bounds[1];
                }
            }
        }
    // A patch over the whole sea takes whole triangles up to the buffer's end
    // and no further.
    const float everywhere[4] = { -3000.0f, -3000.0f, 3000.0f, 3000.0f };
    std::vector<uint16_t> guarded(SEA_PATCH_INDICES + 16, 0xBEEF);
    const int32_t n = sea.QueryTriangles(everywhere, guarded.data(), SEA_PATCH_INDICES);
    EXPECT_EQ(n, SEA_PATCH_INDICES - SEA_PATCH_INDICES % 3);
    for (size_t i = SEA_PATCH_INDICES; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], 0xBEEF);
}

TEST_F(SeaTerrain, TheTextureStaysOnTheGroundAsTheMeshFollowsTheFocus)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    std::vector<Vertex> before = Vertices(m_pMesh);
    // 1.5 cells east: v grows by 1.5, less the wrap of the offset to 0.5.
    sea.Update(RVector3(3.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(sea.m_afBaseOffset[1], 0.5f);
    std::vector<Vertex> after = Vertices(m_pMesh);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].v - before[i].v, 0.5f, 1e-4f);
        EXPECT_NEAR(after[i].u, before[i].u, 1e-4f);
        EXPECT_FLOAT_EQ(after[i].p.x, before[i].p.x + 3.0f);
        EXPECT_FLOAT_EQ(after[i].p.y, 0.0f);
    }
    // Half a cell north: u falls by 0.5 without a wrap.
    before = after;
    sea.Update(RVector3(3.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(sea.m_afBaseOffset[0], -0.5f);
    after = Vertices(m_pMesh);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].u - before[i].u, -0.5f, 1e-4f);
        EXPECT_NEAR(after[i].v, before[i].v, 1e-4f);
    }
    // The tree moves along: a patch at the moved triangles still finds them.
    EXPECT_FLOAT_EQ(sea.m_pQuadTree->m_fCentreX, 3.0f);
    EXPECT_FLOAT_EQ(sea.m_pQuadTree->m_fCentreZ, 1.0f);
    // Without a world's waves, a flat vertex is shaded to 0.675 of the water.
    const UColor c(after[0].c);
    EXPECT_EQ(c.GetRed(), static_cast<int>(40.0f / 255.0f * 0.675f * 255.0f));
    EXPECT_EQ(c.GetBlue(), static_cast<int>(200.0f / 255.0f * 0.675f * 255.0f));
    EXPECT_EQ(c.GetAlpha(), 255);
}

TEST_F(SeaTerrain, OnlySpheresReachingUnderTheFarWaterNeedTheClipPlane)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    const struct
    {
        float x, y, z, r;
        bool clip;
    } cases[] = {
        { 100.0f, -5.0f, 0.0f, 10.0f, false }, // under the near water
        { 395.0f, -5.0f, 0.0f, 10.0f, true }, // reaches past the near square
        { 395.0f, 20.0f, 0.0f, 10.0f, false }, // wholly above the sea
        { 0.0f, -5.0f, -395.0f, 10.0f, true },
        { 3000.0f, 5.0f, 3000.0f, 10.0f, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sea.NeedsClip(c.x, c.y, c.z, c.r), c.clip) << c.x << "," << c.y << "," << c.z;
    // Relative to the sea's centre.
    sea.Update(RVector3(1000.0f, 0.0f, 0.0f));
    EXPECT_FALSE(sea.NeedsClip(1100.0f, -5.0f, 0.0f, 10.0f));
    EXPECT_TRUE(sea.NeedsClip(100.0f, -5.0f, 0.0f, 10.0f));
}

TEST_F(SeaTerrain, AFrameDrawsFarWaterWithoutDepthWritesThenNearWaterThenPatches)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    RCamera camera;
    camera.SetPosition(RVector3(0.0f, 20.0f, 0.0f));
    const UColor white(255, 255, 255, 255);
    const int32_t wake = m_spLib->AddMaterial("WakeTrail", nullptr, 3, &white, 0);
    RSeaPatch* patch = sea.AddPatch();
    patch->material = m_spLib->GetMaterial(wake);
    patch->material->SetTexture(g_pEngine->CreateImage(4, 4, 3, PIXFMT_A8R8G8B8, 0, 0, 1), 0);
    patch->SetPlacement(RVector3(50.0f, 0.0f, 50.0f), 0.3f, 20.0f, 100.0f);
    patch->alpha = 0.5f;
    RSeaPatch* unused = sea.AddPatch(); // no material: not drawn
    EXPECT_GT(patch->bounds[2], patch->bounds[0]);

    Device().ClearCalls();
    sea.Draw(&camera, nullptr);
    EXPECT_EQ(Calls({ "ApplyMaterial", "DrawIndexed", "MaterialColors" }),
        std::vector<std::string>({ "ApplyMaterial", "DrawIndexedTriangles", "DrawIndexedTriangles",
            "ApplyMaterial", "DrawIndexedTriangles" }));
    // The patch's triangles are drawn from copies carrying the half-faded
    // patch's diffuse alpha 127 (0.5 x 255, truncated) and the texture
    // coordinates of the patch's matrix (0..1 over its rectangle).
    BVertexList* copies = sea.m_pPatchVertices;
    ASSERT_NE(copies, nullptr);
    ASSERT_GT(copies->m_nCount, 0);
    float lowest[2] = { 1e9f, 1e9f }, highest[2] = { -1e9f, -1e9f };
    copies->Lock();
    for (int32_t i = 0; i < copies->m_nCount; ++i) {
        RVector3 p, n;
        uint32_t colour;
        float u, v;
        copies->GetVertex(i, &p, &n, &colour, &u, &v);
        EXPECT_EQ(colour >> 24, 127u);
        const float* m = &patch->matrix.m[0][0];
        EXPECT_NEAR(u, p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], 1e-4f);
        EXPECT_NEAR(v, p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13], 1e-4f);
        lowest[0] = std::min(lowest[0], u);
        lowest[1] = std::min(lowest[1], v);
        highest[0] = std::max(highest[0], u);
        highest[1] = std::max(highest[1], v);
    }
    copies->Unlock();
    // The triangles cover the middle of the patch's texture.
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(lowest[k], 0.5f);
        EXPECT_GT(highest[k], 0.5f);
    }
    std::vector<int64_t> counts;
    for (const auto& c : Device().GetCalls())
        if (c.op == "DrawIndexedTriangles")
            counts.push_back(c.i[1]);
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], sea.m_nDrawFarCnt);
    EXPECT_EQ(counts[1], sea.m_nDrawCnt - sea.m_nDrawFarCnt);
    EXPECT_GT(counts[2], 0);
    EXPECT_EQ(counts[2] % 3, 0);

    // Hidden (while the reflection renders) it draws nothing.
    sea.m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
    Device().ClearCalls();
    sea.Draw(&camera, nullptr);
    EXPECT_TRUE(Calls({ "DrawIndexed" }).empty());
    sea.RemovePatch(unused);
    sea.RemovePatch(patch);
    EXPECT_EQ(sea.m_pPatches, nullptr);
}

// The water's passes draw the triangles the camera may see, in the sea's
// own order (far part first), and none wholly behind the eye.
TEST_F(SeaTerrain, TheWaterDrawsOnlyTheTrianglesInView)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    RViewport viewport(URect { 0, 0, 640, 480 });
    RCamera camera;
    camera.SetFieldOfView(1.0f, &viewport);
    camera.SetRange(1.0f, 50000.0f);
    camera.SetPosition(RVector3(0.0f, 20.0f, 0.0f));
    camera.LookAt(RVector3(0.0f, 0.0f, 1000.0f));
    camera.Update();
    g_pEngine->Begin3D(&viewport);
    g_pEngine->SetCamera(&camera);
    sea.Update(RVector3(0.0f, 0.0f, 0.0f));
    sea.Draw(&camera, nullptr);
    ASSERT_GT(sea.m_nDrawCnt, 0);
    EXPECT_LT(sea.m_nDrawCnt, sea.m_nIndexCnt / 2) << "the half behind the eye is left out";
    std::set<int32_t> kept;
    BVertexList* v = m_pMesh->m_pVertexList;
    v->Lock();
    int32_t at = 0; // the kept triangles come in the order of the sea's own
    for (int32_t k = 0; k < sea.m_nDrawCnt; k += 3) {
        while (at < sea.m_nIndexCnt
            && !std::equal(sea.m_aIndices + at, sea.m_aIndices + at + 3, sea.m_aDrawIndices + k))
            at += 3;
        ASSERT_LT(at, sea.m_nIndexCnt) << k;
        EXPECT_EQ(k < sea.m_nDrawFarCnt, at < sea.m_nFarCnt) << k;
        float ahead = -1e9f;
        for (int32_t c = 0; c < 3; ++c) {
            RVector3 p;
            v->GetVertex(sea.m_aDrawIndices[k + c], &p);
            ahead = std::max(ahead, p.z);
        }
        EXPECT_GT(ahead, -140.0f) << "a triangle reaching in front of the eye, " << k;
        kept.insert(at);
    }
    // Everything straight ahead is kept, near and far.
    for (int32_t k = 0; k < sea.m_nIndexCnt; k += 3) {
        RVector3 p[3];
        for (int32_t c = 0; c < 3; ++c)
            v->GetVertex(sea.m_aIndices[k + c], &p[c]);
        const bool ahead = std::fabs(p[0].x) < 200.0f && p[0].z > 300.0f && p[1].z > 300.0f && p[2].z > 300.0f
            && std::fabs(p[1].x) < 200.0f;
        const bool behind = p[0].z < -300.0f && p[1].z < -300.0f && p[2].z < -300.0f;
        if (ahead || behind) {
            EXPECT_EQ(kept.count(k) == 1, ahead) << p[0].x << " " << p[0].z;
        }
    }
    v->Unlock();
    g_pEngine->End3D();
}

TEST_F(SeaTerrain, TheSunGlintsOnlyWhenItIsUpAndTheCameraAboveTheSea)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    RLightSet lights;
    const struct
    {
        RVector3 sun, camera;
        bool glint;
    } cases[] = {
        { RVector3(0.6f, -0.8f, 0.0f), RVector3(0.0f, 30.0f, 0.0f), true },
        { RVector3(0.6f, 0.8f, 0.0f), RVector3(0.0f, 30.0f, 0.0f), false }, // sun below the horizon
        { RVector3(0.6f, -0.8f, 0.0f), RVector3(0.0f, -10.0f, 0.0f), false }, // camera under water
    };
    for (const auto& c : cases) {
        lights.sunDirection = c.sun;
        EXPECT_EQ(sea.Glitter(c.camera, lights), c.glint) << c.sun.y << " " << c.camera.y;
        EXPECT_FLOAT_EQ(lights.sunDirection.x, c.sun.x); // the light set is left alone
        EXPECT_FLOAT_EQ(lights.sunDirection.y, c.sun.y);
    }
    // The glint centres where the reflected ray from the camera meets the
    // sea: 30 m up with the sun at 0.8 down and 0.6 along x, 22.5 m toward
    // -x, here the vertex at x = -128. A wave facet tilted to mirror the
    // sun into the eye lies at the middle of the glitter image too.
    BVertexList* v = m_pMesh->m_pVertexList;
    const auto find = [&](float x, float z) {
        int32_t found = -1;
        v->Lock();
        for (int32_t i = 0; i < v->m_nCount && found < 0; ++i) {
            RVector3 p;
            v->GetVertex(i, &p);
            if (std::fabs(p.x - x) < 0.5f && std::fabs(p.z - z) < 0.5f)
                found = i;
        }
        v->Unlock();
        return found;
    };
    const int32_t mirror = find(-128.0f, 0.0f), under = find(0.0f, 0.0f);
    ASSERT_GE(mirror, 0);
    ASSERT_GE(under, 0);
    v->Lock();
    v->SetNormal(under, -0.6f, 1.8f, 0.0f); // halves the way from the eye 30 m above to the sun
    v->Unlock();
    const auto glitter = [&](int32_t i) {
        float uv[2] = { 0.0f, 0.0f };
        v->Lock();
        v->GetTexCoord(i, 1, &uv[0], &uv[1]);
        v->Unlock();
        return std::make_pair(uv[0], uv[1]);
    };
    lights.sunDirection = RVector3(0.6f, -0.8f, 0.0f);
    ASSERT_TRUE(sea.Glitter(RVector3(-105.5f, 30.0f, 0.0f), lights));
    EXPECT_NEAR(glitter(mirror).first, 0.5f, 1e-4f);
    EXPECT_NEAR(glitter(mirror).second, 0.5f, 1e-4f);
    ASSERT_TRUE(sea.Glitter(RVector3(0.0f, 30.0f, 0.0f), lights));
    EXPECT_NEAR(glitter(under).first, 0.5f, 1e-4f);
    EXPECT_NEAR(glitter(under).second, 0.5f, 1e-4f);
    v->Lock();
    v->SetNormal(under, 0.0f, 1.0f, 0.0f);
    v->Unlock();

    // A sun 10 degrees up toward -x, the eye 10 m above the sea: the path
    // runs from the horizon toward the eye, never under it, behind it or
    // out to the sides.
    const float el = 10.0f * 3.14159265f / 180.0f;
    lights.sunDirection = RVector3(std::cos(el), -std::sin(el), 0.0f);
    ASSERT_TRUE(sea.Glitter(RVector3(0.0f, 10.0f, 0.0f), lights));
    const struct
    {
        float x, z;
        bool lit;
    } spots[] = {
        { -128.0f, 0.0f, true },
        { -1024.0f, 0.0f, true },
        { -2048.0f, 0.0f, true },
        { 0.0f, 0.0f, false }, // straight down
        { 512.0f, 0.0f, false }, // away from the sun
        { 0.0f, 1024.0f, false },
        { 0.0f, -1024.0f, false }, // at right angles to it
        { -1024.0f, 1024.0f, false },
    };
    for (const auto& spot : spots) {
        const int32_t i = find(spot.x, spot.z);
        ASSERT_GE(i, 0) << spot.x << " " << spot.z;
        const auto uv = glitter(i);
        const bool lit = uv.first > 0.0f && uv.first < 1.0f && uv.second > 0.0f && uv.second < 1.0f;
        EXPECT_EQ(lit, spot.lit) << spot.x << " " << spot.z << ": " << uv.first << ", " << uv.second;
    }
    // The glitter pass takes the triangles reaching into the image, those
    // of the far part first, and no others.
    ASSERT_GT(sea.m_nGlitterCnt, 0);
    EXPECT_LT(sea.m_nGlitterCnt, sea.m_nIndexCnt / 4);
    EXPECT_LE(sea.m_nGlitterFarCnt, sea.m_nGlitterCnt);
    std::set<int32_t> taken;
    v->Lock();
    for (int32_t k = 0; k < sea.m_nGlitterCnt; k += 3) {
        bool far = true, reaches = false;
        float lo[2] = { 1e9f, 1e9f }, hi[2] = { -1e9f, -1e9f };
        for (int32_t c = 0; c < 3; ++c) {
            const uint16_t index = sea.m_aGlitterIndices[k + c];
            RVector3 p;
            float uv[2];
            v->GetVertex(index, &p);
            v->GetTexCoord(index, 1, &uv[0], &uv[1]);
            far = far && (std::fabs(p.x) > SEA_NEAR_HALF || std::fabs(p.z) > SEA_NEAR_HALF);
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], uv[a]);
                hi[a] = std::max(hi[a], uv[a]);
            }
            taken.insert(index);
        }
        reaches = hi[0] > 0.0f && hi[1] > 0.0f && lo[0] < 1.0f && lo[1] < 1.0f;
        EXPECT_TRUE(reaches) << k;
        EXPECT_EQ(far, k < sea.m_nGlitterFarCnt) << k;
    }
    v->Unlock();
    EXPECT_TRUE(taken.count(find(-1024.0f, 0.0f)));
    EXPECT_FALSE(taken.count(find(512.0f, 0.0f)));
    // With the sun down nothing is gathered.
    lights.sunDirection = RVector3(0.6f, 0.8f, 0.0f);
    EXPECT_FALSE(sea.Glitter(RVector3(0.0f, 10.0f, 0.0f), lights));
    EXPECT_EQ(sea.m_nGlitterCnt, 0);
}

// A second view from the eye of the first over the same waves (a magnified
// view through binoculars) draws with the coordinates the first worked out;
// from another eye, or after the waves moved, they are worked out again.
TEST_F(SeaTerrain, ASecondViewFromTheSameEyeDrawsWithCoordinatesThatFitIt)
{
    RSeaTerrain sea(nullptr, m_pMesh, m_spLib.Get(), m_nWater, -1);
    std::unique_ptr<BImage> reflection(g_pEngine->CreateImage(4, 4, 3, PIXFMT_A8R8G8B8, 0, 0, 1));
    sea.SetReflectionImage(reflection.get());
    BVertexList* v = m_pMesh->m_pVertexList;
    const auto coordinates = [&] {
        std::vector<float> uv;
        v->Lock();
        for (int32_t i = 0; i < v->m_nCount; ++i) {
            float t[2];
            v->GetTexCoord(i, 1, &t[0], &t[1]);
            uv.insert(uv.end(), t, t + 2);
        }
        v->Unlock();
        return uv;
    };
    const RVector3 first(0.0f, 20.0f, 0.0f);
    const struct
    {
        const char* what;
        RVector3 eye;
        bool wavesMove;
    } cases[] = {
        { "the same eye", first, false },
        { "an eye along", RVector3(6.0f, 20.0f, 0.0f), false },
        { "an eye higher", RVector3(0.0f, 26.0f, 0.0f), false },
        { "the waves moved", first, true },
    };
    float along = 0.0f;
    for (const auto& c : cases) {
        RCamera camera;
        camera.SetPosition(first);
        sea.Draw(&camera, nullptr);
        if (c.wavesMove)
            sea.Update(RVector3(along += 4.0f, 0.0f, 0.0f));
        camera.SetPosition(c.eye);
        sea.Draw(&camera, nullptr);
        const std::vector<float> drawn = coordinates();
        sea.ReflectionCoordinates(c.eye);
        EXPECT_TRUE(drawn == coordinates()) << c.what;
    }

    // The glitter gathers the same triangles from coordinates kept as from
    // coordinates worked out.
    RLightSet lights;
    const float el = 10.0f * 3.14159265f / 180.0f;
    lights.sunDirection = RVector3(std::cos(el), -std::sin(el), 0.0f);
    ASSERT_TRUE(sea.Glitter(RVector3(0.0f, 10.0f, 0.0f), lights));
    const std::vector<uint16_t> gathered(sea.m_aGlitterIndices, sea.m_aGlitterIndices + sea.m_nGlitterCnt);
    const int32_t far = sea.m_nGlitterFarCnt;
    ASSERT_FALSE(gathered.empty());
    sea.m_nGlitterCnt = sea.m_nGlitterFarCnt = 0;
    ASSERT_TRUE(sea.Glitter(RVector3(0.0f, 10.0f, 0.0f), lights, true));
    EXPECT_EQ(
        std::vector<uint16_t>(sea.m_aGlitterIndices, sea.m_aGlitterIndices + sea.m_nGlitterCnt), gathered);
    EXPECT_EQ(sea.m_nGlitterFarCnt, far);
}

} // namespace
