// What the player sees and hears of the world's events on every station:
// muzzle flashes, splashes, hits and explosions with their sounds, torpedo
// trails, starshell flares, the crew's calls, log lines, and the drop out of
// high time compression when something happens near the boat.
#include "sim/station/CStation.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RMatrix3.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RObjectLandBase.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "scene/SObjectParticle.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/sound/CSoundCtl.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISWorld.h"

#include <cstdio>
#include <cstring>

namespace {

// Sounds of the sound control's table.
enum : int32_t {
    SND_DECK_GUN = 1,
    SND_ANTI_AIRCRAFT = 3,
    SND_TORPEDO_FIRED = 5,
    SND_SMALL_IMPACT = 6,
    SND_IMPACT = 7,
    SND_BOMB = 8,
    SND_SPLASH = 9,
    SND_DC_CLOSE = 10,
    SND_FAR_SPLASH = 12,
    SND_COLLISION = 34,
    SND_BOAT_HIT = 37,
    SND_BOAT_CRUSHED = 43,
    SND_DAMAGE_1 = 46,
    SND_DAMAGE_2 = 47,
    SND_DAMAGE_3 = 48,
    SND_BREAKUP = 53,
};

// Weapon system types.
constexpr uint32_t WEAPON_TYPE_GUN = 31;
constexpr uint32_t WEAPON_TYPE_TORPEDO = 32;

// The mount kind of a deck gun; kinds 2 and 3 are the anti-aircraft mounts.
constexpr int32_t MOUNT_DECK_GUN = 1;

// A body whose render object follows every shot it fires.
constexpr uint32_t OBJ_FLAG_REFRESH_ON_SHOT = 0x4000000;

// What a round is when its prototype is not found: small.
constexpr float CALIBRE_UNKNOWN = 0.1f;

// Within these squared distances of the boat a gun fired by another unit
// drops the compression, and a bomb or charge on its way is called out.
constexpr double SHOT_NEAR_SQ = 1.0e8;
// The squares of 1000 and, for SHOT_NEAR_SQ, of 10000 in local units. OnShot compares them with a
// sum of squares and so needs no square root.
constexpr double SHOT_CLOSE_SQ = 1.0e6;
// The compression the boat drops to when something happens near it.
constexpr int32_t NEAR_COMPRESSION = 8;

// Crew phrases.
constexpr int32_t PHRASE_INCOMING = 15;
constexpr int32_t PHRASE_SINKING = 48;
constexpr int32_t PHRASE_COLLISION = 16;
constexpr int32_t PHRASE_RAMMED = 2;
constexpr int32_t PHRASE_OBJECTIVE = 33;

// Set when the objective in a WORLD_EVENT_OBJECTIVE is of the return-to-base kind.
constexpr int32_t GAME_STATE_HOME = 2;

// The weight of a round stands for its calibre: the thresholds the effects
// use (0.2 for automatic fire, 3 and 20 for the splash and blast sizes) sort
// 20 mm and rifle rounds, 40 mm, the 3- and 4-inch shells and the bombs and
// charges apart by their weight in kilograms.
float CalibreOf(const SProjectile* ammo)
{
    // A missing round or body gives 0.1, which lies below the 0.2 threshold, so it is sorted with
    // the automatic fire.
    const SObjectBase* body = ammo ? ammo->GetBody() : nullptr;
    return body ? body->GetMass() : CALIBRE_UNKNOWN;
}

// Null without a world or a matching prototype, and the callers differ in what they make of that:
// OnShot draws no flash, OnShellHit takes the round as small, and OnShellSplash keeps its default
// splash.
const SProjectile* FindAmmo(int32_t key)
{
    return g_pWorld ? g_pWorld->FindAmmoProto((uint32_t)key) : nullptr;
}

// A null unit is in no category, so callers may pass an event's subject without testing it first.
bool IsCategory(const SUnit* unit, uint32_t category)
{
    return unit && (unit->GetType() & UNIT_CAT_MASK) == category;
}

bool IsShipOrSub(const SUnit* unit)
{
    return IsCategory(unit, UNIT_CAT_SHIP) || IsCategory(unit, UNIT_CAT_SUBMARINE);
}

RVector3 LocalOf(const SGeoPosition& position)
{
    RVector3 local;
    position.GetLocal(local);
    return local;
}

// The same place at the sea surface.
SGeoPosition AtSurface(const SGeoPosition& position)
{
    // Works on a copy, so the caller's position keeps its height. In local coordinates y is the
    // height, which is why x and z are carried over and y becomes zero.
    SGeoPosition lifted = position;
    const RVector3 local = LocalOf(position);
    lifted.SetLocal(local.x, 0.0f, local.z);
    return lifted;
}

// The cast is unchecked: the event's kind decides which record the payload is, so T has to match
// the kind being handled. A null payload stays null for the caller to test.
template <typename T> const T* Payload(const SWorldEvent* event)
{
    return static_cast<const T*>(event->m_pPayload);
}

SGeoPosition DetonationPosition(const SDetonationRecord& r)
{
    return SGeoPosition(r.dLongitude, r.dLatitude, r.dHeight);
}

// Silent without a sound control, as is Play3D, so the handlers can call either one without a
// test.
void Play2D(int32_t id)
{
    if (g_pSoundCtl)
        g_pSoundCtl->Play(id, 0);
}

void Play3D(int32_t id, const RVector3& position)
{
    if (g_pSoundCtl)
        g_pSoundCtl->Play3D(id, position);
}

// The muzzle of the firing gun: vertex 0 of its "barrel<n>" data in the
// barrel's model, carried into the world by the barrel node. A mount
// without that data flashes at the mount itself.
RVector3 MuzzlePoint(const SWeapon* weapon, int32_t gunIndex)
{
    RObject* barrel = weapon->GetBarrelNode();
    RNode* model = barrel ? barrel->m_pNode : nullptr;
    // Gun indices start at 0 and the data names at 1, so gun 0 looks for "barrel1".
    char name[24];
    std::snprintf(name, sizeof name, "barrel%d", gunIndex + 1);
    RDataNode* data = model ? model->FindData(name) : nullptr;
    if (!data || data->m_nVertexCnt <= 0 || !data->m_aPoints)
        return weapon->GetPosition();
    // The point is turned by the barrel's world matrix first and moved by its world position
    // afterwards. The other order would turn the position as well and throw the muzzle far off.
    RVector3 point = data->m_aPoints[0];
    point *= barrel->GetWorldMatrix();
    return point + barrel->GetWorldPosition();
}

} // namespace

