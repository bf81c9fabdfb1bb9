#include "engine/UObjectStore.h"

#include "port/PortFile.h"

#include <cstring>
#include <new>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UObjectRegistry.h"
#include "engine/UStateStream.h"
#include "engine/UString.h"

UObjectStore* g_pObjectStore = nullptr;

// Fatal with the failed condition's own text.
#define FATAL_IF(cond)                                                                                       \
    do {                                                                                                     \
        if (cond)                                                                                            \
            KV_FATALF("%s", #cond);                                                                          \
    } while (0)

// Keys and record names keep their first 31 characters.
static void CopyName(char* out, const char* name)
{
    if (!name)
        name = "";
    size_t n = strnlen(name, OBJ_STORE_NAME_SIZE - 1);
    std::memcpy(out, name, n);
    out[n] = 0;
}

// A hash of a name without regard to letter case: the linear search over the
// descriptors compares full names only where the hashes agree.
static uint32_t NameHash(const char* name)
{
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        h = (h ^ c) * 16777619u;
    }
    return h;
}

static void EncodeHeader(uint8_t* b, const UObjStoreHeader& h)
{
    StoreLE32(b, h.signature);
    StoreLE32(b + 4, h.count);
    StoreLE32(b + 8, h.tableOffset);
    std::memcpy(b + 12, h.reserved, sizeof h.reserved);
}

static void DecodeHeader(const uint8_t* b, UObjStoreHeader& h)
{
    h.signature = LoadLE32(b);
    h.count = LoadLE32(b + 4);
    h.tableOffset = LoadLE32(b + 8);
    std::memcpy(h.reserved, b + 12, sizeof h.reserved);
}

static void EncodeDesc(uint8_t* b, const UObjStoreRecordDesc& d)
{
    StoreLE32(b, d.type);
    // Zeros behind the name, so the same records always give the same file.
    std::memset(b + 4, 0, OBJ_STORE_NAME_SIZE);
    std::memcpy(b + 4, d.name, strnlen(d.name, OBJ_STORE_NAME_SIZE - 1));
    StoreLE32(b + 36, d.size);
    StoreLE32(b + 40, d.offset);
    StoreLE16(b + 44, d.group);
    StoreLE16(b + 46, d.reserved);
}

static void DecodeDesc(const uint8_t* b, UObjStoreRecordDesc& d)
{
    d.type = LoadLE32(b);
    std::memcpy(d.name, b + 4, OBJ_STORE_NAME_SIZE);
    d.name[OBJ_STORE_NAME_SIZE - 1] = 0;
    d.size = LoadLE32(b + 36);
    d.offset = LoadLE32(b + 40);
    d.group = LoadLE16(b + 44);
    d.reserved = LoadLE16(b + 46);
}

UObjectStore::UObjectStore()
{
    for (UObjStoreTypeDesc& t : m_aTypes)
        t = UObjStoreTypeDesc { 0, nullptr, nullptr, nullptr };
    for (UObjStoreFileDesc& f : m_aFiles) {
        f.name[0] = 0;
        f.aDescTable = nullptr;
        f.count = -1;
        f.indexed = -1;
        f.capacity = 0;
        f.bDestination = false;
        f.bTolerant = false;
        f.prevSource = -1;
        std::memset(&f.header, 0, sizeof f.header);
    }
}

UObjectStore::~UObjectStore()
{
    // A destination that was never closed is dropped unfinished: its
    // temporary file goes, and the file it was to replace stays as it was.
    for (int i = 0; i < OBJ_STORE_MAX_FILES; ++i)
        if (m_aFiles[i].count != -1)
            DropSlot(i);
}

// ---------------------------------------------------------------------------
// Record types

int UObjectStore::FindType(uint32_t type) const
{
    for (int i = 0; i < OBJ_STORE_MAX_TYPES; ++i)
        if (m_aTypes[i].signature == type && type != 0)
            return i;
    return -1;
}

