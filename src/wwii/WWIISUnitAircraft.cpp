// Aircraft of the war layer: body, mass, aspect-dependent radar echo, the
// propeller plant and the flight controls.

#include "wwii/WWIISUnitAircraft.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "systems/SManeuver.h"
#include "systems/SObjectVTOL.h"
#include "systems/SPropulsionAir.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// The category bits of a type code (bit 22 upward).
constexpr uint32_t c_uCategoryMask = ~0x3FFFFFu;

// "Systems/<PROPULSION System>.DDF", opened: the plant and the flight
// controls both read it. Null without the key or when it does not open.
UFileProfile* OpenPlantFile(UProfile& unitFile)
{
    char system[PROFILE_VALUE_LENGTH];
    // An empty name, or one IsPlainFileName rejects, ends here, before it is pasted into a file
    // name.
    if (!unitFile.GetString("PROPULSION", "System", system, "", (int)sizeof system) || !system[0]
        || !WWIISWorld::IsPlainFileName(system))
        return nullptr;
    PPath folder;
    if (!folder.ToSubFolder("Systems"))
        return nullptr;
    char name[PROFILE_VALUE_LENGTH + 8];
    std::snprintf(name, sizeof name, "%s.DDF", system);
    // The caller owns the returned file and deletes it once its section is read; one that does not
    // open is deleted here.
    UFileProfile* file = new UFileProfile(folder, name);
    if (!file->Open()) {
        delete file;
        return nullptr;
    }
    return file;
}

} // namespace

WWIISUnitAircraft::WWIISUnitAircraft(
    uint32_t typeCode, int32_t id, const char* name, const char* shortName, uint32_t flags)
    : WWIISUnit(typeCode & c_uCategoryMask, id, name, shortName)
{
    // Or-ed in, so control flags the base constructor has set stay set.
    m_uControlFlags |= flags;
    // The base constructor was given only the category bits, so the full code is stored here.
    m_uType = typeCode;
    if (flags & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL))
        SetPhysicsObject(new SObjectVTOL(this, name));
    else
        SetPhysicsObject(new SObjectAircraft(this, name));
}

WWIISUnitAircraft::WWIISUnitAircraft(const WWIISUnitAircraft& other) = default;

WWIISUnitAircraft::~WWIISUnitAircraft() = default;

SUnit* WWIISUnitAircraft::Clone()
{
    return new WWIISUnitAircraft(*this);
}

float WWIISUnitAircraft::GetRadarCrossSection(const RVector3& lineOfSight)
{
    SObject* body = GetPhysicsObject();
    const float length = (float)lineOfSight.Length();
    // The negated comparison also catches a NaN length; without this test the division below could
    // give no usable cosine.
    if (!body || !(length > 0.0f) || !std::isfinite(length))
        return m_fRadarCrossSection;
    RVector3 forward;
    // Only the line of sight's length is divided out below, so this vector has to be of unit
    // length for the cosine to hold.
    body->GetForwardVector(forward, false);
    // 0 degrees with the nose toward the observer, 180 with the tail.
    const float c = std::clamp(-(float)forward.Dot(lineOfSight) / length, -1.0f, 1.0f);
    // The clamp keeps a rounding overshoot such as 1.0000001 from making acos return NaN; 57.29578
    // turns radians into degrees.
    const float aspect = std::acos(c) * 57.29578f;
    // Rises from nose to beam: a stored 10 gives about 15 at 45 degrees and 19.99 at 90.
    if (aspect <= 90.0f)
        return m_fRadarCrossSection + 0.111f * aspect;
    // Starts 10 above the stored figure, so it meets the first slope (9.99) almost without a step,
    // and falls to 4.96 above it at the tail.
    return m_fRadarCrossSection + 10.0f - 0.056f * (aspect - 90.0f);
}

bool WWIISUnitAircraft::Initialize(UProfile& unitFile)
{
    float mass = 5000.0f;
    // An absent or non-finite mass becomes 5000 kg silently; a zero or negative one passes on to
    // the logged case below.
    if (!unitFile.GetFloat("AIRFRAME", "Mass", &mass, 5000.0f) || !std::isfinite(mass))
        mass = 5000.0f;
    // No mass (or one that cannot be) flies as 5000 kg.
    if (!(mass > 0.0f)) {
        LogPrintf("Aircraft mass is ZERO for unit %s\n", m_szName);
        mass = 5000.0f;
    }
    m_fRadarCrossSection = 10.0f;
    if (SObject* body = GetPhysicsObject()) {
        body->SetMass(mass);
        body->SetFlags(OBJ_FLAG_BOX);
    }
    return WWIISUnit::Initialize(unitFile);
}

bool WWIISUnitAircraft::CreatePropulsion(UProfile& unitFile)
{
    char type[PROFILE_VALUE_LENGTH];
    unitFile.GetString("PROPULSION", "Type", type, "", (int)sizeof type);
    if (strcasecmp(type, "PROPELLOR") != 0) {
        ReportFault(unitFile, "PROPULSION", "Type", "no propulsion");
        return false;
    }
    SPropulsionAir* plant = new SPropulsionAir(9, this, 1);
    // A plant file that is missing or does not open is no failure: the plant is then added with
    // the figures its constructor gave it.
    if (UFileProfile* file = OpenPlantFile(unitFile)) {
        plant->LoadDefinition(&unitFile, "PROPULSION", file);
        delete file;
    }
    AddSystem(plant);
    return true;
}

bool WWIISUnitAircraft::CreateManeuver(UProfile& unitFile)
{
    SManFlightModel* controls = new SManFlightModel(this);
    if (UFileProfile* file = OpenPlantFile(unitFile)) {
        controls->LoadDefinition(&unitFile, "MANEUVER", file);
        delete file;
    }
    AddSystem(controls);
    // Unlike the plant, the controls are judged by whether the unit holds them once AddSystem has
    // run.
    return m_pManeuver != nullptr;
}

int WWIISUnitAircraft::Store(PFile* file)
{
    return WriteStateSize(file, WWIISUnit::Store(file));
}

int WWIISUnitAircraft::Load(PFile* file)
{
    int n = WWIISUnit::Load(file);
    if (n < 0)
        return n;
    bool failed = false;
    {
        // The braces end this scope before the fault is passed on, so the Find below can only meet
        // an enclosing reader's scope, not this one.
        UStateReadScope scope(file);
        n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Damaged aircraft record %s: %s\n", m_szName, scope.GetError());
            failed = true;
        }
    }
    if (failed) {
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged aircraft record");
        return -1;
    }
    return n;
}
