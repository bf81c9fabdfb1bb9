// Ships and submarines of the war layer: hull, displacement and depths,
// plant and rudder, compartments and decks.

#include "wwii/WWIISUnitVessel.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SCommunication.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SObjectShip.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropSeaSteam.h"
#include "systems/SPropulsionSea.h"
#include "world/SObject.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

float ShipRadarCrossSection(float displacement, float factor)
{
    // The displacement, in tons, must be above zero for the logarithm; 2000 tons give about 42.1.
    float x = 15.69f * std::log10(displacement) - 9.69f;
    // The factor scales the plain value behind the decibels and must be positive: 0.5 takes about
    // 3 off the result.
    if (factor != 1.0f)
        x = 10.0f * std::log10(std::pow(10.0f, x / 10.0f) * factor);
    return x;
}

namespace {

// A float of the file, or the default when absent or not a number.
float ReadFloat(UProfile& profile, const char* section, const char* key, float def, bool* found = nullptr)
{
    float v = def;
    // A value that is there but not finite counts as absent, for the found flag too.
    const bool present = profile.GetFloat(section, key, &v, def) && std::isfinite(v);
    if (found)
        *found = present;
    return present ? v : def;
}

// "Systems/<System>.DDF" of a section's System key, opened; null without
// the key or when it does not open.
UFileProfile* OpenSectionSystem(UProfile& unitFile, const char* section)
{
    char system[PROFILE_VALUE_LENGTH];
    if (!unitFile.GetString(section, "System", system, "", (int)sizeof system) || !system[0]
        || !WWIISWorld::IsPlainFileName(system))
        return nullptr;
    PPath folder;
    if (!folder.ToSubFolder("Systems"))
        return nullptr;
    char name[PROFILE_VALUE_LENGTH + 8];
    std::snprintf(name, sizeof name, "%s.DDF", system);
    // The caller owns an opened file and deletes it after reading.
    UFileProfile* file = new UFileProfile(folder, name);
    if (!file->Open()) {
        delete file;
        return nullptr;
    }
    return file;
}

float BoxLength(const SSystem* s)
{
    // Bounds are six numbers, the lowest x, y, z and then the highest, so 5 less 2 is the extent
    // along z, the length.
    const float* b = s->GetSubObject()->GetBounds();
    return b[5] - b[2];
}

} // namespace

WWIISUnitVessel::WWIISUnitVessel(uint32_t category, int32_t id, const char* name, const char* shortName)
    : WWIISUnit(category, id, name, shortName)
{
    // Any other category gets no body here, which is why the methods below test for one.
    if (category == UNIT_CAT_SHIP)
        SetPhysicsObject(new SObjectShip(this, name));
    else if (category == UNIT_CAT_SUBMARINE)
        SetPhysicsObject(new SObjectSubmarine(this, name));
}

// A member added to this class has to join this list, or Clone hands out its default instead of
// the value.
WWIISUnitVessel::WWIISUnitVessel(const WWIISUnitVessel& other)
    : WWIISUnit(other)
    , m_fMaxTorpedoLaunchDepth(other.m_fMaxTorpedoLaunchDepth)
{
}

WWIISUnitVessel::~WWIISUnitVessel() = default;

SUnit* WWIISUnitVessel::Clone()
{
    return new WWIISUnitVessel(*this);
}

