#pragma once

// The war layer's magazines: a unit's store of ammunition filled from its
// definition file and the ammunition files (.ADF) of the Systems folder,
// with the queue in which the boat's torpedo tubes wait to be loaded.

#include "systems/SAmmoStore.h"

#include <cstdint>

class PFile;
class SProjectile;
class SUnit;
class SWeapon;
class UProfile;

// The tubes of one ammunition store that wait to be loaded or unloaded, in
// the order the orders came: the loading crew serves one tube at a time.
// Six places; an entry names a torpedo weapon of the unit by its system
// number (0 marks a free place) and one of its tubes.
class WWIISTorpedoLoadQueue
{
public:
    static constexpr int MAX_ENTRIES = 6;
    struct Entry
    {
        uint16_t m_uSystem = 0;
        uint16_t m_uTube = 0;
        int16_t m_nNext = -1;
    };

    // Queues the tube at the tail; true when it is queued (it may already
    // have been), false when all six places are taken.
    bool Add(uint16_t system, uint16_t tube);
    // Takes the tube out of the queue; false when it was not queued.
    bool Remove(uint16_t system, uint16_t tube);
    // Serving order: GetHead gives the first cursor, GetNext the entry at the
    // cursor and the cursor of the next one; false once the cursor names no
    // place (past the tail, or an empty queue).
    void GetHead(int* cursor) const { *cursor = m_nHead; }
    bool GetNext(int* cursor, uint16_t* system, uint16_t* tube) const;
    // Entries waiting.
    int Count() const;
    bool IsEmpty() const { return m_nHead < 0; }
    void Clear() { *this = WWIISTorpedoLoadQueue(); }

    // The block: the entry count and the head (16-bit each), each entry in
    // serving order (system, tube, next; 6 bytes), and the size word
    // (8 + 6 per entry). Load refuses, through the read scope and a result
    // of -1 with the queue unchanged, more than six entries, places outside
    // the table, a chain that loops or is not as long as the count, and
    // entries that name no system of the unit (of unitSystems, when known).
    int Load(PFile* file, uint32_t unitSystems);
    int Store(PFile* file) const;

    int16_t m_nHead = -1;
    Entry m_aEntries[MAX_ENTRIES];
};

// A unit's ammunition store (system 44): up to sixteen cells, each holding
// loads of one kind of ammunition. The kinds are prototypes the world keeps,
// made once from their ammunition files and found again by projectile id;
// shell kinds the unit counts as equivalent share one count through a
// magazine ring. The store also holds the unit's torpedo loading queue.
class WWIISAmmoStore : public SAmmoStore
{
public:
    // Rounds a gun store holds of a shell kind when its definition gives no
    // count (or 1): in effect, as many as it fires.
    static constexpr int32_t BULLET_LOADS = 1000;
    // Groups of shell kinds that share one stowage (a unit file's
    // AMMO_EQUIVALENTS): five groups of up to five shell projectile types,
    // 0 for an empty place. Each unit being built has its own table.
    static constexpr int EQUIVALENT_GROUPS = 5;
    static constexpr int EQUIVALENT_MEMBERS = 5;
    using EquivalenceTable = int32_t[EQUIVALENT_GROUPS][EQUIVALENT_MEMBERS];

    WWIISAmmoStore();
    WWIISAmmoStore(uint32_t type, SUnit* unit);
    // A copy for a cloned unit: the same cells, rings linked among its own
    // cells, and an empty loading queue.
    WWIISAmmoStore(const WWIISAmmoStore& source, SUnit* unit);
    ~WWIISAmmoStore() override;

    // The store's block: the engine store's block, the queue's block and a
    // size word. A refused block (-1, reason in the read scope) leaves the
    // cells and the queue as they were.
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Names the store's sub-object (31 characters) and sizes it: a box of
    // 1.5 m each way, or the weapon's own box when it belongs to a weapon.
    virtual void SetNameAndBounds(const char* name, SWeapon* weapon);
    // Fills the store from an AMMOSTORE section of the unit file: entries
    // AmmoType1 to AmmoType16 with their MagazineCount and MagazineSize.
    virtual bool ReadMagazines(UProfile* unitProfile, const char* section);
    // Fills the store that serves one weapon: its WEAPON section of the unit
    // file, with the WEAPON section of the weapon's system file standing in
    // for the types and counts it does not give. Each kind also goes on the
    // weapon's ammunition list.
    virtual bool ReadWeaponMagazines(
        UProfile* unitProfile, const char* section, UProfile* systemProfile, SWeapon* weapon);

    // The prototype an ammunition file describes, by its category; the
    // prototype the world already has of the same id when there is one.
    // Null (logged) when the file does not describe one.
    SProjectile* ReadTorpedoAmmo(UProfile* ammo);
    SProjectile* ReadShellAmmo(UProfile* ammo);
    SProjectile* ReadDepthChargeAmmo(UProfile* ammo);
    SProjectile* ReadBombAmmo(UProfile* ammo);

    // The unit the store is being filled for (its side goes to the torpedo
    // bodies made for it) and that unit's equivalence table (none: no rings).
    // The unit reader hands them before reading the sections.
    void SetOwner(SUnit* unit, const EquivalenceTable* table)
    {
        m_pOwner = unit;
        m_pEquivalents = table;
    }

    WWIISTorpedoLoadQueue& GetLoadQueue() { return m_LoadQueue; }
    const WWIISTorpedoLoadQueue& GetLoadQueue() const { return m_LoadQueue; }

    WWIISTorpedoLoadQueue m_LoadQueue;

private:
    // One AmmoType entry: opens its file, makes or finds the prototype, adds
    // the cell and links it into its ring. The prototype (null for none).
    SProjectile* ReadEntry(UProfile* unitProfile, const char* section, UProfile* systemProfile, int n);
    // Links the newest cell with the cells of its equivalence group.
    void LinkMagazineRing(int newCell);

    SUnit* m_pOwner = nullptr;
    const EquivalenceTable* m_pEquivalents = nullptr;
};
