#pragma once

#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class SContact;
class SUnit;

// One sensor's report on one contact, kept per observing unit and sensor type.
class SContactReport
{
public:
    SContactReport(SContact* contact, int32_t sensorType);
    SContactReport(const SContactReport& o) = default;
    SContactReport& operator=(const SContactReport& o) = default;
    virtual ~SContactReport() = default;

    virtual int Load(PFile* file);
    virtual int Save(PFile* file);

    // Source bit that a sensor type gives its reports.
    static uint32_t SourceBit(int32_t sensorType);
    void SetDetected(uint32_t flags);
    // Copies another report's data but keeps this report's contact and link.
    void AssignData(const SContactReport& o);
    // Ageing on every plot update: own forces refreshed, lost reports losing
    // strength, tracked reports growing the contact's identification.
    void Update();
    // Range and bearing from the observer to the reported target, with the
    // errors grown since the report was last updated.
    void GetRangeAndBearing(float* range, float* rangeErr, float* bearing, float* bearingErr);

    float m_fCreated;
    SContact* m_pContact;
    int32_t m_nSensorType;
    float m_fStrength = 0.0f;
    uint32_t m_uFlags;
    SContactReport* m_pNext = nullptr;
    float m_fLastDetection;
    float m_fLastUpdate;
    float m_fTrackingTime = 0.0f;
    SGeoPosition m_observerPos;
    SGeoPosition m_targetPos;
    float m_fRangeError = 100000.0f;
    float m_fBearingError = 0.78539819f;
    float m_fHeightError = 10000.0f;
    int32_t m_nObserverId = 0;
    int32_t m_nObserverSystem = 0;
};
