/*
 * Checks an ammunition store: cells of magazines, each with a prototype, whose counts may be tied
 * together in rings of links. Each test starts from a world stocked with prototypes of one number
 * and equal damage points, so expected figures follow from magazine size, count and type alone.
 * Detonation is watched through a ship that records the explosion events sent to it. State blocks
 * go through a scratch folder, are read back as a saved game reads them, and are damaged at chosen
 * byte offsets to see that a refused block leaves the target store as it was.
 */
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "world/SDamageReport.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A ship that keeps the internal explosions reported to it.
class BlastLog : public SUnit
{
public:
    BlastLog()
        : SUnit(UNIT_CAT_SHIP, 1, "ship", "ship")
    {
        SetPhysicsObject(new SObject(this, "ship"));
        GetPhysicsObject()->SetGroundElevation(-5000.0f);
        m_nCrewComplement = m_nCrew = 10;
    }
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override
    {
        // Only the damage figure is copied out, so nothing here depends on the report outliving
        // the call. Other events still take the unit's normal path.
        if (id == EVENT_UNIT_AMMO_EXPLOSION)
            m_aBlasts.push_back(reinterpret_cast<const SDamageReport*>(data)->fDamage);
        else
            SUnit::HandleEvent(sender, id, data);
    }
    std::vector<float> m_aBlasts;
};

class AmmoStoreTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the world the prototypes are added to.
        WorldFixture::SetUp();
        const uint32_t types[] = { 3, 4, 6, 8, 9, 11, 14 };
        for (uint32_t t : types) {
            SProjectile* p = new SProjectile(t, 1);
            p->m_fDamagePoints = 5.0f;
            m_world->AddAmmoProto(p);
        }
    }
    // The key holds the type in its upper 16 bits and the prototype's number, 1 for those of
    // SetUp, in the lower: type 3 gives 0x00030001.
    SProjectile* Proto(uint32_t type) { return m_world->FindAmmoProto((type << 16) + 1); }
    std::vector<uint8_t> StoreBytes(SAmmoStore* s, int* size)
    {
        // The old file goes first, so a second call in the same test cannot read bytes left by the
        // first.
        std::remove(m_folder.File("store.bin").c_str());
        {
            // The inner block ends the PFile's life before the bytes are read back. Store's own
            // return value goes out through size, for comparison with the file's length.
            PFile f(m_folder.Path(), "store.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = s->Store(&f);
        }
        return m_folder.ReadBytes("store.bin");
    }
    int LoadBytes(SAmmoStore* s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        // As a saved game reads it: the game's own reading hears of a fault.
        UStateReadScope game(&f);
        const int n = s->Load(&f);
        // The scope must still be alive when it is asked. Each call overwrites the flag, so check
        // it before the next load.
        m_bGameFailed = game.Failed();
        return n;
    }
    bool m_bGameFailed = false;
    // Four cells, 0 and 3 in one ring.
    void FillRinged(SAmmoStore& s)
    {
        s.AddCell(Proto(3), 10, 10);
        s.AddCell(Proto(4), 10, 0);
        s.AddCell(Proto(6), 1, 4);
        s.AddCell(Proto(4), 5, 10);
        // The links point into this store's own cell array. Both cells start at 10 magazines, as
        // members of a ring share one count, though their magazine sizes differ (10 and 5 rounds).
        s.m_aAmmoStoreCells[0].m_pLink = &s.m_aAmmoStoreCells[3];
        s.m_aAmmoStoreCells[3].m_pLink = &s.m_aAmmoStoreCells[0];
    }
    kvtest::ScratchFolder m_folder;
};

void PutHalf(std::vector<uint8_t>& bytes, size_t at, uint16_t w)
{
    // High byte first, the order of the state block.
    bytes[at] = (uint8_t)(w >> 8);
    bytes[at + 1] = (uint8_t)w;
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t w)
{
    // The shifts run 24, 16, 8, 0, so 0x00630001 is written as 00 63 00 01.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (uint8_t)(w >> (24 - 8 * i));
}

} // namespace

