// The war layer's ammunition stores: what a unit file and its ammunition
// files put into them, the shared stowage of equivalent shells, the torpedo
// loading queue, and the store's block as saved games and peers carry it.
#include "support/LogReset.h"
#include "support/ScenarioWorld.h"
#include "support/ScratchFolder.h"

#include "engine/PFile.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "systems/SDepthChargeObject.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "world/SObject.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISDepthCharge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class AmmoStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        m_home = g_pathHome;
        std::filesystem::create_directories(m_folder.Dir() + "/Systems");
        g_pathHome.Set(m_folder.Dir().c_str(), nullptr);
        m_world = new kvtest::AIWorld();
        // A war world, as its scenario makes it.
        m_world->m_nFlags |= 0x10;
    }
    void TearDown() override
    {
        delete m_world;
        g_pathHome = m_home;
    }
    void Ammo(const std::string& name, const std::string& text)
    {
        m_folder.Write("Systems/" + name + ".ADF", text);
    }
    // A profile of the unit file text, kept open for the test (files are
    // opened exclusively: each text gets a file of its own).
    UFileProfile* Unit(const std::string& text, std::string file = "")
    {
        if (file.empty())
            file = "unit" + std::to_string(m_profiles.size()) + ".UDF";
        m_folder.Write(file, text);
        m_profiles.push_back(std::make_unique<UFileProfile>(m_folder.Path(), file.c_str()));
        EXPECT_TRUE(m_profiles.back()->Open());
        return m_profiles.back().get();
    }
    std::unique_ptr<WWIISAmmoStore> Read(
        const std::string& text, const WWIISAmmoStore::EquivalenceTable* table = nullptr)
    {
        auto store = std::make_unique<WWIISAmmoStore>();
        store->SetOwner(nullptr, table);
        EXPECT_TRUE(store->ReadMagazines(Unit(text), "AMMOSTORE1"));
        return store;
    }

    kvtest::ScratchFolder m_folder;
    PPath m_home;
    kvtest::AIWorld* m_world = nullptr;
    std::vector<std::unique_ptr<UFileProfile>> m_profiles;
};

const char* const c_szHE = "[AMMUNITION]\nCategory = BULLET\nTYPE = HighExplosive\nSubType = 1\nName = HE\n";
const char* const c_szAP = "[AMMUNITION]\nCategory = BULLET\nTYPE = ArmorPiercing\nSubType = 1\nName = AP\n";

} // namespace

// Each entry of a section, by its AmmoType, becomes one cell; every number
// 1 to 16 is tried, shells held in unlimited stock when no count (or 1)
// is given, and files of any case of Category are read.
TEST_F(AmmoStoreTest, EntriesBecomeCells)
{
    Ammo("HE", c_szHE);
    Ammo("Charge", "[AMMUNITION]\ncategory = depthcharge\nTYPE = X\nSubType = 2\nMagazineSize = 3\n");
    Ammo("Bomb", "[AMMUNITION]\nCategory = Bomb\nTYPE = GP\nSubType = 4\n");
    const struct
    {
        const char* entries;
        int cells;
        uint32_t id;
        int32_t size, count;
    } cases[] = {
        // The only entry is number 2.
        { "AmmoType2 = HE\nMagazineCount2 = 2\n", 1, (3u << 16) + 1, 1, 2 },
        { "AmmoType16 = HE\n", 1, (3u << 16) + 1, 1, 1000 },
        { "AmmoType1 = HE\nMagazineCount1 = 1\n", 1, (3u << 16) + 1, 1, 1000 },
        // Only shells have the thousand.
        { "AmmoType3 = Charge\n", 1, (9u << 16) + 2, 3, 1 },
        { "AmmoType3 = Charge\nMagazineSize3 = 5\nMagazineCount3 = 30\n", 1, (9u << 16) + 2, 5, 30 },
        { "AmmoType1 = Bomb\nMagazineCount1 = 4\n", 1, (11u << 16) + 4, 1, 4 },
        // Trailing blanks are not part of the name; a number 17 is not read.
        { "AmmoType1 = Bomb   \nAmmoType17 = HE\n", 1, (11u << 16) + 4, 1, 1 },
    };
    for (const auto& c : cases) {
        auto store = Read(std::string("[AMMOSTORE1]\n") + c.entries);
        ASSERT_EQ(c.cells, store->GetNumAmmoStoreCells()) << c.entries;
        const SAmmoStoreCell& cell = store->m_aAmmoStoreCells[0];
        EXPECT_EQ(c.id, (uint32_t)cell.GetProtoId()) << c.entries;
        EXPECT_EQ(c.size, cell.m_nMagazineSize) << c.entries;
        EXPECT_EQ(c.count, cell.GetNumMagazines()) << c.entries;
        EXPECT_EQ(nullptr, cell.m_pLink) << c.entries;
    }
    // The store's sub-object is named after its section, 1.5 m each way.
    auto store = Read("[AMMOSTORE1]\nAmmoType1 = HE\n");
    EXPECT_STREQ("AMMOSTORE1", store->GetSubObject()->GetName());
    EXPECT_FLOAT_EQ(10.0f, store->GetSubObject()->GetMass());
    EXPECT_FLOAT_EQ(1.5f, store->GetSubObject()->GetBounds()[3]);
    EXPECT_FLOAT_EQ(-1.5f, store->GetSubObject()->GetBounds()[1]);
}

