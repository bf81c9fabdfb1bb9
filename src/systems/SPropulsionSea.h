#pragma once

#include "systems/SPropulsion.h"

// The propulsion of ships, submarines and torpedoes: up to two screws, a
// submerged top speed and range, and a speed law that weighs the sea state
// and the hull's condition.
class SPropulsionSea : public SPropulsion
{
public:
    SPropulsionSea();
    SPropulsionSea(uint32_t type, SUnit* unit, int16_t engines);
    SPropulsionSea(const SPropulsionSea& source, SUnit* unit);
    ~SPropulsionSea() override;

    // Finds the screws on the model; the node given is not used.
    void AttachToNode(RObject* node) override;
    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    void ApplyThrottle(float dt) override;
    void ComputeThrust() override;
    void AnimateScrews() override;
    float ThrottleToSpeed(float throttle) override;
    float SpeedToThrottle(float speed) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    // Brings the screws' revolutions toward what the power and the way on
    // the hull ask for.
    virtual void UpdateScrewRates();

    // 1 up to sea state 2, 0.6 at sea state 10; 1 submerged.
    float GetSeaStateFactor() const;
    // 1 for a sound hull, down to 0.5 at a hull condition of 0.95 and below.
    float GetHullFactor() const;
    float GetScrewSpeed(int screw) const { return (screw >= 0 && screw < 2) ? m_aScrewSpeed[screw] : 0.0f; }

    SObject* GetScrew(int screw) const { return (screw >= 0 && screw < 2) ? m_apScrew[screw] : nullptr; }

    float m_aScrewSpeed[2] = { 0.0f, 0.0f };
    // The screws' own sub-objects on the "SCREW_1" and "SCREW_2" nodes,
    // null where the model has none.
    SObject* m_apScrew[2] = { nullptr, nullptr };

protected:
    // The power the plant would give at a throttle, the order left as it was.
    float PowerAt(float throttle);
    // The body's way along its heading in knots; false without a body.
    bool GetWayKnots(float& u) const;
    // Moves one screw's revolutions toward what c ordered knots ask for
    // with u knots of way on the hull.
    void StepScrew(int screw, float c, float u);
    bool IsSubmerged() const;
};

// Turbo-electric drive (type 3).
class SPropSeaTurboElec : public SPropulsionSea
{
public:
    SPropSeaTurboElec();
    SPropSeaTurboElec(SUnit* unit, int16_t engines);
    SPropSeaTurboElec(const SPropSeaTurboElec& source, SUnit* unit);
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};

// Diesel drive (type 4), burning diesel oil.
class SPropSeaDiesel : public SPropulsionSea
{
public:
    SPropSeaDiesel();
    SPropSeaDiesel(SUnit* unit, int16_t engines);
    SPropSeaDiesel(uint32_t type, SUnit* unit, int16_t engines);
    SPropSeaDiesel(const SPropSeaDiesel& source, SUnit* unit);
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};

// A torpedo's motor (type 8), made only when a saved state holds one.
class SPropSeaTorpedo : public SPropulsionSea
{
public:
    SPropSeaTorpedo();
    SPropSeaTorpedo(const SPropSeaTorpedo& source, SUnit* unit);
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};
