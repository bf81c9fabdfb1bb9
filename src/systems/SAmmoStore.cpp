/*
 * Keeps a unit's ammunition as a fixed array of cells, each holding a prototype, a magazine size
 * and a magazine count. Cells may be linked into rings, and a change of count through SetCount,
 * Increment or Decrement also reaches the linked cells. Links are pointers into the store's own
 * array, so copying, saving and loading turn them into indices and back. Detonate turns the stock
 * into one explosion reported to the unit. Load gathers and checks a block in local arrays before
 * it changes any cell.
 */
#include "systems/SAmmoStore.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <climits>
#include <cstring>

// ---- Magazine rings ---------------------------------------------------------------------

// Walks the rest of a cell's ring (stopping at a link to none or back to the
// cell). A ring holds at most every cell of the store.
template <typename F> static void ForRestOfRing(SAmmoStoreCell* cell, F f)
{
    // The step limit ends the walk even when the links run into a loop that does not contain the
    // starting cell. The callback may change counts but must leave links alone, since the next
    // link is read after it returns.
    int steps = 0;
    for (SAmmoStoreCell* c = cell->m_pLink; c && c != cell && steps < MAX_AMMO_STORE_CELLS;
         c = c->m_pLink, ++steps)
        f(c);
}

// Linked cells can be raised this way but not lowered. In a ring whose cells all hold 3,
// SetCount(5) gives 5 everywhere, while SetCount(0) meets the 3 of the next cell, takes it over
// and leaves all at 3. A cell without a link simply takes n.
void SAmmoStoreCell::SetCount(int32_t n)
{
    m_nCount = n;
    int32_t v = n;
    ForRestOfRing(this, [&](SAmmoStoreCell* c) {
        if (c->m_nCount <= v)
            c->m_nCount = v;
        else
            v = c->m_nCount;
    });
    m_nCount = v;
}

// There is no floor at zero, so the caller must know that a magazine is left; FindCell without
// includeEmpty returns only cells with stock.
void SAmmoStoreCell::Decrement()
{
    ForRestOfRing(this, [](SAmmoStoreCell* c) { --c->m_nCount; });
    --m_nCount;
}

void SAmmoStoreCell::Increment()
{
    ForRestOfRing(this, [](SAmmoStoreCell* c) { ++c->m_nCount; });
    ++m_nCount;
}

int32_t SAmmoStoreCell::GetProtoId() const
{
    // A cell without a prototype answers -1, and Store writes that value as its id.
    return m_pAmmoProto ? (int32_t)m_pAmmoProto->GetKey() : -1;
}

uint32_t SAmmoStoreCell::GetProtoType() const
{
    return m_pAmmoProto ? m_pAmmoProto->GetType() : 0;
}

// ---- The store --------------------------------------------------------------------------

SAmmoStore::SAmmoStore()
{
    m_uCategory = SYSTEM_CAT_AMMO;
}

SAmmoStore::SAmmoStore(uint32_t type, SUnit* unit)
    : SSystem(SYSTEM_CAT_AMMO, type, unit)
{
}

SAmmoStore::SAmmoStore(const SAmmoStore& source, SUnit* unit)
    : SSystem(source, unit)
    , m_nNumAmmoStoreCells(source.m_nNumAmmoStoreCells)
{
    // Goes over all cells, not just those in use, so every link is carried over. Counts are
    // assigned directly, because SetCount would walk a ring that is only partly built. The
    // prototype is shared with the source, not duplicated.
    for (int i = 0; i < MAX_AMMO_STORE_CELLS; ++i) {
        const SAmmoStoreCell& from = source.m_aAmmoStoreCells[i];
        SAmmoStoreCell& to = m_aAmmoStoreCells[i];
        to.m_nMagazineSize = from.m_nMagazineSize;
        to.m_nCount = from.m_nCount;
        to.m_pAmmoProto = from.m_pAmmoProto;
        // A link to the source's cell j becomes a link to the copy's cell j.
        if (from.m_pLink)
            to.m_pLink = &m_aAmmoStoreCells[from.m_pLink - source.m_aAmmoStoreCells];
    }
}

SAmmoStore::~SAmmoStore() = default;

