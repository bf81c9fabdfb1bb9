// Ordnance as a unit: a torpedo's running figures from its unit file, the
// copy each launch makes, its hits and its end on the sea floor, and its
// block.
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "systems/SWeapon2.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISTorpedoBody.h"
#include "wwii/WWIISUnitEmplacement.h"
#include "wwii/WWIISUnitOrdnance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture that turns text and byte vectors into real files in a scratch folder, so the units under
// test read and write through the same file classes as the game code. File serves the definition
// sections. Save and Load pass state blocks as bytes, which lets a test alter a block between the
// two calls.
class Ordnance : public kvtest::WorldFixture
{
protected:
    // The profile stays owned by m_files, so the returned pointer is good until the fixture goes.
    // The count of files so far makes the name, giving unit0.UDF, then unit1.UDF, and two profiles
    // in one test do not share a file.
    UFileProfile* File(const std::string& text)
    {
        const std::string name = "unit" + std::to_string(m_files.size()) + ".UDF";
        m_folder.Write(name, text);
        m_files.push_back(std::make_unique<UFileProfile>(m_folder.Path(), name.c_str()));
        EXPECT_TRUE(m_files.back()->Open());
        return m_files.back().get();
    }

    // A unit's block as a saved game holds it; *size gets what Store answered.
    std::vector<uint8_t> Save(SUnit& unit, int* size)
    {
        // Save and Load draw on the same counter, so a block written by one cannot overwrite a
        // block written by the other.
        const std::string name = "block" + std::to_string(m_blocks++) + ".bin";
        {
            // The inner braces end the PFile before ReadBytes opens the same file, so the bytes
            // are read only after the writer is done with them.
            PFile f(m_folder.Path(), name.c_str());
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = unit.Store(&f);
        }
        return m_folder.ReadBytes(name);
    }
    // False when the block is refused.
    bool Load(SUnit& unit, const std::vector<uint8_t>& bytes)
    {
        const std::string name = "block" + std::to_string(m_blocks++) + ".bin";
        m_folder.Write(name, bytes);
        PFile f(m_folder.Path(), name.c_str());
        f.Open(FILE_PERM_READ);
        // The scope has to exist before unit.Load runs, because the verdict is taken from it and
        // not from the value Load returns.
        UStateReadScope scope(&f);
        unit.Load(&f);
        return !scope.Failed();
    }

    kvtest::ScratchFolder m_folder;
    std::vector<std::unique_ptr<UFileProfile>> m_files;
    int m_blocks = 0;
};

// A unit that keeps what its commander would be told.
class ListeningUnit : public SUnit
{
public:
    // The plain body gives the listener a position, which the distance checks of a blast need.
    ListeningUnit(uint32_t category, int32_t id)
        : SUnit(category, id, "listener", "listener")
    {
        SetPhysicsObject(new SObject(this, "listener"));
    }
    // Replaces the normal delivery: the event is recorded here and not passed on to the base
    // class.
    void SendToCommander(void* sender, uint32_t id, intptr_t data) override
    {
        m_senders.push_back(sender);
        m_events.push_back(id);
        // The data word is taken as a pointer to three 32-bit words. They are copied at once, so
        // the test does not depend on the sender's record outliving the call, and a null pointer
        // is kept as an empty vector.
        const int32_t* record = reinterpret_cast<const int32_t*>(data);
        m_words.push_back(record ? std::vector<int32_t>(record, record + 3) : std::vector<int32_t>());
    }
    // The three vectors grow together, so one index picks the sender, the event and the words of
    // the same call.
    std::vector<void*> m_senders;
    std::vector<uint32_t> m_events;
    std::vector<std::vector<int32_t>> m_words;
};

} // namespace

