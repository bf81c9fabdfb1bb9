// A frame of a burning ship under way over the sea on the null device: its
// funnel smoke, fire and billowing smoke, its wake on the water and the
// damaged look of a hit section all reach the device.
#include <string>

#include <gtest/gtest.h>

#include "scene/RCamera.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RSeaTerrain.h"
#include "scene/RShipObject.h"
#include "support/EnvironmentScene.h"
#include "support/ShipModelFixture.h"
#include "systems/SSystem.h"

namespace {

using kvtest::MakeNode;

class BurningShipFrame : public kvtest::ShipModelFixture
{
protected:
    static RNode* Child(RNode* parent, const char* name)
    {
        for (RNode* c = parent->m_pFirstChild; c; c = c->m_pNextSibling)
            if (std::string(c->GetName()) == name)
                return c;
        return nullptr;
    }
    int Count(const char* op) { return Device().CountCalls(op); }
};

TEST_F(BurningShipFrame, SmokeFireWakeAndTheDamagedHullReachTheDevice)
{
    kvtest::EnvironmentScene view(640, 480);
    view.SetSky(kvtest::SkyState());
    view.Build();
    m_top.scene = &view.Scene();

    // The middle section's starboard plating, intact and holed.
    RNode* tree = ShipTree();
    RNode* plating = Child(tree, "X_r2Hull");
    MakeNode(NODE_GEOMETRY, "plates", plating->m_pFirstChild, kvtest::SquareMesh("plates", 0, 4.0f));
    MakeNode(
        NODE_GEOMETRY, "holed", plating->m_pFirstChild->m_pNextSibling, kvtest::SquareMesh("holed", 0, 3.0f));
    RShipObject* ship = Ship(UNIT_CAT_SHIP, tree);
    ship->BindParts();
    view.Scene().AddObject(ship);
    SUnit* unit = m_units[0];
    SSystem* plant = unit->GetPropulsion();
    if (!plant->m_pSubObject)
        plant->m_pSubObject = new SObject(nullptr, "engine room"); // amidships
    plant->SetFlags(SYSTEM_FLAG_FIRE);

    // Under way at 8 m/s ahead of the camera for 17 s, the view drawn each second.
    SObject* body = unit->GetPhysicsObject();
    for (int step = 1; step <= 170; ++step) {
        const RVector3 at(30.0f, 0.0f, 300.0f + 0.8f * step);
        body->SetLocalPosition(at);
        body->SetVelocity(RVector3(0.0f, 0.0f, 8.0f));
        ship->SetPosition(at);
        m_world->SetNow(0.1 * step);
        ship->UpdateEffects();
        for (SObjectBase* c = body->GetFirstParticle(); c; c = c->GetSibling())
            c->Update(false);
        if (step % 10 == 0)
            view.Frame();
    }
    RVector3 hit(3.0f, 2.0f, 0.0f);
    ship->ApplyDamage(hit, 20.0f);
    ASSERT_NE(ship->m_apSmoke[0], nullptr);
    ASSERT_NE(ship->m_apSmoke[1], nullptr);
    ASSERT_NE(ship->m_apFire[1], nullptr);
    ASSERT_NE(ship->m_pBillow, nullptr);

    RObject* shown = ship->FindObject("holed");
    RObject* hidden = ship->FindObject("plates");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    hidden->m_uFlags &= ~ROBJ_FLAG_DRAWN;
    Device().ClearCalls();
    view.Frame();
    // Four effects, each drawn (as points: the table gives them no images).
    for (RParticleEmitter* e :
        { ship->m_apSmoke[0], ship->m_apSmoke[1], ship->m_apFire[1], ship->m_pBillow }) {
        EXPECT_TRUE(e->m_uFlags & ROBJ_FLAG_VISIBLE);
        EXPECT_GT(e->GetParticleCount(), 0);
    }
    EXPECT_GE(Count("DrawPointList"), 4);
    // The holed plating is drawn in place of the intact plates.
    EXPECT_TRUE(shown->m_uFlags & ROBJ_FLAG_DRAWN);
    EXPECT_FALSE(hidden->m_uFlags & ROBJ_FLAG_DRAWN);

    // The wake patches near the camera are drawn together, one more indexed
    // draw over the sea, of the triangles under each of them.
    int patches = 0;
    for (const RWakeSegment& s : ship->m_aWake)
        patches += s.patch && s.patch->active;
    EXPECT_GE(patches, 5);
    const int withWake = Count("DrawIndexedTriangles");
    RSeaTerrain* sea = view.Env().m_pSea;
    ASSERT_NE(sea->m_pPatchVertices, nullptr);
    EXPECT_GE(sea->m_pPatchVertices->m_nCount, 3 * patches);
    m_world->m_nReqCompression = 16;
    ship->UpdateEffects();
    Device().ClearCalls();
    view.Frame();
    EXPECT_EQ(withWake - Count("DrawIndexedTriangles"), 1);
    // At that compression the effects still burn (they hide from 32 on).
    EXPECT_GE(Count("DrawPointList"), 4);

    while (RRenderable* r = view.Scene().m_pSortedList) {
        view.Scene().RemoveSortedObject(r);
        delete r;
    }
    view.Scene().RemoveObject(ship);
}

TEST_F(BurningShipFrame, SmokeDrawnAfterTheSeasPatchesKeepsItsSpriteCoordinates)
{
    // The smoke with a sprite image this time.
    const std::vector<uint8_t> puff = kvtest::Targa(8, 8, 32, false, [](int, int, int) { return 200; });
    m_files.Write("Puff.tga", std::string(puff.begin(), puff.end()));
    m_files.Write("Smoke.psf",
        "[SPRITES]\n1 = 0, 0, 8, 8\n[PARTICLE]\nName = Puff\nDuration = 30\n"
        "[EFFECT]\nName = ShipSmoke\nImage = Puff\nLoop = TRUE\nCount = 20\nStartCount = 5\nType1 = Puff\n");
    PPath folder;
    folder.Set(m_files.Path().c_str(), nullptr);
    const PPath saved = g_pathCurrent;
    g_pathCurrent = folder;
    RParticle::Unload();
    RParticle::LoadDefinitions(folder, "Smoke.psf");
    g_pathCurrent = saved;
    RParticleEffect* smoke = RParticle::FindEffect("ShipSmoke", nullptr);
    ASSERT_TRUE(smoke && smoke->m_spImage);

    RParticleEmitter emitter(smoke);
    emitter.m_uFlags |= ROBJ_FLAG_VISIBLE;
    emitter.Start(nullptr, nullptr, nullptr);
    // What a wake patch leaves on the first stage: generated coordinates
    // through a placement matrix.
    RMatrix4 placement;
    placement.Scale(0.01f);
    m_engine.SetTexCoordIndex(1, 0);
    m_engine.SetTexGen(1, 0);
    m_engine.SetTextureMatrix(&placement, 0);
    RCamera camera;
    camera.SetPosition(RVector3(0, 0, -100));
    camera.LookAt(RVector3(0, 0, 0));
    Device().ClearCalls();
    emitter.Draw(&camera, nullptr);
    EXPECT_EQ(Count("DrawIndexedTriangles") + Count("DrawBillboards"), 1) << "one batch of quads";
    const BTextureStage& stage = m_engine.m_aStages[0];
    EXPECT_EQ(stage.GetImage(), smoke->m_spImage.Get());
    EXPECT_EQ(stage.m_eTexGen, 0);
    EXPECT_EQ(stage.m_uTexCoord, 0);
    EXPECT_FALSE(stage.m_uFlags & STAGE_TEXTURE_MATRIX);
}

} // namespace
