#include "support/SceneBuilders.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/TPtrMgr.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "systems/SDamageControl.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class SystemBaseTest : public kvtest::WorldFixture
{
protected:
    // Models hold their nodes through the pointer table; it outlives the
    // world the test ends with.
    SystemBaseTest()
        : m_savedPtrMgr(g_pPtrMgr)
    {
        g_pPtrMgr = &m_ptrMgr;
    }
    ~SystemBaseTest() override { g_pPtrMgr = m_savedPtrMgr; }
    SUnit* Ship(int crew = 23)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1);
        u->m_nCrewComplement = u->m_nCrew = crew;
        m_world->AddUnit(u);
        return u;
    }
    int CountEvents(uint32_t kind) const
    {
        int n = 0;
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            n += e->m_nKind == kind;
        return n;
    }
    std::vector<uint8_t> StoreBytes(SSystem* s, int* size)
    {
        {
            PFile f(m_folder.Path(), "system.bin");
            if (f.Exists())
                f.Delete();
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = s->Store(&f);
        }
        return m_folder.ReadBytes("system.bin");
    }
    // Reads bytes into a system inside a scope; true when the scope stayed clean.
    bool LoadBytes(SSystem* s, const std::vector<uint8_t>& bytes, int* read = nullptr)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        const int n = s->Load(&f);
        if (read)
            *read = n;
        return !scope.Failed();
    }
    kvtest::ScratchFolder m_folder;
    TPtrMgr m_ptrMgr { 256 };
    TPtrMgr* m_savedPtrMgr;
};

} // namespace

// The operational threshold: each crossing of 0.2 is reported once, and 0.2
// itself counts as failed.
TEST_F(SystemBaseTest, ConditionReportsEachCrossingOfTheThresholdOnce)
{
    SUnit* ship = Ship();
    SSystem* s = new SSystem(SYSTEM_CAT_COMM, 47, ship);
    ship->AddSystem(s);
    struct Step
    {
        float value;
        float condition;
        bool operational;
        int failed;
        int repaired;
    };
    const Step steps[] = {
        { 0.5f, 0.5f, true, 0, 0 },
        { 0.2f, 0.2f, false, 1, 0 },
        { 0.2f, 0.2f, false, 1, 0 },
        { -3.0f, 0.0f, false, 1, 0 },
        { 0.2f, 0.2f, false, 1, 0 },
        { 0.21f, 0.21f, true, 1, 1 },
        { 7.0f, 1.0f, true, 1, 1 },
    };
    for (const Step& k : steps) {
        s->SetCondition(k.value);
        EXPECT_FLOAT_EQ(s->GetCondition(), k.condition) << k.value;
        EXPECT_EQ((s->GetFlags() & SYSTEM_FLAG_OPERATIONAL) != 0, k.operational) << k.value;
        EXPECT_EQ(CountEvents(WORLD_EVENT_SYSTEM_FAILED), k.failed) << k.value;
        EXPECT_EQ(CountEvents(WORLD_EVENT_SYSTEM_REPAIRED), k.repaired) << k.value;
    }
    // The lookout never changes.
    SSystem lookout(SYSTEM_CAT_SENSOR, 21, nullptr);
    lookout.SetCondition(0.0f);
    EXPECT_EQ(lookout.GetCondition(), 1.0f);
}

TEST_F(SystemBaseTest, FireLevelsFallIntoOneBand)
{
    const uint32_t bands = SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04;
    const struct
    {
        float level;
        float kept;
        uint32_t band;
    } cases[] = {
        { 0.3f, 0.2f, SYSTEM_FLAG_FIRE_04 },
        { 0.041f, 0.041f, SYSTEM_FLAG_FIRE_04 },
        { 0.04f, 0.04f, SYSTEM_FLAG_FIRE_02 },
        { 0.02f, 0.02f, SYSTEM_FLAG_FIRE },
        { 0.001f, 0.001f, SYSTEM_FLAG_FIRE },
        { 0.0f, 0.0f, 0 },
        { -1.0f, 0.0f, 0 },
    };
    SSystem s;
    for (const auto& k : cases) {
        s.SetFireLevel(0.1f);
        s.SetFireLevel(k.level);
        EXPECT_FLOAT_EQ(s.m_fFireLevel, k.kept) << k.level;
        EXPECT_EQ(s.GetFlags() & bands, k.band) << k.level;
    }
}

