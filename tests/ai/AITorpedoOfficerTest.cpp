/*
 * Drives two kinds of torpedo officer step by step and checks what they order: one works a weapon
 * mount directly, the other goes through a torpedo director. TorpedoFixture builds the own ship,
 * an AI and a captain that record messages, and a battery; the derived fixtures add the weapons
 * and enlist the officer under test. A test gives a target or a fire order, calls Update, then
 * reads the mount or director, the timers and the recorded messages. The world clock stands still
 * until a test moves it with At, so several Updates can run at the same instant.
 */
#include "support/OfficerFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITorpedoDirectorOfficer.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Expected spreads in radians, the unit in which the officers pass angles to the mount and the
// director.
constexpr float kOneDegree = 0.017453294f;
constexpr float kTwoDegrees = 0.034906589f;

// A torpedo tube set with three speed settings whose runs the test sets.
class TestTorpedoMount : public SWeapon, public AITorpedoMount
{
public:
    explicit TestTorpedoMount(SUnit* unit)
        : SWeapon(32, unit)
    {
    }
    void SetSpeedSetting(int32_t setting) override { m_nSetting = setting; }
    float GetTorpedoSpeed() override { return m_afSpeed[m_nSetting]; }
    float GetRunRange(float speed) override
    {
        // Exact float comparison works here because callers pass back a value obtained from
        // GetTorpedoSpeed, which reads the same array. A speed outside the table gives a run of 0.
        for (int i = 0; i < 3; ++i)
            if (m_afSpeed[i] == speed)
                return m_afRun[i];
        return 0.0f;
    }
    void SetSolution(float depth, float speed, float course) override
    {
        m_fDepth = depth;
        m_fSpeed = speed;
        m_fCourse = course;
    }
    // Two separate reasons to refuse: m_bReady can be cleared while tubes are still loaded, which
    // lets a test tell an unready mount from an empty one.
    bool IsReadyFor(int32_t tubes) override { return m_bReady && tubes <= m_nLoaded; }
    void SetSpreadAngle(float angle) override { m_fSpread = angle; }
    float GetGyroAngle(float relativeCourse, float factor) override { return 0.5f * relativeCourse * factor; }
    int32_t CountLoadedTubes() override { return m_nLoaded; }
    // Records the order instead of launching anything. The count is subtracted without a lower
    // limit, so a salvo of four empties the mount and a test that wants another salvo must refill
    // m_nLoaded first.
    void FireSalvo(int count, float interval) override
    {
        m_salvos.push_back({ count, interval });
        m_nLoaded -= count;
    }
    struct Salvo
    {
        int count;
        float interval;
    };
    float m_afSpeed[3] = { 15.4f, 20.6f, 23.1f };
    float m_afRun[3] = { 12000.0f, 8000.0f, 4500.0f };
    // Index into both m_afSpeed and m_afRun, used unchecked, so it has to stay within 0 to 2.
    int32_t m_nSetting = 0;
    int32_t m_nLoaded = 4;
    bool m_bReady = true;
    // The solution and the spread start at -1, which no test expects, so a value the officer
    // failed to set shows up as a mismatch.
    float m_fDepth = -1.0f;
    float m_fSpeed = -1.0f;
    float m_fCourse = -1.0f;
    float m_fSpread = -1.0f;
    std::vector<Salvo> m_salvos;
};

// The captain and the unit AI, as far as the torpedo officers talk to them.
class Listener : public AIUnit
{
public:
    // Keeps the messages in order of arrival and does not pass them to the base class. For
    // AIMSG_BATTERY_DONE, param is a pointer to a record; its fields are copied during the call so
    // that a test need not read the record after the sender has returned.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        heard.push_back({ sender, id, param });
        if (id == AIMSG_BATTERY_DONE) {
            const AIBatteryDoneRecord* r = reinterpret_cast<const AIBatteryDoneRecord*>(param);
            doneContact = r->pContact;
            doneBattery = r->nBattery;
        }
    }
    int Count(uint32_t id) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.id == id;
        return n;
    }
    struct Heard
    {
        intptr_t sender;
        uint32_t id;
        intptr_t param;
    };
    std::vector<Heard> heard;
    SContact* doneContact = nullptr;
    int32_t doneBattery = 0;
};

