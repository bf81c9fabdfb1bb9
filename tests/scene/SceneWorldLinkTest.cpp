// ctest-resource-lock: game-data
// The world's bodies and their render objects: placed in step, told of a
// unit's end, deleted with their body; land bases join the environment.
#include <string>

#include "engine/PPath.h"
#include <vector>

#include <gtest/gtest.h>

#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "support/SceneFixture.h"
#include "support/TestWorld.h"
#include "world/SBase.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// Log shared by all ListeningObject instances, in the order things happen: event ids as decimal
// text, and "deleted" from the destructor. The fixture clears it before each test, so no entries
// carry over.
std::vector<std::string> g_heard;

class ListeningObject : public RObject
{
public:
    ListeningObject()
        : RObject(ROBJ_TRANSFORM)
    {
    }
    ~ListeningObject() override { g_heard.push_back("deleted"); }
    void HandleEvent(void*, int32_t id, intptr_t) override { g_heard.push_back(std::to_string(id)); }
};

// Hooks that a test steers through plain fields: it sets the camera and zoom between calls and
// reads back the land bases, which are only recorded. The light and water calls do nothing.
class ViewHooks : public REnviroHooks
{
public:
    void SelectLights(RObject*) override { }
    void SetWaterClip(RObject*) override { }
    void UpdateWaterPlane(RCamera*) override { }
    void AddLandBase(RObject* object) override { m_bases.push_back(object); }
    RCamera* GetViewCamera() override { return m_pCamera; }
    float GetZoom() override { return m_fZoom; }

    RCamera* m_pCamera = nullptr;
    float m_fZoom = 1.0f;
    std::vector<RObject*> m_bases;
};

class WorldLink : public kvtest::SceneFixture
{
protected:
    WorldLink()
    {
        ResetSideInfo();
        m_world = new TestWorld();
        g_heard.clear();
        REnviroHooks::Install(&m_hooks);
    }
    // The fixture owns m_hooks, so the pointer to it is withdrawn before that member is destroyed.
    ~WorldLink() override
    {
        REnviroHooks::Install(nullptr);
        delete m_world;
    }

    TestWorld* m_world;
    ViewHooks m_hooks;
};

TEST_F(WorldLink, ADestroyedUnitsRenderObjectHearsOfItAndGoesWithTheBody)
{
    SUnit* unit = MakeTestUnit(UNIT_CAT_VEHICLE, 7);
    m_world->AddUnit(unit);
    ListeningObject* model = new ListeningObject;
    // The link is set in both directions, body to model and model to owner. The test never deletes
    // the model itself, because it goes with the body.
    unit->GetPhysicsObject()->SetRenderObject(model);
    model->m_pOwner = unit->GetPhysicsObject();
    m_world->DestroyUnit(unit);
    // Comparing the whole log checks the order, event before deletion, and also rules out a second
    // event or a second deletion.
    EXPECT_EQ(g_heard, std::vector<std::string>({ "1003013", "deleted" }));
}

