/*
 * Keeps a linked list of contacts together with two lookup tables over it, one by unit and one by
 * unit id. A report enters through GetReport, which finds or makes the contact and its record; the
 * caller fills the record and ProcessReport merges it into the contact and sends the events.
 * Update ages the contacts first and then files reports for the owner's own side. The plot owns
 * its contacts, and list and tables have to change together, so a contact comes in through
 * AddContact and leaves through DropContact followed by a delete. The line of fire search reads
 * the same list.
 */
#include "world/SPlot.h"

#include "engine/TChain.h"
#include "systems/SIntercept.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

const uint32_t c_uPlotType = 54;

} // namespace

// Grows in a straight line to 1 at 1800 seconds and stays there: 900 seconds give 0.5, or 0.4 when
// fFirstMax is 0.4.
float PlotGrowthFirst(float seconds, const SPlotGrowthLimits* limits)
{
    const float grown = std::fmin(1.0f, seconds / 1800.0f);
    return limits != nullptr ? std::fmin(grown, limits->fFirstMax) : grown;
}

float PlotGrowthSecond(float seconds, const SPlotGrowthLimits* limits)
{
    // Three times as fast as the first factor: 150 seconds give 0.25 here.
    const float grown = std::fmin(1.0f, seconds / 600.0f);
    return limits != nullptr ? std::fmin(grown, limits->fSecondMax) : grown;
}

// A null unit, or one without a physics object, counts as not submerged, so callers can pass
// GetUnit() without testing it.
bool IsSubmergedSubmarine(SUnit* unit)
{
    return unit && unit->GetCategory() == UNIT_CAT_SUBMARINE && unit->GetPhysicsObject()
        && unit->GetPhysicsObject()->IsSubmerged();
}

SPlot::SPlot()
    : SSystem()
{
    m_uCategory = SYSTEM_CAT_PLOT;
    m_uType = c_uPlotType;
}

SPlot::SPlot(SUnit* unit)
    : SSystem(SYSTEM_CAT_PLOT, c_uPlotType, unit)
{
}

// Of the plot's own members only the age limit is copied. The list, both tables, the owner group
// and the contact counter start at their defaults, so the two plots do not share contacts that
// both would delete.
SPlot::SPlot(const SPlot& source, SUnit* unit)
    : SSystem(source, unit)
    , m_fAgeLimit(source.m_fAgeLimit)
{
}

SPlot::~SPlot()
{
    m_pLastContact = nullptr;
    // The head moves on before each delete, so the next pointer is never read from a freed
    // contact. No lost events are sent here.
    while (m_pFirstContact) {
        SContact* c = m_pFirstContact;
        m_pFirstContact = c->m_pNext;
        delete c;
    }
}

bool SPlot::Reset()
{
    // One update a minute, the first one at once.
    SetUpdateRate(1.0f / 60.0f);
    // Moving the last update back by one whole interval is what makes the first update due now.
    m_dLastUpdate = Now() - m_fUpdateInterval;
    return true;
}

bool SPlot::IsOwnerSubmerged() const
{
    return IsSubmergedSubmarine(GetUnit());
}

// ---- Contacts ------------------------------------------------------------------

SContact* SPlot::FindContactForUnit(SUnit* unit) const
{
    // Contacts without a unit are in neither table, so a null unit needs a walk; the first such
    // contact in list order is the answer.
    if (!unit) {
        for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
            if (!c->m_pUnit)
                return c;
        return nullptr;
    }
    return m_contactsByUnit.Find(unit);
}

SContact* SPlot::FindContactByUnitId(int32_t id, int minLevel) const
{
    SContact* c = nullptr;
    if (id == -1) {
        // The contacts without unit answer to -1, as do units never numbered.
        for (c = m_pFirstContact; c && c->m_pUnit && c->m_pUnit->GetID() != -1; c = c->m_pNext) { }
    } else {
        c = m_contactsByUnitId.Find(id);
    }
    if (!c)
        return nullptr;
    // The returned level says how well the unit's identity is known. A contact known less well
    // than minLevel counts as not found; the id itself is not used.
    int32_t cid = 0;
    return c->GetUnitId(&cid) >= minLevel ? c : nullptr;
}

