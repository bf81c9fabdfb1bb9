/*
 * Answers questions about what a plot knows of one unit: where it is, how it moves, what it is,
 * and how far each answer can be trusted. Position queries first try to replace the estimate with
 * the unit's true position, which works while the contact is current; otherwise they use the
 * stored estimate as it stands. Values are written even when nothing is known, so callers must go
 * by the returned level from 0 to 3. Several getters change the contact as they run, by refreshing
 * it or dropping stale course and speed flags. Projected queries and dead reckoning carry a
 * position forward along course and speed, and the sorted list functions at the end work
 * independently of the contact.
 */
#include "world/SContact.h"

#include "engine/TChain.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

// The contact takes the plot's next number without advancing the counter. The last update time
// stays 0 until something refreshes the contact, so until then its age equals the world time.
SContact::SContact(SPlot* plot, SUnit* unit)
    : m_pPlot(plot)
    , m_pUnit(unit)
    , m_nNumber(plot ? plot->m_nNextContactNumber : 0)
    , m_fCreated(Now())
    , m_fLastFixTime(Now())
    , m_fLastEstimateTime(Now())
{
}

SContact::~SContact()
{
    while (m_pFirstReport) {
        SContactReport* r = m_pFirstReport;
        // The head moves on before the delete, because the link lives inside the report being
        // freed.
        m_pFirstReport = r->m_pNext;
        delete r;
    }
}

SContactReport* SContact::FindReport(int32_t observerId, int32_t sensorType) const
{
    for (SContactReport* r = m_pFirstReport; r; r = r->m_pNext)
        if (r->m_nObserverId == observerId && r->m_nSensorType == sensorType)
            return r;
    return nullptr;
}

// The contact owns the report from here on: the destructor deletes the whole chain, so the report
// must come from new and must not sit in another chain.
void SContact::AppendReport(SContactReport* report)
{
    ChainAppend(&m_pFirstReport, &SContactReport::m_pNext, report);
}

void SContact::UpdateLocal()
{
    m_estimate.UpdateLocal();
    m_lastFix.UpdateLocal();
    // The vertex array is null until an area has been shaped. Once it exists all sixteen positions
    // are moved, whatever the number in use.
    if (m_aArea)
        for (int i = 0; i < 16; ++i)
            m_aArea[i].UpdateLocal();
    for (SContactReport* r = m_pFirstReport; r; r = r->m_pNext) {
        r->m_observerPos.UpdateLocal();
        r->m_targetPos.UpdateLocal();
    }
}

// ---- Knowledge levels and errors ---------------------------------------------

int SContact::ConfidenceToLevel(float c)
{
    // Each limit belongs to the level above it: 0.33 gives level 1, while 0.34 gives level 2.
    if (c < 0.01f)
        return 0;
    if (c < 0.34f)
        return 1;
    if (c < 0.67f)
        return 2;
    return 3;
}

int32_t SContact::OwnerAlignment() const
{
    return m_pPlot ? m_pPlot->GetAlignment() : -1;
}

int SContact::GetQualityLevel(bool bDerived, float confidence) const
{
    // The track length runs from creation to the last update, not to the present, so a contact
    // that is no longer updated keeps the level its track earned.
    const float track = m_fLastUpdate - m_fCreated;
    int level = track < 180.0f ? 0 : (track < 360.0f ? 1 : (track < 600.0f ? 2 : 3));
    // Each step is clamped before the next, so the order matters. A 400 s track starts at 2, a
    // direct measurement lifts it to 3, and a confidence of 0.4 lowers it to 2. With a 700 s track
    // the lift is lost at the cap, and the same low confidence still ends at 2.
    if (!bDerived)
        level = std::min(level + 1, 3);
    if (confidence < 0.5f)
        level = std::max(level - 1, 0);
    if (m_pUnit && m_pUnit->GetAlignment() == OwnerAlignment())
        level = std::min(level + 1, 3);
    return level;
}

float SContact::GetAge() const
{
    return Now() - m_fLastUpdate;
}

