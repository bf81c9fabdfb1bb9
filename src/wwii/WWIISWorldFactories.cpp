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
#include "wwii/WWIISBomb.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISDirectorTurret.h"
#include "wwii/WWIISShell.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitAircraft.h"
#include "wwii/WWIISUnitEmplacement.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISUnitVessel.h"
#include "wwii/WWIISWeaponBomb.h"
#include "wwii/WWIISWeaponDepthCharge.h"
#include "wwii/WWIISWeaponTorpedo.h"
#include "wwii/WWIISWeaponTurret.h"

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
        unit = new WWIISUnitAircraft(
            typeCode, id, name, shortName, controlFlags & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL));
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
    // 44) are all its own: gun mounts and gun directors (31, 43), torpedo
    // tubes and director (32, 42), the bomb bay (34), depth-charge racks,
    // throwers and director (33, 35, 41) and the store (44).
    SSystem* pSystem = nullptr;
    switch (type) {
    case SYSTEM_ID_GUN_TURRET:
        pSystem = unit ? new WWIISWeaponTurret(unit) : new WWIISWeaponTurret();
        break;
    case SYSTEM_ID_BOMB_WEAPON:
        pSystem = unit ? new WWIISWeaponBomb(unit) : new WWIISWeaponBomb();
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
    case SYSTEM_ID_GUN_DIRECTOR:
        pSystem = unit ? new WWIISDirectorTurret(type, unit, number) : new WWIISDirectorTurret();
        if (!unit)
            pSystem->m_uType = type;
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
    // Ids 31 to 35 and 41 to 44 copy through their classes' copy
    // constructors.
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
    if (WWIISWeaponBomb* bay = dynamic_cast<WWIISWeaponBomb*>(system))
        return new WWIISWeaponBomb(*bay, unit);
    if (WWIISWeaponTurret* mount = dynamic_cast<WWIISWeaponTurret*>(system))
        return new WWIISWeaponTurret(*mount, unit);
    if (WWIISDirectorTurret* director = dynamic_cast<WWIISDirectorTurret*>(system))
        return new WWIISDirectorTurret(*director, unit);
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
    if (IsBombType(type)) {
        // The ammunition reader gives a prototype its body.
        WWIISBomb* bomb = new WWIISBomb();
        bomb->m_uType = type;
        return bomb;
    }
    if (IsShellType(type)) {
        WWIISShell* shell = new WWIISShell();
        shell->m_uType = type;
        return shell;
    }
    // Any other kind: an engine
    // projectile of the type stands in.
    return new SProjectile(type, 0);
}
