// ctest-resource-lock: game-data
// The game's generated models load from the staged game tree and are shared
// by every object built from them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RTriMesh.h"
#include "support/SceneBuilders.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"

namespace {

class Models : public kvtest::SceneFixture
{
protected:
    PPath ModelsFolder()
    {
        PPath folder;
        const std::string path = std::string(KV_BINARY_DIR) + "/game/Sim/Models";
        EXPECT_TRUE(folder.Set(path.c_str(), nullptr)) << path;
        return folder;
    }
};

TEST_F(Models, EveryGeneratedHullLoadsWithTheNamesTheUnitsLookFor)
{
    struct Case
    {
        const char* model;
        float length, beam; // of the real class (an aircraft's span)
        bool hull; // a lofted hull with its damage switches and decks
        std::vector<const char*> nodes;
        std::vector<const char*> data;
    };
    const Case cases[] = {
        { "TrampSteamer", 125.0f, 17.1f, true, { "bridge", "funnel", "X_Deck1", "Main1", "Aa2" },
            { "Smoke", "cav_1", "data_bridge_bound", "data_engine_bound", "data_rudder_bound" } },
        { "T2Tanker", 159.6f, 20.8f, true, { "bridge", "funnel", "catwalk", "Main1", "Aa1", "Aa2" },
            { "Smoke", "cav_1", "data_bridge_bound", "data_engine_bound", "data_rudder_bound" } },
        { "DestroyerEscort", 93.3f, 11.3f, true,
            { "Main1", "Main2", "Main3", "Aa1", "Aa9", "Rack2", "Thrower8", "barrel", "funnel", "desig_1",
                "desig_3" },
            { "Smoke", "cav_2", "data_director1_bound", "data_ammo_bound", "barrel1", "barrel2" } },
        { "FlowerCorvette", 62.5f, 10.1f, true,
            { "Main1", "Aa1", "Rack1", "Rack2", "Thrower1", "Thrower4", "funnel", "desig_2" },
            { "Smoke", "cav_1", "data_bridge_bound", "data_ammo_bound", "barrel1" } },
        { "TypeVIIC", 67.1f, 6.2f, true, { "tower", "Main1", "Aa1", "TubesBow", "TubeStern", "barrel" },
            { "Exhaust", "cav_1", "data_engine_bound", "barrel4" } },
        { "TypeIXC", 76.76f, 6.76f, true, { "tower", "Main1", "Aa1", "TubesBow", "TubeStern", "barrel" },
            { "Exhaust", "cav_2", "data_rudder_bound", "barrel4" } },
        { "Liberator", 20.2f, 33.5f, false, { "fuselage", "Mg1", "DCBay", "BombBay" }, { "barrel8" } },
        { "G7", 7.16f, 0.533f, false, { "body" }, { "cav_1", "Exhaust" } },
        { "DepthCharge", 0.7f, 0.45f, false, { "drum" }, {} },
        { "Bomb500lb", 1.5f, 0.36f, false, { "bomb" }, {} },
    };
    for (const Case& c : cases) {
        TPtr<RMaterialLibrary> lib;
        TPtr<RNode> model = RNode::LoadModel(ModelsFolder(), c.model, lib, nullptr);
        ASSERT_TRUE(model) << c.model;
        ASSERT_TRUE(lib) << c.model;
        EXPECT_STREQ(model->GetName(), c.model);
        const RBoundingBox& box = model->m_boundingBox;
        EXPECT_NEAR(box.m_rZMax - box.m_rZMin, c.length, std::max(0.5f, c.length * 0.004f)) << c.model;
        // Bridge wings and fins stand out.
        EXPECT_NEAR(box.m_rXMax - box.m_rXMin, c.beam, std::min(2.0f, c.beam * 0.25f + 0.1f)) << c.model;
        for (int n = 1; n <= 3 && c.hull; ++n)
            for (const char* side : { "r", "l" }) {
                const std::string hull = side + std::to_string(n) + "hull";
                const std::string sw = std::string("X_") + side + std::to_string(n) + "Hull";
                EXPECT_NE(model->FindNode(hull.c_str()), nullptr) << c.model << " " << hull;
                RNode* s = model->FindNode(sw.c_str());
                ASSERT_NE(s, nullptr) << c.model << " " << sw;
                EXPECT_EQ(s->m_nType, NODE_SWITCH);
                EXPECT_EQ(s->GetChildCount(), 2);
                const std::string deck = "good_high_deck" + std::to_string(n);
                EXPECT_NE(model->FindNode(deck.c_str()), nullptr) << c.model << " " << deck;
            }
        for (const char* n : c.nodes)
            EXPECT_NE(model->FindNode(n), nullptr) << c.model << " " << n;
        for (const char* d : c.data)
            EXPECT_NE(model->FindData(d), nullptr) << c.model << " " << d;
        // The bounds nodes are where the systems look for them.
        if (c.hull) {
            EXPECT_NE(model->FindDataNode("data_engine_bound"), nullptr) << c.model;
        }

        RObject* ship = model->CreateObject(lib, MODEL_CATEGORY_SHIP);
        ASSERT_NE(ship, nullptr);
        EXPECT_GT(ship->m_fRadius, c.length / 2.0f);
        float bounds[6];
        ship->GetBoundingBox(bounds);
        EXPECT_FLOAT_EQ(bounds[5], box.m_rZMax);
        delete ship;
    }
}

// The ships' bows as a periscope sees them at a distance: the deck rises
// towards the stem (sheer), the stem rakes forward from the waterline to the
// deck, and the topsides open out above the waterline towards the bow
// (flare). Read from the starboard bow section's points.
TEST_F(Models, TheShipsBowsHaveSheerRakeAndFlare)
{
    const struct
    {
        const char* model;
        float length;
    } cases[] = { { "TrampSteamer", 125.0f }, { "T2Tanker", 159.6f }, { "DestroyerEscort", 93.3f },
        { "FlowerCorvette", 62.5f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TPtr<RMaterialLibrary> lib;
        TPtr<RNode> model = RNode::LoadModel(ModelsFolder(), c.model, lib, nullptr);
        ASSERT_TRUE(model);
        RNode* bow = model->FindNode("r1hull");
        ASSERT_NE(bow, nullptr);
        auto* mesh = dynamic_cast<RTriMesh*>(bow->GetGeometry());
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->m_pVertexList, nullptr);
        std::vector<RVector3> points;
        mesh->m_pVertexList->Lock();
        for (int32_t i = 0; i < mesh->m_pVertexList->m_nCount; ++i) {
            RVector3 p;
            mesh->m_pVertexList->GetVertex(i, &p);
            points.push_back(p);
        }
        mesh->m_pVertexList->Unlock();
        float top = -1e9f;
        for (const RVector3& p : points)
            top = std::max(top, p.y);
        // The stem at the deck and at the waterline; the widths of the
        // station nearest four fifths of the way to the stem.
        const float z80 = 0.4f * c.length;
        float stemAtDeck = -1e9f, stemAtWater = -1e9f, deckAft = 1e9f;
        float nearest = 1e9f;
        for (const RVector3& p : points)
            nearest = std::min(nearest, std::fabs(p.z - z80));
        float wideAtDeck = 0.0f, wideAtWater = 0.0f, deckAt80 = -1e9f;
        for (const RVector3& p : points) {
            if (p.y > top - 1.0f)
                stemAtDeck = std::max(stemAtDeck, p.z);
            if (std::fabs(p.y) < 0.6f)
                stemAtWater = std::max(stemAtWater, p.z);
            if (std::fabs(p.z - z80) <= nearest + 0.01f) {
                deckAt80 = std::max(deckAt80, p.y);
                if (std::fabs(p.y) < 0.6f)
                    wideAtWater = std::max(wideAtWater, p.x);
            }
            deckAft = std::min(deckAft, p.z);
        }
        for (const RVector3& p : points)
            if (std::fabs(p.z - z80) <= nearest + 0.01f && p.y > deckAt80 - 0.8f)
                wideAtDeck = std::max(wideAtDeck, p.x);
        // The section's after end, amidships of the bow third: its deck.
        float deckAtAftEnd = -1e9f;
        for (const RVector3& p : points)
            if (p.z < deckAft + 0.01f)
                deckAtAftEnd = std::max(deckAtAftEnd, p.y);
        EXPECT_NEAR(stemAtDeck, c.length / 2.0f, 0.5f);
        EXPECT_GT(stemAtDeck - stemAtWater, 1.5f);
        EXPECT_GT(top - deckAtAftEnd, 0.8f);
        EXPECT_GT(wideAtDeck, 1.1f * wideAtWater);
    }
}

// The torpedo's trail leaves from the first point of its "Exhaust": on its
// axis, just behind the propellers at the tail.
TEST_F(Models, TheTorpedoExhaustsAtItsTailOnItsAxis)
{
    TPtr<RMaterialLibrary> lib;
    TPtr<RNode> model = RNode::LoadModel(ModelsFolder(), "G7", lib, nullptr);
    ASSERT_TRUE(model);
    RDataNode* exhaust = model->FindData("Exhaust");
    ASSERT_NE(exhaust, nullptr);
    ASSERT_GE(exhaust->m_nVertexCnt, 1);
    const RVector3& at = exhaust->m_aPoints[0];
    EXPECT_NEAR(at.x, 0.0f, 0.01f);
    EXPECT_NEAR(at.y, 0.0f, 0.01f);
    EXPECT_NEAR(at.z, model->m_boundingBox.m_rZMin, 0.1f);
    const RDataNode* cavitation = model->FindData("cav_1");
    ASSERT_NE(cavitation, nullptr);
    EXPECT_LE(at.z, cavitation->m_aPoints[0].z);
}

TEST_F(Models, InstancesShareTheModelAndItsLibrary)
{
    const RVector3 offset(0, 1, 0);
    TPtr<RMaterialLibrary> lib1, lib2;
    TPtr<RNode> first = RNode::LoadModel(ModelsFolder(), "DestroyerEscort", lib1, &offset);
    ASSERT_TRUE(first);
    const float top = first->m_boundingBox.m_rYMax;
    TPtr<RNode> second = RNode::LoadModel(ModelsFolder(), "destroyerescort", lib2, &offset);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(lib2.Get(), lib1.Get());
    EXPECT_FLOAT_EQ(second->m_boundingBox.m_rYMax, top); // the offset is not applied twice

    RObject* a = first->CreateObject(lib1, -1);
    RObject* b = first->CreateObject(lib1, -1);
    RObject* gunA = a->FindObject("Main2");
    RObject* gunB = b->FindObject("Main2");
    ASSERT_NE(gunA, nullptr);
    EXPECT_NE(gunA, gunB);
    EXPECT_EQ(gunA->m_pNode, gunB->m_pNode);
    EXPECT_EQ(a->FindObject("r2hull")->m_pGeometry, b->FindObject("r2hull")->m_pGeometry);
    EXPECT_EQ(a->GetMaterialLibrary(), b->GetMaterialLibrary());
    // Each instance has transforms of its own, hung under its root.
    EXPECT_NE(gunA->m_pTransform, gunB->m_pTransform);
    EXPECT_TRUE(a->m_pTransform->IsChild(gunA->m_pTransform));
    EXPECT_EQ(a->FindObject("bridge")->m_pTransform, a->m_pTransform);
    // Objects keep the model alive after the handles go.
    RNode* node = first.Get();
    first.Release();
    second.Release();
    EXPECT_EQ(m_render.m_registry.GetObject("DestroyerEscort", RNodeSignature), node);
    delete a;
    delete b;
    EXPECT_EQ(m_render.m_registry.GetObject("DestroyerEscort", RNodeSignature), nullptr);
}

RObject* g_made = nullptr;

TEST_F(Models, TheRootObjectComesFromTheFactoryOfTheUnitCategory)
{
    RNode* root = kvtest::MakeNode(NODE_TRANSFORM, "Boat");
    RNode* sw = kvtest::MakeNode(NODE_SWITCH, "desig_1", root);
    sw->m_uSwitchValue = 2;
    kvtest::MakeNode(NODE_GEOMETRY, "zero", sw);
    kvtest::MakeNode(NODE_GEOMETRY, "one", sw);
    kvtest::MakeNode(NODE_DATA, "origins", root);
    RNode::SetRootFactory(
        MODEL_CATEGORY_SUBMARINE, [](int32_t kind, RGeometry* g, const TPtr<RMaterialLibrary>& l) {
            return g_made = new RObject(kind, g, l);
        });
    TPtr<RMaterialLibrary> none;
    RObject* plain = root->CreateObject(none, MODEL_CATEGORY_SHIP);
    EXPECT_EQ(g_made, nullptr);
    RObject* boat = root->CreateObject(none, MODEL_CATEGORY_SUBMARINE);
    EXPECT_EQ(boat, g_made);
    EXPECT_EQ(RNode::c_nCurrentCategory, MODEL_CATEGORY_SUBMARINE);
    // Data nodes build no object; the switch value is kept but the mask starts at 1.
    EXPECT_EQ(boat->FindObject("origins"), nullptr);
    RObject* s = boat->FindObject("DESIG_1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_uSwitchValue, 2u);
    EXPECT_EQ(s->m_uSwitchMask, 1u);
    RNode::SetRootFactory(MODEL_CATEGORY_SUBMARINE, nullptr);
    delete plain;
    // The objects held the model; the last one takes the node tree with it.
    delete boat;
    // A model whose root is a data node builds nothing.
    RNode data(NODE_DATA);
    EXPECT_EQ(data.CreateObject(none, -1), nullptr);
}

TEST_F(Models, TranslatingAModelMovesTheRootAndOffsetsItsGeometryOnce)
{
    RNode* root = kvtest::MakeNode(NODE_TRANSFORM, "Boat", nullptr, kvtest::SquareMesh("a", 0));
    RNode* child = kvtest::MakeNode(NODE_TRANSFORM, "child", root, kvtest::SquareMesh("b", 0));
    RNode* shared = kvtest::MakeNode(NODE_GEOMETRY, "shared", root, root->GetGeometry());
    (void)shared;
    root->Translate(RVector3(0, 0, 5));
    EXPECT_EQ(root->m_vPosition, RVector3(0, 0, 5));
    EXPECT_FLOAT_EQ(root->GetGeometry()->m_boundingBox.m_rZMax, 6.0f); // once, though two nodes hold it
    EXPECT_EQ(child->m_vPosition, RVector3(0, 0, 5));
    EXPECT_FLOAT_EQ(child->GetGeometry()->m_boundingBox.m_rZMax, 1.0f);
    // A leaf without payload: the empty box becomes zeros before it is placed.
    RNode leaf(NODE_GEOMETRY);
    leaf.m_vPosition = RVector3(3, 0, 0);
    leaf.ComputeBounds();
    EXPECT_FLOAT_EQ(leaf.m_fRadius, 0.0f);
    delete root;
}

TEST_F(Models, AMissingModelFileGivesNoModel)
{
    TPtr<RMaterialLibrary> lib;
    EXPECT_FALSE(RNode::LoadModel(ModelsFolder(), "Bismarck", lib, nullptr));
    EXPECT_FALSE(lib);
}

} // namespace
