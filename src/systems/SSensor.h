#pragma once

#include "systems/SSystem.h"

class SContact;

// Sensor types the units ask about.
enum : uint32_t {
    SENSOR_TYPE_LOOKOUT = 21,
    SENSOR_TYPE_RADAR_AIR = 22,
    SENSOR_TYPE_RADAR = 23,
    SENSOR_TYPE_ESM = 24,
    SENSOR_TYPE_SONAR = 26,
    SENSOR_TYPE_SONAR_PASSIVE = 27,
};

// Sonar flag: the active set is transmitting.
enum : uint32_t {
    SENSOR_FLAG_TRANSMITTING = 0x400000,
};

// What a sensor can tell of what it detects, from its definition.
enum : uint32_t {
    IDEnemy = 0x001,
    IDType = 0x002,
    IDUnit = 0x004,
    IDDeath = 0x008,
    IDBearing = 0x010,
    IDRange = 0x020,
    IDRangeActive = 0x040,
    IDElevation = 0x080,
    IDCourse = 0x100,
    IDSpeed = 0x200,
};

// Base of every sensor (system category 3): lookouts, radars, sonars, ESM.
class SSensor : public SSystem
{
public:
    SSensor() { m_uCategory = SYSTEM_CAT_SENSOR; }
    SSensor(uint32_t type, SUnit* unit)
        : SSystem(SYSTEM_CAT_SENSOR, type, unit)
    {
    }
    SSensor(const SSensor& source, SUnit* unit)
        : SSystem(source, unit)
        , m_fMaxRange(source.m_fMaxRange)
        , m_fRaiseFraction(source.m_fRaiseFraction)
        , m_fAirERP(source.m_fAirERP)
        , m_fSurfaceERP(source.m_fSurfaceERP)
        , m_fAirFrequency(source.m_fAirFrequency)
        , m_fSurfaceFrequency(source.m_fSurfaceFrequency)
        , m_uIDAbilities(source.m_uIDAbilities)
    {
    }

    virtual float GetMaxRange() { return m_fMaxRange; }

    bool IsRadar() const { return m_uType == SENSOR_TYPE_RADAR_AIR || m_uType == SENSOR_TYPE_RADAR; }
    // The knowledge bits of a report on the target (the contact flags of the
    // plots): what the sensor's abilities tell, the range by an active-only
    // ability only while the set is active (flag 2).
    uint32_t GetReportFlags(SUnit* target) const;

    float m_fMaxRange = 0.0f;
    // How far the lookout's mast or periscope is raised, 0..1.
    float m_fRaiseFraction = 1.0f;
    // Radar figures: effective radiated powers (dB) and frequencies (MHz).
    float m_fAirERP = 0.0f;
    float m_fSurfaceERP = 0.0f;
    float m_fAirFrequency = 0.0f;
    float m_fSurfaceFrequency = 0.0f;
    // The IDEnemy... abilities.
    uint32_t m_uIDAbilities = 0;
};

// A sonar set (types 26 active, 27 passive).
class SSensorSonar : public SSensor
{
public:
    // A sonar bound to no unit, for the callers that listen on their own.
    SSensorSonar() { m_uType = SENSOR_TYPE_SONAR; }
    SSensorSonar(uint32_t type, SUnit* unit)
        : SSensor(type, unit)
    {
    }
    SSensorSonar(const SSensorSonar& source, SUnit* unit)
        : SSensor(source, unit)
    {
    }

    virtual void TrackContact(SContact* contact) { m_pTracked = contact; }
    SContact* GetTrackedContact() const { return m_pTracked; }
    // Non-zero when this set hears a ping from the sender.
    virtual int HearsPing(SUnit* sender, int a, int b)
    {
        (void)sender;
        (void)a;
        (void)b;
        return 0;
    }

    SContact* m_pTracked = nullptr;

    // How far listening has identified (1800 s) and classified (600 s) a
    // target after the given time of tracking: a noisier target gives itself
    // away sooner, a silent one never. At most 1.
    static float GetIdentityGrowth(float trackingTime, SUnit* target);
    static float GetClassGrowth(float trackingTime, SUnit* target);
};

// Electronic support measures: a receiver of other units' radar emissions.
class SSensorESM : public SSensor
{
public:
    SSensorESM() { m_uType = SENSOR_TYPE_ESM; }
    SSensorESM(uint32_t type, SUnit* unit)
        : SSensor(type, unit)
    {
    }
    SSensorESM(const SSensorESM& source, SUnit* unit)
        : SSensor(source, unit)
    {
    }

    // Identification (1800 s) and classification (600 s) grow with the time
    // of tracking, up to what the emitter gives away.
    static float GetIdentityGrowth(float trackingTime, SUnit* target);
    static float GetClassGrowth(float trackingTime, SUnit* target);
};
