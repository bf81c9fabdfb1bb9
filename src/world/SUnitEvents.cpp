// How a unit hears about things and tells others: its engine event handler,
// the operations that raise unit events here and across a network session,
// the radio to its commanders, and forgetting a unit that leaves the world.

#include "world/SUnit.h"

#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "systems/SCommunication.h"
#include "systems/SProjectile.h"
#include "systems/SSensorSonar.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitChains.h"
#include "world/SWorld.h"

#include <cstring>

namespace {

// A world event about the unit with a heap copy of a record as payload.
template <typename T> void PostCopy(SUnit* unit, uint32_t kind, void* other, const T& record)
{
    // Callers pass records that live on the stack or belong to someone else, so the event gets its
    // own copy. It is made byte by byte, so T must be a plain record without owning members.
    SWorldEvent e;
    e.m_nKind = kind;
    e.m_pSubject = unit;
    e.m_pOther = other;
    void* copy = SWorldEvent::NewPayload(sizeof(T));
    std::memcpy(copy, &record, sizeof(T));
    e.m_pPayload = copy;
    // Without a world nobody takes the event, so the payload is released here.
    if (g_pWorld)
        g_pWorld->PostEvent(e);
    else
        SWorldEvent::FreePayload(copy);
}

// The event goes to the session when one runs; the unit's own handler takes
// it then from the session, else at once.
void SessionOrOwn(SUnit* unit, void* sender, uint32_t event, intptr_t data)
{
    if (IsNetworkStarted())
        g_pNetwork->HandleEvent(sender, unit, (int32_t)event, data);
    else
        unit->HandleEvent(sender, event, data);
}

// Events the unit always handles at once, and also sends when a session runs.
void SessionAndOwn(SUnit* unit, void* sender, uint32_t event, intptr_t data)
{
    if (IsNetworkStarted())
        g_pNetwork->HandleEvent(sender, unit, (int32_t)event, data);
    unit->HandleEvent(sender, event, data);
}

// Where a projectile's body is, and its packed value.
template <typename R> void FillFromProjectile(R& r, SProjectile* p)
{
    // The packed value holds the type above the low 16 bits and the projectile's number below:
    // type 3 with number 5 gives 3 * 65536 + 5 = 196613. Without a projectile both fields are 0.
    r.nAmmoType = p ? (int32_t)p->GetType() : 0;
    r.nPacked = p ? (int32_t)p->GetType() * 65536 + (int32_t)p->m_nNumber : 0;
    // Without a body the position keeps the defaults of the record.
    if (p && p->GetBody()) {
        const SGeoPosition& g = p->GetBody()->GetGeoPosition(false);
        r.dLongitude = g.GetLongitude();
        r.dLatitude = g.GetLatitude();
        r.dHeight = g.GetHeight();
    }
}

} // namespace

// ---- Dispatch -----------------------------------------------------------------

