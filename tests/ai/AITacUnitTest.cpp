/*
 * Exercises a single unit's tactical commander by calling its handlers directly and checking what
 * leaves it. The fixture builds one unit with its own plot, a unit AI below the commander and the
 * links between them; the tests add sighted units to that plot as needed. Orders and messages go
 * in at the commander, and results are read from its own state, from the records noted by the unit
 * AI below, or from a noting commander placed above it. Time stands still unless a test moves the
 * world clock, which is how the timed orders are stepped. A test that hangs a local commander
 * above the fixture's one must unhook it before it returns.
 */
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAttackPlan.h"
#include "ai/AIBasicTacUnit.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A unit AI that notes what reaches it and owns its commander.
class NotingUnitAI : public AIUnit
{
public:
    // The commander set here must come from new and must not be deleted elsewhere. The fixture's
    // own commander is released this way, so no test frees it.
    ~NotingUnitAI() override { delete m_pCmdr; }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_ids.push_back(id);
        // The record is copied, so a test can still read it after the call that sent it has
        // returned.
        if (id == AIEVT_EMCON_1005014)
            m_emcon.push_back(*reinterpret_cast<const AIEmconRecord*>(param));
        if (id == AIMSG_KEEP_STATION)
            m_station = *reinterpret_cast<const AIUnitStationRecord*>(param);
        // Noting comes first and the base class still handles the message, so the unit AI behaves
        // as usual while being watched.
        AIUnit::OnMessage(sender, id, param);
    }
    std::vector<uint32_t> m_ids;
    std::vector<AIEmconRecord> m_emcon;
    AIUnitStationRecord m_station = {};
};

// A commander above that notes the rules and targets sent up to it.
class AboveCmdr : public AICommander
{
public:
    bool SetROE(AIOrder* order, bool notify) override
    {
        // An order of another type, or a null one, fails the cast and is not noted. The list
        // therefore counts the rules orders received, and its size shows whether anything was sent
        // up at all.
        if (const AIOrderROE* r = dynamic_cast<const AIOrderROE*>(order))
            m_speedModes.push_back(r->m_uSpeedMode);
        return AICommander::SetROE(order, notify);
    }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_ids.push_back(id);
        // Just the latest report is kept; when several are sent, the number of ids tells how many
        // arrived.
        if (id == AIMSG_GROUP_RELAY)
            m_report = *reinterpret_cast<const AIUnitContactReport*>(param);
        AICommander::OnMessage(sender, id, param);
    }
    AIUnitContactReport m_report = {};
    std::vector<uint32_t> m_speedModes;
    std::vector<uint32_t> m_ids;
};

// The unit under test has id 1, belongs to side 1 and lies at the local origin, so a sighted
// unit's north offset is also its distance. Units added by the tests need other ids, since
// contacts are looked up by unit id.
class TacUnitTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Order start times of 1000 in the tests are measured against this clock, so such orders
        // are due at once.
        m_world->SetNow(1000.0);
        m_unit = AddUnit(0x400000, 0x404000, 1, 1, 0.0f, 0.0f);
        m_unit->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        m_unit->m_pPlot = new SPlot(m_unit);
        m_ai = new NotingUnitAI();
        m_ai->m_pUnit = m_unit;
        m_unit->SetAIObject(m_ai);
        m_cmdr = new AITacUnit();
        // The links are made by hand. A commander without them refuses orders meant for the unit,
        // as the unbound one in OrdersBecomeMessagesToTheUnit shows.
        m_cmdr->m_pUnit = m_unit;
        m_cmdr->m_pUnitAI = m_ai;
        m_ai->m_pCmdr = m_cmdr;
    }
    // East goes to x and north to z, with y as the height, left at 0. The exact type is set apart
    // from the category because the tests check what is known from each.
    SUnit* AddUnit(uint32_t category, uint32_t type, int32_t id, int32_t side, float east, float north)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", side);
        u->m_uType = type;
        u->GetPhysicsObject()->SetLocalPosition(RVector3(east, 0.0f, north));
        m_world->AddUnit(u);
        return u;
    }
    // Confidence decides how much of the contact is known: 1 reveals type and side, -0.33 the
    // category alone, and at 0 the side is still unknown.
    SContact* Sight(SUnit* u, float confidence = 1.0f)
    {
        SContact* c = m_unit->m_pPlot->AddContact(u);
        c->m_fClassConfidence = confidence;
        return c;
    }
    Bytes SaveBytes(AICommander& c, int* size) { return m_blocks.Save(c, size); }
    int LoadBytes(AICommander& c, const Bytes& bytes, bool* failed)
    {
        return m_blocks.Load(c, bytes, failed);
    }
    SUnit* m_unit = nullptr;
    NotingUnitAI* m_ai = nullptr;
    AITacUnit* m_cmdr = nullptr;
    kvtest::StateBlockFiles m_blocks;
};

} // namespace

