#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

SSystem* MakePropulsion()
{
    return new SPropulsion();
}
SSystem* MakeRudder()
{
    return new SManSeaRudder();
}

// Where fields of the record lie: the 108-byte header, then the unit's block.
constexpr uint32_t c_uHeader = 108;
constexpr uint32_t c_uSide = c_uHeader + 314;
constexpr uint32_t c_uAlignLink = c_uHeader + 428;
constexpr uint32_t c_uKillerName = c_uHeader + 500;

// The world makes units of the engine's own class with a plain body, as the
// records of this test hold.
class RecordWorld : public TestWorld
{
public:
    SUnit* CreateUnit(uint32_t typeCode, int32_t id, const char* name, const char* shortName,
        uint32_t controlFlags) override
    {
        SUnit* u = new SUnit(typeCode & UNIT_CAT_MASK, id, name, shortName);
        if (!u->GetPhysicsObject())
            u->SetPhysicsObject(new SObject(u, name));
        u->m_uType = typeCode;
        u->m_uControlFlags = controlFlags;
        return u;
    }
};

class UnitRecordTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        delete m_world;
        m_world = new RecordWorld();
        SSystem::RegisterType(1, MakePropulsion, nullptr);
        SSystem::RegisterType(16, MakeRudder, nullptr);
    }
    void TearDown() override
    {
        SSystem::RegisterType(1, nullptr, nullptr);
        SSystem::RegisterType(16, nullptr, nullptr);
        WorldFixture::TearDown();
    }
    // A ship with a plant and a rudder, some damage, a killer and a station.
    SUnit* Ship(int32_t id)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "Hood", 2);
        u->m_uType = UNIT_CAT_SHIP | (3 << 12);
        u->GetPhysicsObject()->SetMass(2000.0f * 907.2f);
        u->GetPhysicsObject()->SetLocalPosition(RVector3(120.0f, 0.0f, -40.0f));
        u->AddSystem(new SPropulsion(1, u, 2));
        u->AddSystem(new SManSeaRudder(u));
        std::strcpy(u->m_szClass, "Cruiser");
        u->m_fECMGeneration = 2.75f;
        u->m_uECMType = 1;
        u->m_vStation = RVector3(50.0f, 0.0f, -200.0f);
        u->m_fDamage = 12.5f;
        u->m_sKillerName = "Bismarck";
        u->m_nKillerAlignment = 2;
        u->Initialize();
        return u;
    }
    std::vector<uint8_t> Save(SUnit* u, const char* name)
    {
        {
            PFile f(m_folder.Path(), name);
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            UObjStoreRecordDesc desc {};
            SUnit::StoreRecord(SUnitSignature, u, &f, &desc);
            EXPECT_EQ(desc.type, SUnitSignature);
            EXPECT_EQ(desc.size, f.GetSize());
        }
        return Bytes(name);
    }
    std::vector<uint8_t> Bytes(const char* name) const
    {
        std::vector<uint8_t> out;
        PFile f(m_folder.Path(), name);
        f.Open(FILE_PERM_READ);
        out.resize(f.GetSize());
        if (!out.empty())
            f.Read(out.data(), (uint32_t)out.size());
        return out;
    }
    // The bytes a system's own block takes in the record.
    uint32_t BlockSize(SSystem* s)
    {
        PFile f(m_folder.Path(), "system.bin");
        if (f.Exists())
            f.Delete();
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        return (uint32_t)s->Store(&f);
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        PFile f(m_folder.Path(), name);
        if (f.Exists())
            f.Delete();
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        if (!bytes.empty())
            f.Write(bytes.data(), (uint32_t)bytes.size());
    }
    // The record read back through the object store's procedure; the
    // descriptor gives the size the file had when it was written.
    SUnit* Instantiate(const char* name, uint32_t size)
    {
        PFile f(m_folder.Path(), name);
        f.Open(FILE_PERM_READ, 4096);
        UObjStoreRecordDesc desc {};
        desc.type = SUnitSignature;
        desc.size = size;
        std::strcpy(desc.name, "Hood");
        return (SUnit*)SUnit::InstantiateRecord(SUnitSignature, &f, &desc, nullptr);
    }
    kvtest::ScratchFolder m_folder;
};

} // namespace

