/*
 * Sorts ammunition by type number, keeps each projectile's list of what it will pass, works out
 * heading, height and elevation towards its target, and writes and reads projectiles and
 * ammunition entries as big-endian state blocks. The hit list belongs to its projectile: a copy
 * duplicates it entry by entry, and loading a launched projectile replaces it. Loading fills a
 * separate structure first and changes the projectile only once the whole block has been accepted.
 * Store and ReadBlock must keep the same order of fields, and the units and ammunition prototypes
 * a block refers to must already be in the world when it is loaded.
 */
#include "systems/SProjectile.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SIntercept.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>
#include <vector>

// ---- Kinds of ammunition ----------------------------------------------------------------

bool IsShellType(uint32_t type)
{
    // Types 1 to 5. Type 0 belongs to none of the kinds tested here.
    return type >= 1 && type < 6;
}

bool IsTorpedoType(uint32_t type)
{
    return type == 6 || type == 7;
}

bool IsMissileType(uint32_t type)
{
    return type == 8;
}

bool IsBombType(uint32_t type)
{
    return type >= 11 && type < 14;
}

bool IsDepthChargeType(uint32_t type)
{
    return type == 9 || type == 10;
}

bool IsDepthChargeClass(uint32_t type)
{
    // Type 14 counts only in this wider class: it is neither a plain depth charge (9 and 10) nor a
    // bomb (11 to 13).
    return IsDepthChargeType(type) || type == 14;
}

int GetArmorClass(float armor)
{
    // Tested from the thickest down, so the first limit reached decides and each limit belongs to
    // the higher class: 15.0 gives 3, 14.9 gives 2, and anything under 5 gives 1.
    if (armor >= 25.0f)
        return 4;
    if (armor >= 15.0f)
        return 3;
    if (armor >= 5.0f)
        return 2;
    return 1;
}

// ---- Life of a projectile ---------------------------------------------------------------

