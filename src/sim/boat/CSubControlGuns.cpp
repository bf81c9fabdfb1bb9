// The boat's guns: the deck gun, the anti-aircraft machine guns with their
// model nodes, the gun crews' orders and the tracers of the machine gun the
// player holds.

#include "sim/boat/CSubControl.h"

#include "ai/AITacBasicVessel.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "scene/RGeometry.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "sim/msglog/CMsgLog.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "wwii/WWIISWeaponTurret.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float c_fTwoPi = 6.28318531f;
constexpr uint32_t c_uDeckGunKind = 1;
constexpr uint32_t c_uMachineGunKind = 3;
constexpr int32_t c_nAABatteryDirector = 3;
constexpr float c_fTracerLife = 1.0f;
// A tracer this near the gun (squared metres) would hide the sight.
constexpr float c_fTracerNearSq = 25.0f;

// Brings an angle into the range from 0 up to a full turn. std::fmod keeps the sign of its input,
// so a negative remainder gets one turn added: -1.0 becomes 5.283. An infinite or NaN angle gives
// 0.
float WrapFullTurn(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, c_fTwoPi);
    return a < 0.0f ? a + c_fTwoPi : a;
}

// The mounts of this war carry their kind in their class word: main guns
// are deck guns, anti-aircraft mounts the machine guns.
bool IsWeaponOfKind(const SWeapon* weapon, uint32_t kind)
{
    // A weapon that states its kind is matched by that alone. Only when the kind is 0 does the gun
    // class of a type 31 weapon decide.
    return weapon->m_uWeaponKind == kind
        || (weapon->m_uWeaponKind == 0 && weapon->GetType() == 31 && weapon->m_nGunClass == (int32_t)kind);
}

// Judges the calibre by how the projectile's name begins, taken from the last entry of the
// weapon's ammunition list. An empty list or an entry without a projectile counts as another
// calibre.
bool IsTwentyMillimetre(const SWeapon* weapon)
{
    const SProjectile* first
        = weapon->m_aAmmoInfo.empty() ? nullptr : weapon->m_aAmmoInfo.back()->m_pProjectile;
    if (first == nullptr)
        return false;
    const char* name = first->GetName();
    return std::strncmp(name, "20 mm", 5) == 0 || std::strncmp(name, "20mm", 4) == 0;
}

// Counts the barrels that could fire at once. A barrel needs both a round and a finished load, so
// one with rounds but m_fLoad at 0.9 is left out.
int32_t LoadedGuns(const SWeapon* weapon)
{
    int32_t n = 0;
    for (const SGunStateCell& g : weapon->m_aGunStateCells)
        if (g.m_nRounds > 0 && g.m_fLoad >= 1.0f)
            ++n;
    return n;
}

// The store cell the mount loads from now.
const SAmmoStoreCell* MagazineCell(const SWeapon* weapon)
{
    const SAmmoStore* store = weapon->GetAmmoStore();
    if (store == nullptr)
        return nullptr;
    // The cell count is held to the array's size before the index is tested against it, so neither
    // a bad count nor a negative m_nPreloadCell reaches outside the store.
    const int cells = std::clamp(store->m_nNumAmmoStoreCells, 0, MAX_AMMO_STORE_CELLS);
    const int cell = weapon->m_nPreloadCell;
    return cell >= 0 && cell < cells ? &store->m_aAmmoStoreCells[cell] : nullptr;
}

} // namespace

// What the tracers have in common, one material library and one quad, together with a fixed pool
// of slots. A slot gets its scene object at its first use in AddTracer and keeps it until the kit
// is destroyed.
struct CSubControl::STracerKit
{
    TPtr<RMaterialLibrary> spLibrary;
    int32_t nMaterial = -1;
    RQuad* pQuad = nullptr;
    RScene* pScene = nullptr;
    STracer aSlots[SUB_MAX_TRACERS];
};

