// The render object of a land base: damaged looks of destroyed buildings,
// their fires and smoke columns, and the effects' lifetimes.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/ProfileTestSupport.h"
#include "scene/RNode.h"
#include "scene/RObjectLandBase.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/SObjectParticle.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "ui/IHandler.h"
#include "world/SBase.h"

using ::testing::HasSubstr;

namespace {

// Keeps the effects the land base announces to the game.
class EffectNotices : public IHandler
{
public:
    // Source and data stay raw integers, so a test can compare them with the cast pointers of the
    // land base and the emitter. Other message ids are dropped and cannot upset the count.
    void DoMessage(intptr_t source, int32_t id, intptr_t data, intptr_t) override
    {
        if (id == (int32_t)EVENT_EFFECT_NOTICE)
            notices.push_back({ source, data });
    }
    std::vector<std::pair<intptr_t, intptr_t>> notices;
};

// A harbour model: three sheds under "buildings", each with its damaged
// look as a switch, on a land-base root; its base with the model.
class LandBaseModel : public kvtest::SceneFixture
{
protected:
    // The world and the top handler are in place before the land base is built. Building numbers
    // count from 1, so building n is found at index n - 1 of m_sheds and m_looks.
    LandBaseModel()
    {
        m_world = new TestWorld();
        m_savedTop = g_pTopHandler;
        g_pTopHandler = &m_top;
        m_files.Write("Pyro.psf",
            "[PARTICLE]\nName = Flame\nDuration = 5\n[PARTICLE]\nName = Soot\nDuration = 30\n"
            "[EFFECT]\nName = smfirestorm00\nType1 = Flame\nLoop = TRUE\nDuration = 1\n"
            "[EFFECT]\nName = eBillowSmoke\nType1 = Soot\nLoop = TRUE\nDuration = 1\n");
        PPath folder;
        folder.Set(m_files.Path().c_str(), nullptr);
        // Drops definitions an earlier test may have left, so that only the two effects written
        // above are loaded.
        RParticle::Unload();
        RParticle::LoadDefinitions(folder, "Pyro.psf");

        m_root = new RObjectLandBase(ROBJ_TRANSFORM, nullptr, TPtr<RMaterialLibrary>());
        m_root->SetName("harbour");
        RObject* buildings = Node("buildings", ROBJ_TRANSFORM, 0, 0);
        m_root->AddChild(buildings);
        for (int i = 1; i <= 3; ++i) {
            const std::string name = "b" + std::to_string(i);
            // The height of 7 sets where a fire is expected: 0.9 * 7 = 6.3 above the shed.
            RObject* shed = Node(name.c_str(), ROBJ_TRANSFORM, 10.0f, 7.0f);
            RObject* look = Node((name + "_damage").c_str(), ROBJ_SWITCH, 0, 0);
            shed->AddChild(look);
            buildings->AddChild(shed);
            m_sheds.push_back(shed);
            m_looks.push_back(look);
        }
        // Comes after the last AddChild, so the call sees the whole tree.
        m_root->RelinkTransforms();
        m_base.m_pModel = m_root;
        m_base.m_nID = 12;
    }
    ~LandBaseModel() override
    {
        // The base is a member and outlives this body, so it must let go of the model before the
        // model is deleted. Emitters still in their slots go with m_root, while the particle
        // definitions, the handler and the world still exist.
        m_base.m_pModel = nullptr;
        delete m_root;
        RParticle::Unload();
        g_pTopHandler = m_savedTop;
        delete m_world;
    }

    // A model node with a box of 1000 cubic metres per side pair given.
    RObject* Node(const char* name, int32_t kind, float side, float height)
    {
        RObject* o = new RObject(kind);
        o->SetName(name);
        // The list owns the nodes and is destroyed after the destructor's body, so the objects'
        // m_pNode stays valid until m_root is gone.
        m_nodes.push_back(std::make_unique<RNode>(kind));
        RBoundingBox& b = m_nodes.back()->m_boundingBox;
        b.m_rXMin = -side / 2, b.m_rXMax = side / 2, b.m_rYMin = 0, b.m_rYMax = height, b.m_rZMin = -50,
        b.m_rZMax = 50;
        o->m_pNode = m_nodes.back().get();
        return o;
    }

