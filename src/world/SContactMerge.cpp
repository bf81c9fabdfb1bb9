// What a contact takes from a sensor's report or from another plot's contact
// for the same unit.

#include "world/SContact.h"

#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

const int32_t c_nSensorESM = 24;

// The heading a unit really steers: along its velocity when it makes way,
// else along its bow.
float TrueHeading(SObject* body)
{
    // At or below a speed of 1 the direction of the velocity says little, so the bow stands in for
    // it.
    if (body->GetGroundSpeed() > 1.0f)
        return GetVectorHeading(body->GetVelocity(false));
    return body->GetHeading(false);
}

} // namespace

// Full confidence raises the classified bit, and a later, lower value leaves that bit standing.
void SContact::SetClassConfidence(float c)
{
    m_fClassConfidence = c;
    if (c >= 1.0f)
        m_uFlags |= CONTACT_CLASSIFIED;
}

void SContact::SetIdentityConfidence(float c)
{
    m_fIdentityConfidence = c;
    if (c >= 1.0f)
        m_uFlags |= CONTACT_IDENTITY_BITS;
}

// Sends each event only when its bit is set now and was clear in oldFlags. Callers therefore copy
// the flags before their first change and call this last, once the confidence setters have raised
// their bits too.
void SContact::NotifyKnowledge(uint32_t oldFlags)
{
    if ((m_uFlags & CONTACT_TYPE_KNOWN) && !(oldFlags & CONTACT_TYPE_KNOWN))
        SWorld::SendToTopHandler(m_pPlot, EVENT_CONTACT_TYPE_KNOWN, (intptr_t)this);
    if ((m_uFlags & CONTACT_IDENTIFIED) && !(oldFlags & CONTACT_IDENTIFIED))
        SWorld::SendToTopHandler(m_pPlot, EVENT_CONTACT_IDENTIFIED, (intptr_t)this);
}

void SContact::MergeReport(SContactReport* r)
{
    const uint32_t oldFlags = m_uFlags;
    const uint32_t rf = r->m_uFlags;
    m_uFlags |= rf;
    if (rf & CONTACT_VISUAL)
        m_fLastVisual = std::max(m_fLastVisual, r->m_fLastDetection);
    if (rf & (CONTACT_RADAR_22 | CONTACT_RADAR_23))
        m_fLastRadar = std::max(m_fLastRadar, r->m_fLastDetection);

    if (rf & CONTACT_BEARING)
        m_bBearingFresh = true;
    if (rf & CONTACT_RANGE)
        m_bRangeFresh = true;
    if (rf & (CONTACT_BEARING | CONTACT_RANGE)) {
        // Either a bearing or a range alone is enough to move the whole estimate to the report's
        // target position.
        m_estimate = r->m_targetPos;
        m_vDisplacement.Clear();
        // Ships, and submarines on the surface, sit on the sea.
        SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
        // A ship gets height 0 even without a physics object; a submarine needs one, since the
        // surfaced flag is read from it.
        if (m_pUnit
            && (m_pUnit->GetCategory() == UNIT_CAT_SHIP
                || (m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE && body
                    && (body->GetFlags() & OBJ_FLAG_SURFACED))))
            m_estimate.SetHeight(0.0);
    }

    // The values stay true; what the owner may use of them is governed by
    // the knowledge bits, the confidences and the errors.
    if (m_pUnit && m_pUnit->GetPhysicsObject()) {
        SObject* body = m_pUnit->GetPhysicsObject();
        body->GetVelocity(true);
        m_fSpeed = body->GetSpeed();
        m_fCourse = TrueHeading(body);
    }
    if (rf & CONTACT_SPEED) {
        // A stronger confidence is kept; otherwise the report's strength is taken just short of
        // full, so strength 1 over confidence 0.5 gives 0.9999.
        if (!(m_fSpeedConfidence > r->m_fStrength))
            m_fSpeedConfidence = r->m_fStrength * 0.9999f;
        m_fSpeedError = 0.0f;
    }
    if (rf & CONTACT_COURSE) {
        if (!(m_fCourseConfidence > r->m_fStrength))
            m_fCourseConfidence = r->m_fStrength * 0.9999f;
        m_fCourseError = 0.0f;
    }
    m_bAreaDirty = true;
    // Decay() measures elapsed time from the estimate time, so for the next 0.1 s it returns early
    // and the zero errors set above are not recomputed.
    m_fLastUpdate = m_fLastEstimateTime = Now();

    // Electronic support measures learn a little of what a radar is, up to
    // what the emitter gives away.
    const bool esm = r->m_nSensorType == c_nSensorESM && m_pUnit;
    // The report's flags are already merged here, so an identification it brings counts at once.
    // ESM only lifts the confidence as far as the unit's own figure and never lowers it.
    if (m_uFlags & CONTACT_IDENTIFIED)
        SetIdentityConfidence(1.0f);
    else if (esm && m_fIdentityConfidence < m_pUnit->m_fESMIdentity)
        SetIdentityConfidence(m_pUnit->m_fESMIdentity);
    if (m_uFlags & CONTACT_CLASS_B)
        SetClassConfidence(1.0f);
    else if (esm && m_fClassConfidence < m_pUnit->m_fESMClass)
        SetClassConfidence(m_pUnit->m_fESMClass);
    // Class confidence never ends below identity confidence: identity 0.6 with class 0.3 gives
    // class 0.6, and full identity also sets the classified bit.
    SetClassConfidence(std::max(m_fClassConfidence, m_fIdentityConfidence));
    NotifyKnowledge(oldFlags);
}