// Ranges in units of 2000 m at speeds in knots, up to three pairs; without
// pairs, Range and Speed (zero values replaced, with a log line).
TEST_F(Ordnance, RangesAndSpeedsFromThePropulsionSection)
{
    // A range of 7.5 gives 7.5 * 2000 = 15000 m, and 30 knots give 30 * 0.5556 = 16.668 m/s. The
    // two maxima are taken separately: in the first case the range comes from pair 1 and the speed
    // from pair 2. A negative range ends the list as a missing pair does. A missing Speed gives 10
    // knots (5.556), but a Speed of 0 gives 30 knots (16.668), so the two defaults must not be
    // merged.
    const struct
    {
        const char* propulsion;
        float ranges[3], speeds[3];
        float maxRange, maxSpeed;
        bool wakeless;
    } cases[] = {
        { "RangeAtSpeed1 = 7.5, 30\nRangeAtSpeed2 = 3, 44\n", { 15000.0f, 6000.0f, 0.0f },
            { 16.668f, 24.4464f, 0.0f }, 15000.0f, 24.4464f, false },
        // The first missing pair ends the list.
        { "RangeAtSpeed1 = 2.5, 30\nRangeAtSpeed3 = 6, 30\nWakeless = TRUE\n", { 5000.0f, 0.0f, 0.0f },
            { 16.668f, 0.0f, 0.0f }, 5000.0f, 16.668f, true },
        { "RangeAtSpeed1 = 2.5, 30\nRangeAtSpeed2 = -1, 40\n", { 5000.0f, 0.0f, 0.0f },
            { 16.668f, 0.0f, 0.0f }, 5000.0f, 16.668f, false },
        { "Range = 0\n", { 6000.0f, 0.0f, 0.0f }, { 5.556f, 0.0f, 0.0f }, 6000.0f, 5.556f, false },
        { "Range = 4\nSpeed = 0\n", { 8000.0f, 0.0f, 0.0f }, { 16.668f, 0.0f, 0.0f }, 8000.0f, 16.668f,
            false },
        { "", { 6000.0f, 0.0f, 0.0f }, { 5.556f, 0.0f, 0.0f }, 6000.0f, 5.556f, false },
    };
    for (const auto& c : cases) {
        // The torpedo owns its unit->
        WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "T", "T");
        // The torpedo is built before the figures are read, so the later check of its surface
        // range shows that the unit's maximum range reaches a projectile that already holds the
        // unit.
        WWIISTorpedo torpedo(6, 1, "T", "T", unit);
        EXPECT_TRUE(unit->CreatePropulsion(*File(std::string("[PROPULSION]\n") + c.propulsion)));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.ranges[i], unit->GetRange(i), 0.01f) << c.propulsion << i;
            EXPECT_NEAR(c.speeds[i], unit->GetSpeed(i), 1e-4f) << c.propulsion << i;
        }
        EXPECT_NEAR(c.maxRange, unit->m_fMaxRange, 0.01f) << c.propulsion;
        // With no damage done yet, the current limits start equal to the full ones.
        EXPECT_FLOAT_EQ(unit->m_fMaxRange, unit->m_fCurMaxRange) << c.propulsion;
        EXPECT_NEAR(c.maxSpeed, unit->m_fMaxSpeed, 1e-4f) << c.propulsion;
        EXPECT_FLOAT_EQ(unit->m_fMaxSpeed, unit->m_fCurMaxSpeed) << c.propulsion;
        EXPECT_FLOAT_EQ(c.maxRange, torpedo.m_aRange[SProjectile::RANGE_SURFACE]) << c.propulsion;
        EXPECT_EQ(c.wakeless, (unit->GetControlFlags() & UNIT_CTRL_WAKELESS) != 0) << c.propulsion;
    }
}

// FullTurn is the time in seconds for 180 degrees: 90 gives 180 / 90 = 2 degrees a second, and
// 19.4 gives 9.278. A missing or zero value yields 1 degree a second, as 180 seconds would. The
// unit keeps the rate in radians, hence the factor in the check.
TEST_F(Ordnance, TurnsHalfACircleInItsFullTurn)
{
    const struct
    {
        const char* maneuver;
        float degreesPerSecond;
    } cases[] = { { "FullTurn = 90\n", 2.0f }, { "", 1.0f }, { "FullTurn = 0\n", 1.0f },
        { "FullTurn = 19.4\n", 9.278f } };
    for (const auto& c : cases) {
        WWIISUnitOrdnance unit(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "T", "T");
        EXPECT_TRUE(unit.CreateManeuver(*File(std::string("[MANEUVER]\n") + c.maneuver)));
        EXPECT_NEAR(c.degreesPerSecond * 0.017453292f, unit.m_fMaxYawRate, 1e-4f) << c.maneuver;
    }
}

