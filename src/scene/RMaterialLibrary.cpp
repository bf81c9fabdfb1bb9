/*
 * Holds materials in one growable array of raw storage, finds them by name or index, and turns the
 * array into a stored record and back. The constructor puts a copy of the shared default material
 * at entry 0, so a name that is not found can fall back to 0 or to the default. AddCopy,
 * AddMaterial and LoadMaterial go through FindOrAdd and fill an entry only when its name is new.
 * Growing moves the entries, so callers should keep indices, which stay good, rather than
 * pointers. The object store reaches the class through InstProc, StorageProc and DeleteProc.
 */
#include "scene/RMaterialLibrary.h"

#include <new>

#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"

namespace {
RMaterial* s_pDefault = nullptr;
} // namespace

RMaterial* RMaterialLibrary::GetDefaultMaterial()
{
    if (!s_pDefault) {
        const UColor grey(160, 160, 160, 255);
        s_pDefault = new RMaterial("Default", nullptr, 0, &grey, 0);
    }
    return s_pDefault;
}

void RMaterialLibrary::ReleaseDefaultMaterial()
{
    delete s_pDefault;
    // With the pointer back at null the next GetDefaultMaterial makes a new material; pointers
    // handed out before the release must not be used again.
    s_pDefault = nullptr;
}

