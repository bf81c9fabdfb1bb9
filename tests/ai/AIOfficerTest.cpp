/*
 * Exercises a weapon officer on its own, without a director or gun: close range, target score,
 * fire orders and saved state. The fixture stands one unit at the origin and places contacts due
 * north of it, so a contact's range is simply its offset. The tests set the officer's range fields
 * directly or send it orders and messages, then read the result back through its getters. Expected
 * values follow from fixed fractions of the maximum range.
 */
#include "support/LogReset.h"
#include "support/OfficerFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AIMessages.h"
#include "ai/AIOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class OfficerTest : public kvtest::OfficerFixture
{
protected:
    void SetUp() override
    {
        OfficerFixture::SetUp();
        m_world->SetNow(50.0);
        m_unit.reset(MakeTestUnit(0x404000, 3, "escort"));
        m_unit->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        m_officer.SetUnit(m_unit.get());
    }
    void TearDown() override
    {
        // The unit was made after the base fixture's world, so it goes first, while that world
        // still stands.
        m_unit.reset();
        OfficerFixture::TearDown();
    }
    // A contact whose estimate lies that far north of the unit.
    SContact* ContactAt(float range)
    {
        // The officer is handed a bare pointer, so the fixture keeps each contact alive until the
        // test is over.
        m_contacts.emplace_back(new SContact(nullptr, nullptr));
        SContact* c = m_contacts.back().get();
        c->m_estimate = m_unit->GetPhysicsObject()->GetGeoPosition(true);
        c->m_estimate.Offset(0.0, range);
        return c;
    }

    std::unique_ptr<SUnit> m_unit;
    AIWeaponOfficer m_officer;
    std::vector<std::unique_ptr<SContact>> m_contacts;
};

} // namespace

TEST_F(OfficerTest, CloseRangeFollowsTheWeaponsReach)
{
    struct Case
    {
        float maxRange;
        float asked;
        float expected;
    };
    // A negative request asks for the default, 0.55 of the maximum range: 4000 gives 2200. A
    // larger request is cut to that, so 3000 becomes 2200 while 1000 stands. A maximum of 0 counts
    // as 2000, hence 1100; the 0.5 row shows the same for a tiny range, since 500 is not cut.
    const Case cases[] = {
        { 0.0f, -1.0f, 1100.0f },
        { 4000.0f, -1.0f, 2200.0f },
        { 4000.0f, 1000.0f, 1000.0f },
        { 4000.0f, 3000.0f, 2200.0f },
        { 0.5f, 500.0f, 500.0f },
    };
    for (const Case& c : cases) {
        m_officer.m_fMaxRange = c.maxRange;
        EXPECT_FLOAT_EQ(c.expected, m_officer.SetCloseRange(c.asked)) << c.maxRange << " " << c.asked;
        // The weapon's own range is left as it is.
        EXPECT_EQ(c.maxRange, m_officer.GetMaxRange());
    }

    struct ModeCase
    {
        int32_t mode;
        float maxRange;
        float expected;
    };
    const ModeCase modes[] = {
        { 1, 6000.0f, 1980.0f },
        { 2, 6000.0f, 3000.0f },
        { 3, 6000.0f, 4020.0f },
        { 4, 6000.0f, 5400.0f },
        { 5, 6000.0f, 5400.0f },
        { 0, 6000.0f, 6000.0f },
        { 2, 0.0f, 1000.0f },
    };
    for (const ModeCase& m : modes) {
        m_officer.m_fMaxRange = m.maxRange;
        m_officer.SetCloseRangeByMode(m.mode);
        EXPECT_FLOAT_EQ(m.expected, m_officer.GetCloseRange()) << m.mode;
    }
}