    // Changes only the base's record; the model shows it after AttachBase or ApplyHitDamage. A
    // failed ASSERT here leaves this helper but not the calling test.
    void Destroy(int building)
    {
        m_base.ApplyBuildingDamage((int16_t)building, 1e6f);
        ASSERT_LE(m_base.GetBuildingCondition(building), 0.0f);
    }

    // Counts filled slots. This can differ from m_nFireCnt and m_nSmokeCnt, which do not fall when
    // a slot is freed.
    int Burning(RParticleEmitter* const* slots) const
    {
        int n = 0;
        for (int i = 0; i < LANDBASE_EFFECT_SLOTS; ++i)
            n += slots[i] != nullptr;
        return n;
    }

    TestWorld* m_world;
    IHandler* m_savedTop;
    EffectNotices m_top;
    TempFolder m_files;
    std::vector<std::unique_ptr<RNode>> m_nodes;
    RObjectLandBase* m_root;
    std::vector<RObject*> m_sheds, m_looks;
    SBase m_base;
};

} // namespace

TEST_F(LandBaseModel, BuildingsAlreadyDestroyedShowTheirDamageWhenAttached)
{
    // The damage comes before the attach, so AttachBase has to read the condition itself. Mask 2
    // shows the damaged look and mask 1 the intact one.
    Destroy(2);
    m_root->AttachBase(&m_base);
    EXPECT_EQ(&m_base, m_root->m_pBase);
    EXPECT_EQ(2u, m_looks[1]->m_uSwitchMask);
    EXPECT_EQ(1u, m_looks[0]->m_uSwitchMask);
    EXPECT_EQ(1u, m_looks[2]->m_uSwitchMask);
    EXPECT_EQ(0, m_root->m_nFireCnt) << "attaching lights no fires";
}

TEST_F(LandBaseModel, ADestroyedBuildingBurnsAndTheGameHearsOfItsEffects)
{
    m_root->AttachBase(&m_base);
    kvprofile::LogCapture log;
    SHitRecord hit;
    hit.nBuilding = 1;
    hit.fDamage = 0.5f;
    // Still standing: the hit is logged, nothing burns.
    m_base.ApplyBuildingDamage(1, 0.5f);
    // The same hit record is passed again further down. Only the base's condition differs between
    // the two calls, and that decides whether the shed burns.
    m_root->ApplyHitDamage(hit, m_sheds[0]);
    EXPECT_THAT(log.Text(), HasSubstr("RObjectLandBase::ApplyHitDamage() - 1 0.500"));
    EXPECT_EQ(0, Burning(m_root->m_aFire));

    Destroy(1);
    m_root->ApplyHitDamage(hit, m_sheds[0]);
    EXPECT_EQ(2u, m_looks[0]->m_uSwitchMask);
    // ASSERT rather than EXPECT, because slot 0 is dereferenced below.
    ASSERT_EQ(1, Burning(m_root->m_aFire));
    ASSERT_EQ(1, Burning(m_root->m_aSmoke));
    EXPECT_EQ(1, m_root->m_nFireCnt);
    EXPECT_EQ(1, m_root->m_nSmokeCnt);
    EXPECT_EQ(m_root, m_root->m_aFire[0]->m_pOwnerObject);
    // One notice for each effect, the fire's before the smoke's.
    ASSERT_EQ(2u, m_top.notices.size());
    EXPECT_EQ((intptr_t)m_root, m_top.notices[0].first);
    EXPECT_EQ((intptr_t)m_root->m_aFire[0], m_top.notices[0].second);
    EXPECT_EQ((intptr_t)m_root->m_aSmoke[0], m_top.notices[1].second);
    // The fire stands 0.9 of the shed's height above it.
    EXPECT_NEAR(6.3f, m_root->m_aFire[0]->GetParticleObject()->GetLocalPosition().y, 0.01f);
}

