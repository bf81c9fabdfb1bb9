/*
 * Exercises the control systems that steer a unit: the sea rudder, the submarine's planes and
 * compressor, and the flight model. A test makes a bare unit in the fixture's world, attaches a
 * system to it, and then gives orders, steps time or writes fields directly. Results are read back
 * from three places: the system's own orders and conditions, the steering torque left on the
 * unit's physics body, and the bytes of the stored state block. Because fields are often written
 * directly, flags and conditions that depend on them have to be brought into line by the test
 * itself.
 */
#include "support/MapProfile.h"
#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "systems/SDamageControl.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float c_fDeg = 3.141593f / 180.0f;

using kvtest::MapProfile;

class ManeuverTest : public kvtest::SystemBlockFixture
{
protected:
    // The type is the bare category, so the unit is a generic one of its kind. The top speed of 10
    // is what the speeds in the torque table are measured against: 0.7 of it is 7.
    SUnit* Unit(uint32_t category)
    {
        SUnit* u = MakeTestUnit(category, ++m_next);
        u->m_uType = category;
        u->m_fMaxSpeed = 10.0f;
        m_world->AddUnit(u);
        return u;
    }
    // Puts the body under way at a speed along its heading.
    static void Speed(SUnit* u, float speed)
    {
        // The velocity follows the body's own forward vector, so a negative speed means going
        // astern whatever the heading.
        SObject* b = u->GetPhysicsObject();
        RVector3 f;
        b->GetForwardVector(f, false);
        b->SetVelocity(f * speed);
    }
    int32_t m_next = 0;
};

} // namespace

TEST_F(ManeuverTest, OrdersNeedAWorkingSwitchedOnControlThatExists)
{
    SUnit* u = Unit(UNIT_CAT_SHIP);
    SManSeaRudder* rudder = new SManSeaRudder(u);
    u->AddSystem(rudder);
    EXPECT_TRUE(rudder->SetControlOrder(0, 0.5f));
    EXPECT_FALSE(rudder->SetControlOrder(1, 0.5f));
    EXPECT_FALSE(rudder->SetControlOrder(-1, 0.5f));
    rudder->ClearFlags(SYSTEM_FLAG_ON);
    EXPECT_FALSE(rudder->SetControlOrder(0, -1.0f));
    rudder->SetFlags(SYSTEM_FLAG_ON);
    // The switch is turned back on first, so the low condition alone is the reason for the next
    // refusal.
    rudder->SetCondition(0.1f);
    EXPECT_FALSE(rudder->SetControlOrder(0, -1.0f));
    // Refused orders leave the last accepted one, 0.5, in place. Reading a control that does not
    // exist gives 0.
    EXPECT_EQ(rudder->GetControlOrder(0), 0.5f);
    EXPECT_EQ(rudder->GetControlOrder(5), 0.0f);
}

// The rudder's torque: nothing at rest, in proportion to the way on below
// 0.7 of top speed, limited by damage, reversed astern.
TEST_F(ManeuverTest, TheRudderTorqueFollowsWayAndCondition)
{
    SUnit* u = Unit(UNIT_CAT_SHIP);
    SManSeaRudder* rudder = new SManSeaRudder(u);
    u->AddSystem(rudder);
    rudder->SetControlScale(1000.0f, 0);
    // Torque is the scale times the order times speed / 7, the last capped at 1: at 3.5 that is
    // 1000 * 1 * 0.5 = 500. Condition is a limit on the order and not a factor, so at 0.5 an order
    // of 1 gives 500 but an order of 0.3 still gives its full 300. A speed of 0.2 counts as rest;
    // plain proportion would have given about 29.
    const struct
    {
        float speed;
        float condition;
        float order;
        float torque;
    } cases[] = {
        { 0.2f, 1.0f, 1.0f, 0.0f },
        { 3.5f, 1.0f, 1.0f, 500.0f },
        { 7.0f, 1.0f, 1.0f, 1000.0f },
        { 10.0f, 1.0f, -0.5f, -500.0f },
        { 10.0f, 0.5f, 1.0f, 500.0f },
        { 10.0f, 0.5f, 0.3f, 300.0f },
        { -7.0f, 1.0f, 1.0f, -1000.0f },
    };
    for (const auto& k : cases) {
        rudder->SetCondition(k.condition);
        Speed(u, k.speed);
        // The torque is read straight after the order with no Step between, so condition and speed
        // must be set before it.
        ASSERT_TRUE(rudder->SetControlOrder(0, k.order));
        const RVector3& t = u->GetPhysicsObject()->m_vSteeringTorque;
        EXPECT_NEAR(t.y, k.torque, 0.05f) << k.speed << " " << k.condition;
        EXPECT_EQ(t.x, 0.0f);
        EXPECT_EQ(t.z, 0.0f);
    }
}

