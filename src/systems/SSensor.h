#pragma once

#include "systems/SSystem.h"

class SContact;
class SContactReport;
class SPlot;

// Sensor types the units ask about.
enum : uint32_t {
    SENSOR_TYPE_LOOKOUT = 21,
    // Search radars: surface (22) and air (23).
    SENSOR_TYPE_RADAR_SURFACE = 22,
    SENSOR_TYPE_RADAR_AIR = 23,
    SENSOR_TYPE_RADAR = 23,
    SENSOR_TYPE_ESM = 24,
    SENSOR_TYPE_RDF = 25,
    SENSOR_TYPE_SONAR = 26,
    SENSOR_TYPE_SONAR_PASSIVE = 27,
    SENSOR_TYPE_PLAIN = 28,
};

// Sensor bits of the system flag word: the abilities a definition grants and
// the modes of the sweep.
enum : uint32_t {
    SENSOR_FLAG_TRACKING = 0x4,
    LOS = 0x800,
    IDRange = 0x1000,
    IDBearing = 0x2000,
    IDElevation = 0x4000,
    IDCourse = 0x8000,
    IDSpeed = 0x10000,
    IDRangeActive = 0x20000,
    IDEnemy = 0x40000,
    IDType = 0x80000,
    IDUnit = 0x100000,
    IDDeath = 0x200000,
    // Sonar: the set has an active mode and is transmitting with it.
    SENSOR_FLAG_TRANSMITTING = 0x400000,
    SENSOR_FLAG_MANUAL_SWEEP = 0x800000,
};

constexpr float c_fSensorTwoPi = 6.2831853f;
// The farthest any sensor reaches, about half the globe's circumference:
// definitions give no more, and saved blocks that carry more are refused.
constexpr float c_fSensorRangeMax = 2.0e7f;
// A sonar probes the terrain out to five times its nominal ranges.
constexpr float c_fSonarRangeMax = c_fSensorRangeMax / 5.0f;

// Base of every sensor (system category 3): lookouts, radars, sonars, radar
// warning receivers and direction finders. It keeps the sweep (the window of
// bearings relative to the bow it looks into, turning at a fixed rate or held
// by hand), the identification abilities, and the procedure by which a
// detection becomes a report in the unit's plot.
class SSensor : public SSystem
{
public:
    SSensor();
    SSensor(uint32_t type, SUnit* unit);
    SSensor(const SSensor& source, SUnit* unit);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    bool Initialize(UProfile* systemProfile) override;
    void ApplyHit(int area, int kind, int unused) override;
    // The state block; -1 when a damaged block is refused (the reason is
    // logged, and recorded in a read scope open further out).
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    virtual bool IsInSweep(float bearing);
    virtual bool CanSenseBearing(float relativeBearing);
    virtual float GetMaxRange() { return m_fMaxRange; }

    // Back to the automatic full-circle sweep: 6 turns a minute, a look every
    // 10 s, a manual window of 5 degrees.
    void ResetSweep();
    // The base keys of a sensor's definition (sweep and abilities) over what
    // the sweep holds now; the class's own sweep defaults stay where the
    // file says nothing.
    bool ReadSensorKeys(UProfile* profile);
    SPlot* GetPlot() const;
    // The knowledge bits (of the contacts) a report on the target may carry.
    uint32_t GetIdentificationMask(SUnit* target) const;
    void SetManualSweep(bool bOn);
    bool GetManualSweep() const { return (m_uFlags & SENSOR_FLAG_MANUAL_SWEEP) != 0; }
    // Centres the manual window on a true bearing (radians).
    void SetManualSweepBearing(float bearing);
    float GetSweepCentreBearing() const;

    bool IsRadar() const { return m_uType == SENSOR_TYPE_RADAR_SURFACE || m_uType == SENSOR_TYPE_RADAR_AIR; }
    float GetConfidence() const { return m_fConfidence; }
    float GetSweepStart() const { return m_fSweepStart; }
    float GetSweepEnd() const { return m_fSweepEnd; }
    float GetSweepRate() const { return m_fSweepRate; }
    float GetSweepArc() const { return m_fSweepArc; }
    float GetDwell() const { return m_fDwell; }
    void SetSweepWindow(float start, float end)
    {
        m_fSweepStart = start;
        m_fSweepEnd = end;
    }

    float m_fMaxRange = 0.0f;
    // The watch strength of a lookout (share of its crew fit and on deck), 0..1.
    float m_fRaiseFraction = 1.0f;
    // Radar figures: effective radiated powers (dB) and frequencies (MHz).
    float m_fAirERP = 0.0f;
    float m_fSurfaceERP = 0.0f;
    float m_fAirFrequency = 0.0f;
    float m_fSurfaceFrequency = 0.0f;

protected:
    // The fields of the block after the system's own, base class first; a
    // fault is recorded in the read scope that Load opens.
    virtual int LoadState(PFile* file);
    virtual int StoreState(PFile* file);

    // The look timing the radar, radar warning receiver and direction finder
    // share: true when a look is due now and the sensor can see (switched on,
    // working, and above water or with a watch at periscope depth).
    bool BeginLook();
    // The observer's weather at its body, copied once per look.
    void SampleEnvironment();
    // Line of sight: false when the terrain hides a target below the
    // exemption height from the observer (squared range d2, true bearing).
    bool HasLineOfSight(SUnit* target, float d2, float bearing, float limit, float exemptHeight);
    // Files a report of the given type and strength (nothing at or below
    // 0.01, at most 1) and merges it into the plot; the report or null.
    // With bLower the range and bearing errors only narrow what the report had.
    SContactReport* FileReport(SUnit* target, int32_t type, uint32_t mask, float strength, float rangeError,
        float bearingError, float heightError, bool bLower = false);
    float GetOwnHeading() const;
    // A submarine diving with its decks still awash shows less of itself.
    static bool IsDivingAwash(SUnit* target);
    // True bearing and squared range between two bodies' world positions.
    static void MeasureTo(const RVector3& from, const RVector3& to, float* d2, float* bearing);

    float m_fConfidence = 0.99f;
    float m_fSweepStart = 0.0f;
    float m_fSweepEnd = c_fSensorTwoPi;
    float m_fSweepRate = c_fSensorTwoPi / 10.0f;
    float m_fDwell = 10.0f;
    float m_fSweepArc = 0.0873f;
    // Working copies of the environment at the observer for one look.
    int m_nSeaState = 0;
    int m_nPrecipitation = 0;
    float m_fWindSpeed = 0.0f;
    float m_fTemperature = 0.0f;
    float m_fMaskRange2 = 0.0f;
};

// Wraps an angle into 0..2pi.
float WrapTwoPi(float a);
