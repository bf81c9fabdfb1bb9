// Loading an object-store file of 1000 records (50 MB) through the store
// against a plain read() of the same file, both from the page cache. Prints
// the ratio store / plain, from interleaved rounds (ratio_report.h), and
// both against a plain read that takes the file a record at a time; and the
// same where every record's memory lies just past its place in the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "ratio_report.h"

namespace {

constexpr uint32_t BLOB = MakeFourCC('B', 'L', 'O', 'B');
constexpr int RECORDS = 1000;
constexpr uint32_t FILE_BYTES = 50u * 1024 * 1024;
// Each record: its length word and the payload; together with the header and
// the descriptor table the file comes to 50 MB.
constexpr uint32_t PAYLOAD
    = (FILE_BYTES - OBJ_STORE_HEADER_SIZE - RECORDS * OBJ_STORE_DESC_SIZE) / RECORDS - 4;

struct Payload
{
    std::vector<uint8_t> bytes;
};

// What a loaded record becomes: its bytes in memory of its own (not cleared
// first, as a reader that fills every byte would not clear it). Given a
// shift, the memory lies that many bytes past the bytes' place in the file's
// pages, as a record's memory may happen to lie.
struct Loaded
{
    Loaded(uint32_t n, const uint32_t* shift, uint32_t filePosition)
        : size(n)
    {
        if (!shift) {
            owned.reset(new uint8_t[n]);
            bytes = owned.get();
            return;
        }
        const size_t room = (static_cast<size_t>(n) + 2 * 4096) & ~size_t(4095);
        paged.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, room)));
        bytes = paged.get() + ((filePosition + *shift) & 4095u);
    }
    uint32_t size;
    uint8_t* bytes = nullptr;
    std::unique_ptr<uint8_t[]> owned;
    std::unique_ptr<uint8_t, decltype(&std::free)> paged { nullptr, &std::free };
};

void StorePayload(uint32_t, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    Payload* p = static_cast<Payload*>(object);
    uint32_t n = static_cast<uint32_t>(p->bytes.size());
    int total = WriteBigEndian32(file, n);
    total += WriteStateBytes(file, p->bytes.data(), static_cast<int>(n));
    desc->size = static_cast<uint32_t>(total);
}

void* InstPayload(uint32_t, PFile* file, UObjStoreRecordDesc* desc, void* shift)
{
    uint32_t n;
    int total = ReadBigEndian(file, &n);
    if (n > desc->size - 4)
        n = 0;
    Loaded* p = new Loaded(n, static_cast<const uint32_t*>(shift), desc->offset + 4);
    total += ReadStateBytes(file, p->bytes, static_cast<int>(n));
    STATE_SIZE_CHECK(file, desc->size, static_cast<uint32_t>(total));
    return p;
}

void DeletePayload(uint32_t, void* object)
{
    delete static_cast<Loaded*>(object);
}

std::string RecordName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "rec%04d", i);
    return name;
}