bool WWIISUnitVessel::Initialize(UProfile& unitFile)
{
    // A displacement that is no positive number is taken as 2000 tons.
    float displacement = ReadFloat(unitFile, "VESSEL", "Displacement", 2000.0f);
    if (!(displacement > 0.0f)) {
        LogPrintf("Ship displacement is ZERO for unit %s\n", m_szName);
        displacement = 2000.0f;
    }
    m_fRadarCrossSection = ShipRadarCrossSection(displacement, 1.0f);
    const float rcs = ReadFloat(unitFile, "UNIT", "RCS", 0.0f);
    // Zero stands for no RCS key; any other figure replaces the one derived from the displacement.
    if (rcs != 0.0f)
        m_fRadarCrossSection = rcs;

    SObject* body = GetPhysicsObject();
    if (body) {
        body->SetMass(displacement * VESSEL_KG_PER_TON);
        body->SetFlags(OBJ_FLAG_BOX);
    }

    if (m_uCategory == UNIT_CAT_SUBMARINE) {
        // Needs the settled surface displacement: 2000 tons give a default of 2250.
        float submerged = ReadFloat(unitFile, "VESSEL", "SubDisplacement", displacement * 1.125f);
        if (!(submerged > 0.0f))
            submerged = displacement * 1.125f;
        bool hasCrush = false;
        float crush = ReadFloat(unitFile, "VESSEL", "CrushDepth", 200.0f, &hasCrush);
        // An explicit CrushDepth wins. Otherwise the MaxDepth name is looked up, and 200 stays
        // when the key is absent or its name gives no positive depth.
        if (!hasCrush) {
            char band[PROFILE_VALUE_LENGTH];
            crush = 200.0f;
            if (unitFile.GetString("VESSEL", "MaxDepth", band, "", (int)sizeof band)) {
                const float depth = SWorld::GetDepthFromName(band);
                if (depth > 0.0f)
                    crush = depth;
            }
        }
        // Half the crush depth by default, so it is read only after that is settled: 200 gives
        // 100.
        const float test = ReadFloat(unitFile, "VESSEL", "TestDepth", crush * 0.5f);
        const float minSubmerged = ReadFloat(unitFile, "VESSEL", "MinSubmergedDepth", 5.0f);
        const float periscope = ReadFloat(unitFile, "VESSEL", "MaxPeriscopeDepth", 25.0f);
        const float alarm = ReadFloat(unitFile, "VESSEL", "AlarmTime", 30.0f);
        // The cast gives null for a missing body as well as for one of another class, and the
        // depths are then dropped.
        if (SObjectSubmarine* hull = dynamic_cast<SObjectSubmarine*>(body)) {
            hull->m_fSubDisplacement = submerged * VESSEL_KG_PER_TON;
            hull->SetCrushDepth(crush);
            hull->m_fTestDepth = test;
            hull->m_fMinSubmergedDepth = minSubmerged;
            hull->m_fPeriscopeDepth = periscope;
            hull->m_fAlarmTime = alarm;
        }
        bool hasCO2 = false;
        const float hours = ReadFloat(unitFile, "VESSEL", "CO2DeathTime", 0.0f, &hasCO2);
        if (hasCO2) {
            const float r = (float)GetRandom();
            // Spreads the time by a third either way: r at 0 gives a factor of 1.333 and at 32767
            // one of 0.667, so 24 hours become between 32 and 16, stored in seconds. Without the
            // key m_fAirTime is left alone.
            m_fAirTime = hours * (1.0f + 0.333f * (1.0f - 2.0f * r / 32767.0f)) * 3600.0f;
        }
    }
    return WWIISUnit::Initialize(unitFile);
}

bool WWIISUnitVessel::CreatePropulsion(UProfile& unitFile)
{
    char type[PROFILE_VALUE_LENGTH];
    unitFile.GetString("PROPULSION", "Type", type, "", (int)sizeof type);
    int screws = 2;
    unitFile.GetInt("PROPULSION", "Screws", &screws, 2);
    // One or two screws only: 0 becomes 1 and 4 becomes 2.
    screws = std::clamp(screws, 1, 2);

    SPropulsion* plant = nullptr;
    // Only the first five letters count here, so longer names that begin with STEAM match too; the
    // other types must match in full, in any case.
    if (strncasecmp(type, "STEAM", 5) == 0)
        plant = new SPropSeaSteam(this, (int16_t)screws);
    else if (strcasecmp(type, "TURBOELECTRIC") == 0)
        plant = new SPropSeaTurboElec(this, (int16_t)screws);
    else if (strcasecmp(type, "DIESEL") == 0)
        plant = new SPropSeaDiesel(this, (int16_t)screws);
    else if (strcasecmp(type, "DIESELELECTRIC") == 0 || strcasecmp(type, "DIESEL-ELECTRIC") == 0)
        plant = new SPropSeaDieselElec(this, (int16_t)screws);
    if (plant) {
        // Unlike the rudder below, a plant without its system file is not kept. With the file, it
        // joins the unit before its definition is read.
        if (UFileProfile* file = OpenSectionSystem(unitFile, "PROPULSION")) {
            AddSystem(plant);
            plant->LoadDefinition(&unitFile, "PROPULSION", file);
            delete file;
        } else {
            DiscardSystem(plant);
        }
    }
    // Here plant only tells an unknown Type from a missing System file; it may already be
    // discarded, so it must not be dereferenced.
    if (!m_pPropulsion)
        ReportFault(unitFile, "PROPULSION", plant ? "System" : "Type", "no propulsion");
    return m_pPropulsion != nullptr;
}

bool WWIISUnitVessel::CreateManeuver(UProfile& unitFile)
{
    SManeuver* maneuver = nullptr;
    if (m_uCategory == UNIT_CAT_SUBMARINE)
        maneuver = new SManSubmarine(this);
    else
        maneuver = new SManSeaRudder(this);
    // Without a file the maneuver system is still added, with the figures its constructor gave it.
    if (UFileProfile* file = OpenSectionSystem(unitFile, "MANEUVER")) {
        maneuver->LoadDefinition(&unitFile, "MANEUVER", file);
        delete file;
    }
    AddSystem(maneuver);
    return m_pManeuver != nullptr;
}

