#pragma once

// A bomb released from a bay: a projectile (types 11 to 13) with its own
// falling body. Released, it lists what its path can reach (units, land
// bases, and the ground or sea where it comes down) and checks them in time
// order: a direct hit on a unit, a hit on a base's building, or the impact,
// which on land sets off a blast of 30 m radius.

#include "systems/SProjectile.h"

class SBombObject;

class WWIISBomb : public SProjectile
{
public:
    WWIISBomb();
    // The prototype of a kind, with its body (taken over and linked back).
    WWIISBomb(uint32_t type, int16_t subtype, const char* name, const char* className, SBombObject* body);
    // Every field, and a body of its own copied from the source's.
    WWIISBomb(const WWIISBomb& source);
    ~WWIISBomb() override;

    SProjectile* Clone() override;
    // The release: heading and climb from the launching body with the
    // weapon's errors, the parabola from the weapon's position, the list of
    // what it may hit; the weapon then keeps it in flight.
    void OnLaunch() override;
    // One world step of the fall.
    void OnUpdate() override;
    // The projectile's block, the body's block, then a size word.
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    SBombObject* GetBombBody() const { return m_pBombBody; }
    // Hands the bomb a new body (the old one is deleted).
    void SetBombBody(SBombObject* body);

    // Metres of the blast on land.
    static constexpr float BLAST_RADIUS = 30.0f;
    // Radians either side of the fall within which a unit is listed.
    static constexpr float PATH_TOLERANCE = 0.0875f;

private:
    // Every unit of the world within the blast takes the hit.
    void Blast();
    // The world's step, the fall's time base.
    static float WorldStep();

    SBombObject* m_pBombBody = nullptr;
};
