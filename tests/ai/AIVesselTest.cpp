#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AICommander.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIDirectorOfficer.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AITacUnit.h"
#include "ai/AITorpedoDirectorOfficer.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIVessel.h"
#include "ai/AIVesselNavigator.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SCommunication.h"
#include "systems/SCompartment.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SManeuver.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr float PI = 3.14159265f;

// A rack or thrower director with the charges the test puts in it.
class TestChargeDirector : public SWeaponDirector, public AIDepthChargeDirector
{
public:
    TestChargeDirector(SUnit* unit, int32_t number)
        : SWeaponDirector(41, unit, number)
    {
    }
    // The tests set this number directly, before or after the crew is made, so the crew's plans
    // must read it at the moment of planning.
    int32_t CountChargesReady() override { return m_nReady; }
    bool CanDrop(int32_t count) override { return count <= m_nReady; }
    void SetDepthSetting(float depth, float) override { m_fDepth = depth; }
    // Moves charges from ready to dropped without a check of its own; a caller asks CanDrop first.
    // With 10 ready, a pattern of 4 leaves 6 ready and 4 dropped, and a further request for 7
    // would then be refused.
    void DropCharges(int32_t count, float) override
    {
        m_nDropped += count;
        m_nReady -= count;
    }
    int32_t m_nReady = 0;
    int32_t m_nDropped = 0;
    float m_fDepth = 0.0f;
};

// A set of torpedo tubes with one fire arc, as the war's own layer makes one.
class TestTubes : public SWeapon, public AITorpedoMount
{
public:
    TestTubes(SUnit* unit, float centre, float halfWidth)
        : SWeapon(32, unit)
    {
        // The arc is relative to the bow in radians, starboard positive. A centre of 1.57 with a
        // half width of 0.5 covers about 1.07 to 2.07, which is the starboard beam; the same
        // centre with a minus sign is the port beam.
        m_nNumFireArcs = 1;
        m_afFireArcCentre[0] = centre;
        m_afFireArcHalfWidth[0] = halfWidth;
    }
    // The setting is kept so that a test can read back which speed the vessel AI chose. It starts
    // at 2, so a later 0 proves that somebody set it.
    void SetSpeedSetting(int32_t setting) override
    {
        m_nSetting = setting;
        ++m_nSettingsMade;
    }
    // Settings 0, 1 and 2 give speeds of 15, 20 and 25. Together with GetRunRange this makes the
    // slowest setting the one that runs farthest: 300000 / 15 = 20000, against 12000 at speed 25.
    float GetTorpedoSpeed() override { return 15.0f + 5.0f * (float)m_nSetting; }
    float GetRunRange(float speed) override { return 300000.0f / speed; }
    void SetSolution(float, float, float) override { }
    bool IsReadyFor(int32_t tubes) override { return tubes <= m_nLoaded; }
    void SetSpreadAngle(float) override { }
    float GetGyroAngle(float relativeCourse, float) override { return relativeCourse; }
    int32_t CountLoadedTubes() override { return m_nLoaded; }
    int32_t m_nSetting = 2;
    int32_t m_nSettingsMade = 0;
    int32_t m_nLoaded = 0;
};

// A shell that its gun keeps in flight until it is done, as the war's own
// shells are kept.
class TestShell : public SProjectile
{
public:
    TestShell(uint32_t type)
        : SProjectile(type, 1)
    {
    }
    // The copy has to be a TestShell again. Copied as a plain SProjectile it would lose the
    // OnLaunch below, and with it the immediate end of its flight.
    SProjectile* Clone() override { return new TestShell(*this); }
    // The gun is told of the launch first and the shell finishes straight after, inside the same
    // call, so no test has to run out a time of flight. A shell without a weapon skips the first
    // step and just finishes.
    void OnLaunch() override
    {
        if (m_pWeapon)
            m_pWeapon->Launch(this);
        Finish();
    }
};

// The captain, as far as the vessel AI reports to it.
class TestCaptain : public AICommander
{
public:
    // Messages are recorded and not acted on. The parameter is kept as the raw word, so where it
    // was a pointer it is good only as long as the object the test passed.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back({ sender, id, param });
    }
    void Update(float) override { ++m_nUpdates; }
    // Calls the AIObject version by name, so whatever AICommander might do on top is passed over;
    // the extra field shows that the switch came through the vessel AI to its captain.
    void SetFlag1(bool on) override
    {
        AIObject::SetFlag1(on);
        m_bSwitchedOff = on;
    }
    // Notes the contact and leaves the captain's own target as it was, so a test can tell that it
    // was called, how often and with which contact.
    void ForgetTarget(SContact* contact) override { m_forgotten.push_back(contact); }
    struct Message
    {
        intptr_t sender;
        uint32_t id;
        intptr_t param;
    };
    bool Heard(uint32_t id) const
    {
        for (const Message& m : m_messages)
            if (m.id == id)
                return true;
        return false;
    }
    std::vector<Message> m_messages;
    std::vector<SContact*> m_forgotten;
    int m_nUpdates = 0;
    bool m_bSwitchedOff = false;
};

