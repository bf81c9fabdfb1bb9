#pragma once

#include "ai/AINavigator.h"

#include <cstdint>

class SWeapon;
class RVector3;

// The attack style of the aircraft's group order.
enum : uint32_t {
    PILOT_KAMIKAZE = 0x1,
    PILOT_BOMB_HIGH = 0x2,
    PILOT_BOMB_LOW = 0x4,
    PILOT_BOMB_DC = 0x8,
};

// Weapon types an aircraft carries.
enum : uint32_t {
    PILOT_WEAPON_GUNS = 31,
    PILOT_WEAPON_TORPEDO = 32,
    PILOT_WEAPON_DEPTH_CHARGES = 33,
    PILOT_WEAPON_BOMBS = 34,
};

// An altitude order: a word not read, the altitude (metres above the sea)
// and its kind (3: 3500 m, 4: 75 m, 5: the altitude given).
struct AIAltitudeOrderRecord
{
    int32_t nUnused;
    float fAltitude;
    int32_t nKind;
};

// What the pilot asks of an aircraft's depth-charge rack before a level
// release: the depth the charges go off at (the second value is the rack's
// throw setting, 0 for an aircraft).
class AIDepthChargeWeapon
{
public:
    virtual ~AIDepthChargeWeapon() = default;
    virtual void SetDepthSetting(float depth, float value2) = 0;
};

// The navigator of an aircraft. It flies to way points, holds the ordered
// altitude, keeps station on a guide in three dimensions and flies the
// attack runs that end in a release: dive bombing (the approach to the
// push-over point, then the 60 degree dive), level bombing, strafing and
// torpedo bombing. It fires the weapons itself at the release moment and
// reports each release to the captain.
class AIPilot : public AINavigator
{
public:
    AIPilot() = default;
    AIPilot(const AIPilot& other) = default;
    ~AIPilot() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    int32_t GetTelegraph() override;

    // Heights of 0 or less are ignored.
    void SetAltitude(float height);
    bool OnAltitudeOrder(const AIAltitudeOrderRecord* record);
    void SetPilotFlags(uint32_t bits, bool on);

    float GetOrderedAltitude() const { return m_fOrderedAltitude; }
    uint32_t GetPilotFlags() const { return m_uPilotFlags; }

    // The telegraph setting a throttle is shown as.
    static int32_t ThrottleToTelegraph(float throttle);

    // The dive angle of a dive-bombing run and the release heights.
    static constexpr float DIVE_ANGLE = 1.0472f;
    static constexpr float RELEASE_HEIGHT = 500.0f;
    static constexpr float KAMIKAZE_HEIGHT = 5.0f;
    // How near the ordered altitude counts as reached.
    static constexpr float ALTITUDE_REACHED = 50.0f;
    // The depth charges dropped from the air go off at.
    static constexpr float CHARGE_DEPTH = 8.0f;

    float m_fOrderedAltitude = 100.0f;
    uint32_t m_uPilotFlags = PILOT_BOMB_HIGH;

protected:
    void FlyToWayPoint(float speed, bool groupMoving, SUnitGroup* group);
    void KeepStation();
    // The attack kinds; each answers whether it armed the attack timer
    // itself.
    bool DiveApproach(float dt, float release);
    bool Dive(float dt, float release);
    void LevelRun();
    void StrafingRun();
    bool TorpedoRun(float dt);
    void CheckRangeTrigger();
    void SetTargetPlotEveryStep(bool on);
    void SetLookoutEveryStep(bool on);
    SWeapon* FirstWeapon(uint32_t type) const;
    float ReleaseLeadFromWeapons() const;
    int32_t TargetId() const;
};
