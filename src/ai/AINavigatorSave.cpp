#include "ai/AINavigator.h"

#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The navigator's block after the officer's: destination, orders, the three
// timers' remaining times, the zigzag, the station order (the guide and the
// group by id), the intercept, the target by unit id and the avoidance
// countdown. Contacts and groups go out as ids and are looked up again when
// the block is read.
int AINavigator::Save(PFile* file)
{
    int n = AIOfficer::Save(file);
    n += WriteStateDouble(file, m_Destination.GetLongitude());
    n += WriteStateDouble(file, m_Destination.GetLatitude());
    n += WriteBigEndian32(file, &m_fOrderedHeading);
    n += WriteBigEndian32(file, &m_fOrderedThrottle);
    n += WriteBigEndian32(file, m_uReserved);
    n += WriteBigEndian32(file, &m_fArrivalRadiusSq);
    // A timer that has run out has no time left: it reads back as due at once.
    for (const AITimer* timer : { &m_AttackTimer, &m_StationTimer, &m_ZigzagTimer }) {
        const float left = std::max(0.0f, timer->Remaining());
        n += WriteBigEndian32(file, &left);
    }
    n += WriteBigEndian32(file, m_nZigzagPeriod);
    n += WriteBigEndian32(file, &m_fZigzagAmplitude);
    const AIStationOrder& s = m_StationOrder;
    n += WriteBigEndian32(file, &s.m_fPointX);
    n += WriteBigEndian32(file, &s.m_fPointZ);
    n += WriteBigEndian32(file, s.m_nGuideId);
    n += WriteBigEndian32(file, &s.m_fRange);
    n += WriteBigEndian32(file, &s.m_fOuterRange);
    n += WriteBigEndian32(file, &s.m_fBearing);
    n += WriteBigEndian32(file, &s.m_fWidth);
    n += WriteBigEndian32(file, &s.m_fGuideCourse);
    n += WriteBigEndian32(file, &s.m_fGuideSpeed);
    n += WriteBigEndian32(file, s.m_nKind);
    n += WriteBigEndian32(file, s.m_pGroup ? s.m_pGroup->GetID() : 0);
    // An intercept out of reach (an endless time) goes out as the largest
    // time there is: it reads back as out of reach all the same.
    const float intercept = std::isfinite(m_fInterceptTime)
        ? m_fInterceptTime
        : (m_fInterceptTime < 0.0f ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max());
    n += WriteBigEndian32(file, &intercept);
    n += WriteBigEndian32(file, &m_fReleaseLead);
    // A contact that tracks no unit cannot be found again: saved as none.
    int32_t targetId = 0;
    if (m_pTarget)
        m_pTarget->GetUnitId(&targetId);
    n += WriteBigEndian32(file, targetId < 1 ? 0 : targetId);
    n += WriteBigEndian32(file, &m_fAvoidCountdown);
    return n;
}

namespace {

// Everything of the navigator's block, read before any of it is used.
struct NavigatorBlock
{
    double dLongitude = 0.0, dLatitude = 0.0;
    float fHeading = 0.0f, fThrottle = 0.0f;
    uint32_t uReserved = 0;
    float fRadiusSq = 0.0f;
    float aTimers[3] = { 0.0f, 0.0f, 0.0f };
    int32_t nZigzagPeriod = 0;
    float fZigzagAmplitude = 0.0f;
    float fPointX = 0.0f, fPointZ = 0.0f;
    int32_t nGuideId = 0;
    float fRange = 0.0f, fOuterRange = 0.0f, fBearing = 0.0f, fWidth = 0.0f;
    float fGuideCourse = 0.0f, fGuideSpeed = 0.0f;
    int32_t nKind = 0, nGroupId = 0;
    float fInterceptTime = 0.0f, fReleaseLead = 0.0f;
    int32_t nTargetId = 0;
    float fAvoidCountdown = 0.0f;