CSubControl::STracerKitOwner::~STracerKitOwner()
{
    if (p == nullptr)
        return;
    // Each object leaves the scene before it is deleted, so the scene is not left holding a dead
    // pointer. The shared quad goes after the objects that were built on it.
    for (STracer& slot : p->aSlots) {
        if (slot.pObject == nullptr)
            continue;
        if (p->pScene != nullptr)
            p->pScene->RemoveLateObject(slot.pObject);
        delete slot.pObject;
    }
    delete p->pQuad;
    delete p;
}

// ---- Set-up -------------------------------------------------------------------------------

void CSubControl::SetupGuns()
{
    // The kit is built once and survives later calls, while the gun list below is rebuilt on each
    // call.
    if (m_TracerKit.p == nullptr) {
        STracerKit* kit = new STracerKit();
        kit->pScene = m_pScene;
        // The current path is global state. It points to the tracer art only while the material
        // loads and is then put back for the other users of the path.
        const PPath saved = g_pathCurrent;
        g_pathCurrent = g_pathHome;
        g_pathCurrent.ToSubFolder("Art");
        g_pathCurrent.ToSubFolder("Pyro");
        kit->spLibrary = new RMaterialLibrary(4);
        kit->nMaterial = kit->spLibrary->AddMaterial("Tracer", "Tracer", 16, nullptr, 1552);
        g_pathCurrent = saved;
        if (RMaterial* material = kit->spLibrary->GetMaterial(kit->nMaterial)) {
            material->m_nSrcBlend = 4;
            material->m_nDstBlend = 5;
            material->m_uFlags |= 0x80000000u;
        }
        kit->pQuad = new RQuad(2.0f, 2.0f, kit->nMaterial);
        kit->pQuad->SetFacing(0);
        m_TracerKit.p = kit;
    }

    // The director may be absent. SelectMachineGun and ReleaseMachineGuns test for that before
    // they move a gun out of the battery or back.
    m_pAABatteryDir = m_pUnit != nullptr ? m_pUnit->FindDirector(c_nAABatteryDirector) : nullptr;
    m_pDeckGun = nullptr;
    m_nMGCnt = 0;
    m_nSelMG = 0;
    int32_t twins = 0;
    const bool variant = m_pUnit != nullptr && std::strcmp(m_pUnit->m_szModel, "WBXUBoat7variant") == 0;
    // The order of the unit's weapon list fixes the machine gun indexes used everywhere else. If
    // several weapons pass as a deck gun, the last one in the list is kept.
    for (SSystem* s = m_pUnit != nullptr ? m_pUnit->m_pWeapons : nullptr; s != nullptr; s = s->GetNext()) {
        SWeapon* weapon = dynamic_cast<SWeapon*>(s);
        if (weapon == nullptr)
            continue;
        if (IsWeaponOfKind(weapon, c_uDeckGunKind)) {
            m_pDeckGun = weapon;
            continue;
        }
        if (!IsWeaponOfKind(weapon, c_uMachineGunKind))
            continue;
        // A mount beyond the array's size is logged and skipped. The walk goes on, because a deck
        // gun may still follow in the list.
        if (m_nMGCnt >= SUB_MAX_MGS) {
            LogPrintf("Boat control: %s carries more than %d machine guns; the others are not manned\n",
                m_pUnit->GetName(), SUB_MAX_MGS);
            continue;
        }
        SMachineGun& mg = m_aMGs[m_nMGCnt];
        // The slot is cleared first, so a manual flag or node from an earlier set-up does not
        // carry over to the new gun.
        mg = SMachineGun();
        mg.pWeapon = weapon;
        const bool twentyMm = IsTwentyMillimetre(weapon);
        if (!twentyMm)
            mg.nMountType = MG_OTHER_CALIBRE;
        else if (weapon->GetNumGuns() >= 2)
            mg.nMountType = m_eBoatType == 3 ? MG_TWIN_20MM_TYPE_XXI : MG_TWIN_20MM;
        else
            mg.nMountType = MG_SINGLE_20MM;
        char name[32];
        // The twins counted so far go in before this mount is added to them, so the first twin
        // gets the base number itself and the second gets base + 1.
        const int32_t number = GetMachineGunNodeNumber(mg.nMountType, m_nMGCnt, m_eBoatType, variant, twins);
        if (mg.nMountType == MG_TWIN_20MM || mg.nMountType == MG_TWIN_20MM_TYPE_XXI)
            ++twins;
        if (m_pObject != nullptr) {
            if (mg.nMountType != MG_SINGLE_20MM) {
                // The switch node is numbered by the mount's place in the list, whereas the gun's
                // own node below uses the number worked out above. The two can differ for the same
                // mount.
                std::snprintf(name, sizeof name, "AA%d_switch", m_nMGCnt + 1);
                if (RObject* node = m_pObject->FindObject(name))
                    node->SetSwitchMask(2);
            }
            std::snprintf(name, sizeof name, "AA%d", number);
            mg.pNode = m_pObject->FindObject(name);
        }
        ++m_nMGCnt;
    }
    // The gun orders start from rest: nobody at the guns, no automatic fire, and the deck gun's
    // range taken from the target instead of the 100 set by hand.
    m_bHasDeckGun = m_pDeckGun != nullptr;
    m_bDeckGunAutoFire = false;
    m_bDeckGunMannedBeforeAuto = false;
    m_bDeckGunManned = false;
    m_bDeckGunAutoRange = true;
    m_fDeckGunRange = 100.0f;
    m_bAAGunsManned = false;
}

