/*
 * Builds a stationary war-layer unit: the constructor makes sure there is a physics body and
 * clears its free flag, and Initialize gives that body its mass and sets a radar figure before the
 * common unit's Initialize takes over.
 */
#include "wwii/WWIISUnitEmplacement.h"

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "world/SObject.h"

#include <cmath>

WWIISUnitEmplacement::WWIISUnitEmplacement(
    uint32_t category, int32_t id, const char* name, const char* shortName)
    : WWIISUnit(category, id, name, shortName)
{
    if (!GetPhysicsObject())
        SetPhysicsObject(new SObject(this, name));
    GetPhysicsObject()->ClearFlags(OBJ_FLAG_FREE);
}

bool WWIISUnitEmplacement::Initialize(UProfile& unitFile)
{
    float mass = 5000.0f;
    unitFile.GetFloat("EMPLACEMENT", "Mass", &mass, 5000.0f);
    // The negated comparison catches NaN as well as zero and negative masses.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        LogPrintf("%s: [EMPLACEMENT] Mass is no mass: 5000 kg taken\n", unitFile.GetFileName());
        mass = 5000.0f;
    }
    GetPhysicsObject()->SetMass(mass);
    m_fRadarCrossSection = 10.0f;
    return WWIISUnit::Initialize(unitFile);
}
