#pragma once

class RVector3;

// Aiming geometry shared by the units, the weapons and the AI. Angles are
// radians from north clockwise, speeds m/s, distances metres.

// The lead angle off the line of sight that a pursuer at speed a must hold to
// meet a target at speed b on course C seen at bearing B, and the ratio of the
// pursuer's run to the present distance. False when there is no meeting; the
// lead is then C - B and the ratio infinite.
bool SolveLeadAngle(float* lead, float a, float b, float course, float bearing, float* ratio);

// The point, relative to the pursuer, where a pursuer running straight at
// pursuerSpeed meets a target at relPos moving with targetVel. False when the
// pursuer cannot move or no meeting exists.
bool SolveInterceptPoint(const RVector3& relPos, const RVector3& targetVel, float distance, float targetSpeed,
    float pursuerSpeed, RVector3& point);
