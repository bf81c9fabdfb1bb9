// Depth charges: the racks and throwers that fire them, the flight to the
// sea and down to the fuse depth, the blast among the units, the records a
// peer's copy is made from and the saved blocks.
#include "support/MapProfile.h"
#include "support/StateBlockFiles.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "systems/SDepthChargeObject.h"
#include "systems/SSensorSonar.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;

// Each test gets a world at time 100 with one ship, id 1, at the origin, and one prototype charge.
// Tests add weapons with AddWeapon, let a charge go with Fire and step it with Run. Stations hold
// a pointer to the shared prototype, so a change to its body must be made before Fire to show in
// the charge.
class DepthChargeTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it work on the fixture's world.
        WorldFixture::SetUp();
        m_world->m_nFlags |= 0x10;
        m_world->SetNow(100.0);
        m_ship = AddUnit(UNIT_CAT_SHIP, 1, 0.0f, 0.0f, 0.0f);
        m_ship->GetPhysicsObject()->SetBoundingBox(-5, -4, -45, 5, 8, 45);
        m_proto = new WWIISDepthCharge(
            9, 2, "Mk 9", "Mk 9", new SDepthChargeObject(154.0f, 6.0f), 26.0f, 69.0f, 3.0f);
        // No test deletes the prototype; the loaded stations point at it for the whole test.
        m_world->AddAmmoProto(m_proto);
    }
    SUnit* AddUnit(uint32_t category, int32_t id, float x, float y, float z)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", id);
        // The hull is 8 m wide and 60 m long along z, centred on the given point. Distances to a
        // unit are therefore up to 4 m shorter abeam than its x suggests.
        u->GetPhysicsObject()->SetBoundingBox(-4, -3, -30, 4, 3, 30);
        u->GetPhysicsObject()->SetLocalPosition(RVector3(x, y, z));
        m_world->AddUnit(u);
        return u;
    }
    // A weapon of the ship with loaded stations, mounted at (x, z).
    WWIISWeaponDepthCharge* AddWeapon(SUnit* unit, int stations, int rounds, float x = 0.0f, float z = -40.0f)
    {
        WWIISWeaponDepthCharge* w = new WWIISWeaponDepthCharge(unit);
        // The station count is set before the calls below because this helper never sizes
        // m_aGunStateCells itself: the loop fills only the cells it finds.
        w->m_nNumGuns = stations;
        w->AttachToNode(nullptr);
        w->AddAmmoInfo(m_proto, 1);
        for (SGunStateCell& g : w->m_aGunStateCells) {
            g.m_nRounds = rounds;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = m_proto;
            g.m_uAmmoId = m_proto->GetKey();
        }
        // Kept equal to the number of cells loaded by hand above.
        w->m_nReadyGuns = stations;
        w->m_fFiringRate = 1.0f;
        // A new weapon draws an elevation error of up to 0.25 at random. With 0 the flights can be
        // checked against exact figures.
        w->m_fElevationError = 0.0f;
        w->GetSubObject()->SetLocalPosition(RVector3(x, 0.0f, z));
        unit->AddSystem(w);
        return w;
    }
    // The charge that the weapon fired last.
    WWIISDepthCharge* Fire(WWIISWeaponDepthCharge* w)
    {
        // FireSalvo gives the order and the update of zero length carries it out, so the charge
        // leaves without the world's clock moving. The result is null if nothing was fired, which
        // is why callers assert it before use.
        w->FireSalvo(1, 0.0f);
        w->Update(0.0f);
        return dynamic_cast<WWIISDepthCharge*>(w->GetLastProjectile());
    }
    // Steps the world's clock and the charge until it is done or the time is up.
    void Run(WWIISDepthCharge* charge, float seconds)
    {
        // The clock moves before the charge is updated, so the charge sees the new time. The time
        // run is rounded up to whole steps and can pass the limit by almost one step. Only this
        // charge is updated, neither its weapon nor the other units.
        const float step = m_world->GetTimeStep();
        for (float t = 0.0f; t < seconds && !charge->IsFinished(); t += step) {
            m_world->SetNow(m_world->GetTime() + step);
            charge->OnUpdate();
        }
    }
    std::vector<SWorldEvent*> Events(uint32_t kind) const
    {
        std::vector<SWorldEvent*> found;
        // The events are returned in list order as pointers to the world's own entries, not as
        // copies.
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            if (e->m_nKind == kind)
                found.push_back(e);
        return found;
    }

    SUnit* m_ship = nullptr;
    WWIISDepthCharge* m_proto = nullptr;
};

