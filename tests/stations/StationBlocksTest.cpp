// The saved game's view blocks of the look-out stations: what a block holds,
// and what a damaged one does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sim/game/CKV2World.h"
#include "stations/CBridge.h"
#include "stations/CPeriscope.h"
#include "stations/CUZO.h"
#include "support/StateBlockFiles.h"

namespace {

// One station's block and its class-wide view.
struct BlockKind
{
    // The name is more than a label for failures: the refusal test expects the loader's error text
    // to contain it.
    const char* name;
    // Three floats of four bytes make 12, and a flag byte makes 13.
    int32_t size;
    int32_t (*save)(PFile*);
    int32_t (*load)(PFile*);
    void (*reset)();
    // These point at the station class's own static members, so a write through them changes what
    // the next save stores, and a load shows up here at once.
    float* heading;
    float* elevation;
    float* distance;
    bool* flag; // null: the block has no flag byte
};

const BlockKind c_aKinds[] = {
    { "periscope", 13, CPeriscope::SaveState, CPeriscope::LoadState, CPeriscope::ResetStatics,
        &CPeriscope::c_fHeading, &CPeriscope::c_fElevation, &CPeriscope::c_fDistance,
        &CPeriscope::c_bMagnified },
    { "bridge", 13, CBridge::SaveState, CBridge::LoadState, CBridge::ResetStatics, &CBridge::c_fHeading,
        &CBridge::c_fElevation, &CBridge::c_fDistance, &CBridge::c_bBinoculars },
    { "UZO", 12, CUZO::SaveState, CUZO::LoadState, CUZO::ResetStatics, &CUZO::c_fHeading, &CUZO::c_fElevation,
        &CUZO::c_fDistance, nullptr },
};

// Gives the static save and load functions the member form that m_files calls. The kind must be
// set before either is used.
struct Block
{
    const BlockKind* kind;
    int Save(PFile* file) { return kind->save(file); }
    int Load(PFile* file) { return kind->load(file); }
};

// Builds the expected bytes without the stations' own save code. For example, 2.5f has the bits
// 0x40200000 and gives 40 20 00 00. A negative flag adds no byte, which is how the UZO's 12-byte
// block is made.
std::vector<uint8_t> BigEndian(std::vector<float> values, int flag = -1)
{
    std::vector<uint8_t> bytes;
    for (float v : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    if (flag >= 0)
        bytes.push_back(static_cast<uint8_t>(flag));
    return bytes;
}

class StationBlocksTest : public testing::Test
{
protected:
    // The views are static and outlive the fixture, so each test must leave them reset for the
    // next one.
    void TearDown() override
    {
        for (const BlockKind& kind : c_aKinds)
            kind.reset();
    }
    kvtest::StateBlockFiles m_files;
};

TEST_F(StationBlocksTest, ABlockIsTheViewInBigEndianFloatsAndRoundTripsByteForByte)
{
    // The elevation and distance chosen here lie within the limits that loading applies, 10 to 60
    // and 50 to 200; a value outside them would come back changed and the round trip would fail.
    for (const BlockKind& kind : c_aKinds) {
        *kind.heading = 2.5f;
        *kind.elevation = 33.0f;
        *kind.distance = 180.0f;
        if (kind.flag)
            *kind.flag = true;
        Block block { &kind };
        int written = 0;
        const std::vector<uint8_t> bytes = m_files.Save(block, &written);
        EXPECT_EQ(written, kind.size) << kind.name;
        EXPECT_EQ(bytes, BigEndian({ 2.5f, 33.0f, 180.0f }, kind.flag ? 1 : -1)) << kind.name;

        // With the view reset, the values checked below can only come from the bytes. The failed
        // flag starts out true so that the load has to clear it.
        kind.reset();
        bool failed = true;
        EXPECT_EQ(m_files.Load(block, bytes, &failed), kind.size) << kind.name;
        EXPECT_FALSE(failed) << kind.name;
        EXPECT_EQ(*kind.heading, 2.5f) << kind.name;
        EXPECT_EQ(*kind.elevation, 33.0f) << kind.name;
        EXPECT_EQ(*kind.distance, 180.0f) << kind.name;
        if (kind.flag) {
            EXPECT_TRUE(*kind.flag) << kind.name;
        }
        EXPECT_EQ(m_files.Save(block), bytes) << kind.name;
    }
}

TEST_F(StationBlocksTest, AShortBlockOrOneThatIsNotANumberIsRefusedAndChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<float> values;
        size_t cut; // bytes taken off the end
        const char* error;
    } const cases[] = {
        { "short", { 1.0f, 20.0f, 100.0f }, 1, "view block is short" },
        { "empty", { 1.0f, 20.0f, 100.0f }, 100, "view block is short" },
        { "heading", { nan, 20.0f, 100.0f }, 0, "not a number" },
        { "elevation", { 1.0f, -inf, 100.0f }, 0, "not a number" },
        { "distance", { 1.0f, 20.0f, inf }, 0, "not a number" },
    };
    for (const BlockKind& kind : c_aKinds) {
        for (const Case& c : cases) {
            // A reset view has heading 0 and its flag off. In the elevation and distance cases the
            // block's heading is a valid 1.0, so a loader that stored each value as it read it
            // would be caught by the heading check.
            kind.reset();
            std::vector<uint8_t> bytes = BigEndian(c.values, kind.flag ? 1 : -1);
            // A cut of 1 leaves 12 of 13 bytes, or 11 of the UZO's 12; a cut of 100 exceeds either
            // size and leaves an empty block.
            bytes.resize(c.cut >= bytes.size() ? 0 : bytes.size() - c.cut);
            Block block { &kind };
            bool failed = false;
            std::string error;
            m_files.Load(block, bytes, &failed, &error);
            EXPECT_TRUE(failed) << kind.name << " " << c.what;
            EXPECT_NE(error.find(c.error), std::string::npos) << kind.name << " " << c.what << ": " << error;
            EXPECT_NE(error.find(kind.name), std::string::npos) << error;
            EXPECT_EQ(*kind.heading, 0.0f) << kind.name << " " << c.what;
            if (kind.flag) {
                EXPECT_FALSE(*kind.flag) << kind.name << " " << c.what;
            }
        }
    }
}

TEST_F(StationBlocksTest, ElevationAndDistanceAreKeptWithinTheirLimitsAndAnyFlagReadsAsOne)
{
    struct Case
    {
        float elevation, distance;
        int flag;
        float wantElevation, wantDistance;
    } const cases[] = {
        { 500.0f, 1.0f, 7, 60.0f, 50.0f },
        { -3.0f, 1.0e9f, 255, 10.0f, 200.0f },
        { 15.0f, 120.0f, 0, 15.0f, 120.0f },
    };
    // No reset is needed between cases, as each load replaces the elevation, the distance and any
    // flag that are checked.
    for (const BlockKind& kind : c_aKinds) {
        for (const Case& c : cases) {
            Block block { &kind };
            bool failed = true;
            m_files.Load(
                block, BigEndian({ 0.5f, c.elevation, c.distance }, kind.flag ? c.flag : -1), &failed);
            EXPECT_FALSE(failed) << kind.name;
            EXPECT_EQ(*kind.elevation, c.wantElevation) << kind.name << " " << c.elevation;
            EXPECT_EQ(*kind.distance, c.wantDistance) << kind.name << " " << c.distance;
            if (!kind.flag)
                continue;
            EXPECT_EQ(*kind.flag, c.flag != 0) << kind.name;
            const std::vector<uint8_t> again = m_files.Save(block);
            ASSERT_EQ(again.size(), 13u);
            EXPECT_EQ(again[12], c.flag != 0 ? 1 : 0) << "written back as 0 or 1";
        }
    }
}

} // namespace