// ---- the dispatch

void CStation::OnSimEvent(const SWorldEvent* event)
{
    if (!event)
        return;
    // The boat control gets the event before anything else is done with it, and also for kinds
    // that the switch below leaves alone.
    BoatSeesWorldEvent(event);
    SUnit* unit = event->m_pSubject;
    SUnit* player = GetPlayerUnit();
    switch (event->m_nKind) {
    case WORLD_EVENT_WEAPON_FIRED:
        OnShot(event);
        break;
    case WORLD_EVENT_UNIT_HIT: {
        LogWorldEvent(event);
        const SDamageReport* hit = Payload<SDamageReport>(event);
        if (!hit)
            break;
        // The ammunition type picks the handler: 1 to 5 shells, 6 and 7 torpedoes, 9 and 10 hits
        // that matter just to the player's boat, 11 to 13 bombs. Type 8 gets the log line above
        // but no effect.
        const int32_t kind = hit->nAmmoType;
        if (kind >= 1 && kind <= 5)
            OnShellHit(event);
        else if (kind == 6 || kind == 7)
            OnTorpedoHit(event);
        else if (kind == 9 || kind == 10)
            OnPlayerBoatHit(event);
        else if (kind >= 11 && kind <= 13)
            OnBombHit(event, false);
        // A hit on the player's own unit goes straight down to 1 and not to NEAR_COMPRESSION,
        // whatever the ammunition type. In a network session the level is left alone.
        if (!InNetworkSession() && unit && unit == player)
            SetBoatTimeCompression(1);
        break;
    }
    case WORLD_EVENT_DETONATION: {
        const SDetonationRecord* r = Payload<SDetonationRecord>(event);
        if (!r)
            break;
        // OnShellSplash, OnTorpedoDetonation and OnBombSplash read the record without testing it,
        // so the null test above has to stay in front of these calls.
        if (r->nAmmoType >= 1 && r->nAmmoType <= 5)
            OnShellSplash(event);
        else if (r->nAmmoType == 6 || r->nAmmoType == 7)
            OnTorpedoDetonation(event);
        else if (r->nAmmoType >= 11 && r->nAmmoType <= 13)
            OnBombSplash(event);
        break;
    }
    case WORLD_EVENT_AA_BURST: {
        const SDetonationRecord* r = Payload<SDetonationRecord>(event);
        if (!r)
            break;
        const SGeoPosition burst = DetonationPosition(*r);
        // The burst needs a unit to hang on, but the sound and the compression drop below happen
        // without one and at any distance.
        if (unit && HasSceneRoom()) {
            // The burst is placed in the firing unit's frame, so that it
            // rides along with it.
            SGeoPosition origin
                = unit->GetPhysicsObject() ? unit->GetPhysicsObject()->GetGeoPosition(true) : burst;
            // The offset is the burst minus the unit's position. For a unit without a body the
            // origin is the burst itself, so the offset is zero and the effect sits on the unit.
            CreateAttachedEffect("eFlak", unit, LocalOf(burst) - LocalOf(origin), true);
        }
        Play3D(SND_IMPACT, LocalOf(burst));
        DropTimeCompression(NEAR_COMPRESSION);
        break;
    }
    case WORLD_EVENT_BASE_HIT:
        LogWorldEvent(event);
        OnBaseHit(event);
        break;
    case WORLD_EVENT_UNIT_DESTROYED:
        if (!unit)
            break;
        // Aircraft get their explosion here. It comes before the world is told of the loss, so the
        // unit's body is read while the event is still being shown.
        if (IsCategory(unit, UNIT_CAT_AIRCRAFT)) {
            CreateAttachedEffect("eBigboom_base", unit, RVector3(), true);
            if (SObject* body = unit->GetPhysicsObject())
                Play3D(SND_IMPACT, LocalOf(body->GetGeoPosition(true)));
        }
        WorldUnitDestroyed(unit);
        // Ordnance counts as a unit and its end reaches the world above, but it gets no log line.
        if (!IsCategory(unit, UNIT_CAT_ORDNANCE))
            LogWorldEvent(event);
        break;
    case WORLD_EVENT_AGROUND:
    case WORLD_EVENT_UNIT_LEAVES:
        if (unit && !IsCategory(unit, UNIT_CAT_ORDNANCE))
            LogWorldEvent(event);
        break;
    case WORLD_EVENT_GROUND_COLLISION:
        if (SObject* body = unit ? unit->GetPhysicsObject() : nullptr) {
            // The splash is heard at the surface above the body, while the effect is placed at the
            // body's real position.
            const SGeoPosition where = body->GetGeoPosition(true);
            Play3D(SND_SPLASH, LocalOf(AtSurface(where)));
            CreateEffect("ShellSplash", where, nullptr, true);
        }
        break;
    case WORLD_EVENT_SUNK:
        // This also turns away a null unit, so the code below may follow the pointer.
        if (!IsShipOrSub(unit))
            break;
        LogWorldEvent(event);
        if (SObject* body = unit->GetPhysicsObject())
            if (g_pSoundCtl)
                g_pSoundCtl->Play3DOwned(
                    SND_BREAKUP, nullptr, LocalOf(body->GetGeoPosition(true)), RVector3());
        // The first officer calls the sinking one second later, and just for another unit that the
        // player's plot holds as a visual contact. A ship that goes down unseen is logged and
        // heard but not called.
        if (unit != player && player && g_pSoundCtl)
            if (SPlot* plot = player->GetPlot())
                if (SContact* contact = plot->FindContactForUnit(unit))
                    if (contact->IsVisualContact())
                        g_pSoundCtl->ScheduleVoice(
                            GetMissionTime() + 1.0f, SPEAKER_FIRST_OFFICER, PHRASE_SINKING);
        break;
    case WORLD_EVENT_UNIT_COLLISION:
        LogWorldEvent(event);
        OnCollision(event);
        break;
    case WORLD_EVENT_BASE_COLLISION:
        LogWorldEvent(event);
        OnBaseCollision(event);
        break;
    case WORLD_EVENT_CRUSHED:
        LogWorldEvent(event);
        if (unit && unit == player)
            Play2D(SND_BOAT_CRUSHED);
        break;
    case WORLD_EVENT_AMMO_EXPLOSION:
        // An ammunition explosion is shown as a heavy bomb hit, so its payload has to be an
        // SDamageReport. Without a payload the effect is skipped, but the log line is still
        // written.
        OnBombHit(event, true);
        LogWorldEvent(event);
        break;
    case WORLD_EVENT_DC_NOTICE:
        Play2D(SND_FAR_SPLASH);
        break;
    case WORLD_EVENT_DC_DETONATION:
        OnDepthCharge(event);
        break;
    case WORLD_EVENT_SYSTEM_FAILED:
    case WORLD_EVENT_SYSTEM_REPAIRED:
        LogWorldEvent(event);
        break;
    case WORLD_EVENT_OBJECTIVE: {
        QueueVoice(SPEAKER_FIRST_OFFICER, PHRASE_OBJECTIVE);
        if (g_pMsgLog)
            g_pMsgLog->LogFirstOfficerReport(true);
        // Here the payload pointer holds the objective's index itself and no address, so it must
        // not be followed: a pointer value of 3 means objective 3.
        const int32_t index = (int32_t)(intptr_t)event->m_pPayload;
        auto* world = dynamic_cast<WWIISWorld*>(g_pWorld);
        const WWIISObjective* objective = world ? world->GetObjective(index) : nullptr;
        // The call and the report above come for each objective event; the game state changes just
        // for the return-to-base kind.
        if (objective && objective->m_nKind == OBJECTIVE_RETURN_TO_BASE)
            SetGameState(GAME_STATE_HOME);
        break;
    }
    case WORLD_EVENT_STARSHELL:
        // The flare is added under the event's object, and the expiry event removes it by the same
        // field, so both events have to carry the same object.
        if (g_pREnviroMgr && event->m_pObject)
            g_pREnviroMgr->AddFlare(event->m_pObject);
        LogPrintf("Starshell detonated!\n");
        break;
    case WORLD_EVENT_STARSHELL_EXPIRED:
        if (g_pREnviroMgr && event->m_pObject)
            g_pREnviroMgr->RemoveFlare(event->m_pObject);
        LogPrintf("Starshell expired!\n");
        break;
    default:
        break;
    }
}