// Gives the number in the model's "AA" node name. A single mount uses its list place, so index 0
// is AA1, and another calibre always gets AA7. Twins count up from a base that depends on the
// boat: on type 2 the base is 4, so the second twin, with one before it, is AA5. The variant model
// of type 1 starts at 4 instead of 2.
int32_t CSubControl::GetMachineGunNodeNumber(
    int32_t mountType, int32_t index, int32_t boatType, bool variantModel, int32_t twinsBefore)
{
    static const int32_t c_aTwinBase[4] = { -1, 2, 4, 1 };
    switch (mountType) {
    case MG_SINGLE_20MM:
        return index + 1;
    case MG_OTHER_CALIBRE:
        return 7;
    default:
        return (boatType == 1 && variantModel ? 4 : c_aTwinBase[std::clamp(boatType, 0, 3)]) + twinsBefore;
    }
}

// ---- Shared checks ------------------------------------------------------------------------

// A mount in action: its operational flag, and some condition left. The
// flags 0x2000..0x8000 of our mounts say only where they are laid (blocked
// at an arc's end, no solution yet), so they do not put a gun out of action.
bool CSubControl::IsGunOperational(const SWeapon* weapon) const
{
    return weapon != nullptr && (weapon->GetFlags() & SYSTEM_FLAG_OPERATIONAL)
        && weapon->GetCondition() > 0.0f;
}

// True when the mount works, at least one barrel is not fully loaded, and the cell it loads from
// still has something in it. A gun with all barrels loaded is therefore not loadable.
bool CSubControl::IsGunLoadable(const SWeapon* weapon) const
{
    if (!IsGunOperational(weapon) || LoadedGuns(weapon) >= weapon->GetNumGuns())
        return false;
    const SAmmoStoreCell* cell = MagazineCell(weapon);
    return cell != nullptr && cell->m_nCount > 0;
}

int32_t CSubControl::GunRoundsLeft(const SWeapon* weapon) const
{
    if (weapon == nullptr)
        return 0;
    // Adds the rounds in the barrels to those in the magazine cell. Barrels with 20 and 5 rounds
    // and 3 magazines of 20 give 85. Negative counts are taken as 0, and a cell without a magazine
    // size counts one round for each item.
    int32_t rounds = 0;
    for (const SGunStateCell& g : weapon->m_aGunStateCells)
        rounds += std::max(0, g.m_nRounds);
    if (const SAmmoStoreCell* cell = MagazineCell(weapon))
        rounds += std::max(0, cell->m_nCount) * std::max(1, cell->m_nMagazineSize);
    return rounds;
}

