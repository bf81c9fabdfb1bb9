#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/UByteOrder.h"

class PPath;

// Files that may be open at once.
constexpr int OBJ_STORE_MAX_FILES = 12;
// Record types that may be registered.
constexpr int OBJ_STORE_MAX_TYPES = 32;
// Room for a record name or file key, terminator included (31 characters kept).
constexpr int OBJ_STORE_NAME_SIZE = 32;
// "VNTL", the container's signature.
constexpr uint32_t OBJ_STORE_SIGNATURE = 0x564E544Cu;
// Bytes of the header and of one descriptor in the file.
constexpr uint32_t OBJ_STORE_HEADER_SIZE = 32;
constexpr uint32_t OBJ_STORE_DESC_SIZE = 48;
// Descriptors a destination starts with, and how many a growth adds.
constexpr int OBJ_STORE_FIRST_DESCS = 256;
constexpr int OBJ_STORE_GROW_DESCS = 64;
// Read buffer of a source.
constexpr uint32_t OBJ_STORE_READ_BUFFER = 32 * 1024;
// What the read buffer takes at the start of a record larger than itself.
constexpr uint32_t OBJ_STORE_HEAD_READ = 4 * 1024;

// The header at offset 0 (little-endian in the file).
struct UObjStoreHeader
{
    uint32_t signature;
    uint32_t count; // descriptors in the table
    uint32_t tableOffset; // file offset of the descriptor table
    uint8_t reserved[20];
};

// One record's descriptor (little-endian in the file, 48 bytes).
struct UObjStoreRecordDesc
{
    uint32_t type; // four-character code
    char name[OBJ_STORE_NAME_SIZE]; // always terminated
    uint32_t size; // bytes of the record
    uint32_t offset; // file position of its first byte
    uint16_t group;
    uint16_t reserved;
};

// The procedures a record type's owner registers. Storage writes the record at
// the file's position and sets desc->size; instantiate reads it from the
// record's offset, checks the size against desc itself and returns the new
// object; delete destroys such an object.
using UObjStoreInstProc = void* (*)(uint32_t type, PFile* file, UObjStoreRecordDesc* desc, void* arg);
using UObjStoreStorageProc = void (*)(uint32_t type, void* object, PFile* file, UObjStoreRecordDesc* desc);
using UObjStoreDeleteProc = void (*)(uint32_t type, void* object);

struct UObjStoreTypeDesc
{
    uint32_t signature; // 0 in a free entry
    UObjStoreInstProc procInst;
    UObjStoreStorageProc procStorage;
    UObjStoreDeleteProc procDelete;
};

// One open file.
struct UObjStoreFileDesc
{
    char name[OBJ_STORE_NAME_SIZE]; // the key the file is open under
    PFile file;
    UObjStoreRecordDesc* aDescTable;
    int32_t count; // descriptors in use; -1 marks a free slot
    int32_t capacity; // descriptors allocated
    bool bDestination;
    // A destination is written under a temporary name and renamed over the
    // file it replaces when it is closed, so a save that is cut short leaves
    // the old file whole.
    std::string finalPath;
    bool bTolerant; // a damaged record reads as missing
    int32_t prevSource; // the source that was current before this one
    UObjStoreHeader header;
    // Lookup chains over the descriptors by a hash of the name (without
    // regard to case), each chain in table order, so a lookup finds the same
    // first match as a walk over the whole table. Built on the first lookup.
    std::vector<uint32_t> nameHashes;
    std::vector<int32_t> chainHeads;
    std::vector<int32_t> chainNext;
    int32_t indexed; // descriptors the chains cover
};

// Binary object-store files: a header, the records one after another and a
// descriptor table at the end. The store knows no record's contents; each type
// registers its procedures. Sources nest: opening a source while another is
// current and closing it again returns to the first.
class UObjectStore
{
public:
    UObjectStore();
    ~UObjectStore();

