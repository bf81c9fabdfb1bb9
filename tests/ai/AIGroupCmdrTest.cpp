#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIGroupCmdr.h"
#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "engine/UFileProfile.h"
#include "systems/SPropulsion.h"
#include "systems/SSystem.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

// A unit AI that notes the stations, messages and patrols it is given and
// owns its unit's commander.
class NotingUnitAI : public AIUnit
{
public:
    // AddMember creates the unit's commander and leaves it to this AI, so it is deleted here.
    ~NotingUnitAI() override { delete m_pCmdr; }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_ids.push_back(id);
        // The parameter carries a pointer to the record. It is copied by value, so later checks do
        // not depend on how long the sender keeps its own.
        if (id == AIEVT_STATION_RECORD)
            m_stations.push_back(*reinterpret_cast<const AIFormationStation*>(param));
        // The message still goes to the base class, so the AI behaves as usual while being
        // watched.
        AIUnit::OnMessage(sender, id, param);
    }
    std::vector<uint32_t> m_ids;
    std::vector<AIFormationStation> m_stations;
};

// A unit commander that notes the patrols it is sent.
class NotingUnitCmdr : public AICommander
{
public:
    // Unlike the other two noting classes this one passes nothing on, so a patrol is recorded but
    // not carried out.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_PATROL_BETWEEN)
            m_segments.push_back(*reinterpret_cast<const AIPicketSegment*>(param));
    }
    std::vector<AIPicketSegment> m_segments;
};

// A group commander that notes what it sends itself.
class NotingGroupCmdr : public AIGroupCmdr
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_sent.push_back({ id, param });
        AIGroupCmdr::OnMessage(sender, id, param);
    }
    std::vector<std::pair<uint32_t, intptr_t>> m_sent;
};

class GroupCmdrTest : public kvtest::WorldFixture
{
protected:
    // One test also calls this by hand, after TearDown, to begin again with an empty group. The
    // commander and the group are linked in both directions here.
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        SUnitGroup* g = new SUnitGroup(0, "group", 1, 1, false);
        m_world->AddGroup(g);
        m_cmdr = new NotingGroupCmdr();
        g->SetCommander(m_cmdr);
        m_cmdr->SetGroup(g);
    }
    // The unit gets no propulsion, so it does not count towards the group's speed until a test
    // adds some. East goes into the first local coordinate and north into the third.
    SUnit* AddMember(int32_t id, float east = 0.0f, float north = 0.0f)
    {
        SUnit* u = MakeTestUnit(0x400000, id);
        u->GetPhysicsObject()->SetLocalPosition(RVector3(east, 0.0f, north));
        NotingUnitAI* ai = new NotingUnitAI();
        ai->m_pUnit = u;
        u->SetAIObject(ai);
        m_world->AddUnit(u);
        m_cmdr->GetGroup()->AddUnit(u, false);
        NotingUnitCmdr* own = new NotingUnitCmdr();
        // These links are made by hand: the unit commander knows its AI and has the group
        // commander as its superior, and only then is it put on the AI.
        own->m_pUnitAI = ai;
        own->m_pCmdr = m_cmdr;
        ai->m_pCmdr = own;
        return u;
    }
    // This cast and the next are valid only for units made by AddMember. A unit from MakeTestUnit
    // alone has no noting AI.
    static NotingUnitAI* AI(SUnit* u) { return static_cast<NotingUnitAI*>(u->GetAIObject()); }
    static NotingUnitCmdr* Cmdr(SUnit* u) { return static_cast<NotingUnitCmdr*>(u->GetCommander()); }
    NotingGroupCmdr* m_cmdr = nullptr;
};

struct Station
{
    // Bearings are in radians from dead ahead, turning to starboard: PI / 2 is abeam to starboard
    // and PI is astern.
    float fDistance, fBearing;
};

} // namespace

