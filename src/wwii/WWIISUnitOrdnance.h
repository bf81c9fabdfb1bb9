#pragma once

// Ordnance seen as a unit: a torpedo's running figures (its ranges at up to
// three speeds, its largest gyro angle, its turning rate) read from its own
// unit file, with a torpedo body. The ammunition reader makes one per kind
// of torpedo, owned by that kind's prototype; each launch copies it for the
// running torpedo, which then stands in the world like any unit: it can
// collide, detonate and be reported.

#include "wwii/WWIISUnit.h"

class SProjectile;

// The type code of a torpedo among the ordnance.
constexpr uint32_t UNIT_TYPE_ORDNANCE_TORPEDO = 0x1C01000;

class WWIISUnitOrdnance : public WWIISUnit
{
public:
    static constexpr int eMAX_RANGESPEEDS = 3;

    // An ordnance unit of the type code (a torpedo gets a torpedo body, any
    // other kind none); id 0 for one the ammunition reader makes.
    WWIISUnitOrdnance(uint32_t typeCode, int32_t id, const char* name, const char* shortName);
    // The copy a launch makes for its running torpedo: a new unit id, a copy
    // of the body that belongs to the projectile.
    WWIISUnitOrdnance(const WWIISUnitOrdnance& source, SProjectile* projectile);
    ~WWIISUnitOrdnance() override;

    // Launches are made by the projectile, never by the unit.
    void ProcessWeaponLaunches() override { }
    // The squared distance to the other unit, 1e6 when this one cannot hit
    // (remote, not yet armed, finished). Close enough to touch within the
    // step, its body's own collision test runs.
    float CheckCollision(SUnit* other) override;
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override;
    void UpdateCondition(float dt) override;
    // The torpedo ran into the sea floor (or the ground): it is finished
    // and detonates where it is, and the units within 750 m hear it.
    void OnSeaFloorContact() override;
    void OnGroundCollision() override { OnSeaFloorContact(); }
    // The war unit's block, the three range-speed pairs, the largest gyro
    // angle and a size word (the war unit's bytes plus 32).
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    using WWIISUnit::Initialize;
    bool Initialize(UProfile& unitFile) override;
    bool CreatePropulsion(UProfile& unitFile) override;
    bool CreateManeuver(UProfile& unitFile) override;
    bool CreateDamageControl(UProfile&) override { return true; }
    bool CreatePlot(UProfile&) override { return true; }
    bool CreateBridge(UProfile&) override { return true; }
    bool ReadSensors(UProfile&) override { return true; }

    // The entry of the speed list nearest the speed (0..2; 0 with no speeds).
    int32_t FindNearestRangeSpeed(float speed) const;
    // Speed i (m/s); an index outside 0..2 is an internal error.
    float GetSpeed(int i) const;
    float GetRange(int i) const;
    float GetMaxGyroAngle() const { return m_fMaxGyroAngle; }
    SProjectile* GetProjectile() const { return m_pProjectile; }
    // The projectile this unit belongs to (its body steers by it).
    void SetProjectile(SProjectile* projectile);

    float m_afRanges[eMAX_RANGESPEEDS] = { 0.0f, 0.0f, 0.0f };
    float m_afSpeeds[eMAX_RANGESPEEDS] = { 0.0f, 0.0f, 0.0f };
    float m_fMaxGyroAngle = 1.5707964f;

private:
    SProjectile* m_pProjectile = nullptr;
};
