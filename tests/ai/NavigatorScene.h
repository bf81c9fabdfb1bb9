// Ships at sea under full physics, each with a navigator, its unit AI and
// its captain, stepped headless in base steps with the AI every 0.1 s.
#pragma once

#include "NavigatorFixture.h"

#include "ai/AIVesselNavigator.h"
#include "engine/PClock.h"
#include "systems/SManeuver.h"
#include "world/SEnviroMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kvtest {

// One crewed ship: the unit (owned by the world), its unit AI with the
// navigator, and the captain.
struct CrewedShip
{
    SUnit* unit = nullptr;
    NotingUnitAI ai;
    NotingCaptain captain;
    AIVesselNavigator* nav = nullptr;
    SPropulsion* plant = nullptr;

    ~CrewedShip()
    {
        if (unit)
            unit->SetAIObject(nullptr);
    }
};

class NavigatorScene : public WorldFixture
{
protected:
    void SetUp() override
    {
        ResetRandom();
        WorldFixture::SetUp();
        if (!g_pEnviroMgr) {
            m_enviro = new SEnviroMgr();
            g_pEnviroMgr = m_enviro;
        }
    }
    void TearDown() override
    {
        m_ships.clear();
        WorldFixture::TearDown();
        if (m_enviro) {
            g_pEnviroMgr = nullptr;
            delete m_enviro;
        }
        ResetSideInfo();
    }

    // A ship of 80 m under full physics, 12 m/s at full throttle, turning at
    // most 0.1 rad/s, given a navigator of the kind asked (the vessel's by
    // default).
    CrewedShip* Ship(
        int32_t id, float x, float z, float headingDeg, float speed, AIVesselNavigator* nav = nullptr)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, id, "ship", "ship");
        TestHull* hull = new TestHull(u, "hull");
        u->SetPhysicsObject(hull);
        u->SetSide(1);
        u->m_fMaxSpeed = 12.0f;
        u->m_fMaxYawRate = 0.1f;
        u->m_nCrewComplement = u->m_nCrew = 100;
        u->m_fDamageCapacity = 1000.0f;
        hull->SetMass(1.0e6f);
        hull->SetBoundingBox(-5, -3, -40, 5, 8, 40);
        hull->m_fForwardDrag = 5000.0f;
        hull->m_fLateralDrag = 50000.0f;
        u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
        NavigatorFixture::Place(u, x, 0.0f, z, headingDeg, speed);
        hull->ComputeInertia();
        hull->UpdateGroundInfo();
        u->m_pPlot = new SPlot(u);
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        m_world->AddUnit(u);
        return Crew(u, speed, nav ? nav : new AIVesselNavigator());
    }

    CrewedShip* Crew(SUnit* u, float speed, AIVesselNavigator* nav)
    {
        m_ships.emplace_back(new CrewedShip());
        CrewedShip* s = m_ships.back().get();
        s->unit = u;
        s->plant = new SPropulsion(1, u, 1);
        u->AddSystem(s->plant);
        s->ai.m_pUnit = u;
        s->ai.m_pCmdr = &s->captain;
        s->captain.m_pUnitAI = &s->ai;
        u->SetAIObject(&s->ai);
        s->nav = nav;
        s->ai.m_pNavigator = nav;
        nav->SetUnit(u);
        nav->SetOwner(&s->ai);
        nav->m_pCmdr = &s->captain;
        nav->SetPropulsion(s->plant);
        nav->SetThrottle(speed / u->m_fMaxSpeed, true);
        nav->m_fOrderedHeading = u->GetPhysicsObject()->GetHeading(true);
        return s;
    }

    // Runs the world for that many seconds; each 0.1 s every captain
    // appraises its situation and every navigator steers; after each AI step
    // the check is called, and the run ends early when it answers true.
    void Run(float seconds, const std::function<bool()>& check = nullptr)
    {
        const double dt = m_world->m_aPeriods[0];
        const int steps = (int)(seconds / dt + 0.5);
        for (int i = 1; i <= steps; ++i) {
            m_now += dt;
            m_world->SetNow(m_now);
            const int n = m_world->GetUnitCount();
            for (int k = 0; k < n; ++k)
                m_world->GetUnit(k)->Step();
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b)
                    m_world->GetUnit(a)->CheckCollision(m_world->GetUnit(b));
            m_world->DispatchEvents();
            if (i % 4 == 0) {
                for (auto& s : m_ships) {
                    s->captain.GetTacSit().Appraise();
                    s->nav->Update(0.1f);
                }
                if (check && check())
                    return;
            }
        }
    }

    static RVector3 Position(const CrewedShip* s) { return s->unit->GetPhysicsObject()->GetLocalPosition(); }
    static float Heading(const CrewedShip* s) { return s->unit->GetPhysicsObject()->GetHeading(true); }

    SEnviroMgr* m_enviro = nullptr;
    std::vector<std::unique_ptr<CrewedShip>> m_ships;
    double m_now = 100.0;
};

} // namespace kvtest
