// The scene's passes and the objects' drawing on the null device.
#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RTriMesh.h"
#include "scene/RViewport.h"
#include "support/SceneBuilders.h"
#include "support/SceneFixture.h"
#include "ui/IHandler.h"

namespace {

std::vector<std::string> g_log;
RLightObject* g_permanent = nullptr;

// A renderable that notes when it is drawn or stepped.
class Marker : public RObject
{
public:
    Marker(const char* name, float z, bool* active = nullptr)
        : RObject(ROBJ_FREE)
        , m_pActive(active)
    {
        SetName(name);
        SetPosition(RVector3(0, 0, z));
    }
    void Draw(RCamera* camera, RDeferredList*) override
    {
        g_log.push_back(
            std::string("draw ") + m_sName + (camera ? " far " + std::to_string((int)camera->m_fFar) : ""));
    }
    void Update(float dt) override
    {
        g_log.push_back(std::string("step ") + m_sName + " " + std::to_string(dt));
    }
    ~Marker() override { g_log.push_back(std::string("gone ") + m_sName); }
    bool* m_pActive;
};

class Recorder : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t, intptr_t) override
    {
        g_log.push_back("msg " + std::to_string(id));
    }
};

class Hooks : public REnviroHooks
{
public:
    void SelectLights(RObject* o) override { g_log.push_back(std::string("lights ") + o->GetName()); }
    void SetWaterClip(RObject* o) override { g_log.push_back(std::string("clip ") + o->GetName()); }
    void UpdateWaterPlane(RCamera*) override { g_log.push_back("water plane"); }
    void AddLandBase(RObject*) override { }
    RCamera* GetViewCamera() override { return nullptr; }
    float GetZoom() override { return 1.0f; }
    float HiddenBelow(const RCamera* camera) override { return camera == seen ? hidden : -FLT_MAX; }
    const RCamera* seen = nullptr;
    float hidden = -FLT_MAX;
};

class SceneDraw : public kvtest::SceneFixture
{
protected:
    SceneDraw()
    {
        g_log.clear();
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_handler;
        m_camera.SetRange(1.0f, 5000.0f);
        m_camera.SetPosition(RVector3(0, 0, -100));
        RScene::c_pIsActive = [](RRenderable* r) {
            bool* a = static_cast<Marker*>(r)->m_pActive;
            return !a || *a;
        };
    }
    ~SceneDraw() override
    {
        g_pTopHandler = m_saved;
        RScene::c_pIsActive = nullptr;
        REnviroHooks::Install(nullptr);
    }

    Recorder m_handler;
    IHandler* m_saved;
    RCamera m_camera;
    RViewport m_viewport { URect { 0, 0, 640, 480 } };
};

TEST_F(SceneDraw, RenderDrawsItsListsInOrderAndTheSortedOnesFarthestFirst)
{
    RScene scene;
    Marker sky("sky", 0), ship("ship", 0), flare("flare", 0);
    Marker nearSmoke("nearSmoke", -90), farSmoke("farSmoke", 400), midSmoke("midSmoke", 0);
    scene.AddFarObject(&sky);
    scene.AddObject(&ship);
    scene.AddLateObject(&flare);
    for (Marker* m : { &nearSmoke, &farSmoke, &midSmoke })
        ASSERT_TRUE(scene.AddSortedObject(m));
    scene.Render(&m_viewport, &m_camera, 0xF);
    const std::vector<std::string> expected
        = { "msg 1006001", "draw sky far 5000", "draw ship far 5000", "draw flare far 5000",
              "draw farSmoke far 5000", "draw midSmoke far 5000", "draw nearSmoke far 5000", "msg 1006002" };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(Device().CountCalls("SetCamera"), 1);

    // The environment pass: the far list only, with the far override in force
    // while it draws; both messages still go out.
    g_log.clear();
    Device().ClearCalls();
    scene.m_fFarOverride = 20000.0f;
    scene.Render(&m_viewport, &m_camera, SCENE_PASS_FAR);
    const std::vector<std::string> farOnly = { "msg 1006001", "draw sky far 20000", "msg 1006002" };
    EXPECT_EQ(g_log, farOnly);
    EXPECT_EQ(Device().CountCalls("SetCamera"), 3);
    EXPECT_FLOAT_EQ(m_camera.m_fFar, 5000.0f);
    for (Marker* m : { &nearSmoke, &farSmoke, &midSmoke })
        scene.RemoveSortedObject(m);
    EXPECT_EQ(scene.m_nSortedCnt, 0);
}

