// The unit's damage model: blows become hull damage, crew losses and hits on
// the systems nearest to where they landed; fire; and what happens when the
// unit is destroyed, sinks, is crushed, crashes or runs aground. Damage is
// only worked out on the machine that owns the unit.

#include "world/SUnit.h"

#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "scene/RObject.h"
#include "systems/SAmmoStore.h"
#include "systems/SCompartment.h"
#include "systems/SLaunchData.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "world/SObject.h"
#include "world/SUnitChains.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Hit-class tables: a roll of 1..10 picks the entry.
const int c_aGenericShip[10] = { 0, 1, 1, 1, 3, 3, 2, 6, 4, 5 };
// Repeated classes are the odds. Here 8 and 9 lead to the same kind of deck, three rolls in ten,
// but the two 9s count only if the blow penetrated.
const int c_aCarrier[10] = { 7, 1, 8, 9, 9, 3, 2, 6, 4, 5 };
// Classes 2 and 10 both reach the compartments, so four rolls in ten go there.
const int c_aMerchant[10] = { 7, 1, 10, 10, 2, 2, 6, 6, 4, 5 };
// Class 6 means the decks on anything but a submarine, so six rolls in ten strike them.
const int c_aTanker[10] = { 7, 1, 6, 6, 6, 6, 6, 6, 4, 5 };
// On a submarine class 6 means the propulsion, which together with class 4 gives two rolls in ten.
// Class 11 reaches a compartment without penetration.
const int c_aSubmarine[10] = { 7, 1, 11, 3, 2, 2, 2, 6, 4, 5 };
// Also used for collisions of any unit, not just for torpedoes. Five rolls in ten go to
// compartments.
const int c_aTorpedoCollision[10] = { 7, 1, 2, 2, 2, 2, 12, 10, 4, 4 };
// Rolled once per hit in ApplyDamage's grounding branch: seven in ten for compartments, two for
// the steering chain.
const int c_aGrounding[10] = { 5, 2, 2, 2, 2, 2, 2, 2, 7, 7 };

// Hit classes that find a system only through a hole in the armour.
bool NeedsPenetration(int hitClass)
{
    // Class 1 is missing because its armour depends on the director number of the system found,
    // which DamageSystemNear checks after the search.
    return hitClass == 2 || hitClass == 4 || hitClass == 7 || hitClass == 9 || hitClass == 10;
}

// Directors (and the weapons they serve) under armour.
bool IsProtectedDirectorNumber(int32_t n)
{
    return n == 1 || n == 2 || n == 4 || n == 5 || n == 6 || n == 7;
}

bool IsVessel(const SUnit* u)
{
    return u && (u->m_uCategory == UNIT_CAT_SHIP || u->m_uCategory == UNIT_CAT_SUBMARINE);
}

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

float PlayerScale(const SUnit* u)
{
    return g_pWorld ? g_pWorld->GetPlayerScale(u) : 1.0f;
}

bool FeatureEnabled(const SUnit* u, uint32_t flag)
{
    // Without a world every feature counts as on, so damage still works.
    return !g_pWorld || g_pWorld->IsFeatureEnabled(u, flag);
}

// The unit that launched an ordnance unit, through its launch record.
SUnit* LauncherOf(const SUnit* source)
{
    // Each link may be null; the launcher is reached only when the launch record and its weapon
    // are both present.
    if (!source || !source->m_pLaunchData || !source->m_pLaunchData->m_pWeapon)
        return nullptr;
    return source->m_pLaunchData->m_pWeapon->GetUnit();
}

// A world event about the unit with a heap copy of a record as payload.
template <typename T> void PostWithCopy(SUnit* unit, uint32_t kind, void* other, const T* record)
{
    // The record is copied byte by byte, so T must be a plain structure that owns nothing. Without
    // a world nobody takes the payload, and it is freed here.
    SWorldEvent e;
    e.m_nKind = kind;
    e.m_pSubject = unit;
    e.m_pOther = other;
    if (record) {
        void* copy = SWorldEvent::NewPayload(sizeof(T));
        std::memcpy(copy, record, sizeof(T));
        e.m_pPayload = copy;
    }
    if (g_pWorld)
        g_pWorld->PostEvent(e);
    else if (e.m_pPayload)
        SWorldEvent::FreePayload(e.m_pPayload);
}

