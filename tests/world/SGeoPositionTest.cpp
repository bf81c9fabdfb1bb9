#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SGeoPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const double c_dDeg = 3.141592653589793 / 180.0;

// The world origin of every case here: 20 W, 45 N.
class SGeoPositionTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetOrigin(-20.0, 45.0);
        m_world->UpdateOrigin();
    }
};

} // namespace

TEST_F(SGeoPositionTest, LocalCoordinatesShrinkEastWithTheCosineOfTheLatitude)
{
    const SGeoPosition p(-19.99, 45.01, 0.0);
    EXPECT_GT(p.GetX(), 0.0);
    EXPECT_LT(p.GetX(), p.GetZ());
    EXPECT_NEAR(p.GetX() / p.GetZ(), std::cos(45.0 * c_dDeg), 1e-9);
    // Back from the flat frame to the same place.
    SGeoPosition q;
    q.SetLocal((float)p.GetX(), 0.0f, (float)p.GetZ());
    EXPECT_NEAR(q.GetLongitude(), -19.99, 1e-6);
    EXPECT_NEAR(q.GetLatitude(), 45.01, 1e-6);
    // A default position sits at the origin.
    const SGeoPosition o;
    EXPECT_DOUBLE_EQ(o.GetLongitude(), -20.0);
    EXPECT_DOUBLE_EQ(o.GetLatitude(), 45.0);
}

TEST_F(SGeoPositionTest, NearbyPositionsUseTheFlatFrameAndAgreeWithTheSphere)
{
    const SGeoPosition a(-20.0, 45.0, 0.0);
    const SGeoPosition b(-19.99, 45.01, 100.0);
    ASSERT_TRUE(a.IsLocalFrameValid(b));
    double r3 = 0, b3 = 0, r2 = 0, b2 = 0;
    a.GetRangeAndBearing(b, &r3, &b3);
    a.GetRangeAndBearing2D(b, &r2, &b2);
    EXPECT_GT(r3, r2);
    EXPECT_NEAR(r3 * r3, r2 * r2 + 100.0 * 100.0, 1e-3);
    EXPECT_DOUBLE_EQ(b3, b2);
    EXPECT_DOUBLE_EQ(a.GetDistance(b), r3);
    EXPECT_DOUBLE_EQ(a.GetDistance2D(b), r2);
    EXPECT_NEAR(a.GetDistanceSquared(b), r3 * r3, 1e-6);
    EXPECT_NEAR(a.GetDistanceSquared2D(b), r2 * r2, 1e-6);
    double gc = 0;
    a.GreatCircle(false, b, &gc, nullptr);
    EXPECT_NEAR(gc, r2, 1.0);
}

// Great-circle ranges and initial courses of far pairs, and flat bearings that
// come out negative from atan2.
TEST_F(SGeoPositionTest, RangesAndBearingsBetweenPositions)
{
    struct Case
    {
        double lon1, lat1, lon2, lat2;
        bool flat;
        double range; // metres, negative: not checked
        double bearingDeg;
    };
    const Case cases[] = {
        { -20.0, 45.0, -10.0, 50.0, false, 943395.0, 49.879 },
        { -10.0, 50.0, -20.0, 45.0, false, 943395.0, 237.268 },
        { -20.0, 45.0, -20.2, 44.9, true, -1.0, 234.736 },
    };
    for (const Case& c : cases) {
        const SGeoPosition a(c.lon1, c.lat1, 0.0), b(c.lon2, c.lat2, 0.0);
        EXPECT_EQ(a.IsLocalFrameValid(b), c.flat) << c.lon1 << " " << c.lat1;
        double r = 0, brg = 0;
        a.GetRangeAndBearing(b, &r, &brg);
        if (c.range > 0) {
            EXPECT_NEAR(r, c.range, 1.0) << c.lon1 << " " << c.lat1;
        }
        EXPECT_NEAR(brg / c_dDeg, c.bearingDeg, 0.001) << c.lon1 << " " << c.lat1;
        EXPECT_NEAR(a.GetBearing(b), brg, 1e-12);
        double d2 = 0, b2 = 0;
        a.GetDistanceSquaredAndBearing2D(b, &d2, &b2);
        EXPECT_NEAR(b2, brg, 1e-12);
        EXPECT_NEAR(std::sqrt(d2), a.GetDistance2D(b), 1e-6);
    }
}