TEST_F(AmmoStoreTest, RingsShareTheirCount)
{
    struct Case
    {
        const char* what;
        int on;
        int op; // 0 decrement, 1 increment, 2 set
        int value;
        int32_t a, b;
    };
    const Case cases[] = {
        { "decrement the first", 0, 0, 0, 9, 9 },
        { "decrement the second", 1, 0, 0, 9, 9 },
        { "increment", 1, 1, 0, 11, 11 },
        { "set below the ring", 0, 2, 4, 10, 10 },
        { "set below, other cell", 1, 2, 4, 10, 10 },
        { "set above the ring", 1, 2, 12, 12, 12 },
    };
    for (const Case& c : cases) {
        // Fresh cells for each case, tied into a ring of two, so that no count carries over.
        // SetCount on a ring can only raise it here: 4 leaves both at 10, while 12 lifts both to
        // 12.
        SAmmoStoreCell cells[2];
        cells[0].m_nCount = cells[1].m_nCount = 10;
        cells[0].m_pLink = &cells[1];
        cells[1].m_pLink = &cells[0];
        SAmmoStoreCell& cell = cells[c.on];
        if (c.op == 0)
            cell.Decrement();
        else if (c.op == 1)
            cell.Increment();
        else
            cell.SetCount(c.value);
        EXPECT_EQ(cells[0].GetNumMagazines(), c.a) << c.what;
        EXPECT_EQ(cells[1].GetNumMagazines(), c.b) << c.what;
    }
    // A cell of no ring simply takes the count.
    SAmmoStoreCell alone;
    alone.m_nCount = 10;
    alone.SetCount(4);
    EXPECT_EQ(alone.GetNumMagazines(), 4);
    EXPECT_EQ(alone.GetProtoId(), -1);
    EXPECT_EQ(alone.GetProtoType(), 0u);
}

TEST_F(AmmoStoreTest, FindingCellsAndCountingRounds)
{
    SAmmoStore s(44, nullptr);
    s.AddCell(Proto(3), 10, 0);
    s.AddCell(Proto(3), 20, 2);
    s.AddCell(Proto(4), 5, 3);
    s.AddCell(Proto(6), 1, 4);
    const int32_t he = (int32_t)Proto(3)->GetKey();
    // With false the search passes over the empty cell 0 and finds cell 1; with true the first
    // cell of that prototype will do, empty or not.
    EXPECT_EQ(s.FindCell(he, false), &s.m_aAmmoStoreCells[1]);
    EXPECT_EQ(s.FindCell(he, true), &s.m_aAmmoStoreCells[0]);
    EXPECT_EQ(s.FindCell(12345, true), nullptr);
    EXPECT_EQ(s.FindProtoById(he), Proto(3));
    EXPECT_EQ(s.FindProtoById(12345), nullptr);
    // Rounds are magazine size times magazines: 10 x 0 + 20 x 2 = 40. Type 0 stands for all types
    // together.
    EXPECT_EQ(s.CountRounds(3), 40);
    EXPECT_EQ(s.CountRounds(4), 15);
    EXPECT_EQ(s.CountRounds(0), 40 + 15 + 4);
    EXPECT_EQ(s.CountRounds(9), 0);
    EXPECT_EQ(s.GetNumAmmoStoreCells(), 4);
    s.Clear();
    EXPECT_EQ(s.GetNumAmmoStoreCells(), 0);
    // Clearing must reset the cells themselves as well as their number, or an old prototype would
    // linger in the array.
    EXPECT_EQ(s.m_aAmmoStoreCells[1].m_pAmmoProto, nullptr);
    EXPECT_EQ(s.CountRounds(0), 0);
}

TEST_F(AmmoStoreTest, ASeventeenthCellIsAnInternalError)
{
    SAmmoStore s(44, nullptr);
    for (int i = 0; i < MAX_AMMO_STORE_CELLS; ++i)
        s.AddCell(Proto(3), 1, 1);
    EXPECT_EQ(s.GetNumAmmoStoreCells(), 16);
    EXPECT_FATAL(s.AddCell(Proto(3), 1, 1), "m_nNumAmmoStoreCells >= MAX_AMMO_STORE_CELLS");
}

TEST_F(AmmoStoreTest, TheCopyKeepsItsRingsToItself)
{
    SAmmoStore source(44, nullptr);
    FillRinged(source);
    SAmmoStore copy(source, nullptr);
    EXPECT_EQ(copy.GetNumAmmoStoreCells(), 4);
    // Links copied as plain pointers would lead into the source's array. They have to be moved to
    // the same positions in the copy, so that taking a magazine from the copy leaves the source at
    // 10.
    EXPECT_EQ(copy.m_aAmmoStoreCells[0].m_pLink, &copy.m_aAmmoStoreCells[3]);
    EXPECT_EQ(copy.m_aAmmoStoreCells[3].m_pLink, &copy.m_aAmmoStoreCells[0]);
    EXPECT_EQ(copy.m_aAmmoStoreCells[1].m_pLink, nullptr);
    EXPECT_EQ(copy.m_aAmmoStoreCells[2].m_pAmmoProto, Proto(6));
    EXPECT_EQ(copy.m_aAmmoStoreCells[3].m_nMagazineSize, 5);
    copy.m_aAmmoStoreCells[3].Decrement();
    EXPECT_EQ(copy.m_aAmmoStoreCells[0].GetNumMagazines(), 9);
    EXPECT_EQ(source.m_aAmmoStoreCells[0].GetNumMagazines(), 10);
}

