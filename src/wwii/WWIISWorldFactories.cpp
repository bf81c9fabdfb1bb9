// The world as the factory of the war: units by their category, systems by
// their id, projectiles by their type.

#include "wwii/WWIISWorld.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SAmmoStore.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SManeuver.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsionAir.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorldFatal.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitEmplacement.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISUnitVessel.h"
#include "wwii/WWIISWeaponDepthCharge.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <cmath>
#include <cstdio>

#include <strings.h>

namespace {

// A war-layer unit of a category that has no class of its own, with a
// plain body: vehicles and personnel.
SUnit* NewPlainUnit(uint32_t category, int32_t id, const char* name, const char* shortName)
{
    WWIISUnit* unit = new WWIISUnit(category, id, name, shortName);
    if (!unit->GetPhysicsObject())
        unit->SetPhysicsObject(new SObject(unit, name));
    return unit;
}

// An aircraft until the war layer's aircraft class lands with its flight
// bodies: a plain body of the airframe's mass, a propeller plant and flight
// controls from the plant's system file, so that it flies and has its crew.
class StandInAircraft : public WWIISUnit
{
public:
    StandInAircraft(int32_t id, const char* name, const char* shortName)
        : WWIISUnit(UNIT_CAT_AIRCRAFT, id, name, shortName)
    {
        SetPhysicsObject(new SObject(this, name));
    }
    StandInAircraft(const StandInAircraft& other) = default;
    SUnit* Clone() override { return new StandInAircraft(*this); }

    using WWIISUnit::Initialize;
    bool Initialize(UProfile& unitFile) override
    {
        float mass = 5000.0f;
        if (!unitFile.GetFloat("AIRFRAME", "Mass", &mass, 5000.0f) || !(mass > 0.0f) || !std::isfinite(mass))
            mass = 5000.0f;
        m_fRadarCrossSection = 10.0f;
        GetPhysicsObject()->SetMass(mass);
        GetPhysicsObject()->SetFlags(OBJ_FLAG_BOX);
        return WWIISUnit::Initialize(unitFile);
    }
    bool CreatePropulsion(UProfile& unitFile) override
    {
        char type[PROFILE_VALUE_LENGTH];
        unitFile.GetString("PROPULSION", "Type", type, "", (int)sizeof type);
        if (strcasecmp(type, "PROPELLOR") != 0) {
            ReportFault(unitFile, "PROPULSION", "Type", "no propulsion");
            return false;
        }
        SPropulsionAir* plant = new SPropulsionAir(9, this, 1);
        if (UFileProfile* file = OpenPlantFile(unitFile)) {
            plant->LoadDefinition(&unitFile, "PROPULSION", file);
            delete file;
        }
        AddSystem(plant);
        return true;
    }
    bool CreateManeuver(UProfile& unitFile) override
    {
        SManFlightModel* controls = new SManFlightModel(this);
        if (UFileProfile* file = OpenPlantFile(unitFile)) {
            controls->LoadDefinition(&unitFile, "MANEUVER", file);
            delete file;
        }
        AddSystem(controls);
        return m_pManeuver != nullptr;
    }

private:
    static UFileProfile* OpenPlantFile(UProfile& unitFile)
    {
        char system[PROFILE_VALUE_LENGTH];
        if (!unitFile.GetString("PROPULSION", "System", system, "", (int)sizeof system)
            || !WWIISWorld::IsPlainFileName(system))
            return nullptr;
        PPath folder;
        if (!folder.ToSubFolder("Systems"))
            return nullptr;
        char name[PROFILE_VALUE_LENGTH + 8];
        std::snprintf(name, sizeof name, "%s.DDF", system);
        UFileProfile* file = new UFileProfile(folder, name);
        if (!file->Open()) {
            delete file;
            return nullptr;
        }
        return file;
    }
};

} // namespace

