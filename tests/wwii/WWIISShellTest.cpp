// A gun's rounds in flight: tracers, burst times, hits on the segment flown,
// the fall of shot at sea and on land, who hears it, and the saved round.
#include "support/GunFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SIntercept.h"
#include "systems/SWeaponDirector.h"
#include "world/SWorldEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
// Elevations are written in degrees here and multiplied by this, since std::cos and DriveElevation
// take radians.
constexpr float kDeg = kPi / 180.0f;

class ShellTest : public kvtest::GunFixture
{
protected:
    // Steps until the round is finished or the time runs out; the steps.
    int Fly(WWIISWeaponTurret* w, WWIISShell* s, float seconds)
    {
        // Stops on either condition, so a round that never ends also returns a count; callers
        // check IsFinished() afterwards to tell the two apart.
        int n = 0;
        while (!s->IsFinished() && n * STEP < seconds) {
            Step(w);
            ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(ShellTest, EveryFifthRoundOfAnAntiAircraftMountIsATracerThatLivesFiveSeconds)
{
    WWIISWeaponTurret* w = Mount(GUN_CLASS_ANTIAIRCRAFT, 1, Shell(2));
    w->DriveElevation(45.0f * kDeg);
    std::vector<WWIISShell*> rounds;
    for (int i = 0; i < 10; ++i)
        rounds.push_back(Fire(w));
    // With i counting from 0, the tracers are indices 4 and 9, the fifth and tenth rounds; the
    // checks below rely on those two.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rounds[(size_t)i]->IsTracer(), (i + 1) % 5 == 0) << "round " << i + 1;
    // The others end in their first step without effect; the tracers fly
    // on until the first step after 5 s, and their end is world event 20.
    Step(w);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rounds[(size_t)i]->IsFinished(), !rounds[(size_t)i]->IsTracer()) << "round " << i + 1;
    m_world->DispatchEvents();
    // These 48 steps and the one above make 49, with the tracers still flying. Three more follow
    // below, so their end has to fall in step 50, 51 or 52.
    for (int n = 1; n < 49; ++n)
        Step(w);
    EXPECT_FALSE(rounds[4]->IsFinished());
    EXPECT_TRUE(Events().empty());
    for (int n = 0; n < 3; ++n)
        Step(w);
    EXPECT_TRUE(rounds[4]->IsFinished());
    EXPECT_TRUE(rounds[9]->IsFinished());
    // One event for each of the two tracers; the eight plain rounds leave none.
    EXPECT_EQ(Events(), std::vector<uint32_t>({ WORLD_EVENT_TURRET_NOTICE, WORLD_EVENT_TURRET_NOTICE }));
    EXPECT_EQ(w->m_uHitCount, 0);
}

TEST_F(ShellTest, StarAndAntiAircraftShellsBurstAtTheirTime)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        bool directed;
        float elevation; // degrees
        // Star shells on own laying divide 500 m by the climb rate: at 30 degrees 500 * sin 30 =
        // 250 m/s, so 2 s. Level or downward the rate is held at 1 m/s, so 500 s. On a director,
        // 3000 m over 500 * cos 30 = 433 m/s gives about 6.93 s, and straight up the 1 m/s floor
        // gives 3000 s.
        float burst; // seconds
    };
    // 500 m/s; a director's solution 3000 m away, at rest.
    const Case cases[] = {
        { "star shell, own laying: fuse altitude over climb", 5, false, 30.0f, 500.0f / 250.0f },
        { "star shell fired level climbs at least 1 m/s", 5, false, 0.0f, 500.0f },
        { "star shell fired downward too", 5, false, -10.0f, 500.0f },
        { "star shell on a director: range over ground speed", 5, true, 30.0f,
            3000.0f / (500.0f * std::cos(30.0f * kDeg)) },
        { "anti-aircraft shell on a director: the closing time", 2, true, 30.0f,
            3000.0f / (500.0f * std::cos(30.0f * kDeg)) },
        { "anti-aircraft shell fired straight up: at least 1 m/s", 2, true, 90.0f, 3000.0f },
    };
    for (const Case& c : cases) {
        WWIISWeaponTurret* w = Mount(GUN_CLASS_MAIN, 1, Shell(c.type));
        w->DriveElevation(c.elevation * kDeg);
        // The solution has to be in place before Fire(), because the burst time is read from the
        // hit list straight after it, without a step in between.
        if (c.directed) {
            w->SetFlags(WEAPON_FLAG_DIRECTED);
            w->m_fTgtRange = 3000.0f;
            w->m_fTgtSpeed = 0.0f;
        }
        WWIISShell* s = Fire(w);
        ASSERT_NE(s->GetHitList(), nullptr) << c.what;
        EXPECT_EQ(s->GetHitList()->m_pNext, nullptr) << c.what;
        // A timed burst is a single entry without a unit, unlike the entry for a ship in the path,
        // which names its target.
        EXPECT_EQ(s->GetHitList()->m_pUnit, nullptr) << c.what;
        // The tolerance is a thousandth of the expected time, as the cases run from 2 s to 3000 s:
        // 2 ms for the shortest, 3 s for the longest.
        EXPECT_NEAR(s->GetHitList()->m_fTime, c.burst, c.burst * 1e-3f) << c.what;
    }
}

