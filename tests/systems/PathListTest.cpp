// What a launched projectile's path passes: units within the aim allowing for
// their size, land bases a ballistic path reaches, the descent at the end.
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/RVector3.h"
#include "systems/SIntercept.h"
#include "systems/SPathList.h"
#include "world/SBase.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const float c_fDeg = 3.14159265f / 180.0f;

class PathListTest : public kvtest::WorldFixture
{
protected:
    SUnit* Place(uint32_t category, int32_t id, const RVector3& at, float radius = 10.0f,
        const RVector3& velocity = RVector3())
    {
        SUnit* u = MakeTestUnit(category, id);
        SObject* body = u->GetPhysicsObject();
        body->SetRadius(radius);
        body->SetLocalPosition(at);
        body->UpdateWorldPosition();
        body->SetVelocity(velocity);
        m_world->AddUnit(u);
        return u;
    }
    SGeoPosition At(const RVector3& local)
    {
        SGeoPosition g;
        g.SetLocal(local.x, local.y, local.z);
        return g;
    }
    std::vector<SHitEntry> Walk(SHitEntry* head)
    {
        std::vector<SHitEntry> out;
        for (SHitEntry* e = head; e; e = e->m_pNext)
            out.push_back(*e);
        DeleteHitList(head);
        return out;
    }
    // The elevation that carries a 500 m/s shell from the sea to a point at
    // rest that far away.
    static float Elevation(float range)
    {
        float train, elevation, time;
        EXPECT_TRUE(
            SolveBallisticIntercept(range, 0.0f, 0.0f, 0.0f, 0.0f, 500.0f, &train, &elevation, &time));
        return elevation;
    }
};

} // namespace

TEST_F(PathListTest, ABallisticPathListsWhatItPassesInTimeOrderAndEndsWithItsDescent)
{
    SUnit* gun = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    SUnit* near = Place(UNIT_CAT_SHIP, 2, RVector3(0, 0, 3000), 60.0f);
    SUnit* far = Place(UNIT_CAT_SHIP, 3, RVector3(0, 0, 6000), 60.0f);
    // Left out: a ship well off the line, a torpedo on it, one beyond the
    // fall of shot.
    Place(UNIT_CAT_SHIP, 4, RVector3(3000, 0, 3000), 60.0f);
    Place(UNIT_CAT_ORDNANCE, 5, RVector3(0, 0, 3000), 60.0f);
    Place(UNIT_CAT_SHIP, 6, RVector3(0, 0, 15000), 60.0f);
    // Aimed at the far ship, the shell passes high over the near one only
    // when the near one stands in the elevation band; a shot laid on the
    // near ship lists it first.
    const float elevation = Elevation(3000.0f);
    const std::vector<SHitEntry> list
        = Walk(ListUnitsOnPath(0.035f, At(RVector3()), 0.0f, elevation, 500.0f, true, gun, 1e10f));
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front().m_pUnit, near);
    EXPECT_NEAR(list.front().m_fTime, 3000.0f / (500.0f * std::cos(elevation)), 0.1f);
    for (const SHitEntry& e : list)
        EXPECT_NE(e.m_pUnit, far) << "the low shot comes down before the far ship";
    EXPECT_EQ(list.back().m_pUnit, nullptr);
    EXPECT_EQ(list.back().m_pObject, nullptr);
    EXPECT_NEAR(list.back().m_fTime, TraceTrajectory(RVector3(), 0.0f, elevation, 500.0f), 1e-3f);
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].m_fTime, list[i].m_fTime);
    // The time limit closes the list early, and what lies beyond it goes.
    const std::vector<SHitEntry> cut
        = Walk(ListUnitsOnPath(0.035f, At(RVector3()), 0.0f, elevation, 500.0f, true, gun, 2.0f));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_FLOAT_EQ(cut[0].m_fTime, 2.0f);
}

TEST_F(PathListTest, TheSizeOfAUnitWidensTheAim)
{
    SUnit* gun = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    struct Case
    {
        const char* what;
        float radius;
        float headingOff; // degrees off the bearing of the target
        float rangeOff; // metres the shot falls short
        bool listed;
    };
    // 4 km away, the tolerance of 0.035 rad is some 140 m across.
    const Case cases[] = {
        { "laid on", 5.0f, 0.0f, 0.0f, true },
        { "a small boat 4 degrees off", 5.0f, 4.0f, 0.0f, false },
        { "a long ship 4 degrees off", 250.0f, 4.0f, 0.0f, true },
        { "a small boat, 600 m short", 5.0f, 0.0f, 600.0f, false },
        { "a long ship, 600 m short", 400.0f, 0.0f, 600.0f, true },
    };
    int id = 10;
    for (const Case& c : cases) {
        SUnit* target = Place(UNIT_CAT_SHIP, id++, RVector3(0, 0, 4000), c.radius);
        const std::vector<SHitEntry> list = Walk(ListUnitsOnPath(0.035f, At(RVector3()),
            c.headingOff * c_fDeg, Elevation(4000.0f - c.rangeOff), 500.0f, true, gun, 1e10f));
        bool found = false;
        for (const SHitEntry& e : list)
            found = found || e.m_pUnit == target;
        EXPECT_EQ(found, c.listed) << c.what;
        m_world->RemoveUnit(target);
        delete target;
    }
}

TEST_F(PathListTest, AStraightPathListsUnitsAtTheirMeetingTimeWithoutADescent)
{
    SUnit* launcher = Place(UNIT_CAT_AIRCRAFT, 1, RVector3(0, 500, 0));
    // Dead ahead and level, 1000 m away and coming on at 100 m/s: met after
    // 1000 / (300 + 100) s. Another above the path is not.
    SUnit* ahead = Place(UNIT_CAT_AIRCRAFT, 2, RVector3(0, 500, 1000), 10.0f, RVector3(0, 0, -100));
    Place(UNIT_CAT_AIRCRAFT, 3, RVector3(0, 900, 1000), 10.0f);
    const std::vector<SHitEntry> list
        = Walk(ListUnitsOnPath(0.035f, At(RVector3(0, 500, 0)), 0.0f, 0.0f, 300.0f, false, launcher, 1e10f));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_pUnit, ahead);
    EXPECT_NEAR(list[0].m_fTime, 2.5f, 0.01f);
}

TEST_F(PathListTest, ALandBaseIsListedWhenTheBallisticPathReachesIt)
{
    SUnit* gun = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    SBase* base = new SBase();
    base->m_pObject = new SObjectBase(1e6f, 400.0f);
    base->m_pObject->SetLocalPosition(RVector3(0, 0, 3000));
    m_world->AddBase(base);
    const std::vector<SHitEntry> on
        = Walk(ListUnitsOnPath(0.035f, At(RVector3()), 0.0f, Elevation(3000.0f), 500.0f, true, gun, 1e10f));
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].m_pObject, base->m_pObject);
    const std::vector<SHitEntry> off = Walk(ListUnitsOnPath(
        0.035f, At(RVector3()), 30.0f * c_fDeg, Elevation(3000.0f), 500.0f, true, gun, 1e10f));
    EXPECT_EQ(off.size(), 1u);
    // A straight path lists no land base.
    EXPECT_TRUE(Walk(ListUnitsOnPath(0.035f, At(RVector3()), 0.0f, 0.0f, 500.0f, false, gun, 1e10f)).empty());
    m_world->RemoveBase(base);
    delete base;
}