    int Read(PFile* file)
    {
        int n = ReadStateDouble(file, &dLongitude);
        n += ReadStateDouble(file, &dLatitude);
        n += ReadBigEndian(file, &fHeading);
        n += ReadBigEndian(file, &fThrottle);
        n += ReadBigEndian(file, &uReserved);
        n += ReadBigEndian(file, &fRadiusSq);
        for (float& t : aTimers)
            n += ReadBigEndian(file, &t);
        n += ReadBigEndian(file, &nZigzagPeriod);
        n += ReadBigEndian(file, &fZigzagAmplitude);
        n += ReadBigEndian(file, &fPointX);
        n += ReadBigEndian(file, &fPointZ);
        n += ReadBigEndian(file, &nGuideId);
        n += ReadBigEndian(file, &fRange);
        n += ReadBigEndian(file, &fOuterRange);
        n += ReadBigEndian(file, &fBearing);
        n += ReadBigEndian(file, &fWidth);
        n += ReadBigEndian(file, &fGuideCourse);
        n += ReadBigEndian(file, &fGuideSpeed);
        n += ReadBigEndian(file, &nKind);
        n += ReadBigEndian(file, &nGroupId);
        n += ReadBigEndian(file, &fInterceptTime);
        n += ReadBigEndian(file, &fReleaseLead);
        n += ReadBigEndian(file, &nTargetId);
        n += ReadBigEndian(file, &fAvoidCountdown);
        return n;
    }

    bool Finite() const
    {
        const float values[] = { fHeading, fThrottle, fRadiusSq, aTimers[0], aTimers[1], aTimers[2],
            fZigzagAmplitude, fPointX, fPointZ, fRange, fOuterRange, fBearing, fWidth, fGuideCourse,
            fGuideSpeed, fInterceptTime, fReleaseLead, fAvoidCountdown };
        for (float v : values)
            if (!std::isfinite(v))
                return false;
        // A destination off the globe is damage too.
        return std::isfinite(dLongitude) && std::isfinite(dLatitude) && std::fabs(dLatitude) <= 90.0
            && std::fabs(dLongitude) <= 540.0;
    }
};

} // namespace

int AINavigator::Load(PFile* file)
{
    int n = AIOfficer::Load(file);
    if (StateReadFailed(file))
        return n;
    NavigatorBlock b;
    n += b.Read(file);
    if (StateReadFailed(file))
        return n;
    if (!b.Finite()) {
        STATE_READ_FAULT(file, "navigator: a position, time or angle is not a number");
        return n;
    }
    m_Destination.SetLongitude(b.dLongitude);
    m_Destination.SetLatitude(b.dLatitude);
    m_fOrderedHeading = b.fHeading;
    m_fOrderedThrottle = b.fThrottle;
    m_uReserved = b.uReserved;
    m_fArrivalRadiusSq = b.fRadiusSq;
    m_AttackTimer.Set(b.aTimers[0]);
    m_StationTimer.Set(b.aTimers[1]);
    m_ZigzagTimer.Set(b.aTimers[2]);
    m_nZigzagPeriod = b.nZigzagPeriod;
    m_fZigzagAmplitude = b.fZigzagAmplitude;
    // The station point is worked out afresh at each pass before it is used;
    // it is kept as read so that the block saves back as it came.
    AIStationOrder& s = m_StationOrder;
    s.m_fPointX = b.fPointX;
    s.m_fPointZ = b.fPointZ;
    s.m_nGuideId = b.nGuideId;
    s.m_fRange = b.fRange;
    s.m_fOuterRange = b.fOuterRange;
    s.m_fBearing = b.fBearing;
    s.m_fWidth = b.fWidth;
    s.m_fGuideCourse = b.fGuideCourse;
    s.m_fGuideSpeed = b.fGuideSpeed;
    s.m_nKind = b.nKind;
    SPlot* unitPlot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    s.m_pGuide = b.nGuideId != 0 && unitPlot ? unitPlot->FindContactByUnitId(b.nGuideId, 0) : nullptr;
    s.m_pGroup = b.nGroupId != 0 && g_pWorld ? g_pWorld->FindGroup(b.nGroupId) : nullptr;
    m_fInterceptTime = b.fInterceptTime;
    m_fReleaseLead = b.fReleaseLead;
    m_pTarget = b.nTargetId != 0 ? FindContact(b.nTargetId) : nullptr;
    m_fAvoidCountdown = b.fAvoidCountdown;
    return n;
}
