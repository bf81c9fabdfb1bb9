/*
 * Exercises the AI support tables and the relative bearing helper. The station table is first
 * checked in memory, then against groups that live in a test world, then through a save file whose
 * bytes are altered by hand before being loaded again. The fixture supplies the groups and the
 * file handling, so the tests can compare return values, table fields and raw bytes directly. The
 * rank table needs no world and is driven only by its own inserts and lookups.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AISupport.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class StationTableTest : public kvtest::WorldFixture
{
protected:
    // Member ids run upward from firstUnitId, so (3, 3, 21) gives units 21, 22 and 23. With no
    // members the group is still added to the world and firstUnitId goes unused.
    SUnitGroup* AddGroup(int32_t id, int members, int32_t firstUnitId)
    {
        SUnitGroup* g = new SUnitGroup(0, "group", id, 1, false);
        m_world->AddGroup(g);
        for (int i = 0; i < members; ++i) {
            SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, firstUnitId + i, "ship", 1);
            m_world->AddUnit(u);
            g->AddUnit(u, false);
        }
        return g;
    }
    std::vector<uint8_t> Save(const AIStationTable& table, int* size)
    {
        {
            // The inner block ends the life of f before the folder reads the same file back.
            PFile f(m_folder.Path(), "st.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = table.Save(&f);
        }
        return m_folder.ReadBytes("st.bin");
    }
    int Load(AIStationTable& table, const std::vector<uint8_t>& bytes, bool* failed)
    {
        m_folder.Write("in.bin", bytes);
        PFile f(m_folder.Path(), "in.bin");
        f.Open(FILE_PERM_READ);
        // The scope must exist before Load runs and still be alive when Failed() is asked, since
        // it holds the verdict on the read.
        UStateReadScope scope(&f);
        const int n = table.Load(&f);
        *failed = scope.Failed();
        return n;
    }
    kvtest::ScratchFolder m_folder;
};

// Overwrites four bytes, high byte first, the byte order in which these tests patch a saved block:
// 0x7777 becomes 00 00 77 77. The caller must leave four bytes from the offset on.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

} // namespace

TEST(StationTable, PrepareKeepsALargerTable)
{
    AIStationTable t;
    EXPECT_EQ(-1, t.m_nFormationId);
    EXPECT_EQ(1000.0f, t.m_fSpacing);
    // These lie just outside or below the accepted range; 50 is accepted in the save test. A
    // refusal must leave the table as constructed.
    for (int32_t bad : { 0, 51, -3 }) {
        EXPECT_FALSE(t.Prepare(5, bad)) << bad;
        EXPECT_EQ(-1, t.m_nFormationId);
        EXPECT_EQ(0, t.m_nEntryCount);
        EXPECT_EQ(0u, t.m_uFlags);
    }
    ASSERT_TRUE(t.Prepare(5, 10));
    EXPECT_EQ(10, t.m_nEntryCount);
    EXPECT_TRUE(t.SetEntry(9, 800.0f, 1.5f, 42));
    // Both flags are set so that the second Prepare can show which survives: tracking is dropped
    // together with its group, while reform stays.
    t.m_uFlags |= AIStationTable::STATION_TRACKING | AIStationTable::STATION_REFORM;
    SUnitGroup dummy;
    t.m_pTrackedGroup = &dummy;

    // Asking for 3 entries when 10 exist shrinks nothing. The old entries keep their contents, but
    // the table now belongs to formation 7.
    ASSERT_TRUE(t.Prepare(7, 3));
    EXPECT_EQ(10, t.m_nEntryCount);
    EXPECT_EQ(7, t.m_nFormationId);
    EXPECT_EQ(nullptr, t.m_pTrackedGroup);
    EXPECT_EQ(AIStationTable::STATION_PREPARED | AIStationTable::STATION_REFORM, t.m_uFlags);
    float d = 0, b = 0;
    int32_t unit = 0, formation = 0;
    EXPECT_TRUE(t.GetEntry(9, &d, &b, &unit, &formation));
    EXPECT_EQ(800.0f, d);
    EXPECT_EQ(1.5f, b);
    EXPECT_EQ(42, unit);
    // The formation comes from the table, not the entry: this one was written under formation 5
    // and now reports 7.
    EXPECT_EQ(7, formation);
    EXPECT_FALSE(t.GetEntry(10, &d, &b, &unit, &formation));
    EXPECT_FALSE(t.GetEntry(-1, &d, &b, &unit, &formation));
    EXPECT_FALSE(t.SetEntry(10, 1.0f, 1.0f, 1));
}

TEST(StationTable, StationsAreFoundGivenAndGrown)
{
    AIStationTable t;
    ASSERT_TRUE(t.Prepare(1, 3));
    t.SetEntry(0, 500.0f, 0.5f, 11);
    t.SetEntry(1, 600.0f, 1.0f, 12);
    t.SetEntry(2, 700.0f, 2.0f, 0); // free

    // Values that no entry holds, so a result that was not written shows up.
    float d = 9, b = 9;
    int32_t formation = 9;
    int index = 77;
    EXPECT_TRUE(t.FindEntry(12, &d, &b, &formation, &index));
    EXPECT_EQ(600.0f, d);
    EXPECT_EQ(1, index);
    // A miss zeroes distance, bearing and formation but does not touch the index, so callers must
    // go by the return value and not by the index.
    EXPECT_FALSE(t.FindEntry(13, &d, &b, &formation, &index));
    EXPECT_EQ(0.0f, d);
    EXPECT_EQ(0.0f, b);
    EXPECT_EQ(0, formation);
    EXPECT_EQ(1, index); // left as it was
    EXPECT_EQ(-1, t.IndexOf(13));
    // Only the entry wanted: the other outputs may be null.
    d = 9;
    EXPECT_TRUE(t.FindEntry(12, &d, nullptr, nullptr, nullptr));
    EXPECT_EQ(600.0f, d);
    EXPECT_TRUE(t.FindEntry(12, nullptr, nullptr, &formation, nullptr));
    EXPECT_EQ(1, formation);
    EXPECT_FALSE(t.FindEntry(13, nullptr, nullptr, nullptr, nullptr));

    // A member asking for its station is given the free one, then nothing is left.
    EXPECT_TRUE(t.StationFor(13, &d, &b, &index, &formation));
    EXPECT_EQ(2, index);
    EXPECT_EQ(700.0f, d);
    EXPECT_EQ(1, formation);
    EXPECT_TRUE(t.StationFor(11, &d, &b, &index, &formation));
    EXPECT_EQ(0, index);
    // All three stations are taken now, and asking for one does not grow the table; only the
    // writing calls below do that.
    EXPECT_FALSE(t.StationFor(14, &d, &b, &index, &formation));

    // Writing a station for a new unit grows the full table by four.
    EXPECT_EQ(1, t.SetStationFor(12, 900.0f, 3.0f));
    // Three entries become seven and the new unit gets the first added one, index 3. The distance
    // passed to SetStationFor is the one read back from fDistance2.
    EXPECT_EQ(3, t.SetStationFor(14, 400.0f, 4.0f));
    EXPECT_EQ(7, t.m_nEntryCount);
    EXPECT_EQ(900.0f, t.m_pEntries[1].fDistance2);
    EXPECT_EQ(14, t.m_pEntries[3].nUnitId);
    // Takes the next free entry left by that growth, so the count is still seven afterwards.
    EXPECT_EQ(4, t.SetEntryFor(15, 1.0f, 2.0f, 0.25f, 6));
    const AIStationEntry& e = t.m_pEntries[4];
    EXPECT_EQ(1.0f, e.fDistance);
    EXPECT_EQ(2.0f, e.fDistance2);
    EXPECT_EQ(0.25f, e.fBearing);
    EXPECT_EQ(6, e.nSpare);
    EXPECT_FALSE(t.Grow(0));
    EXPECT_EQ(7, t.m_nEntryCount);
}

TEST_F(StationTableTest, ReserveAndDropMembers)
{
    SUnitGroup* g = AddGroup(3, 3, 21);
    AIStationTable t;
    EXPECT_FALSE(t.ReserveFor(g)); // no entries yet
    EXPECT_FALSE(t.ReserveFor(nullptr));
    SUnitGroup* empty = AddGroup(4, 0, 0);
    ASSERT_TRUE(t.Prepare(21, 2));
    EXPECT_FALSE(t.ReserveFor(empty));
    t.SetEntry(0, 500.0f, 0.0f, 21);

    // One free entry for three members: grown by two. The member that had an
    // entry gets a second one.
    ASSERT_TRUE(t.ReserveFor(g));
    // Two entries, one of them free, against three members: two are missing, so 2 + 2 = 4.
    // Existing entries of members are not counted as theirs.
    EXPECT_EQ(4, t.m_nEntryCount);
    std::vector<int32_t> ids;
    for (int i = 0; i < t.m_nEntryCount; ++i)
        ids.push_back(t.m_pEntries[i].nUnitId);
    EXPECT_EQ((std::vector<int32_t> { 21, 21, 22, 23 }), ids);

    t.DropMembers(g);
    ids.clear();
    for (int i = 0; i < t.m_nEntryCount; ++i)
        ids.push_back(t.m_pEntries[i].nUnitId);
    // Each member gives up only its first entry. Unit 21 held entries 0 and 1, so the one at index
    // 1 remains. A freed entry has unit id 0 and its distance cleared.
    EXPECT_EQ((std::vector<int32_t> { 0, 21, 0, 0 }), ids);
    EXPECT_EQ(0.0f, t.m_pEntries[0].fDistance);
}

TEST_F(StationTableTest, ReferenceArrivalIsReportedOncePerArming)
{
    SUnitGroup* g = AddGroup(3, 0, 0);
    SGeoPosition reference;
    reference.SetLocal(0.0f, 0.0f, 0.0f);
    AIStationTable t;
    t.m_pTrackedGroup = g;
    // Not tracking: arming does nothing.
    t.ArmReference(reference);
    EXPECT_FALSE(t.m_uFlags & AIStationTable::STATION_ARMED);
    t.m_uFlags |= AIStationTable::STATION_TRACKING;

    struct Case
    {
        float away;
        bool reached;
    } cases[] = { { 999.0f, true }, { 1000.0f, false }, { 5000.0f, false }, { 0.0f, true } };
    // The limit is exclusive: 999 counts as arrived, exactly 1000 does not. The table is armed
    // anew for every case because a reported arrival uses the arming up.
    for (const Case& c : cases) {
        SGeoPosition at;
        at.SetLocal(0.0f, 0.0f, c.away);
        g->SetPosition(at, true);
        t.ArmReference(reference);
        EXPECT_EQ(c.reached, t.ReferenceReached()) << c.away;
        EXPECT_FALSE(t.ReferenceReached()) << c.away; // once per arming, or not yet
    }
    t.ArmReference(reference);
    // The last case left the group right on the reference, so only the missing group can make this
    // false.
    t.m_pTrackedGroup = nullptr;
    EXPECT_FALSE(t.ReferenceReached());
}

TEST_F(StationTableTest, SavedTableRoundTripsAndDamageIsRefused)
{
    SUnitGroup* g = AddGroup(8, 0, 0);
    AIStationTable t;
    ASSERT_TRUE(t.Prepare(31, 50));
    for (int i = 0; i < 50; ++i)
        t.SetEntry(i, 100.0f * i, 0.01f * i, i + 1);
    // Grown past the prepared maximum: comes back whole.
    EXPECT_EQ(50, t.SetStationFor(99, 1234.0f, 2.5f));
    EXPECT_EQ(54, t.m_nEntryCount);
    t.m_nFormationKind = 12;
    t.m_fSpacing = 750.0f;
    // Assigned outright, which also drops the prepared flag; the flags expected after loading
    // therefore do not include it.
    t.m_uFlags
        = AIStationTable::STATION_REFORM | AIStationTable::STATION_TRACKING | AIStationTable::STATION_ARMED;
    t.m_pTrackedGroup = g;
    t.m_reference.SetLongitude(-20.5);
    t.m_reference.SetLatitude(48.25);

    int size = 0;
    std::vector<uint8_t> bytes = Save(t, &size);
    // A 32-byte header and 12 bytes for each entry: 32 + 648 = 680. The entry comparison below
    // covers the distance, bearing and unit id.
    EXPECT_EQ(32 + 12 * 54, size);
    ASSERT_EQ((size_t)size, bytes.size());

    AIStationTable back;
    // Starts as true so that a false afterwards must come from the load.
    bool failed = true;
    EXPECT_EQ(size, Load(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(31, back.m_nFormationId);
    EXPECT_EQ(54, back.m_nEntryCount);
    EXPECT_EQ(12, back.m_nFormationKind);
    EXPECT_EQ(750.0f, back.m_fSpacing);
    // The table goes on tracking the group it tracked when saved.
    EXPECT_EQ(t.m_uFlags, back.m_uFlags);
    EXPECT_EQ(g, back.m_pTrackedGroup);
    EXPECT_FLOAT_EQ(-20.5f, (float)back.m_reference.GetLongitude());
    EXPECT_FLOAT_EQ(48.25f, (float)back.m_reference.GetLatitude());
    for (int i = 0; i < 54; ++i) {
        EXPECT_EQ(t.m_pEntries[i].fDistance, back.m_pEntries[i].fDistance) << i;
        EXPECT_EQ(t.m_pEntries[i].fBearing, back.m_pEntries[i].fBearing) << i;
        EXPECT_EQ(t.m_pEntries[i].nUnitId, back.m_pEntries[i].nUnitId) << i;
    }
    // Saved again, it is the same block.
    int again = 0;
    EXPECT_EQ(bytes, Save(back, &again));

    // A tracked group that is gone: the table no longer tracks.
    std::vector<uint8_t> gone = bytes;
    // The word at offset 28 identifies the tracked group, and no group in this world has the id
    // 0x7777.
    PutWord(gone, 28, 0x7777);
    AIStationTable orphan;
    EXPECT_EQ(size, Load(orphan, gone, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(nullptr, orphan.m_pTrackedGroup);
    // Losing the group is not a failed load: only the tracking flag goes, and the armed flag
    // stays.
    EXPECT_EQ(AIStationTable::STATION_REFORM | AIStationTable::STATION_ARMED, orphan.m_uFlags);

    // Damaged blocks: a count the bytes cannot hold, a negative count, a
    // spacing or an entry that is not a number, a cut block.
    const uint32_t nan = 0x7FC00000u;
    // One word to overwrite and a number of bytes to drop from the end, 0 for none. A count of 55
    // would need 692 bytes where the block has 680. 0x7F800000 is infinity, refused like NaN.
    // Offset 32 + 12 * 7 is the first word of entry 7. The last row rewrites the 31 already there,
    // so its cut is the only damage.
    struct Damage
    {
        size_t at;
        uint32_t word;
        size_t cut;
    } damages[] = {
        { 4, 55, 0 },
        { 4, 0xFFFFFFFFu, 0 },
        { 4, 0x7FFFFFFFu, 0 },
        { 8, nan, 0 },
        { 20, 0x7F800000u, 0 },
        { 32 + 12 * 7, nan, 0 },
        { 0, 31, 10 },
    };
    for (const Damage& d : damages) {
        // Each case starts from the intact block, so damage does not add up.
        std::vector<uint8_t> bad = bytes;
        PutWord(bad, d.at, d.word);
        if (d.cut)
            bad.resize(bad.size() - d.cut);
        AIStationTable refused;
        EXPECT_EQ(-1, Load(refused, bad, &failed)) << d.at;
        EXPECT_TRUE(failed) << d.at;
        // A refused load must not leave a partly filled table behind.
        EXPECT_EQ(0, refused.m_nEntryCount) << d.at;
    }
}

// The higher weight comes first, and for equal weights the shorter range. Ids 1 and 3 share 0.5,
// so 3 at range 80 goes ahead of 1 at 100.
TEST(RankTable, OrderedByWeightThenRange)
{
    AIRankTable r;
    r.Insert(1, 0.5f, 100.0f);
    r.Insert(2, 0.9f, 50.0f);
    r.Insert(3, 0.5f, 80.0f);
    EXPECT_EQ(2, r.GetId(0));
    EXPECT_EQ(3, r.GetId(1));
    EXPECT_EQ(1, r.GetId(2));
    // Positions that are empty, negative or past the sixteenth give 0, so 0 cannot serve as a real
    // id.
    EXPECT_EQ(0, r.GetId(3));
    EXPECT_EQ(0, r.GetId(-1));
    EXPECT_EQ(0, r.GetId(16));
    // Equal weight and range: behind the ones already there.
    r.Insert(4, 0.5f, 80.0f);
    EXPECT_EQ(4, r.GetId(2));
    EXPECT_EQ(1, r.GetId(3));

    // Full: a better entry pushes the last out, a worse one changes nothing.
    AIRankTable full;
    for (int i = 0; i < 16; ++i)
        full.Insert(100 + i, 1.0f - 0.05f * i, 10.0f);
    // A byte copy of the full table, whose weights run from 1.0 down to 0.25. The insert at 0.1
    // ranks below them all and must not alter a single byte, even with a shorter range.
    AIRankTable before = full;
    full.Insert(999, 0.1f, 1.0f);
    EXPECT_EQ(0, std::memcmp(&before, &full, sizeof full));
    full.Insert(998, 0.92f, 5.0f);
    // 0.92 falls between 0.95 at index 1 and 0.90 at index 2. Everything from there moves back
    // one, so 115 drops out and 114 becomes the last.
    EXPECT_EQ(998, full.GetId(2));
    EXPECT_EQ(114, full.GetId(15));
}

class RelativeGeometry : public kvtest::WorldFixture
{
};

TEST_F(RelativeGeometry, BearingTakenFromTheHeading)
{
    const SGeoPosition from(-20.0, 50.0, 0.0);
    struct Case
    {
        // Angles are in radians and positions in degrees. The result is the true bearing less the
        // heading, brought into one turn: due north with heading 1.0 gives -1.0, which becomes
        // 5.2832. The heading of 20.0 checks that more than one turn is folded away.
        double lon, lat, heading, bearing;
    } cases[] = {
        { -19.9, 50.0, 0.0, 1.5708 },
        { -19.9, 50.0, 1.0, 0.5708 },
        { -20.0, 50.1, 1.0, 5.2832 },
        { -20.0, 49.9, -1.0, 4.1416 },
        { -20.1, 50.0, 20.0, 4.7124 - 20.0 + 3 * 6.2832 },
    };
    for (const Case& c : cases) {
        const SGeoPosition to(c.lon, c.lat, 0.0);
        // Negative starting values fail the checks below if the call leaves them unwritten.
        double bearing = -1, range = -1;
        RelativeRangeBearing(from, to, c.heading, &bearing, &range);
        EXPECT_NEAR(c.bearing, bearing, 3e-3) << c.lon << " " << c.lat << " " << c.heading;
        EXPECT_GE(bearing, 0.0);
        EXPECT_LT(bearing, 6.2832);
        EXPECT_NEAR(from.GetDistance(to), range, 1.0);
    }
}
