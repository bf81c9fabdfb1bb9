// Filling a store from the unit file and the ammunition files (.ADF) of the
// Systems folder. An ammunition file describes one kind of round by its
// Category (TORPEDO, BULLET, DEPTHCHARGE, BOMB); the first store that names
// it makes the prototype, which the world keeps and every later store finds
// again by its projectile id. What a file cannot describe is logged and
// left out; the unit is built without it.

#include "wwii/WWIISAmmoStore.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SBombObject.h"
#include "systems/SDepthChargeObject.h"
#include "systems/SProjectile.h"
#include "systems/SShellObject.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "wwii/WWIISBomb.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISShell.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWorld.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Reads the numbered entries of a unit file and turns them into cells of the store. ReadMagazines
// and ReadWeaponMagazines walk the entry numbers; ReadEntry resolves one entry, opens its
// ammunition file and passes it to the reader for its Category. A reader asks the world for the
// projectile id before it builds anything, and registers a new prototype as its last step, when
// its fields are set. A null pointer passes a refusal back up, and the walk goes on with the next
// number.
constexpr float c_fGravity = 9.8f;

// A float key that must be a finite number: anything else keeps the
// default, with a log line naming the file and the key.
float ReadFloat(UProfile* profile, const char* section, const char* key, float def)
{
    float value = def;
    profile->GetFloat(section, key, &value, def);
    // This also catches NaN, which ReadFloatIn could not: both of its comparisons are false for
    // NaN, so the value would pass as in range.
    if (!std::isfinite(value)) {
        LogPrintf("%s: [%s] %s is not a number, %g taken\n", profile->GetFileName(), section, key, def);
        return def;
    }
    return value;
}

// A float key that must lie in lo..hi (a probability, a length).
float ReadFloatIn(UProfile* profile, const char* section, const char* key, float def, float lo, float hi)
{
    const float value = ReadFloat(profile, section, key, def);
    // An outlying value gives way to the default and is not moved to the nearer limit: a
    // DudProbability of 1.5 leaves the prototype's own value, not 1.
    if (value < lo || value > hi) {
        LogPrintf("%s: [%s] %s %g outside %g..%g, %g taken\n", profile->GetFileName(), section, key, value,
            lo, hi, def);
        return def;
    }
    return value;
}

// The file's SubType as the low half of a projectile id; false (logged)
// when it does not fit one.
bool ReadSubtype(UProfile* ammo, int16_t* subtype)
{
    int value = 0;
    ammo->GetInt("AMMUNITION", "SubType", &value, 0);
    if (value < 0 || value > 0x7FFF) {
        LogPrintf("%s: [AMMUNITION] SubType %d is no ammunition subtype\n", ammo->GetFileName(), value);
        return false;
    }
    *subtype = (int16_t)value;
    return true;
}

// The id holds the type in its upper half: type 9 with subtype 3 gives 0x90003. The sum depends on
// ReadSubtype refusing negatives, since -1 would widen to 0xFFFFFFFF and turn type 9 into 0x8FFFF,
// an id of type 8.
SProjectile* FindPrototype(uint32_t type, int16_t subtype)
{
    return g_pWorld ? g_pWorld->FindAmmoProto((type << 16) + (uint32_t)subtype) : nullptr;
}

// A new prototype of the class the world makes for the type, named.
SProjectile* NewPrototype(uint32_t type, int16_t subtype, const char* name)
{
    // Without a world, or when it makes nothing for the type, a plain SProjectile is built, so a
    // caller cannot count on a derived class.
    SProjectile* p = g_pWorld ? g_pWorld->CreateProjectile(type) : nullptr;
    if (!p)
        p = new SProjectile(type, subtype);
    p->m_uType = type;
    p->m_nSubtype = subtype;
    std::snprintf(p->m_szName, sizeof p->m_szName, "%s", name);
    std::snprintf(p->m_szClassName, sizeof p->m_szClassName, "%s", name);
    return p;
}

// The world keeps the prototype from now on.
SProjectile* Register(SProjectile* p)
{
    if (g_pWorld)
        g_pWorld->AddAmmoProto(p);
    return p;
}

void ReadName(UProfile* ammo, char* name, int size)
{
    ammo->GetString("AMMUNITION", "Name", name, "", size);
}

// Fills the damage fields that the four kinds share. The penetration figure is stored as the class
// GetArmorClass gives for it, and the dud chance defaults to what the prototype already holds.
void ReadDamage(UProfile* ammo, SProjectile* p, float damage, float penetration)
{
    p->m_fDamagePoints = ReadFloat(ammo, "AMMUNITION", "DamagePoints", damage);
    p->m_nPenetration = GetArmorClass(ReadFloat(ammo, "AMMUNITION", "ArmorPenetration", penetration));
    p->m_fDudProbability
        = ReadFloatIn(ammo, "AMMUNITION", "DudProbability", p->m_fDudProbability, 0.0f, 1.0f);
}