// ---- The weapon ---------------------------------------------------------------

TEST_F(DepthChargeTest, TheDefinitionMakesARackOrAThrowerPointedWhereTheUnitFileSays)
{
    struct Case
    {
        const char* type;
        const char* orientation;
        int32_t kind;
        float train;
    };
    // The type is matched in any letter case. A missing type makes a rack, but an unknown one such
    // as "Racks" makes a thrower. The orientation is in degrees and is folded into half a turn
    // either way, so 270 becomes minus a quarter turn; without one the mount points astern.
    const Case cases[] = {
        { "Rack", nullptr, DEPTH_CHARGE_CLASS_RACK, c_fPi },
        { "RACK", "90", DEPTH_CHARGE_CLASS_RACK, c_fPi * 0.5f },
        { "Thrower", "270", DEPTH_CHARGE_CLASS_THROWER, -c_fPi * 0.5f },
        { "Racks", nullptr, DEPTH_CHARGE_CLASS_THROWER, c_fPi },
        { nullptr, nullptr, DEPTH_CHARGE_CLASS_RACK, c_fPi },
    };
    for (const Case& c : cases) {
        // The maps are built anew for each case, so a null in the table leaves the key out
        // altogether instead of storing an empty value.
        std::map<std::string, std::string> unit,
            system { { "WEAPON/Range", "69" }, { "WEAPON/FiringRate", "0.2" } };
        if (c.type)
            system["WEAPON/Type"] = c.type;
        if (c.orientation)
            unit["WEAPON6/Orientation"] = c.orientation;
        kvtest::MapProfile unitFile(unit), systemFile(system);
        WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 2, 1);
        // Set to the same 0.2 as in the file. The 0.4 expected below is 0.2 for each of the two
        // stations, so the load has to multiply by the station count.
        w->m_fFiringRate = 0.2f;
        ASSERT_TRUE(w->LoadDefinition(&unitFile, "WEAPON6", &systemFile));
        w->UpdateMount();
        const std::string what
            = std::string(c.type ? c.type : "(none)") + " " + (c.orientation ? c.orientation : "");
        EXPECT_EQ(c.kind, w->m_nGunClass) << what;
        EXPECT_EQ(c.kind, w->GetDirectorNumber()) << what;
        EXPECT_NEAR(c.train, w->GetTrain(), 1e-5f) << what;
        EXPECT_FLOAT_EQ(0.0f, w->m_fTrainHalfArc) << what;
        EXPECT_FLOAT_EQ(69.0f, w->m_fRange) << what;
        // Each station fires at the rate of the file.
        EXPECT_FLOAT_EQ(0.4f, w->m_fFiringRate) << what;
        EXPECT_TRUE(w->CanFire(-1)) << what;
    }
}

TEST_F(DepthChargeTest, ANewWeaponHasItsDefaultsAndAnErrorOfItsOwn)
{
    // A fixed seed makes the two draws the same on every run, so the check that they differ cannot
    // fail by chance.
    SeedRandom(7);
    WWIISWeaponDepthCharge a(m_ship), b(m_ship);
    for (const WWIISWeaponDepthCharge* w : { &a, &b }) {
        EXPECT_FLOAT_EQ(10.0f, w->m_fRange);
        EXPECT_FLOAT_EQ(50.0f, w->m_fDepthSetting);
        EXPECT_FLOAT_EQ(50.0f, w->m_fThrowSetting);
        EXPECT_NEAR(c_fPi, w->GetTrain(), 1e-6f);
        // An eighth of a turn, 45 degrees: a cast without error starts with equal speeds up and
        // outward.
        EXPECT_FLOAT_EQ(c_fPi * 0.25f, w->m_fElevationCentre);
        EXPECT_LE(std::fabs(w->m_fElevationError), 0.25f);
        EXPECT_LE(std::fabs(w->m_fTraversalError), 0.05f);
    }
    EXPECT_NE(a.m_fElevationError, b.m_fElevationError);
    // On an aircraft the stations let go four a second each.
    SUnit* plane = AddUnit(UNIT_CAT_AIRCRAFT, 5, 0, 500, 0);
    // AddWeapon sets a rate of 1 and the profile is empty, so the 16 expected below comes from the
    // aircraft's own default: 4 stations at 4 a second.
    WWIISWeaponDepthCharge* bay = AddWeapon(plane, 4, 1);
    kvtest::MapProfile none(std::map<std::string, std::string> {});
    bay->LoadDefinition(&none, "WEAPON1", &none);
    EXPECT_FLOAT_EQ(16.0f, bay->m_fFiringRate);
}