// Officers whose torpedo track the test lays out.
template <class Officer> class LaidOut : public Officer
{
public:
    // Replaces the track geometry with the contacts in m_path, keyed 1, 2, 3 in their order there,
    // whatever their real positions. The nodes are newly allocated on each call and not kept here,
    // so the caller takes them over. An empty m_path gives a null list, which means a clear track.
    ContactAimNode* ContactsInTorpedoPath(float, float) override
    {
        ContactAimNode* head = nullptr;
        float t = 0.0f;
        for (SContact* c : m_path)
            head = InsertSortedByKey(head, new ContactAimNode { c, t += 1.0f, nullptr });
        return head;
    }
    std::vector<SContact*> m_path;
};

// Common ground for both kinds of officer. m_category is read while SetUp creates the own ship, so
// a derived fixture that wants another category must set it before calling this SetUp.
class TorpedoFixture : public kvtest::OfficerFixture
{
protected:
    void SetUp() override
    {
        OfficerFixture::SetUp();
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10;
        m_ai = new Listener();
        m_ai->m_pCmdr = &m_captain;
        MakeOwnShip(m_category, "own", m_ai);
        m_battery.SetUnit(m_ship);
    }
    void TearDown() override
    {
        // The battery is emptied and the link to the captain cut before the base class tears down
        // its world. m_captain and m_battery are members of the fixture, so they are still alive
        // at this point.
        m_battery.Clear();
        m_ai->m_pCmdr = nullptr;
        OfficerFixture::TearDown();
    }
    // Gives the officer its unit, owner and battery before the battery takes it in, so it is fully
    // linked by the time it is added. The same pointer comes back with its own type for further
    // setup.
    template <class T> T* Enlist(T* officer)
    {
        officer->SetUnit(m_ship);
        officer->SetOwner(m_ai);
        officer->m_pBattery = &m_battery;
        m_battery.Add(officer);
        return officer;
    }
    // A unit that far north of the own ship, lying still, and its contact.
    SContact* Target(int32_t id, int32_t side, double north, uint32_t category = UNIT_CAT_SHIP)
    {
        return OfficerFixture::Target(id, category, side, north);
    }
    void At(double t) { m_world->SetNow(t); }

    uint32_t m_category = UNIT_CAT_SHIP;
    Listener* m_ai = nullptr;
    Listener m_captain;
    AITorpedoBattery m_battery;
};

class TorpedoOfficerTest : public TorpedoFixture
{
protected:
    void SetUp() override
    {
        TorpedoFixture::SetUp();
        m_mount = new TestTorpedoMount(m_ship);
        m_ship->AddSystem(m_mount);
        m_officer = Enlist(new LaidOut<AITorpedoOfficer>());
        m_officer->m_pWeapon = m_mount;
        // Needs m_pWeapon, since the ranges are asked from the mount. The close range and the
        // timer are set afterwards: 10000 m takes in the targets of most cases, and a timer of 0
        // lets the first Update act at once.
        m_officer->UpdateRanges();
        m_officer->m_fCloseRange = 10000.0f;
        m_officer->m_ReadyTimer.Set(0.0f);
    }
    TestTorpedoMount* m_mount = nullptr;
    LaidOut<AITorpedoOfficer>* m_officer = nullptr;
};

} // namespace

// Settings 0, 1 and 2 supply the slow, medium and fast range. Asking for them moves the mount's
// setting, and it is left at 2, the fast one.
TEST_F(TorpedoOfficerTest, TheRunsOfTheMountGiveTheRangesOfTheSpeedSettings)
{
    EXPECT_FLOAT_EQ(12000.0f, m_officer->m_fSlowRange);
    EXPECT_FLOAT_EQ(8000.0f, m_officer->m_fMediumRange);
    EXPECT_FLOAT_EQ(4500.0f, m_officer->m_fFastRange);
    EXPECT_EQ(2, m_mount->m_nSetting);
}