int UObjectStore::FindOrAddType(uint32_t type)
{
    int i = FindType(type);
    if (i != -1)
        return i;
    for (int j = 0; j < OBJ_STORE_MAX_TYPES; ++j) {
        if (m_aTypes[j].signature == 0) {
            m_aTypes[j].signature = type;
            return j;
        }
    }
    return -1;
}

// A record type takes one procedure of each kind; a second registration is a
// fault of the program's own start-up.
template <class Proc> static void SetTypeProc(Proc& slot, Proc proc, const char* taken)
{
    if (slot != 0)
        KV_FATALF("%s", taken);
    slot = proc;
}

void UObjectStore::RegisterInstProc(uint32_t type, UObjStoreInstProc proc)
{
    int i = FindOrAddType(type);
    FATAL_IF(i == -1);
    SetTypeProc(m_aTypes[i].procInst, proc, "desc.procInst != 0");
}

void UObjectStore::RegisterStorageProc(uint32_t type, UObjStoreStorageProc proc)
{
    int i = FindOrAddType(type);
    FATAL_IF(i == -1);
    SetTypeProc(m_aTypes[i].procStorage, proc, "desc.procStorage != 0");
}

void UObjectStore::RegisterDeleteProc(uint32_t type, UObjStoreDeleteProc proc)
{
    int i = FindOrAddType(type);
    FATAL_IF(i == -1);
    SetTypeProc(m_aTypes[i].procDelete, proc, "desc.procDelete != 0");
}

// ---------------------------------------------------------------------------
// File slots

int UObjectStore::FindFile(const char* key) const
{
    if (!key)
        return -1;
    char name[OBJ_STORE_NAME_SIZE];
    CopyName(name, key);
    for (int i = 0; i < OBJ_STORE_MAX_FILES; ++i)
        if (m_aFiles[i].count != -1 && StringCompareNoCase(m_aFiles[i].name, name) == 0)
            return i;
    return -1;
}

int UObjectStore::FreeFileSlot() const
{
    for (int i = 0; i < OBJ_STORE_MAX_FILES; ++i)
        if (m_aFiles[i].count == -1)
            return i;
    return -1;
}

void UObjectStore::ReleaseSlot(int i)
{
    UObjStoreFileDesc& desc = m_aFiles[i];
    desc.file.Close();
    delete[] desc.aDescTable;
    desc.aDescTable = nullptr;
    desc.nameHashes.clear();
    desc.chainHeads.clear();
    desc.chainNext.clear();
    desc.indexed = -1;
    desc.count = -1;
    desc.capacity = 0;
    desc.name[0] = 0;
    desc.bDestination = false;
    desc.finalPath.clear();
    desc.bTolerant = false;
    // A source opened on top of this one must not fall back to whatever file
    // takes the slot next: once its previous source is closed, it has none.
    for (UObjStoreFileDesc& other : m_aFiles)
        if (other.prevSource == i)
            other.prevSource = -1;
    desc.prevSource = -1;
}

void UObjectStore::DropSlot(int i)
{
    UObjStoreFileDesc& desc = m_aFiles[i];
    const bool unfinished = desc.bDestination;
    const std::string temporary = desc.file.GetPath();
    ReleaseSlot(i);
    if (unfinished && !temporary.empty())
        port::FileDelete(temporary.c_str());
}

bool UObjectStore::IsOpen(const char* key) const
{
    return FindFile(key) != -1;
}

void UObjectStore::SelectSource(const char* key)
{
    int i = FindFile(key);
    FATAL_IF(i == -1);
    m_nSource = i;
}

const char* UObjectStore::GetSourceKey() const
{
    return m_nSource >= 0 ? m_aFiles[m_nSource].name : nullptr;
}

const char* UObjectStore::GetDestinationKey() const
{
    return m_nDestination >= 0 ? m_aFiles[m_nDestination].name : nullptr;
}

int UObjectStore::GetRecordCount(const char* key) const
{
    int i = FindFile(key);
    return i == -1 ? -1 : m_aFiles[i].count;
}

