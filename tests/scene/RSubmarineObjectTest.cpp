// The render object of a submarine: its wake follows the boat's diving and
// surfacing, it draws split at the water only while surfaced, chooses its
// light sets by its state and lays caustics over its hull under water.
#include <gtest/gtest.h>

#include "render/BEngine.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RSeaTerrain.h"
#include "scene/RSubmarineObject.h"
#include "support/EnvironmentScene.h"
#include "support/ShipModelFixture.h"

namespace {

// Drives a submarine through surfaced and submerged stretches on a simulated clock and reads its
// wake segments back. MakeView has to come before Run, which takes the camera from the view.
class SubmarineObject : public kvtest::ShipModelFixture
{
protected:
    // The boat runs along +z at 6 m/s, surfaced or not, its effects and
    // wake shown each 0.1 s from t0 to t1.
    void Run(RSubmarineObject* boat, bool surfaced, double t0, double t1)
    {
        SObject* body = boat->GetBody();
        if (surfaced)
            body->SetFlags(OBJ_FLAG_SURFACED);
        else
            body->ClearFlags(OBJ_FLAG_SURFACED);
        // The small allowance keeps the last step when adding 0.1 repeatedly lands just above t1.
        // Each step moves 0.6 m, which is 6 m/s, and m_z carries on between calls so the track has
        // no jump.
        for (double t = t0; t <= t1 + 1e-6; t += 0.1) {
            m_z += 0.6f;
            body->SetLocalPosition(RVector3(0.0f, surfaced ? 0.0f : -20.0f, m_z));
            body->SetVelocity(RVector3(0.0f, 0.0f, 6.0f));
            m_world->SetNow(t);
            // Effects come first because they update the boat's state and drop segments; the
            // visibility step then decides which of those are shown, and how strongly.
            boat->UpdateEffects();
            boat->UpdateWakeVisibility(&m_view->Camera());
        }
    }
    void MakeView()
    {
        m_view.reset(new kvtest::EnvironmentScene(640, 480));
        m_view->SetSky(kvtest::SkyState());
        m_view->Build();
    }
    // Counts the segments whose patch is showing. The optional alpha receives the patch's strength
    // as a share of the segment's own, which isolates the fade; the last shown segment wins, and
    // nothing is written when none shows.
    static int Shown(const RSubmarineObject* boat, float* alpha = nullptr)
    {
        int n = 0;
        for (const RWakeSegment& s : boat->m_aWake)
            if (s.patch && s.patch->active) {
                ++n;
                if (alpha)
                    *alpha = s.patch->alpha / s.alpha;
            }
        return n;
    }
    // Counts the segments in use, shown or not, so a wake that is faded out can be told from one
    // that was never laid.
    static int Dropped(const RSubmarineObject* boat)
    {
        int n = 0;
        for (const RWakeSegment& s : boat->m_aWake)
            n += s.active;
        return n;
    }