// Emplace leaves an existing entry alone, so the earlier of two contacts on one unit keeps the
// key, provided contacts are indexed in list order. AddContact (at the end) and
// RebuildContactIndex (from the head) both keep to that order.
void SPlot::IndexContact(SContact* contact)
{
    if (contact && contact->m_pUnit) {
        m_contactsByUnitId.Emplace(contact->m_pUnit->GetID(), contact);
        m_contactsByUnit.Emplace(contact->m_pUnit, contact);
    }
}

// Must run while the contact is still linked and its unit can still be read. The entry belongs to
// the first contact with that key, so a successor can only come later in the list. With A and B
// both on unit 7, removing A files B in its place, while removing B leaves A's entry as it is.
void SPlot::UnindexContact(SContact* contact)
{
    if (!contact || !contact->m_pUnit)
        return;
    const SUnit* unit = contact->m_pUnit;
    if (m_contactsByUnit.Find(unit) == contact) {
        m_contactsByUnit.Erase(unit);
        for (SContact* c = contact->m_pNext; c; c = c->m_pNext)
            if (c->m_pUnit == unit) {
                m_contactsByUnit.Emplace(unit, c);
                break;
            }
    }
    // The id table gets its own pass, because two different units could carry the same id, such as
    // -1, and the successor by id need not be the successor by unit.
    const int32_t id = contact->m_pUnit->GetID();
    if (m_contactsByUnitId.Find(id) != contact)
        return;
    m_contactsByUnitId.Erase(id);
    for (SContact* c = contact->m_pNext; c; c = c->m_pNext)
        if (c->m_pUnit && c->m_pUnit->GetID() == id) {
            m_contactsByUnitId.Emplace(id, c);
            return;
        }
}

void SPlot::RebuildContactIndex()
{
    m_contactsByUnitId.Clear();
    m_contactsByUnit.Clear();
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
        IndexContact(c);
}

// The contact may come from another plot, so units are compared by id and not only the contacts by
// address. A contact without a unit matches nothing but itself.
SContact* SPlot::FindMatchingContact(SContact* contact) const
{
    if (!contact)
        return nullptr;
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext) {
        if (c == contact)
            return c;
        if (c->m_pUnit && contact->m_pUnit && c->m_pUnit->GetID() == contact->m_pUnit->GetID())
            return c;
    }
    return nullptr;
}

// Does not look for an existing contact on the unit; callers search first. A null unit is allowed
// and gives a contact that stays out of the tables.
SContact* SPlot::AddContact(SUnit* unit)
{
    SContact* c = new SContact(this, unit);
    ++m_nNextContactNumber;
    // The last contact, as the plot left it, saves the walk to the end.
    if (m_pFirstContact && m_pLastContact && !m_pLastContact->m_pNext) {
        c->m_pNext = nullptr;
        m_pLastContact->m_pNext = c;
    } else {
        // Taken when the list is empty or its end is not known, as after DropContact has removed
        // the last contact.
        ChainAppend(&m_pFirstContact, &SContact::m_pNext, c);
    }
    m_pLastContact = c;
    IndexContact(c);
    return c;
}