TEST_F(SceneDraw, SortedObjectsStepAtAFixedRateAndLeaveWhenTheyEnd)
{
    RScene scene;
    bool burning = true;
    Marker* fire = new Marker("fire", 0, &burning);
    Marker* owned = new Marker("owned", 0, &burning);
    RObject body(ROBJ_TRANSFORM);
    owned->m_pOwner = reinterpret_cast<SObjectBase*>(&body); // any non-null owner
    scene.AddSortedObject(fire);
    scene.AddSortedObject(owned);
    owned->m_pOwner = nullptr;
    RScene::c_pHasOwner = [](RRenderable* r) { return std::string(r->GetName()) == "owned"; };

    scene.UpdateSorted(0.016f); // the clock starts at one step
    EXPECT_EQ(g_log, std::vector<std::string>({ "step fire 0.050000" }));
    g_log.clear();
    scene.UpdateSorted(2.0f); // at most five steps catch up
    EXPECT_EQ(g_log.size(), 5u);
    g_log.clear();
    burning = false;
    scene.UpdateSorted(0.05f);
    EXPECT_EQ(g_log, std::vector<std::string>({ "step fire 0.050000", "gone fire", "gone owned" }));
    EXPECT_EQ(scene.m_nSortedCnt, 0);
    RScene::c_pHasOwner = nullptr;

    // What has not played out when the mission ends is deleted with the
    // scene's objects.
    g_log.clear();
    scene.AddSortedObject(new Marker("trail", 0));
    scene.AddSortedObject(new Marker("smoke", 0));
    scene.DeleteSortedObjects();
    EXPECT_EQ(g_log, std::vector<std::string>({ "gone trail", "gone smoke" }));
    EXPECT_EQ(scene.m_pSortedList, nullptr);
    EXPECT_EQ(scene.m_nSortedCnt, 0);
    g_log.clear();

    // The sorted list holds 256 objects at most.
    std::vector<Marker*> many;
    for (int i = 0; i < SCENE_SORT_MAX; ++i) {
        many.push_back(new Marker("m", 0));
        ASSERT_TRUE(scene.AddSortedObject(many.back()));
    }
    Marker extra("extra", 0);
    EXPECT_FALSE(scene.AddSortedObject(&extra));
    for (Marker* m : many) {
        scene.RemoveSortedObject(m);
        delete m;
    }
}

TEST_F(SceneDraw, LightSlotsHoldEachLightOnce)
{
    RScene scene;
    int lights[10];
    auto light = [&](int i) { return reinterpret_cast<RLightObject*>(&lights[i]); };
    scene.AddLight(light(0));
    scene.AddLight(light(0));
    for (int i = 1; i < 10; ++i)
        scene.AddLight(light(i));
    EXPECT_EQ(scene.m_aLights[0], light(0));
    EXPECT_EQ(scene.m_aLights[1], light(1));
    EXPECT_EQ(scene.m_aLights[7], light(7));
    EXPECT_FALSE(scene.HasLight(light(8)));
    g_permanent = light(1);
    RScene::c_pLightIsPermanent = [](RLightObject* l) { return l == g_permanent; };
    scene.RemoveLight(light(3));
    EXPECT_FALSE(scene.HasLight(light(3)));
    scene.ReleaseLights();
    EXPECT_FALSE(scene.HasLight(light(0)));
    EXPECT_TRUE(scene.HasLight(light(1)));
    RScene::c_pLightIsPermanent = nullptr;
}

// A model of a root transform with an index mesh, a switch of three children
// and a level-of-detail child.
class ObjectDraw : public SceneDraw
{
protected:
    ObjectDraw()
    {
        m_lib = new RMaterialLibrary(4);
        for (const char* n : { "A", "B", "C", "D", "E", "F" })
            m_lib->AddMaterial(n, nullptr, 0, nullptr, 0);
        m_root = new RObject(ROBJ_TRANSFORM, m_square = kvtest::SquareMesh("sq", 1), m_lib);
        m_root->SetName("Root");
        m_switch = new RObject(ROBJ_SWITCH);
        m_root->AddChild(m_switch);
        for (const char* n : { "one", "two", "three" }) {
            RObject* c = new RObject(ROBJ_GEOMETRY);
            c->SetName(n);
            m_switch->AddChild(c);
        }
        m_lod = new RObject(ROBJ_LOD);
        m_root->AddChild(m_lod);
        m_lod->m_fLODNear = 100.0f;
        m_lod->m_fLODFar = 200.0f;
        m_camera.Update();
        m_engine.Begin3D(&m_viewport);
        m_engine.SetCamera(&m_camera);
    }
    ~ObjectDraw() override
    {
        delete m_root;
        delete m_square;
        m_lib.Release();
    }
    // The sea-hidden depth cases on a hull plate with or without merged corners.
    void LeavesOutWhatTheSeaHides(bool shared);
    bool Drawn(const char* name) { return (m_root->FindObject(name)->m_uFlags & ROBJ_FLAG_DRAWN) != 0; }