    std::unique_ptr<kvtest::EnvironmentScene> m_view;
    float m_z = 0.0f;
};

TEST_F(SubmarineObject, ABoatDownAtTheStartHasNoWakeUntilItSurfacesAndThenFadesItIn)
{
    MakeView();
    RSubmarineObject* boat = Ship<RSubmarineObject>(UNIT_CAT_SUBMARINE);
    boat->BindParts();
    Run(boat, false, 0.1, 5.0);
    EXPECT_TRUE(boat->m_bStateKnown);
    EXPECT_FALSE(boat->m_bSurfaced);
    EXPECT_FALSE(boat->m_bWakeOn);
    EXPECT_EQ(Dropped(boat), 0);

    // Surfaced at 5.1 s: two seconds on the wake shows at half strength.
    Run(boat, true, 5.1, 7.1);
    EXPECT_TRUE(boat->m_bWakeOn);
    // The fade is timed from the first surfaced step. It takes four seconds, so at 7.1 s the share
    // is (7.1 - 5.1) / 4 = 0.5.
    EXPECT_FLOAT_EQ(boat->m_fFadeInStart, 5.1f);
    float share = 0.0f;
    ASSERT_GT(Shown(boat, &share), 0);
    EXPECT_NEAR(share, 0.5f, 0.01f);
    Run(boat, true, 7.2, 9.5);
    // The comma makes Shown run first and fill share before it is compared. A start time of zero
    // afterwards means that no fade is running.
    EXPECT_NEAR((Shown(boat, &share), share), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(boat->m_fFadeInStart, 0.0f) << "the fade-in is over";
}

TEST_F(SubmarineObject, ADivingBoatFadesItsWakeOutOverFourSecondsAndDropsNoMore)
{
    MakeView();
    RSubmarineObject* boat = Ship<RSubmarineObject>(UNIT_CAT_SUBMARINE);
    boat->BindParts();
    Run(boat, true, 0.1, 6.0);
    EXPECT_TRUE(boat->m_bSurfaced);
    const int dropped = Dropped(boat);
    ASSERT_GT(dropped, 1);
    float share = 0.0f;
    EXPECT_EQ(Shown(boat, &share), dropped);
    EXPECT_FLOAT_EQ(share, 1.0f);

    // One second into the dive the share is 1 - 1 / 4 = 0.75. The segments already laid stay in
    // use while they fade, so the dropped count must not move either way.
    Run(boat, false, 6.1, 7.1);
    EXPECT_FLOAT_EQ(boat->m_fFadeOutStart, 6.1f);
    EXPECT_EQ(Dropped(boat), dropped) << "no drops while down";
    EXPECT_EQ(Shown(boat, &share), dropped);
    EXPECT_NEAR(share, 0.75f, 0.01f);
    // This runs to 4.1 s after the dive began, just past the end of the fade, so the patches are
    // off and the start time is back at zero.
    Run(boat, false, 7.2, 10.2);
    EXPECT_EQ(Shown(boat), 0);
    EXPECT_FLOAT_EQ(boat->m_fFadeOutStart, 0.0f);
    Run(boat, false, 10.3, 12.0);
    EXPECT_EQ(Shown(boat), 0) << "a boat down shows no wake";

    // Far from the camera nothing shows, surfaced or not.
    Run(boat, true, 12.1, 20.0);
    // Only the visibility step runs after the move, so the segments laid while surfaced still
    // exist and the distance alone hides them.
    boat->SetPosition(RVector3(0, 0, 5000));
    boat->UpdateTransform(true);
    boat->UpdateWakeVisibility(&m_view->Camera());
    EXPECT_EQ(Shown(boat), 0);
}

TEST_F(SubmarineObject, LightSetsAndTheSplitDrawFollowTheBoatsState)
{
    MakeView();
    REnviroMgr& env = m_view->Env();
    RSubmarineObject* boat = Ship<RSubmarineObject>(UNIT_CAT_SUBMARINE);
    boat->BindParts();
    struct Case
    {
        bool perObject, surfaced, underwaterPass;
        int32_t set;
    };
    // Without per-object sets the camera decides. With them, set 1 needs a surfaced boat outside
    // its underwater pass; a submerged boat or the underwater pass gives set 2.
    const Case cases[] = {
        { false, true, false, 1 }, // normal set: by the camera, above water here
        { true, true, false, 1 },
        { true, true, true, 2 },
        { true, false, false, 2 },
    };
    for (const Case& c : cases) {
        env.m_bPerObjectLightSets = c.perObject;
        boat->m_bSurfaced = c.surfaced;
        boat->m_bUnderwaterPass = c.underwaterPass;
        // Reset to a value no case expects, so a call that leaves the set alone cannot pass on the
        // result of the case before.
        env.m_nLightSet = -1;
        boat->SelectLights();
        EXPECT_EQ(env.m_nLightSet, c.set) << c.perObject << c.surfaced << c.underwaterPass;
    }

    // Split at the water only while surfaced: two passes with the plane
    // turned over, else one.
    env.m_bPerObjectLightSets = true;
    for (bool surfaced : { true, false }) {
        boat->m_bSurfaced = surfaced;
        Device().ClearCalls();
        boat->Draw(&m_view->Camera(), nullptr);
        int below = 0, above = 0;
        // Plane 0 is counted by its normal's y and its distance: (-1, 0) keeps what lies below
        // height zero and (1, 0) what lies above. A submerged boat must set neither.
        for (const auto& c : Device().GetCalls())
            if (c.op == "ClipPlane" && c.i[0] == 0) {
                below += c.f[1] == -1.0f && c.f[3] == 0.0f;
                above += c.f[1] == 1.0f && c.f[3] == 0.0f;
            }
        EXPECT_EQ(below, surfaced ? 1 : 0) << surfaced;
        EXPECT_EQ(above, surfaced ? 1 : 0) << surfaced;
    }
    env.m_bPerObjectLightSets = false;
}

TEST_F(SubmarineObject, CausticsLieOverTheHullOnlyUnderWater)
{
    // Both switches are set before the parts are bound, because binding is when the caustics stage
    // is laid on the materials.
    m_engine.m_bHardware = true;
    m_engine.m_bMultiTexture = true;
    MakeView();
    REnviroMgr& env = m_view->Env();
    // The waves' light: a small image standing for the animation.
    TPtr<BImage> waves;
    waves = m_engine.CreateImage(8, 8, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 0, 1);
    ASSERT_TRUE(waves);
    waves->m_nStage = 1; // as the "Underwater" material's second stage holds it
    env.m_pUnderWaterImage = waves.Get();
    TPtr<RMaterialLibrary> lib;
    lib = new RMaterialLibrary(2);
    RMaterial hull;
    hull.Set("Hull", nullptr, 0, nullptr, MAT_LIGHTING);
    lib->AddCopy(hull);
    SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, 77);
    m_world->AddUnit(u);
    auto* boat = static_cast<RSubmarineObject*>(ShipTree()->CreateObject(lib, MODEL_CATEGORY_SUBMARINE));
    // The boat is created straight from the tree so that it uses this library, and so the links
    // between it and its unit's physics object are set by hand in both directions.
    u->GetPhysicsObject()->SetRenderObject(boat);
    boat->m_pOwner = u->GetPhysicsObject();
    boat->m_uFlags |= ROBJ_FLAG_VISIBLE;
    boat->BindParts();
    ASSERT_EQ(lib->GetCount(), 2);
    EXPECT_EQ(lib->GetMaterial(0)->GetTexture(1), env.m_pUnderWaterImage) << "the library's default entry";
    RMaterial* m = lib->GetMaterial(1);
    ASSERT_NE(m->GetStage(1), nullptr);
    EXPECT_EQ(m->GetTexture(1), env.m_pUnderWaterImage);
    EXPECT_EQ(m->GetStage(1)->m_eColorOp, 7);
    EXPECT_EQ(m->GetTexGen(1), 1);
    EXPECT_EQ(m->GetStage(1)->m_uTexCoord, 1);
    // 32 m of world x and z make one repeat of u and v.
    const RMatrix4& t = m->GetStage(1)->m_mTexture;
    EXPECT_NEAR(t.m[0][0], 1.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(t.m[2][1]), 1.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(t.m[1][2], 0.0f, 1e-6f);
    // The second stage is filled in, but the stage count leaves it out. Drawing raises the count
    // to 2 under water and must bring it back to this value above it, so the loop tests under
    // water first.
    const int32_t above = m->m_nStageCnt;
    EXPECT_LE(above, 1) << "laid, not drawn";
    for (bool under : { true, false }) {
        env.m_bCameraUnderWater = under;
        boat->Draw(&m_view->Camera(), nullptr);
        EXPECT_EQ(m->m_nStageCnt, under ? 2 : above) << under;
    }
    // Without multi-texturing there is no caustics stage.
    m_engine.m_bMultiTexture = false;
    TPtr<RMaterialLibrary> plain;
    plain = new RMaterialLibrary(1);
    RMaterial deck;
    deck.Set("Deck", nullptr, 0, nullptr, MAT_LIGHTING);
    plain->AddCopy(deck);
    // This object is tied to no unit, so the test owns it. It is declared after its library and is
    // therefore destroyed before it.
    std::unique_ptr<RObject> other(ShipTree()->CreateObject(plain, MODEL_CATEGORY_SUBMARINE));
    other->BindParts();
    for (int32_t i = 0; i < plain->GetCount(); ++i)
        EXPECT_EQ(plain->GetMaterial(i)->GetTexture(1), nullptr) << i;
    // The environment holds a plain pointer, and the image is released when this function ends,
    // before the view held by the fixture goes.
    env.m_pUnderWaterImage = nullptr;
}

} // namespace
