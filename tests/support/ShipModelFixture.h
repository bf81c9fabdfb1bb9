#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "scene/RNode.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "support/SceneBuilders.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "systems/SPropulsion.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace kvtest {

// Keeps the effects render objects announce to the game and, as the sim
// does, adds them to its scene.
class EffectNotices : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t data, intptr_t) override
    {
        if (id != (int32_t)EVENT_EFFECT_NOTICE)
            return;
        notices.push_back({ source, data });
        if (scene && data)
            scene->AddSortedObject(reinterpret_cast<RParticleEmitter*>(data));
    }
    std::vector<std::pair<intptr_t, intptr_t>> notices;
    RScene* scene = nullptr;
};

// The effects a ship plays, small enough to count: the fire carries a light,
// and so does a flash that is not a fire.
inline const char* ShipEffectTable()
{
    return "[LIGHT]\nName = Glow\nDuration = 1000\nRange = 80\nDiffuse = 1, 0.5, 0.2\n"
           "[PARTICLE]\nName = Puff\nDuration = 30\n"
           "[PARTICLE]\nName = Flame\nDuration = 5\n"
           "[EFFECT]\nName = ShipSmoke\nType1 = Puff\nLoop = TRUE\nCount = 20\nStartCount = 2\n"
           "EmitInterval = 0.2\n"
           "[EFFECT]\nName = smfirestorm00\nType1 = Flame\nLoop = TRUE\nCount = 20\nStartCount = 3\n"
           "EmitInterval = 0.2\nLightEffect = Glow\n"
           "[EFFECT]\nName = eBillowSmoke\nType1 = Puff\nLoop = TRUE\nCount = 20\nStartCount = 2\n"
           "[EFFECT]\nName = eSmokeScreen\nType1 = Puff\nLoop = TRUE\n"
           "[EFFECT]\nName = eCavitations\nType1 = Puff\nLoop = TRUE\n"
           "[EFFECT]\nName = eFlash\nType1 = Flame\nLightEffect = Glow\n";
}

// A ship's model as the loader builds it: a hull 10 m in beam and 120 m
// long in three sections (bow z 20..60, middle -20..20, stern -60..-20),
// damage and designation switches, two funnels and two screws; its unit
// with a running plant in a world.
class ShipModelFixture : public SceneFixture
{
protected:
    ShipModelFixture()
    {
        ResetSideInfo();
        m_world = new TestWorld();
        m_top.scene = &m_scene;
        m_savedTop = g_pTopHandler;
        g_pTopHandler = &m_top;
        m_files.Write("Pyro.psf", ShipEffectTable());
        PPath folder;
        folder.Set(m_files.Path().c_str(), nullptr);
        RParticle::Unload();
        RParticle::LoadDefinitions(folder, "Pyro.psf");
    }
    ~ShipModelFixture() override
    {
        delete m_world; // the units, their bodies and the ships' render objects
        while (RRenderable* r = m_scene.m_pSortedList) {
            m_scene.RemoveSortedObject(r);
            delete r;
        }
        RParticle::Unload();
        g_pTopHandler = m_savedTop;
        m_models.clear();
    }

    static void SetBox(RNode* n, float x0, float x1, float y0, float y1, float z0, float z1)
    {
        n->m_boundingBox.Set(x0, x1, y0, y1, z0, z1);
    }

    static RNode* Data(RNode* parent, const char* name, const std::vector<RVector3>& points)
    {
        RDataNode* d = new RDataNode;
        d->SetName(name);
        d->SetVertexCount(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            d->GetVertex(static_cast<int32_t>(i)) = points[i];
        return MakeNode(NODE_DATA, name, parent, d);
    }

    // Sections as {hull sides, deck} per number; a missing name is left out.
    RNode* ShipTree(bool hulls = true, bool decks = true)
    {
        RNode* root = MakeNode(NODE_TRANSFORM, "ship");
        SetBox(root, -5, 5, -4, 20, -60, 60);
        const float z[3][2] = { { 20, 60 }, { -20, 20 }, { -60, -20 } };
        for (int n = 1; n <= 3; ++n) {
            const std::string k = std::to_string(n);
            if (hulls) {
                SetBox(MakeNode(NODE_TRANSFORM, ("r" + k + "hull").c_str(), root), 0, 5, -4, 8, z[n - 1][0],
                    z[n - 1][1]);
                SetBox(MakeNode(NODE_TRANSFORM, ("l" + k + "hull").c_str(), root), -5, 0, -4, 9, z[n - 1][0],
                    z[n - 1][1]);
            }
            if (decks)
                SetBox(MakeNode(NODE_TRANSFORM, ("deck" + k).c_str(), root), -5, 5, 0, 12, z[n - 1][0],
                    z[n - 1][1]);
            for (const std::string& name : { "X_l" + k + "Hull", "X_r" + k + "Hull", "X_Deck" + k }) {
                RNode* s = MakeNode(NODE_SWITCH, name.c_str(), root);
                MakeNode(NODE_TRANSFORM, "intact", s);
                MakeNode(NODE_TRANSFORM, "damaged", s);
            }
            MakeNode(NODE_TRANSFORM, ("Deck" + k).c_str(), root);
            RNode* desig = MakeNode(NODE_SWITCH, ("desig_" + k).c_str(), root);
            for (int d = 0; d < 10; ++d)
                MakeNode(NODE_TRANSFORM, ("digit" + std::to_string(d)).c_str(), desig);
        }
        Data(root, "Smoke", { { 0, 18, 10 }, { 0, 18, -5 } });
        Data(root, "cav_1", { { -2, -3, -58 }, { 9, 9, 9 } });
        Data(root, "cav_2", { { 2, -3, -58 } });
        TPtr<RNode> held;
        held = root;
        m_models.push_back(held);
        return root;
    }

    // A unit of the category with a running plant, its model built by the
    // loader's factory and linked to its body.
    template <typename T = RShipObject>
    T* Ship(uint32_t category = UNIT_CAT_SHIP, RNode* tree = nullptr, int32_t id = 0)
    {
        SUnit* u = MakeTestUnit(category, id ? id : ++m_nextId);
        u->AddSystem(new SPropulsion(1, u, 1));
        m_world->AddUnit(u);
        RObject* root = (tree ? tree : ShipTree())->CreateObject(TPtr<RMaterialLibrary>(), (int32_t)category);
        T* ship = dynamic_cast<T*>(root);
        EXPECT_NE(ship, nullptr);
        u->GetPhysicsObject()->SetRenderObject(root);
        root->m_pOwner = u->GetPhysicsObject();
        root->m_uFlags |= ROBJ_FLAG_VISIBLE;
        m_units.push_back(u);
        return ship;
    }

    TestWorld* m_world;
    IHandler* m_savedTop;
    EffectNotices m_top;
    RScene m_scene;
    TempFolder m_files;
    std::vector<TPtr<RNode>> m_models;
    std::vector<SUnit*> m_units;
    int32_t m_nextId = 0;
};

} // namespace kvtest