    TPtr<RMaterialLibrary> m_lib;
    RIndexMesh* m_square;
    RObject* m_root;
    RObject* m_switch;
    RObject* m_lod;
};

TEST_F(ObjectDraw, SwitchesDrawTheChildrenOfTheirMaskAndLevelsTheirBand)
{
    m_switch->SetSwitchMask(5);
    struct Case
    {
        float cameraZ; // the root is at the origin, the camera on the z axis
        bool lodDrawn;
    };
    const Case cases[] = { { -100, true }, { -200, false }, { -150, true }, { -99, false } };
    for (const Case& c : cases) {
        m_camera.SetPosition(RVector3(0, 0, c.cameraZ));
        m_camera.Update();
        m_root->Draw(&m_camera, nullptr);
        EXPECT_TRUE(Drawn("Root"));
        EXPECT_TRUE(Drawn("one"));
        EXPECT_FALSE(Drawn("two"));
        EXPECT_TRUE(Drawn("three"));
        EXPECT_EQ((m_lod->m_uFlags & ROBJ_FLAG_DRAWN) != 0, c.lodDrawn) << c.cameraZ;
    }
    // The mask starts at 1 and stops at the first switch down the tree.
    RObject fresh(ROBJ_SWITCH);
    EXPECT_EQ(fresh.m_uSwitchMask, 1u);
    // Names are found without regard to case; an invisible parent hides all.
    EXPECT_EQ(m_root->FindObject("THREE"), m_switch->GetFirstChild()->GetNextSibling()->GetNextSibling());
    m_switch->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
    RObject* one = m_root->FindObject("one");
    one->m_uFlags &= ~ROBJ_FLAG_DRAWN;
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(m_switch->m_uFlags & ROBJ_FLAG_DRAWN, 0u);
    EXPECT_EQ(one->m_uFlags & ROBJ_FLAG_DRAWN, 0u);
}

TEST_F(ObjectDraw, RootsCullThemselvesAndAskForLightsAndClipping)
{
    Hooks hooks;
    REnviroHooks::Install(&hooks);
    m_root->m_fRadius = 5.0f;
    // Behind the camera: culled, nothing asked.
    m_root->SetPosition(RVector3(0, 0, -500));
    m_root->Draw(&m_camera, nullptr);
    EXPECT_NE(m_root->m_uFlags & ROBJ_FLAG_CULLED, 0u);
    EXPECT_TRUE(g_log.empty());
    // In view: drawn with the environment's light set and clip plane.
    m_root->SetPosition(RVector3(0, 0, 0));
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(m_root->m_uFlags & ROBJ_FLAG_CULLED, 0u);
    EXPECT_EQ(g_log, std::vector<std::string>({ "lights Root", "clip Root" }));
    // A root of radius 0 is never culled and still asks.
    g_log.clear();
    m_root->m_fRadius = 0.0f;
    m_root->SetPosition(RVector3(0, 0, -500));
    m_root->Draw(&m_camera, nullptr);
    EXPECT_TRUE(Drawn("Root"));
    EXPECT_EQ(g_log.size(), 2u);
    // The notify flag brackets the drawing with two messages.
    g_log.clear();
    m_root->m_uFlags |= ROBJ_FLAG_NOTIFY;
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(g_log.front(), "lights Root");
    EXPECT_EQ(g_log[2], "msg 1006005");
    EXPECT_EQ(g_log.back(), "msg 1006006");
}

