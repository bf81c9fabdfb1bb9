#include "support/MapProfile.h"
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AIFactory.h"
#include "ai/AIMessages.h"
#include "ai/AISideCommander.h"
#include "ai/AITacBase.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "systems/SPropulsion.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A group commander that records the reports handed to it.
class ReportTaker : public AICommander, public AIReportFollower
{
public:
    ReportTaker(uint32_t classCode, int32_t state, int32_t investigating = -1)
    {
        m_uClassCode = classCode;
        m_nActionState = state;
        m_nInvestigating = investigating;
    }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back(id);
        m_lastParam = param;
        (void)sender;
    }
    int32_t GetInvestigatedGroupId() const override { return m_nInvestigating; }
    int32_t m_nInvestigating = -1;
    std::vector<uint32_t> m_messages;
    intptr_t m_lastParam = 0;
};

class SideCommanderTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        m_savedHome = g_pathHome;
        std::filesystem::create_directories(m_folder.Dir() + "/home/AI");
        m_folder.Write("home/AI/Plain.DAI", std::string("; no situations\n"));
        g_pathHome.Set((m_folder.Dir() + "/home").c_str(), nullptr);
    }
    void TearDown() override
    {
        g_pathHome = m_savedHome;
        for (int i = 0; i < m_world->GetGroupCount(); ++i)
            m_world->GetGroup(i)->SetCommander(nullptr);
        m_takers.clear();
        WorldFixture::TearDown();
    }
    // A group of the side metres north of the origin, led by a commander of
    // the class in the state.
    ReportTaker* AddGroup(
        int32_t id, int32_t side, float north, uint32_t classCode, int32_t state, int32_t investigating = -1)
    {
        SUnitGroup* g = AddPlainGroup(id, side, north);
        m_takers.push_back(std::make_unique<ReportTaker>(classCode, state, investigating));
        g->SetCommander(m_takers.back().get());
        return m_takers.back().get();
    }
    SUnitGroup* AddPlainGroup(int32_t id, int32_t side, float north)
    {
        SUnitGroup* g = new SUnitGroup(0, "group", id, side, false);
        m_world->AddGroup(g);
        SGeoPosition at;
        at.SetLocal(0.0f, 0.0f, north);
        g->SetPosition(at, true);
        return g;
    }
    static AIContactReport Report(uint32_t kind, int32_t group)
    {
        AIContactReport r;
        r.uKind = kind;
        r.nGroupId = group;
        r.aData[0] = 7;
        r.aData[1] = -3;
        r.position.SetLatitude(47.5);
        r.position.SetLongitude(-20.25);
        r.position.SetHeight(-12.0);
        return r;
    }
    static void Send(AISideCommander& side, const AIContactReport& r)
    {
        side.OnMessage(0, AIMSG_SIDE_CONTACT_REPORT, reinterpret_cast<intptr_t>(&r));
    }
    Bytes SaveBytes(AISideCommander& c, int* size) { return m_blocks.Save(c, size); }
    int LoadBytes(AISideCommander& c, const Bytes& bytes, bool* failed)
    {
        return m_blocks.Load(c, bytes, failed);
    }
    // A side commander of side 1 with a doctrine (without situations) and
    // the bases of the scenario: the first of its side, the second of the
    // other side; the third section is missing and ends the bases.
    void LoadBases(AISideCommander& side)
    {
        m_folder.Write("bases.ini",
            std::string("[SIDE1]\nDoctrine=Plain\n"
                        "[BASE1]\nAlignment=ALLIES\nLocation=-5.5,50.25\nAirRadius=20000\nGroup=0,12,13\n"
                        "OneShot=true\n"
                        "[BASE2]\nAlignment=AXIS\n"));
        UFileProfile profile(m_folder.Path(), "bases.ini");
        ASSERT_TRUE(profile.Open());
        ASSERT_TRUE(side.LoadDoctrine(&profile, "SIDE1", 1, false));
    }
    std::vector<std::unique_ptr<ReportTaker>> m_takers;
    kvtest::ScratchFolder m_folder;
    kvtest::StateBlockFiles m_blocks;
    PPath m_savedHome;
};

} // namespace