// ComputeStations is called directly with no members in the group, so the records carry places but
// no unit ids. SetFormation, tested further down, ties them to members.
TEST_F(GroupCmdrTest, FormationLayouts)
{
    struct Case
    {
        int32_t kind;
        float spacing;
        std::vector<Station> expected;
    };
    const float h = PI / 2.0f;
    // In the column, station i lies i times the spacing astern. Line abreast and wedge fill in
    // pairs, so index 3 of the line is at 2 * 400 = 800. The ring has four places at the spacing
    // as radius, and a fifth unit gets the first bearing again. The loose column weaves 5 m to
    // either side: index 1 lies 100 astern and 5 to starboard, index 2 lies 200 astern and 5 to
    // port.
    const Case cases[] = {
        { FORMATION_COLUMN, 500.0f, { { 0, 0 }, { 500, PI }, { 1000, PI }, { 1500, PI } } },
        { 0, 500.0f, { { 0, 0 }, { 500, PI }, { 1000, PI } } },
        { FORMATION_LINE_ABREAST, 400.0f,
            { { 0, 0 }, { 400, h }, { 400, 3 * h }, { 800, h }, { 800, 3 * h } } },
        { FORMATION_ECHELON_LEFT, 300.0f, { { 0, 0 }, { 300, 3.926991f }, { 600, 3.926991f } } },
        { FORMATION_ECHELON_RIGHT, 300.0f, { { 0, 0 }, { 300, 2.356195f }, { 600, 2.356195f } } },
        { FORMATION_WEDGE, 200.0f, { { 0, 0 }, { 200, 2.356195f }, { 200, 3.926991f }, { 400, 2.356195f } } },
        { FORMATION_INVERT_WEDGE, 200.0f, { { 0, 0 }, { 200, PI / 4 }, { 200, 5.497787f } } },
        { FORMATION_RING, 1000.0f,
            { { 1000, PI / 4 }, { 1000, 3 * PI / 4 }, { 1000, 5 * PI / 4 }, { 1000, 7 * PI / 4 },
                { 1000, PI / 4 } } },
        { FORMATION_LOOSE_ATK_COLUMN, 100.0f,
            { { 0, 0 }, { std::hypot(5.0f, 100.0f), PI - std::atan2(5.0f, 100.0f) },
                { std::hypot(5.0f, 200.0f), PI + std::atan2(5.0f, 200.0f) } } },
    };
    for (const Case& c : cases) {
        AIFormationStation records[AIGroupCmdr::MAX_STATIONS];
        const int32_t count = (int32_t)c.expected.size();
        ASSERT_TRUE(m_cmdr->ComputeStations(c.kind, c.spacing, count, records, 77)) << c.kind;
        // Kind 0 is laid out as a column and is also stored as one.
        EXPECT_EQ(c.kind == 0 ? FORMATION_COLUMN : c.kind, m_cmdr->m_stations.m_nFormationKind);
        EXPECT_FLOAT_EQ(c.spacing, m_cmdr->m_stations.m_fSpacing);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_NEAR(c.expected[i].fDistance, records[i].fDistance, 0.01f) << c.kind << " " << i;
            EXPECT_NEAR(c.expected[i].fBearing, records[i].fBearing, 1e-4f) << c.kind << " " << i;
            EXPECT_EQ(77, records[i].nFormationId);
            // Zero stands for a station not yet given to a unit.
            EXPECT_EQ(0, records[i].nUnitId);
            EXPECT_EQ(m_cmdr, records[i].pCommander);
        }
    }
    // Landing craft in rows of ten: row 1 lies 30 m ahead and starts 30 m
    // to starboard.
    AIFormationStation beach[AIGroupCmdr::MAX_STATIONS];
    ASSERT_TRUE(m_cmdr->ComputeStations(FORMATION_HIT_THE_BEACH1, 30.0f, 12, beach, 1));
    for (int i = 0; i < 12; ++i) {
        // Distance and bearing are turned back into metres to starboard and ahead. Craft in a row
        // are two spacings apart: craft 9 is at x = 540, z = 0, and craft 11, the second in row 1,
        // is at x = 30 + 60 = 90, z = 30.
        const float x = beach[i].fDistance * std::sin(beach[i].fBearing);
        const float z = beach[i].fDistance * std::cos(beach[i].fBearing);
        EXPECT_NEAR(i < 10 ? 60.0f * i : 30.0f + 60.0f * (i - 10), x, 0.01f) << i;
        EXPECT_NEAR(i < 10 ? 0.0f : 30.0f, z, 0.01f) << i;
        EXPECT_EQ(i, beach[i].nIndex);
    }
    // Kinds laid out elsewhere keep their kind; unknown kinds clear it.
    for (int32_t kind : { 7, 12, 15 }) {
        EXPECT_FALSE(m_cmdr->ComputeStations(kind, 100.0f, 3, beach, 1));
        EXPECT_EQ(kind, m_cmdr->m_stations.m_nFormationKind);
    }
    // The loop above left 15 stored, so finding 0 after the first of these shows that the kind was
    // really reset.
    for (int32_t kind : { 10, 16, 24, -1 }) {
        EXPECT_FALSE(m_cmdr->ComputeStations(kind, 100.0f, 3, beach, 1));
        EXPECT_EQ(0, m_cmdr->m_stations.m_nFormationKind);
    }
    // The arrays hold fifty.
    EXPECT_FALSE(m_cmdr->ComputeStations(FORMATION_COLUMN, 100.0f, 51, beach, 1));
    EXPECT_FALSE(m_cmdr->ComputeStations(FORMATION_COLUMN, 100.0f, 0, beach, 1));
}