TEST_F(ManeuverTest, DefinitionRatesAndTheFullTurn)
{
    // Rates are in degrees a second here and in radians in the system. FullTurn is the seconds
    // taken to turn 180 degrees and wins over YawRate: 180 / 90 = 2 although YawRate says 3, and
    // 180 / 360 = 0.5. The flight model takes no notice of it and keeps 10.
    const struct
    {
        uint32_t type;
        std::map<std::string, std::string> keys;
        float yaw, pitch, roll;
    } cases[] = {
        { 16, {}, 1.0f, 0.0f, 0.0f },
        { 16, { { "MANEUVER/YawRate", "3" } }, 3.0f, 0.0f, 0.0f },
        { 16, { { "MANEUVER/YawRate", "3" }, { "MANEUVER/FullTurn", "90" } }, 2.0f, 0.0f, 0.0f },
        { 17, {}, 1.0f, 0.5f, 2.0f },
        { 17, { { "MANEUVER/FullTurn", "360" }, { "MANEUVER/PitchRate", "1" } }, 0.5f, 1.0f, 2.0f },
        { 18, { { "MANEUVER/FullTurn", "90" } }, 10.0f, 10.0f, 10.0f },
    };
    for (const auto& k : cases) {
        SUnit* u = Unit(k.type == 18 ? UNIT_CAT_AIRCRAFT : UNIT_CAT_SHIP);
        SManeuver* m = static_cast<SManeuver*>(SSystem::CreateByType(k.type));
        ASSERT_NE(m, nullptr);
        // This instance only shows that the factory knows the type; the one tested below is built
        // with its unit.
        delete m;
        m = k.type == 16
            ? (SManeuver*)new SManSeaRudder(u)
            : (k.type == 17 ? (SManeuver*)new SManSubmarine(u) : (SManeuver*)new SManFlightModel(u));
        MapProfile def(k.keys);
        m->LoadDefinition(&def, "MANEUVER", nullptr);
        u->AddSystem(m);
        EXPECT_NEAR(m->GetControlRate(0), k.yaw * c_fDeg, 1e-6f) << k.type;
        // The rudder has a single control, so its pitch and roll rates read as 0.
        EXPECT_NEAR(m->GetControlRate(1), k.pitch * c_fDeg, 1e-6f) << k.type;
        EXPECT_NEAR(m->GetControlRate(2), k.roll * c_fDeg, 1e-6f) << k.type;
        EXPECT_FLOAT_EQ(u->m_fMaxYawRate, m->GetControlRate(0));
        EXPECT_FLOAT_EQ(m->GetUpdateInterval(), 10.0f);
    }
}

// Four parts make the submarine's controls; the compressor works above 0.2.
TEST_F(ManeuverTest, SubmarinePartsAndTheCompressor)
{
    SUnit* u = Unit(UNIT_CAT_SUBMARINE);
    u->m_nCrew = 50;
    SDamageControl* dc = new SDamageControl(u);
    u->AddSystem(dc);
    SManSubmarine* sub = new SManSubmarine(u);
    u->AddSystem(sub);
    dc->ShareEffort();
    EXPECT_TRUE(sub->GetFlags() & SYSTEM_FLAG_COMPRESSOR);
    sub->ApplyHit(7, 0, 0);
    // The loss is summed over the parts because the hit may fall on more than one. The overall
    // condition is the mean of the four, so a total loss of 0.1975 leaves about 0.95.
    float lost = 0.0f;
    for (float c : sub->m_aPartCondition)
        lost += 1.0f - c;
    EXPECT_GE(lost, 0.1975f - 1e-6f);
    EXPECT_LE(lost, 0.5925f + 1e-6f);
    EXPECT_NEAR(sub->GetCondition(), 1.0f - lost / 4.0f, 1.0f / 255.0f);
    // Other areas leave it alone.
    sub->ApplyHit(4, 0, 0);
    EXPECT_NEAR(sub->GetCondition(), 1.0f - lost / 4.0f, 1e-6f);

    // Writing a part directly updates neither the flag nor the overall condition, so both are put
    // right by hand. The repair then has to carry the part across 0.2 and raise the flag again
    // itself.
    sub->m_aPartCondition[SManSubmarine::PART_COMPRESSOR] = 0.1f;
    sub->ClearFlags(SYSTEM_FLAG_COMPRESSOR);
    sub->UpdateCondition();
    // Five crew at 1/28800 a second: 0.15 in 4320 s lifts it to 0.25.
    sub->Repair(4320.0f);
    EXPECT_NEAR(sub->m_aPartCondition[SManSubmarine::PART_COMPRESSOR], 0.25f, 1e-4f);
    EXPECT_TRUE(sub->GetFlags() & SYSTEM_FLAG_COMPRESSOR);
}

