// What the fuzz targets of files and saved blocks share: the input written
// to a file of the scratch folder, a block saved to a fresh file and read
// back as its bytes, and a block read inside a reading scope with the
// promises every reader of a saved game keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"

// Writes the bytes to the file, replacing what it held. An empty input
// makes an empty file (its pointer may be null and is not handed on).
// False when the file cannot be made.
inline bool FuzzWriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

inline bool FuzzWriteFile(const std::filesystem::path& file, const std::string& text)
{
    return FuzzWriteFile(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The bytes of the file; empty when it cannot be read.
inline std::vector<uint8_t> FuzzReadFile(const std::filesystem::path& file)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// Saves a block through save(PFile*) into the folder's file `name`, made
// afresh, and returns the bytes it holds after (empty when the file cannot
// be made); *size, when asked for, gets the size the block reported.
template <typename Save>
std::vector<uint8_t> FuzzSaveBlock(
    const FuzzFolder& files, const char* name, Save&& save, int* size = nullptr)
{
    {
        PFile out(files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        const int saved = save(&out);
        if (size)
            *size = saved;
    }
    return FuzzReadFile(files.folder / name);
}

// The same for blocks that save with Save(PFile*) (AI, orders, groups) and
// with Store(PFile*) (systems, plots, projectiles).
template <typename Block>
std::vector<uint8_t> FuzzSave(const FuzzFolder& files, const char* name, Block& block, int* size = nullptr)
{
    return FuzzSaveBlock(
        files, name, [&](PFile* f) { return block.Save(f); }, size);
}

template <typename Block>
std::vector<uint8_t> FuzzStore(const FuzzFolder& files, const char* name, Block& block)
{
    return FuzzSaveBlock(files, name, [&](PFile* f) { return block.Store(f); });
}

// How reading a block went.
struct FuzzBlockRead
{
    bool opened = false; // the file could be opened
    bool refused = false; // the reading scope recorded a fault
    int result = -1; // the size the reader returned; -1 when the file did not open

    bool Accepted() const { return opened && !refused; }
};

// Promises of a reader that FuzzLoadBlock checks besides reading.
enum FuzzReadCheck : unsigned {
    // The reader returns a negative size exactly when it refuses.
    FUZZ_READ_RESULT_AGREES = 1u << 0,
    // A refusal says why and leaves nothing more to read.
    FUZZ_READ_REFUSAL_SAYS_WHY = 1u << 1,
};

// Reads the folder's file `name` through load(PFile*) inside a reading
// scope, with the checks asked for (FuzzReadCheck bits).
template <typename Load>
FuzzBlockRead FuzzLoadBlock(const FuzzFolder& files, const char* name, Load&& load, unsigned checks = 0)
{
    FuzzBlockRead read;
    PFile file(files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return read;
    read.opened = true;
    UStateReadScope scope(&file);
    read.result = load(&file);
    read.refused = scope.Failed();
    // KV_FUZZ_WHY=1 prints why a block is refused, to check that seeds get
    // past the reader to its saving code.
    if (read.refused && std::getenv("KV_FUZZ_WHY"))
        std::fprintf(stderr, "refused: %s\n", scope.GetError());
    if (checks & FUZZ_READ_RESULT_AGREES)
        FuzzCheck(read.refused == (read.result < 0));
    if (read.refused && (checks & FUZZ_READ_REFUSAL_SAYS_WHY))
        FuzzCheck(StateBytesLeft(&file) == 0 && scope.GetError()[0] != 0);
    return read;
}

// The same for blocks that read with Load(PFile*).
template <typename Block>
FuzzBlockRead FuzzLoad(const FuzzFolder& files, const char* name, Block& block, unsigned checks = 0)
{
    return FuzzLoadBlock(
        files, name, [&](PFile* f) { return block.Load(f); }, checks);
}

// The two saves of a block's round trip, and how the reading between went.
struct FuzzResaved
{
    std::vector<uint8_t> first;
    int firstSize = -1; // the size the first save reported
    FuzzBlockRead reread;
    std::vector<uint8_t> second;

    // The first save holds as many bytes as it reported, and reading it
    // back took them all (for blocks that report their size).
    bool SizesAgree() const
    {
        return static_cast<int>(first.size()) == firstSize && reread.result == firstSize;
    }
};

// The round trip of an accepted block (Save and Load): saved, read back into
// `other` (made as `block` was, checked by `checks`) and saved again. The
// reading must accept what was saved; the caller compares the two saves
// (some blocks come back the same only in size).
template <typename Block, typename Other>
FuzzResaved FuzzResave(const FuzzFolder& files, Block& block, Other& other, unsigned checks = 0)
{
    FuzzResaved trip;
    trip.first = FuzzSave(files, "first.bin", block, &trip.firstSize);
    trip.reread = FuzzLoad(files, "first.bin", other, checks);
    FuzzCheck(trip.reread.Accepted());
    trip.second = FuzzSave(files, "second.bin", other);
    return trip;
}

// A body's held angles (heading, pitch, roll) travel as 16-bit steps of a
// turn, stored truncated and read back a hair below: each save may lose one
// step of each. They lie this far into the body's block, and a system's
// block holds its body (when it has one) after its own 23 bytes.
constexpr size_t c_nFuzzBodyHeldAngles = 73;
constexpr size_t c_nFuzzSystemBody = 23;
constexpr size_t c_nFuzzNoHeldAngles = static_cast<size_t>(-1);

// Where a system's block holds its body's held angles; none without a body.
template <typename System> size_t FuzzSystemHeldAngles(const System& system)
{
    return system.GetSubObject() ? c_nFuzzSystemBody + c_nFuzzBodyHeldAngles : c_nFuzzNoHeldAngles;
}

// Two saves of one block are alike: the same bytes, but for the three held
// angles at `held` (c_nFuzzNoHeldAngles: none), each at most one step nearer
// 0 in the second.
inline bool FuzzSavesAlike(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second, size_t held)
{
    if (first.size() != second.size())
        return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (held != c_nFuzzNoHeldAngles && i >= held && i < held + 6 && held + 6 <= first.size()) {
            if ((i - held) % 2 == 0) {
                const int a = static_cast<int16_t>((first[i] << 8) | first[i + 1]);
                const int b = static_cast<int16_t>((second[i] << 8) | second[i + 1]);
                // Truncated toward nothing: the step lost is toward 0.
                if (!(b == a || (a > 0 && b == a - 1) || (a < 0 && b == a + 1)))
                    return false;
            }
            continue;
        }
        if (first[i] != second[i])
            return false;
    }
    return true;
}
