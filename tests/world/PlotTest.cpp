/*
 * Checks how a plot turns sensor reports into contacts, estimates them, ages them, tells others of
 * them and writes them to disk. Tests built on PlotTest share a small world: a convoy group with
 * its plot, one escort on side 1 and a target on side 2, with the clock at 100 s. Reports enter
 * through File or GetReport and ProcessReport, and the contact behind them is then looked up and
 * its fields compared with figures worked out by hand. Two recorders, one on top of the handler
 * stack and one as the escort's AI, show who was told of an event. Plain tests without that world
 * cover polygon cutting and the sensor flags.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SIntercept.h"
#include "systems/SProjectile.h"
#include "systems/SSensor.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The bearing error an estimate falls back on when a contact has no report behind it, in radians.
const float c_fQuarterPi = 0.785398f;

using Heard = std::pair<int32_t, intptr_t>;

// Records what reaches the top of the handler stack.
class RecordingHandler : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override { got.push_back({ id, param }); }
    // Messages are kept with a signed id, so the unsigned event id is cast back before comparing;
    // otherwise ids with the top bit set would compare across signedness.
    int Count(uint32_t id) const
    {
        int n = 0;
        for (const Heard& m : got)
            n += m.first == (int32_t)id;
        return n;
    }
    std::vector<Heard> got;
};

// A unit's AI that keeps the messages it is sent.
class RecordingAI : public AIObject
{
public:
    // The unsigned id is narrowed to the signed half of Heard, so both recorders keep the same
    // pair and count alike.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override { got.push_back({ (int32_t)id, param }); }
    int Count(uint32_t id) const
    {
        int n = 0;
        for (const Heard& m : got)
            n += m.first == (int32_t)id;
        return n;
    }
    std::vector<Heard> got;
};

class PlotTest : public kvtest::WorldFixture
{
protected:
    // The base fixture comes first because m_world is used from here on. The old top handler is
    // saved before it is replaced, and the escort gets its AI before a report can be filed, so no
    // event is missed.
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_handler;
        // Contacts are stamped with this time, so later clock settings read as ages: a test at 161
        // looks at something 61 s old.
        m_world->SetNow(100.0);
        // A convoy of side 1 with its own plot, and a stranger of side 2.
        m_group = new SUnitGroup(0, "convoy", 1, 1, true);
        m_world->AddGroup(m_group);
        m_plot = m_group->GetPlot();
        m_escort = AddUnit(UNIT_CAT_SHIP, 1, 1, RVector3(0, 0, 0));
        m_group->AddUnit(m_escort, false);
        m_escortAI = new RecordingAI();
        m_escort->SetAIObject(m_escortAI);
        m_target = AddUnit(UNIT_CAT_SHIP, 2, 2, RVector3(0, 0, 10000));
    }
    void TearDown() override
    {
        // m_handler is a member and dies with the fixture, so the global pointer has to be put
        // back or it would point at a dead object in the next test.
        g_pTopHandler = m_saved;
        WorldFixture::TearDown();
    }
    // The unit is placed before it joins the world. Its top speed of 15 m/s is part of the
    // expected speed error in the course and speed test, so changing it here changes that result.
    SUnit* AddUnit(uint32_t category, int32_t id, int32_t side, const RVector3& at)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", side);
        u->GetPhysicsObject()->SetLocalPosition(at);
        u->m_fMaxSpeed = 15.0f;
        m_world->AddUnit(u);
        return u;
    }
    SGeoPosition At(const RVector3& local)
    {
        SGeoPosition p;
        p.SetLocal(local.x, local.y, local.z);
        return p;
    }
    // A sensor's report: flags, strength, errors and where it saw the target.
    SContactReport* File(int32_t observer, int32_t sensorType, uint32_t flags, float strength,
        const RVector3& where, float rangeErr = 100.0f, float bearingErr = 0.05f)
    {
        // A report is found by target, observer and sensor type together. The target has to be a
        // unit of the world, since an unknown id gives nullptr, which this helper would
        // dereference.
        SContactReport* r = m_plot->GetReport(m_target->GetID(), observer, sensorType);
        r->SetDetected(flags);
        r->m_fStrength = strength;
        r->m_fRangeError = rangeErr;
        r->m_fBearingError = bearingErr;
        r->m_fHeightError = 10.0f;
        r->m_targetPos = At(where);
        // The observer is put at the origin whatever its id. A test that needs another vantage
        // point moves m_observerPos on the returned report, after ProcessReport has already run,
        // and must then have the contact worked out again.
        r->m_observerPos = At(RVector3(0, 0, 0));
        // Everything above has to be filled in by now, because this call carries the report over
        // to the contact and sends the events.
        m_plot->ProcessReport(r);
        return r;
    }
    RecordingHandler m_handler;
    IHandler* m_saved = nullptr;
    SUnitGroup* m_group = nullptr;
    SPlot* m_plot = nullptr;
    SUnit* m_escort = nullptr;
    RecordingAI* m_escortAI = nullptr;
    SUnit* m_target = nullptr;
};

// The inner block ends the file object's life before the bytes are read back. The size Store
// reports goes out separately, so a test can hold it against the number of bytes really written.
std::vector<uint8_t> StoreBytes(kvtest::ScratchFolder& folder, const char* name, SPlot* plot, int* size)
{
    {
        PFile f(folder.Path(), name);
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        *size = plot->Store(&f);
    }
    return folder.ReadBytes(name);
}

// The system block every plot block starts with.
int SystemBlockSize(kvtest::ScratchFolder& folder)
{
    // Measured by storing a bare SSystem, so the plot tests can give offsets and sizes relative to
    // it and need not change when the system block does.
    PFile f(folder.Path(), "system.bin");
    f.Create();
    f.Open(FILE_PERM_READWRITE);
    SSystem plain;
    return plain.Store(&f);
}

} // namespace

TEST_F(PlotTest, ContactEventsGoToTheObserverTheOwnersUnitsAndTheTopHandler)
{
    // The first report on a target makes the contact. The observer hears both that it detected
    // something and that the contact is new; the top handler is checked for the latter.
    File(1, 22, CONTACT_RANGE | CONTACT_BEARING, 0.5f, RVector3(0, 0, 10000));
    SContact* c = m_plot->FindContactForUnit(m_target);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(m_escortAI->Count(EVENT_CONTACT_DETECTED), 1);
    EXPECT_EQ(m_escortAI->Count(EVENT_CONTACT_NEW), 1);
    EXPECT_EQ(m_handler.Count(EVENT_CONTACT_NEW), 1);
    EXPECT_FLOAT_EQ(c->m_fLastUpdate, 100.0f);

    struct Case
    {
        const char* what;
        int32_t sensor;
        uint32_t flags;
        float strength;
        int changed, sighted;
    };
    // The cases run in this order on one contact and build on each other: sensor 21 counts as a
    // sighting the first time, which is why the same report afterwards raises nothing.
    const Case cases[] = {
        { "more strength, no new bits", 22, CONTACT_RANGE | CONTACT_BEARING, 0.9f, 0, 0 },
        { "a first sighting made at once", 21, CONTACT_BEARING, 0.9f, 1, 1 },
        { "seen again", 21, CONTACT_BEARING, 0.9f, 0, 0 },
    };
    for (const Case& k : cases) {
        m_handler.got.clear();
        File(1, k.sensor, k.flags, k.strength, RVector3(0, 0, 10000));
        EXPECT_EQ(m_handler.Count(EVENT_CONTACT_NEW), 0) << k.what;
        EXPECT_EQ(m_handler.Count(EVENT_CONTACT_CHANGED), k.changed) << k.what;
        EXPECT_EQ(m_handler.Count(EVENT_CONTACT_SIGHTED), k.sighted) << k.what;
    }
    // The AI's record is not cleared between the cases, so a count of one covers the first report
    // and all three cases.
    EXPECT_EQ(m_escortAI->Count(EVENT_CONTACT_NEW), 1);

    // A lost contact is told to the owner's units before it goes.
    m_handler.got.clear();
    m_plot->RemoveContactForUnit(m_target);
    EXPECT_EQ(m_escortAI->Count(EVENT_CONTACT_LOST), 1);
    EXPECT_EQ(m_handler.Count(EVENT_CONTACT_LOST), 1);
    EXPECT_EQ(m_plot->FindContactForUnit(m_target), nullptr);
}

TEST_F(PlotTest, ASubmergedSubmarineHearsOfNewContactsOnItsOwnAndTheAlignmentOtherwise)
{
    SUnit* boat = AddUnit(UNIT_CAT_SUBMARINE, 5, 1, RVector3(0, -50, 0));
    RecordingAI* boatAI = new RecordingAI();
    boat->SetAIObject(boatAI);
    SPlot* own = new SPlot(boat);
    boat->AddSystem(own);
    // Without an owner group the plot speaks for the boat alone, which is the situation under
    // test.
    own->m_pOwnerGroup = nullptr;
    SContactReport* r = own->GetReport(m_target->GetID(), 5, 26);
    r->SetDetected(CONTACT_BEARING);
    own->ProcessReport(r);
    EXPECT_EQ(boatAI->Count(EVENT_CONTACT_NEW), 1);
    // The escort is on the boat's side, yet hears nothing while the boat lies at 50 m depth.
    EXPECT_EQ(m_escortAI->Count(EVENT_CONTACT_NEW), 0);

    // Surfaced, its plot speaks to its whole alignment.
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0, 0, 0));
    // The contact has to go first, or the next report would only refresh it and no new-contact
    // event would come. The boat's record is cleared as well, so its count of one belongs to the
    // second report.
    own->RemoveContactForUnit(m_target);
    boatAI->got.clear();
    r = own->GetReport(m_target->GetID(), 5, 26);
    r->SetDetected(CONTACT_BEARING);
    own->ProcessReport(r);
    EXPECT_EQ(boatAI->Count(EVENT_CONTACT_NEW), 1);
    EXPECT_EQ(m_escortAI->Count(EVENT_CONTACT_NEW), 1);
}

TEST_F(PlotTest, ErrorsAndPositionConfidenceFollowTheRangeFromTheReference)
{
    struct Case
    {
        float distance;
        float rangeErr, confidence;
    };
    // At 10000 m the range error equals the distance and the error across is 10000 * 0.785 = 7854
    // m. Their mean, 8927 m, over 10000 leaves a confidence of 0.107. At 50 m that sum would give
    // 0.9955, so the expected 0.999 comes from a separate rule for near contacts.
    const Case cases[] = {
        { 10000.0f, 10000.0f, 1.0f - (10000.0f * c_fQuarterPi + 10000.0f) * 0.5f / 10000.0f },
        { 50.0f, 50.0f, 0.999f },
    };
    SContact* close = nullptr;
    for (const Case& k : cases) {
        SContact* c = m_plot->AddContact(nullptr);
        // After the loop this is the contact of the last case, the one at 50 m, so the order of
        // the cases matters for the area check below.
        close = c;
        c->m_estimate = At(RVector3(0, 0, k.distance));
        c->UpdateEstimate();
        EXPECT_NEAR(c->m_fRangeError, k.rangeErr, 0.01f) << k.distance;
        EXPECT_FLOAT_EQ(c->m_fBearingError, c_fQuarterPi) << k.distance;
        EXPECT_NEAR(c->m_fPositionConfidence, k.confidence, 1e-4f) << k.distance;
        EXPECT_NEAR(c->m_fPositionConfidence, k.distance > 100 ? 0.107f : 0.999f, 1e-3f);
    }
    // Known that well, the area is a marker at the estimate.
    m_world->SetNow(101.0);
    const SGeoPosition* area = nullptr;
    int count = 0;
    close->GetArea(&area, &count);
    // The marker is a triangle: one corner, a second 1 m further along x and a third 1 m further
    // along z.
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(area[1].GetX() - area[0].GetX(), 1.0, 1e-3);
    EXPECT_NEAR(area[2].GetZ() - area[0].GetZ(), 1.0, 1e-3);
}

TEST_F(PlotTest, TwoObserversBearingsMakeARangeWhoseErrorIsTheProductOfTheirBearingErrors)
{
    SUnit* second = AddUnit(UNIT_CAT_SHIP, 3, 1, RVector3(5000, 0, 0));
    File(1, 21, CONTACT_BEARING, 0.8f, RVector3(0, 0, 10000), 100.0f, 0.05f);
    SContact* c = m_plot->FindContactForUnit(m_target);
    // File always fills in a range error and a position, but without the range flag they do not
    // make the range known.
    EXPECT_FALSE(c->m_uFlags & CONTACT_RANGE);
    // The same observer with another sensor cuts nothing.
    File(1, 26, CONTACT_BEARING, 0.8f, RVector3(0, 0, 10000), 100.0f, 0.1f);
    EXPECT_FALSE(c->m_uFlags & CONTACT_RANGE);
    // A second observer id is what makes the cut possible. With 0.05 from the first and 0.1 from
    // this one the expected range error is 0.005.
    File(second->GetID(), 21, CONTACT_BEARING, 0.8f, RVector3(0, 0, 10000), 100.0f, 0.1f);
    EXPECT_TRUE(c->m_uFlags & CONTACT_RANGE);
    EXPECT_FLOAT_EQ(c->m_fRangeError, 0.05f * 0.1f);
}

TEST_F(PlotTest, FixesFarEnoughApartInTimeAndDistanceGiveCourseAndSpeed)
{
    struct Case
    {
        float seconds, metres;
        bool known;
        float speed;
    };
    // The first case covers enough ground but too little time, the third enough time but too
    // little ground. Only the second passes both limits, and 300 m in 25 s makes 12 m/s.
    const Case cases[] = {
        { 15.0f, 300.0f, false, 0.0f },
        { 25.0f, 300.0f, true, 12.0f },
        { 25.0f, 15.0f, false, 0.0f },
    };
    for (const Case& k : cases) {
        // Each case must start without an earlier fix, or the distance would be measured from the
        // last one. On the first pass there is no contact yet and the call does nothing.
        m_plot->RemoveContactForUnit(m_target);
        m_world->SetNow(1000.0);
        // The target's own physics time is moved along with the world clock, here and before the
        // second fix.
        m_target->GetPhysicsObject()->SetLastUpdate(1000.0);
        File(1, 22, CONTACT_RANGE | CONTACT_BEARING, 0.8f, RVector3(0, 0, 10000));
        SContact* c = m_plot->FindContactForUnit(m_target);
        EXPECT_TRUE(c->m_bHasFix);
        m_world->SetNow(1000.0 + k.seconds);
        m_target->GetPhysicsObject()->SetLastUpdate(1000.0 + k.seconds);
        File(1, 22, CONTACT_RANGE | CONTACT_BEARING, 0.8f, RVector3(0, 0, 10000 + k.metres));
        EXPECT_EQ((c->m_uFlags & CONTACT_SPEED) != 0, k.known) << k.seconds << " s " << k.metres << " m";
        if (k.known) {
            EXPECT_NEAR(c->m_fSpeed, k.speed, 0.01f);
            // The second fix lies further along +z only, which is course 0. The course confidence
            // is the report's strength, 0.8, and the speed error is the missing 0.2 of the
            // target's top speed of 15 m/s, so 3 m/s.
            EXPECT_NEAR(c->m_fCourse, 0.0f, 1e-3f);
            EXPECT_FLOAT_EQ(c->m_fCourseConfidence, 0.8f);
            EXPECT_NEAR(c->m_fSpeedError, 0.2f * 15.0f, 1e-4f);
        }
    }
}

TEST_F(PlotTest, CourseKnowledgeLapsesAMinuteAfterTheLastUpdate)
{
    File(
        1, 22, CONTACT_RANGE | CONTACT_BEARING | CONTACT_COURSE | CONTACT_SPEED, 0.8f, RVector3(0, 0, 10000));
    SContact* c = m_plot->FindContactForUnit(m_target);
    // The error of an old course grows by the yaw rate times its age, so this rate makes 0.01 rad
    // for each second.
    m_target->m_fMaxYawRate = 0.01f;
    float course = 0.0f, err = 0.0f;
    struct Case
    {
        double now;
        bool known;
        float err;
    };
    // The contact was last updated at 100. At 159 it is 59 s old, with an error of 0.59 and the
    // course still known; at 161 it is 61 s old, the flag is gone and the level is 0, but the
    // error is still handed out as 0.61.
    const Case cases[] = {
        { 159.0, true, 0.59f },
        { 161.0, false, 0.61f },
    };
    for (const Case& k : cases) {
        m_world->SetNow(k.now);
        const int level = c->GetCourse(&course, &err);
        EXPECT_EQ((c->m_uFlags & CONTACT_COURSE) != 0, k.known) << k.now;
        if (!k.known) {
            EXPECT_EQ(level, 0) << k.now;
        }
        EXPECT_NEAR(err, k.err, 1e-4f) << k.now;
    }
    // The plot's decay takes the confidences down over the age limit.
    const float before = c->m_fSpeedConfidence;
    // At 341 s the last update is 241 s old, so the speed confidence loses 241 / 1800 = 0.134 and
    // stops at zero.
    m_world->SetNow(161.0 + 180.0);
    c->Decay();
    EXPECT_NEAR(c->m_fSpeedConfidence, std::max(0.0f, before - (341.0f - 100.0f) / 1800.0f), 1e-4f);
}

TEST_F(PlotTest, LostReportsFadeFastOnOrdnanceAndPlotReportsNeverAgeOut)
{
    SUnit* torpedo = AddUnit(UNIT_CAT_ORDNANCE, 7, 2, RVector3(0, -5, 2000));
    struct Case
    {
        SUnit* target;
        float strength;
    };
    // Five seconds without detection empty the torpedo's report altogether, while the ship's loses
    // 5 / 1800 and stays at about 0.997.
    const Case cases[] = { { torpedo, 0.0f }, { m_target, 1.0f - 5.0f / 1800.0f } };
    for (const Case& k : cases) {
        m_world->SetNow(100.0);
        SContactReport* r = m_plot->GetReport(k.target->GetID(), 1, 26);
        r->SetDetected(CONTACT_BEARING);
        r->m_fStrength = 1.0f;
        m_plot->ProcessReport(r);
        // Lost after 20 s, then 5 s more without detection.
        m_world->SetNow(121.0);
        // Set by hand so that Update at 126 sees a step of 5 s, while the last detection, at 100,
        // is already 26 s back.
        r->m_fLastUpdate = 121.0f;
        m_world->SetNow(126.0);
        r->Update();
        EXPECT_FLOAT_EQ(r->m_fTrackingTime, 0.0f);
        EXPECT_NEAR(r->m_fStrength, k.strength, 1e-5f);
    }

    // A contact held only by a plot report outlives the age limit; one whose
    // sensor reports aged out is dropped.
    m_plot->AddSharedReport(m_target->GetID(), 1);
    // This is 3602 s after the first reports, twice the 1800 s limit and more. Only the state
    // after both updates is checked.
    m_world->SetNow(100.0 + 1801.0 + 1801.0);
    m_plot->Update(0.0f);
    m_plot->Update(0.0f);
    EXPECT_NE(m_plot->FindContactForUnit(m_target), nullptr);
    EXPECT_EQ(m_plot->FindContactForUnit(torpedo), nullptr);
}

TEST_F(PlotTest, OwnForcesAreKnownFullyExceptSubmarinesUnderWater)
{
    SUnit* friendShip = AddUnit(UNIT_CAT_SHIP, 3, 1, RVector3(100, 0, 0));
    SUnit* friendBoat = AddUnit(UNIT_CAT_SUBMARINE, 4, 1, RVector3(200, -50, 0));
    // No report is filed for the friendly ship; the update alone brings own forces into the plot.
    m_plot->Update(0.0f);
    SContact* c = m_plot->FindContactForUnit(friendShip);
    ASSERT_NE(c, nullptr);
    // The mask joins the five identity bits, 0x1F, with range, bearing, height, course and speed,
    // 0x1F000.
    EXPECT_EQ(c->m_uFlags & 0x1F01Fu, 0x1F01Fu);
    int32_t id = 0;
    EXPECT_EQ(c->GetUnitId(&id), 3);
    EXPECT_EQ(m_plot->FindContactForUnit(friendBoat), nullptr);
    EXPECT_EQ(m_plot->FindContactForUnit(m_target), nullptr);

    // The friendly list knows them; an unfiltered walk returns what is not yet
    // placed and what is known destroyed.
    File(1, 22, CONTACT_BEARING | CONTACT_ALIGNMENT_KNOWN, 0.5f, RVector3(0, 0, 10000));
    SContact* stranger = m_plot->FindContactForUnit(m_target);
    EXPECT_EQ(m_plot->GetFirstHostileContact(), stranger);
    stranger->m_uFlags |= CONTACT_DESTROYED;
    EXPECT_EQ(m_plot->GetFirstHostileContact(), nullptr);
    int friends = 0;
    for (SContact* f = m_plot->GetFirstFriendlyContact(); f; f = m_plot->GetNextFriendlyContact(f))
        ++friends;
    // The two are the escort and the friendly ship. The submerged boat has no contact and so is
    // not in the walk.
    EXPECT_EQ(friends, 2);
    stranger->m_uFlags &= ~CONTACT_ALIGNMENT_KNOWN;
    EXPECT_EQ(m_plot->FindContactFrom(m_plot->GetFirstContact(), false, false), stranger);
}

TEST_F(PlotTest, LookingUpAContactByIdAsksForEnoughIdentification)
{
    File(1, 22, CONTACT_BEARING, 0.5f, RVector3(0, 0, 10000));
    SContact* c = m_plot->FindContactForUnit(m_target);
    // A confidence of 0.2 is enough for level 1 but not for level 2. The value is set by hand so
    // that the result does not hang on the report.
    c->m_fIdentityConfidence = 0.2f;
    EXPECT_EQ(m_plot->FindContactByUnitId(2, 1), c);
    EXPECT_EQ(m_plot->FindContactByUnitId(2, 2), nullptr);
    EXPECT_EQ(m_plot->GetReport(99, 1, 22), nullptr);
}

TEST_F(PlotTest, TheAreaIsWhatTheReportsAllowTogether)
{
    // Two observers 10 km apart look at the same target: the area lies
    // around it and inside each observer's wedge.
    SUnit* second = AddUnit(UNIT_CAT_SHIP, 3, 1, RVector3(10000, 0, 0));
    SContactReport* a
        = File(1, 22, CONTACT_RANGE | CONTACT_BEARING, 0.5f, RVector3(0, 0, 10000), 1000.0f, 0.1f);
    a->m_observerPos = At(RVector3(0, 0, 0));
    SContactReport* b = File(
        second->GetID(), 22, CONTACT_RANGE | CONTACT_BEARING, 0.5f, RVector3(0, 0, 10000), 1000.0f, 0.1f);
    // The report was processed as if seen from the origin, so the area is only right after the
    // UpdateArea call below.
    b->m_observerPos = At(RVector3(10000, 0, 0));
    SContact* c = m_plot->FindContactForUnit(m_target);
    // A contact whose position is known almost surely gets just a small marker as its area. Half
    // confidence makes UpdateArea cut the reports' wedges instead.
    c->m_fPositionConfidence = 0.5f;
    c->UpdateArea();
    ASSERT_GE(c->m_nAreaCnt, 3);
    double cx = 0, cz = 0;
    for (int i = 0; i < c->m_nAreaCnt; ++i) {
        cx += c->m_aArea[i].GetX() / c->m_nAreaCnt;
        cz += c->m_aArea[i].GetZ() / c->m_nAreaCnt;
        const double r = std::hypot(c->m_aArea[i].GetX(), c->m_aArea[i].GetZ());
        // The first observer stands at the origin and allows 9000 to 11000 m. The area has
        // straight sides, so its corners reach out by 1 / cos(0.1), about 9045 and 11055 m, with
        // 50 m of slack.
        EXPECT_GT(r, 9000.0 / std::cos(0.1) - 50.0);
        EXPECT_LT(r, 11000.0 / std::cos(0.1) + 50.0);
    }
    EXPECT_NEAR(cx, 0.0, 1000.0);
    EXPECT_NEAR(cz, 10000.0, 1000.0);

    // A report sharper than 1 % of its range shapes nothing.
    a->m_fRangeError = 50.0f;
    // Each report is too sharp in one respect only: 50 m in 10 km is 0.5 % in range, and 0.005 rad
    // is 0.5 % of the distance across. Either is enough to leave a report out, so no corners
    // remain.
    b->m_fBearingError = 0.005f;
    a->m_fLastUpdate = b->m_fLastUpdate = 100.0f;
    c->UpdateArea();
    EXPECT_EQ(c->m_nAreaCnt, 0);
}

TEST(IntersectAreasTest, ConvexPolygonsMeetInTheirCommonPart)
{
    struct Case
    {
        const char* what;
        std::vector<float> ax, az, qx, qz;
        int count;
        float minX, maxX;
    };
    // The overlapping squares share x from 5 to 10. Squares that lie apart leave the first one as
    // it was, so four corners and not zero come back. The triangle cut at z = 3 becomes (0,0),
    // (10,0), (7,3), (0,3).
    const Case cases[] = {
        { "overlap", { 0, 10, 10, 0 }, { 0, 0, 10, 10 }, { 5, 15, 15, 5 }, { 5, 5, 15, 15 }, 4, 5, 10 },
        { "quadrilateral inside", { 0, 10, 10, 0 }, { 0, 0, 10, 10 }, { 2, 4, 4, 2 }, { 2, 2, 4, 4 }, 4, 2,
            4 },
        { "apart", { 0, 10, 10, 0 }, { 0, 0, 10, 10 }, { 20, 30, 30, 20 }, { 0, 0, 10, 10 }, 4, 0, 10 },
        { "triangle cut", { 0, 10, 0 }, { 0, 0, 10 }, { 0, 10, 10, 0 }, { 0, 0, 3, 3 }, 4, 0, 10 },
    };
    for (const Case& k : cases) {
        std::vector<float> ax = k.ax, az = k.az;
        // The result is written over the first polygon and can have more corners than it, so the
        // arrays need spare room. The count passed in is still the one from before resizing.
        ax.resize(16);
        az.resize(16);
        const int n = IntersectAreas(ax.data(), az.data(), (int)k.ax.size(), k.qx.data(), k.qz.data(), 4);
        EXPECT_EQ(n, k.count) << k.what;
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < n; ++i) {
            lo = std::min(lo, ax[i]);
            hi = std::max(hi, ax[i]);
        }
        EXPECT_FLOAT_EQ(lo, k.minX) << k.what;
        EXPECT_FLOAT_EQ(hi, k.maxX) << k.what;
    }
}

// A plot answers for a unit with the first of its contacts on that unit, in
// the order they were made, as contacts come and go; a unit that shares
// another's id has contacts of its own, and the contacts without unit answer
// to the id -1.
TEST_F(PlotTest, ContactsAreFoundByTheirUnitInTheOrderTheyWereMade)
{
    // The twin never joins the world, so the test owns it. The last case drops its contact before
    // the pointer frees it.
    std::unique_ptr<SUnit> twin(MakeTestUnit(UNIT_CAT_SHIP, m_target->GetID(), "twin", 2));
    SContact* bare = m_plot->AddContact(nullptr);
    SContact* first = m_plot->AddContact(m_target);
    SContact* second = m_plot->AddContact(m_target);
    SContact* escort = m_plot->AddContact(m_escort);
    SContact* twins = m_plot->AddContact(twin.get());
    struct Case
    {
        const char* after;
        SUnit* removed; // the unit whose first contact goes first, or none
        SContact* forTarget;
        SContact* forTwin;
        SContact* byTargetsId;
        SContact* byNoId;
    };
    // The cases add up, each starting from what the one before left. Once both contacts on the
    // target are gone, asking by unit finds nothing, but asking by id reaches the twin's contact,
    // since the two share the id.
    const Case cases[] = {
        { "all made", nullptr, first, twins, first, bare },
        { "the first on the target dropped", m_target, second, twins, second, bare },
        { "the second on the target dropped", m_target, nullptr, twins, twins, bare },
        { "the twin's dropped", twin.get(), nullptr, nullptr, nullptr, bare },
    };
    for (const Case& c : cases) {
        // Passing nullptr on would not be harmless: it removes the contact without unit, as the
        // call after the loop shows.
        if (c.removed)
            m_plot->RemoveContactForUnit(c.removed);
        EXPECT_EQ(m_plot->FindContactForUnit(m_target), c.forTarget) << c.after;
        EXPECT_EQ(m_plot->FindContactForUnit(twin.get()), c.forTwin) << c.after;
        EXPECT_EQ(m_plot->FindContactByUnitId(m_target->GetID(), 0), c.byTargetsId) << c.after;
        EXPECT_EQ(m_plot->FindContactByUnitId(-1, 0), c.byNoId) << c.after;
        EXPECT_EQ(m_plot->FindContactForUnit(nullptr), c.byNoId) << c.after;
        EXPECT_EQ(m_plot->FindContactForUnit(m_escort), escort) << c.after;
        EXPECT_EQ(m_plot->FindContactByUnitId(m_escort->GetID(), 0), escort) << c.after;
        EXPECT_EQ(m_plot->FindContactByUnitId(77, 0), nullptr) << c.after;
    }
    m_plot->RemoveContactForUnit(nullptr);
    EXPECT_EQ(m_plot->FindContactByUnitId(-1, 0), nullptr);
}

TEST_F(PlotTest, ThePlotBlockRoundTripsByteForByte)
{
    kvtest::ScratchFolder folder;
    int size = 0;
    const int base = SystemBlockSize(folder);
    // An empty plot: the system block, age limit, numbering and count.
    SPlot empty(nullptr);
    // Ten bytes follow the system block even when there are no contacts.
    EXPECT_EQ((int)StoreBytes(folder, "empty.bin", &empty, &size).size(), base + 10);

    SContact* bare = m_plot->AddContact(nullptr);
    (void)bare;
    File(1, 22, CONTACT_RANGE | CONTACT_BEARING | CONTACT_SPEED, 0.7f, RVector3(0, 0, 10000));
    File(1, 21, CONTACT_BEARING | CONTACT_VISUAL, 0.3f, RVector3(0, 0, 10000));
    SContact* c = m_plot->FindContactForUnit(m_target);
    // The fix accounts for 28 bytes of the size expected below, so without it that sum would not
    // hold.
    ASSERT_TRUE(c->m_bHasFix);
    // Figures beyond their 16-bit fields are written at the limit.
    c->m_fRangeError = 100000.0f;
    c->m_fSpeedError = 250.0f;
    const std::vector<uint8_t> first = StoreBytes(folder, "plot.bin", m_plot, &size);
    // 10, a bare contact of 106 bytes, one with a fix of 28 more and two
    // reports of 84.
    EXPECT_EQ(size, base + 10 + 106 + 106 + 28 + 2 * 84);
    EXPECT_EQ((int)first.size(), size);

    SPlot back;
    {
        PFile f(folder.Path(), "plot.bin");
        f.Open(FILE_PERM_READ);
        // The scope has to be open before Load, because it gathers the read errors that are asked
        // for afterwards.
        UStateReadScope scope(&f);
        EXPECT_EQ(back.Load(&f), size);
        EXPECT_FALSE(scope.Failed()) << scope.GetError();
    }
    // The loaded plot finds its contact by the same unit object, so the stored id was resolved
    // against the units of the running world.
    SContact* lc = back.FindContactForUnit(m_target);
    ASSERT_NE(lc, nullptr);
    EXPECT_FLOAT_EQ(lc->m_fRangeError, 32767.0f);
    EXPECT_NEAR(lc->m_fSpeedError, 100.0f, 0.01f);
    // Confidences come back only to within 0.003, so they lose precision when stored. The loss
    // happens once: storing the loaded plot again must give the same bytes.
    EXPECT_NEAR(lc->m_fRangeConfidence, 0.7f, 0.003f);
    int again = 0;
    EXPECT_EQ(StoreBytes(folder, "again.bin", &back, &again), first);
}

TEST_F(PlotTest, ADamagedPlotBlockIsRefusedWithoutReadingPastIt)
{
    kvtest::ScratchFolder folder;
    File(1, 22, CONTACT_RANGE | CONTACT_BEARING, 0.7f, RVector3(0, 0, 10000));
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(folder, "plot.bin", m_plot, &size);
    const size_t base = (size_t)SystemBlockSize(folder);
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t cut;
    };
    // Offsets count from the end of the system block: ten bytes of plot header, then the first
    // contact. 0x7F in the high byte of a count makes it huge, 0x80 there sets its sign, and 0x63
    // turns the unit id into 99, which no unit has. A cut of 0 means the length stays.
    const Case cases[] = {
        { "contact count beyond the data", base + 6, 0x7F, 0 },
        { "report count beyond the data", base + 10 + 128, 0x7F, 0 },
        { "negative report count", base + 10 + 128, 0x80, 0 },
        { "unknown unit", base + 10 + 7, 0x63, 0 },
        { "size word wrong", good.size() - 1, 0x00, 0 },
        { "cut short", 0, 0, good.size() - 30 },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        if (k.cut)
            bad.resize(k.cut);
        else
            bad[k.offset] = k.value;
        folder.Write("bad.bin", bad);
        PFile f(folder.Path(), "bad.bin");
        f.Open(FILE_PERM_READ);
        SPlot back;
        EXPECT_EQ(back.Load(&f), -1) << k.what;
        // A refused load must leave the plot empty, with none of the contacts read before the
        // damage was met.
        EXPECT_EQ(back.GetFirstContact(), nullptr) << k.what;
        // A reader further out hears of it too.
        f.Seek(0, 0);
        UStateReadScope scope(&f);
        SPlot again;
        EXPECT_EQ(again.Load(&f), -1) << k.what;
        EXPECT_TRUE(scope.Failed()) << k.what;
    }
}

TEST_F(PlotTest, AShotMeetsTheContactsOnItsLineInOrderOfFlightTime)
{
    // Known ships north and east of the gun, an excluded one and a torpedo on
    // the line.
    SUnit* near = AddUnit(UNIT_CAT_SHIP, 3, 2, RVector3(0, 0, 1000));
    SUnit* east = AddUnit(UNIT_CAT_SHIP, 4, 2, RVector3(3000, 0, 0));
    SUnit* own = AddUnit(UNIT_CAT_SHIP, 5, 2, RVector3(0, 0, 500));
    SUnit* torpedo = AddUnit(UNIT_CAT_ORDNANCE, 6, 2, RVector3(0, 0, 700));
    for (SUnit* u : { m_target, near, east, own, torpedo }) {
        SContact* c = m_plot->AddContact(u);
        u->GetPhysicsObject()->GetGeoPosition(c->m_estimate, true);
        c->m_uFlags = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;
        c->m_fRangeConfidence = c->m_fBearingConfidence = c->m_fHeightConfidence = 0.9f;
        c->m_fCourseConfidence = c->m_fSpeedConfidence = 0.9f;
        // Tracked for ten minutes: course and speed count as known.
        c->m_fCreated = -500.0f;
        c->m_fLastUpdate = c->m_fLastEstimateTime = 100.0f;
    }
    const SGeoPosition gun = At(RVector3(0, 0, 0));
    // The last argument keeps the ship at 500 m off the list; it would otherwise be the first one
    // met.
    ContactAimNode* list = m_plot->FindContactsInLineOfFire(0.01f, gun, 0.0f, 0.0f, 800.0f, false, own);
    std::vector<SUnit*> met;
    for (ContactAimNode* n = list; n; n = n->pNext)
        met.push_back(n->pContact->m_pUnit);
    EXPECT_EQ(met, (std::vector<SUnit*> { near, m_target }));
    ASSERT_NE(list, nullptr);
    // The list is sorted by flight time: 1000 m at 800 m/s takes 1.25 s, well before the target at
    // 10 km.
    EXPECT_NEAR(list->fTime, 1000.0f / 800.0f, 1e-3f);
    // The list belongs to the caller and its nodes are freed here, so the units are copied out
    // first.
    DeleteAimList(list);

    // A ballistic shot laid on the far ship meets it and not the near one.
    float b = 0, e = 0, t = 0;
    ASSERT_TRUE(SolveBallisticIntercept(10000.0f, 0.33f, 0.0f, 0.0f, 0.0f, 800.0f, &b, &e, &t));
    // Only the elevation from the solution is used. The bearing is the same as before, so it is
    // the height of the shell's path that spares the near ship.
    list = m_plot->FindContactsInLineOfFire(0.001f, gun, 0.0f, e, 800.0f, true, own);
    met.clear();
    for (ContactAimNode* n = list; n; n = n->pNext)
        met.push_back(n->pContact->m_pUnit);
    EXPECT_EQ(met, (std::vector<SUnit*> { m_target }));
    DeleteAimList(list);
}

TEST_F(PlotTest, TrackingLongerTellsMoreOfTheTarget)
{
    // A ship making 12 m/s is heard at noise 3: identified over 600 s of
    // listening, classified over 200 s. An emitter gives away no more than
    // its limits.
    m_target->GetPhysicsObject()->SetVelocity(RVector3(0, 0, 12));
    struct Case
    {
        const char* what;
        int32_t sensor;
        float tracked;
        float identity, classification;
        uint32_t bits;
    };
    // With sonar, 90 s gives 90 / 600 = 0.15 for identity and 90 / 200 = 0.45 for class; at 300 s
    // the class is capped at 1. Emissions stop at 0.1 and 0.3, yet past ten minutes they still add
    // the alignment and class bits.
    const Case cases[] = {
        { "sonar, a minute and a half", 26, 90.0f, 0.15f, 0.45f, CONTACT_TYPE_KNOWN },
        { "sonar, five minutes", 26, 300.0f, 0.5f, 1.0f, CONTACT_CLASSIFIED },
        { "sonar, over ten minutes", 26, 700.0f, 1.0f, 1.0f, CONTACT_IDENTITY_BITS },
        { "emissions, ten minutes", 24, 600.0f, 0.1f, 0.3f, CONTACT_TYPE_KNOWN },
        { "emissions, over ten minutes", 24, 700.0f, 0.1f, 0.3f,
            CONTACT_TYPE_KNOWN | CONTACT_ALIGNMENT_KNOWN | CONTACT_CLASS_A },
    };
    for (const Case& k : cases) {
        m_plot->RemoveContactForUnit(m_target);
        m_world->SetNow(100.0);
        SContactReport* r = File(1, k.sensor, CONTACT_BEARING, 1.0f, RVector3(0, 0, 10000));
        SContact* c = r->m_pContact;
        // Update adds the 5 s between the clock settings, so the tracking time starts 5 s short:
        // 85 becomes 90.
        r->m_fTrackingTime = k.tracked - 5.0f;
        m_world->SetNow(105.0);
        r->Update();
        EXPECT_NEAR(c->m_fIdentityConfidence, k.identity, 1e-3f) << k.what;
        EXPECT_NEAR(c->m_fClassConfidence, k.classification, 1e-3f) << k.what;
        EXPECT_EQ(c->m_uFlags & (CONTACT_IDENTITY_BITS), k.bits) << k.what;
    }
}

TEST(SensorReportFlagsTest, AbilitiesBecomeTheKnowledgeBitsOfAReport)
{
    SUnit target(UNIT_CAT_SHIP, 9, "target", "target");
    struct Case
    {
        uint32_t abilities;
        bool active;
        float integrity;
        uint32_t flags;
    };
    // Death shows only when the target's integrity is down to 0. IDRange gives a range even with
    // the sensor off, while IDRangeActive gives one only when it is on.
    const Case cases[] = {
        { IDEnemy, true, 1.0f, 0x01 },
        { IDType, true, 1.0f, 0x04 },
        { IDUnit, true, 1.0f, 0x1F },
        { IDDeath, true, 1.0f, 0 },
        { IDDeath, true, 0.0f, 0x20000 },
        { IDBearing | IDElevation, true, 1.0f, 0x6000 },
        { IDRange, false, 1.0f, 0x1000 },
        { IDRangeActive, true, 1.0f, 0x1000 },
        { IDRangeActive, false, 1.0f, 0 },
        { IDCourse | IDSpeed, true, 1.0f, 0x18000 },
    };
    for (const Case& k : cases) {
        // A new sensor for each case keeps abilities from carrying over. It starts switched on, so
        // only the inactive cases have to clear the flag.
        SSensor sensor(22, nullptr);
        sensor.SetFlags(k.abilities);
        if (!k.active)
            sensor.ClearFlags(SYSTEM_FLAG_ON);
        target.m_fIntegrity = k.integrity;
        EXPECT_EQ(sensor.GetIdentificationMask(&target), k.flags) << k.abilities;
    }
    // Armour and penetration classes.
    const std::pair<float, int> classes[]
        = { { 0, 1 }, { 4.9f, 1 }, { 5, 2 }, { 15, 3 }, { 24.9f, 3 }, { 25, 4 } };
    // A limit belongs to the class above it: 4.9 is still class 1 and 5 is class 2, 24.9 is class
    // 3 and 25 is class 4.
    for (const auto& c : classes)
        EXPECT_EQ(GetArmorClass(c.first), c.second) << c.first;
}