const UObjStoreRecordDesc* UObjectStore::GetRecordDesc(const char* key, int index) const
{
    int i = FindFile(key);
    if (i == -1 || index < 0 || index >= m_aFiles[i].count)
        return nullptr;
    return &m_aFiles[i].aDescTable[index];
}

// ---------------------------------------------------------------------------
// Writing

namespace {
// What a destination's file is named behind its name while it is written.
const char kPartSuffix[] = ".part";
} // namespace

std::string UObjectStore::FinalFileName(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    const size_t n = sizeof kPartSuffix - 1;
    if (name.size() > n && name.compare(name.size() - n, n, kPartSuffix) == 0)
        name.resize(name.size() - n);
    return name;
}

bool UObjectStore::OpenDestination(const PPath& folder, const char* name, char* outKey)
{
    int i = FreeFileSlot();
    FATAL_IF(i == -1);
    UObjStoreFileDesc& desc = m_aFiles[i];
    desc.file.SetPath(folder, name);
    desc.finalPath = desc.file.GetPath();
    const std::string temporary = std::string(name) + kPartSuffix;
    desc.file.SetPath(folder, temporary.c_str());
    // A file left from a write that was cut short (the program killed while
    // it saved) is only ever an unfinished copy: it goes.
    if (desc.file.Exists())
        desc.file.Delete();
    // A folder the player cannot write to, or a full disk: the file named
    // keeps what it holds, and the caller is told.
    if (!desc.file.Create() || !desc.file.Open(FILE_PERM_READWRITE)) {
        LogPrintf("UObjectStore: %s cannot be written (error %u)\n", desc.file.GetPath(),
            static_cast<unsigned>(desc.file.GetLastError()));
        if (desc.file.GetLastError() != FILE_ERR_EXISTS && desc.file.Exists())
            desc.file.Delete();
        desc.file.Close();
        desc.finalPath.clear();
        return false;
    }

    std::memset(&desc.header, 0, sizeof desc.header);
    desc.header.signature = OBJ_STORE_SIGNATURE;
    desc.header.count = 0;
    desc.header.tableOffset = OBJ_STORE_HEADER_SIZE;
    uint8_t bytes[OBJ_STORE_HEADER_SIZE];
    EncodeHeader(bytes, desc.header);
    desc.file.Write(bytes, OBJ_STORE_HEADER_SIZE);

    desc.aDescTable = new (std::nothrow) UObjStoreRecordDesc[OBJ_STORE_FIRST_DESCS]();
    if (desc.aDescTable == nullptr)
        KV_FATALF("(desc.aDescTable==NULL)");
    desc.capacity = OBJ_STORE_FIRST_DESCS;
    desc.count = 0;
    desc.bDestination = true;
    desc.bTolerant = false;
    desc.prevSource = -1;
    CopyName(desc.name, name);
    if (outKey)
        CopyName(outKey, desc.name);
    m_nDestination = i;
    return true;
}

int UObjectStore::StoreObject(uint32_t type, const char* name, void* object)
{
    int i = FindType(type);
    FATAL_IF(i == -1);
    const UObjStoreTypeDesc& typeDesc = m_aTypes[i];
    FATAL_IF(typeDesc.procStorage == 0);
    if (m_nDestination < 0 || m_nDestination >= OBJ_STORE_MAX_FILES)
        KV_FATALF("nDestination < 0 || nDestination >= OBJ_STORE_MAX_FILES");

    UObjStoreFileDesc& desc = m_aFiles[m_nDestination];
    if (desc.count >= desc.capacity) {
        int newCapacity = desc.capacity + OBJ_STORE_GROW_DESCS;
        UObjStoreRecordDesc* aNewTable = new (std::nothrow) UObjStoreRecordDesc[newCapacity]();
        if (aNewTable == nullptr)
            KV_FATALF("(aNewTable==NULL)");
        std::memcpy(aNewTable, desc.aDescTable, sizeof(UObjStoreRecordDesc) * desc.count);
        delete[] desc.aDescTable;
        desc.aDescTable = aNewTable;
        desc.capacity = newCapacity;
    }

    // The slot is taken before the procedure runs, so a procedure that stores
    // further records of its own finds the table in order; it fills a copy of
    // the descriptor that the table may not move under.
    int slot = desc.count++;
    UObjStoreRecordDesc record;
    std::memset(&record, 0, sizeof record);
    record.type = type;
    CopyName(record.name, name);
    record.size = 0;
    record.reserved = 0;
    record.group = m_nWriteGroup;
    record.offset = static_cast<uint32_t>(desc.file.Tell());
    typeDesc.procStorage(type, object, &desc.file, &record);
    m_aFiles[m_nDestination].aDescTable[slot] = record;
    return static_cast<int>(record.size);
}

