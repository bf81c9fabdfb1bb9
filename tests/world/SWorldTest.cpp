#include "support/ExpectFatal.h"
#include "support/TestWorld.h"

#include "world/SGeoPosition.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class SWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        m_world = new TestWorld();
    }
    void TearDown() override
    {
        delete m_world;
        ResetSideInfo();
    }
    TestWorld* m_world = nullptr;
};

} // namespace

TEST_F(SWorldTest, TheUnitTableHolds256AndThe257thIsFatal)
{
    for (int i = 0; i < WORLD_UNIT_MAX; ++i)
        m_world->AddUnit(MakeTestUnit(UNIT_CAT_VEHICLE, i + 1));
    EXPECT_EQ(m_world->GetUnitCount(), 256);
    EXPECT_FATAL(m_world->AddUnit(MakeTestUnit(UNIT_CAT_VEHICLE, 999)), "m_nUnitCnt >= WORLD_UNIT_MAX");
}

TEST_F(SWorldTest, TheGroupTableHolds128AndThe129thIsFatal)
{
    for (int i = 0; i < WORLD_GROUP_MAX; ++i)
        m_world->AddGroup(new SUnitGroup(1, "g", i + 1, 1, false));
    EXPECT_EQ(m_world->GetGroupCount(), 128);
    EXPECT_FATAL(m_world->AddGroup(new SUnitGroup(1, "g", 200, 1, false)), "m_nGroupCnt >= WORLD_GROUP_MAX");
}

TEST_F(SWorldTest, RemovingTheFirstOfAnAlignmentKeepsTheChain)
{
    SUnit* a = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    SUnit* b = MakeTestUnit(UNIT_CAT_VEHICLE, 2);
    SUnit* c = MakeTestUnit(UNIT_CAT_VEHICLE, 3);
    SUnit* axis = MakeTestUnit(UNIT_CAT_VEHICLE, 4, "axis", 2);
    for (SUnit* u : { a, b, c, axis })
        m_world->AddUnit(u);
    m_world->RemoveUnit(a);
    EXPECT_EQ(m_world->GetAlignmentUnit(1, 0), b);
    EXPECT_EQ(m_world->GetAlignmentUnit(1, 1), c);
    EXPECT_EQ(m_world->GetAlignmentUnit(1, 2), nullptr);
    EXPECT_EQ(m_world->GetAlignmentUnit(2, 0), axis);
    EXPECT_EQ(m_world->GetUnit(0), b);
    EXPECT_EQ(m_world->GetUnit(3), nullptr);
    delete a;
}

TEST_F(SWorldTest, KeywordsAreCaseInsensitive)
{
    struct Case
    {
        const char* word;
        int code;
    };
    const Case groups[]
        = { { "SHIPCONVOY", 2 }, { "shipSquadron", 2 }, { "subwolfpack", 5 }, { "InfantryPlatoon", 12 } };
    for (const Case& c : groups)
        EXPECT_EQ(m_world->GetGroupCategory(c.word), c.code) << c.word;
    const Case units[] = { { "ship", (int)UNIT_CAT_SHIP }, { "Submarine", (int)UNIT_CAT_SUBMARINE },
        { "EMPLACEMENT", (int)UNIT_CAT_EMPLACEMENT }, { "personnel", (int)UNIT_CAT_PERSONNEL } };
    for (const Case& c : units)
        EXPECT_EQ((int)SWorld::GetUnitCategory(c.word), c.code) << c.word;
    struct Depth
    {
        const char* name;
        float metres;
    };
    const Depth depths[] = { { "Very Deep", 1400 }, { "very deep", 1400 }, { "PERISCOPE", 25 },
        { "Intermediate III", 300 }, { "Deep II", 750 }, { "Abyss", 0 }, { "", 0 } };
    for (const Depth& d : depths)
        EXPECT_EQ(SWorld::GetDepthFromName(d.name), d.metres) << d.name;
    EXPECT_FATAL(m_world->GetGroupCategory("ARMADA"), "eCat = UNIT_GROUP_UNKNOWN");
    EXPECT_FATAL(SWorld::GetUnitCategory("TORPEDO"), "return UNIT_CAT_UNKNOWN");
    EXPECT_FATAL(m_world->CreateUnit(UNIT_CAT_SHIP, 1, "a", "a", 0), "Unknown unit category.");
}

