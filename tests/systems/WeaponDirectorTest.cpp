#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

// A torpedo director whose torpedoes turn at a rate the test sets.
class TestTorpedoDirector : public SDirectorTorpedo
{
public:
    TestTorpedoDirector(SUnit* unit)
        : SDirectorTorpedo(42, unit, 2)
    {
    }
    float GetTorpedoTurnRate() const override { return m_fTurnRate; }
    void ApplySettings() override { ++m_nApplied; }
    float m_fTurnRate = 0.0f;
    int m_nApplied = 0;
};

class WeaponDirectorTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_ship = MakeTestUnit(UNIT_CAT_SHIP, 1);
        m_ship->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        m_world->AddUnit(m_ship);
        m_world->SetNow(100.0);
    }
    // A mount of that many guns, all loaded.
    SWeapon2* Mount(uint32_t type, int guns)
    {
        SWeapon2* w = new SWeapon2(type, m_ship);
        w->m_nNumGuns = guns;
        w->AttachToNode(nullptr);
        for (SGunStateCell& g : w->m_aGunStateCells) {
            g.m_nRounds = 1;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = &m_round;
            g.m_uAmmoId = m_round.GetKey();
        }
        w->m_nReadyGuns = guns;
        m_ship->AddSystem(w);
        return w;
    }
    template <class T> T* Director(T* d)
    {
        m_ship->AddSystem(d);
        d->m_dLastUpdate = m_world->GetTime();
        return d;
    }
    // Runs the director's update dt seconds later.
    void Step(SWeaponDirector* d, double dt)
    {
        m_world->SetNow(m_world->GetTime() + dt);
        d->Update(0.0f);
    }
    int Orders(SWeapon* w)
    {
        int n = 0;
        for (const SGunStateCell& g : w->m_aGunStateCells)
            n += (g.m_uState & GUN_STATE_BUSY) != 0;
        return n;
    }
    std::vector<uint8_t> StoreBytes(SSystem* s)
    {
        std::remove(m_folder.File("block.bin").c_str());
        {
            PFile f(m_folder.Path(), "block.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            s->Store(&f);
        }
        return m_folder.ReadBytes("block.bin");
    }
    int LoadBytes(SSystem* s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        return s->Load(&f);
    }
    SUnit* m_ship = nullptr;
    SProjectile m_round { 6, 1 };
    kvtest::ScratchFolder m_folder;
};

} // namespace

// The solution matures linearly over the solution time; the weapons' extra
// aim error shrinks with it.
TEST_F(WeaponDirectorTest, TheSolutionMaturesOverFiveSeconds)
{
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    m_world->AddUnit(target);
    SPlot* plot = new SPlot(m_ship);
    m_ship->AddSystem(plot);
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SWeaponDirector* d = Director(new SWeaponDirector(43, m_ship, 1));
    EXPECT_FALSE(d->GetFlags() & SYSTEM_FLAG_ON);
    EXPECT_LE(std::fabs(d->m_fBearingError), 0.01f);
    EXPECT_LE(std::fabs(d->m_fElevationError), 0.01f);
    d->m_fBearingError = 0.01f;
    d->m_fElevationError = -0.008f;
    ASSERT_TRUE(d->SetTarget(plot->AddContact(target)));
    EXPECT_TRUE(d->GetFlags() & SYSTEM_FLAG_ON);
    struct Case
    {
        double after;
        float quality;
    };
    const Case cases[] = { { 0.0, 0.0f }, { 1.0, 0.2f }, { 1.5, 0.5f }, { 2.5, 1.0f }, { 2.0, 1.0f } };
    for (const Case& k : cases) {
        Step(d, k.after);
        EXPECT_NEAR(d->GetSolutionQuality(), k.quality, 1e-5f) << d->m_fTrackingTime;
        EXPECT_NEAR(d->GetBearingError(), (1.0f - k.quality) * 0.01f, 1e-7f);
        EXPECT_NEAR(d->GetElevationError(), (1.0f - k.quality) * -0.008f, 1e-7f);
    }
}

