// ctest-resource-lock: game-data
// Emitters, particles and effect lights on the null device, and the
// simulation's particle objects that carry them through world time.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "render/BNullImage.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RParticleLight.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "scene/SObjectParticle.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"

namespace {

// A render object that keeps the messages its emitters send it.
class Listener : public RObject
{
public:
    Listener()
        : RObject(ROBJ_TRANSFORM)
    {
    }
    // Messages are kept in the order they arrive, so heard.back() is the latest one. The sender is
    // not recorded.
    void HandleEvent(void*, int32_t id, intptr_t data) override { heard.push_back({ id, data }); }
    std::vector<std::pair<int32_t, intptr_t>> heard;
};

// Tests write a definition text with Load, start effects with Play and then step the emitters by
// hand. Emitters in m_emitters belong to the fixture; a test that deletes one itself, or gives it
// to a scene that will, must keep it out of the list or clear the list.
class Particles : public kvtest::SceneFixture
{
protected:
    // Emitters go first because they point to effects and particle types that Unload takes away.
    ~Particles() override
    {
        for (RParticleEmitter* e : m_emitters)
            delete e;
        RParticle::Unload();
    }

    // The old table is unloaded before the new text is read, so a test may load again without
    // meeting its former records as duplicates. Effects and types looked up before a Load belong
    // to the old table.
    void Load(const std::string& text)
    {
        m_files.Write("Test.psf", text);
        PPath folder;
        folder.Set(m_files.Path().c_str(), nullptr);
        RParticle::Unload();
        RParticle::LoadDefinitions(folder, "Test.psf");
    }

    // A started emitter of the named effect at a position, owned by the test.
    RParticleEmitter* Play(const char* effect, const RVector3& at = RVector3())
    {
        RParticleEffect* e = RParticle::FindEffect(effect, nullptr);
        EXPECT_NE(e, nullptr) << effect;
        // Quads need an image; without one an effect is drawn as points.
        if (!e->m_spImage)
            e->m_spImage = new BNullImage(64, 64, IMAGE_USE_TEXTURE_MAP, 0, 0, 0, 1);
        auto* emitter = new RParticleEmitter(e);
        // Start already emits the first particles, so position and transform have to be in place
        // before it. Tests rely on this when they read GetParticle(0) straight after Play.
        emitter->SetPosition(at);
        emitter->UpdateTransform(true);
        emitter->Start(nullptr, nullptr, nullptr);
        m_emitters.push_back(emitter);
        return emitter;
    }