void PostPlain(SUnit* unit, uint32_t kind, void* other = nullptr)
{
    // The int only satisfies the template: with a null record no payload is made.
    PostWithCopy<int>(unit, kind, other, nullptr);
}

// A grounding-style report: no source, penetration 1.
SDamageReport PlainReport(float d)
{
    SDamageReport r;
    r.fDamage = d;
    // Clamped before the cast, since converting a float outside the 16-bit range is undefined. A
    // damage of 70000 gives 65535 here while fDamage keeps the full figure, which ApplyDamage
    // prefers.
    r.uDamage = (uint16_t)std::min(65535.0f, std::max(0.0f, d));
    r.uPenetration = 1;
    return r;
}

} // namespace

// ---- Totals ---------------------------------------------------------------------

void SUnit::AddDamage(float amount)
{
    // The two totals share one capacity, and the one being raised gives way. With capacity 100,
    // m_fDamage 60 and m_fDamage2 30, adding 20 leaves m_fDamage at 70, not 80.
    m_fDamage += amount;
    if (m_fDamage + m_fDamage2 > m_fDamageCapacity)
        m_fDamage = m_fDamageCapacity - m_fDamage2;
}

void SUnit::AddDamage2(float amount)
{
    // A negative amount lowers this total, but not below zero. At the top it yields to m_fDamage,
    // the mirror of AddDamage.
    m_fDamage2 = std::max(0.0f, m_fDamage2 + amount);
    if (m_fDamage + m_fDamage2 > m_fDamageCapacity)
        m_fDamage2 = m_fDamageCapacity - m_fDamage;
}

// ---- The damage engine -------------------------------------------------------