bool UObjectStore::Close(const char* key)
{
    int i = FindFile(key);
    if (i == -1)
        return false;
    UObjStoreFileDesc& desc = m_aFiles[i];
    bool whole = true;
    if (desc.bDestination) {
        desc.header.signature = OBJ_STORE_SIGNATURE;
        desc.header.count = static_cast<uint32_t>(desc.count);
        desc.file.Seek(0, 2);
        desc.header.tableOffset = static_cast<uint32_t>(desc.file.Tell());
        uint32_t uSize = static_cast<uint32_t>(desc.count) * OBJ_STORE_DESC_SIZE;
        if (uSize) {
            uint8_t* table = new (std::nothrow) uint8_t[uSize];
            if (!table)
                KV_FATALF("(desc.aDescTable==NULL)");
            for (int r = 0; r < desc.count; ++r)
                EncodeDesc(table + r * OBJ_STORE_DESC_SIZE, desc.aDescTable[r]);
            desc.file.Write(table, uSize);
            delete[] table;
        }
        uint8_t bytes[OBJ_STORE_HEADER_SIZE];
        EncodeHeader(bytes, desc.header);
        desc.file.Seek(0, 0);
        desc.file.Write(bytes, OBJ_STORE_HEADER_SIZE);
        desc.file.Flush();
        // Any write of the file that fell short (the records' own, which
        // their procedures do not check, the table or the header) leaves an
        // unfinished file: it never takes the named file's place. A full
        // disk is the player's trouble, not the program's end.
        whole = !desc.file.HasWriteFailed();
    }
    const bool replace = desc.bDestination;
    const std::string temporary = desc.file.GetPath();
    const std::string finalPath = desc.finalPath;
    int prev = desc.prevSource;
    ReleaseSlot(i);
    bool placed = true;
    if (replace && (!whole || !port::ReplaceFile(temporary.c_str(), finalPath.c_str()))) {
        // The named file still holds what it held before: the caller is told,
        // and the new contents are not left lying about beside it.
        LogPrintf("UObjectStore: could not put %s in place of %s%s\n", temporary.c_str(), finalPath.c_str(),
            whole ? "" : " (a write fell short)");
        port::FileDelete(temporary.c_str());
        placed = false;
    }
    if (m_nDestination == i)
        m_nDestination = -1;
    if (m_nSource == i)
        m_nSource = (prev >= 0 && m_aFiles[prev].count != -1) ? prev : -1;
    return placed;
}

// ---------------------------------------------------------------------------
// Reading

bool UObjectStore::ReadRecordBytes(uint32_t type, const char* name, std::vector<uint8_t>& out)
{
    out.clear();
    if (m_nSource < 0 || m_nSource >= OBJ_STORE_MAX_FILES || !name)
        return false;
    UObjStoreFileDesc& source = m_aFiles[m_nSource];
    if (source.count < 0)
        return false;
    const int r = FindRecord(source, type, name);
    if (r < 0)
        return false;
    const UObjStoreRecordDesc& record = source.aDescTable[r];
    // Every descriptor was checked to lie inside the file when it was opened.
    out.resize(record.size);
    source.file.Seek(static_cast<int32_t>(record.offset), 0);
    if (record.size && source.file.Read(out.data(), record.size) != record.size) {
        out.clear();
        return false;
    }
    return true;
}

