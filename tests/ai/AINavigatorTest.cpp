#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrder.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A unit AI that notes the messages its navigator sends it.
class NoteTakingUnitAI : public AIUnit
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back({ sender, id, param });
    }
    struct Message
    {
        intptr_t sender;
        uint32_t id;
        intptr_t param;
    };
    std::vector<Message> m_messages;
};

class NavigatorTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_unit = MakeTestUnit(UNIT_CAT_SHIP, 3, "escort");
        m_unit->m_fMaxSpeed = 10.0f;
        m_unit->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-20.0, 45.0, 0.0));
        m_unit->m_pPlot = new SPlot(m_unit);
        m_unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        m_world->AddUnit(m_unit);
        m_plant = new SPropulsion(1, m_unit, 1);
        m_unit->AddSystem(m_plant);
        m_ai.m_pUnit = m_unit;
        m_unit->SetAIObject(&m_ai);
        m_nav.SetUnit(m_unit);
        m_nav.SetOwner(&m_ai);
        m_nav.SetPropulsion(m_plant);
    }
    void TearDown() override
    {
        m_unit->SetAIObject(nullptr);
        WorldFixture::TearDown();
    }
    SUnit* Other(int32_t id, double lon, double lat)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "other");
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        m_world->AddUnit(u);
        return u;
    }
    Bytes Save(AINavigator& nav) { return m_blocks.Save(nav, &m_lastSize); }
    bool Load(AINavigator& nav, const Bytes& bytes)
    {
        bool failed = false;
        m_blocks.Load(nav, bytes, &failed);
        return !failed;
    }

    SUnit* m_unit = nullptr;
    SPropulsion* m_plant = nullptr;
    NoteTakingUnitAI m_ai;
    AINavigator m_nav;
    kvtest::StateBlockFiles m_blocks;
    int m_lastSize = 0;
};

} // namespace

// Throttle orders: out of range refused, the limits accepted, an order
// already given and applied changes nothing, and a held helm refuses.
TEST_F(NavigatorTest, ThrottleOrdersAreCheckedAndRemembered)
{
    struct Case
    {
        float throttle;
        bool accepted;
    } cases[] = { { 1.0001f, false }, { -1.5f, false }, { NAN, false }, { -1.0f, true }, { 1.0f, true },
        { 0.5f, true } };
    for (const Case& c : cases) {
        m_nav.m_fOrderedThrottle = 0.25f;
        m_plant->SetThrottle(0.25f);
        EXPECT_EQ(c.accepted, m_nav.SetThrottle(c.throttle, true)) << c.throttle;
        EXPECT_FLOAT_EQ(c.accepted ? c.throttle : 0.25f, m_nav.GetOrderedThrottle()) << c.throttle;
        EXPECT_FLOAT_EQ(c.accepted ? c.throttle : 0.25f, m_plant->GetThrottle()) << c.throttle;
    }
    // Without remember the engines answer but the order stays.
    EXPECT_TRUE(m_nav.SetThrottle(0.6f, false));
    EXPECT_FLOAT_EQ(0.5f, m_nav.GetOrderedThrottle());
    EXPECT_FLOAT_EQ(0.6f, m_plant->GetThrottle());

    // The same order again, already applied: the group is not touched.
    SUnitGroup group;
    group.AddUnit(m_unit, true);
    group.SetFlags(GROUP_FLAG_GROUP_MOVEMENT);
    group.m_fOrderedSpeed = 1.0f;
    m_plant->SetThrottle(0.5f);
    EXPECT_TRUE(m_nav.SetThrottle(0.5f, true));
    EXPECT_FLOAT_EQ(1.0f, group.m_fOrderedSpeed);
    // A new one sets a group that moves as a whole to the ordered speed.
    EXPECT_TRUE(m_nav.SetThrottle(0.3f, true));
    EXPECT_FLOAT_EQ(3.0f, group.m_fOrderedSpeed);
    group.RemoveUnit(m_unit);

    m_nav.OnMessage(0, AIMSG_NAV_HOLD_MODE, 1);
    EXPECT_FALSE(m_nav.SetThrottle(0.9f, true));
    m_nav.OnMessage(0, AIMSG_NAV_HOLD_MODE, 0);
    m_nav.SetFlag4(true);
    EXPECT_FALSE(m_nav.SetThrottle(0.9f, true));
    EXPECT_FALSE(m_nav.ComeToHeading(1.0f));
    m_nav.SetFlag4(false);
    m_nav.SetPropulsion(nullptr);
    EXPECT_FALSE(m_nav.SetThrottle(0.9f, true));
}

