#pragma once

// The singly linked chains the game keeps through a link member of its own
// objects (a unit's systems, the units and groups aligned on a leader, the
// delayed-entry queues, a group's units and child groups, a plot's contacts,
// the bases, a body's particles): one set of walks for all of them. link is
// the member that points at the next object of the chain.

// Puts item at the end of the chain whose head is *head; item ends the chain.
template <typename T> void ChainAppend(T** head, T* T::*link, T* item)
{
    item->*link = nullptr;
    T** l = head;
    while (*l)
        l = &((*l)->*link);
    *l = item;
}

// Puts item after the last object of the chain that starts at first.
template <typename T> void ChainAppendAfter(T* first, T* T::*link, T* item)
{
    T* t = first;
    while (t->*link)
        t = t->*link;
    t->*link = item;
    item->*link = nullptr;
}

// Takes item out of the chain whose head is *head and clears its link; false
// when item is not in the chain (nothing changes then).
template <typename T> bool ChainUnlink(T** head, T* T::*link, T* item)
{
    T** l = head;
    while (*l && *l != item)
        l = &((*l)->*link);
    if (!*l)
        return false;
    *l = item->*link;
    item->*link = nullptr;
    return true;
}

// Takes item out of the chain that follows first (first itself stays).
template <typename T> void ChainRemoveAfter(T* first, T* T::*link, T* item)
{
    for (T* t = first; t; t = t->*link)
        if (t->*link == item) {
            t->*link = item->*link;
            item->*link = nullptr;
            return;
        }
}