// ---- effects and positions

bool CStation::HasSceneRoom() const
{
    // False without a scene as well, so a true answer also means that m_pScene may be used.
    return m_pScene && m_pScene->m_nSortedCnt < SCENE_SORT_MAX;
}

RParticleEmitter* CStation::CreateEffect(
    const char* name, const SGeoPosition& position, const RVector3* orientation, bool checkRoom)
{
    // Effects made without the room test still need a place in the scene's
    // sorted list: one the scene cannot take would be left to nobody.
    (void)checkRoom;
    if (!m_pScene || !HasSceneRoom())
        return nullptr;
    // Filled just when an orientation is given; otherwise null is passed on in its place and this
    // matrix goes unused.
    RMatrix3 turn;
    if (orientation)
        turn.SetEulerAngles(*orientation);
    RParticleEmitter* effect
        = SObjectParticle::CreateEffect(name, &position, nullptr, orientation ? &turn : nullptr);
    // The effect goes into the scene's list here. Callers use the returned pointer just to adjust
    // it, and have to expect null when there was no room or the effect could not be made.
    if (effect)
        m_pScene->AddSortedObject(effect);
    return effect;
}

RParticleEmitter* CStation::CreateAttachedEffect(
    const char* name, SUnit* owner, const RVector3& offset, bool checkRoom)
{
    (void)checkRoom;
    if (!m_pScene || !owner || !HasSceneRoom())
        return nullptr;
    RParticleEmitter* effect = SObjectParticle::CreateAttachedEffect(name, &offset, nullptr, owner, nullptr);
    if (!effect)
        return nullptr;
    m_pScene->AddSortedObject(effect);
    AttachEffectToUnit(effect, owner);
    return effect;
}

