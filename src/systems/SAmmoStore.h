#pragma once

#include "systems/SSystem.h"

class PFile;
class SObject;
class SProjectile;

constexpr int MAX_AMMO_STORE_CELLS = 16;

// Store flag bit: the store cannot blow up.
enum : uint32_t {
    AMMO_STORE_FLAG_INERT = 0x800,
};

// One stock of one kind of ammunition in a magazine. Cells may be linked into
// a ring that stands for one stowage holding several kinds: every cell of a
// ring shows the same number of magazines, and a magazine taken from one is
// taken from all.
struct SAmmoStoreCell
{
    // Sets this cell's count; the ring then settles on the highest count
    // among n and its other cells.
    void SetCount(int32_t n);
    // One magazine less, in every cell of the ring.
    void Decrement();
    // One magazine more, in every cell of the ring.
    void Increment();
    int32_t GetNumMagazines() const { return m_nCount; }
    // The prototype's id, -1 without one.
    int32_t GetProtoId() const;
    // The prototype's projectile type, 0 without one.
    uint32_t GetProtoType() const;

    SProjectile* m_pAmmoProto = nullptr;
    // Rounds a gun gets from one magazine of this cell.
    int32_t m_nMagazineSize = 0;
    // Magazines in stock.
    int32_t m_nCount = 0;
    // The next cell of the ring, or none.
    SAmmoStoreCell* m_pLink = nullptr;
};

// A unit's magazine (system type 44, category 6): up to 16 stocks that the
// weapons load from and unload into. When the unit burns, a store may blow up.
class SAmmoStore : public SSystem
{
public:
    SAmmoStore();
    SAmmoStore(uint32_t type, SUnit* unit);
    // A store for another unit with the source's cells, its rings linked
    // among the copy's own cells.
    SAmmoStore(const SAmmoStore& source, SUnit* unit);

    ~SAmmoStore() override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    // Sizes and places the store's sub-object in the hull: from the model's
    // "data_ammo_bound" node when there is one (true), else a box of -3 to
    // 1.5 m on each axis, as wide and long as the body when one is given.
    virtual bool PlaceInHull(const char* name, SObject* body);

    // Fills the next cell; a seventeenth is an internal error.
    void AddCell(SProjectile* prototype, int32_t magazineSize, int32_t magazineCount);
    // The first cell of that id, empty ones only when asked for; null when none.
    SAmmoStoreCell* FindCell(int32_t id, bool includeEmpty);
    // The prototype of the first cell of that id, empty or not; null when none.
    SProjectile* FindProtoById(int32_t id) const;
    // Rounds in stock of a projectile type (0: of every type).
    int CountRounds(uint32_t type) const;
    int GetNumAmmoStoreCells() const { return m_nNumAmmoStoreCells; }
    // No cells in use, every cell zeroed.
    void Clear();
    // The store goes up when its rounds hold enough explosive: true when it
    // blew up (its condition falls to 0 and its cells outside rings empty).
    bool Detonate();

    SAmmoStoreCell m_aAmmoStoreCells[MAX_AMMO_STORE_CELLS];
    int32_t m_nNumAmmoStoreCells = 0;
};