TEST_F(ShellTest, AStarShellBurstsWithItsReportAndAnAntiAircraftShellHitsWhatItsBurstTouches)
{
    WWIISWeaponTurret* star = Mount(GUN_CLASS_MAIN, 1, Shell(5));
    star->DriveElevation(30.0f * kDeg);
    WWIISShell* s = Fire(star);
    m_world->DispatchEvents();
    const int steps = Fly(star, s, 10.0f);
    EXPECT_TRUE(s->IsFinished());
    // The burst may come up to two steps before its time, so the count is allowed to be off by two
    // and a half steps.
    EXPECT_NEAR(steps * STEP, 2.0f, 2.5f * STEP);
    EXPECT_EQ(star->m_uHitCount, 0);

    // An aircraft where the anti-aircraft shell bursts after 2 s.
    WWIISWeaponTurret* aa = Mount(GUN_CLASS_SECONDARY, 1, Shell(2));
    aa->DriveElevation(30.0f * kDeg);
    aa->SetFlags(WEAPON_FLAG_DIRECTED);
    const float run = 500.0f * std::cos(30.0f * kDeg);
    // The target is at rest, so the closing speed is the shell's own ground speed, and a range of
    // twice that speed gives a burst after 2 s.
    aa->m_fTgtRange = 2.0f * run;
    WWIISShell* burst = Fire(aa);
    // It bursts in the first step that brings its time within two steps.
    const float burstTime = burst->GetHitList()->m_fTime;
    int k = 1;
    // Finds the smallest k that meets the condition. It uses the time in the hit list, not a plain
    // 2.0, so that rounding in the shell's own figure carries over to the aircraft's position.
    while (!(burstTime - (float)k * STEP < 2.0f * STEP))
        ++k;
    const float t = (float)k * STEP;
    const float x = run * t;
    // 250 m/s is the climb, 500 * sin 30. The plus sign counts on g_fGravity being negative.
    const float y = 250.0f * t + 0.5f * g_fGravity * t * t;
    // Placed only after the shot, so the hit list read above cannot have named it. The range goes
    // into z, the axis the gun fires along.
    SUnit* plane = Ship(7, RVector3(0, y, x), UNIT_CAT_AIRCRAFT);
    plane->GetPhysicsObject()->SetRadius(30.0f);
    Fly(aa, burst, 10.0f);
    EXPECT_TRUE(burst->IsFinished());
    EXPECT_EQ(aa->m_uHitCount, 1);
    EXPECT_GT(plane->m_fDamage, 0.0f);
}