void SAmmoStore::AddCell(SProjectile* prototype, int32_t magazineSize, int32_t magazineCount)
{
    if (m_nNumAmmoStoreCells >= MAX_AMMO_STORE_CELLS) {
        FatalError(
            -1, "m_nNumAmmoStoreCells >= MAX_AMMO_STORE_CELLS", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    SAmmoStoreCell& c = m_aAmmoStoreCells[m_nNumAmmoStoreCells];
    c.m_pAmmoProto = prototype;
    c.m_nMagazineSize = magazineSize;
    // Goes through SetCount, so links the cell already has are honoured; AddCell itself makes
    // none.
    c.SetCount(magazineCount);
    ++m_nNumAmmoStoreCells;
}

// The first match in index order wins. The result points into the store's array, so Clear or Load
// can change what it refers to.
SAmmoStoreCell* SAmmoStore::FindCell(int32_t id, bool includeEmpty)
{
    for (int i = 0; i < m_nNumAmmoStoreCells; ++i) {
        SAmmoStoreCell& c = m_aAmmoStoreCells[i];
        if (c.GetProtoId() == id && (includeEmpty || c.m_nCount > 0))
            return &c;
    }
    return nullptr;
}

// Unlike FindCell by default, this also answers for a cell whose stock has run out.
SProjectile* SAmmoStore::FindProtoById(int32_t id) const
{
    for (int i = 0; i < m_nNumAmmoStoreCells; ++i)
        if (m_aAmmoStoreCells[i].GetProtoId() == id)
            return m_aAmmoStoreCells[i].m_pAmmoProto;
    return nullptr;
}

// Type 0 counts every kind. Twenty magazines of 6 rounds add 120. Each cell adds its own count,
// linked or not. The sum is kept in 64 bits and capped, so a huge stock cannot wrap to a negative
// number.
int SAmmoStore::CountRounds(uint32_t type) const
{
    int64_t rounds = 0;
    for (int i = 0; i < m_nNumAmmoStoreCells; ++i) {
        const SAmmoStoreCell& c = m_aAmmoStoreCells[i];
        if (c.m_nCount > 0 && c.m_pAmmoProto && (type == 0 || c.GetProtoType() == type))
            rounds += (int64_t)c.m_nMagazineSize * c.m_nCount;
    }
    return (int)std::min<int64_t>(rounds, INT_MAX);
}

void SAmmoStore::Clear()
{
    // Resets the unused cells as well, so no old link remains anywhere in the array.
    for (SAmmoStoreCell& c : m_aAmmoStoreCells)
        c = SAmmoStoreCell();
    m_nNumAmmoStoreCells = 0;
}

// ---- Placing in the hull ----------------------------------------------------------------

namespace {

// The position and box of a data node of the unit's model; false when the
// unit has no model or the model no such node.
bool FindModelBounds(SUnit* unit, const char* name, RVector3* position, float box[6])
{
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    RObject* render = body ? body->GetRenderObject() : nullptr;
    RNode* model = render ? render->m_spModel.Get() : nullptr;
    RNode* node = model && name ? model->FindDataNode(name) : nullptr;
    // Position and box stay untouched here, which lets the caller fill in defaults beforehand.
    if (!node)
        return false;
    *position = node->m_vPosition;
    const RBoundingBox& b = node->m_boundingBox;
    const float found[6] = { b.m_rXMin, b.m_rYMin, b.m_rZMin, b.m_rXMax, b.m_rYMax, b.m_rZMax };
    std::copy(found, found + 6, box);
    return true;
}

} // namespace

// The box comes from up to three sources, later ones winning: the fixed default, the body's bounds
// for x and z only, then the whole box of the model's node. The result tells whether that node was
// found, not whether a subobject was placed.
bool SAmmoStore::PlaceInHull(const char* name, SObject* body)
{
    float box[6] = { -3.0f, -3.0f, -3.0f, 1.5f, 1.5f, 1.5f };
    if (body) {
        const float* b = body->GetBounds();
        box[0] = b[0];
        box[3] = b[3];
        box[2] = b[2];
        box[5] = b[5];
    }
    RVector3 position;
    // A model without the node keeps the box above, and is not worth a log line.
    const bool found = FindModelBounds(m_pUnit, "data_ammo_bound", &position, box);
    if (!m_pSubObject)
        return found;
    // Clearing the whole name first and copying at most one byte less than its size keeps it
    // terminated, even when the given name is too long.
    std::memset(m_pSubObject->m_szName, 0, sizeof m_pSubObject->m_szName);
    if (name)
        std::strncpy(m_pSubObject->m_szName, name, sizeof m_pSubObject->m_szName - 1);
    m_pSubObject->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    m_pSubObject->SetLocalPosition(position);
    m_pSubObject->SetOrientation(RVector3());
    return found;
}

// ---- Cook-off ---------------------------------------------------------------------------

namespace {

// What the rounds of one cell add to the explosion: shells count at most a
// thousand magazines, the rest by their kind's share of their damage.
float ExplosiveValue(const SAmmoStoreCell& c)
{
    // The prototype must not be null; Detonate skips such cells first. With one round per
    // magazine, 2000 magazines of shells of damage 50 give 1 * 1000 * 50 * 0.01 = 500, and 4
    // missiles of damage 100 give 80. Kinds not named below add nothing.
    const float r = (float)c.m_nMagazineSize;
    const float d = c.m_pAmmoProto->m_fDamagePoints;
    const uint32_t type = c.m_pAmmoProto->GetType();
    if (IsShellType(type))
        return r * (float)std::min(c.m_nCount, 1000) * d * 0.01f;
    const float n = (float)c.m_nCount;
    if (IsMissileType(type))
        return r * n * d * 0.2f;
    if (IsTorpedoType(type) || IsDepthChargeType(type) || IsBombType(type))
        return r * n * d * 0.1f;
    return 0.0f;
}

} // namespace

bool SAmmoStore::Detonate()
{
    // A store at condition zero does not go off again, even if ring cells still show a count.
    if ((m_uFlags & AMMO_STORE_FLAG_INERT) || m_fCondition == 0.0f)
        return false;
    float E = 0.0f;
    for (int i = 0; i < m_nNumAmmoStoreCells; ++i) {
        SAmmoStoreCell& c = m_aAmmoStoreCells[i];
        if (c.m_nCount <= 0 || !c.m_pAmmoProto)
            continue;
        E += ExplosiveValue(c);
        // A cell of a ring keeps the ring's count.
        c.SetCount(0);
    }
    SetCondition(0.0f);
    // The unit hears only of values above 10, yet the result is true for anything above 0: a value
    // of 6 destroys the store without a reported explosion.
    if (E > 10.0f && m_pUnit) {
        SCollisionData record;
        record.pReporter = m_pSubObject;
        record.pOther = m_pUnit->GetPhysicsObject();
        if (m_pSubObject)
            record.vReporterPoint = record.vOtherPoint = m_pSubObject->GetLocalPosition();
        record.fDamage = E;
        m_pUnit->ReportInternalExplosion(&record);
    }
    return E > 0.0f;
}

// ---- State block ------------------------------------------------------------------------

int SAmmoStore::Store(PFile* file)
{
    int n = SSystem::Store(file);
    // The block is the base part, the cell count, then 12 bytes per cell: size and link in 16
    // bits, magazine count and prototype id in 32. Load must read the same order.
    const int cells = std::max(0, std::min(m_nNumAmmoStoreCells, MAX_AMMO_STORE_CELLS));
    n += WriteBigEndian32(file, (uint32_t)cells);
    for (int i = 0; i < cells; ++i) {
        const SAmmoStoreCell& c = m_aAmmoStoreCells[i];
        const int16_t size = (int16_t)c.m_nMagazineSize;
        // An address means nothing in a later run, so the link is saved as a cell index, with -1
        // for none.
        const int16_t link = c.m_pLink ? (int16_t)(c.m_pLink - m_aAmmoStoreCells) : (int16_t)-1;
        n += WriteBigEndian16(file, &size);
        n += WriteBigEndian16(file, &link);
        n += WriteBigEndian32(file, (uint32_t)c.m_nCount);
        n += WriteBigEndian32(file, (uint32_t)c.GetProtoId());
    }
    return WriteStateSize(file, n);
}

namespace {

// Whether every chain of links from a cell either ends or comes back to the
// cell: the ring walks stop only there.
bool RingsClose(const int16_t* links, int cells)
{
    // Example: with links 0 to 1, 1 to 2 and 2 to 1, the walk from 0 never meets 0 or an end, so
    // the step count passes the limit and the set is refused. Every link must be below cells, as
    // it is used as an index.
    for (int i = 0; i < cells; ++i) {
        int at = links[i];
        int steps = 0;
        while (at >= 0 && at != i) {
            if (++steps > cells)
                return false;
            at = links[at];
        }
    }
    return true;
}

} // namespace

// Returns -1 for a refused block, and the store's cells then stay as they were. SSystem::Load has
// already run by that time.
int SAmmoStore::Load(PFile* file)
{
    SAmmoStoreCell cells[MAX_AMMO_STORE_CELLS];
    // The links as they will be: the loaded ones over those the cells have.
    int16_t links[MAX_AMMO_STORE_CELLS];
    for (int i = 0; i < MAX_AMMO_STORE_CELLS; ++i) {
        const SAmmoStoreCell* to = m_aAmmoStoreCells[i].m_pLink;
        links[i] = to ? (int16_t)(to - m_aAmmoStoreCells) : (int16_t)-1;
    }
    uint32_t count = 0;
    int n = 0;
    const char* failed = nullptr;
    {
        UStateReadScope scope(file);
        n = SSystem::Load(file);
        n += ReadBigEndian(file, &count);
        // Checked before the loop, which uses count as the bound for both local arrays.
        if (!scope.Failed() && count > (uint32_t)MAX_AMMO_STORE_CELLS)
            STATE_READ_FAULT(file, "more magazine cells than a store has");
        for (uint32_t i = 0; i < count && !scope.Failed(); ++i) {
            int16_t size = 0, link = -1;
            uint32_t magazines = 0, id = 0;
            n += ReadBigEndian16(file, &size);
            n += ReadBigEndian16(file, &link);
            n += ReadBigEndian(file, &magazines);
            n += ReadBigEndian(file, &id);
            // Values from a failed read must not reach the checks below.
            if (scope.Failed())
                break;
            cells[i].m_nMagazineSize = size;
            cells[i].m_nCount = (int32_t)magazines;
            // A link that names no cell in use leaves the cell's link as it is.
            if (link >= 0 && (uint32_t)link < count)
                links[i] = link;
            if (size < 0 || magazines > (uint32_t)INT32_MAX)
                STATE_READ_FAULT(file, "magazine cell with a negative stock");
            else if (!(cells[i].m_pAmmoProto = g_pWorld ? g_pWorld->FindAmmoProto(id) : nullptr))
                STATE_READ_FAULT(file, "m_aAmmoStoreCells[i].m_pAmmoProto == 0");
        }
        if (!scope.Failed())
            n = STATE_READ_SIZE(file, n);
        // All cells are tested, not just the loaded ones, because those past count keep their
        // links.
        if (!scope.Failed() && !RingsClose(links, MAX_AMMO_STORE_CELLS))
            STATE_READ_FAULT(file, "magazine ring that does not close");
        if (scope.Failed()) {
            LogPrintf("Ammunition store block refused: %s\n", scope.GetError());
            // The detailed error is logged while the scope exists; this literal outlives it and
            // serves the report further down.
            failed = "damaged ammunition store block";
        }
    }
    if (failed) {
        // A whole saved game being read learns of it too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    // Nothing can fail from here on. Indices become pointers into this store's own array, and
    // cells past count are left alone.
    for (uint32_t i = 0; i < count; ++i) {
        SAmmoStoreCell& c = m_aAmmoStoreCells[i];
        c.m_nMagazineSize = cells[i].m_nMagazineSize;
        c.m_nCount = cells[i].m_nCount;
        c.m_pAmmoProto = cells[i].m_pAmmoProto;
        c.m_pLink = links[i] >= 0 ? &m_aAmmoStoreCells[links[i]] : nullptr;
    }
    m_nNumAmmoStoreCells = (int32_t)count;
    return n;
}
