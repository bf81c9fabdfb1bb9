#pragma once

#include "ai/AIOfficer.h"

struct ContactAimNode;

// What a torpedo officer asks of the torpedo mount it serves (the WWII
// layer's torpedo tube set is one).
class AITorpedoMount
{
public:
    virtual ~AITorpedoMount() = default;
    // Speed settings 0 (slow, long run) to 2 (fast, short run).
    virtual void SetSpeedSetting(int32_t setting) = 0;
    // Torpedo speed (m/s) of the present setting.
    virtual float GetTorpedoSpeed() = 0;
    // How far the loaded torpedo runs at that speed (metres).
    virtual float GetRunRange(float speed) = 0;
    // Running depth (metres), speed and course the tubes are set for.
    virtual void SetSolution(float depth, float speed, float course) = 0;
    virtual bool IsReadyFor(int32_t tubes) = 0;
    // Angle between the torpedoes of a spread (radians).
    virtual void SetSpreadAngle(float angle) = 0;
    // The gyro angle that sends a torpedo onto the course relative to the
    // ship's heading.
    virtual float GetGyroAngle(float relativeCourse, float factor) = 0;
    virtual int32_t CountLoadedTubes() = 0;
};

// Spread between the torpedoes of a salvo: 1 degree beyond 5000 m, 2 degrees
// at 5000 m or nearer.
float TorpedoSpreadFor(float range);
// Running depth for a target at that estimated height: 2 m under it.
float TorpedoDepthFor(float height);
// The first friendly contact in the list that is neither the target nor
// out of action; contacts of the enemy do not end the search.
SContact* FindFriendInTorpedoPath(ContactAimNode* list, SContact* target);
// Seconds until an officer reports after a salvo of that many torpedoes.
float TorpedoReportDelay(int32_t salvo);

// The officer of one torpedo mount of a surface ship or an aircraft: it
// picks the speed setting by range, solves the intercept, trains the mount
// and fires a spread of every loaded tube, unless a friend lies in the
// torpedoes' path. With fire mode 2 it reports readiness to the captain
// instead of firing.
class AITorpedoOfficer : public AIWeaponOfficer
{
public:
    AITorpedoOfficer();

    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    void UpdateRanges() override;

    AITorpedoMount* GetMount() const;
    // The speed setting for a target at that range: the fastest whose run
    // reaches beyond it.
    int32_t ChooseSpeedSetting(float range) const;

    // Kept in the state block; the officer's cycle does not use them.
    float m_fStoredFactor = 2.0f;
    int32_t m_nStoredCount = 2;
    float m_fFastRange = 0.0f;
    float m_fMediumRange = 0.0f;
    float m_fSlowRange = 0.0f;

protected:
    // The contacts near the torpedoes' track on that course at that speed,
    // nearest first (the caller deletes the list); null without a plot.
    virtual ContactAimNode* ContactsInTorpedoPath(float course, float speed);

private:
    // Fires every loaded tube when the mount is ready; true when it fired.
    bool FireSpread(AITorpedoMount* mount, float depth, float speed, float course, float spread);
};
