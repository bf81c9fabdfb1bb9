// The wire form of the unit event records that travel to the peers of a
// network game. In memory the records name units, weapons and projectiles
// by pointer; on the wire a unit is its id and a weapon its system number on
// the unit concerned, and what a peer sends is checked before it is used.

#include "world/SUnit.h"

#include "systems/SWeapon.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>

namespace {

// Big-endian writer and bounded reader over a byte buffer.
class WireOut
{
public:
    WireOut(uint8_t* out, int capacity)
        : m_p(out)
        , m_nLeft(capacity)
    {
    }
    // The loop sends the highest byte first: shifts of 24, 16, 8 and 0 put 0x01020304 on the wire
    // as 01 02 03 04. The reader rebuilds it in the same order, whatever the byte order of the
    // machine.
    void U32(uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            Byte((uint8_t)(v >> s));
    }
    void I32(int32_t v) { U32((uint32_t)v); }
    void U16(uint16_t v)
    {
        Byte((uint8_t)(v >> 8));
        Byte((uint8_t)v);
    }
    void F32(float v)
    {
        // The bits are copied with memcpy because reading a float through an integer pointer would
        // break the language's aliasing rules. The value arrives at the peer bit for bit.
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void F64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        // The high half goes first, as F64 in the reader expects it.
        U32((uint32_t)(u >> 32));
        U32((uint32_t)u);
    }
    void Vec(const RVector3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // The other writers all end up here, so this is the one place that guards the buffer. Once it
    // is full, further bytes are dropped and m_bShort stays set, so callers need not test each
    // write.
    void Byte(uint8_t b)
    {
        if (m_nLeft > 0) {
            *m_p++ = b;
            --m_nLeft;
        } else {
            m_bShort = true;
        }
        ++m_nWritten;
    }
    // A record that did not fit gives -1 rather than a length, so a cut-off record cannot be
    // mistaken for a complete one.
    int Result() const { return m_bShort ? -1 : m_nWritten; }

private:
    uint8_t* m_p;
    int m_nLeft;
    int m_nWritten = 0;
    bool m_bShort = false;
};

// The counterpart of the writer. A read past the end yields zero and is remembered, so a whole
// record can be read without a test after each field and judged once at the end with Whole.
class WireIn
{
public:
    WireIn(const uint8_t* in, int size)
        : m_p(in)
        , m_nLeft(size)
    {
    }
    uint8_t Byte()
    {
        if (m_nLeft <= 0) {
            m_bShort = true;
            return 0;
        }
        --m_nLeft;
        return *m_p++;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    int32_t I32() { return (int32_t)U32(); }
    uint16_t U16()
    {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the two operands of an or are evaluated. Two reads in one expression could swap
        // the bytes.
        const uint16_t hi = Byte();
        return (uint16_t)((hi << 8) | Byte());
    }
    // Floats from a peer must not poison the simulation.
    float F32()
    {
        const uint32_t u = U32();
        float v;
        std::memcpy(&v, &u, 4);
        // NaN and infinity become zero, and the record itself is still accepted. The same holds
        // for doubles.
        return std::isfinite(v) ? v : 0.0f;
    }
    double F64()
    {
        // As in U16, the first half is read separately to fix the order of the two reads.
        const uint64_t hi = U32();
        const uint64_t u = (hi << 32) | U32();
        double v;
        std::memcpy(&v, &u, 8);
        return std::isfinite(v) ? v : 0.0;
    }
    RVector3 Vec()
    {
        // The order in which function arguments are evaluated is unspecified, so x and y are read
        // beforehand and only z is read inside the call.
        const float x = F32();
        const float y = F32();
        return RVector3(x, y, F32());
    }
    // Every byte read, none missing, none left over.
    bool Whole() const { return !m_bShort && m_nLeft == 0; }

private:
    const uint8_t* m_p;
    int m_nLeft;
    bool m_bShort = false;
};

int32_t IdOf(const SUnit* u)
{
    // No unit travels as id 0, which UnitById turns back into a null pointer.
    return u ? u->GetID() : 0;
}

SUnit* UnitById(int32_t id)
{
    return (id && g_pWorld) ? g_pWorld->FindUnit(id) : nullptr;
}

} // namespace

// Returns the number of bytes written, or -1 for null data, an event without a wire form, or a
// buffer that is too small. The fields carry no tags, so the order and width in each case must
// match the same case in UnpackEventRecord; change both together.
int SUnit::PackEventRecord(uint32_t event, intptr_t data, uint8_t* out, int capacity)
{
    if (!data)
        return -1;
    WireOut w(out, capacity);
    switch (event) {
    case EVENT_PROJECTILE_HIT:
    case EVENT_UNIT_AMMO_EXPLOSION: {
        const SDamageReport* r = (const SDamageReport*)data;
        w.I32(IdOf(r->pSource));
        w.I32(r->nAmmoType);
        w.Vec(r->vPosition);
        w.F32(r->fDamage);
        w.U16(r->uDamage);
        w.U16(r->uPenetration);
        w.I32(r->nAmmoKey);
        break;
    }
    case EVENT_UNIT_COLLISION: {
        const SUnitCollisionRecord* r = (const SUnitCollisionRecord*)data;
        w.I32(IdOf(r->pUnit));
        w.Vec(r->vPosition);
        w.U16(r->uDamage);
        break;
    }
    case EVENT_BASE_COLLISION: {
        const SStructureCollisionRecord* r = (const SStructureCollisionRecord*)data;
        w.I32(r->nBaseId);
        // Only the low 16 bits travel. A dock of -1 goes out as FFFF, and the cast to int16_t on
        // the other side makes it -1 again.
        w.U16((uint16_t)r->nDock);
        w.Vec(r->vPosition);
        w.U16(r->uDamage);
        break;
    }
    case EVENT_WEAPON_LAUNCHED: {
        const SLaunchRecord* r = (const SLaunchRecord*)data;
        // The weapon is named by its number on this unit, so the receiver has to unpack the record
        // on its own copy of the same unit.
        w.U16(r->pWeapon ? r->pWeapon->GetNumber() : 0);
        w.Byte(r->uTube);
        w.I32(r->nAmmoType);
        w.I32(r->nAmmoKey);
        w.F64(r->dLongitude);
        w.F64(r->dLatitude);
        w.F64(r->dHeight);
        // The lengths of the two arrays are not sent, so both peers must be built with the same
        // array sizes.
        for (float v : r->aValues)
            w.F32(v);
        for (uint32_t v : r->aWords)
            w.U32(v);
        break;
    }
    case EVENT_CONTACT_REPORT: {
        const SRadioContactReport* r = (const SRadioContactReport*)data;
        w.U32(r->uFlags);
        w.F32(r->fStrength);
        w.F32(r->fRangeError);
        w.F32(r->fBearingError);
        w.F64(r->dLongitude);
        w.F64(r->dLatitude);
        w.F64(r->dHeight);
        w.I32(IdOf(r->pUnit));
        break;
    }
    case EVENT_DETONATION:
    case EVENT_AA_BURST: {
        const SDetonationRecord* r = (const SDetonationRecord*)data;
        w.I32(r->nAmmoType);
        w.F64(r->dLongitude);
        w.F64(r->dLatitude);
        w.F64(r->dHeight);
        w.I32(r->nPacked);
        break;
    }
    case EVENT_HIT: {
        const SHitRecord* r = (const SHitRecord*)data;
        w.I32(r->nAmmoType);
        w.F64(r->dLongitude);
        w.F64(r->dLatitude);
        w.F64(r->dHeight);
        w.I32(r->nPacked);
        w.I32(r->nBaseId);
        w.F32(r->fDamage);
        w.U16((uint16_t)r->nBuilding);
        break;
    }
    case EVENT_STARSHELL: {
        const SStarshellRecord* r = (const SStarshellRecord*)data;
        w.U32(r->uWord);
        w.F64(r->dLongitude);
        w.F64(r->dLatitude);
        w.F64(r->dHeight);
        break;
    }
    default:
        return -1;
    }
    return w.Result();
}

// Fills the caller's storage and returns the address of the record in it, or 0 when the record is
// refused. The storage must outlive the use of the result, and it may already have been written to
// when 0 comes back.
intptr_t SUnit::UnpackEventRecord(uint32_t event, const uint8_t* in, int size, SUnitEventRecord* storage)
{
    if (!in || size < 0 || !storage)
        return 0;
    WireIn r(in, size);
    intptr_t result = 0;
    switch (event) {
    case EVENT_PROJECTILE_HIT:
    case EVENT_UNIT_AMMO_EXPLOSION: {
        SDamageReport& d = storage->damage;
        // Starting from a fresh record clears whatever an earlier event left in the storage.
        d = SDamageReport();
        // A source that has left the world is a blow from nobody.
        d.pSource = UnitById(r.I32());
        d.nAmmoType = r.I32();
        d.vPosition = r.Vec();
        d.fDamage = r.F32();
        d.uDamage = r.U16();
        d.uPenetration = r.U16();
        d.nAmmoKey = r.I32();
        result = (intptr_t)&d;
        break;
    }
    case EVENT_UNIT_COLLISION: {
        SUnitCollisionRecord& c = storage->collision;
        c = SUnitCollisionRecord();
        c.pUnit = UnitById(r.I32());
        c.vPosition = r.Vec();
        c.uDamage = r.U16();
        // Unlike a damage source, the other party of a collision must exist here; an unknown id
        // refuses the record.
        result = c.pUnit ? (intptr_t)&c : 0;
        break;
    }
    case EVENT_BASE_COLLISION: {
        SStructureCollisionRecord& c = storage->structure;
        c = SStructureCollisionRecord();
        c.nBaseId = r.I32();
        c.nDock = (int16_t)r.U16();
        c.vPosition = r.Vec();
        c.uDamage = r.U16();
        result = (intptr_t)&c;
        break;
    }
    case EVENT_WEAPON_LAUNCHED: {
        SLaunchRecord& l = storage->launch;
        l = SLaunchRecord();
        SSystem* s = FindSystem(r.U16());
        // The number comes from a peer and may name a system of another kind, so the category is
        // checked before the downcast. A number that finds no weapon refuses the launch below.
        l.pWeapon = (s && s->GetCategory() == SYSTEM_CAT_WEAPON) ? static_cast<SWeapon*>(s) : nullptr;
        l.uTube = r.Byte();
        l.nAmmoType = r.I32();
        l.nAmmoKey = r.I32();
        l.dLongitude = r.F64();
        l.dLatitude = r.F64();
        l.dHeight = r.F64();
        for (float& v : l.aValues)
            v = r.F32();
        for (uint32_t& v : l.aWords)
            v = r.U32();
        result = l.pWeapon ? (intptr_t)&l : 0;
        break;
    }
    case EVENT_CONTACT_REPORT: {
        SRadioContactReport& c = storage->contact;
        c = SRadioContactReport();
        c.uFlags = r.U32();
        c.fStrength = r.F32();
        c.fRangeError = r.F32();
        c.fBearingError = r.F32();
        c.dLongitude = r.F64();
        c.dLatitude = r.F64();
        c.dHeight = r.F64();
        c.pUnit = UnitById(r.I32());
        // A report about a unit that this world does not know is refused.
        result = c.pUnit ? (intptr_t)&c : 0;
        break;
    }
    case EVENT_DETONATION:
    case EVENT_AA_BURST: {
        SDetonationRecord& d = storage->detonation;
        d = SDetonationRecord();
        d.nAmmoType = r.I32();
        d.dLongitude = r.F64();
        d.dLatitude = r.F64();
        d.dHeight = r.F64();
        d.nPacked = r.I32();
        result = (intptr_t)&d;
        break;
    }
    case EVENT_HIT: {
        SHitRecord& h = storage->hit;
        h = SHitRecord();
        h.nAmmoType = r.I32();
        h.dLongitude = r.F64();
        h.dLatitude = r.F64();
        h.dHeight = r.F64();
        h.nPacked = r.I32();
        h.nBaseId = r.I32();
        h.fDamage = r.F32();
        h.nBuilding = (int16_t)r.U16();
        result = (intptr_t)&h;
        break;
    }
    case EVENT_STARSHELL: {
        SStarshellRecord& s = storage->starshell;
        s = SStarshellRecord();
        s.uWord = r.U32();
        s.dLongitude = r.F64();
        s.dLatitude = r.F64();
        s.dHeight = r.F64();
        result = (intptr_t)&s;
        break;
    }
    default:
        return 0;
    }
    // The size must match exactly. A damage record takes 4+4+12+4+2+2+4 = 32 bytes, so 31 or 33
    // bytes are refused even if the fields that were read look sensible.
    return r.Whole() ? result : 0;
}