// Finds who takes the gun crews' orders: the unit's AI object if it is of the right class,
// otherwise its commander. The result is null when neither fits, and callers must test for it.
AITacBasicVessel* CSubControl::GunCrewAI() const
{
    if (m_pUnit == nullptr)
        return nullptr;
    if (AITacBasicVessel* ai = dynamic_cast<AITacBasicVessel*>(m_pUnit->GetAIObject()))
        return ai;
    return dynamic_cast<AITacBasicVessel*>(m_pUnit->GetCommander());
}

// ---- Deck gun -----------------------------------------------------------------------------

void CSubControl::ManDeckGun(bool man, bool voice)
{
    // Both manning and leaving the gun are possible only on the surface, so whoever takes the boat
    // down has to stand the crew down beforehand.
    if (m_pDeckGun == nullptr || !IsSurfaced())
        return;
    if (man) {
        // An empty gun brings a spoken warning but is manned all the same. A gun out of action is
        // refused.
        if (GetDeckGunRounds() <= 0)
            Voice(40, 23);
        if (!IsGunOperational(m_pDeckGun)) {
            Voice(40, 20);
            return;
        }
        // While the mount fires on its own, an order to man it passes on to the stand-down below,
        // and the crew stays away.
        if (!m_bDeckGunAutoFire) {
            // The flag is set before the crew gets its orders, because UpdateGunCrewOrders assigns
            // a target only to a manned gun.
            m_bDeckGunManned = true;
            UpdateGunCrewOrders(m_pTdcTarget);
            if (voice) {
                Voice(38, 17);
                if (g_pMsgLog != nullptr)
                    g_pMsgLog->AddCanned(211);
                VoiceAt(Now() + 1.5f, 40, 18);
            }
            return;
        }
    }
    // The crew is told to hold fire while m_bDeckGunManned is still set. Without automatic
    // tracking UpdateGunCrewOrders gives that order only for a manned gun, so clearing the flag
    // first would lose it.
    UpdateGunCrewOrders(nullptr);
    if (m_bDeckGunManned && voice) {
        VoiceAt(Now() + 1.5f, 40, 19);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->AddCanned(212);
    }
    m_bDeckGunManned = false;
}

void CSubControl::SetDeckGunAutoFire(bool on)
{
    if (m_pDeckGun == nullptr)
        return;
    WWIISWeaponTurret* turret = dynamic_cast<WWIISWeaponTurret*>(m_pDeckGun);
    if (on) {
        // Remembered before ManDeckGun clears the flag, so that switching automatic fire off can
        // bring the crew back.
        m_bDeckGunMannedBeforeAuto = m_bDeckGunManned;
        // The crew has to leave before AimDeckGun is called below, since that does nothing while
        // the gun is manned.
        ManDeckGun(false, false);
        m_bDeckGunAutoFire = true;
        // The mount fights on its own: it lays on the target and fires.
        if (turret != nullptr)
            turret->SetTarget(m_pTdcTarget);
        m_pDeckGun->OpenFire();
        AimDeckGun();
        return;
    }
    // Cleared before the crew is called back at the end, because ManDeckGun does not man a gun
    // that is on automatic fire.
    m_bDeckGunAutoFire = false;
    m_pDeckGun->CeaseFire();
    if (turret != nullptr)
        turret->SetTarget(nullptr);
    if (m_bDeckGunMannedBeforeAuto)
        ManDeckGun(true, false);
}

void CSubControl::FireDeckGun()
{
    if (m_pDeckGun == nullptr)
        return;
    if (!IsGunOperational(m_pDeckGun)) {
        Voice(40, 20);
        return;
    }
    if (!m_pDeckGun->CanFire(-1))
        return;
    // The salvo is as large as the number of barrels that are loaded now, so a barrel still
    // loading takes no part in it.
    m_pDeckGun->FireSalvo(LoadedGuns(m_pDeckGun), 0.0f);
    Send(SUB_MSG_DECK_GUN_FIRED, 0);
}