// The fastest setting whose run covers the range is expected: 4000 m fits the 4500 m run of
// setting 2, 5000 and 6000 m need the 8000 m of setting 1, and 9000 m needs the 12000 m of setting
// 0. The spread changes on its own, from two degrees to one somewhere between 5000 and 6000 m,
// while the setting stays 1.
TEST_F(TorpedoOfficerTest, SpeedSettingAndSpreadFollowTheRange)
{
    struct Case
    {
        double north;
        int32_t setting;
        float spread;
    };
    const Case cases[] = {
        { 4000.0, 2, kTwoDegrees },
        { 5000.0, 1, kTwoDegrees },
        { 6000.0, 1, kOneDegree },
        { 9000.0, 0, kOneDegree },
    };
    int id = 10;
    double now = 100.0;
    for (const Case& c : cases) {
        At(now);
        // Undoes what the previous case left behind: its recorded salvo, the empty tubes, the shot
        // count and the 5 s wait.
        m_mount->m_salvos.clear();
        m_mount->m_nLoaded = 4;
        m_battery.m_nShots = 0;
        m_officer->m_ReadyTimer.Set(0.0f);
        SContact* target = Target(id++, 2, c.north);
        ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
        m_officer->Update(1.0f);
        EXPECT_EQ(c.setting, m_mount->m_nSetting) << c.north;
        EXPECT_FLOAT_EQ(m_mount->m_afSpeed[c.setting], m_mount->m_fSpeed) << c.north;
        EXPECT_FLOAT_EQ(c.spread, m_mount->m_fSpread) << c.north;
        // 2 m under a ship on the surface, on the course that meets it.
        EXPECT_FLOAT_EQ(2.0f, m_mount->m_fDepth);
        // The target lies still due north, so the meeting course is 0. Wrapping lets a course just
        // under a full turn count as 0 too.
        EXPECT_NEAR(0.0f, AIObject::WrapPi(m_mount->m_fCourse), 1e-3f);
        ASSERT_EQ(1u, m_mount->m_salvos.size()) << c.north;
        EXPECT_EQ(4, m_mount->m_salvos[0].count);
        EXPECT_FLOAT_EQ(3.0f, m_mount->m_salvos[0].interval);
        EXPECT_EQ(1, m_battery.GetShots());
        EXPECT_NEAR(5.0f, m_officer->m_ReadyTimer.Remaining(), 1e-3f);
        now += 100.0;
    }

    // A salvo of four: the owner hears of it 3 s later, once.
    const int before = m_ai->Count(AIMSG_OFFICER_REPORT);
    // The loop has already moved now past the last case, so now - 100 is the moment of the last
    // salvo. It was fired at 400, and the checks fall at 402.9, 403.1 and 404.
    At(now - 100.0 + 2.9);
    m_officer->Update(1.0f);
    EXPECT_EQ(before, m_ai->Count(AIMSG_OFFICER_REPORT));
    At(now - 100.0 + 3.1);
    m_officer->Update(1.0f);
    At(now - 100.0 + 4.0);
    m_officer->Update(1.0f);
    EXPECT_EQ(before + 1, m_ai->Count(AIMSG_OFFICER_REPORT));

    // Beyond the close range nothing is fired.
    m_officer->m_fCloseRange = 3000.0f;
    m_officer->m_ReadyTimer.Set(0.0f);
    m_mount->m_salvos.clear();
    m_mount->m_nLoaded = 4;
    // 3500 m is within the 4500 m fast run and the tubes are full, so the close range of 3000 m
    // alone holds the fire.
    ASSERT_TRUE(m_officer->SetTarget(Target(id++, 2, 3500.0), OFFICER_WEAPONS_FREE));
    m_officer->Update(1.0f);
    EXPECT_TRUE(m_mount->m_salvos.empty());
}

// In fire mode 2 the officer sends the captain one AIMSG_STOP_FIRING per Update instead of firing,
// and still keeps the solution on the mount up to date.
TEST_F(TorpedoOfficerTest, WithFireModeTwoItReportsReadinessUntilTheWordIsGiven)
{
    SContact* target = Target(10, 2, 3000.0);
    ASSERT_TRUE(m_officer->OrderFire(target, 2, 0));
    for (int step = 0; step < 3; ++step) {
        At(100.0 + step);
        m_officer->Update(1.0f);
    }
    EXPECT_TRUE(m_mount->m_salvos.empty());
    EXPECT_EQ(3, m_captain.Count(AIMSG_STOP_FIRING));
    EXPECT_FLOAT_EQ(2.0f, m_mount->m_fDepth);

    // The captain's word turns the report into fire.
    m_officer->OnMessage(0, AIMSG_STOP_FIRING, 0);
    // The same message id serves both ways: sent by the officer it reports readiness, received by
    // him it releases the salvo. The count stays at 3 because this step fires and does not report.
    m_officer->Update(1.0f);
    ASSERT_EQ(1u, m_mount->m_salvos.size());
    EXPECT_EQ(3, m_captain.Count(AIMSG_STOP_FIRING));

    // Neither weapons free nor a fire order: nothing.
    LaidOut<AITorpedoOfficer> idle;
    idle.SetUnit(m_ship);
    idle.m_pWeapon = m_mount;
    idle.m_fCloseRange = 10000.0f;
    // A flag value of 0 withholds weapons free. The tubes are refilled first so that empty tubes
    // cannot be the reason for silence; the one salvo counted is the earlier one.
    idle.SetTarget(target, 0);
    m_mount->m_nLoaded = 4;
    idle.Update(1.0f);
    EXPECT_EQ(1u, m_mount->m_salvos.size());
}

