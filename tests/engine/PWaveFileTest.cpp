/*
 * Checks the WAVE reader against sox and against files built by hand. WaveBytes assembles chunks
 * with whatever sizes a test states, and LoadFile runs PWaveFile::Load on the result and takes
 * over what it allocates. The sox tests compare format and samples with a second reader, while the
 * damage table fixes which error each broken layout gives. The last two tests use the stepwise
 * calls, which go in the order Open, SeekData, Read, Close, with the RIFF chunk from Open handed
 * on to SeekData.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/PWaveFile.h"
#include "support/TempFolder.h"

namespace {

// A WAVE file put together chunk by chunk, sizes as given (so tests can lie).
class WaveBytes
{
public:
    WaveBytes& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    WaveBytes& U16(uint16_t v)
    {
        // Low byte first, as RIFF stores numbers: 22050 is 0x5622 and is written as 22 56.
        m_bytes += char(v & 0xFF);
        m_bytes += char(v >> 8);
        return *this;
    }
    WaveBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Writes only the eight header bytes. The body must be added by the caller, and neither its
    // length nor the pad byte after an odd body is looked after here.
    WaveBytes& Chunk(const char* id, uint32_t size) { return Raw(std::string(id, 4)).U32(size); }
    // fmt chunk body of PCM: tag, channels, rate, bytes/s, align, bits.
    WaveBytes& Pcm(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        // Integer division: one channel of 16 bits gives 2, but one of 4 bits gives 0, and the
        // bytes per second then become 0 too.
        uint16_t align = uint16_t(channels * bits / 8);
        return U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
    }
    // Fixes the RIFF size to the real length.
    std::string Finish() const
    {
        std::string out = m_bytes;
        // The RIFF size counts what follows its own id and size fields, hence the 8. At least
        // eight bytes must have been added, or the subtraction wraps and the loop writes past the
        // end. The object itself stays unchanged, so its RIFF size remains as it was given.
        uint32_t riff = uint32_t(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + i] = char((riff >> (8 * i)) & 0xFF);
        return out;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The RIFF size is left at 0 so that a caller can still append chunks before Finish. With a
// fmtSize of 14 the bits field is cut off; with 18 two zero bytes follow, which read as an extra
// size of 0.
WaveBytes PlainWave(const std::string& samples, uint32_t fmtSize = 16)
{
    // The PCM block, cut or padded to the fmt chunk's size.
    std::string fmt = WaveBytes().Pcm(1, 1, 22050, 16).Bytes();
    fmt.resize(fmtSize, '\0');
    WaveBytes w;
    w.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", fmtSize).Raw(fmt);
    w.Chunk("data", uint32_t(samples.size())).Raw(samples);
    return w;
}

struct Loaded
{
    // No expected result is negative one, so a value that Load never set would show.
    int result = -1;
    uint32_t size = 0;
    std::unique_ptr<PWaveFormat> format;
    std::vector<uint8_t> data;
};

// Load hands over two allocations: the format, which the unique_ptr takes, and the samples, an
// array that is copied and then released with delete[]. Each failing load is also checked here for
// null pointers and a size of 0, so the callers need only compare the result.
Loaded LoadFile(const std::string& path)
{
    Loaded out;
    PWaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    out.result = PWaveFile::Load(path.c_str(), &out.size, &format, &data);
    out.format.reset(format);
    if (data)
        out.data.assign(data, data + out.size);
    delete[] data;
    if (out.result != 0) {
        EXPECT_EQ(format, nullptr);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(out.size, 0u);
    }
    return out;
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    // The output may be raw samples with zero bytes in them, so it is appended by count and not as
    // a C string.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

long SoxInfo(const std::string& option, const std::string& path)
{
    // The leading "0" makes empty output, as when soxi is not installed, read as 0 instead of
    // making stol throw. It does not change a real number: "02" is still 2, since stol reads base
    // 10. The single quotes allow spaces in the path, but not a quote.
    return std::stol("0" + RunCommand("soxi " + option + " '" + path + "'"));
}

} // namespace

// Sound files recorded elsewhere read back as sox reads them: format, length
// and every sample.
TEST(WaveFile, ReadsTheSystemsSoundFilesAsSoxDoes)
{
    const std::filesystem::path folder("/usr/share/sounds/alsa");
    ASSERT_TRUE(std::filesystem::exists(folder / "Front_Center.wav")) << "alsa-utils sounds missing";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".wav")
            continue;
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        Loaded wave = LoadFile(path);
        ASSERT_EQ(wave.result, 0);
        long channels = SoxInfo("-c", path);
        long rate = SoxInfo("-r", path);
        long bits = SoxInfo("-b", path);
        long samples = SoxInfo("-s", path);
        EXPECT_EQ(wave.format->m_nFormatTag, 1);
        EXPECT_EQ(wave.format->m_nChannels, channels);
        EXPECT_EQ(wave.format->m_nSamplesPerSec, rate);
        EXPECT_EQ(wave.format->m_nBitsPerSample, bits);
        EXPECT_EQ(wave.format->m_nBlockAlign, channels * bits / 8);
        // soxi counts samples per channel, so the byte size needs the channel count as well: 1000
        // samples of 16-bit stereo are 4000 bytes.
        EXPECT_EQ(long(wave.size), samples * channels * bits / 8);
        // sox writes the same samples as raw little-endian signed integers.
        std::string raw
            = RunCommand("sox '" + path + "' -t raw -e signed-integer -L -b " + std::to_string(bits) + " -");
        // Has to stop the test on a mismatch, because memcmp below reads raw.size() bytes from
        // both buffers.
        ASSERT_EQ(raw.size(), wave.data.size());
        EXPECT_EQ(0, std::memcmp(raw.data(), wave.data.data(), raw.size()));
        ++files;
    }
    // Without this, a folder holding no .wav files would pass with nothing compared.
    EXPECT_GT(files, 0);
}

// A file sox made with an unusual layout (8-bit mono, odd length, a LIST
// chunk before the samples) reads back too.
TEST(WaveFile, ReadsSoxOutputWithOtherChunksAndOddLength)
{
    TempFolder temp;
    std::string path = temp / "tone.wav";
    // 0.0101 s at 11025 Hz is about 111 samples, and at one byte each the data chunk gets an odd
    // length. A reader that counted the pad byte would report an even size.
    std::string command
        = "sox -n -r 11025 -c 1 -b 8 --comment 'kelvane' '" + path + "' synth 0.0101 sine 440 2>&1";
    RunCommand(command);
    ASSERT_TRUE(std::filesystem::exists(path));
    Loaded wave = LoadFile(path);
    ASSERT_EQ(wave.result, 0);
    EXPECT_EQ(wave.format->m_nChannels, 1);
    EXPECT_EQ(wave.size % 2, 1u);
    EXPECT_EQ(wave.format->m_nBitsPerSample, 8);
    EXPECT_EQ(wave.format->m_nSamplesPerSec, 11025u);
    // Eight-bit WAVE samples are unsigned, unlike the wider ones, so sox must be asked for that
    // encoding.
    std::string raw = RunCommand("sox '" + path + "' -t raw -e unsigned-integer -b 8 -");
    ASSERT_EQ(raw.size(), wave.data.size());
    EXPECT_EQ(0, std::memcmp(raw.data(), wave.data.data(), raw.size()));
}

// Each kind of damage gives its own error, and nothing is handed out.
TEST(WaveFile, DamagedFilesGiveTheirErrors)
{
    TempFolder temp;
    const std::string samples = std::string("\x01\x02\x03\x04", 4);
    WaveBytes floatWithExtra;
    // 20 is the 16-byte block, a 2-byte count and the 2 extra bytes it announces.
    floatWithExtra.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", 20).Pcm(2, 1, 8000, 16).U16(2).Raw("ab");
    floatWithExtra.Chunk("data", 4).Raw(samples);
    WaveBytes shortExtra;
    // The sizes agree with each other (16 + 2 + 32 = 50), but only 2 of the 32 extra bytes are
    // present.
    shortExtra.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", 50).Pcm(2, 1, 8000, 16).U16(32).Raw("ab");
    // A float format in a 16-byte block has no extra-size field: what follows
    // is the next chunk, not a count.
    WaveBytes floatShortBlock;
    floatShortBlock.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", 16).Pcm(3, 1, 8000, 32);
    floatShortBlock.Chunk("data", 4).Raw(samples);
    WaveBytes extraCountCut;
    // The chunk claims 18 bytes and the file ends after 17, in the middle of the extra count.
    extraCountCut.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", 18).Pcm(2, 1, 8000, 16).Raw("a");
    WaveBytes noData;
    noData.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", 16).Pcm(1, 1, 8000, 8);
    WaveBytes listFirst;
    // Chunks start at even offsets, so the 5-byte body is followed by a pad byte that its size
    // leaves out. A search that did not skip it would look for "fmt " one byte too early.
    listFirst.Chunk("RIFF", 0).Raw("WAVE").Chunk("LIST", 5).Raw("INFOx").Raw(std::string(1, '\0'));
    listFirst.Chunk("fmt ", 16).Pcm(1, 1, 8000, 8).Chunk("data", 4).Raw(samples);
    WaveBytes hugeData;
    // Announces nearly 4 GiB with 4 bytes behind it; the reader must report this and not hand out
    // a buffer.
    hugeData.Chunk("RIFF", 0)
        .Raw("WAVE")
        .Chunk("fmt ", 16)
        .Pcm(1, 1, 8000, 8)
        .Chunk("data", 0xFFFFFFF0u)
        .Raw(samples);

    struct Case
    {
        const char* name;
        std::string bytes;
        int expected;
        uint32_t size;
    };
    // The cuts fall at chosen offsets of the plain file, whose fmt body starts at 20 and samples
    // at 44. Cutting at 30 leaves 10 of 16 format bytes, and cutting at 46 leaves 2 of 4 sample
    // bytes. "not_wave" overwrites bytes 8 to 11, the form type. An empty file counts as a missing
    // chunk, not as a wrong one.
    const Case cases[] = {
        { "pcm16", PlainWave(samples).Finish(), 0, 4 },
        { "pcm18", PlainWave(samples, 18).Finish(), 0, 4 },
        { "nonpcm_extra", floatWithExtra.Finish(), 0, 4 },
        { "list_first", listFirst.Finish(), 0, 4 },
        { "float_16", floatShortBlock.Finish(), 0, 4 },
        { "fmt14", PlainWave(samples, 14).Finish(), PWaveFile::ERR_NOT_WAVE, 0 },
        { "not_riff", "RIFX" + PlainWave(samples).Finish().substr(4), PWaveFile::ERR_NOT_WAVE, 0 },
        { "not_wave", PlainWave(samples).Finish().replace(8, 4, "AVI "), PWaveFile::ERR_NOT_WAVE, 0 },
        { "empty", "", PWaveFile::ERR_CHUNK_NOT_FOUND, 0 },
        { "no_fmt", WaveBytes().Chunk("RIFF", 4).Raw("WAVE").Finish(), PWaveFile::ERR_CHUNK_NOT_FOUND, 0 },
        { "fmt_cut", PlainWave(samples).Finish().substr(0, 30), PWaveFile::ERR_SHORT_FORMAT, 0 },
        { "extra_count_cut", extraCountCut.Finish(), PWaveFile::ERR_SHORT_FORMAT, 0 },
        { "extra_cut", shortExtra.Finish(), PWaveFile::ERR_NOT_WAVE, 0 },
        { "no_data", noData.Finish(), PWaveFile::ERR_CHUNK_NOT_FOUND, 0 },
        { "data_cut", PlainWave(samples).Finish().substr(0, 46), PWaveFile::ERR_SHORT_DATA, 0 },
        { "data_huge", hugeData.Finish(), PWaveFile::ERR_SHORT_DATA, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded wave = LoadFile(temp.Write(std::string(c.name) + ".wav", c.bytes));
        EXPECT_EQ(wave.result, c.expected);
        EXPECT_EQ(wave.size, c.size);
        if (c.expected == 0) {
            EXPECT_EQ(std::string(wave.data.begin(), wave.data.end()), samples);
        }
    }
    EXPECT_EQ(LoadFile(temp / "missing.wav").result, PWaveFile::ERR_CANNOT_OPEN);
}

// The extra bytes of a non-PCM format are kept; PCM has none.
TEST(WaveFile, OpenKeepsTheFormatsExtraBytes)
{
    TempFolder temp;
    WaveBytes w;
    w.Chunk("RIFF", 0).Raw("WAVE").Chunk("fmt ", 22).Pcm(0x11, 1, 8000, 4).U16(4).Raw("wxyz");
    w.Chunk("data", 2).Raw("pq");
    std::string path = temp.Write("adpcm.wav", w.Finish());
    PWaveIO* io = nullptr;
    PWaveFormat* format = nullptr;
    PWaveChunk riff;
    ASSERT_EQ(PWaveFile::Open(path.c_str(), &io, &format, &riff), 0);
    // Open gives the format to the caller, who must delete it; the reader itself is released
    // separately by Close.
    std::unique_ptr<PWaveFormat> owned(format);
    EXPECT_EQ(format->m_nFormatTag, 0x11);
    EXPECT_EQ(format->m_nExtraSize, 4);
    EXPECT_EQ(std::string(format->m_aExtra.begin(), format->m_aExtra.end()), "wxyz");
    EXPECT_EQ(riff.m_nDataOffset, 8u);
    PWaveFile::Close(io);
}

// Reading in pieces takes from the data chunk only and counts down what is left.
TEST(WaveFile, ReadTakesThePiecesOfTheDataChunk)
{
    TempFolder temp;
    WaveBytes w = PlainWave("0123456789");
    // A chunk behind the samples, so that a read running past the data chunk would return "JUNK"
    // bytes instead of stopping.
    w.Chunk("junk", 4).Raw("JUNK");
    // Opened in another letter case, as data files name their sounds.
    temp.Write("Piece.wav", w.Finish());
    std::string path = temp / "PIECE.WAV";
    PWaveIO* io = nullptr;
    PWaveFormat* format = nullptr;
    PWaveChunk riff;
    ASSERT_EQ(PWaveFile::Open(path.c_str(), &io, &format, &riff), 0);
    std::unique_ptr<PWaveFormat> owned(format);
    PWaveChunk data;
    ASSERT_EQ(PWaveFile::SeekData(&io, &data, &riff), 0);
    EXPECT_EQ(data.m_nSize, 10u);

    uint8_t buffer[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(PWaveFile::Read(io, 4, buffer, &data, &got), 0);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(data.m_nSize, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
    // Asks for 16 with 6 left: the read is cut to the remainder and is no error. The count left
    // lives in the chunk passed in, so the same one must go to each Read.
    EXPECT_EQ(PWaveFile::Read(io, 16, buffer, &data, &got), 0);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "456789");
    // At the end a read still succeeds, and only the count of 0 tells the caller to stop.
    EXPECT_EQ(PWaveFile::Read(io, 16, buffer, &data, &got), 0);
    EXPECT_EQ(got, 0u);

    // Seeking to the samples again starts them over.
    ASSERT_EQ(PWaveFile::SeekData(&io, &data, &riff), 0);
    EXPECT_EQ(PWaveFile::Read(io, 3, buffer, &data, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "012");
    PWaveFile::Close(io);
}
