/*
 * Gives a unit's officers their link to the captain and to the unit's plot, and gives weapon
 * officers their target, fire orders and range scoring. Orders set the target, fire mode and flag
 * bits. UpdateRanges takes the maximum range from the loaded rounds, the close range is set as a
 * share of it, and AssessTgt scores the target against one of the two, so ranges should be
 * refreshed before scoring. Reports go up through the owner's commander pointer. Contacts belong
 * to a plot, so saved games carry unit ids, and loading needs the unit and its AI in place to find
 * them again.
 */
#include "ai/AIOfficer.h"

#include "ai/AIMessages.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cmath>

void RestoreTimer(AITimer& timer, float remaining)
{
    timer.Restore(remaining);
}

// The bit must be clear before Load runs: AIObject::Load takes its value at that moment as the
// rule for this kind and faults a block that claims otherwise.
AIOfficer::AIOfficer()
{
    // An officer's commander is the captain, who saves himself.
    m_uOptions &= ~2u;
}

// The base copy leaves the commander null, while unit and owner still point to those of the source
// until they are set anew.
AIOfficer::AIOfficer(const AIOfficer& other)
    : AIObject(other)
    , m_pUnit(other.m_pUnit)
    , m_pOwner(other.m_pOwner)
    , m_uOfficerFlags(other.m_uOfficerFlags)
    , m_uOfficerWord(other.m_uOfficerWord)
{
}

void AIOfficer::SetUnit(SUnit* unit)
{
    m_pUnit = unit;
}

int AIOfficer::Save(PFile* file)
{
    int n = AIObject::Save(file);
    n += WriteBigEndian32(file, m_uOfficerFlags);
    n += WriteBigEndian32(file, m_uOfficerWord);
    return n;
}

int AIOfficer::Load(PFile* file)
{
    int n = AIObject::Load(file);
    n += ReadBigEndian(file, &m_uOfficerFlags);
    n += ReadBigEndian(file, &m_uOfficerWord);
    return n;
}

// The sender is the officer itself; ReportToCaptainAsUnit passes the unit in the same argument, so
// the receiver must know from the message id how to cast it. Returns 0 when there is no captain to
// tell.
intptr_t AIOfficer::ReportToCaptain(uint32_t id, intptr_t param)
{
    if (!m_pOwner || !m_pOwner->m_pCmdr)
        return 0;
    m_pOwner->m_pCmdr->OnMessage((intptr_t)this, id, param);
    return 1;
}

intptr_t AIOfficer::ReportToCaptainAsUnit(uint32_t id, intptr_t param)
{
    if (!m_pUnit || !m_pOwner || !m_pOwner->m_pCmdr)
        return 0;
    m_pOwner->m_pCmdr->OnMessage((intptr_t)m_pUnit, id, param);
    return 1;
}

// The plot is reached through the unit's AI object and the unit that AI holds, so the result is
// null while the unit has no AI or one that is not an AIUnit.
SPlot* AIOfficer::GetPlot() const
{
    if (!m_pUnit)
        return nullptr;
    AIUnit* ai = dynamic_cast<AIUnit*>(m_pUnit->GetAIObject());
    if (!ai || !ai->m_pUnit)
        return nullptr;
    return ai->m_pUnit->GetPlot();
}

SContact* AIOfficer::FindContact(int32_t unitId) const
{
    SPlot* plot = GetPlot();
    return plot ? plot->FindContactByUnitId(unitId, 0) : nullptr;
}

AIWeaponOfficer::AIWeaponOfficer()
{
    m_uOfficerFlags = OFFICER_IDLE;
    m_ReadyTimer.Set(1.0f);
    // No report is due until an action sets the time for one.
    m_ReportTimer.Stop();
}

AIWeaponOfficer::AIWeaponOfficer(const AIWeaponOfficer& other)
    : AIOfficer(other)
    , m_ReadyTimer(other.m_ReadyTimer)
    , m_ReportTimer(other.m_ReportTimer)
    , m_uUnused(other.m_uUnused)
    , m_pBattery(other.m_pBattery)
    , m_pWeapon(other.m_pWeapon)
    , m_pSubclassRef(other.m_pSubclassRef)
    , m_pTarget(other.m_pTarget)
    , m_fCloseRange(other.m_fCloseRange)
    , m_fMaxRange(other.m_fMaxRange)
    , m_nFireMode(other.m_nFireMode)
    , m_nFireCount(other.m_nFireCount)
{
    std::copy(std::begin(other.m_auSubclassWords), std::end(other.m_auSubclassWords), m_auSubclassWords);
}

