#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/TPtrMgr.h"
#include "engine/UStateStream.h"
#include "scene/RObject.h"
#include "systems/SPropulsionAir.h"
#include "systems/SPropulsionSea.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Screws and propellers turn on the unit's model, each on a sub-object of
// its own bound to a node of the model.
class ScrewsTest : public kvtest::WorldFixture
{
protected:
    ScrewsTest()
        : m_savedPtrMgr(g_pPtrMgr)
    {
        g_pPtrMgr = &m_ptrMgr;
    }
    ~ScrewsTest() override { g_pPtrMgr = m_savedPtrMgr; }

    // A model of a root and the given transform nodes; a name after a '/'
    // is a geometry object inside the transform before it.
    static RObject* Model(const std::vector<const char*>& names)
    {
        RObject* root = new RObject(ROBJ_TRANSFORM);
        root->SetName("hull");
        float z = -30.0f;
        for (const char* name : names) {
            std::string n(name);
            const size_t slash = n.find('/');
            RObject* node = new RObject(ROBJ_TRANSFORM);
            node->SetName(n.substr(0, slash).c_str());
            node->SetPosition(RVector3(0.0f, -2.0f, z));
            z += 1.0f;
            root->AddChild(node);
            if (slash != std::string::npos) {
                RObject* part = new RObject(ROBJ_GEOMETRY);
                part->SetName(n.substr(slash + 1).c_str());
                node->AddChild(part);
            }
        }
        return root;
    }
    SUnit* Unit(uint32_t category, RObject* model)
    {
        SUnit* u = MakeTestUnit(category, ++m_next);
        m_world->AddUnit(u);
        if (model)
            u->LinkModel(model);
        return u;
    }
    std::vector<uint8_t> StoreBytes(SSystem* s)
    {
        PFile f(m_folder.Path(), "block.bin");
        if (f.Exists())
            f.Delete();
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        s->Store(&f);
        f.Close();
        return m_folder.ReadBytes("block.bin");
    }
    bool LoadBytes(SSystem* s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        s->Load(&f);
        return !scope.Failed();
    }
    kvtest::ScratchFolder m_folder;
    TPtrMgr m_ptrMgr { 256 };
    TPtrMgr* m_savedPtrMgr;
    int32_t m_next = 0;
};

} // namespace

// Screws are found by their node names; a geometry object of that name
// stands for the transform that holds it; a missing node leaves no screw.
TEST_F(ScrewsTest, ScrewsAreFoundOnTheModelAndTurnAboutTheirShafts)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, Model({ "SCREW_1", "shaft2/SCREW_2" }));
    SPropulsionSea* p = new SPropulsionSea(1, u, 2);
    u->AddSystem(p);
    p->AttachToNode(nullptr);
    RObject* model = u->GetPhysicsObject()->GetRenderObject();
    ASSERT_NE(p->GetScrew(0), nullptr);
    ASSERT_NE(p->GetScrew(1), nullptr);
    EXPECT_STREQ(p->GetScrew(0)->GetName(), "SCREW_1");
    EXPECT_STREQ(p->GetScrew(1)->GetName(), "shaft2");
    EXPECT_EQ(p->GetScrew(0)->GetRenderObject(), model->FindObject("SCREW_1"));
    EXPECT_EQ(model->FindObject("shaft2")->m_pOwner, p->GetScrew(1));
    EXPECT_EQ(p->GetScrew(0)->GetParent(), u->GetPhysicsObject());
    EXPECT_FLOAT_EQ(p->GetScrew(0)->GetLocalPosition().z, -30.0f);

    m_world->SetNow(10.0);
    for (int i = 0; i < 2; ++i)
        p->GetScrew(i)->SetLastUpdate(10.0);
    p->m_aScrewSpeed[0] = p->m_aScrewSpeed[1] = 60.0f;
    m_world->SetNow(10.25);
    p->AnimateScrews();
    // A quarter second at a turn a second: a quarter turn, the second screw
    // the other way, each about its shaft only.
    EXPECT_NEAR(p->GetScrew(0)->m_vAngles.z, 1.5707964f, 1e-4f);
    EXPECT_NEAR(p->GetScrew(1)->m_vAngles.z, -1.5707964f, 1e-4f);
    EXPECT_EQ(p->GetScrew(0)->m_vAngles.x, 0.0f);
    EXPECT_EQ(p->GetScrew(0)->GetLastUpdate(), 10.25);

    SUnit* bare = Unit(UNIT_CAT_SHIP, Model({ "SCREW_2" }));
    SPropulsionSea* q = new SPropulsionSea(1, bare, 2);
    bare->AddSystem(q);
    q->AttachToNode(nullptr);
    EXPECT_EQ(q->GetScrew(0), nullptr);
    EXPECT_NE(q->GetScrew(1), nullptr);
}

