#pragma once

// A convoy of the game's generated hulls steaming north ahead of the camera
// of an environment view (EnvironmentScene): ship render objects with their
// wakes on the sea, funnel smoke, and some of them burning. It keeps its own
// world, the sim's effect table with its sprite sheet, and the handler that
// puts announced effects into the view's scene, as the sim does.
//
// Reads the staged game (build/game): a test using it carries
// "ctest-resource-lock: game-data".

#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "scene/RNode.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/RSeaTerrain.h"
#include "scene/RShipObject.h"
#include "scene/RTransform.h"
#include "support/EnvironmentScene.h"
#include "support/TestWorld.h"
#include "systems/SPropulsion.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace kvtest {

struct ConvoyOptions
{
    int ships = 6;
    int burning = 1; // the first ships of the convoy burn amidships
    bool funnelSmoke = true;
    float speed = 6.0f; // m/s
    int columns = 2; // 180 m apart, the middle one on the camera's line
    float firstRow = 500.0f; // m ahead of the camera
    float rowSpacing = 260.0f; // m
};

class ConvoyScene
{
public:
    ConvoyScene(EnvironmentScene& view, const ConvoyOptions& options)
        : m_view(view)
    {
        m_pSavedWorld = g_pWorld;
        m_world.reset(new TestWorld());
        m_world->SetNow(m_fNow);
        m_pSavedTop = g_pTopHandler;
        m_notices.scene = &view.Scene();
        g_pTopHandler = &m_notices;

        // The effect table reads its sprite sheet from its own folder.
        const std::string game = KV_BINARY_DIR "/game/Sim";
        PPath pyro;
        pyro.Set((game + "/Art/Pyro").c_str(), nullptr);
        const PPath savedFolder = g_pathCurrent;
        g_pathCurrent = pyro;
        RParticle::Unload();
        RParticle::LoadDefinitions(pyro, "Pyro.psf");
        g_pathCurrent = savedFolder;

        PPath models;
        models.Set((game + "/Models").c_str(), nullptr);
        const char* const hulls[2] = { "TrampSteamer", "DestroyerEscort" };
        for (int k = 0; k < 2; ++k)
            m_models[k] = RNode::LoadModel(models, hulls[k], m_libs[k], nullptr);
        for (int i = 0; i < options.ships; ++i) {
            const int k = i % 3 == 2 ? 1 : 0; // an escort for every two merchants
            if (!m_models[k])
                continue;
            SUnit* unit = MakeTestUnit(UNIT_CAT_SHIP, i + 1, hulls[k]);
            unit->AddSystem(new SPropulsion(1, unit, 1));
            // Their fires arrive as states from elsewhere: the ship keeps them.
            unit->SetControlFlags(UNIT_CTRL_REMOTE);
            m_world->AddUnit(unit);
            RObject* root = m_models[k]->CreateObject(m_libs[k], MODEL_CATEGORY_SHIP);
            RShipObject* ship = dynamic_cast<RShipObject*>(root);
            if (!ship) {
                delete root;
                continue;
            }
            SObject* body = unit->GetPhysicsObject();
            body->SetRenderObject(ship);
            ship->m_pOwner = body;
            ship->m_uFlags |= ROBJ_FLAG_VISIBLE;
            ship->BindParts();
            if (!options.funnelSmoke)
                ship->m_nSmokePointCnt = 0;
            ship->SetDesignation(101 + i);
            // In columns 180 m apart, every other one staggered by 60 m.
            const int column = i % options.columns, row = i / options.columns;
            m_start.push_back(RVector3(30.0f + (column - (options.columns - 1) * 0.5f) * 180.0f, 0.0f,
                options.firstRow + options.rowSpacing * row + 60.0f * (column % 2)));
            view.Scene().AddObject(ship);
            m_ships.push_back(ship);
            m_units.push_back(unit);
        }
        m_fSpeed = options.speed;
        Place();
        for (int i = 0; i < options.burning && i < static_cast<int>(m_ships.size()); ++i)
            m_ships[i]->StartFire(1);
    }
    ~ConvoyScene()
    {
        for (RShipObject* s : m_ships)
            m_view.Scene().RemoveObject(s);
        m_world.reset(); // the units, bodies and render objects
        while (RRenderable* r = m_view.Scene().m_pSortedList) {
            m_view.Scene().RemoveSortedObject(r);
            delete r;
        }
        RParticle::Unload();
        g_pTopHandler = m_pSavedTop;
        g_pWorld = m_pSavedWorld;
    }
    ConvoyScene(const ConvoyScene&) = delete;
    ConvoyScene& operator=(const ConvoyScene&) = delete;

    // The convoy steams on for a time: the world's clock, the ships'
    // effects and wakes and the particles, in steps of a 30th of a second.
    void Run(float seconds)
    {
        const float dt = 1.0f / 30.0f;
        for (float t = 0.0f; t < seconds; t += dt)
            Step(dt);
    }
    void Step(float dt)
    {
        m_fNow += dt;
        m_fRun += dt;
        m_world->SetNow(m_fNow);
        Place();
        for (RShipObject* s : m_ships) {
            s->UpdateEffects();
            for (SObjectBase* c = s->GetBody()->GetFirstParticle(); c; c = c->GetSibling())
                c->Update(false);
        }
        m_view.Scene().UpdateSorted(dt);
    }

    // Emitters playing in the view.
    int Effects() const
    {
        int n = 0;
        for (RRenderable* r = m_view.Scene().m_pSortedList; r; r = r->m_pNext)
            ++n;
        return n;
    }
    int ActivePatches() const
    {
        int n = 0;
        for (RShipObject* s : m_ships)
            for (const RWakeSegment& w : s->m_aWake)
                n += w.patch && w.patch->active;
        return n;
    }

    const std::vector<RShipObject*>& Ships() const { return m_ships; }
    SWorld& World() { return *m_world; }

private:
    // Keeps the effects the ships announce in the view's scene.
    class Notices : public IHandler
    {
    public:
        void DoMessage(intptr_t, int32_t id, intptr_t data, intptr_t) override
        {
            if (id == (int32_t)EVENT_EFFECT_NOTICE && data && scene)
                scene->AddSortedObject(reinterpret_cast<RParticleEmitter*>(data));
        }
        RScene* scene = nullptr;
    };

    void Place()
    {
        for (size_t i = 0; i < m_ships.size(); ++i) {
            const RVector3 at = m_start[i] + RVector3(0.0f, 0.0f, m_fSpeed * m_fRun);
            SObject* body = m_ships[i]->GetBody();
            body->SetLocalPosition(at);
            body->SetVelocity(RVector3(0.0f, 0.0f, m_fSpeed));
            m_ships[i]->SetPosition(at);
            m_ships[i]->UpdateTransform(true);
        }
    }

    EnvironmentScene& m_view;
    std::unique_ptr<TestWorld> m_world;
    SWorld* m_pSavedWorld;
    IHandler* m_pSavedTop;
    Notices m_notices;
    TPtr<RNode> m_models[2];
    TPtr<RMaterialLibrary> m_libs[2];
    std::vector<RShipObject*> m_ships;
    std::vector<SUnit*> m_units;
    std::vector<RVector3> m_start;
    float m_fSpeed = 6.0f;
    float m_fNow = 20.0f;
    float m_fRun = 0.0f;
};

} // namespace kvtest
