// The arithmetic behind a contact: errors from its reports against one
// reference position, course and speed from position fixes, and the decay of
// what is known with time.

#include "world/SContact.h"

#include "engine/PLog.h"
#include "engine/TChain.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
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

const float c_fQuarterPi = 0.785398f;
// A report not detected for three minutes no longer counts.
const float c_fReportWindow = 180.0f;
// Fixes closer than this in time or distance tell nothing of the motion.
const float c_fMinFixTime = 20.0f;
const float c_fMinFixDistance = 20.0f;
// Within this the position confidence is a fixed figure, m.
const float c_fCloseRange = 100.0f;
// The speed a contact without unit might be doing, m/s (108 knots).
const float c_fDefaultMaxSpeed = 55.56f;

bool BodyPosition(SUnit* unit, SGeoPosition& out)
{
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    if (!body)
        return false;
    body->GetGeoPosition(out, true);
    return true;
}

} // namespace

bool SContact::GetReferencePosition(SGeoPosition& out) const
{
    SUnitGroup* group = m_pPlot ? m_pPlot->GetOwnerGroup() : nullptr;
    SUnit* owner = m_pPlot ? m_pPlot->GetUnit() : nullptr;
    // The player's unit is looked for (a walk over every unit) only when the
    // plot is the player's; every estimate of every plot comes here.
    const bool playersGroup = group && (group->GetTopGroup()->GetFlags() & GROUP_FLAG_PLAYER);
    SUnit* player = (playersGroup || (owner && owner->IsHumanControlled())) && g_pWorld
        ? g_pWorld->GetPlayerUnit()
        : nullptr;
    if (player && (playersGroup || owner == player) && BodyPosition(player, out))
        return true;
    if (group) {
        out = group->GetTopGroup()->GetPosition();
        return true;
    }
    if (BodyPosition(owner, out))
        return true;
    if (BodyPosition(g_pWorld ? g_pWorld->GetPlayerUnit() : nullptr, out))
        return true;
    FatalError(-1, "No reference location for computing range and bearing error", __LINE__, KV_SOURCE_FILE,
        __TIMESTAMP__);
}

void SContact::UpdateEstimate()
{
    SGeoPosition ref;
    GetReferencePosition(ref);
    const float h = (float)std::fabs(m_estimate.GetHeight());
    // The fastest the target can be going.
    float v = GetSpeedError() + m_fSpeed;
    if (m_pUnit)
        v = std::min(v, m_pUnit->m_fMaxSpeed);

    const uint32_t before = m_uFlags;
    const float now = Now();
    // The range alone: far apart, the bearing would cost another pass of the
    // great-circle trigonometry, and every contact of every plot comes here.
    // Most contacts of a large battle are own ships well clear, known without
    // error from a report as fresh as this update: the errors then come to
    // the same whatever the range, so long as it is past the first report's
    // range error and the close figure of the confidence below, and the range
    // is measured only where a report leaves it open.
    const bool clear = ref.IsSurelyFartherThan2D(m_estimate, c_fCloseRange);
    float r = clear ? std::numeric_limits<float>::max() : (float)ref.GetDistance2D(m_estimate);
    for (bool measured = !clear;; measured = true) {
        bool rangeOpen = true;
        bool rangeUsed = false;
        m_fRangeError = r;
        m_fBearingError = c_fQuarterPi;
        m_fHeightError = h;
        m_fRangeConfidence = m_fBearingConfidence = m_fHeightConfidence = 0.0f;
        m_uFlags = before & ~CONTACT_REPORTED;
        for (SContactReport* rep = m_pFirstReport; rep; rep = rep->m_pNext) {
            if (!(now - rep->m_fLastDetection < c_fReportWindow))
                continue;
            m_uFlags |= rep->m_uFlags;
            // A report that is still tracked is as good as new; a lost one has
            // let the target run for as long as it has been lost.
            const float stale = rep->m_fTrackingTime != 0.0f ? 0.0f : now - rep->m_fLastUpdate;
            const float run = stale * v;
            if (rep->m_uFlags & CONTACT_RANGE) {
                const float e = run + rep->m_fRangeError;
                if (rangeOpen) {
                    rangeOpen = false;
                    rangeUsed |= !(e < c_fCloseRange);
                }
                m_fRangeError = std::min(m_fRangeError, e);
                m_fRangeConfidence = std::max(m_fRangeConfidence, rep->m_fStrength);
            }
            if (rep->m_uFlags & CONTACT_BEARING) {
                rangeUsed |= run != 0.0f;
                const float e = r > 0.0f ? run / r + rep->m_fBearingError : 0.0f;
                m_fBearingError = std::min(m_fBearingError, e);
                m_fBearingConfidence = std::max(m_fBearingConfidence, rep->m_fStrength);
            }
            if (rep->m_uFlags & CONTACT_HEIGHT) {
                m_fHeightError = std::min(m_fHeightError, run * 0.1f + rep->m_fHeightError);
                m_fHeightConfidence = std::max(m_fHeightConfidence, rep->m_fStrength);
            }
        }
        m_fRangeError = std::min(m_fRangeError, r);
        m_fBearingError = std::min(m_fBearingError, c_fQuarterPi);
        m_fHeightError = std::min(m_fHeightError, h);
        rangeUsed |= rangeOpen || !(m_fRangeError == 0.0f && m_fBearingError == 0.0f);
        if (measured || !rangeUsed)
            break;
        r = (float)ref.GetDistance2D(m_estimate);
    }
    m_fSpeedError = GetSpeedError();
    m_fCourseError = GetCourseError();
    // Course and speed stay known while position is.
    if (m_fBearingConfidence > 0.0f && m_fRangeConfidence > 0.0f)
        m_uFlags |= before & (CONTACT_COURSE | CONTACT_SPEED);

    // Cross bearing: two observers' bearings fix the range. The range error
    // becomes the product of the two bearing errors, as the game has always
    // had it: a small figure, the bearings' own smallness standing in for a
    // distance. Only the first bearing report anchors the cut.
    if (!(m_uFlags & CONTACT_RANGE)) {
        SContactReport* anchor = m_pFirstReport;
        while (anchor && !(anchor->m_uFlags & CONTACT_BEARING))
            anchor = anchor->m_pNext;
        for (SContactReport* o = anchor ? anchor->m_pNext : nullptr; o; o = o->m_pNext)
            if ((o->m_uFlags & CONTACT_BEARING) && o->m_nObserverId != anchor->m_nObserverId) {
                m_uFlags |= CONTACT_RANGE;
                m_fRangeError = anchor->m_fBearingError * o->m_fBearingError;
                break;
            }
    }
    m_fPositionConfidence
        = r > c_fCloseRange ? 1.0f - ((r * m_fBearingError + m_fRangeError) * 0.5f) / r : 0.999f;
}