void SUnit::HandleEvent(void* sender, uint32_t id, intptr_t data)
{
    // What data means depends on the id: for most events with a payload it points to that event's
    // record, for a lost contact it is the contact itself, and the remaining cases do not read it.
    // Unknown ids are ignored.
    switch (id) {
    case EVENT_UNIT_COLLISION: {
        const SUnitCollisionRecord* r = (const SUnitCollisionRecord*)data;
        // The world event names the other party of the collision.
        PostCopy(this, WORLD_EVENT_UNIT_COLLISION, r->pUnit, *r);
        // The world event is posted for remote units too, but damage is applied only where the
        // unit is not remote. The other damage cases below keep the same rule.
        if (!IsRemote()) {
            SDamageReport d;
            d.pSource = r->pUnit;
            d.vPosition = r->vPosition;
            d.uDamage = r->uDamage;
            d.uPenetration = 1;
            ApplyDamage(DAMAGE_COLLISION, &d);
        }
        break;
    }
    case EVENT_BASE_COLLISION: {
        const SStructureCollisionRecord* r = (const SStructureCollisionRecord*)data;
        PostCopy(this, WORLD_EVENT_BASE_COLLISION, sender, *r);
        if (!IsRemote()) {
            // The other party is a structure and not a unit, so pSource is left at its default.
            SDamageReport d;
            d.vPosition = r->vPosition;
            d.uDamage = r->uDamage;
            d.uPenetration = 1;
            ApplyDamage(DAMAGE_COLLISION, &d);
        }
        break;
    }
    case EVENT_PROJECTILE_HIT: {
        const SDamageReport* r = (const SDamageReport*)data;
        PostCopy(this, WORLD_EVENT_UNIT_HIT, sender, *r);
        if (!IsRemote())
            ApplyDamage(DAMAGE_PROJECTILE, r);
        break;
    }
    case EVENT_DETONATION: {
        const SDetonationRecord* r = (const SDetonationRecord*)data;
        // PostDetonation names the unit as its own sender, so a depth charge reported that way
        // stops here. HandleDetonation gets a depth charge from this case only when the sender is
        // someone else.
        if (!(sender == this && IsDepthChargeType((uint32_t)r->nAmmoType)))
            HandleDetonation(r);
        break;
    }
    case EVENT_HIT:
        HandleHit((const SHitRecord*)data);
        break;
    case EVENT_STARSHELL: {
        const SStarshellRecord* r = (const SStarshellRecord*)data;
        // The world event has a payload type of its own, so the fields are carried over one by one
        // instead of copying the record as it is.
        SStarshellPayload p;
        p.nWord = r->uWord;
        p.dLongitude = r->dLongitude;
        p.dLatitude = r->dLatitude;
        p.dHeight = r->dHeight;
        PostCopy(this, WORLD_EVENT_STARSHELL, nullptr, p);
        break;
    }
    case EVENT_AA_BURST:
        HandleEvent1001008((const SDetonationRecord*)data);
        break;
    case EVENT_CONTACT_LOST: {
        // The contact is about to become invalid for this unit, so each holder of the pointer is
        // told to let go: the directors, the weapons and the sonars that track it.
        SContact* c = (SContact*)data;
        ForEachInChain<SWeaponDirector>(m_pDirectors, [c](SWeaponDirector* d) { d->DropTarget(c); });
        ForEachInChain<SWeapon>(m_pWeapons, [c](SWeapon* w) { w->DropTarget(c); });
        // The type test must come before the cast, since the sensor chain also holds systems that
        // are not sonars. A sonar that tracks another contact is left alone.
        for (SSystem* s = m_pSensors; s; s = s->GetNext())
            if (s->GetType() == SENSOR_TYPE_SONAR || s->GetType() == SENSOR_TYPE_SONAR_PASSIVE) {
                SSensorSonar* sonar = static_cast<SSensorSonar*>(s);
                if (sonar->GetTrackedContact() == c)
                    sonar->TrackContact(nullptr);
            }
        break;
    }
    case EVENT_UNIT_DESTROYED:
        // A unit that reports its own destruction has no known killer, so null is passed on.
        // PostEvent1003003 relies on this when m_pKiller is empty.
        OnDestroyed(sender == this ? nullptr : (SUnit*)sender);
        break;
    case EVENT_UNIT_SEA_FLOOR:
        if (m_uType == UNIT_TYPE_LANDING) {
            // A landing ship beaches instead of running aground.
            if (m_pPhysicsObject)
                m_pPhysicsObject->SetFlags(OBJ_FLAG_GROUND_CONTACT);
            SendToCommander(this, AI_MSG_BEACHED, 0);
        } else {
            OnSeaFloorContact();
        }
        break;
    case EVENT_UNIT_GROUND:
        OnGroundCollision();
        break;
    case EVENT_UNIT_CRASH:
        OnCrash();
        break;
    case EVENT_UNIT_SUNK:
        OnSunk();
        break;
    case EVENT_UNIT_AMMO_EXPLOSION: {
        const SDamageReport* r = (const SDamageReport*)data;
        PostCopy(this, WORLD_EVENT_AMMO_EXPLOSION, sender, *r);
        if (m_pPhysicsObject) {
            RVector3 v = m_pPhysicsObject->m_vVelocity;
            // The blast pushes the unit down: a vertical speed of 0.5 becomes -1.5. This happens
            // on remote units as well, while the damage below does not.
            v.y -= 2.0f;
            m_pPhysicsObject->SetVelocity(v);
        }
        if (!IsRemote())
            ApplyDamage(DAMAGE_EXPLOSION, r);
        break;
    }
    case EVENT_UNIT_CRUSHED:
        OnCrushed();
        break;
    case EVENT_WEAPON_LAUNCHED: {
        const SLaunchRecord* r = (const SLaunchRecord*)data;
        // A launch by a type 31 weapon is passed over when the unit is not remote; on a remote
        // unit the same launch is handled.
        if (!(r->pWeapon && !IsRemote() && r->pWeapon->GetType() == 31))
            HandleWeaponFired(r);
        break;
    }
    case EVENT_SONAR_PING: {
        // The search stops at the first sonar that hears the ping, so the sender is answered at
        // most once however many sonars the unit carries.
        bool heard = false;
        for (SSystem* s = m_pSensors; s && !heard; s = s->GetNext())
            if (s->GetType() == SENSOR_TYPE_SONAR)
                heard = static_cast<SSensorSonar*>(s)->HearsPing((SUnit*)sender, 1, 0) != 0;
        if (heard)
            SWorld::SendToTopHandler(sender, EVENT_SONAR_PING, 0);
        break;
    }
    case EVENT_CONTACT_REPORT:
        HandleRadioContactReport((SUnit*)sender, (const SRadioContactReport*)data);
        break;
    default:
        break;
    }
}