namespace {

// How long a detection counts as recent: 10 s, or one slow task when a step
// at high compression is longer than that.
bool IsRecent(float when)
{
    float window = 10.0f;
    if (g_pWorld && g_pWorld->GetSlowUpdateInterval() > window)
        window = g_pWorld->GetSlowUpdateInterval();
    return Now() - when < window;
}

// The heading a unit really steers: along its velocity when it makes way,
// else along its bow.
float TrueHeading(SObject* body)
{
    // At a crawl the velocity's direction says little about where the unit points, so the bow
    // decides.
    if (body->GetGroundSpeed() > 1.0f)
        return GetVectorHeading(body->GetVelocity(false));
    return body->GetHeading(false);
}

} // namespace

bool SContact::IsVisualContact() const
{
    return (m_uFlags & CONTACT_VISUAL) && IsRecent(m_fLastVisual);
}

bool SContact::IsRadarContact() const
{
    return (m_uFlags & (CONTACT_RADAR_22 | CONTACT_RADAR_23)) && IsRecent(m_fLastRadar);
}

bool SContact::HasRecentRadar22Report() const
{
    return (m_uFlags & CONTACT_RADAR_22) && IsRecent(m_fLastRadar);
}

bool SContact::HasRecentRadar23Report() const
{
    return (m_uFlags & CONTACT_RADAR_23) && IsRecent(m_fLastRadar);
}

// Visual or radar contact is enough for a unit of any side. Without it, a unit of the owner's side
// still counts as current unless the owner is a submerged submarine. A plot with no owning unit
// passes that last test.
bool SContact::IsCurrent() const
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return false;
    if (IsVisualContact() || IsRadarContact())
        return true;
    if (m_pUnit->GetAlignment() != OwnerAlignment())
        return false;
    SUnit* owner = m_pPlot ? m_pPlot->GetUnit() : nullptr;
    const bool ownerSubmerged = owner && owner->GetCategory() == UNIT_CAT_SUBMARINE
        && owner->GetPhysicsObject() && owner->GetPhysicsObject()->IsSubmerged();
    return !ownerSubmerged;
}

bool SContact::RefreshFromTruth()
{
    if (!IsCurrent())
        return false;
    m_pUnit->GetPhysicsObject()->GetGeoPosition(m_estimate, true);
    m_fLastUpdate = Now();
    // The estimate now lies at the true position, so an offset left from earlier dead reckoning
    // would push projected queries off it. Errors and confidences are left as they were.
    m_vDisplacement.Clear();
    return true;
}

void SContact::RefreshCourseAndSpeed()
{
    if (!IsCurrent())
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    body->GetVelocity(true);
    m_fCourse = TrueHeading(body);
    m_fSpeed = body->GetSpeed();
}

// Clears the course flag after 60 s without an update, so call it before testing that flag. The
// error grows by the unit's largest yaw rate: 0.1 rad with 0.01 rad/s over 30 s gives 0.4, and the
// cap is 45 degrees.
float SContact::GetCourseError()
{
    const float now = Now();
    if (now - m_fLastUpdate > 60.0f)
        m_uFlags &= ~CONTACT_COURSE;
    float e = m_fCourseError;
    if (m_pUnit)
        e += m_pUnit->m_fMaxYawRate * (now - m_fLastEstimateTime);
    return std::min(e, 0.785398f);
}

float SContact::GetSpeedError()
{
    const float now = Now();
    if (now - m_fLastUpdate > 60.0f)
        m_uFlags &= ~CONTACT_SPEED;
    float e = m_fSpeedError;
    if (m_pUnit) {
        // An error of 2 with an acceleration of 0.5 grows to 12 after 40 s. The cap at the unit's
        // top speed applies only when there is a unit.
        e += 0.5f * m_pUnit->m_fAcceleration * (now - m_fLastEstimateTime);
        e = std::min(e, m_pUnit->m_fMaxSpeed);
    }
    return e;
}

// ---- Queries ------------------------------------------------------------------------