// The speed nearest a given one among the unit's speeds, the earlier on a
// tie; an index outside the list is an internal error.
TEST_F(Ordnance, NearestRangeSpeed)
{
    WWIISUnitOrdnance unit(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "T", "T");
    // With no speeds set yet the answer is still index 0, not an error value.
    EXPECT_EQ(0, unit.FindNearestRangeSpeed(20.0f));
    unit.m_afSpeeds[0] = 16.668f;
    unit.m_afSpeeds[1] = 24.4464f;
    // For 20.0 the gaps are 3.332 and 4.4464, so index 0 wins. 20.5572 is the midpoint of 16.668
    // and 24.4464, the tie that must go to the earlier entry. Speeds beyond either end take the
    // nearest end.
    const struct
    {
        float speed;
        int index;
    } cases[] = { { 20.0f, 0 }, { 24.0f, 1 }, { 100.0f, 1 }, { 0.0f, 0 }, { 20.5572f, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, unit.FindNearestRangeSpeed(c.speed)) << c.speed;
    // A third speed after an empty place is never reached.
    unit.m_afSpeeds[1] = 0.0f;
    unit.m_afSpeeds[2] = 24.0f;
    EXPECT_EQ(0, unit.FindNearestRangeSpeed(24.0f));
    // The valid indices are 0 to 2, so 3 and -1 are the first values outside on each side. The
    // expected text is the condition itself, so a reworded check in GetSpeed needs the same change
    // here.
    EXPECT_FATAL(unit.GetSpeed(3), "i<0 || i>=eMAX_RANGESPEEDS");
    EXPECT_FATAL(unit.GetSpeed(-1), "i<0 || i>=eMAX_RANGESPEEDS");
}

// A torpedo gets a torpedo body; other ordnance none. A launch copies the
// unit with a new id and a body of its own that steers by the new torpedo.
TEST_F(Ordnance, ALaunchCopiesTheUnitWithItsBody)
{
    WWIISUnitOrdnance other(UNIT_CAT_ORDNANCE + 0x2000, 0, "Mine", "Mine");
    EXPECT_EQ(nullptr, other.GetPhysicsObject());
    // The default gyro limit is a quarter turn, in radians.
    EXPECT_FLOAT_EQ(1.5707964f, other.GetMaxGyroAngle());

    WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "G7e", "G7e");
    ASSERT_NE(nullptr, dynamic_cast<SObjectTorpedo*>(unit->GetPhysicsObject()));
    // These figures differ from a new unit's, such as 1.0 against the default gyro angle of
    // 1.5707964, so the copy cannot match them by falling back on defaults.
    unit->m_afRanges[0] = 5000.0f;
    unit->m_afSpeeds[0] = 16.668f;
    unit->m_fMaxGyroAngle = 1.0f;
    WWIISTorpedo prototype(6, 2, "G7e", "G7e", unit);
    // Handing the unit to the torpedo ties both ways: the body knows its projectile, and the
    // projectile answers with the unit's body.
    EXPECT_EQ(&prototype, static_cast<SObjectTorpedo*>(unit->GetPhysicsObject())->GetOwnerProjectile());
    EXPECT_EQ(unit->GetPhysicsObject(), prototype.GetBody());

    // The next id is read before the clone is made, because cloning takes that id for the new
    // unit.
    const int32_t next = m_world->PeekNextUnitId();
    std::unique_ptr<SProjectile> shot(prototype.Clone());
    WWIISUnitOrdnance* copy = static_cast<WWIISTorpedo*>(shot.get())->GetOrdnance();
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(unit, copy);
    EXPECT_EQ(next, copy->GetID());
    EXPECT_EQ(shot.get(), copy->GetProjectile());
    EXPECT_FLOAT_EQ(5000.0f, copy->GetRange(0));
    EXPECT_FLOAT_EQ(16.668f, copy->GetSpeed(0));
    EXPECT_FLOAT_EQ(1.0f, copy->GetMaxGyroAngle());
    SObjectTorpedo* body = dynamic_cast<SObjectTorpedo*>(copy->GetPhysicsObject());
    ASSERT_NE(nullptr, body);
    // A copied body must have its links moved as well. One still pointing at the prototype's unit
    // or projectile would follow the wrong torpedo.
    EXPECT_NE(unit->GetPhysicsObject(), body);
    EXPECT_EQ(copy, body->GetUnit());
    EXPECT_EQ(shot.get(), body->GetOwnerProjectile());
    EXPECT_EQ(body, shot->GetBody());
}