// A battery that writes down what it is told.
class RecordingBattery : public AIDirectorBattery
{
public:
    // The log belongs to the test and is shared by several recorders, which puts the calls of
    // different batteries in one list in the order they came. The name at the head of each entry
    // tells them apart. The log must outlive the battery.
    explicit RecordingBattery(std::vector<std::string>* log, const char* name)
        : m_log(log)
        , m_name(name)
    {
    }
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        m_log->push_back(m_name + " msg " + std::to_string(id) + " " + std::to_string(param));
    }
    // An entry reads like "main fire 21 0 2": battery, unit id of the contact or "none", scope,
    // mode. The fourth argument is not logged. The result is always true, so a false from the
    // vessel AI comes from its own choice and not from the battery.
    bool OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t) override
    {
        m_log->push_back(m_name + " fire " + (contact ? std::to_string(contact->GetUnit()->GetID()) : "none")
            + " " + std::to_string(scope) + " " + std::to_string(mode));
        return true;
    }
    // The range is cut to whole metres to keep the text exact: unit 70 at 2500 m with scope and
    // flags 0 gives "sec engage 70 0 0 2500".
    bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange) override
    {
        m_log->push_back(m_name + " engage "
            + (contact ? std::to_string(contact->GetUnit()->GetID()) : "none") + " " + std::to_string(scope)
            + " " + std::to_string(flags) + " " + std::to_string((int)closeRange));
        return true;
    }
    void Update(float) override { m_log->push_back(m_name + " update"); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// What a ship carries, and the systems made from it.
struct Fit
{
    // Without a plant or a rudder the vessel AI refuses to take over the ship, so both are present
    // unless a test wants that refusal.
    bool propulsion = true;
    bool maneuver = true;
    // Director numbers decide the post: 1 main guns, 2 secondary guns, 3 anti-aircraft, 4
    // depth-charge racks, 5 throwers, 6 torpedoes. Only 1 and 2 get a gun with a store.
    std::vector<int32_t> directors;
    int torpedoMounts = 0;
    // Sensor type codes as SSensor takes them. In these tests 22 and 23 bring the two radar
    // operators, 26 the sonar operator, and 21 alone brings none of them.
    std::vector<uint32_t> sensors;
    // Rounds of shell type 2 in the store of director 1's guns.
    int32_t airburstRounds = 0;
};

// Builds ships, crews and contacts for the tests below. The shells are members because the guns
// and stores are given their addresses; a ship must therefore not be used after the fixture has
// gone.
class VesselTest : public kvtest::WorldFixture
{
protected:
    // The base comes first because it provides the world used here. The clock starts at 100 s, the
    // same value from which the scene tests count on. Of the three shells the armour-piercing one
    // reaches farthest, 8000 m, and that is the reach the range tests work from.
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10;
        m_star.m_aRange[0] = 6000.0f;
        m_ap.m_aRange[0] = 8000.0f;
        m_ap.m_fSpeed = 800.0f;
        m_airburst.m_aRange[0] = 7000.0f;
    }
    // The order matters: first each vessel AI lets go of its captain, then the captains are
    // deleted, and only then does the base take the world down. Otherwise a vessel AI could still
    // hold a pointer to a deleted captain. Ships without an AI are skipped.
    void TearDown() override
    {
        // The captains belong to the vessel-type classes, which the tests
        // stand in for.
        for (SUnit* u : m_ships)
            if (AIObject* ai = u->GetAIObject())
                ai->m_pCmdr = nullptr;
        for (TestCaptain* c : m_captains)
            delete c;
        WorldFixture::TearDown();
    }

    // Makes a unit at longitude and latitude 0, heading north, with a plot of its own, and adds
    // the systems the Fit names. The communication set is added whatever the Fit says. Everything
    // must be aboard before Crew is called, because officers are made for the systems found at
    // that time. Ids must differ between the ships of one test, since they share a world.
    SUnit* Ship(int32_t id, const Fit& fit, int32_t side = 1, uint32_t category = UNIT_CAT_SHIP)
    {
        SUnit* u = MakeTestUnit(category, id, "ship", side);
        u->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        m_world->AddUnit(u);
        SPlot* plot = new SPlot(u);
        u->AddSystem(plot);
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        if (fit.propulsion)
            u->AddSystem(new SPropulsion(1, u, 1));
        if (fit.maneuver)
            u->AddSystem(new SManeuver(1, u));
        for (uint32_t type : fit.sensors)
            u->AddSystem(new SSensor(type, u));
        u->AddSystem(new SCommunication(47, nullptr, u));
        for (int32_t n : fit.directors) {
            SWeaponDirector* d = nullptr;
            // The racks and throwers need a class that also is an AIDepthChargeDirector, as the
            // tests set and count charges through it; number 6 needs the torpedo director class.
            // The rest are plain directors that differ only by number.
            if (n == 4 || n == 5)
                d = new TestChargeDirector(u, n);
            else if (n == 6)
                d = new SDirectorTorpedo(42, u, 6);
            else
                d = new SWeaponDirector(43, u, n);
            u->AddSystem(d);
            // The gun is told of star shells and armour-piercing shells, but its store starts with
            // the latter only. A test that wants star shells fired has to add a cell for them.
            // Air-burst rounds go to director 1 alone, and with a count of 0 no cell is made.
            if (n == 1 || n == 2) {
                SWeapon2* gun = new SWeapon2(31, u);
                gun->m_nNumGuns = 2;
                gun->AttachToNode(nullptr);
                gun->AddAmmoInfo(&m_star, 10);
                gun->AddAmmoInfo(&m_ap, 10);
                SAmmoStore* store = new SAmmoStore(44, u);
                store->AddCell(&m_ap, 1, 100);
                if (n == 1 && fit.airburstRounds > 0)
                    store->AddCell(&m_airburst, 1, fit.airburstRounds);
                u->AddSystem(store);
                gun->SetAmmoStore(store);
                // Each barrel starts with a round in it and fully loaded, so a gun can fire
                // without a wait for its first loading. The ready count below must agree with
                // these cells, hence it is set from the number of guns right after the loop.
                for (SGunStateCell& g : gun->m_aGunStateCells) {
                    g.m_nRounds = 1;
                    g.m_fLoad = 1.0f;
                    g.m_pLoaded = &m_ap;
                    g.m_uAmmoId = m_ap.GetKey();
                }
                gun->m_nReadyGuns = gun->GetNumGuns();
                u->AddSystem(gun);
                d->AddWeapon(gun);
            }
        }
        // Even mounts face starboard and odd ones port: three mounts give starboard, port,
        // starboard.
        for (int i = 0; i < fit.torpedoMounts; ++i)
            u->AddSystem(new TestTubes(u, i % 2 ? -1.5707964f : 1.5707964f, 0.5f));
        m_ships.push_back(u);
        return u;
    }
    // The vessel AI the factory would make, with a captain standing in for
    // the vessel-type class's.
    AIVessel* Crew(SUnit* u, uint32_t flags = 0, AIVessel* ai = nullptr)
    {
        if (!ai)
            ai = new AIVessel();
        // The captain goes in before Initialize, because the navigator and the officers take their
        // commander from the vessel AI while they are being made. A captain set later would leave
        // them without one.
        TestCaptain* captain = new TestCaptain();
        m_captains.push_back(captain);
        ai->m_pCmdr = captain;
        // A plain expectation is used because the fatal kind in gtest needs a function that
        // returns nothing. After a failure the vessel AI is handed back all the same, so the test
        // goes on with what was built. With flags 1 the crew includes an attack list officer; with
        // 0 it does not.
        EXPECT_TRUE(ai->Initialize(u, flags));
        u->SetAIObject(ai);
        return ai;
    }
    // Holds only for vessels that went through Crew. The formation test and the scene tests use
    // captains of other classes, for which this cast would be wrong.
    TestCaptain* CaptainOf(AIVessel* ai) { return static_cast<TestCaptain*>(ai->m_pCmdr); }
    // A unit of that side that far off (north, unless another bearing is
    // given) at that height, in the ship's plot.
    SContact* Target(SUnit* ship, int32_t id, uint32_t category, double range, double height = 0.0,
        int32_t side = 2, double bearing = 0.0)
    {
        // The place is measured from longitude and latitude 0, where Ship puts its units, and not
        // from where the ship is now. The bearing is in radians clockwise from north, so 0.5 * PI
        // is due east.
        SUnit* u = MakeTestUnit(category, id, "target", side);
        SGeoPosition at(0.0, 0.0, height);
        at.Offset(bearing, range);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        SContact* c = ship->GetPlot()->AddContact(u);
        // The estimate is set to the true place, so ranges and bearings worked out from the plot
        // are exact and can be compared with round numbers.
        c->m_estimate = at;
        return c;
    }

    Bytes Save(AIObject& ai) { return m_blocks.Save(ai); }
    // Turns the failed flag of the block reader into a plain success result. The error text is
    // optional and is filled in by the reader when the caller asks for it.
    bool Load(AIObject& ai, const Bytes& bytes, std::string* error = nullptr)
    {
        bool failed = false;
        m_blocks.Load(ai, bytes, &failed, error);
        return !failed;
    }

    std::vector<SUnit*> m_ships;
    std::vector<TestCaptain*> m_captains;
    TestShell m_star { 5 };
    TestShell m_ap { 4 };
    TestShell m_airburst { 2 };
    kvtest::StateBlockFiles m_blocks;
};

// A missing battery counts as -1, which keeps it apart from one that exists but has no officers.
// It also lets a test compare the count without first checking the pointer.
int32_t Count(AIOfficerBattery* b)
{
    return b ? b->GetCount() : -1;
}

} // namespace

// Takes the fullest ship there is and checks each post: that the officer exists, that it serves
// the right director, and that battery, owner and captain are linked both ways where both ends
// keep a pointer.
TEST_F(VesselTest, BuildsItsCrewFromTheShipsSystems)
{
    Fit fit;
    fit.directors = { 1, 2, 3, 4, 5, 6 };
    fit.torpedoMounts = 3;
    fit.sensors = { 22, 23, 26 };
    fit.airburstRounds = 20;
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship, 1);

    ASSERT_NE(nullptr, dynamic_cast<AIVesselNavigator*>(ai->m_pNavigator));
    EXPECT_EQ(ai, ai->m_pNavigator->GetOwner());
    EXPECT_EQ(ship, ai->m_pNavigator->GetUnit());
    EXPECT_EQ(ai->m_pCmdr, ai->m_pNavigator->m_pCmdr);
    EXPECT_EQ(ai->m_pNavigator, ship->GetPropulsion()->m_pNavigator);
    EXPECT_EQ(ai->m_pNavigator, ship->GetManeuver()->m_pNavigator);
    EXPECT_NE(nullptr, ai->m_pSurfaceRadar);
    EXPECT_NE(nullptr, ai->m_pAirRadar);
    EXPECT_NE(nullptr, ai->m_pSonar);
    EXPECT_NE(nullptr, ai->m_pCommunications);
    EXPECT_NE(nullptr, dynamic_cast<AISimAttackListOfficer*>(ai->m_pAttackListOfficer));

    // One officer per director, in the battery of its number, with the
    // officer bits of its post.
    struct Post
    {
        AIDirectorBattery* battery;
        int32_t number;
        bool depthCharges;
        bool thrower;
        uint32_t bits;
    };
    // Only the two gun batteries carry the surface bit, and only director 1 the main bit as well.
    // The comparison further down masks these two bits, so other flags an officer may have do not
    // matter.
    const Post posts[] = {
        { ai->m_pMainDirectors, 1, false, false, OFFICER_SURFACE_BATTERY | OFFICER_MAIN_BATTERY },
        { ai->m_pSecondaryDirectors, 2, false, false, OFFICER_SURFACE_BATTERY },
        { ai->m_pAADirectors, 3, false, false, 0 },
        { ai->m_pDepthChargeRacks, 4, true, false, 0 },
        { ai->m_pDepthChargeThrowers, 5, true, true, 0 },
        { ai->m_pTorpedoDirector, 6, false, false, 0 },
    };
    for (const Post& p : posts) {
        // This has to stop the test on failure: the next line asks the battery for its first
        // officer, and a missing battery would be a null pointer there.
        ASSERT_EQ(1, Count(p.battery)) << p.number;
        AIDirectorOfficer* o = dynamic_cast<AIDirectorOfficer*>(p.battery->GetOfficer(0));
        ASSERT_NE(nullptr, o) << p.number;
        EXPECT_EQ(ship->FindDirector(p.number), o->GetDirector()) << p.number;
        EXPECT_EQ(p.battery, o->m_pBattery) << p.number;
        EXPECT_EQ(ai, o->GetOwner()) << p.number;
        EXPECT_EQ(ai->m_pCmdr, o->m_pCmdr) << p.number;
        EXPECT_EQ(p.bits, o->GetOfficerFlags() & (OFFICER_SURFACE_BATTERY | OFFICER_MAIN_BATTERY))
            << p.number;
        AIDepthChargeGunner* gunner = dynamic_cast<AIDepthChargeGunner*>(o);
        EXPECT_EQ(p.depthCharges, gunner != nullptr) << p.number;
        if (gunner) {
            EXPECT_EQ(p.thrower, gunner->IsThrower()) << p.number;
        }
    }
    EXPECT_NE(nullptr, dynamic_cast<AITorpedoDirectorOfficer*>(ai->m_pTorpedoDirector->GetOfficer(0)));
    // The main guns reach 8000 m: the close range is 0.55 of it.
    EXPECT_FLOAT_EQ(4400.0f, ai->m_pMainDirectors->GetOfficer(0)->GetCloseRange());

    // One torpedo officer per mount, bound to its mount.
    ASSERT_EQ(3, Count(ai->m_pTorpedoBattery));
    EXPECT_EQ(ship, ai->m_pTorpedoBattery->GetUnit());
    int i = 0;
    // The ship's weapon list holds guns as well as tubes, so the index moves on only for type 32.
    // That makes the check depend on officers standing in the same order as their mounts in the
    // list; the final count of 3 shows that no mount was passed over.
    for (SSystem* s = ship->m_pWeapons; s; s = s->GetNext()) {
        SWeapon* w = static_cast<SWeapon*>(s);
        if (w->GetType() != 32)
            continue;
        AIWeaponOfficer* o = ai->m_pTorpedoBattery->GetOfficer(i++);
        ASSERT_NE(nullptr, dynamic_cast<AITorpedoOfficer*>(o));
        EXPECT_EQ(w, o->m_pWeapon);
        EXPECT_EQ(o, w->m_pAIOfficer);
        EXPECT_EQ(ai->m_pTorpedoBattery, o->m_pBattery);
    }
    EXPECT_EQ(3, i);

    // Both gun directors serve guns; only the main guns have air-burst
    // rounds in their store.
    EXPECT_EQ(VESSEL_MAIN_ARMED | VESSEL_SECONDARY_ARMED | VESSEL_MAIN_AA_ROUNDS,
        ai->m_uOptions
            & (VESSEL_MAIN_ARMED | VESSEL_SECONDARY_ARMED | VESSEL_MAIN_AA_ROUNDS
                | VESSEL_SECONDARY_AA_ROUNDS));
    EXPECT_EQ(ai, static_cast<AICommander*>(ai->m_pCmdr)->GetUnitAI());
}