// Turns a detonation into a world event. Depth charges go out unchanged under their own event
// kind; others may first have their height corrected, which is done on a copy because the record
// belongs to the caller.
void SUnit::HandleDetonation(const SDetonationRecord* record)
{
    SDetonationRecord copy = *record;
    if (IsDepthChargeType((uint32_t)copy.nAmmoType)) {
        PostCopy(this, WORLD_EVENT_DC_DETONATION, nullptr, copy);
        return;
    }
    // A splash over water sits on the waves.
    if (g_pEnviroMgr && g_pEnviroMgr->GetElevation(copy.dLongitude, copy.dLatitude, nullptr) <= 0.0f) {
        SGeoPosition g(copy.dLongitude, copy.dLatitude, copy.dHeight);
        // The wave height is known in local coordinates, so the position is converted to local,
        // given the new y with x and z kept, and converted back. Only the height is taken from the
        // result.
        RVector3 local;
        g.GetLocal(local);
        g.SetLocal(local.x, g_pEnviroMgr->GetWaveHeightAt(local.x, local.z, nullptr, false), local.z);
        copy.dHeight = g.GetHeight();
    }
    PostCopy(this, WORLD_EVENT_DETONATION, nullptr, copy);
}

// Damages the building and then tells the world. A base id that finds nothing does no damage, but
// the event is posted all the same.
void SUnit::HandleHit(const SHitRecord* record)
{
    if (g_pWorld)
        if (SBase* base = g_pWorld->FindBaseById((uint32_t)record->nBaseId))
            base->ApplyBuildingDamage(record->nBuilding, record->fDamage);
    PostCopy(this, WORLD_EVENT_BASE_HIT, nullptr, *record);
}

void SUnit::HandleEvent1001008(const SDetonationRecord* record)
{
    PostCopy(this, WORLD_EVENT_AA_BURST, nullptr, *record);
}

// ---- Posting ------------------------------------------------------------------

void SUnit::PostEvent1003002()
{
    // This notice goes straight to the unit's AI object and passes neither HandleEvent nor the
    // session. A unit without one drops it.
    if (m_pAIObject)
        m_pAIObject->OnMessage((intptr_t)this, EVENT_UNIT_AI_NOTICE, 1);
}