void SPlot::DropContact(SContact* contact)
{
    // The weapons and directors that aim at it hear of it through their
    // units' own event handling, the AI through its messages.
    if (IsOwnerSubmerged()) {
        // A submerged owner keeps the news on board: only its own AI and event handling are told,
        // even if the plot also has an owner group.
        GetUnit()->SendToAI(this, EVENT_CONTACT_LOST, (intptr_t)contact);
        GetUnit()->HandleEvent(this, EVENT_CONTACT_LOST, (intptr_t)contact);
    } else if (m_pOwnerGroup) {
        m_pOwnerGroup->SendEventToUnits(this, EVENT_CONTACT_LOST, (intptr_t)contact);
        m_pOwnerGroup->SendToUnits(this, EVENT_CONTACT_LOST, (intptr_t)contact);
    } else if (GetAlignment() != -1 && g_pWorld) {
        // With no submerged owner, no group and an alignment of -1, only the top handler below
        // hears of the loss.
        g_pWorld->SendEventToAlignment(GetAlignment(), this, EVENT_CONTACT_LOST, (intptr_t)contact);
        g_pWorld->SendToAlignment(GetAlignment(), this, EVENT_CONTACT_LOST, (intptr_t)contact);
    }
    SWorld::SendToTopHandler(this, EVENT_CONTACT_LOST, (intptr_t)contact);
    // The events above go out while the contact is still listed and indexed, so a handler can
    // still find it. Unindexing comes before unlinking because it searches onward from the
    // contact's next pointer.
    UnindexContact(contact);
    if (contact == m_pLastContact)
        m_pLastContact = nullptr;
    ChainUnlink(&m_pFirstContact, &SContact::m_pNext, contact);
}

// Removes one contact at most. A null unit removes the first contact that has no unit.
void SPlot::RemoveContactForUnit(SUnit* unit)
{
    if (SContact* c = FindContactForUnit(unit)) {
        DropContact(c);
        delete c;
    }
}

void SPlot::UpdateLocal()
{
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
        c->UpdateLocal();
}

// ---- Friendly and hostile lists ------------------------------------------------

int32_t SPlot::GetListAlignment() const
{
    if (GetUnit())
        return GetUnit()->GetFriendlyAlignment();
    if (m_pOwnerGroup)
        return m_pOwnerGroup->GetFriendlyAlignment();
    return GetAlignment();
}

// The search begins with start itself, so callers that want the next match pass previous->m_pNext.
// Without bByAlignment it returns contacts whose alignment is not known, destroyed ones included,
// and bFriendly has no effect.
SContact* SPlot::FindContactFrom(SContact* start, bool bByAlignment, bool bFriendly) const
{
    const int32_t own = GetListAlignment();
    for (SContact* c = start; c; c = c->m_pNext) {
        if (!bByAlignment) {
            if (!(c->m_uFlags & CONTACT_ALIGNMENT_KNOWN))
                return c;
            continue;
        }
        if (c->m_uFlags & CONTACT_DESTROYED)
            continue;
        if (!(c->m_uFlags & CONTACT_ALIGNMENT_KNOWN))
            continue;
        const int32_t theirs = c->m_pUnit ? c->m_pUnit->GetAlignment() : -1;
        if (own == -1 || theirs == -1)
            continue;
        // Alignment 0 is hostile to nobody: own 1 against 2 is hostile, 1 against 0 is neither,
        // and 0 against 0 is friendly.
        if (bFriendly ? theirs == own : (own != 0 && theirs != 0 && theirs != own))
            return c;
    }
    return nullptr;
}

SContact* SPlot::GetFirstFriendlyContact() const
{
    return FindContactFrom(m_pFirstContact, true, true);
}

// The previous contact must still be in the list, so a caller that drops contacts on the way has
// to fetch the next one first.
SContact* SPlot::GetNextFriendlyContact(SContact* previous) const
{
    return previous ? FindContactFrom(previous->m_pNext, true, true) : nullptr;
}

SContact* SPlot::GetFirstHostileContact() const
{
    return FindContactFrom(m_pFirstContact, true, false);
}

SContact* SPlot::GetNextHostileContact(SContact* previous) const
{
    return previous ? FindContactFrom(previous->m_pNext, true, false) : nullptr;
}

// ---- Reports -----------------------------------------------------------------------

