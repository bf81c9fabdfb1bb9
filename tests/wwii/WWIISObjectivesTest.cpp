/*
 * Loads small convoy scenarios whose OBJECTIVE sections differ from test to test, and checks how
 * those sections are parsed and when the mission update counts them as met, expired or revealed. A
 * typical test builds its world with LoadWith, moves the clock with At or puts a unit somewhere
 * else, calls UpdateMission, and then looks at the objective records, the posted world events and
 * the messages. A change of time or place shows in the records after the next UpdateMission call.
 * The home base and survival tests also put their questions to the world directly.
 */
#include "support/ScenarioFixture.h"

#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A convoy (side 1) led by the player's merchant, two more merchants, and a
// pack of two boats (side 2) in a subgroup, with a Liberator of side 1 in an
// air wing.
const std::string WORLD = std::string(kvtest::SIDES)
    + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\nSide = 1\nLocation = -14, 45.5\n"
      "[GROUP2]\nName = Pack\nType = SUBWOLFPACK\nSide = 2\nLocation = -14, 45.8\n"
      "[GROUP2.1]\nName = Boats\nType = SUBWOLFPACK\n"
      "[GROUP3]\nName = Air\nType = AIRWING\nSide = 1\nLocation = -14.5, 45.5\nAltitude = 500\n"
      "[UNIT1]\nClass = MERCHANT\nName = Empire Gold\nGroup = 1\nFlag = TRUE\nControl = HUMAN\n"
      "Location = -14, 45.5\n"
      "[UNIT2]\nClass = MERCHANT\nName = Baron Kelvin\nGroup = 1\nLocation = -14, 45.51\n"
      "[UNIT3]\nClass = ATTACK\nName = U-256\nGroup = 2.1\nLocation = -14, 45.8\n"
      "[UNIT4]\nClass = ATTACK\nName = U-953\nGroup = 2.1\nLocation = -14.1, 45.8\n"
      "[UNIT5]\nClass = BOMBER\nName = Liberator\nGroup = 3\nLocation = -14.5, 45.5\n"
      "[UNIT6]\nClass = MERCHANT\nName = Clan Macwhirter\nGroup = 1\nLocation = -14.01, 45.49\n";

// The helpers work on the fixture's m_world, so LoadWith has to run before the others: until then
// there is no objective, player unit or event to reach.
class Objectives : public kvtest::ScenarioFixture
{
protected:
    // The world above with these OBJECTIVE sections.
    void LoadWith(const std::string& objectives) { ASSERT_TRUE(Load(WORLD + objectives)); }
    // The index counts from 0 while the sections count from 1, so Objective(0) is [OBJECTIVE1]. It
    // returns a reference into the world's own list, not a copy, so a look after UpdateMission
    // sees the new state.
    WWIISObjective& Objective(int i) { return m_world->m_aObjectives[i]; }
    // Moves the mission clock (the world's clock and its time agree).
    void At(double seconds)
    {
        m_world->SetClock(seconds);
        // A remainder left here would set the two times apart, and the tests that step from 3599
        // to 3600 s need them exact.
        m_world->m_fAccumulator = 0.0f;
    }
    SUnit* Player() { return m_world->GetPlayerUnit(); }
    void MovePlayerTo(double lon, double lat)
    {
        // Longitude goes first, as in the Location keys, and the height is zero.
        Player()->GetPhysicsObject()->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
    }
    // The objective-achieved events posted so far, as (index, unit id).
    std::vector<std::pair<intptr_t, int32_t>> Achieved()
    {
        std::vector<std::pair<intptr_t, int32_t>> out;
        // The walk takes nothing off the list, so a later call returns the earlier events again
        // with the new ones behind them. The payload is an index kept in a pointer field: it is
        // cast back and must not be followed. An event without a subject gives unit id 0.
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            if (e->m_nKind == WORLD_EVENT_OBJECTIVE)
                out.emplace_back((intptr_t)e->m_pPayload, e->m_pSubject ? e->m_pSubject->GetID() : 0);
        return out;
    }
};

} // namespace