TEST_F(GroupCmdrTest, AFormationIsDeliveredToTheMembersRoundTheirGuide)
{
    SUnit* a = AddMember(11, 0.0f, 0.0f);
    SUnit* b = AddMember(12, 100.0f, 0.0f);
    SUnit* c = AddMember(13, 200.0f, 0.0f);
    // The arguments are kind, spacing, guide and, for shadowing, the shadowing unit. The guide,
    // 12, was added second but takes index 0; the others fill up behind it in member order, 11 at
    // 800 and 13 at 1600.
    ASSERT_TRUE(m_cmdr->SetFormation(FORMATION_COLUMN, 800.0f, 12, 0));
    EXPECT_EQ(12, m_cmdr->m_stations.m_nFormationId);
    EXPECT_TRUE(m_cmdr->m_uCmdrFlags & CMDR_STATIONS_DELIVERED);
    struct Expect
    {
        SUnit* unit;
        float distance;
        int32_t index;
    };
    for (const Expect& e : { Expect { b, 0.0f, 0 }, Expect { a, 800.0f, 1 }, Expect { c, 1600.0f, 2 } }) {
        // Exactly one record for each member: the stations must not be sent twice for one order.
        ASSERT_EQ(1u, AI(e.unit)->m_stations.size()) << e.unit->GetID();
        const AIFormationStation& r = AI(e.unit)->m_stations[0];
        EXPECT_EQ(e.unit->GetID(), r.nUnitId);
        EXPECT_EQ(12, r.nFormationId);
        EXPECT_FLOAT_EQ(e.distance, r.fDistance);
        EXPECT_EQ(e.index, r.nIndex);
    }
    // The guide's loss hands the role to the first member; the others keep
    // their places.
    EXPECT_EQ(nullptr, m_cmdr->HandOverGuide(a));
    b->m_fIntegrity = 0.0f;
    EXPECT_EQ(a, m_cmdr->HandOverGuide(b));
    EXPECT_EQ(11, m_cmdr->m_stations.m_nFormationId);
    // The record is sent again with the new guide's id but the old distance; the third ship does
    // not close up to 800.
    EXPECT_FLOAT_EQ(1600.0f, AI(c)->m_stations.back().fDistance);
    EXPECT_EQ(11, AI(c)->m_stations.back().nFormationId);
    // Sent again on rejoining.
    AI(c)->m_stations.clear();
    // The notes were just cleared, so the one record found afterwards must come from Rejoin.
    m_cmdr->SetFlag8(true);
    EXPECT_TRUE(m_cmdr->Rejoin());
    ASSERT_EQ(1u, AI(c)->m_stations.size());
    EXPECT_FLOAT_EQ(1600.0f, AI(c)->m_stations[0].fDistance);
}