// Salvo orders take the ready guns of the weapons that can fire; a director
// with none orders nothing.
TEST_F(WeaponDirectorTest, SalvoOrdersCountTheReadyGuns)
{
    SWeaponDirector* d = Director(new SWeaponDirector(43, m_ship, 1));
    d->OrderSalvo(3, 1.0f);
    EXPECT_EQ(d->GetSalvoRemaining(), 0);
    EXPECT_FALSE(d->GetFlags() & SYSTEM_FLAG_ON);
    EXPECT_FALSE(d->CanFire(-1));
    d->AddWeapon(Mount(31, 4));
    struct Case
    {
        int count, ordered;
    };
    const Case cases[] = { { 10, 4 }, { -1, 4 }, { 3, 3 }, { 4, 4 } };
    for (const Case& k : cases) {
        d->OrderSalvo(k.count, 2.0f);
        EXPECT_EQ(d->GetSalvoRemaining(), k.ordered) << k.count;
        EXPECT_TRUE(d->GetFlags() & SYSTEM_FLAG_ON);
    }
    struct Ask
    {
        int count;
        bool can;
    };
    for (const Ask& k : { Ask { -1, true }, Ask { 0, false }, Ask { 4, true }, Ask { 5, false } })
        EXPECT_EQ(d->CanFire(k.count), k.can) << k.count;
}

// A salvo of six over two mounts of four: four from the first at once, the
// other two from the second once the interval has passed.
TEST_F(WeaponDirectorTest, ASalvoSpreadsOverTheWeaponsAtItsInterval)
{
    SWeaponDirector* d = Director(new SWeaponDirector(43, m_ship, 1));
    SWeapon2* first = Mount(31, 4);
    SWeapon2* second = Mount(31, 4);
    d->AddWeapon(first);
    d->AddWeapon(second);
    EXPECT_EQ(d->m_nGunCount, 8);
    d->OrderSalvo(6, 1.0f);
    d->m_fTimeSinceSalvoShot = 1.0f;
    Step(d, 0.125);
    EXPECT_EQ(Orders(first), 4);
    EXPECT_EQ(Orders(second), 0);
    EXPECT_EQ(d->GetSalvoRemaining(), 2);
    double waited = 0.0;
    while (Orders(second) == 0 && waited < 5.0) {
        Step(d, 0.125);
        waited += 0.125;
    }
    EXPECT_EQ(Orders(second), 2);
    EXPECT_DOUBLE_EQ(waited, 1.125);
    EXPECT_EQ(d->GetSalvoRemaining(), 0);

    // A gun salvo keeps 0.3 s between weapons even without an interval.
    for (SWeapon2* w : { first, second })
        for (SGunStateCell& g : w->m_aGunStateCells)
            g.m_uState = 0;
    d->OrderSalvo(6, 0.0f);
    d->m_fTimeSinceSalvoShot = 1.0f;
    Step(d, 0.125);
    waited = 0.0;
    while (d->GetSalvoRemaining() > 0 && waited < 5.0) {
        Step(d, 0.125);
        waited += 0.125;
    }
    EXPECT_DOUBLE_EQ(waited, 0.375);
}

// Losing the target switches to dead reckoning once; a manual solution is
// carried forward along its course.
TEST_F(WeaponDirectorTest, ALostTargetIsCarriedForwardByDeadReckoning)
{
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    m_world->AddUnit(target);
    SPlot* plot = new SPlot(m_ship);
    m_ship->AddSystem(plot);
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SWeaponDirector* d = Director(new SWeaponDirector(43, m_ship, 1));
    d->SetTarget(plot->AddContact(target));
    EXPECT_TRUE(d->DropTarget(nullptr));
    EXPECT_TRUE(d->GetFlags() & DIRECTOR_FLAG_DEAD_RECKONING);
    EXPECT_FALSE(d->GetFlags() & SYSTEM_FLAG_ON);
    EXPECT_EQ(d->GetTargetContact(), nullptr);
    EXPECT_FALSE(d->DropTarget(nullptr));

    struct Case
    {
        float bearing, range;
        float northAfterOne, eastAfterOne;
    };
    const Case cases[] = { { 0.0f, 1000.0f, 1010.0f, 0.0f }, { 90.0f * kDeg, 1000.0f, 10.0f, 1000.0f } };
    for (const Case& k : cases) {
        d->SetManualSolution(k.bearing, k.range, 0.0f, 0.0f, 10.0f);
        EXPECT_TRUE(d->GetFlags() & SYSTEM_FLAG_ON);
        Step(d, 1.0);
        const float north = d->m_fTgtRange * std::cos(d->m_fTgtBearing);
        const float east = d->m_fTgtRange * std::sin(d->m_fTgtBearing);
        EXPECT_NEAR(north, k.northAfterOne, 0.01f);
        EXPECT_NEAR(east, k.eastAfterOne, 0.01f);
    }
    // Five minutes without a salvo and the director gives up.
    d->m_fTrackingTime = 301.0f;
    Step(d, 1.0);
    EXPECT_FALSE(d->GetFlags() & SYSTEM_FLAG_ON);
}

// ---- Torpedo director -------------------------------------------------------------