SUnit* WWIISWorld::CreateUnit(
    uint32_t typeCode, int32_t id, const char* name, const char* shortName, uint32_t controlFlags)
{
    const uint32_t category = UnitCategoryOf(typeCode);
    SUnit* unit = nullptr;
    switch (category) {
    case UNIT_CAT_SHIP:
    case UNIT_CAT_SUBMARINE:
        unit = new WWIISUnitVessel(category, id, name, shortName);
        break;
    case UNIT_CAT_VEHICLE:
    case UNIT_CAT_PERSONNEL:
        unit = NewPlainUnit(category, id, name, shortName);
        break;
    case UNIT_CAT_EMPLACEMENT:
        unit = new WWIISUnitEmplacement(category, id, name, shortName);
        break;
    case UNIT_CAT_ORDNANCE:
        unit = new WWIISUnitOrdnance(typeCode, id, name, shortName);
        break;
    case UNIT_CAT_AIRCRAFT:
        // Only an aircraft takes the flags: helicopter and VTOL.
        unit = new StandInAircraft(id, name, shortName);
        unit->SetControlFlags(controlFlags & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL));
        break;
    default:
        FatalError(-1, "Unknown unit category.", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    // The unit keeps the code it was made for. From a definition that is the
    // bare category until its TYPE is read; the reader of a saved world
    // passes the full code, which the unit's block must then match.
    unit->m_uType = typeCode;
    return unit;
}

SUnit* WWIISWorld::CreateUnitFromDefinition(
    UProfile* unitProfile, int32_t id, const char* name, const char* shortName)
{
    char category[PROFILE_VALUE_LENGTH];
    if (!unitProfile->GetString("UNIT", "Category", category, "", (int)sizeof category)) {
        ReportLoadFault(unitProfile, "UNIT", "Category", "missing");
        return nullptr;
    }
    if (strcasecmp(category, "SHIP") == 0)
        return CreateUnit(UNIT_CAT_SHIP, id, name, shortName, 0);
    if (strcasecmp(category, "SUBMARINE") == 0) {
        SUnit* unit = CreateUnit(UNIT_CAT_SUBMARINE, id, name, shortName, 0);
        if (WWIISUnitVessel* boat = dynamic_cast<WWIISUnitVessel*>(unit)) {
            float depth = boat->m_fMaxTorpedoLaunchDepth;
            if (unitProfile->GetFloat("UNIT", "MaxTorpedoLaunchDepth", &depth, depth) && std::isfinite(depth))
                boat->m_fMaxTorpedoLaunchDepth = depth;
        }
        return unit;
    }
    if (strcasecmp(category, "AIRCRAFT") == 0) {
        char type[PROFILE_VALUE_LENGTH];
        if (!unitProfile->GetString("UNIT", "TYPE", type, "", (int)sizeof type)) {
            ReportLoadFault(unitProfile, "UNIT", "TYPE", "missing");
            return nullptr;
        }
        bool helicopter = false, vtol = false;
        unitProfile->GetBool("UNIT", "Helicopter", &helicopter, false);
        unitProfile->GetBool("UNIT", "VTOL", &vtol, false);
        const uint32_t code = UnitTypeCode(UNIT_CAT_AIRCRAFT, type);
        if (!code) {
            ReportLoadFault(unitProfile, "UNIT", "TYPE", "Unknown unit type");
            return nullptr;
        }
        const uint32_t flags = (helicopter ? UNIT_CTRL_HELICOPTER : 0u) | (vtol ? UNIT_CTRL_VTOL : 0u);
        return CreateUnit(code, id, name, shortName, flags);
    }
    if (strcasecmp(category, "EMPLACEMENT") == 0)
        return CreateUnit(UNIT_CAT_EMPLACEMENT, id, name, shortName, 0);
    if (strcasecmp(category, "VEHICLE") == 0)
        return CreateUnit(UNIT_CAT_VEHICLE, id, name, shortName, 0);
    if (strcasecmp(category, "PERSONNEL") == 0)
        return CreateUnit(UNIT_CAT_PERSONNEL, id, name, shortName, 0);
    // Ordnance comes from ammunition files, never from a unit's definition.
    ReportLoadFault(unitProfile, "UNIT", "Category", "Unknown unit category.");
    return nullptr;
}

SSystem* WWIISWorld::CreateSystem(uint32_t type, SUnit* unit, int32_t number)
{
    // The war layer's weapons, directors and stores (ids 31 to 35 and 41 to
    // 44). The torpedo tubes and director (32, 42), the depth-charge racks,
    // throwers and director (33, 35, 41) and the store (44) are the war
    // layer's own; the turret, bombs and gun director (31, 34, 43) come with
    // the guns and aircraft issue, and until they land the engine's classes
    // of those ids stand in, so that ships are built and armed.
    SSystem* pSystem = nullptr;
    switch (type) {
    case SYSTEM_ID_GUN_TURRET:
        pSystem = unit ? new SWeaponTurret(unit) : SSystem::CreateByType(type);
        break;
    case SYSTEM_ID_TORPEDO_WEAPON:
        pSystem = unit ? new WWIISWeaponTorpedo(unit) : new WWIISWeaponTorpedo();
        break;
    case SYSTEM_ID_DEPTH_CHARGE_RACK:
    case SYSTEM_ID_DEPTH_CHARGE_THROWER:
        pSystem = unit ? new WWIISWeaponDepthCharge(unit) : new WWIISWeaponDepthCharge();
        pSystem->m_uType = type;
        break;
    case SYSTEM_ID_DEPTH_CHARGE_DIRECTOR:
        pSystem = new WWIISDirectorDepthCharge(type, unit, number);
        break;
    case SYSTEM_ID_BOMB_WEAPON:
        pSystem = unit ? new SWeapon2(type, unit) : SSystem::CreateByType(type);
        break;
    case SYSTEM_ID_GUN_DIRECTOR:
        pSystem = unit ? new SWeaponDirector(type, unit, number) : SSystem::CreateByType(type);
        break;
    case SYSTEM_ID_TORPEDO_DIRECTOR:
        pSystem = unit ? new WWIISDirectorTorpedo(type, unit, number) : new WWIISDirectorTorpedo();
        pSystem->m_uType = type;
        break;
    case SYSTEM_ID_AMMO_STORE:
        // The store never takes the unit here: it is filled for the unit
        // (WWIISAmmoStore::SetOwner) and filed with it afterwards.
        pSystem = new WWIISAmmoStore();
        pSystem->m_uType = type;
        break;
    default:
        return SWorld::CreateSystem(type, unit, number);
    }
    WORLD_FATAL_IF(pSystem == 0);
    return pSystem;
}

SSystem* WWIISWorld::CloneSystem(SSystem* system, SUnit* unit)
{
    // Ids 31 to 35 and 40 to 44 copy through their classes' copy
    // constructors; while the engine's classes stand in for the war layer's
    // (see CreateSystem), the engine's copy makers serve them.
    if (WWIISAmmoStore* store = dynamic_cast<WWIISAmmoStore*>(system))
        return new WWIISAmmoStore(*store, unit);
    if (WWIISWeaponTorpedo* tubes = dynamic_cast<WWIISWeaponTorpedo*>(system))
        return new WWIISWeaponTorpedo(*tubes, unit);
    if (WWIISDirectorTorpedo* director = dynamic_cast<WWIISDirectorTorpedo*>(system))
        return new WWIISDirectorTorpedo(*director, unit);
    if (WWIISWeaponDepthCharge* charges = dynamic_cast<WWIISWeaponDepthCharge*>(system))
        return new WWIISWeaponDepthCharge(*charges, unit);
    if (WWIISDirectorDepthCharge* director = dynamic_cast<WWIISDirectorDepthCharge*>(system))
        return new WWIISDirectorDepthCharge(*director, unit);
    return SWorld::CloneSystem(system, unit);
}

SProjectile* WWIISWorld::CreateProjectile(uint32_t type)
{
    if (!IsProjectileType(type)) {
        LogPrintf("Unknown projectile type. %u\n", type);
        return nullptr;
    }
    if (IsTorpedoType(type)) {
        WWIISTorpedo* torpedo = new WWIISTorpedo();
        torpedo->m_uType = type;
        return torpedo;
    }
    if (IsDepthChargeType(type)) {
        WWIISDepthCharge* charge = new WWIISDepthCharge();
        charge->m_uType = type;
        return charge;
    }
    // Shells and bombs get their classes with the guns and aircraft issue;
    // until then an engine projectile of the type stands in for each.
    return new SProjectile(type, 0);
}