TEST_F(SystemBaseTest, TheFirstUpdateFallsWithinTheIntervalOrTenSeconds)
{
    m_world->SetNow(1000.0);
    SSystem s;
    for (int i = 0; i < 20; ++i) {
        s.SetUpdateRate(1.0f / 300.0f);
        EXPECT_FALSE(s.IsDue(1000.0 - 0.001));
        EXPECT_TRUE(s.IsDue(1000.0 + 10.0));
        s.SetUpdateRate(1.0f / 5.0f);
        EXPECT_TRUE(s.IsDue(1000.0 + 5.0));
    }
}

// The unit's repair crew is its crew over five; equal shares divide it among
// the damaged systems, each capped at what it needs.
TEST_F(SystemBaseTest, DamageControlDividesTheRepairCrew)
{
    SUnit* ship = Ship(23);
    SDamageControl* dc = new SDamageControl(ship);
    ship->AddSystem(dc);
    SSystem* a = new SSystem(SYSTEM_CAT_COMM, 47, ship);
    SSystem* b = new SSystem(SYSTEM_CAT_MANEUVER, 16, ship);
    SSystem* c = new SSystem(SYSTEM_CAT_SENSOR, 26, ship);
    for (SSystem* s : { a, b, c })
        ship->AddSystem(s);
    dc->AddSystem(a);
    EXPECT_EQ(dc->GetListCount(), 3);
    dc->ShareEffort();
    EXPECT_EQ(dc->GetUnitRepairCrew(), 4);
    struct Case
    {
        const char* what;
        float ca, cb, cc;
        float crewA, crewC;
    };
    const Case cases[] = {
        // Nothing damaged: share x crew.
        { "none damaged", 1.0f, 1.0f, 1.0f, 4.0f / 3.0f, 4.0f / 3.0f },
        // One damaged: all four (it needs five); an intact one the same figure.
        { "one damaged", 0.5f, 1.0f, 1.0f, 4.0f, 4.0f },
        { "two damaged", 0.5f, 0.5f, 1.0f, 2.0f, 2.0f },
        { "three damaged", 0.5f, 0.5f, 0.5f, 4.0f / 3.0f, 4.0f / 3.0f },
    };
    m_world->SetNow(0.0);
    for (const Case& k : cases) {
        a->SetCondition(k.ca);
        b->SetCondition(k.cb);
        c->SetCondition(k.cc);
        dc->Update(0.0f);
        EXPECT_NEAR(dc->GetRepairCrew(a), k.crewA, 1e-5f) << k.what;
        EXPECT_NEAR(dc->GetRepairCrew(c), k.crewC, 1e-5f) << k.what;
    }
    // A small need caps the figure.
    a->m_uCrewNeeded = 1;
    EXPECT_EQ(dc->GetRepairCrew(a), 1.0f);
}

// Repair raises the condition by rate x crew / need x time; a wreck stays a
// wreck and an intact system stays as it is.
TEST_F(SystemBaseTest, RepairNeedsADamagedSystemAndACrew)
{
    SUnit* ship = Ship(25);
    SDamageControl* dc = new SDamageControl(ship);
    ship->AddSystem(dc);
    SSystem* s = new SSystem(SYSTEM_CAT_COMM, 47, ship);
    ship->AddSystem(s);
    dc->ShareEffort();
    const struct
    {
        float before;
        float after;
    } cases[] = {
        { 0.0f, 0.0f },
        { 1.0f, 1.0f },
        // Five of five crew for an hour: an eighth of the way.
        { 0.5f, 0.5f + 3600.0f / 28800.0f },
    };
    for (const auto& k : cases) {
        s->SetCondition(k.before);
        dc->m_fDamagedShare = k.before < 1.0f ? 1.0f : 0.0f;
        s->Repair(3600.0f);
        EXPECT_NEAR(s->GetCondition(), k.after, 1e-5f) << k.before;
    }
}

TEST_F(SystemBaseTest, ASunkUnitsFiresGoOut)
{
    SUnit* ship = Ship();
    SSystem* s = new SSystem(SYSTEM_CAT_HULL, 49, ship);
    ship->AddSystem(s);
    s->SetFireLevel(0.1f);
    s->UpdateFireDamage(10.0f);
    EXPECT_TRUE(ship->GetControlFlags() & UNIT_CTRL_FIRE);
    ship->GetPhysicsObject()->SetFlags(OBJ_FLAG_SUNK);
    s->UpdateFire(10.0f);
    EXPECT_EQ(s->m_fFireLevel, 0.0f);
    EXPECT_EQ(s->GetFlags() & (SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04), 0u);
}