TEST_F(AmmoStoreTest, DetonationByTheExplosiveInStock)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        int32_t size, magazines;
        float explosive;
        bool reported;
    };
    // Damage points 5 throughout.
    const Case cases[] = {
        { "2000 shells count as 1000", 3, 1, 2000, 1000 * 5 * 0.01f, true },
        { "100 shells", 4, 1, 100, 100 * 5 * 0.01f, false },
        { "torpedoes", 6, 2, 4, 2 * 4 * 5 * 0.1f, false },
        { "a missile magazine", 8, 10, 3, 10 * 3 * 5 * 0.2f, true },
        { "depth charges", 9, 5, 10, 5 * 10 * 5 * 0.1f, true },
        { "bombs", 11, 4, 10, 4 * 10 * 5 * 0.1f, true },
        { "type 14 is no explosive", 14, 10, 10, 0.0f, false },
    };
    for (const Case& c : cases) {
        BlastLog* ship = new BlastLog();
        m_world->AddUnit(ship);
        SAmmoStore* s = new SAmmoStore(44, ship);
        ship->AddSystem(s);
        s->AddCell(Proto(c.type), c.size, c.magazines);
        // The result tells whether anything explosive was in stock, not whether the store was
        // wrecked: type 14 gives false, yet condition and magazines still drop to 0.
        EXPECT_EQ(s->Detonate(), c.explosive > 0.0f) << c.what;
        EXPECT_EQ(s->GetCondition(), 0.0f) << c.what;
        EXPECT_EQ(s->m_aAmmoStoreCells[0].GetNumMagazines(), 0) << c.what;
        // Small explosions raise no event: those of 4 and 5 stay silent, those of 20 and more are
        // reported. The assert also guards the index below.
        ASSERT_EQ(ship->m_aBlasts.size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported) {
            EXPECT_NEAR(ship->m_aBlasts[0], c.explosive, 1e-3f) << c.what;
        }
        // Blown up once is blown up for good.
        s->AddCell(Proto(3), 1, 2000);
        // The new shells alone would be worth 50, so the false comes from the store's condition
        // already being 0.
        EXPECT_FALSE(s->Detonate()) << c.what;
        // Taken out of the world before it is deleted, so that the world does not keep a pointer
        // to a dead unit.
        m_world->RemoveUnit(ship);
        delete ship;
    }
}

TEST_F(AmmoStoreTest, DetonationSparesRingsAndInertStores)
{
    BlastLog* ship = new BlastLog();
    m_world->AddUnit(ship);
    SAmmoStore* s = new SAmmoStore(44, ship);
    ship->AddSystem(s);
    s->SetFlags(AMMO_STORE_FLAG_INERT);
    s->AddCell(Proto(3), 1, 2000);
    // The 2000 shells would be enough for a report, so only the flag holds the explosion back. The
    // condition stays at 1, which lets the same store detonate further down.
    EXPECT_FALSE(s->Detonate());
    EXPECT_EQ(s->GetCondition(), 1.0f);
    s->ClearFlags(AMMO_STORE_FLAG_INERT);
    s->Clear();
    FillRinged(*s);
    // Shells 10 x 10 x 5 x 0.01, torpedoes 1 x 4 x 5 x 0.1, and the ring's
    // other cell 5 x 10 x 5 x 0.01: 5 + 2 + 2.5.
    EXPECT_TRUE(s->Detonate());
    // The sum of 9.5 counts as a detonation but is too small to be reported.
    EXPECT_TRUE(ship->m_aBlasts.empty());
    // The ring keeps its count; the cell of no ring is empty.
    EXPECT_EQ(s->m_aAmmoStoreCells[0].GetNumMagazines(), 10);
    EXPECT_EQ(s->m_aAmmoStoreCells[3].GetNumMagazines(), 10);
    EXPECT_EQ(s->m_aAmmoStoreCells[2].GetNumMagazines(), 0);
    m_world->RemoveUnit(ship);
    delete ship;
}

TEST_F(AmmoStoreTest, PlacedInTheHull)
{
    SAmmoStore s(44, nullptr);
    EXPECT_FALSE(s.PlaceInHull("a magazine name longer than thirty-one", nullptr));
    // The pointer is kept and read again after the second placing, so the first bounds are copied
    // into a vector now.
    const float* box = s.GetSubObject()->GetBounds();
    const std::vector<float> plain(box, box + 6);
    EXPECT_EQ(plain, (std::vector<float> { -3.0f, -3.0f, -3.0f, 1.5f, 1.5f, 1.5f }));
    EXPECT_EQ(std::string(s.GetSubObject()->GetName()),
        std::string("a magazine name longer than thirty-one").substr(0, 31));

    SObject hull(nullptr, "hull");
    hull.SetBoundingBox(-8.0f, -4.0f, -60.0f, 8.0f, 12.0f, 60.0f);
    EXPECT_FALSE(s.PlaceInHull("aft", &hull));
    const std::vector<float> spanned(box, box + 6);
    // The hull gives the box its width and length (x and z); the height keeps the plain -3 to 1.5.
    // Both placings return false, with a hull or without.
    EXPECT_EQ(spanned, (std::vector<float> { -8.0f, -3.0f, -60.0f, 8.0f, 1.5f, 60.0f }));
    EXPECT_EQ(s.GetSubObject()->GetLocalPosition(), RVector3());
}

