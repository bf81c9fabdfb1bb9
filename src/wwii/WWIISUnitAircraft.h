#pragma once

// The war layer's aircraft: a fixed-wing body, or a hovering one for
// helicopters and VTOL aircraft, the airframe's mass, a radar cross-section
// that depends on the aspect it is seen from, a propeller plant and flight
// controls from the plant's system file. Everything else is the common
// war-layer unit's.

#include "wwii/WWIISUnit.h"

class WWIISUnitAircraft : public WWIISUnit
{
public:
    // The unit of the type code's category; the flags (helicopter, VTOL)
    // join its control flags and choose its body.
    WWIISUnitAircraft(uint32_t typeCode, int32_t id, const char* name, const char* shortName, uint32_t flags);
    WWIISUnitAircraft(const WWIISUnitAircraft& other);
    ~WWIISUnitAircraft() override;

    SUnit* Clone() override;
    // Stronger from the side (up to about +10 dB) and from behind (about
    // +5 dB) than nose on. The line of sight runs from the observer to the
    // aircraft; a line of no length sees the stored figure.
    float GetRadarCrossSection(const RVector3& lineOfSight) override;
    // The war-layer unit's block, then a size word.
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    using WWIISUnit::Initialize;
    // AIRFRAME Mass (5000 kg when absent or none), then the common unit.
    bool Initialize(UProfile& unitFile) override;
    // PROPULSION Type must be "PROPELLOR" (in any case).
    bool CreatePropulsion(UProfile& unitFile) override;
    // Flight controls from the plant's file (its MANEUVER section).
    bool CreateManeuver(UProfile& unitFile) override;
};