TEST_F(Objectives, WhatEachSectionAsks)
{
    // One row for each form of the Objective keyword with the record it must give. Where a row
    // gives a Type, its code includes the bits of the category: TANKER 0x40F000 and CORVETTE
    // 0x402000 lie under SHIP 0x400000, and ATTACK 0x801000 lies under SUBMARINE 0x800000.
    const struct
    {
        const char* keys;
        int32_t kind;
        // Says how the target word is to be read: 1 for a unit id, 2 for a group id, 0 for a code,
        // a count or a float. Group 258 is 2 + 1 * 256, the packed id of [GROUP2.1].
        uint8_t tag;
        uint32_t target; // the word: a code, a count, an id, or float bits below
        float floatTarget; // when not 0: the word read as a float
        // A 0 here means that the percentage is not compared. The rows show a default of 90 for
        // SURVIVE and DESTROY without a unit or group, and of 50 for DAMAGE.
        int32_t percentage;
        float range;
        const char* name;
    } cases[] = {
        { "Objective = SURVIVE", 1, 0, 0, 0, 90, 0, "" },
        { "Objective = survive\nPercentage = 75", 1, 0, 0, 0, 75, 0, "" },
        { "Objective = SURVIVE\nType = TANKER", 2, 0, 0x40F000, 0, 90, 0, "" },
        { "Objective = SURVIVE\nCategory = SUBMARINE", 3, 0, 0x800000, 0, 90, 0, "" },
        // Unit decides before Type.
        { "Objective = SURVIVE\nUnit = 2\nType = TANKER", 4, 1, 2, 0, 0, 0, "Baron Kelvin" },
        { "Objective = SURVIVE\nUnit = 77", 4, 1, 0, 0, 0, 0, "" }, // nobody: no target, no name
        { "Objective = DESTROY", 5, 0, 0, 0, 90, 0, "" },
        { "Objective = DESTROY\nType = ATTACK", 6, 0, 0x801000, 0, 90, 0, "" },
        { "Objective = DESTROY\nCategory = SHIP", 7, 0, 0x400000, 0, 90, 0, "" },
        { "Objective = DESTROY\nUnit = 3", 8, 1, 3, 0, 0, 0, "U-256" },
        // Group decides before Category.
        { "Objective = DESTROY\nGroup = 2\nCategory = SHIP", 9, 2, 2, 0, 0, 0, "Pack" },
        { "Objective = REACH\nLongitude = -13.5\nLatitude = 46\nRadius = 500", 10, 0, 0, -13.5f, 0, 500, "" },
        { "Objective = REACH\nLongitude = -13.5\nLatitude = 46", 10, 0, 0, -13.5f, 0, 200, "" },
        { "Objective = REACH\nRange = 300\nRadius = 500", 10, 0, 0, 0, 0, 300, "" },
        { "Objective = REACH\nUnit = 4", 11, 1, 4, 0, 0, 0, "U-953" },
        { "Objective = IDENTIFY\nUnit = 3", 12, 1, 3, 0, 0, 0, "U-256" },
        { "Objective = IDENTIFY\nGroup = 258", 13, 2, 258, 0, 0, 0, "Boats" },
        { "Objective = TONNAGE\nTonnage = 20000", 14, 0, 0, 20000.0f, 0, 0, "" },
        { "Objective = TONNAGE\nType = CARGO", 15, 0, 0, 0, 0, 0, "" },
        { "Objective = TONNAGE\nType = WARSHIP", 16, 0, 0, 0, 0, 0, "" },
        { "Objective = RETURN_TO_BASE\nHome = Lorient", 17, 0, 0, 0, 0, 0, "" },
        { "Objective = RADIO_CONTACT", 18, 0, 1, 0, 0, 0, "" },
        { "Objective = RADIO_WEATHER\nCount = 3", 19, 0, 3, 0, 0, 0, "" },
        { "Objective = DURATION\nDuration = 1.5", 20, 0, 0, 5400.0f, 0, 0, "" },
        { "Objective = DAMAGE\nUnit = 3", 21, 1, 3, 0, 50, 0, "U-256" },
        { "Objective = SPECIAL", 22, 0, 0, 0, 0, 200, "" },
        { "Objective = SPECIAL\nID = 3\nType = CORVETTE", 24, 0, 0x402000, 0, 0, 0, "" },
        { "Objective = SPECIAL\nID = 2\nUnit = 3", 23, 1, 3, 0, 0, 0, "" }, // keeps no name
        { "Objective = CAPTURE", 0, 0, 0, 0, 0, 0, "" }, // no such keyword: an empty record
    };
    // The world must be there first, because parsing looks up the unit and group names, such as
    // "Baron Kelvin" for unit 2.
    LoadWith("");
    for (const auto& c : cases) {
        // The same file is written anew for each row and opened by a new profile, so no key of the
        // row before can be read.
        m_folder.Write("Objective.SDF", std::string("[OBJECTIVE1]\n") + c.keys + "\n");
        UFileProfile profile(m_folder.Path(), "Objective.SDF");
        ASSERT_TRUE(profile.Open());
        // A new record for each row, so a field that the parser leaves alone cannot pass on an old
        // value.
        WWIISObjective o;
        // Parsing answers true even for the unknown keyword CAPTURE, which leaves kind 0. Callers
        // cannot take true to mean that there is something to achieve.
        ASSERT_TRUE(m_world->ParseObjective(&profile, "OBJECTIVE1", &o)) << c.keys;
        EXPECT_EQ(c.kind, o.m_nKind) << c.keys;
        EXPECT_EQ(c.tag, o.m_pUnit.m_uTag) << c.keys;
        // A float of 0 has all bits clear, so the rows that expect 0.0 can go through the integer
        // comparison below. DURATION shows the other way: 1.5 hours are stored as 1.5 * 3600 =
        // 5400 seconds.
        if (c.floatTarget != 0.0f) {
            EXPECT_FLOAT_EQ(c.floatTarget, o.m_pUnit.GetFloat()) << c.keys;
        } else {
            EXPECT_EQ(c.target, o.m_pUnit.GetCode()) << c.keys;
        }
        if (c.percentage) {
            EXPECT_EQ(c.percentage, o.GetPercentage()) << c.keys;
        }
        EXPECT_FLOAT_EQ(c.range, o.m_fRange) << c.keys;
        EXPECT_STREQ(c.name, o.m_sUnitName.GetString()) << c.keys;
        // An unknown unit is no fault for SURVIVE: the row with unit 77 just ends with no target.
        EXPECT_FALSE(m_world->HasLoadFault()) << c.keys;
    }
    // Home goes to the world and not into the record. The rows after RETURN_TO_BASE name no Home,
    // so the value is still there at the end.
    EXPECT_STREQ("Lorient", m_world->m_szHomeBase);
}

