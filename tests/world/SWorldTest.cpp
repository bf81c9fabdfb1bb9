#include "support/ExpectFatal.h"
#include "support/TestWorld.h"

#include "systems/SProjectile.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"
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
    // The unit's own plot holds an estimate that must follow the origin too.
    u->AddSystem(new SPlot(u));
    SContact* seen = u->m_pPlot->AddContact(nullptr);
    seen->m_estimate = SGeoPosition(0.01, 0.02, 0);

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
    EXPECT_DOUBLE_EQ(seen->m_estimate.GetX(), SGeoPosition::LongitudeToX(0.01));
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

namespace {

// Classes that count how many of them are alive.
struct CountingUnit : SUnit
{
    CountingUnit(int32_t id)
        : SUnit(UNIT_CAT_VEHICLE, id, "counted", "counted")
    {
        SetSide(1);
        ++live;
    }
    ~CountingUnit() override { --live; }
    static int live;
};
int CountingUnit::live = 0;

struct CountingProto : SProjectile
{
    CountingProto()
        : SProjectile(6, 1)
    {
        ++live;
    }
    ~CountingProto() override { --live; }
    static int live;
};
int CountingProto::live = 0;

struct CountingObject : SObjectBase
{
    CountingObject() { ++live; }
    ~CountingObject() override { --live; }
    static int live;
};
int CountingObject::live = 0;

struct CountingBase : SBase
{
    CountingBase() { ++live; }
    ~CountingBase() override { --live; }
    static int live;
};
int CountingBase::live = 0;

} // namespace

// Whatever a mission leaves in the world goes with it: listed, grouped and
// delayed units, groups, free objects, ammunition, bases, aligned plots and
// systems, queued events (the sanitizer build also checks for leaks).
TEST_F(SWorldTest, TheWorldReleasesEverythingItHolds)
{
    m_world->AddUnit(new CountingUnit(1));
    SUnitGroup* group = new SUnitGroup(1, "g", 1, 1, true);
    CountingUnit* member = new CountingUnit(2);
    m_world->AssignUnitToGroup(member, group, 1, true);
    m_world->AddUnit(member);
    m_world->AddGroup(group);
    SUnitGroup* child = new SUnitGroup(1, "c", 0x201, 1, false);
    m_world->RegisterGroup(child, group);
    CountingUnit* childMember = new CountingUnit(3);
    m_world->AssignUnitToGroup(childMember, child, 1, false);
    m_world->AddUnit(childMember);

    CountingUnit* later = new CountingUnit(4);
    later->SetDelayedEntryTime(100.0f);
    SUnit* ptr = later;
    m_world->RegisterUnit(&ptr);
    SUnitGroup* delayed = new SUnitGroup(1, "d", 2, 1, true);
    delayed->SetDelayedEntryTime(50.0f);
    delayed->AddUnit(new CountingUnit(5), false);
    m_world->RegisterGroup(delayed, nullptr);

    m_world->AddObject(new CountingObject());
    m_world->AddAmmoProto(new CountingProto());
    m_world->AddAmmoProto(new CountingProto());
    m_world->AddBase(new CountingBase());
    m_world->m_aAlignedPlots[1] = new SPlot(nullptr);
    m_world->m_aAlignedSystems[1] = new SPlot(nullptr);
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
    e.m_pPayload = SWorldEvent::NewPayload(32);
    m_world->PostEvent(e);

    EXPECT_EQ(CountingUnit::live, 5);
    delete m_world;
    m_world = nullptr;
    EXPECT_EQ(CountingUnit::live, 0);
    EXPECT_EQ(CountingProto::live, 0);
    EXPECT_EQ(CountingObject::live, 0);
    EXPECT_EQ(CountingBase::live, 0);
    EXPECT_EQ(g_pWorld, nullptr);
}