TEST_F(DepthChargeTest, AttackSettingsKeepToTheShallowestSetting)
{
    SUnit* plane = AddUnit(UNIT_CAT_AIRCRAFT, 5, 0, 500, 0);
    struct Case
    {
        SUnit* unit;
        float depth;
        float expected;
    };
    // The shallowest setting is 16.67 m for a ship and 1 m for an aircraft; a depth at the limit
    // is kept and a lesser one raised to it. NAN needs its own row because every ordered
    // comparison with it is false, so a plain "less than" test would let it through.
    const Case cases[] = {
        { m_ship, 10.0f, 16.67f },
        { m_ship, 16.67f, 16.67f },
        { m_ship, 30.0f, 30.0f },
        { m_ship, NAN, 16.67f },
        { plane, 0.5f, 1.0f },
        { plane, 1.0f, 1.0f },
        { plane, 10.0f, 10.0f },
    };
    for (const Case& c : cases) {
        WWIISWeaponDepthCharge* w = AddWeapon(c.unit, 1, 1);
        w->SetAttackSettings(c.depth, 57.0f);
        EXPECT_FLOAT_EQ(c.expected, w->m_fDepthSetting) << c.depth;
        // The throw setting has no such limit at this value and is stored as given.
        EXPECT_FLOAT_EQ(57.0f, w->m_fThrowSetting);
    }
}

TEST_F(DepthChargeTest, AFireOrderWithAnIntervalEmptiesTheStationsOneChargeAnInterval)
{
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 2, 3);
    // Station -1 addresses all the stations. With an interval, each takes its full load of 3 as
    // its burst, which makes 6 charges in all.
    w->FireSalvo(-1, 2.0f);
    for (const SGunStateCell& g : w->m_aGunStateCells)
        EXPECT_EQ(3, g.m_nBurstCount);
    int fired = 0;
    // 40 steps of 0.5 s make 20 s. Six charges 2 s apart need about 10 s, so the count has settled
    // by the end. The clock and the weapon's update move by the same amount.
    for (int s = 0; s < 40; ++s) {
        m_world->SetNow(m_world->GetTime() + 0.5);
        w->Update(0.5f);
        fired = w->m_uShotsFired;
    }
    EXPECT_EQ(6, fired);
    // Without an interval each station lets one go.
    WWIISWeaponDepthCharge* once = AddWeapon(m_ship, 2, 3);
    once->FireSalvo(-1, 0.0f);
    for (int s = 0; s < 40; ++s) {
        m_world->SetNow(m_world->GetTime() + 0.5);
        once->Update(0.5f);
    }
    // Four of the six charges stay loaded, although the 20 s would be enough to drop them.
    EXPECT_EQ(2, once->m_uShotsFired);
}

// ---- The flight ------------------------------------------------------------------

