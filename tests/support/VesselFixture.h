// One vessel on a body of its own, stepped headless in the world's base
// steps: a world with an environment of its own and the random draws from
// their start.
#pragma once

#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"

#include <cstdint>

namespace kvtest {

class VesselFixture : public WorldFixture
{
protected:
    void SetUp() override
    {
        ResetRandom();
        WorldFixture::SetUp();
        m_enviro = new SEnviroMgr();
        g_pEnviroMgr = m_enviro;
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        g_pEnviroMgr = nullptr;
        delete m_enviro;
        ResetSideInfo();
    }
    // A unit of the category on a hull of the class given (kept in *hull),
    // of that side, top speed and full crew, over a sea bottom far below.
    template <class Hull>
    static SUnit* NewVessel(
        uint32_t category, const char* name, int32_t side, float maxSpeed, int32_t crew, Hull** hull)
    {
        SUnit* u = new SUnit(category, 1, name, name);
        u->m_uType = category;
        *hull = new Hull(u, "hull");
        u->SetPhysicsObject(*hull);
        u->SetSide(side);
        u->m_fMaxSpeed = maxSpeed;
        u->m_nCrewComplement = u->m_nCrew = crew;
        (*hull)->SetGroundElevation(-5000.0f);
        return u;
    }
    // Steps the units from one time to the next in base steps: each unit's
    // systems first when m_bStepSystems (as its group's task runs them), then
    // its body; then the world's events.
    void Run(double from, double to)
    {
        const double dt = m_world->m_aPeriods[0];
        for (double t = from + dt; t <= to; t += dt) {
            m_world->SetNow(t);
            for (int i = 0; i < m_world->GetUnitCount(); ++i) {
                if (m_bStepSystems)
                    m_world->GetUnit(i)->UpdateSystems((float)dt);
                m_world->GetUnit(i)->Step();
            }
            m_world->DispatchEvents();
        }
    }

    SEnviroMgr* m_enviro = nullptr;
    bool m_bStepSystems = false;
};

} // namespace kvtest
