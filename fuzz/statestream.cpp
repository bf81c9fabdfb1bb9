// State streams: the input is read as a saved block of unknown shape inside a
// recoverable scope (it must never read past the data, allocate what the data
// cannot hold or end the program), and it also drives a write of typed values
// that must read back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStateStream.h"
#include "engine/UString.h"
#include "support/FuzzBlock.h"

namespace {

// Reads a block whose shape the data itself picks, as a loader that went out
// of step would.
int ReadShapedBlock(PFile* file, int depth)
{
    // Counts the bytes this block has consumed, its op bytes included. A nested call returns its
    // own count, which the caller adds, so the size checks cover inner blocks too.
    int n = 0;
    uint8_t op = 0;
    // The cap of 64 steps holds for each level of nesting; a failed read or an op divisible by 10
    // ends the block sooner.
    for (int steps = 0; steps < 64 && !StateReadFailed(file); ++steps) {
        n += ReadStateByte(file, &op);
        switch (op % 10) {
        case 0:
            // n is passed without the size word; the returned total includes it.
            return ReadStateSize(file, n, __LINE__, "fuzz", "");
        case 1: {
            uint32_t v;
            n += ReadBigEndian(file, &v);
            break;
        }
        case 2: {
            int16_t v;
            n += ReadBigEndian16(file, &v);
            break;
        }
        case 3: {
            double d;
            n += ReadStateDouble(file, &d);
            break;
        }
        case 4: {
            char name[64];
            // The op's high four bits give the length, 1 to 16, so it fits name: op 84 has
            // remainder 4 and reads (84 >> 4) + 1 = 6 characters.
            n += ReadStateChars(file, name, (op >> 4) + 1);
            FuzzCheck(std::strlen(name) < 64);
            break;
        }
        case 5: {
            UString s;
            n += s.Read(*file);
            break;
        }
        case 6: {
            uint32_t count;
            n += ReadBigEndian(file, &count);
            // Dividing the bytes left avoids the 32-bit wrap of count * 4, where 0x40000001 would
            // pass as 4. With 10 bytes left, a count of 2 goes on and 3 is refused before the loop
            // runs.
            if (count > StateBytesLeft(file) / 4) {
                STATE_READ_FAULT(file, "count beyond the data");
                break;
            }
            for (uint32_t i = 0; i < count; ++i) {
                float f;
                n += ReadBigEndian(file, &f);
            }
            break;
        }
        case 7:
            // Bounds the recursion: at depth 8 this op consumes only its own byte.
            if (depth < 8)
                n += ReadShapedBlock(file, depth + 1);
            break;
        case 8: {
            bool b;
            n += ReadStateBool(file, &b);
            break;
        }
        default: {
            uint32_t check;
            n += ReadBigEndian(file, &check);
            // Unlike the closing size word, this check is made after its own bytes were added to
            // n, and the block goes on after it.
            StateSizeCheck(file, check, static_cast<uint32_t>(n), __LINE__, "fuzz", "");
            break;
        }
        }
    }
    return n;
}

} // namespace