// Telegraph with keep current: an order already given stands; engines
// running at 0.15 or more give their throttle as the order without being
// rung again; slower ones get the telegraph setting.
TEST_F(NavigatorTest, TelegraphKeepsARunningSpeed)
{
    struct Case
    {
        float ordered, running;
        float expectOrdered, expectRunning;
    } cases[] = { { 0.0f, 0.1f, 0.6f, 0.6f }, { 0.0f, 0.2f, 0.2f, 0.2f }, { 0.3f, 0.1f, 0.3f, 0.1f } };
    for (const Case& c : cases) {
        m_nav.m_fOrderedThrottle = c.ordered;
        m_plant->SetThrottle(c.running);
        EXPECT_TRUE(m_nav.SetTelegraph(3, true));
        EXPECT_FLOAT_EQ(c.expectOrdered, m_nav.GetOrderedThrottle()) << c.running;
        EXPECT_FLOAT_EQ(c.expectRunning, m_plant->GetThrottle()) << c.running;
    }
    EXPECT_TRUE(m_nav.SetTelegraph(5, false));
    EXPECT_FLOAT_EQ(1.0f, m_nav.GetOrderedThrottle());
    EXPECT_FLOAT_EQ(10.0f, m_nav.GetOrderedSpeed());
}

// Headings are wrapped into 0..2pi and held by the unit; an order clears
// the running modes, a turn by an offset is from the present heading.
TEST_F(NavigatorTest, HeadingOrdersWrapAndClearModes)
{
    EXPECT_TRUE(m_nav.ComeToHeading(-0.5f));
    EXPECT_NEAR(5.783185f, m_nav.GetOrderedHeading(), 1e-5f);
    EXPECT_TRUE(m_nav.GetMode() & NAV_TURNING);

    m_nav.m_uOfficerFlags |= NAV_MOVING | NAV_STATION | NAV_ATTACK_PURSUIT | NAV_STATION_PAUSED | NAV_PANIC;
    EXPECT_TRUE(m_nav.OrderHeading(1.0f));
    EXPECT_EQ(NAV_TURNING | NAV_PANIC, m_nav.GetMode());

    m_unit->GetPhysicsObject()->SetOrientation(RVector3(0.0f, 1.0f, 0.0f));
    m_nav.m_uOfficerFlags |= NAV_MOVING;
    EXPECT_TRUE(m_nav.TurnBy(0.5f, false));
    EXPECT_TRUE(m_nav.GetMode() & NAV_MOVING);
    EXPECT_NEAR(m_unit->GetPhysicsObject()->GetHeading(true) + 0.5f, m_nav.GetOrderedHeading(), 1e-5f);
    EXPECT_TRUE(m_nav.TurnBy(0.0f, true));
    EXPECT_FALSE(m_nav.GetMode() & NAV_MOVING);

    AINavigator lone;
    EXPECT_FALSE(lone.TurnBy(0.1f, true));
}

// The proximity list keeps the nearest eight in order; the countdown stays
// with the position.
TEST_F(NavigatorTest, ProximityListKeepsTheNearestEight)
{
    AIProximityList list;
    SContact* c[10];
    std::vector<std::unique_ptr<SContact>> owned;
    for (int i = 0; i < 10; ++i) {
        owned.emplace_back(new SContact(nullptr, nullptr));
        c[i] = owned.back().get();
    }
    for (int i = 0; i < 8; ++i)
        list.Insert(c[i], 100.0f * (i + 1));
    for (int i = 0; i < 8; ++i)
        list.m_aEntries[i].fCountdown = (float)i;
    EXPECT_EQ(8, list.m_nCount);
    // Farther than every entry: not stored.
    list.Insert(c[8], 900.0f);
    EXPECT_EQ(-1, list.Find(c[8]));
    // Nearer than the eighth: the farthest falls off, the countdowns move
    // with the shifted entries, the inserted position keeps its own.
    list.Insert(c[9], 250.0f);
    EXPECT_EQ(8, list.m_nCount);
    EXPECT_EQ(2, list.Find(c[9]));
    EXPECT_EQ(-1, list.Find(c[7]));
    const float countdowns[8] = { 0, 1, 2, 2, 3, 4, 5, 6 };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(countdowns[i], list.m_aEntries[i].fCountdown) << i;
    EXPECT_EQ(c[2], list.m_aEntries[3].pContact);

    // After a clear the first inserted contact inherits position 0's countdown.
    list.Clear();
    EXPECT_EQ(0, list.m_nCount);
    list.Insert(c[5], 40.0f);
    EXPECT_EQ(c[5], list.m_aEntries[0].pContact);
    EXPECT_FLOAT_EQ(0.0f, list.m_aEntries[0].fCountdown);
    list.m_aEntries[0].fCountdown = 7.0f;
    list.Insert(c[6], 10.0f);
    EXPECT_FLOAT_EQ(7.0f, list.m_aEntries[0].fCountdown);
    EXPECT_FLOAT_EQ(7.0f, list.m_aEntries[1].fCountdown);
}