bool WWIISUnitVessel::CreateCompartments(UProfile&)
{
    SObject* body = GetPhysicsObject();
    // Compartments already present are kept, so a second call adds no second set.
    if (m_pCompartments || !body)
        return m_pCompartments != nullptr;
    const float* b = body->GetBounds();
    const float w = b[3] - b[0], l = b[5] - b[2];
    const float keel = b[1];
    // The lower of the box's top and the keel's height mirrored above y = 0: a keel at -8 under a
    // top of 30 gives 8. The test below keeps the boxes at least 2 high.
    float top = std::min(b[4], -b[1]);
    if (top < keel + 2.0f)
        top = keel + 2.0f;
    // Six boxes, three along the length on each side of the centre line, centred on the origin: a
    // length of 120 gives z from 20 to 60, -20 to 20 and -60 to -20. Section numbers are even on
    // the right and odd on the left.
    const struct
    {
        char side;
        int n;
        uint32_t section;
        float x0, x1, z0, z1;
    } parts[] = {
        { 'r', 1, 0, 0.0f, w / 2, l / 6, l / 2 },
        { 'r', 2, 2, 0.0f, w / 2, -l / 6, l / 6 },
        { 'r', 3, 4, 0.0f, w / 2, -l / 2, -l / 6 },
        { 'l', 1, 1, -w / 2, 0.0f, l / 6, l / 2 },
        { 'l', 2, 3, -w / 2, 0.0f, -l / 6, l / 6 },
        { 'l', 3, 5, -w / 2, 0.0f, -l / 2, -l / 6 },
    };
    for (const auto& p : parts) {
        SCompartment* c = new SCompartment(this);
        c->SetUpdateRate(1.0f / 120.0f);
        c->m_uSection = p.section;
        SObject* sub = c->GetSubObject();
        std::snprintf(sub->m_szName, sizeof sub->m_szName, "%c%dhull", p.side, p.n);
        sub->SetMass(10.0f);
        sub->SetBoundingBox(p.x0, keel, p.z0, p.x1, top, p.z1);
        sub->SetLocalPosition(RVector3());
        sub->SetOrientation(RVector3());
        // Comes after the box, mass and position are set, since it works from the bounds.
        c->ComputeFromBounds();
        AddSystem(c);
    }
    return m_pCompartments != nullptr;
}

bool WWIISUnitVessel::CreateDecks(UProfile& unitFile)
{
    SObject* body = GetPhysicsObject();
    // The decks are bound to nodes of the model, so without a render object there is nothing to
    // bind.
    if (!body || !body->GetRenderObject()) {
        ReportFault(unitFile, "UNIT", "Model", "no model for the decks");
        return false;
    }
    SDeck* decks[3] = {};
    for (int n = 1; n <= 3; ++n) {
        SDeck* deck = new SDeck(this);
        deck->SetUpdateRate(1.0f / 300.0f);
        char node[32];
        std::snprintf(node, sizeof node, "good_high_deck%d", n);
        // A deck whose node is missing is discarded at once and its slot stays null; the loop goes
        // on, and the check after it refuses the vessel.
        if (!deck->BindModelNode(node)) {
            DiscardSystem(deck);
            continue;
        }
        decks[n - 1] = deck;
        AddSystem(deck);
    }
    if (!decks[0] || !decks[1] || !decks[2]) {
        ReportFault(unitFile, "UNIT", "Model", "the model lacks a good_high_deck node");
        return false;
    }

    // The middle deck reaches from the fore deck's after end to the after
    // deck's fore end.
    const float* hull = body->GetBounds();
    SObject* middle = decks[1]->GetSubObject();
    // Hull bounds are measured from the body, the deck's box from the deck's own position, so z is
    // taken off. With a hull from -60 to 60, end decks 30 and 40 long and the middle deck at 5,
    // the box runs from -25 to 25.
    const float z = middle->GetLocalPosition().z;
    const float forward = (hull[5] - BoxLength(decks[0])) - z;
    const float aft = (hull[2] + BoxLength(decks[2])) - z;
    {
        const float* m = middle->GetBounds();
        middle->SetBoundingBox(m[0], m[1], aft, m[3], m[4], forward);
    }
    if (m_uCategory == UNIT_CAT_SHIP) {
        // Bounds are fetched again because the box has just been changed. A ship's middle deck is
        // cut to 5 above its lower face: 2 to 10 becomes 2 to 7.
        const float* m = middle->GetBounds();
        if (m[4] - m[1] > 5.0f)
            middle->SetBoundingBox(m[0], m[1], m[2], m[3], m[1] + 5.0f, m[5]);
    } else if (m_uCategory == UNIT_CAT_SUBMARINE) {
        // A boat's casing is all that stands above the pressure hull.
        for (SDeck* deck : decks) {
            SObject* sub = deck->GetSubObject();
            const float* m = sub->GetBounds();
            // The upper face stays and the lower one is raised, leaving a third of the height but
            // at most 2: a box 4 high keeps 1.32, one 9 high keeps 2.
            const float h = std::min(0.33f * (m[4] - m[1]), 2.0f);
            sub->SetBoundingBox(m[0], m[4] - h, m[2], m[3], m[4], m[5]);
        }
    }
    return m_pDecks != nullptr;
}