// With the type unknown the category alone decides: type 0x40E000 at -0.33 gives 1. With the type
// known the type decides, and a type equal to its bare category, such as 0x400000, falls back to
// the category's kind. Category 0x1000000 gives 12 from the category but nothing once its type
// 0x1001000 is known.
TEST_F(TacUnitTest, ContactKindsFromWhatIsKnownOfCategoryAndType)
{
    struct Case
    {
        uint32_t category, type;
        // Class confidence: 1 knows the type, -0.33 only the category.
        float confidence;
        bool found;
        int32_t kind;
    };
    const Case cases[] = {
        { 0x800000, 0x801000, 1.0f, true, 6 },
        { 0x1C00000, 0x1C01000, 1.0f, true, 19 },
        { 0x1000000, 0x1001000, -0.33f, true, 12 },
        { 0x400000, 0x40E000, -0.33f, true, 1 },
        { 0xC00000, 0xC02000, -0.33f, true, 7 },
        { 0x1400000, 0x1401000, -0.33f, true, 18 },
        { 0x1800000, 0x1801000, -0.33f, true, 16 },
        { 0x400000, 0x400000, 1.0f, true, 1 },
        { 0x400000, 0x401000, 1.0f, true, 3 },
        { 0x400000, 0x405000, 1.0f, true, 3 },
        { 0x400000, 0x406000, 1.0f, true, 3 },
        { 0x400000, 0x407000, 1.0f, true, 2 },
        { 0x400000, 0x40B000, 1.0f, true, 2 },
        { 0x400000, 0x40D000, 1.0f, true, 4 },
        { 0x400000, 0x40C000, 1.0f, true, 5 },
        { 0x400000, 0x40F000, 1.0f, true, 5 },
        { 0x400000, 0x410000, 1.0f, false, 0 },
        { 0xC00000, 0xC00000, 1.0f, true, 7 },
        { 0xC00000, 0xC05000, 1.0f, true, 7 },
        { 0xC00000, 0xC06000, 1.0f, false, 0 },
        { 0x1000000, 0x1001000, 1.0f, false, 0 },
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        SContact* contact = Sight(AddUnit(c.category, c.type, id++, 2, 100.0f, 100.0f), c.confidence);
        // No row expects -1, so the rows that find nothing also prove that the kind is written as
        // 0 when the call returns false.
        int32_t kind = -1;
        EXPECT_EQ(c.found, AITacUnit::GetActorKind(contact, &kind)) << std::hex << c.type;
        EXPECT_EQ(c.kind, kind) << std::hex << c.type;
    }
}