void AIWeaponOfficer::OnMessage(intptr_t, uint32_t id, intptr_t)
{
    switch (id) {
    case AIMSG_STOP_FIRING:
        // Only fire mode 2 is ended here; other modes, the target and the fire-ordered bit stay as
        // they are.
        if (m_nFireMode == 2)
            m_nFireMode = 0;
        break;
    case AIEVT_OFFICER_HOLD_OFF:
        m_uOfficerFlags &= ~OFFICER_HOLD;
        break;
    case AIEVT_OFFICER_HOLD_ON:
        m_uOfficerFlags |= OFFICER_HOLD;
        break;
    default:
        break;
    }
}

// A null contact clears only the pointer and ignores the flags, so an earlier fire order outlives
// its target. With a contact, the given flags are added to those already set.
bool AIWeaponOfficer::SetTarget(SContact* contact, uint32_t flags)
{
    if (!contact) {
        m_pTarget = nullptr;
        return true;
    }
    m_pTarget = contact;
    // A standing fire order is not turned into free fire.
    if (m_uOfficerFlags & OFFICER_FIRE_ORDERED)
        flags &= ~OFFICER_WEAPONS_FREE;
    m_uOfficerFlags = ((m_uOfficerFlags & ~OFFICER_IDLE) | flags) & ~OFFICER_FRESH_TARGET;
    return true;
}

// A null contact keeps the present target. With none at all the order still stands, and IsEngaged
// turns true once a target is set.
bool AIWeaponOfficer::OrderFire(SContact* contact, int32_t mode, int32_t count)
{
    if (contact)
        m_pTarget = contact;
    m_nFireMode = mode;
    m_nFireCount = count;
    m_uOfficerFlags = (m_uOfficerFlags & ~OFFICER_IDLE) | OFFICER_FIRE_ORDERED;
    return true;
}

void AIWeaponOfficer::DropTarget(SContact* contact)
{
    if (m_pTarget == contact)
        SetTarget(nullptr, OFFICER_IDLE);
}

// Contacts are per plot, so the same unit is looked up in the new one. The old contact is read for
// its unit id and must still exist at this call.
void AIWeaponOfficer::RebindTarget(SPlot* plot)
{
    if (!plot || !m_pTarget || !m_pTarget->GetUnit())
        return;
    m_pTarget = plot->FindContactByUnitId(m_pTarget->GetUnit()->GetID(), 0);
}

void AIWeaponOfficer::UpdateRanges()
{
    if (!m_pWeapon)
        return;
    // The farthest any loaded round reaches, at sea or in the air.
    float best = 0.0f;
    for (const SGunStateCell& gun : m_pWeapon->m_aGunStateCells)
        if (gun.m_pLoaded)
            best = std::max(best, gun.m_pLoaded->GetReach());
    // With nothing loaded this becomes 0, which the close range setters read as 2000 m.
    m_fMaxRange = best;
}

// A hold does not change the answer: only a target plus a fire order or free fire counts.
bool AIWeaponOfficer::IsEngaged() const
{
    return m_pTarget && (m_uOfficerFlags & (OFFICER_FIRE_ORDERED | OFFICER_WEAPONS_FREE));
}

int32_t AIWeaponOfficer::GetTargetUnitId() const
{
    int32_t id = -1;
    if (m_pTarget)
        m_pTarget->GetUnitId(&id);
    return id;
}

namespace {

// The maximum range an officer works from: a weapon that reports none
// (nothing loaded yet) is taken to reach 2000 m.
float UsableMaxRange(float maxRange)
{
    return (maxRange >= 1.0f) ? maxRange : 2000.0f;
}

} // namespace

// The close range is capped at 55% of the maximum, which also replaces a negative request. With a
// maximum of 10000, a request of 3000 stays, while -1 or 6000 gives 5500.
float AIWeaponOfficer::SetCloseRange(float range)
{
    const float maxRange = UsableMaxRange(m_fMaxRange);
    if (!(m_fMaxRange >= 1.0f))
        LogPrintf("- weapon officer defaulting close range to %.1f\n", 2000.0);
    const float byDefault = 0.55f * maxRange;
    if (range < 0.0f || range > byDefault)
        range = byDefault;
    m_fCloseRange = range;
    return m_fCloseRange;
}

