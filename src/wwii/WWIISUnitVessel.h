#pragma once

// The war layer's ships and submarines: the unit chooses its hull (a ship's
// or a submarine's body), reads its displacement and depths, builds its
// plant and its rudder (and planes) from the PROPULSION and MANEUVER
// sections, and cuts its hull into six compartments and three deck
// sections. Everything else is the common war-layer unit's.

#include "wwii/WWIISUnit.h"

// Radar cross-section (dB) of a ship of that displacement (tons); a factor
// other than 1 scales the reflected power.
float ShipRadarCrossSection(float displacement, float factor);

// Kilograms in one displacement ton of the unit files (a short ton).
constexpr float VESSEL_KG_PER_TON = 907.2f;

class WWIISUnitVessel : public WWIISUnit
{
public:
    // A ship's or a submarine's hull by the category; no body for others.
    WWIISUnitVessel(uint32_t category, int32_t id, const char* name, const char* shortName);
    WWIISUnitVessel(const WWIISUnitVessel& other);
    ~WWIISUnitVessel() override;

    SUnit* Clone() override;
    using WWIISUnit::Initialize;
    // The VESSEL section (mass, radar cross-section, a submarine's depths),
    // then the common unit.
    bool Initialize(UProfile& unitFile) override;
    bool CreatePropulsion(UProfile& unitFile) override;
    bool CreateManeuver(UProfile& unitFile) override;
    // Six hull compartments, fore, middle and aft on each side, from the
    // body's box, when the unit has none.
    bool CreateCompartments(UProfile& unitFile) override;
    // Three deck sections on the model's "good_high_deck%d" nodes; false
    // when the model lacks one of them.
    bool CreateDecks(UProfile& unitFile) override;

    // Metres: the deepest a submarine fires its torpedoes from.
    float m_fMaxTorpedoLaunchDepth = 20.0f;
};
