#pragma once

#include "systems/SObjectShip.h"

// Ballast modes of a submarine (object flag bits, mask 0x3C0).
enum : uint32_t {
    BALLAST_SURFACED = 0,
    BALLAST_SINK_SLOW = 0x40,
    BALLAST_RISE_SLOW = 0x80,
    BALLAST_HOVER = 0xC0,
    BALLAST_SINK_FAST = 0x100,
    BALLAST_RISE_FAST = 0x200,
    BALLAST_MODE_MASK = 0x3C0,
};

// The diving and rising flags of a submarine's body.
enum : uint32_t {
    OBJ_FLAG_DIVING = 0x40000,
    OBJ_FLAG_RISING = 0x80000,
};

// The body of a submarine: ballast tanks filled and blown by modes, the
// compressed air that blowing costs, the surfaced state and its transitions,
// and the pressure hull near and beyond crush depth.
class SObjectSubmarine : public SObjectShip
{
public:
    SObjectSubmarine(SUnit* unit, const char* name);
    SObjectSubmarine(const SObjectSubmarine& source);

    void ApplyForces(float dt) override;
    void IntegrateVelocity(float dt) override;
    void IntegratePosition(float dt) override;
    float Update(bool bForce) override;
    bool IsManeuvering() override;
    void ApplyDrag(float dt, const RVector3& v, const RVector3& w) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    SObject* Clone() override;
    float UpdateKinematic(bool bForce) override;
    void SteerDepth() override;
    void SteerPitch() override;
    void SteerRoll() override;
    void SetDepthHold(float depth, bool bFullRate) override;
    void ClearDepthHold() override;
    void SetBallastMode(uint32_t mode) override;
    float GetSurfaceDepth() const override { return m_fMinSubmergedDepth; }
    float MaxDepth() const override { return m_fCrushDepth; }
    float GetSubDisplacement() const override { return m_fSubDisplacement; }
    float GetMaxPeriscopeDepth() const override { return m_fPeriscopeDepth; }
    int GetBallastState() const override;
    float GetBallastFactor() const override { return m_fBallastFraction; }
    void SetBallastState(uint32_t mode, float level) override;
    void CheckDepthTransitions(float oldHeight, bool wasSubmerged) override;

    // The target fill of a mode at the body's depth and speed.
    float GetModeFraction(uint32_t mode);
    void SetBallastFraction(float fraction, uint32_t mode);
    // Keeps depth orders off the surfacing threshold; none above the surface.
    float ClampDepthOrder(float depth) const;
    bool IsDivingAwash() const;
    void SetRising(bool rising);
    float GetCompressedAir() const { return m_fCompressedAir; }
    // The hull gives way within 5% either side of its design depth: no two
    // boats of a class are built quite alike.
    void SetCrushDepth(float depth);
    void SetCompressedAir(float air) { m_fCompressedAir = air; }

    float m_fSubDisplacement = 907200.0f;
    float m_fCrushDepth = 200.0f;
    float m_fLastHullDamage = -1800.0f;
    float m_fTestDepth = 100.0f;
    float m_fBallastFraction = 0.0f;
    float m_fCompressedAir = 1.0f;
    float m_fAlarmTime = 30.0f;
    float m_fPeriscopeDepth = 25.0f;

private:
    float WaveHeight() const;
    // The water a boat takes per second through its vents.
    float FlowTime() const;
    // The water's resistance to the hull's turning about each axis.
    void DampRotation(const RVector3& w);
    void Reapply();
    // The depth k whose ballast fraction trims a boat just under the surface.
    float TrimDepth() const;
    float PlanesRate() const;
    // The planes' (axis 1) or roll control's (axis 2) keeper of a held angle.
    void SteerControlAngle(int axis, uint32_t holdBit, float held, float current);
    // The unit learns of a change of its depth state (periscope depth, the
    // surface): its plot sharing follows.
    void TellUnit();
};