TEST_F(LandBaseModel, AtMostFourFiresAndLaterOnesOnlyOneTimeInThree)
{
    // A fixed seed gives the same draws on each run. After the first fire, 59 tries at one in
    // three yield about 20 successes, far more than the slots can take.
    SeedRandom(4242);
    for (int n = 0; n < 60; ++n) {
        // StartFire is called directly, so neither an attached base nor a destroyed building is
        // needed. The three sheds take turns, and one shed may be lit more than once.
        m_root->StartFire(m_sheds[n % 3]);
        if (n == 0) {
            EXPECT_EQ(1, Burning(m_root->m_aFire)) << "the first always burns";
        }
    }
    EXPECT_EQ(LANDBASE_EFFECT_SLOTS, Burning(m_root->m_aFire));
    EXPECT_EQ(LANDBASE_EFFECT_SLOTS, Burning(m_root->m_aSmoke));
    // Tries made once the slots are full do not raise the count.
    EXPECT_EQ(LANDBASE_EFFECT_SLOTS, m_root->m_nFireCnt);
    // Without a building nothing happens.
    m_root->StartFire(nullptr);
    EXPECT_EQ(LANDBASE_EFFECT_SLOTS, m_root->m_nSmokeCnt);
}

TEST_F(LandBaseModel, EffectsThatGoLeaveTheirSlotsAndTheRestGoWithTheBase)
{
    m_root->StartFire(m_sheds[0]);
    // Local copies are needed because the slots become null while the test still has to delete
    // both emitters.
    RParticleEmitter* fire = m_root->m_aFire[0];
    RParticleEmitter* smoke = m_root->m_aSmoke[0];
    ASSERT_NE(nullptr, fire);
    ASSERT_NE(nullptr, smoke);
    // The fire burns out: its deletion tells the base.
    delete fire;
    EXPECT_EQ(nullptr, m_root->m_aFire[0]);
    EXPECT_EQ(1, m_root->m_nFireCnt) << "freeing a slot does not lower the count";
    // A stopped smoke column lets go of the base; the base lets go of it.
    smoke->Stop();
    EXPECT_EQ(nullptr, m_root->m_aSmoke[0]);
    delete smoke;
    // A shed is in no effect slot, so nothing is freed and the smoke count comes back unchanged.
    EXPECT_EQ(m_root->m_nSmokeCnt, m_root->RemoveEffect(m_sheds[0]));
    // A new fire in the freed slot; the base deletes it when it goes.
    SeedRandom(3); // a draw that lets a later fire start
    // Ten tries at one in three would all fail with a chance of (2/3)^10, about 2 percent; the
    // seed rules that out.
    for (int n = 0; n < 10 && !m_root->m_aFire[0]; ++n)
        m_root->StartFire(m_sheds[1]);
    EXPECT_NE(nullptr, m_root->m_aFire[0]);
}

TEST_F(LandBaseModel, EffectsShowAndHideWithTheBase)
{
    m_root->StartFire(m_sheds[0]);
    RParticleEmitter* fire = m_root->m_aFire[0];
    ASSERT_NE(nullptr, fire);
    m_root->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
    // The effects take over the base's visibility during Draw, so clearing the flag alone would
    // not hide them.
    m_root->Draw(nullptr, nullptr);
    EXPECT_EQ(0u, fire->m_uFlags & ROBJ_FLAG_VISIBLE);
    EXPECT_EQ(0u, m_root->m_aSmoke[0]->m_uFlags & ROBJ_FLAG_VISIBLE);
}

TEST_F(LandBaseModel, TheNoticeTimeMovesOnlyAfterFifteenSeconds)
{
    // The time is measured from the last notice, which starts at 0: 10 - 0 is too short, while 16
    // - 0 passes fifteen and stores 16.
    m_world->SetNow(10.0);
    m_root->UpdateNoticeTime();
    EXPECT_EQ(0.0f, m_root->m_fNoticeTime);
    m_world->SetNow(16.0);
    m_root->UpdateNoticeTime();
    EXPECT_EQ(16.0f, m_root->m_fNoticeTime);
}

TEST_F(LandBaseModel, TheModelLoaderMakesLandBaseRoots)
{
    // This handle keeps the node alive when the first object is deleted; without it the node would
    // go too, before the second CreateObject.
    TPtr<RNode> root;
    root = new RNode(NODE_TRANSFORM);
    root->SetName("pens");
    RObject* made = root->CreateObject(TPtr<RMaterialLibrary>(), MODEL_CATEGORY_LAND_BASE);
    EXPECT_NE(nullptr, dynamic_cast<RObjectLandBase*>(made));
    delete made;
    // The same node with another category gives a different class, so the category makes the
    // choice and not the model.
    RObject* ship = root->CreateObject(TPtr<RMaterialLibrary>(), MODEL_CATEGORY_SHIP);
    EXPECT_EQ(nullptr, dynamic_cast<RObjectLandBase*>(ship));
    delete ship;
}
