#include "world/SContactReport.h"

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

SContactReport::SonarNoiseQuery s_pfnSonarNoise = nullptr;

// How far listening has identified and classified a target after the given
// time of tracking: a noisy target gives itself away sooner.
float SonarNoiseFactor(SUnit* target)
{
    if (!target)
        return 1.0f;
    return s_pfnSonarNoise ? s_pfnSonarNoise(target) : 1.0f;
}

float SonarGrowth(float trackingTime, SUnit* target, float fullTime)
{
    const float f = SonarNoiseFactor(target);
    if (!(f > 0.0f))
        return 0.0f;
    return std::min(1.0f, trackingTime / (fullTime / f));
}

float EsmGrowth(float trackingTime, float fullTime, float limit)
{
    return std::min(std::min(1.0f, trackingTime / fullTime), limit);
}

} // namespace

void SContactReport::SetSonarNoiseQuery(SonarNoiseQuery fn)
{
    s_pfnSonarNoise = fn;
}

SContactReport::SContactReport(SContact* contact, int32_t sensorType)
    : m_fCreated(Now())
    , m_pContact(contact)
    , m_nSensorType(sensorType)
    , m_uFlags(SourceBit(sensorType))
    , m_fLastDetection(Now())
    , m_fLastUpdate(Now())
{
}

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
    m_uFlags = (m_uFlags & (0xFC0u | 0x40000u)) | flags;
}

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
    const float g = (Now() - m_fLastUpdate) * v;
    *rangeErr = std::min(g + m_fRangeError, *range);
    *bearingErr = std::min((*range > 0.0f ? g / *range : 0.0f) + m_fBearingError, c_fQuarterPi);
}

void SContactReport::Update()
{
    const float now = Now();
    const float elapsed = now - m_fLastUpdate;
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
        m_fLastDetection = now;
        if (SObject* body = target->GetPhysicsObject())
            body->GetGeoPosition(m_targetPos, true);
        m_observerPos = m_targetPos;
        m_nObserverId = target->GetID();
        m_nObserverSystem = 0;
    }

    if (now - m_fLastDetection > c_fLostAfter) {
        m_fTrackingTime = 0.0f;
        const float divisor = (target && target->GetCategory() == UNIT_CAT_ORDNANCE) ? c_fOrdnanceFade
            : plot                                                                   ? plot->GetAgeLimit()
                                                                                     : 1800.0f;
        m_fStrength = std::max(0.0f, m_fStrength - elapsed / divisor);
        float r, b;
        GetRangeAndBearing(&r, &m_fRangeError, &b, &m_fBearingError);
        m_fLastUpdate = now;
        return;
    }

    // Tracked: the sensors reset the last update with every detection.
    m_fTrackingTime += elapsed;
    if (m_uFlags & CONTACT_SONAR) {
        if (c->m_fIdentityConfidence < 1.0f) {
            const float g = SonarGrowth(m_fTrackingTime, target, 1800.0f);
            if (g > c->m_fIdentityConfidence)
                c->SetIdentityConfidence(g);
        }
        if (c->m_fClassConfidence < 1.0f) {
            const float g = SonarGrowth(m_fTrackingTime, target, 600.0f);
            if (g > c->m_fClassConfidence)
                c->SetClassConfidence(g);
        }
        c->SetClassConfidence(std::max(c->m_fClassConfidence, c->m_fIdentityConfidence));
    } else if (m_uFlags & CONTACT_ESM) {
        if (c->m_fIdentityConfidence < 1.0f) {
            const float g = EsmGrowth(m_fTrackingTime, 1800.0f, target ? target->m_fESMIdentity : 1.0f);
            if (g > c->m_fIdentityConfidence)
                c->SetIdentityConfidence(g);
        }
        if (c->m_fClassConfidence < 1.0f) {
            const float g = EsmGrowth(m_fTrackingTime, 600.0f, target ? target->m_fESMClass : 1.0f);
            if (g > c->m_fClassConfidence)
                c->SetClassConfidence(g);
        }
        c->SetClassConfidence(std::max(c->m_fClassConfidence, c->m_fIdentityConfidence));
    }
    if (m_fTrackingTime > c_fAlignmentAfter)
        c->m_uFlags |= CONTACT_ALIGNMENT_KNOWN | CONTACT_CLASS_A;
    if (m_fTrackingTime > c_fTypeAfter)
        c->m_uFlags |= CONTACT_TYPE_KNOWN;
}