const char* UObjectStore::ReadTable(UObjStoreFileDesc& desc)
{
    uint8_t bytes[OBJ_STORE_HEADER_SIZE];
    uint32_t got = desc.file.Read(bytes, OBJ_STORE_HEADER_SIZE);
    if (got != OBJ_STORE_HEADER_SIZE || desc.file.GetLastError() != 0)
        return "(desc.file.GetLastError()!=0)";
    DecodeHeader(bytes, desc.header);
    if (desc.header.signature != OBJ_STORE_SIGNATURE)
        return "desc.header.signature != OBJ_STORE_SIGNATURE";

    // The header's count and offset come from the file: they must describe a
    // table inside it before anything is allocated for them.
    uint64_t fileSize = desc.file.GetSize();
    uint64_t tableEnd = static_cast<uint64_t>(desc.header.tableOffset)
        + static_cast<uint64_t>(desc.header.count) * OBJ_STORE_DESC_SIZE;
    if (desc.header.tableOffset < OBJ_STORE_HEADER_SIZE || tableEnd > fileSize)
        return "descriptor table outside the file";

    int count = static_cast<int>(desc.header.count);
    desc.aDescTable = new (std::nothrow) UObjStoreRecordDesc[count > 0 ? count : 1];
    if (desc.aDescTable == nullptr)
        KV_FATALF("(desc.aDescTable==NULL)");
    desc.capacity = count > 0 ? count : 1;
    desc.count = 0;
    if (count == 0)
        return nullptr;

    uint32_t uSize = desc.header.count * OBJ_STORE_DESC_SIZE;
    uint8_t* table = new (std::nothrow) uint8_t[uSize];
    if (!table)
        KV_FATALF("(desc.aDescTable==NULL)");
    desc.file.Seek(static_cast<int32_t>(desc.header.tableOffset), 0);
    uint32_t uRead = desc.file.Read(table, uSize);
    if (uSize != uRead) {
        delete[] table;
        return "uSize != uRead";
    }
    for (int r = 0; r < count; ++r) {
        UObjStoreRecordDesc& d = desc.aDescTable[r];
        DecodeDesc(table + r * OBJ_STORE_DESC_SIZE, d);
        if (static_cast<uint64_t>(d.offset) + d.size > fileSize) {
            delete[] table;
            return "record outside the file";
        }
    }
    delete[] table;
    desc.count = count;
    return nullptr;
}

bool UObjectStore::OpenSource(
    const PPath& folder, const char* name, char* outKey, char* outFirstName, bool damagedAsMissing)
{
    int i = FreeFileSlot();
    if (i == -1)
        return false;
    UObjStoreFileDesc& desc = m_aFiles[i];
    desc.file.SetPath(folder, name);
    if (!desc.file.Open(FILE_PERM_READ, OBJ_STORE_READ_BUFFER)) {
        if (desc.file.GetLastError() == FILE_ERR_CANNOT_OPEN) {
            LogPrintf("Unable to open file: %s\n", desc.file.GetPath());
            return false;
        }
        KV_FATALF("(desc.file.GetLastError()!=0)");
    }

    const char* damage = ReadTable(desc);
    if (damage) {
        if (!damagedAsMissing)
            KV_FATALF("%s", damage);
        char path[FULL_PATH_LENGTH];
        folder.GetPath(path);
        LogPrintf("Damaged object store file: %s%s (%s)\n", path, name ? name : "", damage);
        ReleaseSlot(i);
        return false;
    }

    desc.bDestination = false;
    desc.bTolerant = damagedAsMissing;
    desc.prevSource = m_nSource;
    m_nSource = i;
    CopyName(desc.name, name);
    if (outKey)
        CopyName(outKey, desc.name);
    if (outFirstName)
        CopyName(outFirstName, desc.count > 0 ? desc.aDescTable[0].name : "");
    return true;
}

