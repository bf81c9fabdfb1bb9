#pragma once

// The convoy battle the charts are tried on, in the Bay of Biscay: the own
// boat with its pack mate, eight merchants in four columns of two, 600 m
// apart, with an escort on either bow, all seen by the boat, and a course
// of four waypoints ahead of the convoy. The world is the current one while
// the battle stands.

#include <cstdio>
#include <vector>

#include "ai/AICommander.h"
#include "support/TestWorld.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

namespace kvtest {

struct ChartsBattle
{
    static constexpr double BOAT_LON = -6.2;
    static constexpr double BOAT_LAT = 47.3;

    ChartsBattle()
    {
        g_pWorld = &world;
        world.SetNow(3600.0);
        boat = Unit(0x800000, 2, BOAT_LON, BOAT_LAT, 0.6f, 5.0f);
        std::snprintf(boat->m_szName, sizeof(boat->m_szName), "U-482");
        boat->SetHumanControlled(true);
        boat->AddSystem(new SPlot(boat));
        boat->SetOwnPlot(true);
        mate = Unit(0x800000, 2, BOAT_LON - 0.04, BOAT_LAT - 0.02, 0.6f, 5.0f);
        own = new SUnitGroup(5, "pack", 1, 2, false);
        world.AddGroup(own);
        own->AddUnit(boat, true);
        own->AddUnit(mate, false);
        own->SetCommander(&commander);
        own->SetCommandUnit(boat);
        own->SetPosition(boat->GetPhysicsObject()->GetGeoPosition(false), true);
        world.SetLocalCommandGroup(own);

        // The convoy north-east of the boat, steaming west.
        SUnitGroup* convoy = new SUnitGroup(2, "HX 229", 2, 1, false);
        world.AddGroup(convoy);
        const double clon = BOAT_LON + 0.10, clat = BOAT_LAT + 0.04;
        std::vector<SUnit*> ships;
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k)
                ships.push_back(Unit(0x40E000, 1, clon + 0.011 * k, clat + 0.0054 * c, -1.5708f, 4.0f));
        ships.push_back(Unit(0x401000, 1, clon - 0.02, clat - 0.006, -1.5708f, 5.0f));
        ships.push_back(Unit(0x401000, 1, clon - 0.02, clat + 0.022, -1.5708f, 5.0f));
        for (SUnit* s : ships)
            convoy->AddUnit(s, false);
        convoy->SetPosition(ships.front()->GetPhysicsObject()->GetGeoPosition(false), true);
        for (SUnit* s : ships) {
            SContact* c = boat->GetPlot()->AddContact(s);
            c->m_uFlags = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_IDENTIFIED | CONTACT_RANGE
                | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED | CONTACT_VISUAL;
            c->m_fPositionConfidence = 0.95f;
            c->m_fCourse = -1.5708f;
            c->m_fSpeed = 4.0f;
            c->m_fLastUpdate = 3500.0f;
            c->m_estimate = s->GetPhysicsObject()->GetGeoPosition(false);
            contacts.push_back(c);
        }
        SContact* mateSeen = boat->GetPlot()->AddContact(mate);
        mateSeen->m_uFlags = contacts.front()->m_uFlags;
        mateSeen->m_fPositionConfidence = 0.95f;
        mateSeen->m_estimate = mate->GetPhysicsObject()->GetGeoPosition(false);

        const float route[] = { (float)(BOAT_LON + 0.05), 0.0f, (float)(BOAT_LAT + 0.02),
            (float)(BOAT_LON + 0.06), 0.0f, (float)(BOAT_LAT + 0.07), (float)(BOAT_LON + 0.02), 0.0f,
            (float)(BOAT_LAT + 0.10), (float)(BOAT_LON - 0.03), 0.0f, (float)(BOAT_LAT + 0.08) };
        commander.SetWaypointOrders(4, false, route);
    }
    ~ChartsBattle()
    {
        // The units go with the world still in place: their removal reaches it.
        own->SetCommander(nullptr);
        world.DeleteUnitsAndGroups();
        if (g_pWorld == &world)
            g_pWorld = nullptr;
    }
    ChartsBattle(const ChartsBattle&) = delete;
    ChartsBattle& operator=(const ChartsBattle&) = delete;

    SUnit* Unit(uint32_t type, int32_t side, double lon, double lat, float heading, float speed)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, nextId++, "unit", side);
        u->m_uType = type;
        SObject* body = u->GetPhysicsObject();
        body->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        body->m_fSpeed = speed;
        world.AddUnit(u);
        return u;
    }

    TestWorld world;
    AICommander commander;
    SUnit* boat = nullptr;
    SUnit* mate = nullptr;
    SUnitGroup* own = nullptr;
    // What the boat's plot holds of the convoy, the leading merchant first.
    std::vector<SContact*> contacts;
    int32_t nextId = 1;
};

} // namespace kvtest