void SContact::UpdateFix()
{
    if (m_bHasFix) {
        UpdateCourseAndSpeed();
        return;
    }
    if (m_fRangeConfidence > 0.0f && m_fBearingConfidence > 0.0f) {
        m_lastFix = m_estimate;
        m_fLastFixTime = m_fLastUpdate;
        m_bHasFix = true;
    }
}

void SContact::UpdateCourseAndSpeed()
{
    if (!(m_fRangeConfidence > 0.0f && m_fBearingConfidence > 0.0f))
        return;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    const float bodyTime = body ? (float)body->GetLastUpdate() : Now();
    const float t = bodyTime - m_fLastFixTime;
    if (!(t > c_fMinFixTime))
        return;
    double d = 0.0, c = 0.0;
    m_lastFix.GetRangeAndBearing2D(m_estimate, &d, &c);
    if (!(d > c_fMinFixDistance))
        return;
    m_fCourse = (float)c;
    m_uFlags |= CONTACT_COURSE | CONTACT_SPEED;
    m_fSpeed = (float)d / t;
    const float m = std::min(m_fRangeConfidence, m_fBearingConfidence);
    m_fCourseConfidence = std::max(m_fCourseConfidence, m);
    m_fCourseError = (1.0f - m_fCourseConfidence) * c_fQuarterPi;
    m_fSpeedConfidence = std::max(m_fSpeedConfidence, m_fCourseConfidence);
    m_fSpeedError = (1.0f - m_fSpeedConfidence) * (m_pUnit ? m_pUnit->m_fMaxSpeed : c_fDefaultMaxSpeed);
    m_bAreaDirty = true;
    m_lastFix = m_estimate;
    m_fLastFixTime = bodyTime;
}

void SContact::Decay()
{
    const float now = Now();
    const float elapsed = now - m_fLastEstimateTime;
    if (!(elapsed >= 0.1f))
        return;
    m_bAreaDirty = true;
    const uint32_t before = m_uFlags & CONTACT_NOTICED;
    UpdateEstimate();
    const float x = m_pPlot ? elapsed / m_pPlot->GetAgeLimit() : 0.0f;
    m_fCourseConfidence = std::max(0.0f, m_fCourseConfidence - x);
    m_fSpeedConfidence = std::max(0.0f, m_fSpeedConfidence - x);
    m_fLastEstimateTime = now;
    if ((m_uFlags & CONTACT_NOTICED) != before)
        SWorld::SendToTopHandler(m_pPlot, EVENT_CONTACT_CHANGED, (intptr_t)this);
}

void SContact::AgeReports()
{
    const float now = Now();
    const float limit = m_pPlot ? m_pPlot->GetAgeLimit() : 1800.0f;
    SContactReport* r = m_pFirstReport;
    while (r) {
        SContactReport* next = r->m_pNext;
        r->Update();
        // Plot reports stand for what other plots and own forces say; they
        // never age out.
        if (r->m_nSensorType != 54 && now - r->m_fLastDetection > limit) {
            ChainUnlink(&m_pFirstReport, &SContactReport::m_pNext, r);
            delete r;
        }
        r = next;
    }
}