// A battery exists only when the ship has something for it to serve, so the others must be null
// and not empty. Crew is called with flags 0 here, which is why there is no attack list officer
// either.
TEST_F(VesselTest, AShipWithOneDirectorAndThreeMountsHasOnlyThoseBatteries)
{
    Fit fit;
    fit.directors = { 1 };
    fit.torpedoMounts = 3;
    AIVessel* ai = Crew(Ship(1, fit));
    EXPECT_EQ(1, Count(ai->m_pMainDirectors));
    EXPECT_EQ(3, Count(ai->m_pTorpedoBattery));
    for (AIOfficerBattery* b : { ai->m_pSecondaryDirectors, ai->m_pAADirectors, ai->m_pDepthChargeRacks,
             ai->m_pDepthChargeThrowers, ai->m_pTorpedoDirector })
        EXPECT_EQ(nullptr, b);
    EXPECT_EQ(nullptr, ai->m_pAttackListOfficer);
}

// One air-burst round is too few to count the main guns as having them, while 20 rounds in the
// test above do. Director 2 has no gun: it still gets a battery with an officer, but the armed bit
// stays off.
TEST_F(VesselTest, ASingleAirburstRoundOrAnUnarmedDirectorSetsNoCrewBit)
{
    Fit fit;
    fit.directors = { 1 };
    fit.airburstRounds = 1;
    SUnit* ship = Ship(1, fit);
    SWeaponDirector* secondary = new SWeaponDirector(43, ship, 2);
    ship->AddSystem(secondary);
    AIVessel* ai = Crew(ship);
    EXPECT_EQ(1, Count(ai->m_pSecondaryDirectors));
    EXPECT_EQ(VESSEL_MAIN_ARMED, ai->m_uOptions & 0xF00u);
}

// The two refusals leave different traces. Without a plant there is no navigator; without a rudder
// the navigator has already been made when Initialize gives up, and it stays with the vessel AI.
TEST_F(VesselTest, AShipWithoutPlantOrRudderCannotBeCrewed)
{
    struct Case
    {
        const char* what;
        bool propulsion;
        bool maneuver;
        bool navigatorStays;
    };
    const Case cases[] = {
        { "no plant", false, true, false },
        { "no rudder", true, false, true },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Fit fit;
        fit.propulsion = c.propulsion;
        fit.maneuver = c.maneuver;
        SUnit* ship = Ship(id++, fit);
        AIVessel ai;
        EXPECT_FALSE(ai.Initialize(ship, 0)) << c.what;
        EXPECT_EQ(c.navigatorStays, ai.m_pNavigator != nullptr) << c.what;
    }
    AIVessel ai;
    EXPECT_FALSE(ai.Initialize(nullptr, 0));
}

// Each row pairs the sensors aboard with the operators expected; -1 means no sonar operator at
// all. For the sonar operator, 0x4 stands for an active set, 0x8 for a passive one, and a ship
// with both shows 0xC.
TEST_F(VesselTest, SensorOperatorsFollowTheSensorsCarried)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> sensors;
        std::vector<bool> activeSonar;
        bool surface, air;
        int sonarBits;
    };
    const Case cases[] = {
        { "radars", { 22, 23 }, {}, true, true, -1 },
        { "passive sonar", { 26 }, { false }, false, false, 0x8 },
        { "active sonar", { 26 }, { true }, false, false, 0x4 },
        { "both sonars", { 26, 26 }, { true, false }, false, false, 0xC },
        { "lookout only", { 21 }, {}, false, false, -1 },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Fit fit;
        fit.sensors = c.sensors;
        SUnit* ship = Ship(id++, fit);
        int sonar = 0;
        // The index into activeSonar moves only when a sonar is met, because the type is tested
        // first. The flag must be set before Crew, since the operator's bits are read off the
        // sensors there.
        for (SSystem* s = ship->m_pSensors; s; s = s->GetNext())
            if (s->GetType() == 26 && c.activeSonar[sonar++])
                s->SetFlags(0x400000);
        AIVessel* ai = Crew(ship);
        EXPECT_EQ(c.surface, ai->m_pSurfaceRadar != nullptr) << c.what;
        EXPECT_EQ(c.air, ai->m_pAirRadar != nullptr) << c.what;
        if (c.sonarBits < 0) {
            EXPECT_EQ(nullptr, ai->m_pSonar) << c.what;
        } else {
            ASSERT_NE(nullptr, ai->m_pSonar) << c.what;
            EXPECT_EQ((uint32_t)c.sonarBits, ai->m_pSonar->m_uFlags & 0xCu) << c.what;
        }
        // The radio starts with tight reports.
        ASSERT_NE(nullptr, ai->m_pCommunications);
        EXPECT_EQ(EMITTER_TIGHT_REPORT, ai->m_pCommunications->m_uFlags & 0xF000u) << c.what;
        EXPECT_EQ(ship, ai->m_pCommunications->m_pUnit);
    }
}

