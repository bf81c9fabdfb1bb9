#pragma once

// A torpedo: the projectile of types 6 and 7. The ammunition reader makes
// one prototype per kind with its ordnance unit (the torpedo's running
// figures and body); a tube holds a copy, and every shot is a further copy
// with an ordnance unit of its own, which runs in the world until the
// torpedo hits or runs out. While it runs the torpedo steers its body: a
// straight run on its gyro course, the legs and turns of a pattern runner,
// an acoustic seeker's search and homing, or the firing boat's contact for a
// steered torpedo, and circling once a target is lost.

#include "systems/SProjectile.h"
#include "world/SGeoPosition.h"

class SContact;
class SObject;
class WWIISUnitOrdnance;

// Guidance flags of a torpedo (SProjectile::m_uGuidanceFlags).
enum : uint32_t {
    TORPEDO_GUIDANCE_ACOUSTIC = 0x1,
    TORPEDO_GUIDANCE_PASSIVE = 0x2,
    TORPEDO_GUIDANCE_STEERED = 0x4,
    TORPEDO_GUIDANCE_PATTERN = 0x8,
    TORPEDO_GUIDANCE_STEERED_WIRE = 0x10,
};

// The torpedo's own bits of the projectile flag word.
enum : uint32_t {
    TORPEDO_FLAG_HAS_TARGET = 0x20,
    TORPEDO_FLAG_SEARCH_FAILED = 0x40,
    TORPEDO_FLAG_DUD = 0x100,
    TORPEDO_FLAG_STRAIGHT_RUN = 0x200,
    TORPEDO_FLAG_PATTERN_LEG = 0x400,
    TORPEDO_FLAG_FIRST_QUARTER = 0x800,
    TORPEDO_FLAG_SECOND_QUARTER = 0x1000,
    TORPEDO_FLAG_TURN_INCREASING = 0x2000,
    TORPEDO_FLAG_CIRCLE_DECREASING = 0x4000,
    TORPEDO_FLAG_CIRCLE_INCREASING = 0x8000,
    TORPEDO_FLAG_TARGET_LOST = 0x10000,
};

// What replicates a running torpedo to the other machines of a network
// game: the firing weapon (its unit's id and its system number), where the
// body is, how it moves, the speed and the held depth (a height).
struct STorpedoState
{
    int32_t nWeaponUnit = 0;
    uint16_t uWeaponSystem = 0;
    SGeoPosition position;
    float afVelocity[3] = { 0.0f, 0.0f, 0.0f };
    float fSpeed = 0.0f;
    float fDepth = 0.0f;
};

class WWIISTorpedo : public SProjectile
{
public:
    static constexpr int EXTRA_VALUES = 11;
    // Which of the further values is the seeker's grade.
    static constexpr int EXTRA_SEEKER_GRADE = 2;
    static constexpr int SEEKER_GRADES = 4;
    // Torpedoes set slower than this leave the tube at this speed, m/s.
    static constexpr float MIN_LAUNCH_SPEED = 35.0f;
    // Distance run before the torpedo steers itself without a target, m.
    static constexpr float ENABLE_DISTANCE = 100.0f;
    // Distance run after losing a target before circling starts, m.
    static constexpr float LOST_TARGET_RUN = 1000.0f;
    // Speed / this = the turn rate of a circling torpedo (a 1000 m radius).
    static constexpr float CIRCLE_DIVISOR = 6283.185f;

    WWIISTorpedo();
    // The prototype of a kind: it takes the unit's body, which steers by it.
    WWIISTorpedo(
        uint32_t type, int16_t subtype, const char* name, const char* className, WWIISUnitOrdnance* unit);
    // Every field, and an ordnance unit of its own copied from the source's.
    WWIISTorpedo(const WWIISTorpedo& source);
    // Takes the ordnance unit (out of the world's table when it is there)
    // and its body with it; without a unit, the body.
    ~WWIISTorpedo() override;
    SProjectile* Clone() override { return new WWIISTorpedo(*this); }

    // The shot: a fresh clone whose weapon is set leaves the weapon's firing
    // tube with the tube set's settings (STorpedoSettings), joins the
    // weapon's projectiles in flight and puts its unit into the world. False
    // when the world's unit table is full: nothing is launched and the clone
    // is the caller's to delete.
    bool Fire();
    // The projectile's own launch; its unit enters the world (message
    // 1003021 to the top handler, the unit count before as parameter).
    void Launch();
    // The ordnance unit is destroyed (event 1003003).
    void Kill();
    // One steering step while running.
    void Guide();
    // The seeker's target: the one it holds, or a new one found in its cone
    // and range that passes the detection draw; null when none.
    SUnit* AcquireTarget();
    // Steers for the target unit.
    void Home();
    bool IsSteered() const
    {
        return (m_uGuidanceFlags & (TORPEDO_GUIDANCE_STEERED | TORPEDO_GUIDANCE_STEERED_WIRE)) != 0;
    }
    void ClearSteering() { m_uGuidanceFlags &= ~(TORPEDO_GUIDANCE_STEERED | TORPEDO_GUIDANCE_STEERED_WIRE); }
    // The chance that the seeker detects the unit; the two further values
    // are not used.
    float GetDetectionProbability(SUnit* target, float unused1 = 0.0f, float unused2 = 0.0f) const;
    // The replication record of a running torpedo. SetState refuses (false,
    // logged, nothing changed) a record that names no weapon, has a speed not
    // above 0 or a value that is not finite.
    void GetState(STorpedoState* out);
    bool SetState(const STorpedoState& state);

    // The projectile's block, the ordnance unit (by id once in the world) or
    // the body, the running values and a size word. A unit id that names no
    // free torpedo unit of the world, a damaged unit or body block, a value
    // that is not finite or a wrong size refuses the block through the read
    // scope (-1).
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // What the weapon and the body call.
    void OnLaunch() override;
    void MarkLaunched() override { Launch(); }
    void UpdateGuidance() override { Guide(); }
    void ForgetUnit(SUnit* unit) override;
    // A torpedo steers by its holds, never by the shell's aiming queries.
    float GetInterceptHeading(float defaultHeading) override { return defaultHeading; }
    float GetTargetHeight(float defaultHeight) override { return defaultHeight; }
    float GetTargetElevation(float defaultElevation) override { return defaultElevation; }

    WWIISUnitOrdnance* GetOrdnance() const;
    // The seeker grade 0..3 (the integer part of its value, clamped).
    int GetSeekerGrade() const;

    // Straight run before a pattern torpedo starts its legs, its legs and
    // its turns, metres.
    float m_fRunRange = 3000.0f;
    float m_fPatternLength = 500.0f;
    float m_fTurnDiameter = 100.0f;
    // Course of the present pattern leg (radians) and the time since launch
    // at which the present phase of the run ends.
    float m_fPatternCourse = 0.0f;
    float m_fPhaseEnd = 0.0f;
    // Seconds of running left, and the time since launch from which the
    // torpedo steers itself.
    float m_fRunTimeLeft = 0.0f;
    float m_fEnableTime = 0.0f;
    // Further values kept with the torpedo; the third is its seeker's grade.
    float m_afExtra[EXTRA_VALUES] = {};

private:
    SObject* GetRunningBody() const;
    // The pattern runner's legs and turns once its phase has ended.
    void StepPattern();
    // Circling after a lost target.
    void StepCircling();
    // Steering on the firing unit's contact of the target.
    void SteerOnContact();
    // Frees the unit or body this torpedo owns.
    void ReleaseOwned();
};