// The base block: 27 bytes and the sub-object's; fractions to 1/255; an
// alignment of -1 comes back as -1.
TEST_F(SystemBaseTest, TheBaseBlockRoundTrips)
{
    SUnit* ship = Ship();
    SDamageControl* dc = new SDamageControl(ship);
    ship->AddSystem(dc);
    dc->Reset();
    dc->SetCondition(0.37f);
    dc->m_fStress = 0.6f;
    dc->m_fStressRate = 1.0f / 18000.0f;
    dc->SetFireLevel(0.05f);
    dc->m_nAlignment = -1;
    int size = 0;
    const std::vector<uint8_t> bytes = StoreBytes(dc, &size);
    int subSize = 0;
    {
        PFile f(m_folder.Path(), "sub.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        subSize = dc->GetSubObject()->Store(&f);
    }
    // The damage control adds its own size word.
    EXPECT_EQ(size, 27 + subSize + 4);
    EXPECT_EQ((int)bytes.size(), size);

    SSystem* back = SSystem::CreateByType(53);
    ASSERT_NE(back, nullptr);
    int read = 0;
    EXPECT_TRUE(LoadBytes(back, bytes, &read));
    EXPECT_EQ(read, size);
    EXPECT_EQ(back->GetCategory(), SYSTEM_CAT_DAMAGECTRL);
    EXPECT_EQ(back->GetNumber(), dc->GetNumber());
    EXPECT_EQ(back->GetAlignment(), -1);
    EXPECT_NEAR(back->GetCondition(), 0.37f, 1.0f / 255.0f);
    EXPECT_NEAR(back->m_fStress, 0.6f, 1.0f / 255.0f);
    // The rates travel in steps of 1 / (32767 x 1800) and 1 / (32767 x 2880).
    EXPECT_NEAR(back->m_fStressRate, 1.0f / 18000.0f, 2e-8f);
    EXPECT_NEAR(back->m_fRepairRate, 1.0f / 28800.0f, 2e-8f);
    EXPECT_NEAR(back->m_fFireLevel, 0.05f, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(back->GetUpdateInterval(), 900.0f);
    EXPECT_EQ(back->GetFlags(), dc->GetFlags());
    int again = 0;
    EXPECT_EQ(StoreBytes(back, &again), bytes);
    delete back;
}

TEST_F(SystemBaseTest, ADamagedBlockIsRefused)
{
    SUnit* ship = Ship();
    SDamageControl* dc = new SDamageControl(ship);
    ship->AddSystem(dc);
    dc->Reset();
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(dc, &size);
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        size_t cut;
    };
    const Case cases[] = {
        { "another category", 0, { SYSTEM_CAT_COMM }, 0 },
        { "another type", 1, { 47 }, 0 },
        { "an interval that is no number", 19, { 0x7F, 0xC0, 0, 0 }, 0 },
        { "a negative interval", 19, { 0xC0, 0, 0, 0 }, 0 },
        { "a wrong size word", good.size() - 1, { 0x55 }, 0 },
        { "a block cut short", 0, {}, 12 },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        bad.resize(bad.size() - k.cut);
        SSystem* back = SSystem::CreateByType(53);
        EXPECT_FALSE(LoadBytes(back, bad)) << k.what;
        // Still damage control, whatever the block said it was.
        EXPECT_EQ(SYSTEM_CAT_DAMAGECTRL, back->GetCategory()) << k.what;
        EXPECT_EQ(53u, back->GetType()) << k.what;
        delete back;
    }
}

// The world's factory makes every engine system by type; a number it does
// not list is an error.
TEST_F(SystemBaseTest, TheFactoryMakesSystemsByType)
{
    const struct
    {
        uint32_t type;
        uint32_t category;
    } cases[] = {
        { 2, SYSTEM_CAT_PROPULSION },
        { 5, SYSTEM_CAT_PROPULSION },
        { 14, SYSTEM_CAT_PROPULSION },
        { 47, SYSTEM_CAT_COMM },
        { 49, SYSTEM_CAT_HULL },
        { 51, SYSTEM_CAT_HULL },
        { 52, SYSTEM_CAT_HULL },
        { 53, SYSTEM_CAT_DAMAGECTRL },
        { 54, SYSTEM_CAT_PLOT },
    };
    for (const auto& k : cases) {
        SSystem* s = m_world->CreateSystem(k.type, nullptr, 0);
        ASSERT_NE(s, nullptr) << k.type;
        EXPECT_EQ(s->GetType(), k.type);
        EXPECT_EQ(s->GetCategory(), k.category) << k.type;
        EXPECT_EQ(s->GetUnit(), nullptr);
        delete s;
    }
}

// The stress and repair rates travel as sixteen-bit fields; whatever field a
// block holds reads back to a rate that writes the same field again.
TEST_F(SystemBaseTest, SixteenBitRatesWriteBackTheFieldTheyWereReadFrom)
{
    SUnit* ship = Ship();
    SDamageControl* dc = new SDamageControl(ship);
    ship->AddSystem(dc);
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(dc, &size);
    const uint16_t words[]
        = { 0x0000, 0x0001, 0x00FE, 0x00FF, 0x0CCC, 0x0CCD, 0x1234, 0x7FFF, 0xFFFE, 0xFFFF };
    const size_t stressAt = 8, repairAt = 11;
    for (uint16_t w : words) {
        std::vector<uint8_t> block = good;
        for (size_t at : { stressAt, repairAt }) {
            block[at] = (uint8_t)(w >> 8);
            block[at + 1] = (uint8_t)w;
        }
        SSystem* back = SSystem::CreateByType(53);
        ASSERT_TRUE(LoadBytes(back, block)) << w;
        int again = 0;
        EXPECT_EQ(StoreBytes(back, &again), block) << w;
        delete back;
    }
}

namespace {

// A model for a ship: the root at (10, 0, 5) turned a quarter to starboard,
// a mast node 20 m ahead and 8 m up of it, and a bounds node for the engines.
RObject* ShipModel()
{
    RObject* root = new RObject(ROBJ_TRANSFORM);
    root->SetName("hull");
    root->SetPosition(RVector3(10.0f, 0.0f, 5.0f));
    root->m_pTransform->SetAngles(RVector3(0.0f, 1.5707964f, 0.0f));
    RObject* mast = new RObject(ROBJ_TRANSFORM);
    mast->SetName("mast_top");
    mast->SetPosition(RVector3(0.0f, 8.0f, 20.0f));
    root->AddChild(mast);
    RNode* model = kvtest::MakeNode(NODE_TRANSFORM, "hull");
    RNode* bound = kvtest::MakeNode(NODE_DATA, "data_engine_bound", model);
    bound->m_vPosition = RVector3(0.0f, 1.0f, -12.0f);
    bound->m_boundingBox.m_rXMin = -2.0f;
    bound->m_boundingBox.m_rXMax = 2.0f;
    bound->m_boundingBox.m_rYMin = -1.0f;
    bound->m_boundingBox.m_rYMax = 3.0f;
    bound->m_boundingBox.m_rZMin = -6.0f;
    bound->m_boundingBox.m_rZMax = 5.0f;
    root->m_spModel = model;
    return root;
}

} // namespace

// A system bound to a model node sits where the node is in the body's frame,
// takes its name, and the two point at each other; a missing node leaves the
// system where it was.
TEST_F(SystemBaseTest, ASystemBindsToItsModelNode)
{
    SUnit* ship = Ship();
    ship->GetPhysicsObject()->SetBoundingBox(-4.0f, -3.0f, -40.0f, 4.0f, 10.0f, 40.0f);
    ship->LinkModel(ShipModel());
    RObject* mast = ship->GetPhysicsObject()->GetRenderObject()->FindObject("mast_top");
    // Not filed: the test deletes it by itself at the end.
    SSystem* s = new SSystem(SYSTEM_CAT_SENSOR, 28, ship);
    EXPECT_TRUE(s->BindModelNode("mast_top"));
    SObject* sub = s->GetSubObject();
    EXPECT_STREQ(sub->GetName(), "mast_top");
    EXPECT_NEAR(sub->GetLocalPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(sub->GetLocalPosition().y, 8.0f, 1e-4f);
    EXPECT_NEAR(sub->GetLocalPosition().z, 20.0f, 1e-4f);
    EXPECT_EQ(sub->GetRenderObject(), mast);
    EXPECT_EQ(mast->m_pOwner, sub);

    SSystem* t = new SSystem(SYSTEM_CAT_SENSOR, 28, ship);
    ship->AddSystem(t);
    EXPECT_FALSE(t->BindModelNode("radar_top"));
    EXPECT_FALSE(t->BindModelNode("Sensor??"));
    EXPECT_EQ(t->GetSubObject()->GetRenderObject(), nullptr);
    EXPECT_FLOAT_EQ(t->GetSubObject()->GetLocalPosition().y, 5.0f);
    // A system named like the model's root does not take it from the body.
    EXPECT_TRUE(t->BindModelNode("hull"));
    EXPECT_EQ(ship->GetPhysicsObject()->GetRenderObject()->m_pOwner, ship->GetPhysicsObject());
    EXPECT_EQ(t->GetSubObject()->GetRenderObject(), nullptr);

    // A system that goes on its own takes its sub-object off the body and
    // leaves the node to the model.
    delete s;
    EXPECT_EQ(mast->m_pOwner, nullptr);
    for (SObjectBase* c = ship->GetPhysicsObject()->GetFirstChild(); c; c = c->GetSibling())
        EXPECT_NE(c, sub);
}

// Plants size their sub-object from the model's bounds node, or take a
// quarter of the body each way when the model has none.
TEST_F(SystemBaseTest, BoundsComeFromTheModelsDataNode)
{
    SUnit* ship = Ship();
    ship->GetPhysicsObject()->SetBoundingBox(-4.0f, -3.0f, -40.0f, 4.0f, 10.0f, 40.0f);
    ship->LinkModel(ShipModel());
    SPropulsion* p = new SPropulsion(1, ship, 1);
    ship->AddSystem(p);
    EXPECT_TRUE(p->BindModelNode("Propulsion01"));
    const SObject* sub = p->GetSubObject();
    EXPECT_STREQ(sub->GetName(), "Propulsion01");
    EXPECT_EQ(sub->GetLocalPosition().z, -12.0f);
    const float* b = sub->GetBounds();
    const float bounds[6] = { -2.0f, -1.0f, -6.0f, 2.0f, 3.0f, 5.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], bounds[i]) << i;

    SUnit* bare = MakeTestUnit(UNIT_CAT_SHIP, 2);
    m_world->AddUnit(bare);
    bare->GetPhysicsObject()->SetBoundingBox(-4.0f, -3.0f, -40.0f, 4.0f, 10.0f, 40.0f);
    SPropulsion* q = new SPropulsion(1, bare, 1);
    bare->AddSystem(q);
    EXPECT_FALSE(q->BindModelNode("Propulsion01"));
    const float* d = q->GetSubObject()->GetBounds();
    const float quarter[6] = { -1.0f, -2.5f, -10.0f, 1.0f, 2.5f, 10.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d[i], quarter[i]) << i;
    EXPECT_EQ(q->GetSubObject()->GetLocalPosition().y, 5.0f);
    // Aircraft models often have none: the miss is no failure there.
    SUnit* plane = MakeTestUnit(UNIT_CAT_AIRCRAFT, 3);
    m_world->AddUnit(plane);
    SPropulsion* r = new SPropulsion(9, plane, 1);
    plane->AddSystem(r);
    EXPECT_TRUE(r->BindModelNode("Propulsion01"));
}

// A system loaded back finds its node again by the sub-object's name.
TEST_F(SystemBaseTest, ALoadedSystemFindsItsNodeAgain)
{
    SUnit* ship = Ship();
    ship->LinkModel(ShipModel());
    SSystem* s = new SSystem(SYSTEM_CAT_SENSOR, 28, ship);
    ship->AddSystem(s);
    s->BindModelNode("mast_top");
    int size = 0;
    const std::vector<uint8_t> block = StoreBytes(s, &size);
    s->GetSubObject()->GetRenderObject()->m_pOwner = nullptr;
    s->GetSubObject()->SetRenderObject(nullptr);
    SSystem* back = new SSystem();
    back->m_pUnit = ship;
    ASSERT_TRUE(LoadBytes(back, block));
    RObject* mast = ship->GetPhysicsObject()->GetRenderObject()->FindObject("mast_top");
    EXPECT_EQ(back->GetSubObject()->GetRenderObject(), mast);
    EXPECT_EQ(mast->m_pOwner, back->GetSubObject());
    EXPECT_EQ(back->GetSubObject()->GetParent(), ship->GetPhysicsObject());
    delete back;
    EXPECT_EQ(mast->m_pOwner, nullptr);
}