// Whether a required key of the AMMUNITION section is there (logged when not).
bool HasKey(UProfile* ammo, const char* key)
{
    char value[PROFILE_VALUE_LENGTH];
    if (ammo->GetString("AMMUNITION", key, value, "", (int)sizeof value))
        return true;
    LogPrintf("%s: [AMMUNITION] has no %s: no ammunition made\n", ammo->GetFileName(), key);
    return false;
}

void TrimRight(char* text)
{
    size_t n = std::strlen(text);
    // Trailing blanks would otherwise end up in file names and spoil the comparisons of Category
    // and TYPE. The cast is needed because isspace is undefined for negative char values.
    while (n > 0 && std::isspace((unsigned char)text[n - 1]))
        text[--n] = 0;
}

} // namespace

// ---- Filling the store ------------------------------------------------------------------

bool WWIISAmmoStore::ReadMagazines(UProfile* unitProfile, const char* section)
{
    if (SObject* sub = GetSubObject())
        sub->SetMass(10.0f);
    SetNameAndBounds(section, nullptr);
    // Reset comes before the entries, which are appended, and its result is what the caller gets:
    // a missing or refused entry does not turn it false.
    const bool result = Reset();
    for (int n = 1; n <= MAX_AMMO_STORE_CELLS; ++n)
        ReadEntry(unitProfile, section, nullptr, n);
    return result;
}

// Looks for each entry in the unit's section first and in the WEAPON section of the system file
// second. A null weapon is allowed; nothing is then reported to it and the update times are not
// set here.
bool WWIISAmmoStore::ReadWeaponMagazines(
    UProfile* unitProfile, const char* section, UProfile* systemProfile, SWeapon* weapon)
{
    if (SObject* sub = GetSubObject())
        sub->SetMass(10.0f);
    char name[160];
    const SObject* weaponSub = weapon ? weapon->GetSubObject() : nullptr;
    std::snprintf(name, sizeof name, "%.120sAmmoStore", weaponSub ? weaponSub->GetName() : "");
    SetNameAndBounds(name, weapon);
    const bool result = Initialize(systemProfile);
    if (weapon) {
        // The store fails with its weapon: its first check is due at once.
        m_fUpdateInterval = weapon->GetUpdateInterval();
        m_dLastUpdate = (g_pWorld ? g_pWorld->GetTime() : 0.0) - m_fUpdateInterval;
    }
    for (int n = 1; n <= MAX_AMMO_STORE_CELLS; ++n) {
        // Null marks an entry left out, so the weapon hears only of kinds that went into the
        // store.
        SProjectile* p = ReadEntry(unitProfile, section, systemProfile, n);
        if (p && weapon)
            weapon->AddAmmoInfo(p, 1);
    }
    return result;
}