    TempFolder m_files;
    std::vector<RParticleEmitter*> m_emitters;
};

TEST_F(Particles, DecayIsRaisedToTheStepOncePerWholeVelocityStep)
{
    Load("[PARTICLE]\nName = P\nDuration = 10\nVelocity = 1, 1, 1\nDecay = 0.5, 0.8, 1\n"
         "[EFFECT]\nName = E\nType1 = P\n");
    struct Case
    {
        float dt;
        int times;
    } cases[] = { { 0.1f, 3 }, { 0.03f, 1 }, { 0.05f, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        RParticleEmitter* e = Play("E");
        e->Update(c.dt);
        const RVector3& v = e->GetParticle(0)->m_vVelocity;
        EXPECT_NEAR(v.x, std::pow(std::pow(0.5f, c.dt), c.times), 1e-5f);
        EXPECT_NEAR(v.y, std::pow(std::pow(0.8f, c.dt), c.times), 1e-5f);
        EXPECT_FLOAT_EQ(v.z, 1.0f);
    }
}

// With GravityHeight the velocity goes into the height of the quad and not into its position. Four
// steps of 0.05 seconds at velocity 1 add 4 to the starting height of 2, giving 6, while y stays
// at 0.5.
TEST_F(Particles, GravityHeightGrowsUpFromAFixedBase)
{
    Load("[PARTICLE]\nName = Column\nDuration = 5\nVelocity = 0, 1, 0\nHeight = 2\nGravityHeight = TRUE\n"
         "RegisterBottom = TRUE\n[EFFECT]\nName = E\nType1 = Column\n");
    RParticleEmitter* e = Play("E", RVector3(0.0f, 0.5f, 0.0f));
    // The pointer is taken once and read after the updates: a living particle keeps its slot in
    // the emitter.
    const RParticleInstance* p = e->GetParticle(0);
    for (int i = 0; i < 4; ++i)
        e->Update(0.05f);
    EXPECT_FLOAT_EQ(p->m_vPosition.y, 0.5f);
    EXPECT_FLOAT_EQ(e->GetBillboard(p->m_nBillboard).height, 6.0f);
    EXPECT_EQ(e->GetBillboard(p->m_nBillboard).flags, BILLBOARD_RISE);
    EXPECT_FLOAT_EQ(p->GetLowestPoint(), 0.5f);
}

// With a height of 2, a quad registered at its top reaches 2 below its position (1.5 - 2 = -0.5),
// a centred one reaches 1 below (1.5 - 1 = 0.5), and one registered at its bottom ends at the
// position itself.
TEST_F(Particles, LowestPointFollowsHowTheQuadIsRegistered)
{
    Load("[PARTICLE]\nName = Bottom\nHeight = 2\nRegisterBottom = TRUE\nDuration = 9\n"
         "[PARTICLE]\nName = Top\nHeight = 2\nRegisterTop = TRUE\nDuration = 9\n"
         "[PARTICLE]\nName = Centre\nHeight = 2\nDuration = 9\n"
         "[EFFECT]\nName = B\nType1 = Bottom\n[EFFECT]\nName = T\nType1 = Top\n[EFFECT]\nName = C\nType1 = "
         "Centre\n");
    struct Case
    {
        const char* effect;
        float y, lowest;
    } cases[] = { { "B", 0.5f, 0.5f }, { "T", 1.5f, -0.5f }, { "C", 1.5f, 0.5f } };
    for (const Case& c : cases) {
        RParticleEmitter* e = Play(c.effect, RVector3(0.0f, c.y, 0.0f));
        EXPECT_FLOAT_EQ(e->GetParticle(0)->GetLowestPoint(), c.lowest) << c.effect;
    }
}

TEST_F(Particles, FramesPlayOnceAndHoldTheLastWithoutLoop)
{
    // Eight sprites of 10 pixels side by side, numbered from 1 in the file: sprite 3 covers x from
    // 20 to 30.
    std::string sprites = "[SPRITES]\n";
    for (int i = 1; i <= 8; ++i)
        sprites += std::to_string(i) + " = " + std::to_string((i - 1) * 10) + ", 0, " + std::to_string(i * 10)
            + ", 10\n";
    Load(sprites
        + "[PARTICLE]\nName = Flip\nDuration = 9\nAnimate = 2, 6\nFrameRate = 10\n"
          "[PARTICLE]\nName = Looped\nDuration = 9\nAnimate = 2, 4\nLoop = TRUE\nFrameRate = 10\n"
          "[EFFECT]\nName = E\nType1 = Flip\n[EFFECT]\nName = L\nType1 = Looped\n");
    // The image is set before Play, which would otherwise supply one of 64 pixels. The sheet is 80
    // wide, so each sprite spans exactly an eighth of it. Both effects share this one image.
    BNullImage* image = new BNullImage(80, 10, IMAGE_USE_TEXTURE_MAP, 0, 0, 0, 1);
    RParticle::FindEffect("E", nullptr)->m_spImage = image;
    RParticle::FindEffect("L", nullptr)->m_spImage = image;
    // Turns the left edge back into a zero-based sprite number: sprite index 3 starts at 30 / 80 =
    // 0.375, times 8 is 3. Rounding takes up any float error.
    auto sprite
        = [](RParticleEmitter* e) { return static_cast<int>(std::lround(e->GetBillboard(0).leftU * 8.0f)); };
    RParticleEmitter* once = Play("E");
    RParticleEmitter* looped = Play("L");
    std::vector<int> seen { sprite(once) }, seenLooped { sprite(looped) };
    // At 10 frames a second every step of 0.1 shows the next frame. Animate = 2, 6 gives indices 1
    // to 4, the end number being left out, and then holds 4; Animate = 2, 4 with Loop alternates
    // between 1 and 2.
    for (int i = 0; i < 5; ++i) {
        once->Update(0.1f);
        looped->Update(0.1f);
        seen.push_back(sprite(once));
        seenLooped.push_back(sprite(looped));
    }
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 4, 4, 4 }));
    EXPECT_EQ(seenLooped, (std::vector<int> { 1, 2, 1, 2, 1, 2 }));
}