// Flags, last sighting times and the identity and class confidences are combined whatever the age
// of the other contact; position and motion are taken only if it is not older than this one.
void SContact::MergeContact(SContact* o)
{
    const uint32_t oldFlags = m_uFlags;
    m_uFlags |= o->m_uFlags;
    m_fLastVisual = std::max(m_fLastVisual, o->m_fLastVisual);
    m_fLastRadar = std::max(m_fLastRadar, o->m_fLastRadar);
    // On equal times the other contact wins.
    if (!(m_fLastUpdate > o->m_fLastUpdate)) {
        // The fresh marks are replaced, not added to as in MergeReport(). If the other contact has
        // neither bearing nor range, both marks drop and the old position stays, though course and
        // speed are still taken.
        m_bBearingFresh = (o->m_uFlags & CONTACT_BEARING) != 0;
        m_bRangeFresh = (o->m_uFlags & CONTACT_RANGE) != 0;
        if (m_bBearingFresh || m_bRangeFresh) {
            m_estimate = o->m_estimate;
            m_vDisplacement = o->m_vDisplacement;
        }
        m_fCourse = o->m_fCourse;
        m_fSpeed = o->m_fSpeed;
        if (o->m_uFlags & CONTACT_COURSE) {
            m_fCourseConfidence = std::max(m_fCourseConfidence, o->m_fCourseConfidence);
            m_fCourseError = std::min(m_fCourseError, o->m_fCourseError);
        }
        if (o->m_uFlags & CONTACT_SPEED) {
            m_fSpeedConfidence = std::max(m_fSpeedConfidence, o->m_fSpeedConfidence);
            m_fSpeedError = std::min(m_fSpeedError, o->m_fSpeedError);
        }
        m_bAreaDirty = true;
        // The other contact's time is taken instead of the present, so the next Decay() counts the
        // age of the data: 30 s old data costs 30 s of confidence.
        m_fLastUpdate = m_fLastEstimateTime = o->m_fLastUpdate;
    }
    SetIdentityConfidence(std::max(m_fIdentityConfidence, o->m_fIdentityConfidence));
    SetClassConfidence(std::max(m_fClassConfidence, o->m_fClassConfidence));
    SetClassConfidence(std::max(m_fClassConfidence, m_fIdentityConfidence));
    NotifyKnowledge(oldFlags);
}