// Null means that no cell was added. The prototype may still have been registered by then, because
// the limits on size, count and cells are checked after the category reader has run.
SProjectile* WWIISAmmoStore::ReadEntry(
    UProfile* unitProfile, const char* section, UProfile* systemProfile, int n)
{
    char key[32];
    char type[128] = { 0 };
    std::snprintf(key, sizeof key, "AmmoType%d", n);
    bool found = unitProfile->GetString(section, key, type, "", (int)sizeof type);
    if (!found && systemProfile)
        found = systemProfile->GetString("WEAPON", key, type, "", (int)sizeof type);
    if (!found)
        return nullptr;
    TrimRight(type);

    std::snprintf(key, sizeof key, "MagazineCount%d", n);
    // The count falls back separately from the type: a unit file that names AmmoType2 without a
    // MagazineCount2 takes the system file's count, even though the type is its own. If neither
    // has one, one load is taken.
    int count = 1;
    if (!unitProfile->GetInt(section, key, &count, 1) && systemProfile)
        systemProfile->GetInt("WEAPON", key, &count, 1);

    if (!WWIISWorld::IsPlainFileName(type)) {
        LogPrintf("%s: [%s] AmmoType%d \"%s\" is not a plain file name\n", unitProfile->GetFileName(),
            section, n, type);
        return nullptr;
    }
    char fileName[160];
    std::snprintf(fileName, sizeof fileName, "%s.ADF", type);
    PPath folder;
    folder.ToSubFolder("Systems");
    UFileProfile ammo(folder, fileName);
    if (!ammo.Open()) {
        LogPrintf("Unable to open ammunition file: %s\n", fileName);
        return nullptr;
    }

    // The ammunition file sets the usual size and the unit file may override it; the current size
    // is passed as the default, so a missing key changes nothing. With 20 in the ammunition file,
    // a unit entry of 50 gives 50, and no entry gives 20.
    int size = 1;
    ammo.GetInt("AMMUNITION", "MagazineSize", &size, 1);
    std::snprintf(key, sizeof key, "MagazineSize%d", n);
    unitProfile->GetInt(section, key, &size, size);

    char category[PROFILE_VALUE_LENGTH] = { 0 };
    ammo.GetString("AMMUNITION", "Category", category, "", (int)sizeof category);
    TrimRight(category);
    SProjectile* p = nullptr;
    if (strcasecmp(category, "TORPEDO") == 0) {
        p = ReadTorpedoAmmo(&ammo);
    } else if (strcasecmp(category, "BOMB") == 0) {
        p = ReadBombAmmo(&ammo);
    } else if (strcasecmp(category, "BULLET") == 0) {
        p = ReadShellAmmo(&ammo);
        // A written 1 cannot be told from a missing key: both become BULLET_LOADS, while a count
        // of 2 stays 2.
        if (count == 1)
            count = BULLET_LOADS;
    } else if (strcasecmp(category, "DEPTHCHARGE") == 0) {
        p = ReadDepthChargeAmmo(&ammo);
    } else {
        LogPrintf("%s: unknown ammunition Category \"%s\"\n", fileName, category);
    }
    ammo.Close();
    if (!p)
        return nullptr;

    // The store's block keeps a magazine's rounds in 16 bits.
    if (size < 0 || size > 0x7FFF || count < 0) {
        LogPrintf("%s: [%s] entry %d: %d loads of %d rounds cannot be stowed\n", unitProfile->GetFileName(),
            section, n, count, size);
        return nullptr;
    }
    if (m_nNumAmmoStoreCells >= MAX_AMMO_STORE_CELLS) {
        LogPrintf("%s: [%s] entry %d: the store has no room for a seventeenth kind\n",
            unitProfile->GetFileName(), section, n);
        return nullptr;
    }
    AddCell(p, size, count);
    // The index relies on AddCell having put the new cell last and raised the count.
    LinkMagazineRing(m_nNumAmmoStoreCells - 1);
    return p;
}

// ---- The kinds of ammunition ------------------------------------------------------------

SProjectile* WWIISAmmoStore::ReadShellAmmo(UProfile* ammo)
{
    char kind[PROFILE_VALUE_LENGTH] = { 0 };
    if (!HasKey(ammo, "TYPE"))
        return nullptr;
    ammo->GetString("AMMUNITION", "TYPE", kind, "", (int)sizeof kind);
    TrimRight(kind);
    // The order is the numbering: an entry's place plus one is the projectile type, and so part of
    // the id. ArmorPiercing, at index 3, is type 4; an unlisted kind keeps type 1, as Slug.
    static const char* const c_aShellKinds[]
        = { "Slug", "Antiaircraft", "HighExplosive", "ArmorPiercing", "Star" };
    uint32_t type = 1;
    for (uint32_t k = 0; k < 5; ++k)
        if (strcasecmp(kind, c_aShellKinds[k]) == 0)
            type = k + 1;
    int16_t subtype = 0;
    if (!ReadSubtype(ammo, &subtype))
        return nullptr;
    if (SProjectile* known = FindPrototype(type, subtype))
        return known;

    char name[128] = { 0 };
    ReadName(ammo, name, (int)sizeof name);
    const float radius = ReadFloatIn(ammo, "AMMUNITION", "Radius", 0.05f, 0.0f, 100.0f);
    const float mass = ReadFloatIn(ammo, "AMMUNITION", "Mass", 0.5f, 0.0f, 1e6f);
    const float range = ReadFloatIn(ammo, "AMMUNITION", "Range", 1000.0f, 0.0f, 1e7f);
    // A range of 1000 needs sqrt(9.8 * 1000), about 99, so the default speed of 200 stays; a range
    // of 10000 needs about 313 and replaces it.
    float speed = ReadFloatIn(ammo, "AMMUNITION", "Speed", 200.0f, 0.0f, 1e5f);
    // At least the muzzle speed that carries the shell its range at 45 degrees.
    speed = std::fmax(speed, std::sqrt(c_fGravity * range));

    SShellObject* body = new SShellObject(mass, radius);
    body->m_fRateOfFall = ReadFloatIn(ammo, "AMMUNITION", "RateOfFall", 25.0f, 0.0f, 1e4f);
    WWIISShell* shell = new WWIISShell(type, subtype, name, name, body);
    shell->m_aRange[SProjectile::RANGE_SURFACE] = range;
    shell->m_aRange[SProjectile::RANGE_AIR] = range * 0.5f;
    shell->m_fSpeed = speed;
    shell->m_fFuseAltitude = ReadFloatIn(ammo, "AMMUNITION", "FuseAltitude", 500.0f, 0.0f, 1e5f);
    // Has to come before full and reduced damage are derived from the points it reads: the default
    // of 5 gives 5 and 2.5.
    ReadDamage(ammo, shell, 5.0f, 2.0f);
    shell->m_fFullDamage = shell->m_fDamagePoints;
    shell->m_fReducedDamage = 0.5f * shell->m_fDamagePoints;
    // Only the chances the file names replace the shell's own.
    const struct
    {
        const char* key;
        float* value;
    } chances[] = {
        { "LongSurfaceHitProbability", &shell->m_fLongSurfaceHitProbability },
        { "ShortSurfaceHitProbability", &shell->m_fShortSurfaceHitProbability },
        { "LongAirHitProbability", &shell->m_fLongAirHitProbability },
        { "ShortAirHitProbability", &shell->m_fShortAirHitProbability },
    };
    // The text only shows whether the key exists. The number is then read with the shell's present
    // chance as the default, so one outside 0..1 leaves that chance as it was.
    char value[PROFILE_VALUE_LENGTH];
    for (const auto& c : chances)
        if (ammo->GetString("AMMUNITION", c.key, value, "", (int)sizeof value))
            *c.value = ReadFloatIn(ammo, "AMMUNITION", c.key, *c.value, 0.0f, 1.0f);
    return Register(shell);
}