// Accepts any finite angle and wraps it into one turn before the order goes to the mount. A value
// that is not finite leaves the old order standing.
void CSubControl::TrainDeckGun(float angle)
{
    if (m_pDeckGun != nullptr && std::isfinite(angle))
        m_pDeckGun->SetTrain(WrapFullTurn(angle));
}

// Counts what lies in the magazine cell, plus one while a barrel waits for its load. With 10 in
// the cell the result is 11 during loading and 10 once the barrels are full.
int32_t CSubControl::GetDeckGunRounds() const
{
    if (m_pDeckGun == nullptr)
        return 0;
    int32_t rounds = 0;
    if (const SAmmoStoreCell* cell = MagazineCell(m_pDeckGun))
        rounds = std::max(0, cell->m_nCount);
    return rounds + (CanLoadDeckGun() ? 1 : 0);
}

bool CSubControl::CanLoadDeckGun() const
{
    return m_pDeckGun != nullptr && IsGunLoadable(m_pDeckGun);
}

// The barrel's pitch has the opposite sign to elevation, so a pitch of -0.2 is reported as 0.2.
// Without a gun or a barrel the answer is 0.
float CSubControl::GetDeckGunElevation() const
{
    SObject* barrel = m_pDeckGun != nullptr ? m_pDeckGun->GetBarrel() : nullptr;
    return barrel != nullptr ? -barrel->GetPitch(false) : 0.0f;
}

// Sets the elevation of an unmanned gun for the present target. The solver also returns a train
// angle, but only the elevation is passed on here.
void CSubControl::AimDeckGun()
{
    if (m_pDeckGun == nullptr || m_bDeckGunManned || m_pUnit == nullptr)
        return;
    // These values stand when there is no target: a gun on automatic range is then laid for 1000
    // straight ahead at no speed.
    float range = 1000.0f, bearing = 0.0f, course = 0.0f, speed = 0.0f, height = 0.0f;
    SObject* mount = m_pDeckGun->GetSubObject();
    if (m_pTdcTarget != nullptr && mount != nullptr) {
        // Range and bearing are measured from the mount and not from the boat's centre, as the
        // shell starts there.
        const SGeoPosition& from = mount->GetGeoPosition(false);
        float err = 0.0f;
        m_pTdcTarget->GetSlantRange(&range, &err, from);
        m_pTdcTarget->GetBearing(&bearing, &err, from);
        m_pTdcTarget->GetCourse(&course, &err);
        m_pTdcTarget->GetSpeed(&speed, &err);
        m_pTdcTarget->GetHeight(&height, &err);
        const SUnit* target = m_pTdcTarget->GetUnit();
        const uint32_t category = target != nullptr ? (target->GetCategory() & UNIT_CAT_MASK) : 0;
        if (target != nullptr && (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE)
            && target->GetPhysicsObject() != nullptr) {
            float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
            if (const RObject* model = SSystem::ModelOf(target))
                model->GetBoundingBox(box);
            // Against ships and submarines the aim point goes up by a third of the model's box[3]:
            // 12 adds 3.96. A negative value, or a target without a model, adds nothing.
            height += 0.33f * std::max(0.0f, box[3]);
        }
    }
    // A range set by hand replaces the measured one and is never taken below 100. The target's
    // bearing, course and speed are still used.
    if (!m_bDeckGunAutoRange)
        range = std::max(m_fDeckGunRange, 100.0f);
    float train = 0.0f, elevation = 0.0f;
    // A result of 0 from the solver means no solution, and the barrel is then laid level instead
    // of at a leftover angle.
    if (m_pDeckGun->SolveFiringAngles(range, height, bearing, course, speed, &train, &elevation) == 0)
        elevation = 0.0f;
    m_pDeckGun->SetElevation(std::isfinite(elevation) ? elevation : 0.0f);
}

// ---- Gun crews ----------------------------------------------------------------------------