void SUnit::ApplyDamage(int kind, const SDamageReport* report)
{
    // The order matters below: credit for the kill, adjustment of the blow, the total, then system
    // hits, which are scaled by the capacity left after the blow.
    if (IsRemote() || !report || !FeatureEnabled(this, 0x2000))
        return;
    if (kind == DAMAGE_GROUNDING && !FeatureEnabled(this, 0x4000))
        return;
    // A zero fDamage means that only the whole-point figure was filled in; OnGroundCollision
    // relies on this.
    const float d0 = report->fDamage != 0.0f ? report->fDamage : (float)report->uDamage;
    // Written as a negation so that a NaN is turned away along with zero and negative damage.
    if (!(d0 > 0.0f))
        return;
    float d = d0;
    SUnit* source = report->pSource;
    const float now = Now();
    // Credit can change only while some capacity is left; later blows on a finished unit do not
    // take the kill.
    if (m_fDamage + m_fDamage2 < m_fDamageCapacity) {
        switch (kind) {
        case DAMAGE_PROJECTILE:
            // Torpedoes and missiles credit the unit that launched them. Other ordnance leaves the
            // earlier killer in place, while a source that is not ordnance is credited itself.
            if (source && source->m_uCategory == UNIT_CAT_ORDNANCE) {
                if (source->m_uType == UNIT_TYPE_TORPEDO || source->m_uType == UNIT_TYPE_MISSILE)
                    if (SUnit* launcher = LauncherOf(source))
                        m_pKiller = launcher;
            } else {
                m_pKiller = source;
                if (d > 0.3f)
                    m_fLastHitTime = now;
            }
            break;
        case DAMAGE_EXPLOSION:
            m_fLastHitTime = now;
            break;
        case DAMAGE_COLLISION:
            m_pKiller = source;
            break;
        case DAMAGE_GROUNDING:
        case DAMAGE_CRUSHED:
            m_pKiller = nullptr;
            break;
        default:
            break;
        }
    }
    if (kind == DAMAGE_COLLISION && source && IsVessel(this) && IsVessel(source) && m_pPhysicsObject
        && source->m_pPhysicsObject) {
        SObject* own = m_pPhysicsObject;
        SObject* other = source->m_pPhysicsObject;
        // Both figures are relative: dy is how far the other body lies above this one, dvy how
        // fast this one rises towards it. The second case therefore flips both signs.
        const float dy = other->GetLocalPosition().y - own->GetLocalPosition().y;
        const float dvy = own->m_vVelocity.y - other->m_vVelocity.y;
        bool slow = false;
        if (other->GetBounds()[1] + dy > 0.33f * own->m_fMinSubmergedDepth) {
            // Run over by the other: the lookout is swept away.
            slow = dvy < 0.25f;
            if (m_pLookout && (m_uControlFlags & UNIT_CTRL_LOOKOUTS_UP))
                m_pLookout->ApplyHit(15, 3, 0);
        } else if (own->GetBounds()[1] - dy > 0.33f * other->m_fMinSubmergedDepth) {
            // Ran over the other: rudder and screws take it aft.
            slow = -dvy < 0.25f;
            // The contact point is in the unit's own frame. With a stern bound of -40, a contact
            // aft of -28 strikes the steering and one aft of -20 the propulsion, so a blow far aft
            // strikes both.
            const float stern = own->GetBounds()[2];
            if (report->vPosition.z < 0.7f * stern && m_pManeuver)
                m_pManeuver->ApplyHit(7, 3, 0);
            if (report->vPosition.z < 0.5f * stern && m_pPropulsion)
                m_pPropulsion->ApplyHit(4, 3, 0);
        }
        // A gentle vertical meeting costs at most 3.5 points however large the assessed damage;
        // other collisions keep their full figure.
        if (slow)
            d = std::min(d, 3.5f);
    }
    // Grounding while submerged cannot bring the total above three quarters of capacity. With
    // capacity 100 and 60 already taken, a blow of 40 counts as 15; beyond 75 it counts as
    // nothing.
    if (kind == DAMAGE_GROUNDING && m_pPhysicsObject && m_pPhysicsObject->IsSubmerged())
        d = std::min(d, std::max(0.0f, 0.75f * m_fDamageCapacity - (m_fDamage + m_fDamage2)));
    AddDamage(d);
    auto remaining = [this]() { return m_fDamageCapacity - (m_fDamage + m_fDamage2); };
    if (kind == DAMAGE_PROJECTILE || kind == DAMAGE_COLLISION || kind == DAMAGE_EXPLOSION) {
        ApplyCrewLosses(*report);
        // Blows of 0.3 or less still count in the total but do not build up towards system hits.
        if (d > 0.3f) {
            m_fRecentDamage += d;
            m_fRecentDamageTime = now;
        }
        // Recent damage as a percentage of what is left, with the remainder taken as at least 1 to
        // avoid dividing by zero. With 10 recent and 90 left x is 11: a roll of 60 gives (11 + 60
        // - 50) / 10 = 2 hits, a roll of 40 none.
        const float left = remaining();
        const float x = left <= 1.0f ? 100.0f * m_fRecentDamage : 100.0f * m_fRecentDamage / left;
        int n = (WholeUpTo(x, 100000) + RollDice(60) - 50) / 10;
        n = std::max(0, std::min(24, n));
        if (n >= 1) {
            // Cleared only when hits are dealt, so a blow that causes none raises the chance for
            // the next.
            m_fRecentDamage = 0.0f;
            for (int i = 0; i < n; ++i)
                DamageRandomSystem(kind, report);
        }
        // These blows get a compartment hit on top of the random ones, though class 2 still needs
        // penetration. A torpedoed submarine takes a second one that does not, and leaks
        // everywhere.
        if (IsTorpedoType((uint32_t)report->nAmmoType) || kind == DAMAGE_COLLISION) {
            DamageSystemNear(2, kind, report);
            if (m_uCategory == UNIT_CAT_SUBMARINE && IsTorpedoType((uint32_t)report->nAmmoType)) {
                DamageSystemNear(11, kind, report);
                FloodAllCompartments();
            }
        }
        if (kind == DAMAGE_PROJECTILE) {
            // The notice lives on the stack and is passed by address, so a receiver must not keep
            // the pointer after the call.
            SHitNotice notice;
            notice.nAmmoType = report->nAmmoType;
            if (source) {
                notice.nSourceAlignment = source->GetAlignment();
                notice.fSourceHeading
                    = source->m_pPhysicsObject ? source->m_pPhysicsObject->GetHeading(false) : 0.0f;
                if (SUnit* launcher = LauncherOf(source))
                    notice.nLauncherId = launcher->GetID();
            }
            SendToCommander(this, AI_MSG_HIT, (intptr_t)&notice);
        }
    }
    if (kind == DAMAGE_GROUNDING && IsVessel(this)) {
        // Uses d0, the blow before the submerged cap, so a capped grounding still wrecks systems
        // in full. With d0 30 and 60 left the base is 5, and a roll of 3 makes it 3 hits. Below 10
        // left the divisor stays at 10, which joins smoothly with the other formula.
        const float left = remaining();
        int n = left <= 10.0f ? WholeUpTo(d0, 100000) : WholeUpTo(10.0f * d0 / left, 100000);
        n = std::max(0, std::min(12, n + RollDice(6) - 5));
        for (int i = 0; i < n; ++i)
            DamageSystemNear(c_aGrounding[RollDice(10) - 1], DAMAGE_GROUNDING, report);
    }
    // Called last, after the totals and the system hits have changed, with no time passing.
    UpdateCondition(0.0f);
}

