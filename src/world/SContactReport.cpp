/*
 * Keeps one sensor's report on a contact current between detections. SetDetected() stamps both
 * times, and Update() then compares them with the clock to decide whether the report is tracked or
 * lost. A tracked report gathers tracking time and passes growing knowledge straight into its
 * contact; a lost one fades in strength while its errors widen by how far the target may have run.
 * The contact pointer is followed without a check, so a report needs a live contact whenever it is
 * updated or asked for range and bearing.
 */
#include "world/SContactReport.h"

#include "systems/SSensorESM.h"
#include "systems/SSensorSonar.h"
#include "world/SContact.h"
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

const float c_fQuarterPi = 0.785398f;
// A report not detected for this long is lost: its tracking stops.
const float c_fLostAfter = 20.0f;
// Ordnance is gone quickly; a lost report on it fades in seconds.
const float c_fOrdnanceFade = 5.0f;
// Tracking long enough tells alignment, then type.
const float c_fAlignmentAfter = 600.0f;
const float c_fTypeAfter = 60.0f;

// Confidences only rise here, and one that has reached 1 is left alone. The last step keeps class
// at least as high as identity.
void GrowIdentification(SContact* c, float identity, float classification)
{
    if (c->m_fIdentityConfidence < 1.0f && identity > c->m_fIdentityConfidence)
        c->SetIdentityConfidence(identity);
    if (c->m_fClassConfidence < 1.0f && classification > c->m_fClassConfidence)
        c->SetClassConfidence(classification);
    c->SetClassConfidence(std::max(c->m_fClassConfidence, c->m_fIdentityConfidence));
}

} // namespace

SContactReport::SContactReport(SContact* contact, int32_t sensorType)
    : m_fCreated(Now())
    , m_pContact(contact)
    , m_nSensorType(sensorType)
    , m_uFlags(SourceBit(sensorType))
    , m_fLastDetection(Now())
    , m_fLastUpdate(Now())
{
}

// Every bit returned here lies within the mask that SetDetected() keeps; a new source bit must be
// added to that mask or it is lost at the next detection.
uint32_t SContactReport::SourceBit(int32_t sensorType)
{
    switch (sensorType) {
    case 21:
    case 28:
        return 0x40;
    case 22:
        return 0x80;
    case 23:
        return 0x100;
    case 24:
        return 0x400;
    case 25:
        return 0x800;
    case 26:
    case 27:
        return 0x200;
    case 54:
        return 0x40000;
    default:
        return 0;
    }
}

void SContactReport::SetDetected(uint32_t flags)
{
    m_fLastDetection = m_fLastUpdate = Now();
    // Source bits survive while the rest is replaced: 0x403 detected again with 0x1 becomes 0x401.
    m_uFlags = (m_uFlags & (0xFC0u | 0x40000u)) | flags;
}

// The whole-object copy would also take over the other report's owner and chain link and so break
// this contact's list; both are saved first and put back.
void SContactReport::AssignData(const SContactReport& o)
{
    SContact* contact = m_pContact;
    SContactReport* next = m_pNext;
    *this = o;
    m_pContact = contact;
    m_pNext = next;
}

void SContactReport::GetRangeAndBearing(float* range, float* rangeErr, float* bearing, float* bearingErr)
{
    double r = 0.0, b = 0.0;
    m_observerPos.GetRangeAndBearing2D(m_targetPos, &r, &b);
    *range = (float)r;
    *bearing = (float)b;
    float speed = 0.0f, speedErr = 0.0f;
    m_pContact->GetSpeed(&speed, &speedErr);
    float v = speed + speedErr;
    if (m_pContact->m_pUnit)
        v = std::min(v, m_pContact->m_pUnit->m_fMaxSpeed);
    // The distance the target may have run since the last update, at its top plausible speed. With
    // 10 s and 15 m/s that is 150 m, added to the range error, and at 3000 m range it adds 0.05
    // rad to the bearing error. The stored errors are not changed here.
    const float g = (Now() - m_fLastUpdate) * v;
    *rangeErr = std::min(g + m_fRangeError, *range);
    *bearingErr = std::min((*range > 0.0f ? g / *range : 0.0f) + m_fBearingError, c_fQuarterPi);
}

void SContactReport::Update()
{
    const float now = Now();
    const float elapsed = now - m_fLastUpdate;
    // The last update is left as it was, so short steps add up until 0.1 s has passed.
    if (!(elapsed >= 0.1f))
        return;
    SContact* c = m_pContact;
    SPlot* plot = c->m_pPlot;
    SUnit* target = c->m_pUnit;

    // Own forces report where they are, unless one side of it is a
    // submarine under water.
    if (m_nSensorType == 54 && target && plot && target->GetAlignment() == plot->GetAlignment()
        && !IsSubmergedSubmarine(plot->GetUnit()) && !IsSubmergedSubmarine(target)) {
        m_fStrength = 1.0f;
        m_fRangeError = m_fBearingError = m_fHeightError = 0.0f;
        // Counting as detected now keeps the report out of the lost branch below.
        m_fLastDetection = now;
        if (SObject* body = target->GetPhysicsObject())
            body->GetGeoPosition(m_targetPos, true);
        m_observerPos = m_targetPos;
        m_nObserverId = target->GetID();
        m_nObserverSystem = 0;
    }

    if (now - m_fLastDetection > c_fLostAfter) {
        // Zero also tells SContact::UpdateEstimate() that the report is lost, so it adds the
        // target's run to the errors.
        m_fTrackingTime = 0.0f;
        const float divisor = (target && target->GetCategory() == UNIT_CAT_ORDNANCE) ? c_fOrdnanceFade
            : plot                                                                   ? plot->GetAgeLimit()
                                                                                     : 1800.0f;
        // The first lost pass charges all the time since the last update. After 20 s, ordnance
        // drops from 1 to 0 at once, while a limit of 1800 s takes off about 0.011.
        m_fStrength = std::max(0.0f, m_fStrength - elapsed / divisor);
        float r, b;
        // Must come before the last update moves, because the growth is measured from it. Storing
        // the widened errors and then moving the time counts each interval once.
        GetRangeAndBearing(&r, &m_fRangeError, &b, &m_fBearingError);
        m_fLastUpdate = now;
        return;
    }

    // Tracked: the sensors reset the last update with every detection.
    m_fTrackingTime += elapsed;
    // Listening and intercepting emissions tell more the longer they go on.
    if (m_uFlags & CONTACT_SONAR)
        GrowIdentification(c, SSensorSonar::GetIdentityProgress(m_fTrackingTime, target),
            SSensorSonar::GetClassProgress(m_fTrackingTime, target));
    if (m_uFlags & CONTACT_ESM)
        GrowIdentification(c, SSensorESM::GetIdentityProgress(m_fTrackingTime, target),
            SSensorESM::GetClassProgress(m_fTrackingTime, target));
    // These bits go to the contact, not the report; losing track restarts the time for both
    // thresholds but does not clear them here.
    if (m_fTrackingTime > c_fAlignmentAfter)
        c->m_uFlags |= CONTACT_ALIGNMENT_KNOWN | CONTACT_CLASS_A;
    if (m_fTrackingTime > c_fTypeAfter)
        c->m_uFlags |= CONTACT_TYPE_KNOWN;
}