// Flag 1 must reach the captain, the batteries, the attack list officer and the navigator. While
// it is set, the vessel AI still updates the captain, but gives the batteries no update and
// ignores helm messages.
TEST_F(VesselTest, SwitchedOffTheWholeCrewRestsButLostContactsStillReachTheCaptain)
{
    Fit fit;
    fit.directors = { 1, 4 };
    fit.torpedoMounts = 1;
    AIVessel* ai = Crew(Ship(1, fit), 1);
    ai->SetFlag1(true);
    EXPECT_TRUE(CaptainOf(ai)->m_bSwitchedOff);
    for (AIObject* o : std::initializer_list<AIObject*> { ai->m_pMainDirectors, ai->m_pDepthChargeRacks,
             ai->m_pTorpedoBattery, ai->m_pAttackListOfficer, ai->m_pNavigator })
        EXPECT_TRUE(o->GetFlags() & 1u);

    std::vector<std::string> log;
    AIDirectorBattery* real = ai->m_pMainDirectors;
    // The recorder is put in after the switch and never had the flag set on itself. An empty log
    // therefore shows that the vessel AI held the update back, and not that a resting battery
    // ignored it.
    ai->m_pMainDirectors = new RecordingBattery(&log, "main");
    ai->Update(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(1, CaptainOf(ai)->m_nUpdates);

    const float heading = ai->m_pNavigator->GetOrderedHeading();
    ai->OnMessage(0, AIMSG_HEADING, AIScaled(1.0f));
    EXPECT_FLOAT_EQ(heading, ai->m_pNavigator->GetOrderedHeading());
    ai->OnMessage(0, AIEVT_CONTACT_LOST, 77);
    ASSERT_EQ(1u, CaptainOf(ai)->m_messages.size());
    EXPECT_EQ(AIEVT_CONTACT_LOST, CaptainOf(ai)->m_messages[0].id);

    ai->SetFlag1(false);
    ai->Update(0.1f);
    EXPECT_EQ(std::vector<std::string> { "main update" }, log);
    // The recorder writes to a log that ends with this test, so it must be gone and the real
    // battery back in place before the ship is torn down. Deleting it first also avoids losing the
    // only pointer to it.
    delete ai->m_pMainDirectors;
    ai->m_pMainDirectors = real;
}

// Replaces the batteries with recorders and sends one order per row. The first word of the order
// is the kind: 1 main, 2 secondary, 3 anti-aircraft, 4 torpedoes, 5 racks, 6 throwers; the second
// is the command.
TEST_F(VesselTest, BatteryOrdersReachTheBatteriesTheirKindNames)
{
    Fit fit;
    fit.directors = { 1, 2, 3, 4, 5, 6 };
    fit.torpedoMounts = 1;
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    SContact* first = Target(ship, 21, UNIT_CAT_SHIP, 3000.0);
    Target(ship, 22, UNIT_CAT_SHIP, 4000.0);
    // Slot 0 is the target for the main guns and slot 1 the one for the secondary guns. Two
    // different units are used so that the log shows which slot an order took its target from.
    CaptainOf(ai)->GetTacSit().m_aBatteryTargets[0] = 21;
    CaptainOf(ai)->GetTacSit().m_aBatteryTargets[1] = 22;
    CaptainOf(ai)->GetTacSit().m_aBatteryTargets[2] = 21;
    (void)first;

    std::vector<std::string> log;
    // Index 5 is left empty, so the torpedo director comes back from keep[6] at the end. The
    // torpedo battery is kept apart and set to null for the test, which is why a torpedo order to
    // a surface ship fails in the table.
    AIDirectorBattery* keep[7] = { ai->m_pMainDirectors, ai->m_pSecondaryDirectors, ai->m_pAADirectors,
        ai->m_pDepthChargeRacks, ai->m_pDepthChargeThrowers, nullptr, ai->m_pTorpedoDirector };
    AITorpedoBattery* keepTorpedoes = ai->m_pTorpedoBattery;
    ai->m_pMainDirectors = new RecordingBattery(&log, "main");
    ai->m_pSecondaryDirectors = new RecordingBattery(&log, "sec");
    ai->m_pAADirectors = new RecordingBattery(&log, "aa");
    ai->m_pDepthChargeRacks = new RecordingBattery(&log, "racks");
    ai->m_pDepthChargeThrowers = new RecordingBattery(&log, "throwers");
    ai->m_pTorpedoDirector = new RecordingBattery(&log, "tdir");
    ai->m_pTorpedoBattery = nullptr;

    struct Case
    {
        const char* what;
        uint32_t classCode;
        int32_t kind, command, value;
        bool result;
        std::vector<std::string> calls;
    };
    const std::string order = "4076 ";
    // Kind 1 with command 3 makes the main guns fire at 21 and the secondary guns at 22, while
    // command 2 has the main guns fire with no contact and leaves the secondary out. An order can
    // be accepted and still do nothing, as for kind 2 with command 2: the result is true and the
    // log stays empty.
    const Case cases[] = {
        { "main fire, secondary joins", 0, 1, 3, 0, true, { "main fire 21 0 2", "sec fire 22 0 2" } },
        { "main fire without target", 0, 1, 2, 0, true, { "main fire none 0 2" } },
        { "secondary alone ignores commands 1 and 2", 0, 2, 2, 0, true, {} },
        { "secondary alone fires at its target", 0, 2, 3, 0, true, { "sec fire 22 0 2" } },
        { "anti-aircraft close range", 0, 3, 1, 4, true, { "aa msg 4076" } },
        { "ship torpedoes: none", 0, 4, 2, 0, false, {} },
        { "submarine torpedoes through its director", 5, 4, 3, 0, true, { "tdir fire 21 2 2" } },
        { "racks", 0, 5, 2, 0, true, { "racks fire none 2 2" } },
        { "throwers, command 4 does nothing", 0, 6, 4, 0, true, {} },
        { "unknown kind", 0, 7, 2, 0, false, {} },
    };
    for (const Case& c : cases) {
        log.clear();
        ai->m_uClassCode = c.classCode;
        AIOrder o;
        o.m_nValue1 = c.kind;
        o.m_nValue2 = c.command;
        o.m_nValue3 = c.value;
        EXPECT_EQ(c.result, ai->BatteryOrder(&o)) << c.what;
        // The table cannot hold the address of the order, which is made anew for each row. An
        // entry that ends in 4076 therefore gets that address added here, in the same decimal form
        // the recorder uses. The length test guards the compare, whose start would otherwise lie
        // before the text.
        std::vector<std::string> expected = c.calls;
        // The order itself rides along with message 4076.
        for (std::string& e : expected)
            if (e.size() > 4 && e.compare(e.size() - 4, 4, "4076") == 0)
                e += " " + std::to_string((intptr_t)&o);
        EXPECT_EQ(expected, log) << c.what;
    }
    // The secondary guns stay out while the player holds the captain.
    log.clear();
    ai->m_uClassCode = 0;
    // Flag 4 is set through AIObject by name, so nothing of the captain's own handling runs. The
    // same order that brought in both batteries in the first row now reaches the main guns alone.
    CaptainOf(ai)->AIObject::SetFlag4(true);
    AIOrder o;
    o.m_nValue1 = 1;
    o.m_nValue2 = 3;
    ai->BatteryOrder(&o);
    EXPECT_EQ(std::vector<std::string> { "main fire 21 0 2" }, log);

    delete ai->m_pMainDirectors;
    delete ai->m_pSecondaryDirectors;
    delete ai->m_pAADirectors;
    delete ai->m_pDepthChargeRacks;
    delete ai->m_pDepthChargeThrowers;
    delete ai->m_pTorpedoDirector;
    ai->m_pMainDirectors = keep[0];
    ai->m_pSecondaryDirectors = keep[1];
    ai->m_pAADirectors = keep[2];
    ai->m_pDepthChargeRacks = keep[3];
    ai->m_pDepthChargeThrowers = keep[4];
    ai->m_pTorpedoDirector = keep[6];
    ai->m_pTorpedoBattery = keepTorpedoes;
}

// The range becomes the navigator's trigger after scaling by the code. Torpedoes with a reach of
// 20000 are cut to 18000 and halved to 9000; a reach of 10000 times 0.9 also gives 9000; the guns'
// 8000 times 0.33 gives 2640. The kinds here differ from those in BatteryOrder: 4 is the main guns
// and 6 the torpedoes.
TEST_F(VesselTest, EngagementRangesReachTheHelmScaledByTheirCode)
{
    Fit fit;
    fit.directors = { 1 };
    fit.torpedoMounts = 1;
    AIVessel* ai = Crew(Ship(1, fit));
    AIWeaponOfficer* torpedoes = ai->m_pTorpedoBattery->GetOfficer(0);
    struct Case
    {
        const char* what;
        int32_t kind, code, type;
        float torpedoRange;
        int32_t trigger;
    };
    const Case cases[] = {
        { "torpedoes cut to 18000, half", 6, 21, 1, 20000.0f, 9000 },
        { "torpedoes 10000, 0.9", 6, 23, 1, 10000.0f, 9000 },
        { "main guns 8000, a third", 4, 19, 1, 0.0f, 2640 },
        { "main guns, any other code", 4, 5, 1, 0.0f, 8000 },
        { "type 0 passes the kind word", 1234, 0, 0, 0.0f, 1234 },
        { "type 2 clears", 4, 19, 2, 0.0f, 0 },
    };
    for (const Case& c : cases) {
        torpedoes->m_fMaxRange = c.torpedoRange;
        // The trigger is put to -1 before each message, so a value left from the row before cannot
        // pass for a new one. The second loop relies on it: there -1 must survive the message.
        ai->m_pNavigator->SetRangeTrigger(-1, false);
        AIOrder o;
        o.m_nValue1 = c.kind;
        o.m_nValue2 = c.code;
        o.m_nValue3 = c.type;
        ai->OnMessage(0, AIMSG_ENGAGE_RANGE, (intptr_t)&o);
        EXPECT_EQ(c.trigger, ai->m_pNavigator->GetRangeTrigger()) << c.what;
    }
    // A battery the ship lacks, or a weapon of no reach, leaves the trigger.
    for (int32_t kind : { 5, 7 }) {
        ai->m_pNavigator->SetRangeTrigger(-1, false);
        AIOrder o;
        o.m_nValue1 = kind;
        o.m_nValue3 = 1;
        ai->OnMessage(0, AIMSG_ENGAGE_RANGE, (intptr_t)&o);
        EXPECT_EQ(-1, ai->m_pNavigator->GetRangeTrigger()) << kind;
    }
}

// Messages carry whole numbers, so headings, throttles and speeds travel through AIScaled and come
// back with a small rounding error; hence the tolerance. A speed is turned into a throttle by the
// ship's own plant, and a zero throttle must arrive as exactly zero.
TEST_F(VesselTest, HelmMessagesSteerAndThrottle)
{
    SUnit* ship = Ship(1, Fit());
    AIVessel* ai = Crew(ship);
    AINavigator* nav = ai->m_pNavigator;
    ai->OnMessage(0, AIMSG_HEADING, AIScaled(1.25f));
    EXPECT_NEAR(1.25f, nav->GetOrderedHeading(), 1e-4f);
    ai->OnMessage(0, AIMSG_THROTTLE, AIScaled(0.5f));
    EXPECT_NEAR(0.5f, nav->GetOrderedThrottle(), 1e-4f);
    ai->OnMessage(0, AIMSG_THROTTLE, 0);
    EXPECT_EQ(0.0f, nav->GetOrderedThrottle());
    SPropulsion* plant = static_cast<SPropulsion*>(ship->GetPropulsion());
    ai->OnMessage(0, AIMSG_SPEED, AIScaled(5.0f));
    EXPECT_NEAR(plant->SpeedToThrottle(5.0f), nav->GetOrderedThrottle(), 1e-4f);

    // A way point: at the speed the rules of engagement set.
    AIOrder wp;
    // The first value ends up as the longitude of the destination. The third is taken over into
    // m_fArrivalRadiusSq without squaring: 500 goes in and 500 is found there.
    wp.SetFloat1(0.5f);
    wp.SetFloat2(0.25f);
    wp.SetFloat3(500.0f);
    EXPECT_TRUE(ai->FollowMoveOrder(&wp));
    EXPECT_TRUE(nav->GetMode() & NAV_MOVING);
    EXPECT_NEAR(0.5, nav->m_Destination.GetLongitude(), 1e-5);
    EXPECT_FLOAT_EQ(500.0f, nav->m_fArrivalRadiusSq);
    EXPECT_FALSE(ai->FollowMoveOrder(nullptr));
    // An independent ship takes only the way points marked for it.
    ai->AIObject::SetFlag8(true);
    // The helm is cleared first, so the refusal that follows is not confused with the move already
    // under way. The same order is then accepted once it has the mark, which shows that the mark
    // alone made the difference.
    nav->OnMessage(0, AIMSG_NAV_CLEAR_ALL, 0);
    EXPECT_FALSE(ai->FollowMoveOrder(&wp));
    wp.m_uFlags |= ORDER_WAYPOINT_MARK1;
    EXPECT_TRUE(ai->FollowMoveOrder(&wp));
}

// Uses a real unit commander under a group commander, because the station record has to travel on
// upwards: the group is expected to note the formation's commander as the sender. The guide is a
// contact in the ship's own plot and must be there before the record arrives.
TEST_F(VesselTest, AFormationStationPutsTheHelmOnTheGuide)
{
    SUnit* ship = Ship(1, Fit());
    // A unit commander as captain, under the group's commander.
    AIVessel* ai = new AIVessel();
    AITacUnit captain;
    AICommander group;
    AICommander formation;
    captain.m_pCmdr = &group;
    ai->m_pCmdr = &captain;
    ASSERT_TRUE(ai->Initialize(ship, 0));
    ship->SetAIObject(ai);
    EXPECT_EQ(ai, captain.GetUnitAI());
    EXPECT_EQ(ship, captain.m_pUnit);

    SContact* guide = Target(ship, 9, UNIT_CAT_SHIP, 2000.0, 0.0, 1);
    // The formation id is the unit id of the guide. With 9 the ship keeps 1500 m from that contact
    // on bearing 1.0; with 1, the ship's own id, it is the guide itself, and the station is
    // emptied.
    AIFormationStation record;
    record.fDistance = 1500.0f;
    record.fBearing = 1.0f;
    record.nFormationId = 9;
    record.nUnitId = 1;
    record.pCommander = &formation;
    ai->OnMessage(0, AIEVT_STATION_RECORD, (intptr_t)&record);
    const AIStationOrder& station = ai->m_pNavigator->m_StationOrder;
    EXPECT_EQ(guide, station.m_pGuide);
    EXPECT_EQ(9, station.m_nGuideId);
    EXPECT_FLOAT_EQ(1500.0f, station.m_fRange);
    EXPECT_FLOAT_EQ(1.0f, station.m_fBearing);
    EXPECT_TRUE(ai->m_pNavigator->GetMode() & NAV_STATION);
    EXPECT_EQ(&formation, group.m_pStationSender);
    // The guide itself keeps no station.
    record.nFormationId = 1;
    ai->OnMessage(0, AIEVT_STATION_RECORD, (intptr_t)&record);
    EXPECT_EQ(nullptr, station.m_pGuide);
    EXPECT_EQ(0.0f, station.m_fRange);
    // The captain lives on the stack, so the vessel AI lets go of it first. The unit then gives up
    // its AI pointer, which keeps the fixture's teardown from reaching for an object that is
    // deleted here.
    ai->m_pCmdr = nullptr;
    ship->SetAIObject(nullptr);
    delete ai;
}

// The racks are chosen as soon as they have a single charge, even with full throwers. The count is
// what the chosen battery has ready, up to the limit, and the lead is half of count times 4: 4
// charges give 8, 3 give 6, 1 gives 2.
TEST_F(VesselTest, DepthChargesComeFromTheRacksFirst)
{
    Fit fit;
    fit.directors = { 4, 5 };
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    TestChargeDirector* racks = static_cast<TestChargeDirector*>(ship->FindDirector(4));
    TestChargeDirector* throwers = static_cast<TestChargeDirector*>(ship->FindDirector(5));
    struct Case
    {
        const char* what;
        int32_t racks, throwers, maxCount;
        float lead;
        int32_t count, choice;
        bool found;
    };
    // A single charge is enough for a plan but not for an officer to be found. With 1 on the racks
    // and 10 at the throwers there is an officer; with 1 at the throwers and none on the racks the
    // plan still says 1, yet the search comes back empty.
    const Case cases[] = {
        { "racks", 10, 10, 4, 8.0f, 4, DC_CHOICE_RACKS, true },
        { "few on the racks", 3, 10, 4, 6.0f, 3, DC_CHOICE_RACKS, true },
        { "one on the racks: found at the throwers", 1, 10, 4, 2.0f, 1, DC_CHOICE_RACKS, true },
        { "throwers", 0, 6, 4, 8.0f, 4, DC_CHOICE_THROWERS, true },
        { "none", 0, 1, 4, 2.0f, 1, DC_CHOICE_THROWERS, false },
    };
    for (const Case& c : cases) {
        racks->m_nReady = c.racks;
        throwers->m_nReady = c.throwers;
        int32_t count = -1;
        EXPECT_FLOAT_EQ(c.lead, ai->PlanDepthChargePattern(c.maxCount, 4.0f, &count)) << c.what;
        EXPECT_EQ(c.count, count) << c.what;
        EXPECT_EQ(c.choice, ai->GetDepthChargeChoice()) << c.what;
        EXPECT_EQ(c.found, ai->FindDepthChargeOfficer() != nullptr) << c.what;
    }
    racks->m_nReady = throwers->m_nReady = 0;
    int32_t count = -1;
    EXPECT_EQ(0.0f, ai->PlanDepthChargePattern(4, 4.0f, &count));
    EXPECT_EQ(0, count);

    // A pattern from the racks is joined by the throwers.
    racks->m_nReady = throwers->m_nReady = 10;
    // With the racks chosen, both gunners get the full count of 4 and the pattern is not shared
    // out between them. With no choice made, the drop does not start. The target id is -1 at the
    // end because no attack on a contact was ordered in this test.
    ai->SetDepthChargeChoice(DC_CHOICE_RACKS);
    EXPECT_TRUE(ai->StartDepthChargeDrop(4, 4.0f, 40.0f));
    for (AIDirectorBattery* b : { ai->m_pDepthChargeRacks, ai->m_pDepthChargeThrowers })
        EXPECT_EQ(4, static_cast<AIDepthChargeGunner*>(b->GetOfficer(0))->m_nCount);
    ai->SetDepthChargeChoice(DC_CHOICE_NONE);
    EXPECT_FALSE(ai->StartDepthChargeDrop(4, 4.0f, 40.0f));
    EXPECT_EQ(-1, ai->GetDepthChargeTargetId());
}

// One message has to set three things together: the gunner's target with leave to fire, the target
// id the vessel AI remembers, and the navigator's depth-charge attack on the same contact. The
// contact itself travels as the parameter.
TEST_F(VesselTest, MessageFourThousandTwentyEightArmsTheGunnerAndTheHelm)
{
    Fit fit;
    fit.directors = { 4 };
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    static_cast<TestChargeDirector*>(ship->FindDirector(4))->m_nReady = 8;
    SContact* boat = Target(ship, 5, UNIT_CAT_SUBMARINE, 1500.0, -40.0);
    ai->OnMessage(0, AIMSG_DC_ATTACK, (intptr_t)boat);
    AIWeaponOfficer* gunner = ai->m_pDepthChargeRacks->GetOfficer(0);
    EXPECT_EQ(boat, gunner->GetTarget());
    EXPECT_TRUE(gunner->GetOfficerFlags() & OFFICER_WEAPONS_FREE);
    EXPECT_EQ(5, ai->GetDepthChargeTargetId());
    EXPECT_EQ(boat, ai->m_pNavigator->GetTarget());
    EXPECT_TRUE(ai->m_pNavigator->GetMode() & NAV_ATTACK_DEPTH_CHARGE);
}

// Side 1 is port, 2 is starboard and 0 is either. The mounts are added starboard, port, bow, and
// that order settles ties.
TEST_F(VesselTest, TorpedoMountsArePickedBySideAndByTheTargetsBearing)
{
    Fit fit;
    SUnit* ship = Ship(1, fit);
    // Starboard tubes, port tubes and a bow tube.
    TestTubes* starboard = new TestTubes(ship, 1.5707964f, 0.5f);
    TestTubes* port = new TestTubes(ship, -1.5707964f, 0.5f);
    TestTubes* bow = new TestTubes(ship, 0.0f, 0.3f);
    for (TestTubes* t : { starboard, port, bow })
        ship->AddSystem(t);
    AIVessel* ai = Crew(ship);
    auto officerOf = [&](TestTubes* t) { return static_cast<AIWeaponOfficer*>(t->m_pAIOfficer); };

    struct Case
    {
        const char* what;
        int32_t loaded[3];
        AIWeaponOfficer* port;
        AIWeaponOfficer* starboard;
        AIWeaponOfficer* any;
    };
    // With loads 2, 3 and 1 the port mount wins when the side is open, as it has the most. With
    // starboard empty, the search to starboard finds nothing although the bow tube is loaded, so a
    // bow mount does not stand in for that side.
    const Case cases[] = {
        { "all loaded, most tubes", { 2, 3, 1 }, officerOf(port), officerOf(starboard), officerOf(port) },
        { "starboard empty", { 0, 3, 1 }, officerOf(port), nullptr, officerOf(port) },
        { "ties go to the first", { 2, 2, 2 }, officerOf(port), officerOf(starboard), officerOf(starboard) },
        { "nothing loaded", { 0, 0, 0 }, nullptr, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        starboard->m_nLoaded = c.loaded[0];
        port->m_nLoaded = c.loaded[1];
        bow->m_nLoaded = c.loaded[2];
        EXPECT_EQ(c.port, ai->FindTorpedoOfficerBySide(1)) << c.what;
        EXPECT_EQ(c.starboard, ai->FindTorpedoOfficerBySide(2)) << c.what;
        EXPECT_EQ(c.any, ai->FindTorpedoOfficerBySide(0)) << c.what;
    }

    // A target abeam to starboard (the ship heads north): the starboard
    // tubes when loaded; a full spread ready is taken at once.
    SContact* target = Target(ship, 30, UNIT_CAT_SHIP, 3000.0, 0.0, 2, 0.5 * PI);
    // Starboard has one torpedo against three in each of the others and is still chosen, because
    // the target lies at the centre of its arc: the bearing counts for more than the number
    // loaded. The choice also puts the tubes on speed setting 0, the one with the longest run.
    starboard->m_nLoaded = 1;
    port->m_nLoaded = 3;
    bow->m_nLoaded = 3;
    EXPECT_EQ(officerOf(starboard), ai->FindTorpedoOfficerFor(target));
    EXPECT_EQ(0, starboard->m_nSetting);
    // Without starboard tubes ready, the mount whose arc lies nearest.
    starboard->m_nLoaded = 0;
    EXPECT_EQ(officerOf(bow), ai->FindTorpedoOfficerFor(target));
    EXPECT_EQ(nullptr, ai->FindTorpedoOfficerFor(nullptr));
}

// The course and the second value are shared by the rows and not reset, so a row that expects 0
// also shows that a refused request clears what the row before left there.
TEST_F(VesselTest, ManoeuvreCoursesForAnAttack)
{
    Fit fit;
    SUnit* ship = Ship(1, fit);
    TestTubes* port = new TestTubes(ship, -1.5707964f, 0.5f);
    port->m_nLoaded = 2;
    ship->AddSystem(port);
    AIVessel* ai = Crew(ship);
    // The target bears 0.3 rad, a little to starboard of the bow.
    SContact* north = Target(ship, 40, UNIT_CAT_SHIP, 4000.0, 0.0, 2, 0.3);
    float course = -1.0f, second = -1.0f;
    struct Case
    {
        const char* what;
        int32_t kind;
        SContact* contact;
        bool result;
        float course;
    };
    // For the beam, the two courses across a bearing of 0.3 are 1.87 and 5.01. The second is only
    // 1.27 from north, the present heading, and so it is taken. Kind 205 looks at the captain's
    // target and not at the contact passed in, which is why it fails here even with a contact.
    const Case cases[] = {
        // Only the port tubes are loaded: the target goes on the port side.
        { "torpedo attack, port tubes", 202, north, true, 0.3f + 1.5f * PI },
        // The beam nearer the present heading (north) on open water.
        { "beam", 201, north, true, 0.3f + 1.5f * PI },
        { "no contact for the beam", 201, nullptr, false, 0.0f },
        { "straight at it", 204, north, true, 0.3f },
        { "no contact to steer at", 204, nullptr, false, 0.0f },
        { "own heading without contact", 203, nullptr, true, 0.0f },
        { "no target of the captain", 205, north, false, 0.0f },
        { "unknown kind", 210, north, false, 0.0f },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, ai->ChooseManeuverCourse(c.kind, c.contact, &course, &second)) << c.what;
        EXPECT_NEAR(c.course, course, 1e-3f) << c.what;
        EXPECT_EQ(0.0f, second) << c.what;
    }
    EXPECT_EQ(0, port->m_nSetting);
    // Slot 1 now names unit 40, so kind 205 finds its contact in the plot without one being
    // passed, and steers straight at its bearing of 0.3.
    CaptainOf(ai)->GetTacSit().m_aBatteryTargets[1] = 40;
    EXPECT_TRUE(ai->ChooseManeuverCourse(205, nullptr, &course, &second));
    EXPECT_NEAR(0.3f, course, 1e-3f);
}

// Batteries are numbered 2 for main, 3 for secondary and 4 for torpedoes in these calls. The value
// is the range as a part of the officer's close range: 2200 / 4400 = 0.5. The id starts at -5 to
// show that it is really written, also as 0 for a battery the ship lacks.
TEST_F(VesselTest, BatteryAssessmentAndTargets)
{
    Fit fit;
    fit.directors = { 1 };
    fit.torpedoMounts = 2;
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    SContact* target = Target(ship, 50, UNIT_CAT_SHIP, 2200.0);
    AIWeaponOfficer* main = ai->m_pMainDirectors->GetOfficer(0);
    ASSERT_TRUE(main->SetTarget(target, OFFICER_WEAPONS_FREE));
    int32_t id = -5;
    bool engaged = false;
    // 2200 m of a close range of 4400 m.
    EXPECT_NEAR(0.5f, ai->AssessBattery(&id, &engaged, 2, 0), 1e-3f);
    EXPECT_EQ(50, id);
    EXPECT_TRUE(engaged);
    EXPECT_EQ(0.0f, ai->AssessBattery(&id, &engaged, 3, 0));
    EXPECT_EQ(0, id);
    EXPECT_EQ(target, ai->GetBatteryTarget(2));
    EXPECT_EQ(nullptr, ai->GetBatteryTarget(4));
    // Only the second torpedo officer is given a target, so the search must go past the first one,
    // who has none.
    ai->m_pTorpedoBattery->GetOfficer(1)->m_pTarget = target;
    EXPECT_EQ(target, ai->GetBatteryTarget(4));
    int32_t tid = 0, te = 0;
    EXPECT_NEAR(0.5f, ai->QueryBattery(&tid, &te, 2, 0), 1e-3f);
    EXPECT_EQ(50, tid);
    EXPECT_EQ(1, te);
}

// One message about a finished contact must clear it everywhere. The main battery's officer and
// the navigator both start out on that contact and must end with none, while the captain both
// hears the message and is told to forget the target.
TEST_F(VesselTest, LostContactsAreForgottenByTheWholeCrew)
{
    Fit fit;
    fit.directors = { 1 };
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    SContact* target = Target(ship, 60, UNIT_CAT_SHIP, 3000.0);
    ai->m_pMainDirectors->GetOfficer(0)->SetTarget(target, OFFICER_WEAPONS_FREE);
    ai->m_pNavigator->StartAttack(target, NAV_ATTACK_PURSUIT, false);
    AIBatteryDoneRecord done;
    done.pContact = target;
    done.nBattery = 2;
    ai->OnMessage(0, AIMSG_BATTERY_DONE, (intptr_t)&done);
    EXPECT_TRUE(CaptainOf(ai)->Heard(AIMSG_BATTERY_DONE));
    EXPECT_EQ(std::vector<SContact*> { target }, CaptainOf(ai)->m_forgotten);
    EXPECT_EQ(nullptr, ai->m_pMainDirectors->GetOfficer(0)->GetTarget());
    EXPECT_EQ(nullptr, ai->m_pNavigator->GetTarget());
}

// A contact belongs to one plot, so after a change of plot each target has to be found again by
// its unit. Both plots hold the same unit under different contacts, which makes a target that was
// left behind easy to see. A null plot changes nothing.
TEST_F(VesselTest, ANewPlotRebindsTheWholeCrewsTargets)
{
    Fit fit;
    fit.directors = { 1 };
    fit.torpedoMounts = 1;
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    SContact* old = Target(ship, 90, UNIT_CAT_SHIP, 3000.0);
    ai->m_pMainDirectors->GetOfficer(0)->SetTarget(old, OFFICER_WEAPONS_FREE);
    ai->m_pTorpedoBattery->GetOfficer(0)->SetTarget(old, OFFICER_WEAPONS_FREE);
    ai->m_pNavigator->StartAttack(old, NAV_ATTACK_PURSUIT, false);
    CaptainOf(ai)->AICommander::SetTarget(old);

    SPlot fresh(ship);
    SContact* now = fresh.AddContact(old->GetUnit());
    ai->RebindPlot(nullptr);
    EXPECT_EQ(old, ai->m_pNavigator->GetTarget());
    ai->RebindPlot(&fresh);
    EXPECT_EQ(now, ai->m_pMainDirectors->GetOfficer(0)->GetTarget());
    EXPECT_EQ(now, ai->m_pTorpedoBattery->GetOfficer(0)->GetTarget());
    EXPECT_EQ(now, ai->m_pNavigator->GetTarget());
    EXPECT_EQ(now, CaptainOf(ai)->GetTarget());
}

// The battery holds 32 officers. The 33rd mount makes Initialize fail, but the 32 officers made
// before it remain; exactly 32 mounts still work.
TEST_F(VesselTest, MoreTorpedoMountsThanABatteryHoldsCannotBeCrewed)
{
    Fit fit;
    fit.torpedoMounts = 33;
    AIVessel ai;
    EXPECT_FALSE(ai.Initialize(Ship(1, fit), 0));
    EXPECT_EQ(32, Count(ai.m_pTorpedoBattery));
    fit.torpedoMounts = 32;
    EXPECT_EQ(32, Count(Crew(Ship(2, fit))->m_pTorpedoBattery));
}

// The message sets the leak of both compartments to 1. For a unit under remote control the same
// message must leave them at 0. That flag is set after the crew is made, so both rounds differ
// only in how the message is handled.
TEST_F(VesselTest, FloodingRaisesEveryCompartmentsLeakUnlessSimulatedElsewhere)
{
    for (bool remote : { false, true }) {
        SUnit* ship = Ship(remote ? 2 : 1, Fit());
        SCompartment* a = new SCompartment(ship);
        SCompartment* b = new SCompartment(ship);
        ship->AddSystem(a);
        ship->AddSystem(b);
        AIVessel* ai = Crew(ship);
        if (remote)
            ship->SetControlFlags(UNIT_CTRL_REMOTE);
        ai->OnMessage(0, AIEVT_UNIT_1005005, 0);
        EXPECT_EQ(remote ? 0.0f : 1.0f, a->GetLeak()) << remote;
        EXPECT_EQ(remote ? 0.0f : 1.0f, b->GetLeak()) << remote;
    }
}

// The second save is compared byte for byte with the first, so a value lost or changed in loading
// shows up even if no line here names it. The two ships have different ids but the same equipment,
// which the block requires.
TEST_F(VesselTest, StateBlockRoundTripsAndRefusesBatteriesTheShipLacks)
{
    Fit full;
    full.directors = { 1, 2, 3, 4, 5, 6 };
    full.torpedoMounts = 2;
    AIVessel* a = Crew(Ship(1, full));
    a->SetDepthChargeChoice(DC_CHOICE_THROWERS);
    a->AIObject::SetFlag8(true);
    const Bytes saved = Save(*a);

    AIVessel* b = Crew(Ship(2, full));
    ASSERT_TRUE(Load(*b, saved));
    EXPECT_EQ(DC_CHOICE_THROWERS, b->GetDepthChargeChoice());
    EXPECT_EQ(saved, Save(*b));

    // A ship with no directors and no mounts: seven absent markers close
    // its block.
    AIVessel* bare = Crew(Ship(3, Fit()));
    const Bytes plain = Save(*bare);
    // Guards the loop below: with a block shorter than 28 bytes the unsigned subtraction would
    // wrap round to a huge index. The 28 bytes are seven markers of four bytes each, one for each
    // battery the ship could have.
    ASSERT_GE(plain.size(), 28u);
    for (size_t i = plain.size() - 28; i < plain.size(); ++i)
        EXPECT_EQ(0xFF, plain[i]) << i;
    AIVessel* bare2 = Crew(Ship(4, Fit()));
    EXPECT_TRUE(Load(*bare2, plain));

    // The full ship's block offered to the bare one names batteries it does
    // not have: refused with the battery's name, not fatal.
    std::string error;
    EXPECT_FALSE(Load(*bare2, saved, &error));
    EXPECT_NE(std::string::npos, error.find("m_pMainDirectors")) << error;
    // Cut short anywhere: refused.
    for (size_t cut : { saved.size() - 1, saved.size() / 2, (size_t)3 }) {
        // A fresh ship is used for each cut, so one failed load cannot affect the next. Adding the
        // cut to 10 keeps the ids distinct from each other and from the four ships above. The
        // shortest cut, 3 bytes, is less than one 32-bit word.
        AIVessel* c = Crew(Ship(10 + (int32_t)cut, full));
        EXPECT_FALSE(Load(*c, Bytes(saved.begin(), saved.begin() + (long)cut))) << cut;
    }
}

// The copy keeps the depth-charge choice and the attack list officer but has batteries and a
// navigator of its own, made for the other ship. Where the new unit is null or has no plant, the
// result is null and not a half-built crew.
TEST_F(VesselTest, ACopyForANewUnitCrewsThatUnit)
{
    Fit fit;
    fit.directors = { 1 };
    fit.torpedoMounts = 1;
    AIVessel* a = Crew(Ship(1, fit), 1);
    a->SetDepthChargeChoice(DC_CHOICE_RACKS);
    SUnit* other = Ship(2, fit);
    AIVessel* copy = static_cast<AIVessel*>(a->CopyForUnit(other));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(other, copy->GetUnit());
    EXPECT_EQ(DC_CHOICE_RACKS, copy->GetDepthChargeChoice());
    EXPECT_EQ(1, Count(copy->m_pMainDirectors));
    EXPECT_NE(a->m_pMainDirectors, copy->m_pMainDirectors);
    EXPECT_EQ(other, copy->m_pNavigator->GetUnit());
    EXPECT_NE(nullptr, copy->m_pAttackListOfficer);
    // The copy was never handed to its unit here, so the test deletes it, after letting go of the
    // captain just as the fixture does for the others.
    copy->m_pCmdr = nullptr;
    delete copy;
    Fit none;
    none.propulsion = false;
    EXPECT_EQ(nullptr, a->CopyForUnit(Ship(3, none)));
    EXPECT_EQ(nullptr, a->CopyForUnit(nullptr));
}

// Sends messages that name a battery and checks that the right recorder gets them, in order. The
// numbers are 2 for main, 3 for secondary and 4 for torpedoes, unlike the order kinds, which start
// at 1.
TEST_F(VesselTest, BatteryMessagesReachTheBatteryTheyName)
{
    Fit fit;
    fit.directors = { 1, 2, 4 };
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    Target(ship, 70, UNIT_CAT_SHIP, 3000.0);
    std::vector<std::string> log;
    AIDirectorBattery* keepMain = ai->m_pMainDirectors;
    AIDirectorBattery* keepSecondary = ai->m_pSecondaryDirectors;
    AIDirectorBattery* keepRacks = ai->m_pDepthChargeRacks;
    ai->m_pMainDirectors = new RecordingBattery(&log, "main");
    ai->m_pSecondaryDirectors = new RecordingBattery(&log, "sec");
    ai->m_pDepthChargeRacks = new RecordingBattery(&log, "racks");

    // The words are battery, range and unit id: the secondary guns are to engage unit 70 at 2500
    // m. Unit 99 in the second order is not in the plot, so no battery may be called for it.
    AIOrder track;
    track.m_nValue1 = 3;
    track.m_nValue2 = 2500;
    track.m_nValue3 = 70;
    AIOrder trackNobody;
    trackNobody.m_nValue1 = 2;
    trackNobody.m_nValue3 = 99;
    // The first record gives 3500 m and goes on as message 4025 with that range. The second has no
    // range but the code 21 and goes on as 4026 with the code. The third names a battery the ship
    // lacks and is dropped.
    AIEngageRangeRecord metres { 2, 0, 3500, 7 };
    AIEngageRangeRecord mode { 3, 0, 0, 21 };
    AIEngageRangeRecord torpedoes { 4, 0, 3500, 7 };
    struct Case
    {
        const char* what;
        uint32_t id;
        intptr_t param;
        std::vector<std::string> calls;
    };
    // A hold or a release goes to the one battery it names, with the parameter reduced to 0. The
    // order to stop firing goes to the guns but not to the racks, while a player command reaches
    // the three batteries fitted here, its parameter unchanged.
    const Case cases[] = {
        { "engage a unit", AIMSG_BATTERY_ENGAGE, (intptr_t)&track, { "sec engage 70 0 0 2500" } },
        { "engage a unit not in the plot", AIMSG_BATTERY_ENGAGE, (intptr_t)&trackNobody, {} },
        { "close range in metres", AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)&metres, { "main msg 4025 3500" } },
        { "close range by code", AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)&mode, { "sec msg 4026 21" } },
        { "no torpedo battery", AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)&torpedoes, {} },
        { "hold", AIEVT_OFFICER_HOLD_ON, 3, { "sec msg 1005013 0" } },
        { "release", AIEVT_OFFICER_HOLD_OFF, 2, { "main msg 1005012 0" } },
        { "stop firing", AIMSG_STOP_FIRING, 0, { "main msg 4061 0", "sec msg 4061 0" } },
        { "player command", AIMSG_PLAYER_COMMAND, 5,
            { "main msg 4014 5", "sec msg 4014 5", "racks msg 4014 5" } },
    };
    for (const Case& c : cases) {
        log.clear();
        ai->OnMessage(0, c.id, c.param);
        EXPECT_EQ(c.calls, log) << c.what;
    }
    delete ai->m_pMainDirectors;
    delete ai->m_pSecondaryDirectors;
    delete ai->m_pDepthChargeRacks;
    ai->m_pMainDirectors = keepMain;
    ai->m_pSecondaryDirectors = keepSecondary;
    ai->m_pDepthChargeRacks = keepRacks;
}