TEST_F(ObjectDraw, MeshesDrawWithTheirMaterialsOnTheDevice)
{
    // The root's index mesh inside pushed transforms; with a deferred list it
    // draws after the children.
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(Calls({ "PushTransforms", "DrawIndexed", "PopTransforms" }),
        std::vector<std::string>({ "PushTransforms", "DrawIndexedTriangles", "PopTransforms" }));
    EXPECT_EQ(m_engine.m_pMaterial, m_lib->GetMaterial(1));

    // Groups with materials 2, 2, 5 apply two materials; a material index at
    // the library's count draws with the default material. (The root's
    // material is still the device's from the first draw.)
    RTriMesh* tri = kvtest::GroupMesh("t", 9,
        { { TRI_STRIP, 0, 3, 2 }, { TRI_LIST, 3, 3, 2 }, { TRI_FAN, 6, 3, 5 }, { TRI_LIST, 0, 3, 7 } });
    RObject* hull = new RObject(ROBJ_GEOMETRY, tri, m_lib);
    m_switch->GetFirstChild()->AddChild(hull);
    Device().ClearCalls();
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(Calls({ "ApplyMaterial", "DrawTriangle" }),
        std::vector<std::string>({ "ApplyMaterial", "DrawTriangleStrip", "DrawTriangleList", "ApplyMaterial",
            "DrawTriangleFan", "ApplyMaterial", "DrawTriangleList" }));
    EXPECT_EQ(m_engine.m_pMaterial, RMaterialLibrary::GetDefaultMaterial());

    // An index mesh with two passes draws twice; a pass marked to be
    // skipped is left out; no indices: the material only.
    RMaterial* second = new RMaterial;
    m_lib->GetMaterial(1)->m_pNextPass = second;
    Device().ClearCalls();
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(Device().CountCalls("DrawIndexedTriangles"), 2);
    second->m_uFlags |= MAT_SKIP_PASS;
    Device().ClearCalls();
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(Device().CountCalls("DrawIndexedTriangles"), 1);
    m_square->SetIndices(nullptr, 0);
    Device().ClearCalls();
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(Device().CountCalls("DrawIndexedTriangles"), 0);
    delete hull;
    delete tri;

    // A deferred list: the root's index meshes wait for the children.
    m_root->m_pDeferred = new RDeferredList;
    m_square->SetIndices(std::vector<uint16_t>({ 0, 1, 2 }).data(), 3);
    RObject* late = new RObject(ROBJ_GEOMETRY, kvtest::SquareMesh("late", 2), m_lib);
    m_switch->GetFirstChild()->AddChild(late);
    Device().ClearCalls();
    m_root->Draw(&m_camera, nullptr);
    EXPECT_EQ(Device().CountCalls("DrawIndexedTriangles"), 2);
    EXPECT_TRUE(m_root->m_pDeferred->entries.empty());
    RGeometry* lateMesh = late->m_pGeometry;
    delete late;
    delete lateMesh;
}

// A hull side as the model generator lays it: a 60 x 12 m plate facing +x
// of quads 0.5 m square, each quad two triangles of their own three
// vertices, with texture coordinates running along it. Unshared, each
// triangle has texture coordinates of its own, so no two corners are the
// same vertex (a faceted hull).
RTriMesh* PlateMesh(bool shared = true)
{
    constexpr int columns = 120, rows = 24;
    RTriMesh* m = new RTriMesh;
    m->SetName("plate");
    m->CreateVertexList(columns * rows * 6);
    m->m_pVertexList->Lock();
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const float z0 = -30.0f + 0.5f * i, y0 = -6.0f + 0.5f * j;
            const float corners[6][2]
                = { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 0.5f }, { 0, 0 }, { 0.5f, 0.5f }, { 0, 0.5f } };
            for (int k = 0; k < 6; ++k) {
                const float* c = corners[k];
                const float u
                    = shared ? (z0 + c[0]) / 60.0f : static_cast<float>((j * columns + i) * 2 + k / 3);
                m->m_pVertexList->AddVertex(
                    RVector3(4.0f, y0 + c[1], z0 + c[0]), RVector3(1, 0, 0), u, (y0 + c[1]) / 12.0f);
            }
        }
    m->m_pVertexList->Unlock();
    const RTriGroup list[1] = { { TRI_LIST, 0, static_cast<uint16_t>(columns * rows * 6), 1 } };
    m->SetGroups(list, 1);
    m->ComputeBounds();
    return m;
}