void SUnit::PostEvent1003003()
{
    // The killer is sent as the sender. With none known the unit names itself, which HandleEvent
    // reads as no killer.
    SessionOrOwn(this, m_pKiller ? (void*)m_pKiller : (void*)this, EVENT_UNIT_DESTROYED, 0);
}

void SUnit::PostEvent1003004()
{
    SessionAndOwn(this, this, EVENT_UNIT_SEA_FLOOR, 0);
}

void SUnit::PostEvent1003005()
{
    SessionOrOwn(this, this, EVENT_UNIT_GROUND, 0);
}

void SUnit::PostEvent1003006()
{
    SessionOrOwn(this, this, EVENT_UNIT_CRASH, 0);
}

void SUnit::PostEvent1003007()
{
    SessionOrOwn(this, this, EVENT_UNIT_SUNK, 0);
}

void SUnit::PostEvent1003009()
{
    SessionAndOwn(this, this, EVENT_UNIT_CRUSHED, 0);
}

// The record may live on the stack because the unit's own handler is done with it, or has copied
// it for the world, before the call returns.
void SUnit::PostDetonation(SProjectile* projectile)
{
    SDetonationRecord r;
    FillFromProjectile(r, projectile);
    SessionAndOwn(this, this, EVENT_DETONATION, (intptr_t)&r);
}

void SUnit::PostHit(SProjectile* projectile, int32_t baseId, int16_t buildingIndex)
{
    SHitRecord r;
    FillFromProjectile(r, projectile);
    r.nBaseId = baseId;
    // Without a projectile the hit is still reported, with zero damage and default type and
    // position.
    r.fDamage = projectile ? projectile->m_fDamagePoints : 0.0f;
    r.nBuilding = buildingIndex;
    SessionAndOwn(this, this, EVENT_HIT, (intptr_t)&r);
}

void SUnit::PostEvent1001007(SProjectile* projectile)
{
    SStarshellRecord r;
    // The shell word and the position are filled in together or not at all. A projectile without a
    // body still raises the event, with the defaults of the record.
    if (projectile && projectile->GetBody()) {
        r.uWord = projectile->m_uShellWord;
        const SGeoPosition& g = projectile->GetBody()->GetGeoPosition(false);
        r.dLongitude = g.GetLongitude();
        r.dLatitude = g.GetLatitude();
        r.dHeight = g.GetHeight();
    }
    SessionAndOwn(this, this, EVENT_STARSHELL, (intptr_t)&r);
}

void SUnit::PostEvent1001008(SProjectile* projectile)
{
    SDetonationRecord r;
    FillFromProjectile(r, projectile);
    // Other than a plain detonation, a burst is not handled here while a session runs; the unit
    // then depends on the session to hand it back.
    SessionOrOwn(this, this, EVENT_AA_BURST, (intptr_t)&r);
}

// ---- Radio --------------------------------------------------------------------

void SUnit::SendRadioMessage(void* sender, uint32_t message, intptr_t data, SUnit* to)
{
    // The first radio in the chain that is switched on does the sending. If none is on, nothing is
    // stamped and the message is dropped.
    SCommunication* radio = nullptr;
    for (SSystem* s = m_pRadios; s && !radio; s = s->GetNext())
        if (s->GetType() == COMM_TYPE_RADIO && (s->GetFlags() & SYSTEM_FLAG_ON))
            radio = static_cast<SCommunication*>(s);
    if (!radio)
        return;
    // The stamp comes before the test for an empty message, so a call with message 0 only marks
    // the radio as used. HandleRadioContactReport makes such a call.
    radio->m_fLastSendTime = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    if (message == 0 || !to)
        return;
    // Only a unit that is not remote can have the message delivered to its commander here. The
    // radio keeps its stamp although nothing is delivered.
    if (to->IsRemote()) {
        LogPrintf("Radio message sent to remote unit.\n");
        return;
    }
    to->SendToCommander(sender, message, data);
}

