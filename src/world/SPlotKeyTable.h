#pragma once

// The table a plot finds its contacts in by unit or unit id (the first
// contact of the list filed under each key), and the world its units by id.
// Every sensor report and every friendly unit's report of every plot looks
// its contact up, so the table keeps its entries side by side in one array
// (open addressing, linear probing) rather than one allocation each.

#include <cstddef>
#include <cstdint>
#include <vector>

class SContact;

template <typename Key, typename Value = SContact> class SPlotKeyTable
{
public:
    // What is filed under the key, or null.
    Value* Find(Key key) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.value)
                return nullptr;
            if (s.key == key)
                return s.value;
        }
    }
    // Files the value under the key unless the key has one already.
    void Emplace(Key key, Value* value)
    {
        if (!value)
            return;
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (!s.value) {
                s.key = key;
                s.value = value;
                ++m_count;
                return;
            }
            if (s.key == key)
                return;
        }
    }
    void Erase(Key key)
    {
        if (m_slots.empty())
            return;
        size_t i = Home(key);
        for (;; i = (i + 1) & m_mask) {
            if (!m_slots[i].value)
                return;
            if (m_slots[i].key == key)
                break;
        }
        // The entries after the hole that would no longer be reached move
        // back into it.
        size_t hole = i;
        for (size_t j = (hole + 1) & m_mask; m_slots[j].value; j = (j + 1) & m_mask) {
            const size_t home = Home(m_slots[j].key);
            const bool reachable = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!reachable) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = Slot();
        --m_count;
    }
    void Clear()
    {
        m_slots.clear();
        m_count = 0;
        m_mask = 0;
    }
    size_t Size() const { return m_count; }

private:
    struct Slot
    {
        Key key {};
        Value* value = nullptr;
    };
    size_t Home(Key key) const
    {
        uint64_t x = (uint64_t)(uintptr_t)key * 0x9E3779B97F4A7C15ull;
        return (size_t)(x ^ (x >> 29)) & m_mask;
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot());
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (const Slot& s : old)
            if (s.value)
                Emplace(s.key, s.value);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    size_t m_mask = 0;
};
