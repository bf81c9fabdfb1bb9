#include "support/TestWorld.h"
#include "support/VesselFixture.h"

#include "engine/PClock.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "systems/SManeuver.h"
#include "systems/SObjectShip.h"
#include "systems/SPropulsionSea.h"
#include "world/SEnviroMgr.h"

#include <gtest/gtest.h>

namespace {

// A ship on its own body with six compartments and its machinery, stepped
// headless in the world's base steps.
class ShipFloodTest : public kvtest::VesselFixture
{
protected:
    void SetUp() override
    {
        VesselFixture::SetUp();
        m_bStepSystems = true;
    }
    SUnit* Ship()
    {
        SObjectShip* hull = nullptr;
        SUnit* u = NewVessel(UNIT_CAT_SHIP, "ship", 1, 10.0f, 100, &hull);
        hull->SetMass(2.0e6f);
        hull->SetBoundingBox(-6, -5, -60, 6, 15, 60);
        u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
        u->AddSystem(new SDamageControl(u));
        for (int i = 0; i < 6; ++i) {
            SCompartment* c = new SCompartment(u);
            c->m_fFloorArea = 120.0f;
            c->m_uSection = (uint32_t)i;
            u->AddSystem(c);
        }
        u->AddSystem(new SManSeaRudder(u));
        SPropulsionSea* plant = new SPropulsionSea(1, u, 2);
        u->AddSystem(plant);
        hull->ComputeInertia();
        u->ComputeFloodWater();
        m_world->AddUnit(u);
        return u;
    }
};

} // namespace

// A sound ship floats at its waterline; holed below it, it floods
// compartment after compartment and sinks once the water passes half its
// mass.
TEST_F(ShipFloodTest, AHoledShipFloodsAndSinks)
{
    SUnit* u = Ship();
    SObject* hull = u->GetPhysicsObject();
    Run(0.0, 120.0);
    EXPECT_NEAR(hull->GetLocalPosition().y, 0.0f, 0.5f);
    EXPECT_FALSE(hull->GetFlags() & OBJ_FLAG_SUNK);

    for (SSystem* s = u->GetFirstCompartment(); s; s = s->GetNext())
        static_cast<SCompartment*>(s)->SetLeak(0.5f);
    Run(120.0, 1800.0);
    EXPECT_TRUE(hull->GetFlags() & OBJ_FLAG_SUNK);
    EXPECT_GT(static_cast<SObjectShip*>(hull)->GetFloodMass(), 0.5f * hull->GetMass());
}