SProjectile* WWIISAmmoStore::ReadDepthChargeAmmo(UProfile* ammo)
{
    // TYPE must be there, but its text is not used: these charges are made as type 9 and told
    // apart by subtype.
    if (!HasKey(ammo, "TYPE"))
        return nullptr;
    int16_t subtype = 0;
    if (!ReadSubtype(ammo, &subtype))
        return nullptr;
    if (SProjectile* known = FindPrototype(9, subtype))
        return known;

    char name[128] = { 0 };
    ReadName(ammo, name, (int)sizeof name);
    const float radius = ReadFloatIn(ammo, "AMMUNITION", "Radius", 1.0f, 0.0f, 1e4f);
    const float mass = ReadFloatIn(ammo, "AMMUNITION", "Mass", 200.0f, 0.0f, 1e7f);
    // Read without limits because an outlying rate goes to the nearer limit, not to the default: 0
    // becomes 0.1 and 50 becomes MAX_SINK_RATE.
    float sink = ReadFloat(ammo, "AMMUNITION", "SinkRate", 3.0f);
    // The saved charge keeps its sink rate in 16 bits of 0..20 m/s, and a
    // charge that does not sink never goes off.
    if (sink < 0.1f || sink > SDepthChargeObject::MAX_SINK_RATE) {
        const float kept = std::fmin(std::fmax(sink, 0.1f), SDepthChargeObject::MAX_SINK_RATE);
        LogPrintf(
            "%s: [AMMUNITION] SinkRate %g outside 0.1..20 m/s, %g taken\n", ammo->GetFileName(), sink, kept);
        sink = kept;
    }
    const float range = ReadFloatIn(ammo, "AMMUNITION", "Range", 250.0f, 0.0f, 1e6f);
    // Thrown at 45 degrees, the charge falls at its range.
    SDepthChargeObject* body = new SDepthChargeObject(mass, radius);
    WWIISDepthCharge* p
        = new WWIISDepthCharge(9, subtype, name, name, body, std::sqrt(c_fGravity * range), range, sink);
    ReadDamage(ammo, p, 12.0f, 0.0f);
    // The model is optional, and a refused model name costs the charge only its model.
    char model[PROFILE_VALUE_LENGTH] = { 0 };
    if (ammo->GetString("AMMUNITION", "Model", model, "", (int)sizeof model)) {
        TrimRight(model);
        if (!WWIISWorld::IsPlainFileName(model))
            LogPrintf("%s: [AMMUNITION] Model \"%s\" is not a plain file name\n", ammo->GetFileName(), model);
        else
            p->AttachModel(model);
    }
    return Register(p);
}