TEST_F(AmmoStoreTest, StateBlockRoundTrip)
{
    SAmmoStore s(44, nullptr);
    FillRinged(s);
    int size = 0;
    const std::vector<uint8_t> bytes = StoreBytes(&s, &size);
    EXPECT_EQ(size, (int)bytes.size());

    SAmmoStore back;
    ASSERT_EQ(LoadBytes(&back, bytes), size);
    EXPECT_FALSE(m_bGameFailed);
    ASSERT_EQ(back.GetNumAmmoStoreCells(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.m_aAmmoStoreCells[i].m_pAmmoProto, s.m_aAmmoStoreCells[i].m_pAmmoProto) << i;
        EXPECT_EQ(back.m_aAmmoStoreCells[i].m_nMagazineSize, s.m_aAmmoStoreCells[i].m_nMagazineSize) << i;
        EXPECT_EQ(back.m_aAmmoStoreCells[i].GetNumMagazines(), s.m_aAmmoStoreCells[i].GetNumMagazines()) << i;
    }
    EXPECT_EQ(back.m_aAmmoStoreCells[0].m_pLink, &back.m_aAmmoStoreCells[3]);
    EXPECT_EQ(back.m_aAmmoStoreCells[3].m_pLink, &back.m_aAmmoStoreCells[0]);
    EXPECT_EQ(back.m_aAmmoStoreCells[1].m_pLink, nullptr);
    int again = 0;
    // Storing the loaded cells again must give the same bytes, which also covers what the
    // comparisons above leave out.
    EXPECT_EQ(StoreBytes(&back, &again), bytes);
}

TEST_F(AmmoStoreTest, DamagedBlocksAreRefusedAndChangeNoCell)
{
    SAmmoStore s(44, nullptr);
    FillRinged(s);
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(&s, &size);
    // The cells follow the system's block: the count, then 12 bytes a cell
    // (size, link, magazines, prototype id).
    const size_t cells = good.size() - 4 - 4 * 12;
    const size_t count = cells - 4;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Ends 10 bytes into cell 0, halfway through its prototype id.
    cases.push_back({ "cut short", std::vector<uint8_t>(good.begin(), good.begin() + (long)cells + 10) });
    Case c { "wrong size word", good };
    PutWord(c.bytes, c.bytes.size() - 4, 7);
    cases.push_back(c);
    c = { "seventeen cells", good };
    PutWord(c.bytes, count, 17);
    cases.push_back(c);
    c = { "a cell count past the bytes", good };
    PutWord(c.bytes, count, 0xFFFFFFFF);
    cases.push_back(c);
    c = { "unknown prototype", good };
    // Cell 1's prototype id becomes type 0x63 (99), number 1, which SetUp never adds.
    PutWord(c.bytes, cells + 12 + 8, 0x00630001);
    cases.push_back(c);
    c = { "negative magazine count", good };
    PutWord(c.bytes, cells + 4, 0x80000000);
    cases.push_back(c);
    // Cell 1 links to 2, 2 back to 1: a walk from cell 0 through 1 would
    // never get home.
    c = { "ring that does not close", good };
    // Every link is a valid cell index, so a range check alone would let this block through; the
    // walk has to be bounded.
    PutHalf(c.bytes, cells + 2, 1);
    PutHalf(c.bytes, cells + 12 + 2, 2);
    PutHalf(c.bytes, cells + 24 + 2, 1);
    cases.push_back(c);
    for (const Case& k : cases) {
        SAmmoStore target(44, nullptr);
        // Type 9 and the count of 7 occur nowhere in the stored block, so even a partly applied
        // load would show in the checks below.
        target.AddCell(Proto(9), 3, 7);
        EXPECT_EQ(LoadBytes(&target, k.bytes), -1) << k.what;
        EXPECT_TRUE(m_bGameFailed) << k.what;
        EXPECT_EQ(target.GetNumAmmoStoreCells(), 1) << k.what;
        EXPECT_EQ(target.m_aAmmoStoreCells[0].m_pAmmoProto, Proto(9)) << k.what;
        EXPECT_EQ(target.m_aAmmoStoreCells[0].GetNumMagazines(), 7) << k.what;
        EXPECT_EQ(target.m_aAmmoStoreCells[0].m_pLink, nullptr) << k.what;
    }
}