// Forming as they are keeps each member where it lies from the guide;
// shadowing puts the shadowing boat on its own station and fans the others
// out either side of the guide's heading.
TEST_F(GroupCmdrTest, FormingAsTheyAreAndShadowingASubmarine)
{
    SUnit* guide = AddMember(11, 0.0f, 0.0f);
    SUnit* abeam = AddMember(12, 100.0f, 0.0f);
    SUnit* astern = AddMember(13, 0.0f, -300.0f);
    SUnit* fourth = AddMember(14, 0.0f, 50.0f);
    // The spacing of 500 plays no part here: the expected distances and bearings are those at
    // which the members were placed, 100 abeam, 300 astern and 50 ahead.
    ASSERT_TRUE(m_cmdr->SetFormation(FORMATION_FORM_AS_ARE, 500.0f, 11, 0));
    EXPECT_EQ(FORMATION_FORM_AS_ARE, m_cmdr->m_stations.m_nFormationKind);
    struct Expect
    {
        SUnit* unit;
        float distance, bearing;
        int32_t index;
    };
    for (const Expect& e : { Expect { guide, 0.0f, 0.0f, 0 }, Expect { abeam, 100.0f, PI / 2.0f, 1 },
             Expect { astern, 300.0f, PI, 2 }, Expect { fourth, 50.0f, 0.0f, 3 } }) {
        ASSERT_FALSE(AI(e.unit)->m_stations.empty()) << e.unit->GetID();
        const AIFormationStation& r = AI(e.unit)->m_stations.back();
        EXPECT_NEAR(e.distance, r.fDistance, 0.01f) << e.unit->GetID();
        EXPECT_NEAR(e.bearing, r.fBearing, 1e-3f) << e.unit->GetID();
        EXPECT_EQ(e.index, r.nIndex) << e.unit->GetID();
        EXPECT_EQ(11, r.nFormationId);
    }

    ASSERT_TRUE(m_cmdr->SetFormation(FORMATION_ASW_SHADOW, 500.0f, 11, 13));
    EXPECT_EQ(FORMATION_ASW_SHADOW, m_cmdr->m_stations.m_nFormationKind);
    // The shadowing boat takes index 0, at 1600 and 30 degrees. The rest stand at the spacing of
    // 500 in steps of 20 degrees on alternate sides: index 1 at +20, index 2 at -20, index 3 at
    // +40. The guide is one of them and no longer sits at distance zero. Bearings to port stay
    // negative and are not wrapped.
    for (const Expect& e : { Expect { astern, 1600.0f, 0.523599f, 0 }, Expect { guide, 500.0f, 0.349066f, 1 },
             Expect { abeam, 500.0f, -0.349066f, 2 }, Expect { fourth, 500.0f, 0.698132f, 3 } }) {
        const AIFormationStation& r = AI(e.unit)->m_stations.back();
        EXPECT_NEAR(e.distance, r.fDistance, 0.01f) << e.unit->GetID();
        EXPECT_NEAR(e.bearing, r.fBearing, 1e-5f) << e.unit->GetID();
        EXPECT_EQ(e.index, r.nIndex) << e.unit->GetID();
    }
}

// The group's top speed is its slowest member's full speed, worked out once.
TEST_F(GroupCmdrTest, TheTopSpeedIsTheSlowestMembersAndIsKept)
{
    // With no members the call still succeeds, and the range comes back inverted, 10000 to 0. The
    // flag starts true to show that it is written.
    float lowest = 0.0f, highest = 0.0f;
    bool flag = true;
    ASSERT_TRUE(m_cmdr->GetSpeedRange(&lowest, &highest, &flag));
    EXPECT_FLOAT_EQ(10000.0f, lowest);
    EXPECT_FLOAT_EQ(0.0f, highest);
    EXPECT_FALSE(flag);
    const float speeds[] = { 10.0f, 7.0f, 12.0f };
    std::vector<SUnit*> members;
    for (int i = 0; i < 3; ++i) {
        SUnit* u = AddMember(21 + i);
        u->m_fMaxSpeed = speeds[i];
        u->AddSystem(new SPropulsion(1, u, 1));
        members.push_back(u);
    }
    // One without an engine counts for nothing.
    AddMember(24);
    ASSERT_TRUE(m_cmdr->GetSpeedRange(&lowest, &highest, &flag));
    EXPECT_FLOAT_EQ(7.0f, lowest);
    EXPECT_FLOAT_EQ(12.0f, highest);
    EXPECT_FLOAT_EQ(7.0f, m_cmdr->GetTopSpeed());
    // Slowing a member after the first GetTopSpeed changes nothing there, as 7 is kept, while
    // GetSpeedRange goes through the members again and finds 3.
    members[0]->m_fMaxSpeed = 3.0f;
    EXPECT_FLOAT_EQ(7.0f, m_cmdr->GetTopSpeed());
    ASSERT_TRUE(m_cmdr->GetSpeedRange(&lowest, &highest, &flag));
    EXPECT_FLOAT_EQ(3.0f, lowest);
}