// The generated file in a temporary folder, written once per run.
struct BenchFile
{
    BenchFile()
    {
        g_pObjectRegistry = &registry;
        store.RegisterInstProc(BLOB, InstPayload);
        store.RegisterStorageProc(BLOB, StorePayload);
        store.RegisterDeleteProc(BLOB, DeletePayload);
        dir = std::filesystem::temp_directory_path() / ("kv-bench-objectstore-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        folder.Set(dir.c_str(), nullptr);
        store.OpenDestination(folder, "bench.dat");
        Payload p;
        p.bytes.resize(PAYLOAD);
        for (int i = 0; i < RECORDS; ++i) {
            for (uint32_t j = 0; j < PAYLOAD; j += 4096)
                p.bytes[j] = static_cast<uint8_t>(i + j);
            store.StoreObject(BLOB, RecordName(i).c_str(), &p);
        }
        store.Close("bench.dat");
        path = (dir / "bench.dat").string();
        size = std::filesystem::file_size(path);
    }
    ~BenchFile()
    {
        g_pObjectRegistry = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    UObjectRegistry registry;
    UObjectStore store;
    std::filesystem::path dir;
    PPath folder { PPath::EmptyTag {} };
    std::string path;
    uint64_t size = 0;
};

BenchFile& File()
{
    static BenchFile file;
    return file;
}

void LoadAll(benchmark::State& state, uint32_t* shift)
{
    BenchFile& f = File();
    std::vector<std::string> names;
    for (int i = 0; i < RECORDS; ++i)
        names.push_back(RecordName(i));
    for (auto _ : state) {
        if (!f.store.OpenSource(f.folder, "bench.dat"))
            state.SkipWithError("cannot open");
        for (const std::string& name : names) {
            Loaded* p = static_cast<Loaded*>(f.store.LoadObject(BLOB, name.c_str(), shift));
            benchmark::DoNotOptimize(p);
            delete p;
        }
        f.store.Close("bench.dat");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}

void BM_ObjectStoreLoad(benchmark::State& state)
{
    LoadAll(state, nullptr);
}
BENCHMARK(BM_ObjectStoreLoad)->Unit(benchmark::kMillisecond);

// Every record's memory 16 bytes past its place in the file's pages, where a
// plain copy into it runs several times slower (BM_PlainReadRecordsShifted).
void BM_ObjectStoreLoadShifted(benchmark::State& state)
{
    uint32_t shift = 16;
    LoadAll(state, &shift);
}
BENCHMARK(BM_ObjectStoreLoadShifted)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    BenchFile& f = File();
    // On a page boundary, as the pages it is read from: the processor copies
    // far slower (four times here) where the destination sits just a few bytes
    // past the source's place in its page, and a buffer that malloc happens to
    // put at such an address would make the peer look slow.
    constexpr size_t BUFFER = 1 << 20;
    std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
        static_cast<uint8_t*>(std::aligned_alloc(4096, BUFFER)), &std::free);
    for (auto _ : state) {
        int fd = ::open(f.path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (;;) {
            ssize_t n = ::read(fd, buffer.get(), BUFFER);
            if (n <= 0)
                break;
            total += static_cast<uint64_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The plain read at a record's grain: one read() per record-sized piece, each
// into memory of its own as a loaded record gets. A reader that takes every
// record with a system read of its own cannot beat this; the gap between this
// and BM_PlainRead is what a system call per record costs on this machine.
void BM_PlainReadRecords(benchmark::State& state)
{
    BenchFile& f = File();
    constexpr size_t RECORD = PAYLOAD + 4;
    for (auto _ : state) {
        int fd = ::open(f.path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (;;) {
            std::unique_ptr<uint8_t[]> record(new uint8_t[RECORD]);
            ssize_t n = ::read(fd, record.get(), RECORD);
            benchmark::DoNotOptimize(record.get());
            if (n <= 0)
                break;
            total += static_cast<uint64_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_PlainReadRecords)->Unit(benchmark::kMillisecond);

// The same into memory 16 bytes past each piece's place in the file's pages.
void BM_PlainReadRecordsShifted(benchmark::State& state)
{
    BenchFile& f = File();
    constexpr size_t RECORD = PAYLOAD + 4;
    std::unique_ptr<uint8_t, decltype(&std::free)> memory(
        static_cast<uint8_t*>(std::aligned_alloc(4096, RECORD + 2 * 4096)), &std::free);
    for (auto _ : state) {
        int fd = ::open(f.path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (;;) {
            uint8_t* record = memory.get() + ((total + 16) & 4095u);
            ssize_t n = ::read(fd, record, RECORD);
            benchmark::DoNotOptimize(record);
            if (n <= 0)
                break;
            total += static_cast<uint64_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_PlainReadRecordsShifted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv,
        { { "BM_ObjectStoreLoad", "BM_PlainRead" }, { "BM_ObjectStoreLoad", "BM_PlainReadRecords" },
            { "BM_PlainReadRecords", "BM_PlainRead" }, { "BM_ObjectStoreLoadShifted", "BM_PlainRead" },
            { "BM_PlainReadRecordsShifted", "BM_PlainRead" } });
}
