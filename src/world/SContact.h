#pragma once

#include "engine/RVector3.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class SContactReport;
class SPlot;
class SUnit;

// What one plot knows about one unit.
class SContact
{
public:
    SContact(SPlot* plot, SUnit* unit);
    SContact(const SContact&) = delete;
    SContact& operator=(const SContact&) = delete;

    virtual ~SContact();
    virtual int Load(PFile* file);
    virtual int Save(PFile* file);

    SUnit* GetUnit() const { return m_pUnit; }
    SContact* GetNext() const { return m_pNext; }
    SContactReport* FindReport(int32_t observerId, int32_t sensorType) const;
    void AppendReport(SContactReport* report);
    // Every position it holds follows the world's new origin.
    void UpdateLocal();

    SPlot* m_pPlot;
    SUnit* m_pUnit;
    uint32_t m_uFlags = 0;
    SContactReport* m_pFirstReport = nullptr;
    SContact* m_pNext = nullptr;
    int32_t m_nNumber = 0;
    float m_fCreated;
    float m_fLastUpdate = 0.0f;
    float m_fLastVisual = 0.0f;
    float m_fLastRadar = 0.0f;
    float m_fRangeConfidence = 0.0f;
    float m_fRangeError = 100000.0f;
    float m_fBearingConfidence = 0.0f;
    float m_fBearingError = 0.78539819f;
    float m_fHeightConfidence = 0.0f;
    float m_fHeightError = 10000.0f;
    float m_fCourse = 0.0f;
    float m_fCourseConfidence = 0.0f;
    float m_fCourseError = 0.78539819f;
    float m_fSpeed = 0.0f;
    float m_fSpeedConfidence = 0.0f;
    float m_fSpeedError = 55.56f;
    float m_fIdentityConfidence = 0.0f;
    float m_fClassConfidence = 0.0f;
    SGeoPosition m_estimate;
    SGeoPosition m_lastFix;
    float m_fLastFixTime;
    bool m_bHasFix = false;
    RVector3 m_vDisplacement;
    bool m_bRangeFresh = false;
    bool m_bBearingFresh = false;
    float m_fLastEstimateTime;
    float m_fPositionConfidence = 0.0f;
    bool m_bAreaDirty = false;
    SGeoPosition m_aArea[16];
    int32_t m_nAreaCnt = 0;
};