// A torpedo that reaches the sea floor is finished; the units within 750 m
// (ordnance aside) hear the blast from the unit that fired it.
TEST_F(Ordnance, TheSeaFloorEndsTheRun)
{
    // The boat lies 5000 m off, well outside the blast, and matters only as the sender. It is
    // found through the weapon set on the torpedo below.
    SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat", 2);
    SWeapon2* tubes = new SWeapon2(32, boat);
    boat->AddSystem(tubes);
    m_world->AddUnit(boat);
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -20.0f, -5000.0f));
    // The listeners lie at the torpedo's depth and off along x alone, so the figure given is the
    // whole distance. 749 and 800 bracket the 750 m limit, and the ordnance unit at 100 m is left
    // out by its category, not its distance.
    const struct
    {
        uint32_t category;
        float distance;
        bool told;
    } cases[] = { { UNIT_CAT_SHIP, 600.0f, true }, { UNIT_CAT_SHIP, 800.0f, false },
        { UNIT_CAT_SUBMARINE, 749.0f, true }, { UNIT_CAT_ORDNANCE, 100.0f, false } };
    std::vector<ListeningUnit*> listeners;
    for (const auto& c : cases) {
        ListeningUnit* u = new ListeningUnit(c.category, 10 + (int32_t)listeners.size());
        u->GetPhysicsObject()->SetLocalPosition(RVector3(c.distance, -60.0f, 0.0f));
        m_world->AddUnit(u);
        listeners.push_back(u);
    }
    WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "G7e", "G7e");
    WWIISTorpedo torpedo(6, 2, "G7e", "G7e", unit);
    torpedo.m_pWeapon = tubes;
    SObject* body = unit->GetPhysicsObject();
    // The free flag is set first so that its absence afterwards proves the contact cleared it.
    body->SetFlags(OBJ_FLAG_FREE);
    body->SetLocalPosition(RVector3(0.0f, -60.0f, 0.0f));
    // The floor is put at the body's own depth, and the contact is then reported by a direct call,
    // without running the simulation.
    body->SetGroundElevation(-60.0f);
    unit->OnSeaFloorContact();
    EXPECT_TRUE(torpedo.IsFinished());
    EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_GROUND_CONTACT);
    EXPECT_FALSE(body->GetFlags() & OBJ_FLAG_FREE);
    for (size_t i = 0; i < listeners.size(); ++i) {
        ListeningUnit* u = listeners[i];
        // The count is asserted before the first entry is read, so a listener that heard nothing
        // stops the test instead of indexing an empty vector.
        ASSERT_EQ(cases[i].told ? 1u : 0u, u->m_events.size()) << i;
        if (!cases[i].told)
            continue;
        EXPECT_EQ(1005019u, u->m_events[0]);
        EXPECT_EQ(boat, u->m_senders[0]);
        EXPECT_EQ((std::vector<int32_t> { 0, (int32_t)UNIT_TYPE_ORDNANCE_TORPEDO, -1 }), u->m_words[0]);
    }
}

