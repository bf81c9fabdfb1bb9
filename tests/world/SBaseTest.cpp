#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/ProfileTestSupport.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "world/SBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using ::testing::HasSubstr;

namespace {

// A model node with a box of the given sides, centred on its origin.
RObject* Box(const char* name, float x, float y, float z, std::vector<std::unique_ptr<RNode>>& nodes)
{
    RObject* o = new RObject(0);
    o->SetName(name);
    nodes.push_back(std::make_unique<RNode>(0));
    RBoundingBox& b = nodes.back()->m_boundingBox;
    b.m_rXMin = -x / 2, b.m_rXMax = x / 2, b.m_rYMin = 0, b.m_rYMax = y, b.m_rZMin = -z / 2,
    b.m_rZMax = z / 2;
    o->m_pNode = nodes.back().get();
    return o;
}

class LandBase : public kvtest::WorldFixture
{
};

} // namespace

TEST_F(LandBase, BuildingsTakeDamageByTheirSize)
{
    std::vector<std::unique_ptr<RNode>> nodes;
    RObject* model = Box("base", 400, 30, 400, nodes);
    RObject* buildings = Box("buildings", 300, 20, 300, nodes);
    model->AddChild(buildings);
    // Box volumes 7000, 14000 and 3500 cubic metres.
    buildings->AddChild(Box("b1", 10, 7, 100, nodes));
    buildings->AddChild(Box("b2", 20, 7, 100, nodes));
    buildings->AddChild(Box("b3", 5, 7, 100, nodes));
    SBase base;
    base.m_pModel = model;

    base.ApplyBuildingDamage(2, 1.5f);
    EXPECT_EQ(3, base.m_nBuildingCnt);
    EXPECT_FLOAT_EQ(1.0f, base.m_pBuildingCapacity[1]);
    EXPECT_FLOAT_EQ(2.0f, base.m_pBuildingCapacity[2]);
    EXPECT_FLOAT_EQ(0.5f, base.m_pBuildingCapacity[3]);
    EXPECT_FLOAT_EQ(3.5f, base.m_fTotalCapacity);
    EXPECT_FLOAT_EQ(0.25f, base.GetBuildingCondition(2));
    base.ApplyBuildingDamage(2, 1.5f);
    EXPECT_FLOAT_EQ(0.0f, base.GetBuildingCondition(2)); // damage held at its capacity
    EXPECT_FLOAT_EQ(2.0f, base.m_pBuildingDamage[2]);
    base.ApplyBuildingDamage(-1, 5.0f); // a dock takes no damage
    base.ApplyBuildingDamage(4, 5.0f);
    for (int i : { 0, -1, 4 })
        EXPECT_FLOAT_EQ(1.0f, base.GetBuildingCondition(i)) << i;
    base.m_pModel = nullptr;
    delete model;
}

TEST_F(LandBase, TheRectangleFollowsTheModelAndTheHeading)
{
    std::vector<std::unique_ptr<RNode>> nodes;
    RObject* model = Box("base", 200, 30, 1000, nodes);
    SBase base;
    base.m_pModel = model;
    base.SetPosition(-4.5f, 48.38f, 0.0f);
    ASSERT_NE(nullptr, base.m_pGeoBounds);
    EXPECT_TRUE(base.ContainsPosition(-4.5, 48.38));
    EXPECT_TRUE(base.ContainsPosition(-4.5, 48.384)); // 450 m north, inside the 500 m half length
    EXPECT_FALSE(base.ContainsPosition(-4.5, 48.386));
    // Turned a quarter: the long side lies east and west.
    base.m_fHeading = 1.5707964f;
    base.UpdateGeoBounds();
    EXPECT_FALSE(base.ContainsPosition(-4.5, 48.384));
    EXPECT_TRUE(base.ContainsPosition(-4.497, 48.38)); // 340 m east
    base.m_pModel = nullptr;
    delete model;
}