// A file the store cannot use costs only its own entry: the others are read.
TEST_F(AmmoStoreTest, EntriesThatMakeNoAmmunitionAreLeftOut)
{
    Ammo("HE", c_szHE);
    Ammo("NoType", "[AMMUNITION]\nCategory = BULLET\nSubType = 7\n");
    Ammo("NoCategory", "[AMMUNITION]\nTYPE = Slug\n");
    Ammo("Missile", "[AMMUNITION]\nCategory = MISSILE\nTYPE = Slug\n");
    Ammo("BadSubType", "[AMMUNITION]\nCategory = BOMB\nTYPE = GP\nSubType = 70000\n");
    Ammo("TooBig", "[AMMUNITION]\nCategory = BOMB\nTYPE = GP\nMagazineSize = 40000\n");
    for (const char* entry :
        { "Missing", "NoType", "NoCategory", "Missile", "BadSubType", "TooBig", "../HE" }) {
        auto store = Read(std::string("[AMMOSTORE1]\nAmmoType1 = ") + entry + "\nAmmoType2 = HE\n");
        ASSERT_EQ(1, store->GetNumAmmoStoreCells()) << entry;
        EXPECT_EQ((int32_t)((3u << 16) + 1), store->m_aAmmoStoreCells[0].GetProtoId()) << entry;
    }
}

// The first file of an id makes the prototype; every later store, whatever
// file it names, gets the same one and its other keys are not read.
TEST_F(AmmoStoreTest, StoresShareOnePrototypePerId)
{
    Ammo("HE", c_szHE);
    Ammo("HE2",
        "[AMMUNITION]\nCategory = BULLET\nTYPE = highexplosive\nSubType = 1\nSpeed = 900\nName = Other\n");
    auto first = Read("[AMMOSTORE1]\nAmmoType1 = HE\n");
    auto second = Read("[AMMOSTORE1]\nAmmoType1 = HE2\n");
    SProjectile* p = first->m_aAmmoStoreCells[0].m_pAmmoProto;
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, second->m_aAmmoStoreCells[0].m_pAmmoProto);
    EXPECT_EQ(p, m_world->FindAmmoProto((3u << 16) + 1));
    EXPECT_STREQ("HE", p->GetName());
    EXPECT_FLOAT_EQ(200.0f, p->m_fSpeed);
}