TEST_F(Objectives, FlagsTimesTriggersAndSides)
{
    // Dates become seconds from the start of the scenario, which is 09:00 on 15 October 1943. So
    // 10:30 that day is 5400 and 09:00 on the next day is 86400.
    LoadWith("[OBJECTIVE1]\nObjective = SURVIVE\nPrimary = TRUE\nPlayerMust = TRUE\nScore = 250\n"
             "DateEnd = 19431016\nTimeEnd = 0900\n"
             "[OBJECTIVE2]\nObjective = DESTROY\nSide = 2\nDateStart = 19431015\nTimeStart = 1030\n"
             "[OBJECTIVE3]\nObjective = IDENTIFY\nUnit = 3\nTrigger = REACH\nHidden = FALSE\n"
             "TriggerLongitude = -14\nTriggerLatitude = 45.6\nTriggerRange = 1000\n"
             "[OBJECTIVE4]\nObjective = IDENTIFY\nGroup = 2\nTrigger = CONTACT\nTriggerGroup = 2\n"
             "[OBJECTIVE5]\nObjective = DURATION\nDuration = 2\nTrigger = TIME\n"
             "DateTrigger = 19431015\nTimeTrigger = 1000\n"
             "[OBJECTIVE6]\nObjective = SURVIVE\nHidden = TRUE\n"
             "[OBJECTIVE8]\nObjective = SURVIVE\n");
    // The list ends at the first section without Objective.
    ASSERT_EQ(6, m_world->GetObjectiveCount());
    const WWIISObjective& first = Objective(0);
    EXPECT_TRUE(first.m_bPrimary);
    EXPECT_TRUE(first.m_bPlayerMust);
    EXPECT_EQ(250, first.m_nScore);
    EXPECT_FLOAT_EQ(0.0f, first.m_fStartTime);
    EXPECT_FLOAT_EQ(86400.0f, first.m_fEndTime);
    EXPECT_EQ(1, first.m_nAlignment); // the player's side
    EXPECT_FALSE(first.m_bHidden);
    EXPECT_EQ(TRIGGER_NONE, first.m_trigger.m_nKind);
    EXPECT_FLOAT_EQ(5400.0f, Objective(1).m_fStartTime);
    // Without DateEnd and TimeEnd the objective has an open end.
    EXPECT_FLOAT_EQ(OBJECTIVE_OPEN_END, Objective(1).m_fEndTime);
    EXPECT_EQ(2, Objective(1).m_nAlignment);
    // A trigger hides an objective whatever Hidden says.
    EXPECT_TRUE(Objective(2).m_bHidden);
    // The place of the trigger is kept in m_trigger, apart from the objective's own target, which
    // here is unit 3.
    EXPECT_EQ(TRIGGER_REACH, Objective(2).m_trigger.m_nKind);
    EXPECT_FLOAT_EQ(45.6f, Objective(2).m_trigger.m_fLatitude);
    EXPECT_FLOAT_EQ(1000.0f, Objective(2).m_trigger.m_fRange);
    EXPECT_EQ(TRIGGER_CONTACT, Objective(3).m_trigger.m_nKind);
    EXPECT_EQ(2, Objective(3).m_trigger.m_nGroup);
    EXPECT_EQ(TRIGGER_TIME, Objective(4).m_trigger.m_nKind);
    // 10:00 is one hour after the start.
    EXPECT_FLOAT_EQ(3600.0f, Objective(4).m_trigger.m_fTime);
    // Hidden without a Trigger: a time trigger at the start.
    EXPECT_EQ(TRIGGER_TIME, Objective(5).m_trigger.m_nKind);
    EXPECT_FLOAT_EQ(0.0f, Objective(5).m_trigger.m_fTime);
}