// Side 0 on either end makes a contact neutral, even 0 against 2. The last row repeats sides 1 and
// 2 with confidence 0, so the confidence alone turns an enemy into an unknown.
TEST_F(TacUnitTest, FriendOrFoeByAlignment)
{
    struct Case
    {
        int32_t ownSide, theirSide;
        float confidence;
        int32_t expected;
    };
    const Case cases[] = {
        { 1, 1, 1.0f, TAC_FOF_FRIENDLY },
        { 1, 2, 1.0f, TAC_FOF_ENEMY },
        { 1, 0, 1.0f, TAC_FOF_NEUTRAL },
        { 0, 2, 1.0f, TAC_FOF_NEUTRAL },
        // Alignment known too poorly.
        { 1, 2, 0.0f, TAC_FOF_UNKNOWN },
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        m_unit->SetSide(c.ownSide);
        SContact* contact = Sight(AddUnit(0x400000, 0x40E000, id++, c.theirSide, 0.0f, 0.0f), c.confidence);
        EXPECT_EQ(c.expected, m_cmdr->ClassifyContact(contact)) << c.ownSide << " " << c.theirSide;
    }
    EXPECT_EQ(TAC_FOF_UNKNOWN, m_cmdr->ClassifyContact(nullptr));
}

// Taking the helm sets both flag 8 and flag 4 and raises the initiative to 3. Going independent
// clears flag 8 alone, so code that asks who controls the unit must test the two bits separately.
TEST_F(TacUnitTest, ThePlayerTakesTheUnitAndItRejoinsLater)
{
    m_cmdr->OnMessage(0, AIMSG_PLAYER_HELM, 1);
    EXPECT_TRUE(m_cmdr->GetFlags() & 8u);
    EXPECT_TRUE(m_cmdr->GetFlags() & 4u);
    EXPECT_EQ(3u, m_cmdr->GetROEOrder()->m_uInitiative);
    m_cmdr->OnMessage(0, AIMSG_INDEPENDENT, 0);
    EXPECT_FALSE(m_cmdr->GetFlags() & 8u);
    // Still overridden: the player keeps the fire.
    EXPECT_TRUE(m_cmdr->GetFlags() & 4u);
}

TEST_F(TacUnitTest, AProximityTriggerFiresOnceTheWatchedUnitComesNear)
{
    SUnit* watched = AddUnit(0x400000, 0x40E000, 7, 2, 0.0f, 3000.0f);
    SContact* contact = Sight(watched);
    // The contact's position is moved, not the unit's. The watched unit stays 3000 m off
    // throughout, so the trigger can fire only if it measures to where the contact is thought to
    // be.
    contact->GetPosition().SetLocal(0.0f, 0.0f, 3000.0f);
    // The radius is 2000 m: 3000 m is outside it and 1500 m inside. The second value, 7, is the id
    // of the watched unit.
    AIOrder* trigger = NewOrder1008(true, 2000.0f);
    trigger->m_nValue1 = 1;
    trigger->m_nValue2 = 7;
    trigger->m_fStartTime = 1000.0f;
    AIOrder* child = NewTelegraphOrder(4);
    trigger->AppendChild(child);
    m_cmdr->GetOrders().AddStanding(trigger);

    m_cmdr->ProcessStandingOrder(trigger);
    EXPECT_FALSE(trigger->m_uFlags & ORDER_DONE);
    // A look that finds nothing moves the start time on by a minute: 1000 + 60 = 1060.
    EXPECT_FLOAT_EQ(1060.0f, trigger->m_fStartTime);
    // Near now, but the next look is a minute after the last.
    contact->GetPosition().SetLocal(0.0f, 0.0f, 1500.0f);
    m_world->SetNow(1030.0);
    EXPECT_FALSE(m_cmdr->ProcessStandingOrder(trigger));
    EXPECT_FALSE(trigger->m_uFlags & ORDER_DONE);
    // One second past the due time of 1060, so the contact at 1500 m is now noticed.
    m_world->SetNow(1061.0);
    m_cmdr->ProcessStandingOrder(trigger);
    EXPECT_TRUE(trigger->m_uFlags & ORDER_DONE);
    // Firing finishes the child order in the same pass as its trigger.
    EXPECT_TRUE(child->m_uFlags & ORDER_DONE);
}

