#pragma once

#include <cstdint>

#include "scene/RMaterial.h"

class PPath;

constexpr uint32_t RMaterialLibrarySignature = MakeSignature('M', 'A', 'T', 'L');

// The materials a model, an effect or an environment layer draws with.
// Geometries keep indices into it; entry 0 is a copy of the default material
// and any index outside the library selects the default material itself.
class RMaterialLibrary
{
public:
    explicit RMaterialLibrary(int32_t n);
    ~RMaterialLibrary();

    RMaterialLibrary(const RMaterialLibrary&) = delete;
    RMaterialLibrary& operator=(const RMaterialLibrary&) = delete;

    int32_t FindIndex(const char* name) const;
    RMaterial* GetMaterial(const char* name);
    int32_t GetMaterialIndex(const char* name) const;
    RMaterial* GetMaterial(int32_t index)
    {
        return (index >= 0 && index < m_nCount) ? &m_aMaterials[index] : GetDefaultMaterial();
    }
    int32_t FindOrAdd(const char* name, bool* existed);
    int32_t AddCopy(const RMaterial& material);
    int32_t AddMaterial(
        const char* name, const char* imageName, int32_t use, const UColor* diffuse, uint32_t flags);
    int32_t LoadMaterial(const PPath& folder, const char* name);
    int32_t SetEntry(int32_t index, const RMaterial& material);

    int32_t GetCount() const { return m_nCount; }
    int32_t GetCapacity() const { return m_nCapacity; }

    // The MATL record: capacity hint, count, the materials after entry 0.
    int Write(RRecordWriter& out) const;
    // Reads a whole record into a new library; null with the reader's fault
    // when it is broken.
    static RMaterialLibrary* ReadNew(RRecordReader& in);

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    // The process-wide "Default" material (grey 160, no texture), made on
    // first use; released at shutdown or between tests.
    static RMaterial* GetDefaultMaterial();
    static void ReleaseDefaultMaterial();

    RMaterial* m_aMaterials = nullptr;
    int32_t m_nElemSize = static_cast<int32_t>(sizeof(RMaterial));
    int32_t m_nCapacity = 0;
    int32_t m_nCount = 0;
    int32_t m_nGrowth = 16;

private:
    void Grow(int32_t needed);
    int32_t Append();
};

// Registers the record procedures of materials, libraries, nodes and meshes
// with the object store (once per store).
void RegisterSceneRecords();