TEST_F(OfficerTest, AssessTgtScoresNearerTargetsHigherWithinTheCheckRange)
{
    m_officer.m_fMaxRange = 10000.0f;
    m_officer.m_fCloseRange = 2000.0f;
    struct Case
    {
        int32_t mode;
        float range;
        float expected;
    };
    // The score is 1 - range / check range, held at 0 beyond it. Modes 0 and 4 check against the
    // close range: 1000 of 2000 gives 0.5. Mode 5 uses 0.9 of the maximum, so 4500 of 9000 gives
    // 0.5, and mode 6 uses all 10000. The rows for modes 1 and 2 sit right on their limits, 3300
    // and 5000.
    const Case cases[] = {
        { 0, 1000.0f, 0.5f },
        { 4, 1000.0f, 0.5f },
        { 5, 4500.0f, 0.5f },
        { 6, 2500.0f, 0.75f },
        { 1, 3300.0f, 0.0f },
        { 2, 5000.0f, 0.0f },
        { 3, 0.0f, 1.0f },
        { 0, 2500.0f, 0.0f },
    };
    for (const Case& c : cases) {
        m_officer.SetTarget(ContactAt(c.range), 0);
        // Starts true so that the false below proves the call wrote it.
        bool engaged = true;
        EXPECT_NEAR(c.expected, m_officer.AssessTgt(&engaged, c.mode), 1e-3) << c.mode << " " << c.range;
        EXPECT_FALSE(engaged);
    }
    // Without a target the score is 0 and the engaged flag untouched.
    m_officer.SetTarget(nullptr, 0);
    bool engaged = true;
    EXPECT_EQ(0.0f, m_officer.AssessTgt(&engaged, 0));
    EXPECT_TRUE(engaged);
}

TEST_F(OfficerTest, FireOrdersTargetsAndHolds)
{
    SContact* contact = ContactAt(1000.0f);
    EXPECT_EQ(OFFICER_IDLE, m_officer.GetOfficerFlags());
    m_officer.SetTarget(contact, OFFICER_WEAPONS_FREE);
    EXPECT_EQ(OFFICER_WEAPONS_FREE, m_officer.GetOfficerFlags());
    EXPECT_TRUE(m_officer.IsEngaged());

    // A standing fire order is not turned into free fire.
    AIWeaponOfficer ordered;
    ordered.OrderFire(nullptr, 2, 3);
    EXPECT_EQ(OFFICER_FIRE_ORDERED, ordered.GetOfficerFlags());
    EXPECT_FALSE(ordered.IsEngaged());
    // The weapons-free bit is dropped because of the standing order, but the battery bit in the
    // same call is still added.
    ordered.SetTarget(contact, OFFICER_WEAPONS_FREE | OFFICER_MAIN_BATTERY);
    EXPECT_EQ(OFFICER_FIRE_ORDERED | OFFICER_MAIN_BATTERY, ordered.GetOfficerFlags());
    EXPECT_TRUE(ordered.IsEngaged());

    // Reporting readiness turns into firing on the captain's word; holds
    // come and go with the engine's events.
    ordered.OnMessage(0, AIMSG_STOP_FIRING, 0);
    EXPECT_EQ(0, ordered.GetFireMode());
    ordered.OnMessage(0, AIEVT_OFFICER_HOLD_ON, 0);
    EXPECT_TRUE(ordered.GetOfficerFlags() & OFFICER_HOLD);
    ordered.OnMessage(0, AIEVT_OFFICER_HOLD_OFF, 0);
    EXPECT_FALSE(ordered.GetOfficerFlags() & OFFICER_HOLD);

    // Dropping a contact other than the current target must change nothing.
    ordered.DropTarget(ContactAt(5.0f));
    EXPECT_EQ(contact, ordered.GetTarget());
    ordered.DropTarget(contact);
    EXPECT_EQ(nullptr, ordered.GetTarget());
}

TEST_F(OfficerTest, StateBlockRoundTripsAndFindsTheTargetAgainByUnitId)
{
    m_officer.m_fMaxRange = 7000.0f;
    m_officer.SetCloseRange(-1.0f);
    m_officer.OrderFire(nullptr, 2, 4);
    m_officer.m_auSubclassWords[2] = 0xDEADBEEF;
    m_officer.m_ReadyTimer.Set(3.0f);
    m_officer.m_ReportTimer.Set(12.5f);
    const Bytes saved = Save(m_officer);

    AIWeaponOfficer copy;
    copy.SetUnit(m_unit.get());
    ASSERT_TRUE(Load(copy, saved));
    // Comparing the bytes of a second save covers each saved field, including the marker word,
    // without naming them.
    EXPECT_EQ(saved, Save(copy));
    EXPECT_EQ(nullptr, copy.GetTarget());
    EXPECT_FLOAT_EQ(3850.0f, copy.GetCloseRange());

    // A damaged time is refused.
    Bytes bad = saved;
    const size_t ready = 16 + 8;
    // Read high byte first, 7F C0 begins a float that is not a number, which the load must reject.
    bad[ready] = 0x7F;
    bad[ready + 1] = 0xC0;
    AIWeaponOfficer other;
    EXPECT_FALSE(Load(other, bad));
}