SSystem* SUnit::DamageRandomSystem(int kind, const SDamageReport* report)
{
    if (kind == DAMAGE_COLLISION) {
        // Maps 0..32767 onto 1..10: 0 gives 1, and 32767 gives 10.99, cut to 10. The clamp keeps
        // the table index in range.
        const int r = (int)((float)GetRandom() / 32768.0f * 10.0f + 1.0f);
        return DamageSystemNear(c_aTorpedoCollision[std::max(1, std::min(10, r)) - 1], kind, report);
    }
    // Explosions stop here without striking a system, although the caller has already spent the
    // recent damage.
    if (kind != DAMAGE_PROJECTILE)
        return nullptr;
    if (m_uCategory == UNIT_CAT_SUBMARINE) {
        // One roll serves both tests: a 1 strikes raised lookouts, a 2 the propulsion while
        // snorkeling. If neither applies, a fresh roll goes to the table.
        const int r = RollDice(5);
        if ((m_uControlFlags & UNIT_CTRL_LOOKOUTS_UP) && r == 1 && m_pLookout) {
            m_pLookout->ApplyHit(15, 1, 0);
            return m_pLookout;
        }
        if (IsSnorkeling() && r == 2 && m_pPropulsion) {
            m_pPropulsion->ApplyHit(14, 1, 0);
            return m_pPropulsion;
        }
        return DamageSystemNear(c_aSubmarine[RollDice(10) - 1], kind, report);
    }
    if (m_uCategory == UNIT_CAT_SHIP) {
        // The ammunition is tested before the ship type, so a torpedo uses its own table against
        // carriers, merchants and tankers too.
        const int* table = c_aGenericShip;
        if (IsTorpedoType((uint32_t)report->nAmmoType))
            table = c_aTorpedoCollision;
        else if (m_uType == UNIT_TYPE_CARRIER)
            table = c_aCarrier;
        else if (m_uType == UNIT_TYPE_MERCHANT)
            table = c_aMerchant;
        else if (m_uType == UNIT_TYPE_TANKER)
            table = c_aTanker;
        return DamageSystemNear(table[RollDice(10) - 1], kind, report);
    }
    return nullptr;
}

SSystem* SUnit::DamageSystemNear(int hitClass, int kind, const SDamageReport* report)
{
    // Systems are compared by world position, so the point is rotated first and then moved; the
    // other order would swing the offset around the origin.
    RVector3 point = report->vPosition;
    if (m_pPhysicsObject) {
        point *= m_pPhysicsObject->GetWorldOrientation(false);
        point += m_pPhysicsObject->GetWorldPosition();
    }
    const bool inside = report->uPenetration != 0;
    if (!inside && NeedsPenetration(hitClass))
        return nullptr;
    SSystem* s = FindHitSystem(hitClass, point);
    if (s && !inside && hitClass == 1) {
        // The cast is sound because class 1 searches only the weapon and director chains. Another
        // chain added there needs its own case here.
        const int32_t n = s->GetCategory() == SYSTEM_CAT_WEAPON
            ? static_cast<SWeapon*>(s)->GetDirectorNumber()
            : static_cast<SWeaponDirector*>(s)->GetDirectorNumber();
        if (IsProtectedDirectorNumber(n))
            return nullptr;
    }
    if (s)
        s->ApplyHit(hitClass, kind, 0);
    return s;
}