// Goes through for an effect on a unit of the ship category that is drawn by an RShipObject.
// Submarines and aircraft are turned away by the category test, and their effects stay as they
// are.
void CStation::AttachEffectToUnit(RParticleEmitter* effect, SUnit* unit)
{
    if (!effect || !IsCategory(unit, UNIT_CAT_SHIP) || !unit->GetPhysicsObject())
        return;
    if (RShipObject* ship = dynamic_cast<RShipObject*>(unit->GetPhysicsObject()->GetRenderObject()))
        ship->LendFireLight(effect);
}

// Turns a hit point given in the unit's own frame into a world position. Either output may be null
// when the caller doesn't need it. Without a body the offset is ignored and the position stays as
// constructed.
void CStation::GetHitPosition(
    SUnit* unit, const RVector3& offset, bool atSurface, SGeoPosition* position, RVector3* local)
{
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    SGeoPosition where;
    if (body) {
        // The offset is turned by the body's orientation before it is added. Otherwise a hit on
        // the bow of a ship heading east would be placed as if she lay along the axes.
        RVector3 turned = offset;
        turned *= body->GetWorldOrientation(true);
        where = body->GetGeoPosition(true);
        where.AddLocal(turned.x, turned.y, turned.z);
    }
    // Lifts points under water and leaves those above it: a height of -5 becomes 0, while 8 stays
    // 8.
    if (atSurface && where.GetHeight() < 0.0)
        where = AtSurface(where);
    if (position)
        *position = where;
    if (local)
        *local = LocalOf(where);
}

// Copies into the log record what the kind needs. The slot matters: the ammunition type goes into
// m_aData[1] for a hit unit but into m_aData[0] for a hit base. Without a payload the event is
// still logged, with that slot left as constructed.
void CStation::LogWorldEvent(const SWorldEvent* event)
{
    if (!g_pMsgLog || !event)
        return;
    SLogWorldEvent e;
    e.m_nKind = (int32_t)event->m_nKind;
    e.m_pUnit = event->m_pSubject;
    switch (event->m_nKind) {
    case WORLD_EVENT_UNIT_HIT:
        if (const SDamageReport* hit = Payload<SDamageReport>(event))
            e.m_aData[1] = hit->nAmmoType;
        break;
    case WORLD_EVENT_BASE_HIT:
        if (const SHitRecord* hit = Payload<SHitRecord>(event))
            e.m_aData[0] = hit->nAmmoType;
        break;
    case WORLD_EVENT_UNIT_COLLISION:
        // For this kind m_pOther is the second unit. In a weapon-fired event the same field holds
        // the weapon, so the cast is right just inside this case.
        e.m_pOther = static_cast<SUnit*>(event->m_pOther);
        break;
    case WORLD_EVENT_BASE_COLLISION:
        if (const SStructureCollisionRecord* r = Payload<SStructureCollisionRecord>(event))
            e.m_aData[0] = r->nBaseId;
        break;
    default:
        break;
    }
    g_pMsgLog->LogWorldEvent(e);
}

// Lowers the level and doesn't raise it: with a limit of 8, a level of 64 becomes 8 and a level of
// 4 stays 4. In a network session nothing changes.
void CStation::DropTimeCompression(int32_t level)
{
    if (!InNetworkSession() && GetBoatTimeCompression() > level)
        SetBoatTimeCompression(level);
}

// ---- shots