TEST_F(ObjectDraw, FarMeshesDrawFromCoarserCopiesThatKeepTheirOutline)
{
    RTriMesh* plate = PlateMesh();
    RObject* hull = new RObject(ROBJ_TRANSFORM, plate, m_lib);
    hull->SetName("hull");
    const int32_t full = plate->m_pVertexList->m_nCount / 3;
    struct Case
    {
        float distance; // camera on the plate's normal, looking at it
        int32_t fewestTriangles, mostTriangles;
    };
    // 640 pixels across a field of view of 0.94: near, every triangle; a
    // cell of 1.2 m covers 3 pixels at about 250 m from the plate's bounding
    // sphere, 2.4 m at 500 m, 4.8 m at 1000 m.
    const Case cases[] = {
        { 40.0f, full, full },
        { 150.0f, full, full },
        { 400.0f, full / 10, full / 3 },
        { 700.0f, full / 40, full / 12 },
        { 2000.0f, full / 200, full / 40 },
    };
    for (const Case& c : cases) {
        m_camera.SetPosition(RVector3(4.0f + c.distance, 0.0f, 0.0f));
        m_camera.LookAt(RVector3(0, 0, 0));
        m_camera.Update();
        m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES] = 0;
        Device().ClearCalls();
        hull->Draw(&m_camera, nullptr);
        const int32_t drawn = m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES];
        EXPECT_GE(drawn, c.fewestTriangles) << c.distance;
        EXPECT_LE(drawn, c.mostTriangles) << c.distance;
    }
    // The coarsest copy still spans the plate to within half a cell, lies in
    // its plane and faces the same way.
    const RTriMeshLevel* coarse = plate->GetLevel(TRI_MESH_LEVELS - 1);
    ASSERT_NE(coarse, nullptr);
    const float half = 0.5f * TRI_MESH_LEVEL_CELLS[TRI_MESH_LEVELS - 1];
    RBoundingBox box;
    coarse->vertices->Lock();
    for (int32_t i = 0; i < coarse->vertices->m_nCount; ++i) {
        RVector3 p, n;
        coarse->vertices->GetVertex(i, &p, &n);
        box.Set(i == 0 ? p.x : std::min(box.m_rXMin, p.x), i == 0 ? p.x : std::max(box.m_rXMax, p.x),
            i == 0 ? p.y : std::min(box.m_rYMin, p.y), i == 0 ? p.y : std::max(box.m_rYMax, p.y),
            i == 0 ? p.z : std::min(box.m_rZMin, p.z), i == 0 ? p.z : std::max(box.m_rZMax, p.z));
        EXPECT_EQ(n.x, 1.0f);
    }
    coarse->vertices->Unlock();
    EXPECT_NEAR(box.m_rXMin, 4.0f, half);
    EXPECT_NEAR(box.m_rXMax, 4.0f, half);
    EXPECT_NEAR(box.m_rYMin, -6.0f, half);
    EXPECT_NEAR(box.m_rYMax, 6.0f, half);
    EXPECT_NEAR(box.m_rZMin, -30.0f, half);
    EXPECT_NEAR(box.m_rZMax, 30.0f, half);
    // Near, the corners the quads share are one vertex each, drawn by index
    // (the mesh with no shared corners above draws its own lists).
    const RTriMeshLevel* exact = plate->GetLevel(0);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->vertices->m_nCount, 121 * 25);
    m_camera.SetPosition(RVector3(44.0f, 0, 0));
    m_camera.Update();
    Device().ClearCalls();
    hull->Draw(&m_camera, nullptr);
    EXPECT_EQ(
        Calls({ "DrawTriangleList", "DrawIndexed" }), std::vector<std::string>({ "DrawIndexedTriangles" }));
    delete hull;
    delete plate;
}

// A ship's fitting as the model generator builds one: a mast 12 m tall and
// 0.3 m thick (its four sides, two triangles each) beside a 2 m plate of
// small quads, every face with vertices of its own.
RIndexMesh* FittingMesh()
{
    std::vector<RVector3> points;
    std::vector<uint16_t> indices;
    const auto face = [&](const RVector3& a, const RVector3& b, const RVector3& c, const RVector3& d) {
        const uint16_t base = static_cast<uint16_t>(points.size());
        points.insert(points.end(), { a, b, c, d });
        for (int k : { 0, 1, 2, 0, 2, 3 })
            indices.push_back(static_cast<uint16_t>(base + k));
    };
    const float t = 0.15f, h = 12.0f;
    face({ -t, 0, -t }, { t, 0, -t }, { t, h, -t }, { -t, h, -t });
    face({ t, 0, t }, { -t, 0, t }, { -t, h, t }, { t, h, t });
    face({ t, 0, -t }, { t, 0, t }, { t, h, t }, { t, h, -t });
    face({ -t, 0, t }, { -t, 0, -t }, { -t, h, -t }, { -t, h, t });
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const float x = 1.0f + 0.25f * i, y = 0.25f * j;
            face({ x, y, 0 }, { x + 0.25f, y, 0 }, { x + 0.25f, y + 0.25f, 0 }, { x, y + 0.25f, 0 });
        }
    RIndexMesh* m = new RIndexMesh(INDEX_TRIANGLES);
    m->SetName("fitting");
    m->CreateVertexList(static_cast<int32_t>(points.size()));
    m->m_pVertexList->Lock();
    for (const RVector3& p : points)
        m->m_pVertexList->AddVertex(p, RVector3(0, 0, 1), 0xFF404040u, 0.0f, 0.0f);
    m->m_pVertexList->Unlock();
    m->SetIndices(indices.data(), static_cast<int32_t>(indices.size()));
    m->ComputeBounds();
    return m;
}