// Reaching a place: the player's unit within the range (500 m here, 200 m by
// default) achieves it, once, with world event 26 naming the unit and the
// objective's index.
TEST_F(Objectives, ReachingAPlace)
{
    // The two places are 0.01 degrees apart, about 1124 m, so standing within range of one never
    // puts the player within range of the other.
    LoadWith("[OBJECTIVE1]\nObjective = REACH\nLongitude = -14\nLatitude = 45.6\nRadius = 500\n"
             "[OBJECTIVE2]\nObjective = REACH\nLongitude = -14\nLatitude = 45.61\n");
    // Lets the moves below be given in metres from the place: 450 m inside the 500 m range, then
    // 250 m outside and 150 m inside the default of 200 m.
    const double metresPerDegree = m_world->m_dMetresPerDegLat;
    At(10.0);
    m_world->UpdateMission();
    EXPECT_FALSE(Objective(0).m_bMet);
    MovePlayerTo(-14.0, 45.6 - 450.0 / metresPerDegree);
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(0).m_bMet);
    EXPECT_FALSE(Objective(1).m_bMet);
    MovePlayerTo(-14.0, 45.61 - 250.0 / metresPerDegree);
    m_world->UpdateMission();
    EXPECT_FALSE(Objective(1).m_bMet);
    MovePlayerTo(-14.0, 45.61 - 150.0 / metresPerDegree);
    // Called twice in the same spot, so that an objective already met would show a second event if
    // it were posted again.
    m_world->UpdateMission();
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(1).m_bMet);
    using Event = std::pair<intptr_t, int32_t>;
    // Indices count from 0, and the 1 in both pairs is the id of the player's unit.
    EXPECT_EQ((std::vector<Event> { { 0, 1 }, { 1, 1 } }), Achieved());
}