// A new report goes to the nearest group of a class that follows that kind
// up, of the side, in a free state and within 100 km.
TEST_F(SideCommanderTest, ANewReportGoesToTheNearestFreeSuitableGroup)
{
    struct Case
    {
        const char* what;
        uint32_t kind;
        // Candidates: class, state, distance north of the reported group.
        struct Group
        {
            uint32_t classCode;
            int32_t state;
            float north;
            int32_t side;
        } groups[3];
        int chosen; // index into groups, -1 for none
    };
    const Case cases[] = {
        { "nearest destroyers", AIMSG_REPORT_UNDER_FIRE,
            { { 26, 4, 50000, 1 }, { 27, 2, 20000, 1 }, { 26, 1, 70000, 1 } }, 1 },
        { "a busy group is passed over", AIMSG_REPORT_UNDER_FIRE,
            { { 26, 7, 1000, 1 }, { 26, 3, 90000, 1 }, { 26, 0, 500, 1 } }, 1 },
        { "cruisers do not answer an under-fire report", AIMSG_REPORT_UNDER_FIRE,
            { { 28, 4, 1000, 1 }, { 35, 4, 2000, 1 }, { 27, 4, 99000, 1 } }, 2 },
        { "destroyers do not answer the other kind", AIMSG_REPORT_4122,
            { { 26, 4, 1000, 1 }, { 36, 4, 2000, 1 }, { 37, 4, 40000, 1 } }, 2 },
        { "the other side's groups are not asked", AIMSG_REPORT_4122,
            { { 29, 4, 1000, 2 }, { 30, 4, 3000, 1 }, { 28, 4, 5000, 1 } }, 1 },
        { "all too far", AIMSG_REPORT_UNDER_FIRE,
            { { 26, 4, 100500, 1 }, { 27, 4, 150000, 1 }, { 26, 4, 400000, 1 } }, -1 },
        { "no group in a free state", AIMSG_REPORT_4122,
            { { 28, 8, 1000, 1 }, { 29, 5, 2000, 1 }, { 30, 0, 3000, 1 } }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AISideCommander side;
        side.LoadDoctrine(nullptr, nullptr, 1, false);
        AddPlainGroup(50, 2, 0.0f);
        ReportTaker* takers[3];
        for (int i = 0; i < 3; ++i)
            takers[i] = AddGroup(
                10 + i, c.groups[i].side, c.groups[i].north, c.groups[i].classCode, c.groups[i].state);
        const AIContactReport report = Report(c.kind, 50);
        Send(side, report);
        for (int i = 0; i < 3; ++i) {
            if (i == c.chosen) {
                ASSERT_EQ(std::vector<uint32_t> { AIMSG_INVESTIGATE_REPORT }, takers[i]->m_messages);
                EXPECT_EQ(reinterpret_cast<intptr_t>(&report), takers[i]->m_lastParam);
            } else {
                EXPECT_TRUE(takers[i]->m_messages.empty()) << i;
            }
        }
        ASSERT_NE(nullptr, side.FindReport(c.kind, 50));
        EXPECT_FLOAT_EQ(1000.0f, side.FindReport(c.kind, 50)->fTime);
    }
}

TEST_F(SideCommanderTest, ARepeatedReportGoesOnlyToTheGroupInvestigatingIt)
{
    AISideCommander side;
    side.LoadDoctrine(nullptr, nullptr, 1, false);
    AddPlainGroup(50, 2, 0.0f);
    ReportTaker* near = AddGroup(10, 1, 1000.0f, 26, 4);
    ReportTaker* far = AddGroup(11, 1, 400000.0f, 27, 8, 50);
    ReportTaker* other = AddGroup(12, 1, 2000.0f, 26, 8, 51);
    const AIContactReport first = Report(AIMSG_REPORT_UNDER_FIRE, 50);
    Send(side, first);
    EXPECT_EQ(1u, near->m_messages.size());
    near->m_messages.clear();
    // Again: the far group investigating group 50 is sent, whatever its
    // distance; the free one nearby is not.
    Send(side, first);
    EXPECT_TRUE(near->m_messages.empty());
    EXPECT_TRUE(other->m_messages.empty());
    EXPECT_EQ(std::vector<uint32_t> { AIMSG_INVESTIGATE_REPORT }, far->m_messages);
    // Nobody investigates it: nobody is sent.
    far->m_nInvestigating = 77;
    far->m_messages.clear();
    Send(side, first);
    EXPECT_TRUE(near->m_messages.empty());
    EXPECT_TRUE(far->m_messages.empty());
    EXPECT_TRUE(other->m_messages.empty());
}

TEST_F(SideCommanderTest, ReportsFillEightSlotsAndAreNeverReplaced)
{
    AISideCommander side;
    for (int i = 1; i <= 8; ++i) {
        const AIContactReport r = Report(AIMSG_REPORT_4122, i);
        EXPECT_TRUE(side.AddReport(&r));
    }
    const AIContactReport ninth = Report(AIMSG_REPORT_4122, 9);
    EXPECT_FALSE(side.AddReport(&ninth));
    EXPECT_EQ(nullptr, side.FindReport(AIMSG_REPORT_4122, 9));
    // A repeat is known, and kept as first stored.
    m_world->SetNow(2000.0);
    AIContactReport again = Report(AIMSG_REPORT_4122, 3);
    again.aData[0] = 99;
    EXPECT_TRUE(side.AddReport(&again));
    EXPECT_EQ(7, side.FindReport(AIMSG_REPORT_4122, 3)->aData[0]);
    EXPECT_FLOAT_EQ(1000.0f, side.FindReport(AIMSG_REPORT_4122, 3)->fTime);
    // Group id 0 or below finds the first of the kind; other kinds none.
    EXPECT_EQ(1, side.FindReport(AIMSG_REPORT_4122, 0)->nGroupId);
    EXPECT_EQ(nullptr, side.FindReport(AIMSG_REPORT_UNDER_FIRE, 0));
}

TEST_F(SideCommanderTest, BaseUpdatesRunThirtySecondsInThenEveryMinute)
{
    AISideCommander side;
    struct Step
    {
        double now;
        float deadline;
    };
    const Step steps[]
        = { { 1029.0, 1030.0f }, { 1030.0, 1090.0f }, { 1089.0, 1090.0f }, { 1090.0, 1150.0f } };
    for (const Step& s : steps) {
        m_world->SetNow(s.now);
        side.Update(1.0f);
        EXPECT_FLOAT_EQ(s.deadline, side.GetUpdateTimer().GetDeadline()) << s.now;
    }
}

// A game saved while the base update is due but has not run yet keeps its
// bases going: the loaded side runs them at its first update.
TEST_F(SideCommanderTest, ABaseUpdateDueWhenSavedRunsAfterLoading)
{
    AISideCommander side;
    m_world->SetNow(1045.0);
    int size = 0;
    const Bytes bytes = SaveBytes(side, &size);
    AISideCommander back;
    bool failed = true;
    ASSERT_EQ(size, LoadBytes(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(back.GetUpdateTimer().IsRunning());
    back.Update(1.0f);
    EXPECT_FLOAT_EQ(1105.0f, back.GetUpdateTimer().GetDeadline());
}

TEST_F(SideCommanderTest, DoctrineAndBasesFromTheScenario)
{
    // Without a doctrine the side has passive sonar on and no bases.
    kvtest::MapProfile bare(
        std::map<std::string, std::string> { { "SIDE1/Alignment", "1" }, { "BASE1/Alignment", "1" } });
    AISideCommander plain;
    EXPECT_TRUE(plain.LoadDoctrine(&bare, "SIDE1", 1, false));
    EXPECT_EQ(8u, plain.GetPosture());
    EXPECT_EQ(1, plain.GetSide());
    EXPECT_EQ(0, plain.GetBaseCount());
    // A doctrine whose file is missing fails, and the factory makes none.
    kvtest::MapProfile missing(std::map<std::string, std::string> { { "SIDE1/Doctrine", "NoSuchDoctrine" } });
    AISideCommander failing;
    EXPECT_FALSE(failing.LoadDoctrine(&missing, "SIDE1", 1, false));
    AIFactory factory;
    EXPECT_EQ(nullptr, factory.CreateSideCommander(&missing, "SIDE1", 1));
    std::unique_ptr<AIObject> made(factory.CreateSideCommander(&bare, "SIDE1", 1));
    EXPECT_NE(nullptr, dynamic_cast<AISideCommander*>(made.get()));

    // Base keys with their defaults; a base of the other side is empty.
    AISideCommander side;
    LoadBases(side);
    const AITacBase& first = side.GetBase(0);
    EXPECT_EQ(1, first.m_nSide);
    EXPECT_EQ(&side, first.GetCommander());
    EXPECT_NEAR(-5.5, first.m_position.GetLongitude(), 1e-9);
    EXPECT_NEAR(50.25, first.m_position.GetLatitude(), 1e-9);
    EXPECT_DOUBLE_EQ(4.0e8, first.m_dAirRadiusSq);
    EXPECT_FLOAT_EQ(0.05f, first.m_fAirProbability);
    EXPECT_FLOAT_EQ(0.0125f, first.m_fSubProbability);
    EXPECT_FLOAT_EQ(360.0f, first.m_fPeriod);
    EXPECT_FLOAT_EQ(1360.0f, first.m_fNextUpdate);
    EXPECT_EQ((uint32_t)BASE_ONE_SHOT, first.m_uBaseFlags);
    EXPECT_EQ(12, first.m_aGroupIds[0]);
    EXPECT_EQ(13, first.m_aGroupIds[1]);
    EXPECT_EQ(-1, first.m_aGroupIds[2]);
    const AITacBase& second = side.GetBase(1);
    EXPECT_EQ(-1, second.m_nSide);
    EXPECT_EQ(nullptr, second.GetCommander());
    m_folder.Write("support.ini", std::string("[B]\nAlignment=2\nResupply=4\nTimer=2\n"));
    UFileProfile support(m_folder.Path(), "support.ini");
    ASSERT_TRUE(support.Open());
    AITacBase requestsOnly;
    EXPECT_TRUE(requestsOnly.Load(&support, "B", &side, 2));
    EXPECT_EQ((uint32_t)(BASE_REQUESTS_ONLY | BASE_HAS_SUPPORT), requestsOnly.m_uBaseFlags);
    EXPECT_FLOAT_EQ(120.0f, requestsOnly.m_fPeriod);
    EXPECT_FALSE(requestsOnly.Load(&support, "NONE", &side, 2));
    EXPECT_FALSE(requestsOnly.Load(&support, "B", nullptr, 2));
}

TEST_F(SideCommanderTest, BaseUnitsAreSetForgottenAndTakenBack)
{
    AISideCommander side;
    LoadBases(side);
    ASSERT_EQ(2, side.GetBaseCount());
    std::unique_ptr<SUnit> unit(MakeTestUnit(UNIT_CAT_SHIP, 42));
    std::unique_ptr<SUnit> copy(MakeTestUnit(UNIT_CAT_SHIP, 42));
    std::unique_ptr<SUnit> stranger(MakeTestUnit(UNIT_CAT_SHIP, 43));
    // Only numbers 1 to the base count name a base.
    for (int32_t number : { 0, 3, -1, 129 })
        side.SetBaseUnit(number, unit.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(-1, side.GetBase(i).m_nOwnUnitId) << i;
    side.SetBaseUnit(2, unit.get());
    EXPECT_EQ(42, side.GetBase(1).m_nOwnUnitId);
    EXPECT_EQ(unit.get(), side.GetBase(1).m_pOwnUnit);
    side.OnMessage(0, AIEVT_UNIT_REMOVED, 43);
    EXPECT_EQ(unit.get(), side.GetBase(1).m_pOwnUnit);
    side.OnMessage(0, AIEVT_UNIT_REMOVED, 42);
    EXPECT_EQ(nullptr, side.GetBase(1).m_pOwnUnit);
    EXPECT_EQ(42, side.GetBase(1).m_nOwnUnitId);
    side.OnMessage(0, AIEVT_AI_REPLACED, reinterpret_cast<intptr_t>(stranger.get()));
    EXPECT_EQ(nullptr, side.GetBase(1).m_pOwnUnit);
    side.OnMessage(0, AIEVT_AI_REPLACED, reinterpret_cast<intptr_t>(copy.get()));
    EXPECT_EQ(copy.get(), side.GetBase(1).m_pOwnUnit);
}

TEST_F(SideCommanderTest, MarkingThePlayersBases)
{
    AISideCommander side;
    LoadBases(side);
    SUnitGroup* own = AddPlainGroup(3, 1, 0.0f);
    m_world->SetLocalCommandGroup(own);
    side.MarkPlayerBases();
    m_world->SetLocalCommandGroup(nullptr);
    EXPECT_EQ((uint32_t)(BASE_ONE_SHOT | BASE_PLAYER_SIDE), side.GetBase(0).m_uBaseFlags);
    EXPECT_EQ(0u, side.GetBase(1).m_uBaseFlags);
}

TEST_F(SideCommanderTest, StateBlockRoundTrip)
{
    AISideCommander side;
    LoadBases(side);
    AITacBase& base = side.GetBase(0);
    base.m_nOwnUnitId = 42;
    base.m_fAccumulated = 720.0f;
    // A sighting whose group and unit are not in this world keeps its ids.
    AIBaseSighting* s = new AIBaseSighting();
    s->m_nSeenNow = 3;
    s->m_nSeenLast = 2;
    s->m_uFlags = 1;
    s->m_nClass = 4;
    s->m_nGroupId = 0x10002;
    s->m_nUnitId = 17;
    base.m_pSightings = s;
    for (int i = 1; i <= 3; ++i) {
        const AIContactReport r = Report(i == 2 ? AIMSG_REPORT_UNDER_FIRE : AIMSG_REPORT_4122, i);
        side.AddReport(&r);
    }
    m_world->SetNow(1012.5);
    int size = 0;
    const Bytes bytes = SaveBytes(side, &size);
    ASSERT_EQ(size, (int)bytes.size());

    AISideCommander back;
    bool failed = true;
    ASSERT_EQ(size, LoadBytes(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(1, back.GetSide());
    EXPECT_EQ(2, back.GetBaseCount());
    EXPECT_EQ(&back, back.GetBase(0).GetCommander());
    EXPECT_EQ(&back, back.GetBase(1).GetCommander());
    EXPECT_EQ(1, back.GetBase(0).CountSightings());
    EXPECT_FLOAT_EQ(1030.0f, back.GetUpdateTimer().GetDeadline());
    EXPECT_EQ(AIMSG_REPORT_UNDER_FIRE, back.GetReport(1).uKind);
    EXPECT_DOUBLE_EQ(47.5, back.GetReport(1).position.GetLatitude());
    EXPECT_EQ(8u, back.GetPosture());
    int again = 0;
    EXPECT_EQ(bytes, SaveBytes(back, &again));

    // Damaged blocks are refused and leave no bases behind.
    // The base count comes after the doctrine block and the timer: count back
    // from the end over the reports, the sighting and the two bases.
    const size_t baseCountAt = bytes.size() - 8 * AISideCommander::REPORT_BYTES - AITacBase::SIGHTING_BYTES
        - 2 * AITacBase::BLOCK_BYTES - 4;
    ASSERT_EQ(2, bytes[baseCountAt + 3]);
    const size_t firstBase = baseCountAt + 4;
    const size_t sightingCount = firstBase + AITacBase::BLOCK_BYTES - 4;
    ASSERT_EQ(1, bytes[sightingCount + 3]);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits = 0;
    std::memcpy(&nanBits, &nan, 4);
    struct Damage
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Damage damages[] = {
        { "129 bases", baseCountAt, 129 },
        { "a negative base count", baseCountAt, 0xFFFFFFFFu },
        { "more bases than bytes", baseCountAt, 40 },
        { "more sightings than bytes", sightingCount, 1000 },
        { "a damaged second base", sightingCount + AITacBase::SIGHTING_BYTES + AITacBase::BLOCK_BYTES, 1000 },
        { "a timer that is not a number", baseCountAt - 4, nanBits },
        { "a base period that is not a number", firstBase + 32, nanBits },
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[d.at + k] = (uint8_t)(d.value >> (24 - 8 * k));
        AISideCommander refused;
        EXPECT_EQ(-1, LoadBytes(refused, damaged, &failed));
        EXPECT_TRUE(failed);
        EXPECT_EQ(0, refused.GetBaseCount());
    }
    for (size_t cut : { bytes.size() - 1, bytes.size() / 2, (size_t)3 }) {
        SCOPED_TRACE(cut);
        AISideCommander refused;
        EXPECT_EQ(-1, LoadBytes(refused, Bytes(bytes.begin(), bytes.begin() + (long)cut), &failed));
        EXPECT_TRUE(failed);
        EXPECT_EQ(0, refused.GetBaseCount());
    }
}

// A unit commander's message goes on to the commanders of the units of the
// group its own commander leads, except those of submerged units and the
// sender itself.
TEST_F(SideCommanderTest, AGroupMessageIsRelayedToTheCommandersOfItsSurfacedUnits)
{
    AISideCommander side;
    SUnitGroup* group = AddPlainGroup(5, 1, 0.0f);
    ReportTaker leader(26, 4);
    leader.m_pGroup = group;
    ReportTaker sender(0, 0);
    sender.m_pCmdr = &leader;
    ReportTaker surfaced(0, 0), submerged(0, 0);
    AICommander* commanders[] = { &surfaced, &submerged, &sender };
    const float heights[] = { 0.0f, -40.0f, 0.0f };
    std::vector<std::unique_ptr<AIObject>> ais;
    for (int i = 0; i < 3; ++i) {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 60 + i);
        u->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, heights[i], 0.0f));
        ais.push_back(std::make_unique<AIObject>());
        u->SetAIObject(ais.back().get());
        m_world->AddUnit(u);
        group->AddUnit(u, false);
        ais.back()->m_pCmdr = commanders[i];
    }
    side.OnMessage(reinterpret_cast<intptr_t>(&sender), AIMSG_GROUP_RELAY, 99);
    EXPECT_EQ(std::vector<uint32_t> { AIMSG_GROUP_RELAY }, surfaced.m_messages);
    EXPECT_EQ(99, surfaced.m_lastParam);
    EXPECT_TRUE(submerged.m_messages.empty());
    EXPECT_TRUE(sender.m_messages.empty());
    // Without a parameter nothing is relayed.
    surfaced.m_messages.clear();
    side.OnMessage(reinterpret_cast<intptr_t>(&sender), AIMSG_GROUP_RELAY, 0);
    EXPECT_TRUE(surfaced.m_messages.empty());
    // A sender under no group commander has no group to tell.
    sender.m_pCmdr = nullptr;
    side.OnMessage(reinterpret_cast<intptr_t>(&sender), AIMSG_GROUP_RELAY, 99);
    EXPECT_TRUE(surfaced.m_messages.empty());
    EXPECT_TRUE(leader.m_messages.empty());
    for (int i = 0; i < 3; ++i)
        m_world->FindUnit(60 + i)->SetAIObject(nullptr);
}

TEST(TacBaseSighting, EachUnitSeenReclassifiesItsGroup)
{
    struct Case
    {
        int32_t before;
        uint32_t type;
        int32_t after;
    };
    const Case cases[] = {
        { 0, 0x405000, 4 }, // a destroyer alone: warships
        { 1, 0x40B000, 4 }, { 4, 0x401000, 4 }, { 2, 0x405000, 2 }, // escorts among merchants stay merchants
        { 3, 0x408000, 3 }, { 5, 0x403000, 5 }, { 6, 0x406000, 6 }, { 7, 0x40A000, 3 },
        { 4, 0x409000, 3 }, // a carrier
        { 4, 0x40E000, 2 }, // merchants, tankers, auxiliaries, minelayers
        { 0, 0x40F000, 2 }, { 6, 0x40C000, 2 }, { 3, 0x410000, 2 },
        { 0, 0x40D000, 5 }, // landing craft alone, then with others
        { 2, 0x40D000, 6 }, { 0, 0x801000, 6 }, // any submarine
        { 3, 0x400000, 3 }, // the plain ship code changes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.after, AITacBase::ClassifySighting(c.before, c.type))
            << c.before << " " << std::hex << c.type;
}

// A unit asks for support through its commander's admiral, whose first base
// sends the first of its groups that waits.
TEST_F(SideCommanderTest, SupportIsAskedOfTheBasesThroughTheAdmiral)
{
    AISideCommander side;
    LoadBases(side);
    SUnitGroup* waiting = new SUnitGroup(0, "relief", 12, 1, false);
    SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 120);
    waiting->AddUnit(u, true);
    m_world->InsertDelayedUnit(u);
    m_world->InsertDelayedGroup(waiting);

    AICommander captain;
    AIUnit ai;
    ai.m_pCmdr = &captain;
    EXPECT_FALSE(ai.RequestBaseSupport(nullptr, AIMSG_SUPPORT_4116, 0));
    captain.m_pSideCommander = &side;
    EXPECT_TRUE(ai.RequestBaseSupport(nullptr, AIMSG_SUPPORT_4116, 0));
    EXPECT_NE(nullptr, m_world->FindGroup(12));
    EXPECT_EQ(nullptr, m_world->FindDelayedGroup(12));
    // Nothing more waits.
    EXPECT_FALSE(ai.RequestBaseSupport(nullptr, AIMSG_SUPPORT_4116, 0));
    ai.m_pCmdr = nullptr;
}

// An enemy convoy passes a British base: the admiral hands the report of it
// to the nearest destroyers, and at the base's next look round the group
// waiting there sails against the convoy.
TEST_F(SideCommanderTest, TheAdmiralHandsOnAReportAndTheBaseLaunchesItsWaitingGroup)
{
    AISideCommander side;
    LoadBases(side);
    AITacBase& base = side.GetBase(0);
    base.m_fAirProbability = 1.0f;
    base.m_uBaseFlags &= ~BASE_ONE_SHOT;
    SGeoPosition near = base.m_position;
    near.Offset(0.0, 10000.0);

    SUnitGroup* convoy = new SUnitGroup(0, "convoy", 50, 2, false);
    m_world->AddGroup(convoy);
    convoy->SetPosition(near, true);
    SUnit* merchant = MakeTestUnit(UNIT_CAT_SHIP, 500, "merchant", 2);
    merchant->m_uType = 0x40C000;
    merchant->GetPhysicsObject()->SetGeoPosition(near);
    m_world->AddUnit(merchant);
    convoy->AddUnit(merchant, true);

    SGeoPosition station = near;
    station.Offset(3.14159265, 30000.0);
    ReportTaker* destroyers = AddGroup(10, 1, 0.0f, 26, 4);
    m_world->FindGroup(10)->SetPosition(station, true);

    SUnitGroup* waiting = new SUnitGroup(0, "relief", 12, 1, false);
    SUnit* sloop = MakeTestUnit(UNIT_CAT_SHIP, 120, "sloop", 1);
    sloop->AddSystem(new SPropulsion(1, sloop, 1));
    sloop->m_fMaxSpeed = 10.0f;
    waiting->AddUnit(sloop, true);
    m_world->InsertDelayedUnit(sloop);
    m_takers.push_back(std::make_unique<ReportTaker>(26, 4));
    waiting->SetCommander(m_takers.back().get());
    m_world->InsertDelayedGroup(waiting);

    // The convoy reports itself under fire; the destroyers are sent.
    AIContactReport report = Report(AIMSG_REPORT_UNDER_FIRE, 50);
    Send(side, report);
    EXPECT_EQ(std::vector<uint32_t> { AIMSG_INVESTIGATE_REPORT }, destroyers->m_messages);

    // The base looks round once its period is up (the admiral runs its
    // bases every minute) and sends the relief group in.
    for (double t = 1000.0; t <= 1400.0; t += 10.0) {
        m_world->SetNow(t);
        side.Update(10.0f);
        if (t < 1360.0) {
            ASSERT_NE(nullptr, m_world->FindDelayedGroup(12)) << t;
        }
    }
    EXPECT_EQ(nullptr, m_world->FindDelayedGroup(12));
    SUnitGroup* in = m_world->FindGroup(12);
    ASSERT_NE(nullptr, in);
    ASSERT_NE(nullptr, in->GetFirstMember());
    const double d = near.GetDistance2D(in->GetFirstMember()->GetPhysicsObject()->GetGeoPosition(true));
    EXPECT_GE(d, 7999.0);
    EXPECT_LE(d, 14001.0);
    EXPECT_EQ(1, base.CountSightings());
}