// The whole track counts, not just the first contact: a consort with key 3 blocks although an
// enemy with key 1 lies before it. A neutral blocks as well, while a contact of the own side
// marked destroyed does not.
TEST_F(TorpedoOfficerTest, AnyFriendInTheTrackBlocksTheSpread)
{
    SContact* target = Target(10, 2, 3000.0);
    SContact* enemy = Target(11, 2, 1000.0);
    SContact* consort = Target(12, 1, 2000.0);
    SContact* neutral = Target(13, 0, 2000.0);
    SContact* wreck = Target(14, 1, 2000.0);
    wreck->m_uFlags |= CONTACT_DESTROYED;
    struct Case
    {
        const char* what;
        std::vector<SContact*> path;
        bool fires;
    };
    const Case cases[] = {
        { "clear", { target }, true },
        { "a consort beyond an enemy", { enemy, target, consort }, false },
        { "a neutral", { neutral }, false },
        { "a wreck", { wreck, target }, true },
    };
    double now = 100.0;
    for (const Case& c : cases) {
        At(now);
        m_mount->m_salvos.clear();
        m_mount->m_nLoaded = 4;
        m_officer->m_ReadyTimer.Set(0.0f);
        m_officer->m_path = c.path;
        ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
        m_officer->Update(1.0f);
        EXPECT_EQ(c.fires ? 1u : 0u, m_mount->m_salvos.size()) << c.what;
        // A blocked track costs the same 5 s wait as a fired salvo, so the officer does not look
        // again at the next step.
        EXPECT_NEAR(5.0f, m_officer->m_ReadyTimer.Remaining(), 1e-3f) << c.what;
        now += 100.0;
    }
}

TEST_F(TorpedoOfficerTest, ABusyOrUnreadyMountTriesAgainNextStep)
{
    SContact* target = Target(10, 2, 3000.0);
    ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
    m_mount->SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    m_officer->Update(1.0f);
    m_mount->ClearFlags(WEAPON_FLAG_FIRING);
    m_mount->m_bReady = false;
    m_officer->Update(1.0f);
    EXPECT_TRUE(m_mount->m_salvos.empty());
    // Unlike a blocked track, a busy or unready mount leaves the timer due. The salvo below
    // therefore goes at the same clock time, as soon as the mount is ready.
    EXPECT_TRUE(m_officer->m_ReadyTimer.IsDue());
    m_mount->m_bReady = true;
    m_officer->Update(1.0f);
    EXPECT_EQ(1u, m_mount->m_salvos.size());
}

TEST_F(TorpedoOfficerTest, ATargetOutOfActionIsHandedBack)
{
    SContact* target = Target(10, 2, 3000.0);
    ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
    // Marked only after the order was accepted, so it is Update that has to notice. It drops the
    // target and tells the owner, and no salvo goes although the tubes are loaded.
    target->m_uFlags |= CONTACT_DESTROYED;
    m_officer->Update(1.0f);
    EXPECT_EQ(nullptr, m_officer->GetTarget());
    EXPECT_EQ(target, m_ai->doneContact);
    EXPECT_EQ(4, m_ai->doneBattery);
    EXPECT_TRUE(m_mount->m_salvos.empty());
}

TEST_F(TorpedoOfficerTest, StateBlockRoundTrips)
{
    m_officer->m_fStoredFactor = 1.5f;
    m_officer->m_nStoredCount = 7;
    const Bytes saved = Save(*m_officer);
    ASSERT_EQ(16u + 8u + 44u + 20u, saved.size());
    AITorpedoOfficer* copy = Enlist(new AITorpedoOfficer());
    ASSERT_TRUE(Load(*copy, saved));
    // The copy was never given a weapon, so this range can only have come from the saved block.
    EXPECT_FLOAT_EQ(4500.0f, copy->m_fFastRange);
    EXPECT_EQ(7, copy->m_nStoredCount);
    EXPECT_EQ(saved, Save(*copy));
    Bytes bad = saved;
    // Alters two bytes of the 88, at offsets 76 and 77. The length stays right, so Load has to
    // refuse the block for its content; the next check covers a block that is too short.
    bad[saved.size() - 12] = 0x7F;
    bad[saved.size() - 11] = 0x80;
    EXPECT_FALSE(Load(*copy, bad));
    EXPECT_FALSE(Load(*copy, Bytes(saved.begin(), saved.end() - 2)));
}

