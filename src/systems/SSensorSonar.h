#pragma once

#include "systems/SSensor.h"

class SContact;

// The underwater ear and echo-ranging set of ships and submarines (types 26
// active, 27 passive). It hears noise and, with an active range, pings. It
// sweeps the world once a period, or follows one tracked contact every
// update; speeds, groups, sea, weather, the thermal layer, convergence zones
// and the crew make a strength that a random draw turns into a report. A
// ping tells the units near it that they have been pinged, so that their own
// sonars can hear the pinger.
class SSensorSonar : public SSensor
{
public:
    SSensorSonar();
    explicit SSensorSonar(SUnit* unit);
    SSensorSonar(uint32_t type, SUnit* unit);
    SSensorSonar(const SSensorSonar& source, SUnit* unit);

    bool Initialize(UProfile* systemProfile) override;
    void Update(float dt) override;
    bool CanSenseBearing(float relativeBearing) override;
    float GetMaxRange() override;
    // Strength of a target at squared range d2 (negative: a bearing-only
    // echo from a convergence zone; 0: not heard).
    virtual float ComputeDetection(SUnit* target, float d2, SContact* contact, bool bPinged);
    virtual void Configure(int32_t mode, float passiveRange, float activeRange, float countdown);

    // Follows the plot's contact matching the given one (null: none).
    virtual void TrackContact(SContact* contact);
    SContact* GetTrackedContact() const { return m_pTracked; }
    bool IsTrackingRecently() const;
    // One look at the target, or at every unit when null; the plot's
    // contact of the first target reported, or null.
    SContact* Detect(SUnit* target, bool bPinged, bool bForced);
    // Non-zero when this set hears the sender's ping.
    int HearsPing(SUnit* sender, int pinged, int forced)
    {
        return Detect(sender, pinged != 0, forced != 0) != nullptr;
    }
    // The arcs of bearings the set can hear (kinds 0..6).
    void SetCoverage(int kind);
    int GetCoverageCount() const { return m_nCoverageCount; }
    float GetCoverageCentre(int i) const { return m_aCoverageCentre[i]; }
    float GetCoverageHalfWidth(int i) const { return m_aCoverageHalfWidth[i]; }
    bool IsActive() const
    {
        return (m_uFlags & (SENSOR_FLAG_TRANSMITTING | SYSTEM_FLAG_ON))
            == (SENSOR_FLAG_TRANSMITTING | SYSTEM_FLAG_ON);
    }
    float GetPassiveRange() const { return m_fPassiveRange; }
    float GetActiveRange() const { return m_fActiveRange; }
    float GetLastPingTime() const { return m_fLastPingTime; }
    int32_t GetMode() const { return m_nMode; }

    // How far listening has identified (1800 s) and classified (600 s) a
    // target after the given time of tracking: a noisier target gives itself
    // away sooner, a silent one never. At most 1.
    static float GetIdentityProgress(float trackingTime, SUnit* target);
    static float GetClassProgress(float trackingTime, SUnit* target);

    SContact* m_pTracked = nullptr;
    SUnit* m_pMonitoringUnit = nullptr;
    // When a depth charge last went off within 2000 m of the unit.
    float m_fDeafenedTime = -1000.0f;

protected:
    int LoadState(PFile* file) override;
    int StoreState(PFile* file) override;
    void SetClassDefaults();
    void SetClassSweep();

    int32_t m_nMode = 0;
    float m_fPassiveRange = 6000.0f;
    float m_fActiveRange = 2000.0f;
    int32_t m_nCoverageCount = 1;
    float m_aCoverageCentre[2] = { 0.0f, 0.0f };
    float m_aCoverageHalfWidth[2] = { 3.14159265f, 3.14159265f };
    float m_fWaterDepth = 0.0f;
    float m_fLastPingTime = 0.0f;
    double m_dLastManualLook = -1000.0;
    // When the last sweep of the world was made; the system's own update
    // time is that of the last update, every second.
    double m_dLastSweep = 0.0;
};