TEST_F(GroupCmdrTest, AGroupFormsOnAnOutsideUnitItsMembersTrack)
{
    SUnit* a = AddMember(11);
    AddMember(12);
    SUnit* outside = MakeTestUnit(0x400000, 40, "outside", 1);
    m_world->AddUnit(outside);
    // Refused at first: unit 40 is in the world, but it is neither a member nor in a member's
    // plot.
    EXPECT_FALSE(m_cmdr->SetFormation(FORMATION_COLUMN, 500.0f, 40, 0));
    a->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    a->m_pPlot = new SPlot(a);
    a->m_pPlot->AddContact(outside);
    ASSERT_TRUE(m_cmdr->SetFormation(FORMATION_COLUMN, 500.0f, 40, 0));
    EXPECT_EQ(40, m_cmdr->m_stations.m_nFormationId);
    // Index 0 is the outside unit's place as guide, so the first member starts at 1.
    EXPECT_EQ(1, AI(a)->m_stations.back().nIndex);
    // Without members there is no formation.
    GroupCmdrTest::TearDown();
    // The fixture is rebuilt in mid-test, so the units above are gone and m_cmdr is a new
    // commander with no members. The framework's own TearDown at the end pairs with this SetUp.
    GroupCmdrTest::SetUp();
    EXPECT_FALSE(m_cmdr->SetFormation(FORMATION_COLUMN, 500.0f, -1, 0));
}

TEST_F(GroupCmdrTest, FormPosOrdersGiveTheStationsOfAStep)
{
    SUnit* a = AddMember(11);
    SUnit* b = AddMember(12);
    auto formPos = [](int32_t unit, int32_t index, float distance, float degrees) {
        AIOrder* o = new AIOrder();
        o->m_eOrder = AI_ORDER_FORM_POS;
        // The station index goes into the upper 16 bits and the unit id into the lower: unit 12 at
        // index 1 is 65536 + 12 = 65548.
        o->m_nValue1 = (int32_t)(((uint32_t)index << 16) + (uint32_t)unit);
        o->SetFloat2(distance);
        o->SetFloat3(degrees);
        return o;
    };
    AIOrder* step = formPos(12, 1, 700.0f, 90.0f);
    // The step has a station for index 1 but none for index 0, so it is refused and nothing is
    // delivered. Adding unit 11 at index 0 makes it valid, and 11 becomes the guide.
    EXPECT_FALSE(m_cmdr->OnFormPos(step));
    EXPECT_TRUE(AI(b)->m_stations.empty());
    step->AppendSibling(formPos(11, 0, 0.0f, 0.0f));
    ASSERT_TRUE(m_cmdr->OnFormPos(step));
    EXPECT_EQ(11, m_cmdr->m_stations.m_nFormationId);
    ASSERT_EQ(1u, AI(b)->m_stations.size());
    EXPECT_FLOAT_EQ(700.0f, AI(b)->m_stations[0].fDistance);
    // Orders give bearings in degrees, stations hold radians.
    EXPECT_NEAR(PI / 2, AI(b)->m_stations[0].fBearing, 1e-5f);
    EXPECT_EQ(1, AI(b)->m_stations[0].nIndex);
    EXPECT_EQ(1u, AI(a)->m_stations.size());
    // DeleteTree frees the orders hanging from this one; the head itself is deleted separately.
    step->DeleteTree();
    delete step;

    // At most fifty stations from one step.
    AIOrder* many = formPos(11, 0, 0.0f, 0.0f);
    // Units 101 to 159 get indexes 1 to 59, behind unit 11 at 0. Index 49, the fiftieth, is unit
    // 149, so 150 is the first one dropped. The step is cut short, not refused.
    for (int i = 1; i < 60; ++i)
        many->AppendSibling(formPos(100 + i, i, 100.0f * i, 0.0f));
    ASSERT_TRUE(m_cmdr->OnFormPos(many));
    EXPECT_EQ(-1, m_cmdr->m_stations.IndexOf(150));
    EXPECT_EQ(49, m_cmdr->m_stations.IndexOf(149));
    many->DeleteTree();
    delete many;
}