SSystem* SUnit::FindHitSystem(int hitClass, const RVector3& worldPoint)
{
    SSystem* chain = nullptr;
    uint32_t onlyType = 0;
    switch (hitClass) {
    case 1:
        // Four times in five a weapon, otherwise a director. An empty chain finds nothing; there
        // is no second try on the other.
        chain = RollDice(5) < 5 ? m_pWeapons : m_pDirectors;
        break;
    case 2:
    case 10:
    case 11:
        chain = m_pCompartments;
        break;
    case 3:
        chain = m_pSensors;
        break;
    case 4:
        chain = m_pPropulsion;
        break;
    case 5:
        // The bridge is a single system, not a chain.
        if (RollDice(4) < 4)
            return (m_pBridge && m_pBridge->GetCondition() != 0.0f) ? m_pBridge : nullptr;
        // Reached one time in four; the other three go to the bridge, or to nothing if it is
        // already wrecked.
        chain = m_pRadios;
        break;
    case 6:
        chain = m_uCategory == UNIT_CAT_SUBMARINE ? m_pPropulsion : m_pDecks;
        break;
    case 7:
        chain = m_pManeuver;
        break;
    case 8:
    case 9:
        chain = m_pDecks;
        onlyType = 52;
        break;
    case 12:
        chain = m_pSensors;
        onlyType = 26;
        break;
    default:
        // Class 0 from the generic ship table ends here: a blow that finds no system.
        return nullptr;
    }
    // A squared distance, so nothing farther than 10,000 units is found. Between equally near
    // systems the later in the chain wins.
    float best = 1e8f;
    SSystem* found = nullptr;
    for (SSystem* s = chain; s; s = s->GetNext()) {
        // Wrecked systems are passed over, so repeated blows move on to the next nearest that
        // still works.
        if (s->GetCondition() == 0.0f || (onlyType && s->GetType() != onlyType))
            continue;
        const float d2 = (float)(s->GetPosition() - worldPoint).LengthSquared();
        if (d2 <= best) {
            best = d2;
            found = s;
        }
    }
    return found;
}

// ---- Blows from outside ---------------------------------------------------------

void SUnit::ApplyProjectileHit(SCollisionData* collision, SProjectile* projectile)
{
    if (!collision || !projectile || !collision->pOther)
        return;
    // A body that belongs to no unit takes no damage this way.
    SUnit* target = collision->pOther->GetUnit();
    if (!target)
        return;
    const bool player = g_pWorld && g_pWorld->GetPlayerUnit() == this;
    const bool torpedo = IsTorpedoType(projectile->GetType());
    if (projectile->m_fDudProbability > 0.0f && FeatureEnabled(this, 0x400)) {
        if (projectile->m_uFlags & PROJ_FLAG_DUD) {
            if (player && torpedo)
                PostPlain(this, WORLD_EVENT_DUD_MARKED, target);
        } else if ((float)GetRandom() / 32767.0f < projectile->m_fDudProbability) {
            if (player && torpedo)
                PostPlain(this, WORLD_EVENT_DUD_ROLLED, target);
            return;
        }
    }
    SDamageReport report;
    // The target works out the report, and the event handed to it below carries the address of
    // this local.
    target->AssessHit(&report, DAMAGE_PROJECTILE, collision, projectile);
    if (IsTorpedoType((uint32_t)report.nAmmoType))
        SendToCommander(this, AI_MSG_TORPEDO_HIT, 0);
    if (IsNetworkStarted())
        g_pNetwork->HandleEvent(this, target, EVENT_PROJECTILE_HIT, (intptr_t)&report);
    else
        target->HandleEvent(this, EVENT_PROJECTILE_HIT, (intptr_t)&report);
}

