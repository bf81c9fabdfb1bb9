#pragma once

#include "ai/AINavigator.h"
#include "engine/RVector3.h"

// The navigator of a surface ship, and through the submarine navigator of a
// submarine: each AI step it follows the way point and reports arrival,
// keeps station by running onto the moving station point, runs depth-charge
// attacks in three approach phases, paces the other attack runs, reports a
// contact inside the range trigger, turns away from ships on a collision
// course and from land ahead.
class AIVesselNavigator : public AINavigator
{
public:
    AIVesselNavigator() = default;
    AIVesselNavigator(const AIVesselNavigator& other) = default;
    ~AIVesselNavigator() override;

    void Update(float dt) override;
    int32_t GetTelegraph() override;
    bool StartAttack(SContact* contact, uint32_t kind, bool notify) override;

    // The turn away from a collision and the slow-down for a ship crossing
    // from starboard.
    static constexpr float AVOID_TURN = 0.52359885f;
    static constexpr float AVOID_THROTTLE = 0.75f;
    static constexpr float AVOID_TIME = 30.0f;

protected:
    // What one step decides: bit 0x1 a heading to order, 0x2 a throttle,
    // 0x400 an avoidance manoeuvre started in this step.
    struct Step
    {
        uint32_t uAction = 0;
        float fNewHeading = 0.0f;
        float fNewThrottle = 0.0f;
        bool bHolding = false;
        bool bLegOver = false;
        float fReference = 0.0f;
        float fDestinationDistSq = 0.0f;
    };

    void FollowWayPoint(
        Step& step, const SGeoPosition& own, float speed, SUnitGroup* group, bool groupMoving);
    void KeepStation(Step& step, const SGeoPosition& own, const RVector3& ownLocal);
    void TrackContact(Step& step, const SGeoPosition& own);
    void DepthChargeRun(Step& step, const SGeoPosition& own);
    void AvoidCollisions(Step& step, float dt, const SGeoPosition& own, const RVector3& ownLocal,
        const RVector3& velocity, float speed);
    void AvoidLand(Step& step, float speed);
    bool IsContactAhead(SContact* contact, const SGeoPosition& own);
};

enum : uint32_t {
    NAV_ACT_HEADING = 0x1,
    NAV_ACT_THROTTLE = 0x2,
    NAV_ACT_AVOIDANCE_STARTED = 0x400,
};