TEST_F(TacUnitTest, PassageTimeConditions)
{
    // The unit runs at 10 m/s; the point lies d km north.
    m_unit->GetPhysicsObject()->m_fSpeed = 10.0f;
    struct Case
    {
        uint32_t kind;
        float hours;
        int32_t value2;
        bool fails;
    };
    const Case cases[] = {
        { 227, 50.0f, 0, true },
        { 227, 47.0f, 0, false },
        { 210, 2.0f, 7000, true },
        { 210, 2.0f, 7300, false },
        { 211, 2.0f, 0, false },
    };
    for (const Case& c : cases) {
        SGeoPosition origin = m_unit->GetPhysicsObject()->GetGeoPosition(true);
        SGeoPosition there;
        // At 10 m/s an hour covers 36000 m, so the distance divided by the speed gives back the
        // hours of the case. Two hours are 72 km or 7200 s, which breaks kind 210's limit of 7000
        // and keeps within 7300. Kind 227 has its limit between 47 and 50 hours and needs no
        // second value.
        there.SetLocal(0.0f, 0.0f, c.hours * 36000.0f);
        // Allocated on the heap because the order is flagged below as the owner of its first
        // value, which then goes with DeleteTree. Fields not filled in stay zero.
        AIContactSnapshot* s = (AIContactSnapshot*)std::calloc(1, sizeof(AIContactSnapshot));
        // Longitude comes first and latitude second; swapping them would put the point somewhere
        // else and spoil the passage times.
        s->aMotion[0] = (float)there.GetLongitude();
        s->aMotion[1] = (float)there.GetLatitude();
        AIOrder o;
        o.m_eOrder = c.kind;
        o.m_nValue1 = (intptr_t)s;
        o.m_nValue2 = c.value2;
        o.m_uFlags |= ORDER_OWNS_VALUE1;
        EXPECT_EQ(c.fails, m_cmdr->ConditionFails(&o)) << c.kind << " " << c.hours;
        o.DeleteTree();
        (void)origin;
    }
    // A unit that lies stopped never gets there.
    m_unit->GetPhysicsObject()->m_fSpeed = 0.0f;
    // This snapshot lives on the stack, so the order that points to it must not carry
    // ORDER_OWNS_VALUE1.
    AIContactSnapshot near = {};
    AIOrder o;
    o.m_eOrder = 227;
    o.m_nValue1 = (intptr_t)&near;
    EXPECT_TRUE(m_cmdr->ConditionFails(&o));
    o.m_nValue1 = 0;
    // Without a snapshot there is no point to reach, and the condition does not fail even for a
    // stopped unit.
    EXPECT_FALSE(m_cmdr->ConditionFails(&o));
}

TEST_F(TacUnitTest, RadioSilenceTouchesOnlyTheRadio)
{
    m_ai->m_pCommunications = new AIEmitterControl();
    m_ai->m_pSurfaceRadar = new AIEmitterControl();
    // The radar starts switched on, so a silence that reached beyond the radio would show as a
    // changed flag.
    m_ai->m_pSurfaceRadar->m_uFlags = EMITTER_ON;
    m_ai->m_pCommunications->m_uFlags = EMITTER_ON | EMITTER_FULL_REPORT;
    AIOrder o;
    o.m_eOrder = AI_ORDER_COMM;
    o.m_nValue1 = 3;
    ASSERT_TRUE(m_cmdr->OnKind8(&o));
    // The order leaves the commander as one emission record for the unit AI. Value 4 is refused
    // further down, and the count staying at 1 shows that a refused order sends nothing.
    ASSERT_EQ(1u, m_ai->m_emcon.size());
    EXPECT_EQ(0x80, m_ai->m_emcon[0].nFlags);
    EXPECT_EQ(69, m_ai->m_emcon[0].nFamily);
    EXPECT_EQ((uint32_t)EMITTER_ON, m_ai->m_pSurfaceRadar->m_uFlags);
    o.m_nValue1 = 4;
    EXPECT_FALSE(m_cmdr->OnKind8(&o));
    EXPECT_EQ(1u, m_ai->m_emcon.size());
}

