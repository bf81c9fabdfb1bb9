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
        aRefCnts[i] = -1;
        aRefPtrs[i] = nullptr;
    }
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
    for (int32_t i = 0; i < m_nCount; ++i) {
        if (aRefPtrs[i] == object) {
            ++aRefCnts[i];
            return i;
        }
    }
    if (m_nCount < m_nCapacity) {
        int32_t i = m_nCount++;
        aRefPtrs[i] = object;
        aRefCnts[i] = 1;
        return i;
    }
    for (int32_t i = 0; i < m_nCount; ++i) {
        if (!aRefPtrs[i]) {
            aRefPtrs[i] = object;
            aRefCnts[i] = 1;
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