TEST_F(ObjectDraw, FarFittingsLoseTheirSmallFacesButKeepTheirMasts)
{
    RIndexMesh* fitting = FittingMesh();
    RObject* mount = new RObject(ROBJ_TRANSFORM, fitting, m_lib);
    mount->SetName("mount");
    struct Case
    {
        float distance;
        int32_t triangles;
    };
    // The plate's quads are 0.25 m: near, all 8 + 128 triangles; by 3 km
    // cells of 4.8 m swallow the plate, while the mast's long sides stay.
    const Case cases[] = { { 50.0f, 136 }, { 3000.0f, 8 } };
    for (const Case& c : cases) {
        m_camera.SetPosition(RVector3(0.0f, 6.0f, c.distance));
        m_camera.LookAt(RVector3(0, 6.0f, 0));
        m_camera.Update();
        m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES] = 0;
        mount->Draw(&m_camera, nullptr);
        EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES], c.triangles) << c.distance;
    }
    const RTriMeshLevel* coarse = fitting->GetLevel(TRI_MESH_LEVELS - 1);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(coarse->vertices->m_nCount, 8) << "the mast's eight corners, where they were";
    EXPECT_EQ(fitting->GetLevel(0), nullptr) << "near, the mesh itself";
    delete mount;
    delete fitting;
}

TEST_F(ObjectDraw, MeshesLeaveOutWhatLiesWhollyBelowTheDepthTheSeaHides)
{
    // Whether or not its corners merge, a near hull leaves out what the sea hides.
    for (const bool shared : { true, false })
        LeavesOutWhatTheSeaHides(shared);
}

void ObjectDraw::LeavesOutWhatTheSeaHides(bool shared)
{
    RTriMesh* plate = PlateMesh(shared); // 24 rows of 240 triangles, from 6 m down to 6 m up
    RObject* hull = new RObject(ROBJ_TRANSFORM, plate, m_lib);
    hull->SetName("hull");
    Hooks hooks;
    REnviroHooks::Install(&hooks);
    RCamera other;
    struct Case
    {
        const RCamera* seen; // the camera the hidden depth is for
        float hidden, roll; // m below the sea; the hull's roll, degrees
        int32_t rows; // of triangles drawn
    };
    const Case cases[] = {
        { &m_camera, -2.0f, 0.0f, 19 }, // down to the next depth at or below 2 m: 3 m
        { &m_camera, -0.2f, 0.0f, 14 }, // only what reaches above 0.5 m down
        { &m_camera, -20.0f, 0.0f, 24 }, // deeper than the hull
        { &m_camera, -FLT_MAX, 0.0f, 24 }, // the camera under water
        { &other, -2.0f, 0.0f, 24 }, // another view's camera
        // Rolled 30 degrees, the plate 4 m out from the middle may rise 2 m:
        // its rows down to 5 m are kept (the lowest it shows from is 4.6 m).
        { &m_camera, -2.0f, 30.0f, 23 }, { &m_camera, -2.0f, 90.0f, 24 }, // on its side: all of it
    };
    m_camera.SetPosition(RVector3(44.0f, 0, 0));
    m_camera.LookAt(RVector3(0, 0, 0));
    m_camera.Update();
    for (const Case& c : cases) {
        hooks.seen = c.seen;
        hooks.hidden = c.hidden;
        RMatrix3 roll;
        roll.SetRotationZ(c.roll * 0.017453293f);
        hull->SetMatrix(roll);
        m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES] = 0;
        hull->Draw(&m_camera, nullptr);
        EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES], c.rows * 240)
            << c.hidden << " " << c.roll << (shared ? " shared corners" : " no shared corners");
    }
    REnviroHooks::Install(nullptr);
    delete hull;
    delete plate;
}

} // namespace