// An updated range moves the entry, all three words, to its place.
TEST_F(NavigatorTest, ProximityUpdateMovesAnEntryToItsRange)
{
    SUnit* near = Other(5, -20.0, 45.01); // about 1.1 km north
    SUnit* far = Other(6, -20.0, 45.05); // about 5.6 km
    SContact* a = m_unit->m_pPlot->AddContact(near);
    SContact* b = m_unit->m_pPlot->AddContact(far);
    m_nav.OnMessage(0, AIMSG_PROXIMITY_UPDATE, (intptr_t)b);
    m_nav.OnMessage(0, AIMSG_PROXIMITY_UPDATE, (intptr_t)a);
    ASSERT_EQ(2, m_nav.m_Proximity.m_nCount);
    EXPECT_EQ(a, m_nav.m_Proximity.m_aEntries[0].pContact);
    EXPECT_NEAR(1112.0f, m_nav.m_Proximity.m_aEntries[0].fRange, 20.0f);
    m_nav.m_Proximity.m_aEntries[0].fCountdown = 3.0f;
    // The near one sails off beyond the other.
    near->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-20.0, 45.1, 0.0));
    m_nav.OnMessage(0, AIMSG_PROXIMITY_UPDATE, (intptr_t)a);
    EXPECT_EQ(b, m_nav.m_Proximity.m_aEntries[0].pContact);
    EXPECT_EQ(a, m_nav.m_Proximity.m_aEntries[1].pContact);
    EXPECT_FLOAT_EQ(3.0f, m_nav.m_Proximity.m_aEntries[1].fCountdown);
    m_nav.OnMessage(0, AIMSG_PROXIMITY_CLEAR, 0);
    EXPECT_EQ(0, m_nav.m_Proximity.m_nCount);
    EXPECT_FLOAT_EQ(3.0f, m_nav.m_Proximity.m_aEntries[1].fCountdown);
}

// The block is 136 bytes; saved and read back it gives the same bytes,
// with the target, the guide and the group found again by their ids.
TEST_F(NavigatorTest, StateBlockRoundTripsWithLinksAsIds)
{
    SUnit* guide = Other(7, -20.0, 45.02);
    SUnit* target = Other(8, -20.1, 45.0);
    SContact* guideContact = m_unit->m_pPlot->AddContact(guide);
    SContact* targetContact = m_unit->m_pPlot->AddContact(target);
    SUnitGroup* group = new SUnitGroup(UNIT_CAT_SHIP, "screen", 12, 1, false);
    m_world->AddGroup(group);

    m_nav.m_Destination = SGeoPosition(-19.5, 45.5, 0.0);
    m_nav.m_fOrderedHeading = 1.25f;
    m_nav.m_fOrderedThrottle = 0.6f;
    m_nav.m_uReserved = 0xDEADBEEF;
    m_nav.m_fArrivalRadiusSq = 4.0e4f;
    m_nav.m_AttackTimer.Set(7.0f);
    m_nav.m_StationTimer.Set(1.0f);
    m_nav.m_ZigzagTimer.Set(120.0f);
    m_nav.m_nZigzagPeriod = 300;
    m_nav.m_fZigzagAmplitude = 0.35f;
    AIStationRecord record = { 0.5f, 1.0f, 800.0f, 1200.0f, 3, 0 };
    ASSERT_TRUE(m_nav.KeepStationInGroup(group, &record, false));
    m_nav.m_StationOrder.m_nGuideId = 7;
    m_nav.m_StationOrder.m_pGuide = guideContact;
    m_nav.m_StationOrder.m_fGuideCourse = 2.0f;
    m_nav.m_StationOrder.m_fGuideSpeed = 6.0f;
    m_nav.m_StationOrder.m_fPointX = 1234.5f;
    m_nav.m_StationOrder.m_fPointZ = -678.0f;
    m_nav.m_pTarget = targetContact;
    m_nav.m_fInterceptTime = 95.5f;
    m_nav.m_fReleaseLead = 8.0f;
    m_nav.m_fAvoidCountdown = 12.0f;
    m_nav.m_uOfficerFlags = NAV_STATION | NAV_ATTACK_PURSUIT;
    m_nav.m_uOfficerWord = 3000;

    const Bytes first = Save(m_nav);
    EXPECT_EQ(136, m_lastSize);
    ASSERT_EQ(136u, first.size());

    AINavigator copy;
    copy.SetUnit(m_unit);
    copy.SetOwner(&m_ai);
    ASSERT_TRUE(Load(copy, first));
    EXPECT_EQ(first, Save(copy));
    EXPECT_EQ(targetContact, copy.GetTarget());
    EXPECT_EQ(guideContact, copy.m_StationOrder.m_pGuide);
    EXPECT_EQ(group, copy.m_StationOrder.m_pGroup);
    EXPECT_EQ(STATION_IN_GROUP, copy.m_StationOrder.m_nKind);
    EXPECT_FLOAT_EQ(0.0f, copy.m_StationOrder.m_fBearing);
    EXPECT_FLOAT_EQ(1200.0f, copy.m_StationOrder.m_fOuterRange);
    EXPECT_DOUBLE_EQ(45.5, copy.m_Destination.GetLatitude());
    EXPECT_NEAR(7.0f, copy.m_AttackTimer.Remaining(), 1e-3f);
    EXPECT_EQ(0xDEADBEEFu, copy.m_uReserved);
    EXPECT_EQ(3000, copy.GetRangeTrigger());

    // No target: an id of 0, and none after loading.
    m_nav.m_pTarget = nullptr;
    const Bytes none = Save(m_nav);
    int32_t id = -1;
    std::memcpy(&id, &none[24 + 104], 4);
    EXPECT_EQ(0, id);
    ASSERT_TRUE(Load(copy, none));
    EXPECT_EQ(nullptr, copy.GetTarget());
}

