// What the boat makes of the world's events: tracks and tracers of its own
// shots, the crew's reports of hits and kills, the kill ledger the
// debriefing counts from, and the way the boat's own mission ended.
#include "sim/boat/CSubControl.h"

#include "sim/app/CKV2Sim.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"

#include "engine/PLog.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SBase.h"
#include "world/SDamageReport.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISShell.h"

namespace {

constexpr int32_t FIRST_OFFICER = 39;
constexpr int32_t PHRASE_HIT = 24;
constexpr int32_t PHRASE_SUNK = 25;
// Added to Now() to give the time at which the sinking report is spoken, so a kill at 100.0 is
// reported at 103.0.
constexpr float c_fSunkReportDelay = 3.0f;

constexpr uint32_t SYSTEM_TYPE_MACHINE_GUN = 31;
constexpr uint32_t SYSTEM_TYPE_TUBE = 32;

// Loss causes of the results' end record.
enum : int32_t {
    LOSS_HIT_BY_FRIEND = 1,
    LOSS_HIT_BY_ENEMY = 2,
    LOSS_DESTROYED = 3,
    LOSS_SUNK = 4,
    LOSS_AGROUND = 5,
    LOSS_CRUSHED = 6,
};

template <class T> const T* Payload(const SWorldEvent* event)
{
    // The cast is unchecked, so T must be the record type that belongs to the event's kind. A null
    // payload comes back as null, and callers have to test for it.
    return static_cast<const T*>(event->m_pPayload);
}

bool IsTorpedoUnit(const SUnit* unit)
{
    return unit != nullptr && (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_ORDNANCE;
}

CKV2World* World()
{
    // Gives null both when there is no world and when the current one is of another class, so each
    // caller checks the result before using the ledger.
    return dynamic_cast<CKV2World*>(g_pWorld);
}

// Already counted as sunk in the ledger: no second report.
bool CountedAsSunk(SUnit* unit)
{
    CKV2World* world = World();
    const UnitResultRecord* record = world != nullptr ? world->FindUnitResult(unit) : nullptr;
    // A unit with no ledger record counts as not yet sunk, and so does every unit when there is no
    // CKV2World.
    return record != nullptr && record->m_fHealth <= 0.0f;
}

void RecordHit(SUnit* unit, uint32_t mark, float damage)
{
    if (CKV2World* world = World())
        world->RecordHit(unit, mark, damage);
}

} // namespace

// Reads the ledger but does not write it. Callers run this before their own RecordHit, so
// CountedAsSunk sees the ledger as it stood before the event in hand; recording first could
// silence the report of this very kill. With TARGET_DATA set nothing is spoken.
void CSubControl::AnnounceKill(SUnit* target)
{
    if (!g_realism.IsSet(CRealismSettings::TARGET_DATA) && !CountedAsSunk(target))
        VoiceAt(Now() + c_fSunkReportDelay, FIRST_OFFICER, PHRASE_SUNK);
}

void CSubControl::OnWorldEvent(const SWorldEvent* event)
{
    if (event == nullptr || m_pUnit == nullptr)
        return;
    SUnit* subject = event->m_pSubject;
    const bool own = subject == m_pUnit;
    switch (event->m_nKind) {
    case WORLD_EVENT_WEAPON_FIRED:
        OnWeaponFired(event);
        break;
    case WORLD_EVENT_UNIT_HIT:
        OnUnitHit(event);
        break;
    case WORLD_EVENT_UNIT_DESTROYED:
        OnUnitDestroyed(event);
        break;
    case WORLD_EVENT_AGROUND:
        if (own)
            SetLossCause(LOSS_AGROUND, 0, 0, nullptr);
        if (subject != nullptr)
            LogPrintf(
                "%s has run aground after %f seconds\n", subject->GetName(), static_cast<double>(Now()));
        break;
    case WORLD_EVENT_SUNK:
        if (own)
            SetLossCause(LOSS_SUNK, 0, 0, nullptr);
        break;
    case WORLD_EVENT_UNIT_COLLISION:
        if (own) {
            const auto* other = static_cast<const SUnit*>(event->m_pOther);
            // The other unit may be absent, in which case the cause is stored with type 0 and no
            // name.
            SetLossCause(LOSS_DESTROYED, 0, other != nullptr ? other->GetType() : 0,
                other != nullptr ? other->GetName() : nullptr);
        }
        break;
    case WORLD_EVENT_BASE_COLLISION:
        if (own) {
            // The payload carries only the base's id, so the name has to be looked up through the
            // world.
            const auto* record = Payload<SStructureCollisionRecord>(event);
            const SBase* base = record != nullptr && g_pWorld != nullptr
                ? g_pWorld->FindBaseById(static_cast<uint32_t>(record->nBaseId))
                : nullptr;
            SetLossCause(LOSS_DESTROYED, 0, 0, base != nullptr ? base->GetName() : "");
        }
        break;
    case WORLD_EVENT_CRUSHED:
        if (own)
            SetLossCause(LOSS_CRUSHED, 0, 0, nullptr);
        break;
    case WORLD_EVENT_TURRET_NOTICE: {
        // A tracer of the machine gun under the player's hand burnt out.
        SWeapon* selected = GetManualMachineGun();
        // The null test on m_pObject matters: without it, a tracer whose projectile has no body
        // would match an event that names none.
        if (selected == nullptr || event->m_pOther != selected || event->m_pObject == nullptr)
            break;
        for (int32_t i = 0; i < SUB_MAX_TRACERS; ++i) {
            const STracer& t = GetTracer(i);
            if (t.pProjectile != nullptr && t.pProjectile->GetBody() == event->m_pObject)
                RemoveTracer(t.pProjectile);
        }
        break;
    }
    case WORLD_EVENT_UNIT_LEAVES:
        // Torpedoes are kept out of the removal records; their leaving only ends the track.
        if (IsTorpedoUnit(subject))
            RemoveTrack(subject);
        else if (CKV2World* world = World())
            world->RecordRemoval(subject);
        break;
    case WORLD_EVENT_DELETE_GROUP:
        // The group's sighting marker goes with the group.
        if (const auto* group = static_cast<const SUnitGroup*>(event->m_pPayload))
            RemoveSighting(group->GetID());
        break;
    case WORLD_EVENT_DUD_ROLLED:
        Voice(FIRST_OFFICER, 27);
        break;
    case WORLD_EVENT_DUD_MARKED:
        Voice(FIRST_OFFICER, 26);
        break;
    default:
        break;
    }
}

void CSubControl::OnWeaponFired(const SWorldEvent* event)
{
    const auto* record = Payload<SLaunchRecord>(event);
    // The launch record names the weapon when there is one; otherwise the event's own pointer is
    // used.
    SWeapon* weapon = record != nullptr ? record->pWeapon : static_cast<SWeapon*>(event->m_pOther);
    if (weapon == nullptr || weapon->GetUnit() != m_pUnit)
        return;
    if (weapon->GetType() == SYSTEM_TYPE_MACHINE_GUN) {
        // Of the boat's machine guns only the one under manual control gets tracers, and a shot
        // without a launch record is passed over because its tube is unknown.
        if (weapon != GetManualMachineGun() || record == nullptr || record->uTube > 1)
            return;
        auto* round = dynamic_cast<WWIISShell*>(weapon->GetLastProjectile());
        if (round != nullptr && round->IsTracer())
            AddTracer(round);
        return;
    }
    if (weapon->GetType() == SYSTEM_TYPE_TUBE) {
        // The launch's own torpedo among the tube set's runs: two tubes of
        // one set fired within a frame have both left before either launch
        // is heard of.
        const auto* torpedo = reinterpret_cast<const SUnit*>(event->m_nExtra);
        // A torpedo that already has a track is not added twice. With torpedoes A and B both in
        // flight, A's event picks the run whose unit is A and B's event picks the other.
        if (torpedo != nullptr && FindTrackByTorpedo(torpedo) == nullptr)
            for (SProjectile* run : weapon->m_aInFlight)
                if (run != nullptr && run->GetOrdnanceUnit() == torpedo) {
                    AddTrack(run);
                    break;
                }
        // Runs for every tube launch of this boat, even when no track was added.
        SelectNextTube(true);
    }
}

// Sorts hits in order: the boat's tracked torpedoes, then its shells, then hits on the boat
// itself. Each of the first two returns, so one hit is handled by one branch only.
void CSubControl::OnUnitHit(const SWorldEvent* event)
{
    const auto* hit = Payload<::SDamageReport>(event);
    SUnit* target = event->m_pSubject;
    if (hit == nullptr || target == nullptr)
        return;
    // The hit's data names the round's own unit (a torpedo's) or, for a
    // shell, the unit that fired it; the event names the firing unit.
    SUnit* round = hit->pSource;
    auto* firer = static_cast<SUnit*>(event->m_pOther);
    SUnit* attacker = firer != nullptr ? firer : round;
    const float raw = hit->fDamage != 0.0f ? hit->fDamage : static_cast<float>(hit->uDamage);
    // Damage goes to the ledger as a share of the target's capacity: 50 against a capacity of 200
    // is recorded as 0.25. A capacity of zero or less gives 0 and avoids the division.
    const float damage = target->m_fDamageCapacity > 0.0f ? raw / target->m_fDamageCapacity : 0.0f;
    const int32_t kind = hit->nAmmoType;
    const bool destroyed = target->GetIntegrity() <= 0.0f;
    // A torpedo counts as the boat's own through its track, so this relies on the hit arriving
    // before the torpedo's destroyed or leaving event, both of which remove that track.
    if ((kind == 6 || kind == 7) && round != nullptr && FindTrackByTorpedo(round) != nullptr) {
        // A further torpedo into a wreck already counted as sunk is neither voiced nor recorded.
        if (destroyed && CountedAsSunk(target))
            return;
        if (destroyed)
            AnnounceKill(target);
        else
            Voice(FIRST_OFFICER, PHRASE_HIT);
        RecordHit(target, LEDGER_HIT_A, damage);
        return;
    }
    // Shell hits that leave the target afloat are recorded without a voice report.
    if (kind >= 1 && kind <= 5 && attacker == m_pUnit) {
        if (destroyed)
            AnnounceKill(target);
        RecordHit(target, LEDGER_HIT_B, damage);
        return;
    }
    if (target == m_pUnit) {
        // With no known attacker the hit is put down to the enemy.
        const bool friendly = attacker != nullptr && attacker->GetSide() == m_pUnit->GetSide();
        SetLossCause(friendly ? LOSS_HIT_BY_FRIEND : LOSS_HIT_BY_ENEMY, static_cast<uint16_t>(kind),
            attacker != nullptr ? attacker->GetType() : 0,
            attacker != nullptr ? attacker->GetName() : nullptr);
    }
}

void CSubControl::OnUnitDestroyed(const SWorldEvent* event)
{
    SUnit* unit = event->m_pSubject;
    if (unit == nullptr)
        return;
    // Torpedoes are units too, so they are taken out here before the kill ledger is touched.
    if (IsTorpedoUnit(unit)) {
        RemoveTrack(unit);
        return;
    }
    auto* killer = static_cast<SUnit*>(event->m_pOther);
    // A missing killer also lands here and is marked as killed by another.
    if (killer != m_pUnit) {
        RecordHit(unit, LEDGER_KILLED_BY_OTHER, 0.0f);
        return;
    }
    // The kill is spoken only if the boat holds a contact for the unit, but it is recorded either
    // way. The damage is 0 because this entry adds just the mark; OnUnitHit records the damage of
    // hits.
    if (FindContactForUnit(unit) != nullptr)
        AnnounceKill(unit);
    RecordHit(unit, LEDGER_KILLED_BY_PLAYER, 0.0f);
}