TEST_F(GroupCmdrTest, TelegraphSpeeds)
{
    struct Case
    {
        int32_t code;
        float expected;
    };
    // Codes 1 to 5 give 15, 30, 60, 90 and 100 per cent of the top speed, and 6 to 9 repeat the
    // first four astern. Full speed has no counterpart astern, and codes outside the range give 0.
    const Case cases[] = { { 1, 1.5f }, { 2, 3.0f }, { 3, 6.0f }, { 4, 9.0f }, { 5, 10.0f }, { 6, -1.5f },
        { 7, -3.0f }, { 8, -6.0f }, { 9, -9.0f }, { 0, 0.0f }, { 10, 0.0f }, { -1, 0.0f } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, AIGroupCmdr::TelegraphSpeed(c.code, 10.0f)) << c.code;
}

TEST_F(GroupCmdrTest, EmissionsAreReportedActiveAsSoonAsOneMemberRadiates)
{
    SUnit* a = AddMember(11);
    SUnit* b = AddMember(12);
    int32_t words[16] = {};
    m_cmdr->GetROEInfo(words);
    // Word 15 holds the emission state, and the strongest one found among the members decides:
    // passive with no radar control, intermittent once one has a period, active once a radar is
    // on.
    EXPECT_EQ(EMISSION_PASSIVE, words[15]);
    AI(b)->m_pSurfaceRadar = new AIEmitterControl();
    AI(b)->m_pSurfaceRadar->m_nPeriod = 60;
    m_cmdr->GetROEInfo(words);
    EXPECT_EQ(EMISSION_INTERMITTENT, words[15]);
    // A radar of the first member that is switched on.
    SSystem* radar = new SSystem(SYSTEM_CAT_SENSOR, 20, a);
    radar->m_uNumber = 5;
    // The old head of the sensor list is hooked on before the head is replaced, otherwise the
    // existing sensors would be lost.
    radar->SetNext(a->m_pSensors);
    a->m_pSensors = radar;
    radar->SetFlags(SYSTEM_FLAG_ON);
    AI(a)->m_pAirRadar = new AIEmitterControl();
    AI(a)->m_pAirRadar->m_pUnit = a;
    // Matches the radar's number above; this is how the control finds the system it governs.
    AI(a)->m_pAirRadar->m_uSystemId = 5;
    m_cmdr->GetROEInfo(words);
    EXPECT_EQ(EMISSION_ACTIVE, words[15]);
}

TEST_F(GroupCmdrTest, APicketLineIsCutIntoOneSegmentAMember)
{
    std::vector<SUnit*> members = { AddMember(11), AddMember(12), AddMember(13) };
    SGeoPosition a, b;
    a.SetLocal(0.0f, 0.0f, 0.0f);
    b.SetLocal(9000.0f, 0.0f, 0.0f);
    AIOrderPicketLine* line = NewPicketLineOrder();
    // Both longitudes come first, in 0 and 1, then both latitudes, in 2 and 3.
    line->m_aExtra[0] = (float)a.GetLongitude();
    line->m_aExtra[2] = (float)a.GetLatitude();
    line->m_aExtra[1] = (float)b.GetLongitude();
    line->m_aExtra[3] = (float)b.GetLatitude();
    line->m_fTimeLimit = 7200.0f;
    // False is not a failure here: the segments have been sent all the same, as the loop shows.
    EXPECT_FALSE(m_cmdr->OnPicketLine(line));
    float lastEnd = (float)a.GetLongitude();
    for (SUnit* u : members) {
        ASSERT_EQ(1u, Cmdr(u)->m_segments.size());
        const AIPicketSegment& s = Cmdr(u)->m_segments[0];
        // Segments join end to end in member order, 9000 / 3 = 3000 m for each. The lengths are
        // compared loosely because the ends pass through float degrees. The time limit is not
        // divided; each member gets the full 7200.
        EXPECT_FLOAT_EQ(lastEnd, s.fStartLongitude);
        SGeoPosition from, to;
        from.Set(s.fStartLongitude, s.fStartLatitude, 0.0);
        to.Set(s.fEndLongitude, s.fEndLatitude, 0.0);
        EXPECT_NEAR(3000.0, from.GetDistance2D(to), 5.0);
        EXPECT_FLOAT_EQ(7200.0f, s.fDuration);
        lastEnd = s.fEndLongitude;
    }
    EXPECT_NEAR((float)b.GetLongitude(), lastEnd, 1e-4f);
    delete line;
}