void CSubControl::UpdateGunCrewOrders(SContact* target)
{
    AITacBasicVessel* ai = GunCrewAI();
    if (ai == nullptr)
        return;
    // Without automatic tracking the target passed in is ignored: a manned gun is told to hold
    // fire, and an unmanned one gets no order at all.
    if (!m_bTdcAutoTrack) {
        if (m_bDeckGunManned)
            ai->HoldFire(1);
        return;
    }
    if (target == nullptr)
        ai->HoldFire(1);
    else if (m_bDeckGunManned && IsSurfaced())
        ai->SetTarget2(target, 2, 1);
}

void CSubControl::ManAAGuns(bool man)
{
    AITacBasicVessel* ai = GunCrewAI();
    if (!IsSurfaced() || ai == nullptr)
        return;
    // A gun still marked as the player's, though its station is not in use, goes back to the
    // battery first, so that the crews have all the mounts.
    if (m_nMGCnt > 0 && IsMachineGunManual() && !m_bMGStationActive)
        ReleaseMachineGuns();
    // Only manning is refused: a crew can always leave its guns.
    if (man && m_nMGCnt > 0) {
        // One broken mount refuses the whole order. All mounts are checked for damage before any
        // is checked for rounds, so damage is what gets reported when both are wrong.
        for (int32_t i = 0; i < m_nMGCnt; ++i)
            if (!IsGunOperational(m_aMGs[i].pWeapon)) {
                Voice(40, 30);
                return;
            }
        for (int32_t i = 0; i < m_nMGCnt; ++i)
            if (GunRoundsLeft(m_aMGs[i].pWeapon) <= 0) {
                Voice(40, 23);
                return;
            }
    }
    if (man) {
        // The voices and the log entry come only when the crews go to their guns. Repeating the
        // order just frees their fire again.
        if (!m_bAAGunsManned) {
            Voice(38, 18);
            if (g_pMsgLog != nullptr)
                g_pMsgLog->AddCanned(217);
            VoiceAt(Now() + 1.5f, 40, 21);
        }
        m_bAAGunsManned = true;
        ai->SetAntiAircraftFree(true);
        return;
    }
    if (m_bAAGunsManned) {
        VoiceAt(Now() + 1.5f, 40, 22);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->AddCanned(218);
    }
    m_bAAGunsManned = false;
    ai->SetAntiAircraftFree(false);
}

// Must run while the boat is still surfaced: ManDeckGun and ManAAGuns both ignore the order under
// water. Laying the deck gun fore and aft happens in either case.
void CSubControl::StandDownGuns()
{
    ManDeckGun(false, true);
    ManAAGuns(false);
    if (m_pDeckGun != nullptr) {
        m_pDeckGun->SetElevation(0.0f);
        m_pDeckGun->SetTrain(0.0f);
    }
}

// ---- Machine guns -------------------------------------------------------------------------

void CSubControl::SelectMachineGun(int32_t index)
{
    if (m_nMGCnt == 0)
        return;
    // Any gun held before goes back to the director first, so at most one mount is manual at a
    // time.
    ReleaseMachineGuns();
    // Wraps in both directions, so stepping past either end goes round. With 3 guns, index 3
    // selects 0 and index -1 selects 2.
    m_nSelMG = ((index % m_nMGCnt) + m_nMGCnt) % m_nMGCnt;
    SMachineGun& mg = m_aMGs[m_nSelMG];
    mg.bManual = true;
    // The battery director must let go of the gun, or both it and the player would be laying the
    // same mount.
    if (m_pAABatteryDir != nullptr)
        m_pAABatteryDir->RemoveWeapon(mg.pWeapon);
    // The player lays it: no target of its own, no director's solution.
    mg.pWeapon->DropTarget(nullptr);
    mg.pWeapon->SetFlags(WEAPON_FLAG_HAS_SOLUTION);
}

// Returns only the guns marked manual, so a mount that is already with the director is not added
// twice. Calling it with none held does nothing.
void CSubControl::ReleaseMachineGuns()
{
    for (int32_t i = 0; i < m_nMGCnt; ++i) {
        SMachineGun& mg = m_aMGs[i];
        if (!mg.bManual)
            continue;
        mg.bManual = false;
        if (m_pAABatteryDir != nullptr)
            m_pAABatteryDir->AddWeapon(mg.pWeapon);
    }
}