namespace {

class TorpedoDirectorOfficerTest : public TorpedoFixture
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which creates the own ship with this category.
        m_category = UNIT_CAT_SUBMARINE;
        TorpedoFixture::SetUp();
        m_eel.m_fSpeed = 20.6f;
        m_director = new SDirectorTorpedo(42, m_ship, 6);
        m_ship->AddSystem(m_director);
        // Two mounts of two tubes, all loaded, give four ready tubes, one more than the salvo of
        // three needs.
        for (int i = 0; i < 2; ++i) {
            m_tubes[i] = new SWeapon(32, m_ship);
            m_tubes[i]->m_nNumGuns = 2;
            m_tubes[i]->AttachToNode(nullptr);
            m_ship->AddSystem(m_tubes[i]);
            m_director->AddWeapon(m_tubes[i]);
            Load(m_tubes[i], 2);
        }
        m_officer = Enlist(new LaidOut<AITorpedoDirectorOfficer>());
        m_officer->SetDirector(m_director);
        m_officer->m_fCloseRange = 4000.0f;
        m_officer->m_ReadyTimer.Set(0.0f);
    }
    // Fills the first tubes of a mount and clears the rest, so Load(w, 0) empties a loaded one.
    // The ready count is taken from loaded unchecked; keep it within the number of guns. The
    // loaded cells all point at m_eel. This name would hide the base fixture's Load for state
    // blocks, hence the using declaration.
    void Load(SWeapon* w, int loaded)
    {
        for (int g = 0; g < w->GetNumGuns(); ++g) {
            SGunStateCell& cell = w->m_aGunStateCells[(size_t)g];
            cell = SGunStateCell();
            if (g < loaded) {
                cell.m_nRounds = 1;
                cell.m_fLoad = 1.0f;
                cell.m_pLoaded = &m_eel;
                cell.m_uAmmoId = m_eel.GetKey();
            }
        }
        w->m_nCurrentTube = 0;
        w->m_nReadyGuns = loaded;
    }
    using TorpedoFixture::Load;
    SProjectile m_eel { 7, 1 };
    SDirectorTorpedo* m_director = nullptr;
    SWeapon* m_tubes[2] = { nullptr, nullptr };
    LaidOut<AITorpedoDirectorOfficer>* m_officer = nullptr;
};

} // namespace

// In these cases the run is the range plus half the leg: 1200 + 200 = 1400, 1400 + 200 = 1600 and
// 3000 + 500 = 3500.
TEST_F(TorpedoDirectorOfficerTest, SetsUpTheDirectorAndFiresASalvoOfThree)
{
    struct Case
    {
        double north;
        float runRange;
        float leg;
        float spread;
    };
    const Case cases[] = {
        { 1200.0, 1400.0f, 400.0f, kTwoDegrees },
        { 1400.0, 1600.0f, 400.0f, kTwoDegrees },
        { 3000.0, 3500.0f, 1000.0f, kTwoDegrees },
    };
    int id = 10;
    double now = 100.0;
    for (const Case& c : cases) {
        At(now);
        // The loop never steps the director, so an ordered salvo stays pending and the tubes stay
        // loaded. Clearing the remainder is enough to start the next case.
        m_director->m_nSalvoRemaining = 0;
        m_officer->m_ReadyTimer.Set(0.0f);
        m_battery.m_nShots = 0;
        SContact* target = Target(id++, 2, c.north);
        ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
        // The director learns of the target from SetTarget itself, before any Update.
        EXPECT_EQ(target, m_director->GetTargetContact());
        m_officer->Update(1.0f);
        EXPECT_FLOAT_EQ(c.runRange, m_director->m_fRunRange) << c.north;
        EXPECT_FLOAT_EQ(c.leg, m_director->m_fPatternLength) << c.north;
        EXPECT_FLOAT_EQ(200.0f, m_director->m_fPatternValue2);
        EXPECT_FLOAT_EQ(c.spread, m_director->m_fSpread);
        EXPECT_FLOAT_EQ(c.spread, m_director->m_fSpreadAngle);
        EXPECT_FLOAT_EQ(2.0f, m_director->GetDepth());
        EXPECT_TRUE(m_director->m_bAutoSpeed);
        EXPECT_EQ(3, m_director->GetSalvoRemaining()) << c.north;
        EXPECT_FLOAT_EQ(3.0f, m_director->m_fSalvoInterval);
        EXPECT_EQ(nullptr, m_officer->GetTarget());
        EXPECT_EQ(1, m_battery.GetShots());
        // Three torpedoes: the report follows 2 s later.
        EXPECT_NEAR(2.0f, m_officer->m_ReportTimer.Remaining(), 1e-3f);
        now += 100.0;
    }
}