// A damaged block is refused and links nothing: cut short, a time that is
// not a number, a destination off the globe.
TEST_F(NavigatorTest, DamagedStateBlocksAreRefused)
{
    SUnit* target = Other(8, -20.1, 45.0);
    m_nav.m_pTarget = m_unit->m_pPlot->AddContact(target);
    const Bytes good = Save(m_nav);
    const uint8_t nan[4] = { 0x7F, 0xC0, 0, 0 };
    const uint8_t farLatitude[8] = { 0x40, 0x5F, 0, 0, 0, 0, 0, 0 }; // 124 degrees
    struct Case
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "short", Bytes(good.begin(), good.end() - 3) },
        { "nan timer", good },
        { "latitude", good },
    };
    std::memcpy(&cases[1].bytes[24 + 32], nan, 4);
    std::memcpy(&cases[2].bytes[24 + 8], farLatitude, 8);
    for (const Case& c : cases) {
        AINavigator nav;
        nav.SetUnit(m_unit);
        nav.SetOwner(&m_ai);
        EXPECT_FALSE(Load(nav, c.bytes)) << c.what;
        EXPECT_EQ(nullptr, nav.GetTarget()) << c.what;
    }
}

// The messages that set and clear the mode bits.
TEST_F(NavigatorTest, MessagesSetAndClearTheModes)
{
    struct Case
    {
        uint32_t before;
        uint32_t id;
        intptr_t param;
        uint32_t after;
    } cases[] = {
        { NAV_MOVING | NAV_TURNING | NAV_STATION, AIMSG_HELM, 1, NAV_STATION },
        { 0, AIMSG_NAV_HOLD_MODE, 1, NAV_HELD },
        { NAV_HELD, AIMSG_NAV_HOLD_MODE, 0, 0 },
        { NAV_MOVING | NAV_STATION | NAV_ATTACK_PURSUIT | NAV_PANIC, AIMSG_NAV_CLEAR_ALL, 0, NAV_PANIC },
        { NAV_MOVING | NAV_STATION | NAV_ATTACK_DEPTH_CHARGE, AIMSG_NAV_CLEAR_STATION, 0, NAV_MOVING },
        { 0, AIMSG_PANIC, 1, NAV_PANIC },
        { NAV_PANIC, AIMSG_PANIC, 0, 0 },
        { 0, AIMSG_PAUSE_STATION, 1, NAV_STATION_PAUSED },
        { NAV_STATION_PAUSED, AIMSG_RESUME_STATION, 0, 0 },
        { 0, AIMSG_ARM_STOP, 0, NAV_STOP_ARMED },
        { NAV_MOVING | NAV_STATION, AIMSG_STOP, 0, NAV_MOVING | NAV_STATION },
        { NAV_STOP_ARMED | NAV_MOVING | NAV_STATION, AIMSG_STOP, 0, NAV_STOP_ARMED },
        { NAV_STOP_ARMED, AIEVT_AGROUND, 0, 0 },
        { 0, AIMSG_NAV_MODE_BIT, 1, NAV_MARKED },
        { NAV_MARKED, AIMSG_NAV_MODE_BIT, 0, 0 },
        { NAV_MOVING, 4999, 1, NAV_MOVING },
    };
    for (const Case& c : cases) {
        m_nav.m_uOfficerFlags = c.before;
        m_nav.OnMessage(0, c.id, c.param);
        EXPECT_EQ(c.after, m_nav.GetMode()) << c.id << " " << c.param;
    }
    // The helm to the player and back.
    EXPECT_TRUE(m_nav.IsOverridden());
    m_nav.OnMessage(0, AIMSG_HELM, 0);
    EXPECT_FALSE(m_nav.IsOverridden());

    m_nav.OnMessage(0, AIMSG_ENGAGE_RANGE, 2500);
    EXPECT_EQ(2500, m_nav.GetRangeTrigger());
    // The telegraph rung on the bridge is noted, not applied again.
    m_plant->SetThrottle(0.0f);
    m_nav.OnMessage(0, AIEVT_NAV_1003017, 4);
    EXPECT_FLOAT_EQ(0.9f, m_nav.GetOrderedThrottle());
    EXPECT_FLOAT_EQ(0.0f, m_plant->GetThrottle());

    // A formation station from the group commander: the order's six words.
    SUnitGroup group;
    AIOrderUnitInfo order;
    const AIStationRecord record = { 1.0f, 0.5f, 800.0f, 1200.0f, 3, 0 };
    std::memcpy(order.m_aExtra, &record, sizeof(record));
    m_nav.m_uOfficerFlags = NAV_MOVING;
    m_nav.OnMessage((intptr_t)&group, AIMSG_KEEP_FORMATION_STATION, (intptr_t)&order);
    EXPECT_EQ(NAV_STATION, m_nav.GetMode());
    EXPECT_EQ(&group, m_nav.m_StationOrder.m_pGroup);
    EXPECT_EQ(STATION_IN_GROUP, m_nav.m_StationOrder.m_nKind);
    EXPECT_FLOAT_EQ(0.75f, m_nav.m_StationOrder.m_fBearing);
    EXPECT_FLOAT_EQ(800.0f, m_nav.m_StationOrder.m_fRange);
    EXPECT_FLOAT_EQ(0.5f, m_nav.m_StationOrder.m_fWidth);
    int32_t id = -1;
    EXPECT_FALSE(m_nav.GetStationGuideId(&id));
    EXPECT_EQ(0, id);
    // Another kind of order is not a station.
    AIOrderROE roe;
    m_nav.m_uOfficerFlags = 0;
    m_nav.OnMessage((intptr_t)&group, AIMSG_KEEP_FORMATION_STATION, (intptr_t)&roe);
    EXPECT_EQ(0u, m_nav.GetMode());
}