// An ember lives 0.1 seconds, so the second step of 0.05 ends it and the same slot carries on as
// Ash. The step that changes the type does not move the particle, and RetainVelocity keeps the
// ember's speed of 2, as Ash names no velocity of its own.
TEST_F(Particles, AMorphContinuesFromTheSamePlaceWithItsVelocity)
{
    Load("[PARTICLE]\nName = Ash\nDuration = 5\nRetainVelocity = TRUE\n"
         "[PARTICLE]\nName = Ember\nDuration = 0.1\nVelocity = 0, 2, 0\nMorph = Ash\n"
         "[EFFECT]\nName = E\nType1 = Ember\n");
    RParticleEmitter* e = Play("E");
    e->Update(0.05f);
    const RParticleInstance* p = e->GetParticle(0);
    // Copied by value, because p points into the emitter and the next update may change what it
    // holds.
    const RVector3 at = p->m_vPosition;
    e->Update(0.05f);
    ASSERT_TRUE(p->IsLive());
    EXPECT_STREQ(p->m_pType->m_sName, "Ash");
    EXPECT_FLOAT_EQ(p->m_vPosition.y, at.y);
    EXPECT_FLOAT_EQ(p->m_vVelocity.y, 2.0f);
}

// The type counter moves on before it is used, so five particles over three types come out as B,
// C, A, B, C and not from A.
TEST_F(Particles, CycledTypesStartWithTheSecond)
{
    Load("[PARTICLE]\nName = A\nDuration = 9\n[PARTICLE]\nName = B\nDuration = 9\n"
         "[PARTICLE]\nName = C\nDuration = 9\n"
         "[EFFECT]\nName = E\nStartCount = 5\nCount = 5\nTypeCount = 3\nType1 = A\nType2 = B\nType3 = C\n"
         "CycleType = TRUE\n");
    RParticleEmitter* e = Play("E");
    std::string names;
    for (int i = 0; i < e->GetParticleCount(); ++i)
        names += e->GetParticle(i)->m_pType->m_sName;
    EXPECT_EQ(names, "BCABC");
}

TEST_F(Particles, EmissionEndsAsTheCycleAndCapacityAllow)
{
    Load("[PARTICLE]\nName = P\nDuration = 0.2\n[PARTICLE]\nName = Long\nDuration = 1\n"
         "[EFFECT]\nName = Idle\nType1 = P\nStartCount = 0\nEmitInterval = 0.5\nDuration = 1\n"
         "[EFFECT]\nName = Full\nType1 = P\nStartCount = 2\nCount = 2\nEmitInterval = 0.05\nDuration = 5\n"
         "[EFFECT]\nName = Loop\nType1 = Long\nStartCount = 1\nCount = 20\nEmitInterval = 0.1\nDuration = "
         "0.3\nLoop = TRUE\n");
    // Nothing emitted at the start: nothing alive after the first update,
    // and the emitter ends once its cycle is over.
    RParticleEmitter* idle = Play("Idle");
    // IsAlive tells whether particles are living, IsActive whether the emitter still has its cycle
    // to run, so an emitter can be active with nothing alive. This update and the eight after it
    // reach 0.9 seconds of the one-second Duration; the tenth ends it.
    idle->Update(0.1f);
    EXPECT_FALSE(idle->IsAlive());
    EXPECT_EQ(idle->GetParticleCount(), 0);
    for (int i = 0; i < 8; ++i)
        idle->Update(0.1f);
    EXPECT_TRUE(idle->IsActive());
    idle->Update(0.1f);
    EXPECT_FALSE(idle->IsActive());

    // A full array without Loop or Recycle takes no more particles, free
    // slots or not.
    RParticleEmitter* full = Play("Full");
    // Half a second is well past the 0.2-second life of the two starting particles. The interval
    // of 0.05 and the Duration of 5 would still allow emission, so only the full Count of 2 can
    // hold it back.
    for (int i = 0; i < 5; ++i)
        full->Update(0.1f);
    EXPECT_FALSE(full->IsAlive());

    // A looping emitter goes on until stopped, then plays out.
    RParticleEmitter* loop = Play("Loop");
    // Five seconds is many times the Duration of 0.3, which shows that Loop starts the cycle
    // again.
    for (int i = 0; i < 50; ++i)
        loop->Update(0.1f);
    EXPECT_TRUE(loop->IsAlive());
    loop->Stop();
    // The last particle may have been emitted just before Stop, so a full life of one second has
    // to pass before the emitter is done.
    for (int i = 0; i < 10; ++i)
        loop->Update(0.1f);
    EXPECT_FALSE(loop->IsActive());
}