bool CSubControl::IsMachineGunManual() const
{
    for (int32_t i = 0; i < m_nMGCnt; ++i)
        if (m_aMGs[i].bManual)
            return true;
    return false;
}

// Returns the selected gun only while the player holds it. After ReleaseMachineGuns the selection
// remains, but the result is null.
SWeapon* CSubControl::GetManualMachineGun() const
{
    if (m_nMGCnt == 0 || !m_aMGs[m_nSelMG].bManual)
        return nullptr;
    return m_aMGs[m_nSelMG].pWeapon;
}

void CSubControl::AimMachineGun(float train, float elevation)
{
    if (m_nMGCnt == 0 || !std::isfinite(train) || !std::isfinite(elevation))
        return;
    SWeapon* gun = m_aMGs[m_nSelMG].pWeapon;
    gun->DriveTrain(train);
    gun->DriveElevation(elevation);
}

bool CSubControl::CanTrainMachineGun(float angle) const
{
    return m_nMGCnt > 0 && m_aMGs[m_nSelMG].pWeapon->IsInFireArc(angle);
}

// Seconds between shots, so a rate of 4 gives 0.25. Zero stands for no usable rate, which
// SetMachineGunFiring and IsMachineGunWaiting treat as a gun without continuous fire.
float CSubControl::GetMachineGunInterval(int32_t index) const
{
    if (index < 0 || index >= m_nMGCnt)
        return 0.0f;
    const float rate = m_aMGs[index].pWeapon->m_fFiringRate;
    return rate > 0.0f && std::isfinite(rate) ? 1.0f / rate : 0.0f;
}

void CSubControl::SetMachineGunFiring(bool fire)
{
    if (m_nMGCnt == 0)
        return;
    SWeapon* gun = m_aMGs[m_nSelMG].pWeapon;
    // Damage and lack of rounds stop only the opening of fire. An order to cease always gets
    // through.
    if (fire && !IsGunOperational(gun)) {
        Voice(40, 30);
        return;
    }
    if (fire && GunRoundsLeft(gun) <= 0) {
        Voice(40, 23);
        return;
    }
    // A gun without a firing rate shoots one salvo from its loaded barrels for each order, instead
    // of being left to fire on.
    if (GetMachineGunInterval(m_nSelMG) == 0.0f) {
        if (fire)
            gun->FireSalvo(LoadedGuns(gun), 0.0f);
        else
            gun->CeaseFire();
        return;
    }
    if (fire)
        gun->OpenFire();
    else
        gun->CeaseFire();
}

bool CSubControl::IsMachineGunReady() const
{
    return m_nMGCnt > 0 && IsGunLoadable(m_aMGs[m_nSelMG].pWeapon);
}

// True for a gun with a firing rate that has been told to fire, works and has rounds left, but has
// no barrel that can be loaded at this moment.
bool CSubControl::IsMachineGunWaiting() const
{
    if (m_nMGCnt == 0)
        return false;
    const SWeapon* gun = m_aMGs[m_nSelMG].pWeapon;
    return GetMachineGunInterval(m_nSelMG) != 0.0f && !IsMachineGunReady() && GunRoundsLeft(gun) > 0
        && (gun->GetFlags() & WEAPON_FLAG_FIRING) && IsGunOperational(gun);
}

// Reports barrels and magazine separately for the selected gun: 3 magazines of 20 give 60 in the
// second value. Either pointer may be null, and both values are 0 when there is no gun.
void CSubControl::GetMachineGunAmmo(int32_t* inGuns, int32_t* inMagazine) const
{
    int32_t guns = 0, magazine = 0;
    if (m_nMGCnt > 0) {
        const SWeapon* gun = m_aMGs[m_nSelMG].pWeapon;
        for (const SGunStateCell& g : gun->m_aGunStateCells)
            guns += std::max(0, g.m_nRounds);
        if (const SAmmoStoreCell* cell = MagazineCell(gun))
            magazine = std::max(0, cell->m_nMagazineSize) * std::max(0, cell->m_nCount);
    }
    if (inGuns != nullptr)
        *inGuns = guns;
    if (inMagazine != nullptr)
        *inMagazine = magazine;
}

