#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/PLog.h"
#include "engine/UObjectRegistry.h"

// The pointer table: a fixed table of reference counts behind TPtr. Every
// handle that points to an object holds one count; when the last one lets go
// the object is removed from the object registry and deleted.
class TPtrMgr
{
public:
    explicit TPtrMgr(int capacity);
    ~TPtrMgr();

    TPtrMgr(const TPtrMgr&) = delete;
    TPtrMgr& operator=(const TPtrMgr&) = delete;

    // One more count for the object: its slot when it has one, else the next
    // new slot, else the first free one; -1 for null. A full table is fatal.
    int AddRef(void* object);
    // One more count on a slot a handle already holds.
    void AddRefIndex(int index);
    // One count less on a slot; true when that was the last one, in which case
    // the slot is free again and the caller destroys the object.
    bool ReleaseIndex(int index);

    int GetCapacity() const { return m_nCapacity; }
    int GetCount() const { return m_nCount; }
    int GetRefCount(int index) const;
    void* GetObject(int index) const;

private:
    int32_t m_nCapacity;
    int32_t m_nCount = 0;
    int32_t* aRefCnts = nullptr;
    void** aRefPtrs = nullptr;
    // The slot of every object that holds one, so that a count on an object
    // already held does not search the table.
    std::unordered_map<const void*, int32_t> m_slotOf;
};

// The program's one pointer table, made by the application (PGame::CreatePtrMgr).
extern TPtrMgr* g_pPtrMgr;

// How a handle destroys its object when the last count goes. Types without a
// virtual destructor (or with a destruction of their own) specialise this.
template <class T> struct TPtrTraits
{
    static void Destroy(T* object) { delete object; }
};

// A reference-counted handle {pointer, index into the pointer table}.
template <class T> class TPtr
{
public:
    TPtr() = default;
    TPtr(const TPtr& other)
        : m_pObject(other.m_pObject)
        , m_nIndex(other.m_nIndex)
    {
        if (m_nIndex != -1)
            g_pPtrMgr->AddRefIndex(m_nIndex);
    }
    ~TPtr() { Drop(); }

    TPtr& operator=(const TPtr& other)
    {
        if (other.m_nIndex != m_nIndex) {
            Release();
            m_nIndex = other.m_nIndex;
            if (m_nIndex != -1)
                g_pPtrMgr->AddRefIndex(m_nIndex);
        }
        m_pObject = other.m_pObject;
        return *this;
    }

    TPtr& operator=(T* object)
    {
        int index = -1;
        if (object) {
            KV_ASSERT(g_pPtrMgr != 0);
            index = g_pPtrMgr->AddRef(object);
        }
        if (index != -1 && index == m_nIndex) {
            // The same object again: it keeps one count per handle.
            g_pPtrMgr->ReleaseIndex(index);
        } else {
            Release();
        }
        m_nIndex = index;
        m_pObject = object;
        return *this;
    }

    // Drops this handle's count (destroying the object with the last one) and
    // empties the handle.
    void Release()
    {
        Drop();
        m_pObject = nullptr;
        m_nIndex = -1;
    }

    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    T* Get() const { return m_pObject; }
    int GetIndex() const { return m_nIndex; }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    void Drop()
    {
        if (m_nIndex == -1 || !g_pPtrMgr)
            return;
        if (g_pPtrMgr->ReleaseIndex(m_nIndex)) {
            if (g_pObjectRegistry)
                g_pObjectRegistry->RemoveObject(nullptr, m_pObject, 0);
            TPtrTraits<T>::Destroy(m_pObject);
        }
    }

    T* m_pObject = nullptr;
    int32_t m_nIndex = -1;
};