TEST_F(LandBase, TheStoredFormRoundTripsAndAWrongSizeIsRefused)
{
    SBase base;
    std::strcpy(base.m_szName, "Lorient");
    std::strcpy(base.m_szModel, "UBoatPens");
    base.m_nID = 77;
    base.m_geoPos.Set(-3.37, 47.73, 0.0);
    base.m_fHeading = 0.5f;
    base.m_nAlignment = 2, base.m_nType = 3, base.m_nSize = 2;
    kvtest::ScratchFolder folder;
    {
        PFile f(folder.Path(), "base.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        EXPECT_EQ(BASE_BLOCK_SIZE, base.Store(&f));
    }
    std::vector<uint8_t> bytes = folder.ReadBytes("base.bin");
    ASSERT_EQ((size_t)BASE_BLOCK_SIZE, bytes.size());
    EXPECT_EQ(168, bytes[167]);

    SBase back;
    {
        PFile f(folder.Path(), "base.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        EXPECT_EQ(BASE_BLOCK_SIZE, back.Load(&f));
    }
    EXPECT_STREQ("Lorient", back.m_szName);
    EXPECT_STREQ("UBoatPens", back.m_szModel);
    EXPECT_EQ(77u, back.m_nID);
    EXPECT_NEAR(-3.37, back.m_geoPos.GetLongitude(), 1e-9);
    EXPECT_EQ(0.5f, back.m_fHeading);
    EXPECT_EQ(2u, back.m_nAlignment);
    EXPECT_EQ(3u, back.m_nType);
    EXPECT_EQ(2u, back.m_nSize);

    bytes[167] = 169;
    folder.Write("bad.bin", bytes);
    SBase refused;
    kvprofile::LogCapture log;
    PFile f(folder.Path(), "bad.bin");
    f.Open(FILE_PERM_READ);
    UStateReadScope scope(&f);
    EXPECT_EQ(-1, refused.Load(&f));
    EXPECT_EQ(0u, refused.m_nID);
    EXPECT_THAT(log.Text(), HasSubstr("SBase: saved base refused"));
}

TEST(SphereAndBox, DistancePenetrationAndPush)
{
    const RVector3 u(1, 0, 0), v(0, 1, 0), w(0, 0, 1);
    const float extents[6] = { -5, 5, -2, 2, -20, 20 };
    RVector3 pen, push;
    float d2 = -1.0f;
    // 3 m beyond the +x face with a radius of 4: touching, pushed back 3 m.
    EXPECT_TRUE(
        TestSphereBox(RVector3(8, 0, 0), RVector3(0, 0, 0), u, v, w, extents, 4.0f, &pen, &push, &d2));
    EXPECT_FLOAT_EQ(9.0f, d2);
    EXPECT_FLOAT_EQ(-3.0f, push.x);
    EXPECT_FLOAT_EQ(4.0f, pen.x);
    // Out of reach: the distance is still written.
    EXPECT_FALSE(
        TestSphereBox(RVector3(0, 0, 30), RVector3(0, 0, 0), u, v, w, extents, 4.0f, &pen, &push, &d2));
    EXPECT_FLOAT_EQ(100.0f, d2);
    // Inside: distance 0, no push.
    EXPECT_TRUE(
        TestSphereBox(RVector3(1, 0, -3), RVector3(0, 0, 0), u, v, w, extents, 1.0f, &pen, &push, &d2));
    EXPECT_EQ(0.0f, d2);
    EXPECT_EQ(0.0f, push.x);
}

TEST(BaseChain, AppendAndRemove)
{
    SBase a, b, c;
    a.AppendBase(&b);
    a.AppendBase(&c);
    EXPECT_EQ(&b, a.GetNext());
    EXPECT_EQ(&c, b.GetNext());
    a.RemoveBase(&b);
    EXPECT_EQ(&c, a.GetNext());
    EXPECT_EQ(nullptr, b.GetNext());
    SBase stranger;
    a.RemoveBase(&stranger); // not in the chain: nothing happens
    EXPECT_EQ(&c, a.GetNext());
}
