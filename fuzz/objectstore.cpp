// Object-store files from outside: the container is checked on opening, and
// every record is read in a recoverable state scope, as a terrain tile or a
// saved game is.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "engine/UString.h"
#include "support/FuzzBlock.h"

namespace {

constexpr uint32_t BLOB = MakeFourCC('B', 'L', 'O', 'B');
constexpr uint32_t TEST = MakeFourCC('T', 'E', 'S', 'T');

// A record body: a text, a count and that many words, closed by the record size.
struct Blob
{
    UString name;
    uint32_t sum = 0;
};

// Builds the object for both registered types: n adds up what each read returns, and the total is
// held against the size in the record's descriptor. The finished Blob is entered in the global
// registry, which must be set before any load.
void* InstBlob(uint32_t, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    Blob* b = new Blob;
    int n = b->name.Read(*file);
    uint32_t count;
    n += ReadBigEndian(file, &count);
    // Each word takes four bytes, so with 10 bytes left a count of 2 passes and 3 is a fault. This
    // bounds the loop by the data, not by a 32-bit number from the file.
    if (count > StateBytesLeft(file) / 4)
        STATE_READ_FAULT(file, "word count beyond the data");
    else
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t w;
            n += ReadBigEndian(file, &w);
            // Unsigned, so a large sum wraps: 0xFFFFFFFF plus 2 gives 1.
            b->sum += w;
        }
    STATE_SIZE_CHECK(file, desc->size, static_cast<uint32_t>(n));
    g_pObjectRegistry->AddObject(desc->name, b, desc->type);
    return b;
}

void DeleteBlob(uint32_t, void* object)
{
    // The cast back to Blob is needed for the UString destructor to run.
    delete static_cast<Blob*>(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder setup("objectstore");
    FuzzWriteFile(setup.folder / "input.dat", data, size);

    UObjectRegistry registry;
    g_pObjectRegistry = &registry;
    {
        // The store's scope ends before the sweep below, while the registry is still in place.
        UObjectStore store;
        for (uint32_t type : { BLOB, TEST }) {
            store.RegisterInstProc(type, InstBlob);
            store.RegisterDeleteProc(type, DeleteBlob);
        }
        char key[OBJ_STORE_NAME_SIZE];
        char first[OBJ_STORE_NAME_SIZE];
        if (store.OpenSource(setup.path, "input.dat", key, first, true)) {
            int count = store.GetRecordCount(key);
            for (int i = 0; i < count; ++i) {
                const UObjStoreRecordDesc* d = store.GetRecordDesc(key, i);
                if (d->type == BLOB || d->type == TEST)
                    store.LoadObject(d->type, d->name);
            }
            // Requested as a BLOB without a look at its descriptor, so a name already loaded above
            // may be asked for again.
            store.LoadObject(BLOB, first);
            store.Close(key);
        }
    }
    // Objects still registered are freed here; the cast holds because InstBlob makes a Blob for
    // either type.
    for (int i = 0; i < registry.GetCount(); ++i) {
        const UObjectRegistry::Entry& e = registry.GetEntry(i);
        if (e.object)
            delete static_cast<Blob*>(e.object);
    }
    // The registry is a local, so the global must not outlive this call.
    g_pObjectRegistry = nullptr;
    return 0;
}