TEST_F(SGeoPositionTest, FarOrPolarPairsNeverUseTheFlatFrame)
{
    // Ten degrees of longitude apart near the origin's latitude band: both
    // must lie within half a degree of it for the flat frame to serve.
    EXPECT_TRUE(SGeoPosition(-20.0, 45.2, 0).IsLocalFrameValid(SGeoPosition(-10.0, 44.8, 0)));
    EXPECT_FALSE(SGeoPosition(-20.0, 45.2, 0).IsLocalFrameValid(SGeoPosition(-10.0, 45.6, 0)));
    // At 81 degrees even two coincident positions go on the sphere, and
    // their range is 0 with a plain north bearing instead of a 0/0 course.
    const SGeoPosition p(-20.0, 81.0, 0.0);
    EXPECT_FALSE(p.IsLocalFrameValid(p));
    double r = -1, b = -1;
    p.GetRangeAndBearing(p, &r, &b);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(b, 0.0);
    p.GreatCircle(true, p, &r, &b);
    EXPECT_EQ(b, 0.0);
}

// The latitudes' sines and cosines are remembered between measurements: a
// range taken again after many others, among them latitudes a hair apart,
// is the one the spherical formula gives, to the last bit.
TEST_F(SGeoPositionTest, AGreatCircleMeasuredAgainAfterOthersIsTheSame)
{
    const SGeoPosition a(-20.0, 45.0, 0.0), b(-5.0, 52.5, 0.0);
    const auto formula = [](const SGeoPosition& p, const SGeoPosition& q) {
        const double deg = 0.017453292519943295;
        const double p1 = p.GetLatitude() * deg, p2 = q.GetLatitude() * deg;
        const double dl = q.GetLongitude() * deg - p.GetLongitude() * deg;
        const double c = std::cos(p2) * std::cos(dl) * std::cos(p1) + std::sin(p2) * std::sin(p1);
        return std::acos(std::max(-1.0, std::min(1.0, c))) * GEO_EARTH_RADIUS;
    };
    double first = 0, bearing = 0;
    a.GreatCircle(true, b, &first, &bearing);
    EXPECT_EQ(first, formula(a, b));
    for (int i = 0; i < 5000; ++i) {
        const SGeoPosition p(-30.0 + i * 0.01, std::nextafter(45.0, 90.0) + i * 1e-7, 0.0);
        double r = 0;
        p.GreatCircle(false, b, &r, nullptr);
        ASSERT_EQ(r, formula(p, b)) << i;
    }
    double again = 0, bearingAgain = 0;
    a.GreatCircle(true, b, &again, &bearingAgain);
    EXPECT_EQ(again, first);
    EXPECT_EQ(bearingAgain, bearing);
}

TEST_F(SGeoPositionTest, OffsetMovesAlongTheGreatCircle)
{
    SGeoPosition p(-20.0, 45.0, -30.0);
    const SGeoPosition start = p;
    p.Offset(3.141592653589793 / 4.0, 10000.0);
    EXPECT_NEAR(p.GetLongitude(), -19.910934, 1e-6);
    EXPECT_NEAR(p.GetLatitude(), 45.062876, 1e-6);
    EXPECT_EQ(p.GetHeight(), -30.0);
    // The local values follow the new longitude and latitude.
    EXPECT_DOUBLE_EQ(p.GetX(), SGeoPosition::LongitudeToX(p.GetLongitude()));
    EXPECT_DOUBLE_EQ(p.GetZ(), SGeoPosition::LatitudeToZ(p.GetLatitude()));
    double back = 0;
    start.GreatCircle(false, p, &back, nullptr);
    EXPECT_NEAR(back, 10000.0, 0.001);

    // Across the date line either way the longitude stays within -180..180.
    SGeoPosition west(-179.99, 0.0, 0.0), east(179.99, 0.0, 0.0);
    west.Offset(3.0 * 3.141592653589793 / 2.0, 5000.0);
    east.Offset(3.141592653589793 / 2.0, 5000.0);
    EXPECT_GT(west.GetLongitude(), 179.9);
    EXPECT_LE(west.GetLongitude(), 180.0);
    EXPECT_LT(east.GetLongitude(), -179.9);
    EXPECT_GE(east.GetLongitude(), -180.0);

    // Straight north to the pole the longitude stays as it was.
    SGeoPosition polar(-20.0, 89.99, 0.0);
    polar.Offset(0.0, 0.01 * c_dDeg * GEO_EARTH_RADIUS);
    EXPECT_NEAR(polar.GetLatitude(), 90.0, 1e-9);
    EXPECT_NEAR(polar.GetLongitude(), -20.0, 1e-9);
}

