#pragma once

#include "systems/SPropulsion.h"

// An aircraft has at most eight propellers or rotors on its model.
constexpr int PROPELLER_MAX = 8;

// The plant of aircraft (types 9, 10 and 11): the base plant with up to eight
// propellers, or tail and main rotors on a rotary-wing aircraft, turning on
// the unit's model.
class SPropulsionAir : public SPropulsion
{
public:
    SPropulsionAir();
    SPropulsionAir(uint32_t type, SUnit* unit, int16_t engines);
    SPropulsionAir(const SPropulsionAir& source, SUnit* unit);
    ~SPropulsionAir() override;

    // Finds the propellers on the model; the node given is not used.
    void AttachToNode(RObject* node) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void ApplyThrottle(float dt) override { SPropulsion::ApplyThrottle(dt); }
    void AnimateScrews() override;

    // The model node name of propeller i (1..8) on this unit.
    static void PropellerNodeName(char* out, int size, int i, bool rotaryWing);
    SObject* GetPropeller(int i) const { return (i >= 0 && i < PROPELLER_MAX) ? m_apPropeller[i] : nullptr; }

    SObject* m_apPropeller[PROPELLER_MAX] = {};

private:
    bool IsRotaryWing() const;
    void ReleasePropellers();
};
