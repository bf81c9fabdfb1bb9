#pragma once

#include "ai/AIObject.h"

class SUnit;

// The AI a unit owns: the crew as the AI sees it. Only what the commanders
// and their tactical situations ask of every unit AI is here so far; the
// crew (navigator, officers, emitter controls) comes with the unit AIs of
// the vessel, aircraft and emplacement families.
class AIUnit : public AIObject
{
public:
    AIUnit() = default;
    AIUnit(const AIUnit& other) = default;

    // Terrain ahead: 1 - r / (rangeScale x 2000) for the distance r along
    // the bearing at which the terrain first rises above the sea, 0 when it
    // does not within that reach (or without a unit).
    float LandAheadFactor(float bearing, float rangeScale);
    // The same along the unit's present heading.
    float LandAheadFactor(float rangeScale);
    // What a battery of the given kind is doing: its target's unit id and
    // whether it is engaged; the answer is the fraction of its rounds left.
    // A unit AI without batteries has neither.
    virtual float QueryBattery(int32_t* targetId, int32_t* engaged, int32_t batteryKind, int32_t mode);

    SUnit* GetUnit() const { return m_pUnit; }

    SUnit* m_pUnit = nullptr;
};
