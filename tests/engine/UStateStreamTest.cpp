/*
 * Pins the byte layout of saved state and the handling of damaged input. Values go out in
 * big-endian order, and a block ends with a size word that nests when one block contains another.
 * Tests write through a scratch file, compare the raw bytes, then reopen the file and read it
 * back. A fault during reading is fatal unless a UStateReadScope is open on that same file, in
 * which case the scope records it and the stream yields zeros from there on.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "engine/UString.h"
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A state stream over a scratch file: write, then read back from the start.
class StreamFile
{
public:
    explicit StreamFile(const kvtest::ScratchFolder& folder, const char* name = "state.bin")
        : m_folder(folder)
        , m_name(name)
        , m_file(folder.Path(), name)
    {
    }
    // Deletes an earlier file first, so a shorter second write cannot leave old bytes behind it.
    // Tests rely on this when they store twice through the same stream.
    PFile* ForWriting()
    {
        m_file.Close();
        if (m_file.Exists())
            m_file.Delete();
        m_file.Create();
        m_file.Open(FILE_PERM_READWRITE);
        return &m_file;
    }
    // Reopening puts the position back at the start, which lets a test read the same bytes a
    // second time.
    PFile* ForReading()
    {
        m_file.Close();
        m_file.Open(FILE_PERM_READ, 4096);
        return &m_file;
    }
    // Closes before reading through the folder, so that what was written has reached the file. The
    // PFile is left closed, and a test must call ForReading or ForWriting before using it again.
    Bytes Contents()
    {
        m_file.Close();
        return m_folder.ReadBytes(m_name);
    }
    void Replace(const Bytes& bytes)
    {
        m_file.Close();
        m_folder.Write(m_name, bytes);
    }

private:
    const kvtest::ScratchFolder& m_folder;
    std::string m_name;
    PFile m_file;
};

// The smallest block: two 32-bit fields and no base.
struct TwoWords
{
    uint32_t a = 0;
    int32_t b = 0;
    // The two fields make n = 8. WriteStateSize appends a word that counts itself as well, so the
    // file gets 8 + 4 = 12 and the method returns 12.
    int Store(PFile* file)
    {
        int n = WriteBigEndian32(file, &a);
        n += WriteBigEndian32(file, &b);
        return WriteStateSize(file, n);
    }
    // Must read the fields in the order Store wrote them, adding up the same count, because the
    // closing size word is compared with that count.
    int Load(PFile* file)
    {
        int n = ReadBigEndian(file, &a);
        n += ReadBigEndian(file, &b);
        return STATE_READ_SIZE(file, n);
    }
};

// A derived block with one float on top of that base.
struct WithFloat : TwoWords
{
    float f = 0.0f;
    // The base closes its own block first and returns 12, its size word included. The float brings
    // that to 16 and the outer size word to 20, so a derived block holds two size words.
    int Store(PFile* file)
    {
        int n = TwoWords::Store(file);
        n += WriteBigEndian32(file, &f);
        return WriteStateSize(file, n);
    }
    // Mirrors Store: the base load consumes and checks the inner size word before the float is
    // read. Swapping the two would take the size word for the float.
    int Load(PFile* file)
    {
        int n = TwoWords::Load(file);
        n += ReadBigEndian(file, &f);
        return STATE_READ_SIZE(file, n);
    }
};

} // namespace

TEST(StateStream, PrimitivesWriteTheirBigEndianBytesAndReadBack)
{
    struct Case
    {
        const char* what;
        std::function<int(PFile*)> write;
        Bytes bytes;
        std::function<void(PFile*)> readAndCheck;
    };
    char name[8];
    std::memcpy(name, "abc\0zzzz", 8); // junk behind the terminator
    // In each case the write must return the number of expected bytes, and the read must consume
    // exactly as many.
    const Case cases[] = {
        { "u32", [](PFile* f) { return WriteBigEndian32(f, 0x01020304u); }, { 1, 2, 3, 4 },
            [](PFile* f) {
                // Left unset, so the value compared below can come only from the stream.
                uint32_t v;
                EXPECT_EQ(ReadBigEndian(f, &v), 4);
                EXPECT_EQ(v, 0x01020304u);
            } },
        { "i32 by pointer",
            [](PFile* f) {
                int32_t v = -2;
                return WriteBigEndian32(f, &v);
            },
            { 0xFF, 0xFF, 0xFF, 0xFE },
            [](PFile* f) {
                int32_t v;
                ReadBigEndian(f, &v);
                EXPECT_EQ(v, -2);
            } },
        { "float 1.0",
            [](PFile* f) {
                float v = 1.0f;
                return WriteBigEndian32(f, &v);
            },
            { 0x3F, 0x80, 0, 0 },
            [](PFile* f) {
                float v;
                ReadBigEndian(f, &v);
                EXPECT_EQ(v, 1.0f);
            } },
        { "u16",
            [](PFile* f) {
                uint16_t v = 0x1234;
                return WriteBigEndian16(f, &v);
            },
            { 0x12, 0x34 },
            [](PFile* f) {
                uint16_t v;
                EXPECT_EQ(ReadBigEndian16(f, &v), 2);
                EXPECT_EQ(v, 0x1234);
            } },
        { "i16",
            [](PFile* f) {
                // As 16 bits, -300 is 65536 - 300 = 65236, or 0xFED4, so the high byte FE comes
                // first.
                int16_t v = -300;
                return WriteBigEndian16(f, &v);
            },
            { 0xFE, 0xD4 },
            [](PFile* f) {
                int16_t v;
                ReadBigEndian16(f, &v);
                EXPECT_EQ(v, -300);
            } },
        { "byte", [](PFile* f) { return WriteStateByte(f, 0xAB); }, { 0xAB },
            [](PFile* f) {
                uint8_t v;
                EXPECT_EQ(ReadStateByte(f, &v), 1);
                EXPECT_EQ(v, 0xAB);
            } },
        { "bool", [](PFile* f) { return WriteStateBool(f, true); }, { 1 },
            [](PFile* f) {
                // Starts as the opposite of the stored value, otherwise a read that did nothing
                // would pass.
                bool v = false;
                ReadStateBool(f, &v);
                EXPECT_TRUE(v);
            } },
        { "double 1.0", [](PFile* f) { return WriteStateDouble(f, 1.0); }, { 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 },
            [](PFile* f) {
                double v;
                EXPECT_EQ(ReadStateDouble(f, &v), 8);
                EXPECT_EQ(v, 1.0);
            } },
        { "double -2.5e300", [](PFile* f) { return WriteStateDouble(f, -2.5e300); },
            { 0xFE, 0x4D, 0xDD, 0x4B, 0xAA, 0x00, 0x93, 0x03 },
            [](PFile* f) {
                double v;
                ReadStateDouble(f, &v);
                EXPECT_EQ(v, -2.5e300);
            } },
        { "char array", [&name](PFile* f) { return WriteStateChars(f, name, 8); },
            { 'a', 'b', 'c', 0, 0, 0, 0, 0 },
            [](PFile* f) {
                char out[8];
                EXPECT_EQ(ReadStateChars(f, out, 8), 8);
                EXPECT_STREQ(out, "abc");
            } },
        { "UString", [](PFile* f) { return UString("hi").Write(*f); }, { 0, 0, 0, 2, 'h', 'i' },
            [](PFile* f) {
                UString s;
                EXPECT_EQ(s.Read(*f), 6);
                EXPECT_STREQ(s.GetString(), "hi");
            } },
        { "empty UString", [](PFile* f) { return UString().Write(*f); }, { 0, 0, 0, 0 },
            [](PFile* f) {
                // Reading a zero length must replace the old text, not leave it in place.
                UString s("old");
                EXPECT_EQ(s.Read(*f), 4);
                EXPECT_TRUE(s.IsEmpty());
            } },
    };
    kvtest::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamFile stream(folder);
        EXPECT_EQ(c.write(stream.ForWriting()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(stream.Contents(), c.bytes);
        PFile* in = stream.ForReading();
        c.readAndCheck(in);
        // Catches a read that returns the right value but takes too few or too many bytes, which
        // would shift everything stored after it.
        EXPECT_EQ(in->Tell(), static_cast<int32_t>(c.bytes.size()));
    }
}

TEST(StateStream, SwapDoubleReversesTheEightBytes)
{
    double swapped = SwapDouble(1.0);
    uint8_t raw[8];
    // Looks at the swapped value as raw bytes, since as a number it means nothing. The expected
    // order assumes a little-endian host, where 1.0 lies in memory with 3F last.
    std::memcpy(raw, &swapped, 8);
    EXPECT_EQ(Bytes(raw, raw + 8), (Bytes { 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(SwapDouble(SwapDouble(-123.456)), -123.456);
}

TEST(StateStream, BlocksCloseWithTheirNestedSizeWords)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder);

    TwoWords base;
    base.a = 7;
    base.b = -1;
    EXPECT_EQ(base.Store(stream.ForWriting()), 12);
    // The last four bytes are the size word, 12 = 0x0C, which includes its own four bytes.
    EXPECT_EQ(stream.Contents(), (Bytes { 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x0C }));

    WithFloat derived;
    derived.a = 1;
    derived.b = 2;
    derived.f = 1.0f;
    EXPECT_EQ(derived.Store(stream.ForWriting()), 20);
    // The inner word 0x0C sits between the base fields and the float; the outer word 0x14 = 20
    // spans both.
    EXPECT_EQ(stream.Contents(),
        (Bytes { 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x0C, 0x3F, 0x80, 0, 0, 0, 0, 0, 0x14 }));

    WithFloat loaded;
    EXPECT_EQ(loaded.Load(stream.ForReading()), 20);
    EXPECT_EQ(loaded.a, 1u);
    EXPECT_EQ(loaded.b, 2);
    EXPECT_EQ(loaded.f, 1.0f);
}

TEST(StateStream, SizeWordOffByOneIsFatal)
{
    for (int delta : { -1, +1 }) {
        SCOPED_TRACE(delta);
        kvtest::ScratchFolder folder;
        StreamFile stream(folder);
        TwoWords block;
        block.Store(stream.ForWriting());
        Bytes bytes = stream.Contents();
        // Bytes 8 to 11 hold the size word, low byte last, so this stores 11 or 13 while the block
        // still reads 12.
        bytes[11] = static_cast<uint8_t>(12 + delta);
        stream.Replace(bytes);
        EXPECT_FATAL(
            {
                TwoWords loaded;
                loaded.Load(stream.ForReading());
            },
            "sizeChk != size");
    }
}

TEST(StateStream, ScopeTurnsAMismatchIntoARecordedFault)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder, "save.gam");
    WithFloat block;
    block.Store(stream.ForWriting());
    Bytes bytes = stream.Contents();
    bytes[11] = 13; // the base's size word is one too many
    // With a byte left in the file, the zero from StateBytesLeft further down must come from the
    // fault and not from the end of the file.
    bytes.push_back(0x99); // more data behind the block
    stream.Replace(bytes);

    PFile* in = stream.ForReading();
    // Has to be open before the load starts; without it the same mismatch would be fatal, as in
    // the test above.
    UStateReadScope scope(in);
    WithFloat loaded;
    loaded.Load(in);
    ASSERT_TRUE(scope.Failed());
    EXPECT_THAT(scope.GetError(), testing::HasSubstr("sizeChk != size (stored 13, read 12)"));
    EXPECT_THAT(scope.GetError(), testing::HasSubstr("save.gam"));
    // The size check is a macro, so the error names the source file in which Load is written.
    EXPECT_THAT(scope.GetError(), testing::HasSubstr("UStateStreamTest.cpp"));
    // A damaged stream reads as zeros from there on and has nothing left.
    EXPECT_TRUE(StateReadFailed(in));
    EXPECT_EQ(StateBytesLeft(in), 0u);
    // Set to 1 so that the zero checked next proves the read stored something.
    uint8_t b = 1;
    ReadStateByte(in, &b);
    EXPECT_EQ(b, 0);
}

TEST(StateStream, ShortFileReadsZerosAndFailsTheScope)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder);
    stream.Replace({ 0x12, 0x34 });

    PFile* in = stream.ForReading();
    {
        UStateReadScope scope(in);
        uint32_t v = 0xFFFFFFFF;
        // The return value stays at the nominal 4 although two bytes exist, so callers cannot
        // detect a short read from the count. The missing low bytes are filled with zeros, giving
        // 0x12340000.
        EXPECT_EQ(ReadBigEndian(in, &v), 4);
        EXPECT_EQ(v, 0x12340000u);
        EXPECT_TRUE(scope.Failed());
        EXPECT_THAT(scope.GetError(), testing::HasSubstr("unexpected end of data"));
    }
    // Without a scope the short read is only zeros; the size word decides.
    in = stream.ForReading();
    EXPECT_FALSE(StateReadFailed(in));
    double d = 5.0;
    ReadStateDouble(in, &d);
    // Compares the bit pattern: the two bytes present land at the top and the six missing ones are
    // zero.
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, 0x1234000000000000ull);
}

TEST(StateStream, ScopesNestAndCoverOnlyTheirOwnFile)
{
    kvtest::ScratchFolder folder;
    StreamFile first(folder, "a.bin");
    StreamFile second(folder, "b.bin");
    // The empty first file makes any read from it fail, while the second holds exactly one good
    // 32-bit value.
    first.Replace({});
    second.Replace({ 0, 0, 0, 1 });
    PFile* a = first.ForReading();
    PFile* b = second.ForReading();
    UStateReadScope outer(a);
    {
        UStateReadScope inner(b);
        uint32_t v;
        ReadBigEndian(b, &v);
        EXPECT_FALSE(inner.Failed());
        // The inner scope is the newest here, yet the fault belongs to the outer one, because
        // scopes are matched by file and not by nesting depth.
        ReadBigEndian(a, &v);
        EXPECT_TRUE(outer.Failed());
        EXPECT_FALSE(inner.Failed());
    }
    // Leaving the block unregisters the inner scope and must not disturb the outer one.
    EXPECT_EQ(UStateReadScope::Find(b), nullptr);
    EXPECT_EQ(UStateReadScope::Find(a), &outer);
}

TEST(StateStream, StringLongerThanTheDataIsRefused)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder);
    // The length word claims 2147483647 characters with two left. It has to be checked against the
    // remaining data before anything of that size is allocated or copied.
    stream.Replace({ 0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b' });
    PFile* in = stream.ForReading();
    UStateReadScope scope(in);
    UString s("keep?");
    // Counts the length word alone; the string ends up empty and loses its earlier text.
    EXPECT_EQ(s.Read(*in), 4);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(scope.Failed());
    EXPECT_THAT(scope.GetError(), testing::HasSubstr("string longer than the data left"));
}

TEST(StateStream, FaultWithoutScopeIsFatal)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder);
    stream.Replace({ 0x7F, 0xFF, 0xFF, 0xFF });
    EXPECT_FATAL(
        {
            UString s;
            s.Read(*stream.ForReading());
        },
        "string longer than the data left");
    EXPECT_FATAL(STATE_READ_FAULT(stream.ForReading(), "bad count"), "bad count");
}

TEST(StateStream, FixedNamesSaveAndReloadByteForByte)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder);
    char name[32];
    // Fills the tail with junk, so the comparison fails if bytes behind the terminator are saved
    // as they are.
    std::memset(name, 'x', sizeof name);
    std::strcpy(name, "U-47");
    WriteStateChars(stream.ForWriting(), name, 32);
    Bytes first = stream.Contents();
    Bytes expected(32, 0);
    std::memcpy(expected.data(), "U-47", 4);
    EXPECT_EQ(first, expected);

    char loaded[32];
    ReadStateChars(stream.ForReading(), loaded, 32);
    WriteStateChars(stream.ForWriting(), loaded, 32);
    EXPECT_EQ(stream.Contents(), first);

    // A name filling the whole array reads back terminated.
    stream.Replace(Bytes(32, 'y'));
    ReadStateChars(stream.ForReading(), loaded, 32);
    EXPECT_EQ(std::strlen(loaded), 31u);
}

TEST(StateStream, BytesLeftCountsFromTheReadPosition)
{
    kvtest::ScratchFolder folder;
    StreamFile stream(folder);
    stream.Replace(Bytes(10, 1));
    PFile* in = stream.ForReading();
    EXPECT_EQ(StateBytesLeft(in), 10u);
    uint32_t v;
    ReadBigEndian(in, &v);
    EXPECT_EQ(StateBytesLeft(in), 6u);
}
