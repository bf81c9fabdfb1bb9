// The director's state block: its weapons by system number, the contacts it
// keeps by tracked unit id, the salvo in progress and the solution. A block
// naming what the unit does not have is refused.

#include "systems/SWeaponDirector.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <cmath>
#include <initializer_list>

namespace {

// Contacts go into the block as the id of the unit they track, since a pointer means nothing after
// a reload. Zero stands for no contact, and also for a contact that has no unit.
int32_t TrackedUnitId(const SContact* c)
{
    return (c && c->m_pUnit) ? c->m_pUnit->GetID() : 0;
}

} // namespace

int SWeaponDirector::Store(PFile* file)
{
    return StoreState(file);
}

// Writes the fields in the exact order LoadState reads them, so a change here needs the same
// change there. Lists go out as a count followed by their entries, and n adds up the bytes for the
// closing WriteStateSize.
int SWeaponDirector::StoreState(PFile* file)
{
    int n = SSystem::Store(file);
    n += WriteBigEndian32(file, &m_nDirectorNumber);
    const int32_t count = (int32_t)m_aWeapons.size();
    KV_ASSERT(count == m_nNumWeapons);
    n += WriteBigEndian32(file, &count);
    for (SWeapon* w : m_aWeapons)
        n += WriteBigEndian32(file, (uint32_t)w->GetNumber());
    // The cursor is an index in memory but travels as the weapon's system number, with 0 for none.
    // With weapons 12 and 15 and the cursor at 1, the block holds 15, and LoadState searches for
    // 15 to get the index back.
    const bool cursor = m_nSalvoCursor >= 0 && m_nSalvoCursor < count;
    n += WriteBigEndian32(file, cursor ? (uint32_t)m_aWeapons[(size_t)m_nSalvoCursor]->GetNumber() : 0u);
    n += WriteBigEndian32(file, (uint32_t)m_aQueuedContacts.size());
    for (SContact* c : m_aQueuedContacts)
        n += WriteBigEndian32(file, TrackedUnitId(c));
    n += WriteBigEndian32(file, &m_nSalvoRemaining);
    n += WriteBigEndian32(file, &m_fTimeSinceSalvoShot);
    n += WriteBigEndian32(file, &m_fSalvoInterval);
    n += WriteBigEndian32(file, (uint32_t)(m_bSolutionChanged ? 1 : 0));
    for (const float* f : { &m_fTrackingTime, &m_fSolutionTime, &m_fElevationError, &m_fBearingError,
             &m_fTgtBearing, &m_fTgtRange, &m_fTgtHeight, &m_fTgtCourse, &m_fTgtSpeed })
        n += WriteBigEndian32(file, f);
    n += WriteBigEndian32(file, TrackedUnitId(m_pTgtContact));
    return WriteStateSize(file, n);
}

int SWeaponDirector::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        // The inner braces end this scope before RefuseLoaded runs, so the scope looked up there
        // is one a caller opened and not this one. The error text has to be logged while the scope
        // still exists.
        UStateReadScope scope(file);
        n = LoadState(file);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Director block refused: %s\n", scope.GetError());
        }
    }
    if (!failed)
        return n;
    return RefuseLoaded(file, "damaged director block");
}

// Empties the director after a failed LoadState, which may have stopped with some weapons and
// contacts already added. The fault is then raised again in the enclosing scope, if there is one,
// so that the load around this block fails too.
int SWeaponDirector::RefuseLoaded(PFile* file, const char* reason)
{
    // A refused block leaves a director with no weapons and no target.
    for (SWeapon* w : std::vector<SWeapon*>(m_aWeapons))
        RemoveWeapon(w);
    m_nSalvoCursor = -1;
    m_nSalvoRemaining = 0;
    m_pTgtContact = nullptr;
    m_aQueuedContacts.clear();
    if (UStateReadScope::Find(file))
        STATE_READ_FAULT(file, reason);
    return -1;
}