void CStation::OnShot(const SWorldEvent* event)
{
    const SLaunchRecord* shot = Payload<SLaunchRecord>(event);
    // The weapon comes from the event, or else from the launch record. The record may be missing
    // altogether, so each later use of shot has its own fallback.
    SWeapon* weapon = static_cast<SWeapon*>(event->m_pOther);
    if (!weapon && shot)
        weapon = shot->pWeapon;
    if (!weapon)
        return;
    SUnit* owner = weapon->GetUnit();
    SUnit* player = GetPlayerUnit();
    const int32_t mount = weapon->m_nGunClass;

    if (weapon->GetType() == WEAPON_TYPE_GUN && mount >= 1 && mount <= 3 && weapon->GetSubObject()) {
        // Without a launch record the first barrel is taken.
        const RVector3 muzzle = MuzzlePoint(weapon, shot ? shot->uTube : 0);
        // For a gun in the player's own hands both the sound and the time stamp below are left
        // out, but its flash is still drawn.
        if (!IsManualGun(weapon)) {
            if (mount == MOUNT_DECK_GUN) {
                Play3D(SND_DECK_GUN, muzzle);
            } else if (g_pSoundCtl && (m_nGunSoundId == -1 || !IsSoundPlaying(m_nGunSoundId))) {
                // One loop for all the fire; the station's frame stops it.
                const int32_t id = g_pSoundCtl->Play(SND_ANTI_AIRCRAFT, 0);
                // A failed play is stored as -1, so the next shot tries to start the loop again.
                m_nGunSoundId = id > 0 ? id : -1;
            }
            // Stamped by deck guns too, not just by the mounts that use the loop.
            m_fGunSoundTime = GetMissionTime();
        }
        SObject* body = owner ? owner->GetPhysicsObject() : nullptr;
        if (body && (body->GetFlags() & OBJ_FLAG_REFRESH_ON_SHOT))
            body->UpdateRenderObject(false);
        const SProjectile* ammo = shot ? FindAmmo(shot->nAmmoKey) : nullptr;
        // The flash needs the round's prototype for its size and the owner's body for its place.
        // If one is missing, the shot is heard but not seen.
        if (ammo && owner && body) {
            const float calibre = CalibreOf(ammo);
            SGeoPosition where;
            where.SetLocal(muzzle.x, muzzle.y, muzzle.z);
            // Above 0.2 the flash stands free in the scene, turned like the gun, and is small
            // below 20 and big from there on. At 0.2 or less it is attached to the firing unit and
            // moves with it.
            if (calibre > 0.2f) {
                RVector3 angles;
                if (SObject* sub = weapon->GetSubObject())
                    angles = sub->GetOrientation(true);
                if (RParticleEmitter* flash
                    = CreateEffect(calibre < 20.0f ? "eMuzzleSmall" : "eMuzzleBig", where, &angles, true)) {
                    flash->SetPosition(muzzle);
                    AttachEffectToUnit(flash, owner);
                }
            } else {
                // In the model's frame (the body's, for a unit shown
                // without one): back through its world rotation.
                const RObject* model = body->GetRenderObject();
                RVector3 offset = muzzle - (model ? model->GetWorldPosition() : body->GetLocalPosition());
                RMatrix3 back = model ? model->GetWorldMatrix() : body->GetWorldOrientation(true);
                // The transpose of a rotation matrix is its inverse, so this takes the offset from
                // world axes back into the model's axes, where an attached effect expects it.
                back.Transpose();
                offset *= back;
                CreateAttachedEffect("eMuzzleAA", owner, offset, true);
            }
        }
    } else if (weapon->GetType() == WEAPON_TYPE_TORPEDO && owner && owner == player) {
        Play2D(SND_TORPEDO_FIRED);
        // The tube that fired: a set of tubes is one weapon, its guns the
        // tubes.
        const int32_t tube = GetBoatTubeIndex(weapon, shot ? shot->uTube : weapon->m_nFiringGun);
        // An index of -1 means the boat has no such tube and is not logged. The log counts from 1,
        // so index 0 is tube 1.
        if (tube >= 0 && g_pMsgLog)
            g_pMsgLog->LogWeaponFired(owner, (int32_t)WEAPON_TYPE_TORPEDO, tube + 1);
        // For a torpedo shot the extra field holds the new torpedo's address as an integer, and
        // zero means there is none. AddTorpedoTrail follows the pointer without testing it, so
        // this check is needed.
        if (SUnit* torpedo = reinterpret_cast<SUnit*>(event->m_nExtra))
            AddTorpedoTrail(torpedo);
    }

    // This part holds for shots by any other unit and any weapon type, torpedoes included, once
    // the player has a body to measure from.
    if (owner && owner != player && player && player->GetPhysicsObject()) {
        const RVector3 d = weapon->GetPosition() - player->GetPhysicsObject()->GetLocalPosition();
        // Squared in double to keep the precision at large distances. The limits are exclusive: a
        // gun 6000 and 8000 units off on two axes gives exactly 1.0e8 and doesn't count as near.
        const double d2 = (double)d.x * d.x + (double)d.y * d.y + (double)d.z * d.z;
        if (d2 < SHOT_NEAR_SQ)
            DropTimeCompression(NEAR_COMPRESSION);
        const int32_t kind = shot ? shot->nAmmoType : 0;
        if (d2 < SHOT_CLOSE_SQ && (kind == 9 || kind == 10))
            QueueVoice(SPEAKER_SECOND_OFFICER, PHRASE_INCOMING);
    }
}