// Gyro angle and run time from the tracked solution, with and without the
// launch turn; the turn is allowed for by the law of cosines.
TEST_F(WeaponDirectorTest, TheTorpedoDirectorSolvesGyroAngleAndRunTime)
{
    TestTorpedoDirector* d = Director(new TestTorpedoDirector(m_ship));
    const float R = 20.0f / 0.05f;
    auto turned = [&](float a, float runTime) {
        const float L1 = R * std::tan(std::fabs(a) / 2.0f) + 35.0f;
        const float L2 = runTime * 20.0f;
        const float dd = std::sqrt(L1 * L1 + L2 * L2 - 2.0f * std::cos(a) * L1 * L2);
        return std::asin(std::sin(a) * L1 / dd);
    };
    struct Case
    {
        float bearing, range, course, speed, turn, turnRate;
        float gyro, runTime;
    };
    const float crossing = 2000.0f / (20.0f * std::cos(30.0f * kDeg));
    const Case cases[] = {
        { 1.0f, 2000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 100.0f },
        { 0.0f, 2000.0f, 90.0f * kDeg, 10.0f, 0.0f, 0.0f, 30.0f * kDeg, crossing },
        // A 90 degree turn: the gain is asin(L1 / sqrt(L1^2 + L2^2)).
        { 1.0f, 2000.0f, 0.0f, 0.0f, 90.0f * kDeg, 0.05f, 1.0f + turned(90.0f * kDeg, 100.0f), 100.0f },
        { 1.0f, 2000.0f, 0.0f, 0.0f, 60.0f * kDeg, 0.05f, 1.0f + turned(60.0f * kDeg, 100.0f), 100.0f },
        // Without a torpedo to give a turn rate no turn is allowed for.
        { 1.0f, 2000.0f, 0.0f, 0.0f, 60.0f * kDeg, 0.0f, 1.0f, 100.0f },
    };
    for (const Case& k : cases) {
        d->m_fTurnRate = k.turnRate;
        d->m_fLaunchTurnAngle = k.turn;
        float gyro = 0.0f, runTime = 0.0f;
        EXPECT_EQ(d->Solve(k.range, 0.0f, k.bearing, k.course, k.speed, &gyro, &runTime), 3);
        EXPECT_NEAR(gyro, k.gyro, 1e-4f) << k.bearing << " " << k.turn;
        EXPECT_NEAR(runTime, k.runTime, 1e-2f) << k.bearing << " " << k.turn;
    }
    // Through the director's own tracking the gyro angle carries its bearing error.
    d->m_fLaunchTurnAngle = 0.0f;
    d->SetManualSolution(1.0f, 2000.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(d->GetGyroAngle(), 1.0f + d->GetBearingError(), 1e-4f);
    EXPECT_NEAR(d->GetRunTime(), 100.0f, 1e-2f);
    // A target faster than the torpedo running away cannot be met: the last
    // solution stays.
    float gyro = 0.0f, runTime = 0.0f;
    EXPECT_EQ(d->Solve(2000.0f, 0.0f, 0.0f, 0.0f, 30.0f, &gyro, &runTime), 0);
    d->SetManualSolution(0.0f, 2000.0f, 0.0f, 0.0f, 30.0f);
    EXPECT_NEAR(d->GetRunTime(), 100.0f, 1e-2f);
}

// The settings: depth at least a metre, auto depth following the target
// until the depth is set by hand, manual ranges of at least 100 m, and the
// torpedo speed taken from the loaded torpedo until it is set by hand.
TEST_F(WeaponDirectorTest, TheTorpedoSettingsKeepTheirLimits)
{
    TestTorpedoDirector* d = Director(new TestTorpedoDirector(m_ship));
    m_round.m_fSpeed = 15.0f;
    d->AddWeapon(Mount(32, 2));
    d->SetManualSolution(0.0f, 50.0f, -10.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(d->m_fTgtRange, 100.0f);
    EXPECT_FLOAT_EQ(d->GetDepth(), 12.0f);
    EXPECT_FLOAT_EQ(d->GetTorpedoSpeed(), 15.0f);
    d->SetDepth(0.5f);
    EXPECT_FLOAT_EQ(d->GetDepth(), 1.0f);
    d->SetManualSolution(0.0f, 500.0f, -20.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(d->GetDepth(), 1.0f);
    d->SetTorpedoSpeed(22.0f);
    d->SetManualSolution(0.0f, 600.0f, -20.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(d->GetTorpedoSpeed(), 22.0f);
    EXPECT_NEAR(d->GetRunTime(), 600.0f / 22.0f, 1e-3f);
    EXPECT_GT(d->m_nApplied, 0);
}

// Director blocks read back to the same bytes, weapons and target included;
// a block naming a weapon the unit does not have is refused.
TEST_F(WeaponDirectorTest, DirectorBlocksReadBackAndRefuseWhatTheUnitLacks)
{
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    m_world->AddUnit(target);
    SPlot* plot = new SPlot(m_ship);
    m_ship->AddSystem(plot);
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SContact* contact = plot->AddContact(target);
    TestTorpedoDirector* d = Director(new TestTorpedoDirector(m_ship));
    SWeapon2* a = Mount(32, 2);
    SWeapon2* b = Mount(32, 2);
    d->AddWeapon(a);
    d->AddWeapon(b);
    d->SetTarget(contact);
    d->AddQueuedContact(contact);
    d->OrderSalvo(3, 2.0f);
    d->m_nSalvoCursor = 1;
    d->SetLaunchTurn(0.5f, 3.0f);
    d->SetRunRange(4000.0f);
    const std::vector<uint8_t> first = StoreBytes(d);

    TestTorpedoDirector* back = Director(new TestTorpedoDirector(m_ship));
    EXPECT_GT(LoadBytes(back, first), 0);
    EXPECT_EQ(StoreBytes(back), first);
    EXPECT_EQ(back->m_aWeapons, std::vector<SWeapon*>({ a, b }));
    EXPECT_EQ(back->m_nSalvoCursor, 1);
    EXPECT_EQ(back->GetTargetContact(), contact);
    EXPECT_FLOAT_EQ(back->m_fRunRange, 4000.0f);

    // The director number, the weapon count and the two weapons' numbers;
    // the first number is made to name nothing.
    const std::vector<uint8_t> words
        = { 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, (uint8_t)a->GetNumber(), 0, 0, 0, (uint8_t)b->GetNumber() };
    std::vector<uint8_t> bad = first;
    const auto found = std::search(bad.begin(), bad.end(), words.begin(), words.end());
    ASSERT_NE(found, bad.end());
    const size_t at = (size_t)(found - bad.begin()) + 8;
    bad[at + 3] = 0xEE;
    TestTorpedoDirector* refused = Director(new TestTorpedoDirector(m_ship));
    EXPECT_LT(LoadBytes(refused, bad), 0);
    EXPECT_TRUE(refused->m_aWeapons.empty());
    EXPECT_EQ(refused->GetTargetContact(), nullptr);
}

// What the officers ask of a director: the first weapon that can fire, the
// rounds ready, the span of the weapons' reach; stowing lays every weapon
// at the centre of its train arc and the low end of its elevation.
TEST_F(WeaponDirectorTest, TheDirectorAnswersForItsWeapons)
{
    SWeaponDirector* d = Director(new SWeaponDirector(40, m_ship, 3));
    float lo = 0.0f, hi = 0.0f;
    EXPECT_FALSE(d->GetRangeSpan(&lo, &hi));
    EXPECT_EQ(d->FindReadyWeapon(), nullptr);
    SProjectile shell(3, 1);
    shell.m_aRange[0] = 9000.0f;
    shell.m_aRange[1] = 3000.0f;
    SWeapon2* empty = Mount(31, 2);
    for (SGunStateCell& g : empty->m_aGunStateCells)
        g = SGunStateCell();
    empty->m_nReadyGuns = 0;
    SWeapon2* loaded = Mount(31, 3);
    for (SGunStateCell& g : loaded->m_aGunStateCells) {
        g.m_pLoaded = &shell;
        g.m_nRounds = 5;
    }
    d->AddWeapon(empty);
    d->AddWeapon(loaded);
    EXPECT_EQ(d->FindReadyWeapon(), loaded);
    EXPECT_EQ(d->CountReadyRounds(), 15);
    ASSERT_TRUE(d->GetRangeSpan(&lo, &hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 9000.0f);

    loaded->m_fTrainCentre = 0.5f;
    loaded->m_fTrainHalfArc = 1.0f;
    loaded->m_fElevationCentre = 0.3f;
    loaded->m_fElevationHalfRange = 0.5f;
    loaded->m_fTraversalRate = -1.0f;
    loaded->m_fElevationRate = -1.0f;
    d->StowWeapons();
    EXPECT_FLOAT_EQ(loaded->GetTrain(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->GetElevation(), 0.0f);

    // Taken out of director control and given back.
    loaded->DetachFromDirector();
    EXPECT_EQ(d->m_aWeapons, std::vector<SWeapon*>({ empty }));
    EXPECT_EQ(d->m_nGunCount, 2);
    EXPECT_FALSE(loaded->GetFlags() & WEAPON_FLAG_DIRECTED);
    loaded->AttachToDirector();
    EXPECT_EQ(d->m_aWeapons, std::vector<SWeapon*>({ empty, loaded }));
    EXPECT_EQ(d->m_nGunCount, 5);
}

namespace {

// Tube sets that keep the tube value they were handed before firing.
class TestTubes : public SWeapon2
{
public:
    explicit TestTubes(SUnit* unit)
        : SWeapon2(32, unit)
    {
    }
    void SetTubeValue(float value) override { m_afValues.push_back(value); }
    std::vector<float> m_afValues;
};

} // namespace

// A torpedo salvo goes on after the director is switched off, weapon after
// weapon at the salvo interval with no further minimum, each tube set given
// the tube value first.
TEST_F(WeaponDirectorTest, ATorpedoSalvoHandsOverTheTubeValueAndFinishes)
{
    TestTorpedoDirector* d = Director(new TestTorpedoDirector(m_ship));
    TestTubes* tubes[2];
    for (TestTubes*& t : tubes) {
        t = new TestTubes(m_ship);
        t->m_nNumGuns = 2;
        t->AttachToNode(nullptr);
        for (SGunStateCell& g : t->m_aGunStateCells) {
            g.m_nRounds = 1;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = &m_round;
            g.m_uAmmoId = m_round.GetKey();
        }
        t->m_nReadyGuns = 2;
        m_ship->AddSystem(t);
        d->AddWeapon(t);
    }
    d->SetLaunchTurn(0.0f, 7.0f);
    d->OrderSalvo(3, 0.125f);
    d->ClearFlags(SYSTEM_FLAG_ON);
    Step(d, 0.25);
    EXPECT_EQ(Orders(tubes[0]), 2);
    EXPECT_EQ(tubes[0]->m_afValues, std::vector<float>({ 7.0f }));
    Step(d, 0.125);
    EXPECT_EQ(Orders(tubes[1]), 0);
    Step(d, 0.125);
    EXPECT_EQ(Orders(tubes[1]), 1);
    EXPECT_EQ(tubes[1]->m_afValues, std::vector<float>({ 7.0f }));
    EXPECT_EQ(d->GetSalvoRemaining(), 0);
}

// A gun director tracks from the contact, with its own lookouts' errors and
// aiming a little under half way up a hull; radar directed, it takes the
// target's true place while radar holds the contact.
TEST_F(WeaponDirectorTest, AGunDirectorTracksWhatItsLookoutsOrItsRadarGive)
{
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    target->GetPhysicsObject()->SetBoundingBox(-5, -4, -50, 5, 10, 50);
    target->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 8000.0f));
    target->GetPhysicsObject()->UpdateWorldPosition();
    m_world->AddUnit(target);
    SPlot* plot = new SPlot(m_ship);
    m_ship->AddSystem(plot);
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    auto file = [&](int32_t sensor, float rangeErr, const RVector3& at) {
        SContactReport* r = plot->GetReport(target->GetID(), m_ship->GetID(), sensor);
        r->SetDetected(CONTACT_RANGE | CONTACT_BEARING);
        r->m_fStrength = 0.9f;
        r->m_fRangeError = rangeErr;
        r->m_fBearingError = 0.0f;
        r->m_targetPos.SetLocal(at.x, at.y, at.z);
        r->m_observerPos.SetLocal(0.0f, 0.0f, 0.0f);
        plot->ProcessReport(r);
    };
    file(21, 0.0f, RVector3(0.0f, 0.0f, 8000.0f));
    SContact* contact = plot->FindContactForUnit(target);
    ASSERT_NE(contact, nullptr);
    SWeaponDirector* d = Director(new SWeaponDirector(43, m_ship, 1));
    d->SetTarget(contact);
    EXPECT_NEAR(d->m_fTgtRange, 8000.0f, 1.0f);
    EXPECT_NEAR(std::remainder(d->m_fTgtBearing, 2.0f * kPi), 0.0f, 1e-3f);
    EXPECT_NEAR(d->m_fTgtHeight, 0.45f * 10.0f, 1e-3f);

    // The radar places the target 600 m short; radar directed, the truth counts.
    file(22, 300.0f, RVector3(0.0f, 0.0f, 7400.0f));
    d->SetFlags(DIRECTOR_FLAG_RADAR);
    d->TrackTarget(0.0f);
    EXPECT_FLOAT_EQ(d->m_fTgtRange, 8000.0f);
    EXPECT_NEAR(d->m_fTgtHeight, 0.45f * 10.0f, 1e-3f);
}