TEST_F(DepthChargeTest, AThrowerCastsItsChargeAHundredMetres)
{
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1, 5.0f, 0.0f);
    // Moved to the origin so that the charge's x is the distance thrown.
    w->GetSubObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
    using Values = std::map<std::string, std::string>;
    kvtest::MapProfile unit(Values { { "W/Orientation", "90" } }),
        system(Values { { "WEAPON/Type", "Thrower" } });
    w->LoadDefinition(&unit, "W", &system);
    // Set again after the load, so that the cast is at exactly 45 degrees whatever the load did to
    // the error.
    w->m_fElevationError = 0.0f;
    // The throw setting of 50 gives sqrt(9.8 * 50) = 22.136 m/s both up and outward. The charge is
    // in the air for 2 * 22.136 / 9.8 = 4.518 s and covers 22.136 * 4.518 = 100 m, twice the
    // setting.
    w->SetAttackSettings(50.0f, 50.0f);
    WWIISDepthCharge* charge = Fire(w);
    ASSERT_NE(nullptr, charge);
    SDepthChargeObject* body = charge->GetCharge();
    // Up and out at 22.14 m/s each, abeam to starboard.
    EXPECT_NEAR(22.136f, body->GetInitialVerticalSpeed(), 0.01f);
    EXPECT_NEAR(22.136f, body->GetHorizontalSpeed(), 0.01f);
    EXPECT_NEAR(1.0f, body->GetDirection().x, 1e-4f);
    EXPECT_NEAR(4.518f, body->GetTimeToSurface(), 0.01f);
    EXPECT_NEAR(50.0f, charge->GetFuseDepth(), 1e-4f);
    // Just past the 4.518 s to the surface, so the splash has been handled.
    Run(charge, 4.55f);
    EXPECT_NEAR(100.0f, body->GetLocalPosition().x, 1.0f);
    EXPECT_NEAR(0.0f, body->GetLocalPosition().z, 1e-3f);
    // The splash is reported once, with the launching ship.
    const std::vector<SWorldEvent*> splash = Events(WORLD_EVENT_DC_NOTICE);
    ASSERT_EQ(1u, splash.size());
    EXPECT_EQ(m_ship, splash[0]->m_pSubject);
    EXPECT_EQ(body, splash[0]->m_pObject);
}

TEST_F(DepthChargeTest, ARackAtRestDropsItsChargeFromTheRack)
{
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1, 0.0f, -40.0f);
    // AddWeapon mounts at height 0; raised to 3 m, the charge has a fall to time: sqrt(2 * 3 /
    // 9.8) is about 0.78 s.
    w->GetSubObject()->SetLocalPosition(RVector3(0.0f, 3.0f, -40.0f));
    // With a throw setting of 0 and the ship at rest, the charge has no speed of its own in any
    // direction and must come down at the mount's x and z.
    w->SetAttackSettings(50.0f, 0.0f);
    WWIISDepthCharge* charge = Fire(w);
    ASSERT_NE(nullptr, charge);
    SDepthChargeObject* body = charge->GetCharge();
    EXPECT_FLOAT_EQ(0.0f, body->GetHorizontalSpeed());
    EXPECT_FLOAT_EQ(0.0f, body->GetInitialVerticalSpeed());
    EXPECT_FLOAT_EQ(3.0f, body->GetLaunchHeight());
    EXPECT_NEAR(std::sqrt(6.0f / 9.8f), body->GetTimeToSurface(), 1e-4f);
    Run(charge, 2.0f);
    EXPECT_NEAR(-40.0f, body->GetLocalPosition().z, 1e-3f);
    EXPECT_NEAR(0.0f, body->GetLocalPosition().x, 1e-3f);
}

TEST_F(DepthChargeTest, AChargeSinksToItsFuseDepthAndGoesOffOnTime)
{
    struct Case
    {
        float depth;
        float sink;
        float afterSplash;
    };
    // The time from splash to blast is depth over sink rate: 50 / 3 = 16.667 s and 16.67 / 4.4 =
    // 3.789 s.
    const Case cases[] = { { 50.0f, 3.0f, 16.667f }, { 16.67f, 4.4f, 3.789f } };
    for (const Case& c : cases) {
        // The rate is set on the prototype before firing, since the charge is made from it.
        m_proto->GetCharge()->SetSinkRate(c.sink);
        WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1);
        w->SetAttackSettings(c.depth, 0.0f);
        WWIISDepthCharge* charge = Fire(w);
        ASSERT_NE(nullptr, charge);
        const float surface = charge->GetCharge()->GetTimeToSurface();
        // The detonation time is counted from the launch, so the fall to the surface is taken off
        // to leave the sinking alone.
        EXPECT_NEAR(c.afterSplash, charge->GetDetonationTime() - surface, 1e-3f) << c.depth;
        // The two runs bracket the blast: the first stops about 0.1 s short of it, the second ends
        // about 0.1 s after. This needs a world step shorter than 0.1 s, as Run can overshoot by
        // nearly one step.
        Run(charge, c.afterSplash + surface - 0.1f);
        EXPECT_FALSE(charge->IsFinished()) << c.depth;
        EXPECT_FALSE(charge->HasReachedFuseDepth());
        Run(charge, 0.2f);
        EXPECT_TRUE(charge->IsFinished()) << c.depth;
        EXPECT_LE(charge->GetCharge()->GetLocalPosition().y, -c.depth + 0.01f);
    }
}