TEST_F(SWorldTest, OriginFoldsOverThePoleAndRecentresBeyondItsThreshold)
{
    m_world->SetOrigin(10, 95);
    EXPECT_DOUBLE_EQ(m_world->m_dRequestedLon, -170);
    EXPECT_DOUBLE_EQ(m_world->m_dRequestedLat, 85);
    m_world->SetOrigin(0, 89.95);
    EXPECT_DOUBLE_EQ(m_world->m_dRequestedLat, 89.9);

    m_world->SetOrigin(0, 0);
    m_world->UpdateOrigin();
    SUnit* u = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    m_world->AddUnit(u);
    u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.01, 0.02, 0));
    const RVector3 before = u->GetPhysicsObject()->GetLocalPosition();

    m_world->SetOrigin(0.004, 0);
    m_world->UpdateOrigin();
    EXPECT_EQ(u->GetPhysicsObject()->GetLocalPosition(), before);
    EXPECT_DOUBLE_EQ(m_world->m_dOriginLon, 0);

    m_world->SetOrigin(0.006, 0);
    m_world->UpdateOrigin();
    EXPECT_DOUBLE_EQ(m_world->m_dOriginLon, 0.006);
    const RVector3 after = u->GetPhysicsObject()->GetLocalPosition();
    EXPECT_NEAR(after.x, before.x - 0.006 * 112399.20382843481, 0.05);
    EXPECT_NEAR(after.z, before.z, 0.01);
    EXPECT_NEAR(u->GetPhysicsObject()->GetLongitude(false), 0.01, 1e-6);
}

TEST_F(SWorldTest, MapNotesStopAt31AndRemoveOnce)
{
    for (int i = 0; i < 40; ++i)
        m_world->AddMapNote(i, -i, "note");
    int count = 0;
    m_world->GetMapNotes(count);
    EXPECT_EQ(count, 31);
    const double lon = 3, lat = -3;
    m_world->RemoveMapNote(lon, lat, "NOTE");
    m_world->RemoveMapNote(lon, lat, "NOTE");
    m_world->RemoveMapNote(lon, lat, nullptr);
    const SMapNote* notes = m_world->GetMapNotes(count);
    EXPECT_EQ(count, 30);
    EXPECT_EQ(notes[3].longitude, 4);
    std::string longText(300, 'x');
    m_world->AddMapNote(lon, lat, longText.c_str());
    notes = m_world->GetMapNotes(count);
    EXPECT_EQ(std::strlen(notes[30].text), 255u);
}

TEST_F(SWorldTest, LookupsFindGroupsByPackedIdAndSidesByAlignment)
{
    SUnitGroup* top = new SUnitGroup(1, "top", 0x05, 1, false);
    SUnitGroup* child = new SUnitGroup(1, "child", 0x0305, 1, false);
    top->AddChildGroup(child);
    m_world->AddGroup(top);
    EXPECT_EQ(m_world->FindGroup(0x05), top);
    EXPECT_EQ(m_world->FindGroup(0x0305), child);
    EXPECT_EQ(m_world->FindGroup(0x0405), nullptr);
    EXPECT_EQ(m_world->GetAlignedPlot(0), nullptr);
    EXPECT_EQ(m_world->GetAlignedPlot(17), nullptr);

    SWorld::ProvokeSide(1, 0);
    EXPECT_EQ(g_aSideInfo[0].nFriendlyAlignment, 2);
    SWorld::ProvokeSide(0, 3);
    EXPECT_EQ(g_aSideInfo[3].nFriendlyAlignment, 3);
    EXPECT_FATAL(SWorld::AssignUnitToGroup(MakeTestUnit(UNIT_CAT_VEHICLE, 9), nullptr, 17, false),
        "nSide < 0 || nSide >= WORLD_SIDE_MAX");
}