// The electric torpedo leaves its bubbles from the exhaust of its model. A
// model with no node at all is a data fault: the torpedo runs without a
// trail and the log says so.
void CStation::AddTorpedoTrail(SUnit* torpedo)
{
    // The caller passes a torpedo that is not null; its body and model may still be missing, and
    // that ends in the log line below.
    SObject* body = torpedo->GetPhysicsObject();
    RObject* model = body ? body->GetRenderObject() : nullptr;
    RNode* node = model ? model->m_pNode : nullptr;
    if (!node) {
        LogPrintf(
            "CStation: the model of torpedo %s has no node; it runs without a trail\n", torpedo->GetName());
        return;
    }
    // A model without this data, or a full scene, means no trail and no log line. Otherwise the
    // trail starts at the first vertex, which is already in the model's frame.
    RDataNode* exhaust = node->FindData("Exhaust");
    if (!exhaust || exhaust->m_nVertexCnt <= 0 || !exhaust->m_aPoints || !HasSceneRoom())
        return;
    CreateAttachedEffect("eTorpElectricTrail", torpedo, exhaust->m_aPoints[0], true);
}

// ---- hits on units

void CStation::OnShellHit(const SWorldEvent* event)
{
    SUnit* unit = event->m_pSubject;
    const SDamageReport* hit = Payload<SDamageReport>(event);
    if (!unit || !hit)
        return;
    if (IsShipOrSub(unit) && unit->GetPhysicsObject())
        if (RShipObject* ship = dynamic_cast<RShipObject*>(unit->GetPhysicsObject()->GetRenderObject())) {
            // A copy, so that whatever ApplyDamage does to the point cannot reach the report,
            // whose position is used again for the effect and the sound.
            RVector3 point = hit->vPosition;
            ship->ApplyDamage(point, hit->fDamage);
        }
    if (unit == GetPlayerUnit())
        EngineerDamageCall();

    const SProjectile* ammo = FindAmmo(hit->nAmmoKey);
    const float calibre = ammo ? CalibreOf(ammo) : CALIBRE_UNKNOWN;
    const int32_t kind = hit->nAmmoType;
    const char* effect = "eMedBoom1";
    bool small = false;
    // This test comes first and overrides the type: a round of type 3 whose prototype is not found
    // weighs 0.1 here and counts as small. Type 5 from 0.2 upward matches no branch and keeps
    // "eMedBoom1".
    if (kind == 1 || calibre < 0.2f) {
        effect = IsCategory(unit, UNIT_CAT_AIRCRAFT) ? "ePlaneBits" : "eSmallOrdHit";
        small = true;
    } else if (kind == 2) {
        effect = "eFlak";
    } else if (kind == 3 || kind == 4) {
        // A weight of 25 gives the huge blast and 4 the big one; exactly 20 is still big. At 1 or
        // less, one of two medium blasts is picked at about even odds.
        if (calibre > 20.0f)
            effect = "eHugeboom_base";
        else if (calibre > 1.0f)
            effect = "eBigboom_base";
        else
            effect = GetRandom() < 16383 ? "eMedBoom1" : "eMedBoom2";
    }
    // The attached effect takes the hit point in the unit's frame, while the sound needs a world
    // position, so GetHitPosition is called for the sound alone.
    CreateAttachedEffect(effect, unit, hit->vPosition, true);
    RVector3 local;
    GetHitPosition(unit, hit->vPosition, false, nullptr, &local);
    Play3D(small ? SND_SMALL_IMPACT : SND_IMPACT, local);
}

void CStation::OnTorpedoHit(const SWorldEvent* event)
{
    SUnit* unit = event->m_pSubject;
    const SDamageReport* hit = Payload<SDamageReport>(event);
    if (!unit || !hit)
        return;
    SGeoPosition where;
    RVector3 local;
    GetHitPosition(unit, hit->vPosition, false, &where, &local);
    if (unit == GetPlayerUnit())
        EngineerDamageCall();
    // The sound is moved up to sea level, while the effects stay at the depth of the hit.
    Play3D(SND_IMPACT, RVector3(local.x, 0.0f, local.z));
    CreateEffect("eTorpHit", where, nullptr, false);
    // The first effect may have taken the last place in the scene, so room is tested again before
    // the two further ones.
    if (HasSceneRoom()) {
        CreateEffect("eTorpHit", where, nullptr, true);
        CreateAttachedEffect("eBigBoom_base", unit, hit->vPosition, true);
    }
}

void CStation::OnPlayerBoatHit(const SWorldEvent* event)
{
    SUnit* unit = event->m_pSubject;
    const SDamageReport* hit = Payload<SDamageReport>(event);
    // Types 9 and 10 on any other unit show nothing here; OnSimEvent has already logged them.
    if (!unit || !hit || unit != GetPlayerUnit())
        return;
    Play2D(SND_BOAT_HIT);
    EngineerDamageCall();
    // A second sound is added when the hit takes more than a tenth of the capacity: with a
    // capacity of 100, damage of 11 adds it and 9 doesn't.
    if (hit->fDamage > 0.1f * unit->m_fDamageCapacity) {
        // Scaled to run from 0 to 1, so that each of the three damage sounds gets about a third of
        // the range.
        const float r = (float)GetRandom() / 32767.0f;
        Play2D(r > 0.66f ? SND_DAMAGE_1 : r > 0.33f ? SND_DAMAGE_2 : SND_DAMAGE_3);
    }
}