// Only an armed torpedo that is still running can hit; when the two close
// fast both bodies are watched closely.
TEST_F(Ordnance, CollisionsOfARunningTorpedo)
{
    SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 2, "Steamer", 1);
    m_world->AddUnit(ship);
    SObject* hull = ship->GetPhysicsObject();
    // The radii add up to 10 + 1 = 11 m. Both bodies share x and depth, so only z separates them:
    // 9 m at z = 91 is a hit, 100 m at z = 0 is not.
    hull->SetRadius(10.0f);
    hull->SetLocalPosition(RVector3(0.0f, -2.0f, 100.0f));
    // The first case hits. Each later one changes a single condition: not yet armed, already
    // finished, remotely controlled, or too far away.
    const struct
    {
        float age, arming;
        bool finished, remote;
        float z;
        bool hit;
    } cases[] = {
        { 5.0f, 2.0f, false, false, 91.0f, true },
        { 1.0f, 2.0f, false, false, 91.0f, false },
        { 5.0f, 2.0f, true, false, 91.0f, false },
        { 5.0f, 2.0f, false, true, 91.0f, false },
        { 5.0f, 2.0f, false, false, 0.0f, false },
    };
    for (const auto& c : cases) {
        WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "G7e", "G7e");
        WWIISTorpedo torpedo(6, 2, "G7e", "G7e", unit);
        torpedo.m_fTimeOfFlight = c.age;
        torpedo.m_fArmingTime = c.arming;
        if (c.finished)
            torpedo.Finish();
        if (c.remote)
            unit->SetControlFlags(UNIT_CTRL_REMOTE);
        SObject* body = unit->GetPhysicsObject();
        body->SetRadius(1.0f);
        body->SetLocalPosition(RVector3(0.0f, -2.0f, c.z));
        body->SetVelocity(RVector3(0.0f, 0.0f, 40.0f));
        // The ship serves all the cases, so a flag left by an earlier hit would spoil the next
        // check.
        hull->ClearFlags(OBJ_FLAG_CLOSE_ATTENTION);
        // The answer is the squared distance between the centres, 81 for 9 m and 10000 for 100 m.
        // A torpedo that cannot hit answers a fixed 1000000 instead, whatever the real distance.
        const float d2 = unit->CheckCollision(ship);
        const bool counted = c.age >= c.arming && !c.finished && !c.remote;
        if (counted)
            EXPECT_NEAR((100.0f - c.z) * (100.0f - c.z), d2, 0.1f);
        else
            EXPECT_FLOAT_EQ(1000000.0f, d2);
        // A torpedo finished before the call does not count as a hit, so only a finish brought
        // about by CheckCollision matches.
        EXPECT_EQ(c.hit, torpedo.IsFinished() && !c.finished) << c.age << c.finished << c.remote << c.z;
        EXPECT_EQ(c.hit, (hull->GetFlags() & OBJ_FLAG_CLOSE_ATTENTION) != 0);
    }
}

// Destroyed, the unit leaves the world; its condition follows its damage.
TEST_F(Ordnance, ConditionAndDestruction)
{
    WWIISUnitOrdnance unit(UNIT_TYPE_ORDNANCE_TORPEDO, 5, "G7e", "G7e");
    // Both damage figures count against the capacity: (100 - 40 - 20) / 100 = 0.4. With 79.95 the
    // remainder is 0.0005, which must come out as exactly zero, so a tiny rest does not keep the
    // unit alive.
    unit.m_fDamageCapacity = 100.0f;
    unit.m_fDamage = 40.0f;
    unit.m_fDamage2 = 20.0f;
    unit.UpdateCondition(1.0f);
    EXPECT_FLOAT_EQ(0.4f, unit.GetIntegrity());
    unit.m_fDamage = 79.95f;
    unit.UpdateCondition(1.0f);
    EXPECT_FLOAT_EQ(0.0f, unit.GetIntegrity());

    WWIISUnitOrdnance gone(UNIT_TYPE_ORDNANCE_TORPEDO, 6, "G7e", "G7e");
    // This first event must leave the condition untouched; only the second one destroys the unit.
    gone.HandleEvent(nullptr, 1001004, 0);
    EXPECT_FLOAT_EQ(1.0f, gone.GetIntegrity());
    gone.HandleEvent(nullptr, 1003003, 0);
    EXPECT_FLOAT_EQ(0.0f, gone.GetIntegrity());
    // The departure is looked for in the world's event list, matched by kind and by subject, since
    // other events may be queued there too.
    bool leaves = false;
    for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
        leaves |= e->m_nKind == WORLD_EVENT_UNIT_LEAVES && e->m_pSubject == &gone;
    EXPECT_TRUE(leaves);
}

