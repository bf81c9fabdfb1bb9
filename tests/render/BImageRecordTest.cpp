/*
 * Tests the run-length code of image rows, then whole image records, then records saved and loaded
 * through an object store. Each row opens with a signed two-byte code, high byte first: a positive
 * code counts raw pixels, a negative one counts the packed units that follow, and in these units a
 * negative control is a run and a positive one a literal. The decoders return the bytes they
 * consumed, which lets a caller step from row to row, or -1 for damaged data. The store tests send
 * the same rows through a save and a load, so a change to the row code shows up at each level.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PNetwork.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "render/BImage.h"
#include "render/BNullImage.h"
#include "support/CountingSession.h"
#include "support/ExpectFatal.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"

using Bytes = std::vector<uint8_t>;

namespace {

// EncodeRowData is not told how large its output is, so the buffer is made at the worst-case size
// first and cut to the returned length afterwards.
Bytes Encode(const Bytes& row, int width, int bits)
{
    Bytes out(BImage::EncodedRowMax(width, bits));
    const int n = BImage::EncodeRowData(row.data(), width, bits, out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

// Gives back the row and sets consumed to the decoder's return value: the coded bytes used, or -1
// if the row was refused.
Bytes Decode(const Bytes& coded, int width, int bits, int* consumed)
{
    Bytes row(static_cast<size_t>(width) * (bits / 8), 0);
    *consumed = BImage::DecodeRowData(coded.data(), coded.size(), row.data(), width, bits);
    return row;
}

} // namespace

// The row layouts the record format fixes, byte for byte.
TEST(ImageRowCode, PacksRunsAndLiteralsAsTheFormatLaysThemOut)
{
    struct Case
    {
        const char* what;
        Bytes row;
        int width;
        int bits;
        Bytes coded;
    };
    const Bytes eightSame(8, 0x5A);
    const Bytes eightDifferent = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // 300 equal bytes need three runs, as the one-byte control carries 127 at most here: 127 + 127
    // + 46 = 300. That makes three control and pixel pairs, six units, hence the row code -6
    // (0xFF, 0xFA).
    Bytes threeHundred(300, 9);
    Bytes threeHundred32;
    // At 32 bits a unit is a whole word, so one control holds the full run. -300 is 0xFFFFFED4,
    // stored low byte first as D4 FE FF FF, unlike the row code, which is stored high byte first.
    // Control and pixel make two units, hence the code -2.
    for (int i = 0; i < 300; ++i)
        threeHundred32.insert(threeHundred32.end(), { 1, 2, 3, 4 });
    // The last case stays raw because packing gains nothing: control 1, pixel 7, control -3, pixel
    // 5 are four units, as many as the four raw pixels.
    const Case cases[] = {
        { "eight equal bytes", eightSame, 8, 8, { 0xFF, 0xFE, 0xF8, 0x5A } },
        { "eight different bytes", eightDifferent, 8, 8, { 0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "300 equal bytes", threeHundred, 300, 8,
            { 0xFF, 0xFA, 0x81, 9, 0x81, 9, static_cast<uint8_t>(-46), 9 } },
        { "300 equal words", threeHundred32, 300, 32, { 0xFF, 0xFE, 0xD4, 0xFE, 0xFF, 0xFF, 1, 2, 3, 4 } },
        { "24-bit pixel 1, 2, 3", { 1, 2, 3 }, 1, 24, { 0x00, 0x01, 3, 2, 1, 0 } },
        { "literal then run", { 7, 5, 5, 5 }, 4, 8, { 0x00, 0x04, 7, 5, 5, 5 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.row, c.width, c.bits), c.coded) << c.what;
        int consumed = 0;
        const Bytes back = Decode(c.coded, c.width, c.bits, &consumed);
        EXPECT_EQ(consumed, static_cast<int>(c.coded.size())) << c.what;
        // 24-bit pixels come back with their bytes reversed, so for them only the coded bytes and
        // the consumed count are compared.
        if (c.bits != 24) {
            EXPECT_EQ(back, c.row) << c.what;
        }
    }
}

TEST(ImageRowCode, TwentyFourBitRowsComeBackWithTheirBytesReversed)
{
    // The writer widens p0, p1, p2 to a word whose file bytes are p2, p1, p0;
    // the reader takes the file bytes in order. This is how BMP order (b, g, r)
    // turns into the surface's r, g, b and back.
    const Bytes row = { 1, 2, 3, 10, 20, 30 };
    int consumed = 0;
    const Bytes back = Decode(Encode(row, 2, 24), 2, 24, &consumed);
    EXPECT_EQ(back, (Bytes { 3, 2, 1, 30, 20, 10 }));
}

TEST(ImageRowCode, SixteenBitRowThatDoesNotPackIsWrittenRawAndReadsBack)
{
    // Three different pixels leave no run to pack. The raw code counts pixels, not bytes: it is 3
    // although six bytes follow.
    const Bytes row = { 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A };
    const Bytes coded = Encode(row, 3, 16);
    ASSERT_EQ(coded.size(), 2u + 6u);
    EXPECT_EQ(coded[0], 0);
    EXPECT_EQ(coded[1], 3);
    int consumed = 0;
    EXPECT_EQ(Decode(coded, 3, 16, &consumed), row);
}

// An unknown depth gives 0 from both directions, which keeps it apart from the -1 of a damaged
// row.
TEST(ImageRowCode, UnknownDepthWritesAndReadsNothing)
{
    uint8_t out[8];
    const uint8_t row[4] = { 1, 2, 3, 4 };
    EXPECT_EQ(BImage::EncodeRowData(row, 4, 12, out), 0);
    uint8_t back[4];
    EXPECT_EQ(BImage::DecodeRowData(out, sizeof out, back, 4, 12), 0);
}

// Every damaged row is refused before a byte lands outside the row.
TEST(ImageRowCode, RefusesRowsThatWouldRunPastTheRowOrTheData)
{
    struct Case
    {
        const char* what;
        Bytes coded;
        int width;
        int bits;
    };
    // Counts are checked against both the row and the data. 0xFB is a run of 5 in a row of 4;
    // 0xFF, 0xFF promises one unit, which leaves a control without its pixel. In the 32-bit case
    // the control is 0x80000000, the lowest 32-bit value, whose negation does not fit in an int,
    // so a plain sign change cannot give its length. The 16-bit control F0 FF is -16 in a row of
    // 8.
    const Case cases[] = {
        { "raw row wider than the image", { 0x00, 0x05, 1, 2, 3, 4, 5 }, 4, 8 },
        { "raw row beyond the data", { 0x00, 0x04, 1, 2 }, 4, 8 },
        { "packed units beyond the data", { 0xFF, 0xFC, 0xFE, 1 }, 4, 8 },
        { "run longer than the row", { 0xFF, 0xFE, 0xFB, 1 }, 4, 8 },
        { "run without its pixel", { 0xFF, 0xFF, 0xFE }, 4, 8 },
        { "literal longer than its units", { 0xFF, 0xFE, 0x03, 1 }, 4, 8 },
        { "literal longer than the row", { 0xFF, 0xFB, 0x04, 1, 2, 3, 4 }, 3, 8 },
        { "huge 32-bit run", { 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x80, 1, 2, 3, 4 }, 16, 32 },
        { "16-bit run past the row", { 0xFF, 0xFE, 0xF0, 0xFF, 1, 2 }, 8, 16 },
        { "no code at all", { 0x00 }, 4, 8 },
    };
    for (const Case& c : cases) {
        // A guard byte behind the row shows any write past it.
        Bytes row(static_cast<size_t>(c.width) * (c.bits / 8) + 1, 0xEE);
        // The decoder gets no size for the row buffer; width and bits alone tell it where the row
        // ends.
        const int n = BImage::DecodeRowData(c.coded.data(), c.coded.size(), row.data(), c.width, c.bits);
        EXPECT_EQ(n, -1) << c.what;
        EXPECT_EQ(row.back(), 0xEE) << c.what;
    }
}

// Rows read from a file stop at the bytes the record has left.
TEST(ImageRowCode, RowsFromAFileStayWithinTheBytesLeft)
{
    kvtest::ScratchFolder folder;
    Bytes coded = Encode(Bytes(6, 4), 6, 8); // code -2, control -6, pixel
    const Bytes raw = Encode(Bytes { 1, 2, 3, 4, 5, 6 }, 6, 8); // code 6, six pixels
    coded.insert(coded.end(), raw.begin(), raw.end());
    folder.Write("rows.bin", coded);
    {
        PFile file(folder.Path(), "rows.bin");
        ASSERT_TRUE(file.Open(FILE_PERM_READ));
        Bytes row(6, 0);
        // The first row takes 4 bytes, so the second call starts at the raw row with 4 fewer bytes
        // left. A caller has to subtract each returned count in this way.
        EXPECT_EQ(BImage::DecodeRow(&file, row.data(), 6, 8, static_cast<uint32_t>(coded.size())), 4);
        EXPECT_EQ(row, Bytes(6, 4));
        EXPECT_EQ(BImage::DecodeRow(&file, row.data(), 6, 8, static_cast<uint32_t>(coded.size() - 4)), 8);
        EXPECT_EQ(row, (Bytes { 1, 2, 3, 4, 5, 6 }));
    }
    // A newly opened file starts again at the first row, this time with smaller byte limits.
    PFile file(folder.Path(), "rows.bin");
    ASSERT_TRUE(file.Open(FILE_PERM_READ));
    Bytes row(6, 0);
    EXPECT_EQ(BImage::DecodeRow(&file, row.data(), 6, 8, 4), 4);
    // The raw row needs 8 bytes; the record has 7 left.
    EXPECT_EQ(BImage::DecodeRow(&file, row.data(), 6, 8, 7), -1);
    // One byte is less than the two-byte row code itself.
    EXPECT_EQ(BImage::DecodeRow(&file, row.data(), 6, 8, 1), -1);
}

TEST(ImageRecord, DecodesHeaderPaletteAndRowsAndReportsWhatIsWrong)
{
    // Four 32-bit numbers, high byte first: width 2, height 2, 8 bits, one palette entry; then the
    // three bytes of that entry. The rows therefore start at offset 19, row0 at 19 to 22 and row1
    // at 23 to 26.
    Bytes body = { 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 1, 0xAA, 0xBB, 0xCC };
    const Bytes row0 = { 0xFF, 0xFE, 0xFE, 7 };
    const Bytes row1 = { 0x00, 0x02, 1, 2 };
    body.insert(body.end(), row0.begin(), row0.end());
    body.insert(body.end(), row1.begin(), row1.end());
    BImageRecordHeader header;
    Bytes pixels;
    const char* error = nullptr;
    ASSERT_EQ(BImage::DecodeRecord(body.data(), body.size(), &header, &pixels, &error),
        static_cast<int>(body.size()));
    EXPECT_EQ(header.paletteCnt, 1u);
    EXPECT_EQ(pixels, (Bytes { 7, 7, 1, 2 }));

    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t cut;
        const char* error;
    };
    // A cut other than 0 shortens the record, otherwise one byte is replaced. Offset 13 turns the
    // palette count into 0x00FF0001, far more entries than the record can hold. Offset 21 is the
    // control of row0: 0xF0 is a run of 16 in a row of 2. The last case leaves 10 of the 16 header
    // bytes.
    const Case cases[] = {
        { "width 0", 3, 0, 0, "image size out of range" },
        { "bits 12", 11, 12, 0, "bits per pixel not 8, 16, 24 or 32" },
        { "palette of 2^24 entries", 13, 0xFF, 0, "palette beyond the record" },
        { "second row missing", 0, 0, 4, "rows beyond the record" },
        { "broken run", 21, 0xF0, 0, "broken row" },
        { "header cut", 0, 0, body.size() - 10, "record shorter than its header" },
    };
    for (const Case& c : cases) {
        Bytes damaged = body;
        if (c.cut)
            damaged.resize(damaged.size() - c.cut);
        else
            damaged[c.offset] = c.value;
        // Cleared for each case, so that a message left by the previous one cannot satisfy the
        // comparison.
        error = nullptr;
        EXPECT_EQ(BImage::DecodeRecord(damaged.data(), damaged.size(), &header, &pixels, &error), -1)
            << c.what;
        EXPECT_STREQ(error, c.error) << c.what;
    }
}

namespace {

// An object store with the IMAG procedures of the null device.
class ImageStore : public ::testing::Test
{
protected:
    // The store is given its procedures by signature. Creation comes from BNullImage, while
    // storing and deleting use the procedures of BImage.
    ImageStore()
    {
        m_store.RegisterInstProc(BImageSignature, BNullImage::InstProc);
        m_store.RegisterStorageProc(BImageSignature, BImage::StorageProc);
        m_store.RegisterDeleteProc(BImageSignature, BImage::DeleteProc);
    }

    void Save(const char* file, const char* name, BImage* image)
    {
        m_store.OpenDestination(m_folder.Path(), file);
        m_store.StoreObject(BImageSignature, name, image);
        m_store.Close(file);
    }

    // Returns null if the record is refused; otherwise the caller deletes the image, which
    // outlives the closed source. The opening is checked with EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    BImage* Load(const char* file, const char* name, BImageParams params, bool tolerant = false)
    {
        EXPECT_TRUE(m_store.OpenSource(m_folder.Path(), file, nullptr, nullptr, tolerant));
        BImage* image = static_cast<BImage*>(m_store.LoadObject(BImageSignature, name, &params));
        m_store.Close(file);
        return image;
    }

    // Members are destroyed in reverse order, so the store goes first, then the folder, and the
    // render scope last.
    kvtest::RenderScope m_render;
    kvtest::ScratchFolder m_folder;
    UObjectStore m_store;
};

} // namespace

TEST_F(ImageStore, RecordsRoundTripThroughTheStoreInEveryReadableDepth)
{
    struct Case
    {
        int32_t format;
        Bytes pixels; // 3 x 2
    };
    // Each image has one row with a run and one with differing pixels or a longer run. The 24-bit
    // pixels are expected back unchanged here, although the row code alone reverses their bytes.
    const Case cases[] = {
        { PIXFMT_L8, { 1, 1, 1, 9, 8, 7 } },
        { PIXFMT_R8G8B8, { 10, 20, 30, 10, 20, 30, 10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { PIXFMT_A8R8G8B8, { 1, 2, 3, 4, 1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8 } },
    };
    for (const Case& c : cases) {
        BNullImage* original = kvtest::MakeImage(3, 2, c.format, c.pixels);
        Save("tex.dat", "Hull", original);
        BImage* loaded = Load("tex.dat", "Hull", { IMAGE_USE_TEXTURE_MAP, c.format, 0, 0 });
        ASSERT_NE(loaded, nullptr) << c.format;
        EXPECT_EQ(loaded->m_nWidth, 3);
        EXPECT_EQ(loaded->m_nHeight, 2);
        EXPECT_STREQ(loaded->GetName(), "Hull");
        EXPECT_EQ(kvtest::Pixels(loaded), c.pixels) << c.format;
        delete loaded;
        delete original;
    }
}

// The row code handles 16 bits and the record can be saved; it is the load through the store that
// gives null.
TEST_F(ImageStore, SixteenBitRecordsAreRefusedAsTheReaderKnowsNoSuchDepth)
{
    BNullImage* original = kvtest::MakeImage(2, 2, PIXFMT_R5G6B5, { 1, 2, 3, 4, 5, 6, 7, 8 });
    Save("tex.dat", "Panel", original);
    EXPECT_EQ(Load("tex.dat", "Panel", { IMAGE_USE_TEXTURE_MAP, 0, 0, 0 }), nullptr);
    delete original;
}

TEST_F(ImageStore, ABrokenRecordIsRefusedAndATolerantReadingLearnsOfIt)
{
    BNullImage* original = kvtest::MakeImage(4, 1, PIXFMT_L8, { 5, 5, 5, 5 });
    Save("tex.dat", "Deck", original);
    delete original;
    // Row code -2, control -4: make the run one pixel too long.
    Bytes file = m_folder.ReadBytes("tex.dat");
    const uint8_t run[] = { 0xFF, 0xFE, 0xFC, 5 };
    // The run is searched for because the image data does not start at the beginning of the
    // store's file.
    auto at = std::search(file.begin(), file.end(), std::begin(run), std::end(run));
    ASSERT_NE(at, file.end());
    at[2] = 0xFB;
    m_folder.Write("tex.dat", file);
    // A tolerant reading does not let the damaged image through either: both modes give null.
    EXPECT_EQ(Load("tex.dat", "Deck", { IMAGE_USE_TEXTURE_MAP, 0, 0, 0 }, true), nullptr);
    EXPECT_EQ(Load("tex.dat", "Deck", { IMAGE_USE_TEXTURE_MAP, 0, 0, 0 }, false), nullptr);
}

TEST_F(ImageStore, ARecordForAFormatTheDeviceLacksGivesNoImage)
{
    // A bump map from a height record on a device without V8U8.
    kvtest::RenderScope plain(port::NullRenderDefaultCaps().textureFormats);
    // The record holds ordinary 8-bit pixels. What cannot be met is the BUMP_MAP use asked for at
    // loading.
    BNullImage* original = kvtest::MakeImage(2, 2, PIXFMT_L8, { 1, 2, 3, 4 });
    Save("tex.dat", "Bumps", original);
    EXPECT_EQ(Load("tex.dat", "Bumps", { BUMP_MAP, 0, 0, 0 }), nullptr);
    delete original;
}

// Model files carry large textures; a running session hears from the loader
// after every row so that the other machines do not give up on it.
TEST_F(ImageStore, LoadingARecordKeepsARunningSessionAlivePerRow)
{
    BNullImage* original = kvtest::MakeImage(2, 8, PIXFMT_L8, Bytes(16, 3));
    Save("tex.dat", "Tall", original);
    delete original;
    CountingSession session;
    PNetwork* saved = g_pNetwork;
    g_pNetwork = &session;
    BImage* loaded = Load("tex.dat", "Tall", { IMAGE_USE_TEXTURE_MAP, PIXFMT_L8, 0, 0 });
    EXPECT_EQ(session.m_nCalls, 0); // no session running, no calls
    delete loaded;
    session.SetStarted();
    loaded = Load("tex.dat", "Tall", { IMAGE_USE_TEXTURE_MAP, PIXFMT_L8, 0, 0 });
    ASSERT_NE(loaded, nullptr);
    // The image is 8 rows high, so one call per row makes at least 8; further calls during the
    // load are allowed.
    EXPECT_GE(session.m_nCalls, 8);
    delete loaded;
    // The session is a local object, so the global must not go on pointing to it after the test.
    g_pNetwork = saved;

    // The decoder itself reports each row it finished.
    static int rows;
    // The counter is static so that a lambda without captures can change it. It keeps its value
    // between runs of the test in one process, hence the reset.
    rows = 0;
    // Width 1, height 3, 8 bits and no palette, then three raw rows of one pixel each (0, 1,
    // pixel): 16 + 9 = 25 bytes.
    const Bytes body = { 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 7, 0, 1, 8, 0, 1, 9 };
    BImageRecordHeader header;
    Bytes pixels;
    EXPECT_EQ(BImage::DecodeRecord(body.data(), body.size(), &header, &pixels, nullptr, [] { ++rows; }),
        static_cast<int>(body.size()));
    EXPECT_EQ(rows, 3);
}

TEST(ImageRecordProcs, WrongSignatureAndMissingParametersAreFatal)
{
    EXPECT_FATAL(BImage::DeleteProc(0x4E4F4445u, nullptr), "sig != BImageSignature");
    UObjStoreRecordDesc desc = {};
    // The signature is the right one here, so the check that stops the call is the one for the
    // parameters.
    EXPECT_FATAL(BImage::InstantiateRecord(BImageSignature, nullptr, &desc, nullptr, nullptr), "pParam == 0");
}
