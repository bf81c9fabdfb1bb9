#pragma once

// War-layer weapons built on a unit of a test's own making from the game's
// bundled unit, system and ammunition files, as the unit reader would make
// them for the ship or boat those files describe.

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/BundledMission.h"
#include "systems/SProjectile.h"
#include "world/SUnit.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISWeaponTorpedo.h"
#include "wwii/WWIISWeaponTurret.h"

#include <algorithm>

namespace kvtest {

// The mount's rates from its system file, as the unit reader takes them.
inline void ReadMountRates(SWeapon* weapon, UFileProfile& systemFile)
{
    systemFile.GetFloat("WEAPON", "ElevationRate", &weapon->m_fElevationRate, 2.0f);
    systemFile.GetFloat("WEAPON", "TraversalRate", &weapon->m_fTraversalRate, 2.0f);
    systemFile.GetFloat("WEAPON", "GunLoadRate", &weapon->m_fGunLoadRate, 0.05f);
    systemFile.GetFloat("WEAPON", "FiringRate", &weapon->m_fFiringRate, 0.0f);
}

// The Buckley's forward 3"/50 as its unit file, the gun's file and the
// shells' files make it, loaded from its own magazine.
inline WWIISWeaponTurret* BundledGun(SUnit* u)
{
    StagedHome home;
    PPath units, systems;
    units.ToSubFolder("Units");
    systems.ToSubFolder("Systems");
    UFileProfile unitFile(units, "BuckleyDE.UDF");
    UFileProfile systemFile(systems, "Gun3in50Mk22.DDF");
    WWIISWeaponTurret* gun = new WWIISWeaponTurret(u);
    gun->AttachToNode(nullptr);
    gun->m_nGunClass = 1;
    if (unitFile.Open() && systemFile.Open()) {
        ReadMountRates(gun, systemFile);
        gun->LoadDefinition(&unitFile, "WEAPON1", &systemFile);
        WWIISAmmoStore* store = new WWIISAmmoStore();
        store->SetOwner(u, nullptr);
        store->ReadWeaponMagazines(&unitFile, "WEAPON1", &systemFile, gun);
        u->AddSystem(store);
        gun->SetAmmoStore(store);
        gun->m_nPreloadCell = 0;
        gun->UpdateMount();
    }
    u->AddSystem(gun);
    return gun;
}

// A set of torpedo tubes as the Type VIIC's unit file makes its bow
// tubes: the tube file's rates, the boat's torpedo room (its first
// store, G7e first) and the tubes loaded from it, turned to face along
// centre (0 the bow, +-pi/2 a beam). Null when the files are missing.
inline WWIISWeaponTorpedo* BundledTubes(SUnit* u, float centre)
{
    StagedHome home;
    PPath units, systems;
    units.ToSubFolder("Units");
    systems.ToSubFolder("Systems");
    UFileProfile unitFile(units, "TypeVIIC.UDF");
    UFileProfile systemFile(systems, "TorpedoTubeVIIC.DDF");
    if (!unitFile.Open() || !systemFile.Open())
        return nullptr;
    WWIISAmmoStore* store = new WWIISAmmoStore();
    store->SetOwner(u, nullptr);
    store->ReadMagazines(&unitFile, "AMMOSTORE1");
    u->AddSystem(store);
    WWIISWeaponTorpedo* tubes = new WWIISWeaponTorpedo(u);
    tubes->AttachToNode(nullptr);
    ReadMountRates(tubes, systemFile);
    tubes->LoadDefinition(&unitFile, "WEAPON1", &systemFile);
    tubes->m_fTrainCentre = centre;
    tubes->m_nNumFireArcs = 1;
    tubes->m_afFireArcCentre[0] = centre;
    tubes->m_afFireArcHalfWidth[0] = 0.6f;
    tubes->SetAmmoStore(store);
    const int cells = std::min(store->m_nNumAmmoStoreCells, MAX_AMMO_STORE_CELLS);
    for (int i = 0; i < cells; ++i)
        if (SProjectile* proto = store->m_aAmmoStoreCells[i].m_pAmmoProto)
            tubes->AddAmmoInfo(proto, 1);
    tubes->m_nPreloadCell = 0;
    tubes->UpdateMount();
    u->AddSystem(tubes);
    return tubes;
}

} // namespace kvtest
