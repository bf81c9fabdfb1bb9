/*
 * Builds aircraft units in a test world, crews each with an AIAircraft and checks what that AI
 * does with messages, battery orders, saved state and copying. A test describes the fitted systems
 * in a Fit, Aircraft() turns it into a unit, and Crew() gives the AI a TestCaptain before
 * initializing it and attaching it to the unit. What the AI passes upward is then read from the
 * captain, and what it tells a battery from the log of a RecordingBattery. Captains belong to the
 * fixture, so TearDown unhooks them from the AIs before deleting them.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAircraft.h"
#include "ai/AIBasicCmdr.h"
#include "ai/AICommander.h"
#include "ai/AIDirectorOfficer.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPilot.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AITorpedoOfficer.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SCommunication.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The captain, as far as the aircraft AI reports to it.
class TestCaptain : public AICommander
{
public:
    // Messages are kept in order of arrival, so m_messages.back() is the latest one. The param is
    // stored as a bare number; when it carried a pointer to a test's local order, it must not be
    // followed later.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back({ sender, id, param });
    }
    void Update(float) override { ++m_nUpdates; }
    void ForgetTarget(SContact* contact) override { m_forgotten.push_back(contact); }
    // Matches on the id alone, over everything recorded since the list was last cleared. A test
    // that wants to know about one step has to clear m_messages first.
    bool Heard(uint32_t id) const
    {
        for (const auto& m : m_messages)
            if (m.id == id)
                return true;
        return false;
    }
    struct Message
    {
        intptr_t sender;
        uint32_t id;
        intptr_t param;
    };
    std::vector<Message> m_messages;
    std::vector<SContact*> m_forgotten;
    int m_nUpdates = 0;
};

// A battery that writes down what it is told.
class RecordingBattery : public AIDirectorBattery
{
public:
    // The log is borrowed, not owned. It may be a local of the test because the destructor does
    // not touch it, but nothing may message or update the battery once that local is gone.
    explicit RecordingBattery(std::vector<std::string>* log)
        : m_log(log)
    {
    }
    void OnMessage(intptr_t, uint32_t id, intptr_t) override
    {
        m_log->push_back("msg " + std::to_string(id));
    }
    // Writes the id of the contact's unit, the scope and the mode, so unit 9 with scope 2 and mode
    // 1 reads "fire 9 2 1". It accepts every order, which means a false from BatteryOrder was
    // decided by the aircraft and not here.
    bool OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t) override
    {
        m_log->push_back(std::string("fire ")
            + (contact ? std::to_string(contact->GetUnit()->GetID()) : "none") + " " + std::to_string(scope)
            + " " + std::to_string(mode));
        return true;
    }
    void Update(float) override { m_log->push_back("update"); }
    std::vector<std::string>* m_log;
};

// An aircraft-type class as the type layer makes one: it copies itself.
class TestAircraftClass : public AIAircraft
{
public:
    TestAircraftClass() { m_uClassCode = 44; }
    TestAircraftClass(const TestAircraftClass& other) = default;

protected:
    // Copies through the derived copy constructor, so the result is again a TestAircraftClass;
    // CopyForANewUnit relies on that with its dynamic_cast.
    AIAircraft* MakeCopy() const override { return new TestAircraftClass(*this); }
};

// What an aircraft carries.
struct Fit
{
    // Engines and controls are on by default because Initialize fails without either. The rest is
    // off, so a plain Fit() gives an aircraft that can be crewed but has no batteries.
    bool propulsion = true;
    bool maneuver = true;
    bool aaDirector = false;
    int torpedoMounts = 0;
    std::vector<uint32_t> sensors;
};

class AircraftTest : public kvtest::WorldFixture
{
protected:
    // The base set-up runs first, before m_world is touched.
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
    }
    // The order matters: the AIs outlive this body, so their commander pointers are cleared before
    // the captains are deleted, and only then does the base take down the world. Units that never
    // got an AI are skipped.
    void TearDown() override
    {
        for (SUnit* u : m_aircraft)
            if (AIObject* ai = u->GetAIObject())
                ai->m_pCmdr = nullptr;
        for (TestCaptain* c : m_captains)
            delete c;
        WorldFixture::TearDown();
    }

    // Puts the unit on side 1, while Target() defaults to side 2, which makes a default target
    // hostile. The plot and the radio are fitted whatever the Fit says. The unit is remembered in
    // m_aircraft so that TearDown can unhook its AI.
    SUnit* Aircraft(int32_t id, const Fit& fit)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_AIRCRAFT, id, "aircraft", 1);
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 1000.0));
        m_world->AddUnit(u);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        if (fit.propulsion)
            u->AddSystem(new SPropulsion(1, u, 1));
        if (fit.maneuver)
            u->AddSystem(new SManFlightModel(u));
        for (uint32_t type : fit.sensors)
            u->AddSystem(new SSensor(type, u));
        u->AddSystem(new SCommunication(47, nullptr, u));
        if (fit.aaDirector)
            u->AddSystem(new SWeaponDirector(43, u, 3));
        for (int i = 0; i < fit.torpedoMounts; ++i)
            u->AddSystem(new SWeapon(32, u));
        m_aircraft.push_back(u);
        return u;
    }
    // The commander is set before Initialize because the pilot is expected to end up with the same
    // one, and the captain to know this AI. A test may pass its own AI object, which then goes to
    // the unit just as a default one does. The flags go straight to Initialize; with 1,
    // CrewFromTheSystems expects an attack-list officer.
    AIAircraft* Crew(SUnit* u, uint32_t flags = 0, AIAircraft* ai = nullptr)
    {
        if (!ai)
            ai = new AIAircraft();
        TestCaptain* captain = new TestCaptain();
        m_captains.push_back(captain);
        ai->m_pCmdr = captain;
        EXPECT_TRUE(ai->Initialize(u, flags));
        u->SetAIObject(ai);
        return ai;
    }
    // The cast holds only for an AI that went through Crew() or was given a TestCaptain by hand.
    TestCaptain* CaptainOf(AIAircraft* ai) { return static_cast<TestCaptain*>(ai->m_pCmdr); }
    // Enters the contact in the aircraft's plot directly, with its estimate at the true position
    // and its alignment marked as known, so no sensor has to find it first. Pass side 1 for a
    // friendly unit, as the formation test does for its guide.
    SContact* Target(SUnit* aircraft, int32_t id, double range, int32_t side = 2)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, id, "target", side);
        SGeoPosition at(0.0, 0.0, 0.0);
        at.Offset(0.0, range);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        SContact* c = aircraft->GetPlot()->AddContact(u);
        c->m_estimate = at;
        c->m_uFlags |= CONTACT_ALIGNMENT_KNOWN;
        return c;
    }
    // The inner braces end the PFile's life before the file is read back. The shared counter gives
    // each call a new file name, so one test can save several times without overwriting.
    Bytes Save(AIObject& ai)
    {
        const std::string name = "out" + std::to_string(m_files++) + ".bin";
        {
            PFile f(m_folder.Path(), name.c_str());
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            ai.Save(&f);
        }
        return m_folder.ReadBytes(name);
    }
    // The read scope must exist before ai.Load runs, since success or failure is taken from the
    // scope and not from the AI. The error text is copied out in both cases.
    bool Load(AIObject& ai, const Bytes& bytes, std::string* error = nullptr)
    {
        const std::string name = "in" + std::to_string(m_files++) + ".bin";
        m_folder.Write(name, bytes);
        PFile f(m_folder.Path(), name.c_str());
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        ai.Load(&f);
        if (error)
            *error = scope.GetError();
        return !scope.Failed();
    }

    // Remembered for unhooking only; the fixture does not delete these units. The captains below
    // are its own to delete.
    std::vector<SUnit*> m_aircraft;
    std::vector<TestCaptain*> m_captains;
    kvtest::ScratchFolder m_folder;
    int m_files = 0;
};

} // namespace

// The crew comes from the systems: the pilot bound to engines and controls,
// operators for the radars, an active sonar and the radio, the
// anti-aircraft director's officer, one torpedo officer per mount (at the
// plain default close range) and, when asked, the attack-list officer.
TEST_F(AircraftTest, CrewFromTheSystems)
{
    Fit fit;
    fit.aaDirector = true;
    fit.torpedoMounts = 2;
    fit.sensors = { 22, 23, 26 };
    SUnit* u = Aircraft(5, fit);
    AIAircraft* ai = Crew(u, 1);
    AIPilot* pilot = ai->GetPilot();
    ASSERT_NE(nullptr, pilot);
    EXPECT_EQ(pilot, u->GetPropulsion()->m_pNavigator);
    EXPECT_EQ(pilot, u->GetManeuver()->m_pNavigator);
    EXPECT_EQ(ai->m_pCmdr, pilot->m_pCmdr);
    EXPECT_EQ(ai, CaptainOf(ai)->m_pUnitAI);
    EXPECT_NE(nullptr, ai->m_pSurfaceRadar);
    EXPECT_NE(nullptr, ai->m_pAirRadar);
    // A sonar that only listens gets no operator.
    EXPECT_EQ(nullptr, ai->m_pSonar);
    EXPECT_NE(nullptr, ai->m_pCommunications);
    EXPECT_TRUE(ai->m_pCommunications->m_uFlags & EMITTER_TIGHT_REPORT);
    ASSERT_NE(nullptr, ai->m_pAADirectors);
    AIWeaponOfficer* aa = ai->m_pAADirectors->GetOfficer(0);
    ASSERT_NE(nullptr, aa);
    EXPECT_FALSE(aa->m_uOfficerFlags & OFFICER_SURFACE_BATTERY);
    EXPECT_TRUE(aa->m_uOfficerFlags & OFFICER_MAIN_BATTERY);
    ASSERT_NE(nullptr, ai->m_pTorpedoBattery);
    // Two mounts fill slots 0 and 1, and the empty slot 2 shows that no officer is made beyond the
    // number of mounts.
    EXPECT_NE(nullptr, ai->m_pTorpedoBattery->GetOfficer(0));
    EXPECT_NE(nullptr, ai->m_pTorpedoBattery->GetOfficer(1));
    EXPECT_EQ(nullptr, ai->m_pTorpedoBattery->GetOfficer(2));
    EXPECT_NE(nullptr, ai->m_pAttackListOfficer);
}

// Without engines or controls the aircraft cannot be crewed.
TEST_F(AircraftTest, InitializeNeedsEnginesAndControls)
{
    struct Case
    {
        bool propulsion, maneuver, ok;
    } cases[] = { { true, true, true }, { false, true, false }, { true, false, false } };
    // All three units join the same world, so each takes its own id: 10, 11 and 12.
    int32_t id = 10;
    for (const Case& c : cases) {
        Fit fit;
        fit.propulsion = c.propulsion;
        fit.maneuver = c.maneuver;
        SUnit* u = Aircraft(id++, fit);
        // Crewed by hand, because Crew() expects Initialize to succeed and two of these cases must
        // fail.
        AIAircraft* ai = new AIAircraft();
        TestCaptain* captain = new TestCaptain();
        m_captains.push_back(captain);
        ai->m_pCmdr = captain;
        EXPECT_EQ(c.ok, ai->Initialize(u, 0)) << c.propulsion << c.maneuver;
        // The unit's systems point at the pilot: the unit keeps the AI.
        u->SetAIObject(ai);
    }
    AIAircraft ai;
    EXPECT_FALSE(ai.Initialize(nullptr, 0));
}

// Orders from the tactical commander reach the pilot; reports from the
// pilot reach the captain; a switched-off aircraft hears only of lost
// contacts and its batteries stand still.
TEST_F(AircraftTest, MessagesReachPilotAndCaptain)
{
    SUnit* u = Aircraft(5, Fit());
    AIAircraft* ai = Crew(u);
    AIPilot* pilot = ai->GetPilot();
    TestCaptain* captain = CaptainOf(ai);

    // The float travels inside the integer param, so the comparison allows 1e-4 of rounding
    // instead of asking for equality.
    ai->OnMessage(0, AIMSG_HEADING, AIScaled(1.25f));
    EXPECT_NEAR(1.25f, pilot->GetOrderedHeading(), 1e-4f);
    ai->OnMessage(0, AIMSG_THROTTLE, AIScaled(0.8f));
    EXPECT_NEAR(0.8f, pilot->GetOrderedThrottle(), 1e-4f);
    AIOrder altitude;
    altitude.m_eOrder = AI_ORDER_ALTITUDE;
    // The value is a step and not a height: 3 comes out as an ordered altitude of 3500.
    altitude.m_nValue2 = 3;
    ai->OnMessage(0, AIMSG_DEPTH_ALTITUDE, (intptr_t)&altitude);
    EXPECT_FLOAT_EQ(3500.0f, pilot->GetOrderedAltitude());
    AIOrder range;
    range.m_nValue1 = 1500;
    range.m_nValue3 = 0;
    ai->OnMessage(0, AIMSG_ENGAGE_RANGE, (intptr_t)&range);
    EXPECT_EQ(1500, pilot->GetRangeTrigger());
    // With m_nValue3 at 1 the range is not meant for the pilot's trigger, so 900 is ignored and
    // the earlier 1500 stays.
    range.m_nValue1 = 900;
    range.m_nValue3 = 1;
    ai->OnMessage(0, AIMSG_ENGAGE_RANGE, (intptr_t)&range);
    EXPECT_EQ(1500, pilot->GetRangeTrigger());

    // The reports go in with sender 0 and must come out with the aircraft itself as sender.
    for (uint32_t id : { AIMSG_WAYPOINT_REACHED, AIMSG_NAV_REPORT, AIMSG_NAV_REPORT2 }) {
        ai->OnMessage(0, id, 7);
        ASSERT_FALSE(captain->m_messages.empty());
        EXPECT_EQ(id, captain->m_messages.back().id);
        EXPECT_EQ((intptr_t)ai, captain->m_messages.back().sender);
    }

    // While the flag is set the new heading of 2.5 must not get through, so the pilot still holds
    // 1.25. The captain's list is cleared so that Heard() can only find what arrives from here on.
    ai->SetFlag1(true);
    captain->m_messages.clear();
    ai->OnMessage(0, AIMSG_HEADING, AIScaled(2.5f));
    EXPECT_NEAR(1.25f, pilot->GetOrderedHeading(), 1e-4f);
    ai->OnMessage(0, AIEVT_CONTACT_LOST, 3);
    EXPECT_TRUE(captain->Heard(AIEVT_CONTACT_LOST));
    std::vector<std::string> log;
    ai->m_pAADirectors = new RecordingBattery(&log);
    ai->Update(0.1f);
    EXPECT_TRUE(log.empty());
    // The captain's own Update is held back together with the batteries, and runs once when the
    // flag is cleared.
    EXPECT_EQ(0, captain->m_nUpdates);
    ai->SetFlag1(false);
    ai->Update(0.1f);
    EXPECT_EQ(std::vector<std::string>({ "update" }), log);
    EXPECT_EQ(1, captain->m_nUpdates);
}

// A formation station: the pilot keeps station on the guide at the range
// and bearing given, at the cruising setting; the guide itself keeps none.
TEST_F(AircraftTest, FormationStation)
{
    SUnit* u = Aircraft(5, Fit());
    AIAircraft* ai = Crew(u);
    AIPilot* pilot = ai->GetPilot();
    // The guide is a friendly unit in this aircraft's plot; its id 8 is what nFormationId names
    // below.
    Target(u, 8, 3000.0, 1);
    AIFormationStation station;
    station.fDistance = 400.0f;
    station.fBearing = 1.5f;
    station.nFormationId = 8;
    station.nUnitId = 5;
    ai->OnMessage(0, AIEVT_STATION_RECORD, (intptr_t)&station);
    EXPECT_TRUE(pilot->GetMode() & NAV_STATION);
    EXPECT_EQ(8, pilot->m_StationOrder.m_nGuideId);
    EXPECT_FLOAT_EQ(400.0f, pilot->m_StationOrder.m_fRange);
    EXPECT_FLOAT_EQ(SPropulsion::TelegraphToThrottle(3), pilot->GetOrderedThrottle());
    // Now the station names unit 5, the aircraft itself, as its own guide.
    station.nFormationId = 5;
    ai->OnMessage(0, AIEVT_STATION_RECORD, (intptr_t)&station);
    EXPECT_EQ(5, pilot->m_StationOrder.m_nGuideId);
}

// Battery orders: kind 3 the anti-aircraft battery, 4 the torpedoes;
// command 2 fires, 3 fires at the first hostile contact (nothing without
// one), others go to the battery; a missing battery or other kind refuses.
TEST_F(AircraftTest, BatteryOrders)
{
    SUnit* u = Aircraft(5, Fit());
    AIAircraft* ai = Crew(u);
    AIOrder order;
    order.m_nValue1 = 3;
    order.m_nValue2 = 2;
    // Fit() has no director, so there is no battery of kind 3 yet and the order is refused.
    EXPECT_FALSE(ai->BatteryOrder(&order));
    std::vector<std::string> log;
    ai->m_pAADirectors = new RecordingBattery(&log);
    // The rows depend on their order. A hostile contact stays in the plot once added, so the rows
    // without one come first. Command 3 without a contact still returns true but logs nothing,
    // whereas kind 5 returns false.
    struct Case
    {
        int32_t kind, command;
        bool hostile;
        bool result;
        const char* logged;
    } cases[] = {
        { 3, 2, false, true, "fire none 2 2" },
        { 3, 3, false, true, nullptr },
        { 3, 3, true, true, "fire 9 2 1" },
        { 3, 7, true, true, "msg 4076" },
        { 5, 2, true, false, nullptr },
    };
    for (const Case& c : cases) {
        // Added only when the plot has no hostile yet; otherwise the later rows would create a
        // second unit with id 9.
        if (c.hostile && !u->GetPlot()->GetFirstHostileContact())
            Target(u, 9, 5000.0);
        log.clear();
        order.m_nValue1 = c.kind;
        order.m_nValue2 = c.command;
        EXPECT_EQ(c.result, ai->BatteryOrder(&order)) << c.kind << " " << c.command;
        if (c.logged)
            EXPECT_EQ(std::vector<std::string>({ c.logged }), log) << c.kind << " " << c.command;
        else
            EXPECT_TRUE(log.empty()) << c.kind << " " << c.command;
    }
    EXPECT_FALSE(ai->BatteryOrder(nullptr));
}

// The state block: the unit AI's block and a marker per battery; an
// aircraft without director 3 or torpedo mounts ends in two absent
// markers; a block naming a battery this aircraft lacks is refused.
TEST_F(AircraftTest, StateBlock)
{
    SUnit* bare = Aircraft(5, Fit());
    AIAircraft* plain = Crew(bare);
    const Bytes plainBytes = Save(*plain);
    ASSERT_GE(plainBytes.size(), 8u);
    // Each absent marker is four bytes of 0xff, so the two of them fill the last eight bytes. The
    // size check above keeps the pointer arithmetic inside the buffer.
    const uint8_t absent[8] = { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff };
    EXPECT_EQ(0, std::memcmp(absent, plainBytes.data() + plainBytes.size() - 8, 8));

    Fit fit;
    fit.aaDirector = true;
    fit.torpedoMounts = 1;
    SUnit* armed = Aircraft(6, fit);
    AIAircraft* full = Crew(armed);
    full->GetPilot()->SetAltitude(2222.0f);
    const Bytes bytes = Save(*full);
    // The twin needs the same fit as the saved aircraft, because a block that names a missing
    // battery is refused.
    SUnit* twin = Aircraft(7, fit);
    AIAircraft* copy = Crew(twin);
    ASSERT_TRUE(Load(*copy, bytes));
    EXPECT_FLOAT_EQ(2222.0f, copy->GetPilot()->GetOrderedAltitude());
    // Saving the loaded copy must give the same bytes, which also covers fields that no single
    // check here looks at.
    EXPECT_EQ(bytes, Save(*copy));

    std::string error;
    EXPECT_FALSE(Load(*plain, bytes, &error));
    EXPECT_NE(std::string::npos, error.find("m_pAADirectors")) << error;
    // Cutting three bytes off the end leaves the last field incomplete, and the load must report
    // that.
    EXPECT_FALSE(Load(*copy, Bytes(bytes.begin(), bytes.end() - 3)));
}

// A copy for a new unit is made by the aircraft-type class; a class that
// is not one leaves the new unit without an AI. The pilot's trace option
// goes with the copy.
TEST_F(AircraftTest, CopyForANewUnit)
{
    SUnit* u = Aircraft(5, Fit());
    AIAircraft* plain = Crew(u);
    SUnit* other = Aircraft(6, Fit());
    // The new unit is left without an AI here, so the same one can serve for the successful copy
    // below.
    EXPECT_EQ(nullptr, plain->CopyForUnit(other));
    EXPECT_EQ(nullptr, plain->CopyForUnit(nullptr));

    SUnit* typed = Aircraft(7, Fit());
    TestAircraftClass* source = new TestAircraftClass();
    Crew(typed, 0, source);
    // Set after Crew(), since the pilot exists only once Initialize has run.
    source->GetPilot()->m_uOptions |= 1u;
    AIObject* made = source->CopyForUnit(other);
    ASSERT_NE(nullptr, made);
    AIAircraft* copy = dynamic_cast<TestAircraftClass*>(made);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(other, copy->m_pUnit);
    ASSERT_NE(nullptr, copy->GetPilot());
    EXPECT_TRUE(copy->GetPilot()->m_uOptions & 1u);
    // Hands the copy to its unit, where TearDown finds it and clears its commander like any other.
    other->SetAIObject(made);
}
