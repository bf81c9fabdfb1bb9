#pragma once

#include "ai/AIFactory.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

// The engine world with the WWII layer's pure operations stubbed out, for
// tests and benchmarks that build their units by hand.
class TestWorld : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactory* CreateAIFactory() override { return new AIFactory(); }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }

    // Moves the simulation clock to t (no frame stepping).
    void SetNow(double t)
    {
        m_dClock = t;
        m_fAccumulator = 0.0f;
    }
};

// A hull as the vessel bodies make one: a box for collisions, neutral
// buoyancy at any depth, and collisions answered with the impulse response
// and a report to its unit.
class TestHull : public SObject
{
public:
    TestHull(SUnit* unit, const char* name)
        : SObject(unit, name)
    {
        SetFlags(OBJ_FLAG_BOX);
    }
    void ApplyForces(float dt) override
    {
        SObject::ApplyForces(dt);
        m_vForce.y -= m_fMass * g_fGravity;
    }
    void OnCollision(SCollisionData* data) override
    {
        ReportCollision(data);
        m_fLastDamage = data->fDamage;
        ++m_nCollisions;
        if (m_pUnit)
            m_pUnit->ApplyCollisionDamage(data);
    }
    SObject* Clone() override { return new TestHull(*this); }

    float m_fLastDamage = 0.0f;
    int m_nCollisions = 0;
};

// A unit with a plain body, as the WWII layer would make a ship: the body is
// given with the category.
inline SUnit* MakeTestUnit(uint32_t category, int32_t id, const char* name = "unit", int32_t side = 1)
{
    SUnit* u = new SUnit(category, id, name, name);
    if (!u->GetPhysicsObject())
        u->SetPhysicsObject(new SObject(u, name));
    // At sea: deep water under the hull, as the environment answers where no
    // terrain is loaded.
    u->GetPhysicsObject()->SetGroundElevation(-5000.0f);
    u->SetSide(side);
    // Manned, as every definition makes a unit: a unit without crew sinks
    // at its first condition check.
    u->m_nCrewComplement = u->m_nCrew = 10;
    return u;
}