TEST_F(ShellTest, ARoundHitsTheShipOnItsPathUnlessTheHullIsUnderWater)
{
    struct Case
    {
        const char* what;
        float depth;
        bool hit;
    };
    const Case cases[] = { { "afloat", 0.0f, true }, { "submerged", -30.0f, false } };
    int id = 10;
    for (const Case& c : cases) {
        SUnit* target = Ship(id++, RVector3(0, c.depth, 2000));
        WWIISWeaponTurret* w = Mount(GUN_CLASS_MAIN, 1, Shell(3));
        float train, elevation, time;
        ASSERT_TRUE(
            SolveBallisticIntercept(2000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 500.0f, &train, &elevation, &time));
        w->DriveElevation(elevation);
        WWIISShell* s = Fire(w);
        ASSERT_NE(s->GetHitList(), nullptr);
        // The submerged ship is listed too: firing picks it by its path, and whether the hull can
        // be hit is settled only when the round gets there.
        EXPECT_EQ(s->GetHitList()->m_pUnit, target) << c.what;
        // 2000 m at 500 m/s takes about 4 s, so 20 s leaves ample room.
        Fly(w, s, 20.0f);
        EXPECT_TRUE(s->IsFinished()) << c.what;
        EXPECT_EQ(w->m_uHitCount, c.hit ? 1 : 0) << c.what;
        EXPECT_EQ(target->m_fDamage > 0.0f, c.hit) << c.what;
        // A ship left behind would stand in the path of the next case's round, and the afloat one
        // would take the hit meant to miss.
        m_world->RemoveUnit(target);
        delete target;
    }
}

TEST_F(ShellTest, AShellThatComesDownIsHeardWithin750MetresAndOnLandHitsWhatStandsWithin10)
{
    struct Case
    {
        const char* what;
        float ground;
        bool landBlast;
    };
    const Case cases[] = { { "at sea", -5000.0f, false }, { "on land", 2.0f, true } };
    int id = 20;
    for (const Case& c : cases) {
        // Fired straight down from the sea surface: it comes down where it
        // was fired, at the first step.
        WWIISShell* round = Shell(3);
        round->GetBody()->SetGroundElevation(c.ground);
        WWIISWeaponTurret* w = Mount(GUN_CLASS_MAIN, 1, round);
        w->DriveElevation(-90.0f * kDeg);
        WWIISShell* s = Fire(w);
        // 749.5 m hears the shell and 750 m does not, so the limit itself is outside.
        auto* inside = static_cast<kvtest::ListeningUnit*>(Ship(id++, RVector3(749.5f, 0, 0)));
        auto* edge = static_cast<kvtest::ListeningUnit*>(Ship(id++, RVector3(750.0f, 0, 0)));
        SUnit* near = Ship(id++, RVector3(0, 0, 0), UNIT_CAT_PERSONNEL);
        near->GetPhysicsObject()->SetRadius(1.0f);
        near->GetPhysicsObject()->ClearFlags(OBJ_FLAG_BOX);
        // 8 m from the impact on land at height 2, and about 8.2 m from the one at sea level. Both
        // are within 10 m, so only the kind of surface decides the damage.
        near->GetPhysicsObject()->SetLocalPosition(RVector3(8.0f, 2.0f, 0.0f));
        auto* shooter = static_cast<kvtest::ListeningUnit*>(m_ship);
        // The ship is shared by both cases and may have had messages from the shot, so the list is
        // emptied before the step under test.
        shooter->m_messages.clear();
        Step(w);
        EXPECT_TRUE(s->IsFinished()) << c.what;
        EXPECT_NEAR(s->GetBody()->GetLocalPosition().y, std::max(c.ground, 0.0f), 1e-4f) << c.what;
        ASSERT_EQ(inside->m_messages, std::vector<uint32_t>({ 1005019u })) << c.what;
        EXPECT_EQ(inside->m_lastRecord, std::vector<int32_t>({ 3, 0, -1, 0, 0 })) << c.what;
        EXPECT_TRUE(edge->m_messages.empty()) << c.what;
        // The shooter may receive other messages in this step, so only this one is ruled out
        // instead of expecting an empty list.
        for (uint32_t m : shooter->m_messages)
            EXPECT_NE(m, 1005019u) << c.what;
        EXPECT_EQ(near->m_fDamage > 0.0f, c.landBlast) << c.what;
        for (SUnit* u : { (SUnit*)inside, (SUnit*)edge, near }) {
            m_world->RemoveUnit(u);
            delete u;
        }
    }
}