int SContact::GetRangeAndBearing(
    float* range, float* rangeErr, float* bearing, float* bearingErr, const SGeoPosition& reference)
{
    RefreshFromTruth();
    double r = 0.0, b = 0.0;
    reference.GetRangeAndBearing2D(m_estimate, &r, &b);
    *range = (float)r;
    *bearing = (float)b;
    if (rangeErr)
        *rangeErr = m_fRangeError;
    if (bearingErr)
        *bearingErr = m_fBearingError;
    // The range flag alone decides whether the pair counts as known, but the level follows the
    // weaker of the two confidences.
    if (!(m_uFlags & CONTACT_RANGE))
        return 0;
    return GetQualityLevel(false, std::min(m_fRangeConfidence, m_fBearingConfidence));
}

int SContact::GetRange(float* range, float* err, const SGeoPosition& reference)
{
    RefreshFromTruth();
    *range = (float)reference.GetDistance2D(m_estimate);
    if (err)
        *err = m_fRangeError;
    return (m_uFlags & CONTACT_RANGE) ? GetQualityLevel(false, m_fRangeConfidence) : 0;
}

int SContact::GetBearing(float* bearing, float* err, const SGeoPosition& reference)
{
    RefreshFromTruth();
    *bearing = (float)reference.GetBearing(m_estimate);
    if (err)
        *err = m_fBearingError;
    return (m_uFlags & CONTACT_BEARING) ? GetQualityLevel(false, m_fBearingConfidence) : 0;
}

int SContact::GetCourse(float* course, float* err)
{
    RefreshCourseAndSpeed();
    *course = m_fCourse;
    // Must run before the flag is read below, since it may clear the flag.
    const float e = GetCourseError();
    if (err)
        *err = e;
    return (m_uFlags & CONTACT_COURSE) ? GetQualityLevel(true, m_fCourseConfidence) : 0;
}

int SContact::GetSpeed(float* speed, float* err)
{
    RefreshCourseAndSpeed();
    *speed = m_fSpeed;
    const float e = GetSpeedError();
    if (err)
        *err = e;
    return (m_uFlags & CONTACT_SPEED) ? GetQualityLevel(true, m_fSpeedConfidence) : 0;
}

// Reads the stored estimate without refreshing it first. The second output is the absolute height,
// not an error.
int SContact::GetHeight(float* height, float* magnitude)
{
    *height = (float)m_estimate.GetHeight();
    if (magnitude)
        *magnitude = std::fabs(*height);
    return (m_uFlags & CONTACT_HEIGHT) ? GetQualityLevel(false, m_fHeightConfidence) : 0;
}

int SContact::GetSlantRange(float* range, float* err, const SGeoPosition& reference)
{
    RefreshFromTruth();
    *range = (float)reference.GetDistance(m_estimate);
    if (err)
        *err = m_fRangeError;
    return (m_uFlags & CONTACT_RANGE) ? GetQualityLevel(false, m_fRangeConfidence) : 0;
}

SGeoPosition& SContact::GetPosition()
{
    RefreshFromTruth();
    return m_estimate;
}

int SContact::GetPositionEstimate(SGeoPosition* position, float* err)
{
    RefreshFromTruth();
    if (position)
        *position = m_estimate;
    if (err)
        *err = m_fRangeError;
    // The weakest of the three parts sets the level. The knowledge flags are not consulted, unlike
    // in the single queries.
    return std::min({ GetQualityLevel(false, m_fRangeConfidence),
        GetQualityLevel(false, m_fBearingConfidence), GetQualityLevel(false, m_fHeightConfidence) });
}

// ---- What the contact is ------------------------------------------------------------

int32_t SContact::QueryAlignment() const
{
    SUnit* owner = m_pPlot ? m_pPlot->GetUnit() : nullptr;
    if (owner)
        return owner->GetFriendlyAlignment();
    return OwnerAlignment();
}