// Here the scene deletes the emitter, so it is made by hand and never enters m_emitters, and e
// must not be used after UpdateSorted. The owner is a plain local that has to outlive the emitter,
// because it is told of the end.
TEST_F(Particles, ASceneDeletesEmittersThatEndedAndTellsTheirOwner)
{
    Load("[PARTICLE]\nName = P\nDuration = 0.2\n[EFFECT]\nName = E\nType1 = P\nDuration = 0.2\n");
    RParticleEmitter::RegisterSceneHooks();
    RScene scene;
    Listener owner;
    auto* e = new RParticleEmitter(RParticle::FindEffect("E", nullptr));
    e->m_pOwnerObject = &owner;
    e->Start(nullptr, nullptr, nullptr);
    ASSERT_TRUE(scene.AddSortedObject(e));
    EXPECT_EQ(e->m_pScene, &scene);
    // One step of a second outlasts both the 0.2-second emission and the 0.2-second particle life.
    scene.UpdateSorted(1.0f);
    EXPECT_EQ(scene.m_nSortedCnt, 0);
    ASSERT_FALSE(owner.heard.empty());
    EXPECT_EQ(owner.heard.back().first, ROBJ_EVENT_DESTROYED);
}

// Three calls for 2500 quads mean that a batch of fixed size holds at least 834 and fewer than
// 1250. The sum of the quads shows that none is lost or drawn twice where one batch ends and the
// next begins.
TEST_F(Particles, EmittersBeyondOneBatchDrawInSeveralCalls)
{
    Load("[PARTICLE]\nName = P\nDuration = 9\n[EFFECT]\nName = Many\nType1 = P\nStartCount = 2500\nCount = "
         "2500\n"
         "EmitRadius = 50\n");
    RParticleEffect* effect = RParticle::FindEffect("Many", nullptr);
    effect->m_spImage = new BNullImage(64, 64, IMAGE_USE_TEXTURE_MAP, 0, 0, 0, 1);
    RParticleEmitter* e = Play("Many", RVector3(0.0f, 0.0f, 500.0f));
    e->m_uFlags |= ROBJ_FLAG_VISIBLE;
    e->Update(0.05f);
    // Earlier calls are dropped so that only those made by Draw are counted.
    Device().ClearCalls();
    e->Draw(nullptr, nullptr);
    int quads = 0, calls = 0;
    for (const auto& c : Device().GetCalls())
        if (c.op == "DrawBillboards") {
            ++calls;
            // The first number of the call is a vertex count, four to a quad.
            quads += static_cast<int>(c.i[0]) / 4;
        }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(quads, 2500);
}

// Culling has to go by the extent of the particles and not by the origin of the emitter. In the
// last case the origin lies 15 behind the eye, but an emission radius of 20 can put puffs up to 5
// ahead of it, past the near range of 1.
TEST_F(Particles, AnEffectWhollyOutOfViewIsNotDrawn)
{
    Load("[PARTICLE]\nName = P\nDuration = 9\n[EFFECT]\nName = Puff\nType1 = P\nStartCount = 40\nCount = 40\n"
         "EmitRadius = 20\n");
    RCamera camera;
    RViewport viewport { URect { 0, 0, 640, 480 } };
    camera.SetRange(1.0f, 5000.0f);
    camera.SetPosition(RVector3(0, 0, 0));
    camera.LookAt(RVector3(0, 0, 100));
    camera.Update();
    // Draw is called here without a scene around it, so the test itself sets up the viewport and
    // camera that RScene::Render would be given.
    m_engine.Begin3D(&viewport);
    m_engine.SetCamera(&camera);
    struct Case
    {
        RVector3 at;
        bool drawn;
    };
    const Case cases[] = {
        { RVector3(0, 0, 300), true }, // ahead
        { RVector3(0, 0, -300), false }, // astern
        { RVector3(3000, 0, 300), false }, // far off to the side
        { RVector3(0, 0, -15), true }, // its origin behind the eye, its puffs round it
    };
    for (const Case& c : cases) {
        RParticleEmitter* e = Play("Puff", c.at);
        e->m_uFlags |= ROBJ_FLAG_VISIBLE;
        e->Update(0.05f);
        Device().ClearCalls();
        e->Draw(&camera, nullptr);
        EXPECT_EQ(Device().CountCalls("DrawBillboards") > 0, c.drawn) << c.at.x << " " << c.at.z;
        // The culled flag has to agree with what was drawn, and be clear again when the effect is
        // in view.
        EXPECT_EQ((e->m_uFlags & ROBJ_FLAG_CULLED) == 0, c.drawn) << c.at.x << " " << c.at.z;
    }
}