TEST_F(ShellTest, ASavedRoundKeepsItsChancesInWholeTwoHundredFiftyFifths)
{
    WWIISShell* s = Shell(3);
    s->m_fShortSurfaceHitProbability = 0.8f;
    // 0.3 * 255 = 76.5 is stored as 77, which shows rounding instead of truncation, and comes back
    // as 77 / 255, about 0.302. 0.8 gives exactly 204 and survives unchanged.
    s->m_fLongSurfaceHitProbability = 0.3f;
    s->m_fFuseAltitude = 350.0f;
    s->m_fFullDamage = 4.0f;
    s->m_fReducedDamage = 2.0f;
    s->m_nShellClass = 6;
    PFile out(m_folder.Path(), "round.bin");
    out.Create();
    ASSERT_TRUE(out.Open(FILE_PERM_READWRITE));
    const int n = s->Store(&out);
    out.Close();
    const std::vector<uint8_t> bytes = m_folder.ReadBytes("round.bin");
    ASSERT_EQ((int)bytes.size(), n);
    // The four chance bytes and the size word close the block.
    const size_t chances = bytes.size() - 4 - 1 - 12 - 4;
    // The first chance byte lies 21 bytes before the end, so a field added behind the chances
    // moves it and this offset has to follow.
    EXPECT_EQ(bytes[chances], 204);
    EXPECT_EQ(bytes[chances + 1], 77);
    // The size word is stored high byte first and counts itself: a block of 300 bytes would end in
    // 0, 0, 1, 44.
    const uint32_t size = (uint32_t)bytes[n - 4] << 24 | (uint32_t)bytes[n - 3] << 16
        | (uint32_t)bytes[n - 2] << 8 | bytes[n - 1];
    EXPECT_EQ(size, (uint32_t)n);

    // Made for its type, as the world's factory makes one for the type word
    // in front of the block.
    WWIISShell back;
    back.m_uType = s->GetType();
    {
        PFile in(m_folder.Path(), "round.bin");
        ASSERT_TRUE(in.Open(FILE_PERM_READ));
        // Declared after the file, so it is destroyed before the file it refers to.
        UStateReadScope scope(&in);
        EXPECT_EQ(back.Load(&in), n);
        EXPECT_FALSE(scope.Failed());
    }
    EXPECT_FLOAT_EQ(back.m_fShortSurfaceHitProbability, 0.8f);
    EXPECT_FLOAT_EQ(back.m_fLongSurfaceHitProbability, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(back.m_fFuseAltitude, 350.0f);
    EXPECT_EQ(back.m_nShellClass, 6);
    ASSERT_NE(back.GetShellBody(), nullptr);
    // The loaded body has to point to the round that was loaded, not to the one that was saved.
    EXPECT_EQ(back.GetShellBody()->m_pOwner, &back);

    // A block that ends early or whose size word is wrong is refused.
    for (size_t cut : { bytes.size() - 1, bytes.size() / 2 }) {
        // The first cut loses only the last byte of the size word; the second ends halfway through
        // the block.
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + (long)cut);
        m_folder.Write("bad.bin", damaged);
        PFile in(m_folder.Path(), "bad.bin");
        ASSERT_TRUE(in.Open(FILE_PERM_READ));
        UStateReadScope scope(&in);
        WWIISShell refused;
        EXPECT_EQ(refused.Load(&in), -1);
        EXPECT_TRUE(scope.Failed());
    }
}