TEST_F(Objectives, TimeRunsOutForEverySideOnce)
{
    // In seconds from the start: the first is met at 5400, the second runs out at 1800, and the
    // third lasts 1800 but does not start before 3600.
    LoadWith("[OBJECTIVE1]\nObjective = DURATION\nDuration = 1.5\n"
             "[OBJECTIVE2]\nObjective = REACH\nSide = 2\nDateEnd = 19431015\nTimeEnd = 0930\n"
             "[OBJECTIVE3]\nObjective = DURATION\nDuration = 0.5\nDateStart = 19431015\nTimeStart = 1000\n");
    At(3599.0);
    m_world->UpdateMission();
    EXPECT_FALSE(Objective(2).m_bMet); // half an hour is past, but it counts only from 10:00
    At(3600.0);
    m_world->UpdateMission();
    // The duration is measured from the start of the mission and not from the objective's own
    // start time: at 3600 s the 1800 s are long past, so it is met at once. The start time itself
    // already counts.
    EXPECT_TRUE(Objective(2).m_bMet);
    At(5399.0);
    m_world->UpdateMission();
    EXPECT_FALSE(Objective(0).m_bMet);
    At(5400.0);
    m_world->UpdateMission();
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(0).m_bMet);
    // The other side's objective ran out at 1800 s: said once.
    EXPECT_TRUE(Objective(1).m_bExpired);
    // The message carries the index, 1 for [OBJECTIVE2]. Four more updates followed the one that
    // sent it, and none of them adds another.
    EXPECT_EQ((std::vector<intptr_t> { 1 }), m_messages.Params(1004006));
}

TEST_F(Objectives, HiddenObjectivesAndTheirTriggers)
{
    // The duration of 0.1 hours is 360 s and has passed well before the trigger at 600 s, so only
    // being hidden holds the first objective back.
    LoadWith("[OBJECTIVE1]\nObjective = DURATION\nDuration = 0.1\nTrigger = TIME\n"
             "DateTrigger = 19431015\nTimeTrigger = 0910\n"
             "[OBJECTIVE2]\nObjective = DURATION\nTrigger = REACH\n"
             "TriggerLongitude = -14\nTriggerLatitude = 45.52\nTriggerRange = 1000\n"
             "[OBJECTIVE3]\nObjective = DURATION\nTrigger = CONTACT\nTriggerGroup = 2\n");
    At(599.0);
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(0).m_bHidden);
    At(600.0);
    m_world->UpdateMission();
    // Revealed, and judged from the next call on.
    EXPECT_FALSE(Objective(0).m_bHidden);
    EXPECT_FALSE(Objective(0).m_bMet);
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(0).m_bMet);
    EXPECT_TRUE(Objective(1).m_bHidden);
    EXPECT_TRUE(Objective(2).m_bHidden);

    // The second merchant of the player's group comes within range.
    m_world->FindUnit(2)->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-14.0, 45.515, 0.0));
    // From 45.515 to 45.52 is about 562 m, inside the 1000 m. Before the move this merchant was at
    // 45.51, about 1124 m away, and the player is still more than 2 km off.
    m_world->UpdateMission();
    EXPECT_FALSE(Objective(1).m_bHidden);

    // A contact known for what it is, of a boat of the pack's subgroup.
    SPlot* plot = Player()->GetPlot();
    ASSERT_NE(nullptr, plot);
    SContact* contact = plot->AddContact(m_world->FindUnit(4));
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(2).m_bHidden);
    // The contact alone was not enough: the trigger needs its alignment known. The boat is in
    // group 2.1, yet it counts for TriggerGroup = 2.
    contact->m_uFlags |= CONTACT_ALIGNMENT_KNOWN;
    m_world->UpdateMission();
    EXPECT_FALSE(Objective(2).m_bHidden);
    // The parameters are the indices in the order of revealing.
    EXPECT_EQ((std::vector<intptr_t> { 0, 1, 2 }), m_messages.Params(1004007));
    // Revealing what is shown says nothing more.
    m_world->RevealObjective(2);
    EXPECT_EQ(3u, m_messages.Params(1004007).size());
}