int SContact::GetCategory(uint32_t* category) const
{
    *category = m_pUnit ? m_pUnit->GetCategory() : 0;
    // The bonus makes the category known before the type: a class confidence of 0 already gives
    // 0.66, level 2, and 0.1 gives level 3.
    return ConfidenceToLevel(std::min(1.0f, m_fClassConfidence + 0.66f));
}

int SContact::GetType(uint32_t* type) const
{
    *type = m_pUnit ? m_pUnit->GetType() : 0;
    // A smaller bonus than for the category: a class confidence of 0 gives level 1, 0.2 gives
    // level 2 and 0.4 gives level 3.
    return ConfidenceToLevel(std::min(1.0f, m_fClassConfidence + 0.33f));
}

int SContact::GetUnitId(int32_t* id) const
{
    *id = m_pUnit ? m_pUnit->GetID() : -1;
    // No bonus here: the true ID is written even at level 0, so the caller must not use it without
    // checking the level.
    return ConfidenceToLevel(m_fIdentityConfidence);
}

int SContact::GetDBID(int32_t* dbid) const
{
    *dbid = m_pUnit ? m_pUnit->m_nDBID : 0;
    return ConfidenceToLevel(m_fIdentityConfidence);
}

int SContact::GetAlignment(int32_t* alignment) const
{
    *alignment = m_pUnit ? m_pUnit->GetAlignment() : -1;
    return ConfidenceToLevel(std::min(1.0f, m_fClassConfidence + 0.33f));
}

// Alignment 0 on the contact's side counts as friendly to everyone. If only the owner's side is 0,
// the contact is neither friendly nor hostile.
int SContact::IsFriendly(bool* b) const
{
    *b = false;
    if (!m_pUnit)
        return 0;
    int32_t theirs;
    const int level = GetAlignment(&theirs);
    *b = theirs == QueryAlignment() || theirs == 0;
    return level;
}

int SContact::IsHostile(bool* b) const
{
    *b = false;
    if (!m_pUnit)
        return 0;
    int32_t theirs;
    const int level = GetAlignment(&theirs);
    const int32_t own = QueryAlignment();
    *b = theirs != 0 && own != 0 && theirs != own;
    return level;
}

int SContact::IsSubmerged(bool* b)
{
    // With no body to ask, the estimated height decides, and it must be below -10 to count as
    // submerged.
    if (!m_pUnit || !m_pUnit->GetPhysicsObject()) {
        *b = m_estimate.GetHeight() < -10.0;
        return GetQualityLevel(false, m_fHeightConfidence);
    }
    *b = m_pUnit->GetPhysicsObject()->IsSubmerged();
    float h, mag;
    uint32_t category;
    // Called for their levels alone; the height and category values are not used.
    int level = std::min(GetHeight(&h, &mag), GetCategory(&category));
    // Radar sees what is on the surface; sonar hears best what is under it.
    int delta = 0;
    if (IsRadarContact())
        delta = *b ? -1 : 1;
    else if (m_uFlags & CONTACT_SONAR)
        delta = *b ? 1 : -1;
    return std::max(0, std::min(3, level + delta));
}

// ---- Projection and dead reckoning ------------------------------------------------------

void SContact::UpdateDisplacement()
{
    // Without both course and speed the previous displacement stays in place.
    if ((m_uFlags & (CONTACT_COURSE | CONTACT_SPEED)) != (CONTACT_COURSE | CONTACT_SPEED))
        return;
    MakeHeadingVector(m_vDisplacement, m_fCourse);
    // Computed afresh from the full age each time, never added to the last result, so repeated
    // calls do not push the contact further along.
    m_vDisplacement *= m_fSpeed * GetAge();
}

SGeoPosition SContact::ProjectedPosition()
{
    if (!RefreshFromTruth() && GetAge() > 0.1f)
        UpdateDisplacement();
    // Works on a copy, so the estimate itself stays where it was last set.
    SGeoPosition p = m_estimate;
    p.AddLocal(m_vDisplacement.x, m_vDisplacement.y, m_vDisplacement.z);
    return p;
}