// ---- Tracers ------------------------------------------------------------------------------

const CSubControl::STracer& CSubControl::GetTracer(int32_t i) const
{
    // A shared empty tracer answers for a missing kit or an index out of range, so callers always
    // get a valid reference.
    static const STracer none;
    if (m_TracerKit.p == nullptr || i < 0 || i >= SUB_MAX_TRACERS)
        return none;
    return m_TracerKit.p->aSlots[i];
}

void CSubControl::AddTracer(SProjectile* projectile)
{
    STracerKit* kit = m_TracerKit.p;
    if (kit == nullptr || projectile == nullptr)
        return;
    // Takes the first free slot. When all are busy the last one is reused, and the projectile it
    // followed loses its tracer.
    STracer* slot = &kit->aSlots[SUB_MAX_TRACERS - 1];
    for (STracer& s : kit->aSlots)
        if (s.pProjectile == nullptr) {
            slot = &s;
            break;
        }
    if (slot->pObject == nullptr) {
        slot->pObject = new RObject(ROBJ_FREE, kit->pQuad, kit->spLibrary);
        slot->pObject->m_uFlags &= ~ROBJ_FLAG_NODE;
        if (kit->pScene != nullptr)
            kit->pScene->AddLateObject(slot->pObject);
    }
    slot->pObject->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
    slot->pProjectile = projectile;
    slot->fTime = Now();
}

void CSubControl::RemoveTracer(SProjectile* projectile)
{
    if (m_TracerKit.p == nullptr || projectile == nullptr)
        return;
    // The slot has to forget the projectile here, or UpdateTracers would go on asking it for its
    // body. The scene object is only hidden and waits for the next shot.
    for (STracer& s : m_TracerKit.p->aSlots)
        if (s.pProjectile == projectile) {
            s.pProjectile = nullptr;
            if (s.pObject != nullptr)
                s.pObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        }
}

void CSubControl::UpdateTracers()
{
    STracerKit* kit = m_TracerKit.p;
    if (kit == nullptr)
        return;
    const float now = Now();
    const SWeapon* selected = m_nMGCnt > 0 ? m_aMGs[m_nSelMG].pWeapon : nullptr;
    const RVector3 gun = selected != nullptr ? selected->GetPosition() : RVector3();
    for (STracer& s : kit->aSlots) {
        if (s.pProjectile == nullptr || s.pObject == nullptr)
            continue;
        SObjectBase* body = s.pProjectile->GetBody();
        if (body == nullptr)
            continue;
        const RVector3 at = body->GetWorldPosition();
        s.pObject->SetPosition(at);
        // A tracer is followed for one second and its slot is then freed. Until then it is hidden
        // while within 5 metres of the selected gun: an offset of 3, 0, 4 gives 25 and still hides
        // it.
        if (now - s.fTime <= c_fTracerLife) {
            const RVector3 d = at - gun;
            if (selected != nullptr && d.x * d.x + d.y * d.y + d.z * d.z <= c_fTracerNearSq)
                s.pObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
            else
                s.pObject->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
        } else {
            s.pProjectile = nullptr;
            s.pObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        }
    }
    // Once a barrel of the selected gun can be loaded again, the gun is told to cease fire.
    if (selected != nullptr && IsGunLoadable(selected))
        m_aMGs[m_nSelMG].pWeapon->CeaseFire();
}

void CSubControl::UpdateGuns()
{
    // Tracers are updated under water too, so those fired before a dive still run out. The deck
    // gun is laid only on the surface.
    UpdateTracers();
    if (IsSurfaced())
        AimDeckGun();
}
