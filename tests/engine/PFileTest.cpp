#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "support/TempFolder.h"

namespace {

PPath FolderOf(const TempFolder& temp)
{
    PPath folder(PPath::EmptyTag {});
    EXPECT_TRUE(folder.Set(temp.Path().c_str(), nullptr));
    return folder;
}

std::string Cleaned(const char* name)
{
    char out[FULL_PATH_LENGTH] = "";
    PFile::AppendFileName(out, name);
    return out;
}

} // namespace

TEST(PFile, DeviceNamesAreMadeHarmlessAndForbiddenCharactersDropped)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "CON", "CON_" },
        { "con.txt", "CON_.TXT" },
        { "LPT1.dat", "LPT1_.DAT" },
        { "CLOCK$", "CLOCK$_" },
        { "nul", "NUL_" },
        { "CONFIG.INI", "CONFIG.INI" },
        { "COMX", "COMX" },
        { "Mission.sdf", "Mission.sdf" },
        { "a:b*c\td?e", "abcde" },
        { "x/y\\z|<>\"", "xyz" },
        { "Kapit\xe4n.usr", "Kapit\xe4n.usr" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Cleaned(c.name)) << c.name;

    char path[FULL_PATH_LENGTH] = "/games/";
    EXPECT_EQ(path, PFile::AppendFileName(path, "sim.ini"));
    EXPECT_STREQ("/games/sim.ini", path);
}

TEST(PFile, PathIsFolderAndNameAndTheNameIsTheLastPart)
{
    TempFolder temp;
    PFile file(FolderOf(temp), "Data.bin");
    EXPECT_EQ(temp / "Data.bin", file.GetPath());
    EXPECT_STREQ("Data.bin", file.GetFileName());
}

TEST(PFile, OpenTwiceFailsWithFourAndTheFileStaysOpen)
{
    TempFolder temp;
    temp.Write("a.txt", "abc");
    PFile file(FolderOf(temp), "a.txt");
    ASSERT_TRUE(file.Open(FILE_PERM_READ));
    EXPECT_EQ(FILE_ERR_NONE, file.GetLastError());
    EXPECT_FALSE(file.Open(FILE_PERM_READ));
    EXPECT_EQ(FILE_ERR_ALREADY_OPEN, file.GetLastError());
    char buffer[3];
    EXPECT_EQ(3u, file.Read(buffer, 3));

    // Files are opened exclusively: a second object cannot have it.
    PFile other(FolderOf(temp), "A.TXT");
    EXPECT_FALSE(other.Open(FILE_PERM_READ));
    EXPECT_EQ(FILE_ERR_CANNOT_OPEN, other.GetLastError());
    file.Close();
    EXPECT_TRUE(other.Open(FILE_PERM_READ)) << "any letter case names the same file";
}

TEST(PFile, ErrorCodesOfOpenCreateAndDelete)
{
    TempFolder temp;
    temp.Write("old.txt", "keep me");
    PPath folder = FolderOf(temp);

    PFile missing(folder, "missing.txt");
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.Open(FILE_PERM_READ));
    EXPECT_EQ(FILE_ERR_CANNOT_OPEN, missing.GetLastError());
    EXPECT_FALSE(missing.Delete());
    EXPECT_EQ(FILE_ERR_CANNOT_OPEN, missing.GetLastError());

    PFile old(folder, "OLD.TXT");
    EXPECT_TRUE(old.Exists());
    EXPECT_FALSE(old.Create());
    EXPECT_EQ(FILE_ERR_EXISTS, old.GetLastError());
    EXPECT_EQ("keep me", TempFolder::Read(temp / "old.txt"));

    PFile fresh(folder, "fresh.txt");
    EXPECT_TRUE(fresh.Create());
    EXPECT_EQ(FILE_ERR_NONE, fresh.GetLastError());
    EXPECT_FALSE(fresh.IsOpen()) << "Create leaves the file closed";
    EXPECT_TRUE(fresh.Exists());

    PPath nowhere(folder);
    nowhere.ToSubFolder("nowhere");
    PFile lost(nowhere, "x.txt");
    EXPECT_FALSE(lost.Create());
    EXPECT_EQ(FILE_ERR_CANNOT_CREATE, lost.GetLastError());

    ASSERT_TRUE(old.Open(FILE_PERM_READWRITE));
    EXPECT_TRUE(old.Delete()) << "Delete closes first";
    EXPECT_EQ(FILE_ERR_NONE, old.GetLastError());
    EXPECT_FALSE(old.Exists());
}

