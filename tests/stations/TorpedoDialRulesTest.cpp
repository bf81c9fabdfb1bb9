// The rules by which the torpedo director, its side panel and the torpedo
// room turn dial states into orders and values into dial states.
#include <gtest/gtest.h>

#include <cmath>

#include "stations/CTdcShared.h"
#include "stations/CTorpedoLoad.h"
#include "stations/CTorpedoTimers.h"

namespace {

// The angle offset: the station's dial turns 7.5 degrees a degree of
// offset, the panel's 5; both keep the shared input within -24..24 and
// snap their dial to the offset chosen.
TEST(TorpedoDialRules, AngleOffsetFromEitherDial)
{
    const struct
    {
        bool station;
        int32_t state;
        int32_t offset;
        int32_t snapped;
    } cases[] = {
        { true, 180, 24, 180 },
        { true, -180, -24, -180 },
        { true, 176, 23, 173 },
        { true, 0, 0, 0 },
        { true, 4, 1, 8 },
        { true, -4, -1, -7 },
        // The panel floors: a little left of zero is already -1.
        { false, -3, -1, -5 },
        { false, 3, 0, 0 },
        // The panel's dial reaches 36; the shared input stops at 24.
        { false, 180, 24, 120 },
        { false, -180, -24, -120 },
        { false, 125, 24, 120 },
    };
    for (const auto& c : cases) {
        const int32_t offset
            = c.station ? CTdcShared::StationOffset(c.state) : CTdcShared::PanelOffset(c.state);
        EXPECT_EQ(c.offset, offset) << (c.station ? "station " : "panel ") << c.state;
        EXPECT_EQ(c.snapped, CTdcShared::OffsetToDial(offset, c.station ? 7.5f : 5.0f)) << c.state;
    }
}

// Range and speed dials: a negative state is the far half of the turn;
// 321 degrees are 11000 m, 324 degrees 55 kn.
TEST(TorpedoDialRules, RangeAndSpeedFromTheirDials)
{
    EXPECT_NEAR(6853.6f, CTdcShared::DialToRange(-160), 0.1f);
    EXPECT_NEAR(11000.0f, CTdcShared::DialToRange(-39), 0.5f);
    EXPECT_NEAR(0.0f, CTdcShared::DialToRange(0), 1e-4f);
    EXPECT_NEAR(55.0f, CTdcShared::DialToSpeed(-36), 0.01f);
    EXPECT_NEAR(15.28f, CTdcShared::DialToSpeed(90), 0.01f);
    // And back: the dial shows the value it stood for, to the degree.
    EXPECT_EQ(-160,
        CTdcShared::AngleToDial(
            CTdcShared::DialToRange(-160) * CTdcShared::RANGE_SCALE / CTdcShared::RANGE_FULL));
    EXPECT_EQ(90, CTdcShared::AngleToDial(1.5707964f));
    EXPECT_EQ(-90, CTdcShared::AngleToDial(3.0f * 1.5707964f));
    EXPECT_EQ(0, CTdcShared::AngleToDial(std::nanf(""))) << "a value that is no number shows zero";
}

TEST(TorpedoDialRules, AnglesWrapIntoOneTurn)
{
    const float twoPi = 6.2831853f;
    EXPECT_NEAR(0.5f, CTdcShared::WrapTurn(0.5f), 1e-6f);
    EXPECT_NEAR(twoPi - 0.5f, CTdcShared::WrapTurn(-0.5f), 1e-5f);
    EXPECT_NEAR(0.25f, CTdcShared::WrapTurn(twoPi * 3.0f + 0.25f), 1e-4f);
}

// The run timer turns once in 720 s: the hand shows the run time left.
TEST(TorpedoDialRules, RunTimerHandShowsTheTimeLeft)
{
    EXPECT_NEAR(0.7854f, CTorpedoTimers::HandAngle(120.0f, 1000.0f, 1030.0f), 1e-4f);
    EXPECT_NEAR(0.0f, CTorpedoTimers::HandAngle(120.0f, 1000.0f, 1120.0f), 1e-5f);
    EXPECT_LT(CTorpedoTimers::HandAngle(120.0f, 1000.0f, 1031.0f),
        CTorpedoTimers::HandAngle(120.0f, 1000.0f, 1030.0f))
        << "the hand turns back as the torpedo runs";
}

// The torpedo room's depth dial cannot rest between -172 and 0 degrees.
TEST(TorpedoDialRules, DepthDialKeepsOutOfItsDeadBand)
{
    const struct
    {
        int32_t state;
        int32_t held;
    } cases[] = {
        { -1, 0 },
        { -48, 0 },
        { -49, -172 },
        { -171, -172 },
        { -172, -172 },
        { -180, -180 },
        { 0, 0 },
        { 120, 120 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.held, CTorpedoLoad::HoldDepthDial(c.state)) << c.state;
    EXPECT_NEAR(25.0f, CTorpedoLoad::DepthDialToMetres(307), 0.01f);
}

TEST(TorpedoDialRules, RunRangeDialScale)
{
    EXPECT_EQ(331, CTorpedoLoad::RunRangeToDial(12500.0f));
    EXPECT_EQ(79, CTorpedoLoad::RunRangeToDial(3000.0f));
    EXPECT_NEAR(12500.0f, CTorpedoLoad::DialToRunRange(331), 0.01f);
    // Beyond the scale's end the request stops at its end; negative states
    // are the far half of the turn.
    EXPECT_NEAR(12500.0f, CTorpedoLoad::DialToRunRange(-10), 0.01f);
    EXPECT_NEAR(180.0f * 12500.0f / 331.0f, CTorpedoLoad::DialToRunRange(180), 0.01f);
}

// The deck containers' kinds fill four slots in type order; a fifth kind
// is left out (and logged) instead of ending the game.
TEST(TorpedoDialRules, ExternalTypesFillFourSlots)
{
    int32_t types[CTorpedoLoad::EXTERNAL_SLOTS] = {};
    const int32_t some[9] = { 0, 2, 0, 1, 0, 0, 0, 0, 3 };
    ASSERT_EQ(3, CTorpedoLoad::CollectExternalTypes(some, types));
    EXPECT_EQ(1, types[0]);
    EXPECT_EQ(3, types[1]);
    EXPECT_EQ(8, types[2]);
    const int32_t five[9] = { 0, 1, 1, 0, 1, 1, 1, 0, 0 };
    ASSERT_EQ(4, CTorpedoLoad::CollectExternalTypes(five, types));
    EXPECT_EQ(5, types[3]);
}

} // namespace