// Runs the input through two independent passes. The first reads it raw as a damaged stream; the
// second cuts it into typed records, compares the written file with a byte image built by hand,
// then reads the values back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder setup("statestream");

    // 1. The input as a stream from outside.
    FuzzWriteFile(setup.folder / "in.bin", data, size);
    {
        PFile file(setup.path, "in.bin");
        if (file.Open(FILE_PERM_READ, 512)) {
            // Must exist before the first read, so that a fault is recorded here; declared after
            // file, it is also destroyed before it.
            UStateReadScope scope(&file);
            ReadShapedBlock(&file, 0);
            if (scope.Failed())
                FuzzCheck(StateBytesLeft(&file) == 0 && scope.GetError()[0] != 0);
        }
    }

    // 2. The input as values: write them, read them back, compare.
    std::vector<uint8_t> expected;
    {
        PFile out(setup.path, "out.bin");
        // The scratch folder outlives a single call, so an earlier, longer out.bin could leave its
        // tail behind the new data.
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return 0;
        int total = 0;
        // Each record is a type byte and eight value bytes; a shorter tail is ignored. A size of
        // 20 gives records at 0 and 9 and leaves two bytes unused.
        for (size_t i = 0; i + 9 <= size; i += 9) {
            const uint8_t* v = data + i + 1;
            uint32_t word = (uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | v[3];
            switch (data[i] % 5) {
            case 0:
                total += WriteBigEndian32(&out, word);
                expected.insert(expected.end(), v, v + 4);
                break;
            case 1: {
                uint16_t h = static_cast<uint16_t>(word >> 16);
                total += WriteBigEndian16(&out, &h);
                expected.insert(expected.end(), v, v + 2);
                break;
            }
            case 2: {
                double d;
                uint64_t bits = (uint64_t(word) << 32) | (uint32_t(v[4]) << 24) | (uint32_t(v[5]) << 16)
                    | (uint32_t(v[6]) << 8) | v[7];
                // Copying the bits lets the input form any double, NaNs included, with no
                // conversion.
                std::memcpy(&d, &bits, 8);
                total += WriteStateDouble(&out, d);
                expected.insert(expected.end(), v, v + 8);
                break;
            }
            case 3: {
                char name[8];
                std::memcpy(name, v, 8);
                total += WriteStateChars(&out, name, 8);
                // The field keeps its width of 8, but what follows the first zero is expected as
                // zeros: "ab", 0, "cdefg" becomes "ab" and six zeros.
                size_t len = strnlen(name, 8);
                expected.insert(expected.end(), v, v + len);
                expected.insert(expected.end(), 8 - len, 0);
                break;
            }
            default: {
                // The limit of 8 keeps an unterminated text from running into the next record.
                std::string text(
                    reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), 8));
                UString s(text.c_str());
                total += s.Write(out);
                // A string is stored as a big-endian length without terminator, then its
                // characters: "abc" takes 4 + 3 = 7 bytes.
                uint32_t n = static_cast<uint32_t>(text.size());
                uint8_t len[4] = { uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) };
                expected.insert(expected.end(), len, len + 4);
                expected.insert(expected.end(), text.begin(), text.end());
                break;
            }
            }
        }
        // The size word counts itself: with no records the total is 4 and the file holds 00 00 00
        // 04.
        total = WriteStateSize(&out, total);
        uint32_t t = static_cast<uint32_t>(total);
        uint8_t word[4] = { uint8_t(t >> 24), uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t) };
        expected.insert(expected.end(), word, word + 4);
        FuzzCheck(static_cast<size_t>(total) == expected.size());
    }
    PFile in(setup.path, "out.bin");
    FuzzCheck(in.Open(FILE_PERM_READ, 4096));
    // The one spare byte makes a file longer than expected show up as a larger read count; it is
    // trimmed before the comparison.
    std::vector<uint8_t> written(expected.size() + 1);
    FuzzCheck(in.Read(written.data(), static_cast<uint32_t>(written.size())) == expected.size());
    written.resize(expected.size());
    FuzzCheck(written == expected);

    // And the readers give the values back.
    in.Seek(0, 0);
    int total = 0;
    // The stream carries no type tags, so the input's type bytes must be walked again in the same
    // order to choose the readers.
    for (size_t i = 0; i + 9 <= size; i += 9) {
        const uint8_t* v = data + i + 1;
        uint32_t word = (uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | v[3];
        switch (data[i] % 5) {
        case 0: {
            uint32_t r;
            total += ReadBigEndian(&in, &r);
            FuzzCheck(r == word);
            break;
        }
        case 1: {
            uint16_t r;
            total += ReadBigEndian16(&in, &r);
            FuzzCheck(r == static_cast<uint16_t>(word >> 16));
            break;
        }
        case 2: {
            double d;
            total += ReadStateDouble(&in, &d);
            uint64_t bits;
            // Compared as bits because a NaN never equals itself.
            std::memcpy(&bits, &d, 8);
            FuzzCheck(static_cast<uint32_t>(bits >> 32) == word);
            break;
        }
        case 3: {
            char name[8];
            total += ReadStateChars(&in, name, 8);
            // Seven characters, so the eighth place may hold a terminator instead of v[7].
            FuzzCheck(std::strncmp(name, reinterpret_cast<const char*>(v), 7) == 0);
            break;
        }
        default: {
            UString r;
            total += r.Read(in);
            FuzzCheck(std::strncmp(r.GetString(), reinterpret_cast<const char*>(v), 8) == 0);
            break;
        }
        }
    }
    total = ReadStateSize(&in, total, __LINE__, "fuzz", "");
    FuzzCheck(static_cast<size_t>(total) == expected.size());
    return 0;
}