TEST(PFile, ClosedFileReportsNothing)
{
    PFile file("nothing.bin");
    char buffer[4];
    EXPECT_EQ(-1, file.Tell());
    EXPECT_EQ(0u, file.GetSize());
    EXPECT_EQ(0u, file.Read(buffer, 4));
    EXPECT_EQ(0u, file.Write(buffer, 4));
    EXPECT_EQ(-1, file.Seek(0, 0));
}

TEST(PFile, WriteSeekTellAndSizeWithoutBuffer)
{
    TempFolder temp;
    temp.Write("w.bin", "");
    PFile file(FolderOf(temp), "w.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READWRITE));
    EXPECT_EQ(5u, file.Write("hello", 5));
    EXPECT_EQ(2u, file.WriteNewLine());
    EXPECT_EQ(7u, file.GetSize());
    EXPECT_EQ(7, file.Tell());
    EXPECT_EQ(1, file.Seek(1, 0));
    char buffer[4] = {};
    EXPECT_EQ(3u, file.Read(buffer, 3));
    EXPECT_STREQ("ell", buffer);
    EXPECT_EQ(7, file.Seek(0, 2));
    EXPECT_EQ(-1, file.Seek(-100, 1));
    EXPECT_EQ(FILE_ERR_SEEK, file.GetLastError());
    file.Flush();
    file.Close();
    EXPECT_EQ("hello\r\n", TempFolder::Read(temp / "w.bin"));
}

TEST(PFile, BufferedReadShortAtTheEndSetsSeven)
{
    TempFolder temp;
    temp.Write("b.bin", "0123456789ABC"); // 13 bytes
    PFile file(FolderOf(temp), "b.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ, 10));
    char buffer[16] = {};
    ASSERT_EQ(6u, file.Read(buffer, 6)); // the buffer holds 0..9, four remain
    EXPECT_EQ(FILE_ERR_NONE, file.GetLastError());
    // Ten asked, four in the buffer and three more in the file.
    EXPECT_EQ(7u, file.Read(buffer, 10));
    EXPECT_EQ(FILE_ERR_END_OF_FILE, file.GetLastError());
    EXPECT_EQ(std::string("6789ABC"), std::string(buffer, 7));
    EXPECT_EQ(13, file.Tell());
    EXPECT_EQ(0u, file.Read(buffer, 1));
}

TEST(PFile, BufferedReadLargerThanTheBufferGoesStraightThroughThenRefills)
{
    TempFolder temp;
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += static_cast<char>('a' + i % 26);
    temp.Write("big.bin", data);
    PFile file(FolderOf(temp), "big.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ, 8));
    char buffer[64] = {};
    ASSERT_EQ(2u, file.Read(buffer, 2));
    ASSERT_EQ(40u, file.Read(buffer, 40)); // 6 from the buffer, 34 straight
    EXPECT_EQ(data.substr(2, 40), std::string(buffer, 40));
    EXPECT_EQ(FILE_ERR_NONE, file.GetLastError());
    EXPECT_EQ(42, file.Tell());
    ASSERT_EQ(8u, file.Read(buffer, 8)); // from the refilled buffer
    EXPECT_EQ(data.substr(42, 8), std::string(buffer, 8));
    // A large read that meets the end: what came, and seven.
    EXPECT_EQ(50u, file.Read(buffer, 60));
    EXPECT_EQ(FILE_ERR_END_OF_FILE, file.GetLastError());
    EXPECT_EQ(data.substr(50), std::string(buffer, 50));
}

namespace {

// Overwrites the file behind an open PFile's back: bytes a read still gives
// from before came out of the buffer, not from a system read.
void Overwrite(const std::string& path, const std::string& bytes)
{
    FILE* raw = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, raw);
    std::fputs(bytes.c_str(), raw);
    std::fclose(raw);
}

} // namespace

TEST(PFile, ALargeReadBringsTheBytesBehindItIntoTheBuffer)
{
    TempFolder temp;
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    temp.Write("a.bin", lower);
    PFile file(FolderOf(temp), "a.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ, 4));
    char buffer[32] = {};
    ASSERT_EQ(10u, file.Read(buffer, 10)); // straight: larger than the buffer
    EXPECT_EQ(lower.substr(0, 10), std::string(buffer, 10));
    EXPECT_EQ(FILE_ERR_NONE, file.GetLastError());
    Overwrite(temp / "a.bin", upper);
    // The buffer's four bytes came with the large read; the fifth is read anew.
    ASSERT_EQ(5u, file.Read(buffer, 5));
    EXPECT_EQ("klmnO", std::string(buffer, 5));
    EXPECT_EQ(15, file.Tell());
    // A large read that ends exactly at the end of the file says so.
    ASSERT_EQ(11u, file.Read(buffer, 11));
    EXPECT_EQ(upper.substr(15), std::string(buffer, 11));
    EXPECT_EQ(FILE_ERR_END_OF_FILE, file.GetLastError());
    EXPECT_EQ(26, file.Tell());
    EXPECT_EQ(0u, file.Read(buffer, 1));
}

TEST(PFile, AShortReadAheadLastsOneRefillAndASeekForgetsIt)
{
    TempFolder temp;
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    temp.Write("h.bin", lower);
    PFile file(FolderOf(temp), "h.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ, 16));
    char buffer[16] = {};

    file.ReadAheadAtMost(3);
    ASSERT_EQ(1u, file.Read(buffer, 1));
    Overwrite(temp / "h.bin", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Three bytes were read ahead; the fourth needs a refill, a full one again.
    ASSERT_EQ(5u, file.Read(buffer, 5));
    EXPECT_EQ("bcDEF", std::string(buffer, 5));
    Overwrite(temp / "h.bin", lower);
    ASSERT_EQ(10u, file.Read(buffer, 10));
    EXPECT_EQ("GHIJKLMNOP", std::string(buffer, 10)) << "the whole buffer was filled";

    // A request longer than the limit still gets all it asked for.
    EXPECT_EQ(0, file.Seek(0, 0));
    file.ReadAheadAtMost(2);
    ASSERT_EQ(6u, file.Read(buffer, 6));
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    EXPECT_EQ(FILE_ERR_NONE, file.GetLastError());

    // Set, then a seek: the refill after the seek fills the whole buffer.
    file.ReadAheadAtMost(1);
    EXPECT_EQ(20, file.Seek(20, 0));
    ASSERT_EQ(1u, file.Read(buffer, 1));
    Overwrite(temp / "h.bin", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(5u, file.Read(buffer, 5));
    EXPECT_EQ("vwxyz", std::string(buffer, 5));
}

TEST(PFile, BytesReadInPlaceComeFromTheBufferAndRefuseWhatItCannotHold)
{
    TempFolder temp;
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    temp.Write("v.bin", lower);
    PFile file(FolderOf(temp), "v.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ, 10));
    char c = 0;
    ASSERT_EQ(1u, file.Read(&c, 1)); // the buffer holds a..j
    const uint8_t* bytes = file.ReadInPlace(4);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ("bcde", std::string(reinterpret_cast<const char*>(bytes), 4));
    EXPECT_EQ(5, file.Tell());
    // Eight more than the five held: the five move to the front and the
    // file fills the rest of the buffer behind them.
    Overwrite(temp / "v.bin", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    bytes = file.ReadInPlace(8);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ("fghijKLM", std::string(reinterpret_cast<const char*>(bytes), 8));
    EXPECT_EQ(13, file.Tell());
    Overwrite(temp / "v.bin", lower);
    ASSERT_EQ(2u, file.Read(&c, 1) + file.Read(&c, 1));
    EXPECT_EQ('O', c) << "the bytes behind came with the same refill";

    struct Case
    {
        const char* what;
        int32_t at;
        uint32_t count;
    };
    const Case refused[] = {
        { "more than the buffer holds", 0, 11 },
        { "past the end of the file", 20, 7 },
        { "a file already at its end", 26, 1 },
    };
    for (const Case& r : refused) {
        ASSERT_EQ(r.at, file.Seek(r.at, 0)) << r.what;
        EXPECT_EQ(nullptr, file.ReadInPlace(r.count)) << r.what;
        EXPECT_EQ(r.at, file.Tell()) << r.what << ": the position stays";
        if (r.at < 26) {
            ASSERT_EQ(1u, file.Read(&c, 1)) << r.what;
            EXPECT_EQ(lower[static_cast<size_t>(r.at)], c) << r.what;
        }
    }
    file.Close();
    PFile plain(FolderOf(temp), "v.bin");
    ASSERT_TRUE(plain.Open(FILE_PERM_READ));
    EXPECT_EQ(nullptr, plain.ReadInPlace(1)) << "a file without a buffer";
    EXPECT_EQ(0, plain.Tell());
}

TEST(PFile, SeekInsideTheBufferOnlyMovesThePosition)
{
    TempFolder temp;
    temp.Write("s.bin", "abcdefghijklmnopqrstuvwxyz");
    PFile file(FolderOf(temp), "s.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ, 16));
    char c = 0;
    ASSERT_EQ(1u, file.Read(&c, 1));
    // Change the file behind the buffer's back: a read served from the buffer
    // still gives the old bytes, which shows no system read happened.
    {
        std::string path = temp / "s.bin";
        FILE* raw = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(nullptr, raw);
        std::fputs("ABCDEFGHIJKLMNOPQRSTUVWXYZ", raw);
        std::fclose(raw);
    }
    EXPECT_EQ(10, file.Seek(10, 0));
    ASSERT_EQ(1u, file.Read(&c, 1));
    EXPECT_EQ('k', c);
    EXPECT_EQ(5, file.Seek(-6, 1));
    ASSERT_EQ(1u, file.Read(&c, 1));
    EXPECT_EQ('f', c);
    // Outside the buffered range the file is read anew.
    EXPECT_EQ(20, file.Seek(20, 0));
    ASSERT_EQ(1u, file.Read(&c, 1));
    EXPECT_EQ('U', c);
    EXPECT_EQ(26, file.Seek(0, 2));
    EXPECT_EQ(26, file.Seek(-1000, 1)) << "a failed seek keeps the position";
    EXPECT_EQ(FILE_ERR_SEEK, file.GetLastError());
}

TEST(PFile, ReadLineHandlesBothLineEnds)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "a\r\n\r\nb", { "a", "", "b" } }, { "a\n\nb", { "a", "b" } },
        { "one\r\ntwo\r\n", { "one", "two" } }, { "\r\n", { "" } }, { "", {} }, { "end", { "end" } },
        { "0123456789", { "0123", "4567", "89" } }, // pieces of max characters
    };
    for (bool buffered : { false, true }) {
        for (const Case& c : cases) {
            TempFolder temp;
            temp.Write("lines.txt", c.bytes);
            PFile file(FolderOf(temp), "lines.txt");
            ASSERT_TRUE(file.Open(FILE_PERM_READ, buffered ? 3 : 0));
            std::vector<std::string> lines;
            char buffer[5];
            int length;
            while ((length = file.ReadLine(buffer, 4)) >= 0) {
                EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
                lines.push_back(buffer);
                ASSERT_LT(lines.size(), 10u);
            }
            EXPECT_EQ(c.lines, lines) << "buffered " << buffered << ": " << c.bytes;
        }
    }
}

TEST(PFile, CompareTimeOrdersByLastWrite)
{
    TempFolder temp;
    temp.Write("old.txt", "1");
    temp.Write("new.txt", "2");
    struct timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (temp / "old.txt").c_str(), times, 0));
    times[0].tv_sec = times[1].tv_sec = 1100000000;
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (temp / "new.txt").c_str(), times, 0));
    PFile older(FolderOf(temp), "old.txt");
    PFile newer(FolderOf(temp), "new.txt");
    ASSERT_TRUE(older.Open(FILE_PERM_READ));
    ASSERT_TRUE(newer.Open(FILE_PERM_READ));
    EXPECT_EQ(1, newer.CompareTime(older));
    EXPECT_EQ(-1, older.CompareTime(newer));
    EXPECT_EQ(0, older.CompareTime(older));
}

TEST(PFileDeathTest, CompareTimeOnAClosedFileIsFatal)
{
    TempFolder temp;
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    PFile a("a");
    PFile b("b");
    EXPECT_EXIT(a.CompareTime(b), testing::ExitedWithCode(255), "");
}

TEST(PFileDeathTest, APathThatDoesNotFitIsFatal)
{
    TempFolder temp;
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    PPath folder(PPath::EmptyTag {});
    folder.Set("/", nullptr);
    std::string name(FULL_PATH_LENGTH, 'n');
    EXPECT_EXIT(PFile(folder, name.c_str()), testing::ExitedWithCode(255), "");
}

namespace {

// Memory for a block that lies the given distance past the block's place in
// the file's 4 KB pages.
struct PagedMemory
{
    explicit PagedMemory(size_t size)
        : base(static_cast<uint8_t*>(std::aligned_alloc(4096, (size + 2 * 4096) & ~size_t(4095))))
    {
    }
    ~PagedMemory() { std::free(base); }
    PagedMemory(const PagedMemory&) = delete;
    PagedMemory& operator=(const PagedMemory&) = delete;
    uint8_t* At(uint32_t filePosition, uint32_t distance) const
    {
        return base + ((filePosition + distance) & 4095u);
    }
    uint8_t* base;
};

std::string Pattern(size_t size)
{
    std::string data(size, ' ');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return data;
}

std::string Bytes(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace

// A block larger than the buffer whose memory lies just past its place in the
// file's pages is copied slowly by the processor; it is read another way, and
// must come out as a straight read does: whole, with the bytes behind it in
// the buffer, at the same position and with the same end of file.
TEST(PFile, ABlockReadsTheSameWhereverItsMemoryLies)
{
    TempFolder temp;
    constexpr uint32_t BUFFER = FILE_STAGED_READ_MIN_BUFFER;
    constexpr uint32_t BLOCK = 3 * BUFFER + 7;
    constexpr uint32_t TAIL = 100;
    const uint32_t distances[] = { 0, 1, 16, 63, 64, 100, 4095 };
    PagedMemory memory(2 * BLOCK);

    // The bytes behind the block came with it: they are still the old ones
    // after the file changed behind the buffer's back.
    constexpr uint32_t HEAD = 5;
    const std::string data = Pattern(HEAD + BLOCK + TAIL);
    std::string upper = data;
    for (char& c : upper)
        c = static_cast<char>(c - 'a' + 'A');
    for (uint32_t d : distances) {
        SCOPED_TRACE(d);
        temp.Write("p.bin", data);
        PFile file(FolderOf(temp), "p.bin");
        ASSERT_TRUE(file.Open(FILE_PERM_READ, BUFFER));
        char head[HEAD];
        ASSERT_EQ(HEAD, file.Read(head, HEAD));
        uint8_t* block = memory.At(HEAD, d);
        ASSERT_EQ(BLOCK, file.Read(block, BLOCK));
        EXPECT_EQ(data.substr(HEAD, BLOCK), Bytes(block, BLOCK));
        EXPECT_EQ(FILE_ERR_NONE, file.GetLastError());
        EXPECT_EQ(static_cast<int32_t>(HEAD + BLOCK), file.Tell());
        Overwrite(temp / "p.bin", upper);
        char tail[TAIL];
        ASSERT_EQ(TAIL, file.Read(tail, TAIL));
        EXPECT_EQ(data.substr(HEAD + BLOCK), std::string(tail, TAIL));
        // A block that meets the end of the file: what came, and seven.
        EXPECT_EQ(static_cast<int32_t>(HEAD), file.Seek(HEAD, 0));
        ASSERT_EQ(BLOCK + TAIL, file.Read(block, 2 * BLOCK));
        EXPECT_EQ(upper.substr(HEAD), Bytes(block, BLOCK + TAIL));
        EXPECT_EQ(FILE_ERR_END_OF_FILE, file.GetLastError());
        EXPECT_EQ(static_cast<int32_t>(HEAD + BLOCK + TAIL), file.Tell());
    }

    // Wherever the block starts in the file, against a buffer wherever it
    // happens to lie: the pieces through the buffer land at every distance
    // from it, near and far, also with a buffer of no whole number of pages.
    const std::string wide = Pattern(4096 + BLOCK + TAIL);
    temp.Write("w.bin", wide);
    for (uint32_t buffer : { BUFFER, BUFFER + 100 })
        for (uint32_t head = 1; head < 4096; head += 12) {
            for (uint32_t d : distances) {
                PFile file(FolderOf(temp), "w.bin");
                ASSERT_TRUE(file.Open(FILE_PERM_READ, buffer));
                ASSERT_EQ(head, static_cast<uint32_t>(file.Seek(static_cast<int32_t>(head), 0)));
                uint8_t* block = memory.At(head, d);
                ASSERT_EQ(BLOCK, file.Read(block, BLOCK)) << buffer << " " << head << " " << d;
                ASSERT_EQ(wide.substr(head, BLOCK), Bytes(block, BLOCK)) << buffer << " " << head << " " << d;
                char tail[TAIL];
                ASSERT_EQ(TAIL, file.Read(tail, TAIL)) << buffer << " " << head << " " << d;
                ASSERT_EQ(wide.substr(head + BLOCK, TAIL), std::string(tail, TAIL))
                    << buffer << " " << head << " " << d;
                ASSERT_EQ(static_cast<int32_t>(head + BLOCK + TAIL), file.Tell())
                    << buffer << " " << head << " " << d;
            }
        }
}