// What each category makes of its keys and of their defaults.
TEST_F(AmmoStoreTest, PrototypesTakeTheirFilesFigures)
{
    Ammo("Fast",
        "[AMMUNITION]\nCategory = BULLET\nTYPE = Star\nSubType = 1\nSpeed = 100\nRange = 2000\n"
        "DamagePoints = 8\nArmorPenetration = 16\nDudProbability = 0.25\n");
    Ammo("Plain", "[AMMUNITION]\nCategory = BULLET\nTYPE = Shrapnel\nSubType = 2\nName = Plain\n");
    Ammo("Odd",
        "[AMMUNITION]\nCategory = BULLET\nTYPE = Slug\nSubType = 3\nSpeed = nan\nDudProbability = 2\n");
    Ammo("Charge", "[AMMUNITION]\nCategory = DEPTHCHARGE\nTYPE = Mk7\nSubType = 1\n");
    Ammo("Bomb", "[AMMUNITION]\nCategory = BOMB\nTYPE = GP\nSubType = 1\n");
    const struct
    {
        const char* file;
        uint32_t id;
        float speed, range, damage, dud;
        int armour;
    } cases[] = {
        // Too slow to reach 2000 m: the speed that does, sqrt(9.8 x 2000).
        { "Fast", (5u << 16) + 1, 140.0f, 2000.0f, 8.0f, 0.25f, 3 },
        // An unknown shell kind is a slug; the defaults.
        { "Plain", (1u << 16) + 2, 200.0f, 1000.0f, 5.0f, 0.0f, 1 },
        // Values that are no number or out of their range keep the defaults.
        { "Odd", (1u << 16) + 3, 200.0f, 1000.0f, 5.0f, 0.0f, 1 },
        // Thrown to 250 m at 45 degrees.
        { "Charge", (9u << 16) + 1, std::sqrt(9.8f * 250.0f), 250.0f, 12.0f, 0.0f, 1 },
        { "Bomb", (11u << 16) + 1, 0.0f, 0.0f, 24.0f, 0.0f, 1 },
    };
    for (const auto& c : cases) {
        auto store = Read(std::string("[AMMOSTORE1]\nAmmoType1 = ") + c.file + "\n");
        ASSERT_EQ(1, store->GetNumAmmoStoreCells()) << c.file;
        const SProjectile* p = store->m_aAmmoStoreCells[0].m_pAmmoProto;
        EXPECT_EQ(c.id, p->GetKey()) << c.file;
        EXPECT_NEAR(c.speed, p->m_fSpeed, 1e-3f) << c.file;
        EXPECT_FLOAT_EQ(c.range, p->m_aRange[0]) << c.file;
        EXPECT_FLOAT_EQ(c.damage, p->m_fDamagePoints) << c.file;
        EXPECT_FLOAT_EQ(c.dud, p->m_fDudProbability) << c.file;
        EXPECT_EQ(c.armour, p->m_nPenetration) << c.file;
    }
    EXPECT_STREQ("Plain", m_world->FindAmmoProto((1u << 16) + 2)->GetClassName());
}

// Shells of one equivalence group share one stowage: their cells form a
// ring that shows the largest count; other cells stay on their own.
TEST_F(AmmoStoreTest, EquivalentShellsShareOneRing)
{
    Ammo("HE", c_szHE);
    Ammo("AP", c_szAP);
    Ammo("Star", "[AMMUNITION]\nCategory = BULLET\nTYPE = Star\nSubType = 1\n");
    WWIISAmmoStore::EquivalenceTable table = {};
    table[1][0] = 3;
    table[1][3] = 4;
    auto store
        = Read("[AMMOSTORE1]\nAmmoType1 = HE\nMagazineCount1 = 40\nAmmoType2 = Star\nMagazineCount2 = 5\n"
               "AmmoType3 = AP\nMagazineCount3 = 60\n",
            &table);
    ASSERT_EQ(3, store->GetNumAmmoStoreCells());
    SAmmoStoreCell* cells = store->m_aAmmoStoreCells;
    EXPECT_EQ(&cells[2], cells[0].m_pLink);
    EXPECT_EQ(&cells[0], cells[2].m_pLink);
    EXPECT_EQ(nullptr, cells[1].m_pLink);
    EXPECT_EQ(60, cells[0].GetNumMagazines());
    EXPECT_EQ(60, cells[2].GetNumMagazines());
    EXPECT_EQ(5, cells[1].GetNumMagazines());
    cells[0].Decrement();
    EXPECT_EQ(59, cells[2].GetNumMagazines());

    // The same reading without the unit's table links nothing.
    auto plain
        = Read("[AMMOSTORE1]\nAmmoType1 = HE\nMagazineCount1 = 40\nAmmoType3 = AP\nMagazineCount3 = 60\n");
    EXPECT_EQ(nullptr, plain->m_aAmmoStoreCells[0].m_pLink);
    EXPECT_EQ(40, plain->m_aAmmoStoreCells[0].GetNumMagazines());
}