TEST_F(TacUnitTest, OrdersBecomeMessagesToTheUnit)
{
    AIOrder station;
    station.m_eOrder = 206;
    station.m_nValue1 = 42;
    station.m_nValue2 = 1500;
    EXPECT_TRUE(m_cmdr->OnKind206(&station));
    EXPECT_EQ(42, m_ai->m_station.nGuideId);
    EXPECT_EQ(1500, m_ai->m_station.nRange);
    // The order carries a guide and a range but no bearing; the commander fills in 90 degrees, in
    // radians.
    EXPECT_FLOAT_EQ(1.5707964f, m_ai->m_station.fBearing);
    AIOrder* depth = NewDepthOrder(50.0f);
    EXPECT_TRUE(m_cmdr->OnAltitudeDepth(depth));
    EXPECT_EQ(AIMSG_DEPTH_ALTITUDE, m_ai->m_ids.back());
    // The handler passes the depth on as a message and does not keep the order, so the caller
    // still has to delete it.
    delete depth;
    AITacUnit unbound;
    EXPECT_FALSE(unbound.OnKind206(&station));
    EXPECT_FALSE(unbound.OnAltitudeDepth(&station));
}

TEST_F(TacUnitTest, TargetsAreFoundInTheUnitsPlotByUnitId)
{
    SContact* contact = Sight(AddUnit(0x400000, 0x40E000, 9, 2, 0.0f, 5000.0f));
    EXPECT_TRUE(m_cmdr->SetTargetById(9));
    EXPECT_EQ(contact, m_cmdr->GetTarget());
    // Cleared first, so the second lookup cannot pass on the target left by the first. Both work
    // before the tactical picture holds anything, since they search the plot.
    m_cmdr->SetTarget(nullptr);
    EXPECT_TRUE(m_cmdr->SetTargetById2(9, 2, 1));
    EXPECT_EQ(contact, m_cmdr->GetTarget());
    EXPECT_FALSE(m_cmdr->SetTargetById(10));
    EXPECT_FALSE(m_cmdr->SetTargetById4(10, 1));
    // The contact events enter the unit's tactical picture as new.
    m_cmdr->OnMessage(0, AIEVT_CONTACT_NEW, (intptr_t)contact);
    const AITacContact* known = m_cmdr->GetTacSit().FindContact(9, false);
    ASSERT_NE(nullptr, known);
    EXPECT_EQ(TAC_FOF_ENEMY, known->m_nFof);
    EXPECT_TRUE(known->m_uFlags & TAC_KEEP_NEW);
}

// With notice, a new speed mode is passed to the commander above while the other rules, here
// engagement 3, are taken at once. Without notice the mode is taken here and nothing goes up.
TEST_F(TacUnitTest, ANewSpeedModeGoesUpToTheGroup)
{
    AboveCmdr above;
    m_cmdr->m_pCmdr = &above;
    AIOrderROE rules;
    rules.m_uSpeedMode = 2;
    rules.m_uEngagement = 3;
    m_cmdr->SetROE(&rules, true);
    EXPECT_EQ(3u, m_cmdr->GetROEOrder()->m_uEngagement);
    // Filled with the default, not taken.
    EXPECT_EQ(1u, m_cmdr->GetROEOrder()->m_uSpeedMode);
    ASSERT_EQ(1u, above.m_speedModes.size());
    EXPECT_EQ(2u, above.m_speedModes[0]);
    // Without notice it is taken here.
    m_cmdr->SetROE(&rules, false);
    EXPECT_EQ(2u, m_cmdr->GetROEOrder()->m_uSpeedMode);
    EXPECT_EQ(1u, above.m_speedModes.size());
    // The station sender is the commander above's to keep.
    EXPECT_EQ(&above, m_cmdr->SetStationSender(m_cmdr));
    EXPECT_EQ(m_cmdr, above.m_pStationSender);
    // Two purposes: with nobody above, the sender has nowhere to be kept and null comes back, and
    // the fixture's commander no longer points to a local that is about to go.
    m_cmdr->m_pCmdr = nullptr;
    EXPECT_EQ(nullptr, m_cmdr->SetStationSender(m_cmdr));
}