TEST_F(GroupCmdrTest, ALoiterOrderSetsUpACircuitRoundItsCentre)
{
    AIOrderLoiter loiter;
    const float centre[2] = { -20.0f, 47.0f }, altitude = 300.0f, heading = 0.0f;
    loiter.SetFloat1(centre[0]);
    loiter.SetFloat2(centre[1]);
    loiter.SetFloat3(altitude);
    // The heading is copied byte for byte, so the slot holds the float's own bit pattern.
    std::memcpy(&loiter.m_aExtra[4], &heading, 4);
    // A step is put in beforehand. The whole list is compared afterwards, so it may not remain as
    // a sixth step beside the circuit's five.
    m_cmdr->GetOrders().m_main.AppendStep(NewTelegraphOrder(1));
    ASSERT_TRUE(m_cmdr->OnLoiter(&loiter));
    std::vector<uint32_t> kinds;
    for (AIOrder* s = m_cmdr->GetOrders().m_main.m_pHead; s; s = s->m_pNext)
        kinds.push_back(s->m_eOrder);
    EXPECT_EQ((std::vector<uint32_t> {
                  AI_ORDER_SPEED, AI_ORDER_WAYPT, AI_ORDER_WAYPT, AI_ORDER_WAYPT, AI_ORDER_LOOP_PATROL }),
        kinds);
    AIOrder* first = m_cmdr->GetOrders().m_main.m_pHead;
    ASSERT_NE(nullptr, first->m_pSibling);
    // The altitude hangs beside the speed order as a sibling, so it belongs to the same step and
    // does not count in the list of steps.
    EXPECT_EQ(AI_ORDER_ALTITUDE, first->m_pSibling->m_eOrder);
    SGeoPosition c;
    c.Set(centre[0], centre[1], 0.0);
    const float expectRange[3] = { 0.0f, 8000.0f, 5000.0f };
    int i = 0;
    for (AIOrder* w = first->m_pNext; w->m_eOrder == AI_ORDER_WAYPT; w = w->m_pNext, ++i) {
        // The mask holds two bits and both must be set, hence the comparison with the full mask.
        EXPECT_TRUE((w->m_uFlags & 0x1002000u) == 0x1002000u);
        SGeoPosition at;
        at.Set(w->GetFloat1(), w->GetFloat2(), 0.0);
        EXPECT_NEAR(expectRange[i], c.GetDistance2D(at), 20.0) << i;
    }
    AIOrder* loop = m_cmdr->GetOrders().m_main.StepAt(4);
    // Steps count from zero, with the speed order at 0, so 1 is the index of the first waypoint.
    EXPECT_EQ(1, (int32_t)loop->m_nValue1);
    EXPECT_EQ(-1, (int32_t)loop->m_nValue2);
}

