// The torpedo loading queue: the tubes waiting for the loading crew, one
// after another.

#include "wwii/WWIISAmmoStore.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"

// Keeps the waiting tubes as a linked list threaded by index through a fixed array: m_nHead names
// the first slot and a negative index ends the chain. System number 0 marks a free slot, so it
// cannot name a waiting tube. Add appends at the end, and also returns true for a tube already
// waiting; Remove unlinks a slot and frees it. Store writes the entries in chain order, and Load
// puts them back into the same slots.
bool WWIISTorpedoLoadQueue::Add(uint16_t system, uint16_t tube)
{
    int tail = -1;
    for (int i = m_nHead, steps = 0; i >= 0 && steps < MAX_ENTRIES; i = m_aEntries[i].m_nNext, ++steps) {
        if (m_aEntries[i].m_uSystem == system && m_aEntries[i].m_uTube == tube)
            return true;
        tail = i;
    }
    // Slots are reused in any order, and only the links give the sequence: with slots 0, 1 and 2
    // in line and 1 removed, the next tube takes slot 1 and the chain runs 0, 2, 1.
    int free = -1;
    for (int i = 0; i < MAX_ENTRIES && free < 0; ++i)
        if (m_aEntries[i].m_uSystem == 0)
            free = i;
    if (free < 0)
        return false;
    m_aEntries[free].m_uSystem = system;
    m_aEntries[free].m_uTube = tube;
    m_aEntries[free].m_nNext = -1;
    if (tail < 0)
        m_nHead = (int16_t)free;
    else
        m_aEntries[tail].m_nNext = (int16_t)free;
    return true;
}

bool WWIISTorpedoLoadQueue::Remove(uint16_t system, uint16_t tube)
{
    int previous = -1;
    for (int i = m_nHead, steps = 0; i >= 0 && steps < MAX_ENTRIES; i = m_aEntries[i].m_nNext, ++steps) {
        Entry& e = m_aEntries[i];
        if (e.m_uSystem != system || e.m_uTube != tube) {
            previous = i;
            continue;
        }
        if (previous < 0)
            m_nHead = e.m_nNext;
        else
            m_aEntries[previous].m_nNext = e.m_nNext;
        // Clearing frees the slot and wipes its link, so it must follow the relinking above.
        e = Entry();
        return true;
    }
    return false;
}

// The cursor is a slot index, not a position in line. It has already moved on at return, so the
// entry just returned may be removed without losing the place.
bool WWIISTorpedoLoadQueue::GetNext(int* cursor, uint16_t* system, uint16_t* tube) const
{
    if (*cursor < 0 || *cursor >= MAX_ENTRIES)
        return false;
    const Entry& e = m_aEntries[*cursor];
    *system = e.m_uSystem;
    *tube = e.m_uTube;
    *cursor = e.m_nNext;
    return true;
}

int WWIISTorpedoLoadQueue::Count() const
{
    int n = 0;
    for (int i = m_nHead; i >= 0 && n < MAX_ENTRIES; i = m_aEntries[i].m_nNext)
        ++n;
    return n;
}

// ---- State block ------------------------------------------------------------------------

int WWIISTorpedoLoadQueue::Store(PFile* file) const
{
    const int16_t count = (int16_t)Count();
    int n = WriteBigEndian16(file, &count);
    n += WriteBigEndian16(file, &m_nHead);
    int i = m_nHead;
    // Counting the steps keeps the loop from reading a slot through the -1 that ends the chain.
    for (int k = 0; k < count; ++k, i = m_aEntries[i].m_nNext) {
        const Entry& e = m_aEntries[i];
        n += WriteBigEndian16(file, &e.m_uSystem);
        n += WriteBigEndian16(file, &e.m_uTube);
        n += WriteBigEndian16(file, &e.m_nNext);
    }
    return WriteStateSize(file, n);
}

int WWIISTorpedoLoadQueue::Load(PFile* file, uint32_t unitSystems)
{
    // The block is read into a separate queue, so a refused one leaves this queue as it was.
    WWIISTorpedoLoadQueue read;
    int n = 0;
    const char* failed = nullptr;
    {
        UStateReadScope scope(file);
        int16_t count = 0;
        n += ReadBigEndian16(file, &count);
        n += ReadBigEndian16(file, &read.m_nHead);
        if (!scope.Failed() && (count < 0 || count > MAX_ENTRIES))
            STATE_READ_FAULT(file, "more tubes in the loading queue than it holds");
        else if (!scope.Failed() && (read.m_nHead < -1 || read.m_nHead >= MAX_ENTRIES))
            STATE_READ_FAULT(file, "loading queue head outside the queue");
        else if (!scope.Failed() && (count == 0) != (read.m_nHead < 0))
            STATE_READ_FAULT(file, "loading queue head that does not match its count");
        // Each entry goes to the place its predecessor names, the first to
        // the head's place; the last one ends the chain.
        int at = read.m_nHead;
        for (int k = 0; k < count && !scope.Failed(); ++k) {
            Entry e;
            n += ReadBigEndian16(file, &e.m_uSystem);
            n += ReadBigEndian16(file, &e.m_uTube);
            n += ReadBigEndian16(file, &e.m_nNext);
            if (scope.Failed())
                break;
            // With a count of 2 and head 3, the first entry goes to slot 3 and must name a valid
            // next slot, say 0; the second goes to slot 0 and must end with -1.
            const bool last = k == count - 1;
            // System 0 has to be refused first: the loop test below takes a nonzero system as the
            // sign of a slot already filled. A unitSystems of 0 turns the upper limit off.
            if (e.m_uSystem == 0 || (unitSystems && e.m_uSystem > unitSystems))
                STATE_READ_FAULT(file, "loading queue entry naming no system of the unit");
            else if (read.m_aEntries[at].m_uSystem != 0)
                STATE_READ_FAULT(file, "loading queue that loops");
            else if (last ? e.m_nNext != -1 : (e.m_nNext < 0 || e.m_nNext >= MAX_ENTRIES))
                STATE_READ_FAULT(file, "loading queue chain not as long as its count");
            else {
                read.m_aEntries[at] = e;
                at = e.m_nNext;
            }
        }
        if (!scope.Failed())
            n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Torpedo loading queue block refused: %s\n", scope.GetError());
            failed = "damaged torpedo loading queue block";
        }
    }
    if (failed) {
        // The scope above has ended, so one found here belongs to a caller, which must learn of
        // the failure too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    *this = read;
    return n;
}