// The emitter does not make its light: Start asks the owner for one by message, and SetLight
// answers it, which creates m_pLight. That is why the owner is set before Start.
TEST_F(Particles, ALightFollowsItsRampFlickersAfterItsFirstPeriodAndGoesOut)
{
    Load("[PARTICLE]\nName = P\nDuration = 9\n"
         "[LIGHT]\nName = Glow\nDuration = 2\nDiffuse = 1, 1, 1\nDiffuseEnd = 0, 0, 0\nFlicker = 0.5\n"
         "FlickerRate = 2\n[EFFECT]\nName = Fire\nType1 = P\nLightEffect = Glow\nDuration = 9\n");
    Listener owner;
    RLightObject* light = new RLightObject(RLIGHT_POINT, RVector3(), RVector3(), RVector3(), 10.0f);
    auto* e = new RParticleEmitter(RParticle::FindEffect("Fire", nullptr));
    m_emitters.push_back(e);
    e->m_pOwnerObject = &owner;
    e->Start(nullptr, nullptr, nullptr);
    ASSERT_FALSE(owner.heard.empty());
    EXPECT_EQ(owner.heard.back().first, ROBJ_EVENT_LIGHT_WANTED);
    e->SetLight(light);
    RParticleLight* l = e->m_pLight;
    ASSERT_NE(l, nullptr);
    // A fixed seed makes the flicker factors the same on every run, so the check that they differ
    // from 1 cannot fail by chance on some runs.
    SeedRandom(7);
    struct Case
    {
        float age;
        bool flickering;
    } cases[] = { { 0.25f, false }, { 0.5f, false }, { 0.75f, true }, { 1.5f, true } };
    // The cases give ages, while Update takes a step, so each call passes the difference from the
    // previous age.
    float age = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        l->Update(c.age - age);
        age = c.age;
        // Diffuse falls from 1 to 0 over 2 seconds: 0.875 at age 0.25, 0.25 at age 1.5.
        // FlickerRate 2 makes a period of half a second, and at exactly 0.5 the light is still
        // steady. From then on the factor multiplies the ramp.
        const float ramp = 1.0f - c.age / 2.0f;
        if (!c.flickering) {
            EXPECT_FLOAT_EQ(light->m_vDiffuse.x, ramp);
        } else {
            EXPECT_NE(l->m_fFlickerFactor, 1.0f);
            EXPECT_FLOAT_EQ(light->m_vDiffuse.x, ramp * l->m_fFlickerFactor);
        }
    }
    // This takes the age from 1.5 to the full Duration of 2. The light object is switched off but
    // not deleted; the owner gets its pointer in the message and decides what becomes of it.
    l->Update(0.5f);
    EXPECT_TRUE(light->m_uFlags & RLIGHT_FLAG_OFF);
    EXPECT_EQ(l->GetBrightness(), 0.0f);
    EXPECT_EQ(owner.heard.back().first, PARTICLE_LIGHT_EXPIRED);
    EXPECT_EQ(owner.heard.back().second, reinterpret_cast<intptr_t>(light));
    // The emitter goes before the light it refers to, and the list is cleared so that the fixture
    // does not delete the emitter again.
    delete e;
    m_emitters.clear();
    delete light;
}

