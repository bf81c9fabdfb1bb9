/*
 * Checks the world's bookkeeping: its fixed tables of units, groups and free objects, its map
 * notes, its queues of delayed entries, and the lookups by keyword, id and key. Other tests move
 * the origin, compare ships lying alongside and hand control to a player's unit. The last one
 * deletes a filled world to show what it owns. What is still in the world at the end of a test is
 * the world's to delete; what a test removes, or never adds, it deletes itself.
 */
#include "support/ExpectFatal.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "scene/RObject.h"
#include "systems/SProjectile.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class SWorldTest : public kvtest::WorldFixture
{
protected:
    // ProvokeSide writes to the global side table, which outlives the world, so the table is reset
    // here for the next test, after the fixture has finished with the world.
    void TearDown() override
    {
        WorldFixture::TearDown();
        ResetSideInfo();
    }
};

} // namespace

TEST_F(SWorldTest, TheUnitTableHolds256AndThe257thIsFatal)
{
    for (int i = 0; i < WORLD_UNIT_MAX; ++i)
        m_world->AddUnit(MakeTestUnit(UNIT_CAT_VEHICLE, i + 1));
    // The literal pins the size of the table, so a changed WORLD_UNIT_MAX fails here. The id 999
    // below is unused, which leaves the full table as the only reason for the fatal error.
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
    // Unit a is both slot 0 of the table and the head of alignment 1. Removing it must make b the
    // new head, close the gap in the table so that b is unit 0 and slot 3 is empty, and leave
    // alignment 2 alone.
    m_world->RemoveUnit(a);
    EXPECT_EQ(m_world->GetAlignmentUnit(1, 0), b);
    EXPECT_EQ(m_world->GetAlignmentUnit(1, 1), c);
    EXPECT_EQ(m_world->GetAlignmentUnit(1, 2), nullptr);
    EXPECT_EQ(m_world->GetAlignmentUnit(2, 0), axis);
    EXPECT_EQ(m_world->GetUnit(0), b);
    EXPECT_EQ(m_world->GetUnit(3), nullptr);
    // RemoveUnit only takes the unit out of the world; the caller then owns it.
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
    // An unknown or empty depth name gives 0 without an error, unlike an unknown group or unit
    // category, which is fatal.
    const Depth depths[] = { { "Very Deep", 1400 }, { "very deep", 1400 }, { "PERISCOPE", 25 },
        { "Intermediate III", 300 }, { "Deep II", 750 }, { "Abyss", 0 }, { "", 0 } };
    for (const Depth& d : depths)
        EXPECT_EQ(SWorld::GetDepthFromName(d.name), d.metres) << d.name;
    EXPECT_FATAL(m_world->GetGroupCategory("ARMADA"), "eCat = UNIT_GROUP_UNKNOWN");
    EXPECT_FATAL(SWorld::GetUnitCategory("TORPEDO"), "return UNIT_CAT_UNKNOWN");
    // The world used here creates no units itself: even a category that GetUnitCategory returns
    // ends in the fatal error.
    EXPECT_FATAL(m_world->CreateUnit(UNIT_CAT_SHIP, 1, "a", "a", 0), "Unknown unit category.");
}

TEST_F(SWorldTest, OriginFoldsOverThePoleAndRecentresBeyondItsThreshold)
{
    // Latitude 95 lies 5 degrees past the pole, so it folds to 180 - 95 = 85 on the opposite
    // meridian, 10 - 180 = -170. Latitudes closer to the pole than 89.9 are held at 89.9.
    m_world->SetOrigin(10, 95);
    EXPECT_DOUBLE_EQ(m_world->m_dRequestedLon, -170);
    EXPECT_DOUBLE_EQ(m_world->m_dRequestedLat, 85);
    m_world->SetOrigin(0, 89.95);
    EXPECT_DOUBLE_EQ(m_world->m_dRequestedLat, 89.9);

    // SetOrigin only records a request; UpdateOrigin decides whether to apply it. Applying it here
    // gives the later shifts a known start at 0, 0.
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

    // A shift of 0.004 degrees, about 450 m along x, is too small to act on, so origin and local
    // positions stay as they were. The 0.006 degrees requested next, about 674 m, are enough.
    m_world->SetOrigin(0.004, 0);
    m_world->UpdateOrigin();
    EXPECT_EQ(u->GetPhysicsObject()->GetLocalPosition(), before);
    EXPECT_DOUBLE_EQ(m_world->m_dOriginLon, 0);

    m_world->SetOrigin(0.006, 0);
    m_world->UpdateOrigin();
    EXPECT_DOUBLE_EQ(m_world->m_dOriginLon, 0.006);
    const RVector3 after = u->GetPhysicsObject()->GetLocalPosition();
    // Recentring changes the local coordinates, not the place: x drops by the 674 m the origin
    // moved east, z stays because the latitude did not change, and the unit's longitude is still
    // 0.01.
    EXPECT_NEAR(after.x, before.x - 0.006 * 112399.20382843481, 0.05);
    EXPECT_NEAR(after.z, before.z, 0.01);
    EXPECT_NEAR(u->GetPhysicsObject()->GetLongitude(false), 0.01, 1e-6);
    // The estimate must match a conversion of 0.01 degrees made after the move, to double
    // precision, where the local position is allowed 5 cm.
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
    // The text is compared without regard to case, so this removes the note added as "note" at 3,
    // -3. The two calls after it find nothing there, with or without a text, and must not take a
    // neighbour.
    m_world->RemoveMapNote(lon, lat, "NOTE");
    m_world->RemoveMapNote(lon, lat, "NOTE");
    m_world->RemoveMapNote(lon, lat, nullptr);
    const SMapNote* notes = m_world->GetMapNotes(count);
    EXPECT_EQ(count, 30);
    // The notes behind the removed one move up, so the note from longitude 4 now has index 3. With
    // 30 left, the next note goes to index 30, its text cut to 255 characters.
    EXPECT_EQ(notes[3].longitude, 4);
    std::string longText(300, 'x');
    m_world->AddMapNote(lon, lat, longText.c_str());
    notes = m_world->GetMapNotes(count);
    EXPECT_EQ(std::strlen(notes[30].text), 255u);
}