// Station orders on a unit: none for id 0, the own unit without a contact,
// refused without contact and id.
TEST_F(NavigatorTest, StationOrdersOnAUnit)
{
    EXPECT_TRUE(m_nav.KeepStationOnUnit(nullptr, 0, 500.0f, 0.0f, false));
    EXPECT_EQ(0, m_nav.m_StationOrder.m_nGuideId);
    EXPECT_FALSE(m_nav.m_StationOrder.HasGuide());
    EXPECT_TRUE(m_nav.KeepStationOnUnit(nullptr, 3, 500.0f, 0.2f, true));
    EXPECT_EQ(3, m_nav.m_StationOrder.m_nGuideId);
    EXPECT_TRUE(m_nav.GetMode() & NAV_STATION);
    m_nav.m_uOfficerFlags = 0;
    EXPECT_FALSE(m_nav.KeepStationOnUnit(nullptr, -4, 500.0f, 0.2f, true));
    EXPECT_EQ(0u, m_nav.GetMode());
    // While moving the guide asked for is the own unit.
    m_nav.m_uOfficerFlags = NAV_MOVING;
    int32_t id = 0;
    EXPECT_TRUE(m_nav.GetStationGuideId(&id));
    EXPECT_EQ(3, id);
    // A station on an unknown unit by message is refused.
    AIUnitStationRecord unknown = { 42, 1000, 0.0f };
    m_nav.OnMessage(0, AIMSG_KEEP_STATION, (intptr_t)&unknown);
    EXPECT_EQ(NAV_MOVING, m_nav.GetMode());
}