void SUnit::ApplyCollisionDamage(SCollisionData* collision)
{
    if (IsRemote() || !collision || !m_pPhysicsObject)
        return;
    // The record may name this unit on either side, so the other body is whichever one is not
    // ours.
    SObjectBase* otherBody
        = collision->pReporter == m_pPhysicsObject ? collision->pOther : collision->pReporter;
    SUnit* other = otherBody ? otherBody->GetUnit() : nullptr;
    if (!other)
        return;
    SDamageReport rO;
    SDamageReport rU;
    other->AssessHit(&rO, DAMAGE_COLLISION, collision, nullptr);
    AssessHit(&rU, DAMAGE_COLLISION, collision, nullptr);
    // The records cross over: each unit receives its own damage and contact point but the other's
    // pointer. Only whole points are carried, not fDamage.
    SUnitCollisionRecord forOther;
    forOther.pUnit = this;
    forOther.vPosition = rO.vPosition;
    forOther.uDamage = rO.uDamage;
    SUnitCollisionRecord forThis;
    forThis.pUnit = other;
    forThis.vPosition = rU.vPosition;
    forThis.uDamage = rU.uDamage;
    if (IsNetworkStarted()) {
        g_pNetwork->HandleEvent(this, other, EVENT_UNIT_COLLISION, (intptr_t)&forOther);
        g_pNetwork->HandleEvent(this, this, EVENT_UNIT_COLLISION, (intptr_t)&forThis);
    }
    other->HandleEvent(this, EVENT_UNIT_COLLISION, (intptr_t)&forOther);
    HandleEvent(this, EVENT_UNIT_COLLISION, (intptr_t)&forThis);
}

void SUnit::ReportStructureCollision(SCollisionData* collision, int32_t a, int16_t b)
{
    SDamageReport r;
    AssessHit(&r, DAMAGE_COLLISION, collision, nullptr);
    SStructureCollisionRecord record;
    record.nBaseId = a;
    record.nDock = b;
    record.vPosition = r.vPosition;
    record.uDamage = r.uDamage;
    if (IsNetworkStarted())
        g_pNetwork->HandleEvent(this, this, EVENT_BASE_COLLISION, (intptr_t)&record);
    HandleEvent(this, EVENT_BASE_COLLISION, (intptr_t)&record);
}

void SUnit::ReportInternalExplosion(SCollisionData* record)
{
    SDamageReport r;
    AssessHit(&r, DAMAGE_EXPLOSION, record, nullptr);
    if (IsNetworkStarted())
        g_pNetwork->HandleEvent(this, this, EVENT_UNIT_AMMO_EXPLOSION, (intptr_t)&r);
    else
        HandleEvent(this, EVENT_UNIT_AMMO_EXPLOSION, (intptr_t)&r);
}

void SUnit::InternalExplosion()
{
    SCollisionData record;
    // The unit stands on both sides of the record, as there is no outside body; the normal
    // assessment then works from the fixed 1000 points.
    record.pReporter = m_pPhysicsObject;
    record.pOther = m_pPhysicsObject;
    record.fDamage = 1000.0f;
    ReportInternalExplosion(&record);
}

// ---- Fire ---------------------------------------------------------------------