int SContact::GetProjectedRangeAndBearing(
    float* range, float* rangeErr, float* bearing, float* bearingErr, const SGeoPosition& reference)
{
    const SGeoPosition p = ProjectedPosition();
    double r = 0.0, b = 0.0;
    reference.GetRangeAndBearing(p, &r, &b);
    *range = (float)r;
    *bearing = (float)b;
    if (rangeErr)
        *rangeErr = m_fRangeError;
    if (bearingErr)
        *bearingErr = m_fBearingError;
    if (!(m_uFlags & CONTACT_RANGE))
        return 0;
    return GetQualityLevel(false, std::min(m_fRangeConfidence, m_fBearingConfidence));
}

int SContact::GetProjectedRange(float* range, float* err, const SGeoPosition& reference)
{
    const SGeoPosition p = ProjectedPosition();
    *range = (float)reference.GetDistance2D(p);
    if (err)
        *err = m_fRangeError;
    return (m_uFlags & CONTACT_RANGE) ? GetQualityLevel(false, m_fRangeConfidence) : 0;
}

int SContact::GetProjectedBearing(float* bearing, float* err, const SGeoPosition& reference)
{
    const SGeoPosition p = ProjectedPosition();
    *bearing = (float)reference.GetBearing(p);
    if (err)
        *err = m_fBearingError;
    return (m_uFlags & CONTACT_BEARING) ? GetQualityLevel(false, m_fBearingConfidence) : 0;
}

// Drift is the distance the guess may be off after t seconds. Speed 10 with confidence 0.8 and
// error 1 gives (2 + 1) * 60 = 180 after a minute. A negative time yields no movement and no
// drift.
void SContact::GetDisplacement(RVector3* vector, float* drift, float t)
{
    if (t < 0.0f) {
        vector->Clear();
        *drift = 0.0f;
        return;
    }
    MakeHeadingVector(*vector, m_fCourse);
    *vector *= m_fSpeed * t;
    *drift = ((1.0f - m_fSpeedConfidence) * m_fSpeed + m_fSpeedError) * t;
}

// Starts from the last fix rather than the estimate and never refreshes from the truth. All four
// output pointers must be valid, unlike the optional errors of the other queries.
int SContact::DeadReckon(float* range, float* rangeErr, float* bearing, float* bearingErr,
    const SGeoPosition& reference, float secondsAhead)
{
    RVector3 v;
    float drift = 0.0f;
    GetDisplacement(&v, &drift, GetAge() + secondsAhead);
    SGeoPosition p = m_lastFix;
    p.AddLocal(v.x, v.y, v.z);
    double r = 0.0, b = 0.0;
    reference.GetRangeAndBearing(p, &r, &b);
    *range = (float)r;
    *bearing = (float)b;
    *rangeErr = drift + m_fRangeError;
    // Drift over range approximates the angle the drift spans, and the test keeps the division
    // from zero. A drift of 180 at range 1000 adds 0.18 rad to the bearing error and leaves a
    // confidence of 0.82; once drift passes half the range, the level drops by one.
    if (*range > 0.0f) {
        *bearingErr = drift / *range + m_fBearingError;
        return GetQualityLevel(false, 1.0f - drift / *range);
    }
    // On top of the reference every bearing is possible.
    *bearingErr = 3.14159265f;
    return GetQualityLevel(false, 0.0f);
}

// ---- Line-of-fire lists -------------------------------------------------------------------

ContactAimNode* InsertSortedByKey(ContactAimNode* head, ContactAimNode* node)
{
    // Walking the links rather than the nodes lets an insertion at the front, in the middle or
    // into an empty list take the same path. The caller must keep the returned head, as its own
    // pointer is not changed.
    ContactAimNode** link = &head;
    while (*link && (*link)->fTime < node->fTime)
        link = &(*link)->pNext;
    node->pNext = *link;
    *link = node;
    return head;
}

// Frees the nodes, not the contacts they point to. An empty list is fine.
void DeleteAimList(ContactAimNode* head)
{
    while (head) {
        ContactAimNode* next = head->pNext;
        delete head;
        head = next;
    }
}