SContactReport* SPlot::GetReport(int32_t targetId, int32_t observerId, int32_t sensorType)
{
    // A minimum level of 0 asks for the contact however little is known of its identity.
    SContact* c = FindContactByUnitId(targetId, 0);
    if (!c) {
        SUnit* unit = g_pWorld ? g_pWorld->FindUnit(targetId) : nullptr;
        if (!unit)
            return nullptr;
        // Nothing is announced yet. ProcessReport does that later, when it sees that the contact
        // was never updated.
        c = AddContact(unit);
    }
    // There is one record for each pair of observer and sensor type, so filing again reuses the
    // old record and the list of reports does not grow.
    SContactReport* r = c->FindReport(observerId, sensorType);
    if (!r) {
        r = new SContactReport(c, sensorType);
        r->m_nObserverId = observerId;
        c->AppendReport(r);
    }
    return r;
}

void SPlot::NotifyNewContact(SContact* contact)
{
    if (IsOwnerSubmerged())
        GetUnit()->SendToAI(this, EVENT_CONTACT_NEW, (intptr_t)contact);
    else if (m_pOwnerGroup)
        m_pOwnerGroup->SendEventToUnits(this, EVENT_CONTACT_NEW, (intptr_t)contact);
    else if (GetAlignment() != -1 && g_pWorld)
        g_pWorld->SendEventToAlignment(GetAlignment(), this, EVENT_CONTACT_NEW, (intptr_t)contact);
    SWorld::SendToTopHandler(this, EVENT_CONTACT_NEW, (intptr_t)contact);
}

// The old bits must be masked with CONTACT_NOTICED and taken before the merge. A newly set visual
// bit also makes the bits differ, so a sighted event follows a changed event.
void SPlot::NotifyChanged(SContact* contact, uint32_t oldBits, bool bJustMade)
{
    const uint32_t bits = contact->m_uFlags & CONTACT_NOTICED;
    if (bits != oldBits)
        SWorld::SendToTopHandler(this, EVENT_CONTACT_CHANGED, (intptr_t)contact);
    // The first time anyone saw it with their own eyes.
    if ((bits & CONTACT_VISUAL) && !(oldBits & CONTACT_VISUAL) && bJustMade)
        SWorld::SendToTopHandler(this, EVENT_CONTACT_SIGHTED, (intptr_t)contact);
}

void SPlot::ProcessReport(SContactReport* report)
{
    if (!report)
        return;
    if (report->m_fTrackingTime == 0.0f)
        report->m_fTrackingTime = 0.1f;
    SContact* c = report->m_pContact;
    // A last update of zero marks a contact that nothing was merged into yet. This and the old
    // bits have to be read before the merge, which works on the same contact.
    const bool isNew = c->m_fLastUpdate == 0.0f;
    const uint32_t oldBits = c->m_uFlags & CONTACT_NOTICED;
    // Cleared first, so that a flag found set after the merge and the estimate speaks for this
    // report alone. Without a fresh range or bearing the fix is left as it was.
    c->m_bRangeFresh = c->m_bBearingFresh = false;
    c->MergeReport(report);
    c->UpdateEstimate();
    if (c->m_bRangeFresh || c->m_bBearingFresh)
        c->UpdateFix();
    if (isNew) {
        if (SUnit* observer = g_pWorld ? g_pWorld->FindUnit(report->m_nObserverId) : nullptr)
            observer->SendToAI(this, EVENT_CONTACT_DETECTED, (intptr_t)c);
        NotifyNewContact(c);
    } else {
        // A report made less than a millisecond of world time ago counts as just made: created and
        // processed at 100.0 it does, processed again at 160.0 it does not.
        NotifyChanged(c, oldBits, Now() - report->m_fCreated < 0.001f);
    }
}