// ---- The blast -------------------------------------------------------------------

TEST_F(DepthChargeTest, TheBlastHitsWhatItReachesAndDeafensSonarsWithin2000Metres)
{
    // A boat 5 m from where the charge goes off, another 300 m away, a third
    // 2500 m away; each with a sonar.
    SUnit* near = AddUnit(UNIT_CAT_SUBMARINE, 2, 5.0f, -50.0f, -40.0f);
    // The three boats share the charge's fuse depth of 50 m and the mount's z of -40, so x alone
    // sets the distance. The nearest hull is 4 m to a side, which leaves its flank 1 m from the
    // blast.
    SUnit* mid = AddUnit(UNIT_CAT_SUBMARINE, 3, 300.0f, -50.0f, -40.0f);
    SUnit* far = AddUnit(UNIT_CAT_SUBMARINE, 4, 2500.0f, -50.0f, -40.0f);
    std::vector<SSensorSonar*> sonars;
    for (SUnit* u : { near, mid, far }) {
        SSensorSonar* s = new SSensorSonar(u);
        u->AddSystem(s);
        sonars.push_back(s);
    }
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1);
    w->SetAttackSettings(50.0f, 0.0f);
    WWIISDepthCharge* charge = Fire(w);
    ASSERT_NE(nullptr, charge);
    Run(charge, 30.0f);
    ASSERT_TRUE(charge->IsFinished());
    // Run stops on the step that finishes the charge, so the clock still shows the moment of the
    // blast.
    const float now = m_world->GetTime();
    EXPECT_FLOAT_EQ(now, sonars[0]->m_fDeafenedTime);
    EXPECT_FLOAT_EQ(now, sonars[1]->m_fDeafenedTime);
    // The world's time starts at 100, so a value below 0 can only mean that the sonar was never
    // deafened.
    EXPECT_LT(sonars[2]->m_fDeafenedTime, 0.0f);
    // Only the near boat is within the blast's 6 m: it takes the hit.
    EXPECT_EQ(1, w->m_uHitCount);
    const std::vector<SWorldEvent*> hits = Events(WORLD_EVENT_UNIT_HIT);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(near, hits[0]->m_pSubject);
    // The blast is posted with the launching ship, the body and a record
    // naming the weapon by its unit and number.
    const std::vector<SWorldEvent*> blast = Events(WORLD_EVENT_DC_DETONATION);
    ASSERT_FALSE(blast.empty());
    const SWorldEvent* own = blast.back();
    EXPECT_EQ(m_ship, own->m_pSubject);
    EXPECT_EQ(charge->GetBody(), own->m_pObject);
    // The payload carries no type of its own; this cast is right only for an event of the
    // detonation kind.
    const SDepthChargeDetonation* record = (const SDepthChargeDetonation*)own->m_pPayload;
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(9, record->record.nAmmoType);
    // The same layout as a projectile id: type 9 in the high 16 bits and number 2 in the low ones.
    EXPECT_EQ((9 << 16) + 2, record->record.nPacked);
    // The launching ship is named by the id it was given in SetUp, not by a pointer.
    EXPECT_EQ(1, record->nLauncherId);
    EXPECT_EQ(w->GetNumber(), record->uWeaponNumber);
    EXPECT_NEAR(-50.0, record->record.dHeight, 0.5);
}