// Adds a world with its own clock. Here emitters hang on an SObjectParticle, which is updated in
// place of the emitter and takes its step from world time.
class ParticleObjects : public Particles
{
protected:
    ParticleObjects()
    {
        m_world = new TestWorld();
        Load("[PARTICLE]\nName = Smoke\nDuration = 30\nVelocity = 0, 0.1, 0\n"
             "[EFFECT]\nName = Puff\nType1 = Smoke\nDuration = 0.5\n"
             "[EFFECT]\nName = Smoke\nType1 = Smoke\nLoop = TRUE\nCount = 20\nEmitInterval = 0.5\nDuration = "
             "1\n");
    }
    // Runs before the base destructor. The emitters must go while the world still exists, because
    // the last one takes its particle object out of the world; clearing the list leaves the base
    // destructor nothing to delete twice.
    ~ParticleObjects() override
    {
        for (RParticleEmitter* e : m_emitters)
            delete e;
        m_emitters.clear();
        delete m_world;
    }
    TestWorld* m_world;
};

// An unknown name and a missing unit both give null. The last check shows that a failed attempt
// does not leave an empty particle object hanging on the unit.
TEST_F(ParticleObjects, UnknownEffectsMakeNothing)
{
    SGeoPosition where(-20.0, 50.0, 0.0);
    EXPECT_EQ(SObjectParticle::CreateEffect("Nothing", &where, nullptr, nullptr), nullptr);
    EXPECT_EQ(SObjectParticle::CreateAttachedEffect("Smoke", nullptr, nullptr, nullptr, nullptr), nullptr);
    SUnit* unit = MakeTestUnit(UNIT_CAT_SHIP, 1);
    m_world->AddUnit(unit);
    EXPECT_EQ(SObjectParticle::CreateAttachedEffect("Nothing", nullptr, nullptr, unit, nullptr), nullptr);
    EXPECT_EQ(unit->GetPhysicsObject()->GetFirstParticle(), nullptr);
}