int UObjectStore::FindRecord(UObjStoreFileDesc& desc, uint32_t type, const char* name)
{
    if (desc.count <= 0)
        return -1;
    if (desc.indexed != desc.count) {
        size_t buckets = 16;
        while (buckets < static_cast<size_t>(desc.count) * 2)
            buckets *= 2;
        desc.nameHashes.resize(static_cast<size_t>(desc.count));
        desc.chainNext.assign(static_cast<size_t>(desc.count), -1);
        desc.chainHeads.assign(buckets, -1);
        // From the last descriptor to the first, so each chain runs in table order.
        for (int r = desc.count - 1; r >= 0; --r) {
            uint32_t h = NameHash(desc.aDescTable[r].name);
            size_t b = h & (buckets - 1);
            desc.nameHashes[static_cast<size_t>(r)] = h;
            desc.chainNext[static_cast<size_t>(r)] = desc.chainHeads[b];
            desc.chainHeads[b] = r;
        }
        desc.indexed = desc.count;
    }
    char key[OBJ_STORE_NAME_SIZE];
    CopyName(key, name);
    uint32_t hash = NameHash(key);
    for (int r = desc.chainHeads[hash & (desc.chainHeads.size() - 1)]; r != -1;
         r = desc.chainNext[static_cast<size_t>(r)]) {
        const UObjStoreRecordDesc& d = desc.aDescTable[r];
        if (desc.nameHashes[static_cast<size_t>(r)] == hash && d.type == type && d.group == m_nReadGroup
            && StringCompareNoCase(d.name, key) == 0)
            return r;
    }
    return -1;
}

void* UObjectStore::LoadObject(uint32_t type, const char* name, void* arg)
{
    if (m_nSource == -1)
        return nullptr;
    if (m_nSource < 0 || m_nSource >= OBJ_STORE_MAX_FILES)
        KV_FATALF("nSource < 0 || nSource >= OBJ_STORE_MAX_FILES");

    UObjStoreFileDesc& source = m_aFiles[m_nSource];
    int r = FindRecord(source, type, name);
    if (r == -1)
        return nullptr;

    int i = FindType(type);
    FATAL_IF(i == -1);
    const UObjStoreTypeDesc& typeDesc = m_aTypes[i];
    FATAL_IF(typeDesc.procInst == 0);

    UObjStoreRecordDesc& record = source.aDescTable[r];
    if (g_pObjectRegistry) {
        if (void* known = g_pObjectRegistry->GetObject(record.name, type))
            return known;
    }

    // A procedure that loads another record of the same file in the middle of
    // its own gets its read position back afterwards.
    PFile* file = &source.file;
    int32_t resume = m_nLoadDepth > 0 ? file->Tell() : -1;
    ++m_nLoadDepth;
    file->Seek(static_cast<int32_t>(record.offset), 0);
    // A record larger than the read buffer is mostly a block or two of data
    // behind a few small fields: only the fields pass through the buffer.
    if (record.size > OBJ_STORE_READ_BUFFER)
        file->ReadAheadAtMost(OBJ_STORE_HEAD_READ);
    void* object;
    if (source.bTolerant) {
        UStateReadScope scope(file);
        object = typeDesc.procInst(type, file, &record, arg);
        if (scope.Failed()) {
            LogPrintf("Damaged record %s in %s: %s\n", record.name, source.name, scope.GetError());
            if (object) {
                if (g_pObjectRegistry)
                    g_pObjectRegistry->RemoveObject(nullptr, object, type);
                if (typeDesc.procDelete)
                    typeDesc.procDelete(type, object);
            }
            object = nullptr;
        }
    } else {
        object = typeDesc.procInst(type, file, &record, arg);
    }
    --m_nLoadDepth;
    if (resume >= 0)
        file->Seek(resume, 0);
    return object;
}
