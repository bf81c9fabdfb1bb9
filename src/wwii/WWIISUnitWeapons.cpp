// A unit's weapons from its WEAPON sections: one weapon per model node, its
// mount's arcs, elevation and rotation ranges and rates, its ammunition
// store and its director; and the unit's weapons on its AI's weapon lists.

#include "wwii/WWIISUnit.h"

#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SWorld.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Builds a unit's weapons from its numbered WEAPON sections and the system file each one names.
// ReadWeapons walks the sections and creates one weapon per node. For each it binds the node,
// reads the mount, loads the class's own definition, finds or makes the ammunition store, and last
// joins a director and the unit's system list. That order matters, since later steps read or
// replace what earlier ones set. MakeArc and SelectCenter turn the files' reference and two bounds
// into the centre and half width that the mounts keep, in radians. AddWeaponsToList later reads
// the finished weapons, their loaded rounds and their stores.
constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.2831853f;
// Degrees of the files into radians.
constexpr float c_fDegToRad = 0.017453294f;

// One step of 2 pi into -pi..pi.
float IntoHalfTurn(float a)
{
    // A single step is enough only for angles within three half turns of 0: 270 degrees becomes
    // -90, but 600 would become 240 and stay out of range.
    if (a > c_fPi)
        return a - c_fTwoPi;
    if (a < -c_fPi)
        return a + c_fTwoPi;
    return a;
}

// Whether an angle lies on the arc from start to end (through 0 when the
// start is the larger).
bool InArc(float start, float angle, float end)
{
    // Both ends count as on the arc. With start 330 and end 30 the second test applies, so 350 and
    // 10 lie on the arc and 180 does not. Angles are expected in 0 to 2 pi.
    if (start < end)
        return start <= angle && angle <= end;
    return (start <= angle && angle <= c_fTwoPi) || (0.0f <= angle && angle <= end);
}

