#pragma once

#include <cstdint>

class RVector3;
class SContact;
class SObjectBase;
class SUnit;

// Aiming geometry shared by the units, the weapons, the projectiles and the
// AI. Angles are radians; headings and bearings run from north clockwise as
// GetVectorHeading gives them (x east, z north, 0..2pi). Speeds are m/s,
// distances metres, times seconds; a time that never comes is +infinity.

// One thing a launched projectile may hit: a unit, a land base's body, or
// (with neither) the ground or the sea where the shot comes down. Projectiles
// keep these in a list ascending by the time from launch.
struct SHitEntry
{
    SUnit* m_pUnit = nullptr;
    uint32_t m_uSpare = 0;
    SObjectBase* m_pObject = nullptr;
    float m_fTime = 0.0f;
    SHitEntry* m_pNext = nullptr;
};

// Frees every entry of a hit list.
void DeleteHitList(SHitEntry* head);

// The lead angle off the line of sight that a pursuer at speed a must hold to
// meet a target at speed b on course C seen at bearing B, and (when asked) the
// ratio of the pursuer's run to the present distance. False when there is no
// meeting; the lead is then C - B and the ratio infinite.
bool SolveLeadAngle(float* lead, float a, float b, float course, float bearing, float* ratio);

// The point, relative to the pursuer, where a pursuer running straight at
// pursuerSpeed meets a target at relPos moving with targetVel. False when the
// pursuer cannot move or no meeting exists.
bool SolveInterceptPoint(const RVector3& relPos, const RVector3& targetVel, float distance, float targetSpeed,
    float pursuerSpeed, RVector3& point);

// The heading, pitch (up positive) and run time of a straight run to the
// intercept point. Without a meeting: false, the heading and pitch of the
// target's velocity and an infinite time.
bool SolveInterceptCourse(const RVector3& relPos, const RVector3& targetVel, float distance,
    float targetSpeed, float pursuerSpeed, float* heading, float* pitch, float* time);

// The time two movers need to close the distance between them, each holding
// its course and speed. False, with an infinite time, when they never close.
bool GetClosingTime(float* time, float pursuerSpeed, float targetSpeed, float targetCourse, float distance,
    float pursuerCourse);

// Train, elevation (up positive) and flight time of a ballistic shot under the
// world's gravity at a target the horizontal distance away at that bearing and
// height difference, moving on its course at its speed. False when the target
// is out of reach; the elevation is then pi/4.
bool SolveBallisticIntercept(float distance, float heightDiff, float bearing, float targetCourse,
    float targetSpeed, float muzzleSpeed, float* train, float* elevation, float* time);

// The time at which a ballistic shot from the launch position (local frame)
// comes down to the ground or the sea below its path.
float TraceTrajectory(const RVector3& launchPos, float heading, float elevation, float speed);

// Puts an entry into a hit list ascending by time, after every entry of the
// same time; returns the new head.
SHitEntry* InsertSortedByKey(SHitEntry* head, SHitEntry* entry);

// Everything a ballistic shot may hit in the order it gets there: the units
// and land bases whose ballistic solution lies within the angular tolerance of
// the shot's own aim, and at the end the ground entry where the shot comes
// down (at most the time limit after launch).
SHitEntry* BuildHitList(float tolerance, const RVector3& launchPos, float heading, float elevation,
    float speed, SUnit* shooter, float timeLimit);

// Whether two movers come within radius of each other, and (when asked) when
// their closest approach comes. The time starts at 1e7 and stays when they
// are already that close.
bool WillPassWithin(const RVector3& a, const RVector3& b, const RVector3& velocityA,
    const RVector3& velocityB, float radius, float* time);

// An aircraft's run to a point offset metres from a target, on the far side
// of the reference heading, with the target's run over a third of the
// look-ahead taken into account: the heading to fly and the time to get
// there. False when the lead cannot be solved (the heading then points at
// the offset point).
bool SolveOffsetIntercept(float* time, float* heading, float ownSpeed, float offset, float referenceHeading,
    float targetSpeed, float targetCourse, float lookAhead);

// The AI's picture of one contact as seen from an observer unit. Angles are
// radians, the relative bearing off the observer's heading; values the contact
// gives no estimate of are 0.
struct ContactSnapshot
{
    ContactSnapshot() = default;
    ContactSnapshot(SContact* contact, SUnit* observer, int32_t tag);

    int32_t m_nTag = 0;
    int32_t m_nType = 0;
    double m_dRange = 0.0;
    double m_dBearing = 0.0;
    float m_fRelativeBearing = 0.0f;
    float m_fElevation = 0.0f;
    float m_fHeight = 0.0f;
    float m_fCourse = 0.0f;
    float m_fSpeed = 0.0f;
    // The reach of the contact unit's radar, 0 without one.
    float m_fRadarRange = 0.0f;
    float m_fObserverHeight = 0.0f;
    float m_fObserverSpeed = 0.0f;
};