SProjectile* WWIISAmmoStore::ReadBombAmmo(UProfile* ammo)
{
    if (!HasKey(ammo, "TYPE"))
        return nullptr;
    int16_t subtype = 0;
    if (!ReadSubtype(ammo, &subtype))
        return nullptr;
    if (SProjectile* known = FindPrototype(11, subtype))
        return known;

    char name[128] = { 0 };
    ReadName(ammo, name, (int)sizeof name);
    SProjectile* p = NewPrototype(11, subtype, name);
    // The falling body the bomb's copies take theirs from.
    const float radius = ReadFloatIn(ammo, "AMMUNITION", "Radius", 0.15f, 0.0f, 100.0f);
    const float mass = ReadFloatIn(ammo, "AMMUNITION", "Mass", 75.0f, 0.0f, 1e6f);
    // NewPrototype may have returned a plain SProjectile, which takes no bomb body; radius and
    // mass then go unused. The bomb owns the body it is given.
    if (WWIISBomb* bomb = dynamic_cast<WWIISBomb*>(p))
        bomb->SetBombBody(new SBombObject(mass, radius));
    ReadDamage(ammo, p, 24.0f, 4.0f);
    return Register(p);
}

// Builds the prototype from two files: the ammunition file names a unit, and that unit's .UDF file
// supplies speed and range. The world is asked first, so a known torpedo does not open the unit
// file.
SProjectile* WWIISAmmoStore::ReadTorpedoAmmo(UProfile* ammo)
{
    char unitType[128] = { 0 };
    if (!ammo->GetString("AMMUNITION", "UnitType", unitType, "", (int)sizeof unitType)) {
        LogPrintf("%s: [AMMUNITION] has no UnitType: no torpedo made\n", ammo->GetFileName());
        return nullptr;
    }
    TrimRight(unitType);
    int16_t subtype = 0;
    if (!ReadSubtype(ammo, &subtype))
        return nullptr;
    if (SProjectile* known = FindPrototype(PROJECTILE_TYPE_TORPEDO, subtype))
        return known;
    char name[128] = { 0 };
    ReadName(ammo, name, (int)sizeof name);

    if (!WWIISWorld::IsPlainFileName(unitType)) {
        LogPrintf(
            "%s: [AMMUNITION] UnitType \"%s\" is not a plain file name\n", ammo->GetFileName(), unitType);
        return nullptr;
    }
    char fileName[160];
    std::snprintf(fileName, sizeof fileName, "%s.UDF", unitType);
    PPath folder;
    folder.ToSubFolder("Units");
    UFileProfile unitFile(folder, fileName);
    if (!unitFile.Open())
        return nullptr;

    // The torpedo's unit; it belongs to the prototype, never to the world.
    WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, name, name);
    // The torpedo takes the unit over before the unit is initialized, so after a failed Initialize
    // only the torpedo is deleted.
    WWIISTorpedo* torpedo = new WWIISTorpedo(PROJECTILE_TYPE_TORPEDO, subtype, name, name, unit);
    if (!unit->Initialize(unitFile)) {
        LogPrintf("%s: the torpedo's unit %s could not be built\n", ammo->GetFileName(), fileName);
        delete torpedo;
        return nullptr;
    }
    unit->SetHumanControlled(false);
    unit->SetSide(m_pOwner ? m_pOwner->GetSide() : 0);
    unit->GetPhysicsObject()->SetLocalPosition(RVector3());
    // A prototype's unit never has an AI of its own.
    unit->SetAIObject(nullptr);

    ReadDamage(ammo, torpedo, 100.0f, 0.0f);
    torpedo->m_fArmingTime = ReadFloatIn(ammo, "AMMUNITION", "TimeToEnable", 0.0f, 0.0f, 3600.0f);
    torpedo->m_fProximityRadius = ReadFloatIn(ammo, "AMMUNITION", "ProximityRadius", 0.0f, 0.0f, 1000.0f);
    bool pattern = false, acoustic = false;
    ammo->GetBool("GUIDANCE", "FaT", &pattern, false);
    ammo->GetBool("GUIDANCE", "Acoustic", &acoustic, false);
    if (pattern)
        torpedo->m_uGuidanceFlags |= TORPEDO_GUIDANCE_PATTERN;
    if (acoustic)
        torpedo->m_uGuidanceFlags |= TORPEDO_GUIDANCE_ACOUSTIC;

    // Both values come from the unit, so they are read after Initialize. The run range is half of
    // what the unit gives at its speed nearest to the maximum: 9000 gives 4500.
    torpedo->m_fSpeed = unit->m_fMaxSpeed;
    torpedo->m_fRunRange = 0.5f * unit->GetRange(unit->FindNearestRangeSpeed(torpedo->m_fSpeed));
    return Register(torpedo);
}
