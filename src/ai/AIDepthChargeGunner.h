#pragma once

#include "ai/AIDirectorOfficer.h"
#include "ai/AITimer.h"

// What a depth-charge gunner asks of the rack or thrower director it works
// (the WWII layer's depth-charge director is one).
class AIDepthChargeDirector
{
public:
    virtual ~AIDepthChargeDirector() = default;
    // Charges loaded and ready to go.
    virtual int32_t CountChargesReady() = 0;
    virtual bool CanDrop(int32_t count) = 0;
    // Depth setting of the charges (metres) and how far the throwers cast
    // them (0 for the racks).
    virtual void SetDepthSetting(float depth, float throwRange) = 0;
    virtual void DropCharges(int32_t count, float interval) = 0;
};

// The gunner of a ship's depth-charge racks (director 4) or throwers
// (director 5). Told by the navigator's attack run to plan a drop, it rounds
// the ordered depth to the charges' settings with the error of a hurried
// crew, lets the pattern go at the ordered interval and reports when it is
// over.
class AIDepthChargeGunner : public AIDirectorOfficer
{
public:
    AIDepthChargeGunner();

    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    bool SetTarget(SContact* contact, uint32_t flags) override;

    // A pattern of count charges after delay seconds, interval seconds
    // apart, set for the depth given; false for no charges.
    bool PlanDrop(float delay, int32_t count, float interval, float depth);
    // The setting the crew puts on the charges for a target at that depth:
    // 15 m and then steps of 17 m, off by one or two steps now and then.
    static float RoundDepthSetting(float depth);
    // The same with the crew's random draw r (0..99) given.
    static float DepthSettingFor(float depth, int32_t r);

    bool IsThrower() const { return m_bThrower; }
    void SetThrower(bool thrower) { m_bThrower = thrower; }

    AITimer m_DropTimer;
    float m_fDepth = 10.0f;
    float m_fInterval = 4.0f;
    int32_t m_nCount = 0;
    bool m_bThrower = false;
};