// A weapon's own store: the unit's WEAPON section first, the system file's
// WEAPON section for what it lacks; the weapon may fire every kind, and the
// store sits in the weapon's box and fails with it.
TEST_F(AmmoStoreTest, AWeaponsOwnStore)
{
    Ammo("HE", c_szHE);
    Ammo("AP", c_szAP);
    UFileProfile* gun = Unit(
        "[WEAPON]\nAmmoType1 = HE\nMagazineCount1 = 7\nAmmoType2 = AP\nMagazineSize2 = 9\n", "gun.DDF");
    UFileProfile* unit = Unit("[WEAPON1]\nAmmoType2 = AP\nMagazineCount2 = 3\nMagazineSize1 = 4\n");
    SUnit* u = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_DESTROYER, 1, "DD");
    SWeapon2* weapon = new SWeapon2(31, u);
    weapon->GetSubObject()->SetBoundingBox(-1.0f, 0.0f, -2.0f, 1.0f, 3.0f, 2.0f);
    std::snprintf(weapon->GetSubObject()->m_szName, 32, "Main1");
    u->AddSystem(weapon);
    WWIISAmmoStore store;
    store.SetOwner(u, nullptr);
    EXPECT_TRUE(store.ReadWeaponMagazines(unit, "WEAPON1", gun, weapon));
    ASSERT_EQ(2, store.GetNumAmmoStoreCells());
    EXPECT_EQ(4, store.m_aAmmoStoreCells[0].m_nMagazineSize);
    EXPECT_EQ(7, store.m_aAmmoStoreCells[0].GetNumMagazines());
    // MagazineSize comes only from the unit file; the count 3 is the unit's.
    EXPECT_EQ(1, store.m_aAmmoStoreCells[1].m_nMagazineSize);
    EXPECT_EQ(3, store.m_aAmmoStoreCells[1].GetNumMagazines());
    ASSERT_EQ(2u, weapon->m_aAmmoInfo.size());
    EXPECT_STREQ("Main1AmmoStore", store.GetSubObject()->GetName());
    EXPECT_FLOAT_EQ(3.0f, store.GetSubObject()->GetBounds()[4]);
    EXPECT_FLOAT_EQ(weapon->GetUpdateInterval(), store.GetUpdateInterval());
    EXPECT_TRUE(store.IsDue(m_world->GetTime()));
    delete u;
}

// ---- The loading queue -----------------------------------------------------------------

namespace {

std::vector<std::pair<int, int>> Served(const WWIISTorpedoLoadQueue& q)
{
    std::vector<std::pair<int, int>> order;
    int cursor = 0;
    q.GetHead(&cursor);
    uint16_t system = 0, tube = 0;
    while (q.GetNext(&cursor, &system, &tube))
        order.emplace_back(system, tube);
    return order;
}

} // namespace

// Tubes are served in the order they were queued, each once; six can wait,
// the seventh is refused, and a freed place takes the next tube.
TEST(TorpedoLoadQueue, ServesTubesInOrder)
{
    WWIISTorpedoLoadQueue q;
    EXPECT_TRUE(q.IsEmpty());
    for (uint16_t tube = 0; tube < 6; ++tube)
        EXPECT_TRUE(q.Add(tube < 4 ? 7 : 8, tube));
    EXPECT_TRUE(q.Add(7, 2));
    EXPECT_FALSE(q.Add(8, 6));
    EXPECT_EQ(6, q.Count());
    using O = std::vector<std::pair<int, int>>;
    EXPECT_EQ((O { { 7, 0 }, { 7, 1 }, { 7, 2 }, { 7, 3 }, { 8, 4 }, { 8, 5 } }), Served(q));

    EXPECT_TRUE(q.Remove(7, 1));
    EXPECT_FALSE(q.Remove(7, 1));
    EXPECT_TRUE(q.Remove(7, 0));
    EXPECT_TRUE(q.Add(8, 6));
    EXPECT_EQ((O { { 7, 2 }, { 7, 3 }, { 8, 4 }, { 8, 5 }, { 8, 6 } }), Served(q));
    // The new tube took the first free place.
    EXPECT_EQ(8, q.m_aEntries[0].m_uSystem);
    EXPECT_EQ(6, q.m_aEntries[0].m_uTube);
    for (const auto& [system, tube] : O { { 8, 5 }, { 7, 2 }, { 8, 6 }, { 7, 3 }, { 8, 4 } })
        EXPECT_TRUE(q.Remove((uint16_t)system, (uint16_t)tube));
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(Served(q).empty());
}