// The object lives as long as it has an emitter. The test deletes the only one itself, so it is
// not put in m_emitters, and afterwards object serves only as the value to search for.
TEST_F(ParticleObjects, AFreeEffectIsPlayedByTheWorldAndLeavesItWithItsLastEmitter)
{
    SGeoPosition where(-20.0, 50.0, 0.0);
    RParticleEmitter* e = SObjectParticle::CreateEffect("Puff", &where, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    SObjectParticle* object = e->GetParticleObject();
    ASSERT_NE(object, nullptr);
    EXPECT_GE(m_world->FindObjectIndex(object), 0);
    EXPECT_EQ(object->GetFirstEmitter(), e);
    // The world clock moves by 0.3 seconds and Update takes no step length, so the emitter's age
    // of 0.3 can only come from world time.
    m_world->SetNow(0.3);
    object->Update(false);
    EXPECT_FLOAT_EQ(e->m_fAge, 0.3f);
    delete e;
    EXPECT_LT(m_world->FindObjectIndex(object), 0);
}

// Particles store positions in world space and not relative to their emitter, so when the origin
// moves they need the same offset as the object. Without it the smoke would stay behind while its
// source jumped.
TEST_F(ParticleObjects, AnOriginShiftLeavesParticlesWhereTheyWereInTheWorld)
{
    SGeoPosition where(-20.0, 50.0, 0.0);
    RParticleEmitter* e = SObjectParticle::CreateEffect("Smoke", &where, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    m_emitters.push_back(e);
    SObjectParticle* object = e->GetParticleObject();
    const RVector3 before = object->GetWorldPosition();
    // Copied before the shift, since the stored position is changed in place.
    const RVector3 particle = e->GetParticle(0)->m_vPosition;
    m_world->SetOrigin(-20.1, 50.1);
    m_world->UpdateOrigin();
    const RVector3 moved = object->GetWorldPosition() - before;
    // Makes sure the origin really moved far; with no movement the two comparisons below would
    // pass without proving anything.
    EXPECT_GT(std::fabs(moved.x) + std::fabs(moved.z), 100.0f);
    const RVector3 now = e->GetParticle(0)->m_vPosition;
    EXPECT_NEAR(now.x, particle.x + moved.x, 0.01f);
    EXPECT_NEAR(now.z, particle.z + moved.z, 0.01f);
}

// An attached object becomes a child of the unit's body and lacks the free flag. The effect loops,
// so the scene holds its emitter until Stop; the object stays on the body until the emitter is
// deleted.
TEST_F(ParticleObjects, AnAttachedEffectRidesOnItsUnitUntilItsLastEmitterGoes)
{
    SUnit* unit = MakeTestUnit(UNIT_CAT_SHIP, 1);
    m_world->AddUnit(unit);
    SObject* body = unit->GetPhysicsObject();
    const RVector3 offset(0.0f, 12.0f, 5.0f);
    RParticleEmitter* e = SObjectParticle::CreateAttachedEffect("Smoke", &offset, nullptr, unit, nullptr);
    ASSERT_NE(e, nullptr);
    SObjectParticle* object = e->GetParticleObject();
    EXPECT_EQ(body->GetFirstParticle(), object);
    EXPECT_FALSE(object->GetFlags() & OBJ_FLAG_FREE);
    EXPECT_TRUE(SUnit::GetScene()->IsEmitterHeld(object));
    EXPECT_TRUE(SUnit::GetScene()->IsEmitterActive(object));
    m_world->SetNow(1.0);
    object->Update(false);
    const RVector3 expected = body->GetWorldPosition() + RVector3(0.0f, 12.0f, 5.0f);
    EXPECT_NEAR(e->GetWorldPosition().y, expected.y, 0.01f);
    e->Stop();
    EXPECT_FALSE(SUnit::GetScene()->IsEmitterHeld(object));
    delete e;
    EXPECT_EQ(body->GetFirstParticle(), nullptr);
}

// Follows the whole path with the bundled definitions: effects attached to a unit, stepped by
// world time through their objects, then drawn by a scene that lists the emitters themselves.
TEST_F(ParticleObjects, ABurningShipsFireAndSmokeReachTheDevice)
{
    PPath folder;
    folder.Set(KV_SOURCE_DIR "/data/Sim/Art/Pyro", nullptr);
    RParticle::Unload();
    RParticle::LoadDefinitions(folder, "Pyro.psf");
    SUnit* unit = MakeTestUnit(UNIT_CAT_SHIP, 1);
    m_world->AddUnit(unit);
    RScene scene;
    const RVector3 funnel(0.0f, 15.0f, 10.0f), deck(0.0f, 5.0f, -20.0f);
    for (const auto& [name, at] :
        { std::pair { "ShipSmoke", funnel }, std::pair { "smfirestorm00", deck } }) {
        RParticleEmitter* e = SObjectParticle::CreateAttachedEffect(name, &at, nullptr, unit, nullptr);
        ASSERT_NE(e, nullptr) << name;
        e->m_uFlags |= ROBJ_FLAG_VISIBLE;
        ASSERT_TRUE(scene.AddSortedObject(e));
    }
    for (int i = 1; i <= 40; ++i) {
        // SetNow takes an absolute time, 0.1 to 4.0 here, and each particle object works out its
        // own step from it.
        m_world->SetNow(0.1 * i);
        // Both effects hang on the same body as siblings, so the walk starts at its first particle
        // object.
        for (SObjectBase* c = unit->GetPhysicsObject()->GetFirstParticle(); c; c = c->GetSibling())
            c->Update(false);
    }
    RViewport viewport(URect { 0, 0, 640, 480 });
    RCamera camera;
    camera.SetFieldOfView(1.0f, &viewport);
    camera.SetRange(1.0f, 5000.0f);
    camera.SetPosition(RVector3(0, 20, -300));
    camera.LookAt(RVector3(0, 20, 0));
    Device().ClearCalls();
    scene.Render(&viewport, &camera, SCENE_PASS_SORTED);
    // Without effect images both effects draw as points, one list each.
    int lists = 0;
    int64_t points = 0;
    for (const auto& c : Device().GetCalls())
        if (c.op == "DrawPointList") {
            ++lists;
            // The second number of the call is taken as the count of points.
            points += c.i[1];
        }
    EXPECT_EQ(lists, 2);
    EXPECT_GT(points, 10);
    // Each emitter leaves the scene's list before it is deleted. They are not in m_emitters, so
    // the fixture does not touch them again.
    while (RRenderable* r = scene.m_pSortedList) {
        scene.RemoveSortedObject(r);
        delete r;
    }
}

} // namespace