TEST_F(VesselTest, StarShellsOverAContactOrAhead)
{
    Fit fit;
    fit.directors = { 1 };
    SUnit* ship = Ship(1, fit);
    AIVessel* ai = Crew(ship);
    SContact* target = Target(ship, 80, UNIT_CAT_SUBMARINE, 2000.0);
    SWeapon* gun = ship->FindDirector(1)->m_aWeapons[0];
    gun->GetAmmoStore()->AddCell(&m_star, 1, 10);
    // Ahead: gun 0, with a star shell in it, fires it high over the bow.
    SGunStateCell& g = gun->m_aGunStateCells[0];
    g.m_pLoaded = &m_star;
    g.m_uAmmoId = m_star.GetKey();
    // The ship is turned to 0.5 so that the expected bearing cannot be mistaken for a default of
    // 0. The elevation is about 0.05 short of straight up.
    ship->GetPhysicsObject()->SetOrientation(RVector3(0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(ai->FireSpecialRoundAhead());
    EXPECT_TRUE(g.m_uState & GUN_STATE_FIRE_POINT);
    EXPECT_NEAR(0.5f, g.m_fTgtBearing, 1e-4f);
    EXPECT_FLOAT_EQ(1.5207961f, g.m_fTgtElevation);

    // Over a contact: the main director's officer takes it as its special
    // target; unit id 0 stops it.
    AIDirectorOfficer* officer = static_cast<AIDirectorOfficer*>(ai->m_pMainDirectors->GetOfficer(0));
    EXPECT_FALSE(ai->FireSpecialRound(81));
    EXPECT_TRUE(ai->FireSpecialRound(80));
    EXPECT_EQ(target, officer->m_pSpecialTarget);
    EXPECT_TRUE(ai->FireSpecialRound(0));
    EXPECT_EQ(nullptr, officer->m_pSpecialTarget);
}

namespace {

// Stands in for the group commander's submarine hunt: a captain's request for
// an anti-submarine attack is answered by giving that captain the boat as
// its target.
class HuntingGroup : public AICommander
{
public:
    // Takes the unit id of the boat from the third word of the note and gives it to the captain
    // who asked. The request is counted before the sender's class is checked, so the count shows
    // requests made, not targets given. Other messages and requests without a note are ignored.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        if (id != AIMSG_ASW_REQUEST || !param)
            return;
        ++m_nRequests;
        AITacBasicVessel* captain = dynamic_cast<AITacBasicVessel*>(reinterpret_cast<AIObject*>(sender));
        if (captain)
            captain->SetTargetById(reinterpret_cast<const AIContactNote*>(param)->aWords[2]);
    }
    int m_nRequests = 0;
};

} // namespace

class VesselSceneTest : public VesselTest
{
protected:
    // An escort with a main gun director and depth-charge racks under its
    // captain, in a group, with a boat of the enemy that far ahead at that
    // depth in its plot.
    AIVessel* Escort(double range, double height)
    {
        Fit fit;
        fit.directors = { 1, 4 };
        m_escort = Ship(1, fit);
        m_escort->m_uType = 0x404000;
        m_racks = static_cast<TestChargeDirector*>(m_escort->FindDirector(4));
        m_racks->m_nReady = 10;
        // Crew is not used because it would put in the recording captain, who never acts. This
        // captain is therefore not in the fixture's list, and the TearDown below has to take care
        // of it.
        AIVessel* ai = new AIVessel();
        m_captain = new AITacBasicVessel();
        ai->m_pCmdr = m_captain;
        EXPECT_TRUE(ai->Initialize(m_escort, 0));
        m_escort->SetAIObject(ai);
        m_captain->m_pCmdr = &m_group;
        AIOrderROE rules;
        m_captain->SetROE(&rules, false);
        m_boat = Target(m_escort, 7, UNIT_CAT_SUBMARINE, range, height);
        m_boat->GetUnit()->m_uType = UNIT_CAT_SUBMARINE;
        // The escort is built without sensors, so nothing aboard would identify the boat or
        // measure its range. The certainty of its class and the range flag are set by hand.
        m_boat->m_fClassConfidence = 1.0f;
        m_boat->m_uFlags |= CONTACT_RANGE;
        return ai;
    }
    // The world's round for the escort: its systems, weapons and crew, every
    // tenth of a second for that long.
    void Run(float seconds)
    {
        // The clock moves on before the updates, so systems, weapons and crew see the same new
        // time in each step. Seven seconds are 70 steps. The time is kept in a member, so a second
        // call goes on where the first stopped.
        for (int i = 0; i < (int)(seconds * 10.0f); ++i) {
            m_now += 0.1;
            m_world->SetNow(m_now);
            m_escort->UpdateSystems(0.1f);
            m_escort->UpdateWeapons(0.1f);
            m_escort->UpdateAI(0.1f);
        }
    }
    // The captain must be detached while the escort still exists, so this comes before the
    // fixture's own teardown. The check covers a test that ended before an escort or its AI was
    // made.
    void TearDown() override
    {
        if (m_escort && m_escort->GetAIObject())
            m_escort->GetAIObject()->m_pCmdr = nullptr;
        delete m_captain;
        VesselTest::TearDown();
    }
    SUnit* m_escort = nullptr;
    SContact* m_boat = nullptr;
    TestChargeDirector* m_racks = nullptr;
    AITacBasicVessel* m_captain = nullptr;
    HuntingGroup m_group;
    double m_now = 100.0;
};

TEST_F(VesselSceneTest, TheGunDirectorOpensFireOnASurfacedBoat)
{
    AIVessel* ai = Escort(2500.0, 0.0);
    // The captain's look round the plot comes every five seconds.
    Run(7.0f);
    EXPECT_GE(m_group.m_nRequests, 1);
    // The three checks follow the target down the chain: the officer has it, the battery has
    // counted shots, and the ship's director points at the same contact.
    AIWeaponOfficer* officer = ai->m_pMainDirectors->GetOfficer(0);
    EXPECT_EQ(m_boat, officer->GetTarget());
    EXPECT_GT(ai->m_pMainDirectors->GetShots(), 0);
    EXPECT_EQ(m_boat, m_escort->FindDirector(1)->GetTargetContact());
    // No charges for a boat on the surface.
    EXPECT_EQ(0, m_racks->m_nDropped);
}

TEST_F(VesselSceneTest, TheRacksDropAPatternOverASubmergedBoat)
{
    // The boat lies close under the bow, deeper than the charges need the
    // ship to run for its own safety.
    AIVessel* ai = Escort(20.0, -40.0);
    Run(45.0f);
    EXPECT_GE(m_group.m_nRequests, 1);
    // The guns hold their fire on a boat under water.
    EXPECT_EQ(0, ai->m_pMainDirectors->GetShots());
    // The helm ran the attack and the gunner let go a pattern of four, set
    // to one of the charges' depth settings.
    EXPECT_EQ(4, m_racks->m_nDropped);
    EXPECT_GE(m_racks->m_fDepth, 15.0f);
    // The allowed settings start at 15 and rise in steps of 17, such as 15, 32 or 49. What is left
    // after taking off 15 must divide evenly by 17.
    EXPECT_EQ(0.0f, std::fmod(m_racks->m_fDepth - 15.0f, 17.0f));
    // Once the pattern has gone the helm has to give up the attack, so no attack kind may be left
    // in its mode.
    EXPECT_EQ(0u, ai->m_pNavigator->GetMode() & NAV_ATTACK_KIND);
}