// A scenario's loiter line reaches the commander as a copy made by
// InsertOrders; the circuit goes round the centre and height the line gives.
TEST_F(GroupCmdrTest, AScenarioLoiterCirclesTheCentreOfItsLine)
{
    kvtest::ScratchFolder folder;
    // The fields after the order's name are longitude, latitude and height. No heading is given,
    // which the circuit takes as north.
    folder.Write("scen.ini", "[GROUP1]\nOrder1.1=Loiter,-20,47,300\n");
    UFileProfile profile(folder.Path(), "scen.ini");
    ASSERT_TRUE(profile.Open());
    AIOrder* line = ParseOrder(&profile, "GROUP1", 1, 1);
    ASSERT_NE(nullptr, line);
    ASSERT_TRUE(m_cmdr->InsertOrders(line));
    // The parsed original is freed before the circuit is read, so the commander's steps must not
    // point into it.
    line->DeleteTree();
    delete line;
    AIOrder* first = m_cmdr->GetOrders().m_main.m_pHead;
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->m_pSibling);
    EXPECT_FLOAT_EQ(300.0f, first->m_pSibling->GetFloat1());
    SGeoPosition centre, at, far;
    centre.Set(-20.0, 47.0, 0.0);
    ASSERT_NE(nullptr, first->m_pNext);
    at.Set(first->m_pNext->GetFloat1(), first->m_pNext->GetFloat2(), 0.0);
    EXPECT_NEAR(0.0, centre.GetDistance2D(at), 20.0);
    // With no heading the long leg runs north of the centre.
    AIOrder* leg = first->m_pNext->m_pNext;
    ASSERT_NE(nullptr, leg);
    far.Set(leg->GetFloat1(), leg->GetFloat2(), 0.0);
    EXPECT_NEAR(8000.0, centre.GetDistance2D(far), 20.0);
    EXPECT_GT(far.GetLatitude(), centre.GetLatitude());
}

TEST_F(GroupCmdrTest, SpeedModeChangesStartAndStopTheZigZag)
{
    AddMember(11);
    struct Case
    {
        // Mode 4 is the one with the zigzag: leaving it sends 0, entering it sends 1, and a change
        // from 1 to 3 sends nothing.
        uint32_t from, to;
        std::vector<std::pair<uint32_t, intptr_t>> sent;
        // Whether the member's AI gets a message, as it does here when the new mode is 2 or 3. The
        // test counts the messages and does not look at their ids.
        bool boilers;
    };
    const Case cases[] = {
        { 4, 1, { { AIMSG_ZIGZAG, 0 } }, false },
        { 1, 4, { { AIMSG_ZIGZAG, 1 } }, false },
        { 4, 2, { { AIMSG_ZIGZAG, 0 } }, true },
        { 1, 3, {}, true },
    };
    for (const Case& c : cases) {
        // The cases share one commander and one member, so both sets of notes are emptied before
        // each change.
        m_cmdr->m_sent.clear();
        NotingUnitAI* ai = AI(m_cmdr->GetGroup()->GetFirstMember());
        ai->m_ids.clear();
        m_cmdr->OnSpeedModeChanged(c.from, c.to);
        EXPECT_EQ(c.sent, m_cmdr->m_sent) << c.from << " " << c.to;
        EXPECT_EQ(c.boilers ? 1u : 0u, ai->m_ids.size()) << c.from << " " << c.to;
    }
}

TEST_F(GroupCmdrTest, StationRequestsAndQuestions)
{
    SUnit* a = AddMember(11);
    AIStationRequest request = { 11, 3, 15, FORMATION_COLUMN, 400.0f };
    m_cmdr->OnMessage(0, AIMSG_BUILD_STATIONS, (intptr_t)&request);
    // The request is ignored until nKind is 16; -1 means that there is still no formation.
    EXPECT_EQ(-1, m_cmdr->m_stations.m_nFormationId);
    request.nKind = 16;
    m_cmdr->OnMessage(0, AIMSG_BUILD_STATIONS, (intptr_t)&request);
    EXPECT_EQ(11, m_cmdr->m_stations.m_nFormationId);
    ASSERT_EQ(3, m_cmdr->m_stations.m_nEntryCount);
    // Three stations in column at 400: the last lies 2 * 400 = 800 from the guide.
    EXPECT_FLOAT_EQ(800.0f, m_cmdr->m_stations.m_pEntries[2].fDistance);
    // A member asks and is given the first free station.
    m_cmdr->OnMessage(0, AIMSG_ASK_STATION, 11);
    // Building the stations delivered none of them; the one record here is the answer to the
    // question, and it carries the id of the unit that asked.
    ASSERT_EQ(1u, AI(a)->m_stations.size());
    EXPECT_EQ(11, AI(a)->m_stations[0].nUnitId);
}