void SUnit::UpdateFire(float dt)
{
    // Cleared before the systems run, so that the sum read after their calls covers this pass
    // alone.
    m_fFireDamagePass = 0.0f;
    m_uControlFlags &= ~UNIT_CTRL_FIRE;
    // Fires at these systems damage the unit; the others only spread and
    // are fought, through damage control's repair.
    if (m_pPropulsion)
        m_pPropulsion->UpdateFireDamage(dt);
    if (m_pBridge)
        m_pBridge->UpdateFireDamage(dt);
    for (SSystem* s = m_pCompartments; s; s = s->GetNext())
        s->UpdateFireDamage(dt);
    for (SSystem* s = m_pDecks; s; s = s->GetNext())
        s->UpdateFireDamage(dt);
    const float pass = m_fFireDamagePass;
    if (pass != 0.0f)
        AddDamage(pass);
    if (dt > 0.0f) {
        const float threshold = g_pWorld ? g_pWorld->m_fFireThreshold : 0.15f;
        float spread = g_pWorld ? g_pWorld->m_fFireSpreadChance : 0.25f;
        if (m_bFireSpreads)
            spread = 1.0f;
        // The threshold is a share of capacity per 1800 units of time, scaled to the step. At 0.15
        // with a step of 18 and capacity 1000, the pass must exceed 1.5 points.
        if (pass / m_fDamageCapacity > threshold * dt / 1800.0f) {
            // Compounded so that the chance does not depend on the step length. At 0.25, two steps
            // of 900 give about 0.134 each, which together make 0.25 again. A spread of 1 gives p
            // = 1 for any step.
            const float p = 1.0f - std::pow(1.0f - spread, dt / 1800.0f);
            if ((float)GetRandom() < p * 32767.0f) {
                if (m_uType == UNIT_TYPE_MERCHANT) {
                    InternalExplosion();
                } else {
                    // Stores are tried in chain order until one goes off, so at most one detonates
                    // in a pass.
                    for (SSystem* s = m_pAmmoStores; s; s = s->GetNext())
                        if (static_cast<SAmmoStore*>(s)->Detonate())
                            break;
                }
                // Rolled again after each success: one time in four the next pass over the
                // threshold is practically certain to succeed as well.
                m_bFireSpreads = (float)GetRandom() < 8191.75f;
            }
        }
        // Share of capacity burnt per 1800 units of time: 1 point of 1000 in a step of 18 gives
        // 0.1. Not touched when dt is zero, which would divide by zero.
        m_fFireRate = pass > 0.0f ? (pass / m_fDamageCapacity) * 1800.0f / dt : 0.0f;
    }
    m_fFireDamagePass = 0.0f;
    UpdateCondition(dt);
}

// ---- Death --------------------------------------------------------------------

void SUnit::OnDestroyed(SUnit* killer)
{
    m_fIntegrity = 0.0f;
    FloodAllCompartments();
    SetThrottle(0.0f);
    SwitchAllSystemsOff();
    if (m_pPhysicsObject)
        m_pPhysicsObject->StopSteering();
    // ApplyDamage returns early on remote units and never records a killer there, so the one
    // passed in is taken.
    if (IsRemote()) {
        m_pKiller = killer;
        m_sKillerName = "";
        m_nKillerAlignment = -1;
    }
    if (m_pAIObject && !(m_pAIObject->GetFlags() & 1))
        m_pAIObject->OnMessage((intptr_t)this, AI_MSG_DESTROYED, 0);
    PostPlain(this, WORLD_EVENT_UNIT_DESTROYED, killer);
    RObject* render = m_pPhysicsObject ? m_pPhysicsObject->GetRenderObject() : nullptr;
    // Only aircraft are marked for removal here, and only with a render object and a scene to hold
    // the effect.
    if (m_uCategory == UNIT_CAT_AIRCRAFT && render && GetScene()) {
        SGeoPosition where;
        m_pPhysicsObject->GetGeoPosition(where, false);
        void* effect = GetScene()->AttachEffect("ePlaneDeath", where, render);
        SWorld::SendToTopHandler(render, EVENT_EFFECT_NOTICE, (intptr_t)effect);
        m_uControlFlags |= UNIT_CTRL_REMOVE;
    }
}

namespace {

// Sinking and crushing end alike: flooded, stopped, switched off, the render
// object told, the world told, the rest of the capacity taken.
void GoDown(SUnit* u, uint32_t worldEvent, int kind)
{
    if (SObject* body = u->GetPhysicsObject())
        body->SetFlags(OBJ_FLAG_SUNK);
    u->FloodAllCompartments();
    u->SetThrottle(0.0f);
    u->SwitchAllSystemsOff();
    RObject* render = u->GetPhysicsObject() ? u->GetPhysicsObject()->GetRenderObject() : nullptr;
    if (render)
        render->HandleEvent(u, EVENT_UNIT_SUNK, 0);
    PostPlain(u, worldEvent);
    if (!u->IsRemote()) {
        // One point more than the capacity, so at scale 1 any earlier damage is topped up and
        // AddDamage cuts the sum to exactly full.
        const SDamageReport r = PlainReport((u->m_fDamageCapacity + 1.0f) / PlayerScale(u));
        u->ApplyDamage(kind, &r);
    }
}

} // namespace