// Serves bomb hits and ammunition explosions alike; heavy changes just the size of the blast.
void CStation::OnBombHit(const SWorldEvent* event, bool heavy)
{
    SUnit* unit = event->m_pSubject;
    const SDamageReport* hit = Payload<SDamageReport>(event);
    if (!unit || !hit)
        return;
    SGeoPosition where;
    RVector3 local;
    // The sound of a hit below the waterline is lifted to the surface, but the blast keeps the
    // original offset on the unit.
    GetHitPosition(unit, hit->vPosition, true, &where, &local);
    Play3D(SND_BOMB, local);
    if (unit == GetPlayerUnit())
        EngineerDamageCall();
    CreateAttachedEffect(heavy ? "eHugeboom_base" : "eBigboom_base", unit, hit->vPosition, true);
}

// ---- detonations in the water and on the ground

void CStation::OnShellSplash(const SWorldEvent* event)
{
    // Not tested for null, because OnSimEvent has done so before the call.
    const SDetonationRecord* r = Payload<SDetonationRecord>(event);
    const SGeoPosition where = DetonationPosition(*r);
    // For a detonation the round's key is in nPacked, where a damage report has nAmmoKey.
    const SProjectile* ammo = FindAmmo(r->nPacked);
    const char* effect = "ShellSplash";
    if (ammo) {
        const float calibre = CalibreOf(ammo);
        // By weight: 0.1 gives the small splash, 1 the plain one, 6 the medium and 20 the big one.
        // A round without a prototype skips this and keeps the plain splash, while a prototype
        // without a body counts as 0.1 and gets the small one.
        if (calibre <= 0.2f)
            effect = "eSmallSplash";
        else if (calibre < 3.0f)
            effect = "ShellSplash";
        else if (calibre < 20.0f)
            effect = "eOrdSplashMed";
        else
            effect = "eOrdSplashBig";
    }
    CreateEffect(effect, where, nullptr, true);
    // The small splash makes no sound, so a burst of automatic fire into the sea doesn't start one
    // for each round.
    if (std::strcmp(effect, "eSmallSplash") != 0)
        Play3D(SND_SPLASH, LocalOf(where));
}

void CStation::OnTorpedoDetonation(const SWorldEvent* event)
{
    const SDetonationRecord* r = Payload<SDetonationRecord>(event);
    const SGeoPosition where = DetonationPosition(*r);
    // Heard at the surface and played even when the scene has no room for the effects.
    Play3D(SND_IMPACT, LocalOf(AtSurface(where)));
    if (!HasSceneRoom())
        return;
    CreateEffect("eTorpHit", where, nullptr, true);
    if (SUnit* source = event->m_pSubject) {
        SObject* body = source->GetPhysicsObject();
        // The detonation point minus the source's position, or zero when the source has no body,
        // which puts the blast on the source itself.
        const RVector3 offset = body ? LocalOf(where) - LocalOf(body->GetGeoPosition(true)) : RVector3();
        CreateAttachedEffect("eBigBoom_base", source, offset, true);
    } else {
        CreateEffect("eBigBoom_base", where, nullptr, true);
    }
}

void CStation::OnBombSplash(const SWorldEvent* event)
{
    const SDetonationRecord* r = Payload<SDetonationRecord>(event);
    const SGeoPosition where = DetonationPosition(*r);
    Play3D(SND_SPLASH, LocalOf(where));
    CreateEffect("eOrdSplashBig", where, nullptr, true);
}

void CStation::OnDepthCharge(const SWorldEvent* event)
{
    const SDetonationRecord* r = Payload<SDetonationRecord>(event);
    if (!r)
        return;
    const SGeoPosition where = DetonationPosition(*r);
    // The camera decides, not the depth of the charge. From below the surface the burst shows at
    // its true place; from above, or without a camera, the splash and its sound are moved to the
    // surface.
    if (m_pCamera && m_pCamera->GetWorldPosition().y < 0.0f) {
        Play3D(SND_DC_CLOSE, LocalOf(where));
        CreateEffect("eDcUnderwater", where, nullptr, true);
    } else {
        const SGeoPosition surface = AtSurface(where);
        Play3D(SND_SPLASH, LocalOf(surface));
        CreateEffect("eDepthCharge", surface, nullptr, true);
    }
}

// ---- collisions