// The block: the war unit's, the three pairs, the gyro angle and a size word
// 32 bytes past the war unit's block; figures that are no numbers are refused.
TEST_F(Ordnance, SavesItsRunningFigures)
{
    WWIISUnitOrdnance unit(UNIT_TYPE_ORDNANCE_TORPEDO, 5, "G7a", "G7a");
    unit.m_afRanges[0] = 5000.0f;
    unit.m_afRanges[1] = 15000.0f;
    unit.m_afSpeeds[0] = 24.4f;
    unit.m_afSpeeds[1] = 16.7f;
    unit.m_fMaxGyroAngle = 1.2f;
    int size = 0;
    const std::vector<uint8_t> bytes = Save(unit, &size);
    // The comparison unit has the same id, names and kind of body, so the difference in size is
    // the ordnance part alone: six floats (24 bytes), the gyro angle (4) and the size word (4)
    // make 32.
    WWIISUnit plain(UNIT_CAT_ORDNANCE, 5, "G7a", "G7a");
    plain.SetPhysicsObject(new SObjectTorpedo(&plain, "G7a"));
    int plainSize = 0;
    Save(plain, &plainSize);
    EXPECT_EQ(plainSize + 32, size);

    WWIISUnitOrdnance back(UNIT_TYPE_ORDNANCE_TORPEDO, 5, "G7a", "G7a");
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_FLOAT_EQ(15000.0f, back.GetRange(1));
    EXPECT_FLOAT_EQ(16.7f, back.GetSpeed(1));
    EXPECT_FLOAT_EQ(1.2f, back.GetMaxGyroAngle());

    std::vector<uint8_t> bad = bytes;
    // The gyro angle, just before the size word: a NaN.
    const size_t gyro = bad.size() - 8;
    // The block is big-endian, so these are the sign, the exponent and the top of the mantissa.
    // 0x7FC0 in front is a NaN whatever the two low bytes hold. The size word stays correct, so
    // the refusal comes from the figure itself.
    bad[gyro] = 0x7F;
    bad[gyro + 1] = 0xC0;
    WWIISUnitOrdnance refused(UNIT_TYPE_ORDNANCE_TORPEDO, 5, "G7a", "G7a");
    // 0.5 is neither the default nor the saved 1.2, so finding it afterwards shows that the
    // refused load did not touch the angle.
    refused.m_fMaxGyroAngle = 0.5f;
    EXPECT_FALSE(Load(refused, bad));
    EXPECT_FLOAT_EQ(0.5f, refused.GetMaxGyroAngle());
}

// The constructor alone must supply the body, and the body must not be free to move. The clone is
// checked for its class because Clone answers with the base type, which would hide a copy that had
// lost its kind.
TEST_F(Ordnance, AnEmplacementStandsOnAPlainBody)
{
    WWIISUnitEmplacement battery(UNIT_CAT_EMPLACEMENT, 3, "Battery", "Bty");
    ASSERT_NE(nullptr, battery.GetPhysicsObject());
    EXPECT_FALSE(battery.GetPhysicsObject()->GetFlags() & OBJ_FLAG_FREE);
    std::unique_ptr<SUnit> copy(battery.Clone());
    EXPECT_NE(nullptr, dynamic_cast<WWIISUnitEmplacement*>(copy.get()));
}
