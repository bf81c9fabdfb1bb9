// Event records from a peer in a network game: the first byte picks the
// event, the rest is the record for one of our units. The decoder must read
// nothing past the bytes, answer a record only when the bytes are exactly
// one record, and name only units and weapons that are there; what it
// answers packs again to as many bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/FuzzWorld.h"
#include "systems/SWeapon2.h"

namespace {

const uint32_t c_aEvents[] = { EVENT_PROJECTILE_HIT, EVENT_UNIT_AMMO_EXPLOSION, EVENT_UNIT_COLLISION,
    EVENT_BASE_COLLISION, EVENT_WEAPON_LAUNCHED, EVENT_CONTACT_REPORT, EVENT_DETONATION, EVENT_AA_BURST,
    EVENT_HIT, EVENT_STARSHELL, EVENT_UNIT_SUNK };

// The unit the records are for carries a gun mount (system 1) that a
// launch record may name.
struct Armed
{
    explicit Armed(SUnit* unit)
    {
        SWeapon2* w = new SWeapon2(32, unit);
        w->m_nNumGuns = 2;
        unit->AddSystem(w);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("uniteventrecord");
    static Armed armed(g_pWorld->GetUnit(0));
    if (size < 1)
        return 0;
    const uint32_t event = c_aEvents[data[0] % (sizeof(c_aEvents) / sizeof(c_aEvents[0]))];
    SUnit* unit = g_pWorld->GetUnit(0);
    // The record is copied to a buffer of its own size, so that a read past
    // it is seen.
    std::vector<uint8_t> record(data + 1, data + size);
    SUnitEventRecord storage;
    const intptr_t read = unit->UnpackEventRecord(event, record.data(), (int)record.size(), &storage);
    if (!read)
        return 0;
    FuzzCheck(event != EVENT_UNIT_SUNK);
    uint8_t out[256];
    const int packed = SUnit::PackEventRecord(event, read, out, (int)sizeof(out));
    FuzzCheck(packed == (int)record.size());
    // What it names is there.
    if (event == EVENT_WEAPON_LAUNCHED)
        FuzzCheck(storage.launch.pWeapon && storage.launch.pWeapon->GetUnit() == unit);
    if (event == EVENT_UNIT_COLLISION)
        FuzzCheck(g_pWorld->FindUnit(storage.collision.pUnit->GetID()) == storage.collision.pUnit);
    if (event == EVENT_CONTACT_REPORT)
        FuzzCheck(g_pWorld->FindUnit(storage.contact.pUnit->GetID()) == storage.contact.pUnit);
    return 0;
}