// ---- The store's block -----------------------------------------------------------------

namespace {

class AmmoStoreBlock : public AmmoStoreTest
{
protected:
    std::vector<uint8_t> Save(SSystem& s)
    {
        PFile f(m_folder.Path(), "block.bin");
        if (f.Exists())
            f.Delete();
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        m_size = s.Store(&f);
        f.Close();
        return m_folder.ReadBytes("block.bin");
    }
    // False when refused; the result of Load goes to m_read.
    bool Load(SSystem& s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        m_read = s.Load(&f);
        return !scope.Failed();
    }
    int m_size = 0;
    int m_read = 0;
};

void Put16(std::vector<uint8_t>& b, size_t at, int v)
{
    b[at] = (uint8_t)((v >> 8) & 0xFF);
    b[at + 1] = (uint8_t)(v & 0xFF);
}

} // namespace

// A store with a queue saves and loads into a fresh store the same: its
// cells, rings and tubes. The queue's part is 8 bytes and 6 per tube.
TEST_F(AmmoStoreBlock, SavesAndLoadsWithItsQueue)
{
    Ammo("HE", c_szHE);
    Ammo("AP", c_szAP);
    WWIISAmmoStore::EquivalenceTable table = {};
    table[0][0] = 4;
    table[0][1] = 3;
    auto store = Read(
        "[AMMOSTORE1]\nAmmoType1 = HE\nMagazineCount1 = 40\nAmmoType2 = AP\nMagazineCount2 = 60\n", &table);
    const std::vector<uint8_t> empty = Save(*store);
    store->m_LoadQueue.Add(3, 1);
    store->m_LoadQueue.Add(3, 0);
    store->m_LoadQueue.Add(4, 2);
    store->m_LoadQueue.Remove(3, 1);
    const std::vector<uint8_t> bytes = Save(*store);
    EXPECT_EQ(empty.size() + 12, bytes.size());
    EXPECT_EQ((int)bytes.size(), m_size);

    WWIISAmmoStore back;
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(m_size, m_read);
    ASSERT_EQ(2, back.GetNumAmmoStoreCells());
    EXPECT_EQ(&back.m_aAmmoStoreCells[1], back.m_aAmmoStoreCells[0].m_pLink);
    EXPECT_EQ(60, back.m_aAmmoStoreCells[0].GetNumMagazines());
    EXPECT_EQ((std::vector<std::pair<int, int>> { { 3, 0 }, { 4, 2 } }), Served(back.m_LoadQueue));
    EXPECT_EQ(bytes, Save(back));

    // A cloned store keeps the cells, but its queue starts empty.
    WWIISAmmoStore copy(back, nullptr);
    EXPECT_EQ(&copy.m_aAmmoStoreCells[1], copy.m_aAmmoStoreCells[0].m_pLink);
    EXPECT_EQ(60, copy.m_aAmmoStoreCells[1].GetNumMagazines());
    EXPECT_TRUE(copy.m_LoadQueue.IsEmpty());
    std::unique_ptr<SSystem> cloned(m_world->CloneSystem(&back, nullptr));
    ASSERT_NE(nullptr, dynamic_cast<WWIISAmmoStore*>(cloned.get()));
    EXPECT_TRUE(static_cast<WWIISAmmoStore*>(cloned.get())->m_LoadQueue.IsEmpty());
}