// Damaged planes of a generic submarine stick at plus or minus 0.1 for three
// minutes, and report that as their order.
TEST_F(ManeuverTest, DamagedDivingPlanesJam)
{
    // A fixed seed makes the jam rolls repeatable.
    SeedRandom(7);
    SUnit* u = Unit(UNIT_CAT_SUBMARINE);
    SManSubmarine* sub = new SManSubmarine(u);
    u->AddSystem(sub);
    sub->SetControlScale(100.0f, 1);
    sub->SetCondition(0.8f);
    Speed(u, 5.0f);
    ASSERT_TRUE(sub->SetControlOrder(1, 0.6f));
    EXPECT_FLOAT_EQ(sub->GetControlOrder(1), 0.6f);
    int windows = 0;
    // A positive timer is the time left in a jam, a negative one the wait until the next roll.
    // Setting it to -1 before a 2 second step makes every pass reach a roll without the full wait.
    // The limit on passes turns planes that never jam into a failed assertion and not an endless
    // loop.
    while (sub->m_fJamTimer <= 0.0f && windows < 5000) {
        sub->m_fJamTimer = -1.0f;
        sub->Step(2.0f);
        ++windows;
    }
    ASSERT_GT(sub->m_fJamTimer, 0.0f);
    EXPECT_EQ(sub->m_fJamTimer, 180.0f);
    EXPECT_EQ(std::fabs(sub->m_fJamValue), 0.1f);
    EXPECT_EQ(sub->GetControlOrder(1), sub->m_fJamValue);
    sub->Step(10.0f);
    // The stuck planes give 0.1 * 100 = 10 one way or the other, not the 60 of the order.
    EXPECT_NEAR(u->GetPhysicsObject()->m_vSteeringTorque.x, sub->m_fJamValue * 100.0f, 1e-4f);
    // When the jam runs out, the next roll is three minutes away.
    sub->Step(170.0f);
    // 180 - 10 - 170 brings the timer to exactly 0, which ends the jam. The order of 0.6 was kept
    // underneath and takes effect again.
    EXPECT_EQ(sub->m_fJamTimer, -180.0f);
    EXPECT_FLOAT_EQ(sub->GetControlOrder(1), 0.6f);
}

TEST_F(ManeuverTest, StateBlocksRoundTripAndDamagedOnesAreRefused)
{
    SUnit* u = Unit(UNIT_CAT_SUBMARINE);
    SSystem plain;
    const int base = StoreSize(&plain);
    SManSubmarine* sub = new SManSubmarine(u);
    u->AddSystem(sub);
    SManSeaRudder rudder(nullptr);
    SManFlightModel flight(nullptr);
    // Each control takes six bytes, a two-byte order and a four-byte rate, so the rudder's one
    // control needs 6 and the three of the others 18. The leading byte is the number of controls.
    const struct
    {
        SSystem* system;
        int size;
    } sizes[] = {
        { &rudder, base + 1 + 6 + 4 + 4 + 4 },
        { &flight, base + 1 + 18 + 4 + 4 + 4 },
        { sub, base + 1 + 18 + 4 + 4 + 4 + 4 },
    };
    for (const auto& k : sizes)
        EXPECT_EQ(StoreSize(k.system), k.size) << k.system->GetType();

    sub->SetControlOrder(1, -0.4f);
    sub->m_fJamValue = 0.1f;
    sub->m_fJamTimer = 90.0f;
    sub->m_aPartCondition[SManSubmarine::PART_AFT_PLANES] = 0.3f;
    const std::vector<uint8_t> good = StoreBytes(sub);
    SManSubmarine back;
    ASSERT_TRUE(LoadBytes(&back, good));
    EXPECT_EQ(back.GetControlCount(), 3);
    // Each tolerance is one step of the stored form: orders are words of full scale 1, the jam
    // timer a word of full scale 1800 seconds (about 0.055 a step), and part conditions are good
    // to 1/255.
    EXPECT_NEAR(back.m_aControlOrder[1], -0.4f, 1.0f / 32767.0f);
    EXPECT_FLOAT_EQ(back.m_aControlRate[2], 2.0f * c_fDeg);
    EXPECT_NEAR(back.m_fJamTimer, 90.0f, 1800.0f / 32767.0f);
    EXPECT_NEAR(back.m_aPartCondition[SManSubmarine::PART_AFT_PLANES], 0.3f, 1.0f / 255.0f);

    const size_t b = (size_t)base;
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Offset b is the control count, where a submarine accepts only its own 3, so 2 is refused as
    // well as 9. Offset b + 3 is the first rate, after the count and the first order; 7F C0 00 00
    // is a NaN with the high byte first.
    const Case cases[] = {
        { "nine controls", b, { 9 } },
        { "a rate that is no number", b + 3, { 0x7F, 0xC0, 0, 0 } },
        { "two controls", b, { 2 } },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SManSubmarine again;
        EXPECT_FALSE(LoadBytes(&again, bad)) << k.what;
    }
}

