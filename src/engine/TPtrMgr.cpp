/*
 * Counts references to objects in two parallel arrays, with a map from object to slot for quick
 * lookup. AddRef finds or assigns a slot, whose index then serves for further counts and releases.
 * ReleaseIndex frees the slot at the last count but leaves destroying the object to the caller.
 */
#include "engine/TPtrMgr.h"

#include <new>

TPtrMgr* g_pPtrMgr = nullptr;

TPtrMgr::TPtrMgr(int capacity)
    : m_nCapacity(capacity > 0 ? capacity : 0)
{
    aRefCnts = new (std::nothrow) int32_t[static_cast<size_t>(m_nCapacity)];
    if (!aRefCnts)
        KV_FATALF("(aRefCnts==NULL)");
    aRefPtrs = new (std::nothrow) void*[static_cast<size_t>(m_nCapacity)];
    if (!aRefPtrs)
        KV_FATALF("(aRefPtrs==NULL)");
    for (int32_t i = 0; i < m_nCapacity; ++i) {
        // A count of -1 marks a slot never used; a released one holds 0.
        aRefCnts[i] = -1;
        aRefPtrs[i] = nullptr;
    }
    m_slotOf.reserve(static_cast<size_t>(m_nCapacity));
}

TPtrMgr::~TPtrMgr()
{
    delete[] aRefCnts;
    delete[] aRefPtrs;
}

int TPtrMgr::AddRef(void* object)
{
    if (!object)
        return -1;
    auto held = m_slotOf.find(object);
    if (held != m_slotOf.end()) {
        ++aRefCnts[held->second];
        return held->second;
    }
    // m_nCount never goes down, so freed slots are reused only once every slot has been handed
    // out.
    if (m_nCount < m_nCapacity) {
        int32_t i = m_nCount++;
        aRefPtrs[i] = object;
        aRefCnts[i] = 1;
        m_slotOf.emplace(object, i);
        return i;
    }
    for (int32_t i = 0; i < m_nCount; ++i) {
        if (!aRefPtrs[i]) {
            aRefPtrs[i] = object;
            aRefCnts[i] = 1;
            m_slotOf.emplace(object, i);
            return i;
        }
    }
    KV_FATALF("Pointer Mgr Error: Pointer table overflow!\n");
}

void TPtrMgr::AddRefIndex(int index)
{
    KV_ASSERT(index >= 0 && index < m_nCount);
    ++aRefCnts[index];
}

bool TPtrMgr::ReleaseIndex(int index)
{
    KV_ASSERT(index >= 0 && index < m_nCount);
    if (--aRefCnts[index] > 0)
        return false;
    // The pointer is the map's key, so the entry goes before the slot is cleared; a stale entry
    // would give a later object at that address this slot.
    m_slotOf.erase(aRefPtrs[index]);
    aRefPtrs[index] = nullptr;
    return true;
}

int TPtrMgr::GetRefCount(int index) const
{
    if (index < 0 || index >= m_nCapacity)
        return -1;
    return aRefCnts[index];
}

void* TPtrMgr::GetObject(int index) const
{
    if (index < 0 || index >= m_nCapacity)
        return nullptr;
    return aRefPtrs[index];
}
