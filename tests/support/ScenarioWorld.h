#pragma once

// War-layer worlds for tests that load scenario files: the game's AI factory
// (so that sides, groups and units get their AI), and a unit reader that
// makes each unit section a plain crewed hull without a definition file, its
// Class naming its type ("MERCHANT", "DESTROYER", "ATTACK" for a U-boat).
// Tests of the scenario reader see what it hands the unit reader without
// depending on the unit classes. Fuzz targets and benchmarks use it too, so
// it uses no test framework.

#include "ai/AIFactory.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsionSea.h"
#include "systems/SSensorLookout.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISWorld.h"

#include <string>
#include <strings.h>
#include <vector>

namespace kvtest {

class AIWorld : public WWIISWorld
{
public:
    AIFactoryBase* CreateAIFactory() override { return new AIFactory(); }
};

class ScenarioWorld : public AIWorld
{
public:
    SUnit* LoadUnitDefinition(UProfile* scenario, const char* section, int32_t id) override
    {
        m_aSections.push_back(section);
        m_aIds.push_back(id);
        char cls[64];
        if (!scenario->GetString(section, "Class", cls, "", (int)sizeof cls))
            return nullptr;
        if (!CheckLocation(scenario, section))
            return nullptr;
        const uint32_t type = UnitTypeCodeAnyCategory(cls);
        if (!type) {
            ReportLoadFault(scenario, section, "Class", "Unknown unit type");
            return nullptr;
        }
        char name[64];
        scenario->GetString(section, "Name", name, cls, (int)sizeof name);
        SUnit* unit = Hull(this, type, id, name);
        SUnitGroup* group = FindUnitGroup(unit, scenario, section);
        if (group) {
            unit->SetDelayedEntryTime(group->GetDelayedEntryTime());
            unit->SetDelayedEntryInterval(group->GetDelayedEntryInterval());
        }
        bool flag = false;
        int side = 1;
        scenario->GetBool(section, "Flag", &flag, false);
        scenario->GetInt(section, "Side", &side, 1);
        // A side the world has not is refused, as the game's own reader
        // refuses it.
        if (!group && (side < 0 || side >= WORLD_SIDE_MAX)) {
            ReportLoadFault(scenario, section, "Side", "no such side");
            delete unit;
            return nullptr;
        }
        AssignUnitToGroup(unit, group, side, flag);
        char control[64];
        scenario->GetString(section, "Control", control, "", (int)sizeof control);
        unit->SetHumanControlled((m_nPlacementSide == -1 || m_nPlacementSide == unit->GetSide())
            && strcasecmp(control, "HUMAN") == 0);
        unit->Initialize();
        ReadUnitPlacement(scenario, section, unit);
        if (!AttachAI(scenario, nullptr, section, unit)) {
            if (HasLoadFault()) {
                DestroyUnit(unit);
                return nullptr;
            }
        }
        RegisterUnit(&unit);
        return unit;
    }

    // A hull as the world's factory makes one, with what its crew needs:
    // its own plot, an engine, a rudder (and planes) and lookouts.
    static SUnit* Hull(SWorld* world, uint32_t type, int32_t id, const char* name)
    {
        const uint32_t category = type & UNIT_CAT_MASK;
        SUnit* u = world->CreateUnit(type, id, name, name, 0);
        u->m_uType = type;
        SObject* body = u->GetPhysicsObject();
        u->m_nCrewComplement = u->m_nCrew = 50;
        u->m_fMaxSpeed = 8.0f;
        u->m_fMaxYawRate = 0.03f;
        u->m_fDamageCapacity = 1000.0f;
        body->SetMass(2.0e6f);
        body->SetBoundingBox(-6, -4, -50, 6, 8, 50);
        body->SetGroundElevation(-3000.0f);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        u->AddSystem(new SPropulsionSea(1, u, 1));
        SManeuver* rudder = category == UNIT_CAT_SUBMARINE ? static_cast<SManeuver*>(new SManSubmarine(u))
            : category == UNIT_CAT_AIRCRAFT                ? static_cast<SManeuver*>(new SManFlightModel(u))
                                                           : new SManSeaRudder(u);
        rudder->m_nNumControls = category == UNIT_CAT_SUBMARINE ? 2 : 1;
        for (int i = 0; i < rudder->m_nNumControls; ++i) {
            rudder->m_aControlRate[i] = u->m_fMaxYawRate;
            rudder->m_aControlScale[i] = 1.0f;
        }
        u->AddSystem(rudder);
        SSensorLookout* lookout = new SSensorLookout(u);
        lookout->m_fCrewRating = 1.0f;
        lookout->Initialize(nullptr);
        u->AddSystem(lookout);
        return u;
    }

    std::vector<std::string> m_aSections;
    std::vector<int32_t> m_aIds;
};

} // namespace kvtest