RMaterialLibrary::RMaterialLibrary(int32_t n)
{
    if (n < 0)
        n = 0;
    // One slot more than asked for, because entry 0 takes the default copy: n = 5 gives room for
    // 6, a negative n room for 1.
    m_nCapacity = n + 1;
    // The slots are raw memory. Only the first m_nCount hold constructed materials, so Append uses
    // placement new and destructors are called by hand.
    m_aMaterials = static_cast<RMaterial*>(::operator new(sizeof(RMaterial) * m_nCapacity, std::nothrow));
    if (m_aMaterials == nullptr)
        FatalError(-1, "(m_aElems==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const int32_t i = Append();
    m_aMaterials[i] = *GetDefaultMaterial();
}

RMaterialLibrary::~RMaterialLibrary()
{
    for (int32_t i = 0; i < m_nCount; ++i)
        m_aMaterials[i].~RMaterial();
    ::operator delete(m_aMaterials);
}

void RMaterialLibrary::Grow(int32_t needed)
{
    // The array grows by m_nGrowth or by the shortfall, whichever is larger: at capacity 6 with 7
    // needed it adds 16 and becomes 22.
    int32_t add = m_nGrowth;
    if (needed - m_nCapacity > add)
        add = needed - m_nCapacity;
    const int32_t capacity = m_nCapacity + add;
    RMaterial* entries = static_cast<RMaterial*>(::operator new(sizeof(RMaterial) * capacity, std::nothrow));
    if (entries == nullptr)
        FatalError(-1, "nIdx == -1", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    for (int32_t i = 0; i < m_nCount; ++i) {
        new (&entries[i]) RMaterial(m_aMaterials[i]);
        // The copy takes the stages; the old entry must not release the
        // engine's cached state for its successor.
        entries[i].m_pNextPass = m_aMaterials[i].m_pNextPass;
        m_aMaterials[i].m_pNextPass = nullptr;
        m_aMaterials[i].~RMaterial();
    }
    ::operator delete(m_aMaterials);
    m_aMaterials = entries;
    m_nCapacity = capacity;
}

int32_t RMaterialLibrary::Append()
{
    if (m_nCount + 1 > m_nCapacity)
        Grow(m_nCount + 1);
    new (&m_aMaterials[m_nCount]) RMaterial;
    return m_nCount++;
}

int32_t RMaterialLibrary::FindIndex(const char* name) const
{
    for (int32_t i = 0; i < m_nCount; ++i)
        if (SameName(m_aMaterials[i].m_sName, name))
            return i;
    return -1;
}

RMaterial* RMaterialLibrary::GetMaterial(const char* name)
{
    // A miss gives the process-wide default, not entry 0, so a change made through the returned
    // pointer would then reach every user of the default.
    const int32_t i = FindIndex(name);
    return i >= 0 ? &m_aMaterials[i] : GetDefaultMaterial();
}

int32_t RMaterialLibrary::GetMaterialIndex(const char* name) const
{
    const int32_t i = FindIndex(name);
    return i >= 0 ? i : 0;
}

int32_t RMaterialLibrary::FindOrAdd(const char* name, bool* existed)
{
    const int32_t found = FindIndex(name);
    if (found >= 0) {
        if (existed)
            *existed = true;
        return found;
    }
    const int32_t i = Append();
    if (i == -1)
        FatalError(-1, "nIdx == -1", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The new entry starts as a full copy of the default; the name goes on afterwards, so the
    // assignment cannot replace it.
    m_aMaterials[i] = *GetDefaultMaterial();
    m_aMaterials[i].SetName(name);
    if (existed)
        *existed = false;
    return i;
}

int32_t RMaterialLibrary::AddCopy(const RMaterial& material)
{
    bool existed = false;
    const int32_t i = FindOrAdd(material.m_sName, &existed);
    if (!existed)
        m_aMaterials[i] = material;
    return i;
}

int32_t RMaterialLibrary::AddMaterial(
    const char* name, const char* imageName, int32_t use, const UColor* diffuse, uint32_t flags)
{
    bool existed = false;
    const int32_t i = FindOrAdd(name, &existed);
    if (!existed)
        m_aMaterials[i].Set(name, imageName, use, diffuse, flags);
    return i;
}

int32_t RMaterialLibrary::LoadMaterial(const PPath& folder, const char* name)
{
    bool existed = false;
    const int32_t i = FindOrAdd(name, &existed);
    if (!existed)
        m_aMaterials[i].LoadFile(folder, name);
    return i;
}

int32_t RMaterialLibrary::SetEntry(int32_t index, const RMaterial& material)
{
    if (index < 0 || index >= m_nCount)
        return -1;
    m_aMaterials[index] = material;
    return index;
}

// ---------------------------------------------------------------------------
// The MATL record

int RMaterialLibrary::Write(RRecordWriter& out) const
{
    // Entry 0 is left out of both numbers because the constructor makes it again on reading:
    // capacity 8 with 4 entries writes 7, 3 and then three materials.
    int n = out.I32(m_nCapacity - 1);
    n += out.I32(m_nCount - 1);
    for (int32_t i = 1; i < m_nCount; ++i)
        n += m_aMaterials[i].Write(out);
    return n;
}

RMaterialLibrary* RMaterialLibrary::ReadNew(RRecordReader& in)
{
    uint32_t hint = 0, count = 0;
    in.U32(&hint);
    in.U32(&count);
    if (in.Failed())
        return nullptr;
    // Every material takes at least its plain record: a count the bytes left
    // cannot hold is a broken record, and the capacity hint is only a hint,
    // held to what the record can fill.
    const uint32_t most = static_cast<uint32_t>(in.GetLeft() / RMAT_RECORD_SIZE);
    if (count > most) {
        in.Fail("material count beyond the record");
        return nullptr;
    }
    // A hint of 500 with a count of 3 becomes 3. A hint below the count is kept, and Append grows
    // the array when it runs out.
    if (hint > count)
        hint = count;
    // The constructor fills entry 0, so the materials read below land at 1 to count, the indices
    // they had when written.
    RMaterialLibrary* library = new RMaterialLibrary(static_cast<int32_t>(hint));
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t i = library->Append();
        library->m_aMaterials[i].Read(in);
        if (in.Failed()) {
            delete library;
            return nullptr;
        }
        if (IsNetworkStarted())
            g_pNetwork->KeepAlive();
    }
    if (static_cast<uint32_t>(library->m_nCount) != count + 1)
        FatalError(-1, "nEntryCntIn != m_aMaterials.GetCount()", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return library;
}

void* RMaterialLibrary::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (sig != RMaterialLibrarySignature)
        FatalError(-1, "sig != RMaterialLibrarySignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::vector<uint8_t> body;
    if (!ReadRecordBody(file, desc, &body))
        return nullptr;
    RRecordReader in(body.data(), body.size());
    RMaterialLibrary* library = ReadNew(in);
    // The record must be used up exactly; bytes left over set the reader's fault, so the check
    // below handles them like any other damage.
    if (library && in.GetOffset() != desc->size)
        in.Fail("pDesc->uSize != (unsigned)size");
    if (in.Failed()) {
        ReportDamagedRecord(file, desc, in.GetError(), in.GetErrorOffset());
        delete library;
        return nullptr;
    }
    // Registration comes after every check, so a refused library is never entered here.
    if (g_pObjectRegistry)
        g_pObjectRegistry->AddObject(desc->name, library, RMaterialLibrarySignature);
    return library;
}

void RMaterialLibrary::StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (sig != RMaterialLibrarySignature)
        FatalError(-1, "sig != RMaterialLibrarySignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RRecordWriter out;
    static_cast<RMaterialLibrary*>(object)->Write(out);
    StoreRecordBody(file, desc, RMaterialLibrarySignature, out);
}

void RMaterialLibrary::DeleteProc(uint32_t sig, void* object)
{
    if (sig != RMaterialLibrarySignature)
        FatalError(-1, "sig != RMaterialLibrarySignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    delete static_cast<RMaterialLibrary*>(object);
}
