// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sim/app/CKV2Sim.h"
#include "stations/CExternal.h"
#include "support/LookoutFixture.h"
#include "support/StateBlockFiles.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SWorldEvent.h"

namespace {

// Opens the outside view over a world whose clock stands at 100 seconds, with helpers that put
// ships and torpedoes where the view looks for units to follow.
class ExternalTest : public kvtest::LookoutFixture
{
protected:
    void SetUp() override
    {
        LookoutFixture::SetUp();
        CExternal::ResetStatics();
        m_world.SetNow(100.0);
    }
    void TearDown() override
    {
        if (m_pStation != nullptr)
            Close(m_pStation);
        // The camera's heading, elevation and distance are static, and g_bFullCameraElevation is a
        // global that one test switches on. Both are put back so that no later test inherits them.
        CExternal::ResetStatics();
        g_bFullCameraElevation = false;
        LookoutFixture::TearDown();
    }
    CExternal& OpenExternal()
    {
        m_pStation = new CExternal(nullptr, &m_viewport, &m_camera);
        return Open(m_pStation);
    }
    // A ship the boat sees, its type known.
    SUnit* SeenShip(int32_t id, uint32_t category = UNIT_CAT_SHIP)
    {
        SUnit* ship = MakeTestUnit(category, id, "steamer");
        m_world.AddUnit(ship);
        SContact* contact = m_pPlayer->GetPlot()->AddContact(ship);
        // Both flags are needed. A contact in sight whose type is not known is passed over when
        // the view steps through the ships.
        contact->m_uFlags |= CONTACT_VISUAL | CONTACT_TYPE_KNOWN;
        // Matches the clock set in SetUp, so the sighting is current.
        contact->m_fLastVisual = 100.0f;
        return ship;
    }
    SUnit* RunningTorpedo(int32_t id)
    {
        SUnit* torpedo = MakeTestUnit(UNIT_CAT_ORDNANCE, id, "G7e");
        m_world.AddUnit(torpedo);
        // Takes the next slot in the boat's tracks and raises the count in the same statement, so
        // the two stay in step.
        CSubControl::STorpTrack& track = g_pSubControl->m_aTracks[g_pSubControl->m_nTracks++];
        track.pTorpedo = torpedo;
        return torpedo;
    }
    void SetDepth(SUnit* unit, double depth)
    {
        SObject* body = unit->GetPhysicsObject();
        // Depth counts downwards and height upwards, hence the sign.
        body->SetHeight(static_cast<float>(-depth));
        body->ClearFlags(OBJ_FLAG_SURFACED);
    }
    CExternal* m_pStation = nullptr;
};

TEST(ExternalCycle, TheNextAndPreviousEntriesWrapAndAStrangerGivesTheFirst)
{
    SUnit a(UNIT_CAT_SHIP, 1, "a", "a"), b(UNIT_CAT_SHIP, 2, "b", "b"), c(UNIT_CAT_SHIP, 3, "c", "c");
    const std::vector<SUnit*> list { &a, &b, &c };
    struct Case
    {
        SUnit* current;
        int32_t direction;
        SUnit* expected;
    } const cases[] = {
        { &a, 1, &b },
        { &c, 1, &a },
        { &a, -1, &c },
        { &b, 0, &b },
        { nullptr, 1, &a },
    };
    for (const Case& k : cases)
        EXPECT_EQ(CExternal::Cycle(list, k.current, k.direction), k.expected) << k.direction;
    // An empty list has no first entry to fall back on, so the result is null even though a
    // current unit is given.
    EXPECT_EQ(CExternal::Cycle({}, &a, 1), nullptr);
}

TEST_F(ExternalTest, WithNoShipsInSightTheCameraStaysOnTheBoat)
{
    CExternal& view = OpenExternal();
    EXPECT_EQ(view.m_pFollowUnit, m_pPlayer);
    EXPECT_EQ(view.m_nViewMode, STATION_VIEW_ORBIT);
    // Key 52 steps to the next unit and 51 to the previous one. With the boat alone in the list
    // both come back to it, and the keys still count as handled.
    for (uint32_t key : { 52u, 51u })
        EXPECT_TRUE(view.DoKeyDown(key, false, false));
    view.DoKeyDown(52, false, true); // no torpedo running either
    EXPECT_EQ(view.m_pFollowUnit, m_pPlayer);
    EXPECT_FLOAT_EQ(view.m_fDistance, 75.0f);
}

TEST_F(ExternalTest, TheShipsInSightAreVisitedInPlotOrderThenTheBoat)
{
    SUnit* first = SeenShip(2);
    SUnit* unknown = MakeTestUnit(UNIT_CAT_SHIP, 3, "unknown");
    m_world.AddUnit(unknown);
    m_pPlayer->GetPlot()->AddContact(unknown)->m_uFlags |= CONTACT_VISUAL; // type not known
    SUnit* boat = SeenShip(4, UNIT_CAT_SUBMARINE);
    CExternal& view = OpenExternal();
    // The view starts on the player's boat, which stands last, so the first step wraps to the
    // first ship. Here "boat" is another submarine seen by the player, and the unit of unknown
    // type never appears.
    const SUnit* expected[] = { first, boat, m_pPlayer, first };
    for (const SUnit* want : expected) {
        view.DoKeyDown(52, false, false);
        EXPECT_EQ(view.m_pFollowUnit, want);
        EXPECT_EQ(view.m_pViewUnit, want);
    }
    // These are the distance limits while a ship or boat is followed; a torpedo has closer ones.
    EXPECT_FLOAT_EQ(view.m_fDistanceMin, 50.0f);
    EXPECT_FLOAT_EQ(view.m_fDistanceMax, 200.0f);
    view.DoKeyDown(51, false, false);
    EXPECT_EQ(view.m_pFollowUnit, m_pPlayer) << "the previous from the first is the last";
}

TEST_F(ExternalTest, UnderWaterTheCameraStaysFiveMetresBelowTheSurface)
{
    struct Case
    {
        double depth;
        bool full;
        // Heights are measured from the boat, so the ceiling is the depth less 5, but never above
        // 40. At 20 deep that is 15, and at 100 deep the 95 is cut to 40. The full elevation flag
        // leaves only the fixed limit of 40.
        float ceiling;
    } const cases[] = {
        { 20.0, false, 15.0f },
        { 100.0, false, 40.0f },
        { 20.0, true, 40.0f },
    };
    for (const Case& c : cases) {
        SetDepth(m_pPlayer, c.depth);
        g_bFullCameraElevation = c.full;
        CExternal& view = OpenExternal();
        // A start at 38 lies above the ceiling of 15 but below 40, so the first case has to pull
        // the camera down.
        view.m_fHeight = 38.0f;
        Frame(view, 0.1f);
        EXPECT_FLOAT_EQ(view.m_fHeightMax, c.ceiling) << c.depth << " " << c.full;
        EXPECT_LE(view.m_fHeight, c.ceiling) << c.depth;
        EXPECT_FLOAT_EQ(view.m_fHeightMin, -40.0f);
        EXPECT_FLOAT_EQ(m_camera.m_fNear, 1.0f);
        // Each case opens a station of its own, so the old one has to go before the pointer is
        // overwritten.
        Close(m_pStation);
    }
}

TEST_F(ExternalTest, ATorpedoThatHitsHandsTheCameraToItsTargetOrBackToTheBoat)
{
    SUnit* steamer = SeenShip(2);
    SUnit* torpedo = RunningTorpedo(7);
    CExternal& view = OpenExternal();
    // Starts well above the torpedo's viewing height, so that the drop to -5 is plain to see.
    view.m_fHeight = 30.0f;
    view.DoKeyDown(52, false, true);
    ASSERT_EQ(view.m_pFollowUnit, torpedo);
    EXPECT_FLOAT_EQ(view.m_fHeight, -5.0f) << "lowered to watch it run";
    EXPECT_FLOAT_EQ(view.m_fDistance, 40.0f);
    EXPECT_FLOAT_EQ(view.m_fDistanceMin, 40.0f);
    EXPECT_FLOAT_EQ(view.m_fDistanceMax, 140.0f);
    Frame(view, 0.1f);
    EXPECT_TRUE(view.m_bFollowingTorpedo);

    SWorldEvent hit;
    hit.m_nKind = WORLD_EVENT_UNIT_HIT;
    // In a hit the subject is the unit struck and the other party is the torpedo. The camera goes
    // from the followed torpedo to the subject.
    hit.m_pSubject = steamer;
    hit.m_pOther = torpedo;
    view.OnSimEvent(&hit);
    EXPECT_EQ(view.m_pFollowUnit, steamer);

    // The hit does not take the torpedo out of the boat's tracks, so it can be chosen again for
    // the second half.
    view.DoKeyDown(52, false, true);
    ASSERT_EQ(view.m_pFollowUnit, torpedo);
    SWorldEvent gone;
    gone.m_nKind = WORLD_EVENT_UNIT_DESTROYED;
    // Here the torpedo is itself the subject and no target is named, so the camera returns to the
    // player's boat.
    gone.m_pSubject = torpedo;
    view.OnSimEvent(&gone);
    EXPECT_EQ(view.m_pFollowUnit, m_pPlayer);
    // The event alone changes the followed unit; the torpedo flag is checked only after another
    // frame has run.
    Frame(view, 0.1f);
    EXPECT_FALSE(view.m_bFollowingTorpedo);
    // Back on the boat the distance limits the torpedo left stay.
    EXPECT_FLOAT_EQ(view.m_fDistanceMin, 40.0f);
}

TEST_F(ExternalTest, CtrlUpBringsTheCameraCloserDownToItsLimit)
{
    CExternal& view = OpenExternal();
    // The third argument is the Ctrl key. With it the up arrow drives the distance at -20, and
    // without it the height at 10, and neither may disturb the other's rate.
    view.DoKeyDown(200, false, true);
    EXPECT_FLOAT_EQ(view.m_fDistanceRate, -20.0f);
    EXPECT_FLOAT_EQ(view.m_fHeightRate, 0.0f);
    view.DoKeyUp(200, false, true);
    EXPECT_FLOAT_EQ(view.m_fDistanceRate, 0.0f);
    view.DoKeyDown(200, false, false);
    EXPECT_FLOAT_EQ(view.m_fHeightRate, 10.0f);
}

std::vector<uint8_t> BigEndian(std::vector<float> values)
{
    std::vector<uint8_t> bytes;
    for (float v : values) {
        uint32_t bits = 0;
        // Copies the bit pattern without converting the value, and the shifts then write the
        // highest byte first: 2.5 is 0x40200000 and becomes 40 20 00 00, whatever the byte order
        // of the machine.
        std::memcpy(&bits, &v, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return bytes;
}

// Wraps the static save and load functions in an object, which is the form the block file helper
// takes.
struct ExternalBlock
{
    int Save(PFile* file) { return CExternal::SaveState(file); }
    int Load(PFile* file) { return CExternal::LoadState(file); }
};

class ExternalBlockTest : public testing::Test
{
protected:
    void TearDown() override { CExternal::ResetStatics(); }
    kvtest::StateBlockFiles m_files;
};

TEST_F(ExternalBlockTest, TheBlockIsTheCameraInBigEndianFloatsKeptWithinItsLimits)
{
    struct Case
    {
        // The order in the block is heading, elevation, distance. The heading is taken as it
        // comes, the elevation is held within -40 to 40 and the distance within 40 to 200, so 500
        // becomes 40 and 1e9 becomes 200.
        std::vector<float> values;
        float heading, elevation, distance;
    } const cases[] = {
        { { 2.5f, -33.0f, 140.0f }, 2.5f, -33.0f, 140.0f },
        { { -1.0f, 500.0f, 1.0f }, -1.0f, 40.0f, 40.0f },
        { { 0.0f, -500.0f, 1e9f }, 0.0f, -40.0f, 200.0f },
    };
    ExternalBlock block;
    for (const Case& c : cases) {
        // Starts as true so that the load has to clear it.
        bool failed = true;
        EXPECT_EQ(m_files.Load(block, BigEndian(c.values), &failed), 12);
        EXPECT_FALSE(failed);
        EXPECT_EQ(CExternal::c_fHeading, c.heading);
        EXPECT_EQ(CExternal::c_fElevation, c.elevation);
        EXPECT_EQ(CExternal::c_fDistance, c.distance);
        int written = 0;
        // What is saved are the values after limiting, not the bytes that were read: three floats
        // of four bytes make 12.
        EXPECT_EQ(m_files.Save(block, &written), BigEndian({ c.heading, c.elevation, c.distance }));
        EXPECT_EQ(written, 12);
    }
}

TEST_F(ExternalBlockTest, AShortBlockOrOneThatIsNotANumberIsRefusedAndChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> values;
        // Bytes taken off the end of the 12: cutting 1 leaves an incomplete last float, and
        // cutting 12 leaves an empty block.
        size_t cut;
        const char* error;
    } const cases[] = {
        { { 1.0f, 20.0f, 100.0f }, 1, "short" },
        { { 1.0f, 20.0f, 100.0f }, 12, "short" },
        { { nan, 20.0f, 100.0f }, 0, "not a number" },
        { { 1.0f, 20.0f, std::numeric_limits<float>::infinity() }, 0, "not a number" },
    };
    ExternalBlock block;
    for (const Case& c : cases) {
        // Each case starts from the defaults that are checked at the end of the loop.
        CExternal::ResetStatics();
        std::vector<uint8_t> bytes = BigEndian(c.values);
        bytes.resize(bytes.size() - c.cut);
        bool failed = false;
        std::string error;
        m_files.Load(block, bytes, &failed, &error);
        EXPECT_TRUE(failed) << c.cut;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The values in the blocks all differ from these defaults. In the last case the heading
        // and elevation are good and only the distance is infinite, so the whole block has to be
        // checked before anything is stored.
        EXPECT_FLOAT_EQ(CExternal::c_fHeading, -1.5707964f);
        EXPECT_FLOAT_EQ(CExternal::c_fElevation, 15.0f);
        EXPECT_FLOAT_EQ(CExternal::c_fDistance, 75.0f);
    }
}

} // namespace
