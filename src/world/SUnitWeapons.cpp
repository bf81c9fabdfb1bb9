// What the unit does for its weapons and directors: binding each weapon to
// the director that can serve it, the AI's questions about ready weapons and
// ranges, and reporting a launch to the world and the network (and making a
// remote unit's torpedoes and depth charges here).

#include "world/SUnit.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "world/SObject.h"
#include "world/SUnitChains.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cstring>

namespace {

// Which director kinds serve which weapon kinds.
bool DirectorServes(uint32_t director, uint32_t weapon)
{
    // Kind 40 takes any weapon kind, while 41 to 43 take only those listed: a director of kind 42
    // accepts weapon kind 32 and refuses 33. A director kind not listed here serves nothing.
    switch (director) {
    case 43:
        return weapon == 31;
    case 42:
        return weapon == 32;
    case 41:
        return weapon == 33 || weapon == 35;
    case 40:
        return true;
    default:
        return false;
    }
}

} // namespace

// A null weapon, or one whose director number matches no director of this unit, is left unattached
// without a word. The log line appears only when the numbered director exists but its kind does
// not serve the weapon.
void SUnit::AttachWeaponToDirector(SWeapon* weapon)
{
    if (!weapon)
        return;
    SWeaponDirector* d = FindDirector(weapon->GetDirectorNumber());
    if (!d)
        return;
    if (DirectorServes(d->GetType(), weapon->GetType()))
        d->AddWeapon(weapon);
    else
        LogPrintf("No suitable director found for weapon: %s\n",
            weapon->GetSubObject() ? weapon->GetSubObject()->GetName() : "");
}

// The first match in chain order wins. The casts are unchecked, so the m_pDirectors chain must
// hold nothing but weapon directors.
SWeaponDirector* SUnit::FindDirector(int32_t number) const
{
    for (SSystem* s = m_pDirectors; s; s = s->GetNext())
        if (static_cast<SWeaponDirector*>(s)->GetDirectorNumber() == number)
            return static_cast<SWeaponDirector*>(s);
    return nullptr;
}

// The first weapon in the chain with a ready gun for this ammunition wins. Either output pointer
// may be null, and neither output is written when the answer is false, so callers must look at the
// result first.
bool SUnit::FindReadyWeapon(uint32_t ammoKey, SWeapon** weapon, int* index) const
{
    for (SSystem* s = m_pWeapons; s; s = s->GetNext()) {
        SWeapon* w = static_cast<SWeapon*>(s);
        const int gun = w->FindReadyGun(ammoKey);
        if (gun != -1) {
            if (weapon)
                *weapon = w;
            if (index)
                *index = gun;
            return true;
        }
    }
    return false;
}

float SUnit::GetMaxWeaponRange(SUnit* target) const
{
    float best = 0.0f;
    if (!target)
        return 0.0f;
    // The range depends on the target's type, so the same weapon can count differently against
    // another target. A unit with no weapons keeps the starting 0.
    ForEachInChain<SWeapon>(
        m_pWeapons, [&](SWeapon* w) { best = std::max(best, w->GetMaxRangeAgainst(target->GetType())); });
    return best;
}

void SUnit::ReportWeaponLaunch(SWeapon* weapon, int tube)
{
    if (!weapon)
        return;
    SLaunchRecord record;
    record.pWeapon = weapon;
    record.uTube = (uint8_t)tube;
    record.nAmmoType = (int32_t)weapon->GetTubeAmmoType(tube);
    record.nAmmoKey = (int32_t)weapon->GetTubeAmmoKey(tube);
    // A default position fills the coordinates first, so a launch with no projectile to describe
    // still carries defined values.
    const SGeoPosition origin;
    record.dLongitude = origin.GetLongitude();
    record.dLatitude = origin.GetLatitude();
    record.dHeight = origin.GetHeight();
    SProjectile* launched = nullptr;
    if (IsDepthChargeType((uint32_t)record.nAmmoType) || IsTorpedoType((uint32_t)record.nAmmoType)) {
        launched = weapon->GetLastProjectile();
        if (launched)
            launched->FillLaunchRecord(&record);
    }
    // Above compression 8 the top handler is told to bring the clock down, with 8 as the event's
    // data. At exactly 8 nothing is sent.
    if (g_pWorld && g_pWorld->GetCurrentCompression() > 8)
        SWorld::SendToTopHandler(this, EVENT_SET_COMPRESSION_ONE, 8);
    // Only a torpedo or depth charge with a projectile goes by way of the network; any other
    // launch is handled here directly. The record lives on this stack frame and is passed by
    // address, so whoever keeps it past the call must copy it, as HandleWeaponFired does.
    if (IsNetworkStarted() && launched)
        g_pNetwork->HandleEvent(this, this, EVENT_WEAPON_LAUNCHED, (intptr_t)&record);
    else
        HandleEvent(this, EVENT_WEAPON_LAUNCHED, (intptr_t)&record);
}

void SUnit::HandleWeaponFired(const SLaunchRecord* record)
{
    SWeapon* weapon = record->pWeapon;
    // Only a remote unit has its projectile made here, from the ammunition prototype and the
    // record. The event further down is posted for local and remote units alike.
    if (IsRemote() && weapon) {
        weapon->m_nCurrentTube = record->uTube;
        const uint32_t type = (uint32_t)record->nAmmoType;
        SProjectile* proto = nullptr;
        if (g_pWorld && g_pWorld->IsWWII() && (IsDepthChargeType(type) || IsTorpedoType(type)))
            proto = g_pWorld->FindAmmoProto((uint32_t)record->nAmmoKey);
        if (proto) {
            // The prototype stays with the world and a copy is launched. A torpedo that cannot be
            // copied is fatal, while a depth charge is merely skipped.
            SProjectile* clone = proto->Clone();
            if (!clone && IsTorpedoType(type))
                FatalError(-1, "(!(pClone))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            if (clone) {
                clone->ApplyLaunchRecord(record);
                SObjectBase* body = clone->GetBody();
                if (SObject* rigid = IsDepthChargeType(type) ? dynamic_cast<SObject*>(body) : nullptr) {
                    // A depth charge tumbles as it falls.
                    const float r1 = (float)GetRandom() / 32767.0f;
                    const float r2 = (float)GetRandom() / 32767.0f;
                    const float r3 = (float)GetRandom() / 32767.0f;
                    // Each axis gets its own share of a quarter turn (pi/2): a random number of
                    // 16384 gives about 0.785.
                    rigid->SetAngularVelocity(RVector3(r1, r2, r3) * 1.570796f);
                }
                if (IsTorpedoType(type) && clone->GetOrdnanceUnit())
                    clone->GetOrdnanceUnit()->SetSide(m_nSide);
                if (body)
                    body->UpdateGroundInfo();
                weapon->Launch(clone);
            }
        }
    }
    SProjectile* last = weapon ? weapon->GetLastProjectile() : nullptr;
    SWorldEvent e;
    e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
    e.m_pSubject = this;
    e.m_pOther = weapon;
    e.m_nExtra = (intptr_t)(last ? last->GetOrdnanceUnit() : nullptr);
    // The event is queued and the record belongs to the caller, so the event takes its own copy.
    // With a world the copy goes along with the event; without one it is freed at once.
    void* copy = SWorldEvent::NewPayload(sizeof(SLaunchRecord));
    std::memcpy(copy, record, sizeof(SLaunchRecord));
    e.m_pPayload = copy;
    if (g_pWorld)
        g_pWorld->PostEvent(e);
    else
        SWorldEvent::FreePayload(copy);
}
