#pragma once

// A depth charge (projectile types 9 and 10). The ammunition reader makes
// one prototype per kind with its body; a rack or thrower fires copies. A
// charge flies to the sea, sinks to its fuse depth and goes off there,
// damaging every unit its blast reaches and deafening the sonars of every
// unit within 2000 m.

#include "systems/SProjectile.h"
#include "world/SUnit.h"

class RScene;
class SDepthChargeObject;

// What world event 19 carries of a charge going off: the detonation record,
// and the weapon that launched it by its unit's id and system number. The
// event owns it.
struct SDepthChargeDetonation
{
    SDetonationRecord record;
    int32_t nLauncherId = 0;
    uint16_t uWeaponNumber = 0;
};

class WWIISDepthCharge : public SProjectile
{
public:
    // Units within this distance of the blast have their sonars deafened.
    static constexpr float DEAFENING_RANGE = 2000.0f;
    // Seconds a saved charge may have been on its way: 32767 m at 0.1 m/s.
    static constexpr float MAX_TIME_IN_FLIGHT = 330000.0f;

    WWIISDepthCharge();
    // The prototype of a kind: it takes the body, which gets the sink rate.
    WWIISDepthCharge(uint32_t type, int16_t subtype, const char* name, const char* className,
        SDepthChargeObject* body, float speed, float range, float sinkRate);
    // The projectile's fields, the fuse and a body of its own copied from
    // the source's, with the source's model when its body has one.
    WWIISDepthCharge(const WWIISDepthCharge& source);
    // Takes the body and its render object with it.
    ~WWIISDepthCharge() override;
    SProjectile* Clone() override { return new WWIISDepthCharge(*this); }

    // The launch from the weapon that fired this copy.
    void OnLaunch() override;
    // The sinking and the detonation, each step until finished.
    void OnUpdate() override;
    // In flight the body is drawn.
    void MarkLaunched() override;
    void OnRemove() override;
    void FillLaunchRecord(SLaunchRecord* record) override;
    void ApplyLaunchRecord(const SLaunchRecord* record) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Loads the model from the Models folder and makes the body's render
    // object; false without a body or when the model cannot be loaded.
    bool AttachModel(const char* modelName);
    bool HasReachedFuseDepth() const;
    // The blast: hits, deafened sonars, the events; the charge is finished.
    void Detonate();

    SDepthChargeObject* GetCharge() const;
    float GetFuseDepth() const { return m_fFuseDepth; }
    float GetDetonationTime() const { return m_fDetonationTime; }

    // The scene the charges in flight are drawn in (none: not drawn).
    static void SetScene(RScene* scene);
    static RScene* GetScene();

    float m_fFuseDepth = 0.0f;
    // Expected seconds from launch to the blast.
    float m_fDetonationTime = 0.0f;

private:
    // The time to the sea and the expected blast from the body's flight.
    void ComputeDetonationTime();
    void LeaveScene();

    char m_szModel[64] = { 0 };
    bool m_bInScene = false;
};