TEST_F(SWorldTest, LookupsFindGroupsByPackedIdAndSidesByAlignment)
{
    // A group id is packed a byte per level, lowest byte first: 0x0305 is child 3 of group 5. Only
    // the top group is added to the world, so the child must be found through its parent. An
    // unknown child, 0x0405, gives null and not the parent.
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

// Delayed entries queue by time; at the front an equal time goes first when
// its id is smaller, further back an equal time goes before the others of
// that time whatever the ids. Only what is due is offered.
TEST_F(SWorldTest, DelayedEntriesQueueByTimeAndTheFrontByIdToo)
{
    struct Entry
    {
        float time;
        int32_t id;
    };
    // Traced by id, the queue grows like this: 3; then 1, 3, as the smaller id wins at the front;
    // then 7, 1, 3; then 7, 2, 1, 3, as 2 is compared behind the front and goes before its equals;
    // then 9 at the end.
    const Entry entries[] = { { 5, 3 }, { 5, 1 }, { 3, 7 }, { 5, 2 }, { 8, 9 } };
    const int32_t order[] = { 7, 2, 1, 3, 9 };
    std::vector<SUnitGroup*> groups;
    // Groups and units have separate queues; feeding both the same entries checks that they order
    // them alike.
    for (const Entry& e : entries) {
        SUnitGroup* g = new SUnitGroup(1, "g", e.id, 1, false);
        g->SetDelayedEntryTime(e.time);
        m_world->InsertDelayedGroup(g);
        SUnit* u = MakeTestUnit(UNIT_CAT_VEHICLE, e.id);
        u->SetDelayedEntryTime(e.time);
        m_world->InsertDelayedUnit(u);
    }
    SUnitGroup* g = m_world->GetFirstDelayedGroup();
    SUnit* u = m_world->GetFirstDelayedUnit();
    for (int32_t id : order) {
        ASSERT_NE(g, nullptr);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(g->GetID(), id);
        EXPECT_EQ(u->GetID(), id);
        g = g->GetDelayedLink();
        u = u->GetDelayedLink();
    }
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(u, nullptr);

    // An entry due exactly now counts: the times 3, 5, 5 and 5 are offered, 8 is not. Null starts
    // the walk, and each result is passed back in to get the next.
    m_world->SetNow(5.0);
    int due = 0;
    for (SUnitGroup* d = m_world->GetNextDueGroup(nullptr); d; d = m_world->GetNextDueGroup(d))
        ++due;
    EXPECT_EQ(due, 4);
    SUnitGroup* seven = m_world->FindDelayedGroup(7);
    // Removal clears the link, so the group no longer leads into the queue, and leaves the
    // deletion to the caller. Id 7 is taken from the front and id 9 below from the end, the two
    // edges of the list.
    m_world->RemoveDelayedGroup(seven);
    EXPECT_EQ(seven->GetDelayedLink(), nullptr);
    EXPECT_EQ(m_world->GetFirstDelayedGroup()->GetID(), 2);
    delete seven;
    SUnit* nine = m_world->FindDelayedUnit(9);
    m_world->RemoveDelayedUnit(nine);
    EXPECT_EQ(m_world->FindDelayedUnit(9), nullptr);
    delete nine;
}

// Two ships are alongside when their hulls overlap, their headings differ by
// at most 10 degrees (taken plainly, so 359 and 1 are far apart) and their
// speeds by little; without drawn hulls nothing is alongside.
TEST_F(SWorldTest, ShipsAreAlongsideOnlyOnNearlyTheSameHeadingAndSpeed)
{
    struct Case
    {
        float headingA, headingB, speedB, gap;
        bool alongside;
    };
    const float deg = 3.14159265f / 180.0f;
    // Each refusal has one cause: headings 358 or 11 degrees apart, speeds 1.2 apart, or a gap of
    // 25 m against hulls that reach 2 * 11.36 = 22.72 m. Differences of exactly 10 degrees in
    // heading and 1 in speed still pass.
    const Case cases[] = {
        { 45.0f, 55.0f, 5.0f, 15.0f, true },
        { 359.0f, 1.0f, 5.0f, 15.0f, false },
        { 45.0f, 56.0f, 5.0f, 15.0f, false },
        { 20.0f, 20.0f, 6.2f, 15.0f, false },
        { 20.0f, 20.0f, 6.0f, 15.0f, true },
        { 20.0f, 20.0f, 5.0f, 25.0f, false },
    };
    // The drawn hulls are as large as the bodies' boxes (radius 11.36 m).
    RObject hullA(ROBJ_TRANSFORM), hullB(ROBJ_TRANSFORM);
    hullA.m_fRadius = hullB.m_fRadius = std::sqrt(5.0f * 5.0f + 2.0f * 2.0f + 10.0f * 10.0f);
    for (const Case& c : cases) {
        SUnit* a = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
        SUnit* b = MakeTestUnit(UNIT_CAT_VEHICLE, 2);
        SObject* ba = a->GetPhysicsObject();
        SObject* bb = b->GetPhysicsObject();
        // Small bodies: only the drawn hulls reach each other.
        ba->SetBoundingBox(-1, -1, -1, 1, 1, 1);
        // These boxes reach about 1.73 m from their centres, far less than half of the smallest
        // gap, so an overlap can only come from the hulls.
        bb->SetBoundingBox(-1, -1, -1, 1, 1, 1);
        ba->SetOrientation(RVector3(0, c.headingA * deg, 0));
        bb->SetOrientation(RVector3(0, c.headingB * deg, 0));
        bb->SetLocalPosition(RVector3(c.gap, 0, 0));
        // Both velocities point along z whatever the headings are, so a case can vary heading and
        // speed independently.
        ba->SetVelocity(RVector3(0, 0, 5.0f));
        bb->SetVelocity(RVector3(0, 0, c.speedB));
        // Asked before the hulls are attached, the answer must be no even for the pairs that match
        // in everything else.
        EXPECT_FALSE(m_world->IsAlongside(a, b));
        ba->SetRenderObject(&hullA);
        bb->SetRenderObject(&hullB);
        EXPECT_EQ(m_world->IsAlongside(a, b), c.alongside)
            << c.headingA << " " << c.headingB << " " << c.speedB;
        // The hulls are locals shared by all cases, so they are detached before the units that
        // point to them are deleted.
        ba->SetRenderObject(nullptr);
        bb->SetRenderObject(nullptr);
        delete a;
        delete b;
    }
}

// The player's unit gets the player's scale and the feature switches of the
// world; every other unit has every feature and the scale 1. Without a
// player's unit the first unit becomes it.
TEST_F(SWorldTest, FeatureSwitchesAndScaleApplyToThePlayerAlone)
{
    SUnitGroup* group = new SUnitGroup(1, "g", 1, 1, false);
    m_world->AddGroup(group);
    SUnit* first = MakeTestUnit(UNIT_CAT_VEHICLE, 1);
    SWorld::AssignUnitToGroup(first, group, 1, true);
    m_world->AddUnit(first);
    SUnit* other = MakeTestUnit(UNIT_CAT_VEHICLE, 2);
    m_world->AddUnit(other);
    m_world->m_fPlayerScale = 0.5f;
    m_world->m_nFlags = 0x20;
    EXPECT_EQ(m_world->GetPlayerUnit(), nullptr);
    // No player's unit exists yet, so even this unit has a feature that the world's flags lack.
    EXPECT_TRUE(m_world->IsFeatureEnabled(first, 0x8000));

    m_world->InitPlayerUnit();
    EXPECT_EQ(m_world->GetPlayerUnit(), first);
    EXPECT_EQ(m_world->GetLocalCommandGroup(), group);
    EXPECT_FLOAT_EQ(m_world->GetPlayerScale(first), 0.5f);
    EXPECT_FLOAT_EQ(m_world->GetPlayerScale(other), 1.0f);
    EXPECT_FALSE(m_world->IsFeatureEnabled(first, 0x8000));
    // One shared bit is enough: 0x8020 and the flags 0x20 have 0x20 in common, while 0x8000 has
    // nothing in common with them.
    EXPECT_TRUE(m_world->IsFeatureEnabled(first, 0x8020));
    EXPECT_TRUE(m_world->IsFeatureEnabled(other, 0x8000));
    EXPECT_TRUE(m_world->IsFeatureEnabled(nullptr, 0x8000));

    // Control moves rather than being added: the new unit becomes the player's and the former one
    // loses human control.
    SWorld::ApplyHumanControl(true, 2, other);
    EXPECT_EQ(m_world->GetPlayerUnit(), other);
    EXPECT_FALSE(first->IsHumanControlled());
}

// The free-object table keeps 256 objects in the first free slots; a full
// table keeps nothing. Prototypes are found by type and signed subtype.
TEST_F(SWorldTest, ObjectSlotsAndAmmunitionKeys)
{
    std::vector<SObjectBase*> objects;
    for (int i = 0; i < WORLD_OBJECT_MAX; ++i) {
        objects.push_back(new SObjectBase());
        m_world->AddObject(objects.back());
    }
    SObjectBase spare;
    // Unlike the unit and group tables, a full object table drops the newcomer without an error,
    // so a caller can only tell by looking it up.
    m_world->AddObject(&spare);
    EXPECT_EQ(m_world->FindObjectIndex(&spare), -1);
    m_world->RemoveObject(objects[7]);
    delete objects[7];
    m_world->AddObject(&spare);
    EXPECT_EQ(m_world->FindObjectIndex(&spare), 7);
    // The spare lives on the stack and the world deletes the objects it still holds, so it must be
    // out before the test ends.
    m_world->RemoveObject(&spare);
    // Slot 7 is empty again, yet a search for null must not report it as a match.
    EXPECT_EQ(m_world->FindObjectIndex(nullptr), -1);

    SProjectile* shell = new SProjectile(3, 2);
    SProjectile* torpedo = new SProjectile(6, -1);
    m_world->AddAmmoProto(shell);
    m_world->AddAmmoProto(nullptr);
    m_world->AddAmmoProto(torpedo);
    EXPECT_EQ(m_world->m_nAmmoProtoCnt, 2);
    EXPECT_EQ(m_world->FindAmmoProto((3u << 16) + 2u), shell);
    // The key is the type shifted left by 16 plus the signed subtype, so -1 borrows from the type:
    // 0x60000 - 1 = 0x5FFFF. Masking the subtype to 16 bits would give 0x6FFFF, which must find
    // nothing.
    EXPECT_EQ(m_world->FindAmmoProto((6u << 16) - 1u), torpedo);
    EXPECT_EQ(m_world->FindAmmoProto((6u << 16) + 0xFFFFu), nullptr);
}

namespace {

// Classes that count how many of them are alive.
struct CountingUnit : SUnit
{
    // The count goes up in the constructor and down in the destructor, so it also drops when the
    // world deletes the unit through a base pointer. The other counting classes work the same way.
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
    // This unit ends up in both the unit table and a group, as does unit 3 in the child group, so
    // the world must release each of them once and not once per holder.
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
    // RegisterUnit takes the address of an SUnit pointer, and a CountingUnit** does not convert to
    // SUnit**, hence the extra variable.
    SUnit* ptr = later;
    m_world->RegisterUnit(&ptr);
    SUnitGroup* delayed = new SUnitGroup(1, "d", 2, 1, true);
    delayed->SetDelayedEntryTime(50.0f);
    // Unit 5 is never added to the world itself; only the delayed group leads to it.
    delayed->AddUnit(new CountingUnit(5), false);
    m_world->RegisterGroup(delayed, nullptr);

    m_world->AddObject(new CountingObject());
    m_world->AddAmmoProto(new CountingProto());
    // Both prototypes have type 6 and subtype 1, so the second shares the key of the first and
    // must be released all the same.
    m_world->AddAmmoProto(new CountingProto());
    m_world->AddBase(new CountingBase());
    m_world->m_aAlignedPlots[1] = new SPlot(nullptr);
    m_world->m_aAlignedSystems[1] = new SPlot(nullptr);
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
    // The event is never delivered, so its payload is still queued when the world goes.
    e.m_pPayload = SWorldEvent::NewPayload(32);
    m_world->PostEvent(e);

    // All five units must be alive here, or the zero below could come from a unit lost earlier.
    EXPECT_EQ(CountingUnit::live, 5);
    delete m_world;
    // The fixture's TearDown still runs after this, so it must not be left with a pointer to the
    // deleted world.
    m_world = nullptr;
    EXPECT_EQ(CountingUnit::live, 0);
    EXPECT_EQ(CountingProto::live, 0);
    EXPECT_EQ(CountingObject::live, 0);
    EXPECT_EQ(CountingBase::live, 0);
    EXPECT_EQ(g_pWorld, nullptr);
}
