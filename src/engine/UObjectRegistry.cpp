#include "engine/UObjectRegistry.h"

#include <cstring>

#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/UString.h"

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

UObjectRegistry::UObjectRegistry()
{
    for (int i = 0; i < OBJ_REGISTRY_MAX; ++i)
        FreeEntry(i);
}

void UObjectRegistry::FreeEntry(int i)
{
    Entry& e = m_aEntries[i];
    e.name[0] = 0;
    e.type = 0;
    e.scope = -1;
    e.object = nullptr;
}

int UObjectRegistry::FindIndex(const char* name, uint32_t type) const
{
    char key[OBJ_REGISTRY_NAME_SIZE];
    CopyName(key, name);
    for (int i = 0; i < m_nCount; ++i) {
        const Entry& e = m_aEntries[i];
        if (e.object && e.type == type && e.scope == m_nScope && StringCompareNoCase(e.name, key) == 0)
            return i;
    }
    return -1;
}

int UObjectRegistry::FindObjectIndex(const void* object) const
{
    if (!object)
        return -1;
    for (int i = 0; i < m_nCount; ++i)
        if (m_aEntries[i].object == object)
            return i;
    return -1;
}

int UObjectRegistry::AllocEntry()
{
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
}

void UObjectRegistry::RemoveObject(const char* name, void* object, uint32_t type)
{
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