void SUnit::OnSunk()
{
    // This kind has no case in ApplyDamage, so whoever was credited before keeps the kill, and no
    // further systems are struck.
    GoDown(this, WORLD_EVENT_SUNK, DAMAGE_SINKING);
}

void SUnit::OnCrushed()
{
    // Unlike sinking, this kind clears the killer if capacity was still left: the sea gets the
    // credit.
    GoDown(this, WORLD_EVENT_CRUSHED, DAMAGE_CRUSHED);
}

void SUnit::OnSeaFloorContact()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->SetFlags(OBJ_FLAG_GROUND_CONTACT);
    PostPlain(this, WORLD_EVENT_AGROUND);
    if (IsRemote())
        return;
    float d;
    // Vessels lose nothing up to 1.6668, then a share rising with speed to three quarters of
    // capacity at 8.334. At 4.167 with capacity 100 that is 37.5 points. The event above is posted
    // even when no damage follows.
    if (IsVessel(this)) {
        const float v = m_pPhysicsObject ? m_pPhysicsObject->GetGroundSpeed() : 0.0f;
        if (v > 8.334f)
            d = m_fDamageCapacity * 0.75f;
        else if (v <= 1.6668f)
            return;
        else
            d = v * m_fDamageCapacity * 0.75f / 8.334f;
    } else {
        // Anything but a vessel is not meant to survive the sea floor: at scale 1 this exceeds its
        // whole capacity.
        d = (m_fDamageCapacity + 1.0f) / PlayerScale(this);
    }
    const SDamageReport r = PlainReport(d);
    ApplyDamage(DAMAGE_GROUNDING, &r);
}

void SUnit::OnGroundCollision()
{
    PostPlain(this, WORLD_EVENT_GROUND_COLLISION);
    // A unit already destroyed still reports the collision but takes no more damage.
    if (IsRemote() || m_fIntegrity <= 0.0f)
        return;
    SDamageReport r = PlainReport((m_fDamageCapacity + 1.0f) / PlayerScale(this));
    // Makes ApplyDamage fall back on uDamage, the same figure cut to whole points and at most
    // 65535.
    r.fDamage = 0.0f;
    ApplyDamage(DAMAGE_GROUNDING, &r);
}

void SUnit::OnCrash()
{
    PostPlain(this, WORLD_EVENT_CRASH);
    if (SObject* body = m_pPhysicsObject) {
        const RVector3& p = body->GetLocalPosition();
        // Puts the body 100 below the ground at the same spot. No damage is dealt here; the unit
        // is simply marked for removal.
        body->SetLocalPosition(RVector3(p.x, body->GetGroundElevation() - 100.0f, p.z));
        body->ClearFlags(OBJ_FLAG_FREE);
    }
    m_uControlFlags |= UNIT_CTRL_REMOVE;
}

// ---- Compartments -----------------------------------------------------------------

void SUnit::FloodAllCompartments()
{
    // Adds to leaks already there, and may run more than once for a unit, for instance on a
    // torpedo hit and again in GoDown.
    ForEachInChain<SCompartment>(m_pCompartments, [](SCompartment* c) { c->AddLeak(1.0f); });
}

void SUnit::FloodAllCompartmentsIfLocal()
{
    if (!IsRemote())
        FloodAllCompartments();
}

void SUnit::ComputeFloodWater()
{
    float sum = 0.0f;
    // The water the hull can take: each compartment holds its share of the
    // displacement.
    ForEachInChain<SCompartment>(m_pCompartments, [&sum](SCompartment* c) {
        // Must come before GetCapacity, so that the sum uses fresh figures. A unit without
        // compartments ends with zero.
        c->ComputeCapacity();
        sum += c->GetCapacity();
    });
    m_fFloodWater = sum;
}
