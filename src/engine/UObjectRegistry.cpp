/*
 * Keeps a fixed table of named objects together with a hash index from folded name, type and scope
 * to table slot. Adding takes a free slot and enters it in the index, lookups by name go through
 * the index alone, and removal clears both. A null object pointer marks a slot as free, so the
 * table and the index have to change together.
 */
#include "engine/UObjectRegistry.h"

#include <cstring>

#include "engine/PLog.h"
#include "engine/PNetwork.h"

UObjectRegistry* g_pObjectRegistry = nullptr;

// Names are kept and compared by their first 31 characters.
static void CopyName(char* out, const char* name)
{
    if (!name)
        name = "";
    size_t n = strnlen(name, OBJ_REGISTRY_NAME_SIZE - 1);
    std::memcpy(out, name, n);
    out[n] = 0;
}

// The index key: the kept name with A-Z folded as the case-blind comparison
// folds them, then the type and scope bytes.
std::string UObjectRegistry::KeyOf(const char* name, uint32_t type, int32_t scope)
{
    char key[OBJ_REGISTRY_NAME_SIZE];
    CopyName(key, name);
    std::string out(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    // The zero ends the variable-length name, so the fixed-size bytes behind it can't be mistaken
    // for part of it. "Tank" and "TANK" give the same key.
    out.push_back(0);
    out.append(reinterpret_cast<const char*>(&type), sizeof type);
    out.append(reinterpret_cast<const char*>(&scope), sizeof scope);
    return out;
}

UObjectRegistry::UObjectRegistry()
{
    for (Entry& e : m_aEntries) {
        e.name[0] = 0;
        e.type = 0;
        e.scope = -1;
        e.object = nullptr;
    }
}

void UObjectRegistry::FreeEntry(int i)
{
    Entry& e = m_aEntries[i];
    if (e.object) {
        // The key is rebuilt from the entry's own fields, including its own scope, so this has to
        // happen before they are cleared.
        auto it = m_byName.find(KeyOf(e.name, e.type, e.scope));
        if (it != m_byName.end() && it->second == i)
            m_byName.erase(it);
    }
    e.name[0] = 0;
    e.type = 0;
    e.scope = -1;
    e.object = nullptr;
}

int UObjectRegistry::FindIndex(const char* name, uint32_t type) const
{
    auto it = m_byName.find(KeyOf(name, type, m_nScope));
    return it == m_byName.end() ? -1 : it->second;
}

int UObjectRegistry::FindObjectIndex(const void* object) const
{
    // Free slots hold null, so a null argument would otherwise match one of them.
    if (!object)
        return -1;
    // The index knows only names, so a search by pointer walks the table up to the high-water
    // mark.
    for (int i = 0; i < m_nCount; ++i)
        if (m_aEntries[i].object == object)
            return i;
    return -1;
}

int UObjectRegistry::AllocEntry()
{
    // The slot returned isn't reserved: it counts as free until the caller stores an object in it.
    for (int i = 0; i < m_nCount; ++i)
        if (!m_aEntries[i].object)
            return i;
    if (m_nCount < OBJ_REGISTRY_MAX)
        return m_nCount++;
    return -1;
}

void UObjectRegistry::AddObject(const char* name, void* object, uint32_t type)
{
    if (FindIndex(name, type) != -1)
        KV_FATALF("UObjectRegistry::AddObject(%s) already exists\n", name);
    int i = AllocEntry();
    if (i == -1)
        KV_FATALF("i == -1");
    Entry& e = m_aEntries[i];
    CopyName(e.name, name);
    e.type = type;
    e.scope = m_nScope;
    e.object = object;
    if (object)
        m_byName[KeyOf(e.name, type, m_nScope)] = i;
}

void UObjectRegistry::RemoveObject(const char* name, void* object, uint32_t type)
{
    // A given name decides alone, and the object pointer is then ignored.
    int i = name ? FindIndex(name, type) : FindObjectIndex(object);
    if (i != -1)
        FreeEntry(i);
}

void* UObjectRegistry::GetObject(const char* name, uint32_t type)
{
    // Loads look objects up one after another for a long time; the session
    // must not time out meanwhile.
    if (IsNetworkStarted())
        g_pNetwork->KeepAlive();
    int i = FindIndex(name, type);
    return i == -1 ? nullptr : m_aEntries[i].object;
}