// A block read back and saved again is the same block: the orders, the jam
// value and the jam timer travel as words of a full scale, and a save that
// truncated what it read lost a step of each every time the game was saved.
TEST_F(ManeuverTest, ABlockReadBackSavesAgainToTheSameBytes)
{
    SUnit* u = Unit(UNIT_CAT_SUBMARINE);
    SSystem plain;
    const size_t b = (size_t)StoreSize(&plain);
    SManSubmarine* sub = new SManSubmarine(u);
    u->AddSystem(sub);
    const std::vector<uint8_t> good = StoreBytes(sub);
    // The pitch order, the jam value and the jam timer.
    const size_t words[] = { b + 1 + 6, b + 19, b + 21 };
    // The step of 331 samples 198 words from -32767 to 32440, both signs included, without trying
    // all of them.
    for (int w = -32767; w <= 32767; w += 331) {
        std::vector<uint8_t> block = good;
        for (size_t at : words) {
            // Words are stored high byte first. The cast to unsigned comes before the shift so
            // that a negative value keeps its bit pattern: -329 is FEB7 and goes in as FE, B7.
            block[at] = (uint8_t)((uint16_t)w >> 8);
            block[at + 1] = (uint8_t)w;
        }
        SManSubmarine back;
        ASSERT_TRUE(LoadBytes(&back, block)) << w;
        EXPECT_EQ(StoreBytes(&back), block) << w;
    }
}

// The compressor refills the flasks on the surface or at snorkel depth with
// the snorkel up, and only while it works.
TEST_F(ManeuverTest, TheCompressorRefillsTheAirOnTheSurfaceOrSnorkelling)
{
    SUnit* u = Unit(UNIT_CAT_SUBMARINE);
    // The plain body the unit came with gives way to the vessel body.
    delete u->GetPhysicsObject();
    u->SetPhysicsObject(new SObjectSubmarine(u, "hull"));
    SObjectSubmarine* boat = static_cast<SObjectSubmarine*>(u->GetPhysicsObject());
    // With this depth set to 5, a height of -6 lies within reach of the snorkel and -40 does not.
    boat->m_fMinSubmergedDepth = 5.0f;
    SPropulsion* plant = new SPropulsion(PROP_TYPE_DIESEL_ELECTRIC, u, 2);
    plant->SetFlags(SYSTEM_FLAG_SNORKEL);
    u->AddSystem(plant);
    SManSubmarine* sub = new SManSubmarine(u);
    u->AddSystem(sub);
    // A compressor at 0.25 is expected to refill as fast as one at 1.0: above 0.2 its condition
    // does not slow it.
    const struct
    {
        const char* what;
        float height;
        bool surfaced, snorkel;
        float compressor;
        bool refills;
    } cases[] = {
        { "surfaced", 0.0f, true, false, 1.0f, true },
        { "compressor broken", 0.0f, true, false, 0.1f, false },
        { "compressor repaired", 0.0f, true, false, 0.25f, true },
        { "deep with the snorkel up", -40.0f, false, true, 1.0f, false },
        { "at snorkel depth with the snorkel up", -6.0f, false, true, 1.0f, true },
        { "at snorkel depth without it", -6.0f, false, false, 1.0f, false },
    };
    for (const auto& k : cases) {
        boat->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        if (k.surfaced)
            boat->SetFlags(OBJ_FLAG_SURFACED);
        else
            boat->ClearFlags(OBJ_FLAG_SURFACED);
        u->SetSnorkel(k.snorkel);
        sub->m_aPartCondition[SManSubmarine::PART_COMPRESSOR] = k.compressor;
        // The working flag does not follow a part written directly, so it is set here by the same
        // 0.2 limit.
        if (k.compressor > 0.2f)
            sub->SetFlags(SYSTEM_FLAG_COMPRESSOR);
        else
            sub->ClearFlags(SYSTEM_FLAG_COMPRESSOR);
        // Every case starts again from half full, so air gained in one does not carry into the
        // next. An hour at 0.0001389 a second adds about 0.5, which just fills the flasks.
        boat->SetCompressedAir(0.5f);
        sub->Step(3600.0f);
        EXPECT_NEAR(boat->GetCompressedAir(), k.refills ? 0.5f + 3600.0f * 0.0001389f : 0.5f, 1e-4f)
            << k.what;
    }
}