int SWeaponDirector::LoadState(PFile* file)
{
    int n = SSystem::Load(file);
    int32_t count = 0;
    n += ReadBigEndian(file, &m_nDirectorNumber);
    n += ReadBigEndian(file, &count);
    // Each weapon takes four bytes, so the count is tested against the bytes left before the loop
    // trusts it. With 10 bytes left, two weapons pass and three are refused. Dividing the bytes
    // avoids the overflow that multiplying a huge count could cause.
    if (count < 0 || (uint32_t)count > StateBytesLeft(file) / 4) {
        STATE_READ_FAULT(file, "more weapons than the block holds");
        return n;
    }
    // Loops over a copy because RemoveWeapon takes entries out of m_aWeapons, which would upset a
    // loop over the list itself.
    for (SWeapon* w : std::vector<SWeapon*>(m_aWeapons))
        RemoveWeapon(w);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t number = 0;
        n += ReadBigEndian(file, &number);
        // The range test comes before the cast to 16 bits: 65537 would otherwise be cut to 1 and
        // find some other system.
        SSystem* s = (m_pUnit && number <= 0xFFFF) ? m_pUnit->FindSystem((uint16_t)number) : nullptr;
        if (!s || s->GetCategory() != SYSTEM_CAT_WEAPON) {
            STATE_READ_FAULT(file, "weapon that the unit does not have");
            return n;
        }
        // The cast is unchecked and relies on the category test just above.
        AddWeapon(static_cast<SWeapon*>(s));
    }
    uint32_t cursor = 0;
    n += ReadBigEndian(file, &cursor);
    m_nSalvoCursor = -1;
    if (cursor) {
        for (size_t i = 0; i < m_aWeapons.size(); ++i)
            if (m_aWeapons[i]->GetNumber() == cursor)
                m_nSalvoCursor = (int32_t)i;
        if (m_nSalvoCursor < 0) {
            STATE_READ_FAULT(file, "salvo cursor on a weapon the director does not have");
            return n;
        }
    }
    uint32_t queued = 0;
    n += ReadBigEndian(file, &queued);
    if (queued > StateBytesLeft(file) / 4) {
        STATE_READ_FAULT(file, "more queued contacts than the block holds");
        return n;
    }
    // The plot serves both the queue and the target below. Without a unit it is null, and then a
    // block that names a contact is refused.
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    m_aQueuedContacts.clear();
    for (uint32_t i = 0; i < queued; ++i) {
        int32_t id = 0;
        n += ReadBigEndian(file, &id);
        // A queue entry must name a contact, so id 0 is refused here, whereas for the target below
        // it means none.
        SContact* c = (plot && id) ? plot->FindContactByUnitId(id, 0) : nullptr;
        if (!c) {
            STATE_READ_FAULT(file, "queued contact that the plot does not hold");
            return n;
        }
        AddQueuedContact(c);
    }
    uint32_t changed = 0;
    n += ReadBigEndian(file, &m_nSalvoRemaining);
    n += ReadBigEndian(file, &m_fTimeSinceSalvoShot);
    n += ReadBigEndian(file, &m_fSalvoInterval);
    n += ReadBigEndian(file, &changed);
    for (float* f : { &m_fTrackingTime, &m_fSolutionTime, &m_fElevationError, &m_fBearingError,
             &m_fTgtBearing, &m_fTgtRange, &m_fTgtHeight, &m_fTgtCourse, &m_fTgtSpeed })
        n += ReadBigEndian(file, f);
    int32_t target = 0;
    n += ReadBigEndian(file, &target);
    // A short or damaged read shows up here, before the figures are judged and before the target
    // is looked up.
    if (StateReadFailed(file))
        return n;
    // Any 32 bits can be read as a float, so infinities and NaN are turned away here. A NaN would
    // spread through each sum it entered and make ordinary comparisons false.
    for (float f :
        { m_fTimeSinceSalvoShot, m_fSalvoInterval, m_fTrackingTime, m_fSolutionTime, m_fElevationError,
            m_fBearingError, m_fTgtBearing, m_fTgtRange, m_fTgtHeight, m_fTgtCourse, m_fTgtSpeed })
        if (!std::isfinite(f)) {
            STATE_READ_FAULT(file, "director figures that are not numbers");
            return n;
        }
    m_bSolutionChanged = changed != 0;
    // Cleared first, so a block without a target does not leave the director on its old one.
    m_pTgtContact = nullptr;
    if (target) {
        m_pTgtContact = plot ? plot->FindContactByUnitId(target, 0) : nullptr;
        if (!m_pTgtContact) {
            STATE_READ_FAULT(file, "target that the plot does not hold");
            return n;
        }
    }
    return STATE_READ_SIZE(file, n);
}