// Not held to the 55% cap of SetCloseRange: with a maximum of 8000, mode 2 gives 4000 and mode 4
// gives 7200. Modes without a case take the full maximum.
void AIWeaponOfficer::SetCloseRangeByMode(int32_t mode)
{
    const float maxRange = UsableMaxRange(m_fMaxRange);
    float share = 1.0f;
    switch (mode) {
    case 1:
        share = 0.33f;
        break;
    case 2:
        share = 0.5f;
        break;
    case 3:
        share = 0.67f;
        break;
    case 4:
    case 5:
        share = 0.9f;
        break;
    default:
        break;
    }
    m_fCloseRange = share * maxRange;
}

// The score falls in a straight line from 1 at no distance to 0 at the check range. With a maximum
// of 10000 and mode 2 the check is 5000, so a target at 2000 scores 0.6. Modes without a case use
// the close range. Without a target or unit, bEngaged is left untouched.
float AIWeaponOfficer::AssessTgt(bool* bEngaged, int32_t rangeMode)
{
    if (!m_pTarget || !m_pUnit)
        return 0.0f;
    const bool trace = (m_uOptions & 1u) != 0;
    if (trace)
        LogPrintf("        AssessTgt\n");
    if (bEngaged)
        *bEngaged = IsEngaged();
    SGeoPosition here;
    if (SObject* body = m_pUnit->GetPhysicsObject())
        here = body->GetGeoPosition(true);
    float range = 0.0f, err = 0.0f;
    m_pTarget->GetSlantRange(&range, &err, here);
    float check = m_fCloseRange;
    switch (rangeMode) {
    case 1:
        check = 0.33f * m_fMaxRange;
        break;
    case 2:
        check = 0.5f * m_fMaxRange;
        break;
    case 3:
        check = 0.67f * m_fMaxRange;
        break;
    case 5:
        check = 0.9f * m_fMaxRange;
        break;
    case 6:
        check = m_fMaxRange;
        break;
    default:
        break;
    }
    if (trace)
        LogPrintf("        CTR %.1f RTCk %.1f MAX %.1f\n", m_fCloseRange, check, m_fMaxRange);
    // Written as a negation so that a range that is not a number also scores 0; the second test
    // keeps the division below away from a zero check.
    if (!(range <= check) || check < 1.0f)
        return 0.0f;
    const float score = 1.0f - range / check;
    if (trace)
        LogPrintf("        ret %.4f\n", score);
    return score;
}

// Load reads these fields in the same order, so both must change together. Timers go out as time
// remaining, not as clock values.
int AIWeaponOfficer::Save(PFile* file)
{
    int n = AIOfficer::Save(file);
    const float ready = m_ReadyTimer.Remaining();
    n += WriteBigEndian32(file, &ready);
    n += WriteBigEndian32(file, &m_fCloseRange);
    n += WriteBigEndian32(file, &m_fMaxRange);
    n += WriteBigEndian32(file, &m_nFireMode);
    n += WriteBigEndian32(file, &m_nFireCount);
    for (uint32_t w : m_auSubclassWords)
        n += WriteBigEndian32(file, w);
    const float report = m_ReportTimer.Remaining();
    n += WriteBigEndian32(file, &report);
    // The target goes by its unit's id; 0 stands for none.
    const int32_t target = (m_pTarget && m_pTarget->GetUnit()) ? m_pTarget->GetUnit()->GetID() : 0;
    n += WriteBigEndian32(file, target);
    return n;
}

int AIWeaponOfficer::Load(PFile* file)
{
    int n = AIOfficer::Load(file);
    float ready = 0.0f, report = 0.0f;
    n += ReadBigEndian(file, &ready);
    n += ReadBigEndian(file, &m_fCloseRange);
    n += ReadBigEndian(file, &m_fMaxRange);
    n += ReadBigEndian(file, &m_nFireMode);
    n += ReadBigEndian(file, &m_nFireCount);
    for (uint32_t& w : m_auSubclassWords)
        n += ReadBigEndian(file, &w);
    n += ReadBigEndian(file, &report);
    int32_t target = 0;
    n += ReadBigEndian(file, &target);
    // One bad value resets all four: both timers become due at once and both ranges become 10000.
    if (!std::isfinite(ready) || !std::isfinite(report) || !std::isfinite(m_fCloseRange)
        || !std::isfinite(m_fMaxRange)) {
        STATE_READ_FAULT(file, "weapon officer: a time or range is not a number");
        ready = report = 0.0f;
        m_fCloseRange = m_fMaxRange = 10000.0f;
    }
    RestoreTimer(m_ReadyTimer, ready);
    RestoreTimer(m_ReportTimer, report);
    // Needs the unit, its AI and its plot already linked; otherwise FindContact returns null and
    // the officer starts without a target.
    m_pTarget = target != 0 ? FindContact(target) : nullptr;
    return n;
}