// The cases fit a solution that grows with tracking time over 5 s: 4.5 s gives 0.9, which is not
// enough, and 4.6 s gives 0.92, which is.
TEST_F(TorpedoDirectorOfficerTest, ASalvoShortOfTubesWaitsForAFirmSolution)
{
    // Only two tubes ready: a salvo of three goes once the solution is
    // better than 0.9.
    Load(m_tubes[1], 0);
    struct Case
    {
        float trackedFor;
        bool fires;
    };
    const Case cases[]
        = { { 0.0f, false }, { 4.0f, false }, { 4.5f, false }, { 4.6f, true }, { 6.0f, true } };
    int id = 10;
    for (const Case& c : cases) {
        m_director->m_nSalvoRemaining = 0;
        m_officer->m_ReadyTimer.Set(0.0f);
        ASSERT_TRUE(m_officer->SetTarget(Target(id++, 2, 1500.0), OFFICER_WEAPONS_FREE));
        // Written after SetTarget, so the case's value is the one Update sees whatever taking a
        // new target does to it.
        m_director->m_fTrackingTime = c.trackedFor;
        m_officer->Update(1.0f);
        // The salvo is cut to the two tubes that are loaded. While it is held back the officer
        // keeps his target for another try.
        EXPECT_EQ(c.fires ? 2 : 0, m_director->GetSalvoRemaining()) << c.trackedFor;
        EXPECT_EQ(c.fires, m_officer->GetTarget() == nullptr) << c.trackedFor;
    }
}

TEST_F(TorpedoDirectorOfficerTest, FireModeTwoReportsWhileATubeIsReady)
{
    SContact* target = Target(10, 2, 1500.0);
    ASSERT_TRUE(m_officer->OrderFire(target, 2, 0));
    m_officer->Update(1.0f);
    m_officer->Update(1.0f);
    EXPECT_EQ(2, m_captain.Count(AIMSG_STOP_FIRING));
    EXPECT_EQ(0, m_director->GetSalvoRemaining());
    Load(m_tubes[0], 0);
    Load(m_tubes[1], 0);
    // With both mounts empty there is nothing to report, so the count stays at 2.
    m_officer->Update(1.0f);
    EXPECT_EQ(2, m_captain.Count(AIMSG_STOP_FIRING));

    // A friend in the track stops even the report.
    Load(m_tubes[0], 2);
    m_officer->m_path = { Target(11, 1, 800.0) };
    m_officer->Update(1.0f);
    EXPECT_EQ(2, m_captain.Count(AIMSG_STOP_FIRING));
    EXPECT_NEAR(5.0f, m_officer->m_ReadyTimer.Remaining(), 1e-3f);

    // Without loaded tubes' speed (no weapons) the step ends early.
    m_officer->m_path.clear();
    // The blocked track left a 5 s wait; without this reset the wait, not the missing weapons,
    // would keep the officer silent.
    m_officer->m_ReadyTimer.Set(0.0f);
    m_director->RemoveWeapon(m_tubes[0]);
    m_director->RemoveWeapon(m_tubes[1]);
    m_officer->Update(1.0f);
    EXPECT_EQ(2, m_captain.Count(AIMSG_STOP_FIRING));
}

TEST_F(TorpedoDirectorOfficerTest, StateBlockRoundTrips)
{
    m_officer->m_nSalvoSize = 4;
    const Bytes saved = Save(*m_officer);
    // The director officer's block is 4 bytes longer than the 88 of the mount officer.
    ASSERT_EQ(16u + 8u + 44u + 20u + 4u, saved.size());
    AITorpedoDirectorOfficer* copy = Enlist(new AITorpedoDirectorOfficer());
    copy->SetDirector(m_director);
    ASSERT_TRUE(Load(*copy, saved));
    EXPECT_EQ(4, copy->m_nSalvoSize);
    EXPECT_EQ(saved, Save(*copy));
    EXPECT_FALSE(Load(*copy, Bytes(saved.begin(), saved.end() - 1)));
}