void CStation::OnCollision(const SWorldEvent* event)
{
    SUnit* first = event->m_pSubject;
    SUnit* second = static_cast<SUnit*>(event->m_pOther);
    const SUnitCollisionRecord* r = Payload<SUnitCollisionRecord>(event);
    if (!first || !second || !r)
        return;
    SGeoPosition where;
    RVector3 local;
    // The contact point is given in the first unit's frame, so it has to be worked out from that
    // unit and not from the second.
    GetHitPosition(first, r->vPosition, true, &where, &local);
    SUnit* player = GetPlayerUnit();
    if (first == player || second == player) {
        // For the player the calls are spread out. With the collision at time 100, the captain
        // calls at once, the crash is heard at 102, and the first officer speaks at 105 if the
        // player is the second unit. Other collisions are heard immediately.
        QueueVoice(SPEAKER_CAPTAIN, PHRASE_COLLISION);
        if (g_pSoundCtl) {
            g_pSoundCtl->ScheduleSound3D(GetMissionTime() + 2.0f, SND_COLLISION, local);
            if (second == player)
                g_pSoundCtl->ScheduleVoice(GetMissionTime() + 5.0f, SPEAKER_FIRST_OFFICER, PHRASE_RAMMED);
        }
    } else {
        Play3D(SND_COLLISION, local);
    }
    // Just the second unit is tested for being an aircraft, and the blast is attached to the
    // first. The bomb sound comes at once, ahead of the player's delayed crash.
    if (IsCategory(second, UNIT_CAT_AIRCRAFT)) {
        Play3D(SND_BOMB, local);
        if (first == player)
            EngineerDamageCall();
        CreateAttachedEffect("eHugeboom_base", first, r->vPosition, true);
    }
}

void CStation::OnBaseCollision(const SWorldEvent* event)
{
    SUnit* unit = event->m_pSubject;
    const SStructureCollisionRecord* r = Payload<SStructureCollisionRecord>(event);
    if (!unit || !r)
        return;
    SGeoPosition where;
    RVector3 local;
    GetHitPosition(unit, r->vPosition, true, &where, &local);
    // The same order as in OnCollision, the captain's call first and the crash two seconds later,
    // but without the first officer.
    if (unit == GetPlayerUnit()) {
        QueueVoice(SPEAKER_CAPTAIN, PHRASE_COLLISION);
        if (g_pSoundCtl)
            g_pSoundCtl->ScheduleSound3D(GetMissionTime() + 2.0f, SND_COLLISION, local);
    } else {
        Play3D(SND_COLLISION, local);
    }
    if (IsCategory(unit, UNIT_CAT_AIRCRAFT)) {
        Play3D(SND_BOMB, local);
        CreateAttachedEffect("eHugeboom_base", unit, r->vPosition, false);
    }
}

// ---- hits on land bases

void CStation::OnBaseHit(const SWorldEvent* event)
{
    const SHitRecord* r = Payload<SHitRecord>(event);
    if (!r)
        return;
    // Stays null without a world or for an unknown id. The effects below don't need the base and
    // are shown anyway; just the damage to a building does.
    SBase* base = g_pWorld ? g_pWorld->FindBaseById((uint32_t)r->nBaseId) : nullptr;
    RObject* building = nullptr;
    if (base && base->m_pModel && r->nBuilding > 0)
        if (RObject* buildings = base->m_pModel->FindObject("buildings")) {
            // Counted from the child "b1": the first building is index 1.
            RObject* child = buildings->FindObject("b1");
            // Building 3 is two siblings after "b1". If the row ends before the count is reached,
            // child becomes null and no building takes damage.
            for (int32_t i = 1; child && i < r->nBuilding; ++i)
                child = child->GetNextSibling();
            building = child;
        }
    const SGeoPosition where(r->dLongitude, r->dLatitude, r->dHeight);
    const int32_t kind = r->nAmmoType;
    if (kind == 6 || kind == 7) {
        CreateEffect("eTorpHit", where, nullptr, false);
        // With a source the blast is attached to that unit at zero offset; without one it stands
        // at the point of the hit.
        if (SUnit* source = event->m_pSubject)
            CreateAttachedEffect("eBigBoom_base", source, RVector3(), false);
        else
            CreateEffect("eBigBoom_base", where, nullptr, false);
        Play3D(SND_IMPACT, LocalOf(where));
    } else if (kind >= 1 && kind <= 5) {
        // Unlike the torpedo case above, a full scene here drops the sound together with the
        // effect.
        if (HasSceneRoom()) {
            const SProjectile* ammo = FindAmmo(r->nPacked);
            const bool huge = ammo && CalibreOf(ammo) > 20.0f;
            CreateEffect(huge ? "eHugeboom_base" : "eBigboom_base", where, nullptr, true);
            // Type 1 hits are shown without a sound. A missing prototype counts as not huge, so it
            // gets the big blast and the impact sound.
            if (kind != 1)
                Play3D(huge ? SND_BOMB : SND_IMPACT, LocalOf(where));
        }
    } else if (kind >= 11 && kind <= 13) {
        if (HasSceneRoom()) {
            CreateEffect("eBigboom_base", where, nullptr, true);
            Play3D(SND_BOMB, LocalOf(where));
        }
    } else {
        // Other types leave here, before the building is damaged. The three branches above all go
        // on to the damage below, even when no effect could be shown.
        return;
    }
    if (building)
        if (RObjectLandBase* model = dynamic_cast<RObjectLandBase*>(base->m_pModel))
            model->ApplyHitDamage(*r, building);
}

// The machine gun in the player's own hands plays its sound at its station.
bool CStation::IsManualGun(SWeapon* weapon)
{
    // The weapon is tested first because a null weapon would otherwise match a boat that has no
    // manual gun.
    return weapon && g_pSubControl && g_pSubControl->GetManualMachineGun() == weapon;
}