    UObjectStore(const UObjectStore&) = delete;
    UObjectStore& operator=(const UObjectStore&) = delete;

    void RegisterInstProc(uint32_t type, UObjStoreInstProc proc);
    void RegisterStorageProc(uint32_t type, UObjStoreStorageProc proc);
    void RegisterDeleteProc(uint32_t type, UObjStoreDeleteProc proc);
    // Whether a record type has procedures here already (registering one twice is fatal).
    bool IsTypeRegistered(uint32_t type) const { return FindType(type) != -1; }

    // Creates the file (written beside an old one, which it replaces when
    // closed) and makes it the current destination. outKey, when given,
    // receives the key (OBJ_STORE_NAME_SIZE bytes). False, with nothing made
    // and no destination current, when the file cannot be created (a folder
    // that cannot be written, a full disk).
    bool OpenDestination(const PPath& folder, const char* name, char* outKey = nullptr);
    // The name the file being written takes once it is closed: records stored
    // into a destination see the file beside the old one, named with ".part"
    // behind the name. Any other name is returned as it is.
    static std::string FinalFileName(const char* fileName);

    // Opens the file as the current source; false when no slot is free or the
    // file cannot be opened ("Unable to open file: ..." in the log). A damaged
    // file (wrong signature, header or table outside the file, a record outside
    // the file, short reads) is fatal, unless damagedAsMissing is set: then it
    // is logged and answered like a missing file, and a record that turns out
    // damaged while it loads reads as missing too. outKey and outFirstName,
    // when given, receive OBJ_STORE_NAME_SIZE bytes.
    bool OpenSource(const PPath& folder, const char* name, char* outKey = nullptr,
        char* outFirstName = nullptr, bool damagedAsMissing = false);

    bool IsOpen(const char* key) const;
    void SelectSource(const char* key);

    // Writes one record to the current destination; returns its size.
    int StoreObject(uint32_t type, const char* name, void* object);
    // The object of that record of the current source (or the registered
    // object of that name and type), or null.
    void* LoadObject(uint32_t type, const char* name, void* arg = nullptr);

    // Closes a source, or finishes a destination and puts it in place of the
    // file it replaces. False when the key names no open file, or when the
    // destination could not be finished (any of its writes fell short) or
    // put in place: the named file then still holds its old contents, and no
    // temporary file is left.
    bool Close(const char* key);
    // The bytes of the first record of that type and name in the current
    // source, for callers that decode a record themselves; false when there
    // is no such record or it cannot be read whole.
    bool ReadRecordBytes(uint32_t type, const char* name, std::vector<uint8_t>& out);

    // For tests and tools.
    const char* GetSourceKey() const;
    const char* GetDestinationKey() const;
    int GetRecordCount(const char* key) const;
    const UObjStoreRecordDesc* GetRecordDesc(const char* key, int index) const;

private:
    int FindType(uint32_t type) const;
    int FindOrAddType(uint32_t type);
    int FindFile(const char* key) const;
    int FreeFileSlot() const;
    void ReleaseSlot(int i);
    // Releases a slot; an unfinished destination loses its temporary file.
    void DropSlot(int i);
    // Reads and checks header and table; null on success, else what is wrong.
    const char* ReadTable(UObjStoreFileDesc& desc);
    // The first descriptor of that type, read group and name, or -1.
    int FindRecord(UObjStoreFileDesc& desc, uint32_t type, const char* name);

    UObjStoreTypeDesc m_aTypes[OBJ_STORE_MAX_TYPES];
    UObjStoreFileDesc m_aFiles[OBJ_STORE_MAX_FILES];
    int32_t m_nDestination = -1;
    int32_t m_nSource = -1;
    uint16_t m_nWriteGroup = 0;
    uint16_t m_nReadGroup = 0;
    int32_t m_nLoadDepth = 0;
};

// The program's one object store, made by the application object.
extern UObjectStore* g_pObjectStore;