// A loaded plant finds its screws again; a copy binds its own to the new
// unit's model.
TEST_F(ScrewsTest, LoadedAndCopiedPlantsFindTheirScrews)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, Model({ "SCREW_1" }));
    SPropulsionSea* p = new SPropulsionSea(1, u, 1);
    u->AddSystem(p);
    p->AttachToNode(nullptr);
    const std::vector<uint8_t> block = StoreBytes(p);
    SPropulsionSea* back = new SPropulsionSea();
    back->m_pUnit = u;
    ASSERT_TRUE(LoadBytes(back, block));
    ASSERT_NE(back->GetScrew(0), nullptr);
    EXPECT_EQ(back->GetScrew(0)->GetRenderObject(),
        u->GetPhysicsObject()->GetRenderObject()->FindObject("SCREW_1"));
    // A node follows one screw: the original let it go to the loaded copy.
    EXPECT_EQ(p->GetScrew(0)->GetRenderObject(), nullptr);
    delete back;
    EXPECT_EQ(u->GetPhysicsObject()->GetRenderObject()->FindObject("SCREW_1")->m_pOwner, nullptr);

    SUnit* v = Unit(UNIT_CAT_SHIP, Model({ "SCREW_1" }));
    SSystem* copy = SSystem::CloneByType(p, v);
    v->AddSystem(copy);
    SObject* screw = static_cast<SPropulsionSea*>(copy)->GetScrew(0);
    ASSERT_NE(screw, nullptr);
    RObject* node = v->GetPhysicsObject()->GetRenderObject()->FindObject("SCREW_1");
    EXPECT_EQ(screw->GetRenderObject(), node);
    EXPECT_EQ(node->m_pOwner, screw);
    EXPECT_EQ(screw->GetParent(), v->GetPhysicsObject());
}

// Aircraft: propellers in pairs turning opposite ways; a rotary-wing
// aircraft's tail rotor turns about another axis than its main rotor.
TEST_F(ScrewsTest, PropellersAndRotorsTurnOnTheirOwnAxes)
{
    SUnit* plane = Unit(UNIT_CAT_AIRCRAFT, Model({ "PROP1", "PROP2" }));
    SPropulsionAir* p = new SPropulsionAir(9, plane, 2);
    plane->AddSystem(p);
    p->AttachToNode(nullptr);
    EXPECT_EQ(p->m_uFuelKind, (uint32_t)FUEL_KIND_AIRCRAFT);
    ASSERT_NE(p->GetPropeller(0), nullptr);
    ASSERT_NE(p->GetPropeller(1), nullptr);
    for (int i = 2; i < PROPELLER_MAX; ++i)
        EXPECT_EQ(p->GetPropeller(i), nullptr);

    SUnit* heli = Unit(UNIT_CAT_AIRCRAFT, Model({ "TAILROTOR1", "ROTOR1", "PROP1" }));
    heli->SetControlFlags(UNIT_CTRL_HELICOPTER);
    SPropulsionAir* h = new SPropulsionAir(9, heli, 1);
    heli->AddSystem(h);
    h->AttachToNode(nullptr);
    ASSERT_NE(h->GetPropeller(0), nullptr);
    ASSERT_NE(h->GetPropeller(2), nullptr);
    EXPECT_EQ(h->GetPropeller(1), nullptr);
    EXPECT_STREQ(h->GetPropeller(2)->GetName(), "ROTOR1");

    m_world->SetNow(1.0);
    for (SObject* s : { p->GetPropeller(0), p->GetPropeller(1), h->GetPropeller(0), h->GetPropeller(2) })
        s->SetLastUpdate(1.0);
    m_world->SetNow(1.1);
    p->AnimateScrews();
    h->AnimateScrews();
    const float turn = 0.1f * 14.451325f;
    EXPECT_NEAR(p->GetPropeller(0)->m_vAngles.z, turn, 1e-4f);
    EXPECT_NEAR(p->GetPropeller(1)->m_vAngles.z, -turn, 1e-4f);
    EXPECT_NEAR(h->GetPropeller(0)->m_vAngles.x, turn, 1e-4f);
    EXPECT_EQ(h->GetPropeller(0)->m_vAngles.y, 0.0f);
    EXPECT_NEAR(h->GetPropeller(2)->m_vAngles.y, turn, 1e-4f);
    EXPECT_EQ(h->GetPropeller(2)->m_vAngles.x, 0.0f);

    // The block is the plant's and a size word; loading finds the propellers.
    const std::vector<uint8_t> block = StoreBytes(p);
    SPropulsion plain(9, nullptr, 2);
    EXPECT_EQ(block.size(), StoreBytes(&plain).size() + 4);
    SSystem* back = SSystem::CreateByType(10);
    ASSERT_NE(back, nullptr);
    back->m_pUnit = plane;
    // A block of type 9 is not read into a type 10 plant.
    EXPECT_FALSE(LoadBytes(back, block));
    delete back;
    SSystem* again = SSystem::CreateByType(9);
    again->m_pUnit = plane;
    ASSERT_TRUE(LoadBytes(again, block));
    EXPECT_NE(static_cast<SPropulsionAir*>(again)->GetPropeller(1), nullptr);
    delete again;
}
