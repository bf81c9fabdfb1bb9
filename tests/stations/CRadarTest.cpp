// ctest-resource-lock: game-data
// The radar station: where an echo falls on the trace, which side of the
// antenna sees it, the noise of the empty trace and the readouts over the
// bundled convoy mission's boat.
#include <gtest/gtest.h>

#include <cmath>

#include "stations/CRadar.h"
#include "support/RoomStations.h"

namespace {

// Checks the radar's trace arithmetic first on bare CRadar objects, whose scale fields are set by
// hand, then the opened station on a boat in a mission. Range becomes a bin, an echo is added at a
// bin, and the beam offset decides whether a target is seen. The range scale is static and shared
// by all CRadar objects, so tests that change it reset it.
constexpr float PI = 3.14159265f;

TEST(RadarTrace, EchoesFallInTheBinOfTheirRangeAndWiden)
{
    CRadar radar(nullptr, nullptr, nullptr);
    radar.m_fSignalHeight = 250.0f;
    radar.m_fHalfWidth = 100.0f;
    CRadar::ResetStatics();
    // Bins follow the square root of range over scale, times the signal height, cut to a whole
    // number. On the short scale 1125 / 4500 is 0.25, its root 0.5, giving bin 125; on the long
    // one 4500 / 15000 gives 136.9, so 136.
    const struct
    {
        bool longRange;
        float range;
        int32_t bin;
    } bins[] = {
        { false, 4500.0f, 250 },
        { false, 1125.0f, 125 },
        { false, 0.0f, 0 },
        { true, 15000.0f, 250 },
        { true, 4500.0f, 136 },
        { false, 15000.0f, 456 },
    };
    for (const auto& b : bins) {
        CRadar::c_bLongRange = b.longRange;
        EXPECT_EQ(b.bin, radar.BinOfRange(b.range)) << b.range;
    }
    CRadar::ResetStatics();
    EXPECT_FALSE(CRadar::c_bLongRange);

    // An echo spreads over three bins, each 0.66 of the one before, and leaves the fourth
    // untouched.
    radar.AddEcho(100, 80.0f);
    EXPECT_FLOAT_EQ(80.0f, radar.GetTrace()[100]);
    EXPECT_FLOAT_EQ(80.0f * 0.66f, radar.GetTrace()[101]);
    EXPECT_FLOAT_EQ(80.0f * 0.66f * 0.66f, radar.GetTrace()[102]);
    EXPECT_FLOAT_EQ(0.0f, radar.GetTrace()[103]);
    radar.AddEcho(100, 80.0f);
    EXPECT_FLOAT_EQ(100.0f, radar.GetTrace()[100]) << "held to the half width";
    // At the top only the bins there are; beyond them nothing.
    radar.AddEcho(255, 50.0f);
    EXPECT_FLOAT_EQ(50.0f, radar.GetTrace()[255]);
    // BinOfRange gave 456 above for a range past the short scale, so AddEcho has to accept bins
    // outside the trace.
    radar.AddEcho(456, 50.0f);
    radar.AddEcho(-1, 50.0f);
}

TEST(RadarTrace, TheManualAntennaSeesBothSidesTheSweepOnlyBehind)
{
    const float beam = CRadar::BEAM_WIDTH;
    // The pairs across zero lie only 0.2 apart once wrapped, inside the beam, while 0.5 is outside
    // it.
    const struct
    {
        float antenna;
        float target;
        bool manual;
        bool seen;
    } cases[] = {
        { 1.0f, 1.2f, true, true },
        { 1.0f, 0.8f, true, true },
        { 0.1f, 2.0f * PI - 0.1f, true, true },
        { 1.0f, 1.5f, true, false },
        { 1.0f, 0.8f, false, true }, // the sweep has passed it
        { 1.0f, 1.2f, false, false }, // still ahead of the sweep
        { 0.1f, 2.0f * PI - 0.1f, false, true },
        { 2.0f * PI - 0.1f, 0.1f, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.seen, CRadar::BeamOffset(c.antenna, c.target, c.manual) < beam)
            << c.antenna << " " << c.target << " " << c.manual;
    EXPECT_NEAR(0.2f, CRadar::BeamOffset(1.0f, 1.2f, true), 1e-5f);
}

TEST(RadarTrace, ANarrowTraceHasNoNoise)
{
    CRadar radar(nullptr, nullptr, nullptr);
    radar.m_fMaxHeight = 256.0f;
    radar.m_fHalfWidth = 9.0f; // a tenth is below one pixel
    radar.BuildTrace();
    for (int32_t i = 0; i < CRadar::TRACE_BINS; ++i)
        ASSERT_EQ(0.0f, radar.GetTrace()[i]) << i;
    radar.m_fHalfWidth = 100.0f;
    // Noise stays below a tenth of the half width, here 10, and fills only bins 0 to 19.
    radar.m_fMaxHeight = 20.0f;
    radar.BuildTrace();
    float most = 0.0f;
    for (int32_t i = 0; i < CRadar::TRACE_BINS; ++i) {
        EXPECT_LT(radar.GetTrace()[i], 10.0f) << i;
        if (i >= 20) {
            EXPECT_EQ(0.0f, radar.GetTrace()[i]) << "only the lines drawn";
        }
        most = std::fmax(most, radar.GetTrace()[i]);
    }
    // Without this, an all-zero trace would satisfy the limits above.
    EXPECT_GT(most, 0.0f);
}

// Resets the static scale before and after each test, so no test inherits another's choice.
class RadarRoom : public kvtest::RoomStationTest
{
protected:
    void SetUp() override
    {
        RoomStationTest::SetUp();
        CRadar::ResetStatics();
    }
    void TearDown() override
    {
        RoomStationTest::TearDown();
        CRadar::ResetStatics();
    }
    // The cast is unchecked: call this only after Open<CRadar>().
    CRadar& Room() { return *static_cast<CRadar*>(m_station); }
};

TEST_F(RadarRoom, TheLayoutScaleIsReadAndDivingClearsTheReadouts)
{
    Open<CRadar>();
    EXPECT_GT(Room().m_fSignalHeight, 0.0f);
    EXPECT_LE(Room().m_fMaxHeight, 256.0f);
    EXPECT_FLOAT_EQ(100.0f, Room().m_fHalfWidth) << "half the signal width";
    m_station->FindControl(11)->SetState(1, false);
    m_station->DoControlActuate(11);
    EXPECT_FLOAT_EQ(15000.0f, Room().GetDisplayRange());
    CloseStation();
    Open<CRadar>();
    EXPECT_EQ(1, m_station->FindControl(11)->GetState()) << "the scale survives the station";

    PlaceAt(0.0f);
    m_station->DoUpdate();
    PlaceAt(40.0f);
    // Nonzero values are planted so that the zeros below must come from the update at depth.
    m_station->FindControl(13)->SetState(1234, false);
    m_station->FindControl(14)->SetState(77, false);
    m_station->DoUpdate();
    EXPECT_EQ(0, m_station->FindControl(13)->GetState());
    EXPECT_EQ(0, m_station->FindControl(14)->GetState());
    EXPECT_EQ(0, Room().m_pFocusAdj->GetState());
}

} // namespace
