#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Number of entries of the registry.
constexpr int OBJ_REGISTRY_MAX = 1024;
// Room for a registered name, terminator included (31 characters are kept).
constexpr int OBJ_REGISTRY_NAME_SIZE = 32;

// The registry of shared objects (images, materials, models) by name and
// four-character type, so that a second request for a named resource finds the
// object already loaded. Fixed table; freed entries are reused before the
// high-water mark grows. Lookups by name go through an index of the entries
// in use, keyed by the name folded to lower case, the type and the scope.
class UObjectRegistry
{
public:
    struct Entry
    {
        char name[OBJ_REGISTRY_NAME_SIZE];
        uint32_t type;
        int32_t scope; // -1 in a free entry
        void* object; // null in a free entry
    };

    UObjectRegistry();

    // Registers the object. The same name (without regard to case) and type in
    // the current scope twice, or a full table, is fatal.
    void AddObject(const char* name, void* object, uint32_t type);
    // With a name: frees the entry of that name and type in the current scope.
    // Without: frees the entry holding the object, in any scope.
    void RemoveObject(const char* name, void* object, uint32_t type);
    // The object registered under the name and type, or null. Long loads come
    // through here, so it keeps a running network session alive.
    void* GetObject(const char* name, uint32_t type);

    int FindIndex(const char* name, uint32_t type) const;
    int FindObjectIndex(const void* object) const;
    int AllocEntry();

    int GetCount() const { return m_nCount; }
    const Entry& GetEntry(int i) const { return m_aEntries[i]; }

private:
    void FreeEntry(int i);
    static std::string KeyOf(const char* name, uint32_t type, int32_t scope);

    Entry m_aEntries[OBJ_REGISTRY_MAX];
    int32_t m_nCount = 0;
    int32_t m_nScope = 0;
    std::unordered_map<std::string, int32_t> m_byName;
};

// The program's one registry, made by the application's constructor.
extern UObjectRegistry* g_pObjectRegistry;