SContact* SPlot::AddSharedReport(int32_t targetId, int32_t reporterId)
{
    SContactReport* r = GetReport(targetId, reporterId, c_uPlotType);
    if (!r)
        return nullptr;
    r->SetDetected(0);
    r->m_fStrength = 1.0f;
    // The position is taken from the target's physics object and not measured, hence full strength
    // and no errors.
    r->m_fRangeError = r->m_fBearingError = r->m_fHeightError = 0.0f;
    if (SObject* body = r->m_pContact->m_pUnit->GetPhysicsObject())
        body->GetGeoPosition(r->m_targetPos, true);
    SUnit* reporter = g_pWorld ? g_pWorld->FindUnit(reporterId) : nullptr;
    if (reporter && reporter->GetPhysicsObject())
        reporter->GetPhysicsObject()->GetGeoPosition(r->m_observerPos, true);
    r->m_nObserverId = reporterId;
    r->m_nObserverSystem = 0;
    ProcessReport(r);
    return r->m_pContact;
}

void SPlot::ReportFriendlyUnit(SUnit* unit)
{
    if (!unit)
        return;
    SContactReport* r = nullptr;
    // Looks the contact up by the unit itself; GetReport, which goes by id and can make a contact,
    // is only needed when that finds nothing.
    if (SContact* c = FindContactForUnit(unit)) {
        r = c->FindReport(unit->GetID(), c_uPlotType);
        if (!r) {
            r = new SContactReport(c, c_uPlotType);
            r->m_nObserverId = unit->GetID();
            c->AppendReport(r);
        }
    } else {
        r = GetReport(unit->GetID(), unit->GetID(), c_uPlotType);
    }
    if (!r)
        return;
    r->SetDetected(CONTACT_IDENTITY_BITS | CONTACT_MEASURED);
    r->m_fStrength = 1.0f;
    r->m_fRangeError = r->m_fBearingError = r->m_fHeightError = 0.0f;
    if (SObject* body = unit->GetPhysicsObject()) {
        body->GetGeoPosition(r->m_targetPos, true);
        // The unit is its own observer, so both ends of the report are the same place.
        r->m_observerPos = r->m_targetPos;
    }
    r->m_nObserverSystem = 0;
    ProcessReport(r);
}

// The other contact keeps its reports; they are copied here. Contacts without a unit all merge
// into this plot's first contact without one.
SContact* SPlot::MergeContact(SContact* other, bool bNotify)
{
    if (!other)
        return nullptr;
    SContact* c = FindContactForUnit(other->m_pUnit);
    const bool isNew = !c;
    if (!c)
        c = AddContact(other->m_pUnit);
    const uint32_t oldBits = c->m_uFlags & CONTACT_NOTICED;
    for (SContactReport* o = other->m_pFirstReport; o; o = o->m_pNext) {
        if (SContactReport* r = c->FindReport(o->m_nObserverId, o->m_nSensorType)) {
            r->AssignData(*o);
        } else {
            r = new SContactReport(*o);
            // The copied report must point to the contact it now belongs to, since ProcessReport
            // reaches the contact through it.
            r->m_pContact = c;
            c->AppendReport(r);
        }
    }
    c->m_bRangeFresh = c->m_bBearingFresh = false;
    c->MergeContact(other);
    c->UpdateEstimate();
    if (c->m_bRangeFresh || c->m_bBearingFresh)
        c->UpdateFix();
    if (bNotify) {
        if (isNew)
            NotifyNewContact(c);
        else
            NotifyChanged(c, oldBits, true);
    }
    return c;
}

void SPlot::MergePlot(SPlot* other, bool bNotify)
{
    if (!other || other == this)
        return;
    for (SContact* c = other->m_pFirstContact; c; c = c->m_pNext)
        MergeContact(c, bNotify);
}

// ---- Line of fire ----------------------------------------------------------------------