TEST_F(DepthChargeTest, TheLaunchingShipIsSparedUnlessThePlayerSailsIt)
{
    // The pass without the player has to come first, because the human control flag is never taken
    // off the ship again.
    for (bool player : { false, true }) {
        if (player)
            m_ship->SetControlFlags(UNIT_CTRL_HUMAN);
        // A new weapon for each pass starts its hit count at 0.
        WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1, 0.0f, 0.0f);
        w->SetAttackSettings(16.67f, 0.0f);
        // A charge with a blast that reaches the whole hull from its fuse depth.
        m_proto->GetCharge()->SetRadius(40.0f);
        WWIISDepthCharge* charge = Fire(w);
        ASSERT_NE(nullptr, charge);
        Run(charge, 20.0f);
        ASSERT_TRUE(charge->IsFinished());
        EXPECT_EQ(player ? 1 : 0, w->m_uHitCount) << player;
    }
}

TEST_F(DepthChargeTest, ADrawnChargeIsInTheSceneWhileItFlies)
{
    // Declared before the charge, so the scene is destroyed after it.
    RScene scene;
    // The scene is set for the class, not for one charge, and so lasts beyond this test unless it
    // is reset.
    WWIISDepthCharge::SetScene(&scene);
    SDepthChargeObject* body = new SDepthChargeObject(154.0f, 6.0f);
    WWIISDepthCharge charge(9, 2, "Mk 9", "Mk 9", body, 26.0f, 69.0f, 4.4f);
    RObject* drawn = new RObject(0);
    body->SetRenderObject(drawn);
    charge.MarkLaunched();
    EXPECT_TRUE(charge.IsLaunched());
    EXPECT_EQ(drawn, scene.m_pObjectList);
    // Leaving its weapon it leaves the scene and is drawn no more.
    charge.OnRemove();
    EXPECT_EQ(nullptr, scene.m_pObjectList);
    EXPECT_EQ(nullptr, body->GetRenderObject());
    // Without a scene nothing is drawn, and nothing breaks.
    WWIISDepthCharge::SetScene(nullptr);
    body->SetRenderObject(new RObject(0));
    charge.MarkLaunched();
    EXPECT_EQ(nullptr, scene.m_pObjectList);
}

// ---- Records and blocks ----------------------------------------------------------

TEST_F(DepthChargeTest, APeersCopyFliesFromTheLaunchRecord)
{
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1, 5.0f, 0.0f);
    w->SetAttackSettings(32.0f, 40.0f);
    WWIISDepthCharge* charge = Fire(w);
    ASSERT_NE(nullptr, charge);
    SLaunchRecord record;
    // Fire leaves the clock where it was, so the record is taken at the launch time itself and the
    // peer's times can be compared directly with the original's.
    charge->FillLaunchRecord(&record);
    EXPECT_EQ(w, record.pWeapon);

    // The clone is not in any weapon's care, so the test owns it. Applying the record still links
    // it to the weapon that fired the original.
    std::unique_ptr<SProjectile> copy(m_proto->Clone());
    WWIISDepthCharge* peer = static_cast<WWIISDepthCharge*>(copy.get());
    peer->ApplyLaunchRecord(&record);
    EXPECT_EQ(w, peer->GetWeapon());
    EXPECT_FLOAT_EQ(charge->GetFuseDepth(), peer->GetFuseDepth());
    EXPECT_NEAR(charge->GetDetonationTime(), peer->GetDetonationTime(), 1e-3f);
    EXPECT_NEAR(charge->GetCharge()->GetHorizontalSpeed(), peer->GetCharge()->GetHorizontalSpeed(), 1e-3f);
    EXPECT_NEAR(charge->GetCharge()->GetTimeToSurface(), peer->GetCharge()->GetTimeToSurface(), 1e-3f);
    EXPECT_FALSE(peer->IsFinished());

    // A record with figures that are not numbers makes nothing fly.
    std::unique_ptr<SProjectile> bad(m_proto->Clone());
    // The record is otherwise the good one from above, so this single value has to be what stops
    // the charge.
    record.aValues[1] = NAN;
    static_cast<WWIISDepthCharge*>(bad.get())->ApplyLaunchRecord(&record);
    EXPECT_TRUE(bad->IsFinished());
}