TEST_F(SGeoPositionTest, LatitudesFoldBackOverThePoles)
{
    EXPECT_NEAR(SGeoPosition::ZToLatitude(SGeoPosition::LatitudeToZ(92.0)), 88.0, 1e-9);
    EXPECT_NEAR(SGeoPosition::ZToLatitude(SGeoPosition::LatitudeToZ(-95.0)), -85.0, 1e-9);
    // A flat position past the pole turns half round the globe, and its
    // local values are those of the folded position.
    SGeoPosition p;
    p.SetLocal((float)SGeoPosition::LongitudeToX(-20.0), 0.0f, (float)SGeoPosition::LatitudeToZ(91.0));
    EXPECT_NEAR(p.GetLatitude(), 89.0, 1e-4);
    EXPECT_NEAR(p.GetLongitude(), 160.0, 1e-4);
    EXPECT_DOUBLE_EQ(p.GetZ(), SGeoPosition::LatitudeToZ(p.GetLatitude()));
    EXPECT_DOUBLE_EQ(p.GetX(), SGeoPosition::LongitudeToX(p.GetLongitude()));
    // Past both poles (only a damaged record puts a position there): the
    // meridian turns once per pole crossed, and the folded position stays
    // where it is when it is put down again.
    struct Case
    {
        double latitude;
        double folded, longitude;
    };
    const Case cases[] = {
        { 275.0, -85.0, -20.0 }, { -275.0, 85.0, -20.0 }, { 455.0, 85.0, 160.0 },
        { 1.0e30, 0.0, 0.0 }, // somewhere: only that it stays there
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.latitude);
        SGeoPosition q;
        q.SetLocal(
            (float)SGeoPosition::LongitudeToX(-20.0), 0.0f, (float)SGeoPosition::LatitudeToZ(k.latitude));
        EXPECT_GE(q.GetLatitude(), -90.0);
        EXPECT_LE(q.GetLatitude(), 90.0);
        if (k.latitude < 1000.0) {
            EXPECT_NEAR(q.GetLatitude(), k.folded, 1e-3);
            EXPECT_NEAR(q.GetLongitude(), k.longitude, 1e-3);
        }
        SGeoPosition again;
        again.SetLocal((float)q.GetX(), 0.0f, (float)q.GetZ());
        EXPECT_NEAR(again.GetLatitude(), q.GetLatitude(), 1e-3);
        EXPECT_NEAR(again.GetLongitude(), q.GetLongitude(), 1e-3);
    }
}

TEST_F(SGeoPositionTest, CopiesCompareByGeographicFieldsOnly)
{
    SGeoPosition a(-20.0, 45.0, 5.0);
    SGeoPosition b = a;
    EXPECT_TRUE(a == b);
    b.m_dX += 1.0;
    EXPECT_TRUE(a == b);
    b.SetHeight(6.0);
    EXPECT_TRUE(a != b);
    const SGeoPosition& same = b;
    b = same;
    EXPECT_EQ(b.GetHeight(), 6.0);
    // After the origin moves, the owner's refresh moves only x and z.
    m_world->SetOrigin(-19.0, 45.0);
    m_world->UpdateOrigin();
    const double oldX = a.GetX();
    a.UpdateLocal();
    EXPECT_EQ(a.GetLongitude(), -20.0);
    EXPECT_LT(a.GetX(), oldX);
}