bool Finite3(const RVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A three-number key (degrees) in radians; false when absent or not numbers.
bool ReadTriple(UProfile& profile, const char* section, const char* key, RVector3* out)
{
    // The output is written only after the whole triple has passed, so a caller's values survive a
    // failed read.
    RVector3 v;
    if (!profile.GetVector(section, key, &v, 1.0f) || !Finite3(v))
        return false;
    *out = RVector3(v.x * c_fDegToRad, v.y * c_fDegToRad, v.z * c_fDegToRad);
    return true;
}

// The caller puts its default in the output first. An absent key or a number that is not finite
// returns false and leaves that default standing.
bool ReadFloatKey(UProfile& profile, const char* section, const char* key, float* out)
{
    float v = *out;
    if (!profile.GetFloat(section, key, &v, *out) || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Case is ignored, so a node called "MAIN_01" matches "Main".
bool StartsWith(const char* name, const char* prefix)
{
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

// The director a weapon joins when its class sets none (the depth-charge
// weapons take theirs from their gun class): gun mounts by the prefix of
// their node (Main 1, Sec 2, Aa and Mg 3), depth-charge throwers 5 and racks
// 4, torpedo tubes 6.
int32_t DirectorNumberOf(uint32_t systemId, const char* node)
{
    // Prefixes tell the weapons apart where one system id covers several directors. A result of 0
    // means no director number was found.
    switch (systemId) {
    case SYSTEM_ID_GUN_TURRET:
        if (StartsWith(node, "Main"))
            return 1;
        if (StartsWith(node, "Sec"))
            return 2;
        if (StartsWith(node, "Aa") || StartsWith(node, "Mg"))
            return 3;
        return 0;
    case SYSTEM_ID_TORPEDO_WEAPON:
        return 6;
    case SYSTEM_ID_DEPTH_CHARGE_RACK:
    case SYSTEM_ID_DEPTH_CHARGE_THROWER:
        return StartsWith(node, "Thrower") ? 5 : 4;
    default:
        return 0;
    }
}

// The match is exact, case included. An unknown type gives 0, for which ReadWeapons creates
// nothing. Racks and throwers share the one DEPTHCHARGE type here.
uint32_t WeaponSystemId(const char* type)
{
    if (std::strcmp(type, "TORPEDO") == 0)
        return SYSTEM_ID_TORPEDO_WEAPON;
    if (std::strcmp(type, "BOMB") == 0)
        return SYSTEM_ID_BOMB_WEAPON;
    if (std::strcmp(type, "TURRET") == 0)
        return SYSTEM_ID_GUN_TURRET;
    if (std::strcmp(type, "DEPTHCHARGE") == 0)
        return SYSTEM_ID_DEPTH_CHARGE_RACK;
    if (std::strcmp(type, "MISSILE") == 0)
        return SYSTEM_ID_MISSILE_WEAPON;
    return 0;
}

} // namespace

// ---- Arcs ------------------------------------------------------------------

bool WWIISUnit::SelectCenter(
    float lower, float reference, float upper, float middle, float opposite, float* out)
{
    // Equal bounds mean either a full circle or a single direction, and the reference decides.
    // With bounds at 180 and reference 0 the opposite point, 0, is nearer and becomes the centre
    // of a full circle. With all three at 90 the middle wins and the arc has no width.
    if (lower == upper) {
        *out = std::fabs(reference - opposite) <= std::fabs(reference - middle) ? opposite : middle;
        return true;
    }
    // The plain average of the bounds may fall outside an arc that runs through 0. For 210 to 150
    // by way of 0 the average is 180, which is off the arc, so the opposite point 0 is the centre.
    if (InArc(lower, reference, upper)) {
        *out = InArc(lower, middle, upper) ? middle : opposite;
        return true;
    }
    // Bounds given in the other order are accepted: 30 and 330 with reference 0 mean the 60
    // degrees around 0, not the 300 degrees on the far side.
    if (InArc(upper, reference, lower)) {
        *out = InArc(upper, middle, lower) ? middle : opposite;
        return true;
    }
    // Reached only when the reference is outside 0 to 2 pi, because the two arcs between the
    // bounds together cover the circle.
    return false;
}

// Three angles in radians become a centre in -pi to pi and a half width. The reference picks which
// of the two arcs between the bounds is meant. On false neither output is written.
bool WWIISUnit::MakeArc(
    float reference, float lower, float upper, bool fullCircle, float* centre, float* halfWidth)
{
    // A full circle ignores the given bounds and puts both half a turn from the reference, so that
    // they meet and SelectCenter takes its equal-bounds case. Reference 0 gives centre 0 and half
    // width pi.
    if (fullCircle) {
        lower = reference - c_fPi;
        if (lower < -c_fTwoPi)
            lower += c_fTwoPi;
        upper = reference + c_fPi;
        if (upper > c_fTwoPi)
            upper -= c_fTwoPi;
    }
    // One turn is added to negative angles, because InArc works in 0 to 2 pi. A file's -150
    // degrees becomes 210.
    for (float* a : { &reference, &lower, &upper })
        if (*a < 0.0f)
            *a += c_fTwoPi;
    const float middle = (lower + upper) * 0.5f;
    float opposite = middle + c_fPi;
    if (opposite >= c_fTwoPi)
        opposite -= c_fTwoPi;
    float c = 0.0f;
    if (!SelectCenter(lower, reference, upper, middle, opposite, &c))
        return false;
    *halfWidth = std::fabs(IntoHalfTurn(upper - c));
    *centre = IntoHalfTurn(c);
    return true;
}

// ---- Weapon sections -------------------------------------------------------

bool WWIISUnit::ReadWeaponMount(
    SWeapon* weapon, UProfile& unitFile, const char* section, UProfile& systemFile, bool fullCircle)
{
    // The base rate, which a FiringRate above 1 replaces at the end of this method.
    weapon->SetUpdateRate(1.0f);
    // The crew's rating is a fraction, as every system reads it: below -1 it
    // would make the mount's load rate negative.
    float rating = weapon->m_fCrewRating;
    if (ReadFloatKey(unitFile, section, "CrewRating", &rating))
        weapon->m_fCrewRating = std::clamp(rating, 0.0f, 1.0f);

    // Traverse arcs.
    int arcs = 0;
    // Arcs are packed as they are read: if TravRange1 is absent or refused, TravRange2 goes into
    // slot 0. The loop's number is therefore not the arc's index.
    for (int n = 1; n <= 2; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "TravRange%d", n);
        RVector3 range;
        if (!ReadTriple(unitFile, section, key, &range))
            continue;
        float centre = 0.0f, half = 0.0f;
        if (!MakeArc(range.x, range.y, range.z, fullCircle, &centre, &half)) {
            LogPrintf(
                "UDF file %s: no arc of %s %s holds its reference\n", unitFile.GetFileName(), section, key);
            continue;
        }
        weapon->m_afFireArcCentre[arcs] = centre;
        weapon->m_afFireArcHalfWidth[arcs] = half;
        ++arcs;
    }
    // With no arc read, the weapon keeps the count it came with. The clamp then guarantees at
    // least one arc, which the rotation fallback below relies on to replace its starting extremes.
    if (arcs > 0)
        weapon->m_nNumFireArcs = arcs;
    weapon->m_nNumFireArcs = std::clamp(weapon->m_nNumFireArcs, 1, MAX_WEAPON_FIRE_ARCS);

    // Elevation: never past the zenith.
    float elevation[2] = { 0.0f, 0.0f };
    char text[PROFILE_VALUE_LENGTH];
    if (unitFile.GetString(section, "ElevRange", text, "", (int)sizeof text)) {
        unitFile.ParseFloatPair(text, &elevation[0], &elevation[1], 1.0f);
        // Both limits must be finite, or the weapon's own elevation stays. Limits of -5 and 85
        // degrees give centre 40 and half range 45.
        if (std::isfinite(elevation[0]) && std::isfinite(elevation[1])) {
            const float a = elevation[0] * c_fDegToRad, b = elevation[1] * c_fDegToRad;
            weapon->m_fElevationCentre = (a + b) * 0.5f;
            weapon->m_fElevationHalfRange = (b - a) * 0.5f;
        }
    }
    // Only the half range shrinks, so the lower limit moves as well: -10 to 100 degrees has centre
    // 45 and half range 55, and is cut to 45, leaving 0 to 90.
    if (weapon->m_fElevationCentre + weapon->m_fElevationHalfRange >= 1.570796f)
        weapon->m_fElevationHalfRange = 1.570796f - weapon->m_fElevationCentre;

    bool opposite = false;
    unitFile.GetBool(section, "Traversal180", &opposite, false);
    // A second arc of the same width is placed half a turn away, unless the mount already has two.
    // A centre at 90 gives 270, stored as -90.
    if (opposite && weapon->m_nNumFireArcs < 2) {
        float c = weapon->m_afFireArcCentre[0] + c_fPi;
        if (c > c_fPi)
            c -= c_fTwoPi;
        weapon->m_afFireArcCentre[1] = c;
        weapon->m_afFireArcHalfWidth[1] = weapon->m_afFireArcHalfWidth[0];
        weapon->m_nNumFireArcs = 2;
    }

    // Rotation of the mount relative to the unit: as the file says, or the
    // span of its arcs seen from where the mount faces. While the unit is
    // being built its body faces north, so the mount's heading is its
    // bearing on the unit.
    RVector3 rotation;
    // Without a usable RotRange the span is measured from the mount's bearing, so that an arc
    // across the stern does not split at the half turn. A mount facing 180 with an arc of 180 plus
    // or minus 60 gets -60 to 60, and so the rotation 180, 120, 240.
    if (!ReadTriple(unitFile, section, "RotRange", &rotation)) {
        float bearing = weapon->GetSubObject() ? weapon->GetSubObject()->GetHeading(true) : 0.0f;
        if (!std::isfinite(bearing))
            bearing = 0.0f;
        // The starting values lie outside anything IntoHalfTurn yields here, so the first arc
        // replaces both.
        float smallest = c_fTwoPi, largest = -c_fTwoPi;
        for (int i = 0; i < weapon->m_nNumFireArcs; ++i) {
            const float c = weapon->m_afFireArcCentre[i], h = weapon->m_afFireArcHalfWidth[i];
            const float a = IntoHalfTurn(c - h - bearing), b = IntoHalfTurn(c + h - bearing);
            smallest = std::min({ smallest, a, b });
            largest = std::max({ largest, a, b });
        }
        rotation = RVector3(bearing, bearing + smallest, bearing + largest);
    }
    float centre = 0.0f, half = 0.0f;
    // The full-circle override is not applied to the rotation itself. A refused range leaves the
    // weapon's earlier train centre and half arc.
    if (MakeArc(rotation.x, rotation.y, rotation.z, false, &centre, &half)) {
        weapon->m_fTrainCentre = centre;
        weapon->m_fTrainHalfArc = half;
    }

    // The weapon's present flag serves as the default when the key is absent.
    bool count = (weapon->GetFlags() & WEAPON_FLAG_COUNT_AMMO) != 0;
    unitFile.GetBool(section, "CountAmmo", &count, count);
    if (count)
        weapon->SetFlags(WEAPON_FLAG_COUNT_AMMO);
    // The file counts cells from 1 and the member from 0, so 3 is stored as 2. A valid Preload key
    // in ReadWeapons replaces this value.
    int preload = 1;
    unitFile.GetInt(section, "PreloadCell", &preload, 1);
    weapon->m_nPreloadCell = preload - 1;

    // The assignment inside the argument sets the default first and then passes the member's
    // address, so a missing or bad key leaves 2.
    ReadFloatKey(systemFile, "WEAPON", "ElevationRate", &(weapon->m_fElevationRate = 2.0f));
    ReadFloatKey(systemFile, "WEAPON", "TraversalRate", &(weapon->m_fTraversalRate = 2.0f));
    float loadRate = 0.05f;
    ReadFloatKey(systemFile, "WEAPON", "GunLoadRate", &loadRate);
    if (!IsGunLoadRate(loadRate)) {
        LogPrintf("DDF file %s: GunLoadRate %g is no crew's; the mount loads at 0.05\n",
            systemFile.GetFileName(), (double)loadRate);
        loadRate = 0.05f;
    }
    weapon->m_fGunLoadRate = loadRate;
    // A rate above 1 also becomes the update rate, since a mount updated once a second could not
    // keep up with, say, 4 rounds a second. At 1 or less the base rate stays.
    ReadFloatKey(systemFile, "WEAPON", "FiringRate", &(weapon->m_fFiringRate = 0.0f));
    if (weapon->m_fFiringRate > 1.0f)
        weapon->SetUpdateRate(weapon->m_fFiringRate);
    return true;
}

// Gives the weapon its ammunition. Number 0, or no key, makes a store for this weapon alone from
// its own section; another number shares the unit's store of that number. Returns null when
// neither can be had.
SAmmoStore* WWIISUnit::FindOrMakeWeaponStore(
    SWeapon* weapon, UProfile& unitFile, const char* section, UProfile& systemFile)
{
    int number = 0;
    unitFile.GetInt(section, "AmmoStore", &number, 0);
    if (number == 0) {
        SSystem* made = g_pWorld ? g_pWorld->CreateSystem(SYSTEM_ID_AMMO_STORE, this, 0) : nullptr;
        SAmmoStore* store = dynamic_cast<SAmmoStore*>(made);
        // A system of the wrong class is deleted here, as nothing else holds it yet.
        if (!store) {
            delete made;
            return nullptr;
        }
        AdoptSystem(store);
        // The owner and the unit's ammunition equivalents are handed over before the magazines are
        // read.
        if (WWIISAmmoStore* magazines = dynamic_cast<WWIISAmmoStore*>(store)) {
            magazines->SetOwner(this, &m_aAmmoEquivalents);
            magazines->ReadWeaponMagazines(&unitFile, section, &systemFile, weapon);
        }
        weapon->SetAmmoStore(store);
        AddSystem(store);
        return store;
    }
    char name[32];
    std::snprintf(name, sizeof name, "AmmoStore%d", number);
    // Shared stores are found by the name of their model object, so they must be on the unit's
    // list before its weapons are read.
    for (SSystem* s = m_pAmmoStores; s; s = s->GetNext()) {
        SAmmoStore* store = dynamic_cast<SAmmoStore*>(s);
        if (!store || !store->GetSubObject() || strcasecmp(store->GetSubObject()->GetName(), name) != 0)
            continue;
        weapon->SetAmmoStore(store);
        // The count is clamped to the array's size before it is used as a loop bound. The weapon
        // is told of each kind of ammunition found in the cells.
        const int cells = std::clamp(store->m_nNumAmmoStoreCells, 0, MAX_AMMO_STORE_CELLS);
        for (int i = 0; i < cells; ++i)
            if (SProjectile* proto = store->m_aAmmoStoreCells[i].m_pAmmoProto)
                weapon->AddAmmoInfo(proto, 1);
        return store;
    }
    LogPrintf("UDF file %s unable to find AmmoStore for %s\n", unitFile.GetFileName(), section);
    weapon->SetAmmoStore(nullptr);
    return nullptr;
}

// Sections are tried from 1 to 128 and unusable ones are skipped, so gaps in the numbering do no
// harm. The result is true even when no weapon was made.
bool WWIISUnit::ReadWeapons(UProfile& unitFile)
{
    // When set, this key makes the TravRange arcs of gun turrets full circles around their
    // references. Other weapons are unaffected.
    bool turretLimit = false;
    unitFile.GetBool("OVERRIDE", "TurretTravLimit", &turretLimit, false);
    for (int n = 1; n <= 128; ++n) {
        char section[32], type[PROFILE_VALUE_LENGTH], system[PROFILE_VALUE_LENGTH];
        std::snprintf(section, sizeof section, "WEAPON%d", n);
        if (!unitFile.GetString(section, "Type", type, "", (int)sizeof type)
            || !unitFile.GetString(section, "System", system, "", (int)sizeof system))
            continue;
        // The name becomes part of a file path below, so it is checked before that path is built.
        if (!WWIISWorld::IsPlainFileName(system))
            continue;
        PPath folder;
        if (!folder.ToSubFolder("Systems"))
            continue;
        char fileName[PROFILE_VALUE_LENGTH + 8];
        std::snprintf(fileName, sizeof fileName, "%s.DDF", system);
        UFileProfile systemFile(folder, fileName);
        if (!systemFile.Open())
            continue;

        char nodes[PROFILE_VALUE_LENGTH];
        // Node may list several names, parted by spaces, commas or tabs, and each yields a weapon
        // with the same settings. The buffer is local because strtok_r cuts it up.
        if (!unitFile.GetString(section, "Node", nodes, "Weapon??", (int)sizeof nodes)) {
            LogPrintf("UDF/Model mismatch: %s missing Node= for %s\n", unitFile.GetFileName(), section);
            std::snprintf(nodes, sizeof nodes, "Weapon??");
        }
        const uint32_t id = WeaponSystemId(type);
        if (id == SYSTEM_ID_MISSILE_WEAPON) {
            // No weapon class fires missiles in this war.
            LogPrintf(
                "UDF file %s: %s names a missile, which no unit carries\n", unitFile.GetFileName(), section);
            continue;
        }
        // Counts weapons actually made, not names in the list. Preload2 therefore belongs to the
        // second weapon created, even if an earlier name gave none.
        int k = 0;
        char* save = nullptr;
        for (char* node = strtok_r(nodes, " ,\t", &save); node; node = strtok_r(nullptr, " ,\t", &save)) {
            if (!id || !g_pWorld)
                continue;
            SSystem* made = g_pWorld->CreateSystem(id, this, 0);
            SWeapon* weapon = dynamic_cast<SWeapon*>(made);
            if (!weapon) {
                delete made;
                continue;
            }
            ++k;
            // The node is bound before the mount is read, because the rotation fallback takes the
            // bearing from the bound object.
            weapon->BindModelNode(node);
            ReadWeaponMount(weapon, unitFile, section, systemFile, id == SYSTEM_ID_GUN_TURRET && turretLimit);
            // Runs after the mount is read so that a class can overrule it, as the depth-charge
            // weapon does with its fixed train and elevation.
            weapon->LoadDefinition(&unitFile, section, &systemFile);
            SAmmoStore* store = FindOrMakeWeaponStore(weapon, unitFile, section, systemFile);

            char key[32];
            std::snprintf(key, sizeof key, "Preload%d", k);
            int preload = 0;
            if (unitFile.GetInt(section, key, &preload, 0)) {
                // Without a store there is nothing to load from: the entry
                // is skipped and the tubes or guns start empty.
                if (!store)
                    LogPrintf("UDF file %s [%s] %s: pAmmoStore == 0, nothing preloaded\n",
                        unitFile.GetFileName(), section, key);
                else if (preload >= 1 && preload <= store->m_nNumAmmoStoreCells)
                    weapon->m_nPreloadCell = preload - 1;
            }

            weapon->UpdateMount();
            // A number set by the class's definition stands. Otherwise the node's name decides,
            // and a turret without a gun class takes the same number: a "Sec" node gives 2 for
            // both.
            if (weapon->m_nDirectorNumber == 0) {
                weapon->m_nDirectorNumber = DirectorNumberOf(id, node);
                if (id == SYSTEM_ID_GUN_TURRET && weapon->m_nGunClass == 0)
                    weapon->m_nGunClass = weapon->m_nDirectorNumber;
            }
            // Comes after the director number is settled, as joining a director depends on it.
            AttachWeaponToDirector(weapon);
            AddSystem(weapon);
        }
    }
    return true;
}

// ---- The AI's weapon lists -------------------------------------------------

void WWIISUnit::AddWeaponsToList(AIWeaponList& list, SUnit* target)
{
    // Appends a fresh node for each weapon, with its rounds and, given a target, its reach.
    // Negative gun counts are taken as 0.
    for (SSystem* s = m_pWeapons; s; s = s->GetNext()) {
        SWeapon* weapon = dynamic_cast<SWeapon*>(s);
        if (!weapon)
            continue;
        AIWeaponListNode* node = new AIWeaponListNode();
        node->m_pItem = weapon;
        node->m_uKindKey = 0;
        int rounds = 0;
        for (const SGunStateCell& gun : weapon->m_aGunStateCells)
            rounds += std::max(gun.m_nRounds, 0);
        // The store's whole content is added, so weapons sharing a store each report all of it.
        // Adding up the list's rounds would count that store repeatedly.
        if (SAmmoStore* store = weapon->GetAmmoStore())
            rounds += store->CountRounds(0);
        node->m_nRounds = rounds;
        if (target) {
            const float reach = weapon->GetMaxRangeAgainst(target->GetType());
            // A reach that is zero, negative or not finite becomes 0. The cap of 2.0e9 keeps the
            // conversion inside a 32-bit integer, whose largest value is 2147483647.
            node->m_nReach = reach > 0.0f && std::isfinite(reach) ? (int32_t)std::min(reach, 2.0e9f) : 0;
        }
        list.Append(node);
    }
}
