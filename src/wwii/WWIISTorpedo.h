#pragma once

// A torpedo: the projectile of types 6 and 7. The ammunition reader makes
// one prototype per kind with its ordnance unit (the torpedo's running
// figures and body); a tube holds a copy, and every shot is a further copy
// with an ordnance unit of its own, which runs in the world until the
// torpedo hits or runs out.

#include "systems/SProjectile.h"

class WWIISUnitOrdnance;

// Guidance flags of a torpedo (SProjectile::m_uGuidanceFlags).
enum : uint32_t {
    TORPEDO_GUIDANCE_ACOUSTIC = 0x1,
    TORPEDO_GUIDANCE_PASSIVE = 0x2,
    TORPEDO_GUIDANCE_STEERED = 0x4,
    TORPEDO_GUIDANCE_PATTERN = 0x8,
    TORPEDO_GUIDANCE_STEERED_WIRE = 0x10,
};

class WWIISTorpedo : public SProjectile
{
public:
    static constexpr int EXTRA_VALUES = 11;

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

    WWIISUnitOrdnance* GetOrdnance() const;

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
};