TEST_F(SGeoPositionTest, SaveWritesThreeBigEndianDoublesAndLoadRederivesTheLocalFrame)
{
    kvtest::ScratchFolder folder;
    {
        PFile f(folder.Path(), "pos.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        EXPECT_EQ(SGeoPosition(-20.0, 45.0, -50.0).Save(f), 24);
        f.Close();
    }
    const std::vector<uint8_t> expected = {
        0xC0, 0x34, 0, 0, 0, 0, 0, 0, //
        0x40, 0x46, 0x80, 0, 0, 0, 0, 0, //
        0xC0, 0x49, 0, 0, 0, 0, 0, 0, //
    };
    EXPECT_EQ(folder.ReadBytes("pos.bin"), expected);

    m_world->SetOrigin(-21.0, 46.0);
    m_world->UpdateOrigin();
    {
        PFile f(folder.Path(), "pos.bin");
        f.Open(FILE_PERM_READ);
        SGeoPosition back;
        EXPECT_EQ(back.Load(f), 24);
        EXPECT_EQ(back, SGeoPosition(-20.0, 45.0, -50.0));
        EXPECT_DOUBLE_EQ(back.GetX(), SGeoPosition::LongitudeToX(-20.0));
        EXPECT_DOUBLE_EQ(back.GetZ(), SGeoPosition::LatitudeToZ(45.0));
    }
    // A short file still counts 24 and reads zeros where bytes are missing.
    folder.Write("short.bin", std::vector<uint8_t>(expected.begin(), expected.begin() + 10));
    {
        PFile f(folder.Path(), "short.bin");
        f.Open(FILE_PERM_READ);
        SGeoPosition back(1.0, 2.0, 3.0);
        EXPECT_EQ(back.Load(f), 24);
        EXPECT_EQ(back.GetLongitude(), -20.0);
        EXPECT_EQ(back.GetHeight(), 0.0);
    }
}

TEST_F(SGeoPositionTest, ANonFiniteSavedPositionDamagesTheStreamAndStaysFinite)
{
    kvtest::ScratchFolder folder;
    std::vector<uint8_t> bytes(24, 0);
    bytes[0] = 0x7F; // longitude: NaN
    bytes[1] = 0xF8;
    folder.Write("nan.bin", bytes);
    PFile f(folder.Path(), "nan.bin");
    f.Open(FILE_PERM_READ);
    UStateReadScope scope(&f);
    SGeoPosition back(1.0, 2.0, 3.0);
    EXPECT_EQ(back.Load(f), 24);
    EXPECT_TRUE(scope.Failed());
    EXPECT_TRUE(std::isfinite(back.GetLongitude()));
    EXPECT_TRUE(std::isfinite(back.GetX()));
    // The fault was logged; the log is closed here rather than by the static
    // teardown at exit, which runs after the port's table of open files.
    CloseLog();
}

// The bound that spares the trigonometry for contacts well clear never claims
// a pair is farther than it measures: over pairs at every distance from a few
// metres to half the globe, on the flat frame and on the sphere, across the
// date line and near the poles, a "surely farther" always measures farther,
// and plainly distant pairs are recognised as such.
TEST_F(SGeoPositionTest, APairSurelyFartherThanARangeMeasuresFarther)
{
    struct Case
    {
        double lon, lat;
    };
    const Case from[] = { { -20.0, 45.0 }, { 179.9995, 10.0 }, { -179.9999, -30.0 }, { 60.0, 79.9 },
        { -20.0, 89.999 }, { 0.0, -89.9999 }, { 100.0, 0.0 } };
    int sure = 0, pairs = 0;
    for (const Case& f : from) {
        const SGeoPosition a(f.lon, f.lat, 0.0);
        for (double range : { 100.0, 500.0, 20000.0 })
            for (int i = 0; i < 400; ++i) {
                // Bearings all round and distances from a tenth of the range
                // to ten times it, with a few far beyond.
                SGeoPosition b = a;
                const double d
                    = i < 380 ? range * std::pow(10.0, -1.0 + 2.0 * (i % 95) / 94.0) : 1.0e6 * (i - 379);
                b.Offset(0.37 * i, d);
                b.SetHeight(i % 3 == 0 ? 300.0 : 0.0);
                ++pairs;
                if (!a.IsSurelyFartherThan2D(b, range))
                    continue;
                ++sure;
                ASSERT_GT((float)a.GetDistance2D(b), (float)range)
                    << f.lon << "," << f.lat << " to " << b.GetLongitude() << "," << b.GetLatitude();
            }
    }
    EXPECT_GT(sure, pairs / 3) << "most pairs past the range are known to be";

    const struct
    {
        SGeoPosition a, b;
        double range;
        bool sure;
    } table[] = {
        // The flat frame, 1 km apart: past 500 m, not past 2 km.
        { SGeoPosition(-20.0, 45.0, 0.0), SGeoPosition(-20.0, 45.009, 0.0), 500.0, true },
        { SGeoPosition(-20.0, 45.0, 0.0), SGeoPosition(-20.0, 45.009, 0.0), 2000.0, false },
        // Two battles a few degrees apart, on the sphere.
        { SGeoPosition(-20.0, 50.0, 0.0), SGeoPosition(-14.0, 50.0, 0.0), 100.0, true },
        // Across the date line a few hundred metres: the longitudes differ
        // by a whole turn less a hair, and the bound must not be fooled.
        { SGeoPosition(179.999, 50.0, 0.0), SGeoPosition(-179.999, 50.0, 0.0), 500.0, false },
        // Close together by the pole, where the meridians meet.
        { SGeoPosition(0.0, 89.9999, 0.0), SGeoPosition(180.0, 89.9999, 0.0), 100.0, false },
        // A position from a damaged record never counts as clear.
        { SGeoPosition(-20.0, 45.0, 0.0), SGeoPosition(std::nan(""), 45.0, 0.0), 100.0, false },
    };
    for (const auto& c : table) {
        EXPECT_EQ(c.a.IsSurelyFartherThan2D(c.b, c.range), c.sure)
            << c.b.GetLongitude() << "," << c.b.GetLatitude() << " past " << c.range;
        if (c.sure) {
            EXPECT_GT(c.a.GetDistance2D(c.b), c.range);
        }
    }
}