TEST_F(TacUnitTest, StateBlockRoundTrip)
{
    m_cmdr->m_nActionState = 9;
    SContact* seen = Sight(AddUnit(0x400000, 0x40E000, 2, 2, 0.0f, 5000.0f));
    m_cmdr->SetTarget(seen);
    m_cmdr->GetTacSit().AddContact(2, true, 5, TAC_FOF_ENEMY, false, 5000.0f);
    m_cmdr->SetKeyValue(2, 3);
    m_cmdr->GetOrders().m_main.AppendStep(NewTelegraphOrder(3));
    // A fresh commander has this set to true, so false has to come from the saved block.
    m_cmdr->SetAntiAircraftFree(false);
    int size = 0;
    const Bytes bytes = SaveBytes(*m_cmdr, &size);
    EXPECT_EQ((int)bytes.size(), size);
    AITacUnit back;
    // Starts as true, so a good load has to clear it.
    bool failed = true;
    EXPECT_EQ(size, LoadBytes(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(back.m_bAntiAircraftFree);
    EXPECT_EQ(9, back.m_nActionState);
    // The loaded commander has no unit and thus no plot to search, so the target stays an id for
    // now.
    EXPECT_EQ(2, back.m_nSavedTargetId);
    EXPECT_TRUE(back.GetTacSit().FindContact(2, false));
    int again = 0;
    // Saving the loaded commander again must give the same bytes, which catches a saved value that
    // was lost or altered even if no check above names it.
    EXPECT_EQ(bytes, SaveBytes(back, &again));
    const Bytes cut(bytes.begin(), bytes.end() - 2);
    AITacUnit refused;
    EXPECT_EQ(-1, LoadBytes(refused, cut, &failed));
    EXPECT_TRUE(failed);
    // The block holds false, so true here shows that the failed load did not take the saved value.
    EXPECT_TRUE(refused.m_bAntiAircraftFree);
}

TEST_F(TacUnitTest, AShipAsksItsGroupForItsStation)
{
    SUnitGroup* group = new SUnitGroup(0, "group", 1, 1, false);
    m_world->AddGroup(group);
    AboveCmdr* groupCmdr = new AboveCmdr();
    group->SetCommander(groupCmdr);
    group->AddUnit(m_unit, false);
    m_ai->m_pCmdr = m_cmdr;
    // This captain gets neither a unit AI nor a commander above, so the question can reach the
    // group's commander only by way of the unit and its group.
    AIBasicTacUnit captain;
    captain.m_pUnit = m_unit;
    captain.OnMessage(0, AIMSG_ASK_STATION, 0);
    // Exactly one message also shows that joining the group sent its commander none.
    ASSERT_EQ(1u, groupCmdr->m_ids.size());
    EXPECT_EQ((uint32_t)AIMSG_ASK_STATION, groupCmdr->m_ids[0]);
    group->RemoveUnit(m_unit);
}

TEST_F(TacUnitTest, ASavedCaptainFindsItsTargetAgainAndReportsItsRoute)
{
    SContact* contact = Sight(AddUnit(0x400000, 0x40E000, 9, 2, 0.0f, 5000.0f));
    AIBasicTacUnit captain;
    captain.m_pUnit = m_unit;
    captain.m_pUnitAI = m_ai;
    captain.SetTarget(contact);
    int size = 0;
    const Bytes bytes = SaveBytes(captain, &size);
    AIBasicTacUnit back;
    // The unit has to be set before loading, because the saved id is turned back into a contact
    // through the unit's plot.
    back.m_pUnit = m_unit;
    bool failed = true;
    EXPECT_EQ(size, LoadBytes(back, bytes, &failed));
    EXPECT_EQ(contact, back.GetTarget());
    // A plot without the contact: none.
    AIBasicTacUnit lost;
    // No unit is set on this one, so the target cannot be found. The block is still read to its
    // full size: a missing target is not a failed load.
    EXPECT_EQ(size, LoadBytes(lost, bytes, &failed));
    EXPECT_EQ(nullptr, lost.GetTarget());

    const float points[] = { -20.5f, 0.0f, 47.25f };
    back.SetWaypointOrders(1, false, points);
    back.Update(0.1f);
    int32_t words[16] = {};
    back.GetROEInfo(words);
    // Bit 4 of the first word tells that a waypoint is reported, with the order's two values in
    // the next two words.
    EXPECT_EQ(0x4, words[0] & 0x4);
    AIOrder* waypoint = back.GetOrders().FindInCurrentStep(AI_ORDER_WAYPT);
    ASSERT_NE(nullptr, waypoint);
    EXPECT_EQ((int32_t)waypoint->m_nValue1, words[1]);
    EXPECT_EQ((int32_t)waypoint->m_nValue2, words[2]);
    EXPECT_EQ(5, words[15]);
    // Holding the waypoint takes it out of the report, though the order itself remains. A second
    // zeroed array is used so that the earlier bit cannot linger.
    waypoint->m_uFlags |= ORDER_HELD;
    int32_t held[16] = {};
    back.GetROEInfo(held);
    EXPECT_EQ(0, held[0] & 0x4);
}

TEST_F(TacUnitTest, APlansAllocationsReachTheAttackListOfficer)
{
    SContact* target = Sight(AddUnit(0x400000, 0x40E000, 9, 2, 0.0f, 5000.0f));
    AISimAttackListOfficer* officer = new AISimAttackListOfficer();
    officer->SetUnit(m_unit);
    m_ai->m_pAttackListOfficer = officer;
    // Each call makes a new plan with a single assignment. The unit is named twice, as an attacker
    // of the plan and in the assignment itself.
    auto plan = [&](int32_t rounds) {
        AIAttackPlan* p = new AIAttackPlan();
        p->AddAttacker(m_unit);
        AIPlanAssignment* a = new AIPlanAssignment();
        a->m_nRounds = rounds;
        a->m_pTarget = target;
        a->m_pAttacker = m_unit;
        p->m_pAssignments = a;
        return p;
    };
    EXPECT_EQ(0, m_cmdr->TakeAllocations(plan(3)));
    // Without ammunition named the officer keeps the list for the first
    // target and fires what suits it.
    ASSERT_NE(nullptr, officer->GetAttackList());
    EXPECT_EQ(3, officer->GetAttackList()->m_nCount);
    EXPECT_EQ(target, officer->GetAttackList()->m_pTarget);
    // An officer that holds a list takes no other; the new one is dropped.
    m_cmdr->TakeAllocations(plan(5));
    EXPECT_EQ(3, officer->GetAttackList()->m_nCount);
    // The second plan is neither added to the first, which would give 8 rounds, nor queued behind
    // it.
    EXPECT_EQ(nullptr, officer->GetAttackList()->m_pNext);
}

// Being in the plot is not enough for the attack: the contact is there from the start, yet the
// order waits until the tactical picture holds it too. Flag 0x2000000 gives the target to the
// commander above, with one message, instead of to this one.
TEST_F(TacUnitTest, AStandingAttackWaitsForItsTargetInThePicture)
{
    SContact* contact = Sight(AddUnit(0x400000, 0x40E000, 9, 2, 0.0f, 5000.0f));
    AboveCmdr above;
    m_cmdr->m_pCmdr = &above;
    struct Case
    {
        uint32_t flags;
        bool forAbove;
    };
    for (const Case& c : { Case { 0u, false }, Case { 0x2000000u, true } }) {
        // Targets, noted ids and the picture are emptied for each case, or the second would start
        // with what the first had found.
        m_cmdr->SetTarget(nullptr);
        above.SetTarget(nullptr);
        above.m_ids.clear();
        m_cmdr->GetTacSit().Clear();
        AIOrder o;
        o.m_eOrder = AI_ORDER_ATTACK;
        o.m_nValue1 = 9;
        o.m_uFlags |= c.flags;
        o.m_fStartTime = 1000.0f;
        // Not yet in the picture: looked for again ten seconds on.
        EXPECT_TRUE(m_cmdr->ProcessStandingOrder(&o));
        EXPECT_FALSE(o.m_uFlags & ORDER_DONE);
        EXPECT_FLOAT_EQ(1010.0f, o.m_fStartTime);
        m_cmdr->GetTacSit().AddContact(9, true, 5, TAC_FOF_ENEMY, false, 5000.0f);
        // The contact is in the picture now, but the clock still reads 1000 and the next look is
        // due at 1010, so nothing happens.
        m_cmdr->ProcessStandingOrder(&o);
        EXPECT_FALSE(o.m_uFlags & ORDER_DONE);
        m_world->SetNow(1010.0);
        m_cmdr->ProcessStandingOrder(&o);
        EXPECT_TRUE(o.m_uFlags & ORDER_DONE);
        EXPECT_EQ(c.forAbove ? nullptr : contact, m_cmdr->GetTarget());
        EXPECT_EQ(c.forAbove ? contact : nullptr, above.GetTarget());
        EXPECT_EQ(c.forAbove ? 1u : 0u, above.m_ids.size());
        // The clock goes back because the next case's order starts at 1000 and expects its first
        // delay to end at 1010.
        m_world->SetNow(1000.0);
    }
    m_cmdr->m_pCmdr = nullptr;
}

TEST_F(TacUnitTest, TheNavigatorsTargetIsReportedToTheSide)
{
    SContact* contact = Sight(AddUnit(0x400000, 0x40E000, 9, 2, 0.0f, 5000.0f));
    AboveCmdr above, side;
    // The report goes past the commander directly above to that one's side commander, so both are
    // needed here.
    above.m_pSideCommander = &side;
    m_cmdr->m_pCmdr = &above;
    AINavigator* nav = new AINavigator();
    m_ai->m_pNavigator = nav;
    AIOrder o;
    o.m_eOrder = 208;
    o.m_nValue1 = 38;
    // The order counts as handled even when the navigator has no target; there is simply nothing
    // to report.
    EXPECT_TRUE(m_cmdr->OnKind208(&o));
    EXPECT_TRUE(side.m_ids.empty());
    nav->m_pTarget = contact;
    o.m_nValue1 = 40;
    m_cmdr->OnKind208(&o);
    EXPECT_TRUE(side.m_ids.empty());
    // Kinds 38 and 39 each send one report, while 40 above sent none with the same target set.
    for (intptr_t kind : { 38, 39 }) {
        o.m_nValue1 = kind;
        m_cmdr->OnKind208(&o);
    }
    EXPECT_EQ((std::vector<uint32_t> { AIMSG_GROUP_RELAY, AIMSG_GROUP_RELAY }), side.m_ids);
    // Where the contact is thought to be; its course and speed are not known
    // well.
    EXPECT_EQ(9, side.m_report.nUnitId);
    EXPECT_FLOAT_EQ((float)contact->GetPosition().GetLatitude(), side.m_report.fLatitude);
    EXPECT_EQ(1, side.m_report.nLight);
    m_cmdr->m_pCmdr = nullptr;
}
