// The world of the weapon officers' tests: the own ship (unit 1 of side 1
// at the origin, with a plot of its own and the unit AI the test gives it),
// targets placed due north of it with their contacts in that plot, and the
// officers' blocks saved and read back as a saved game does.
#pragma once

#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIOfficer.h"
#include "ai/AIUnit.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <cstdint>
#include <vector>

namespace kvtest {

class OfficerFixture : public WorldFixture
{
protected:
    using Bytes = std::vector<uint8_t>;

    void MakeOwnShip(uint32_t category, const char* name, AIUnit* ai)
    {
        m_ship = MakeTestUnit(category, 1, name, 1);
        m_ship->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        m_world->AddUnit(m_ship);
        m_plot = new SPlot(m_ship);
        m_ship->AddSystem(m_plot);
        m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        ai->m_pUnit = m_ship;
        m_ship->SetAIObject(ai);
    }
    // A unit of that side that far north at that height, lying still, and
    // the own ship's contact of it.
    SContact* Target(int32_t id, uint32_t category, int32_t side, double north, double height = 0.0,
        const char* name = "target")
    {
        SUnit* u = MakeTestUnit(category, id, name, side);
        SGeoPosition at(0.0, 0.0, height);
        at.Offset(0.0, north);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        SContact* c = m_plot->AddContact(u);
        c->m_estimate = at;
        return c;
    }
    Bytes Save(AIWeaponOfficer& officer) { return m_blocks.Save(officer); }
    // Whether the block was accepted.
    bool Load(AIWeaponOfficer& officer, const Bytes& bytes)
    {
        bool failed = false;
        m_blocks.Load(officer, bytes, &failed);
        return !failed;
    }

    SUnit* m_ship = nullptr;
    SPlot* m_plot = nullptr;
    StateBlockFiles m_blocks;
};

} // namespace kvtest