ContactAimNode* SPlot::FindContactsInLineOfFire(float tolerance, const SGeoPosition& gun, float bearing,
    float elevation, float projectileSpeed, bool bBallistic, SUnit* excluded)
{
    const float twoPi = 6.28318531f;
    // Brings the bearing into the range from 0 to a full turn: -0.5 becomes about 5.78.
    bearing = std::fmod(bearing, twoPi);
    if (bearing < 0.0f)
        bearing += twoPi;
    RVector3 gunLocal;
    gun.GetLocal(gunLocal);
    // A ballistic shot is over when its own path ends, so intercepts later than that flight time
    // plus 0.1 seconds do not count. A straight shot has no such limit.
    const float limit = bBallistic ? TraceTrajectory(gunLocal, bearing, elevation, projectileSpeed) + 0.1f
                                   : std::numeric_limits<float>::infinity();
    ContactAimNode* head = nullptr;
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext) {
        SUnit* u = c->m_pUnit;
        if (!u || u == excluded || u->GetCategory() == UNIT_CAT_ORDNANCE)
            continue;
        float speed, speedErr, course, courseErr, range, rangeErr;
        int level = c->GetSpeed(&speed, &speedErr);
        // The weakest of speed, course and range decides. At level 0 one of them is unknown and no
        // intercept can be worked out.
        level = std::min(level, c->GetCourse(&course, &courseErr));
        level = std::min(level, c->GetRange(&range, &rangeErr, gun));
        if (level == 0)
            continue;
        float b = 0.0f, e = 0.0f, t = 0.0f;
        bool solved;
        if (!bBallistic) {
            SGeoPosition estimate;
            if (c->GetPositionEstimate(&estimate, nullptr) == 0)
                continue;
            RVector3 at;
            estimate.GetLocal(at);
            RVector3 v;
            MakeHeadingVector(v, course);
            solved
                = SolveInterceptCourse(at - gunLocal, v * speed, range, speed, projectileSpeed, &b, &e, &t);
        } else {
            float height, magnitude, brg, brgErr;
            c->GetHeight(&height, &magnitude);
            // Aim a third of the way up a hull.
            SObject* body = u->GetPhysicsObject();
            if ((u->GetCategory() == UNIT_CAT_SHIP || u->GetCategory() == UNIT_CAT_SUBMARINE) && body)
                height += 0.33f * body->GetBounds()[4];
            c->GetBearing(&brg, &brgErr, gun);
            // The height is passed relative to the gun: a target at 10 seen from a gun at 4 gives
            // 6.
            solved = SolveBallisticIntercept(range, height - (float)gun.GetHeight(), brg, course, speed,
                         projectileSpeed, &b, &e, &t)
                && t <= limit;
        }
        // Plain differences of the angles, as the gunners compare them.
        if (solved && std::fabs(e - elevation) < tolerance && std::fabs(b - bearing) < tolerance)
            head = InsertSortedByKey(head, new ContactAimNode { c, t, nullptr });
    }
    return head;
}

// ---- Periodic update -----------------------------------------------------------------

void SPlot::AgeContacts()
{
    SContact* c = m_pFirstContact;
    while (c) {
        // Taken now, because the contact may be deleted below.
        SContact* next = c->m_pNext;
        c->AgeReports();
        // Tested after AgeReports, which may have taken the last report. With a limit of 1800, a
        // contact without reports that was last updated at 1000 goes once the time is past 2800.
        if (!c->m_pFirstReport && Now() - c->m_fLastUpdate > m_fAgeLimit) {
            DropContact(c);
            delete c;
        } else {
            c->Decay();
        }
        c = next;
    }
}

void SPlot::Update(float)
{
    m_dLastUpdate = Now();
    AgeContacts();
    // Own forces are known for what they are, except that a submarine under
    // water neither hears of its friends nor tells them where it is.
    SUnit* owner = GetUnit();
    if (!IsSubmergedSubmarine(owner) && g_pWorld)
        for (SUnit* u = g_pWorld->GetAlignmentUnit(GetAlignment(), 0); u; u = u->GetAlignSibling())
            if (u != owner && !IsSubmergedSubmarine(u))
                ReportFriendlyUnit(u);
    // The owner is filed even under water, when the loop over its friends is skipped.
    if (owner)
        ReportFriendlyUnit(owner);
}