// A stored unit reads back into a unit that stores the same bytes again.
TEST_F(UnitRecordTest, ARecordReadsBackToTheSameBytes)
{
    SUnit* ship = Ship(7);
    SUnit* killer = MakeTestUnit(UNIT_CAT_SHIP, 9, "Bismarck", 3);
    m_world->AddUnit(killer);
    ship->SetKiller(killer);
    const std::vector<uint8_t> first = Save(ship, "first.rec");
    SUnit* back = Instantiate("first.rec", (uint32_t)first.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Save(back, "second.rec"), first);

    EXPECT_STREQ(back->GetName(), "Hood");
    EXPECT_STREQ(back->m_szClass, "Cruiser");
    EXPECT_EQ(back->GetID(), 7);
    EXPECT_EQ(back->GetSide(), 2);
    EXPECT_EQ(back->m_pKiller, killer);
    EXPECT_EQ(back->m_fDamage, 12.5f);
    EXPECT_EQ(back->m_vStation.z, -200.0f);
    EXPECT_EQ(back->m_uSystemCnt, 2u);
    ASSERT_NE(back->GetPropulsion(), nullptr);
    ASSERT_NE(back->GetManeuver(), nullptr);
    EXPECT_EQ(back->GetPropulsion()->GetUnit(), back);
    EXPECT_EQ(back->GetPhysicsObject()->GetLocalPosition().x, 120.0f);
    // Generations travel in tenths, truncated.
    EXPECT_FLOAT_EQ(back->m_fECMGeneration, 2.7f);
    // No group and no successors: three zero words, null links.
    EXPECT_EQ(back->GetGroup(), nullptr);
    EXPECT_EQ(back->GetAlignSibling(), nullptr);
    EXPECT_EQ(back->GetGroupSibling(), nullptr);
    delete back;
    delete ship;
}

// A killer that left the world before the save is written as none; its name
// and alignment come back.
TEST_F(UnitRecordTest, AGoneKillerKeepsItsNameAndAlignment)
{
    SUnit* ship = Ship(7);
    SUnit* killer = MakeTestUnit(UNIT_CAT_SUBMARINE, 9, "U-47", 3);
    m_world->AddUnit(killer);
    ship->SetKiller(killer);
    ship->ForgetUnit(killer);
    const std::vector<uint8_t> bytes = Save(ship, "gone.rec");
    SUnit* back = Instantiate("gone.rec", (uint32_t)bytes.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_pKiller, nullptr);
    EXPECT_STREQ(back->m_sKillerName.GetString(), "U-47");
    EXPECT_EQ(back->m_nKillerAlignment, 3);
    delete back;
    delete ship;
}

// Records come from saved games and from peers: a damaged one is refused,
// the world is left as it was and nothing is read past the data.
TEST_F(UnitRecordTest, ADamagedRecordIsRefused)
{
    SUnit* ship = Ship(7);
    const std::vector<uint8_t> good = Save(ship, "good.rec");
    ASSERT_EQ(good[c_uSide], 2);
    ASSERT_EQ(good[c_uKillerName + 3], 8);
    // The system count and the first system's type lie behind the body block:
    // count the tail back from the size word over the two systems' blocks.
    const uint32_t blocks = BlockSize(ship->GetPropulsion()) + BlockSize(ship->GetManeuver());
    const uint32_t firstType = (uint32_t)good.size() - 4 - 1 - 4 - 8 - blocks;
    const uint32_t count = firstType - 4;
    ASSERT_EQ(good[count + 3], 2);
    struct Case
    {
        const char* what;
        uint32_t offset;
        std::vector<uint8_t> bytes;
        size_t cut;
    };
    const Case cases[] = {
        { "a side beyond the table", c_uSide, { 20 }, 0 },
        { "a link to a unit that is not there", c_uAlignLink, { 0, 0, 3, 0xE7 }, 0 },
        { "a killer name longer than the record", c_uKillerName, { 0x7F, 0xFF, 0xFF, 0xFF }, 0 },
        { "more systems than bytes", count, { 0x00, 0x10, 0x00, 0x00 }, 0 },
        { "a system of no known type", firstType, { 0, 0, 0, 63 }, 0 },
        // Kinds with makers of their own that no world's factory makes: it
        // ended the program.
        { "a bare weapon", firstType, { 0, 0, 0, 30 }, 0 },
        { "the engine's director", firstType, { 0, 0, 0, 40 }, 0 },
        { "a plot whose block is not there", firstType, { 0, 0, 0, 54 }, 0 },
        { "an AI the world cannot make", (uint32_t)good.size() - 6, { 1 }, 0 },
        { "a wrong size word", (uint32_t)good.size() - 1, { 0x10 }, 0 },
        { "a unit of no category", 0, { 0, 0, 0, 0 }, 0 },
        { "a cut record", 0, {}, 40 },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        bad.resize(bad.size() - k.cut);
        Write("bad.rec", bad);
        const int units = m_world->GetUnitCount();
        EXPECT_EQ(Instantiate("bad.rec", (uint32_t)good.size()), nullptr) << k.what;
        EXPECT_EQ(m_world->GetUnitCount(), units);
    }
    // Read inside a caller's scope, the damage is recorded there.
    std::vector<uint8_t> bad = good;
    bad[c_uSide] = 99;
    Write("bad.rec", bad);
    PFile f(m_folder.Path(), "bad.rec");
    f.Open(FILE_PERM_READ, 4096);
    f.Seek((int32_t)c_uHeader, 0);
    UStateReadScope scope(&f);
    SUnit target(UNIT_CAT_SHIP, 1, "x", "x");
    target.SetPhysicsObject(new SObject(&target, "x"));
    EXPECT_EQ(target.Load(&f), -1);
    EXPECT_TRUE(scope.Failed());
    delete ship;
}
