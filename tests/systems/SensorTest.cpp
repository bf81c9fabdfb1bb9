/*
 * Checks the sensor systems: the plain sensor, lookout, radar, sonar, warning receiver and
 * direction finder. Tests place units in a world and configure a sensor from a small definition
 * file written for the purpose. They then compare ranges, strengths, reports and stored state
 * blocks with tables of expected values. Test subclasses write the protected weather and sea
 * fields directly, so a formula can be run under chosen conditions. Where reports are examined,
 * the observing unit needs a plot before the sensor looks, because contacts are searched for
 * there. Definition files, state files, the light source and the world clock are shared fixture
 * state, so the order of setup calls matters.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SSensor.h"
#include "systems/SSensorESM.h"
#include "systems/SSensorLookout.h"
#include "systems/SSensorRDF.h"
#include "systems/SSensorRadar.h"
#include "systems/SSensorSonar.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tables give angles in degrees, while the sensors take and return radians.
constexpr float kDeg = 3.14159265f / 180.0f;

// A lookout whose look-time environment the test sets.
class TestLookout : public SSensorLookout
{
public:
    // Initialized with no definition, so a test starts from the lookout's own defaults.
    explicit TestLookout(SUnit* unit)
        : SSensorLookout(unit)
    {
        Initialize(nullptr);
    }
    // Sea state and sun are written straight into the fields that the sighting formulas use. Call
    // it just before ComputeSighting or Sight, since those take the values as they stand.
    void SetLook(int seaState, float sunElevation)
    {
        m_nSeaState = seaState;
        m_fSunElevation = sunElevation;
    }
};

// A radar whose look-time environment and terrain mask the test sets.
class TestRadar : public SSensorRadar
{
public:
    // A crew rating of 1 keeps crew quality out of the expected figures; tests that examine it
    // write m_fCrewRating themselves.
    explicit TestRadar(SUnit* unit)
        : SSensorRadar(unit)
    {
        m_fCrewRating = 1.0f;
    }
    // The mask range is stored squared, because detection ranges are passed squared too. The
    // default of 1e6 m puts the terrain mask far behind the targets used here, which selects sea
    // clutter; a mask of 1000 m with a target at 2000 m selects land clutter.
    void SetLook(int seaState, int precipitation, float maskRange = 1e6f, float wind = 5.0f)
    {
        m_nSeaState = seaState;
        m_nPrecipitation = precipitation;
        m_fMaskRange2 = maskRange * maskRange;
        m_fWindSpeed = wind;
    }
};

// A sonar whose look-time sea the test sets.
class TestSonar : public SSensorSonar
{
public:
    // Rated 1 like the test radar, so expected strengths contain no crew penalty.
    explicit TestSonar(SUnit* unit)
        : SSensorSonar(unit)
    {
        m_fCrewRating = 1.0f;
    }
    // Exposes the protected time of the last sweep, which lets a test tell whether loading a
    // definition has drawn it again.
    double GetLastSweep() const { return m_dLastSweep; }
    void SetSea(int seaState, int precipitation, float waterDepth = 0.0f)
    {
        m_nSeaState = seaState;
        m_nPrecipitation = precipitation;
        m_fWaterDepth = waterDepth;
    }
};

// A unit that keeps the events it hears.
class ListeningUnit : public SUnit
{
public:
    // Name and id string are the same fixed text for each listener; tests tell them apart by
    // pointer and by their place in the list.
    ListeningUnit(uint32_t category, int32_t id)
        : SUnit(category, id, "listener", "listener")
    {
    }
    // Notes the sender of the one event id the ping test waits for, then passes the event on, so
    // the unit still reacts as an ordinary SUnit would.
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override
    {
        if (id == 1003020)
            m_pPinger = sender;
        SUnit::HandleEvent(sender, id, data);
    }
    // Null means no ping heard. It keeps the last sender until a test clears it, so it must be
    // reset before checking for silence.
    void* m_pPinger = nullptr;
};

// The light source is a plain function pointer and can carry no state, so the level it returns
// lives in this global. A test may leave another value here; SetUp puts it back to full daylight.
float g_fLight = 1.0f;
// Ignores the position, giving the same light over the whole world.
float Light(const RVector3&)
{
    return g_fLight;
}

// Common ground for the sensor tests: a controlled light source, unit placement, definitions made
// from text, and round trips of state blocks through files.
class SensorTest : public kvtest::WorldFixture
{
protected:
    // The base fixture is set up first, then the light, so each test begins in full daylight
    // whatever the one before it did.
    void SetUp() override
    {
        WorldFixture::SetUp();
        g_fLight = 1.0f;
        SSensorLookout::SetLightSource(&Light);
    }
    // The light source is set on the lookout class rather than on one object, so it would outlast
    // this test if it were not cleared here.
    void TearDown() override
    {
        SSensorLookout::SetLightSource(nullptr);
        WorldFixture::TearDown();
    }
    // Builds a unit at a position and adds it to the world. The world position is refreshed after
    // the local one is set, since the local position alone would leave it stale. Side 1 is the
    // observer's side in these tests; targets are given side 2. A test that deletes such a unit
    // itself must first remove it from the world.
    SUnit* Place(uint32_t category, int32_t id, int size, const RVector3& at, int side = 1)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", side);
        u->m_nSizeClass = size;
        u->GetPhysicsObject()->SetLocalPosition(at);
        u->GetPhysicsObject()->UpdateWorldPosition();
        m_world->AddUnit(u);
        return u;
    }
    // A profile of the system definition with the given SENSOR lines.
    UFileProfile* Definition(const std::string& lines)
    {
        // The same file and the same m_profile serve each call. The returned pointer is therefore
        // good only until the next call, which destroys the profile behind it; callers load from
        // it at once.
        m_folder.Write("sensor.ddf", "[SENSOR]\n" + lines);
        m_profile.reset(new UFileProfile(m_folder.Path(), "sensor.ddf"));
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(m_profile->Open());
        return m_profile.get();
    }
    // Gives back the bytes on disk, and through size what Store claims to have written. Keeping
    // the two apart lets tests compare them.
    std::vector<uint8_t> StoreBytes(SSensor* s, int* size)
    {
        // A new file each time: a shorter block must not keep an old tail.
        std::remove(m_folder.File("sensor.bin").c_str());
        {
            // The file object lives in its own block, so it is gone before the bytes are read back
            // below.
            PFile f(m_folder.Path(), "sensor.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = s->Store(&f);
        }
        return m_folder.ReadBytes("sensor.bin");
    }
    // Returns what Load returns: the block's size, or -1 for a refused block. The failure flag of
    // the enclosing read scope is reported separately, because a refusal has to reach the reader
    // of the whole file as well as the caller.
    int LoadBytes(SSensor* s, const std::vector<uint8_t>& bytes, bool* outerFailed = nullptr)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        // The scope must be opened before Load runs, or a failure inside it would not be recorded
        // for outerFailed.
        UStateReadScope scope(&f);
        const int n = s->Load(&f);
        if (outerFailed)
            *outerFailed = scope.Failed();
        return n;
    }
    // Declared before m_profile, so it is destroyed after it: the profile goes while its folder
    // still exists.
    kvtest::ScratchFolder m_folder;
    std::unique_ptr<UFileProfile> m_profile;
};

} // namespace

// A window holds its start and leaves out its end, so neighbouring windows do not share a bearing.
// A start greater than the end runs across north: 350 to 10 holds 355 and 5 but not 180. From 0 to
// 360 is the whole circle, not an empty window.
TEST_F(SensorTest, SweepWindowsHoldTheirBearings)
{
    struct Case
    {
        float start, end, bearing;
        bool inside;
    };
    const Case cases[] = {
        { 350, 10, 355, true },
        { 350, 10, 5, true },
        { 350, 10, 180, false },
        { 350, 10, 10, false },
        { 0, 360, 0, true },
        { 0, 360, 359.99f, true },
        { 90, 180, 90, true },
        { 90, 180, 180, false },
        { 90, 180, 45, false },
    };
    // One sensor serves the whole table, so each window must fully replace the one before.
    SSensor s;
    for (const Case& k : cases) {
        s.SetSweepWindow(k.start * kDeg, k.end * kDeg);
        EXPECT_EQ(s.IsInSweep(k.bearing * kDeg), k.inside) << k.start << ".." << k.end << " " << k.bearing;
    }
}

// The caller gives a true bearing and the sensor keeps a window relative to the bow. With the
// ship's bow at true bearing 90 in the table's terms, a bearing of 180 is 90 off the bow, and the
// 5 degree arc opens from 87.5 to 92.5.
TEST_F(SensorTest, AManualBearingOpensAWindowAroundItRelativeToTheBow)
{
    SUnit* ship = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    ship->GetPhysicsObject()->SetOrientation(RVector3(0.0f, 90.0f * kDeg, 0.0f));
    // The heading is read back and used as the base for the bearings below, so the table does not
    // depend on how an orientation maps to a compass heading.
    const float heading = ship->GetPhysicsObject()->GetHeading(true);
    SSensor* s = new SSensor(SENSOR_TYPE_PLAIN, ship);
    ship->AddSystem(s);

    // Outside manual sweep the bearing is ignored: the whole circle stays.
    s->SetManualSweepBearing(heading + 1.0f);
    EXPECT_FLOAT_EQ(s->GetSweepStart(), 0.0f);
    EXPECT_FLOAT_EQ(s->GetSweepEnd(), c_fSensorTwoPi);

    struct Case
    {
        float trueBearing, start, end;
    };
    // Bearings relative to the bow; the 5 degree window of the default arc,
    // across north where the bearing lies near it.
    const Case cases[] = {
        { 90, 357.5f, 2.5f },
        { 180, 87.5f, 92.5f },
        { 91, 358.5f, 3.5f },
        { 0, 267.5f, 272.5f },
    };
    // With the clock at 50 s the manual sensor reports a dwell of 50, not the 10 s that its
    // default sweep takes for a turn.
    m_world->SetNow(50.0);
    s->SetManualSweep(true);
    EXPECT_TRUE(s->GetManualSweep());
    EXPECT_FLOAT_EQ(s->GetDwell(), 50.0f);
    for (const Case& k : cases) {
        // Shifts the table's bearings so that 90 means dead ahead. A bearing of 0 then lies 90 to
        // the left, which is 270 relative, and gives 267.5 to 272.5.
        s->SetManualSweepBearing(heading - 90.0f * kDeg + k.trueBearing * kDeg);
        EXPECT_NEAR(s->GetSweepStart(), k.start * kDeg, 1e-4f) << k.trueBearing;
        EXPECT_NEAR(s->GetSweepEnd(), k.end * kDeg, 1e-4f) << k.trueBearing;
        // The centre comes back as a true bearing and may differ from the requested one by whole
        // turns. The remainder folds the difference into half a turn either way, so 359.99 and
        // -0.01 count as equal.
        const float centre = s->GetSweepCentreBearing();
        EXPECT_NEAR(std::remainder(centre - (heading - 90.0f * kDeg + k.trueBearing * kDeg), c_fSensorTwoPi),
            0.0f, 1e-4f)
            << k.trueBearing;
    }
    s->SetManualSweep(false);
    EXPECT_FALSE(s->GetManualSweep());
}

// Keys only add abilities; a range tied to transmitting wins over a plain one.
TEST_F(SensorTest, DefinitionKeysAddAbilitiesAndSetTheSweep)
{
    // An empty lines string means a definition with no keys, which shows the defaults: no
    // abilities, a 10 s sweep and a 5 degree arc.
    struct Case
    {
        const char* lines;
        bool lookout;
        bool on;
        uint32_t mask;
        float period;
        float arcDegrees;
    };
    // The mask is the union of the bits each key sets, so bearing, course, speed and elevation
    // give 0x2000 + 0x4000 + 0x8000 + 0x10000 = 0x1E000. SweepRate counts turns per minute: 12
    // gives a period of 60 / 12 = 5 s. Zero or a negative rate is ignored and the default of 10 s
    // stays, which also avoids a period that divides by zero.
    const Case cases[] = {
        { "", false, true, 0, 10.0f, 5.0f },
        { "IDUnit = TRUE\n", false, true, 0x1F, 10.0f, 5.0f },
        { "IDEnemy = TRUE\nIDType = TRUE\n", false, true, 0x05, 10.0f, 5.0f },
        { "IDRange = TRUE\n", false, false, 0x1000, 10.0f, 5.0f },
        { "IDRange = TRUE\nIDRangeActive = TRUE\n", false, true, 0x1000, 10.0f, 5.0f },
        { "IDRange = TRUE\nIDRangeActive = TRUE\n", false, false, 0, 10.0f, 5.0f },
        { "IDBearing = TRUE\nIDCourse = TRUE\nIDSpeed = TRUE\nIDElevation = TRUE\n", false, true, 0x1E000,
            10.0f, 5.0f },
        { "SweepRate = 12\nSweepArc = 10\n", false, true, 0, 5.0f, 10.0f },
        { "SweepRate = 0\n", false, true, 0, 10.0f, 5.0f },
        { "SweepRate = -3\n", false, true, 0, 10.0f, 5.0f },
        // A lookout sees everything it can by class; false keys take nothing away.
        { "IDRange = FALSE\nIDUnit = FALSE\n", true, false,
            0x1F | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000, 10.0f, 5.0f },
    };
    SUnit target(UNIT_CAT_SHIP, 9, "target", "target");
    for (const Case& k : cases) {
        // Fresh sensors for each row, because keys add abilities and a reused sensor would carry
        // those of the rows before.
        SSensor plain;
        SSensorLookout lookout;
        // Binds a reference to whichever object the row needs; nothing is copied or sliced, so the
        // lookout's own overrides are the ones called.
        SSensor& s = k.lookout ? (SSensor&)lookout : plain;
        s.LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        if (!k.on)
            s.ClearFlags(SYSTEM_FLAG_ON);
        EXPECT_EQ(s.GetIdentificationMask(&target), k.mask) << k.lines;
        // The rate is in radians per second, so a full turn divided by it is the period. These
        // sensors are updated once per turn, which is why the next check expects the same figure.
        EXPECT_NEAR(c_fSensorTwoPi / s.GetSweepRate(), k.period, 1e-4f) << k.lines;
        EXPECT_NEAR(s.GetUpdateInterval(), k.period, 1e-4f) << k.lines;
        EXPECT_NEAR(s.GetSweepArc(), k.arcDegrees * kDeg, 1e-5f) << k.lines;
    }
    // MaxRange is taken as written, in metres, unlike the sonar's nominal ranges, which are
    // multiplied by 2000. Without the key a lookout has 40000 and a plain sensor 0.
    SSensorLookout lookout;
    lookout.LoadDefinition(nullptr, "SENSOR1", Definition("MaxRange = 12000\n"));
    EXPECT_FLOAT_EQ(lookout.GetMaxRange(), 12000.0f);
    EXPECT_FLOAT_EQ(SSensorLookout().GetMaxRange(), 40000.0f);
    EXPECT_FLOAT_EQ(SSensor().GetMaxRange(), 0.0f);
}

// Areas 3 and 12 take three quarters of the condition in one hit, leaving 0.25. A new sensor for
// each area keeps the losses from adding up.
TEST_F(SensorTest, OnlyHitsOnTheMastAndAerialAreasCostCondition)
{
    for (int area = 0; area < 16; ++area) {
        SSensor s;
        s.ApplyHit(area, 1, 0);
        EXPECT_FLOAT_EQ(s.GetCondition(), (area == 3 || area == 12) ? 0.25f : 1.0f) << area;
    }
}

// For both types, a sensor is created from its number alone, changed, and cloned onto a ship. The
// changed window must appear in the clone, and the clone must belong to the ship given to
// CloneByType, not to the source's unit, which was never set.
TEST_F(SensorTest, TheFactoryMakesAndCopiesSensors)
{
    SUnit* ship = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    for (uint32_t type : { (uint32_t)SENSOR_TYPE_PLAIN, (uint32_t)SENSOR_TYPE_LOOKOUT }) {
        SSystem* made = SSystem::CreateByType(type);
        ASSERT_NE(made, nullptr) << type;
        EXPECT_EQ(made->GetCategory(), (uint32_t)SYSTEM_CAT_SENSOR);
        static_cast<SSensor*>(made)->SetSweepWindow(1.0f, 2.0f);
        SSystem* copy = SSystem::CloneByType(made, ship);
        ASSERT_NE(copy, nullptr) << type;
        EXPECT_FLOAT_EQ(static_cast<SSensor*>(copy)->GetSweepStart(), 1.0f);
        EXPECT_EQ(copy->GetUnit(), ship);
        ship->AddSystem(copy);
        delete made;
    }
    // Adding a lookout to a unit must also make it reachable through the unit's lookout pointer.
    SSensorLookout* lookout = static_cast<SSensorLookout*>(ship->m_pLookout);
    ASSERT_NE(lookout, nullptr);
    EXPECT_EQ(lookout->GetType(), (uint32_t)SENSOR_TYPE_LOOKOUT);
}

// A block is nested: the system's part, then the sensor's, then the lookout's, each of the last
// two ending in its own size word. Damage in one part has to refuse the whole load and leave the
// sensor at its defaults.
TEST_F(SensorTest, StateBlocksComeBackAndDamagedOnesAreRefused)
{
    SSensorLookout source;
    // Values that differ from the defaults, so a field that was not restored would show. Three
    // turns a minute make the dwell of 20 s expected after loading.
    source.Initialize(Definition("SweepRate = 3\nSweepArc = 20\nMaxRange = 25000\n"));
    source.SetSweepWindow(350.0f * kDeg, 10.0f * kDeg);
    source.SetWatchStrength(0.4f);
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(&source, &size);
    // The system's block, the sensor's 18 bytes, then the lookout's 9.
    int systemSize = 0;
    {
        PFile f(m_folder.Path(), "system.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        // The qualified call writes the base part alone, bypassing the override. Measuring it here
        // keeps the offsets below right if the base block changes its size.
        systemSize = source.SSystem::Store(&f);
    }
    EXPECT_EQ(size, systemSize + 27);
    ASSERT_EQ((int)good.size(), size);
    // Start of the sensor's own part; the damage offsets are counted from here.
    const size_t b = (size_t)systemSize;

    SSensorLookout back;
    bool failed = true;
    EXPECT_EQ(LoadBytes(&back, good, &failed), size);
    EXPECT_FALSE(failed);
    EXPECT_NEAR(back.GetSweepStart(), 350.0f * kDeg, 1e-6f);
    EXPECT_NEAR(back.GetSweepEnd(), 10.0f * kDeg, 1e-6f);
    // Sixteen bits of a turn per second.
    EXPECT_NEAR(back.GetSweepRate(), source.GetSweepRate(), c_fSensorTwoPi / 32767.0f);
    EXPECT_NEAR(back.GetDwell(), 20.0f, 0.01f);
    EXPECT_NEAR(back.GetSweepArc(), 20.0f * kDeg, 1e-3f);
    EXPECT_NEAR(back.GetConfidence(), 0.99f, 1e-4f);
    EXPECT_FLOAT_EQ(back.GetMaxRange(), 25000.0f);
    // The watch strength is compared to within a 255th, the step of a value kept in one byte.
    EXPECT_NEAR(back.GetWatchStrength(), 0.4f, 1.0f / 255.0f);
    int again = 0;
    // Storing the loaded sensor must give identical bytes. Rounding may therefore happen on the
    // first save but must not drift further with repeated saves.
    EXPECT_EQ(StoreBytes(&back, &again), good);

    // Bytes are written over a good block at offset. A cut other than zero shortens the block to
    // that length instead.
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        size_t cut;
    };
    // Numbers are stored with the high byte first. 7F C0 00 00 is a NaN, and 41 00 00 00 is 8.0,
    // more than the 6.28 radians of a circle. The sensor's size of 18 is 0x12, so 0x13 is off by
    // one. Cutting at b + 20 leaves the sensor's part whole and breaks off inside the lookout's
    // range.
    const Case cases[] = {
        { "sensor size word", b + 17, { 0x13 }, 0 },
        { "lookout size word", b + 26, { 0x00 }, 0 },
        { "sweep start not a number", b + 2, { 0x7F, 0xC0, 0x00, 0x00 }, 0 },
        { "sweep end beyond the circle", b + 6, { 0x41, 0x00, 0x00, 0x00 }, 0 },
        { "sweep that does not turn", b + 10, { 0x00, 0x00 }, 0 },
        { "range not a number", b + 18, { 0xFF, 0xC0, 0x00, 0x00 }, 0 },
        { "system of another kind", 1, { 23 }, 0 },
        { "cut short", 0, {}, b + 20 },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        if (k.cut)
            bad.resize(k.cut);
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        // A fresh lookout for each row, so its sweep start is known to be 0 before the load.
        SSensorLookout target;
        failed = false;
        EXPECT_EQ(LoadBytes(&target, bad, &failed), -1) << k.what;
        EXPECT_TRUE(failed) << k.what;
        // The good block holds a start of 350 degrees. Finding 0 shows that nothing was taken over
        // even when the fault lies behind the start, as in the lookout's size word.
        EXPECT_FLOAT_EQ(target.GetSweepStart(), 0.0f) << k.what;
    }
}

// Visual ranges by size, light and fire, spread included: seen just inside
// the spread's near edge, never beyond its far edge.
TEST_F(SensorTest, LookoutRangesFollowSizeLightAndFire)
{
    struct Case
    {
        const char* what;
        int ownSize, targetSize;
        float light, sunDegrees, ownHeight, range, spread;
        bool burning;
    };
    // Light scales range and spread together. Twilight gives an eighth: 22000 and 1000 become 2750
    // and 125, so a ship is seen inside 2625 m and lost beyond 2875 m. Fire at night gives 0.7 of
    // the daylight figures, and darkness without fire gives no sighting at all.
    const Case cases[] = {
        { "small ship and battleship by day", 0, 4, 1.0f, 30, 0, 22000, 1000, false },
        { "cruiser and destroyer by day", 3, 2, 1.0f, 30, 0, 26000, 7000, false },
        { "destroyer and a boat awash by day", 2, 1, 1.0f, 30, 0, 8000, 2000, false },
        { "twilight, sun 15 degrees down", 0, 4, 0.0f, -15, 0, 22000 * 0.125f, 1000 * 0.125f, false },
        { "a burning ship at night", 0, 4, 0.0f, -60, 0, 22000 * 0.7f, 1000 * 0.7f, true },
        { "a dark night", 0, 4, 0.0f, -60, 0, 0, 0, false },
        // Halved: a ship lying stopped leaves no wake to see from the air.
        { "an aircraft over a battleship", 2, 4, 1.0f, 30, 1000, 25000, 5000, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new world for each row, so ids 1 and 2 can be used again and no ship of an earlier row
        // is left in it.
        ResetSideInfo();
        delete m_world;
        m_world = new TestWorld();
        SUnit* own = Place(
            k.ownHeight > 0 ? UNIT_CAT_AIRCRAFT : UNIT_CAT_SHIP, 1, k.ownSize, RVector3(0, k.ownHeight, 0));
        SUnit* target = Place(UNIT_CAT_SHIP, 2, k.targetSize, RVector3(), 2);
        if (k.burning)
            target->SetControlFlags(UNIT_CTRL_FIRE);
        TestLookout* l = new TestLookout(own);
        own->AddSystem(l);
        l->SetLook(1, k.sunDegrees * kDeg);
        g_fLight = k.light;
        const float nearEdge = k.range - k.spread;
        const float farEdge = k.range + k.spread;
        // The range is drawn afresh within its spread for each look, so the bounds are tried
        // twenty times and have to hold for each draw.
        for (int i = 0; i < 20; ++i) {
            // A dark night has a range of 0 and hence no near edge to stand inside; that half of
            // the check is skipped.
            if (nearEdge > 10.0f) {
                target->GetPhysicsObject()->SetLocalPosition(RVector3(0, 0, nearEdge - 5.0f));
                target->GetPhysicsObject()->UpdateWorldPosition();
                // ComputeSighting takes the squared slant distance, so the observer's height is
                // included. For the aircraft at 1000 m it adds 1000000 to the square.
                const float d2 = (nearEdge - 5.0f) * (nearEdge - 5.0f) + k.ownHeight * k.ownHeight;
                EXPECT_GT(l->ComputeSighting(target, d2, nullptr), 0.0f);
            }
            // With a range of 0 the target stands at 100 m, close enough that failing to see it
            // means something, without sharing the observer's position.
            const float far = std::max(farEdge + 5.0f, 100.0f);
            target->GetPhysicsObject()->SetLocalPosition(RVector3(0, 0, far));
            target->GetPhysicsObject()->UpdateWorldPosition();
            EXPECT_EQ(l->ComputeSighting(target, far * far + k.ownHeight * k.ownHeight, nullptr), 0.0f);
        }
    }
}

// Two static chance tables are checked as they are, then the periscope chance is tried through
// real sightings in a sea where it is zero and in a calm one.
TEST_F(SensorTest, LookoutChancesOfPeriscopesAndTorpedoTracks)
{
    struct Periscope
    {
        int seaState;
        float knots, chance;
    };
    // A faster periscope shows more and a rougher sea hides it: in a calm, 4 knots give 0.75 and 6
    // knots 0.95, while in sea state 5 the chance is 0.
    const Periscope periscopes[] = {
        { 0, 4, 0.75f },
        { 2, 4, 0.35f },
        { 4, 4, 0.15f },
        { 0, 6, 0.95f },
        { 2, 6, 0.45f },
        { 4, 6, 0.2f },
        { 5, 4, 0.0f },
    };
    // The table is in knots and the function takes metres per second, at 0.5144 to the knot.
    for (const Periscope& k : periscopes)
        EXPECT_FLOAT_EQ(SSensorLookout::GetPeriscopeChance(k.seaState, k.knots * 0.5144f), k.chance)
            << k.seaState << " " << k.knots;
    struct Track
    {
        float light, distance, chance;
    };
    // Distance does not act alone: in full light a track at 150 m has a chance of 0.7, while in
    // near darkness one at 99 m is certain to be seen.
    const Track tracks[] = {
        { 1.0f, 150, 0.7f },
        { 1.0f, 1000, 0.2f },
        { 0.3f, 50, 0.9f },
        { 0.05f, 300, 0.5f },
        { 0.05f, 99, 1.0f },
    };
    for (const Track& k : tracks)
        EXPECT_FLOAT_EQ(SSensorLookout::GetTorpedoChance(k.light, k.distance), k.chance)
            << k.light << " " << k.distance;

    // In sea state 5 a boat at periscope depth is never seen, however close.
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 2, RVector3());
    // Twelve metres down and 500 m off, hence the 144 added to the squared distance in the calls
    // below.
    SUnit* boat = Place(UNIT_CAT_SUBMARINE, 2, 1, RVector3(0, -12, 500), 2);
    TestLookout* l = new TestLookout(own);
    own->AddSystem(l);
    // Half an hour of dwell gives the watch every chance, so a result of 0 comes from the sea
    // state and not from a short look.
    l->SetDwell(1800.0f);
    l->SetLook(5, 30 * kDeg);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(l->ComputeSighting(boat, 500.0f * 500.0f + 144.0f, nullptr), 0.0f);
    // A long watch in a calm sea catches the periscope nearly every time.
    l->SetLook(0, 30 * kDeg);
    int seen = 0;
    for (int i = 0; i < 20; ++i)
        seen += l->ComputeSighting(boat, 500.0f * 500.0f + 144.0f, nullptr) > 0.0f;
    // Sightings are random, so one miss in twenty is allowed.
    EXPECT_GE(seen, 19);
}

// Follows one sighting into the plot: the sensor finds or makes the contact for the target, and a
// report is kept there under the observer's id and the sensor type.
TEST_F(SensorTest, ASightingAtHalfTheRangeIsReportedRaisedToTheConfidence)
{
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 4, RVector3());
    SUnit* target = Place(UNIT_CAT_SHIP, 2, 0, RVector3(0, 0, 1000), 2);
    // The plot has to be there before the lookout reports, because the contact is looked up in it
    // below.
    own->AddSystem(new SPlot(own));
    TestLookout* l = new TestLookout(own);
    own->AddSystem(l);
    l->SetLook(1, 30 * kDeg);
    l->SetDwell(10.0f);
    l->Sight(target, nullptr);
    SContact* c = own->GetPlot()->FindContactForUnit(target);
    ASSERT_NE(c, nullptr);
    SContactReport* r = c->FindReport(own->GetID(), SENSOR_TYPE_LOOKOUT);
    ASSERT_NE(r, nullptr);
    // The report carries the sensor's confidence of 0.99. The errors match what is left of it:
    // 0.01 in bearing, and a hundredth of the 1000 m distance, 10 m, in range.
    EXPECT_NEAR(r->m_fStrength, 0.99f, 1e-6f);
    EXPECT_NEAR(r->m_fBearingError, 0.01f, 1e-6f);
    EXPECT_NEAR(r->m_fRangeError, 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r->m_fHeightError, 0.0f);
    EXPECT_FLOAT_EQ(r->m_fTrackingTime, 10.0f);
    EXPECT_EQ(r->m_nObserverSystem, l->GetNumber());
    // A second look through the same contact adds its dwell to the report.
    l->Sight(target, c);
    EXPECT_FLOAT_EQ(r->m_fTrackingTime, 20.0f);
}

// Only a submarine's watch suffers here, and only from some areas: 0 and 3 leave it at 0.49, 15
// wipes it out and 5 does nothing. The same hit in area 0 leaves a ship's watch whole.
TEST_F(SensorTest, WatchCasualtiesAndTheWatchPosted)
{
    struct Case
    {
        uint32_t category;
        int area, kind;
        float strength;
    };
    const Case cases[] = {
        { UNIT_CAT_SUBMARINE, 0, 1, 0.49f },
        { UNIT_CAT_SUBMARINE, 3, 4, 0.49f },
        { UNIT_CAT_SUBMARINE, 15, 3, 0.0f },
        { UNIT_CAT_SUBMARINE, 5, 1, 1.0f },
        { UNIT_CAT_SHIP, 0, 1, 1.0f },
    };
    for (const Case& k : cases) {
        SUnit* u = MakeTestUnit(k.category, 7);
        SSensorLookout* l = new SSensorLookout(u);
        u->AddSystem(l);
        l->SetWatchPosted(true);
        EXPECT_EQ(l->IsWatchPosted(), true);
        l->ApplyHit(k.area, k.kind, 0);
        EXPECT_NEAR(l->GetWatchStrength(), k.strength, 1e-6f) << k.area << " " << k.kind;
        const bool hit = k.strength < 1.0f;
        // A casualty also takes the posted watch down; the hit itself clears the flag, without a
        // separate call.
        EXPECT_EQ(l->IsWatchPosted(), !hit) << k.area << " " << k.kind;
        // A weakened watch cannot be posted again until repaired.
        l->SetWatchPosted(true);
        EXPECT_EQ(l->IsWatchPosted(), !hit || k.category != UNIT_CAT_SUBMARINE);
        delete u;
    }
}

// Each channel's ceiling in dB becomes a range by the fourth-root law, 2000 m times 10 to the
// power of ceiling / 40. A ceiling of 60 gives 10 to the 1.5, about 31.6, hence 63246 m; the
// default of -50 gives 112.47 m.
TEST_F(SensorTest, RadarDefinitionsSetTheChannelsAndTheSearchType)
{
    struct Case
    {
        const char* lines;
        uint32_t type;
        float airCeiling, airBPV, airRange, surfaceCeiling, surfaceBPV;
    };
    // Without its own key the BPV lies 50 below the ceiling: 60 gives 10 and 66 gives 16. A BPV
    // key without the matching MaxX key is ignored, as the last row shows. The set becomes an
    // air-search radar when the air ceiling is the higher one; equal ceilings make it a
    // surface-search radar.
    const Case cases[] = {
        { "", SENSOR_TYPE_RADAR_AIR, -50, -100, 112.47f, -100, -150 },
        { "AirMaxX = 60\nSurfaceMaxX = 60\n", SENSOR_TYPE_RADAR_SURFACE, 60, 10, 63246, 60, 10 },
        { "AirMaxX = 71.126\nAirBPV = 30\nSurfaceMaxX = 60\nSurfaceBPV = 5\n", SENSOR_TYPE_RADAR_AIR, 71.126f,
            30, 120000, 60, 5 },
        { "AirMaxX = 40\nSurfaceMaxX = 66\n", SENSOR_TYPE_RADAR_SURFACE, 40, -10, 20000, 66, 16 },
        { "AirBPV = 30\n", SENSOR_TYPE_RADAR_AIR, -50, -100, 112.47f, -100, -150 },
    };
    for (const Case& k : cases) {
        SSensorRadar r;
        r.LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        EXPECT_EQ(r.GetType(), k.type) << k.lines;
        EXPECT_NEAR(r.GetCeiling(SSensorRadar::AIR), k.airCeiling, 1e-3f) << k.lines;
        EXPECT_NEAR(r.GetBPV(SSensorRadar::AIR), k.airBPV, 1e-3f) << k.lines;
        // The tolerance is a thousandth of the range itself, since the ranges run from 112 m to
        // 120 km.
        EXPECT_NEAR(r.GetChannelRange(SSensorRadar::AIR), k.airRange, k.airRange * 1e-3f) << k.lines;
        EXPECT_NEAR(r.GetCeiling(SSensorRadar::SURFACE), k.surfaceCeiling, 1e-3f) << k.lines;
        EXPECT_NEAR(r.GetBPV(SSensorRadar::SURFACE), k.surfaceBPV, 1e-3f) << k.lines;
        // A radar sees its range, its bearing and the height.
        SUnit target(UNIT_CAT_SHIP, 9, "target", "target");
        EXPECT_EQ(r.GetIdentificationMask(&target), 0x1000u | 0x2000u | 0x4000u) << k.lines;
    }
    SSensorRadar r;
    r.LoadDefinition(nullptr, "SENSOR1",
        Definition("SurfaceFrequency = 3000\nAirFrequency = 200\nSurfaceERP = 80\nAirERP = 70\n"));
    // The term is kept ready as 20 times the logarithm of the frequency: 3000 gives about 69.5 and
    // 200 about 46.0.
    EXPECT_NEAR(r.GetFrequencyTerm(SSensorRadar::SURFACE), 20.0f * std::log10(3000.0f), 1e-4f);
    EXPECT_NEAR(r.GetFrequencyTerm(SSensorRadar::AIR), 20.0f * std::log10(200.0f), 1e-4f);
    EXPECT_FLOAT_EQ(r.GetERP(SSensorRadar::SURFACE), 80.0f);
    // What the warning receivers listen for.
    EXPECT_FLOAT_EQ(r.m_fAirERP, 70.0f);
    EXPECT_FLOAT_EQ(r.m_fSurfaceFrequency, 3000.0f);
    // A plain radar before any definition: 60 units of 2000 m on both channels.
    SSensorRadar plain;
    EXPECT_NEAR(plain.GetChannelRange(SSensorRadar::SURFACE), 120000.0f, 1.0f);
    EXPECT_NEAR(plain.GetFrequencyTerm(SSensorRadar::AIR), 20.0f * std::log10(9000.0f), 1e-4f);
}

// Losses are in dB and negative. Which clutter applies depends on the terrain mask, the target's
// height, the platform and the kind of set; rain then comes on top.
TEST_F(SensorTest, RadarClutterRainAndDuctsCombine)
{
    struct Case
    {
        const char* what;
        uint32_t platform;
        const char* lines;
        int seaState, precipitation;
        float maskRange, range, height, loss;
    };
    const char* surface = "AirMaxX = 60\nSurfaceMaxX = 60\n";
    const char* air = "AirMaxX = 70\nSurfaceMaxX = 60\n";
    // Rows three and four differ only in rain. A loss equal to the sea clutter deepens -9 to -12,
    // the 3 dB of a doubling, while a much smaller one changes nothing. Land clutter needs the
    // target behind the mask, 2000 m against 1000 m. Sea clutter is gone at a height of 40 m and
    // land clutter at 400 m.
    const Case cases[] = {
        { "land clutter and rain", UNIT_CAT_VEHICLE, surface, 5, 3, 1000, 2000, 10, -27 },
        { "sea clutter and heavy rain", UNIT_CAT_VEHICLE, surface, 6, 4, 1e6f, 2000, 10, -33 },
        { "equal losses", UNIT_CAT_VEHICLE, surface, 6, 2, 1e6f, 2000, 10, -12 },
        { "losses far apart", UNIT_CAT_VEHICLE, surface, 6, 1, 1e6f, 2000, 10, -9 },
        { "no clutter above the sea's reach", UNIT_CAT_VEHICLE, surface, 6, 0, 1e6f, 2000, 40, 0 },
        { "no land clutter above 310 m", UNIT_CAT_VEHICLE, surface, 6, 0, 1000, 2000, 400, 0 },
        { "an air-search set on a ship", UNIT_CAT_SHIP, air, 6, 0, 1e6f, 2000, 10, -17 },
        { "an air-search set on a ship, above the clutter", UNIT_CAT_SHIP, air, 6, 0, 1e6f, 2000, 40, -5 },
        { "from the air", UNIT_CAT_AIRCRAFT, surface, 6, 2, 1e6f, 2000, 10, -34 },
        { "a surface duct deepens the sea clutter", UNIT_CAT_SHIP, surface, 1, 0, 1e6f, 2000, 10, -4 - 8 },
    };
    for (const Case& k : cases) {
        SUnit* own = Place(k.platform, 1, 3, RVector3());
        TestRadar* r = new TestRadar(own);
        own->AddSystem(r);
        r->LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        // Set after the definition is loaded, so these values are the last ones written before the
        // formula runs.
        r->SetLook(k.seaState, k.precipitation, k.maskRange);
        EXPECT_NEAR(r->GetClutterLoss(k.range * k.range, k.height), k.loss, 1e-4f) << k.what;
        // Taken out of the world before it is deleted, so the world keeps no pointer to it and id
        // 1 is free for the next row.
        m_world->RemoveUnit(own);
        delete own;
    }
}

TEST_F(SensorTest, RadarAttenuationAndDuctClasses)
{
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 2, RVector3());
    TestRadar* r = new TestRadar(own);
    own->AddSystem(r);
    struct Attenuation
    {
        int precipitation;
        float surface, other;
    };
    // Rain costs a surface-search set far more: at precipitation 3 it is -0.256 against -0.01.
    // From 4 to 6 the loss stays level, and at 9 both kinds come to the same small figure.
    const Attenuation attenuations[] = {
        { 0, -0.013f, -0.008f },
        { 3, -0.256f, -0.01f },
        { 4, -1.9f, -0.035f },
        { 6, -1.9f, -0.035f },
        { 9, -0.01f, -0.01f },
    };
    for (const Attenuation& k : attenuations) {
        r->SetLook(1, k.precipitation);
        // Equal ceilings make this a surface-search set; the second definition below, with 70
        // against 60, turns the same radar into an air-search set.
        r->LoadDefinition(nullptr, "SENSOR1", Definition("AirMaxX = 60\nSurfaceMaxX = 60\n"));
        r->SetLook(1, k.precipitation);
        EXPECT_FLOAT_EQ(r->GetAttenuation(), k.surface) << k.precipitation;
        r->LoadDefinition(nullptr, "SENSOR1", Definition("AirMaxX = 70\nSurfaceMaxX = 60\n"));
        r->SetLook(1, k.precipitation);
        EXPECT_FLOAT_EQ(r->GetAttenuation(), k.other) << k.precipitation;
    }
    struct Duct
    {
        int size, seaState, precipitation;
        float wind;
        bool ductFlag;
        int ductClass;
    };
    // A duct needs light wind, little rain and a calm enough sea, and how calm depends on the
    // ship's size. At sea state 2, size 2 has class 2 while size 3 has none. The world flag 0x8
    // strengthens it, for size 2 by one class: sea state 3 goes from 1 to 2. Sea state 5 has no
    // duct even with the flag.
    const Duct ducts[] = {
        { 2, 4, 0, 5, false, 0 },
        { 2, 4, 0, 5, true, 1 },
        { 2, 3, 0, 5, false, 1 },
        { 2, 3, 0, 5, true, 2 },
        { 2, 2, 0, 5, false, 2 },
        { 3, 2, 0, 5, false, 0 },
        { 3, 2, 0, 5, true, 3 },
        { 3, 1, 1, 5, false, 4 },
        { 4, 1, 0, 5, false, 0 },
        { 2, 1, 2, 5, false, 0 },
        { 2, 1, 0, 25, false, 0 },
        { 2, 5, 0, 5, true, 0 },
    };
    for (const Duct& k : ducts) {
        own->m_nSizeClass = k.size;
        // Sets or clears this one bit and leaves the world's other flags as they were.
        m_world->m_nFlags = k.ductFlag ? (m_world->m_nFlags | 0x8) : (m_world->m_nFlags & ~0x8u);
        r->SetLook(k.seaState, k.precipitation, 1e6f, k.wind);
        EXPECT_EQ(r->GetDuctClass(), k.ductClass) << k.size << " " << k.seaState << " " << k.ductFlag;
    }
    // Clears the low four bits, among them the 0x8 that the last duct row left set, and puts 0x2
    // in their place, so the factors are read under known flags.
    m_world->m_nFlags = (m_world->m_nFlags & ~0xFu) | 0x2;
    const float factors[] = { 1.23f, 0.666f + 1.23f, 1.0f + 1.23f, 1.0f + 2.23f, 1.0f + 3.23f };
    for (int c = 0; c < 5; ++c)
        EXPECT_NEAR(SSensorRadar::GetDuctFactor(c), factors[c], 1e-5f) << c;
}

// The fourth-root law: performance, clutter and the cross-section give a
// range in units of 2000 m; the strength falls over its last 70%.
TEST_F(SensorTest, RadarSeesAPeriscopeInModerateSeasOnly)
{
    // The strength is (R - r) / 0.7R with ranges in units of 2000 m. A strength of 0.752 at one
    // unit means R is about 2.11 units, some 4200 m. So the periscope is barely seen at 4000 m and
    // not at 5000 m.
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    SUnit* boat = Place(UNIT_CAT_SUBMARINE, 2, 1, RVector3(0, -10, 2000), 2);
    // The case rests on the boat counting as submerged at 10 m; otherwise the whole hull would be
    // measured instead of the periscope.
    ASSERT_TRUE(boat->GetPhysicsObject()->IsSubmerged());
    TestRadar* r = new TestRadar(own);
    own->AddSystem(r);
    r->LoadDefinition(nullptr, "SENSOR1", Definition("AirMaxX = 60\nSurfaceMaxX = 60\n"));
    r->m_fCrewRating = 1.0f;
    struct Case
    {
        int seaState;
        float range, condition, crew, p;
    };
    const Case cases[] = {
        { 4, 2000, 1.0f, 1.0f, 0.75214f },
        { 4, 4000, 1.0f, 1.0f, 0.07469f },
        { 4, 5000, 1.0f, 1.0f, 0.0f },
        { 4, 2000, 0.5f, 1.0f, 0.30118f },
        { 4, 2000, 1.0f, 0.3f, 0.62463f },
        { 5, 2000, 1.0f, 1.0f, 0.0f },
    };
    for (const Case& k : cases) {
        r->SetLook(k.seaState, 0);
        // Condition and crew are written directly and shrink the range rather than the strength.
        // Half condition cuts R from about 2.11 to 1.27 units, which takes the strength at 2000 m
        // from 0.752 to 0.301.
        r->m_fCondition = k.condition;
        r->m_fCrewRating = k.crew;
        EXPECT_NEAR(r->ComputeDetection(boat, k.range * k.range), k.p, 1e-4f) << k.seaState << " " << k.range;
    }
}

// The default arc of 5 degrees reaches 2.5 to either side, so a window aimed 2 degrees off still
// holds the target and one aimed 30 off does not.
TEST_F(SensorTest, AManualRadarSeesOnlyInsideItsWindow)
{
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    own->GetPhysicsObject()->SetOrientation(RVector3(0.0f, 1.0f, 0.0f));
    own->AddSystem(new SPlot(own));
    const float heading = own->GetPhysicsObject()->GetHeading(true);
    // Puts the target 5000 m dead ahead whatever the heading is: x follows its sine and z its
    // cosine.
    SUnit* target
        = Place(UNIT_CAT_SHIP, 2, 4, RVector3(5000 * std::sin(heading), 0, 5000 * std::cos(heading)), 2);
    TestRadar* r = new TestRadar(own);
    own->AddSystem(r);
    r->LoadDefinition(nullptr, "SENSOR1", Definition("AirMaxX = 60\nSurfaceMaxX = 75\n"));
    r->m_fCrewRating = 1.0f;
    // Manual sweep has to be on before a bearing is set, because the bearing is ignored outside
    // it.
    r->SetManualSweep(true);
    struct Case
    {
        float offset;
        bool seen;
    };
    const Case cases[] = { { 30, false }, { 0, true }, { 2, true }, { 180, false } };
    for (const Case& k : cases) {
        // Forgets the contact of the row before, so one found after the update must come from this
        // row's window.
        own->GetPlot()->RemoveContactForUnit(target);
        r->SetManualSweepBearing(heading + k.offset * kDeg);
        r->Update(1.0f);
        SContact* c = own->GetPlot()->FindContactForUnit(target);
        EXPECT_EQ(c != nullptr, k.seen) << k.offset;
        if (c && k.seen) {
            // The report is filed under the type the definition chose: a surface ceiling of 75
            // against 60 makes a surface-search set.
            SContactReport* rep = c->FindReport(own->GetID(), SENSOR_TYPE_RADAR_SURFACE);
            ASSERT_NE(rep, nullptr);
            EXPECT_GT(rep->m_fStrength, 0.5f);
            EXPECT_FLOAT_EQ(rep->m_fRangeError, 0.0f);
        }
    }
}

TEST_F(SensorTest, RadarBlocksComeBackAndDamagedOnesAreRefused)
{
    SSensorRadar source;
    source.LoadDefinition(nullptr, "SENSOR1",
        Definition("AirMaxX = 71\nAirBPV = 30\nSurfaceMaxX = 60\nSurfaceFrequency = 3000\nAirERP = 70\n"));
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(&source, &size);
    SSensorRadar back;
    bool failed = true;
    EXPECT_EQ(LoadBytes(&back, good, &failed), size);
    EXPECT_FALSE(failed);
    // Gains and ceilings come back in steps of 200 / 32767, about 0.006 dB. Ranges and frequencies
    // are checked as full floats instead.
    const float step = 200.0f / 32767.0f;
    for (int c = 0; c < 2; ++c) {
        EXPECT_FLOAT_EQ(back.GetChannelRange(c), source.GetChannelRange(c));
        EXPECT_NEAR(back.GetBPV(c), source.GetBPV(c), step);
        EXPECT_NEAR(back.GetCeiling(c), source.GetCeiling(c), step);
        EXPECT_NEAR(back.GetERP(c), source.GetERP(c), step);
        EXPECT_FLOAT_EQ(back.GetFrequency(c), source.GetFrequency(c));
        EXPECT_NEAR(back.GetFrequencyTerm(c), source.GetFrequencyTerm(c), step);
    }
    EXPECT_FLOAT_EQ(back.m_fSurfaceFrequency, 3000.0f);
    int again = 0;
    EXPECT_EQ(StoreBytes(&back, &again), good);

    // The radar's own part is the last 40 bytes of the block, so its fields are found from the
    // end, whatever lies before.
    const size_t radar = good.size() - 40;
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // 7F 80 00 00 is infinity and C0 00 00 00 is -2. 49 74 24 00 is a perfectly good number,
    // 1000000 m, and is refused because a ceiling of 71 reaches only about 119 km; the range is
    // checked against the ceiling in the same block.
    const Case cases[] = {
        { "radar size word", good.size() - 1, { 0x00 } },
        { "air range not a number", radar, { 0x7F, 0xC0, 0x00, 0x00 } },
        { "negative surface range", radar + 16, { 0xC0, 0x00, 0x00, 0x00 } },
        { "frequency not a number", radar + 6, { 0x7F, 0x80, 0x00, 0x00 } },
        // Farther than the channel's ceiling lets it reach.
        { "air range of 1000 km", radar, { 0x49, 0x74, 0x24, 0x00 } },
        { "air range of 1.25e29 m", radar, { 0x6F, 0xC9, 0xF2, 0xCA } },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SSensorRadar target;
        failed = false;
        EXPECT_EQ(LoadBytes(&target, bad, &failed), -1) << k.what;
        EXPECT_TRUE(failed) << k.what;
    }
    // A ceiling beyond any set's gives the farthest range a sensor has, and
    // the block of such a radar still comes back.
    SSensorRadar far;
    far.LoadDefinition(nullptr, "SENSOR1", Definition("SurfaceMaxX = 400\n"));
    // By the law a ceiling of 400 would reach 2000 m times 10 to the 10th, so the range is held at
    // the maximum. The larger of the two channels is taken, as the air channel keeps its tiny
    // default.
    EXPECT_FLOAT_EQ(std::max(far.GetChannelRange(0), far.GetChannelRange(1)), c_fSensorRangeMax);
    const std::vector<uint8_t> farBytes = StoreBytes(&far, &size);
    // The definition may change the radar's type, and the type is part of the block, so the
    // receiving object is created from the source's current type.
    std::unique_ptr<SSensor> farBack(static_cast<SSensor*>(SSystem::CreateByType(far.GetType())));
    failed = true;
    EXPECT_EQ(LoadBytes(farBack.get(), farBytes, &failed), size);
    EXPECT_FALSE(failed);
}

// Nominal ranges are given in units of 2000 m: an active 2 makes 4000 m and a passive 5 makes
// 10000 m. A submarine's passive set without keys covers 160 degrees to either side, while the
// other sets in the table cover 90.
TEST_F(SensorTest, SonarCoverageAndRangesFollowItsDefinition)
{
    struct Case
    {
        uint32_t platform;
        const char* lines;
        float passive, active, halfWidth;
        bool activeCapable;
    };
    const Case cases[] = {
        { UNIT_CAT_SUBMARINE, "", 6000, 0, 160, false },
        { UNIT_CAT_SUBMARINE, "NominalRangeA = 2\n", 6000, 4000, 90, true },
        { UNIT_CAT_SHIP, "NominalRangeP = 5\n", 10000, 0, 90, false },
    };
    for (const Case& k : cases) {
        SUnit* u = MakeTestUnit(k.platform, 7);
        SSensorSonar* s = new SSensorSonar(u);
        u->AddSystem(s);
        s->LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        EXPECT_EQ(s->GetMode(), 1);
        EXPECT_FLOAT_EQ(s->GetPassiveRange(), k.passive) << k.lines;
        EXPECT_FLOAT_EQ(s->GetActiveRange(), k.active) << k.lines;
        EXPECT_EQ((s->GetFlags() & SENSOR_FLAG_TRANSMITTING) != 0, k.activeCapable) << k.lines;
        EXPECT_NEAR(s->GetCoverageHalfWidth(0), k.halfWidth * kDeg, 1e-5f) << k.lines;
        // Dead astern and within the arc's edge.
        EXPECT_EQ(s->CanSenseBearing(180 * kDeg), k.halfWidth >= 180) << k.lines;
        // Half a degree inside the arc on the left and half a degree outside it on the right: for
        // 90 degrees these are bearings 270.5 and 90.5.
        EXPECT_TRUE(s->CanSenseBearing((360 - k.halfWidth + 0.5f) * kDeg)) << k.lines;
        EXPECT_FALSE(s->CanSenseBearing((k.halfWidth + 0.5f) * kDeg)) << k.lines;
        EXPECT_FLOAT_EQ(s->GetMaxRange(), k.activeCapable ? k.active : k.passive) << k.lines;
        // A set that is switched off cannot ping, so the range falls back from the active to the
        // passive figure.
        s->ClearFlags(SYSTEM_FLAG_ON);
        EXPECT_FLOAT_EQ(s->GetMaxRange(), k.passive) << k.lines;
        // A 240 s sweep, looked after every second.
        EXPECT_NEAR(c_fSensorTwoPi / s->GetSweepRate(), 240.0f, 1e-3f);
        // The sonar is looked after each second although its sweep takes 240 s; a test that waits
        // for a full turn between updates would miss its pings and countdown.
        EXPECT_NEAR(s->GetUpdateInterval(), 1.0f, 1e-6f);
        delete u;
    }
    // A definition's sweep keys win over the sonar's own 240 s sweep, and
    // reading it draws no second time for the first sweep.
    struct Sweep
    {
        const char* lines;
        float period, arcDeg;
    };
    // A rate of 1 turn a minute gives 60 s. A rate of 0 is ignored and leaves the sonar's own 240
    // s, not the plain sensor's 10 s, while the arc beside it is still taken.
    const Sweep sweeps[] = {
        { "", 240.0f, 5.0f },
        { "SweepRate = 1\nSweepArc = 12\n", 60.0f, 12.0f },
        { "SweepRate = 0\nSweepArc = 3\n", 240.0f, 3.0f },
    };
    for (const Sweep& k : sweeps) {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 8);
        TestSonar* t = new TestSonar(u);
        u->AddSystem(t);
        const double firstSweep = t->GetLastSweep();
        // Moves the random sequence on, so that a sweep time drawn again while loading would not
        // happen to match the first.
        for (int i = 0; i < 8; ++i)
            GetRandom();
        t->LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        EXPECT_EQ(t->GetLastSweep(), firstSweep) << k.lines;
        EXPECT_NEAR(c_fSensorTwoPi / t->GetSweepRate(), k.period, 1e-2f) << k.lines;
        EXPECT_NEAR(t->GetSweepArc(), k.arcDeg * kDeg, 1e-5f) << k.lines;
        EXPECT_NEAR(t->GetUpdateInterval(), 1.0f, 1e-6f) << k.lines;
        delete u;
    }
    SSensorSonar s;
    // Coverage number, centre and half width in degrees. The number is kept as a float to share
    // the array and is turned back into an integer for the call.
    const float arcs[][3] = { { 4, 180, 160 }, { 5, 90, 60 }, { 6, 270, 60 }, { 1, 0, 120 } };
    for (const auto& a : arcs) {
        s.SetCoverage((int)a[0]);
        EXPECT_NEAR(s.GetCoverageCentre(0), a[1] * kDeg, 1e-5f) << a[0];
        EXPECT_NEAR(s.GetCoverageHalfWidth(0), a[2] * kDeg, 1e-5f) << a[0];
    }
    // Mode 2 ignores the arcs set just before and covers the full circle, 180 degrees to either
    // side.
    s.Configure(2, 8000, 3000, 45);
    EXPECT_EQ(s.GetMode(), 2);
    EXPECT_NEAR(s.GetCoverageHalfWidth(0), 180 * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(s.GetCountdown(), 45.0f);
    EXPECT_TRUE(s.IsActive());
}

// With the world's detection scale high every chance is a certainty, which
// leaves the base strength by range and what lowers it.
TEST_F(SensorTest, SonarStrengthBySpeedRangeAndDeafening)
{
    // Set on the world, so it holds for both passive and active rows of the table.
    m_world->m_fDetectionScale = 100.0f;
    struct Case
    {
        const char* what;
        const char* lines;
        float ownKnots, targetKnots, rangeFraction, deafenedAgo;
        int seaState;
        float strength;
    };
    // The target ship at 10 knots makes noise 1.5: a passive range of 9000 m;
    // an active set's echo grows by 1.2 for it.
    const Case cases[] = {
        { "close", "", 0, 10, 0.09f, 1000, 1, 0.8f },
        { "near", "", 0, 10, 0.35f, 1000, 1, 0.75f },
        { "in range", "", 0, 10, 1.05f, 1000, 1, 0.5f },
        { "far", "", 0, 10, 1.45f, 1000, 1, 0.25f },
        { "beyond", "", 0, 10, 1.6f, 1000, 1, 0.0f },
        { "listening at 20 knots", "", 20, 10, 0.09f, 1000, 1, 0.0f },
        { "listening at 16 knots", "", 16, 10, 1.05f * 0.3f, 1000, 1, 0.5f },
        { "rough sea", "", 0, 10, 1.05f * 0.7f, 1000, 5, 0.5f },
        { "deafened by a depth charge", "", 0, 10, 1.05f, 60, 1, 0.1f },
        { "deafened out of hearing", "", 0, 10, 1.45f, 60, 1, 0.0f },
        { "active at 25 knots", "NominalRangeA = 2\n", 25, 10, 0.05f, 1000, 1, 0.0f },
        { "active echo of a moving ship", "NominalRangeA = 2\n", 0, 10, 1.45f * 1.2f * 4000.0f / 9000.0f,
            1000, 1, 0.25f },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
        SUnit* target = Place(UNIT_CAT_SHIP, 2, 3, RVector3(0, 0, 100), 2);
        // Speeds are turned from knots into velocity by dividing by 1.8, so 10 knots become about
        // 5.56.
        own->GetPhysicsObject()->SetVelocity(RVector3(0, 0, k.ownKnots / 1.8f));
        target->GetPhysicsObject()->SetVelocity(RVector3(0, 0, k.targetKnots / 1.8f));
        TestSonar* s = new TestSonar(own);
        own->AddSystem(s);
        s->LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        s->m_fCrewRating = 1.0f;
        s->SetSea(k.seaState, 0);
        m_world->SetNow(5000.0);
        // The clock stands at 5000 so that even a deafening 1000 s ago has a positive time.
        s->m_fDeafenedTime = 5000.0f - k.deafenedAgo;
        // The distance that counts is the one passed in; the target stays at 100 m in each row and
        // has only its speed and noise to give.
        const float range = k.rangeFraction * 9000.0f;
        EXPECT_NEAR(s->ComputeDetection(target, range * range, nullptr, false), k.strength, 1e-5f);
        m_world->RemoveUnit(own);
        m_world->RemoveUnit(target);
        delete own;
        delete target;
    }
}

// A nominal 7 is 14000 m, and the ship's noise of 1.5 stretches it to 21000 m. At 63000 m the
// target is far out of direct hearing, so the contact can come only from the zone.
TEST_F(SensorTest, AQuietListenerHearsALoudShipInTheFirstConvergenceZone)
{
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    own->AddSystem(new SPlot(own));
    SUnit* target = Place(UNIT_CAT_SHIP, 2, 3, RVector3(0, 0, 63000), 2);
    target->GetPhysicsObject()->SetVelocity(RVector3(0, 0, 10.0f / 1.8f));
    TestSonar* s = new TestSonar(own);
    own->AddSystem(s);
    s->LoadDefinition(nullptr, "SENSOR1", Definition("NominalRangeP = 7\n"));
    s->SetCoverage(0);
    m_world->SetNow(5000.0);
    EXPECT_NE(s->Detect(target, false, false), nullptr);
    SContact* c = own->GetPlot()->FindContactForUnit(target);
    ASSERT_NE(c, nullptr);
    SContactReport* r = c->FindReport(own->GetID(), SENSOR_TYPE_SONAR_PASSIVE);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->m_fStrength, 0.2f);
    // Passive hearing gives a direction but no distance, so the bit that stands for range in the
    // identification masks must be missing. The bearing error below is 2 degrees in radians.
    EXPECT_EQ(r->m_uFlags & 0x1000u, 0u);
    EXPECT_NEAR(r->m_fBearingError, 0.0349f, 1e-6f);
    // Between the zones, nothing.
    own->GetPlot()->RemoveContactForUnit(target);
    target->GetPhysicsObject()->SetLocalPosition(RVector3(0, 0, 90000));
    target->GetPhysicsObject()->UpdateWorldPosition();
    EXPECT_EQ(s->Detect(target, false, false), nullptr);
}

// A nominal active range of 2 is 4000 m, and the ping carries about twice that: a ship at 7900 m
// hears it and one at 8100 m does not. Ships of the pinging side are not told, but its submarines
// are.
TEST_F(SensorTest, APingReachesTheUnitsThatMayHearIt)
{
    SUnit* escort = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    struct Case
    {
        uint32_t category;
        int side;
        float height, distance;
        bool hears;
    };
    const Case cases[] = {
        { UNIT_CAT_SUBMARINE, 2, -30, 7000, true },
        { UNIT_CAT_SHIP, 2, 0, 7900, true },
        { UNIT_CAT_SHIP, 2, 0, 8100, false },
        { UNIT_CAT_SHIP, 1, 0, 3000, false },
        { UNIT_CAT_SUBMARINE, 1, -30, 3000, true },
    };
    std::vector<ListeningUnit*> listeners;
    int id = 10;
    for (const Case& k : cases) {
        ListeningUnit* u = new ListeningUnit(k.category, id++);
        // The listener is built without the usual helper, so it may lack a body, and it needs one
        // to be given a position.
        if (!u->GetPhysicsObject())
            u->SetPhysicsObject(new SObject(u, "listener"));
        // A sea floor 5000 m down leaves the submarines free water at a depth of 30 m.
        u->GetPhysicsObject()->SetGroundElevation(-5000.0f);
        u->SetSide(k.side);
        u->m_nCrewComplement = u->m_nCrew = 10;
        u->GetPhysicsObject()->SetLocalPosition(RVector3(k.distance, k.height, 0));
        u->GetPhysicsObject()->UpdateWorldPosition();
        m_world->AddUnit(u);
        listeners.push_back(u);
    }
    TestSonar* s = new TestSonar(escort);
    escort->AddSystem(s);
    s->LoadDefinition(nullptr, "SENSOR1", Definition("NominalRangeA = 2\n"));
    m_world->SetNow(100.0);
    s->Update(1.0f);
    EXPECT_FLOAT_EQ(s->GetLastPingTime(), 100.0f);
    for (size_t i = 0; i < listeners.size(); ++i)
        EXPECT_EQ(listeners[i]->m_pPinger == escort, cases[i].hears) << i;
    // The next ping comes 12 s later.
    for (ListeningUnit* u : listeners)
        u->m_pPinger = nullptr;
    // Eleven seconds after the first ping is still too early; the update at 112 is the first that
    // may ping again.
    m_world->SetNow(111.0);
    s->Update(1.0f);
    EXPECT_EQ(listeners[0]->m_pPinger, nullptr);
    m_world->SetNow(112.0);
    s->Update(1.0f);
    EXPECT_EQ(listeners[0]->m_pPinger, escort);
    // The countdown runs with the updates, not with the sweeps.
    s->SetCountdown(45.0f);
    // Three updates a second apart take the countdown from 45 to 42. The last one is at 115, so
    // with an interval of 1 s the next is due at 116 and not at 115.5.
    for (double t = 113.0; t <= 115.0; t += 1.0) {
        m_world->SetNow(t);
        s->Update(1.0f);
    }
    EXPECT_FLOAT_EQ(s->GetCountdown(), 42.0f);
    EXPECT_FALSE(s->IsDue(115.5));
    EXPECT_TRUE(s->IsDue(116.0));
}

TEST_F(SensorTest, SonarBlocksComeBackAndDamagedOnesAreRefused)
{
    // The block holds the monitored unit's id, which is looked up in the world on loading. The
    // unit must therefore stand in the world before the block is read.
    SUnit* monitored = Place(UNIT_CAT_SHIP, 5, 3, RVector3());
    SSensorSonar source;
    source.LoadDefinition(nullptr, "SENSOR1", Definition("NominalRangeP = 4\nNominalRangeA = 1.5\n"));
    source.m_pMonitoringUnit = monitored;
    source.m_fDeafenedTime = 77.0f;
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(&source, &size);
    SSensorSonar back;
    bool failed = true;
    EXPECT_EQ(LoadBytes(&back, good, &failed), size);
    EXPECT_FALSE(failed);
    EXPECT_FLOAT_EQ(back.GetPassiveRange(), 8000.0f);
    EXPECT_FLOAT_EQ(back.GetActiveRange(), 3000.0f);
    EXPECT_EQ(back.GetMode(), 1);
    EXPECT_EQ(back.GetCoverageCount(), 1);
    EXPECT_NEAR(back.GetCoverageHalfWidth(0), 90 * kDeg, 1e-3f);
    EXPECT_EQ(back.m_pMonitoringUnit, monitored);
    EXPECT_FLOAT_EQ(back.m_fDeafenedTime, 77.0f);
    int again = 0;
    EXPECT_EQ(StoreBytes(&back, &again), good);

    // The sonar's own fields: ranges, mode, one arc, monitored unit, time, size.
    const size_t sonar = good.size() - (13 + 4 + 12);
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // The id 99 belongs to no unit here, so a reference that cannot be resolved refuses the block.
    // FF 80 00 00 is minus infinity, and 4B 18 96 80 is 10000000 m, a valid number but beyond what
    // a sonar may have.
    const Case cases[] = {
        { "three coverage arcs", sonar + 12, { 3 } },
        { "monitored unit not in the world", sonar + 17, { 0, 0, 0, 99 } },
        { "deafened time not a number", sonar + 21, { 0x7F, 0xC0, 0, 0 } },
        { "passive range not a number", sonar, { 0xFF, 0x80, 0, 0 } },
        { "active range of 10000 km", sonar + 4, { 0x4B, 0x18, 0x96, 0x80 } },
        { "size word", good.size() - 1, { 0 } },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SSensorSonar target;
        failed = false;
        EXPECT_EQ(LoadBytes(&target, bad, &failed), -1) << k.what;
        EXPECT_TRUE(failed) << k.what;
        // The pointer stays null even where the unit's id was good and the fault lies in the size
        // word behind it.
        EXPECT_EQ(target.m_pMonitoringUnit, nullptr) << k.what;
    }
}

// A ship of the other side with a radar of the given band and figures.
class EmitterTest : public SensorTest
{
protected:
    // The definition passed here replaces the fixture's profile, so a sensor must have finished
    // loading from its own definition before an emitter is made.
    SSensorRadar* Emitter(SUnit* u, const char* lines)
    {
        SSensorRadar* r = new SSensorRadar(u);
        u->AddSystem(r);
        r->LoadDefinition(nullptr, "SENSOR1", Definition(lines));
        return r;
    }
};

// Hearing depends on the band, on the horizon and on power left over after the losses. Unlike the
// radar and sonar calls, ComputeDetection takes a plain distance here, not its square.
TEST_F(EmitterTest, AWarningReceiverHearsRadarsInItsBandByTheOneWayLaw)
{
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    SUnit* target = Place(UNIT_CAT_SHIP, 2, 3, RVector3(0, 0, 1000), 2);
    SSensorESM* esm = new SSensorESM(own);
    own->AddSystem(esm);
    esm->LoadDefinition(nullptr, "SENSOR1", Definition("MinFrequency = 3000\nMaxFrequency = 10000\n"));
    esm->m_fCrewRating = 1.0f;
    struct Band
    {
        const char* radar;
        bool on;
        bool heard;
    };
    // Equal ceilings make these surface-search sets, so the surface frequency decides: with air at
    // 3000 in both of the last rows, 12000 is not heard and 10000 is. The band's upper edge
    // belongs to it, and 10001 falls outside.
    const Band bands[] = {
        { "AirMaxX = 60\nSurfaceMaxX = 60\n", true, true },
        { "AirMaxX = 60\nSurfaceMaxX = 60\n", false, false },
        { "AirMaxX = 60\nSurfaceMaxX = 60\nSurfaceFrequency = 10001\nAirFrequency = 10001\n", true, false },
        { "AirMaxX = 60\nSurfaceMaxX = 60\nAirFrequency = 3000\nSurfaceFrequency = 12000\n", true, false },
        { "AirMaxX = 60\nSurfaceMaxX = 60\nAirFrequency = 3000\nSurfaceFrequency = 10000\n", true, true },
    };
    int id = 10;
    for (const Band& k : bands) {
        SUnit* ship = Place(UNIT_CAT_SHIP, id++, 3, RVector3(0, 0, 1000), 2);
        SSensorRadar* r = Emitter(ship, k.radar);
        if (!k.on)
            r->ClearFlags(SYSTEM_FLAG_ON);
        EXPECT_EQ(esm->ComputeDetection(ship, 1000.0f) > 0.0f, k.heard) << k.radar << k.on;
    }
    // Power 75 dB at 9000: the horizon of two cruisers lies at 47970 m; past
    // it the loss grows by 0.2 dB per 2000 m in the strongest duct.
    Emitter(target, "AirMaxX = 60\nSurfaceMaxX = 60\n");
    struct Case
    {
        float range, condition, crew, p;
    };
    // At 50000 m the target is 2030 m past the horizon and is still heard, more weakly. Half
    // condition brings 0.595 down to 0.039, and a crew of 0.1 hears nothing.
    const Case cases[] = {
        { 20000, 1.0f, 1.0f, 1.0f },
        { 50000, 1.0f, 1.0f, 0.59472f },
        { 50000, 0.5f, 1.0f, 0.03881f },
        { 50000, 1.0f, 0.1f, 0.0f },
        { 80000, 1.0f, 1.0f, 0.0f },
    };
    for (const Case& k : cases) {
        esm->m_fCondition = k.condition;
        esm->m_fCrewRating = k.crew;
        EXPECT_NEAR(esm->ComputeDetection(target, k.range), k.p, 1e-4f) << k.range << " " << k.condition;
    }
}

// Sensitivity follows the generation unless the definition gives its own figure, which then wins.
// A generation out of range, like 9, ends at 40, the same as no key.
TEST_F(EmitterTest, WarningReceiverGenerationsSetSensitivityAndBearings)
{
    struct Case
    {
        const char* lines;
        float sensitivity;
    };
    const Case cases[] = {
        { "", 40 },
        { "Generation = 3\n", 65 },
        { "Generation = 5\n", 85 },
        { "Generation = 2\nSensitivity = 50\n", 50 },
        { "Generation = 9\n", 40 },
    };
    for (const Case& k : cases) {
        SSensorESM esm;
        esm.LoadDefinition(nullptr, "SENSOR1", Definition(k.lines));
        EXPECT_FLOAT_EQ(esm.GetSensitivity(), k.sensitivity) << k.lines;
    }
    // Indexed by generation; 0 and 1 share the coarsest figure, and 5 is the finest at one degree.
    const float degrees[] = { 12.5f, 12.5f, 7.5f, 4.0f, 2.0f, 1.0f };
    for (int g = 0; g < 6; ++g)
        EXPECT_NEAR(SSensorESM::GetBearingAccuracy(g), degrees[g] * kDeg, 1e-6f) << g;

    // A report's bearing is narrowed to the generation's figure, never widened.
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    own->AddSystem(new SPlot(own));
    SUnit* target = Place(UNIT_CAT_SHIP, 2, 3, RVector3(0, 0, 5000), 2);
    Emitter(target, "AirMaxX = 60\nSurfaceMaxX = 60\n");
    SSensorESM* esm = new SSensorESM(own);
    own->AddSystem(esm);
    esm->LoadDefinition(nullptr, "SENSOR1", Definition("Generation = 5\n"));
    m_world->SetNow(1000.0);
    // The last update is put far back, so the receiver is due at 1000 s.
    esm->m_dLastUpdate = 0.0;
    esm->Update(1.0f);
    SContact* c = own->GetPlot()->FindContactForUnit(target);
    ASSERT_NE(c, nullptr);
    SContactReport* r = c->FindReport(own->GetID(), SENSOR_TYPE_ESM);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->m_fBearingError, 1.0f * kDeg, 1e-6f);
    // A receiver cannot measure distance, so the range error is as large as the distance itself
    // and the range bit stays unset.
    EXPECT_NEAR(r->m_fRangeError, 5000.0f, 0.5f);
    EXPECT_EQ(r->m_uFlags & 0x1000u, 0u);
    // Stands in for a better bearing already held in the report; the next update would worsen it
    // to one degree if it simply wrote its own figure.
    r->m_fBearingError = 0.5f * kDeg;
    m_world->SetNow(1100.0);
    esm->Update(1.0f);
    EXPECT_NEAR(r->m_fBearingError, 0.5f * kDeg, 1e-6f);
}

// Half condition still leaves more than half the range: the limit falls between 119 and 121 km of
// the full 200. The target must have transmitted and be of another side; an own aircraft is passed
// over even at 50 km.
TEST_F(SensorTest, ADirectionFinderHearsTransmittersWithinItsEffectiveRange)
{
    struct Case
    {
        float range, condition;
        bool transmitting;
        int side;
        bool heard;
    };
    const Case cases[] = {
        { 119000, 0.5f, true, 2, true },
        { 121000, 0.5f, true, 2, false },
        { 119000, 0.5f, false, 2, false },
        { 50000, 1.0f, true, 1, false },
        { 199000, 1.0f, true, 2, true },
    };
    for (const Case& k : cases) {
        SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
        own->AddSystem(new SPlot(own));
        SUnit* target = Place(UNIT_CAT_AIRCRAFT, 2, 3, RVector3(0, 400, k.range), k.side);
        if (k.transmitting)
            target->SetControlFlags(UNIT_CTRL_TRANSMITTED);
        SSensorRDF* rdf = new SSensorRDF(own);
        own->AddSystem(rdf);
        rdf->LoadDefinition(nullptr, "SENSOR1", Definition(""));
        rdf->m_fCondition = k.condition;
        EXPECT_FLOAT_EQ(rdf->GetMaxRange(), 200000.0f);
        m_world->SetNow(1000.0);
        // Puts the last update 1000 s back, so the finder is due when Update is called.
        rdf->m_dLastUpdate = 0.0;
        rdf->Update(1.0f);
        SContact* c = own->GetPlot()->FindContactForUnit(target);
        EXPECT_EQ(c != nullptr, k.heard) << k.range;
        if (c) {
            SContactReport* r = c->FindReport(own->GetID(), SENSOR_TYPE_RDF);
            ASSERT_NE(r, nullptr);
            EXPECT_FLOAT_EQ(r->m_fStrength, 0.99f);
            EXPECT_FLOAT_EQ(r->m_fBearingError, 0.0f);
            // Narrowed to the distance only: a fresh report's error is 100 km.
            EXPECT_NEAR(
                r->m_fRangeError, std::min(100000.0f, std::sqrt(k.range * k.range + 400.0f * 400.0f)), 1.0f);
        }
        // Both units leave the world before they are deleted, and their ids are used again by the
        // next row.
        m_world->RemoveUnit(own);
        m_world->RemoveUnit(target);
        delete own;
        delete target;
    }
}

TEST_F(SensorTest, ReceiverBlocksComeBackAndDamagedOnesAreRefused)
{
    SSensorESM esm;
    esm.LoadDefinition(nullptr, "SENSOR1",
        Definition("Generation = 4\nMinFrequency = 150\nMaxFrequency = 3500\nNominalRange = 9\n"));
    SSensorRDF rdf;
    rdf.LoadDefinition(nullptr, "SENSOR1", Definition("NominalRange = 150000\n"));
    // own is the length of the receiver's part at the end of the block, and floatAt the place of a
    // float within it.
    struct Case
    {
        SSensor* source;
        SSensor* back;
        SSensor* damaged;
        int own;
        size_t floatAt;
    };
    // Kept outside the table, which holds only pointers, so the restored receiver can still be
    // examined after the loop.
    SSensorESM esmBack, esmBad;
    SSensorRDF rdfBack, rdfBad;
    const Case cases[] = {
        { &esm, &esmBack, &esmBad, 17, 4 },
        { &rdf, &rdfBack, &rdfBad, 8, 0 },
    };
    for (const Case& k : cases) {
        int size = 0;
        const std::vector<uint8_t> good = StoreBytes(k.source, &size);
        bool failed = true;
        EXPECT_EQ(LoadBytes(k.back, good, &failed), size);
        EXPECT_FALSE(failed);
        int again = 0;
        EXPECT_EQ(StoreBytes(k.back, &again), good);
        std::vector<uint8_t> bad = good;
        const size_t at = good.size() - (size_t)k.own + k.floatAt;
        // Two bytes are enough: a float that starts with 7F C0 is a NaN whatever the two bytes
        // after it are.
        bad[at] = 0x7F;
        bad[at + 1] = 0xC0;
        EXPECT_EQ(LoadBytes(k.damaged, bad, &failed), -1) << k.own;
        EXPECT_TRUE(failed) << k.own;
    }
    EXPECT_EQ(esmBack.GetGeneration(), 4);
    // No sensitivity was given, so generation 4 supplied 75. It is stored in steps of 100 / 32767,
    // and the gain in steps of 10 / 32767, hence the tolerances.
    EXPECT_NEAR(esmBack.GetSensitivity(), 75.0f, 100.0f / 32767.0f);
    EXPECT_NEAR(esmBack.GetGain(), 1.0f, 10.0f / 32767.0f);
    EXPECT_FLOAT_EQ(esmBack.GetMinFrequency(), 150.0f);
    EXPECT_FLOAT_EQ(esmBack.GetMaxFrequency(), 3500.0f);
    EXPECT_FLOAT_EQ(rdfBack.GetMaxRange(), 150000.0f);
}

// A boat diving with its decks awash is seen and found at 80% of the range
// of a boat lying surfaced.
TEST_F(SensorTest, ABoatDivingAwashShowsLess)
{
    SUnit* own = Place(UNIT_CAT_SHIP, 1, 3, RVector3());
    SUnit* boat = new SUnit(UNIT_CAT_SUBMARINE, 2, "boat", "boat");
    // Built by hand because the diving state lives in the submarine's own body class, which the
    // usual helper is not asked for.
    SObjectSubmarine* hull = new SObjectSubmarine(boat, "boat");
    boat->SetPhysicsObject(hull);
    hull->SetGroundElevation(-5000.0f);
    boat->SetSide(2);
    boat->m_nCrewComplement = boat->m_nCrew = 10;
    boat->m_nSizeClass = 2;
    m_world->AddUnit(boat);
    hull->SetLocalPosition(RVector3(0, -2.6f, 40000));
    hull->UpdateWorldPosition();
    hull->SetFlags(OBJ_FLAG_SURFACED);
    // Surfaced but ordered down to 20 m: this pair of settings is what makes the boat count as
    // diving awash while not yet submerged.
    hull->m_fHeldDepth = -20.0f;
    ASSERT_TRUE(hull->IsDivingAwash());
    ASSERT_FALSE(hull->IsSubmerged());

    TestRadar* radar = new TestRadar(own);
    own->AddSystem(radar);
    radar->LoadDefinition(nullptr, "SENSOR1", Definition("AirMaxX = 60\nSurfaceMaxX = 70\n"));
    radar->m_fCrewRating = 1.0f;
    radar->SetLook(1, 0);
    const float d2 = 40000.0f * 40000.0f + 2.6f * 2.6f;
    const float awash = radar->ComputeDetection(boat, d2);
    // Only the ordered depth changes, so position and distance are the same in both measurements
    // and the ratio shows the diving alone.
    hull->m_fHeldDepth = 0.0f;
    const float surfaced = radar->ComputeDetection(boat, d2);
    // Both strengths must lie strictly between 0 and 1. At either end the value is clipped and the
    // range can no longer be worked back from it.
    ASSERT_GT(awash, 0.0f);
    ASSERT_LT(surfaced, 1.0f);
    // Strength (R - r) / 0.7R: the range from each, then their ratio.
    const float r = std::sqrt(d2) * 0.0005f;
    EXPECT_NEAR((r / (1.0f - 0.7f * awash)) / (r / (1.0f - 0.7f * surfaced)), 0.8f, 1e-3f);
}