TEST_F(DepthChargeTest, ASavedChargeKeepsItsFuseInWholeMetres)
{
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 1, 1, 5.0f, 0.0f);
    w->SetAttackSettings(16.67f, 50.0f);
    WWIISDepthCharge* charge = Fire(w);
    ASSERT_NE(nullptr, charge);
    // The charge is saved one second into its flight, so the block has to carry a motion under
    // way, not a fresh launch.
    Run(charge, 1.0f);
    // Gives the file helper the Save and Load it calls and passes them on to the projectile's
    // Store and Load.
    struct Block
    {
        SProjectile* p;
        int Save(PFile* f) { return p->Store(f); }
        int Load(PFile* f) { return p->Load(f); }
    };
    kvtest::StateBlockFiles files;
    Block out { charge };
    int size = 0;
    std::vector<uint8_t> bytes = files.Save(out, &size);
    ASSERT_EQ((size_t)size, bytes.size());

    // Made for its type, as the world's factory makes one for the type word
    // in front of the block.
    WWIISDepthCharge back;
    back.m_uType = charge->GetType();
    Block in { &back };
    bool failed = true;
    EXPECT_EQ(size, files.Load(in, bytes, &failed));
    EXPECT_FALSE(failed);
    // The fraction is cut off, not rounded: 16.67 comes back as 16, not 17. The detonation time is
    // compared with the original's, so it must not be worked out again from the shortened depth;
    // at 3 m/s that would bring the blast about 0.2 s forward.
    EXPECT_FLOAT_EQ(16.0f, back.GetFuseDepth());
    EXPECT_FLOAT_EQ(charge->GetDetonationTime(), back.GetDetonationTime());
    ASSERT_NE(nullptr, back.GetCharge());
    // The loaded body must point to the projectile it was loaded into, not to the one that was
    // saved.
    EXPECT_EQ(&back, back.GetCharge()->GetOwnerProjectile());
    EXPECT_NEAR(charge->GetCharge()->GetSinkRate(), back.GetCharge()->GetSinkRate(), 1e-3f);
    EXPECT_FLOAT_EQ(charge->GetCharge()->GetTimeToSurface(), back.GetCharge()->GetTimeToSurface());
    EXPECT_FLOAT_EQ(charge->GetCharge()->GetHorizontalSpeed(), back.GetCharge()->GetHorizontalSpeed());

    // A size word that does not match refuses the block.
    bytes.back() ^= 1;
    WWIISDepthCharge damaged;
    damaged.m_uType = charge->GetType();
    Block bad { &damaged };
    std::string error;
    EXPECT_EQ(-1, files.Load(bad, bytes, &failed, &error));
    EXPECT_TRUE(failed);
    // The text is checked as well, so that a refusal for some other reason does not pass.
    EXPECT_NE(std::string::npos, error.find("damaged depth charge")) << error;
}

TEST_F(DepthChargeTest, TheWeaponsBlockCarriesItsSettings)
{
    WWIISWeaponDepthCharge* w = AddWeapon(m_ship, 2, 1);
    // The three values differ from a new weapon's 10, 50 and 50, so after the load they can only
    // have come from the block.
    w->m_fRange = 69.0f;
    w->SetAttackSettings(32.0f, 57.0f);
    struct Block
    {
        SSystem* s;
        int Save(PFile* f) { return s->Store(f); }
        int Load(PFile* f) { return s->Load(f); }
    };
    kvtest::StateBlockFiles files;
    Block out { w };
    int size = 0;
    std::vector<uint8_t> bytes = files.Save(out, &size);
    ASSERT_EQ((size_t)size, bytes.size());
    WWIISWeaponDepthCharge back(m_ship);
    Block in { &back };
    bool failed = true;
    EXPECT_EQ(size, files.Load(in, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_FLOAT_EQ(69.0f, back.m_fRange);
    EXPECT_FLOAT_EQ(32.0f, back.m_fDepthSetting);
    EXPECT_FLOAT_EQ(57.0f, back.m_fThrowSetting);
    // A throw setting that is not a number.
    const size_t at = bytes.size() - 8;
    bytes[at] = 0x7F;
    bytes[at + 1] = 0xC0;
    WWIISWeaponDepthCharge damaged(m_ship);
    Block bad { &damaged };
    EXPECT_EQ(-1, files.Load(bad, bytes, &failed));
    EXPECT_TRUE(failed);
}

} // namespace