namespace {

void CopyName(char* out, size_t size, const char* text)
{
    // A null text leaves the buffer as it was.
    if (!text)
        return;
    std::strncpy(out, text, size - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // A buffer of 32 keeps at most 31 characters.
    out[size - 1] = 0;
}

const double c_dTwoPi = 6.283185307179586;

} // namespace

SProjectile::SProjectile() = default;

SProjectile::SProjectile(uint32_t type, int16_t subtype, const char* name, const char* className)
    : m_uType(type)
    , m_nSubtype(subtype)
{
    CopyName(m_szName, sizeof m_szName, name);
    CopyName(m_szClassName, sizeof m_szClassName, className);
}

// Pointers are taken over as they are, so the copy shares the source's body, target and weapon and
// its m_pNext leads to the same successor. The hit list is left out here because sharing it would
// free the entries twice.
SProjectile::SProjectile(const SProjectile& s)
    : m_pBody(s.m_pBody)
    , m_uType(s.m_uType)
    , m_nSubtype(s.m_nSubtype)
    , m_fTimeOfFlight(s.m_fTimeOfFlight)
    , m_fArmingTime(s.m_fArmingTime)
    , m_fSpeed(s.m_fSpeed)
    , m_fFourthBallisticValue(s.m_fFourthBallisticValue)
    , m_aRange { s.m_aRange[RANGE_SURFACE], s.m_aRange[RANGE_AIR] }
    , m_fDamagePoints(s.m_fDamagePoints)
    , m_nPenetration(s.m_nPenetration)
    , m_pTargetUnit(s.m_pTargetUnit)
    , m_uFlags(s.m_uFlags)
    , m_uGuidanceFlags(s.m_uGuidanceFlags)
    , m_pNext(s.m_pNext)
    , m_pWeapon(s.m_pWeapon)
    , m_uExternallyOwned(s.m_uExternallyOwned)
    , m_fDudProbability(s.m_fDudProbability)
    , m_uSpareValue(s.m_uSpareValue)
    , m_pOrdnanceUnit(s.m_pOrdnanceUnit)
    , m_fProximityRadius(s.m_fProximityRadius)
    , m_nNumber(s.m_nNumber)
    , m_uShellWord(s.m_uShellWord)
{
    std::memcpy(m_szName, s.m_szName, sizeof m_szName);
    std::memcpy(m_szClassName, s.m_szClassName, sizeof m_szClassName);
    // Each projectile frees its own list, so a copy gets entries of its own.
    CopyHitList(s.m_pHitList);
}

SProjectile::~SProjectile()
{
    ClearHitList();
}

SProjectile* SProjectile::Clone()
{
    return new SProjectile(*this);
}

void SProjectile::CopyHitList(const SHitEntry* from)
{
    // Writes straight over the head of the list, so the list must be empty on entry or its entries
    // would be lost. Appending at the tail keeps the source's order by time.
    SHitEntry** tail = &m_pHitList;
    for (; from; from = from->m_pNext) {
        *tail = new SHitEntry(*from);
        (*tail)->m_pNext = nullptr;
        tail = &(*tail)->m_pNext;
    }
}

void SProjectile::ClearHitList()
{
    DeleteHitList(m_pHitList);
    // Clearing the head lets the list be filled again, as Load does, and keeps the destructor from
    // freeing the same entries twice.
    m_pHitList = nullptr;
}

void SProjectile::RemoveUnitEntry(SHitEntry* entry)
{
    for (SHitEntry** p = &m_pHitList; *p; p = &(*p)->m_pNext) {
        // The match is by address, so an entry that is not in this list is neither unlinked nor
        // freed.
        if (*p == entry) {
            *p = entry->m_pNext;
            delete entry;
            return;
        }
    }
}

// Drops the target and every list entry that refers to the unit. It has to run while the unit's
// address is still its own, since both hold plain pointers.
void SProjectile::ForgetUnit(SUnit* unit)
{
    // Time entries and land base entries carry a null unit. Without this test a null argument
    // would match them and strip them from the list.
    if (!unit)
        return;
    if (m_pTargetUnit == unit)
        m_pTargetUnit = nullptr;
    SHitEntry** p = &m_pHitList;
    // No early exit, as a unit may stand in the list more than once. After a removal p stays put,
    // because *p already holds the next entry.
    while (*p) {
        if ((*p)->m_pUnit == unit) {
            SHitEntry* gone = *p;
            *p = gone->m_pNext;
            delete gone;
        } else {
            p = &(*p)->m_pNext;
        }
    }
}

// ---- Aiming at the target ---------------------------------------------------------------

float SProjectile::GetInterceptHeading(float defaultHeading)
{
    SObject* target = m_pTargetUnit ? m_pTargetUnit->GetPhysicsObject() : nullptr;
    if (!target || !m_pBody)
        return defaultHeading;
    const double b = m_pBody->GetGeoPosition(true).GetBearing(target->GetGeoPosition(true));
    float lead = 0.0f;
    // With no solution for the lead, the heading falls back to the plain bearing of the target.
    if (!SolveLeadAngle(&lead, m_fSpeed, target->GetSpeed(), target->GetHeading(false), (float)b, nullptr))
        lead = 0.0f;
    // Bearing plus lead can leave the range 0 to 2 pi by a part of a turn, so one correction is
    // enough: 6.2 + 0.2 = 6.4 becomes about 0.117.
    double h = b + lead;
    if (h >= c_dTwoPi)
        h -= c_dTwoPi;
    else if (h < 0.0)
        h += c_dTwoPi;
    return (float)h;
}

float SProjectile::GetTargetHeight(float defaultHeight)
{
    SObject* target = m_pTargetUnit ? m_pTargetUnit->GetPhysicsObject() : nullptr;
    if (!target)
        return defaultHeight;
    return (float)target->GetGeoPosition(true).GetHeight();
}

float SProjectile::GetTargetElevation(float defaultElevation)
{
    SObject* target = m_pTargetUnit ? m_pTargetUnit->GetPhysicsObject() : nullptr;
    if (!target || !m_pBody)
        return defaultElevation;
    const SGeoPosition& own = m_pBody->GetGeoPosition(true);
    const SGeoPosition& at = target->GetGeoPosition(true);
    // The sign is turned, so a target above the projectile gives a negative angle: 100 m higher at
    // a distance of 100 m gives about -0.785. atan2 also copes with a distance of zero.
    return (float)-std::atan2(at.GetHeight() - own.GetHeight(), own.GetDistance(at));
}

// ---- State block ------------------------------------------------------------------------

int SProjectile::Store(PFile* file)
{
    int n = WriteStateByte(file, (uint8_t)m_uType);
    const uint16_t subtype = (uint16_t)m_nSubtype;
    n += WriteBigEndian16(file, &subtype);
    n += WriteStateChars(file, m_szName, sizeof m_szName);
    n += WriteStateChars(file, m_szClassName, sizeof m_szClassName);
    n += WriteBigEndian32(file, &m_aRange[RANGE_SURFACE]);
    n += WriteBigEndian32(file, &m_aRange[RANGE_AIR]);
    // The whole metres per second of the speed.
    const uint16_t speed = m_fSpeed >= 65535.0f ? 65535 : (m_fSpeed > 0.0f ? (uint16_t)m_fSpeed : 0);
    // The fraction is lost and the value is held within 16 bits: 823.7 is stored as 823 and loads
    // as 823.0, a negative speed is stored as 0, and anything from 65535 up as 65535.
    n += WriteBigEndian16(file, &speed);
    n += WriteBigEndian32(file, &m_fDamagePoints);
    n += WriteBigEndian32(file, &m_fFourthBallisticValue);
    n += WriteStateByte(file, (uint8_t)m_nPenetration);
    n += WriteBigEndian32(file, &m_uFlags);
    n += WriteBigEndian32(file, &m_uGuidanceFlags);
    // The values of the flight are written only for a launched projectile. The flags go out before
    // them, so that the reader knows whether they follow.
    if (m_uFlags & PROJ_FLAG_LAUNCHED) {
        n += WriteBigEndian32(file, &m_fTimeOfFlight);
        n += WriteBigEndian32(file, &m_fArmingTime);
        n += WriteBigEndian32(file, &m_fDudProbability);
        n += WriteBigEndian32(file, &m_uSpareValue);
        n += WriteBigEndian32(file, (uint32_t)(m_pTargetUnit ? m_pTargetUnit->GetID() : 0));
        // Land bases' bodies have no id to name them by; their entries stay
        // behind and the list is built again for the next shot.
        uint32_t count = 0;
        // The count stands in front of the entries, so they are counted first, with the same test
        // that the writing loop uses to skip some.
        for (const SHitEntry* e = m_pHitList; e; e = e->m_pNext)
            if (!e->m_pObject)
                ++count;
        n += WriteBigEndian32(file, count);
        for (const SHitEntry* e = m_pHitList; e; e = e->m_pNext) {
            if (e->m_pObject)
                continue;
            // The closing time entry of a ballistic list has neither unit nor object. It is kept
            // and goes out with id 0.
            n += WriteBigEndian32(file, (uint32_t)(e->m_pUnit ? e->m_pUnit->GetID() : 0));
            n += WriteBigEndian32(file, &e->m_fTime);
        }
    }
    return WriteStateSize(file, n);
}

namespace {

// What a block holds, read in full before the projectile takes any of it.
struct ProjectileBlock
{
    uint8_t type = 0;
    uint16_t subtype = 0;
    char name[64] = { 0 };
    char className[32] = { 0 };
    float surfaceRange = 0.0f, airRange = 0.0f, damage = 0.0f, fourth = 0.0f;
    uint16_t speed = 0;
    uint8_t armour = 0;
    uint32_t flags = 0, spareWord = 0;
    float age = 0.0f, secondTime = 0.0f, dud = 0.0f;
    uint32_t spareValue = 0;
    SUnit* target = nullptr;
    std::vector<SHitEntry> entries;
};

bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The unit an id of a saved block names; false when it names none.
bool ResolveUnit(uint32_t id, SUnit** out)
{
    *out = nullptr;
    // Id 0 is how Store writes "no unit", so it succeeds with a null result.
    if (id == 0)
        return true;
    *out = g_pWorld ? g_pWorld->FindUnit((int32_t)id) : nullptr;
    // An id that finds no unit is a failure, which is also the outcome when there is no world.
    return *out != nullptr;
}

int ReadBlock(PFile* file, ProjectileBlock& b)
{
    int n = ReadStateByte(file, &b.type);
    n += ReadBigEndian16(file, &b.subtype);
    n += ReadStateChars(file, b.name, sizeof b.name);
    n += ReadStateChars(file, b.className, sizeof b.className);
    n += ReadBigEndian(file, &b.surfaceRange);
    n += ReadBigEndian(file, &b.airRange);
    n += ReadBigEndian16(file, &b.speed);
    n += ReadBigEndian(file, &b.damage);
    n += ReadBigEndian(file, &b.fourth);
    n += ReadStateByte(file, &b.armour);
    n += ReadBigEndian(file, &b.flags);
    n += ReadBigEndian(file, &b.spareWord);
    // The speed needs no such test, being read as a whole number.
    if (!AllFinite({ b.surfaceRange, b.airRange, b.damage, b.fourth })) {
        STATE_READ_FAULT(file, "projectile value that is not a number");
        return n;
    }
    // Tests the flags just read from the block, not those of the projectile, since they tell what
    // Store wrote.
    if (b.flags & PROJ_FLAG_LAUNCHED) {
        uint32_t targetId = 0, count = 0;
        n += ReadBigEndian(file, &b.age);
        n += ReadBigEndian(file, &b.secondTime);
        n += ReadBigEndian(file, &b.dud);
        n += ReadBigEndian(file, &b.spareValue);
        n += ReadBigEndian(file, &targetId);
        n += ReadBigEndian(file, &count);
        if (!AllFinite({ b.age, b.secondTime, b.dud })) {
            STATE_READ_FAULT(file, "projectile value that is not a number");
            return n;
        }
        if (!ResolveUnit(targetId, &b.target)) {
            STATE_READ_FAULT(file, "n && ! m_pTargetUnit");
            return n;
        }
        // Each entry takes 8 bytes; the size word follows them.
        if (count > StateBytesLeft(file) / 8) {
            STATE_READ_FAULT(file, "more hit entries than the block holds");
            return n;
        }
        // The count has been checked against the bytes left before any memory is taken for it.
        // With 44 bytes left, at most 5 entries pass.
        b.entries.resize(count);
        for (SHitEntry& e : b.entries) {
            uint32_t id = 0;
            n += ReadBigEndian(file, &id);
            n += ReadBigEndian(file, &e.m_fTime);
            if (!ResolveUnit(id, &e.m_pUnit)) {
                STATE_READ_FAULT(file, "uiUnitID && ! pUnit");
                return n;
            }
            // The list is sorted by this time, and a value that is not a number has no place in an
            // order.
            if (!std::isfinite(e.m_fTime)) {
                STATE_READ_FAULT(file, "hit time that is not a number");
                return n;
            }
        }
    }
    return STATE_READ_SIZE(file, n);
}

} // namespace

int SProjectile::Load(PFile* file)
{
    ProjectileBlock b;
    int n = 0;
    const char* failed = nullptr;
    {
        // Gathers the faults ReadBlock reports. It ends with the inner braces, so the search
        // further down looks for an enclosing reader and not for this one.
        UStateReadScope scope(file);
        n = ReadBlock(file, b);
        if (scope.Failed()) {
            LogPrintf("Projectile block refused: %s\n", scope.GetError());
            failed = "damaged projectile block";
        } else if (b.type != m_uType) {
            // The world made this object for the type word in front of the
            // block, and saves it under its own type again: a block of
            // another type would save into a world no load can make.
            LogPrintf("Projectile block refused: type %u in a projectile made for type %u\n",
                static_cast<unsigned>(b.type), static_cast<unsigned>(m_uType));
            failed = "projectile block of another type";
        }
    }
    if (failed) {
        // A whole saved game being read learns of it too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        // Nothing of the projectile has been touched up to here, so a refused block leaves it as
        // it was.
        return -1;
    }
    m_uType = b.type;
    m_nSubtype = (int16_t)b.subtype;
    // The length is that of the member, so the block's name arrays must be at least as long as the
    // projectile's.
    std::memcpy(m_szName, b.name, sizeof m_szName);
    std::memcpy(m_szClassName, b.className, sizeof m_szClassName);
    m_aRange[RANGE_SURFACE] = b.surfaceRange;
    m_aRange[RANGE_AIR] = b.airRange;
    m_fSpeed = b.speed;
    m_fDamagePoints = b.damage;
    m_fFourthBallisticValue = b.fourth;
    m_nPenetration = b.armour;
    m_uFlags = b.flags;
    m_uGuidanceFlags = b.spareWord;
    // For a projectile not yet launched the block holds none of these values, and those the object
    // already has stay, its hit list included.
    if (b.flags & PROJ_FLAG_LAUNCHED) {
        m_fTimeOfFlight = b.age;
        m_fArmingTime = b.secondTime;
        m_fDudProbability = b.dud;
        m_uSpareValue = b.spareValue;
        m_pTargetUnit = b.target;
        ClearHitList();
        for (const SHitEntry& e : b.entries) {
            SHitEntry* entry = new SHitEntry;
            entry->m_pUnit = e.m_pUnit;
            entry->m_fTime = e.m_fTime;
            // Inserting by time puts the entries in order whatever their order in the block.
            m_pHitList = InsertSortedByKey(m_pHitList, entry);
        }
    }
    return n;
}

// ---- Ammunition lists -------------------------------------------------------------------

SAmmoInfo::SAmmoInfo(SProjectile* prototype, int32_t count)
    : m_pProjectile(prototype)
    , m_nCount(count)
{
}

SAmmoInfo::SAmmoInfo(PFile* file, int* count)
{
    const int n = Load(file);
    // A refused entry still counts as 8 bytes, its two words of four, so the caller's total
    // advances by the same amount either way.
    if (count)
        *count += n < 0 ? 8 : n;
}

int SAmmoInfo::Store(PFile* file)
{
    // The prototype is saved by its key, which Load hands to FindAmmoProto. An entry without a
    // prototype is written with key 0.
    const uint32_t id = m_pProjectile ? m_pProjectile->GetKey() : 0;
    int n = WriteBigEndian32(file, id);
    n += WriteBigEndian32(file, &m_nCount);
    return n;
}

int SAmmoInfo::Load(PFile* file)
{
    uint32_t id = 0;
    int32_t count = 0;
    SProjectile* proto = nullptr;
    const char* failed = nullptr;
    {
        UStateReadScope scope(file);
        ReadBigEndian(file, &id);
        ReadBigEndian(file, &count);
        // The prototype is looked up only when both words were read. A missing one is reported as
        // a fault in the same scope, so the test below catches both kinds of failure.
        if (!scope.Failed() && !(proto = g_pWorld ? g_pWorld->FindAmmoProto(id) : nullptr))
            STATE_READ_FAULT(file, "(!(m_pProjectile = g_pWorld->FindAmmoProto( uValue )))");
        if (scope.Failed()) {
            LogPrintf("Ammunition entry refused: %s\n", scope.GetError());
            failed = "damaged ammunition entry";
        }
    }
    if (failed) {
        // A whole saved game being read learns of it too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    // Both members are set together, only after the prototype was found, so a refused entry keeps
    // its former pair.
    m_pProjectile = proto;
    m_nCount = count;
    return 8;
}
