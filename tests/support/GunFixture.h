#pragma once

// A firing ship with war-layer gun mounts and shells made by hand: the world
// steps in tenths of a second and the clock is moved by the test.

#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"

#include "systems/SShellObject.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "wwii/WWIISShell.h"
#include "wwii/WWIISWeaponTurret.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvtest {

// A unit that keeps what its commander is told.
class ListeningUnit : public SUnit
{
public:
    ListeningUnit(uint32_t category, int32_t id)
        : SUnit(category, id, "listener", "listener")
    {
    }
    void SendToCommander(void* sender, uint32_t id, intptr_t data) override
    {
        m_messages.push_back(id);
        if (data)
            m_lastRecord.assign((const int32_t*)data, (const int32_t*)data + 5);
        SUnit::SendToCommander(sender, id, data);
    }
    std::vector<uint32_t> m_messages;
    std::vector<int32_t> m_lastRecord;
};

class GunFixture : public SystemBlockFixture
{
protected:
    static constexpr float STEP = 0.1f;

    void SetUp() override
    {
        SystemBlockFixture::SetUp();
        m_world->m_aPeriods[0] = STEP;
        m_world->SetNow(100.0);
        m_ship = Ship(1, RVector3(0, 0, 0));
        m_plot = new SPlot(m_ship);
        m_ship->AddSystem(m_plot);
        m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    }
    void TearDown() override
    {
        SystemBlockFixture::TearDown();
        m_shells.clear();
    }
    // A ship (or another unit) with a box hull at a point, heading north.
    SUnit* Ship(int32_t id, const RVector3& at, uint32_t category = UNIT_CAT_SHIP)
    {
        SUnit* u = new ListeningUnit(category, id);
        TestHull* hull = new TestHull(u, "hull");
        // Personnel and vehicles come with a body of their own.
        SObject* made = u->GetPhysicsObject();
        u->SetPhysicsObject(hull);
        delete made;
        hull->SetBoundingBox(-6, -4, -50, 6, 10, 50);
        hull->SetGroundElevation(-5000.0f);
        hull->SetLocalPosition(at);
        hull->UpdateWorldPosition();
        u->SetSide(id == 1 ? 1 : 2);
        u->m_nCrewComplement = u->m_nCrew = 50;
        u->m_fDamageCapacity = 1e6f;
        m_world->AddUnit(u);
        return u;
    }
    // A prototype round of a type: 500 m/s, 10 km (5 km short range).
    WWIISShell* Shell(uint32_t type)
    {
        WWIISShell* s = new WWIISShell(type, 1, "round", "round", new SShellObject(5.0f, 0.05f));
        s->m_fSpeed = 500.0f;
        s->m_aRange[SProjectile::RANGE_SURFACE] = 10000.0f;
        s->m_aRange[SProjectile::RANGE_AIR] = 5000.0f;
        s->m_fDamagePoints = 4.0f;
        s->GetBody()->SetGroundElevation(-5000.0f);
        m_shells.emplace_back(s);
        return s;
    }
    // A mount of that class and that many guns, loaded with the round, its
    // aim errors taken away.
    WWIISWeaponTurret* Mount(int32_t gunClass, int guns, WWIISShell* round, SUnit* on = nullptr)
    {
        SUnit* u = on ? on : m_ship;
        WWIISWeaponTurret* w = new WWIISWeaponTurret(u);
        w->m_nNumGuns = guns;
        w->AttachToNode(nullptr);
        w->m_nGunClass = gunClass;
        w->m_fElevationError = w->m_fTraversalError = w->m_fFuseError = 0.0f;
        for (SGunStateCell& g : w->m_aGunStateCells) {
            g.m_nRounds = 1000;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = round;
            g.m_uAmmoId = round->GetKey();
        }
        w->m_nReadyGuns = guns;
        u->AddSystem(w);
        return w;
    }
    // Fires the mount's next round; the round in flight.
    WWIISShell* Fire(WWIISWeaponTurret* w)
    {
        w->m_nFiringGun = 0;
        w->FireRound();
        return dynamic_cast<WWIISShell*>(w->GetLastProjectile());
    }
    // One world step of the rounds in flight.
    void Step(SWeapon* w)
    {
        m_world->SetNow(m_world->m_dClock + STEP);
        w->UpdateProjectiles();
    }
    // A contact of the ship's plot on a unit.
    SContact* ContactOn(SUnit* target) { return m_plot->AddContact(target); }
    std::vector<uint32_t> Events() const
    {
        std::vector<uint32_t> kinds;
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            kinds.push_back(e->m_nKind);
        return kinds;
    }

    SUnit* m_ship = nullptr;
    SPlot* m_plot = nullptr;
    std::vector<std::unique_ptr<WWIISShell>> m_shells;
};

} // namespace kvtest