// ---- Leaving units and origin moves ------------------------------------------------

void SUnit::ForgetUnit(SUnit* gone)
{
    // The guns know their targets by contact: they let go of the gone unit's
    // while the plot still holds it, before the plot deletes it.
    ForEachInChain<SWeapon>(m_pWeapons, [gone](SWeapon* w) { w->ForgetTarget(gone); });
    if (m_pPlot)
        m_pPlot->RemoveContactForUnit(gone);
    if (m_pPhysicsObject)
        m_pPhysicsObject->ForgetContact(gone);
    // The pointer would dangle once the unit is gone, so name and alignment are saved for later
    // use. They are read from the unit itself, so ForgetUnit has to be called while it still
    // exists.
    if (m_pKiller == gone) {
        m_pKiller = nullptr;
        m_sKillerName = gone->GetName();
        m_nKillerAlignment = gone->GetAlignment();
    }
}

void SUnit::UpdateLocal()
{
    if (m_pPhysicsObject) {
        m_pPhysicsObject->UpdateLocal();
        // A ship's or submarine's model moves with the frame at once.
        if (m_pPhysicsObject->GetRenderObject()
            && (m_uCategory == UNIT_CAT_SHIP || m_uCategory == UNIT_CAT_SUBMARINE)) {
            m_pPhysicsObject->UpdateRenderObject(0.0f);
            // The wake is tied to the render object, so it is moved after the model has been
            // brought up to date.
            if (SUnitScene* scene = GetScene())
                scene->RelocateWake(m_pPhysicsObject->GetRenderObject());
        }
    }
    if (m_pPlot)
        m_pPlot->UpdateLocal();
    ForEachInChain<SWeapon>(m_pWeapons, [](SWeapon* w) { w->RefreshProjectileObjects(); });
}

// A radio contact report from another unit: the receiving unit's radio is
// stamped, and the report goes into its plot as a radio report of the sender.
void SUnit::HandleRadioContactReport(SUnit* sender, const SRadioContactReport* record)
{
    // Message 0 without a receiver stamps this unit's radio and sends nothing.
    SendRadioMessage(nullptr, 0, 0, nullptr);
    SPlot* plot = GetPlot();
    if (!plot || !sender || !record)
        return;
    SContactReport* report = nullptr;
    // A contact already on the plot keeps one radio report for each sender, so a repeated message
    // updates the old report instead of adding another. For a unit not yet on the plot the plot
    // supplies the report by ids. With neither contact nor unit the message is dropped.
    if (SContact* c = plot->FindContactForUnit(record->pUnit)) {
        report = c->FindReport(sender->GetID(), COMM_TYPE_RADIO);
        if (!report) {
            report = new SContactReport(c, COMM_TYPE_RADIO);
            c->AppendReport(report);
        }
    } else if (record->pUnit) {
        report = plot->GetReport(record->pUnit->GetID(), sender->GetID(), COMM_TYPE_RADIO);
    }
    if (!report)
        return;
    report->SetDetected(record->uFlags);
    // This adds to whatever time the report holds after SetDetected, so the order of the two lines
    // matters: 100 becomes 130.
    report->m_fLastDetection += 30.0f;
    report->m_fStrength = record->fStrength;
    report->m_fRangeError = record->fRangeError;
    report->m_fBearingError = record->fBearingError;
    report->m_fHeightError = 0.0f;
    report->m_targetPos.Set(record->dLongitude, record->dLatitude, record->dHeight);
    // A sender without a physics object leaves the observer position as it was.
    if (sender->GetPhysicsObject())
        report->m_observerPos = sender->GetPhysicsObject()->GetGeoPosition(false);
    report->m_nObserverId = sender->GetID();
    report->m_nObserverSystem = 0;
    // The plot works on the finished report, so this must stay the last step, after the fields
    // above are set.
    plot->ProcessReport(report);
}