TEST_F(Objectives, IdentifyingAUnitAndAGroup)
{
    LoadWith("[OBJECTIVE1]\nObjective = IDENTIFY\nUnit = 3\n"
             "[OBJECTIVE2]\nObjective = IDENTIFY\nGroup = 2\n");
    SPlot* plot = Player()->GetPlot();
    SContact* contact = plot->AddContact(m_world->FindUnit(4));
    contact->m_uFlags |= CONTACT_ALIGNMENT_KNOWN;
    m_world->UpdateMission();
    // A unit objective wants that very unit: knowing U-953 does nothing for the one that names
    // U-256.
    EXPECT_FALSE(Objective(0).m_bMet);
    EXPECT_TRUE(Objective(1).m_bMet); // a unit of a subgroup of the group
    plot->AddContact(m_world->FindUnit(3))->m_uFlags |= CONTACT_ALIGNMENT_KNOWN;
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(0).m_bMet);
    using Event = std::pair<intptr_t, int32_t>;
    // The events stand in the order in which the objectives were met, not in that of the sections.
    // Their subject is the unit identified, not the player's.
    EXPECT_EQ((std::vector<Event> { { 1, 4 }, { 0, 3 } }), Achieved());
}

TEST_F(Objectives, HomeBase)
{
    // Written in lower case on purpose: the base is named "Lorient", so the two names must match
    // whatever the case.
    LoadWith("[OBJECTIVE1]\nObjective = RETURN_TO_BASE\nHome = lorient\n");
    // No base of that name exists yet, which gives false and not an error.
    EXPECT_FALSE(m_world->ReachedHomeBase());
    SBase* base = new SBase();
    std::strcpy(base->m_szName, "Lorient");
    // The player is at 45.5, so the base lies 4900 m to the north. With the 5100 m further down
    // this puts the limit between the two distances.
    base->m_geoPos.Set(-14.0, 45.5 + 4900.0 / m_world->m_dMetresPerDegLat, 0.0);
    m_world->AddBase(base);
    EXPECT_TRUE(m_world->ReachedHomeBase());
    m_world->UpdateMission();
    EXPECT_TRUE(Objective(0).m_bMet);
    base->m_geoPos.Set(-14.0, 45.5 + 5100.0 / m_world->m_dMetresPerDegLat, 0.0);
    EXPECT_FALSE(m_world->ReachedHomeBase());
}

TEST_F(Objectives, SurvivalPercentages)
{
    LoadWith("");
    const uint32_t merchant = UNIT_TYPE_MERCHANT, boat = UNIT_TYPE_SUB_ATTACK;
    // With no unit of the type on the side, nothing can be lost and the answer is 100. This also
    // keeps a count of zero from being divided by.
    EXPECT_EQ(100, m_world->SurvivalPercentByType(1, UNIT_TYPE_DESTROYER, false)); // none at all
    EXPECT_EQ(100, m_world->SurvivalPercentByType(1, merchant, false));
    // An integrity of 0 counts as lost, although the unit is still in the world and is still part
    // of the total.
    m_world->FindUnit(1)->m_fIntegrity = 0.0f;
    m_world->FindUnit(2)->m_fIntegrity = 0.0f;
    // One of three afloat, in whole per cent.
    EXPECT_EQ(33, m_world->SurvivalPercentByType(1, merchant, false));
    // With true as the last argument the side given is left out and its opponents are counted:
    // asked for side 2, this finds the three merchants of side 1.
    EXPECT_EQ(33, m_world->SurvivalPercentByType(2, merchant, true));
    EXPECT_EQ(100, m_world->SurvivalPercentByType(2, merchant, false));
    EXPECT_EQ(100, m_world->SurvivalPercentByType(1, boat, false));
    EXPECT_EQ(100, m_world->SurvivalPercentByType(1, boat, true));
    m_world->FindUnit(3)->m_fIntegrity = 0.0f;
    // One of the two boats is left.
    EXPECT_EQ(50, m_world->SurvivalPercentByType(1, boat, true));
    EXPECT_EQ(50, m_world->SurvivalPercentByCategory(2, UNIT_CAT_SUBMARINE, false));
    m_world->FindUnit(4)->m_fIntegrity = 0.0f;
    EXPECT_EQ(0, m_world->SurvivalPercentByCategory(2, UNIT_CAT_SUBMARINE, false));
    // The Liberator is undamaged, one of one.
    EXPECT_EQ(100, m_world->SurvivalPercentByCategory(1, UNIT_CAT_AIRCRAFT, false));
    // The three merchants again, this time counted by category and seen from side 2.
    EXPECT_EQ(33, m_world->SurvivalPercentByCategory(2, UNIT_CAT_SHIP, true));
}