TEST_F(WorldLink, BodiesBringTheirRenderObjectsInStepNearTheCamera)
{
    RCamera camera;
    camera.SetPosition(RVector3(0, 10, 0));
    camera.UpdateTransform(true);
    SUnit* unit = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    SObject* body = unit->GetPhysicsObject();
    SObject* mount = new SObject(unit, "mount");
    mount->SetFlags(OBJ_FLAG_ORIENTED);
    // The bodies and the render objects form matching trees, body over mount and hull over gun, so
    // one update of the body should place both models.
    body->AddChild(mount);
    RObject* hull = new RObject(ROBJ_TRANSFORM);
    RObject* gun = new RObject(ROBJ_TRANSFORM);
    hull->AddChild(gun);
    body->SetRenderObject(hull);
    mount->SetRenderObject(gun);

    struct Case
    {
        const char* what;
        bool camera;
        float zoom;
        RVector3 place;
        uint32_t sight; // the model's sight flags
        bool moved;
    };
    // sqrt(5e7) is 7071 m; zoomed in by 2 the range doubles. A model is
    // left alone only when both the body and the model are out of range,
    // and the watch does not see it nor does the picture still hold it.
    const Case cases[] = {
        { "no view camera", false, 1.0f, RVector3(100, 0, 0), ROBJ_FLAG_VISIBLE, false },
        { "near the camera", true, 1.0f, RVector3(200, 0, 300), 0, true },
        { "leaving the range", true, 1.0f, RVector3(8000, 0, 0), 0, true },
        { "beyond the range", true, 1.0f, RVector3(8100, 0, 0), 0, false },
        { "beyond it, zoomed in", true, 0.5f, RVector3(9000, 0, 0), 0, true },
        { "far out of range", true, 1.0f, RVector3(-3000, 0, -21000), 0, false },
        { "far out, sighted", true, 1.0f, RVector3(-3100, 0, -22000), ROBJ_FLAG_VISIBLE, true },
        { "far out, fading", true, 1.0f, RVector3(-3200, 0, -23000), ROBJ_FLAG_IN_PICTURE, true },
    };
    for (const Case& c : cases) {
        m_hooks.m_pCamera = c.camera ? &camera : nullptr;
        m_hooks.m_fZoom = c.zoom;
        // Only the two sight bits are replaced; the hull's other flags stay as they were.
        hull->m_uFlags = (hull->m_uFlags & ~(ROBJ_FLAG_VISIBLE | ROBJ_FLAG_IN_PICTURE)) | c.sight;
        const RVector3 before = hull->GetPosition();
        body->SetLocalPosition(c.place);
        body->SetOrientation(RVector3(0, 1.0f, 0));
        // Offsets are relative to the parent on both sides, so the gun should read (0, 3, 10)
        // wherever the body stands.
        mount->SetLocalPosition(RVector3(0, 3, 10));
        mount->SetOrientation(RVector3(0, 0.5f, 0));
        body->UpdateRenderObject(0.02f);
        // The flag must be clear after the update even in rows where the model was left alone.
        EXPECT_EQ(body->GetFlags() & OBJ_FLAG_RENDER_MOVED, 0u) << c.what;
        if (c.moved) {
            EXPECT_EQ(hull->GetPosition(), c.place) << c.what;
            EXPECT_FLOAT_EQ(hull->GetAngles().y, 1.0f) << c.what;
            EXPECT_EQ(gun->GetPosition(), RVector3(0, 3, 10)) << c.what;
            EXPECT_FLOAT_EQ(gun->GetAngles().y, 0.5f) << c.what;
        } else {
            EXPECT_EQ(hull->GetPosition(), before) << c.what;
        }
    }
    // The gun is deleted along with the hull, so the mount, which is deleted later, must let go of
    // it first.
    mount->SetRenderObject(nullptr);
    delete unit; // the body takes the hull and, with it, the gun
    delete mount; // the unit leaves its body's sub-objects to their systems
}

TEST_F(WorldLink, UnitsTakeTheirModelsFromTheScene)
{
    // The path is global, so it is saved here and put back at the end for the tests that follow.
    const PPath savedHome = g_pathHome;
    ASSERT_TRUE(g_pathHome.Set((std::string(KV_BINARY_DIR) + "/game/Sim").c_str(), nullptr));
    SUnit* unit = MakeTestUnit(UNIT_CAT_SHIP, 3);
    ASSERT_TRUE(unit->LoadModel("DestroyerEscort"));
    SObject* body = unit->GetPhysicsObject();
    RObject* model = body->GetRenderObject();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_pOwner, body);
    EXPECT_STREQ(model->GetName(), "DestroyerEscort");
    // The body's box is the model's: 93.3 m long, the keel 3.4 m down.
    EXPECT_NEAR(body->m_aBounds[5] - body->m_aBounds[2], 93.3f, 0.5f);
    // The box holds the low corner in 0 to 2 and the high corner in 3 to 5, each as x, y, z. Index
    // 1 is therefore the lowest y, and 5 minus 2 the length along z.
    EXPECT_NEAR(body->m_aBounds[1], -3.4f, 0.1f);
    EXPECT_NE(model->m_spModel->FindDataNode("data_engine_bound"), nullptr);
    g_pathHome = savedHome;
    delete unit;
}

TEST_F(WorldLink, AttachingRenderObjectsRegistersTheBasesModels)
{
    SBase* base = new SBase;
    RObject* model = new RObject(ROBJ_TRANSFORM);
    base->m_pModel = model;
    SBase* bare = new SBase;
    m_world->AddBase(base);
    m_world->AddBase(bare);
    m_world->AttachRenderObjects();
    // The base without a model must add no entry, not even a null one.
    EXPECT_EQ(m_hooks.m_bases, std::vector<RObject*>({ model }));
    // The base outlives this test's body, so its pointer is cleared before the model is deleted.
    base->m_pModel = nullptr;
    delete model;
}

} // namespace
