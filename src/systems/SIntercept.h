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

// The aim of a straight shot from the gun at a target at relPos (local frame,
// x east, y up, z north) moving with targetVel: bearing, elevation (up
// positive) and flight time. False, with an infinite time, when the shot
// cannot catch the target.
bool SolveDirectIntercept(const RVector3& relPos, const RVector3& targetVel, float range, float targetSpeed,
    float projectileSpeed, float* bearing, float* elevation, float* time);

// The low-angle elevation (up positive) and flight time of a ballistic shot
// under the world's gravity at a target range metres away at the given
// bearing and height above the gun, moving on its course at its speed, and
// the bearing to lay the gun on. False when the target is out of reach.
bool SolveBallisticIntercept(float range, float targetHeight, float bearing, float targetCourse,
    float targetSpeed, float projectileSpeed, float* aimBearing, float* elevation, float* time);

// The flight time of a ballistic shot from the gun until it falls to the sea
// or to the ground below it.
float TraceTrajectory(const RVector3& gunPos, float bearing, float elevation, float projectileSpeed);