// A queue a saved game or a peer gets wrong is refused, and the store keeps
// what it had.
TEST_F(AmmoStoreBlock, RefusesABrokenQueue)
{
    Ammo("HE", c_szHE);
    auto store = Read("[AMMOSTORE1]\nAmmoType1 = HE\n");
    // Three tubes in places 0, 1 and 2, served in that order.
    for (uint16_t tube = 0; tube < 3; ++tube)
        store->m_LoadQueue.Add(5, tube);
    const std::vector<uint8_t> good = Save(*store);
    // The queue's block: count, head, then (system, tube, next) per tube,
    // then the two size words.
    const size_t queue = good.size() - 4 - (8 + 3 * 6);
    const size_t entry = queue + 4;
    const struct
    {
        const char* what;
        size_t at;
        int value;
    } cases[] = {
        { "seven tubes", queue, 7 },
        { "a negative count", queue, -1 },
        { "a head outside the table", queue + 2, 6 },
        { "no head for a count", queue + 2, -1 },
        { "a link outside the table", entry + 4, 9 },
        { "a loop", entry + 6 + 4, 0 },
        { "a chain that ends early", entry + 6 + 4, -1 },
        { "a chain longer than its count", entry + 12 + 4, 3 },
        { "a free place in the chain", entry + 6, 0 },
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        Put16(bad, c.at, c.value);
        WWIISAmmoStore back;
        back.m_LoadQueue.Add(9, 9);
        EXPECT_FALSE(Load(back, bad)) << c.what;
        EXPECT_EQ(-1, m_read) << c.what;
        EXPECT_EQ(0, back.GetNumAmmoStoreCells()) << c.what;
        EXPECT_EQ((std::vector<std::pair<int, int>> { { 9, 9 } }), Served(back.m_LoadQueue)) << c.what;
    }
    // A store of a unit refuses tubes of systems the unit does not have.
    SUnit* u = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_DESTROYER, 1, "DD");
    u->m_uSystemCnt = 4;
    WWIISAmmoStore mine;
    mine.m_pUnit = u;
    EXPECT_FALSE(Load(mine, good));
    u->m_uSystemCnt = 5;
    EXPECT_TRUE(Load(mine, good));
    mine.m_pUnit = nullptr;
    delete u;
}

// A depth charge's file gives its body and its sink rate, which is kept
// to 0.1..20 m/s so that a saved charge keeps it and every charge sinks.
TEST_F(AmmoStoreTest, DepthChargesGetTheirBodyAndASinkRateTheyKeep)
{
    const struct
    {
        const char* keys;
        float sink, mass, radius, range;
    } cases[] = {
        { "SinkRate = 4.4\nMass = 154\nRadius = 6\nRange = 69\n", 4.4f, 154.0f, 6.0f, 69.0f },
        { "", 3.0f, 200.0f, 1.0f, 250.0f },
        { "SinkRate = 0\n", 0.1f, 200.0f, 1.0f, 250.0f },
        { "SinkRate = -3\n", 0.1f, 200.0f, 1.0f, 250.0f },
        { "SinkRate = 50\n", 20.0f, 200.0f, 1.0f, 250.0f },
    };
    int subtype = 0;
    for (const auto& c : cases) {
        ++subtype;
        const std::string name = "DC" + std::to_string(subtype);
        Ammo(name,
            "[AMMUNITION]\nCategory = DEPTHCHARGE\nTYPE = Mk\nSubType = " + std::to_string(subtype) + "\n"
                + c.keys);
        auto store = Read("[AMMOSTORE1]\nAmmoType1 = " + name + "\n");
        ASSERT_EQ(1, store->GetNumAmmoStoreCells()) << c.keys;
        const WWIISDepthCharge* p
            = dynamic_cast<const WWIISDepthCharge*>(store->m_aAmmoStoreCells[0].m_pAmmoProto);
        ASSERT_NE(nullptr, p) << c.keys;
        const SDepthChargeObject* body = p->GetCharge();
        ASSERT_NE(nullptr, body) << c.keys;
        EXPECT_EQ(p, body->GetOwnerProjectile());
        EXPECT_FLOAT_EQ(c.sink, body->GetSinkRate()) << c.keys;
        EXPECT_FLOAT_EQ(c.mass, body->GetMass()) << c.keys;
        EXPECT_FLOAT_EQ(c.radius, body->GetRadius()) << c.keys;
        EXPECT_FLOAT_EQ(c.range, p->m_aRange[0]) << c.keys;
        EXPECT_NEAR(std::sqrt(9.8f * c.range), p->m_fSpeed, 1e-3f) << c.keys;
        // No model to be had here: the charge is not drawn.
        EXPECT_EQ(nullptr, body->GetRenderObject());
    }
}
