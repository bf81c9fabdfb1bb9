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

void SContact::AppendReport(SContactReport* report)
{
    ChainAppend(&m_pFirstReport, &SContactReport::m_pNext, report);
}

void SContact::UpdateLocal()
{
    m_estimate.UpdateLocal();
    m_lastFix.UpdateLocal();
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
    const float track = m_fLastUpdate - m_fCreated;
    int level = track < 180.0f ? 0 : (track < 360.0f ? 1 : (track < 600.0f ? 2 : 3));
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

void SContact::RefreshFromTruth()
{
    if (!IsCurrent())
        return;
    m_pUnit->GetPhysicsObject()->GetGeoPosition(m_estimate, true);
    m_fLastUpdate = Now();
    m_vDisplacement.Clear();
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

int SContact::GetHeight(float* height, float* magnitude)
{
    *height = (float)m_estimate.GetHeight();
    if (magnitude)
        *magnitude = std::fabs(*height);
    return (m_uFlags & CONTACT_HEIGHT) ? GetQualityLevel(false, m_fHeightConfidence) : 0;
}

int SContact::Load(PFile*)
{
    return 0;
}

int SContact::Save(PFile*)
{
    return 0;
}
