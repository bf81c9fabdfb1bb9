// The war layer's ammunition store: its life, its place in the hull, its
// magazine rings and its block. The ammunition files are read in
// WWIISAmmoStoreFiles.cpp, the loading queue lives in WWIISAmmoStoreQueue.cpp.

#include "wwii/WWIISAmmoStore.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cstring>

namespace {

// The first group (in order) of the table that holds the projectile type, or null.
const int32_t* FindGroup(const WWIISAmmoStore::EquivalenceTable& table, uint32_t projectileType)
{
    if (projectileType == 0)
        return nullptr;
    for (const auto& group : table)
        for (int32_t member : group)
            if (member == (int32_t)projectileType)
                return group;
    return nullptr;
}

} // namespace

WWIISAmmoStore::WWIISAmmoStore() = default;

WWIISAmmoStore::WWIISAmmoStore(uint32_t type, SUnit* unit)
    : SAmmoStore(type, unit)
{
}

WWIISAmmoStore::WWIISAmmoStore(const WWIISAmmoStore& source, SUnit* unit)
    : SAmmoStore(source, unit)
{
    // The queue names the source unit's tubes; the copy starts with none.
}

WWIISAmmoStore::~WWIISAmmoStore() = default;

void WWIISAmmoStore::SetNameAndBounds(const char* name, SWeapon* weapon)
{
    SObject* sub = GetSubObject();
    if (!sub)
        return;
    std::memset(sub->m_szName, 0, sizeof sub->m_szName);
    if (name)
        std::strncpy(sub->m_szName, name, sizeof sub->m_szName - 1);
    const SObject* from = weapon ? weapon->GetSubObject() : nullptr;
    if (from) {
        const float* b = from->GetBounds();
        sub->SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        sub->SetLocalPosition(from->GetLocalPosition());
    } else {
        sub->SetBoundingBox(-1.5f, -1.5f, -1.5f, 1.5f, 1.5f, 1.5f);
    }
}

void WWIISAmmoStore::LinkMagazineRing(int newCell)
{
    if (!m_pEquivalents || newCell < 0 || newCell >= m_nNumAmmoStoreCells)
        return;
    const int32_t* group = FindGroup(*m_pEquivalents, m_aAmmoStoreCells[newCell].GetProtoType());
    if (!group)
        return;
    SAmmoStoreCell* first = nullptr;
    SAmmoStoreCell* last = nullptr;
    for (int i = 0; i < m_nNumAmmoStoreCells; ++i) {
        SAmmoStoreCell& c = m_aAmmoStoreCells[i];
        const uint32_t type = c.GetProtoType();
        bool member = false;
        for (int k = 0; k < EQUIVALENT_MEMBERS && !member; ++k)
            member = type != 0 && group[k] == (int32_t)type;
        if (!member)
            continue;
        if (!first)
            first = &c;
        else
            last->m_pLink = &c;
        last = &c;
    }
    if (!first)
        return;
    last->m_pLink = first;
    last->SetCount(m_aAmmoStoreCells[newCell].m_nCount);
}

// ---- State block ------------------------------------------------------------------------

int WWIISAmmoStore::Store(PFile* file)
{
    int n = SAmmoStore::Store(file);
    n += m_LoadQueue.Store(file);
    return WriteStateSize(file, n);
}

int WWIISAmmoStore::Load(PFile* file)
{
    // The engine store takes its cells as soon as it accepts them: keep
    // them, to put back should the rest of the block be refused.
    SAmmoStoreCell cells[MAX_AMMO_STORE_CELLS];
    std::copy(m_aAmmoStoreCells, m_aAmmoStoreCells + MAX_AMMO_STORE_CELLS, cells);
    const int32_t cellCount = m_nNumAmmoStoreCells;
    const WWIISTorpedoLoadQueue queue = m_LoadQueue;
    int n = 0;
    const char* failed = nullptr;
    {
        UStateReadScope scope(file);
        n = SAmmoStore::Load(file);
        if (!scope.Failed())
            n += m_LoadQueue.Load(file, m_pUnit ? (uint32_t)m_pUnit->m_uSystemCnt : 0u);
        if (!scope.Failed())
            n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Ammunition store block refused: %s\n", scope.GetError());
            failed = "damaged ammunition store block";
        }
    }
    if (failed) {
        std::copy(cells, cells + MAX_AMMO_STORE_CELLS, m_aAmmoStoreCells);
        m_nNumAmmoStoreCells = cellCount;
        m_LoadQueue = queue;
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    return n;
}
