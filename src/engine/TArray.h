#pragma once

#include <cstdint>
#include <new>

#include "engine/PLog.h"

// The engine's growable array. Storage is allocated as whole elements: those
// with constructors are constructed, plain records are cleared to zero (value
// initialisation), and a growth copies the elements over by assignment. The
// caller adds elements by reserving room, storing them at the index Reserve
// returns and raising m_nCount itself.
template <class T> class TArray
{
public:
    TArray(int capacity, int growStep)
        : m_nElemSize(static_cast<int32_t>(sizeof(T)))
        , m_nCapacity(capacity > 0 ? capacity : 0)
        , m_nCount(0)
        , m_nGrowStep(growStep > 0 ? growStep : 1)
    {
        m_aElems = new (std::nothrow) T[static_cast<size_t>(m_nCapacity)]();
        if (!m_aElems)
            KV_FATALF("(m_aElems==NULL)");
    }

    ~TArray() { delete[] m_aElems; }

    // Elements are owned; copies go element by element through Reserve.
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;

    // Makes room for n more elements and returns the index of the first of
    // them (the count). A growth takes the grow step when n fits in it, else n.
    int Reserve(int n)
    {
        if (n < 0)
            n = 0;
        if (static_cast<int64_t>(m_nCount) + n <= m_nCapacity)
            return m_nCount;
        int64_t newCapacity = static_cast<int64_t>(m_nCount) + (n <= m_nGrowStep ? m_nGrowStep : n);
        T* aNew = nullptr;
        if (newCapacity <= INT32_MAX)
            aNew = new (std::nothrow) T[static_cast<size_t>(newCapacity)]();
        if (!aNew)
            KV_FATALF("(aNew==NULL)");
        for (int32_t i = 0; i < m_nCount; ++i)
            aNew[i] = m_aElems[i];
        delete[] m_aElems;
        m_aElems = aNew;
        m_nCapacity = static_cast<int32_t>(newCapacity);
        return m_nCount;
    }

    // Removes element index and closes the gap; the freed last element is
    // reset to a fresh one. An index outside the elements in use does nothing.
    void Remove(int index)
    {
        if (index < 0 || index >= m_nCount)
            return;
        for (int32_t i = index; i + 1 < m_nCount; ++i)
            m_aElems[i] = m_aElems[i + 1];
        --m_nCount;
        m_aElems[m_nCount] = T();
    }

    T& operator[](int i) { return m_aElems[i]; }
    const T& operator[](int i) const { return m_aElems[i]; }
    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }

    T* m_aElems = nullptr;
    int32_t m_nElemSize;
    int32_t m_nCapacity;
    int32_t m_nCount;
    int32_t m_nGrowStep;
};