namespace {

// Puts the world's game part in the same Save and Load form as Block; it holds only a reference,
// so the world must outlive it.
struct GamePart
{
    CKV2World& world;
    int Save(PFile* f) { return world.SaveGamePart(f); }
    int Load(PFile* f) { return world.LoadGamePart(f); }
};

TEST_F(StationBlocksTest, TheGamePartCarriesTheRegisteredBlocksInTheirPlaces)
{
    RegisterStationBlock(STATION_BLOCK_PERISCOPE, CPeriscope::SaveState, CPeriscope::LoadState);
    RegisterStationBlock(STATION_BLOCK_BRIDGE, CBridge::SaveState, CBridge::LoadState);
    CPeriscope::c_fHeading = 1.5f;
    CBridge::c_bBinoculars = true;
    CKV2World world;
    GamePart part { world };
    std::vector<uint8_t> bytes = m_files.Save(part);
    // The title's 128 bytes, the periscope (13), the UZO (12), the external
    // view (12), the bridge (13).
    ASSERT_GT(bytes.size(), 128u + 50u);
    // The offsets add up from the title: the periscope takes 128 to 141, the UZO runs to 153, the
    // external view to 165 and the bridge to 178. The size check above keeps these ranges inside
    // the buffer.
    const std::vector<uint8_t> periscope(bytes.begin() + 128, bytes.begin() + 141);
    // Only the heading was set here; 15 and 120 are the periscope's values after a reset.
    EXPECT_EQ(periscope, BigEndian({ 1.5f, 15.0f, 120.0f }, 0));
    const std::vector<uint8_t> bridge(bytes.begin() + 165, bytes.begin() + 178);
    EXPECT_EQ(bridge, BigEndian({ 0.0f, 15.0f, 50.0f }, 1));

    CPeriscope::ResetStatics();
    CBridge::ResetStatics();
    bool failed = true;
    m_files.Load(part, bytes, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(CPeriscope::c_fHeading, 1.5f);
    EXPECT_TRUE(CBridge::c_bBinoculars);

    // A periscope block that is not a number refuses the whole saved game.
    bytes[128] = 0x7F;
    // The heading 1.5f was stored as 3F C0 00 00, so these two bytes make it 7F C0 00 00, a quiet
    // NaN.
    bytes[129] = 0xC0;
    m_files.Load(part, bytes, &failed);
    EXPECT_TRUE(failed);
    // The registrations are shared beyond this test and TearDown resets only the views, so they
    // are cleared here.
    ResetStationBlocks();
}

} // namespace
