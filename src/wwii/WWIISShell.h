#pragma once

// A gun's round: the projectile of types 1 to 5 (slug, anti-aircraft, high
// explosive, armour piercing, star shell). The ammunition reader makes one
// prototype per kind with its shell body; a gun holds a copy, and every
// round fired is a further copy with a body of its own, which flies a
// closed-form ballistic path. What the round may meet is listed once when
// it is fired; in flight it tests only the entries whose time is near.

#include "systems/SProjectile.h"

class SShellObject;
struct SHitEntry;

// Projectile flag of a shell: the round is a tracer, shown and kept in
// flight for a while.
enum : uint32_t {
    SHELL_FLAG_TRACER = 0x4,
};

class WWIISShell : public SProjectile
{
public:
    // How long a tracer stays in flight after its path ran out, seconds.
    static constexpr float TRACER_LIFE = 5.0f;
    // How far from the fall of shot units hear it, metres (exclusive).
    static constexpr float HEARD_WITHIN = 750.0f;
    // The radius of the blast of a round that comes down on land, metres.
    static constexpr float LAND_BLAST_RADIUS = 10.0f;

    // No body: made by the world's factory for a saved round to be read into.
    WWIISShell();
    // The prototype of a kind: it takes the body, whose back link points here.
    WWIISShell(uint32_t type, int16_t subtype, const char* name, const char* className, SShellObject* body);
    // Every field, and a body of its own copied from the source's.
    WWIISShell(const WWIISShell& source);
    ~WWIISShell() override;
    SProjectile* Clone() override { return new WWIISShell(*this); }

    // Fired by the gun that holds the prototype: launch values, the path
    // list, the launch into the gun's flight list and the shot posted.
    void OnLaunch() override;
    // One simulation step in flight.
    void OnUpdate() override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    SShellObject* GetShellBody() const;
    bool IsTracer() const { return (m_uFlags & SHELL_FLAG_TRACER) != 0; }

    float m_fShortSurfaceHitProbability = 0.8f;
    float m_fLongSurfaceHitProbability = 0.5f;
    float m_fShortAirHitProbability = 0.6f;
    float m_fLongAirHitProbability = 0.2f;
    float m_fFullDamage = 5.0f;
    float m_fReducedDamage = 1.0f;
    int32_t m_nShellClass = 6;
    float m_fFuseAltitude = 500.0f;

private:
    void InitDefaults();
    // Finishes the round: done, its age counting from 0 again.
    void End();
    // The path list built when the round is fired, from the weapon's laying
    // and solution.
    void BuildPath(float heading, float pitch);
    // Every unit of the world whose body the round's body touches takes the
    // hit; the weapon counts them.
    void HitEveryUnitTouched();
    // Whether the step ended the round at this entry.
    bool StepUnitEntry(SHitEntry* e, bool near);
    bool StepBaseEntry(SHitEntry* e, bool near);
    bool StepTimeEntry(SHitEntry* e, bool near);
    void Detonate(float surface);
};
